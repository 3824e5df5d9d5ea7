#pragma once
// What an engine offers whose writing transactions can run side by side: a transaction that
// changes only rows it has locked by key takes the database's write lock in shared mode, so that
// such transactions on different keys do not wait for each other, while every other writing
// transaction takes it exclusively and waits for them all (and they for it). An engine whose
// transactions take the database's write lock whole at BEGIN has none of it.
//
// Deadlock freedom rests on one order: the write lock (shared) first, then the transaction's
// first key, then every other key in ascending order, each set of keys locked in one exchange.
#include "platform/db/Engine.h"
#include <QList>

// A key a transaction locks until it ends: a row group (a material, a bill) named by the space
// it belongs to and its key in that space.
struct DbLockKey {
    int space = 0;
    int key = 0;
    friend bool operator<(const DbLockKey& a, const DbLockKey& b)
    {
        return a.space != b.space ? a.space < b.space : a.key < b.key;
    }
    friend bool operator==(const DbLockKey& a, const DbLockKey& b) { return a.space == b.space && a.key == b.key; }
};

class DbKeyLocks {
public:
    virtual ~DbKeyLocks() = default;

    // The next transaction begun (BeginTransaction) is keyed: it takes the write lock of its
    // database in shared mode and then first, before its first statement runs. It must change
    // only rows of the keys it locks.
    virtual void KeyNextTransaction(const DbLockKey& first) = 0;
    // Whether the caller's transaction is keyed.
    virtual bool KeyedTransaction() const = 0;
    // Locks keys (in ascending order, once each) for the rest of the keyed transaction, in one
    // exchange. The wait is bounded as the write lock's is: it ends with a lock wait's failure
    // (EngineCondition::LockTimedOut) only when the transactions holding the awaited key did not change for the
    // whole time-out. After a failure the transaction can only be rolled back.
    virtual void LockKeys(QList<DbLockKey> keys) = 0;
};
