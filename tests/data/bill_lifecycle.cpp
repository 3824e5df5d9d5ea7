// No bill is left where neither a reversal nor a deletion leads out: every kind of bill, with lines
// and without, is audited, reversed and deleted, and the stock is as it was before it.
#include "stock_fixture.h"

using namespace stocktest;

namespace bill_lifecycle_test {

// 10 t of rebar at 5 (receipt 1, line 11) and 20 formwork panels at 30 (receipt 2, line 21, a
// turnover material) received and posted; issue 3 of 2 t rebar from its batch posted.
class BillLifecycle : public ReceivedStockTest {
protected:
    BillLifecycle() : ReceivedStockTest({{Rebar, 10, 5}, {Formwork, 20, 30}}) {}
    void SetUp() override
    {
        ReceivedStockTest::SetUp();
        if (HasFatalFailure())
            return;
        formworkbatch = table("select fid from mrplist where iid=21").toInt();
        outhead(3);
        outline(31, 3, Rebar, 2, 5, batch);
        // If issue 3 is not posted, every bill below runs against the wrong stock, so setup stops
        // here with the posting's messages.
        ASSERT_TRUE(apply(PostOut, 3)) << messages.join(u'\n').toStdString();
    }

public:
    int formworkbatch = 0;
};

} // namespace bill_lifecycle_test
using namespace bill_lifecycle_test;

TEST_F(BillLifecycle, EveryBillAuditedReversedAndDeletedWithLinesOrWithout)
{
    enum Kind { Receipt, ReceiptReturn, Issue, IssueReturn, Turnover };
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"receipt", Receipt},
                 {"receipt return", ReceiptReturn},
                 {"issue", Issue},
                 {"stock-out return", IssueReturn},
                 {"turnover issue", Turnover}};
    // The id is incremented before use, so the ten bills (five kinds, with and without lines) take
    // ids 11 to 20 and never clash with fixture bills 1 to 3. Line ids are id*10+1, for example
    // 111 for bill 11.
    int id = 10;
    for (const auto& k : kinds) {
        for (const bool withlines : {true, false}) {
            ++id;
            SCOPED_TRACE(std::string(k.name) + (withlines ? " with lines" : " without lines"));
            // Receipts and receipt returns are kept in ibmaster/ibdetail, and every other kind in
            // ebmaster/ebdetail.
            const bool stockin = k.kind == Receipt || k.kind == ReceiptReturn;
            const QString head = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
            stockin ? inhead(id) : outhead(id);
            if (k.kind == ReceiptReturn || k.kind == IssueReturn)
                exec(QStringLiteral("update %1 set breverse=1 where fid=%2").arg(head).arg(id));
            if (withlines) {
                const int line = id * 10 + 1;
                switch (k.kind) {
                case Receipt: inline_(line, id, Rebar, 2, 5); break;
                case ReceiptReturn: inline_(line, id, Rebar, -1, 5, 11); break;
                case Issue: outline(line, id, Rebar, 1, 5, batch); break;
                case IssueReturn:
                    outline(line, id, Rebar, -1, 5, batch);
                    exec(QStringLiteral("update ebdetail set edid=31 where fid=%1").arg(line));
                    break;
                case Turnover: outline(line, id, Formwork, 2, 30, formworkbatch); break;
                }
            }
            // Fixture helpers may fail fatally, and later steps would then run on a half-built
            // bill.
            if (HasFatalFailure())
                return;
            // The snapshot covers store totals, the cyldb rows and nonzero department holdings.
            // Reversal must restore all of them exactly.
            const auto stock = [this] {
                return table("select mid,qty,cost from msrglist order by mid") + u'/'
                       + table("select mid,qty,cost,srgqty,srgcost,eqty,ecost from cyldb order by mid") + u'/'
                       + table("select dptid,mid,qty,cost from cyldptlist where qty<>0 order by dptid,mid");
            };
            const QString before = stock();
            const auto recorded = [&] {
                return table(QStringLiteral("select brecorded from %1 where fid=%2").arg(head).arg(id));
            };
            messages.clear();
            // Posting sets brecorded to 1 and reversal clears it to 0. A bill without lines must
            // pass through both steps too.
            EXPECT_TRUE(apply(stockin ? PostIn : PostOut, id)) << messages.join(u'\n').toStdString();
            EXPECT_EQ(recorded(), QStringLiteral("1"));
            EXPECT_TRUE(apply(stockin ? ReverseIn : ReverseOut, id)) << messages.join(u'\n').toStdString();
            EXPECT_EQ(recorded(), QStringLiteral("0"));
            EXPECT_EQ(stock(), before);
            // Each kind is deleted from its own head and detail tables; stock-out bills pass true,
            // stock-in bills pass false.
            const UnitOutcome deleted =
                dpxtest::shown(stockin ? dm->deletebill(head, QStringLiteral("ibdetail"), QStringLiteral("iid"), id, false)
                                       : dm->deletebill(head, QStringLiteral("ebdetail"), QStringLiteral("eid"), id, true));
            EXPECT_TRUE(deleted.done()) << messages.join(u'\n').toStdString();
            // With the head row gone, the query returns an empty table.
            EXPECT_EQ(recorded(), QString());
        }
    }
}
