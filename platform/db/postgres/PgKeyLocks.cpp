// Keyed transactions on the server: the database's write lock in shared mode, then advisory
// locks on keys (a pair of integers each), all held until the transaction ends.
#include "PgEngine.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>

namespace pgdb {

void PgEngine::KeyNextTransaction(const DbLockKey& first)
{
    if (m_inTrans) throw EOleException(QStringLiteral("A keyed transaction must be prepared before it begins."));
    m_keyNext = true;
    m_firstKey = first;
}

QString PgEngine::keyLockSql(const QList<DbLockKey>& keys)
{
    // The rows of unnest come in the order of the arrays, and the aggregate takes them in turn.
    QString spaces, values;
    for (const DbLockKey& k : keys) {
        if (!spaces.isEmpty()) {
            spaces += u',';
            values += u',';
        }
        spaces += QString::number(k.space);
        values += QString::number(k.key);
    }
    return QStringLiteral("select count(pg_advisory_xact_lock(s, k)) from unnest('{%1}'::int[], '{%2}'::int[]) as t(s, k)")
        .arg(spaces, values);
}

void PgEngine::LockKeys(QList<DbLockKey> keys)
{
    if (!m_inTrans || !m_keyed)
        throw EOleException(QStringLiteral("Keys are locked only inside a keyed transaction."));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    keys.removeAll(m_firstKey);   // held since the transaction began
    if (keys.isEmpty()) return;
    // Writes held until now go first (a keyed transaction locks its keys before it writes their
    // rows; these are rows of the keys it holds already).
    SendHeld();
    beginPhysical();
    QStringList text = std::exchange(m_ahead, {});
    text << QStringLiteral("set local lock_timeout = 0") << keyLockSql(keys)
         << QStringLiteral("set local lock_timeout = %1").arg(qint64(m_timeoutSeconds) * 1000);
    waitForLocks(text.join(QStringLiteral("; ")), QStringLiteral("同一单据或同样的物资"));
}

} // namespace pgdb
