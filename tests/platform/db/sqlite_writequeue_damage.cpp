// The write queue's file cut short, or replaced, while clients use it: no client dies. A client
// in another process and one in this process carry on, each with its turn, in a queue made anew
// (or stop with the message when a link has taken the file's place); a touch of the page past
// the end of a file cut under it is caught. Two engines writing one account set carry on the
// same way.
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/WriteQueue.h"
#include "platform/db/sqlite/testfs/Probes.h"
#include "platform/rtl/Exceptions.h"
#include "child_program.h"
#include "testmain/testsupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using sqlitedb::WriteQueue;

namespace {

using dpxtest::Eventually;

const char* const kClientEnv = "DPX_DAMAGED_QUEUE_CLIENT";   // the database file whose queue the child joins

qint64 SizeOf(const QString& file) { return QFileInfo(file).size(); }

// The ways the queue's file goes wrong under its clients; true when done.
struct Damage {
    const char* what;
    std::function<bool(const QString& queueFile, const QString& folder)> make;
    bool refused;   // the clients' next turns are refused with the message rather than taken
};

bool CutTo(const QString& file, qint64 size) { return ::truncate(QFile::encodeName(file).constData(), size) == 0; }

const Damage kDamages[] = {
    {"cut to nothing", [](const QString& q, const QString&) { return CutTo(q, 0); }, false},
    {"cut to its first page", [](const QString& q, const QString&) { return CutTo(q, 4096); }, false},
    {"replaced by another file",
     [](const QString& q, const QString& folder) {
         const QString made = folder + QStringLiteral("/made");
         QFile f(made);
         if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(8192, '\x7f')) != 8192) return false;
         f.close();
         return ::rename(QFile::encodeName(made).constData(), QFile::encodeName(q).constData()) == 0;
     },
     false},
    {"replaced by a link",
     [](const QString& q, const QString& folder) {
         const QString target = folder + QStringLiteral("/elsewhere");
         QFile f(target);
         if (!f.open(QIODevice::WriteOnly)) return false;
         f.close();
         return QFile::remove(q) && QFile::link(target, q);
     },
     true},
};

// A client in a process of its own, returned once it runs; it answers each line of its input:
// "enter" with "@in" once it has its turn (or "@refused" and the message), "leave" with "@out".
// Its input ending ends it.
std::unique_ptr<QProcess> ClientProcess(const QString& dbFile)
{
    return childprogram::Start(QStringLiteral("DamagedWriteQueueClient.Run"), kClientEnv, dbFile);
}

using childprogram::Ask;

// A client of this process on a thread of its own: enters, waiting as long as it must.
class Entrant {
public:
    explicit Entrant(WriteQueue& queue) : m_thread([this, &queue] { m_entered = queue.Enter(120000) ? 1 : 0; }) {}
    ~Entrant() { m_thread.join(); }
    // -1 while it waits, 1 once it has its turn, 0 when it gave up.
    int Entered() const { return m_entered; }

private:
    std::atomic<int> m_entered{-1};
    std::thread m_thread;
};

} // namespace

// Runs only as the child process of the test below.
TEST(DamagedWriteQueueClient, Run)
{
    const QString file = qEnvironmentVariable(kClientEnv);
    if (file.isEmpty()) GTEST_SKIP() << "runs as a child of the DamagedWriteQueue tests";
    WriteQueue q;
    q.Open(file);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::string(line) == "enter\n") {
            try {
                std::fputs(q.Enter(120000) ? "@in\n" : "@gave up\n", stdout);
            } catch (const EOleException& e) {
                std::fprintf(stdout, "@refused %s\n", e.what());
            }
        } else {
            q.Leave();
            std::fputs("@out\n", stdout);
        }
        std::fflush(stdout);
    }
}

// The client in the other process holds its turn, the one here waits behind it, when the file
// goes wrong; then the other ends its turn and both go on.
TEST(DamagedWriteQueue, ClientsInTwoProcessesCarryOnOrStopWithTheMessage)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString db = dir.path() + QStringLiteral("/acc.mdf");
        const QString queueFile = db + QStringLiteral("-queue");
        auto child = ClientProcess(db);
        ASSERT_EQ(Ask(*child, "enter"), QByteArray("in"));
        WriteQueue here;
        here.Open(db);
        {
            Entrant behind(here);
            // Queued behind the child: two tickets taken, one served.
            ASSERT_TRUE(Eventually([&] {
                QFile f(queueFile);
                quint64 next = 0;
                return f.open(QIODevice::ReadOnly) && f.seek(WriteQueue::kPageAt + WriteQueue::kNextAt)
                       && f.read(reinterpret_cast<char*>(&next), 8) == 8 && next == 2;
            }));
            ASSERT_TRUE(d.make(queueFile, dir.path()));
            EXPECT_EQ(Ask(*child, "leave"), QByteArray("out"));
            // The turn at hand goes on, without an order to keep.
            ASSERT_TRUE(Eventually([&] { return behind.Entered() != -1; }));
            EXPECT_EQ(behind.Entered(), 1);
        }
        here.Leave();
        const QByteArray again = Ask(*child, "enter");
        if (d.refused) {
            EXPECT_TRUE(again.startsWith("refused")) << again.toStdString();
            EXPECT_TRUE(QString::fromUtf8(again).contains(QStringLiteral("不是普通文件"))) << again.toStdString();
            EXPECT_THROW(here.Enter(1000), EOleException);
        } else {
            EXPECT_EQ(again, QByteArray("in"));
            // One queue again, made anew: the client here waits for the child's turn to end.
            EXPECT_EQ(SizeOf(queueFile), WriteQueue::kPageAt + 4096);
            EXPECT_FALSE(here.Enter(1)) << "entered while the child held its turn";
            EXPECT_EQ(Ask(*child, "leave"), QByteArray("out"));
            EXPECT_TRUE(here.Enter(120000));
            here.Leave();
        }
        child->closeWriteChannel();
        ASSERT_TRUE(child->waitForFinished(120000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit) << "the child died";
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
}

// A file cut between the queue's look at it and a touch of its page: the touch reads memory of
// the process's own, and the queue is made anew at its next use.
TEST(DamagedWriteQueue, ATouchPastTheEndOfAFileCutUnderItIsCaught)
{
    for (const qint64 size : {qint64(0), qint64(4096)}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString db = dir.path() + QStringLiteral("/acc.mdf");
        WriteQueue q, other;
        q.Open(db);
        other.Open(db);
        const auto* bell = static_cast<const volatile quint32*>(sqlitedb::testfs::QueueProbe::SleepWord(q));
        ASSERT_NE(bell, nullptr);
        ASSERT_TRUE(CutTo(db + QStringLiteral("-queue"), size));
        EXPECT_EQ(*bell, 0u);
        EXPECT_TRUE(q.Enter(1000));
        EXPECT_TRUE(q.Inside());
        EXPECT_FALSE(other.Enter(1)) << "the other client is not in the queue made anew";
        q.Leave();
        EXPECT_TRUE(other.Enter(1000));
        other.Leave();
    }
}

TEST(DamagedWriteQueue, TwoEnginesCarryOnOrStopWithTheMessage)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QStringLiteral("/Database");
        sqlitedb::SqliteEngine one(folder, 5), two(folder, 5);
        DbResult r;
        one.Execute(QStringLiteral("create database acct"), r);
        one.UseDatabase(QStringLiteral("acct"));
        one.Execute(QStringLiteral("create table t (k int)"), r);
        two.UseDatabase(QStringLiteral("acct"));
        const auto write = [&r](sqlitedb::SqliteEngine& e, int k) {
            e.Execute(QStringLiteral("insert into t (k) values (%1)").arg(k), r);
        };
        write(one, 1);
        write(two, 2);
        ASSERT_TRUE(d.make(folder + QStringLiteral("/acct_data.mdf-queue"), dir.path()));
        int written = 2;
        for (sqlitedb::SqliteEngine* e : {&one, &two, &one}) {
            try {
                write(*e, ++written);
                EXPECT_FALSE(d.refused) << "written through a queue file that is a link";
            } catch (const EOleException& x) {
                EXPECT_TRUE(d.refused) << x.Message().toStdString();
                EXPECT_TRUE(x.Message().contains(QStringLiteral("不是普通文件"))) << x.Message().toStdString();
                --written;
            }
        }
        one.Execute(QStringLiteral("select count(*) from t"), r);
        EXPECT_EQ(r.rows.value(0).value(0).ToInt(), written);
        EXPECT_EQ(written, d.refused ? 2 : 5);
    }
}
