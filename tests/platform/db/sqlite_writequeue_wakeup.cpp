// A client waiting in a database file's write queue is woken by the end of the turn ahead of it:
// it does not find its turn only when its sleep runs out. The waiter's own record counts the
// sleeps a ring ended; the test sees the waiter asleep in the system before the turn ahead ends,
// and gives it a sleep far longer than the test, so nothing but the ring can end it.
#include "platform/db/sqlite/WriteQueue.h"
#include "platform/db/sqlite/testfs/Probes.h"
#include "testmain/testsupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using sqlitedb::WriteQueue;
using sqlitedb::testfs::QueueProbe;

namespace {

// Whether thread tid of this process is in the system's wait on the word at address.
bool AsleepOn(pid_t tid, const void* address)
{
    QFile f(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The call's number, then its arguments: the futex call's first is the word.
    const QList<QByteArray> fields = f.readAll().trimmed().split(' ');
    bool ok = false;
    return fields.size() > 1 && fields[0].toLong() == SYS_futex
        && fields[1].mid(2).toULongLong(&ok, 16) == quintptr(address) && ok;
}

} // namespace

TEST(WriteQueueWakeUp, TheEndOfATurnWakesTheWaiterBehindIt)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/acc.sqlite");
    WriteQueue ahead, behind;
    ahead.Open(file);
    behind.Open(file);
    ASSERT_NE(QueueProbe::SleepWord(behind), nullptr) << "the queue's page is not mapped";
    // Far longer than the test: a waiter not woken by the ring sleeps it out and finds its turn
    // only then, with no wake-up on its record.
    QueueProbe::SetLongestSleepMs(behind, 20000);
    ASSERT_TRUE(ahead.Enter(1000));

    std::atomic<pid_t> tid{0};
    std::atomic<int> entered{-1};
    std::thread waiter([&] {
        tid = pid_t(::syscall(SYS_gettid));
        entered = behind.Enter(120000) ? 1 : 0;
    });
    const bool asleep = dpxtest::Eventually([&] { return tid != 0 && AsleepOn(tid, QueueProbe::SleepWord(behind)); });
    EXPECT_EQ(entered, -1) << "the waiter had its turn while the one ahead held it";
    ahead.Leave();
    waiter.join();
    ASSERT_TRUE(asleep) << "the waiter did not go to sleep";
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(QueueProbe::Wakeups(behind), 1) << "the end of the turn ahead did not wake the waiter";
    behind.Leave();
}
