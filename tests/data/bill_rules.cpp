// What a bill's save and audit refuse about its prices and its period, on both kinds of bill and
// their returns: a unit price below 0, an amount whose sign is not its quantity's, a stock-in
// amount that is not its quantity times its unit price, and a bill of a closed period, also one
// closed by another workstation after this one logged in.
#include "stock_fixture.h"

#include "platform/rtl/DateTime.h"

using namespace stocktest;

namespace bill_rules_test {

// 10 t of rebar in one batch, for issues and returns to draw on.
class BillRules : public ReceivedStockTest {
protected:
    BillRules() : ReceivedStockTest({{Rebar, 10, 5}}) {}

    // The rows of a bill as the bill form's save writes them, then the save's check, in one
    // transaction that a refusal rolls back. Whether it was saved.
    bool save(const QStringList& rows, bool stockin, int bill)
    {
        dm->BeginTrans();
        bool ok = true;
        for (const QString& sql : rows)
            ok = ok && dm->execsql(sql);
        ok = ok && dpxtest::inside(*dm).billrulesheld(stockin, bill);
        if (ok)
            dm->CommitTrans();
        else
            dm->RollbackTrans();
        return ok;
    }

    // Heads: kind "breverse" or "breb" marks a return bill of that kind.
    static QString inheadrow(int fid, const char* date = "2024-03-05", int pid = 0, bool breverse = false)
    {
        return QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,ckid,lister,assessor,brecorded,"
                              "breverse) values (%1,%2,1,'RK%1','%3',3,2,0,'王五','',0,%4)")
            .arg(fid)
            .arg(pid)
            .arg(QString::fromLatin1(date))
            .arg(breverse ? 1 : 0);
    }
    static QString outheadrow(int fid, const char* kind = "", const char* date = "2024-03-06", int pid = 0)
    {
        const QString k = QString::fromLatin1(kind);
        return QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,rcid,lister,assessor,brecorded,"
                              "breverse,bcylm,breb) values (%1,%2,'%3',2,2,'CK%1',0,'王五','',0,%4,0,%5)")
            .arg(fid)
            .arg(pid)
            .arg(QString::fromLatin1(date))
            .arg(k == u"breverse" ? 1 : 0)
            .arg(k == u"breb" ? 1 : 0);
    }
    // Lines of rebar with both price pairs as given.
    struct Priced {
        double qty, sprice, dprice, rsprice, rdprice;
    };
    static Priced pair(double qty, double sprice, double dprice) { return {qty, sprice, dprice, sprice, dprice}; }
    // The four decimals the tables keep.
    static QString text(double v) { return QString::number(v, 'f', 4); }
    static QString inlinerow(int fid, int iid, const Priced& p, int idid = 0)
    {
        return QStringLiteral("insert into ibdetail (Fid,iid,pfid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,"
                              "dprice,remark) values (%1,%2,0,%3,1,%4,%5,%6,%7,%8,%5,%6,'')")
            .arg(fid)
            .arg(iid)
            .arg(idid)
            .arg(text(p.qty), text(p.sprice), text(p.dprice), text(p.rsprice), text(p.rdprice));
    }
    static QString outlinerow(int fid, int eid, const Priced& p, int rpid, int edid = 0)
    {
        return QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                              "cfid,supid) values (%1,%2,%3,%4,1,%5,%6,%7,%8,%9,'',1,3,2)")
            .arg(fid)
            .arg(eid)
            .arg(rpid)
            .arg(edid)
            .arg(text(p.qty), text(p.rsprice), text(p.rdprice), text(p.sprice), text(p.dprice));
    }

    struct Case {
        const char* what;
        bool stockin;
        int bill;
        QStringList rows;
        QString refusal;   // the message without "票据不能保存！" / "票据不能记帐！"; empty: saved and posted
    };
    // One operation on the books: done, or refused with the one message and every table as before.
    void expect(const std::function<bool()>& operation, const QString& refusal)
    {
        expectoutcome(operation, refusal, [this] { return everything(); });
    }
    // Each case saved through the save's check and audited; refused, it is written straight into
    // the tables, as an older version saved it, before the audit.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const auto refused = [&c](const char* what) {
                return c.refusal.isEmpty() ? QString() : c.refusal + QString::fromUtf8(what);
            };
            expect([&] { return save(c.rows, c.stockin, c.bill); }, refused("票据不能保存！"));
            if (!c.refusal.isEmpty())
                for (const QString& sql : c.rows)
                    exec(sql);
            expect([&] { return apply(c.stockin ? PostIn : PostOut, c.bill); }, refused("票据不能记帐！"));
        }
    }

    // The books as a close that went through leaves them: period 1 open from start.
    void closedbefore(const char* start)
    {
        exec(QStringLiteral("insert into currentpid (periodid,crtdate) values (1,'%1')").arg(QString::fromLatin1(start)));
        exec("update IDlist set ID=1 where IDname='pid'");
        curpid = 1;
    }

    QStringList everything()
    {
        return state() << table("select fid,iid,idid,qty,sprice,dprice from ibdetail order by fid")
                       << table("select fid,eid,rpid,qty,sprice,dprice from ebdetail order by fid");
    }

};

QString negativeprice(const char* which, const char* value)
{
    return QStringLiteral("第1行材料“螺纹钢”的%1(%2)小于0：单价不能为负，退货或冲帐的行以负数量按原单价退回，")
        .arg(QString::fromUtf8(which), QString::fromLatin1(value));
}

QString againstquantity(const char* which, const char* amount, const char* qty)
{
    return QStringLiteral("第1行材料“螺纹钢”的%1(%2)与数量(%3)正负不同：复价随数量取正负，单价不能为负，")
        .arg(QString::fromUtf8(which), QString::fromLatin1(amount), QString::fromLatin1(qty));
}

QString notqtytimesprice(const char* which, const char* amount, const char* qty, const char* price)
{
    const bool settlement = QByteArray(which) == "复价";
    return QStringLiteral("第1行材料“螺纹钢”的%1(%2)不等于数量(%3)乘以%4(%5)：两者相差超过小数位的舍入，"
                          "请重新输入数量、单价或复价，")
        .arg(QString::fromUtf8(which), QString::fromLatin1(amount), QString::fromLatin1(qty),
             settlement ? QStringLiteral("单价") : QStringLiteral("采购币种单价"), QString::fromLatin1(price));
}

} // namespace bill_rules_test
using namespace bill_rules_test;

// No bill of any kind has a unit price below 0 or an amount against its quantity's sign: a
// return gives back with a negative quantity at a price of 0 or more.
TEST_F(BillRules, NoNegativePriceOnAnyKindOfBill)
{
    run({
        {"a receipt at minus 4000", true, 2, {inheadrow(2), inlinerow(21, 2, pair(5, -4000, -20000))},
         negativeprice("单价", "-4000")},
        {"a receipt worth minus 20000", true, 3, {inheadrow(3), inlinerow(31, 3, {5, 0, -20000, 0, 0})},
         againstquantity("复价", "-20000", "5")},
        {"a receipt at a negative purchase price", true, 4, {inheadrow(4), inlinerow(41, 4, {5, 4, 20, -8, -40})},
         negativeprice("采购币种单价", "-8")},
        {"a return to the supplier at minus 5", true, 5,
         {inheadrow(5, "2024-03-05", 0, true), inlinerow(51, 5, pair(-2, -5, 10), 11)}, negativeprice("单价", "-5")},
        {"a return to the supplier worth plus 10", true, 6,
         {inheadrow(6, "2024-03-05", 0, true), inlinerow(61, 6, pair(-2, 0, 10), 11)}, againstquantity("复价", "10", "-2")},
        {"an issue at minus 5", false, 7, {outheadrow(7), outlinerow(71, 7, pair(1, -5, -5), batch)},
         negativeprice("单价", "-5")},
        {"a return from the unit at minus 5", false, 8,
         {outheadrow(8, "breverse"), outlinerow(81, 8, pair(-1, -5, 5), batch)}, negativeprice("单价", "-5")},
        {"a temporary return worth plus 5", false, 9, {outheadrow(9, "breb"), outlinerow(91, 9, pair(-1, 0, 5), 0)},
         againstquantity("复价", "5", "-1")},
        // What goes through: issues, returns and temporary returns at the receipt's price.
        {"an issue of 4", false, 12, {outheadrow(12), outlinerow(121, 12, pair(4, 5, 20), batch)}, {}},
        {"2 of it back from the unit", false, 13, {outheadrow(13, "breverse"), outlinerow(131, 13, pair(-2, 5, -10), batch)},
         {}},
        {"2 back to the supplier", true, 14, {inheadrow(14, "2024-03-05", 0, true), inlinerow(141, 14, pair(-2, 5, -10), 11)},
         {}},
        {"1 back for a transfer", false, 15, {outheadrow(15, "breb"), outlinerow(151, 15, pair(-1, 5, -5), 0)}, {}},
        {"a receipt given for nothing", true, 16, {inheadrow(16), inlinerow(161, 16, pair(3, 0, 0))}, {}},
    });
    // A stock-out line's purchase-currency figures are its own on an overseas set only (on a
    // single-currency set they follow the settlement ones).
    systype = TSystype::overseas;
    run({{"a temporary return at a negative purchase amount", false, 10,
          {outheadrow(10, "breb"), outlinerow(101, 10, {-1, 5, -5, 5, 5}, 0)}, againstquantity("采购币种复价", "5", "-1")}});
    systype = TSystype::local;
    // Received 10 and 3, issued 4, 2 back from the unit, 2 back to the supplier, 1 back for a transfer.
    EXPECT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("10|35"));
    EXPECT_EQ(table("select count(*) from mrplist where qty<0 or dprice<0"), QStringLiteral("0"));
}

// A stock-in line's amount is its quantity times its unit price, within what the account set's
// decimals (two for prices and two for amounts here) round away: one cent of the amount, and half
// a cent of the price for each unit of quantity. A stock-out line on a batch is priced by the batch
// (its price and the share of its money the quantity carries), which these rules leave alone.
TEST_F(BillRules, AStockInAmountFollowsQuantityAndPrice)
{
    run({
        {"12 t at 4100 left at 41000", true, 2, {inheadrow(2), inlinerow(21, 2, pair(12, 4100, 41000))},
         notqtytimesprice("复价", "41000", "12", "4100")},
        {"an amount 8 cents off at 12 t", true, 3, {inheadrow(3), inlinerow(31, 3, pair(12, 4166.67, 50000.12))},
         notqtytimesprice("复价", "50000.12", "12", "4166.67")},
        {"the purchase pair off", true, 4, {inheadrow(4), inlinerow(41, 4, {2, 5, 10, 10, 25})},
         notqtytimesprice("采购币种复价", "25", "2", "10")},
        {"a return that gives back more than its price", true, 5,
         {inheadrow(5, "2024-03-05", 0, true), inlinerow(51, 5, pair(-2, 5, -12), 11)},
         notqtytimesprice("复价", "-12", "-2", "5")},
        // Through: the price typed, the amount derived; the amount typed, the price derived.
        {"12 t at 4100", true, 6, {inheadrow(6), inlinerow(61, 6, pair(12, 4100, 49200))}, {}},
        {"50000 typed for 12 t", true, 7, {inheadrow(7), inlinerow(71, 7, pair(12, 4166.67, 50000))}, {}},
        {"100 typed for 3 t", true, 8, {inheadrow(8), inlinerow(81, 8, pair(3, 33.33, 100))}, {}},
        {"a part of a receipt given back in proportion", true, 9,
         {inheadrow(9, "2024-03-05", 0, true), inlinerow(91, 9, pair(-2, 33.33, -66.67), 81)}, {}},
        {"an issue at its batch's price", false, 10, {outheadrow(10), outlinerow(101, 10, pair(2, 5, 10), batch)}, {}},
    });
}

// A bill dated before the open period starts, or of another period, is neither saved nor posted,
// and the message names the open period.
TEST_F(BillRules, NoBillInAClosedPeriod)
{
    closedbefore("2024-03-06");
    const QString early = QStringLiteral("票据日期(2024-03-05)在已扎帐的期间里：当前会计期间从2024-03-06开始，票据日期不能早于这一天，");
    run({
        {"a receipt of the day before", true, 2, {inheadrow(2, "2024-03-05", 1), inlinerow(21, 2, pair(1, 5, 5))}, early},
        {"an issue of the day before", false, 3,
         {outheadrow(3, "", "2024-03-05", 1), outlinerow(31, 3, pair(1, 5, 5), batch)}, early},
        {"a receipt of the first day", true, 4, {inheadrow(4, "2024-03-06", 1), inlinerow(41, 4, pair(1, 5, 5))}, {}},
        {"an issue of a later day", false, 5, {outheadrow(5, "", "2024-04-30", 1), outlinerow(51, 5, pair(1, 5, 5), batch)},
         {}},
    });
    // A bill of another period is not saved (its audit says so in its own words).
    messages.clear();
    EXPECT_FALSE(save({inheadrow(6, "2024-03-07", 3), inlinerow(61, 6, pair(1, 5, 5))}, true, 6));
    EXPECT_EQ(messages, QStringList{QStringLiteral("票据不属于当前会计期间（其他工作站可能已经扎帐）：当前会计期间从2024-03-06开始，"
                                                   "票据不能保存！")});
}

// A new account set's first month: a close refused for a bill not yet posted records no period's
// start, so that bill then posts and the month's bills save and post as before; with every bill
// posted the close goes through and records the first period. A row of period 0 that an older
// version wrote ahead of a refused close is no period's start either; the close replaces it.
TEST_F(BillRules, ARefusedFirstCloseLeavesTheFirstMonthOpen)
{
    exec("insert into billtype (TypeName,code,ibnum,ebnum) values ('材料','A3',1,1)");
    const TDateTime closing = EncodeDate(2024, 3, 31);
    const auto close = [&] { return dpxtest::shown(dm->billbalance(closing, closing, TDateTime(closing.Value + 1))).orraise(); };
    ASSERT_TRUE(save({inheadrow(2, "2024-03-10"), inlinerow(21, 2, pair(1, 5, 5))}, true, 2));
    messages.clear();
    EXPECT_FALSE(close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("本期还有1张票据没有记帐，扎帐后这些票据就不能再记帐了。请先记帐或删除后再扎帐：\n"
                                                   "入库单  RK2  2024-03-10")});
    EXPECT_EQ(table("select count(*) from currentpid"), QStringLiteral("0"));
    EXPECT_EQ(curpid, 0);

    exec("insert into currentpid (periodid,crtdate) values (0,'2024-03-31')");
    messages.clear();
    EXPECT_TRUE(apply(PostIn, 2));
    EXPECT_TRUE(save({outheadrow(3, "", "2024-03-12"), outlinerow(31, 3, pair(1, 5, 5), batch)}, false, 3));
    EXPECT_TRUE(apply(PostOut, 3));
    EXPECT_TRUE(close());
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(table("select pid,crtdate,enddate from periodlist"), QStringLiteral("0|2024-03-31|2024-03-31"));
    EXPECT_EQ(table("select periodid,crtdate from currentpid"), QStringLiteral("1|2024-04-01"));
    EXPECT_EQ(curpid, 1);
}

const char* const kPeriodCloseClientVariable = "DPX_CLOSE_CLIENT";

// The other workstation's process: closes March and advances the month of new bill numbers, as
// its period-close form does (spec: the program folder).
TEST(PeriodCloseClient, Work)
{
    runclient(kPeriodCloseClientVariable, [](TrmtDM& m, const QStringList&, QStringList& told) {
        if (m.billbalance(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 1))
            && m.setsystemid(QStringLiteral("monthid"), 4))
            return QStringLiteral("closed");
        return QStringLiteral("refused:") + told.join(u'|');
    });
}

// Another workstation closes March while this one is logged in: this one's save of a March bill
// is refused, naming April as the open period, and so is its audit of one written before; a bill
// of April goes through without a new login.
TEST_F(BillRules, AWorkstationFollowsACloseMadeElsewhere)
{
    exec("insert into currentpid (periodid,crtdate) values (0,'2024-03-01')");
    exec("insert into billtype (TypeName,code,ibnum,ebnum) values ('材料','A3',1,1)");
    const int mine = curpid;
    const QStringList outcomes = runclients(kPeriodCloseClientVariable, "PeriodCloseClient.Work", {programDir()});
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(outcomes, QStringList{QStringLiteral("closed")});
    ASSERT_EQ(table("select periodid from currentpid"), QStringLiteral("1"));
    ASSERT_EQ(curpid, mine);   // this workstation has not logged in again
    const QString april = QStringLiteral("当前会计期间从2024-04-01开始");
    messages.clear();
    EXPECT_FALSE(save({inheadrow(3, "2024-03-20", mine), inlinerow(31, 3, pair(1, 5, 5))}, true, 3));
    EXPECT_FALSE(save({inheadrow(3, "2024-03-20", 1), inlinerow(31, 3, pair(1, 5, 5))}, true, 3));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("票据不属于当前会计期间（其他工作站可能已经扎帐）：") + april
                                         + QStringLiteral("，票据不能保存！"),
                                     QStringLiteral("票据日期(2024-03-20)在已扎帐的期间里：") + april
                                         + QStringLiteral("，票据日期不能早于这一天，票据不能保存！")}));
    for (const QString& sql : {inheadrow(3, "2024-03-20", 1), inlinerow(31, 3, pair(1, 5, 5))})
        exec(sql);
    messages.clear();
    EXPECT_FALSE(apply(PostIn, 3));
    EXPECT_EQ(messages, QStringList{QStringLiteral("票据日期(2024-03-20)在已扎帐的期间里：") + april
                                    + QStringLiteral("，票据日期不能早于这一天，票据不能记帐！")});
    exec("delete from ibdetail where iid=3");
    exec("delete from ibmaster where fid=3");
    messages.clear();
    EXPECT_TRUE(save({inheadrow(4, "2024-04-01", 1), inlinerow(41, 4, pair(1, 5, 5))}, true, 4));
    EXPECT_TRUE(apply(PostIn, 4)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages, QStringList());
}
