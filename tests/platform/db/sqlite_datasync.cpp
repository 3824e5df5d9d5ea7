// A failed sync of a database file is the same alarm as a failed sync of its log. A copy of the
// log into the database that a reader keeps from reaching the log's end writes pages into the
// database without syncing it and counts them as copied; when a later sync of the database
// fails, those pages may be lost while the log no longer counts them. Writes are then refused
// until every frame of the log has been copied in again and the database synced, and the log
// never starts again before that: with several writers, readers and other clients' copies, every
// commit reported saved survives a power cut, and the account set is whole (SyncedBytes.h).
#include "sqlite_datasync_support.h"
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
