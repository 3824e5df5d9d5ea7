// A batch of an overseas account set keeps its amount in the purchase currency beside the one in
// the settlement currency. An issue from the batch, its reversal and a return into it each move
// both amounts by the issue line's own amount in that currency: the lines here carry amounts
// that differ between the two currencies, so an amount taken for the other shows.
#include "stock_fixture.h"

using namespace stocktest;

namespace {

#define BATCH "select mid,qty,rsprice,rdprice,sprice,dprice from mrplist where iid=11"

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
    ASSERT_EQ(table(BATCH), QStringLiteral("1|10|10|100|5|50"));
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
        EXPECT_EQ(table(BATCH), QString::fromUtf8(st.batch)) << where;
    }
}
