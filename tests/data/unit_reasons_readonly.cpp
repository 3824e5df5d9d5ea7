// An account set whose file cannot be written, opened by a workstation's program of its own (a
// process of its own, which opens the file afresh, as a user whom the file's permissions refuse
// writing: SystemCalls.h). Each unit of work a clerk starts there (a receipt's save, an audit, a
// reversal) ends refused with the read-only file as its reason, named in Chinese, shows nothing
// while it runs, is told in one message, and changes nothing; reads go on.
#include "stock_fixture.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

using namespace stocktest;

namespace unit_reasons_readonly_test {

const char* const kReadOnlyClientVariable = "DPX_READONLY_FILE_CLIENT";

// The units a clerk starts on the bills 2 (saved, not posted) and 3 (posted).
struct ReadOnlyUnit {
    const char* what;
    UnitOutcome (*run)(TrmtDM& m);
};
const ReadOnlyUnit kReadOnlyUnits[] = {
    {"a receipt's save", [](TrmtDM& m) { return SaveHeadRemark(m, 2, QStringLiteral("改过")); }},
    {"an audit", [](TrmtDM& m) { return posting(m, PostIn, 2); }},
    {"a reversal", [](TrmtDM& m) { return posting(m, ReverseIn, 3); }},
};

class ReadOnlyFileUnits : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        inhead(2);
        for (int n = 0; n < 5; ++n)
            inline_(200 + n, 2, Cement, 4 + n, 12);
        inhead(3);
        for (int n = 0; n < 5; ++n)
            inline_(300 + n, 3, Timber, 2 + n, 25);
        ASSERT_TRUE(apply(PostIn, 3)) << messages.join(u'\n').toStdString();
        messages.clear();
    }
    void TearDown() override
    {
        ::chmod(QFile::encodeName(accountFile()).constData(), 0644);
        StockTest::TearDown();
    }
    QString accountFile() const { return QFileInfo(programDir() + QStringLiteral("/Database/acct_data.mdf")).canonicalFilePath(); }

    // Every table a unit above writes, as text.
    QStringList written()
    {
        QStringList out = state();
        for (const char* s : {"select fid,remark from ibmaster order by fid", "select count(*) from ibdetail",
                              "select id from idlist order by idname"})
            out << table(s);
        return out;
    }
};

} // namespace unit_reasons_readonly_test
using namespace unit_reasons_readonly_test;

// The other workstation's process (spec: the program folder): it opens files as a user does,
// runs each unit, tells its outcome as the forms do, and prints, for each unit, the outcome and
// the messages shown while it ran and when told.
TEST(ReadOnlyFileClient, Work)
{
    const bool client = !qEnvironmentVariable(kReadOnlyClientVariable).isEmpty();
    sqlitedb::testfs::OpenFilesAsAUser(client);
    runclient(kReadOnlyClientVariable, [](TrmtDM& m, const QStringList&, QStringList& told) {
        QJsonArray units;
        for (const ReadOnlyUnit& u : kReadOnlyUnits) {
            told.clear();
            const UnitOutcome outcome = u.run(m);
            QJsonObject unit{{QStringLiteral("what"), QString::fromUtf8(u.what)},
                             {QStringLiteral("refused"), outcome.kind == UnitOutcome::Refused},
                             {QStringLiteral("reason"), outcome.reason},
                             {QStringLiteral("byrule"), outcome.rulekind.has_value()},
                             {QStringLiteral("shownwhilerunning"), QJsonArray::fromStringList(told)},
                             {QStringLiteral("intransaction"), m.IntransAction()}};
            told.clear();
            outcome.tell(QStringLiteral("保存失败！"));
            unit.insert(QStringLiteral("told"), QJsonArray::fromStringList(told));
            units.append(unit);
        }
        return QString::fromUtf8(QJsonDocument(units).toJson(QJsonDocument::Compact));
    });
    sqlitedb::testfs::OpenFilesAsAUser(false);
}

TEST_F(ReadOnlyFileUnits, EveryUnitIsRefusedWithTheReadOnlyFileAsItsReason)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "a read-only server database is the server's matter";
    const QStringList before = written();
    ASSERT_EQ(::chmod(QFile::encodeName(accountFile()).constData(), 0444), 0);
    const QStringList outcomes = runclients(kReadOnlyClientVariable, "ReadOnlyFileClient.Work", {programDir()});
    ASSERT_EQ(::chmod(QFile::encodeName(accountFile()).constData(), 0644), 0);
    ASSERT_EQ(outcomes.size(), 1);
    const QJsonArray units = QJsonDocument::fromJson(outcomes.value(0).toUtf8()).array();
    ASSERT_EQ(units.size(), int(std::size(kReadOnlyUnits))) << outcomes.value(0).toStdString();
    const QString reason = EngineConditionText(EngineCondition::ReadOnlyFile, QDir::toNativeSeparators(accountFile()));
    for (const QJsonValue& v : units) {
        const QJsonObject unit = v.toObject();
        SCOPED_TRACE(unit.value(QStringLiteral("what")).toString().toStdString());
        EXPECT_TRUE(unit.value(QStringLiteral("refused")).toBool());
        EXPECT_EQ(unit.value(QStringLiteral("reason")).toString(), reason);
        EXPECT_FALSE(unit.value(QStringLiteral("byrule")).toBool());
        EXPECT_EQ(unit.value(QStringLiteral("shownwhilerunning")).toVariant().toStringList(), QStringList());
        EXPECT_FALSE(unit.value(QStringLiteral("intransaction")).toBool());
        EXPECT_EQ(unit.value(QStringLiteral("told")).toVariant().toStringList(), QStringList{QStringLiteral("保存失败！\n") + reason});
    }
    EXPECT_EQ(written(), before);
    // The file writable again: the units are done here.
    EXPECT_TRUE(SaveHeadRemark(*dm, 2, QStringLiteral("改过")).done()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(posting(*dm, PostIn, 2).done()) << messages.join(u'\n').toStdString();
}
