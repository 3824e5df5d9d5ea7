// The files of a backup or a restore whose program was killed (the unfinished backup with the
// files SQLite keeps beside it, the restore's work file) are removed at the next start or backup,
// never while a writer, in any program, still holds them; a backup or restore into a file another
// program is writing is refused.
#include "child_program.h"
#include "platform/db/sqlite/Leftovers.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace leftovers {

const char* const kHeldEnv = "DPX_LEFTOVER_WRITER";   // "<file>|<suffix>": what the writer holds

// A writer in a process of its own that holds its file until its input ends (or it is killed).
std::unique_ptr<QProcess> Writer(const QString& file, const QString& suffix)
{
    auto p = childprogram::Start(QStringLiteral("LeftoverWriter.Run"), kHeldEnv, file + u'|' + suffix);
    EXPECT_EQ(childprogram::Ask(*p, "hold"), QByteArray("held"));
    return p;
}

void Make(const QString& file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QStringList Files(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace leftovers

// Runs only as the child process of the tests below.
TEST(LeftoverWriter, Run)
{
    const QStringList held = qEnvironmentVariable(leftovers::kHeldEnv).split(u'|');
    if (held.size() != 2) GTEST_SKIP() << "runs as a child of the Leftovers tests";
    std::unique_ptr<sqlitedb::WriterHold> hold;
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        hold = std::make_unique<sqlitedb::WriterHold>(held[0], held[1]);
        std::fputs(hold->Busy() ? "@busy\n" : "@held\n", stdout);
        std::fflush(stdout);
    }
}

// Of the unfinished files in a folder, those whose writer was killed go with their side files;
// the one a running writer holds stays, and a second writer of it is told it is busy.
TEST(Leftovers, OnlyWhatNoRunningWriterHoldsIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    const QString part = QStringLiteral(".part");
    auto running = leftovers::Writer(folder + QStringLiteral("/tuesday.part"), part);
    auto killed = leftovers::Writer(folder + QStringLiteral("/monday.part"), part);
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(120000));
    for (const char* name : {"monday.part-wal", "monday.part-shm", "monday.part-journal", "monday.part-logid", "tuesday.part-wal", "tuesday.part-shm",
                             "sunday.part-wal", "sunday.part-shm", "monday", "monday.bak-wal", "partial"})
        leftovers::Make(folder + u'/' + QLatin1String(name));
    // A writer in this program is one like any other.
    const sqlitedb::WriterHold here(folder + QStringLiteral("/friday.part"), part);
    ASSERT_FALSE(here.Busy());
    EXPECT_TRUE(sqlitedb::WriterHold(folder + QStringLiteral("/friday.part"), part).Busy());

    const QStringList removed = sqlitedb::RemoveLeftovers(folder, part);
    EXPECT_EQ(leftovers::Files(folder), (QStringList{"friday.part", "monday", "monday.bak-wal", "partial", "tuesday.part", "tuesday.part-shm",
                                          "tuesday.part-wal"}))
        << removed.join(u' ').toStdString();
    auto second = childprogram::Start(QStringLiteral("LeftoverWriter.Run"), leftovers::kHeldEnv, folder + QStringLiteral("/tuesday.part|.part"));
    EXPECT_EQ(childprogram::Ask(*second, "hold"), QByteArray("busy"));
    second->closeWriteChannel();
    ASSERT_TRUE(second->waitForFinished(120000));
    // Once its writer has ended, the last goes too.
    running->closeWriteChannel();
    ASSERT_TRUE(running->waitForFinished(120000));
    sqlitedb::RemoveLeftovers(folder, part);
    EXPECT_EQ(leftovers::Files(folder), (QStringList{"friday.part", "monday", "monday.bak-wal", "partial"}));
}

// The work file of a restore whose program was killed is removed when an engine starts on the
// data folder; a restore another program runs keeps its own, and a second restore of that account
// set is refused meanwhile.
TEST(Leftovers, ARestoresWorkFileGoesAtTheNextStartUnlessItIsStillWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/Database");
    {
        sqlitedb::SqliteEngine e(folder, 5);
        DbResult r;
        e.Execute(QStringLiteral("create database acct"), r);
        e.Execute(QStringLiteral("create database other"), r);
    }
    const QString restore = QStringLiteral(".restore");
    auto killed = leftovers::Writer(folder + QStringLiteral("/other_data.mdf.restore"), restore);
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(120000));
    for (const char* side : {"-wal", "-shm"}) leftovers::Make(folder + QStringLiteral("/other_data.mdf.restore") + QLatin1String(side));
    auto running = leftovers::Writer(folder + QStringLiteral("/acct_data.mdf.restore"), restore);
    sqlitedb::SqliteEngine e(folder, 5);
    const QStringList left = leftovers::Files(folder).filter(restore);
    EXPECT_EQ(left, QStringList{QStringLiteral("acct_data.mdf.restore")});
    QString refusal;
    try {
        e.RestoreDatabase(QStringLiteral("acct"), folder + QStringLiteral("/master_data.mdf"), QString(), true);
    } catch (const EOleException& x) {
        refusal = x.Message();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("另一个工作站正在还原帐套“acct”"))) << refusal.toStdString();
    running->closeWriteChannel();
    ASSERT_TRUE(running->waitForFinished(120000));
}
