#pragma once
// The account set of the tests of copying a database's log into it (sqlite_logcopy.cpp and the
// tests beside it): an engine whose files' synced bytes are recorded (SyncedBytes.h), another
// program on the same account set, syncs that fail as on a disk that cannot write, and what a
// power cut would leave behind.
#include "platform/db/sqlite/testfs/TestFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/WriteQueue.h"
#include "platform/rtl/Exceptions.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace logcopy {

using sqlitedb::SqliteEngine;

const char* const kFolderEnv = "DPX_LOGCOPY_FOLDER";   // the child's data folder
const char* const kImagesEnv = "DPX_LOGCOPY_IMAGES";   // where the synced bytes are recorded

// Writes row k into the account set; "saved" when the write was reported saved, else the
// reason it was not.
inline QString Insert(SqliteEngine& engine, int k)
{
    try {
        DbResult r;
        engine.Execute(QStringLiteral("insert into t (k) values (%1)").arg(k), r);
        return QStringLiteral("saved");
    } catch (const EOleException& e) {
        return e.Message().simplified();
    }
}

enum class Loss { None, Removed, Zeros, Garbage };

// Loses the write queue's page of the database file dbFile as loss says: the queue file removed,
// or its page overwritten.
inline void LoseTheQueuePage(const QString& dbFile, Loss loss)
{
    const QString name = dbFile + QStringLiteral("-queue");
    if (loss == Loss::None) return;
    if (loss == Loss::Removed) {
        ASSERT_TRUE(QFile::remove(name));
        return;
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray page(4096, '\0');
    if (loss == Loss::Garbage)
        for (char& c : page) c = char(QRandomGenerator::global()->bounded(256));
    ASSERT_TRUE(f.seek(sqlitedb::WriteQueue::kPageAt));
    ASSERT_EQ(f.write(page), page.size());
}

// Runs SQLite text as it stands on engine: "saved", else the reason it was not.
inline QString Native(SqliteEngine& engine, const QString& sql)
{
    try {
        DbResult r;
        engine.ExecuteNative(sql, r);
        return QStringLiteral("saved");
    } catch (const EOleException& e) {
        return e.Message().simplified();
    }
}

// Another program on the account set: it says "open" once it has opened it, then writes each
// number it reads and answers with the outcome (Insert), until its input ends. A program of
// another test (filter: the test that runs as the child) answers the lines it is told (Ask).
class Program {
public:
    Program(const QString& folder, const QString& images, const char* filter = "SqliteLogCopyProgram.Run")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFolderEnv), folder);
        env.insert(QLatin1String(kImagesEnv), images);
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
        m_opened = Answer() == QLatin1String("open");
    }
    ~Program() { End(); }
    bool Opened() const { return m_opened; }
    QString Insert(int k) { return Ask(QByteArray::number(k)); }
    // Tells it a line and waits for its answer.
    QString Ask(const QByteArray& line)
    {
        m_p.write(line + '\n');
        return Answer();
    }
    // Ends it (its input ends) and waits for it to exit.
    void End()
    {
        if (m_p.state() == QProcess::NotRunning) return;
        m_p.closeWriteChannel();
        m_p.waitForFinished(-1);
    }

private:
    // The next line it answers with (the test program's own lines passed over); empty when it
    // ended.
    QString Answer()
    {
        for (;;) {
            while (!m_p.canReadLine())
                if (!m_p.waitForReadyRead(-1)) return QString();
            const QString line = QString::fromUtf8(m_p.readLine()).trimmed();
            if (line.startsWith(QLatin1String("> "))) return line.mid(2);
        }
    }
    QProcess m_p;
    bool m_opened = false;
};

class SqliteLogCopy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Images()));
        sqlitedb::RecordSyncedBytes(QFile::encodeName(Images()).toStdString());
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        DbResult r;
        engine->Execute(QStringLiteral("create database acct"), r);
        engine->UseDatabase(QStringLiteral("acct"));
        engine->Execute(QStringLiteral("create table t (k int)"), r);
    }
    void TearDown() override
    {
        sqlitedb::FailLogSyncs({});
        engine.reset();
        sqlitedb::RecordSyncedBytes({});
    }
    QString Folder() const { return m_dir.path() + QStringLiteral("/Database"); }
    QString Images() const { return m_dir.path() + QStringLiteral("/synced"); }
    QString AcctFile() const { return Folder() + QStringLiteral("/acct_data.mdf"); }

    // Writes k on engine; a write reported saved is remembered.
    void Save(int k, const QString& outcome)
    {
        EXPECT_EQ(outcome, QStringLiteral("saved")) << "row " << k;
        if (outcome == QLatin1String("saved")) m_saved.insert(k);
    }
    void Save(SqliteEngine& e, int k) { Save(k, Insert(e, k)); }
    // Runs write (the outcome of a write) while the syncs of the account set's log fail as on a
    // disk that cannot write, from its first-th sync on.
    QString WithFailingLogSyncs(int first, const std::function<QString()>& write)
    {
        const QString log = QFileInfo(AcctFile()).canonicalFilePath() + QStringLiteral("-wal");
        auto syncs = std::make_shared<int>(0);
        sqlitedb::FailLogSyncs([log, syncs, first](const std::string& path) {
            return QFileInfo(QString::fromStdString(path)).canonicalFilePath() == log && ++*syncs >= first;
        });
        const QString outcome = write();
        sqlitedb::FailLogSyncs({});
        EXPECT_GE(*syncs, first) << "the log was not synced";
        return outcome;
    }
    // The write of k, whose log sync fails: reported not known to be saved.
    void FailTheLogSyncOf(int k)
    {
        const QString outcome = WithFailingLogSyncs(1, [&] { return Insert(*engine, k); });
        EXPECT_TRUE(outcome.contains(QStringLiteral("无法确定是否已保存"))) << outcome.toStdString();
    }
    // The account set as a power cut now would leave it (the bytes synced to disk, opened by
    // SQLite alone): whole, with every row reported saved.
    void ExpectEverySavedRowSurvivesAPowerCut(const char* when)
    {
        SCOPED_TRACE(when);
        const QString cut = m_dir.path() + QStringLiteral("/cut%1").arg(++m_cuts);
        ASSERT_TRUE(QDir().mkpath(cut));
        for (const char* suffix : {"", "-wal"}) {
            const QString image = Images() + QStringLiteral("/acct_data.mdf") + QLatin1String(suffix);
            if (QFile::exists(image)) { ASSERT_TRUE(QFile::copy(image, cut + QStringLiteral("/acct.db") + QLatin1String(suffix))); }
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(cut + QStringLiteral("/acct.db")).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        QStringList verdicts;
        QSet<int> rows;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) verdicts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (sqlite3_prepare_v2(db, "select k from t", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) rows.insert(sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(verdicts.join(u'\n').toStdString(), "ok");
        for (const int k : std::as_const(m_saved)) EXPECT_TRUE(rows.contains(k)) << "row " << k << " reported saved is lost";
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SqliteEngine> engine;
    QSet<int> m_saved;
    int m_cuts = 0;
};

} // namespace logcopy
