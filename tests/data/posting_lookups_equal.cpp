// What a posting keeps of the rows it reads (PostingLookups) answers each lookup as the
// database would: the stock scenarios and the random sequences, played once with the lookups
// and once without them on two fresh account sets, leave every table of the account set with
// the same rows.
#include "stock_scenarios.h"
#include "posting_lookups_switch.h"
#include "stock_sequence.h"

using namespace stocktest;

namespace posting_lookups_equal_test {

class PostingLookupsEqual : public StockSequence {
protected:
    // Every table of the account set, by name: its name, then its rows in order.
    QStringList everything()
    {
        QStringList out;
        const QStringList names =
            table("select name from sysobjects where type='U' order by name").split(u'\n', Qt::SkipEmptyParts);
        EXPECT_FALSE(names.isEmpty());
        for (const QString& name : names) {
            QStringList rowsof = table(QStringLiteral("select * from ") + name).split(u'\n', Qt::SkipEmptyParts);
            // The close numbers the rows it carries over in the order the engine reads the
            // stock and turnover rows, which a server keeps as its writes left them: those are
            // compared without their number.
            if (name.compare(QLatin1String("premsrglist"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("precyldb"), Qt::CaseInsensitive) == 0)
                for (QString& row : rowsof)
                    row = row.section(u'|', 1);
            rowsof.sort();
            out << name + QStringLiteral(":\n") + rowsof.join(u'\n');
        }
        return out;
    }

    // Runs work on the test's account set with the lookups, then on a second fresh one (the
    // same master data, a new data module) without them, and compares their tables.
    void compare(const std::function<void()>& work)
    {
        work();
        if (HasFatalFailure())
            return;
        const QStringList with = everything();
        ASSERT_EQ(newAccountSet(QStringLiteral("plain")), QString());
        exec(QStringLiteral("Use plain"));
        dm.reset();
        dm = std::make_unique<TrmtDM>();
        ASSERT_TRUE(dbconnected);
        login(*dm, QStringLiteral("plain"));
        const dpxtest::KeepPostingLookups plain(false);
        for (const char* s : kMasterData)
            exec(s);
        work();
        if (HasFatalFailure())
            return;
        const QStringList without = everything();
        ASSERT_EQ(with.size(), without.size());
        for (qsizetype i = 0; i < with.size(); ++i)
            EXPECT_EQ(with[i], without[i]);
    }
};

} // namespace posting_lookups_equal_test
using namespace posting_lookups_equal_test;

class PostingLookupsScenario : public PostingLookupsEqual, public ::testing::WithParamInterface<Scenario> {};

TEST_P(PostingLookupsScenario, SameTables)
{
    compare([this] { play(*this, GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(Bills, PostingLookupsScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

class PostingLookupsSequence : public PostingLookupsEqual, public ::testing::WithParamInterface<unsigned> {};

TEST_P(PostingLookupsSequence, SameTables)
{
    compare([this] { run(GetParam(), kSequenceOperations); });
}

INSTANTIATE_TEST_SUITE_P(Seeds, PostingLookupsSequence, ::testing::ValuesIn(kSequenceSeeds));
