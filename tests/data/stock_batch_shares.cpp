// A price batch's money and its quantity stay one price, and returns give back what was taken:
// - an issue line on a batch is priced at the batch's own unit price (what is left of its money
//   over what is left of its quantity): a retyped price, or an amount its quantity does not carry
//   at that price, is refused at the save and at the audit, and the books stay as they were;
// - a line returned in parts (stock-out and receipt lines, in one, two and three parts, with an
//   amount equal to and different from quantity × unit price) gives back its share in each part
//   and what is left of it in the last: the parts add up to the line, the batch ends where it
//   began, and the stock and the ledger equal the bills; a part priced otherwise is refused;
// - a receipt return larger than what is left of its batch is refused at the save, in the words
//   of the audit.
#include "stock_fixture.h"

#include <numeric>

using namespace stocktest;

namespace stock_batch_shares_test {

// Rebar received: 10 t at 4120 (batch RK001, 41,200).
class BatchShares : public ReceivedStockTest {
protected:
    BatchShares() : ReceivedStockTest({{Rebar, 10, 4120}}) {}

    // A save of bill id as it is stored (its lines' remarks written again), through the save's
    // rules; whether it was saved.
    bool save(bool stockin, int id)
    {
        messages.clear();
        return dpxtest::shown(saveedited(*dm, stockin, id, [](TClientDataSet& lines) { remarklines(lines, QStringLiteral("复核")); })).done();
    }

    // A stock-out bill fid of one line drawing qty on batch rpid at unit price and amount.
    void issue(int fid, int rpid, double qty, double price, double amount)
    {
        outhead(fid);
        outline(fid * 10 + 1, fid, Rebar, qty, price, rpid);
        exec(QStringLiteral("update ebdetail set sprice=%1,rsprice=%1,dprice=%2,rdprice=%2 where fid=%3")
                 .arg(num(price), num(amount))
                 .arg(fid * 10 + 1));
    }

    // A number as a statement spells it, to the four decimals the tables keep.
    static QString num(double v) { return QString::number(v, 'f', 4); }

    // A return bill fid giving back qty of line `line` (stock-in: a receipt line) with the amounts
    // the return picker and the bill form give it, or with amount when one is given.
    void giveback(bool stockin, int fid, int line, double qty, std::optional<double> amount = {})
    {
        const std::array<double, 2> part = dm->returnedpart(stockin, line, 0, qty);
        const double settled = amount ? *amount : part[0];
        const double purchased = amount ? *amount : part[1];
        if (stockin) {
            inhead(fid);
            const QString price = table(QStringLiteral("select sprice,rsprice from ibdetail where fid=%1").arg(line));
            exec(QStringLiteral("insert into ibdetail (Fid,iid,pfid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,"
                                "dprice,remark) values (%1,%2,0,%3,%4,%5,%6,%7,%8,%9,%6,%10,'冲帐或退货')")
                     .arg(fid * 10 + 1)
                     .arg(fid)
                     .arg(line)
                     .arg(int(Rebar))
                     .arg(num(-qty), price.section(u'|', 0, 0), num(-settled), price.section(u'|', 1, 1), num(-purchased),
                          num(-settled)));
            returnbill(QStringLiteral("ibmaster"), fid, -qty);
            return;
        }
        outhead(fid);
        const QString drawn = table(QStringLiteral("select rpid,sprice from ebdetail where fid=%1").arg(line));
        exec(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                            "cfid,supid) values (%1,%2,%3,%4,%5,%6,%7,%8,%7,%9,'退库或冲帐',1,3,2)")
                 .arg(fid * 10 + 1)
                 .arg(fid)
                 .arg(drawn.section(u'|', 0, 0))
                 .arg(line)
                 .arg(int(Rebar))
                 .arg(num(-qty), drawn.section(u'|', 1, 1), num(-purchased), num(-settled)));
        returnbill(QStringLiteral("ebmaster"), fid, -qty);
    }

    // The stock of rebar equals the posted bills, and the ledger's last balance equals the stock.
    void booksequalbills()
    {
        const QString bills = table(
            "select coalesce((select sum(d.qty) from ibdetail d inner join ibmaster h on d.iid=h.fid where h.brecorded=1),0)"
            "-coalesce((select sum(d.qty) from ebdetail d inner join ebmaster h on d.eid=h.fid where h.brecorded=1),0),"
            "coalesce((select sum(d.dprice) from ibdetail d inner join ibmaster h on d.iid=h.fid where h.brecorded=1),0)"
            "-coalesce((select sum(d.dprice) from ebdetail d inner join ebmaster h on d.eid=h.fid where h.brecorded=1),0)");
        const QString stock = table("select qty,cost from msrglist where mid=1");
        EXPECT_EQ(stock, bills);
        EXPECT_EQ(table("select srgqty,srgcost from imexsrglist where fid=(select max(fid) from imexsrglist where mid=1)"),
                  stock);
        EXPECT_EQ(table(kLedgerChain), QString());
        // The batches together hold the stock.
        EXPECT_EQ(table("select sum(qty),sum(dprice) from mrplist where mid=1"), stock);
    }
};

QString batchpricerefusal(const QString& fault, const char* step)
{
    return QStringLiteral("第1行材料“螺纹钢”") + fault
           + QStringLiteral("：按批次计价的材料出库单价就是价格批次的单价，出库取走该批次相应份额的金额；"
                            "材料的价格只能通过入库单或退库单改变，")
           + QString::fromUtf8(step);
}

} // namespace stock_batch_shares_test
using namespace stock_batch_shares_test;

TEST_F(BatchShares, AnIssueOnABatchTakesTheBatchsPriceAtSaveAndAtAudit)
{
    struct Case {
        const char* what;
        double qty, price, amount;
        const char* fault;   // null: saved and posted
    };
    const Case cases[] = {
        {"the batch's price", 4, 4120, 16480, nullptr},
        {"a retyped price", 4, 5000, 20000, "的单价(5000)不是价格批次“RK001”的单价(4120，即尚余金额41200÷尚余数量10)"},
        {"a price a little off", 4, 4120.01, 16480.04, "的单价(4120.01)不是价格批次“RK001”的单价(4120，即尚余金额41200÷尚余数量10)"},
        {"an amount the quantity does not carry", 4, 4120, 20000, "的复价(20000)不是数量(4)乘以价格批次“RK001”的单价(4120)"},
        {"the whole batch at a retyped price", 10, 5000, 41200, "的单价(5000)不是价格批次“RK001”的单价(4120，即尚余金额41200÷尚余数量10)"},
    };
    int fid = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++fid;
        issue(fid, batch, c.qty, c.price, c.amount);
        const QStringList before = state();
        EXPECT_EQ(save(false, fid), c.fault == nullptr);
        EXPECT_EQ(messages, c.fault ? QStringList{batchpricerefusal(QString::fromUtf8(c.fault), "票据不能保存！")} : QStringList());
        if (c.fault) {
            EXPECT_EQ(state(), before);
        }
        messages.clear();
        EXPECT_EQ(apply(PostOut, fid), c.fault == nullptr);
        if (c.fault) {
            EXPECT_EQ(messages.value(0), batchpricerefusal(QString::fromUtf8(c.fault), "票据不能记帐！"));
            EXPECT_EQ(state(), before);
            exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
            continue;
        }
        // The batch keeps its price: 6 t at 4120.
        EXPECT_EQ(table(QStringLiteral("select qty,dprice,sprice from mrplist where fid=%1").arg(batch)), QStringLiteral("6|24720|4120"));
        ASSERT_TRUE(apply(ReverseOut, fid));
        exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
        exec("update mrplist set block=0");
    }
}

TEST_F(BatchShares, ALineReturnedInPartsGivesBackExactlyWhatItTook)
{
    // A batch of 3 t holding 1000 (its price 333.33…, stored as 333.33), beside the first receipt's.
    inhead(2);
    inline_(21, 2, Rebar, 3, 333.33);
    exec("update ibdetail set dprice=1000,rdprice=2000,amount=1000 where fid=21");
    ASSERT_TRUE(apply(PostIn, 2)) << messages.join(u'\n').toStdString();
    const int odd = table("select fid from mrplist where iid=21").toInt();
    struct Case {
        const char* what;
        bool stockin;
        double qty, amount;   // the line returned
        std::vector<double> parts;
    };
    const Case cases[] = {
        {"issue of 4 t at 4120, amount = qty x price, at once", false, 4, 16480, {4}},
        {"issue of 4 t at 4120, in two parts", false, 4, 16480, {1, 3}},
        {"issue of 4 t at 4120, in three parts", false, 4, 16480, {1, 1, 2}},
        {"whole issue of 3 t holding 1000 (amount != qty x price), at once", false, 3, 1000, {3}},
        {"whole issue of 3 t holding 1000, in two parts", false, 3, 1000, {1, 2}},
        {"whole issue of 3 t holding 1000, in three parts", false, 3, 1000, {1, 1, 1}},
        {"receipt of 3 t at 333.33 holding 1000 (amount != qty x price), at once", true, 3, 1000, {3}},
        {"receipt of 3 t at 333.33 holding 1000, in two parts", true, 3, 1000, {2, 1}},
        {"receipt of 3 t at 333.33 holding 1000, in three parts", true, 3, 1000, {1, 1, 1}},
        {"receipt of 6 t at 7 (amount = qty x price), in three parts", true, 6, 42, {1, 2, 3}},
    };
    const char* const held = "select fid,qty,dprice,rdprice from mrplist order by fid";
    int fid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString batches = table(held);
        const QString stock = table("select mid,qty,cost from msrglist order by mid");
        // The line returned, posted.
        const int bill = ++fid;
        if (c.stockin) {
            inhead(bill);
            inline_(bill * 10 + 1, bill, Rebar, c.qty, c.amount / c.qty > 300 ? 333.33 : c.amount / c.qty);
            exec(QStringLiteral("update ibdetail set dprice=%1,rdprice=%2,amount=%1 where fid=%3")
                     .arg(num(c.amount), num(2 * c.amount))
                     .arg(bill * 10 + 1));
        } else {
            const bool whole = c.amount == 1000;
            issue(bill, whole ? odd : batch, c.qty, whole ? 333.33 : 4120, c.amount);
        }
        ASSERT_TRUE(save(c.stockin, bill)) << messages.join(u'\n').toStdString();
        ASSERT_TRUE(apply(c.stockin ? PostIn : PostOut, bill)) << messages.join(u'\n').toStdString();
        const QString batchrow = c.stockin ? QStringLiteral("select qty,dprice,rdprice from mrplist where iid=%1").arg(bill * 10 + 1)
                                           : QStringLiteral("select qty,dprice,rdprice from mrplist where fid=(select rpid from "
                                                            "ebdetail where fid=%1)")
                                                 .arg(bill * 10 + 1);
        std::vector<int> returns;
        for (double part : c.parts) {
            returns.push_back(++fid);
            giveback(c.stockin, fid, bill * 10 + 1, part);
            ASSERT_TRUE(save(c.stockin, fid)) << messages.join(u'\n').toStdString();
            ASSERT_TRUE(apply(c.stockin ? PostIn : PostOut, fid)) << messages.join(u'\n').toStdString();
        }
        // The parts add up to the line, in both currencies.
        const QString table_ = c.stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
        const QString named = c.stockin ? QStringLiteral("idid") : QStringLiteral("edid");
        EXPECT_EQ(table(QStringLiteral("select -sum(qty),-sum(dprice),-sum(rdprice) from %1 where %2=%3")
                            .arg(table_, named)
                            .arg(bill * 10 + 1)),
                  table(QStringLiteral("select qty,dprice,rdprice from %1 where fid=%2").arg(table_).arg(bill * 10 + 1)));
        booksequalbills();
        if (c.stockin)
            // The receipt's batch is empty again, its money with it.
            EXPECT_EQ(table(batchrow), QStringLiteral("0|0|0"));
        else
            // The batch holds what it held before the issue, and the stock with it.
            EXPECT_EQ(table(held), batches);
        // Every bill taken back: the books are where the case began.
        for (auto r = returns.rbegin(); r != returns.rend(); ++r)
            ASSERT_TRUE(apply(c.stockin ? ReverseIn : ReverseOut, *r)) << messages.join(u'\n').toStdString();
        ASSERT_TRUE(apply(c.stockin ? ReverseIn : ReverseOut, bill)) << messages.join(u'\n').toStdString();
        EXPECT_EQ(table("select mid,qty,cost from msrglist order by mid"), stock);
        returns.push_back(bill);
        for (int r : returns)
            exec(QStringLiteral("delete from %1 where %2=%3")
                     .arg(table_, c.stockin ? QStringLiteral("iid") : QStringLiteral("eid"))
                     .arg(r));
        exec("update mrplist set block=0");
    }
}

TEST_F(BatchShares, AReturnPartPricedOtherwiseIsRefusedAtSaveAndAtAudit)
{
    // The whole issue of 6 t holding 21,200 (its price 3533.33), returned in two parts.
    exec(QStringLiteral("update mrplist set qty=6,dprice=21200,rdprice=21200 where fid=%1").arg(batch));
    exec("update msrglist set qty=6,cost=21200 where mid=1");
    issue(21, batch, 6, 3533.33, 21200);
    ASSERT_TRUE(save(false, 21)) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(apply(PostOut, 21)) << messages.join(u'\n').toStdString();
    struct Case {
        const char* what;
        double qty;
        std::optional<double> amount;   // none: as the form gives it
        const char* refused;            // after "第1行材料“螺纹钢”：", before the step
    };
    const Case cases[] = {
        {"1 t at the unit price that was shown", 1, 4120,
         "退回原单行数量(6)中的(1)，复价应为原单行复价(21200)的相应份额(-3533.33)，本行却是(-4120)：退回的按原单行的金额分摊，"},
        {"1 t at its share", 1, {}, nullptr},
        {"the other 5 t short of what is left", 5, 17666.66,
         "退回原单行余下的数量(5)，复价应为原单行尚未退回的金额(-17666.67)，本行却是(-17666.66)：分次退回的各行合计要等于原单行，"},
        {"the other 5 t at what is left", 5, {}, nullptr},
    };
    int fid = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        giveback(false, ++fid, 211, c.qty, c.amount);
        const QStringList before = state();
        EXPECT_EQ(save(false, fid), c.refused == nullptr);
        const QString told = c.refused ? QStringLiteral("第1行材料“螺纹钢”：") + QString::fromUtf8(c.refused) : QString();
        EXPECT_EQ(messages, c.refused ? QStringList{told + QStringLiteral("票据不能保存！")} : QStringList());
        messages.clear();
        EXPECT_EQ(apply(PostOut, fid), c.refused == nullptr);
        if (c.refused) {
            EXPECT_EQ(messages.value(0), told + QStringLiteral("票据不能记帐！"));
            EXPECT_EQ(state(), before);
            exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
        }
    }
    // The batch holds its 6 t and 21,200 again, the department nothing.
    EXPECT_EQ(table(QStringLiteral("select qty,dprice from mrplist where fid=%1").arg(batch)), QStringLiteral("6|21200"));
    EXPECT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("6|21200"));
}

TEST_F(BatchShares, AReceiptReturnLargerThanItsBatchIsRefusedAtTheSaveAsAtTheAudit)
{
    // Of the 10 t received, 8 t issued: the batch holds 2 t.
    issue(21, batch, 8, 4120, 32960);
    ASSERT_TRUE(save(false, 21)) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(apply(PostOut, 21)) << messages.join(u'\n').toStdString();
    giveback(true, 31, 11, 5);
    const QStringList before = state();
    EXPECT_FALSE(save(true, 31));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料“螺纹钢”价格批次“RK001”的库存量(2)不足本单冲减量(5)，票据不能保存！")});
    messages.clear();
    EXPECT_FALSE(apply(PostIn, 31));
    EXPECT_EQ(messages.value(0), QStringLiteral("材料“螺纹钢”价格批次“RK001”的库存量(2)不足本单冲减量(5)，票据不能记帐！"));
    EXPECT_EQ(state(), before);
    // What the batch holds goes back.
    exec("delete from ibdetail where iid=31");
    giveback(true, 32, 11, 2);
    EXPECT_TRUE(save(true, 32)) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(apply(PostIn, 32)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("select qty,dprice from mrplist where fid=%1").arg(batch)), QStringLiteral("0|0"));
    booksequalbills();
}
