// The write queue's file is its own: a symbolic link, a folder or a pipe in its place is refused
// with a message naming it, and nothing is written where a link points; one replaced or cut
// short under a client is found lost.
#include "engine_support.h"
#include "platform/db/sqlite/WriteQueue.h"
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using sqlitedb::WriteQueue;

namespace {

QByteArray Contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

} // namespace

TEST(WriteQueueFile, AnythingButARegularFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.path() + QStringLiteral("/acc.mdf");
    const QString queue = db + QStringLiteral("-queue");
    const QString target = dir.path() + QStringLiteral("/elsewhere");
    const QByteArray kept("what another program keeps here");
    const struct {
        const char* name;
        std::function<bool()> make;
        QByteArray targetAfter;   // what the link's target holds afterwards
    } cases[] = {
        {"a link to a file",
         [&] {
             {
                 QFile f(target);
                 if (!f.open(QIODevice::WriteOnly) || f.write(kept) != kept.size()) return false;
             }
             return QFile::link(target, queue);
         },
         kept},
        {"a link to nothing: nothing is made there", [&] { return QFile::link(target, queue); }, QByteArray("(none)")},
        {"a folder", [&] { return QDir().mkdir(queue); }, QByteArray("(none)")},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(queue).constData(), 0644) == 0; }, QByteArray("(none)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        WriteQueue q;
        try {
            q.Open(db);
            ADD_FAILURE() << "the queue file was taken";
        } catch (const EOleException& e) {
            EXPECT_TRUE(e.Message().contains(queue)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("不是普通文件"))) << e.Message().toStdString();
        }
        // Nobody writes through a queue that was refused.
        EXPECT_THROW(q.Enter(1000), EOleException);
        EXPECT_EQ(Contents(target), c.targetAfter);
        q.Close();
        QFile::remove(target);
        if (!QFile::remove(queue)) QDir().rmdir(queue);
    }
    // A regular file is the queue, as ever.
    WriteQueue q;
    q.Open(db);
    EXPECT_TRUE(QFileInfo(queue).isFile());
    EXPECT_TRUE(q.Enter(1000));
    q.Leave();
}

// A queue's file that is no longer the one a client opened, though what it holds is the same (a
// copy of it renamed over it), or that was cut short under the client: the client's next look
// finds it lost and opens the queue again.
TEST(WriteQueueFile, AFileReplacedByItsCopyOrCutShortIsFoundLost)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.path() + QStringLiteral("/acc.mdf");
    const QString queue = db + QStringLiteral("-queue");
    const struct {
        const char* name;
        std::function<bool()> damage;
    } cases[] = {
        {"a copy of it renamed over it",
         [&] {
             const QString copy = dir.path() + QStringLiteral("/copy");
             return QFile::copy(queue, copy) && std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(queue).constData()) == 0;
         }},
        {"cut to its first page", [&] { return ::truncate(QFile::encodeName(queue).constData(), 4096) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteQueue q;
        q.Open(db);
        ASSERT_TRUE(q.Enter(1000));
        q.Leave();
        const quint64 lost = q.MarksLost();
        ASSERT_TRUE(c.damage());
        q.LogFailures();
        EXPECT_EQ(q.MarksLost(), lost + 1);
        // Opened again: the queue works on.
        EXPECT_TRUE(q.Enter(1000));
        q.Leave();
        EXPECT_EQ(q.MarksLost(), lost + 1);
        q.Close();
        QFile::remove(queue);
    }
}

// The embedded engine opens no database whose queue file is a link.
TEST_F(EngineTest, AWriteQueueThatIsALinkIsRefused)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own files";
    Run(QStringLiteral("create database acc"));
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("create table t (k int)"));
    const QString file = engine->DataFolder() + QStringLiteral("/acc_data.mdf");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    Run(QStringLiteral("Use Master"));
    const QString target = Folder() + QStringLiteral("/elsewhere");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_TRUE(QFile::remove(file + QStringLiteral("-queue")));
    ASSERT_TRUE(QFile::link(target, file + QStringLiteral("-queue")));
    try {
        Run(QStringLiteral("Use acc"));
        Run(QStringLiteral("insert into t (k) values (1)"));
        ADD_FAILURE() << "the database was written through a linked queue";
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains(file + QStringLiteral("-queue"))) << e.Message().toStdString();
    }
    EXPECT_EQ(Contents(target), QByteArray("kept"));
}
