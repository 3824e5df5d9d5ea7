// No audit or reversal leaves the books below zero: a posting that would leave a material's
// stock, or a price batch, below zero (or a batch above what it received) is refused before it
// writes anything, with the material, what there is and what the bill takes; two workstations
// auditing at once end as one after the other would.
#include "stock_scenarios.h"

using namespace stocktest;

namespace stock_cover_test {

const char* const kCoverClientVariable = "DPX_COVER_CLIENT";

// A refused posting: the bills as saved, the postings before it (each must go through), then the
// posting that must be refused with its message and leave every table as it was.
struct Refusal {
    const char* name;
    std::vector<Bill> bills;
    std::vector<const char*> seed;   // statements after the bills are saved
    std::vector<std::pair<Op, int>> before;
    std::pair<Op, int> refused;
    const char* message;
};

// Batches are numbered as the postings make them: the receipt of bill 1 makes batch 1.
const Refusal kRefusals[] = {
    {"ReceiptReturnAfterTheReceiptWasIssued",
     {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 10, 5, 1}}}, {true, 3, {{31, Rebar, -3, 5, 11}}}},
     {},
     {{PostIn, 1}, {PostOut, 2}},
     {PostIn, 3},
     "材料“螺纹钢”价格批次“RK001”的库存量(0)不足本单冲减量(3)，票据不能记帐！"},
    {"BatchPricedIssueWithoutABatch",
     {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 4, 5}}}},
     {},
     {{PostIn, 1}},
     {PostOut, 2},
     "材料“螺纹钢”的明细行没有选择价格批次，本单出库量(4)无从扣减，票据不能记帐！"},
    {"PlannedPriceIssueWithoutABatch",
     {{true, 1, {{11, Timber, 10, 25}}}, {false, 2, {{21, Timber, 4, 25}}}},
     {},
     {{PostIn, 1}},
     {PostOut, 2},
     "材料“方木”的明细行没有选择价格批次，本单出库量(4)无从扣减，票据不能记帐！"},
    // A temporary return makes a batch of its own, which a later issue draws on.
    {"TemporaryReturnReversedAfterItsBatchWasIssued",
     {{false, 2, {{21, Rebar, -5, 5}}}, {false, 3, {{31, Rebar, 5, 5, 1}}}},
     {"update ebmaster set breb=1 where fid=2"},
     {{PostOut, 2}, {PostOut, 3}},
     {ReverseOut, 2},
     "材料“螺纹钢”价格批次“CK002”的库存量(0)不足本单出库量(5)，票据不能反记帐！"},
    {"IssueReturnAboveWhatTheBatchReceived",
     {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 4, 5, 1}}}, {false, 3, {{31, Rebar, -5, 5, 1}}}},
     {"update ebmaster set breverse=1 where fid=3"},
     {{PostIn, 1}, {PostOut, 2}},
     {PostOut, 3},
     "材料“螺纹钢”价格批次“RK001”的库存量(6)加本单退回量(5)超过其入库量(10)，票据不能记帐！"},
    {"MovingAverageIssueAboveTheStock",
     {{true, 1, {{11, Cement, 5, 10}}}, {false, 2, {{21, Cement, 10, 10}}}},
     {},
     {{PostIn, 1}},
     {PostOut, 2},
     "材料“水泥”的库存量(5)不足本单出库量(10)，票据不能记帐！"},
    // Two lines of one bill count together.
    {"MovingAverageLinesTogetherAboveTheStock",
     {{true, 1, {{11, Cement, 5, 10}}}, {false, 2, {{21, Cement, 3, 10}, {22, Cement, 3, 10}}}},
     {},
     {{PostIn, 1}},
     {PostOut, 2},
     "材料“水泥”的库存量(5)不足本单出库量(6)，票据不能记帐！"},
    {"MovingAverageReceiptReversedAfterItWasIssued",
     {{true, 1, {{11, Cement, 30, 10}}}, {false, 2, {{21, Cement, 25, 10}}}},
     {},
     {{PostIn, 1}, {PostOut, 2}},
     {ReverseIn, 1},
     "材料“水泥”的库存量(5)不足本单冲减量(30)，票据不能反记帐！"},
    {"IssueReversalWhoseReturnWasIssuedAgain",
     {{true, 1, {{11, Cement, 10, 10}}}, {false, 2, {{21, Cement, -4, 10}}}, {false, 3, {{31, Cement, 14, 10}}}},
     {},
     {{PostIn, 1}, {PostOut, 2}, {PostOut, 3}},
     {ReverseOut, 2},
     "材料“水泥”的库存量(0)不足本单出库量(4)，票据不能反记帐！"},
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class StockRefusal : public StockTest, public ::testing::WithParamInterface<Refusal> {};

} // namespace stock_cover_test
using namespace stock_cover_test;

TEST_P(StockRefusal, IsRefusedBeforeAnythingIsWritten)
{
    const Refusal& c = GetParam();
    savebills(*this, c.bills);
    for (const char* s : c.seed)
        exec(s);
    for (const auto& [op, fid] : c.before)
        ASSERT_TRUE(apply(op, fid)) << fid << " " << messages.join(u'\n').toStdString();
    const QStringList before = state();
    messages.clear();
    EXPECT_FALSE(apply(c.refused.first, c.refused.second));
    EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(state(), before);
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_EQ(table("select count(*) from msrglist where qty<0"), QStringLiteral("0"));
    EXPECT_EQ(table("select count(*) from mrplist where qty<0"), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Postings, StockRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The reversal of a receipt whose batch has been issued since: nothing of it can come back.
TEST_F(StockTest, ReversalOfAnIssuedReceiptIsRefusedWhole)
{
    savebills(*this, {{true, 1, {{11, Rebar, 30, 5}}}, {false, 2, {{21, Rebar, 20, 5, 1}}}});
    ASSERT_TRUE(apply(PostIn, 1));
    ASSERT_TRUE(apply(PostOut, 2));
    const QStringList before = state();
    messages.clear();
    EXPECT_FALSE(apply(ReverseIn, 1));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料“螺纹钢”价格批次“RK001”的库存量(10)不足本单冲减量(30)，票据不能反记帐！")});
    EXPECT_EQ(state(), before);
    EXPECT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("10|50"));
    EXPECT_EQ(table("select qty,orgqty from mrplist where fid=1"), QStringLiteral("10|30"));
    EXPECT_EQ(table("select brecorded from ibmaster where fid=1"), QStringLiteral("1"));
    // Once the issue is reversed, so can the receipt be.
    ASSERT_TRUE(apply(ReverseOut, 2));
    EXPECT_TRUE(apply(ReverseIn, 1));
    EXPECT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("0|0"));
}

// One client's process: audits its own stock-out bill (spec: the program folder, the bill).
TEST(CoverClient, Work)
{
    runclient(kCoverClientVariable, [](TrmtDM& m, const QStringList& spec, QStringList& told) {
        if (audit(m, PostOut, spec.value(1).toInt()))
            return QStringLiteral("posted");
        return QStringLiteral("refused:") + told.join(u'|');
    });
}

// Two workstations, each with a bill that fits the stock when it was written, audit them at
// once: one goes through, the other is refused, as if one came after the other.
TEST_F(StockTest, TwoWorkstationsIssuingAnAveragedStockEachGetTheirTurn)
{
    savebills(*this, {{true, 1, {{11, Cement, 30, 145.8}}}, {false, 2, {{21, Cement, 20, 145.8}}}, {false, 3, {{31, Cement, 20, 145.8}}}});
    ASSERT_TRUE(apply(PostIn, 1));
    dm.reset();

    const QStringList outcomes =
        runclients(kCoverClientVariable, "CoverClient.Work", {programDir() + QStringLiteral(";2"), programDir() + QStringLiteral(";3")});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_EQ(outcomes.count(QStringLiteral("posted")), 1) << outcomes.join(u'\n').toStdString();
    const QString refusal = outcomes[0] == QLatin1String("posted") ? outcomes[1] : outcomes[0];
    EXPECT_EQ(refusal, QStringLiteral("refused:材料“水泥”的库存量(10)不足本单出库量(20)，票据不能记帐！"));
    EXPECT_EQ(table("select qty,cost from msrglist where mid=2"), QStringLiteral("10|1458"));
    EXPECT_EQ(table("select count(*) from ebmaster where brecorded=1"), QStringLiteral("1"));
    EXPECT_EQ(table(kLedgerChain), QString());
}
