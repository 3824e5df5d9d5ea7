// A failed sync of a database's log may leave a hole in the log on disk while the system still
// reads the log whole. Whoever writes the database next (the same program started again,
// another program that had the account set open at the time, or one started afterwards, even
// one that finds no record of the failure, its write queue's page lost: the file removed or the
// page overwritten with zeros or garbage) first copies the log into the database, syncs it and
// starts the log anew: every commit reported saved survives a power cut, as the bytes synced to
// disk show (SyncedBytes.h). A copy that cannot be finished keeps the writes refused.
#include "sqlite_logcopy_support.h"
#include <QFile>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <utility>

using sqlitedb::SqliteEngine;

using logcopy::Insert;
using logcopy::SqliteLogCopy;

// Runs only as the other program of the tests below.
TEST(SqliteLogCopyProgram, Run)
{
    const QString folder = qEnvironmentVariable(logcopy::kFolderEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs as a child of SqliteLogCopy";
    sqlitedb::RecordSyncedBytes(QFile::encodeName(qEnvironmentVariable(logcopy::kImagesEnv)).toStdString());
    SqliteEngine engine(folder, 1);
    engine.UseDatabase(QStringLiteral("acct"));
    std::cout << "> open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << "> " << logcopy::Insert(engine, std::stoi(line)).toStdString() << std::endl;
}

TEST_F(SqliteLogCopy, TheSameProgramStartedAgainCopiesTheLogInBeforeItWrites)
{
    for (int k = 1; k <= 3; ++k) Save(*engine, k);
    FailTheLogSyncOf(4);
    ExpectEverySavedRowSurvivesAPowerCut("after the failure");
    // Started again in the same process, while another client reads the account set: the log
    // cannot be started anew under its reading, and the write is refused.
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    {
        SqliteEngine reader(Folder(), 1);
        reader.UseDatabase(QStringLiteral("acct"));
        auto rows = reader.OpenCursor(QStringLiteral("select k from t"), 1);
        DbResult first;
        rows->Fetch(1, first);
        ASSERT_EQ(first.rows.size(), 1);
        const QString outcome = Insert(*engine, 5);
        EXPECT_TRUE(outcome.contains(QStringLiteral("必须先把日志完整并入数据库文件"))) << outcome.toStdString();
    }
    // The copy's own syncs of the log fail (its first, which makes the log whole on disk, or
    // every one after that, the cut's among them): refused, until the program is started once
    // more, and what is on disk still holds every row saved.
    for (const int first : {1, 2}) {
        SCOPED_TRACE(first);
        engine.reset();
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        engine->UseDatabase(QStringLiteral("acct"));
        const QString outcome = WithFailingLogSyncs(first, [&] { return Insert(*engine, 6); });
        EXPECT_TRUE(outcome.contains(QStringLiteral("已停止向该数据库写入"))) << outcome.toStdString();
        EXPECT_TRUE(Insert(*engine, 7).contains(QStringLiteral("已停止向该数据库写入")));
        ExpectEverySavedRowSurvivesAPowerCut("after the failed copy");
    }
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    for (int k = 8; k <= 10; ++k) {
        Save(*engine, k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write of the program started again");
    }
}

TEST_F(SqliteLogCopy, AnotherProgramCopiesTheLogInBeforeItWrites)
{
    using logcopy::Loss;
    const struct {
        const char* what;
        bool openBefore;     // open (and written) before the failure
        Loss loss;           // what becomes of the write queue's page, and the failure it counted, after it
    } cases[] = {
        {"a program open at the time", true, Loss::None},
        {"a program started afterwards", false, Loss::None},
        {"a program started afterwards that finds no record of the failure", false, Loss::Removed},
        {"a program open at the time, the queue file removed", true, Loss::Removed},
        {"a program open at the time, the page overwritten with zeros", true, Loss::Zeros},
        {"a program started afterwards, the page overwritten with zeros", false, Loss::Zeros},
        {"a program open at the time, the page overwritten with garbage", true, Loss::Garbage},
        {"a program started afterwards, the page overwritten with garbage", false, Loss::Garbage},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        engine->UseDatabase(QStringLiteral("acct"));
        std::unique_ptr<logcopy::Program> other;
        if (c.openBefore) {
            other = std::make_unique<logcopy::Program>(Folder(), Images());
            ASSERT_TRUE(other->Opened());
            ++k;
            Save(k, other->Insert(k));
        }
        // The failing program stays open, its writes refused, while the page is lost.
        Save(*engine, ++k);
        FailTheLogSyncOf(++k);
        logcopy::LoseTheQueuePage(AcctFile(), c.loss);
        if (!other) {
            other = std::make_unique<logcopy::Program>(Folder(), Images());
            ASSERT_TRUE(other->Opened());
        }
        // This program goes on refusing writes until it is started again.
        EXPECT_TRUE(Insert(*engine, 1000).contains(QStringLiteral("已停止向该数据库写入")));
        for (int i = 0; i < 3; ++i) {
            ++k;
            Save(k, other->Insert(k));
            ExpectEverySavedRowSurvivesAPowerCut("after a write of the other program");
        }
        other.reset();
    }
}

// A commit whose log is synced after another program counted a failed sync of the same log (its
// frames may lie past the hole) is not reported saved; the next write copies the log in first.
TEST_F(SqliteLogCopy, ACommitSyncedAfterAnotherProgramsFailureIsNotReportedSaved)
{
    Save(*engine, 1);
    const QString log = QFileInfo(AcctFile()).canonicalFilePath() + QStringLiteral("-wal");
    bool counted = false;
    sqlitedb::RecordLogFiles(true);
    sqlitedb::OnLogSync([&](const std::string& path) {
        if (counted || QFileInfo(QString::fromStdString(path)).canonicalFilePath() != log) return;
        counted = true;
        sqlitedb::WriteQueue::CountLogFailure(AcctFile());   // as the other program's failed sync does
    });
    const QString outcome = Insert(*engine, 2);
    sqlitedb::OnLogSync({});
    sqlitedb::RecordLogFiles(false);
    EXPECT_TRUE(counted);
    EXPECT_TRUE(outcome.contains(QStringLiteral("无法确定是否已保存"))) << outcome.toStdString();
    for (int k = 3; k <= 4; ++k) {
        Save(*engine, k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write that followed the failure");
    }
}

// A power cut after the copy has synced the database and before the cut of the log is synced
// finds the log whole on disk: its frames, read again over the database, are the latest.
TEST_F(SqliteLogCopy, APowerCutBeforeTheCutOfTheLogIsSyncedFindsTheAccountSetWhole)
{
    const auto native = [this](const QString& sql) {
        try {
            DbResult r;
            engine->ExecuteNative(sql, r);
            return QStringLiteral("saved");
        } catch (const EOleException& e) {
            return e.Message().simplified();
        }
    };
    // Rows of about a kilobyte on many pages, all in the database file, the log cut; then saved
    // rows that split pages of the table, and a failed commit that empties most of it.
    ASSERT_EQ(native(QStringLiteral("alter table t add column pad text")), QStringLiteral("saved"));
    ASSERT_EQ(native(QStringLiteral("insert into t (k, pad) select 1000 + x, printf('%.1000d', x) from (with recursive "
                                    "c(x) as (select 1 union all select x + 1 from c where x < 300) select x from c)")),
              QStringLiteral("saved"));
    sqlite3* other = SqliteEngine::OpenFile(AcctFile(), 1000, false);
    int frames = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_TRUNCATE, &frames, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(frames, 0);
    for (int k = 1; k <= 6; ++k) Save(k, native(QStringLiteral("insert into t (k, pad) values (%1, printf('%.1000d', %1))").arg(k)));
    const QString failed = WithFailingLogSyncs(1, [&] { return native(QStringLiteral("delete from t where k >= 1000")); });
    EXPECT_TRUE(failed.contains(QStringLiteral("无法确定是否已保存"))) << failed.toStdString();
    // Started again: the sync of the cut log fails.
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    const QString log = QFileInfo(AcctFile()).canonicalFilePath() + QStringLiteral("-wal");
    bool cutFailed = false;
    sqlitedb::FailLogSyncs([&](const std::string& path) {
        const QFileInfo f(QString::fromStdString(path));
        return f.canonicalFilePath() == log && f.size() == 0 && !std::exchange(cutFailed, true);
    });
    const QString outcome = Insert(*engine, 7);
    sqlitedb::FailLogSyncs({});
    EXPECT_TRUE(cutFailed) << "the cut log was not synced";
    EXPECT_TRUE(outcome.contains(QStringLiteral("已停止向该数据库写入"))) << outcome.toStdString();
    ExpectEverySavedRowSurvivesAPowerCut("as the copy ends");
}
