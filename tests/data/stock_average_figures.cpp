// What the bills leave of the stock of a material priced at its moving average:
// - a stock-out bill that would leave the cement a quantity without money, or take its last
//   quantity and leave money, is refused at its save and at its audit, naming the line and what
//   would be left; one that takes the quantity's share (or all of it) is saved and posted;
// - so is a receipt's reversal, or a return receipt, that would take more money than the stock
//   keeps for what is left;
// - a stock-out reversal stores the average of the stock it restores at once.
#include "stock_fixture.h"

using namespace stocktest;

namespace stock_average_figures_test {

// A stock-out line of cement: its quantity and amount, as text (as the bill stores it).
struct Issued {
    double qty;
    const char* dprice;
};

// 30 t of cement received and posted: 20 t at 400 and 10 t at 512.23, 13,122.3 in all, at the
// average 437.41.
class AverageStock : public ReceivedStockTest {
protected:
    AverageStock() : ReceivedStockTest({{Cement, 20, 400}, {Cement, 10, 512.23}}) {}

    // The cement's stock and its average price.
    QString stock() { return table("select s.qty,s.cost,a.maprice from msrglist s,maplist a where s.mid=2 and a.mid=2"); }

    // Stock-out bill fid of cement lines, stored as a form would have saved them.
    void writeissue(int fid, const std::vector<Issued>& lines)
    {
        outhead(fid);
        int n = 0;
        for (const Issued& l : lines)
            exec(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                                "cfid,supid) values (%1,%2,0,0,%3,%4,437.41,%5,437.41,%5,'',1,3,2)")
                     .arg(fid * 10 + ++n)
                     .arg(fid)
                     .arg(int(Cement))
                     .arg(l.qty)
                     .arg(QString::fromLatin1(l.dprice)));
    }
    void dropissue(int fid)
    {
        exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
        exec(QStringLiteral("delete from ebmaster where fid=%1").arg(fid));
    }
    // The bill as stored saved again, with a changed remark on each line; whether it was saved.
    bool resave(bool stockin, int fid)
    {
        messages.clear();
        return dpxtest::shown(saveedited(*dm, stockin, fid, [](TClientDataSet& lines) { remarklines(lines, QStringLiteral("改")); })).done();
    }
};

QString stranded(const char* after, int line, const char* qty, const char* left, const char* advice, const char* refused)
{
    return QStringLiteral("第%1行材料“水泥”%2，库存尚余数量(%3)，金额却只剩(%4)：按移动平均价计价的材料有数量就要有金额，%5%6")
        .arg(line)
        .arg(QString::fromUtf8(after), QString::fromLatin1(qty), QString::fromLatin1(left), QString::fromUtf8(advice),
             QString::fromUtf8(refused));
}

QString leftover(int line, const char* left, const char* refused)
{
    return QStringLiteral("第%1行材料“水泥”出库后，库存数量为0，金额却还剩(%2)：按移动平均价计价的材料没有数量就不能留有金额，"
                          "出库全部数量时本行的复价就是库存金额，%3")
        .arg(line)
        .arg(QString::fromLatin1(left), QString::fromUtf8(refused));
}

const char* const kIssueAdvice = "请按出库数量填写本行的复价，或将余下的数量一并出库，";

} // namespace stock_average_figures_test
using namespace stock_average_figures_test;

// Each bill is saved and audited (then reversed, so that each case starts from the 30 t), or refused
// at both with the line named and nothing kept.
TEST_F(AverageStock, AnIssueThatLeavesQuantityWithoutMoneyIsRefusedAtSaveAndAudit)
{
    struct Case {
        const char* what;
        std::vector<Issued> lines;
        const char* left = nullptr;   // the stock after the audit; refused when null
        std::function<QString(const char* refused)> told = {};
    };
    const Case cases[] = {
        {"29 t at their share", {{29, "12684.89"}}, "1|437.41|437.41"},
        {"the whole 30 t", {{30, "13122.3"}}, "0|0|0"},
        {"29 t with the whole amount",
         {{29, "13122.3"}},
         nullptr,
         [](const char* r) { return stranded("出库后", 1, "1", "0", kIssueAdvice, r); }},
        {"29 t with more than the amount",
         {{29, "13200"}},
         nullptr,
         [](const char* r) { return stranded("出库后", 1, "1", "-77.7", kIssueAdvice, r); }},
        {"the whole 30 t short of 0.01", {{30, "13122.29"}}, nullptr, [](const char* r) { return leftover(1, "0.01", r); }},
        {"two lines taking all the money of 29 t",
         {{15, "6561.15"}, {14, "6561.15"}},
         nullptr,
         [](const char* r) { return stranded("出库后", 1, "1", "0", kIssueAdvice, r); }},
    };
    ASSERT_EQ(stock(), QStringLiteral("30|13122.3|437.41"));
    int fid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = state();
        writeissue(++fid, c.lines);
        const QStringList written = state();
        EXPECT_EQ(resave(false, fid), c.told == nullptr);
        EXPECT_EQ(messages, c.told ? QStringList{c.told("票据不能保存！")} : QStringList());
        if (c.told) {
            EXPECT_EQ(state(), written);
        }
        // The audit asks the same of the bill as stored, however it came there.
        messages.clear();
        EXPECT_EQ(apply(PostOut, fid), c.told == nullptr) << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages, c.told ? QStringList{c.told("票据不能记帐！")} : QStringList());
        if (c.told) {
            EXPECT_EQ(state(), written);
        } else {
            EXPECT_EQ(stock(), QString::fromLatin1(c.left));
            ASSERT_TRUE(apply(ReverseOut, fid)) << messages.join(u'\n').toStdString();
            EXPECT_EQ(stock(), QStringLiteral("30|13122.3|437.41"));
        }
        dropissue(fid);
        if (c.told) {
            EXPECT_EQ(state(), before);
        }
    }
}

// 19 t issued at the average leave 11 t worth 4,811.51; the 10 t received at 512.23 cannot go back
// while they are issued at less: reversed or returned, they would leave 1 t worth -310.79.
TEST_F(AverageStock, AReceiptTakenBackThatLeavesQuantityWithoutMoneyIsRefused)
{
    writeissue(3, {{19, "8310.79"}});
    ASSERT_TRUE(apply(PostOut, 3)) << messages.join(u'\n').toStdString();
    ASSERT_EQ(stock(), QStringLiteral("11|4811.51|437.41"));
    const QStringList posted = state();
    messages.clear();
    EXPECT_FALSE(apply(ReverseIn, 2));
    EXPECT_EQ(messages, QStringList{stranded("反记帐后", 1, "1", "-310.79", "请先反记帐其后收发该材料的票据，", "票据不能反记帐！")});
    EXPECT_EQ(state(), posted);
    // A return receipt of the same 10 t, at their price.
    inhead(4);
    inline_(41, 4, Cement, -10, 512.23, 21);
    const QStringList written = state();
    EXPECT_FALSE(resave(true, 4));
    EXPECT_EQ(messages, QStringList{stranded("入库后", 1, "1", "-310.79", "请检查本行的数量和复价，", "票据不能保存！")});
    messages.clear();
    EXPECT_FALSE(apply(PostIn, 4));
    EXPECT_EQ(messages, QStringList{stranded("入库后", 1, "1", "-310.79", "请检查本行的数量和复价，", "票据不能记帐！")});
    EXPECT_EQ(state(), written);
    // With the issue reversed, the receipt goes back.
    ASSERT_TRUE(apply(ReverseOut, 3)) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(apply(ReverseIn, 2)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(stock(), QStringLiteral("20|8000|400"));
}

// The average is stored by the reversal itself: a stock the issue emptied has its price again at
// once, and one a receipt changed since the issue has the average of what is there now.
TEST_F(AverageStock, AStockOutReversalStoresTheAverageOfTheStockItRestores)
{
    writeissue(3, {{30, "13122.3"}});
    ASSERT_TRUE(apply(PostOut, 3)) << messages.join(u'\n').toStdString();
    ASSERT_EQ(stock(), QStringLiteral("0|0|0"));
    ASSERT_TRUE(apply(ReverseOut, 3)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(stock(), QStringLiteral("30|13122.3|437.41"));

    writeissue(4, {{10, "4374.1"}});
    ASSERT_TRUE(apply(PostOut, 4)) << messages.join(u'\n').toStdString();
    inhead(5);
    inline_(51, 5, Cement, 10, 450);
    ASSERT_TRUE(apply(PostIn, 5));
    ASSERT_EQ(stock(), QStringLiteral("30|13248.2|441.61"));
    ASSERT_TRUE(apply(ReverseOut, 4)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(stock(), QStringLiteral("40|17622.3|440.56"));
}
