/*
 * Builds the three grids of the revolving materials report for one period: stock and usage totals
 * by top-level category, the same materials spread over the units that hold them, and each issue
 * with its days in use. FormCreate loads the unit list and the top-level categories once. calsdata
 * reloads the units for the chosen period and picks live or closed-period tables. It then walks
 * the categories, filling all three grids with row counters that carry from one category to the
 * next. printbillExecute sends the three grids to three sheets, so it shows what the last calsdata
 * produced.
 */
#include "StatCylReport.h"

#include "data/DM.h"
#include "data/BoundConditions.h"
#include "data/DataProcess.h"
#include "data/ReportGrid.h"
#include "data/frmconst.h"
#include "platform/gui/FontScale.h"

namespace {

// An inactive dataset counts as zero records, so a failed query adds no rows and does not move a
// row counter on.
int records(const TClientDataSet& cds) { return cds.Active() ? cds.RecordCount() : 0; }

} // namespace

Tfrmcylreport::Tfrmcylreport(QWidget* AOwner) : Tfrmbasicreport(AOwner)
{
    setObjectName(QStringLiteral("frmcylreport"));
    SetCaption(QStringLiteral("周转材料统计报表"));
    PageControl1->setTabText(0, QStringLiteral("周转材料在库在用汇总报表"));
    PageControl1->setTabText(1, QStringLiteral("周转材料在用分配表"));
    PageControl1->setTabText(2, QStringLiteral("周转材料领用统计表"));
    // The start rows that calsdata uses (2, 3 and 1) match the second argument given to setupgrid
    // for each grid.
    setupgrid(StringGrid1, 2, 10, drawcylsumhead);
    // The lambda reads dptlist at drawing time, so the head follows the unit list that calsdata
    // last loaded. Its 6 matches the 6 fixed columns in the column count of 6 + 2 per unit.
    setupgrid(StringGrid2, 3, 6, [this](TStringGrid* g, int c, int r) { drawcyldpthead(g, c, r, dptlist, 6); });
    setupgrid(StringGrid3, 1, 10, drawcyldetailhead);
    const int widths[] = {46, 90, 90, 80, 50, 64, 84, 84, 64, 120};
    for (int c = 0; c < 10; ++c)
        StringGrid3->SetColWidths(c, Scaled(widths[c]));
    // Called from the constructor so the unit list and the categories are loaded before the first
    // computation.
    FormCreate(this);
}

void Tfrmcylreport::FormCreate(QObject* Sender)
{
    loaddptlist(curpid);
    breedlist.clear();
    // Only top-level categories with breedtype 1 are read, each becoming one numbered section of
    // every grid.
    cdstemp.SetData(rmtDM->gettabledata(QStringLiteral("breedlist"), QStringLiteral("fid"),
                                        QStringLiteral("bparent=0 and breedtype=1"), 20));
    // With no active result, breedlist stays empty and calsdata writes no category rows.
    if (!cdstemp.Active())
        return;
    for (cdstemp.First(); !cdstemp.Eof(); cdstemp.Next()) {
        tnodelist node;
        node.fid = cdstemp.FieldByName(QStringLiteral("fid"))->AsInteger();
        node.text = cdstemp.FieldByName(QStringLiteral("prtname"))->AsString();
        node.code = cdstemp.FieldByName(QStringLiteral("code"))->AsString();
        node.bparent = cdstemp.FieldByName(QStringLiteral("bparent"))->AsBoolean();
        breedlist.append(node);
    }
}

void Tfrmcylreport::loaddptlist(int period)
{
    dptlist.clear();
    // A closed period's units come from its own snapshot: units that held materials then may
    // hold none today.
    const DbStatement held = period == curpid
        ? DbStatement(QStringLiteral("fid in (select dptid from cyldptlist group by dptid)"))
        : DbStatement(QStringLiteral("fid in (select dptid from precyldptlist where pid=? group by dptid)"), {Variant(period)});
    cdstemp.SetData(rmtDM->gettabledata(QStringLiteral("dptlist"), QStringLiteral("fid"), held, 20));
    if (!cdstemp.Active())
        return;
    for (cdstemp.First(); !cdstemp.Eof(); cdstemp.Next()) {
        TCaptionList unit;
        unit.fid = cdstemp.FieldByName(QStringLiteral("fid"))->AsInteger();
        unit.caption = cdstemp.FieldByName(QStringLiteral("prtname"))->AsString();
        dptlist.append(unit);
    }
}

void Tfrmcylreport::calsbillExecute(QObject* Sender)
{
    busy([this] { calsdata(); });
}

void Tfrmcylreport::calsdata()
{
    for (TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3})
        cleargridrows(g);
    mtrlist.clear();
    const int period = reportperiod();
    loaddptlist(period);
    // Two columns per unit after the six fixed ones: for example, 4 units give 14 columns.
    StringGrid2->SetColCount(6 + 2 * int(dptlist.size()));

    QString stocksql;
    DbStatement stockbase, issuesql, issuebase;
    // The current period reads the live tables and counts days up to today, both ends included: an
    // issue made on the 1st and counted on the 10th gives 10. A closed period reads its snapshot
    // tables, filtered by pid, and uses the stored end date.
    if (period == curpid) {
        const Variant today = sqlvalue(Variant(datetoday()));
        stocksql = QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.cost,a.srgqty,a.srgcost,a.eqty,a.ecost,a.mid,b.fid "
                                  "from cyldb a,mtrlist b");
        stockbase = QStringLiteral("a.mid=b.fid");
        issuesql = DbStatement(QStringLiteral("select c.prtname,b.mname,b.mtype,b.munit,a.qty,a.crtdate,? as enddate,"
                                              "datediff(day,a.crtdate,?)+1,a.remark, c.fid, a.mid from cyldetaillist a,mtrlist b,dptlist c"),
                               {today, today});
        issuebase = QStringLiteral("a.mid=b.fid and a.dptid=c.fid");
    } else {
        const Variant pid(period);
        stocksql = QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.cost,a.srgqty,a.srgcost,a.eqty,a.ecost,a.mid,b.fid "
                                  "from precyldb a,mtrlist b");
        stockbase = DbStatement(QStringLiteral("a.mid=b.fid and a.pid=?"), {pid});
        issuesql = QStringLiteral("select c.prtname,b.mname,b.mtype,b.munit, a.qty,a.crtdate,a.enddate,"
                                  "datediff(day,a.crtdate,a.enddate)+1,a.remark,c.fid,a.mid "
                                  "from precyldetaillist a,mtrlist b,dptlist c");
        issuebase = DbStatement(QStringLiteral("a.mid=b.fid and a.dptid=c.fid and a.pid=?"), {pid});
    }

    int row1 = 2, row2 = 3, row3 = 1;
    int position = 0;
    for (const tnodelist& category : breedlist) {
        // A category's number advances even when it has no rows, so numbering in the third grid
        // can skip.
        const QString number = chinesenumber(++position);
        // The base condition is opened with "(" by the caller, and this text closes it. For
        // example, "(" + "a.mid=b.fid" + codecondition gives "(a.mid=b.fid) and (<code range>)".
        const DbStatement codecondition = QStringLiteral(") and (") + likestartranged(QStringLiteral("b.code"), category.code)
                                          + QStringLiteral(")");

        ClientDataSet1.SetData(rmtDM->getsqldata(stocksql, QStringLiteral("a.mid"), QStringLiteral("mid"),
                                                 QStringLiteral("(") + stockbase + codecondition, 20));
        putrow(StringGrid1, row1, {number, category.text});
        datasettogrid(StringGrid1, &ClientDataSet1, row1, 9, 0);
        row1 += records(ClientDataSet1);

        putrow(StringGrid2, row2, {number, category.text});
        // Cleared for each category, so fillcylbydepartment gets only this category's materials,
        // in the order of the stock query.
        mtrlist.clear();
        if (ClientDataSet1.Active()) {
            for (ClientDataSet1.First(); !ClientDataSet1.Eof(); ClientDataSet1.Next()) {
                Tmtrlist m;
                m.mid = ClientDataSet1.FieldByName(QStringLiteral("fid"))->AsInteger();
                m.mname = ClientDataSet1.FieldByName(QStringLiteral("mname"))->AsString();
                m.mtype = ClientDataSet1.FieldByName(QStringLiteral("mtype"))->AsString();
                m.munit = ClientDataSet1.FieldByName(QStringLiteral("munit"))->AsString();
                mtrlist.append(m);
            }
        }
        fillcylbydepartment(StringGrid2, 7, row2, period, dptlist, mtrlist);
        // The distribution grid moves on one row per material of the category, whatever each unit
        // holds.
        row2 += int(mtrlist.size());

        // Every issue of the category: a list cut short would look complete.
        ClientDataSet3.SetData(rmtDM->GetLargeData(issuesql + QStringLiteral(" where (") + issuebase + codecondition
                                                       + QStringLiteral(" order by c.fid,a.mid"),
                                                   -1));
        // Unlike the first two grids, the issue grid gets a category heading only when that
        // category has issues.
        if (records(ClientDataSet3) > 0) {
            putrow(StringGrid3, row3, {number, category.text});
            datasettogrid(StringGrid3, &ClientDataSet3, row3, 9, 0);
            row3 += records(ClientDataSet3);
        }
    }
    // The unit columns as the header lays them out (the fill grows the grid one column wider).
    StringGrid2->SetColCount(6 + 2 * int(dptlist.size()));
    // Each grid is trimmed or grown to the rows actually written.
    fitrows(StringGrid1, row1);
    fitrows(StringGrid2, row2);
    fitrows(StringGrid3, row3);
}

void Tfrmcylreport::printbillExecute(QObject* Sender)
{
    const ExcelApp app = createexcelapp();
    exportsheet(app, 1, [](TExcelWorksheet* s) { excelcylsumhead(s); }, StringGrid1, QStringLiteral("在存在用统计表"));
    // The unit head is written from the current dptlist, which is the list of the period last
    // computed.
    exportsheet(app, 2, [this](TExcelWorksheet* s) { excelcyldpthead(s, dptlist); }, StringGrid2,
                QStringLiteral("分配统计表"));
    exportsheet(app, 3, [](TExcelWorksheet* s) { excelcyldetailhead(s); }, StringGrid3, QStringLiteral("领用情况统计表"));
}
