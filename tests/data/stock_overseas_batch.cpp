// A batch of an overseas account set keeps its amount in the purchase currency beside the one in
// the settlement currency. An issue from the batch, its reversal and a return into it each move
// both amounts by the issue line's own amount in that currency: the lines here carry amounts
// that differ between the two currencies, so an amount taken for the other shows. A receipt given
// back in parts gives back its purchase-currency amount negated, its share in each part and what
// is left in the last, at the unit prices it came in at: saved and posted, the batch, the stock
// and the ledger end where they began in both currencies.
#include "stock_fixture.h"

using namespace stocktest;

namespace {

#define OVERSEAS_BATCH "select mid,qty,rsprice,rdprice,sprice,dprice from mrplist where iid=11"

// A stock-out line on batch rpid with its own amounts in the two currencies: the purchase
// currency's unit price is twice the settlement one's, as the stock-in lines have it.
void issueline(StockTest& t, int fid, int eid, int rpid, double qty)
{
    t.exec(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                          "cfid,supid) values (%1,%2,%3,0,%4,%5,10,%6,5,%7,'出%1',1,3,2)")
               .arg(fid)
               .arg(eid)
               .arg(rpid)
               .arg(Rebar)
               .arg(qty)
               .arg(10 * qty)
               .arg(5 * qty));
}

} // namespace

TEST_F(StockTest, OverseasBatchMovesByEachCurrencysOwnAmount)
{
    systype = TSystype::overseas;
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);   // 10 at 5 settled, 10 in the purchase currency: 50 and 100
    ASSERT_TRUE(apply(PostIn, 1));
    ASSERT_EQ(table(OVERSEAS_BATCH), QStringLiteral("1|10|10|100|5|50"));
    const int batch = table("select fid from mrplist where iid=11").toInt();

    outhead(2);
    issueline(*this, 21, 2, batch, 4);   // 4 issued: 20 settled, 40 in the purchase currency
    outhead(3);
    issueline(*this, 31, 3, batch, -1);  // 1 returned: 5 settled, 10 in the purchase currency
    returnbill(QStringLiteral("ebmaster"), 3, -1);

    struct Step {
        Op op;
        int fid;
        const char* batch;
    } const steps[] = {
        {PostOut, 2, "1|6|10|60|5|30"},     // the issue
        {ReverseOut, 2, "1|10|10|100|5|50"}, // its reversal
        {PostOut, 2, "1|6|10|60|5|30"},     // issued again
        {PostOut, 3, "1|7|10|70|5|35"},     // the return
        {ReverseOut, 3, "1|6|10|60|5|30"},  // the return reversed
    };
    int n = 0;
    for (const Step& st : steps) {
        const std::string where = "step " + std::to_string(++n);
        messages.clear();
        EXPECT_TRUE(apply(st.op, st.fid)) << where << " " << messages.join(u'\n').toStdString();
        EXPECT_EQ(table(OVERSEAS_BATCH), QString::fromUtf8(st.batch)) << where;
    }
}

// 3 t received for 100 in the purchase currency (90 and 10 of expenses, 33.33 a ton) and 137.49
// settled (45.83 a ton), given back 1 t and then the other 2 by return bills written as the bill
// form writes them, each saved through the save's rules and posted. A part whose purchase unit
// price is negative and whose purchase amount is positive is refused at the save.
TEST_F(StockTest, OverseasReceiptReturnedInPartsGivesBackBothCurrencies)
{
    systype = TSystype::overseas;
    inhead(1);
    exec("insert into ibdetail (Fid,iid,pfid,idid,mid,qty,rprice,expense,amount,rsprice,rdprice,sprice,dprice,remark) "
         "values (11,1,0,0,1,3,90,10,100,33.33,100,45.83,137.49,'进')");
    ASSERT_TRUE(apply(PostIn, 1)) << messages.join(u'\n').toStdString();
    ASSERT_EQ(table(OVERSEAS_BATCH), QStringLiteral("1|3|33.33|100|45.83|137.49"));

    struct Part {
        int fid;
        const char* line;    // qty, rprice, expense, amount, rsprice, rdprice, sprice, dprice
        const char* fault;   // null: saved and posted
        const char* batch;   // after it
    } const parts[] = {
        {2, "-1,30,3.33,33.33,-33.33,33.33,45.83,-45.83",
         "第1行材料“螺纹钢”的采购币种单价(-33.33)小于0：单价不能为负，退货或冲帐的行以负数量按原单价退回，票据不能保存！",
         "1|3|33.33|100|45.83|137.49"},
        {3, "-1,-30,-3.33,-33.33,33.33,-33.33,45.83,-45.83", nullptr, "1|2|33.33|66.67|45.83|91.66"},
        {4, "-2,-60,-6.67,-66.67,33.34,-66.67,45.83,-91.66", nullptr, "1|0|33.33|0|45.83|0"},
    };
    for (const Part& p : parts) {
        SCOPED_TRACE(p.line);
        inhead(p.fid);
        exec(QStringLiteral("update ibmaster set breverse=1 where fid=%1").arg(p.fid));
        const QStringList v = QString::fromLatin1(p.line).split(u',');
        messages.clear();
        const bool saved = dpxtest::shown(saveedited(*dm, true, p.fid, [&](TClientDataSet& lines) {
                               lines.Append();
                               lines.FieldByName(QStringLiteral("iid"))->SetAsInteger(p.fid);
                               lines.FieldByName(QStringLiteral("mid"))->SetAsInteger(Rebar);
                               lines.FieldByName(QStringLiteral("idid"))->SetAsInteger(11);
                               const char* names[] = {"qty", "rprice", "expense", "amount", "rsprice", "rdprice", "sprice", "dprice"};
                               for (int i = 0; i < 8; ++i)
                                   lines.FieldByName(QString::fromLatin1(names[i]))->SetAsFloat(v[i].toDouble());
                               lines.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("冲帐或退货"));
                               lines.Post();
                           })).done();
        EXPECT_EQ(saved, p.fault == nullptr);
        EXPECT_EQ(messages, p.fault ? QStringList{QString::fromUtf8(p.fault)} : QStringList());
        if (saved) {
            EXPECT_TRUE(apply(PostIn, p.fid)) << messages.join(u'\n').toStdString();
        }
        EXPECT_EQ(table(OVERSEAS_BATCH), QString::fromUtf8(p.batch));
    }
    // Stock and ledger balance back at nothing, both currencies' batch money given back whole.
    EXPECT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("0|0"));
    EXPECT_EQ(table("select sum(iqty),sum(idprice) from imexsrglist where Mid=1"), QStringLiteral("0|0"));
    EXPECT_EQ(table(kLedgerChain), QString());
}
