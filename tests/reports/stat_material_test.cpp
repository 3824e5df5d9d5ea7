// The stock and in/out/stock report: opening, receipts, issues and closing per category and
// material for the open and a closed period, its inclusion rules, its workbook, and the
// hourglass that comes back also when the computation fails.
#include "stat_fixture.h"

#include "data/ReportGrid.h"
#include "platform/rtl/Format.h"
#include "reports/StatMaterialReport.h"

#include <QRandomGenerator>

#include <array>
#include <functional>

using namespace stattest;

namespace stat_material_test {

// Expected rows of one run of the report: name labels the trace, closed selects the closed period
// 0 through the history box, and summary, detail and stock hold the three grids' rows in gridrows'
// form.
struct Expected {
    const char* name;
    bool closed;
    QStringList summary, detail, stock;
};

} // namespace stat_material_test
using namespace stat_material_test;

TEST_F(StatTest, MaterialReportByPeriod)
{
    // Worked from the fixture's bills. For period 0 the receipts are 10+5+20+100+200 = 335 at
    // 74000 and the issues 4+40 = 44 at 18000, leaving 291 at 56000. Period 1 opens with those,
    // takes in 5 at 21000 and issues 8+5+50+10 = 73 at 23200, closing at 223 and 53800. Detail
    // rows number materials anew within each category; stock rows number them across the whole
    // list.
    const Expected cases[] = {
        {"closed period 0",
         true,
         {"0.0.0.1|材料分类|||335|74000|44|18000|291|56000", "一、|钢材|||15|59000|4|16000|11|43000",
          "1.1|螺纹钢材|||10|40000|4|16000|6|24000", "1.2|线材|||5|19000|||5|19000", "二、|水泥|||20|8000|||20|8000",
          "三、|模板|||100|5000|40|2000|60|3000", "四、|脚手架|||200|2000|||200|2000"},
         {"0.0.0.1|材料分类|||||335|74000|44|18000|291|56000", "一、|钢材|||||15|59000|4|16000|11|43000",
          "1.1|螺纹钢材|||||10|40000|4|16000|6|24000", "1|螺纹钢|Φ12|吨|||10|40000|4|16000|6|24000",
          "1.2|线材|||||5|19000|||5|19000", "1|盘圆|Φ6.5|吨|||5|19000|||5|19000", "二、|水泥|||||20|8000|||20|8000",
          "1|水泥|P.O42.5|吨|||20|8000|||20|8000", "三、|模板|||||100|5000|40|2000|60|3000",
          "1|钢模板|P3015|块|||100|5000|40|2000|60|3000", "四、|脚手架|||||200|2000|||200|2000",
          "1|钢管|Φ48|米|||200|2000|||200|2000"},
         {"0.0.0.1|材料分类|||291|56000", "一、|钢材|||11|43000", "1.1|螺纹钢材|||6|24000", "1|螺纹钢|Φ12|吨|6|24000",
          "1.2|线材|||5|19000", "2|盘圆|Φ6.5|吨|5|19000", "二、|水泥|||20|8000", "3|水泥|P.O42.5|吨|20|8000",
          "三、|模板|||60|3000", "4|钢模板|P3015|块|60|3000", "四、|脚手架|||200|2000", "5|钢管|Φ48|米|200|2000"}},
        // 盘圆 was issued completely: in the detail, not in the stock list; 铁丝 never moved.
        {"open period 1",
         false,
         {"0.0.0.1|材料分类|291|56000|5|21000|73|23200|223|53800", "一、|钢材|11|43000|5|21000|5|19000|11|45000",
          "1.1|螺纹钢材|6|24000|5|21000|||11|45000", "1.2|线材|5|19000|||5|19000", "二、|水泥|20|8000|||8|3200|12|4800",
          "三、|模板|60|3000|||10|500|50|2500", "四、|脚手架|200|2000|||50|500|150|1500"},
         {"0.0.0.1|材料分类|||291|56000|5|21000|73|23200|223|53800", "一、|钢材|||11|43000|5|21000|5|19000|11|45000",
          "1.1|螺纹钢材|||6|24000|5|21000|||11|45000", "1|螺纹钢|Φ12|吨|6|24000|5|21000|||11|45000",
          "1.2|线材|||5|19000|||5|19000", "1|盘圆|Φ6.5|吨|5|19000|||5|19000", "二、|水泥|||20|8000|||8|3200|12|4800",
          "1|水泥|P.O42.5|吨|20|8000|||8|3200|12|4800", "三、|模板|||60|3000|||10|500|50|2500",
          "1|钢模板|P3015|块|60|3000|||10|500|50|2500", "四、|脚手架|||200|2000|||50|500|150|1500",
          "1|钢管|Φ48|米|200|2000|||50|500|150|1500"},
         {"0.0.0.1|材料分类|||223|53800", "一、|钢材|||11|45000", "1.1|螺纹钢材|||11|45000", "1|螺纹钢|Φ12|吨|11|45000",
          "1.2|线材", "二、|水泥|||12|4800", "2|水泥|P.O42.5|吨|12|4800", "三、|模板|||50|2500",
          "3|钢模板|P3015|块|50|2500", "四、|脚手架|||150|1500", "4|钢管|Φ48|米|150|1500"}},
    };
    // Each case gets a fresh form, so the open case inherits nothing from the closed one.
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        Tfrmmaterialreport form;
        show(&form);
        // Without this the form reports the open period 1.
        if (c.closed)
            closedperiod(&form);
        // One trigger fills all three grids.
        form.calsbill->trigger();
        EXPECT_EQ(gridrows(form.StringGrid1), c.summary);
        EXPECT_EQ(gridrows(form.StringGrid2), c.detail);
        EXPECT_EQ(gridrows(form.StringGrid3), c.stock);
        // A second run shows the same, nothing left over from the first.
        form.calsbill->trigger();
        // Only the stock grid is compared again, since stale rows there would add entries to the
        // list.
        EXPECT_EQ(gridrows(form.StringGrid3), c.stock);
        // The hourglass set during the computation must be gone when it ends.
        EXPECT_EQ(Screen->Cursor(), crDefault);
    }
}

// Period 1 closed too, a receipt in the open period 2: period 1, a closed period that is not the
// first, shows its own figures (those it showed while open), none of period 0's or period 2's.
TEST_F(StatTest, MaterialReportOfALaterClosedPeriod)
{
    // While period 1 is still open, its figures are recorded as the reference it must reproduce
    // after closing.
    Tfrmmaterialreport open;
    show(&open);
    open.calsbill->trigger();
    const QStringList summary = gridrows(open.StringGrid1), detail = gridrows(open.StringGrid2),
                      stock = gridrows(open.StringGrid3);
    // Guards that the reference really is period 1's (closing 223 at 53800), not an empty grid.
    ASSERT_EQ(summary.value(0), QStringLiteral("0.0.0.1|材料分类|291|56000|5|21000|73|23200|223|53800"));
    // Closes period 1, after which the current period must be 2.
    ASSERT_TRUE(dm->billbalance(day("2024-12-01"), day("2024-12-31"), day("2025-01-01")))
        << DialogScript::Texts().join(u'\n').toStdString();
    ASSERT_EQ(curpid, 2);
    // A receipt that belongs only to period 2 and must not show in period 1's figures.
    inbill(4, "2025-01-03", 2, 2, {{Cement, 5, 400}});
    ASSERT_FALSE(HasFatalFailure());
    Tfrmmaterialreport form;
    show(&form);
    form.CheckBox1->SetChecked(true);
    // Picks period 1 by its pid, not the first row of the period list, which would be period 0.
    ASSERT_TRUE(form.cdsperiod.Locate(QStringLiteral("pid"), Variant(1)));
    form.calsbill->trigger();
    EXPECT_EQ(gridrows(form.StringGrid1), summary);
    EXPECT_EQ(gridrows(form.StringGrid2), detail);
    EXPECT_EQ(gridrows(form.StringGrid3), stock);
}

namespace stat_material_test {

// The three sheets of the report for the period as they were computed one statement per category
// and per material (GetType…numcost, Getmtr…numcost), the rows in gridrows' form.
struct Sheets {
    // Expected rows of the three sheets, built statement by statement.
    QStringList summary, detail, stock;
};

// Trailing blank cells are dropped just as gridrows drops them. For example,
// {"1.2","线材","","","5","19000","",""} becomes "1.2|线材|||5|19000".
QString rowtext(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(u'|');
}

// Appends x[from] to x[to-1] as cells. A zero becomes a blank cell, so an untouched figure leaves
// the cell empty as the report does.
QStringList withpairs(QStringList cells, const std::array<double, 8>& x, int from, int to)
{
    for (int i = from; i < to; ++i)
        cells << (x[i] != 0 ? FloatToStr(x[i]) : QString());
    return cells;
}

// Walks the category tree to depth 3 in list order. Each node gets the report's number and its
// opening, receipts, issues and closing pairs from the type statements; each leaf then adds its
// materials from the per-material statements.
Sheets onebyone(TrmtDM& dm, int period)
{
    Sheets out;
    TNodeList nodes;
    dm.gettreenodelistdef(QStringLiteral("breedlist"), nodes, 0, 3);
    int counter[4] = {0, 0, 0, 0};
    int stockno = 0;
    for (const tnodelist& node : nodes) {
        // Levels 1 to 3 advance their counter; any other level the fourth.
        const int l = node.level >= 1 && node.level <= 3 ? node.level - 1 : 3;
        ++counter[l];
        // Resets the deeper counters, so children of a new parent restart at 1 (钢材 "一、" then 螺纹钢材
        // "1.1").
        std::fill(counter + l + 1, counter + 4, 0);
        QString number = l == 0 ? chinesenumber(counter[0]) + QStringLiteral("、") : QString::number(counter[0]);
        for (int i = 1; i <= l; ++i)
            number += QLatin1Char('.') + QString::number(counter[i]);
        std::array<double, 8> x{};
        // x[0..1] opening, x[2..3] receipts, x[4..5] issues, x[6..7] closing, each as quantity
        // then cost.
        dm.GetTypeinitnumcost(x[0], x[1], node.code, period);
        dm.GetTypeInnumcost(x[2], x[3], node.code, period);
        dm.GetTypeexnumcost(x[4], x[5], node.code, period);
        dm.GetTypeendnumcost(x[6], x[7], node.code, period);
        // The detail and stock rows put two blank cells after the name, where material rows carry
        // type and unit. The stock row keeps only the closing pair.
        out.summary << rowtext(withpairs({number, node.text}, x, 0, 8));
        out.detail << rowtext(withpairs({number, node.text, {}, {}}, x, 0, 8));
        out.stock << rowtext(withpairs({number, node.text, {}, {}}, x, 6, 8));
        // Parent categories list no materials; only leaves go on to query theirs.
        if (node.bparent)
            continue;
        TClientDataSetPtr materials(NewClientDataSet());
        // The materials joined to categories whose code meets dm.codecondition for this node's
        // code, ordered by a.fid.
        materials->SetData(dm.getsqldata(QStringLiteral("select a.fid,a.mname,a.mtype,a.munit from mtrlist a,breedlist b"),
                                         QStringLiteral("a.fid"), QStringLiteral("fid"),
                                         DbStatement(QStringLiteral(" a.bid=b.fid and ")) + dm.codecondition(QStringLiteral("b.code"), node.code),
                                         20));
        // materialno restarts in each category, while stockno runs through the whole stock list.
        int materialno = 0;
        for (materials->First(); !materials->Eof(); materials->Next()) {
            const int mid = materials->FieldByName(QStringLiteral("fid"))->AsInteger();
            const QStringList texts = {materials->FieldByName(QStringLiteral("mname"))->AsString(),
                                       materials->FieldByName(QStringLiteral("mtype"))->AsString(),
                                       materials->FieldByName(QStringLiteral("munit"))->AsString()};
            dm.Getmtrinitnumcost(x[0], x[1], period, mid);
            dm.Getmtrinnumcost(x[2], x[3], period, mid);
            dm.Getmtrexnumcost(x[4], x[5], period, mid);
            dm.Getmtrendnumcost(x[6], x[7], period, mid);
            // A material enters the detail when either its summed costs or its summed quantities
            // over the four pairs are non-zero.
            if (x[1] + x[3] + x[5] + x[7] != 0 || x[0] + x[2] + x[4] + x[6] != 0)
                out.detail << rowtext(withpairs(QStringList{QString::number(++materialno)} + texts, x, 0, 8));
            // The stock list keeps only materials with a non-zero closing quantity or cost.
            if (x[6] != 0 || x[7] != 0)
                out.stock << rowtext(withpairs(QStringList{QString::number(++stockno)} + texts, x, 6, 8));
        }
    }
    return out;
}

// The report compared with its statements one by one, for the closed period 0 and the open one.
class MaterialReportTest : public StatTest {
protected:
    // Compares the report with onebyone for the closed period 0 and for openperiod. leastdetail
    // demands more detail rows than that count, so an empty comparison cannot pass.
    void expectonebyone(int openperiod, qsizetype leastdetail)
    {
        for (const bool closed : {true, false}) {
            SCOPED_TRACE(closed ? "closed period 0" : "open period");
            const Sheets expected = onebyone(*dm, closed ? 0 : openperiod);
            Tfrmmaterialreport form;
            show(&form);
            if (closed)
                closedperiod(&form);
            form.calsbill->trigger();
            // Any dialog message here would mean the computation reported an error.
            EXPECT_EQ(DialogScript::Texts(), QStringList());
            EXPECT_EQ(gridrows(form.StringGrid1), expected.summary);
            EXPECT_EQ(gridrows(form.StringGrid2), expected.detail);
            EXPECT_EQ(gridrows(form.StringGrid3), expected.stock);
            EXPECT_GT(expected.detail.size(), leastdetail);
        }
    }
};

} // namespace stat_material_test

TEST_F(MaterialReportTest, EqualsItsStatementsOneByOne)
{
    // A generated tree beside the fixture's: three levels, codes that are and are not their
    // category's, figures with four decimals (sums that are exact only as decimals), posted and
    // unposted bills in both periods, materials that moved in one period only.
    QRandomGenerator random(95);
    // fids start at 20, clear of the fixture's categories 1 to 8.
    int fid = 20;
    QList<int> leaves;
    // Three top categories, each with two parent middles of two leaves and one leaf middle: 24
    // nodes, 15 leaves. Each code extends its parent's; top 20 is "120", middle 21 "12021", leaf
    // 22 "1202122".
    for (int a = 0; a < 3; ++a) {
        const int top = fid++;
        exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                            "values (%1,1,'1%1',1,1,'大类%1',0,0)").arg(top));
        for (int b = 0; b < 3; ++b) {
            const int mid = fid++;
            const bool parent = b != 2;
            exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                                "values (%1,%2,'1%2%1',2,%3,'中类%1',0,0)").arg(mid).arg(top).arg(parent ? 1 : 0));
            if (!parent) {
                leaves << mid;
                continue;
            }
            for (int c = 0; c < 2; ++c) {
                const int leaf = fid++;
                exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                                    "values (%1,%2,'1%3%2%1',3,0,'小类%1',0,0)").arg(leaf).arg(mid).arg(top));
                leaves << leaf;
            }
        }
    }
    // Values in [-2, 20) with four decimals, negatives included.
    const auto figure = [&] { return QString::number(random.bounded(-20000, 200000) / 10000.0, 'f', 4); };
    int line = 0;
    for (int m = 100; m < 160; ++m) {
        const int leaf = leaves[random.bounded(leaves.size())];
        // Most materials carry their category's code; some another category's, some none.
        const QString code = random.bounded(5) == 0
            ? QStringLiteral("9%1").arg(m)
            : QStringLiteral("(select code from breedlist where fid=%1)").arg(random.bounded(4) == 0 ? leaves[0] : leaf);
        exec(QStringLiteral("insert into mtrlist (fid,bid,code,mname,mtype,munit) values (%1,%2,%3,'料%1','型','个')")
                 .arg(m).arg(leaf).arg(code.startsWith(u'(') ? code : QLatin1Char('\'') + code + QLatin1Char('\'')));
        // About five in six materials get a msrglist row, and separately a period 0 premsrglist
        // row.
        if (random.bounded(6) != 0)
            exec(QStringLiteral("insert into msrglist (mid,qty,cost,preqty,precost) values (%1,%2,%3,%4,%5)")
                     .arg(m).arg(figure(), figure(), figure(), figure()));
        if (random.bounded(6) != 0)
            exec(QStringLiteral("insert into premsrglist (pid,mid,qty,cost,preqty,precost) values (0,%1,%2,%3,%4,%5)")
                     .arg(m).arg(figure(), figure(), figure(), figure()));
        for (int k = random.bounded(4); k > 0; --k) {
            // Eight bills, 100 to 107: even ones in period 0, odd ones in period 1. Bills 103 and
            // 107 (bill % 4 == 3) stay unposted. The not-exists insert writes each master once, so
            // lines share it.
            const int bill = 100 + random.bounded(8), pid = bill % 2, recorded = bill % 4 != 3 ? 1 : 0;
            const bool in = random.bounded(2) == 0;
            exec(in ? QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,brecorded,cfcode,supcode) "
                                     "select %1,%2,1,'G%1',%3,'000002','000002' where not exists (select 1 from ibmaster where fid=%1)")
                          .arg(bill).arg(pid).arg(recorded)
                    : QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded,bcylm,breb,dptcode,pjtcode) "
                                     "select %1,%2,'2024-11-05',2,2,'G%1',%3,0,0,'000002','000002' "
                                     "where not exists (select 1 from ebmaster where fid=%1)")
                          .arg(bill).arg(pid).arg(recorded));
            // A stock-in line gets the same figure as amount and dprice.
            exec(in ? QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (%1,%2,%3,%4,%4)")
                          .arg(bill).arg(m).arg(figure(), figure())
                    : QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (%1,%2,%3,%4)")
                          .arg(bill).arg(m).arg(figure(), figure()));
            ++line;
        }
    }
    // Enough lines that the comparison covers moves in both periods.
    ASSERT_GT(line, 50);
    expectonebyone(1, 60);
}

namespace stat_material_test {

// A tree at the edges of the code prefix: a category whose code begins another's that is not
// under it, codes ending in 9, a category without materials, a leaf below the listed levels
// whose materials count in its ancestors; with letters set, codes ending in a letter and in a
// Chinese character beside them.
void edgetree(const std::function<void(const QString&)>& exec, bool letters)
{
    const auto node = [&](int fid, int pfid, const QString& code, int level, bool parent) {
        exec(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                            "values (%1,%2,'%3',%4,%5,'类%1',0,0)")
                 .arg(fid).arg(pfid).arg(code).arg(level).arg(parent ? 1 : 0));
    };
    // 000999 heads a chain down to level 4. Leaf 33 lies below the listed depth, yet its materials
    // count in 30, 31 and 32.
    node(30, 1, QStringLiteral("000999"), 1, true);
    node(31, 30, QStringLiteral("000999031"), 2, true);
    node(32, 31, QStringLiteral("000999031032"), 3, true);
    node(33, 32, QStringLiteral("000999031032033"), 4, false);
    // "0009990" and "0009999" begin with 000999 but sit under the root, not 30; 35 has no
    // materials.
    node(34, 1, QStringLiteral("0009990"), 1, false);
    node(35, 1, QStringLiteral("000998"), 1, false);
    node(36, 1, QStringLiteral("0009999"), 1, false);
    node(37, 30, QStringLiteral("000999037"), 2, false);
    struct M {
        int fid, bid;
        const char* code;
    };
    // 44 carries "00099", the code of no category; 45 hangs on parent 31; 46 sits in 34 with 30's
    // code.
    QList<M> materials = {{40, 33, "000999031032033"}, {41, 34, "0009990"}, {42, 36, "0009999"}, {43, 37, "000999037"},
                          {44, 37, "00099"}, {45, 31, "000999031"}, {46, 34, "000999"}};
    if (letters) {
        node(38, 1, QStringLiteral("00099z"), 1, false);
        node(39, 1, QStringLiteral("00099中"), 1, false);
        materials += {{47, 38, "00099z"}, {48, 39, "00099中"}, {49, 37, "000999037z"}};
    }
    // Posted bills: receipt 90 and issue 92 in period 1, receipt 91 in period 0.
    exec(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,brecorded,cfcode,supcode) values (90,1,1,'G90',1,'000002','000002')"));
    exec(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,brecorded,cfcode,supcode) values (91,0,1,'G91',1,'000002','000002')"));
    exec(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded,bcylm,breb,dptcode,pjtcode) "
                        "values (92,1,'2024-11-05',2,2,'G92',1,0,0,'000002','000002')"));
    for (const M& m : materials) {
        exec(QStringLiteral("insert into mtrlist (fid,bid,code,mname,mtype,munit) values (%1,%2,'%3','料%1','型','个')")
                 .arg(m.fid).arg(m.bid).arg(QString::fromUtf8(m.code)));
        // Figures vary with the fid. For 41: qty 1.5, cost 123.0125, preqty 1.0001, precost 41.
        exec(QStringLiteral("insert into msrglist (mid,qty,cost,preqty,precost) values (%1,%2.5,%3.0125,1.0001,%1)")
                 .arg(m.fid).arg(m.fid % 5).arg(m.fid * 3));
        exec(QStringLiteral("insert into premsrglist (pid,mid,qty,cost,preqty,precost) values (0,%1,%1,%2.0003,2,7.5)")
                 .arg(m.fid).arg(m.fid * 2));
        // Odd fids receive into bill 91 (period 0), even ones into 90 (period 1); the amount is
        // fid % 3.
        exec(QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (%3,%1,1.25,%2,%2)")
                 .arg(m.fid).arg(m.fid % 3).arg(90 + m.fid % 2));
        // Every material issues 0.0625 in period 1 at a price of fid.0001.
        exec(QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (92,%1,0.0625,%1.0001)").arg(m.fid));
    }
}

} // namespace stat_material_test

TEST_F(MaterialReportTest, CodesAtThePrefixEdgesEqualTheirStatementsOneByOne)
{
    edgetree([this](const QString& sql) { exec(sql); }, false);
    expectonebyone(1, 10);
}

TEST_F(MaterialReportTest, CodesEndingInALetterOrAChineseCharacterEqualTheirStatementsOneByOne)
{
    edgetree([this](const QString& sql) { exec(sql); }, true);
    expectonebyone(1, 10);
}

TEST_F(MaterialReportTest, CodesLongerThanEighteenDigitsEqualTheirStatementsOneByOne)
{
    // The same tree with its codes ten digits longer (up to 25): beyond the codes the report
    // orders by a number, beside the fixture's short ones.
    edgetree(
        [this](const QString& sql) {
            // Inserts ten zeros after the leading 000 of category and material codes only;
            // "000999031032033" grows to 25 characters. Bill statements pass unchanged.
            QString longer = sql;
            if (sql.startsWith(QLatin1String("insert into breedlist")) || sql.startsWith(QLatin1String("insert into mtrlist")))
                longer.replace(QLatin1String("'000"), QLatin1String("'0000000000000"));
            exec(longer);
        },
        false);
    expectonebyone(1, 10);
}

TEST_F(MaterialReportTest, OfTheSampleEqualsItsStatementsOneByOne)
{
    // The sample account set replaces the fixture's, and its current period is read back into
    // curpid.
    ASSERT_EQ(newAccountSet(QStringLiteral("smp"), dpxtest::sampleFile()), QString());
    ASSERT_EQ(run(QStringLiteral("Use smp")), QString());
    dbname = QStringLiteral("smp");
    curpid = dm->GetID(QStringLiteral("pid"));
    expectonebyone(curpid, 5);
}

TEST_F(StatTest, MaterialReportCodesReachTheStatementAsValues)
{
    // Two leaf categories whose codes hold a quote and a LIKE wildcard: each lists its own
    // material only.
    exec("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
         "values (9,1,'000''9_',1,0,'引号类',0,0)");
    exec("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
         "values (10,1,'000''9x',1,0,'字母类',0,0)");
    exec("insert into mtrlist (fid,bid,code,mname,mtype,munit) values (7,9,'000''9_','甲料','a','个')");
    exec("insert into mtrlist (fid,bid,code,mname,mtype,munit) values (8,10,'000''9x','乙料','b','个')");
    // Only msrglist rows, so each shows up as its opening and its closing pair in the open period.
    exec("insert into msrglist (mid,qty,cost,preqty,precost) values (7,1,10,1,10)");
    exec("insert into msrglist (mid,qty,cost,preqty,precost) values (8,2,20,2,20)");
    Tfrmmaterialreport form;
    show(&form);
    form.calsbill->trigger();
    EXPECT_EQ(DialogScript::Texts(), QStringList());
    const QStringList detail = gridrows(form.StringGrid2);
    // After the fixture's four top categories these two are numbered 五、 and 六、.
    const qsizetype at = detail.indexOf(QStringLiteral("五、|引号类|||1|10|||||1|10"));
    ASSERT_GE(at, 0) << detail.join(u'\n').toStdString();
    EXPECT_EQ(detail.mid(at, 4), (QStringList{"五、|引号类|||1|10|||||1|10", "1|甲料|a|个|1|10|||||1|10",
                                             "六、|字母类|||2|20|||||2|20", "1|乙料|b|个|2|20|||||2|20"}));
}

// Pictures go to the artifacts directory for inspection; only the workbook is checked.
TEST_F(StatTest, MaterialReportExportAndPictures)
{
    Tfrmmaterialreport form;
    form.resize(950, 600);
    show(&form);
    form.calsbill->trigger();
    picture(form.StringGrid1, QStringLiteral("stat_material_summary.png"));
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    picture(form.StringGrid2, QStringLiteral("stat_material_detail.png"));
    form.resize(600, 400);
    QApplication::processEvents();
    // Scrolls the narrowed detail grid so that column 5 is its first non-fixed column.
    form.StringGrid2->SetLeftCol(5);
    picture(form.StringGrid2, QStringLiteral("stat_material_detail_scrolled.png"));
    form.resize(950, 600);
    form.PageControl1->setCurrentWidget(form.TabSheet3);
    picture(form.StringGrid3, QStringLiteral("stat_material_stock.png"));

    // The fixture's opener catches the workbook handed to the desktop, and lastbook reads it back.
    form.printbill->trigger();
    const dpxtest::XlsxBook x = lastbook();
    ASSERT_TRUE(x.ok);
    ASSERT_EQ(x.sheets.size(), 3);
    EXPECT_EQ(x.sheets[0].name, QStringLiteral("进出存汇总表"));
    EXPECT_EQ(x.sheets[1].name, QStringLiteral("进出存明细表"));
    EXPECT_EQ(x.sheets[2].name, QStringLiteral("库存明细表"));
    EXPECT_EQ(x.text(0, "A1"), QStringLiteral("华北建设材料进出存汇总统计报表"));
    EXPECT_EQ(x.text(1, "A1"), QStringLiteral("华北建设材料进出存统计明细表"));
    EXPECT_EQ(x.text(2, "A1"), QStringLiteral("材料库存明细表"));
    // Two header rows under the title: the data start on row 4; the stock list's on row 3.
    EXPECT_EQ(x.text(0, "A4"), QStringLiteral("0.0.0.1"));
    // J4 is the open period's total closing cost, 53800 as in the summary's first row.
    EXPECT_EQ(x.text(0, "J4"), QStringLiteral("53800"));
    // Detail rows 4 to 7 hold 材料分类, 钢材, 螺纹钢材 and 螺纹钢.
    EXPECT_EQ(x.text(1, "B7"), QStringLiteral("螺纹钢"));
    EXPECT_EQ(x.text(2, "B3"), QStringLiteral("材料分类"));
    // Stock sheet row 6 is 螺纹钢 and column F its closing cost, 45000.
    EXPECT_EQ(x.text(2, "F6"), QStringLiteral("45000"));
}

TEST_F(StatTest, HourglassComesBackWhenTheComputationFails)
{
    Tfrmmaterialreport form;
    show(&form);
    // The table is dropped after the form is built, so only the computation itself meets the
    // missing table.
    exec("drop table premsrglist");
    closedperiod(&form);
    form.calsbill->trigger();
    // The failure must reach a dialog and still leave the cursor at its default.
    EXPECT_FALSE(DialogScript::Log().isEmpty());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}
