// Transactions on the server: BEGIN with the database's write lock, commit with the held writes,
// rollback, and the wait for locks bounded by the work ahead of it.
#include "PgEngine.h"
#include "PgErrors.h"
#include "platform/rtl/Exceptions.h"
#include <QElapsedTimer>
#include <libpq-fe.h>
#include <algorithm>
#include <poll.h>
#include <utility>

namespace pgdb {

namespace {

const qint64 kWriteLock = 7420118;   // the advisory lock that writing transactions take

} // namespace

void PgEngine::beginPhysical()
{
    if (m_physical) return;
    // The transaction takes the database's write lock first (an advisory lock is held per
    // database), as the embedded engine's BEGIN IMMEDIATE does: a read-modify-write such as
    // reserving the lowest free bill-number slot must not read what another client's open
    // transaction is about to change.
    m_physical = true;
    m_stmtSavepoint = false;
    takeWriteLock();
}

void PgEngine::BeginTransaction()
{
    const bool keyed = std::exchange(m_keyNext, false);   // for this transaction only, begun or not
    DbEngineBase::BeginTransaction();
    m_heldFailure.clear();
    m_keyed = keyed;
}


void PgEngine::CommitTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    const bool physical = m_physical;
    m_inTrans = m_physical = false;
    m_ahead.clear();
    const QStringList held = std::exchange(m_held, {});
    const QStringList heldSource = std::exchange(m_heldSource, {});
    m_sendingBound = std::exchange(m_heldBound, {});
    if (physical) {
        // The held statements go out with the commit, under a savepoint: when a group of them
        // fails they go again one by one, so that the failing one is named (runHeld).
        try {
            QList<DbResult> results;
            const QStringList under = held.isEmpty() ? held
                                                     : QStringList{QStringLiteral("savepoint dpx_held")} + held
                                                           + QStringList{QStringLiteral("release savepoint dpx_held")};
            runHeld({QStringLiteral("commit")}, results, 0, under, 1, int(held.size()));
        } catch (const HeldError& e) {
            PQclear(ask(m_conn, "rollback"));
            m_heldFailure = heldSource.value(e.index);
            e.message.Raise();
        } catch (...) {
            PQclear(ask(m_conn, "rollback"));
            throw;
        }
    }
}

void PgEngine::RollbackTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    const bool physical = m_physical;
    m_inTrans = m_physical = false;
    m_ahead.clear();
    m_held.clear();
    m_heldSource.clear();
    m_heldBound.clear();
    if (physical) PQclear(ask(m_conn, "rollback"));
}

// A writing transaction takes the database's write lock first, as the embedded engine's BEGIN
// IMMEDIATE does: exclusively, so that a read-modify-write such as reserving the lowest free
// bill-number slot does not read what another client's open transaction is about to change; or,
// for a keyed transaction, in shared mode and then its first key (see DbKeyLocks).
void PgEngine::takeWriteLock()
{
    // The transaction, the unbounded wait and the lock in one round trip; the usual time-out
    // of a lock goes out with the next statement.
    QString text = QStringLiteral("begin; set local lock_timeout = 0; select %1(%2)")
                       .arg(m_keyed ? QLatin1String("pg_advisory_xact_lock_shared") : QLatin1String("pg_advisory_xact_lock"))
                       .arg(kWriteLock);
    if (m_keyed) text += QStringLiteral("; ") + keyLockSql({m_firstKey});
    waitForLocks(text, QString());
    m_ahead << QStringLiteral("set local lock_timeout = %1").arg(qint64(m_timeoutSeconds) * 1000);
}

// The server grants a lock to its waiters in the order they came. The wait ends with a time-out
// only when the transactions holding the awaited lock have not changed for the whole time-out,
// so that it is bounded by the work ahead of it.
void PgEngine::waitForLocks(const QString& text, const QString& what)
{
    ++m_exchanges;
    if (!PQsendQuery(m_conn, text.toUtf8().constData())) ServerFailure(m_conn, nullptr).Raise();
    // The holders of the advisory lock this session waits for (none while it waits for nothing).
    const QString holderSql = QStringLiteral("select string_agg(distinct h.virtualtransaction, ',' order by h.virtualtransaction) "
                                             "from pg_locks w join pg_locks h on h.locktype = w.locktype and h.database = w.database "
                                             "and h.classid = w.classid and h.objid = w.objid and h.objsubid = w.objsubid "
                                             "and h.granted where w.pid = %1 and not w.granted and w.locktype = 'advisory'")
                                  .arg(PQbackendPID(m_conn));
    auto holder = [&]() -> QString {
        // Asked on this database through a session of its own: the waiting one is busy. A
        // session that cannot be had sees no holder, so the wait is the plain time-out.
        if (!m_watch) {
            try {
                m_watch = connect(QString::fromUtf8(PQdb(m_conn)));
            } catch (const EOleException&) {
                return QString();
            }
        }
        PGresult* r = ask(m_watch, holderSql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString h = ok && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        if (!ok) {   // opened again next time
            PQfinish(m_watch);
            m_watch = nullptr;
        }
        return h;
    };
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer sinceLook;
    sinceLook.start();
    QString last;
    bool cancelled = false;
    // The answer wakes the wait; the holders are looked at every 100 ms of it.
    while (PQconsumeInput(m_conn) && PQisBusy(m_conn)) {
        pollfd fd{PQsocket(m_conn), POLLIN, 0};
        ::poll(&fd, 1, int(std::clamp<qint64>(100 - sinceLook.elapsed(), 1, 100)));
        if (sinceLook.elapsed() < 100 || cancelled) continue;
        sinceLook.restart();
        const QString now = holder();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= qint64(m_timeoutSeconds) * 1000) {
            PGcancel* cancel = PQgetCancel(m_conn);
            char err[256];
            if (cancel) PQcancel(cancel, err, sizeof err);
            PQfreeCancel(cancel);
            cancelled = true;
        }
    }
    EngineFailure error;
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && error.text.isEmpty())
            error = cancelled ? LockWaitFailure(what)
                              : ServerFailure(m_conn, r);
        PQclear(r);
    }
    if (!error.text.isEmpty()) error.Raise();
}

} // namespace pgdb
