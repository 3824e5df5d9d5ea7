// Statements on the server: a batch of T-SQL translated and run, statements in one round trip,
// held writes sent with the next statement, each statement of a transaction under its savepoint.
#include "PgBoundStatement.h"
#include "PgEngine.h"
#include "PgTypedDivisions.h"
#include "PgDialect.h"
#include "PgNullOrder.h"
#include "PgBatch.h"
#include "PgErrors.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>
#include <libpq-fe.h>
#include <utility>
#include <vector>

namespace pgdb {

namespace {

// Whether a statement of the server's text begins with INSERT, UPDATE or DELETE.
bool isWrite(const QString& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n && (sql[i] == u' ' || (sql[i] >= u'\t' && sql[i] <= u'\r'))) ++i;
    if (n - i < 6) return false;
    const QStringView word = QStringView(sql).sliced(i, 6);
    if (i + 6 < n) {   // the word ends there
        const char16_t c = sql[i + 6].unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') return false;
    }
    for (const char* w : {"insert", "update", "delete"})
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

void PgEngine::runSql(pg_conn* c, const QString& sql, DbResult& result, int maxRows, const QStringList& before)
{
    QList<DbResult> results(1);
    results[0].intoStore = result.intoStore;
    runSqls(c, {sql}, results, maxRows, before);
    result = std::move(results[0]);
}

void PgEngine::runSqls(pg_conn* c, const QStringList& sqls, QList<DbResult>& results, int maxRows,
                       const QStringList& before, int heldFrom, int heldCount)
{
    const qsizetype ahead = before.size();
    const QStringList all = before + sqls;
    // One result a statement; each keeps whether its rows go into a store.
    results.resize(sqls.size());
    for (DbResult& r : results) r.Clear();
    // Every answer is taken before any is read: reading one may ask the server about its
    // columns on the same session. answers[k]: statement k's (before, then sqls); failedAt:
    // the statement that failed, after which none ran.
    std::vector<PGresult*> answers;
    PGresult* failed = nullptr;
    qsizetype failedAt = -1;
    QList<qsizetype> starts;   // where each statement begins in the text the server reports on
    int failedHeld = -1;       // the held statement that failed
    bool refused = false;      // the server refused to prepare the shape of what failed
    // A bound statement (ExecuteBound) is the one statement of sqls.
    const PgBoundStatement* const bound = m_boundNext && sqls.size() == 1 ? m_boundNext : nullptr;
    std::vector<const PgBoundStatement*> sentBound(size_t(sqls.size()), nullptr);   // the shape each of sqls went as
    if (c == m_conn && (heldCount > 0 || m_boundReads || bound) && pipelines(before, sqls)) {
        // The held writes go as their shapes, prepared once per session; those of one shape
        // in groups. One by one (runHeld), each goes as its text, as it would alone. A
        // statement with its values bound goes as its shape; any other as its text.
        std::vector<PgBatchWrite> batches;
        if (heldCount > 0 && !m_oneByOne)
            batches = BatchWrites(before.mid(heldFrom, heldCount), m_sendingBound,
                                  [this](const QString& table, const QString& column) { return serverColumnType(table, column); });
        pipeOpen(c, all.size());
        for (qsizetype k = 0; k < all.size(); ++k) {
            const bool held = k >= heldFrom && k < heldFrom + heldCount;
            if (held && !m_oneByOne) {
                // The held writes in groups of one shape, each group one statement.
                for (const PgBatchWrite& b : batches)
                    pipeSendBound(c, b.shape, b.text, -1, b.members.size() == 1 ? b.members[0] : -2);
                k = heldFrom + heldCount - 1;
                continue;
            }
            const qsizetype read = k - ahead;   // its place among sqls
            if (bound && k == ahead) {
                pipeSendBound(c, *bound, all[k], k, -1);
                sentBound[0] = bound;
            } else if (!held && m_boundReads && read >= 0 && read < qsizetype(m_boundReads->size())
                       && !(*m_boundReads)[size_t(read)].text.isEmpty()) {
                pipeSendBound(c, (*m_boundReads)[size_t(read)], all[k], k, -1);
                sentBound[size_t(read)] = &(*m_boundReads)[size_t(read)];
            } else
                pipeSend(c, all[k], k, held ? int(k - heldFrom) : -1);
        }
        ++m_exchanges;
        PipeEnd end;
        pipeClose(c, answers, end);
        failed = end.failed;
        failedAt = end.failedAt;
        failedHeld = end.failedHeld;
        refused = end.refused;
        for (qsizetype i = 0; i < all.size(); ++i) starts << 0;
    } else {
        // One text; the server answers each statement in turn and stops at the first that
        // fails. Every piece of before and of sqls is one statement.
        QString text;
        for (const QString& q : all) {
            if (!text.isEmpty()) text += QLatin1String("; ");
            starts << text.size();
            text += q;
        }
        ++m_exchanges;
        if (!PQsendQuery(c, text.toUtf8().constData())) ServerFailure(c, nullptr).Raise();
        while (PGresult* r = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_EMPTY_QUERY || failed) {
                PQclear(r);
            } else if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
                failed = r;
                failedAt = qsizetype(answers.size());
            } else {
                answers.push_back(r);
            }
        }
    }
    for (qsizetype k = 0; k < qsizetype(answers.size()); ++k) {
        if (!answers[size_t(k)]) continue;
        if (!failed && k >= ahead && k - ahead < sqls.size())
            readResult(c, answers[size_t(k)], sqls[k - ahead], results[k - ahead], maxRows);
        PQclear(answers[size_t(k)]);
    }
    if (!failed) return;
    if (failedHeld < 0 && heldFrom >= 0 && failedAt >= heldFrom && failedAt < heldFrom + heldCount)
        failedHeld = int(failedAt - heldFrom);
    // The place of an empty text the server refused as a date, when it names one in a statement
    // sent as its text.
    const qsizetype dateAt = failedAt >= 0 && failedAt < all.size() ? EmptyDateAt(failed, all[failedAt], starts[failedAt]) : -1;
    if (failedHeld >= 0 || failedHeld == -2) {
        HeldError e{failedHeld,
                    failedAt >= 0 && failedAt < all.size() ? ServerFailure(c, failed, all[failedAt], starts[failedAt])
                                                           : ServerFailure(c, failed),
                    failedHeld == -2, EmptyDateRefused(failed), failedHeld >= 0 ? dateAt : -1,
                    refused};
        PQclear(failed);
        throw e;
    }
    // The server refused the shape of one of sqls: nothing of them ran (the pipeline stopped
    // there, the caller's statements undone to their savepoint), and they go again, the refused
    // shape as its statement is written.
    // ... from the statement's savepoint, set or given back just before them
    const bool fromStatementSavepoint = !before.isEmpty()
                                     && (before.last() == QLatin1String("savepoint dpx_stmt")
                                         || before.last() == QLatin1String("rollback to savepoint dpx_stmt"));
    // A blank text bound where the server needs a date (1900-01-01 to T-SQL, no date to the
    // server): the server does not say which value it refused. The statements go again as their
    // texts, where it names the blank's place (below).
    const bool blankDate = failedAt >= ahead && failedAt < all.size() && sentBound[size_t(failedAt - ahead)]
                        && EmptyDateRefused(failed) && HasBlankText(*sentBound[size_t(failedAt - ahead)]);
    m_blankDateBound = m_blankDateBound || blankDate;
    if ((refused || blankDate) && failedAt >= ahead && (before.isEmpty() || fromStatementSavepoint)) {
        PQclear(failed);
        const PgBoundStatement* const boundWas = blankDate ? std::exchange(m_boundNext, nullptr) : m_boundNext;
        const std::vector<PgBoundStatement>* const readsWere = blankDate ? std::exchange(m_boundReads, nullptr) : m_boundReads;
        struct Reset {
            PgEngine& e;
            const PgBoundStatement* bound;
            const std::vector<PgBoundStatement>* reads;
            ~Reset() { e.m_boundNext = bound; e.m_boundReads = reads; }
        } reset{*this, boundWas, readsWere};
        runSqls(c, sqls, results, maxRows,
                before.isEmpty() ? QStringList() : QStringList{QStringLiteral("rollback to savepoint dpx_stmt")});
        return;
    }
    // An empty text written into a datetime column is 1900-01-01, as the program's server
    // reads it; the server names the literal's place, and the statements run again (nothing of
    // them stays: they are one transaction, or undone to the statement's savepoint first).
    if (failedAt >= ahead && failedAt < all.size() && dateAt >= 0 && (before.isEmpty() || fromStatementSavepoint)) {
        PQclear(failed);
        QStringList again = sqls;
        again[failedAt - ahead] = WithBlankDate(sqls[failedAt - ahead], dateAt);
        runSqls(c, again, results, maxRows,
                before.isEmpty() ? QStringList() : QStringList{QStringLiteral("rollback to savepoint dpx_stmt")});
        return;
    }
    const EngineFailure msg = failedAt >= 0 && failedAt < all.size() ? ServerFailure(c, failed, all[failedAt], starts[failedAt])
                                                                     : ServerFailure(c, failed);
    PQclear(failed);
    msg.Raise();
}

QString PgEngine::serverColumnType(const QString& table, const QString& column)
{
    auto it = m_columnTypes.find(table);
    if (it == m_columnTypes.end()) {
        QHash<QString, QString> types;
        QString name = tsql::QuoteAlways(table);
        name.replace(u'\'', QLatin1String("''"));
        PGresult* r = ask(m_conn, QStringLiteral("select a.attname, format_type(a.atttypid, -1) from pg_catalog.pg_attribute a "
                                                 "where a.attrelid = to_regclass('%1') and a.attnum > 0 and not a.attisdropped")
                                      .arg(name).toUtf8().constData());
        const bool read = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (read)
            for (int i = 0; i < PQntuples(r); ++i)
                types.insert(QString::fromUtf8(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1)));
        PQclear(r);
        if (!read) return QString();   // asked again next time (a transaction that failed)
        it = m_columnTypes.insert(table, types);
    }
    return it->value(column);
}

// Inside the caller's transaction every statement runs under its own savepoint, so that a
// failing statement fails alone and the transaction goes on.
void PgEngine::runSqlInTrans(const QString& sql, DbResult& result, int maxRows)
{
    QList<DbResult> results(1);
    results[0].intoStore = result.intoStore;
    runSqlsInTrans({sql}, results, maxRows);
    result = std::move(results[0]);
}

void PgEngine::runSqlsInTrans(const QStringList& sqls, QList<DbResult>& results, int maxRows)
{
    // A session lost outside a transaction is opened again; inside one, every statement fails
    // until the caller ends the transaction (the server has rolled it back).
    const bool lostUnseen = std::exchange(m_lostUnseen, false);
    if (!m_inTrans && PQstatus(m_conn) == CONNECTION_BAD) {
        if (lostUnseen) EngineFailure::Of(EngineCondition::ConnectionLost).Raise();
        PQreset(m_conn);
        forgetPrepared();
        if (PQstatus(m_conn) != CONNECTION_OK) ServerFailure(m_conn, nullptr).Raise();
    }
    if (!m_inTrans) {
        runSqls(m_conn, sqls, results, maxRows);
        return;
    }
    beginPhysical();
    // What waits to be sent goes out with the statements, in the same round trip: the previous
    // statement's savepoint released, the held statements under a savepoint of their own, and
    // the new statement's savepoint; one exchange with the server per statement.
    QStringList before = std::exchange(m_ahead, {});
    if (m_stmtSavepoint) before << QStringLiteral("release savepoint dpx_stmt");
    int heldFrom = -1;
    const QStringList heldSource = std::exchange(m_heldSource, {});
    const QStringList held = std::exchange(m_held, {});
    m_sendingBound = std::exchange(m_heldBound, {});
    if (!held.isEmpty()) {
        before << QStringLiteral("savepoint dpx_held");
        heldFrom = int(before.size());
        before << held << QStringLiteral("release savepoint dpx_held");
    }
    before << QStringLiteral("savepoint dpx_stmt");
    m_stmtSavepoint = true;
    try {
        runHeld(sqls, results, maxRows, before, heldFrom, int(held.size()));
    } catch (const HeldError& e) {
        // Nothing after the failing statement ran: the held ones are undone together.
        PQclear(ask(m_conn, "rollback to savepoint dpx_held; release savepoint dpx_held"));
        m_stmtSavepoint = false;
        m_heldFailure = heldSource.value(e.index);
        e.message.Raise();
    } catch (...) {
        PQclear(ask(m_conn, "rollback to savepoint dpx_stmt"));
        throw;
    }
}

void PgEngine::runHeld(const QStringList& sqls, QList<DbResult>& results, int maxRows, QStringList before, int heldFrom,
                       int heldCount)
{
    struct Reset { bool& b; ~Reset() { b = false; } } reset{m_oneByOne};
    for (;;) {
        try {
            runSqls(m_conn, sqls, results, maxRows, before, heldFrom, heldCount);
            return;
        } catch (const HeldError& e) {
            // Nothing after the failing statement ran: from the savepoint on, all goes again.
            if (m_oneByOne ? e.dateAt < 0 : !e.grouped && !e.emptyDate && !e.refused) throw;
            PQclear(ask(m_conn, "rollback to savepoint dpx_held"));
            before = before.mid(heldFrom);
            heldFrom = 0;
            if (m_oneByOne) before[e.index] = WithBlankDate(before[e.index], e.dateAt);
            m_oneByOne = true;
        }
    }
}

void PgEngine::ExecuteHeld(const QString& text)
{
    settleCursor();
    if (!m_inTrans) {
        DbResult r;
        Execute(text, r);
        return;
    }
    // Only plain writes of the current database are held; anything else runs now, after them.
    const auto batch = m_cache.Get(text, isMaster(m_current));
    QStringList writes;
    for (const tsql::Statement& s : *batch) {
        const bool plain = s.kind == tsql::StmtKind::Sql && !s.mentionsMaster;
        for (const QString& q : plain ? s.sql : QStringList()) {
            QString pg = withWriteTypes(withTypedDivisions(PgDialect(withTextChoices(q))));
            if (!pg.isEmpty() && !isWrite(pg)) {
                writes.clear();
                break;
            }
            withClientClock(pg);
            if (!pg.isEmpty()) writes << pg;
        }
        if (!plain || writes.isEmpty()) {
            SendHeld();
            DbResult r;
            Execute(text, r);
            return;
        }
    }
    beginPhysical();
    for (const QString& w : std::as_const(writes)) {
        m_held << w;
        m_heldSource << text;
        m_heldBound.emplace_back();
    }
}

void PgEngine::SendHeld()
{
    settleCursor();
    if (m_held.isEmpty() || !m_inTrans) return;
    QList<DbResult> results;
    runSqlsInTrans({}, results, 0);
}

void PgEngine::ExecuteEach(const QStringList& texts, QList<DbResult>& results)
{
    QList<DbStatement> statements;
    statements.reserve(texts.size());
    for (const QString& text : texts) statements << DbStatement(text);
    ExecuteEach(statements, results);
}

void PgEngine::ExecuteEach(const QList<DbStatement>& statements, QList<DbResult>& results)
{
    settleCursor();
    // Plain statements of the current database go in one exchange; anything else one by one.
    QStringList sqls;
    std::vector<PgBoundStatement> shapes;
    shapes.reserve(size_t(statements.size()));
    for (const DbStatement& s : statements) {
        // A statement whose values bind as their literals would goes as its statement with them.
        PgBoundStatement shape;
        QString written;
        if (!s.values.isEmpty() && boundStatement(s.text, s.values, 0, shape, written)) {
            sqls << written;
            shapes.push_back(std::move(shape));
            continue;
        }
        const QString text = s.display();
        const auto batch = m_cache.Get(text, isMaster(m_current));
        if (batch->size() != 1 || batch->first().kind != tsql::StmtKind::Sql || batch->first().mentionsMaster
            || batch->first().sql.size() != 1) {
            results.clear();
            for (const DbStatement& t : statements) {
                results.push_back(DbResult());
                ExecuteStatement(*this, t, results.back());
            }
            return;
        }
        QString pg = withWriteTypes(withNullOrder(withTypedDivisions(PgDialect(withTextChoices(batch->first().sql.first())))));
        if (WantsRowLock(text) && pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) pg += QStringLiteral(" for update");
        withClientClock(pg);
        sqls << pg;
        shapes.emplace_back();
    }
    // The reads a posting gathers differ by their keys only: each goes with its values bound
    // as its shape, prepared once per session.
    m_boundReads = &shapes;
    struct Reset {
        const std::vector<PgBoundStatement>*& p;
        ~Reset() { p = nullptr; }
    } reset{m_boundReads};
    runSqlsInTrans(sqls, results, 0);
}

// getdate() in a statement reads the platform clock, as on the embedded engine (tests fix it);
// a column default keeps the server's function.
void PgEngine::withClientClock(QString& sql)
{
    static const QRegularExpression re(QStringLiteral("\\bgetdate\\s*\\(\\s*\\)"), QRegularExpression::CaseInsensitiveOption);
    // The function's name in any case, looked for by its letters: most statements do not have it.
    const auto named = [](QStringView s) {
        const char16_t* p = s.utf16();
        for (qsizetype i = 0, n = s.size() - 6; i < n; ++i) {
            if ((p[i] | 0x20) != u'g') continue;
            qsizetype k = 1;
            while (k < 7 && (p[i + k] | 0x20) == u"getdate"[k]) ++k;
            if (k == 7) return true;
        }
        return false;
    };
    if (sql.startsWith(QLatin1String("create"), Qt::CaseInsensitive) || !named(sql) || !sql.contains(re)) return;
    sql.replace(re, QStringLiteral("'%1'::timestamp").arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), Now())));
}

void PgEngine::Execute(const QString& text, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    m_lockRows = WantsRowLock(text);
    auto batch = m_cache.Get(text, isMaster(m_current));
    const BatchScope scope(*this, *batch);
    const bool translatedForMaster = isMaster(m_current);
    for (const tsql::Statement& s : *batch) {
        if (s.kind == tsql::StmtKind::Sql && s.mentionsMaster && !isMaster(m_current)) {
            // master..t from an account set: the registry lives in its own database.
            const tsql::Batch again = tsql::TranslateBatch(s.source, true, tsql::Target::Server);
            for (const tsql::Statement& a : again)
                for (const QString& q : a.sql) {
                    // The registry's columns are not looked up: every ORDER BY item places its NULLs.
                    const QString pg = TsqlNullOrder(WithTypedDivisions(PgDialect(q), [](const QString&, const QString&) { return QString(); }),
                                                     [](const tsql::NamedTable&, QStringView) { return -1; });
                    if (!pg.isEmpty()) runSql(masterConn(), pg, result, maxRows);
                }
            continue;
        }
        if (s.kind == tsql::StmtKind::Sql && s.mentionsMaster && translatedForMaster != isMaster(m_current)) {
            const tsql::Batch again = tsql::TranslateBatch(s.source, isMaster(m_current), tsql::Target::Server);
            for (const tsql::Statement& a : again) runStatement(a, result, maxRows);
            continue;
        }
        runStatement(s, result, maxRows);
    }
}

void PgEngine::ExecuteNative(const QString& sql, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    schemaMayChange();
    runSqlInTrans(sql, result, maxRows);
}

void PgEngine::schemaMayChange()
{
    // What was learnt of the tables goes: the column types, and the shapes the server refused
    // (a table made or changed now may take them); the statements prepared for the tables as
    // they were, and the translations of bound statements (their order of NULLs).
    m_columnTypes.clear();
    m_refused.clear();
    m_notNull.reset();
    m_typedDivisions.clear();
    m_selectShapes.clear();
    m_groupings.clear();
    m_viewTexts.reset();
    m_bound.clear();
    m_deallocate = true;
    forgetPrepared();
}

void PgEngine::runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows)
{
    for (const QString& q : s.sql) {
        QString pg = withWriteTypes(withNullOrder(withTypedDivisions(PgDialect(withTextChoices(q)))));
        if (pg.isEmpty()) continue;
        // A query for a few rows (a page) asks the server for those only: without the limit the
        // server would produce and send every row, the client keeping the first few.
        pg = tsql::WithRowLimit(pg, maxRows);
        if (m_lockRows && pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) pg += QStringLiteral(" for update");
        withClientClock(pg);
        if (!pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive) && !pg.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
            && !pg.startsWith(QLatin1String("update"), Qt::CaseInsensitive) && !pg.startsWith(QLatin1String("delete"), Qt::CaseInsensitive))
            schemaMayChange();
        runSqlInTrans(pg, result, maxRows);
        if (pg.startsWith(QLatin1String("create view"), Qt::CaseInsensitive)) declareView(m_conn, q, pg);
    }
}

bool PgEngine::queryExists(const QString& condition, const QVector<Variant>& values)
{
    DbResult r;
    const QString pg = QStringLiteral("select exists (") + PgDialect(condition) + u')';
    // The values (the catalogue's names) go bound, as a bound statement's do.
    PgBoundStatement shape;
    const bool bound = !values.isEmpty() && ServerStatementOf(pg, values, shape);
    const PgBoundStatement* const was = std::exchange(m_boundNext, bound ? &shape : nullptr);
    struct Reset {
        const PgBoundStatement*& p;
        const PgBoundStatement* was;
        ~Reset() { p = was; }
    } reset{m_boundNext, was};
    runSqlInTrans(values.isEmpty() ? pg : BoundStatementText(pg, values), r, 1);
    return !r.rows.isEmpty() && r.rows.first().value(0).AsBoolRaw();
}

} // namespace pgdb
