// The stock-in and stock-out bill queries of the open period: detail and summary, posted and
// unposted, the name filter with hostile texts, the drill-down into the bill and the export.
#include "query_support.h"

#include "app/ImBill.h"
#include "data/ExcelExport.h"
#include "platform/rtl/DateTime.h"
#include "reports/CompositeQuery.h"
#include "reports/LedgerForm.h"
#include "reports/QueryBills.h"

#include <QSet>

using namespace querytest;

namespace {

// Each row of a detail result is read as bill number, material name and quantity, in the order the
// expected strings list them, so "RK3|螺纹钢|5" is 5 of 螺纹钢 on bill RK3.
const QStringList kDetail{QStringLiteral("billnum"), QStringLiteral("mname"), QStringLiteral("qty")};
// A summary row carries no bill number, so its expected strings are the detail ones without their
// first section.
const QStringList kSummary{QStringLiteral("mname"), QStringLiteral("qty")};

} // namespace

// Runs all eight combinations of direction, posting and summary under every account-set setting,
// checking the rows, which bill actions a summary disables and the grid's column count.
TEST_F(QueryTest, InPeriodQueries)
{
    // stockin picks the form's stock-in or stock-out query; posted and summary are the states
    // CheckBox1 and CheckBox2 get before the query runs.
    struct Case {
        const char* name;
        bool stockin, posted, summary;
        QStringList expected;
    };
    // Summary rows add up per material: the unposted stock-in summary keeps 5000钢筋A and 50%钢'筋_[A]
    // apart, with 2 and 3, because they are different materials, and the unposted stock-out
    // reversal keeps its negative -2.
    const Case cases[] = {
        {"in, posted, detail", true, true, false, sorted({"RK3|螺纹钢|5"})},
        {"in, unposted, detail", true, false, false, sorted({"RK4|5000钢筋A|2", "RK4|50%钢'筋_[A]|3"})},
        {"in, posted, summary", true, true, true, sorted({"螺纹钢|5"})},
        {"in, unposted, summary", true, false, true, sorted({"5000钢筋A|2", "50%钢'筋_[A]|3"})},
        {"out, posted, detail", false, true, false, sorted({"CK2|水泥|8", "CK2|盘圆|5", "CK2|钢管|50", "CK3|钢模板|10"})},
        {"out, unposted, detail", false, false, false, sorted({"CK4|螺纹钢|-2"})},
        {"out, posted, summary", false, true, true, sorted({"水泥|8", "盘圆|5", "钢模板|10", "钢管|50"})},
        {"out, unposted, summary", false, false, true, sorted({"螺纹钢|-2"})},
    };
    // The settings loop is outermost, so apply runs once per setting and every case under it
    // builds a fresh form.
    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        apply(setting);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new form for each case, so no query result or box state from the previous case
            // carries over.
            Tfrmquerybill form(nullptr, c.stockin);
            show(&form);
            // The boxes are set before acQuery fires, since the expected rows depend on them.
            form.CheckBox1->SetChecked(c.posted);
            form.CheckBox2->SetChecked(c.summary);
            form.acQuery->trigger();
            EXPECT_EQ(rows(form.adoqry, c.summary ? kSummary : kDetail), c.expected);
            // A summary has no bill number per row, so both bill actions must be disabled exactly
            // when resultissummary is true.
            EXPECT_EQ(form.resultissummary(), c.summary);
            EXPECT_EQ(form.acBill->isEnabled(), !c.summary);
            EXPECT_EQ(form.acBillEx->isEnabled(), !c.summary);
            // The layout of the setting, every column over a field of the result.
            const bool plain = setting.sys == TSystype::local && (!c.stockin || setting.imtype == 0);
            // Any summary expects 6 columns; a detail expects 9 when plain and 12 otherwise, so,
            // for example, the local system with imtype 1 on stock-in expects 12.
            EXPECT_EQ(form.DBGridGx1->Columns()->Count(), c.summary ? 6 : plain ? 9 : 12);
            EXPECT_EQ(unboundcolumns(form), QStringList());
        }
    }
}

// Feeds LIKE wildcards, brackets, a quote, an injection text and a 1000-character text into the
// name filter; each must match literally, as part of the material name, in detail and in summary.
TEST_F(QueryTest, HostileNameFilter)
{
    // A text longer than any name must run without error and find nothing.
    const QString longtext(1000, QLatin1Char('x'));
    struct Case {
        QString text;
        QStringList in;   // unposted stock-in lines of the open period
    };
    // "5_0" finds nothing, though "_" as a LIKE wildcard would match "500" inside "5000钢筋A"; "[A]"
    // must not act as a character class; the spaces around "  钢筋A " are dropped, and the quote in
    // 钢'筋 keeps the other RK4 name from matching 钢筋A.
    const Case cases[] = {
        {QStringLiteral("%"), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("50%"), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("_"), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("5_0"), {}},
        {QStringLiteral("["), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("[A]"), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("'"), sorted({"RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("钢"), sorted({"RK4|5000钢筋A|2", "RK4|50%钢'筋_[A]|3"})},
        {QStringLiteral("  钢筋A "), sorted({"RK4|5000钢筋A|2"})},
        {QStringLiteral("x' or '1'='1"), {}},
        {longtext, {}},
    };
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, so the long text doesn't flood the
        // failure output.
        SCOPED_TRACE(c.text.left(20).toStdString());
        for (bool summary : {false, true}) {
            Tfrmqueryimbill form;
            show(&form);
            form.Edit1->setText(c.text);
            // Unticked, CheckBox1 gives the unposted bills, where both RK4 lines with the hostile
            // names lie.
            form.CheckBox1->SetChecked(false);
            form.CheckBox2->SetChecked(summary);
            form.acQuery->trigger();
            QStringList expected = c.in;
            // For a summary the bill number is cut off: "RK4|5000钢筋A|2" becomes "5000钢筋A|2", and
            // the list is sorted again since dropping the prefix can change the order.
            if (summary) {
                for (QString& r : expected)
                    r = r.section(u'|', 1);
                expected.sort();
            }
            EXPECT_EQ(rows(form.adoqry, summary ? kSummary : kDetail), expected) << summary;
        }
    }
    // The stock-out queries filter the same way, the statement's structure untouched.
    Tfrmqueryexbill out;
    show(&out);
    // An injection text must give an empty result; the query with "钢" that follows still finds its
    // rows.
    out.Edit1->setText(QStringLiteral("'; delete from mtrlist; --"));
    out.acQuery->trigger();
    EXPECT_EQ(rows(out.adoqry, kDetail), QStringList());
    out.Edit1->setText(QStringLiteral("钢"));
    out.acQuery->trigger();
    // The default boxes give the posted detail, so only posted names holding 钢 appear: 钢管 and 钢模板,
    // not 水泥 or 盘圆.
    EXPECT_EQ(rows(out.adoqry, kDetail), sorted({"CK2|钢管|50", "CK3|钢模板|10"}));
}

// Checks that the bill action opens only the bill of a detail row actually shown, and nothing once
// the boxes no longer match the rows.
TEST_F(QueryTest, DrillDownFollowsTheRowsShown)
{
    Tfrmqueryimbill form;
    show(&form);
    // Nothing open yet: the bill button does nothing.
    form.acBill->trigger();
    // No dialog text is logged, so triggering before any query raises no message either.
    EXPECT_TRUE(DialogScript::Texts().isEmpty());

    form.acQuery->trigger();
    QString opened;
    // The answer records the number of the bill form opened and cancels it; with the default boxes
    // the first posted stock-in row belongs to RK3.
    DialogScript::AnswerForm([&](TForm& f) {
        if (auto* bill = dynamic_cast<Tfrmbasicimbill*>(&f))
            opened = bill->billnumber();
        return mrCancel;
    });
    form.acBill->trigger();
    EXPECT_EQ(opened, QStringLiteral("RK3"));

    // A summary's rows carry material keys: unticking the box afterwards opens nothing.
    form.CheckBox2->SetChecked(true);
    form.acQuery->trigger();
    // Unticking changes only the box: the rows are still the summary's, and acBill stays disabled.
    form.CheckBox2->SetChecked(false);
    EXPECT_FALSE(form.acBill->isEnabled());
    opened.clear();
    DialogScript::AnswerForm([&](TForm&) {
        opened = QStringLiteral("opened");
        return mrCancel;
    });
    form.acBill->trigger();
    // Both routes to a bill, the action and a double click on the grid, are tried; neither may
    // reach the dialog service.
    form.DBGridGx1DblClick(form.DBGridGx1);
    EXPECT_TRUE(opened.isEmpty());

    // Refresh empties the filter and the boxes.
    form.Edit1->setText(QStringLiteral("钢"));
    form.CheckBox1->SetChecked(false);
    // Refresh restores the defaults: filter empty, posted ticked, summary unticked, and querytotal
    // reads false afterwards.
    form.acReFresh->trigger();
    EXPECT_TRUE(form.Edit1->text().isEmpty());
    EXPECT_TRUE(form.CheckBox1->Checked());
    EXPECT_FALSE(form.CheckBox2->Checked());
    EXPECT_FALSE(querytotal);
}

// Exports each bill query to a workbook under every setting and checks the title, the numbering
// column, each column's lowest head against its field in the first line, and that line's border
// and font.
TEST_F(QueryTest, BillQueryExports)
{
    // Per sheet column from B: the head over it and the field of the line written there (an
    // empty field: a head the lines shown don't carry, left empty).
    struct Case {
        const char* name;
        bool stockin, summary;
        const char* title;
        // The sheet row of the first line, so rows 2 to firstrow-1 hold the heads; a value of 4
        // means two head rows.
        int firstrow;
        const char* heads;    // the lowest head of each column, from column B
        // Comma-separated field names, one per head; an empty name expects an empty cell.
        const char* fields;
    };

    for (const Setting& setting : kSettings) {
        SCOPED_TRACE(setting.name);
        apply(setting);
        const bool overseas = setting.sys == TSystype::overseas;
        // The summary layout is the same under every setting; only the detail layouts depend on
        // it.
        QList<Case> cases{
            {"out summary", false, true, "材料出库汇总清单", 3, "名称 规格 单位 数量 金额 备注",
             "mname,mtype,munit,qty,dprice,remark"},
            {"in summary", true, true, "材料入库汇总清单", 3, "名称 规格 单位 数量 金额 备注",
             "mname,mtype,munit,qty,dprice,remark"},
        };
        // Overseas detail adds a currency column and a second 单价 复价 pair; stock-out reads it from
        // currency, stock-in from cryname.
        if (overseas) {
            cases << Case{"out detail", false, false, "材料出库明细表", 4, "出库日期 编号 名称 规格 单位 数量 币种 单价 复价 单价 复价 备注",
                          "bdate,billnum,mname,mtype,munit,qty,currency,rsprice,rdprice,sprice,dprice,remark"}
                  << Case{"in detail", true, false, "材料入库明细表", 4, "入库日期 批号 名称 规格 单位 数量 币种 单价 复价 单价 复价 备注",
                          "bdate,billnum,mname,mtype,munit,qty,cryname,rsprice,rdprice,sprice,dprice,remark"};
        } else {
            cases << Case{"out detail", false, false, "材料出库明细表", 3, "日期 编号 材料名称 规格型号 计量单位 数量 单价 复价 备注",
                          "bdate,billnum,mname,mtype,munit,qty,sprice,dprice,remark"};
            // Locally, stock-in with imtype 1 adds the original price, expense and amount before
            // the prices and has two head rows; otherwise stock-in uses the nine columns of
            // stock-out.
            if (setting.imtype == 1)
                cases << Case{"in detail", true, false, "材料入库明细表", 4,
                              "入库日期 批号 名称 规格 单位 数量 原价 运什费 合计 单价 复价 备注",
                              "bdate,billnum,mname,mtype,munit,qty,rprice,expense,amount,sprice,dprice,remark"};
            else
                cases << Case{"in detail", true, false, "材料入库明细表", 3, "日期 编号 材料名称 规格型号 计量单位 数量 单价 复价 备注",
                              "bdate,billnum,mname,mtype,munit,qty,sprice,dprice,remark"};
        }

        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Tfrmquerybill form(nullptr, c.stockin);
            show(&form);
            form.CheckBox2->SetChecked(c.summary);
            form.acQuery->trigger();
            // opened is cleared, so its size afterwards counts what this export alone opened.
            opened.clear();
            form.acPrint->trigger();
            ASSERT_EQ(opened.size(), 1);
            const dpxtest::XlsxBook x = lastbook();
            ASSERT_TRUE(x.ok);
            EXPECT_EQ(x.text(0, "A1"), QString::fromUtf8(c.title));
            EXPECT_EQ(x.text(0, "A2"), QStringLiteral("序号"));
            const QString first = QString::number(c.firstrow);
            // The numbering in column A starts at 1 on the first line's row.
            EXPECT_EQ(x.text(0, QStringLiteral("A") + first), QStringLiteral("1"));
            const QStringList heads = QString::fromUtf8(c.heads).split(u' ');
            const QStringList fields = QString::fromLatin1(c.fields).split(u',');
            ASSERT_EQ(heads.size(), fields.size());
            // The query goes to its first record, so the fields read below are those of the line
            // written at firstrow.
            form.adoqry.First();
            for (int i = 0; i < heads.size(); ++i) {
                // Heads start at column B, so head i sits in column number i+2, which is B for i =
                // 0.
                const QString col = excelcolname(i + 2);
                QString head;
                // Keeps the last non-empty text from the top head row down, so a column under a
                // group head gets its lower head, and a one-row head is found either way.
                for (int r = 2; r < c.firstrow; ++r)
                    if (!x.text(0, col + QString::number(r)).isEmpty())
                        head = x.text(0, col + QString::number(r));
                EXPECT_EQ(head, heads[i]) << col.toStdString();
                const QString cell = x.text(0, col + first).trimmed();
                if (fields[i].isEmpty()) {
                    EXPECT_EQ(cell, QString()) << col.toStdString();
                    continue;
                }
                TField* f = form.adoqry.FieldByName(fields[i]);
                // The expected text follows the field type: dates through DateTimeToStr, strings
                // trimmed, other values as the number AsFloat gives, so a quantity of 5 is
                // expected as "5".
                const QString value = f->DataType() == ftDateTime ? DateTimeToStr(f->AsDateTime())
                                      : f->DataType() == ftString || f->DataType() == ftWideString
                                          ? f->AsString().trimmed()
                                          : QString::number(f->AsFloat());
                EXPECT_EQ(cell, value) << col.toStdString() << " " << fields[i].toStdString();
                // The currency cell must also be non-empty, so two empty texts can't pass as a
                // match.
                if (fields[i] == QLatin1String("cryname") || fields[i] == QLatin1String("currency")) {
                    EXPECT_FALSE(cell.isEmpty()) << "the purchase currency is written";
                }
            }
            // The rows written are bordered, in the small font, up to the last head.
            const QString last = excelcolname(int(heads.size()) + 1) + first;
            for (const QString& ref : {QStringLiteral("A") + first, last}) {
                EXPECT_TRUE(x.style(0, ref).allBorders) << ref.toStdString();
                EXPECT_EQ(x.style(0, ref).fontSize, 10) << ref.toStdString();
            }
        }
    }
}

// For the open period and for composite queries over closed periods, clicks each row,
// double-clicks it and presses the ledger button, checking that the bill and ledger opened belong
// to that row.
TEST_F(QueryTest, DrillDownOpensTheBillAndLedgerOfTheRowClicked)
{
    struct Case {
        const char* name;
        bool stockin;
        QList<int> periods;   // none: the open period's query; otherwise the composite query of these
    };
    const Case cases[] = {{"out, open period", false, {}}, {"in, closed period 0", true, {0}},
                          {"out, periods 0 and 1", false, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved conditions are removed, so the composite dialog starts from its defaults before
        // the periods are picked.
        QFile::remove(Tfrmquerybase::conditionfile());
        Tfrmquerybill form(nullptr, c.stockin);
        // The rows are clicked at positions taken from CellRect, so the form gets a fixed size
        // before it is shown.
        form.resize(950, 600);
        show(&form);
        if (c.periods.isEmpty()) {
            form.acQuery->trigger();
        } else {
            DialogScript::AnswerForm([&](TForm& f) {
                auto& d = static_cast<Tfrmquerydetail&>(f);
                selectperiods(d, c.periods);
                d.Button1->click();
                return mrOk;
            });
            form.acQueryEx->trigger();
        }
        // The rows in the server's order: bill number, material key and name of each.
        struct Row {
            QString billnum, mname;
            int mid;
        };
        QList<Row> lines;
        // Rows are read in the result's order, which the checks below take as the grid's order:
        // index k is grid row TopRow()+k and record k+1.
        for (form.adoqry.First(); !form.adoqry.Eof(); form.adoqry.Next())
            lines << Row{form.adoqry.FieldByName(QStringLiteral("billnum"))->AsString().trimmed(),
                         form.adoqry.FieldByName(QStringLiteral("mname"))->AsString().trimmed(),
                         form.adoqry.FieldByName(QStringLiteral("mid"))->AsInteger()};
        ASSERT_GE(lines.size(), 4);
        QSet<QString> bills;
        for (const Row& r : lines)
            bills << r.billnum;
        ASSERT_GE(bills.size(), 2);   // two bills at least, so that a wrong pick shows
        TDBGridGx* grid = form.DBGridGx1;
        // Walking from the last row up moves the record on every click, so a click that did not
        // move the cursor shows as a wrong RecNo.
        for (int k = lines.size() - 1; k >= 0; --k) {
            SCOPED_TRACE(k);
            // The middle of the cell in grid column 2 of that row.
            const TRect r = grid->CellRect(2, grid->TopRow() + k);
            const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
            // A double click on the row opens its bill. (The window a modal form left is
            // active again, as the user's click would make it.)
            form.activateWindow();
            QApplication::processEvents();
            QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_EQ(form.adoqry.RecNo(), k + 1);
            QString opened;
            // The bill opened by the double click is recorded by its trimmed number and cancelled,
            // so the query form stays for the next row.
            DialogScript::AnswerForm([&](TForm& f) {
                if (auto* bill = dynamic_cast<Tfrmbasicbill*>(&f))
                    opened = bill->billnumber().trimmed();
                return mrCancel;
            });
            QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
            EXPECT_EQ(opened, lines[k].billnum);
            // The ledger button opens the ledger of the row's material.
            int mid = 0;
            QString mname;
            // A ledger form gives its MID and the name in Edit2; both must match the key and name
            // read from the same row.
            DialogScript::AnswerForm([&](TForm& f) {
                if (auto* ledger = dynamic_cast<Tfrmmtrimexsrg*>(&f)) {
                    mid = ledger->MID();
                    mname = ledger->Edit2->text();
                }
                return mrCancel;
            });
            QTest::mouseClick(form.ToolButton5, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(mid, lines[k].mid);
            EXPECT_EQ(mname, lines[k].mname);
        }
    }
}
