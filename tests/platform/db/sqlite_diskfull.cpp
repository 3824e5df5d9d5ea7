// A full disk, as the system has it: the writes of the account set's files that need room fail
// with ENOSPC, as SQLite meets them (SystemCalls.h), while the writes into room the files hold
// go on. Each write so refused, on either of two programs, a row on its own, a transaction, and
// one too big for memory whose pages go to the log before its commit, is told once, in
// Chinese, that the disk is full and what to do; nothing of it is kept, nothing reported saved
// is lost, a power cut included (SyncedBytes.h); no log is stopped for it. With room again the
// next write of either program is saved, without a restart.
#include "sqlite_logcopy_support.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/LogFiles.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"
#include <atomic>
#include <cerrno>
#include <memory>

using logcopy::Insert;
using logcopy::Native;
using logcopy::SqliteLogCopy;
using sqlitedb::SqliteEngine;

namespace sqlite_diskfull_test {

class SqliteDiskFull : public SqliteLogCopy {
protected:
    void SetUp() override
    {
        SqliteLogCopy::SetUp();
        ASSERT_EQ(Native(*engine, QStringLiteral("alter table t add column pad text")), QStringLiteral("saved"));
    }
    void TearDown() override
    {
        sqlitedb::testfs::FailFileWrites({});
        SqliteLogCopy::TearDown();
    }
    // The account set's disk is full (or has room again): its files take no write that needs room.
    void DiskFull(bool full)
    {
        if (!full) {
            sqlitedb::testfs::FailFileWrites({});
            return;
        }
        const std::string db = QFile::encodeName(QFileInfo(AcctFile()).canonicalFilePath()).toStdString();
        std::shared_ptr<std::atomic<int>> refused = m_refused;
        sqlitedb::testfs::FailFileWrites([db, refused](const sqlitedb::testfs::FileWrite& w) {
            if (w.path.compare(0, db.size(), db) != 0 || !w.Grows()) return 0;
            ++*refused;
            return ENOSPC;
        });
    }
    // Rows from, from + 1, ... of about a kilobyte each in one transaction of e: "saved", or why not.
    static QString InOneTransaction(SqliteEngine& e, int from, int rows)
    {
        const QString pad(1000, u'x');
        try {
            e.BeginTransaction();
            for (int k = from; k < from + rows; ++k) {
                DbResult r;
                e.Execute(QStringLiteral("insert into t (k, pad) values (%1, '%2')").arg(k).arg(pad), r);
            }
            e.CommitTransaction();
            return QStringLiteral("saved");
        } catch (const EOleException& ex) {
            if (e.InTransaction()) e.RollbackTransaction();
            return ex.Message().simplified();
        }
    }
    // The rows of the account set as engine e reads them.
    static QSet<int> Rows(SqliteEngine& e)
    {
        DbResult r;
        e.Execute(QStringLiteral("select k from t"), r);
        QSet<int> out;
        for (const DbRow& row : r.rows) out.insert(row[0].AsIntRaw());
        return out;
    }

    std::shared_ptr<std::atomic<int>> m_refused = std::make_shared<std::atomic<int>>(0);
};

} // namespace sqlite_diskfull_test
using namespace sqlite_diskfull_test;

TEST_F(SqliteDiskFull, AWriteTheFullDiskRefusesIsToldKeepsNothingAndTheNextOneIsSavedWithoutARestart)
{
    SqliteEngine second(Folder(), 1);
    second.UseDatabase(QStringLiteral("acct"));
    // A page cache far smaller than the big transaction below: its pages go to the log before
    // its commit.
    ASSERT_EQ(Native(second, QStringLiteral("pragma cache_size=20")), QStringLiteral("saved"));
    for (int k = 1; k <= 20; ++k) Save(k % 2 ? *engine : second, k);
    const QString full = EngineConditionText(EngineCondition::DiskFull);
    const long failedSyncs = sqlitedb::FailedLogSyncs();

    DiskFull(true);
    const struct {
        const char* what;
        std::function<QString()> write;
    } writes[] = {
        {"a row on its own", [&] { return Insert(*engine, 100); }},
        {"a row on its own, by the other program", [&] { return Insert(second, 101); }},
        {"a transaction", [&] { return InOneTransaction(*engine, 200, 50); }},
        {"a transaction whose pages go to the log before its commit", [&] { return InOneTransaction(second, 1000, 3000); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.what);
        const int refusedBefore = *m_refused;
        EXPECT_EQ(w.write(), full);
        EXPECT_GT(*m_refused, refusedBefore) << "the write did not meet the full disk";
        EXPECT_FALSE(engine->InTransaction());
        EXPECT_FALSE(second.InTransaction());
    }
    for (SqliteEngine* e : {engine.get(), &second}) EXPECT_EQ(Rows(*e), m_saved);
    EXPECT_EQ(sqlitedb::FailedLogSyncs(), failedSyncs);
    ExpectEverySavedRowSurvivesAPowerCut("while the disk is full");

    // Room again: the next writes are saved, on both programs as they are.
    DiskFull(false);
    Save(*engine, 21);
    Save(second, 22);
    Save(23, InOneTransaction(second, 23, 1));
    Save(24, InOneTransaction(*engine, 24, 1));
    for (SqliteEngine* e : {engine.get(), &second}) EXPECT_EQ(Rows(*e), m_saved);
    ExpectEverySavedRowSurvivesAPowerCut("with room again");
}

// A program ended without copying its log into the account set, whose pages then need room the
// full disk lacks: the next program's first write copies that log in first, which the full disk
// stops. The write is refused for the full disk, not as a failed log; with room again the next
// write copies the log in and is saved, without a restart.
TEST_F(SqliteDiskFull, ACopyOfTheLogThatTheFullDiskStopsIsToldAsAFullDisk)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(AcctFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlitedb::RegisterFunctions(other);   // as every program that writes an account set does
    ASSERT_EQ(sqlite3_exec(other,
                           "with recursive n(k) as (select 1 union all select k + 1 from n where k < 200) "
                           "insert into t (k, pad) select k, printf('%.1000d', k) from n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (int k = 1; k <= 200; ++k) m_saved.insert(k);
    engine.reset();
    ASSERT_EQ(sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_GT(QFileInfo(AcctFile() + QStringLiteral("-wal")).size(), 0) << "the other program's log is empty";

    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    DiskFull(true);
    EXPECT_EQ(Insert(*engine, 300), EngineConditionText(EngineCondition::DiskFull));
    EXPECT_GT(*m_refused, 0) << "the copy did not meet the full disk";
    ExpectEverySavedRowSurvivesAPowerCut("while the disk is full");
    DiskFull(false);
    Save(*engine, 301);
    EXPECT_EQ(Rows(*engine), m_saved);
    ExpectEverySavedRowSurvivesAPowerCut("with room again");
}

// A backup into a folder whose disk is full names that folder, not the account set's disk, and
// is raised as a full disk (its class); the account set is as it was, and with room again the
// backup is made.
TEST_F(SqliteDiskFull, ABackupToAFullDiskNamesTheFolderThatIsFull)
{
    ASSERT_EQ(Insert(*engine, 1), QStringLiteral("saved"));
    const QString folder = QFileInfo(Folder()).absolutePath() + QStringLiteral("/backdata");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string full = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
    sqlitedb::testfs::FailFileWrites([full](const sqlitedb::testfs::FileWrite& w) {
        return w.path.compare(0, full.size(), full) == 0 && w.Grows() ? ENOSPC : 0;
    });
    const QString sql = QStringLiteral("BACKUP DATABASE acct TO DISK ='%1/b' with init").arg(folder);
    try {
        DbResult r;
        engine->Execute(sql, r);
        ADD_FAILURE() << "backed up";
    } catch (const EEngineFailure& e) {
        EXPECT_EQ(e.Condition(), EngineCondition::DiskFull);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("/backdata”所在的磁盘已满"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("数据库所在的磁盘"))) << e.Message().toStdString();
    }
    sqlitedb::testfs::FailFileWrites({});
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/b")));
    EXPECT_EQ(Rows(*engine), QSet<int>{1});
    DbResult r;
    engine->Execute(sql, r);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/b")));
}
