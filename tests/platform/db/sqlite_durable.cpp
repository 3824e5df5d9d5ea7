// The embedded engine's commits are durable: when a write transaction's commit returns, on an
// account set and on master, every log it wrote has been synced since its last write, with no
// frame left gathered in memory; and a freshly opened database runs with synchronous FULL.
#include "platform/db/sqlite/LogFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using sqlitedb::SqliteEngine;

namespace {

class SqliteDurable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        engine = std::make_unique<SqliteEngine>(DataFolder(), 5);
        Run(QStringLiteral("create database acct"));
    }
    void TearDown() override
    {
        sqlitedb::RecordLogFiles(false);
        engine.reset();
    }
    QString DataFolder() const { return m_dir.path() + QStringLiteral("/Database"); }
    DbResult Run(const QString& sql)
    {
        DbResult r;
        engine->Execute(sql, r);
        return r;
    }
    // The value of a pragma on the engine's connection.
    int Pragma(SqliteEngine& e, const char* pragma)
    {
        DbResult r;
        e.ExecuteNative(QString::fromLatin1(pragma), r);
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).ToInt();
    }
    // The log file of a database of the engine, as the file layer names it.
    QString LogOf(const QString& name)
    {
        QString file = engine->MasterFile();
        for (const DbDatabaseInfo& d : engine->Databases())
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) file = d.file;
        return QFileInfo(file).canonicalFilePath() + QStringLiteral("-wal");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteEngine> engine;
};

} // namespace

TEST_F(SqliteDurable, FreshlyOpenedDatabasesSyncEveryCommit)
{
    // 2: FULL.
    SqliteEngine fresh(DataFolder(), 5);
    EXPECT_EQ(Pragma(fresh, "PRAGMA synchronous"), 2) << "master";
    fresh.UseDatabase(QStringLiteral("acct"));
    EXPECT_EQ(Pragma(fresh, "PRAGMA main.synchronous"), 2) << "the account set";
    EXPECT_EQ(Pragma(fresh, "PRAGMA master.synchronous"), 2) << "master beside the account set";
}

TEST_F(SqliteDurable, EveryCommitHasSyncedTheLogsItWroteWhenItReturns)
{
    const QString masterLog = LogOf(QStringLiteral("master"));
    const QString acctLog = LogOf(QStringLiteral("acct"));
    ASSERT_FALSE(acctLog.isEmpty());
    Run(QStringLiteral("create table kv (k int, v varchar(20))"));
    Run(QStringLiteral("Use acct"));
    Run(QStringLiteral("create table t (id int, pad varchar(1000))"));
    Run(QStringLiteral("Use master"));

    const auto inTransaction = [this](const QStringList& sql) {
        engine->BeginTransaction();
        for (const QString& s : sql) Run(s);
        engine->CommitTransaction();
    };
    // Rows of about a kilobyte each, more than the page cache holds: pages reach the log before
    // the commit, and the engine checkpoints the log after it.
    const auto bulk = [this](int rows) {
        DbResult r;
        engine->ExecuteNative(QStringLiteral("insert into t (id, pad) select x, printf('%.1000d', x) from (with recursive "
                                             "c(x) as (select 1 union all select x + 1 from c where x < %1) select x from c)")
                                  .arg(rows),
                              r);
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        QStringList logs;   // the logs the step writes
    };
    const Step steps[] = {
        {"a statement on master", [&] { Run(QStringLiteral("insert into kv (k, v) values (1, 'a')")); }, {masterLog}},
        {"a transaction on master",
         [&] { inTransaction({QStringLiteral("insert into kv (k, v) values (2, 'b')"), QStringLiteral("update kv set v='c' where k=1")}); },
         {masterLog}},
        {"a statement on the account set",
         [&] {
             Run(QStringLiteral("Use acct"));
             Run(QStringLiteral("insert into t (id, pad) values (1, 'x')"));
         },
         {acctLog}},
        {"a transaction writing the account set and master",
         [&] { inTransaction({QStringLiteral("insert into t (id, pad) values (2, 'y')"), QStringLiteral("insert into master..kv (k, v) values (3, 'd')")}); },
         {acctLog, masterLog}},
        {"a transaction larger than the cache",
         [&] {
             engine->BeginTransaction();
             Run(QStringLiteral("delete from t where id=1"));
             bulk(3000);
             engine->CommitTransaction();
         },
         {acctLog}},
        {"the first commit after the checkpoint starts the log again",
         [&] { Run(QStringLiteral("update t set pad='z' where id=2")); }, {acctLog}},
        {"a transaction on master from the account set",
         [&] { inTransaction({QStringLiteral("delete from master..kv where k=2")}); }, {masterLog}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        sqlitedb::RecordLogFiles(true);
        s.run();
        QStringList written;
        for (const sqlitedb::LogFileRecord& e : sqlitedb::RecordedLogFiles()) {
            const QString path = QFileInfo(QString::fromStdString(e.path)).canonicalFilePath();
            SCOPED_TRACE(path.toStdString());
            if (e.writes > 0) written << path;
            EXPECT_FALSE(e.unsynced) << e.writes << " writes, " << e.syncs << " syncs";
            EXPECT_EQ(e.gathered, 0);
            EXPECT_EQ(e.syncsLeavingFrames, 0);
        }
        for (const QString& log : s.logs)
            EXPECT_TRUE(written.contains(log)) << log.toStdString() << " not written; written: " << written.join(u' ').toStdString();
    }
    // What was committed is there.
    Run(QStringLiteral("Use acct"));
    EXPECT_EQ(Run(QStringLiteral("select count(*) from t")).rows.value(0).value(0).ToInt(), 3001);
    EXPECT_EQ(Run(QStringLiteral("select count(*) from master..kv")).rows.value(0).value(0).ToInt(), 2);
}
