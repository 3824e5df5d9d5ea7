#include "SqliteCursor.h"
#include "BareColumns.h"
#include "ColumnShapes.h"
#include "platform/db/tsql/ColumnRefusals.h"
#include "KeptTextLiterals.h"
#include "TextOperands.h"
#include "SqliteEngine.h"
#include "SqliteBoundValues.h"
#include "TextComparisons.h"
#include "platform/db/BoundMarks.h"
#include "platform/db/KeyLists.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// Whether the translation of tsql with values written in is sql (the translation of tsql, its
// "?" marks kept) with them written in: the translation reads none of the values (a date it
// compares as a date, LIKE's classes in a pattern).
bool translationKeepsValues(const QString& tsql, const QString& sql, const QVector<Variant>& values, bool master)
{
    try {
        const tsql::Batch written = tsql::TranslateBatch(BoundStatementText(tsql, values), master, tsql::Target::Embedded);
        return written.size() == 1 && written.first().kind == tsql::StmtKind::Sql && written.first().sql.size() == 1
            && tsql::SameTokens(written.first().sql.first(), BoundStatementText(sql, values));
    } catch (const Exception&) {
        return false;   // refused as written: the written text is refused as it is
    }
}

// Binds values to st's "?" marks as a statement binds them (BoundStatementOf), the texts kept in
// shape for the check of texts against number and date columns; false where st's marks are not
// the values' or a value goes as its written text.
bool bindValues(sqlite3* db, sqlite3_stmt* st, const QVector<Variant>& values, BoundStatement& shape)
{
    return BoundStatementOf(QString(), values, shape) && StatementBinds(db, st, shape) && BindStatement(st, shape);
}

} // namespace

std::unique_ptr<DbCursor> SqliteEngine::OpenCursor(const QString& text, int firstRows)
{
    return openCursor(text, nullptr, firstRows);
}

std::unique_ptr<DbCursor> SqliteEngine::OpenBoundCursor(const QString& tsql, const QVector<Variant>& values, int firstRows)
{
    return openCursor(tsql, &values, firstRows);
}

std::unique_ptr<DbCursor> SqliteEngine::openCursor(const QString& text, const QVector<Variant>* values, int firstRows)
{
    settleCursor();
    // A statement that is no single SELECT runs now, the cursor giving its rows.
    const auto whole = [&] {
        if (!values) return DbEngine::OpenCursor(text, firstRows);
        DbResult r;
        r.intoStore = true;
        ExecuteBound(text, *values, r);
        return std::unique_ptr<DbCursor>(std::make_unique<DbMemoryCursor>(std::move(r)));
    };
    // Where the translation reads a value, the cursor is the one of the text with the values written in.
    const auto written = [&] { return openCursor(BoundStatementText(text, *values), nullptr, firstRows); };
    const bool master = isMaster(m_current);
    std::shared_ptr<const tsql::Batch> batch;
    try {
        batch = m_cache.Get(text, master);
    } catch (const Exception&) {
        if (!values) throw;
        return written();
    }
    if (batch->size() != 1 || batch->first().kind != tsql::StmtKind::Sql || batch->first().sql.size() != 1 || !batch->first().into.isEmpty())
        return whole();
    QString sql = batch->first().sql.first();
    if (values && HasKeyList(*values)) {
        // Whether the translation reads a key list's keys is found on the list cut short (as a
        // statement finds it); each list's "in (?)" then reads the list's JSON array.
        if (!translationKeepsValues(text, sql, WithShortKeyLists(*values), master)) return written();
        sql = keyListsFromJson(sql, *values);
        if (sql.isEmpty()) return written();
    } else if (values && !translationKeepsValues(text, sql, *values, master)) {
        // A text the translation reads (a date against a column): the translation reading its mark so.
        sql = markTranslation(UngluedMarks(text), *values, master);
        if (sql.isEmpty() || !translationKeepsValues(text, sql, *values, master)) return written();
    }
    // As a statement is refused, once a text while the schema stays (prepared).
    const bool passed = m_cursorTextsPassed.contains(sql);
    if (!passed) {
        RefuseByColumns(m_db, sql);
        tsql::RefuseEngineText(sql);
    }
    const QByteArray utf8 = WithTextOperands(m_db, KeepTextLiterals(m_db, WithWholeGroup(sql)), values ? MarkKinds(*values) : QByteArray()).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), 0, &st, nullptr) != SQLITE_OK)
        lastError().Raise();
    if (!passed) {
        if (m_cursorTextsPassed.size() >= kCachedStatements) m_cursorTextsPassed.clear();
        m_cursorTextsPassed.insert(sql);
    }
    // Only a statement that reads rows is stepped page by page; anything else runs now.
    if (!st || !sqlite3_stmt_readonly(st) || sqlite3_column_count(st) == 0) {
        sqlite3_finalize(st);
        return whole();
    }
    BoundStatement shape;
    if (values && !bindValues(m_db, st, *values, shape)) {
        sqlite3_finalize(st);
        return written();
    }
    try {
        TextComparisons(m_db, sql).Check(shape);   // as runBound checks a statement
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
