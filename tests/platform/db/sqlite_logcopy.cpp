// A failed sync of a database's log may leave a hole in the log on disk while the system still
// reads the log whole. Whoever writes the database next (the same program started again,
// another program that had the account set open at the time, or one started afterwards, even
// one that finds no record of the failure) first copies the log into the database, syncs it and
// starts the log anew: every commit reported saved survives a power cut, as the bytes synced to
// disk show (SyncedBytes.h). A copy that cannot be finished keeps the writes refused.
#include "platform/db/sqlite/LogFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/SyncedBytes.h"
#include "platform/db/sqlite/WriteQueue.h"
#include "platform/rtl/Exceptions.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>

using sqlitedb::SqliteEngine;

namespace logcopy {

const char* const kFolderEnv = "DPX_LOGCOPY_FOLDER";   // the child's data folder
const char* const kImagesEnv = "DPX_LOGCOPY_IMAGES";   // where the synced bytes are recorded

// Writes row k into the account set; "saved" when the write was reported saved, else the
// reason it was not.
QString Insert(SqliteEngine& engine, int k)
{
    try {
        DbResult r;
        engine.Execute(QStringLiteral("insert into t (k) values (%1)").arg(k), r);
        return QStringLiteral("saved");
    } catch (const EOleException& e) {
        return e.Message().simplified();
    }
}

// Another program on the account set: it says "open" once it has opened it, then writes each
// number it reads and answers with the outcome (Insert), until its input ends.
class Program {
public:
    Program(const QString& folder, const QString& images)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kFolderEnv), folder);
        env.insert(QLatin1String(kImagesEnv), images);
        m_p.setProcessEnvironment(env);
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SqliteLogCopyProgram.Run")});
        m_opened = Answer() == QLatin1String("open");
    }
    ~Program() { End(); }
    bool Opened() const { return m_opened; }
    QString Insert(int k)
    {
        m_p.write(QByteArray::number(k) + '\n');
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
            if (QFile::exists(image)) ASSERT_TRUE(QFile::copy(image, cut + QStringLiteral("/acct.db") + QLatin1String(suffix)));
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

using logcopy::Insert;
using logcopy::SqliteLogCopy;

// Runs only as the other program of the tests below.
TEST(SqliteLogCopyProgram, Run)
{
    const QString folder = qEnvironmentVariable(logcopy::kFolderEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs as a child of SqliteLogCopy";
    sqlitedb::RecordSyncedBytes(QFile::encodeName(qEnvironmentVariable(logcopy::kImagesEnv)).toStdString());
    SqliteEngine engine(folder, 1);
    engine.UseDatabase(QStringLiteral("acct"));
    std::cout << "> open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
        std::cout << "> " << logcopy::Insert(engine, std::stoi(line)).toStdString() << std::endl;
}

TEST_F(SqliteLogCopy, TheSameProgramStartedAgainCopiesTheLogInBeforeItWrites)
{
    for (int k = 1; k <= 3; ++k) Save(*engine, k);
    FailTheLogSyncOf(4);
    ExpectEverySavedRowSurvivesAPowerCut("after the failure");
    // Started again in the same process, while another client reads the account set: the log
    // cannot be started anew under its reading, and the write is refused.
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    {
        SqliteEngine reader(Folder(), 1);
        reader.UseDatabase(QStringLiteral("acct"));
        auto rows = reader.OpenCursor(QStringLiteral("select k from t"), 1);
        DbResult first;
        rows->Fetch(1, first);
        ASSERT_EQ(first.rows.size(), 1);
        const QString outcome = Insert(*engine, 5);
        EXPECT_TRUE(outcome.contains(QStringLiteral("必须先把日志完整并入数据库文件"))) << outcome.toStdString();
    }
    // The copy's own syncs of the log fail (its first, which makes the log whole on disk, or
    // every one after that, the cut's among them): refused, until the program is started once
    // more, and what is on disk still holds every row saved.
    for (const int first : {1, 2}) {
        SCOPED_TRACE(first);
        engine.reset();
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        engine->UseDatabase(QStringLiteral("acct"));
        const QString outcome = WithFailingLogSyncs(first, [&] { return Insert(*engine, 6); });
        EXPECT_TRUE(outcome.contains(QStringLiteral("已停止向该数据库写入"))) << outcome.toStdString();
        EXPECT_TRUE(Insert(*engine, 7).contains(QStringLiteral("已停止向该数据库写入")));
        ExpectEverySavedRowSurvivesAPowerCut("after the failed copy");
    }
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    for (int k = 8; k <= 10; ++k) {
        Save(*engine, k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write of the program started again");
    }
}

TEST_F(SqliteLogCopy, AnotherProgramCopiesTheLogInBeforeItWrites)
{
    const struct {
        const char* what;
        bool openBefore;     // open (and written) before the failure
        bool queueGone;      // the write queue's file, and the failure it counted, gone after it
    } cases[] = {
        {"a program open at the time", true, false},
        {"a program started afterwards", false, false},
        {"a program started afterwards that finds no record of the failure", false, true},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine = std::make_unique<SqliteEngine>(Folder(), 1);
        engine->UseDatabase(QStringLiteral("acct"));
        std::unique_ptr<logcopy::Program> other;
        if (c.openBefore) {
            other = std::make_unique<logcopy::Program>(Folder(), Images());
            ASSERT_TRUE(other->Opened());
            ++k;
            Save(k, other->Insert(k));
        }
        Save(*engine, ++k);
        FailTheLogSyncOf(++k);
        if (c.queueGone) ASSERT_TRUE(QFile::remove(AcctFile() + QStringLiteral("-queue")));
        if (!other) {
            other = std::make_unique<logcopy::Program>(Folder(), Images());
            ASSERT_TRUE(other->Opened());
        }
        // This program goes on refusing writes until it is started again.
        EXPECT_TRUE(Insert(*engine, 1000).contains(QStringLiteral("已停止向该数据库写入")));
        for (int i = 0; i < 3; ++i) {
            ++k;
            Save(k, other->Insert(k));
            ExpectEverySavedRowSurvivesAPowerCut("after a write of the other program");
        }
        other.reset();
    }
}

// A commit whose log is synced after another program counted a failed sync of the same log (its
// frames may lie past the hole) is not reported saved; the next write copies the log in first.
TEST_F(SqliteLogCopy, ACommitSyncedAfterAnotherProgramsFailureIsNotReportedSaved)
{
    Save(*engine, 1);
    const QString log = QFileInfo(AcctFile()).canonicalFilePath() + QStringLiteral("-wal");
    bool counted = false;
    sqlitedb::RecordLogFiles(true);
    sqlitedb::OnLogSync([&](const std::string& path) {
        if (counted || QFileInfo(QString::fromStdString(path)).canonicalFilePath() != log) return;
        counted = true;
        sqlitedb::WriteQueue::CountLogFailure(AcctFile());   // as the other program's failed sync does
    });
    const QString outcome = Insert(*engine, 2);
    sqlitedb::OnLogSync({});
    sqlitedb::RecordLogFiles(false);
    EXPECT_TRUE(counted);
    EXPECT_TRUE(outcome.contains(QStringLiteral("无法确定是否已保存"))) << outcome.toStdString();
    for (int k = 3; k <= 4; ++k) {
        Save(*engine, k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write that followed the failure");
    }
}

// A power cut after the copy has synced the database and before the cut of the log is synced
// finds the log whole on disk: its frames, read again over the database, are the latest.
TEST_F(SqliteLogCopy, APowerCutBeforeTheCutOfTheLogIsSyncedFindsTheAccountSetWhole)
{
    const auto native = [this](const QString& sql) {
        try {
            DbResult r;
            engine->ExecuteNative(sql, r);
            return QStringLiteral("saved");
        } catch (const EOleException& e) {
            return e.Message().simplified();
        }
    };
    // Rows of about a kilobyte on many pages, all in the database file, the log cut; then saved
    // rows that split pages of the table, and a failed commit that empties most of it.
    ASSERT_EQ(native(QStringLiteral("alter table t add column pad text")), QStringLiteral("saved"));
    ASSERT_EQ(native(QStringLiteral("insert into t (k, pad) select 1000 + x, printf('%.1000d', x) from (with recursive "
                                    "c(x) as (select 1 union all select x + 1 from c where x < 300) select x from c)")),
              QStringLiteral("saved"));
    sqlite3* other = SqliteEngine::OpenFile(AcctFile(), 1000, false);
    int frames = -1;
    EXPECT_EQ(sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_TRUNCATE, &frames, nullptr), SQLITE_OK);
    sqlite3_close(other);
    ASSERT_EQ(frames, 0);
    for (int k = 1; k <= 6; ++k) Save(k, native(QStringLiteral("insert into t (k, pad) values (%1, printf('%.1000d', %1))").arg(k)));
    const QString failed = WithFailingLogSyncs(1, [&] { return native(QStringLiteral("delete from t where k >= 1000")); });
    EXPECT_TRUE(failed.contains(QStringLiteral("无法确定是否已保存"))) << failed.toStdString();
    // Started again: the sync of the cut log fails.
    engine.reset();
    engine = std::make_unique<SqliteEngine>(Folder(), 1);
    engine->UseDatabase(QStringLiteral("acct"));
    const QString log = QFileInfo(AcctFile()).canonicalFilePath() + QStringLiteral("-wal");
    bool cutFailed = false;
    sqlitedb::FailLogSyncs([&](const std::string& path) {
        const QFileInfo f(QString::fromStdString(path));
        return f.canonicalFilePath() == log && f.size() == 0 && !std::exchange(cutFailed, true);
    });
    const QString outcome = Insert(*engine, 7);
    sqlitedb::FailLogSyncs({});
    EXPECT_TRUE(cutFailed) << "the cut log was not synced";
    EXPECT_TRUE(outcome.contains(QStringLiteral("已停止向该数据库写入"))) << outcome.toStdString();
    ExpectEverySavedRowSurvivesAPowerCut("as the copy ends");
}
