// The queries over several closed periods: the books of the query fixture with period 1
// closed as well, a receipt and issues in period 2, closed too, and an issue in the open
// period 3. Chosen periods give exactly their bills, a chosen period its own stock, and the
// ledger steps through every period.
#include "query_support.h"

#include "reports/CompositeStock.h"
#include "reports/LedgerForm.h"
#include "reports/QueryBills.h"
#include "reports/StockQuery.h"

#include <QFile>

using namespace querytest;

namespace query_periods_test {

const QStringList kDetail{QStringLiteral("billnum"), QStringLiteral("mname"), QStringLiteral("qty")};

// Adds to the base fixture's books a second and a third closed period and an issue in the open
// period 3, so each query can be checked against bills whose period is known.
class PeriodsTest : public QueryTest {
protected:
    void SetUp() override
    {
        QueryTest::SetUp();
        // A fatal failure in the base SetUp leaves the books unprepared, and the deletes and
        // closes below would then run against them anyway.
        if (HasFatalFailure())
            return;
        // The books run into February 2025: a bill is dated at most a month after today.
        dpxtest::SetClock([] { return TDateTime(day("2025-02-10").Value + 0.4375); });
        // The close refuses while bills of the period are unposted: the two of the fixture go.
        for (const char* sql : {"delete ibdetail where iid=4", "delete ibmaster where fid=4", "delete ebdetail where eid=4",
                                "delete ebmaster where fid=4"})
            exec(sql);
        // Each close turns the open period into a closed one and opens the next; the period ids
        // counted by the tests come from this order.
        close("2024-12-01", "2024-12-31", "2025-01-01");
        // The bills below are dated into the period that is open at the time they are made, so
        // each close has to have moved the current period on before they are made.
        ASSERT_EQ(curpid, 2);
        inbill(5, "2025-01-06", 2, 3, {{Cement, 10, 410}});
        outbill(5, "2025-01-08", 2, 3, {{Cement, 12, 400}, {Tube, 20, 10}});
        // Closing January moves receipt RK5 and issue CK5 into closed period 2, which the cases
        // with period 2 expect.
        close("2025-01-01", "2025-01-31", "2025-02-01");
        ASSERT_EQ(curpid, 3);
        // Issue CK6 stays in the open period 3, so only the cases that choose period 3 see it.
        outbill(6, "2025-02-03", 3, 2, {{Formwork, 5, 50}});
        // The dialogs restore conditions saved in this file, so removing it keeps one run's
        // choices out of the next.
        QFile::remove(Tfrmquerybase::conditionfile());
    }

    void close(const char* from, const char* to, const char* next)
    {
        // The dialog texts are printed on failure because a refused close reports its reason only
        // through them.
        ASSERT_TRUE(dm->billbalance(day(from), day(to), day(next))) << DialogScript::Texts().join(u'\n').toStdString();
    }
};

} // namespace query_periods_test
using namespace query_periods_test;

TEST_F(PeriodsTest, ChosenPeriodsGiveExactlyTheirBills)
{
    const QStringList ck1 = sorted({"CK1|螺纹钢|4", "CK1|钢模板|40"});
    // Period 1 holds two issues, CK2 and CK3, so their lines go together as one expected group.
    const QStringList ck23 = sorted({"CK2|水泥|8", "CK2|盘圆|5", "CK2|钢管|50", "CK3|钢模板|10"});
    const QStringList ck5 = sorted({"CK5|水泥|12", "CK5|钢管|20"});
    const QStringList ck6 = sorted({"CK6|钢模板|5"});
    const QStringList rk12 = sorted({"RK1|螺纹钢|10", "RK1|盘圆|5", "RK1|钢模板|100", "RK1|钢管|200", "RK2|水泥|20"});
    // Concatenates the groups and sorts them, so a union of periods compares equal whatever order
    // the query returns its rows in.
    auto join = [](std::initializer_list<QStringList> parts) {
        QStringList out;
        for (const QStringList& p : parts)
            out << p;
        out.sort();
        return out;
    };
    struct Case {
        bool stockin;
        QList<int> periods;
        QStringList expected;
    };
    // The case for periods 0 and 2 expects CK1 and CK5 but not period 1's CK2 and CK3, so skipped
    // periods are left out. Period 3 is open and has no receipts, so the last case expects no
    // rows.
    const Case cases[] = {
        {false, {1}, ck23},
        {false, {2}, ck5},
        {false, {1, 2}, join({ck23, ck5})},
        {false, {0, 2}, join({ck1, ck5})},
        {false, {0, 1, 2}, join({ck1, ck23, ck5})},
        {false, {2, 3}, join({ck5, ck6})},
        {true, {1, 2}, sorted({"RK3|螺纹钢|5", "RK5|水泥|10"})},
        {true, {0, 2}, join({rk12, sorted({"RK5|水泥|10"})})},
        {true, {3}, {}},
    };
    for (const Case& c : cases) {
        QStringList pids;
        for (int p : c.periods)
            pids << QString::number(p);
        SCOPED_TRACE((c.stockin ? "in " : "out ") + pids.join(u',').toStdString());
        // The flag picks receipt or issue bills for the same query form.
        Tfrmquerybill form(nullptr, c.stockin);
        show(&form);
        int listed = 0;
        // The answer is queued before the trigger below, which opens the dialog that takes it.
        DialogScript::AnswerForm([&](TForm& f) {
            auto& d = dynamic_cast<Tfrmquerydetail&>(f);
            selectperiods(d, c.periods);
            // The number of periods listed is read while the dialog is still open.
            listed = d.ClientDataSet1.RecordCount();
            d.Button1->click();
            return mrOk;
        });
        form.acQueryEx->trigger();
        EXPECT_EQ(listed, 4);   // periods 0, 1 and 2 closed, 3 open
        EXPECT_EQ(rows(form.adoqry, kDetail), c.expected);
    }
}

TEST_F(PeriodsTest, AChosenPeriodShowsItsOwnStock)
{
    const QStringList stock{QStringLiteral("mname"), QStringLiteral("qty")};
    struct Case {
        int pid;
        QStringList expected;
    };
    // Each period shows the stock as it stood then. For example, cement goes from 12 in period 1
    // to 12 + 10 − 12 = 10 in period 2, and tubes go from 150 to 150 − 20 = 130.
    const Case cases[] = {
        {0, sorted({"螺纹钢|6", "盘圆|5", "水泥|20", "钢模板|60", "钢管|200"})},
        {1, sorted({"螺纹钢|11", "水泥|12", "钢模板|50", "钢管|150"})},
        {2, sorted({"螺纹钢|11", "水泥|10", "钢模板|50", "钢管|130"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        TfrmQueryStorage form;
        show(&form);
        DialogScript::AnswerForm([&](TForm& f) {
            auto& d = dynamic_cast<TfrmQuerySrgdetail&>(f);
            // Ticking the box switches the dialog from the open period's stock to that of a closed
            // period.
            d.CheckBox1->SetChecked(true);
            EXPECT_EQ(d.ClientDataSet1.RecordCount(), 3);
            // Locate moves the dialog's current record to the chosen period, and that is the
            // period the query uses.
            EXPECT_TRUE(d.ClientDataSet1.Locate(QStringLiteral("pid"), Variant(c.pid), {}));
            d.Button1->click();
            return mrOk;
        });
        form.acQueryEx->trigger();
        EXPECT_EQ(rows(form.adoqry, stock), c.expected);
    }
}

TEST_F(PeriodsTest, LedgerStepsThroughEveryPeriod)
{
    Tfrmqueryexbill form;
    show(&form);
    form.acQuery->trigger();   // posted issues of the open period: CK6, formwork
    const QStringList kLedger{QStringLiteral("bnum"), QStringLiteral("iqty"), QStringLiteral("eqty")};
    // The rows of each period: the carry-over row (no bill number) from period 1 on.
    const QStringList byperiod[] = {sorted({"RK1|100|0", "CK1|0|40"}), sorted({"|0|0", "CK3|0|10"}), sorted({"|0|0"}),
                                    sorted({"|0|0", "CK6|0|5"})};
    DialogScript::AnswerForm([&](TForm& f) {
        auto& ledger = dynamic_cast<Tfrmmtrimexsrg&>(f);
        EXPECT_EQ(ledger.MID(), int(Formwork));
        // The stock of formwork is the 50 left after period 2, less the 5 issued on CK6: 45.
        EXPECT_EQ(ledger.Edit6->text(), QStringLiteral("45"));
        EXPECT_EQ(ledger.Pid(), 3);
        EXPECT_EQ(rows(ledger.cdsinfo, kLedger), byperiod[3]);
        // The second 0 checks that stepping back from period 0 stays at 0.
        for (int pid : {2, 1, 0, 0}) {
            ledger.ToolButton2->click();
            EXPECT_EQ(ledger.Pid(), pid);
            EXPECT_EQ(rows(ledger.cdsinfo, kLedger), byperiod[pid]);
        }
        // The second 3 checks that stepping forward stops at the open period 3.
        for (int pid : {1, 2, 3, 3}) {
            ledger.ToolButton3->click();
            EXPECT_EQ(ledger.Pid(), pid);
            EXPECT_EQ(rows(ledger.cdsinfo, kLedger), byperiod[pid]);
        }
        return mrCancel;
    });
    form.acBillEx->trigger();
    // No answer left over shows that the ledger dialog was opened and took the answer.
    EXPECT_EQ(DialogScript::PendingAnswers(), 0);
}

TEST_F(PeriodsTest, PeriodsPickedByCtrlClicksInTheGrid)
{
    Tfrmqueryexbill form;
    show(&form);
    DialogScript::AnswerForm([&](TForm& f) {
        auto& d = dynamic_cast<Tfrmquerydetail&>(f);
        // Clicking at x = 8 hits the check box itself rather than its caption, and ticking it
        // enables the period grid.
        QTest::mouseClick(d.CheckBox1, Qt::LeftButton, {}, QPoint(8, d.CheckBox1->height() / 2));   // on the box
        QApplication::processEvents();
        EXPECT_TRUE(d.DBGridGx2->isEnabled());
        TDBGridGx* grid = d.DBGridGx2;
        // Closed periods 0 and 2: the first and the third row.
        for (int k : {0, 2}) {
            // Rows are counted from the grid's first visible row, so k = 0 and k = 2 are periods 0
            // and 2.
            const TRect r = grid->CellRect(1, grid->TopRow() + k);
            QTest::mouseClick(grid, Qt::LeftButton, Qt::ControlModifier,
                              QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
            QApplication::processEvents();
        }
        EXPECT_EQ(grid->SelectedRows()->Count(), 2);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        return mrOk;
    });
    QTest::mouseClick(form.ToolButton2, Qt::LeftButton);
    EXPECT_TRUE(queryok);
    // Only CK1 of period 0 and CK5 of period 2 appear; period 1's CK2 and CK3 are left out.
    EXPECT_EQ(rows(form.adoqry, kDetail), sorted({"CK1|螺纹钢|4", "CK1|钢模板|40", "CK5|水泥|12", "CK5|钢管|20"}));
}
