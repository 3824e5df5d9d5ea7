// The server's pipeline: statements sent one after the other in one round trip, held writes and
// reads as prepared shapes, answers taken as they come.
#include "PgEngine.h"
#include "PgErrors.h"
#include "platform/rtl/Exceptions.h"
#include <libpq-fe.h>
#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <utility>
#include <vector>

namespace pgdb {

bool PgEngine::pipelines(const QStringList& before, const QStringList& sqls)
{
    // A piece of several statements (a table and its column comments) goes as text.
    const auto single = [](const QStringList& l) {
        return std::none_of(l.begin(), l.end(), [](const QString& s) { return s.contains(u';'); });
    };
    return single(before) && single(sqls);
}

// The server's pipeline on m_conn: statements go out one after the other, each on its own, and
// end with one sync (one round trip). A held write goes as its shape (PgBoundStatement): the shape is
// parsed and planned once per session, each write binds its values.
// The connection is non-blocking while the pipeline is open: every so many bytes the statements
// queued are handed over as the connection takes them, and the answers that have come meanwhile
// are taken. The server stops reading statements while it cannot write its answers; a client
// that sent everything before it read anything would wait for the server to read while the
// server waits for it to read, however long the pipeline.
void PgEngine::pipeOpen(pg_conn* c, qsizetype statements)
{
    if (m_piping) return;
    if (!PQenterPipelineMode(c)) ServerFailure(c, nullptr).Raise();
    if (PQsetnonblocking(c, 1) != 0) {
        const EngineFailure msg = ServerFailure(c, nullptr);
        PQexitPipelineMode(c);
        msg.Raise();
    }
    m_piping = true;
    m_sent.clear();
    m_taken = 0;
    m_headAnswered = false;
    m_answers.assign(size_t(statements), nullptr);
    m_pipeEnd = PipeEnd();
    m_queued = 0;
    // Shapes are kept up to a bound; past it, the session's prepared statements are dropped and
    // kept anew.
    if (m_prepared.size() > kMaxPrepared || std::exchange(m_deallocate, false)) {
        forgetPrepared();
        pipeSend(c, QStringLiteral("deallocate all"), -1, -1);
    }
    // Not in a transaction that failed (a statement run again after its savepoint is given back):
    // the server would refuse them there, and with them the statements after.
    const PGTransactionStatusType state = PQtransactionStatus(c);
    if (state == PQTRANS_IDLE || state == PQTRANS_INTRANS)
        for (const QByteArray& name : std::exchange(m_unprepared, {}))
            pipeSend(c, QStringLiteral("deallocate ") + QString::fromLatin1(name), -1, -1);
}

void PgEngine::unprepare(const QString& shape)
{
    // Its name is never given again: the next statement of the shape is prepared under a new one.
    if (const auto it = m_prepared.constFind(shape); it != m_prepared.constEnd()) {
        m_unprepared << *it;
        m_prepared.erase(it);
    }
}

void PgEngine::pipeSend(pg_conn* c, const QString& sql, qsizetype statement, int held)
{
    pipeSendBound(c, PgBoundStatement(), sql, statement, held);
}

void PgEngine::pipeSendBound(pg_conn* c, const PgBoundStatement& shape, const QString& sql, qsizetype statement, int held)
{
    // After a failure the server skips everything up to the sync: nothing more need go.
    if (m_pipeEnd.failed) return;
    // A shape is kept by its text and the types of its values: one text with values of other
    // types (1 and 1.5) is another statement for the server.
    const QString key = shape.text.isEmpty() ? QString() : PreparedKey(shape);
    bool ok;
    qint64 bytes = 0;
    // A shape the server refused goes as the statement it came from.
    if (shape.text.isEmpty() || (!sql.isEmpty() && m_refused.contains(key))) {
        const QByteArray text = sql.toUtf8();
        bytes = text.size();
        ok = PQsendQueryParams(c, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
        auto it = m_prepared.constFind(key);
        ok = true;
        if (it == m_prepared.constEnd()) {
            const QByteArray name = "dpx_s" + QByteArray::number(++m_preparedCount);
            it = m_prepared.insert(key, name);
            m_preparing.insert(key);
            const QByteArray text = shape.text.toUtf8();
            bytes += text.size();
            ok = PQsendPrepare(c, name.constData(), text.constData(), int(shape.types.size()),
                               reinterpret_cast<const Oid*>(shape.types.constData()));
            m_sent.push_back({statement, held, key, QString()});
        }
        if (ok) {
            std::vector<const char*> values;
            values.reserve(size_t(shape.values.size()));
            for (qsizetype i = 0; i < shape.values.size(); ++i) {
                const QByteArray& v = shape.values[i];
                values.push_back(i < shape.nulls.size() && shape.nulls[i] ? nullptr : v.constData());
                bytes += v.size();
            }
            ok = PQsendQueryPrepared(c, it->constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
        }
    }
    if (!ok) {
        const EngineFailure msg = ServerFailure(c, nullptr);
        pipeAbandon(c);
        msg.Raise();
    }
    m_sent.push_back({statement, held, QString(), key});
    m_queued += bytes + 32;   // with the protocol's messages around it
    if (m_queued >= kPumpBytes) pipePump(c);
}

bool PgEngine::pipePump(pg_conn* c)
{
    m_queued = 0;
    for (;;) {
        const int left = PQflush(c);
        // A session that is gone shows in the answers: each statement not answered fails.
        if (left < 0 || !PQconsumeInput(c)) return false;
        pipeTake(c, false);
        if (left == 0) return true;
        pollfd p{PQsocket(c), POLLIN | POLLOUT, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }
}

void PgEngine::pipeTake(pg_conn* c, bool wait)
{
    while (m_taken < m_sent.size() && (wait || !PQisBusy(c))) pipeAnswer(c, PQgetResult(c));
}

void PgEngine::pipeAnswer(pg_conn* c, PGresult* r)
{
    const Sent& s = m_sent[m_taken];
    PipeEnd& end = m_pipeEnd;
    if (m_headAnswered) {   // after a statement's answer: anything more, then the null that ends it
        if (r) {
            PQclear(r);
        } else {
            m_headAnswered = false;
            ++m_taken;
        }
        return;
    }
    if (!r) {   // the session is gone
        if (!end.failed) {
            end.failed = PQmakeEmptyPGresult(c, PGRES_FATAL_ERROR);
            end.failedAt = s.statement;
            end.failedHeld = s.held;
        }
        if (!s.prepared.isEmpty()) m_prepared.remove(s.prepared);
        ++m_taken;
        return;
    }
    m_headAnswered = true;
    const ExecStatusType st = PQresultStatus(r);
    const bool answered = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY;
    // A shape that failed is prepared anew next time (the table may have changed since); one
    // the server refused to prepare goes as written from now on.
    if (!answered && !s.prepared.isEmpty()) m_prepared.remove(s.prepared);
    if (!answered && st != PGRES_PIPELINE_ABORTED && !s.prepared.isEmpty() && !end.failed) {
        if (m_refused.size() >= kMaxRefused) m_refused.clear();
        m_refused.insert(s.prepared);
        end.refused = true;
    }
    if (!answered && st != PGRES_PIPELINE_ABORTED && !s.shape.isEmpty()) {
        // A statement prepared before a table's columns changed (another session's schema
        // change): the server will not run its plan for the new columns. Prepared anew, in this
        // pipeline no more, it runs as it would now.
        if (!end.failed && !m_preparing.contains(s.shape) && QByteArrayView(PQresultErrorField(r, PG_DIAG_SQLSTATE)) == "0A000")
            end.refused = true;
        // Prepared on the server (a failed preparation has the pipeline skip its run): freed there.
        unprepare(s.shape);
    }
    if (!answered && st != PGRES_PIPELINE_ABORTED && !end.failed) {
        end.failed = r;
        end.failedAt = s.statement;
        end.failedHeld = s.held;
    } else if (answered && s.prepared.isEmpty() && s.statement >= 0 && s.statement < qsizetype(m_answers.size())
               && st != PGRES_EMPTY_QUERY) {
        m_answers[size_t(s.statement)] = r;
    } else {
        PQclear(r);
    }
}

void PgEngine::pipeClose(pg_conn* c, std::vector<PGresult*>& answers, PipeEnd& end)
{
    if (!PQpipelineSync(c)) {
        const EngineFailure msg = ServerFailure(c, nullptr);
        pipeAbandon(c);
        msg.Raise();
    }
    // Everything handed over, the rest of the answers is waited for.
    if (pipePump(c)) PQsetnonblocking(c, 0);
    pipeTake(c, true);
    answers = std::exchange(m_answers, {});
    end = std::exchange(m_pipeEnd, {});
    m_sent.clear();
    m_taken = 0;
    pipeLeave(c, 0);
}

void PgEngine::pipeLeave(pg_conn* c, qsizetype unread)
{
    PQsetnonblocking(c, 0);
    // The pipeline ends at its sync; each statement's answers before it end with a null.
    for (qsizetype nulls = 0; PQstatus(c) == CONNECTION_OK && nulls <= unread + 1;) {
        PGresult* r = PQgetResult(c);
        if (!r) {
            ++nulls;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    if (!PQexitPipelineMode(c) && PQstatus(c) == CONNECTION_OK) {
        while (PGresult* r = PQgetResult(c)) PQclear(r);
        PQexitPipelineMode(c);
    }
    m_piping = false;
    m_preparing.clear();
    if (PQstatus(c) != CONNECTION_OK) forgetPrepared();
}

void PgEngine::pipeAbandon(pg_conn* c)
{
    // What was sent is not known to have arrived whole: its shapes are prepared again.
    for (const QString& shape : std::as_const(m_preparing)) m_prepared.remove(shape);
    const qsizetype unread = qsizetype(m_sent.size() - m_taken);
    m_sent.clear();
    m_taken = 0;
    m_headAnswered = false;
    for (PGresult* r : std::exchange(m_answers, {})) PQclear(r);
    PQclear(std::exchange(m_pipeEnd, {}).failed);
    PQpipelineSync(c);
    pipePump(c);
    pipeLeave(c, unread);
}

} // namespace pgdb
