// Writers waiting for a database's write lock take it in the order they came, and a wait is
// bounded by the work ahead of it: it times out only when the queue does not move. Every step
// waits for what the other clients are seen to do (holding the lock, waiting for it, ending);
// the only clock is the time-out under test, and each hold is a small part of it.
#include "engine_support.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/WriteQueue.h"
#include "testmain/testsupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using dpxtest::Eventually;

// How often the calling thread has given up the processor of its own accord so far.
qint64 voluntarySwitches()
{
    QFile f(QStringLiteral("/proc/self/task/%1/status").arg(::gettid()));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toLongLong();
    return -1;
}

// A client that, on a thread of its own, writes a row to acc and keeps the write lock until it
// is let go; it records how long it waited for the lock and the error it gave up with.
class Writer {
public:
    enum State { Waiting, Holding, Done, Failed };
    Writer(std::unique_ptr<DbEngine> client, int who) : m_client(std::move(client))
    {
        m_thread = std::thread([this, who] {
            QElapsedTimer waited;
            waited.start();
            try {
                DbResult r;
                m_client->BeginTransaction();
                m_client->Execute(QStringLiteral("insert into turns (who) values (%1)").arg(who), r);
                m_waitedMs = waited.elapsed();
                m_state = Holding;
                m_letGo.acquire();
                m_client->CommitTransaction();
                m_state = Done;
            } catch (const std::exception& e) {
                m_waitedMs = waited.elapsed();
                m_error = QString::fromUtf8(e.what());
                try {
                    m_client->RollbackTransaction();
                } catch (...) {
                }
                m_state = Failed;
            }
        });
    }
    ~Writer()
    {
        LetGo();
        m_thread.join();
    }
    State state() const { return m_state.load(); }
    bool Ended() const { return state() == Done || state() == Failed; }
    void LetGo() { m_letGo.release(); }
    // Read once the writer holds the lock or has ended.
    qint64 WaitedMs() const { return m_waitedMs; }
    QString Error() const { return m_error; }

private:
    std::unique_ptr<DbEngine> m_client;
    std::atomic<State> m_state{Waiting};
    QSemaphore m_letGo;
    qint64 m_waitedMs = -1;
    QString m_error;
    std::thread m_thread;
};

} // namespace

class EngineLockQueue : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        Run(QStringLiteral("CREATE TABLE [dbo].[turns] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[who] [int] NULL ) ON [PRIMARY]"));
    }
    // A client in acc with the given lock time-out; by default one far beyond any hold here.
    std::unique_ptr<DbEngine> Client(int timeoutSeconds = 120)
    {
        auto c = OpenClient(timeoutSeconds);
        DbResult r;
        c->Execute(QStringLiteral("Use acc"), r);
        return c;
    }
    // A client in acc that holds the write lock until released.
    std::unique_ptr<DbEngine> Holder()
    {
        auto h = Client();
        DbResult r;
        h->BeginTransaction();
        h->Execute(QStringLiteral("insert into turns (who) values (0)"), r);
        return h;
    }
    // The number of clients waiting for acc's write lock behind its holder: on the server the
    // lock requests not granted, on the embedded engine the tickets of the queue file not served
    // (less the holder's).
    int Waiting()
    {
        if (!m_prefix.isEmpty())
            return Scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and not granted "
                                         "and objid = 7420118 and database = (select oid from pg_database where "
                                         "datname = current_database())"))
                .ToString()
                .toInt();
        const QStringList queues = QDir(DataFolder()).entryList({QStringLiteral("acc*-queue")}, QDir::Files);
        if (queues.size() != 1)
            return -1;
        QFile f(QDir(DataFolder()).filePath(queues.first()));
        using sqlitedb::WriteQueue;
        qint64 counters[2] = {0, 0};   // the next ticket, the ticket whose turn it is
        static_assert(WriteQueue::kServedAt == WriteQueue::kNextAt + 8);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(WriteQueue::kPageAt + WriteQueue::kNextAt)
            || f.read(reinterpret_cast<char*>(counters), sizeof counters) != sizeof counters)
            return -1;
        return int(counters[0] - counters[1]) - 1;
    }
    bool WaitForWaiting(int n)
    {
        return Eventually([&] { return Waiting() == n; });
    }
};

// Waiters that arrive one after another while the lock is held get it in that order: each comes
// once the one before it is seen waiting.
TEST_F(EngineLockQueue, WaitersTakeTheLockInTheOrderTheyCame)
{
    const int waiters = 6;
    for (int round = 0; round < 2; ++round) {
        Run(QStringLiteral("delete turns"));
        std::vector<std::unique_ptr<Writer>> writers;   // ended after the holder, which lets them through
        auto holder = Holder();
        for (int i = 1; i <= waiters; ++i) {
            writers.push_back(std::make_unique<Writer>(Client(), i));
            writers.back()->LetGo();   // each ends its turn as soon as it has it
            ASSERT_TRUE(WaitForWaiting(i)) << "waiter " << i << " did not come to the lock";
        }
        holder->RollbackTransaction();
        for (const auto& w : writers) {
            EXPECT_TRUE(Eventually([&] { return w->Ended(); }));
            EXPECT_EQ(w->state(), Writer::Done) << w->Error().toStdString();
        }
        EXPECT_EQ(Rows(QStringLiteral("select who from turns order by fid")),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                               QStringLiteral("5"), QStringLiteral("6")})) << "round " << round;
    }
}

// The last of a queue waits longer than its time-out in all, and still gets its turn, because
// the queue ahead of it keeps moving: the holder and three clients before it each hold the lock
// for 0.3 of that time-out, one after the other. A turn is passed on only once the one before is
// seen holding the lock, on a fixed schedule from the moment the last was seen waiting, so a
// slow hand-over shortens the next hold instead of adding to the wait. A holder that does not
// move makes the waiter give up, with the lock time-out error, no sooner than its time-out.
TEST_F(EngineLockQueue, AWaitIsBoundedByTheWorkAheadOfIt)
{
    const int timeoutSeconds = 4;
    const qint64 hold = timeoutSeconds * 300;
    std::vector<std::unique_ptr<Writer>> ahead;   // ended after the holder, which lets them through
    std::unique_ptr<Writer> last;
    auto holder = Holder();
    for (int i = 1; i <= 3; ++i) {
        ahead.push_back(std::make_unique<Writer>(Client(), i));
        ASSERT_TRUE(WaitForWaiting(i));
    }
    last = std::make_unique<Writer>(Client(timeoutSeconds), 4);
    ASSERT_TRUE(WaitForWaiting(4));
    QElapsedTimer schedule;
    schedule.start();
    const auto passOnAt = [&](int turn) { return Eventually([&] { return schedule.elapsed() >= turn * hold; }); };
    passOnAt(1);
    holder->RollbackTransaction();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Eventually([&] { return ahead[size_t(i)]->state() != Writer::Waiting; }));
        ASSERT_EQ(ahead[size_t(i)]->state(), Writer::Holding) << ahead[size_t(i)]->Error().toStdString();
        passOnAt(i + 2);
        ahead[size_t(i)]->LetGo();
    }
    ASSERT_TRUE(Eventually([&] { return last->state() != Writer::Waiting; }));
    EXPECT_EQ(last->state(), Writer::Holding) << last->Error().toStdString();
    EXPECT_GT(last->WaitedMs(), timeoutSeconds * 1000);   // four holds: more than the time-out by construction
    last->LetGo();
    ASSERT_TRUE(Eventually([&] { return last->Ended(); }));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from turns")).ToString(), QStringLiteral("4"));

    holder = Holder();
    Writer waiter(Client(1), 9);
    const bool gaveUp = Eventually([&] { return waiter.Ended(); });
    holder->RollbackTransaction();
    ASSERT_TRUE(gaveUp) << "the wait behind a holder that does not move did not end";
    EXPECT_EQ(waiter.state(), Writer::Failed);
    EXPECT_TRUE(waiter.Error().startsWith(EngineConditionText(EngineCondition::LockTimedOut))) << waiter.Error().toStdString();
    EXPECT_GE(waiter.WaitedMs(), 1000);
}

// A waiter on the embedded engine sleeps until the client before it lets go and is woken then:
// it gives up the processor a few times a second at most, where looking at the lock every few
// milliseconds would give it up a hundred times. The bound is reckoned from how long it waited,
// so a slow machine that lengthens the wait does not break it.
TEST_F(EngineLockQueue, AWaiterSleepsUntilTheLockIsLetGo)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the server wakes its own waiters";
    auto holder = Holder();
    auto waiter = Client();
    qint64 switches = -1;
    qint64 waitedMs = 0;
    bool ok = false;
    std::thread t([&] {
        try {
            DbResult w;
            QElapsedTimer waited;
            waited.start();
            const qint64 before = voluntarySwitches();
            waiter->BeginTransaction();
            waiter->Execute(QStringLiteral("insert into turns (who) values (1)"), w);
            switches = voluntarySwitches() - before;
            waitedMs = waited.elapsed();
            waiter->CommitTransaction();
            ok = true;
        } catch (...) {
        }
    });
    const bool waiting = WaitForWaiting(1);
    QThread::msleep(600);   // how long the waiter waits at least; nothing depends on it being exact
    holder->RollbackTransaction();
    t.join();
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(ok);
    EXPECT_GE(switches, 0);
    EXPECT_LE(switches, 5 + waitedMs / 50) << "waited " << waitedMs << " ms";
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from turns where who=1")).ToString(), QStringLiteral("1"));
}
