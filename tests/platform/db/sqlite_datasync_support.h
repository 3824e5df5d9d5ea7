#pragma once
// The account set of the tests of a failed sync of a database file (sqlite_datasync*.cpp): rows
// of about a kilobyte, copies of the log into the database by another client as SQLite makes
// them, and readers that keep their view of the account set while open.
#include "sqlite_logcopy_support.h"
#include <QFileInfo>
#include <QString>
#include <memory>
#include <sqlite3.h>

namespace datasync {

using sqlitedb::SqliteEngine;

// The statement that writes row k, of about a kilobyte: rows written one after the other fill
// pages that no later row touches.
inline QString PaddedRow(int k)
{
    return QStringLiteral("insert into t (k, pad) values (%1, printf('%.1000d', %1))").arg(k);
}

// A copy of the log into the database by connection db, as SQLite makes it (passive: up to what
// the readers allow): SQLite's code, and how many frames the log holds and how many of them it
// counts as copied.
inline int CopyFrames(sqlite3* db, int* logFrames = nullptr, int* copied = nullptr)
{
    int frames = -1, done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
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

class SqliteDataSync : public logcopy::SqliteLogCopy {
protected:
    // Writes row k (PaddedRow) on engine.
    void SaveRow(SqliteEngine& e, int k) { Save(k, logcopy::Native(e, PaddedRow(k))); }
    int CopyFrames(int* logFrames = nullptr, int* copied = nullptr) { return datasync::CopyFrames(m_copier, logFrames, copied); }

    // Two writers, engine and second, take turns writing rows k + 1 on (k counts them); a reader
    // opens in between and keeps its view, so that the next copy stops at it: what it copies is
    // not synced, yet counted as copied. Then the next copy reaches the log's end, with another
    // reader present that looks at all of it, and its sync of the database fails. That reader,
    // still open, is returned.
    std::unique_ptr<Reader> FailADatabaseSyncBehindReaders(SqliteEngine& second, int& k)
    {
        for (int i = 0; i < 30; ++i) SaveRow(i % 2 ? second : *engine, ++k);
        auto reader = std::make_unique<Reader>(Folder());
        for (int i = 0; i < 10; ++i) SaveRow(i % 2 ? second : *engine, ++k);
        int frames = 0, copied = 0;
        EXPECT_EQ(CopyFrames(&frames, &copied), SQLITE_OK);
        EXPECT_GT(copied, 0);
        EXPECT_LT(copied, frames) << "the reader did not stop the copy";
        reader.reset();
        ExpectEverySavedRowSurvivesAPowerCut("after the copy the reader stopped");

        reader = std::make_unique<Reader>(Folder());
        const QString db = QFileInfo(AcctFile()).canonicalFilePath();
        int failing = 1;
        sqlitedb::FailDatabaseSyncs([&](const std::string& path) {
            return QFileInfo(QString::fromStdString(path)).canonicalFilePath() == db && failing-- > 0;
        });
        EXPECT_NE(CopyFrames(), SQLITE_OK);
        sqlitedb::FailDatabaseSyncs({});
        EXPECT_EQ(failing, 0) << "the database was not synced";
        return reader;
    }

    void SetUp() override
    {
        SqliteLogCopy::SetUp();
        ASSERT_EQ(logcopy::Native(*engine, QStringLiteral("alter table t add column pad text")), QStringLiteral("saved"));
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

} // namespace datasync
