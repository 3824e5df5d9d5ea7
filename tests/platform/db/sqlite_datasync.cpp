// A failed sync of a database file is the same alarm as a failed sync of its log. A copy of the
// log into the database that a reader keeps from reaching the log's end writes pages into the
// database without syncing it and counts them as copied; when a later sync of the database
// fails, those pages may be lost while the log no longer counts them. Writes are then refused
// until every frame of the log has been copied in again and the database synced, and the log
// never starts again before that: with several writers, readers and other clients' copies, every
// commit reported saved survives a power cut, and the account set is whole (SyncedBytes.h).
#include "sqlite_datasync_support.h"
#include "platform/db/sqlite/SyncNotice.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>

using datasync::SqliteDataSync;
using logcopy::Insert;
using sqlitedb::SqliteEngine;

TEST_F(SqliteDataSync, AFailedSyncOfTheDatabaseStopsTheWritesUntilTheWholeLogIsCopiedInAgain)
{
    SqliteEngine second(Folder(), 1);
    second.UseDatabase(QStringLiteral("acct"));
    int k = 0;
    auto reader = FailADatabaseSyncBehindReaders(second, k);
    ASSERT_FALSE(HasFailure());

    // Refused while the reader keeps the log from being copied in again, on either writer.
    for (SqliteEngine* e : {engine.get(), &second}) {
        const QString outcome = Insert(*e, 1000);
        EXPECT_TRUE(outcome.contains(QStringLiteral("数据文件曾经未能写入磁盘"))) << outcome.toStdString();
    }
    ExpectEverySavedRowSurvivesAPowerCut("after the failed sync");
    reader.reset();
    // Then written again, each commit followed by another client's copy of the log, the log
    // started again in between.
    for (int i = 0; i < 12; ++i) {
        SaveRow(i % 2 ? second : *engine, ++k);
        EXPECT_EQ(CopyFrames(), SQLITE_OK);
        ExpectEverySavedRowSurvivesAPowerCut("after a write that followed the failure");
    }
}

// The failed sync of the database file, mended by copying the log in again, is written to the
// program's log and told to the clerk once, in Chinese, after the write that mended it: that
// the disk reported a write failure and what to check.
TEST_F(SqliteDataSync, AMendedFailedSyncIsLoggedAndToldOnce)
{
    SqliteEngine second(Folder(), 1);
    second.UseDatabase(QStringLiteral("acct"));
    QStringList told;
    MessageSink::Set([&told](MsgKind, const QString& text, const QString&) {
        told << text;
        return true;
    });
    int k = 0;
    auto reader = FailADatabaseSyncBehindReaders(second, k);
    ASSERT_FALSE(HasFailure());
    reader.reset();
    SaveRow(*engine, ++k);
    SaveRow(second, ++k);
    QCoreApplication::processEvents();
    MessageSink::Set({});
    const QString file = QFileInfo(AcctFile()).canonicalFilePath();
    // (an earlier test's notice of its own file may come out with these)
    EXPECT_EQ(told.filter(QDir::toNativeSeparators(file)),
              QStringList{sqlitedb::RepairedSyncText(QStringLiteral("acct"), QDir::toNativeSeparators(file))});
    QFile log(ProgramDir() + QStringLiteral("/log/depotrix.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("“%1”同步到磁盘失败（fsync）").arg(QDir::toNativeSeparators(file)))) << logged.toStdString();
}
