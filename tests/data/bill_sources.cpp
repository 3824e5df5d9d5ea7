// What a bill's line draws on is read from the tables: a stock-out line on another material's price
// batch, a return line giving back another material's line or a line that is itself a return, is
// refused at the save and at the audit, with the line, the batch or bill it names and that one's
// material, and nothing of the books changes.
#include "stock_fixture.h"

using namespace stocktest;

namespace bill_sources_test {

// 10 t of rebar at 5 (receipt 1, line 11), 8 m³ of timber at 8 (receipt 2, line 21) and 4 t of
// rebar at 6 (receipt 3, line 31) received and posted, one batch each; issue 5 of 1 m³ timber and issue 6 of 1 t rebar from their batches,
// posted; stock-out return 7 giving back 0.5 t of issue 6 and receipt return 9 giving back 1 t of
// receipt 1, posted.
class LineSources : public ReceivedStockTest {
protected:
    LineSources() : ReceivedStockTest({{Rebar, 10, 5}, {Timber, 8, 8}, {Rebar, 4, 6}}) {}
    void SetUp() override
    {
        ReceivedStockTest::SetUp();
        if (HasFatalFailure())
            return;
        timberbatch = table("select fid from mrplist where iid=21").toInt();
        laterbatch = table("select fid from mrplist where iid=31").toInt();
        outhead(5);
        outline(51, 5, Timber, 1, 8, timberbatch);
        ASSERT_TRUE(apply(PostOut, 5)) << messages.join(u'\n').toStdString();
        outhead(6);
        outline(61, 6, Rebar, 1, 5, batch);
        ASSERT_TRUE(apply(PostOut, 6)) << messages.join(u'\n').toStdString();
        outhead(7);
        outline(71, 7, Rebar, -0.5, 5, batch);
        exec("update ebdetail set edid=61 where fid=71");
        ASSERT_TRUE(apply(PostOut, 7)) << messages.join(u'\n').toStdString();
        inhead(9);
        inline_(91, 9, Rebar, -1, 5, 11);
        ASSERT_TRUE(apply(PostIn, 9)) << messages.join(u'\n').toStdString();
    }

    int timberbatch = 0, laterbatch = 0;
};

} // namespace bill_sources_test
using namespace bill_sources_test;

TEST_F(LineSources, ALineDrawsOnlyOnWhatBelongsToItsMaterial)
{
    const QString timberbnum = table(QStringLiteral("select bnum from mrplist where fid=%1").arg(timberbatch)).trimmed();
    ASSERT_FALSE(timberbnum.isEmpty());
    const QString first = QStringLiteral("第1行材料“螺纹钢”");
    const struct {
        const char* name;
        bool stockin;
        int id;
        std::function<void()> write;   // the bill as an older version may have stored it
        QString fault;                             // between the line and the step refused
    } cases[] = {
        {"an issue of rebar from timber's batch", false, 3,
         [this] {
             outhead(3);
             outline(31, 3, Rebar, 2, 8, timberbatch);
         },
         QStringLiteral("所取的价格批次“%1”是材料“方木”的批次：一行只能取本材料的价格批次，").arg(timberbnum)},
        {"a receipt return of rebar naming timber's receipt line", true, 4,
         [this] {
             inhead(4);
             inline_(41, 4, Rebar, -1, 5, 21);
         },
         QStringLiteral("退回的原单行是材料“方木”的行：退回的行只能退回同一材料的行，")},
        {"a stock-out return of rebar naming timber's issue line", false, 8,
         [this] {
             outhead(8);
             outline(81, 8, Rebar, -1, 5, batch);
             exec("update ebdetail set edid=51 where fid=81");
         },
         QStringLiteral("退回的原单行是材料“方木”的行：退回的行只能退回同一材料的行，")},
        {"a receipt return naming a receipt return's line", true, 10,
         [this] {
             inhead(10);
             inline_(101, 10, Rebar, -1, 5, 91);
         },
         QStringLiteral("退回的原单行是票据“RK009”的退回行：退回的行只能退回未标明“冲帐或退货”的票据的行，")},
        {"a stock-out return naming a stock-out return's line", false, 12,
         [this] {
             outhead(12);
             outline(121, 12, Rebar, -0.5, 5, batch);
             exec("update ebdetail set edid=71 where fid=121");
         },
         QStringLiteral("退回的原单行是票据“CK007”的退回行：退回的行只能退回未标明“退库或冲帐”的票据的行，")},
        {"a stock-out return into another batch than its original drew on", false, 13,
         [this] {
             outhead(13);
             outline(131, 13, Rebar, -0.5, 5, laterbatch);
             exec("update ebdetail set edid=61 where fid=131");
         },
         QStringLiteral("退回的原单行取自价格批次“RK001”，本行却退回价格批次“RK003”：退回的行只能退回原单行所取的价格批次，")},
    };
    const auto books = [this] {
        return state().join(u'/') + u'/' + table("select Fid,iid,idid,mid,qty,remark from ibdetail order by Fid") + u'/'
               + table("select fid,eid,rpid,edid,mid,qty,remark from ebdetail order by fid");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        if (HasFatalFailure())
            return;
        const QString before = books();
        messages.clear();
        const UnitOutcome saved = dpxtest::shown(saveedited(*dm, c.stockin, c.id, [](TClientDataSet& lines) {
            remarklines(lines, QStringLiteral("改"));
        }));
        EXPECT_FALSE(saved.committed());
        EXPECT_EQ(saved.reason, first + c.fault + QStringLiteral("票据不能保存！"));
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(books(), before);

        messages.clear();
        EXPECT_FALSE(apply(c.stockin ? PostIn : PostOut, c.id));
        EXPECT_EQ(messages, QStringList{first + c.fault + QStringLiteral("票据不能记帐！")});
        EXPECT_EQ(books(), before);
    }
}

// The same lines on what belongs to them save and post: a receipt return and a stock-out return
// of what is left of their originals, an issue from the material's own batch.
TEST_F(LineSources, ALineOnItsOwnMaterialsBatchAndLineSavesAndPosts)
{
    inhead(4);
    inline_(41, 4, Rebar, -1, 5, 11);
    outhead(8);
    outline(81, 8, Rebar, -0.5, 5, batch);
    exec("update ebdetail set edid=61 where fid=81");
    outhead(3);
    outline(31, 3, Timber, 2, 8, timberbatch);
    for (const auto& [stockin, id] : {std::pair{true, 4}, std::pair{false, 8}, std::pair{false, 3}}) {
        SCOPED_TRACE(id);
        messages.clear();
        EXPECT_TRUE(dpxtest::shown(saveedited(*dm, stockin, id, [](TClientDataSet& lines) {
                        remarklines(lines, QStringLiteral("改"));
                    })).done())
            << messages.join(u'\n').toStdString();
        EXPECT_TRUE(apply(stockin ? PostIn : PostOut, id)) << messages.join(u'\n').toStdString();
    }
}
