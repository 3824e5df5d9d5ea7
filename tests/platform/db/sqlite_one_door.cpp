// Two programs on one account set, one of them with two connections to it. The set's file, its
// log and its shared memory are opened only through SQLite's own file layer: a look at the file
// of a set the program has open (a second connection's check that it is a database, a restore
// reading the set's file as its backup) keeps the program's locks on it, so the other program,
// quitting, leaves the log in place, and every row saved afterwards is seen by the next program.
// A set's name whose file was moved away while a program has it open is neither dropped nor
// restored anew over that program's live log: its rows stay in the log, set aside when it quits.
#include "platform/db/sqlite/LogFiles.h"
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

using sqlitedb::SqliteEngine;

namespace onedoor {

const char* const kFolderEnv = "DPX_ONE_DOOR_PROGRAM";   // the data folder of the other program

int Count(SqliteEngine& e)
{
    DbResult r;
    e.Execute(QStringLiteral("select count(*) from t"), r);
    return r.rows.value(0).value(0).ToString().toInt();
}

// A data folder of its own, with account set acct's file in it (not made yet).
struct Place {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/Database");
    QString file = folder + QStringLiteral("/acct_data.mdf");
};

// The other program, in a process of its own, on account set acct of the data folder: answers
// "save <from> <count>" with "@saved" (or "@refused" and the message), "count" with "@count <n>"
// and "close" with "@closed".
std::unique_ptr<QProcess> OtherProgram(const QString& folder)
{
    return childprogram::Start(QStringLiteral("OneDoorOtherProgram.Run"), kFolderEnv, folder);
}

// Ends the other program (its input ends) and waits for it.
void Quit(QProcess& p)
{
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

using childprogram::Ask;

} // namespace onedoor


// Runs only as the child process of the tests below.
TEST(OneDoorOtherProgram, Run)
{
    const QString folder = qEnvironmentVariable(onedoor::kFolderEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs as a child of the OneDoor tests";
    std::unique_ptr<SqliteEngine> e;
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        int from = 0, count = 0;
        try {
            const bool save = std::sscanf(line, "save %d %d", &from, &count) == 2;
            if ((save || QByteArray(line).startsWith("count")) && !e) {
                e = std::make_unique<SqliteEngine>(folder, 5);
                e->UseDatabase(QStringLiteral("acct"));
            }
            if (save) {
                setfiles::Insert(*e, from, count);
                std::fputs("@saved\n", stdout);
            } else if (QByteArray(line).startsWith("count")) {
                std::fprintf(stdout, "@count %d\n", onedoor::Count(*e));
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

// The other program quits while this one, with two connections on the set, keeps working: the
// log stays, and what this program saves after is seen by the next program and stays whole.
TEST(OneDoor, AProgramsLooksAtItsOwnSetsFileKeepItsLocksWhenAnotherProgramQuits)
{
    const struct {
        const char* what;
        // What this program does with the set's file while the other program has it open.
        void (*look)(const QString& folder, const QString& file);
    } cases[] = {
        {"a second connection opens the set",
         [](const QString& folder, const QString&) {
             SqliteEngine second(folder, 5);
             second.UseDatabase(QStringLiteral("acct"));
             EXPECT_GT(onedoor::Count(second), 0);
         }},
        {"a restore reads the set's file as its backup",
         [](const QString& folder, const QString& file) {
             SqliteEngine second(folder, 5);
             // Not a backup of the program's kind (or no template): refused, after the look.
             EXPECT_THROW(second.RestoreDatabase(QStringLiteral("other"), file, QString(), true), EOleException);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const onedoor::Place place;
        ASSERT_TRUE(place.dir.isValid());
        const QString& folder = place.folder;
        const QString& file = place.file;
        DbResult r;
        SqliteEngine first(folder, 5);
        first.Execute(QStringLiteral("create database acct"), r);
        first.UseDatabase(QStringLiteral("acct"));
        first.Execute(QStringLiteral("create table t (k int primary key, pad varchar(250))"), r);
        setfiles::Insert(first, 1, 10);

        auto other = onedoor::OtherProgram(folder);
        ASSERT_EQ(onedoor::Ask(*other, "save 1001 10"), QByteArray("saved"));
        c.look(folder, file);
        setfiles::Insert(first, 11, 10);
        ASSERT_EQ(onedoor::Ask(*other, "close"), QByteArray("closed"));
        onedoor::Quit(*other);
        // This program has the set open still: its log is where every program looks for it.
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-shm")));

        setfiles::Insert(first, 21, 10);
        auto next = onedoor::OtherProgram(folder);
        EXPECT_EQ(onedoor::Ask(*next, "count"), QByteArray("count 40"));
        // A key another workstation takes is one nobody has taken.
        EXPECT_EQ(onedoor::Ask(*next, "save 31 1"), QByteArray("saved"));
        ASSERT_EQ(onedoor::Ask(*next, "close"), QByteArray("closed"));
        onedoor::Quit(*next);
        EXPECT_EQ(onedoor::Count(first), 41);
        first.UseDatabase(QStringLiteral("master"));
        const setfiles::FileState state = setfiles::StateOf(file);
        EXPECT_EQ(state.rows, 41);
        EXPECT_EQ(state.check, QStringLiteral("ok"));
        SqliteEngine again(folder, 5);
        again.UseDatabase(QStringLiteral("acct"));
        EXPECT_EQ(onedoor::Count(again), 41);
    }
}

// The set's file moved away while the other program has it open: its name is neither dropped
// nor restored over as a new set while that program's log holds its saved rows; once it quits,
// the log is set aside and gives every row back with the moved file, and the name can go.
TEST(OneDoor, ASetsNameWhoseLogAProgramStillUsesIsNeitherDroppedNorMadeAnew)
{
    const struct {
        const char* what;
        const char* sql;   // %1: the set's old file; %2: a database file to restore from
    } cases[] = {
        {"dropping the set", "drop database acct"},
        {"restoring another set as a new one onto the old file",
         "RESTORE DATABASE fresh FROM DISK ='%2' with file=1,replace,MOVE 'materialdb_data' TO '%1',"
         "MOVE 'materialdB_Log' TO '%1.ldf'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const onedoor::Place place;
        ASSERT_TRUE(place.dir.isValid());
        const QString& folder = place.folder;
        const QString& file = place.file;
        const QString moved = place.dir.path() + QStringLiteral("/moved_data.mdf");
        SqliteEngine admin(folder, 5);
        DbResult r;
        admin.Execute(QStringLiteral("create database acct"), r);
        admin.Execute(QStringLiteral("create database spare"), r);
        admin.UseDatabase(QStringLiteral("acct"));
        admin.Execute(QStringLiteral("create table t (k int primary key, pad varchar(250))"), r);
        admin.UseDatabase(QStringLiteral("master"));

        auto other = onedoor::OtherProgram(folder);
        ASSERT_EQ(onedoor::Ask(*other, "save 1 300"), QByteArray("saved"));
        ASSERT_EQ(std::rename(QFile::encodeName(file).constData(), QFile::encodeName(moved).constData()), 0);

        QString told;
        try {
            QString sql = QString::fromLatin1(c.sql);
            if (sql.contains(u'%')) sql = sql.arg(file, folder + QStringLiteral("/spare_data.mdf"));
            admin.Execute(sql, r);
        } catch (const EOleException& x) {
            told = x.Message();
        }
        EXPECT_TRUE(told.contains(QStringLiteral("日志文件还有程序在使用"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("数据未作改动"))) << told.toStdString();
        EXPECT_TRUE(QFile::exists(file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(admin.DatabaseExists(QStringLiteral("fresh")));

        ASSERT_EQ(onedoor::Ask(*other, "close"), QByteArray("closed"));
        onedoor::Quit(*other);
        // The other program's rows: in its log, set aside beside the old name.
        const QStringList aside = sqlitedb::SetAsideLogs(file);
        ASSERT_EQ(aside.size(), 1);
        ASSERT_TRUE(QFile::copy(aside.first(), moved + QStringLiteral("-wal")));
        const setfiles::FileState state = setfiles::StateOf(moved);
        EXPECT_EQ(state.rows, 300);
        EXPECT_EQ(state.check, QStringLiteral("ok"));
        // Nobody uses the log now: the name goes.
        admin.Execute(QStringLiteral("drop database acct"), r);
        EXPECT_FALSE(admin.DatabaseExists(QStringLiteral("acct")));
    }
}
