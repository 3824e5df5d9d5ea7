#include "PgCursor.h"
#include "PgEngine.h"
#include "PgBoundStatement.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/rtl/Exceptions.h"
#include <libpq-fe.h>
#include <vector>

namespace pgdb {

namespace {

const char* const kDeclare = "declare dpx_cursor no scroll cursor for ";

EngineFailure serverError(pg_conn* c, const PGresult* r)
{
    if (PQstatus(c) == CONNECTION_BAD) return EngineFailure::Of(EngineCondition::ConnectionLost);
    return ServerFailure(c, r);   // as a statement that runs whole raises it
}

} // namespace

std::unique_ptr<DbCursor> PgEngine::OpenCursor(const QString& text, int firstRows)
{
    settleCursor();
    // A statement of the current database that reads rows without locking them is read through a
    // cursor; anything else runs now.
    const auto batch = m_cache.Get(text, isMaster(m_current));
    if (batch->size() != 1 || WantsRowLock(text) || PQstatus(m_conn) != CONNECTION_OK)
        return DbEngine::OpenCursor(text, firstRows);
    const tsql::Statement& s = batch->first();
    if (s.kind != tsql::StmtKind::Sql || s.mentionsMaster || s.sql.size() != 1)
        return DbEngine::OpenCursor(text, firstRows);
    QString pg = withNullOrder(withTypedDivisions(PgDialect(withTextChoices(s.sql.first()))));
    if (!tsql::IsPlainSelect(pg))
        return DbEngine::OpenCursor(text, firstRows);
    withClientClock(pg);
    return PgCursor::Open(*this, pg, firstRows);
}

std::unique_ptr<DbCursor> PgEngine::OpenBoundCursor(const QString& tsql, const QVector<Variant>& values, int firstRows)
{
    settleCursor();
    // A statement that locks its rows or is no plain SELECT runs now, the cursor giving its rows.
    const auto whole = [&] {
        DbResult r;
        r.intoStore = true;
        ExecuteBound(tsql, values, r);
        return std::unique_ptr<DbCursor>(std::make_unique<DbMemoryCursor>(std::move(r)));
    };
    if (WantsRowLock(tsql) || PQstatus(m_conn) != CONNECTION_OK) return whole();
    PgBoundStatement shape;
    QString written;
    // Where the values cannot stand apart (the translation reads one of them), the cursor is the
    // one of the text with them written in.
    if (!boundStatement(tsql, values, 0, shape, written)) return OpenCursor(BoundStatementText(tsql, values), firstRows);
    if (!tsql::IsPlainSelect(written)) return whole();
    return PgCursor::Open(*this, written, firstRows, &shape);
}

PgCursor::PgCursor(PgEngine& engine, const QString& pg, bool ownTransaction)
    : m_engine(&engine), m_sql(pg), m_own(ownTransaction)
{
}

QString PgCursor::fetchText(int count)
{
    return count < 0 ? QStringLiteral("fetch all from dpx_cursor")
                     : QStringLiteral("fetch forward %1 from dpx_cursor").arg(count);
}

std::unique_ptr<DbCursor> PgCursor::Open(PgEngine& engine, const QString& pg, int firstRows, const PgBoundStatement* bound)
{
    auto cursor = std::make_shared<PgCursor>(engine, pg, !engine.m_inTrans);
    const int first = firstRows > 0 ? firstRows + 1 : -1;
    const QString declare = QLatin1String(kDeclare) + pg;
    // After the first rows the same text asks for the first read-ahead: the server goes on to it
    // at once, without waiting for the client to ask, while the first page is handed out.
    const QString fetches = first < 0 ? fetchText(first) : fetchText(first) + QStringLiteral("; ") + fetchText(kChunk);
    EngineFailure error;
    if (bound) {
        // The declaration goes as its shape, its values bound (in the cursor's own transaction
        // after its begin); then the first rows.
        PgBoundStatement shape = *bound;
        shape.text = QLatin1String(kDeclare) + bound->text;
        const auto declareBound = [&] {
            const PgBoundStatement* const was = std::exchange(engine.m_boundNext, &shape);
            struct Reset {
                PgEngine& e;
                const PgBoundStatement* was;
                ~Reset() { e.m_boundNext = was; }
            } reset{engine, was};
            QList<DbResult> results;
            if (cursor->m_own)
                engine.runSqls(engine.m_conn, {declare}, results, 0, {QStringLiteral("begin")});
            else
                engine.runSqlsInTrans({declare}, results, 0);
        };
        engine.m_blankDateBound = false;
        try {
            declareBound();
        } catch (...) {
            if (!cursor->m_own) throw;
            cursor->undo();
            // A shape the server would not prepare, or a blank text bound where the server needs
            // a date: the declaration as it is written.
            if (engine.m_refused.contains(PreparedKey(shape)) || std::exchange(engine.m_blankDateBound, false))
                return Open(engine, pg, firstRows);
            throw;
        }
        error = cursor->exchange(fetches, first, first >= 0);
    } else if (cursor->m_own) {
        // The transaction, the cursor and its first rows in one exchange.
        error = cursor->exchange(QStringLiteral("begin; ") + declare + QStringLiteral("; ") + fetches, first, first >= 0);
    } else {
        // In the caller's transaction the cursor is a statement of it (its savepoint, the writes
        // held before it, the write lock); then the first rows.
        QList<DbResult> results;
        engine.runSqlsInTrans({declare}, results, 0);
        error = cursor->exchange(fetches, first, first >= 0);
    }
    if (!error.text.isEmpty())
        error.Raise();
    if (cursor->m_state != State::Ended)
        engine.m_cursor = cursor;
    return std::make_unique<DbSideCursor>(cursor);
}

EngineFailure PgCursor::exchange(const QString& text, int asked, bool aheadSent)
{
    pg_conn* c = m_engine->m_conn;
    ++m_engine->m_exchanges;
    if (!PQsendQuery(c, text.toUtf8().constData())) {
        const EngineFailure error = serverError(c, nullptr);
        undo();
        return error;
    }
    return aheadSent ? collect(asked, false, true) : collect(asked, true);
}

EngineFailure PgCursor::collect(int asked, bool ahead, bool aheadSent)
{
    pg_conn* c = m_engine->m_conn;
    m_pending = 0;
    // Every answer is taken before the rows are read: reading the first rows may ask the server
    // about their columns on the same session.
    std::vector<PGresult*> answers;
    EngineFailure error;
    qsizetype sent = 0;
    while (PGresult* r = PQgetResult(c)) {
        const ExecStatusType st = PQresultStatus(r);
        if (error.text.isEmpty() && st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY)
            error = serverError(c, r);
        if (st == PGRES_TUPLES_OK) sent += PQntuples(r);
        answers.push_back(r);
        // The rows asked for are in; the read-ahead sent with them is the answer still to come,
        // unless naming their columns takes a word with the server: then its rows are taken now
        // too, and the next ones are asked for when they are wanted.
        if (aheadSent && error.text.isEmpty() && st == PGRES_TUPLES_OK) {
            if (declared(r)) {
                m_pending = kChunk;
                break;
            }
            aheadSent = false;
            asked += kChunk;
        }
    }
    if (!error.text.isEmpty()) {
        for (PGresult* r : answers) PQclear(r);
        undo();
        return error;
    }
    const bool more = asked >= 0 && sent >= asked;
    // Rows of known columns are converted without a word to the server: the next chunk is
    // asked for before them.
    const bool early = ahead && more && !m_columns.isEmpty();
    if (early) sendAhead();
    for (PGresult* r : answers) {
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            if (m_columns.isEmpty()) {
                DbResult rows;
                rows.intoStore = true;
                m_engine->readResult(c, r, m_sql, rows, 0);
                m_columns = rows.columns;
                m_rows.Append(std::move(rows.values));
            } else {
                TRowStore rows(int(m_columns.size()));
                m_engine->readRows(r, m_columns, PQntuples(r), rows);
                m_rows.Append(std::move(rows));
            }
        }
        PQclear(r);
    }
    if (!more) end(false);
    else if (ahead && !early) sendAhead();
    return {};
}

bool PgCursor::declared(const pg_result* r) const
{
    // The columns of the program's own tables are named from their declarations, read once a
    // session (PgEngine::nameColumn).
    const auto session = m_engine->m_decls.constFind(m_engine->m_conn);
    for (int f = 0; f < PQnfields(r); ++f) {
        const Oid table = PQftable(r, f);
        if (table >= 16384 && PQftablecol(r, f) > 0
            && (session == m_engine->m_decls.constEnd() || !session->contains(table)))
            return false;
    }
    return true;
}

void PgCursor::sendAhead() noexcept
{
    ++m_engine->m_exchanges;
    // A read-ahead that cannot be sent is asked for again, and its error raised, when the
    // rows are wanted.
    if (PQsendQuery(m_engine->m_conn, fetchText(kChunk).toUtf8().constData())) m_pending = kChunk;
}

void PgCursor::dropAhead() noexcept
{
    if (m_pending == 0) return;
    m_pending = 0;
    bool failed = false;
    while (PGresult* r = PQgetResult(m_engine->m_conn)) {
        const ExecStatusType st = PQresultStatus(r);
        failed = failed || (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK);
        PQclear(r);
    }
    // A failed read in the caller's transaction is undone as the statement it is; the cursor's
    // own transaction ends anyway.
    if (failed && !m_own) PQclear(PQexec(m_engine->m_conn, "rollback to savepoint dpx_stmt"));
}

void PgCursor::Fetch(int n, DbResult& page)
{
    while (m_state == State::Open && (n < 0 || m_rows.Size() < n)) {
        EngineFailure error;
        if (m_pending != 0) {
            // All the rest is asked for at once once the read-ahead is in.
            error = collect(m_pending, n >= 0);
        } else {
            const int want = n < 0 ? -1 : std::max(int(n - m_rows.Size()), kChunk);
            error = exchange(fetchText(want), want);
        }
        if (!error.text.isEmpty()) error.Raise();
    }
    DbStartPage(page, m_columns);
    const qsizetype from = page.RowCount();
    m_rows.Take(n, page);
    if ((n < 0 || page.RowCount() - from < n) && m_rows.IsEmpty()) {
        if (!m_error.text.isEmpty()) std::exchange(m_error, EngineFailure()).Raise();
        if (std::exchange(m_lost, false)) throw EOleException(DbCursorLostText());
    }
}

void PgCursor::end(bool wait) noexcept
{
    if (m_state != State::Open) return;
    dropAhead();
    m_state = State::Ended;
    if (!m_own) {
        // The close goes out ahead of the transaction's next statement; its end closes it too.
        m_engine->m_ahead << QStringLiteral("close dpx_cursor");
        letGo();
        return;
    }
    pg_conn* c = m_engine->m_conn;
    ++m_engine->m_exchanges;
    if (wait) {
        PQclear(PQexec(c, "commit"));
        letGo();
        return;
    }
    // The commit is sent now and its answer read at the engine's next use (Settle): the
    // transaction ends at once, and nobody waits for it.
    if (PQsendQuery(c, "commit")) {
        m_state = State::Ending;
        return;
    }
    letGo();
}

void PgCursor::undo() noexcept
{
    dropAhead();
    m_state = State::Ended;
    // A text the server could not parse ran nothing, not even the cursor's own "begin": then
    // there is no transaction to end.
    pg_conn* c = m_engine->m_conn;
    if (!m_own || PQtransactionStatus(c) != PQTRANS_IDLE) {
        ++m_engine->m_exchanges;
        PQclear(PQexec(c, m_own ? "rollback" : "rollback to savepoint dpx_stmt"));
    }
    letGo();
}

void PgCursor::letGo() noexcept
{
    if (m_engine->m_cursor.get() == this) m_engine->m_cursor.reset();   // may destroy this: last
}

void PgCursor::Drop() noexcept
{
    end(false);
}

void PgCursor::Settle() noexcept
{
    const auto keep = m_engine->m_cursor;   // letting go below must not end this cursor's life
    if (m_state == State::Open && m_pending != 0) {
        // The read-ahead's rows are queued; they may be the last.
        const EngineFailure error = collect(m_pending, false);
        if (!error.text.isEmpty()) m_error = error;
    }
    switch (m_state) {
    case State::Open:
        m_state = State::Ended;   // the exchange closes it with the rows read
        try {
            const EngineFailure error = exchange(QStringLiteral("fetch all from dpx_cursor; ")
                                               + (m_own ? QStringLiteral("commit") : QStringLiteral("close dpx_cursor")),
                                           -1);
            if (!error.text.isEmpty()) m_error = error;
        } catch (...) {
            m_error = {DbCursorUnreadText(std::current_exception()), EngineClassOf(std::current_exception())};
        }
        if (PQstatus(m_engine->m_conn) == CONNECTION_BAD) m_engine->m_lostUnseen = true;
        letGo();
        return;
    case State::Ending:
        while (PGresult* r = PQgetResult(m_engine->m_conn)) PQclear(r);
        if (PQstatus(m_engine->m_conn) == CONNECTION_BAD) m_engine->m_lostUnseen = true;
        m_state = State::Ended;
        letGo();
        return;
    case State::Ended:
        return;
    }
}

void PgCursor::Abandon() noexcept
{
    m_lost = m_state == State::Open;
    m_state = State::Ended;
    m_pending = 0;
    letGo();
}

} // namespace pgdb
