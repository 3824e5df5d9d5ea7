// An account set that cannot be written: its file made read-only (chmod), or its folder, where
// the files the account set needs beside its own (its log) then cannot be made. Every write is
// refused in Chinese words that name the file or the folder and say what to do; reads go on
// where SQLite can read; no log is taken to have failed. With the permission back, the account
// set is written again: the folder's at once, the file's once the program opens it again (it
// opened it for reading only).
// A database file with a second name (a hard link) is not opened at all.
// The superuser, whom chmod does not stop, opens files here as any other user does
// (SystemCalls.h: OpenFilesAsAUser), so the test sees the same as a clerk's program.
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/FileRefusals.h"
#include "platform/db/sqlite/LogFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using sqlitedb::SqliteEngine;

namespace sqlite_readonly_test {

class SqliteReadOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        Run(QStringLiteral("create database acct"));
        engine->UseDatabase(QStringLiteral("acct"));
        Run(QStringLiteral("create table t (k int)"));
        for (int k = 1; k <= 5; ++k) Run(QStringLiteral("insert into t values (%1)").arg(k));
        m_failedSyncs = sqlitedb::FailedLogSyncs();
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(Folder()).constData(), 0755);
        ::chmod(QFile::encodeName(AcctFile()).constData(), 0644);
        sqlitedb::testfs::OpenFilesAsAUser(false);
        engine.reset();
    }
    QString Folder() const { return m_dir.path() + QStringLiteral("/Database"); }
    QString AcctFile() const { return QFileInfo(Folder() + QStringLiteral("/acct_data.mdf")).canonicalFilePath(); }
    void Run(const QString& sql)
    {
        DbResult r;
        engine->Execute(sql, r);
    }
    // What a write of engine's answers: "saved", or why not.
    QString Write(const QString& sql)
    {
        try {
            Run(sql);
            return QStringLiteral("saved");
        } catch (const EOleException& e) {
            lastClass = EngineClassOf(std::current_exception());
            if (engine->InTransaction()) engine->RollbackTransaction();
            return e.Message();
        }
    }
    // The class the last refused write carried.
    std::optional<EngineCondition> lastClass;
    int Rows()
    {
        DbResult r;
        engine->Execute(QStringLiteral("select count(*) from t"), r);
        return r.rows.value(0).value(0).AsIntRaw();
    }
    // Makes path's permission mode, every program from now on opening files as a user.
    static void Chmod(const QString& path, mode_t mode)
    {
        sqlitedb::testfs::OpenFilesAsAUser(true);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // The program ends, and starts again on the account set.
    void Restart()
    {
        engine.reset();
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        engine->UseDatabase(QStringLiteral("acct"));
    }
    // No log was taken to have failed.
    void ExpectNoLogFailed()
    {
        EXPECT_EQ(sqlitedb::FailedLogSyncs(), m_failedSyncs);
        const std::string log = QFile::encodeName(AcctFile() + QStringLiteral("-wal")).toStdString();
        EXPECT_FALSE(sqlitedb::LogUncopied(log));
        EXPECT_FALSE(sqlitedb::LogStopped(log));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteEngine> engine;
    long m_failedSyncs = 0;
};

} // namespace sqlite_readonly_test
using namespace sqlite_readonly_test;

// The file made read-only after another program ended without copying its log into it (its
// log holding a commit): this program's first write finds that log, cannot copy it in, and is
// refused because the file is read-only, not because a log failed.
TEST_F(SqliteReadOnly, AReadOnlyFileRefusesEveryWriteNamingTheFileAndReadsGoOn)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(AcctFile()).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlitedb::RegisterFunctions(other);   // as every program that writes an account set does
    ASSERT_EQ(sqlite3_exec(other, "insert into t values (6)", nullptr, nullptr, nullptr), SQLITE_OK);
    engine.reset();
    ASSERT_EQ(sqlite3_db_config(other, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_GT(QFileInfo(AcctFile() + QStringLiteral("-wal")).size(), 0) << "the other program's log is empty";
    Chmod(AcctFile(), 0444);
    Restart();
    EXPECT_EQ(Rows(), 6);
    const QString told = EngineConditionText(EngineCondition::ReadOnlyFile, QDir::toNativeSeparators(AcctFile()));
    for (const char* sql : {"insert into t values (7)", "update t set k = k + 10", "create table u (k int)"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Write(QString::fromUtf8(sql)), told);
    }
    engine->BeginTransaction();
    EXPECT_EQ(Write(QStringLiteral("insert into t values (8)")), told) << "in a transaction";
    EXPECT_FALSE(engine->InTransaction());
    EXPECT_EQ(lastClass, EngineCondition::ReadOnlyFile);
    EXPECT_TRUE(lastClass && IsMachineClass(*lastClass));
    EXPECT_EQ(Rows(), 6);
    ExpectNoLogFailed();

    ASSERT_EQ(::chmod(QFile::encodeName(AcctFile()).constData(), 0644), 0);
    Restart();
    EXPECT_EQ(Write(QStringLiteral("insert into t values (7)")), QStringLiteral("saved"));
    EXPECT_EQ(Rows(), 7);
}

// The folder made read-only while the program ran on master: the account set's log cannot be
// made beside it. Opening the account set is refused naming the folder, in this run and in the
// next (master's log, which could not be removed, lets the program start); never as a failed
// write of a log. Writable again, the account set opens and takes writes without a restart.
TEST_F(SqliteReadOnly, AReadOnlyFolderIsToldAsSuchNotAsAFailedLog)
{
    engine->UseDatabase(QStringLiteral("master"));
    ASSERT_FALSE(QFileInfo::exists(AcctFile() + QStringLiteral("-wal"))) << "the account set's log was left";
    Chmod(Folder(), 0555);
    const QString told =
        EngineConditionText(EngineCondition::ReadOnlyFolder, QDir::toNativeSeparators(QFileInfo(AcctFile()).absolutePath()));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the program that ran" : "the program started again");
        if (run == 1) {
            engine.reset();
            engine = std::make_unique<SqliteEngine>(Folder(), 1);
        }
        try {
            engine->UseDatabase(QStringLiteral("acct"));
            ADD_FAILURE() << "the account set was opened";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), told);
            EXPECT_EQ(EngineClassOf(std::current_exception()), EngineCondition::ReadOnlyFolder);
        }
    }
    ExpectNoLogFailed();

    ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0755), 0);
    engine->UseDatabase(QStringLiteral("acct"));
    EXPECT_EQ(Write(QStringLiteral("insert into t values (6)")), QStringLiteral("saved"));
    EXPECT_EQ(Rows(), 6);
}

// A program opened the account set while its file was read-only and ended: the side files it
// left (made as read-only as the file was) do not keep the programs after it from writing once
// the file is writable again.
TEST_F(SqliteReadOnly, SideFilesLeftReadOnlyAreMendedOnceTheFileIsWritable)
{
    engine.reset();
    ASSERT_FALSE(QFileInfo::exists(AcctFile() + QStringLiteral("-shm"))) << "the shared memory was left";
    Chmod(AcctFile(), 0444);
    Restart();
    EXPECT_EQ(Rows(), 5);
    engine.reset();

    ASSERT_EQ(::chmod(QFile::encodeName(AcctFile()).constData(), 0644), 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "the first program after" : "the next one");
        Restart();
        EXPECT_EQ(Write(QStringLiteral("insert into t values (%1)").arg(6 + run)), QStringLiteral("saved"));
        EXPECT_EQ(Rows(), 6 + run);
    }
    ExpectNoLogFailed();
}

// The account set's file hard-linked under a second name (another program folder): SQLite would
// keep a log and shared memory under each name. Opening it under either name is refused, naming
// the file; with the second name gone, it opens again.
TEST_F(SqliteReadOnly, ADatabaseFileWithASecondLinkIsNotOpened)
{
    engine->UseDatabase(QStringLiteral("master"));
    const QString second = m_dir.path() + QStringLiteral("/copy_data.mdf");
    ASSERT_EQ(::link(QFile::encodeName(AcctFile()).constData(), QFile::encodeName(second).constData()), 0);
    for (const QString& name : {AcctFile(), second}) {
        const QString told = sqlitedb::LinkedFileText(name);
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(name))) << told.toStdString();
        try {
            if (name == AcctFile()) engine->UseDatabase(QStringLiteral("acct"));
            else sqlite3_close(SqliteEngine::OpenFile(name, 1000, false));
            ADD_FAILURE() << "opened under " << name.toStdString();
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), told);
        }
    }
    EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("master"));
    ASSERT_TRUE(QFile::remove(second));
    engine->UseDatabase(QStringLiteral("acct"));
    EXPECT_EQ(Rows(), 5);
}
