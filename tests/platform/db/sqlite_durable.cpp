// The embedded engine's commits are durable: when a write transaction's commit returns, on an
// account set and on master, every log it wrote has been synced since its last write, with no
// frame left gathered in memory, on a freshly opened engine too; the connections the engine
// opens for other work (a new database, a restore, a backup) sync every commit themselves
// (synchronous FULL). The engine syncs a commit's log itself once the next writer may have its
// turn: the write queue is free when the log is synced. The log starts again even when every
// turn's end finds another writer appending to it.
// A commit whose log cannot be synced is reported as not known to be saved; its database then
// takes no write in the process until it is opened again from its files, which hold every
// commit reported saved before.
#include "platform/db/sqlite/testfs/TestFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/WriteQueue.h"
#include "platform/rtl/Exceptions.h"
#include <QFileInfo>
#include <sqlite3.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using sqlitedb::SqliteEngine;

namespace sqlite_durable_test {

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
        sqlitedb::OnLogSync({});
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
    // The data file of a database of the engine.
    QString FileOf(const QString& name)
    {
        QString file = engine->MasterFile();
        for (const DbDatabaseInfo& d : engine->Databases())
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) file = d.file;
        return file;
    }
    // The log file of a database of the engine, as the file layer names it.
    QString LogOf(const QString& name) { return QFileInfo(FileOf(name)).canonicalFilePath() + QStringLiteral("-wal"); }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteEngine> engine;
};

} // namespace sqlite_durable_test
using namespace sqlite_durable_test;

TEST_F(SqliteDurable, FreshlyOpenedDatabasesSyncEveryCommit)
{
    Run(QStringLiteral("create table kv (k int)"));
    Run(QStringLiteral("Use acct"));
    Run(QStringLiteral("create table t (id int)"));
    Run(QStringLiteral("Use master"));
    const QString masterLog = LogOf(QStringLiteral("master"));
    const QString acctLog = LogOf(QStringLiteral("acct"));
    const QString acctFile = FileOf(QStringLiteral("acct"));
    engine.reset();
    SqliteEngine fresh(DataFolder(), 5);
    const auto logsSynced = [](const char* what, const QString& log) {
        SCOPED_TRACE(what);
        bool written = false;
        for (const sqlitedb::LogFileRecord& e : sqlitedb::RecordedLogFiles()) {
            EXPECT_FALSE(e.unsynced) << e.path;
            written = written || QFileInfo(QString::fromStdString(e.path)).canonicalFilePath() == log;
        }
        EXPECT_TRUE(written) << log.toStdString() << " not written";
    };
    DbResult r;
    sqlitedb::RecordLogFiles(true);
    fresh.Execute(QStringLiteral("insert into kv (k) values (1)"), r);
    logsSynced("master", masterLog);
    fresh.UseDatabase(QStringLiteral("acct"));
    sqlitedb::RecordLogFiles(true);
    fresh.Execute(QStringLiteral("insert into t (id) values (1)"), r);
    logsSynced("the account set", acctLog);
    sqlitedb::RecordLogFiles(true);
    fresh.Execute(QStringLiteral("insert into master..kv (k) values (2)"), r);
    logsSynced("master beside the account set", masterLog);
    // 2: FULL.
    sqlite3* other = SqliteEngine::OpenFile(acctFile, 1000, false);
    sqlite3_stmt* st = nullptr;
    int synchronous = -1;
    if (sqlite3_prepare_v2(other, "PRAGMA synchronous", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        synchronous = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(other);
    EXPECT_EQ(synchronous, 2) << "a connection for other work";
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

TEST_F(SqliteDurable, ACommitSyncsItsLogsAfterItHasLetTheNextWriterGo)
{
    const QString masterLog = LogOf(QStringLiteral("master"));
    const QString acctLog = LogOf(QStringLiteral("acct"));
    Run(QStringLiteral("create table kv (k int, v varchar(20))"));
    Run(QStringLiteral("Use acct"));
    Run(QStringLiteral("create table t (id int, pad varchar(100))"));
    // Another client of the account set, looking at the write queue whenever a log is synced:
    // whether it would have its turn at once (a time-out of none gives up at once otherwise).
    sqlitedb::WriteQueue next;
    next.Open(FileOf(QStringLiteral("acct")));
    struct Sync {
        QString log;
        bool queueFree;
    };
    std::vector<Sync> syncs;
    sqlitedb::OnLogSync([&](const std::string& path) {
        const bool free = next.Enter(0);
        if (free) next.Leave();
        syncs.push_back({QFileInfo(QString::fromStdString(path)).canonicalFilePath(), free});
    });
    const struct {
        const char* what;
        QStringList sql;   // in one transaction when more than one
        QStringList logs;  // the logs the commit writes
    } commits[] = {
        {"a statement", {QStringLiteral("insert into t (id, pad) values (1, 'a')")}, {acctLog}},
        {"a transaction",
         {QStringLiteral("insert into t (id, pad) values (2, 'b')"), QStringLiteral("update t set pad='c' where id=1")},
         {acctLog}},
        {"a transaction writing the account set and master",
         {QStringLiteral("insert into t (id, pad) values (3, 'd')"), QStringLiteral("insert into master..kv (k, v) values (1, 'e')")},
         {acctLog, masterLog}},
    };
    for (const auto& c : commits) {
        SCOPED_TRACE(c.what);
        sqlitedb::RecordLogFiles(true);
        syncs.clear();
        if (c.sql.size() > 1) engine->BeginTransaction();
        for (const QString& s : c.sql) Run(s);
        if (c.sql.size() > 1) engine->CommitTransaction();
        for (const QString& log : c.logs) {
            SCOPED_TRACE(log.toStdString());
            // The last sync of the log before the commit returned is the engine's, with the queue
            // free; SQLite's own syncs of a new log's header come before it, inside the turn.
            const auto last = std::find_if(syncs.rbegin(), syncs.rend(), [&](const Sync& s) { return s.log == log; });
            ASSERT_NE(last, syncs.rend()) << "the log was not synced";
            EXPECT_TRUE(last->queueFree) << "the log was synced while the commit still held the write queue";
        }
        for (const sqlitedb::LogFileRecord& e : sqlitedb::RecordedLogFiles())
            EXPECT_FALSE(e.unsynced) << e.path;
    }
    EXPECT_EQ(Run(QStringLiteral("select count(*) from t")).rows.value(0).value(0).ToInt(), 3);
}

TEST_F(SqliteDurable, TheLogStartsAgainUnderWritersThatFollowEachOtherWithoutAPause)
{
    Run(QStringLiteral("Use acct"));
    Run(QStringLiteral("create table t (id int, pad varchar(1000))"));
    Run(QStringLiteral("create table other (id int)"));
    // Rows of about a kilobyte: each commit below rewrites some 500 pages.
    DbResult r;
    engine->ExecuteNative(QStringLiteral("insert into t (id, pad) select x, printf('%.900d', x) from (with recursive "
                                         "c(x) as (select 1 union all select x + 1 from c where x < 1600) select x from c)"),
                          r);
    const QString log = LogOf(QStringLiteral("acct"));
    // Another client writes whenever the log is synced with nothing written since its last sync
    // (a copy of the log into the database begins so, after the commit's own sync) and the
    // write queue would let it in at once: its writes start while the copy has not reached the
    // end of the log, and its own copy finds the log being copied already.
    SqliteEngine other(DataFolder(), 5);
    other.UseDatabase(QStringLiteral("acct"));
    sqlitedb::WriteQueue probe;
    probe.Open(FileOf(QStringLiteral("acct")));
    bool inside = false;
    int interleaved = 0;
    const auto written = [&] {
        for (const sqlitedb::LogFileRecord& e : sqlitedb::RecordedLogFiles())
            if (e.unsynced && QFileInfo(QString::fromStdString(e.path)).canonicalFilePath() == log) return true;
        return false;
    };
    sqlitedb::OnLogSync([&](const std::string&) {
        if (inside || written() || !probe.Enter(0)) return;
        probe.Leave();
        inside = true;
        DbResult w;
        other.Execute(QStringLiteral("insert into other (id) values (1)"), w);
        inside = false;
        ++interleaved;
    });
    sqlitedb::RecordLogFiles(true);
    // Far more pages than the longest log holds.
    const int commits = 4 * SqliteEngine::kLongestLogFrames / 500;
    qint64 longest = 0;
    for (int i = 0; i < commits; ++i) {
        engine->ExecuteNative(QStringLiteral("update t set pad = printf('%.900d', id + %1)").arg(i), r);
        longest = std::max(longest, QFileInfo(log).size());
    }
    sqlitedb::OnLogSync({});
    EXPECT_GE(interleaved, commits / 2) << "the other client did not write while the log was copied";
    // A page in the log takes its header besides; the longest log, the commit that passes it and
    // the other client's writes.
    const qint64 frame = 4096 + 24;
    EXPECT_LE(longest, (SqliteEngine::kLongestLogFrames + 2 * 600) * frame) << "the log grew to " << longest / frame << " pages";
    EXPECT_EQ(Run(QStringLiteral("select count(*) from other")).rows.value(0).value(0).ToInt(), interleaved);
}

TEST_F(SqliteDurable, AFailedLogSyncStopsTheWritesOfItsDatabaseUntilItIsOpenedAgain)
{
    Run(QStringLiteral("create table kv (k int)"));
    Run(QStringLiteral("Use acct"));
    Run(QStringLiteral("create table t (k int)"));
    const struct {
        const char* db;          // whose log fails
        const char* table;       // a table of it, as the account set names it
        const char* otherDb;     // the other database, which goes on taking writes
        const char* otherTable;  // a table of it
    } cases[] = {
        {"acct", "t", "master", "kv"},
        {"master", "master..kv", "acct", "t"},
    };
    int base = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        const QString table = QString::fromLatin1(c.table);
        const QString log = LogOf(QString::fromLatin1(c.db));
        engine = std::make_unique<SqliteEngine>(DataFolder(), 5);
        Run(QStringLiteral("Use acct"));
        const auto insert = [&](SqliteEngine& e, const QString& into, int k) {
            DbResult r;
            e.Execute(QStringLiteral("insert into %1 (k) values (%2)").arg(into).arg(k), r);
        };
        // Saved, each reported so.
        for (int k = base + 1; k <= base + 3; ++k) insert(*engine, table, k);

        int failing = 1;
        sqlitedb::FailLogSyncs([&](const std::string& path) {
            return QFileInfo(QString::fromStdString(path)).canonicalFilePath() == log && failing-- > 0;
        });
        try {
            insert(*engine, table, base + 4);
            ADD_FAILURE() << "a commit whose log was not synced was reported saved";
        } catch (const ENotDurable& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("无法确定是否已保存"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.db))) << e.Message().toStdString();
        }
        sqlitedb::FailLogSyncs({});
        EXPECT_EQ(failing, 0) << "the log was not synced";

        // Every later write to the database is refused, before it is made: a statement, a
        // transaction, another engine of the process.
        auto other = std::make_unique<SqliteEngine>(DataFolder(), 5);
        other->UseDatabase(QStringLiteral("acct"));
        const struct {
            const char* what;
            std::function<void()> write;
        } writes[] = {
            {"a statement", [&] { insert(*engine, table, base + 5); }},
            {"a transaction",
             [&] {
                 engine->BeginTransaction();
                 try {
                     insert(*engine, table, base + 6);
                 } catch (...) {
                     engine->RollbackTransaction();
                     throw;
                 }
                 engine->CommitTransaction();
             }},
            {"another engine", [&] { insert(*other, table, base + 7); }},
        };
        for (const auto& w : writes) {
            SCOPED_TRACE(w.what);
            try {
                w.write();
                ADD_FAILURE() << "written after the log failed to sync";
            } catch (const ENotDurable& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("已停止向该数据库写入"))) << e.Message().toStdString();
            }
            EXPECT_FALSE(engine->InTransaction());
        }
        // Reads go on, and so do the writes of the other database.
        EXPECT_GE(Run(QStringLiteral("select count(*) from %1").arg(table)).rows.value(0).value(0).ToInt(), 3);
        other->UseDatabase(QString::fromLatin1(c.otherDb));
        insert(*other, QString::fromLatin1(c.otherTable), base + 8);

        // Opened again from its files, once no engine of the process has it open: whole, with
        // every commit reported saved, and written again.
        engine.reset();
        other.reset();
        engine = std::make_unique<SqliteEngine>(DataFolder(), 5);
        Run(QStringLiteral("Use acct"));
        for (const char* check : {"PRAGMA main.integrity_check", "PRAGMA master.integrity_check"}) {
            DbResult r;
            engine->ExecuteNative(QString::fromLatin1(check), r);
            EXPECT_EQ(r.rows.value(0).value(0).ToString(), QStringLiteral("ok")) << check;
        }
        EXPECT_EQ(Run(QStringLiteral("select count(*) from %1 where k between %2 and %3").arg(table).arg(base + 1).arg(base + 3))
                      .rows.value(0).value(0).ToInt(),
                  3);
        insert(*engine, table, base + 10);
        base += 100;
    }
}
