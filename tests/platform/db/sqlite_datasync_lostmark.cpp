// A failed sync of a database file is counted in the write queue's page for every program on the
// account set. Another program, open at the time or started afterwards, writes nothing while
// readers keep the log from being copied in whole again; once they have gone it copies the whole
// log in before it writes, so that the log never starts again over the only copy of the pages the
// failed sync may have lost. When that page is lost as well (the queue file removed, or its page
// overwritten), the other program cannot tell whether a failure was counted: the database may
// lack pages that the log counts as copied, and it does the same. With several writers, readers
// and other clients' copies, every commit reported saved survives a power cut at every step, and
// the account set is whole (SyncedBytes.h).
#include "sqlite_datasync_support.h"
#include <QFileInfo>
#include <iostream>
#include <memory>
#include <ostream>
#include <sqlite3.h>
#include <string>

using datasync::SqliteDataSync;
using logcopy::Loss;
using sqlitedb::SqliteEngine;

namespace sqlite_datasync_lostmark_test {

// The refusal of a write before the log has been copied in whole, and its reason here: not a
// failure the program saw, but the lost record of the failures.
const QString kMustCopyFirst = QStringLiteral("必须先把日志完整并入数据库文件");
const QString kRecordLost = QStringLiteral("acct_data.mdf-queue”丢失或损坏，无法确定日志都已写入磁盘");
// ... and where the page counted the failure.
const QString kFailureCounted = QStringLiteral("数据库“acct”的日志曾经未能写入磁盘");

struct LostMarkCase {
    const char* name;
    bool openBefore;   // the other program had the set open (and had written) before the failure
    Loss loss;
};

void PrintTo(const LostMarkCase& c, std::ostream* os) { *os << c.name; }

class SqliteDataSyncLostMark : public SqliteDataSync, public ::testing::WithParamInterface<LostMarkCase> {
protected:
    // A write of the other program: refused before the log has been copied in whole, or saved.
    void OtherWrites(logcopy::Program& other, int k, bool refused)
    {
        const QString outcome = other.Insert(k);
        if (refused) {
            const bool lost = GetParam().loss != Loss::None;
            EXPECT_TRUE(outcome.contains(kMustCopyFirst)) << "row " << k << ": " << outcome.toStdString();
            EXPECT_TRUE(outcome.contains(lost ? kRecordLost : kFailureCounted)) << "row " << k << ": " << outcome.toStdString();
            if (lost) { EXPECT_FALSE(outcome.contains(QStringLiteral("日志曾经未能写入磁盘"))) << "row " << k; }
        } else {
            EXPECT_EQ(outcome, QStringLiteral("saved")) << "row " << k;
        }
        if (outcome == QLatin1String("saved")) m_saved.insert(k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write of the other program");
    }
    // A copy of the log into the database by the other program.
    void OtherCopies(logcopy::Program& other)
    {
        EXPECT_EQ(other.Ask("copy"), QStringLiteral("copied"));
        ExpectEverySavedRowSurvivesAPowerCut("after a copy of the other program");
    }
};

} // namespace sqlite_datasync_lostmark_test
using namespace sqlite_datasync_lostmark_test;

// Runs only as the other program of the tests below: a row of about a kilobyte for each number
// it reads (the outcome, as logcopy::Insert gives it), a passive copy of the log for "copy".
TEST(SqliteDataSyncLostMarkProgram, Run)
{
    const QString folder = qEnvironmentVariable(logcopy::kFolderEnv);
    if (folder.isEmpty()) GTEST_SKIP() << "runs as a child of SqliteDataSyncLostMark";
    sqlitedb::RecordSyncedBytes(QFile::encodeName(qEnvironmentVariable(logcopy::kImagesEnv)).toStdString());
    SqliteEngine engine(folder, 1);
    engine.UseDatabase(QStringLiteral("acct"));
    sqlite3* copier = SqliteEngine::OpenFile(folder + QStringLiteral("/acct_data.mdf"), 1000, false);
    std::cout << "> open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "copy") {
            const int rc = datasync::CopyFrames(copier);
            std::cout << "> " << (rc == SQLITE_OK ? std::string("copied") : "code " + std::to_string(rc)) << std::endl;
            continue;
        }
        std::cout << "> " << logcopy::Native(engine, datasync::PaddedRow(std::stoi(line))).toStdString() << std::endl;
    }
    sqlite3_close(copier);
}

TEST_P(SqliteDataSyncLostMark, NoWriteBeforeTheWholeLogIsCopiedInAgain)
{
    const LostMarkCase& c = GetParam();
    SqliteEngine second(Folder(), 1);
    second.UseDatabase(QStringLiteral("acct"));
    std::unique_ptr<logcopy::Program> other;
    int k = 0;
    const auto startOther = [&] {
        other = std::make_unique<logcopy::Program>(Folder(), Images(), "SqliteDataSyncLostMarkProgram.Run");
        ASSERT_TRUE(other->Opened());
    };
    if (c.openBefore) {
        startOther();
        OtherWrites(*other, ++k, false);
    }
    auto reader = FailADatabaseSyncBehindReaders(second, k);
    ASSERT_FALSE(HasFailure());
    ExpectEverySavedRowSurvivesAPowerCut("after the failed sync");

    // The page that counted the failure is lost, or kept; the other program, open or started
    // now, is refused while the reader keeps the log from being copied in, however often it tries.
    logcopy::LoseTheQueuePage(AcctFile(), c.loss);
    ExpectEverySavedRowSurvivesAPowerCut("after the page was lost");
    if (!other) startOther();
    for (int i = 0; i < 2; ++i) {
        OtherWrites(*other, ++k, true);
        OtherCopies(*other);
    }
    reader.reset();
    ExpectEverySavedRowSurvivesAPowerCut("after the reader ended");
    // Then it copies the log in and writes, other copies follow, the log starts again, and the
    // writers of this program write as well.
    for (int i = 0; i < 4; ++i) {
        OtherWrites(*other, ++k, false);
        OtherCopies(*other);
    }
    for (int i = 0; i < 4; ++i) {
        SaveRow(i % 2 ? second : *engine, ++k);
        ExpectEverySavedRowSurvivesAPowerCut("after a write of this program");
        OtherWrites(*other, ++k, false);
        OtherCopies(*other);
    }
    other.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Losses, SqliteDataSyncLostMark,
    ::testing::Values(LostMarkCase{"OpenWhileTheFailureWasCounted", true, Loss::None},
                      LostMarkCase{"StartedAfterTheQueueFileWasRemoved", false, Loss::Removed},
                      LostMarkCase{"StartedAfterThePageWasOverwrittenWithZeros", false, Loss::Zeros},
                      LostMarkCase{"OpenWhileThePageWasOverwrittenWithGarbage", true, Loss::Garbage},
                      LostMarkCase{"OpenWhileTheQueueFileWasRemoved", true, Loss::Removed}),
    [](const ::testing::TestParamInfo<LostMarkCase>& info) { return std::string(info.param.name); });
