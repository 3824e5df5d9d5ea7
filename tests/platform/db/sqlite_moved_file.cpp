// An account set's data file moved alone (without its log, shared memory and queue) to another
// program folder while a program has it open, and opened and written there by a second program.
// The first program is told in Chinese that its file moved and writes nothing more into it, at
// closing neither: the second program's file stays whole, with everything the second program
// saved. What the first program saved stays in its log beside the old name, set aside so that
// no file put under that name reads it; the next program to open the set by that name is told
// where it is, and the file as it was moved with that log gives every row back.
#include "platform/db/sqlite/LogFiles.h"
#include "platform/db/sqlite/NameWatch.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Exceptions.h"
#include "child_program.h"
#include "set_files_support.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>

using sqlitedb::SqliteEngine;

namespace movedfile {

const char* const kFolderEnv = "DPX_MOVED_FILE_PROGRAM";   // the data folder of the second program

using setfiles::FileState;
using setfiles::Insert;
using setfiles::StateOf;

// The second program, in a process of its own: answers "save <from> <count>" with "@saved" (or
// "@refused" and the message) and "close" with "@closed".
std::unique_ptr<QProcess> SecondProgram(const QString& folder)
{
    return childprogram::Start(QStringLiteral("MovedFileSecondProgram.Run"), kFolderEnv, folder);
}

using childprogram::Ask;

} // namespace movedfile

using namespace movedfile;

// Runs only as the child process of the test below.
TEST(MovedFileSecondProgram, Run)
{
    const QString folder = qEnvironmentVariable(kFolderEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs as a child of the MovedDatabaseFile test";
    std::unique_ptr<SqliteEngine> e;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int from = 0, count = 0;
        try {
            if (std::sscanf(line, "save %d %d", &from, &count) == 2) {
                if (!e) {
                    e = std::make_unique<SqliteEngine>(folder, 5);
                    e->UseDatabase(QStringLiteral("acct"));
                }
                Insert(*e, from, count, "u");
                std::fputs("@saved\n", stdout);
            } else {
                e.reset();
                std::fputs("@closed\n", stdout);
            }
        } catch (const EOleException& x) {
            std::fprintf(stdout, "@refused %s\n", x.Message().toUtf8().constData());
        }
        std::fflush(stdout);
    }
}

namespace movedfile {

// The first program learns of the move from the system, or looks at the file itself where the
// system cannot tell (watched false).
void WritesNothingIntoTheMovedFile(bool watched)
{
    sqlitedb::NameWatch::Available(watched);
    const std::shared_ptr<void> restore(nullptr, [](void*) { sqlitedb::NameWatch::Available(true); });
    const struct {
        const char* what;
        bool writesAfterMove;   // the first program tries a write after the move (and is told)
        bool secondClosesFirst; // the second program has closed the file when the first closes
    } cases[] = {
        {"told at its next write, closing while the other program has the file open", true, false},
        {"told at its next write, closing after the other program closed it", true, true},
        {"never writing again, closing after the other program closed it", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folderA = dir.path() + QStringLiteral("/a/Database");
        const QString folderB = dir.path() + QStringLiteral("/b/Database");
        const QString fileA = folderA + QStringLiteral("/acct_data.mdf");
        const QString fileB = folderB + QStringLiteral("/acct_data.mdf");
        DbResult r;
        {
            // The second program folder knows an account set of that name; its file makes way
            // for the one moved in.
            SqliteEngine b(folderB, 5);
            b.Execute(QStringLiteral("create database acct"), r);
        }
        for (const char* suffix : {"", "-wal", "-shm", "-queue"}) QFile::remove(fileB + QLatin1String(suffix));

        auto a = std::make_unique<SqliteEngine>(folderA, 5);
        a->Execute(QStringLiteral("create database acct"), r);
        a->UseDatabase(QStringLiteral("acct"));
        a->Execute(QStringLiteral("create table t (k int primary key, pad varchar(250))"), r);
        a->Execute(QStringLiteral("create table u (k int primary key, pad varchar(250))"), r);
        // Acknowledged rows, the first of them copied into the file, the rest only in the log
        // when the file moves.
        for (int i = 0; i < 30; ++i) {
            Insert(*a, 1 + 10 * i, 10);
            if (i != 2) continue;
            sqlite3* other = SqliteEngine::OpenFile(fileA, 1000, false);
            ASSERT_EQ(sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        }
        const int savedByA = 300;

        ASSERT_EQ(std::rename(QFile::encodeName(fileA).constData(), QFile::encodeName(fileB).constData()), 0);
        // The file as it was moved, for the rows' way back below.
        const QString asMoved = dir.path() + QStringLiteral("/asmoved_data.mdf");
        ASSERT_TRUE(QFile::copy(fileB, asMoved));

        auto b = SecondProgram(folderB);
        ASSERT_EQ(Ask(*b, "save 10001 100"), QByteArray("saved"));
        if (c.writesAfterMove) {
            QString told;
            try {
                Insert(*a, 5001, 5);
            } catch (const ENotDurable& x) {
                told = x.Message();
            }
            EXPECT_TRUE(told.contains(QStringLiteral("已被移走或被另一个文件替换"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("这次的更改没有保存"))) << told.toStdString();
        }
        ASSERT_EQ(Ask(*b, "save 10101 100"), QByteArray("saved"));
        if (c.secondClosesFirst) { ASSERT_EQ(Ask(*b, "close"), QByteArray("closed")); }
        a.reset();
        ASSERT_EQ(Ask(*b, "save 10201 100"), QByteArray("saved"));
        ASSERT_EQ(Ask(*b, "close"), QByteArray("closed"));
        b->closeWriteChannel();
        ASSERT_TRUE(b->waitForFinished(120000));
        EXPECT_EQ(b->exitCode(), 0) << b->readAllStandardError().toStdString();

        // The second program's file: whole, with all it saved and what the file held when moved.
        const FileState second = StateOf(fileB);
        EXPECT_EQ(second.check, QStringLiteral("ok"));
        EXPECT_EQ(StateOf(asMoved).rows, 30);
        EXPECT_EQ(second.rows, 30);
        EXPECT_EQ(second.second, 300);

        // The set by its old name: no file, and the program is told where the saved rows are.
        const QStringList aside = sqlitedb::SetAsideLogs(fileA);
        EXPECT_EQ(aside.size(), 1);
        if (aside.size() != 1) continue;
        EXPECT_FALSE(QFile::exists(fileA + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(fileA + QStringLiteral("-shm")));
        QString told;
        try {
            SqliteEngine again(folderA, 5);
            again.UseDatabase(QStringLiteral("acct"));
        } catch (const EOleException& x) {
            told = x.Message();
        }
        EXPECT_TRUE(told.contains(QStringLiteral("被移走或删除"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(aside.first()))) << told.toStdString();

        // The file as moved, with that log beside it: every row the first program was told saved.
        ASSERT_TRUE(QFile::copy(aside.first(), asMoved + QStringLiteral("-wal")));
        const FileState back = StateOf(asMoved);
        EXPECT_EQ(back.check, QStringLiteral("ok"));
        EXPECT_EQ(back.rows, savedByA);
        EXPECT_EQ(back.second, 0);
    }
}
} // namespace movedfile

TEST(MovedDatabaseFile, TheProgramThatHadItOpenWritesNothingIntoItAndItsRowsStayInItsLog) { WritesNothingIntoTheMovedFile(true); }

TEST(MovedDatabaseFile, NorWhereTheSystemDoesNotTellOfChangesToNames) { WritesNothingIntoTheMovedFile(false); }
