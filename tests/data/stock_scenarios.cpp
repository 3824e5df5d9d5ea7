// Auditing and un-auditing bills, scenario by scenario (stock_scenarios.h): the bills are saved
// as the forms save them, posted and reversed through the data module, and after each step every
// table the step touches is compared with the expected rows.
#include "stock_scenarios.h"

using namespace stocktest;

namespace stock_scenarios_test {

class StockScenario : public StockTest, public ::testing::WithParamInterface<Scenario> {};

} // namespace stock_scenarios_test
using namespace stock_scenarios_test;

TEST_P(StockScenario, TablesAfterEachStep)
{
    play(*this, GetParam(), [this](const Step& st, const std::string& where, bool ok) {
        EXPECT_EQ(ok, st.ok) << where << " " << messages.join(u'\n').toStdString();
        if (st.message) {
            EXPECT_EQ(messages.value(messages.size() - 1), QString::fromUtf8(st.message)) << where;
        } else if (st.ok) {
            EXPECT_EQ(messages, QStringList()) << where;
        }
        EXPECT_FALSE(dm->IntransAction()) << where;
        for (const Check& c : st.checks)
            EXPECT_EQ(table(c.sql), QString::fromUtf8(c.expect)) << where << ": " << c.sql;
    });
}

INSTANTIATE_TEST_SUITE_P(Bills, StockScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The primitives' own statements where their texts matter, and the ones that no posting uses.
TEST_F(StockTest, PrimitivesOnTheirOwn)
{
    QStringList sqls;
    dm->OnSQL = [&sqls](const QString& s) { sqls << s; };
    // Taking stock out of a material without a stock row changes nothing and succeeds.
    EXPECT_TRUE(dm->exaddstorage(Rebar, 5, 25));
    EXPECT_EQ(table(STOCK), QString());
    // The department step writes its cost value directly followed by the condition.
    exec("insert into cyldptlist (dptid,mid,qty,cost) values (2,4,5,150)");
    EXPECT_TRUE(dm->excycledptlist(2, Formwork, 3, 90));
    EXPECT_TRUE(sqls.contains(QStringLiteral("update cyldptlist set qty= 8,cost=240where dptid=2 and mid=4")));
    EXPECT_EQ(table(CYLDPT), QStringLiteral("2|4|8|240"));
    EXPECT_TRUE(dm->updateplanprice(Timber, 7.5));
    EXPECT_TRUE(sqls.contains(QStringLiteral("update mpplist set pprice=7.5where mid=3")));
    // Statements naming columns the tables do not have fail.
    EXPECT_FALSE(dm->redelimexsrglist(1));
    EXPECT_FALSE(dm->updatepricelist(1, QStringLiteral("X"), TDateTime(45000), 1, 1, 1, QStringLiteral("c"), QString()));
    // Opening-stock primitives, as the import calls them.
    EXPECT_TRUE(dm->addnewstorage(Timber, 4, 80));
    EXPECT_TRUE(dm->readdstorage(Timber, 1, 20));
    EXPECT_TRUE(dm->addnewcycledatabase(Formwork, 10, 300));
    EXPECT_EQ(table(STOCK), QStringLiteral("3|5|100"));
    EXPECT_EQ(table(CYL), QStringLiteral("4|10|300|10|300|0|0"));
    EXPECT_TRUE(dm->addpricelist(0, Timber, QStringLiteral("QC"), TDateTime(45000), 0, 0, 4, 20, 80, 20, 80, 1, 3, 2, QString()));
    EXPECT_TRUE(dm->delpricelistbyiid(0));
    EXPECT_EQ(table(BATCH), QString());
}
