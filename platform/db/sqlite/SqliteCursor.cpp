#include "SqliteCursor.h"
#include "BareColumns.h"
#include "KeptTextLiterals.h"
#include "SqliteEngine.h"
#include "SqliteShape.h"
#include "TextComparisons.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Exceptions.h"
#include <sqlite3.h>

namespace sqlitedb {

std::unique_ptr<DbCursor> SqliteEngine::OpenCursor(const QString& text, int firstRows)
{
    settleCursor();
    const auto batch = m_cache.Get(text, isMaster(m_current));
    if (batch->size() != 1 || batch->first().kind != tsql::StmtKind::Sql || batch->first().sql.size() != 1)
        return DbEngine::OpenCursor(text, firstRows);
    if (const QString bare = BareColumnBesideAggregate(batch->first().sql.first()); !bare.isEmpty())
        throw EOleException(tsql::GroupByError(bare));   // as a statement is refused (prepared)
    const QByteArray utf8 = KeepTextLiterals(m_db, batch->first().sql.first()).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), 0, &st, nullptr) != SQLITE_OK)
        lastError().Raise();
    // Only a statement that reads rows is stepped page by page; anything else runs now.
    if (!st || !sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0) {
        sqlite3_finalize(st);
        return DbEngine::OpenCursor(text, firstRows);
    }
    try {
        TextComparisons(m_db, batch->first().sql.first()).Check(StatementShape{});   // as runShaped checks a statement
        ensurePhysicalTransaction();   // a read in the caller's transaction starts it, as a statement does
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    auto side = std::make_shared<SqliteCursor>(*this, st);
    m_cursor = side;
    return std::make_unique<DbSideCursor>(side);
}

SqliteCursor::SqliteCursor(SqliteEngine& engine, sqlite3_stmt* stmt) : m_engine(&engine), m_stmt(stmt)
{
    m_reader.Init(stmt);
}

SqliteCursor::~SqliteCursor() { end(); }

void SqliteCursor::end() noexcept
{
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    if (m_engine && m_engine->m_cursor.get() == this) m_engine->m_cursor.reset();   // may destroy this: last
    m_engine = nullptr;
}

EngineFailure SqliteCursor::step(int n, DbResult& rows)
{
    if (n > 0 && !rows.intoStore) rows.rows.reserve(rows.rows.size() + std::min(n, 1024));
    for (int i = 0; n < 0 || i < n; ++i) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            m_reader.Read(m_stmt, rows);
            continue;
        }
        const EngineFailure error = rc == SQLITE_DONE ? EngineFailure() : m_engine->lastError();
        end();
        return error.text.isEmpty() && rc != SQLITE_DONE ? EngineFailure{QString::fromUtf8(sqlite3_errstr(rc)), {}} : error;
    }
    return {};
}

void SqliteCursor::Fetch(int n, DbResult& page)
{
    DbStartPage(page, m_reader.Columns());
    const qsizetype from = page.RowCount();
    if (m_stmt) {
        const EngineFailure error = step(n, page);
        if (!error.text.isEmpty()) error.Raise();
    } else {
        m_rest.Take(n, page);
        if ((n < 0 || page.RowCount() - from < n) && m_rest.IsEmpty()) {
            if (!m_error.text.isEmpty()) std::exchange(m_error, EngineFailure()).Raise();
            if (std::exchange(m_lost, false)) throw EOleException(DbCursorLostText());
        }
    }
    // Expression columns take their type from the rows of the page, as a query's do.
    m_reader.Finish(page, from);
}

void SqliteCursor::Drop() noexcept { end(); }

void SqliteCursor::Settle() noexcept
{
    if (!m_stmt) return;
    DbResult rows;
    rows.intoStore = true;
    rows.values = TRowStore(int(m_reader.Columns().size()));
    try {
        m_error = step(-1, rows);
    } catch (...) {
        m_error = {DbCursorUnreadText(std::current_exception()), EngineClassOf(std::current_exception())};
        end();
    }
    m_rest.Append(std::move(rows.values));
}

void SqliteCursor::Abandon() noexcept
{
    m_lost = m_stmt != nullptr;
    end();
}

} // namespace sqlitedb
