// Keyed transactions on the server: they hold the database's write lock shared and lock keys of
// their own, so that two of them on different keys run side by side, two on one key one after
// the other, and a transaction that is not keyed waits for all of them and they for it. What
// waits is read from the server's lock table.
#include "engine_support.h"
#include "platform/db/EngineKeyLocks.h"
#include "platform/db/EngineMessages.h"
#include <QThread>
#include <atomic>
#include <thread>

class EngineKeyLocks : public EngineTest {
protected:
    // The lock time-out of a client that waits until the test lets the one ahead of it go: long
    // enough that a slow machine's steps in between never run it out.
    static constexpr int kWaitsLong = 120;
    void SetUp() override
    {
        if (!pgtest::OnServer()) GTEST_SKIP() << "the embedded engine runs one writing transaction at a time";
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
    }
    std::unique_ptr<DbEngine> Client(int timeoutSeconds = 5)
    {
        auto c = OpenClient(timeoutSeconds);
        DbResult r;
        c->Execute(QStringLiteral("Use acc"), r);
        return c;
    }
    static DbKeyLocks& Keys(DbEngine& e) { return dynamic_cast<DbKeyLocks&>(e); }
    // A keyed transaction of c, first key first, that has written a stock row of material mid.
    static void Keyed(DbEngine& c, DbLockKey first, QList<DbLockKey> keys, int mid)
    {
        Keys(c).KeyNextTransaction(first);
        c.BeginTransaction();
        DbResult r;
        c.Execute(QStringLiteral("select count(*) from msrglist"), r);
        Keys(c).LockKeys(keys);
        c.Execute(QStringLiteral("insert into msrglist (mid, qty) values (%1, 1)").arg(mid), r);
    }
    // The lock requests of acc not granted: the write lock's (objsubid 1) in mode, or keys' (2).
    int Waiting(int objsubid, const char* mode = "ExclusiveLock")
    {
        return Scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and not granted and "
                                     "objsubid = %1 and mode = '%2' and database = (select oid from pg_database where "
                                     "datname = current_database())")
                          .arg(objsubid)
                          .arg(QLatin1String(mode)))
            .ToString()
            .toInt();
    }
    // Waits until a request is seen waiting; the bound only keeps a broken run from hanging.
    bool UntilWaiting(int objsubid, const char* mode = "ExclusiveLock")
    {
        for (int i = 0; i < 60000 && Waiting(objsubid, mode) == 0; ++i) QThread::msleep(2);
        return Waiting(objsubid, mode) > 0;
    }
};

// Two keyed transactions on different keys both write before either ends; a third on a key one
// of them holds waits until that one ends, and then sees what it wrote.
TEST_F(EngineKeyLocks, DifferentKeysSideBySideTheSameKeyInTurn)
{
    auto a = Client(), b = Client(), c = Client(kWaitsLong);
    Keyed(*a, {2, 1}, {{1, 10}, {1, 11}}, 10);
    Keyed(*b, {2, 2}, {{1, 12}}, 12);   // would time out if it waited for a
    std::atomic<bool> done{false};
    qint64 seen = -1;
    std::thread t([&] {
        try {
            Keys(*c).KeyNextTransaction({2, 3});
            c->BeginTransaction();
            DbResult r;
            c->Execute(QStringLiteral("select 1"), r);
            Keys(*c).LockKeys({{1, 13}, {1, 11}});
            c->Execute(QStringLiteral("select count(*) from msrglist where mid=10"), r);
            seen = r.rows.value(0).value(0).ToInt();
            c->CommitTransaction();
        } catch (...) {
        }
        done = true;
    });
    EXPECT_TRUE(UntilWaiting(2));
    EXPECT_FALSE(done.load());
    b->CommitTransaction();
    a->CommitTransaction();
    t.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).ToString(), QStringLiteral("2"));
}

// A transaction that is not keyed waits for the keyed ones, and keyed ones that come after it
// wait for it: it is the only writer while it runs.
TEST_F(EngineKeyLocks, AWholeTransactionWaitsForKeyedOnesAndTheyForIt)
{
    auto keyed = Client(), whole = Client(kWaitsLong), later = Client(kWaitsLong);
    Keyed(*keyed, {2, 1}, {{1, 5}}, 5);
    std::atomic<int> step{0};
    std::thread w([&] {
        try {
            whole->BeginTransaction();
            DbResult r;
            whole->Execute(QStringLiteral("update msrglist set qty=qty+1"), r);
            step = 1;
            while (step.load() < 2) QThread::msleep(2);
            whole->CommitTransaction();
        } catch (...) {
            step = -1;
        }
    });
    ASSERT_TRUE(UntilWaiting(1, "ExclusiveLock"));
    keyed->CommitTransaction();
    while (step.load() == 0) QThread::msleep(2);
    ASSERT_EQ(step.load(), 1);
    std::thread l([&] {
        try {
            Keyed(*later, {2, 2}, {{1, 6}}, 6);
            later->CommitTransaction();
        } catch (...) {
        }
    });
    EXPECT_TRUE(UntilWaiting(1, "ShareLock"));
    step = 2;
    w.join();
    l.join();
    // the whole transaction saw the keyed one's row, and the later one came after it
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty from msrglist order by mid")),
              (QStringList{QStringLiteral("5|2"), QStringLiteral("6|1")}));
}

// A key whose holder does not move: the wait gives up after the time-out with the lock time-out
// error, and the transaction rolls back whole.
TEST_F(EngineKeyLocks, AKeyHeldByATransactionThatDoesNotMoveTimesOut)
{
    auto holder = Client(), waiter = Client(1);
    Keyed(*holder, {2, 1}, {{1, 7}}, 7);
    Keys(*waiter).KeyNextTransaction({2, 2});
    waiter->BeginTransaction();
    DbResult r;
    waiter->Execute(QStringLiteral("insert into msrglist (mid, qty) values (8, 1)"), r);
    try {
        Keys(*waiter).LockKeys({{1, 7}});
        ADD_FAILURE() << "a held key was taken";
    } catch (const EOleException& e) {
        // a lock wait, by its class, in Chinese
        const auto* wait = dynamic_cast<const EEngineFailure*>(&e);
        EXPECT_TRUE(wait && wait->Condition() == EngineCondition::LockTimedOut) << e.what();
        EXPECT_TRUE(e.Message().startsWith(EngineConditionText(EngineCondition::LockTimedOut, QStringLiteral("同一单据或同样的物资"))))
            << e.what();
    }
    waiter->RollbackTransaction();
    holder->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid from msrglist order by mid")), QStringList{QStringLiteral("7")});
    // keys are locked only inside a keyed transaction
    waiter->BeginTransaction();
    EXPECT_FALSE(Keys(*waiter).KeyedTransaction());
    EXPECT_THROW(Keys(*waiter).LockKeys({{1, 7}}), EOleException);
    waiter->RollbackTransaction();
}
