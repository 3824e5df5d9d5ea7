// The write queue of the embedded engine's files: clients in other processes that end while
// they hold their turn or wait for it, and clients that give up waiting, never hold up the ones
// behind them. Every step waits for what the other clients are seen to do (a ticket taken, a
// turn held); nothing depends on how long a step takes.
#include "platform/db/sqlite/WriteQueue.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include "testmain/testsupport.h"
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using sqlitedb::WriteQueue;

namespace {

using dpxtest::Eventually;

const char* const kClientEnv = "DPX_QUEUE_CLIENT";   // the database file whose queue the child joins

// The tickets of the file's queue taken and not yet served.
qint64 Queued(const QString& dbFile)
{
    QFile f(dbFile + QStringLiteral("-queue"));
    quint64 counters[2] = {0, 0};   // the next ticket, the ticket whose turn it is
    static_assert(WriteQueue::kServedAt == WriteQueue::kNextAt + 8);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(WriteQueue::kPageAt + WriteQueue::kNextAt)
        || f.read(reinterpret_cast<char*>(counters), sizeof counters) != sizeof counters)
        return -1;
    return qint64(counters[0] - counters[1]);
}

// A client of the queue on a thread of its own: it enters (waiting as long as it must) and
// stays inside until it is let go; looked: inside a Look, as a write's start enters.
class Entrant {
public:
    explicit Entrant(const QString& dbFile, bool looked = false)
    {
        m_queue.Open(dbFile);
        m_thread = std::thread([this, looked] {
            std::optional<WriteQueue::Look> look;
            if (looked) look.emplace(m_queue);
            m_entered = m_queue.Enter(120000) ? 1 : 0;
            while (!m_letGo) QThread::msleep(1);
            m_queue.Leave();
        });
    }
    ~Entrant()
    {
        m_letGo = true;
        m_thread.join();
    }
    // 1 once inside, 0 when it gave up, -1 while it waits.
    int Entered() const { return m_entered; }

private:
    WriteQueue m_queue;
    std::atomic<int> m_entered{-1};
    std::atomic<bool> m_letGo{false};
    std::thread m_thread;
};

// A client in a process of its own: "in" on its output once it has its turn. Returned once the
// process runs (a process still starting has not ended).
std::unique_ptr<QProcess> ClientProcess(const QString& dbFile)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kClientEnv), dbFile);
    p->setProcessEnvironment(env);
    p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WriteQueueClient.Run")});
    EXPECT_TRUE(p->waitForStarted(-1)) << p->errorString().toStdString();
    return p;
}

// Waits until the child says it has its turn; false when it ended without saying so.
bool SaysIn(QProcess& p)
{
    return Eventually([&] {
        p.waitForReadyRead(10);
        return p.state() == QProcess::NotRunning || p.peek(4096).contains("in\n");
    }) && p.peek(4096).contains("in\n");
}

} // namespace

// Runs only as the child process of the tests below: enters the queue, says so, and holds its
// turn until its input ends (or it is killed).
TEST(WriteQueueClient, Run)
{
    const QString file = qEnvironmentVariable(kClientEnv);
    if (file.isEmpty()) GTEST_SKIP() << "runs as a child of the WriteQueue tests";
    WriteQueue q;
    q.Open(file);
    ASSERT_TRUE(q.Enter(120000));
    std::fputs("in\n", stdout);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    q.Leave();
}

class WriteQueueTest : public ::testing::Test {
protected:
    QString File() const { return m_dir.path() + QStringLiteral("/acc.sqlite"); }
    QTemporaryDir m_dir;
};

// A client that waits for its turn inside a Look looks at the queue's file all the while: a
// copy of the file renamed over it during the wait lets the waiter through, the turn ahead of
// it held in a file that is no longer the queue's.
TEST_F(WriteQueueTest, AWaiterFindsTheFileReplacedDuringItsWait)
{
    WriteQueue ahead;
    ahead.Open(File());
    ASSERT_TRUE(ahead.Enter(1000));
    Entrant behind(File(), true);
    ASSERT_TRUE(Eventually([&] { return Queued(File()) == 2; }));
    EXPECT_EQ(behind.Entered(), -1) << "entered while the turn ahead was held";
    const QString queue = File() + QStringLiteral("-queue"), copy = File() + QStringLiteral(".copy");
    ASSERT_TRUE(QFile::copy(queue, copy));
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(queue).constData()), 0);
    ASSERT_TRUE(Eventually([&] { return behind.Entered() != -1; }));
    EXPECT_EQ(behind.Entered(), 1);
    ahead.Leave();
}

// A client killed while it holds its turn, or while it waits for it, lets the client behind it
// have its turn: the one behind it sees its byte let go by the system and passes over it.
TEST_F(WriteQueueTest, AClientWhoseProcessEndsLetsTheQueueGoOn)
{
    // Killed holding the turn, with a client waiting behind it.
    {
        auto child = ClientProcess(File());
        ASSERT_TRUE(SaysIn(*child)) << "the child did not take its turn";
        Entrant behind(File());
        ASSERT_TRUE(Eventually([&] { return Queued(File()) == 2; }));
        EXPECT_EQ(behind.Entered(), -1) << "entered while the child held its turn";
        child->kill();
        child->waitForFinished(-1);
        ASSERT_TRUE(Eventually([&] { return behind.Entered() != -1; }));
        EXPECT_EQ(behind.Entered(), 1);
    }
    // Killed waiting, between a client that holds the turn and one that waits behind it.
    {
        WriteQueue holder;
        holder.Open(File());
        ASSERT_TRUE(holder.Enter(120000));
        auto child = ClientProcess(File());
        ASSERT_TRUE(Eventually([&] { return Queued(File()) == 2; })) << "the child did not queue";
        Entrant behind(File());
        ASSERT_TRUE(Eventually([&] { return Queued(File()) == 3; }));
        child->kill();
        child->waitForFinished(-1);
        EXPECT_FALSE(child->peek(4096).contains("in\n"));
        EXPECT_EQ(behind.Entered(), -1) << "entered while the holder held its turn";
        holder.Leave();
        ASSERT_TRUE(Eventually([&] { return behind.Entered() != -1; }));
        EXPECT_EQ(behind.Entered(), 1);
    }
    EXPECT_EQ(Queued(File()), 0);
}

// A client that gives up waiting leaves its ticket behind; the queue passes over it when its
// turn comes, and the client behind it has its turn when the holder lets go.
TEST_F(WriteQueueTest, AGivenUpTicketIsPassedOver)
{
    WriteQueue holder, quitter;
    holder.Open(File());
    quitter.Open(File());
    ASSERT_TRUE(holder.Enter(120000));
    EXPECT_FALSE(quitter.Enter(1));
    EXPECT_FALSE(quitter.Inside());
    {
        Entrant behind(File());
        ASSERT_TRUE(Eventually([&] { return Queued(File()) == 3; }));
        holder.Leave();
        ASSERT_TRUE(Eventually([&] { return behind.Entered() != -1; }));
        EXPECT_EQ(behind.Entered(), 1);
    }
    // The one that gave up queues again like anyone.
    ASSERT_TRUE(quitter.Enter(120000));
    EXPECT_EQ(Queued(File()), 1);
    quitter.Leave();
    EXPECT_EQ(Queued(File()), 0);
}

// Clients beyond the places of the queue's page go through unqueued (the engine's own lock
// orders them); a place given back is taken by the next client that opens the queue.
TEST_F(WriteQueueTest, ClientsBeyondItsPlacesGoThroughUnqueued)
{
    std::vector<std::unique_ptr<WriteQueue>> clients;
    for (int i = 0; i < WriteQueue::kClients; ++i) {
        clients.push_back(std::make_unique<WriteQueue>());
        clients.back()->Open(File());
    }
    ASSERT_TRUE(clients.front()->Enter(120000));
    WriteQueue extra;
    extra.Open(File());
    EXPECT_TRUE(extra.Enter(1));
    EXPECT_FALSE(extra.Inside());
    EXPECT_EQ(Queued(File()), 1);
    clients.back().reset();
    extra.Open(File());
    EXPECT_FALSE(extra.Enter(1)) << "the place given back was not taken";
    clients.front()->Leave();
    ASSERT_TRUE(extra.Enter(120000));
    EXPECT_TRUE(extra.Inside());
    extra.Leave();
}
