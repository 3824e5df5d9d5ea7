// A failed sync of a database file is the same alarm as a failed sync of its log. A copy of the
// log into the database that a reader keeps from reaching the log's end writes pages into the
// database without syncing it and counts them as copied; when a later sync of the database
// fails, those pages may be lost while the log no longer counts them. Writes are then refused
// until every frame of the log has been copied in again and the database synced, and the log
// never starts again before that: with several writers, readers and other clients' copies, every
// commit reported saved survives a power cut, and the account set is whole (SyncedBytes.h).
#include "sqlite_logcopy_support.h"
#include <QFileInfo>
#include <memory>
#include <sqlite3.h>

using logcopy::Insert;
using logcopy::Native;
using logcopy::SqliteLogCopy;
using sqlitedb::SqliteEngine;

namespace {

class SqliteDataSync : public SqliteLogCopy {
protected:
    // Writes row k, of about a kilobyte, on engine: rows written one after the other fill pages
    // that no later row touches.
    void SaveRow(SqliteEngine& e, int k)
    {
        Save(k, Native(e, QStringLiteral("insert into t (k, pad) values (%1, printf('%.1000d', %1))").arg(k)));
    }
    // A copy of the log into the database by another client of the account set, as SQLite makes
    // it (passive: up to what the readers allow): SQLite's code, and how many frames the log
    // holds and how many of them it counts as copied.
    int CopyFrames(int* logFrames = nullptr, int* copied = nullptr)
    {
        int frames = -1, done = -1;
        const int rc = sqlite3_wal_checkpoint_v2(m_copier, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
        if (logFrames) *logFrames = frames;
        if (copied) *copied = done;
        return rc;
    }
    // A reader of the account set that keeps its view of it while open.
    struct Reader {
        explicit Reader(const QString& folder) : engine(folder, 1)
        {
            engine.UseDatabase(QStringLiteral("acct"));
            rows = engine.OpenCursor(QStringLiteral("select k from t"), 1);
            DbResult first;
            rows->Fetch(1, first);
            EXPECT_EQ(first.rows.size(), 1);
        }
        SqliteEngine engine;
        std::unique_ptr<DbCursor> rows;
    };

    void SetUp() override
    {
        SqliteLogCopy::SetUp();
        ASSERT_EQ(Native(*engine, QStringLiteral("alter table t add column pad text")), QStringLiteral("saved"));
        m_copier = SqliteEngine::OpenFile(AcctFile(), 1000, false);
        ASSERT_NE(m_copier, nullptr);
    }
    void TearDown() override
    {
        sqlitedb::FailDatabaseSyncs({});
        sqlite3_close(m_copier);
        SqliteLogCopy::TearDown();
    }

    sqlite3* m_copier = nullptr;
};

} // namespace

TEST_F(SqliteDataSync, AFailedSyncOfTheDatabaseStopsTheWritesUntilTheWholeLogIsCopiedInAgain)
{
    SqliteEngine second(Folder(), 1);
    second.UseDatabase(QStringLiteral("acct"));
    // Two writers take turns; a reader opens in between and keeps its view, so that the next
    // copy stops at it: what it copies is not synced, yet counted as copied.
    int k = 0;
    for (int i = 0; i < 30; ++i) SaveRow(i % 2 ? second : *engine, ++k);
    auto reader = std::make_unique<Reader>(Folder());
    for (int i = 0; i < 10; ++i) SaveRow(i % 2 ? second : *engine, ++k);
    int frames = 0, copied = 0;
    ASSERT_EQ(CopyFrames(&frames, &copied), SQLITE_OK);
    ASSERT_GT(copied, 0);
    ASSERT_LT(copied, frames) << "the reader did not stop the copy";
    reader.reset();
    ExpectEverySavedRowSurvivesAPowerCut("after the copy the reader stopped");

    // The next copy reaches the log's end, with another reader present that looks at all of it;
    // its sync of the database fails.
    reader = std::make_unique<Reader>(Folder());
    const QString db = QFileInfo(AcctFile()).canonicalFilePath();
    int failing = 1;
    sqlitedb::FailDatabaseSyncs([&](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).canonicalFilePath() == db && failing-- > 0;
    });
    EXPECT_NE(CopyFrames(), SQLITE_OK);
    sqlitedb::FailDatabaseSyncs({});
    ASSERT_EQ(failing, 0) << "the database was not synced";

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
