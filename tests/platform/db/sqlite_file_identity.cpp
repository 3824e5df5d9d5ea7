// Every database file the embedded engine makes (a new set, a set restored as a new one, the
// registry) carries an identity of its own in its header, and the record beside its log names
// it once the set is opened; a set restored over keeps its identity (its log is written for it),
// and a set of an earlier release gets one when it is opened with nobody else using it.
#include "platform/db/sqlite/FileHead.h"
#include "platform/db/sqlite/LogOwner.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "pg_support.h"
#include "restore_support.h"
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class FileIdentity : public EngineBackedUp {
protected:
    void SetUp() override
    {
        EngineBackedUp::SetUp();
        if (HasFatalFailure()) return;
        if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's files";
    }
    QString FileOf(const QString& set) const { return DataFolder() + u'/' + set + QStringLiteral("_data.mdf"); }
    quint32 IdentityOf(const QString& set) const { return sqlitedb::FileIdentityOf(sqlitedb::HeadOf(FileOf(set), 100).bytes); }
    // The identity the record beside the set's log names; 0 for none.
    quint32 Recorded(const QString& set) const
    {
        QFile f(FileOf(set) + sqlitedb::LogRecordSuffix());
        if (!f.open(QIODevice::ReadOnly)) return 0;
        const QByteArray text = f.readAll().trimmed();
        return text.mid(text.lastIndexOf(' ') + 1).toUInt(nullptr, 16);
    }
};

TEST_F(FileIdentity, EveryFileTheProgramMakesHasItsOwnAndASetRestoredOverKeepsIt)
{
    BackUp({QStringLiteral("insert into emylist (emyname) values (N'王五')")}, {});
    Run(QStringLiteral("create database other"));
    const quint32 acc = IdentityOf(QStringLiteral("acc"));
    const quint32 other = IdentityOf(QStringLiteral("other"));
    EXPECT_NE(acc, 0u);
    EXPECT_NE(other, 0u);
    EXPECT_NE(acc, other);
    EXPECT_NE(sqlitedb::FileIdentityOf(sqlitedb::HeadOf(DataFolder() + QStringLiteral("/master_data.mdf"), 100).bytes), 0u);
    EXPECT_EQ(Recorded(QStringLiteral("acc")), acc);

    // A restore as a new set: a file of its own.
    Run(QStringLiteral("RESTORE DATABASE copy FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' TO '%2',"
                       "MOVE 'materialdB_Log' TO '%3'")
            .arg(Backup(QStringLiteral("good")), FileOf(QStringLiteral("copy")), DataFolder() + QStringLiteral("/copy_log.ldf")));
    const quint32 copy = IdentityOf(QStringLiteral("copy"));
    EXPECT_NE(copy, 0u);
    EXPECT_NE(copy, acc);
    EXPECT_NE(copy, other);

    // Restored over, from another client and into the current set: the set's own identity.
    Run(RestoreBatch(Backup(QStringLiteral("good"))));
    EXPECT_EQ(IdentityOf(QStringLiteral("acc")), acc);
    Run(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace").arg(Backup(QStringLiteral("good"))));
    Run(QStringLiteral("Use Master"));
    EXPECT_EQ(IdentityOf(QStringLiteral("acc")), acc);
    EXPECT_EQ(Recorded(QStringLiteral("acc")), acc);
}

TEST_F(FileIdentity, ASetOfAnEarlierReleaseGetsOneWhenNobodyElseUsesIt)
{
    CreateDatabase(QStringLiteral("acc"), MiniSchema());
    Run(QStringLiteral("Use Master"));
    // As an earlier release left it: no identity, no record.
    {
        sqlite3* db = sqlitedb::SqliteEngine::OpenFile(FileOf(QStringLiteral("acc")), 1000, false);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA application_id = 0", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(QFile::remove(FileOf(QStringLiteral("acc")) + sqlitedb::LogRecordSuffix()));
    ASSERT_EQ(IdentityOf(QStringLiteral("acc")), 0u);

    // Another connection at work on it: the file stays as it is.
    sqlite3* other = sqlitedb::SqliteEngine::OpenFile(FileOf(QStringLiteral("acc")), 1000, false);
    ASSERT_EQ(sqlite3_exec(other, "insert into emylist (emyname) values ('a')", nullptr, nullptr, nullptr), SQLITE_OK);
    Run(QStringLiteral("Use acc"));
    EXPECT_EQ(IdentityOf(QStringLiteral("acc")), 0u);
    EXPECT_EQ(Recorded(QStringLiteral("acc")), 0u);
    Run(QStringLiteral("Use Master"));
    sqlite3_close(other);

    Run(QStringLiteral("Use acc"));
    const quint32 given = IdentityOf(QStringLiteral("acc"));
    EXPECT_NE(given, 0u);
    EXPECT_EQ(Recorded(QStringLiteral("acc")), given);
    DbResult r;
    engine->Execute(QStringLiteral("select count(*) from emylist"), r);
    EXPECT_EQ(r.rows.value(0).value(0).ToString(), QStringLiteral("1"));
}

} // namespace
