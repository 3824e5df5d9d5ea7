/*
 * Builds and runs the SQL for the stock-in and stock-out bill query forms, shows the results in
 * the grid and exports them to Excel. One class serves both kinds, and the m_stockin flag picks
 * the bill form, the detail form, the tables and the column sets. acQueryExecute uses CheckBox2 to
 * choose between the line-by-line statement (samplequery1) and the per-material sum
 * (samplequery2), then titles the grid to match. samplequery1 also leaves its statement in
 * querysql and querycondition, and acQueryExExecute reruns that pair after the composite-query
 * dialog succeeds. The select lists, grid columns and Excel field lists name the same fields, so a
 * change to one must be made in all three.
 */
#include "QueryBills.h"

#include "CompositeQuery.h"
#include "app/ImBill.h"
#include "data/DataProcess.h"
#include "data/ExcelExport.h"
#include "data/frmconst.h"

// Prefixes " and " to the likestart pattern, so the result can be appended straight onto a where
// condition that already has at least one term.
DbStatement likecontains(const QString& column, const QString& text)
{
    return QStringLiteral(" and ") + likestart(column, text, true);
}

QString imdetailselect()
{
    // The overseas setting is checked first, so it wins even when imbilltype is 1. The trailing
    // a.fid and b.mid are returned with each line but have no grid column.
    if (systype == TSystype::overseas)
        return QStringLiteral("select a.bdate,a.billnum,b.mname,b.mtype,b.munit,b.qty,a.cryname,b.rsprice,b.rdprice,"
                              "b.sprice,b.dprice,b.remark,a.fid,b.mid from vibmaster a,vibdetail b");
    if (imbilltype == 1)
        return QStringLiteral("select a.bdate,a.billnum,b.mname,b.mtype,b.munit,b.qty,b.rprice,b.expense,b.amount,"
                              "b.sprice,b.dprice,b.remark,a.fid ,b.mid from vibmaster a,vibdetail b");
    return QStringLiteral("select a.bdate,a.billnum,b.mname,b.mtype,b.munit,b.qty,b.sprice,b.dprice,b.remark ,a.fid ,"
                          "b.mid from vibmaster a,vibdetail b");
}

QString exdetailselect()
{
    // Overseas stock-out lines take their currency from the detail table (b.currency), while
    // stock-in lines take it from the master (a.cryname).
    if (systype == TSystype::overseas)
        return QStringLiteral("select a.bdate,a.billnum,b.mname,b.mtype,b.munit,b.qty,b.currency,b.rsprice,b.rdprice,"
                              "b.sprice,b.dprice,b.remark,a.fid,b.mid from vebmaster a,vebdetail b");
    return QStringLiteral("select a.bdate,a.billnum,b.mname,b.mtype,b.munit,b.qty,b.sprice,b.dprice,b.remark,a.fid,"
                          "b.mid from vebmaster a,vebdetail b");
}

Tfrmquerybill::Tfrmquerybill(QWidget* AOwner, bool stockin) : TfrmBasicquery(AOwner), m_stockin(stockin)
{
    // The stock-in form builds its bill form directly, while the stock-out bill form is looked up
    // by its registered class name. taioform builds the matching detail form.
    if (stockin) {
        setObjectName(QStringLiteral("frmqueryimbill"));
        SetCaption(QStringLiteral("材料入库单查询、修改"));
        showbill = [](QWidget* owner) -> Tfrmbasicbill* { return new Tfrmbasicimbill(owner); };
        taioform = [](QWidget* owner) -> TForm* { return new Tfrmqueryimdetail(owner); };
    } else {
        setObjectName(QStringLiteral("frmqueryexbill"));
        SetCaption(QStringLiteral("材料出库单查询、修改"));
        showbill = [](QWidget* owner) { return registeredbill(QStringLiteral("Tfrmbasicexbill"), owner); };
        taioform = [](QWidget* owner) -> TForm* { return new Tfrmqueryexdetail(owner); };
    }
}

Tfrmqueryimbill::Tfrmqueryimbill(QWidget* AOwner) : Tfrmquerybill(AOwner, true) {}

Tfrmqueryexbill::Tfrmqueryexbill(QWidget* AOwner) : Tfrmquerybill(AOwner, false) {}

void Tfrmquerybill::FormShow(QObject* Sender)
{
    // The grid gets its line-by-line titles before any query has run.
    TfrmBase_C::FormShow(Sender);
    setgriddetailtitle();
}

DbStatement Tfrmquerybill::samplequery1()
{
    // Example: stock-in, Edit1 holding "钢" and CheckBox1 ticked gives "...where a.fid=b.iid and
    // <b.mname pattern> and a.pid=? and a.brecorded=?" with the parameters curpid and 1.
    const QString name = Edit1->text().trimmed();
    const Variant posted(CheckBox1->Checked() ? 1 : 0);
    if (m_stockin) {
        querysql = imdetailselect();
        querycondition = QStringLiteral("a.fid=b.iid");
        // The name test uses the untrimmed text, while the pattern uses the trimmed name.
        if (!Edit1->text().isEmpty())
            querycondition += likecontains(QStringLiteral("b.mname"), name);
        querycondition += DbStatement(QStringLiteral(" and a.pid=? and a.brecorded=?"), {Variant(curpid), posted});
    } else {
        querysql = exdetailselect();
        // The name pattern is always there, so lines of materials without a name never show.
        querycondition = QStringLiteral("b.eid=a.fid") + likecontains(QStringLiteral("mname"), name)
                         + DbStatement(QStringLiteral(" and pid=? and brecorded=?"), {Variant(curpid), posted});
    }
    // The select and the condition are kept apart in querysql and querycondition so
    // acQueryExExecute can put them back together.
    return querysql + QStringLiteral(" where ") + querycondition;
}

DbStatement Tfrmquerybill::samplequery2() const
{
    const QString name = Edit1->text().trimmed();
    // The posted test is built once and appended to either kind's inner statement.
    const DbStatement posted(QStringLiteral(" and a.brecorded=?"), {Variant(CheckBox1->Checked() ? 1 : 0)});
    DbStatement inner;
    if (m_stockin) {
        // The inner query sums quantity and amount per material id over the current period's
        // bills. The outer query joins each sum back to mtrlist for the material's name, type,
        // unit and remark. Example: two lines of one material with quantities 3 and 5 give one row
        // with quantity 8.
        inner = DbStatement(QStringLiteral("select b.mid,sum(b.qty) as qty ,sum(b.dprice) as dprice  from ibmaster a,ibdetail b,mtrlist c"
                                           " where  a.fid=b.iid and b.mid=c.fid and a.pid=?"),
                            {Variant(curpid)})
                + posted;
        if (!Edit1->text().isEmpty())
            inner += likecontains(QStringLiteral("C.mname"), name);
    } else {
        inner = DbStatement(QStringLiteral("select b.mid as mid ,sum(b.qty) as qty,sum(b.dprice) as dprice  from ebmaster a,ebdetail b,"
                                           "mtrlist c where a.fid=b.eid and b.mid=c.fid and a.pid=?"),
                            {Variant(curpid)})
                + posted + likecontains(QStringLiteral("c.mname"), name);
    }
    // The group by has to come after every condition, because conditions are appended to the end
    // of the text.
    inner.text += QStringLiteral(" group by b.mid");
    return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.dprice,b.remark,b.fid as mid from (") + inner
           + QStringLiteral(") a,mtrlist b where a.mid=b.fid");
}

void Tfrmquerybill::acQueryExecute(QObject*)
{
    // querytotal is remembered so that acQueryExExecute later rebuilds the same layout.
    querytotal = CheckBox2->Checked();
    // The dataset is closed before the columns are retitled, so the grid is never titled for one
    // layout while it still holds rows from the other.
    adoqry.Close();
    if (querytotal) {
        setgridsumtitle();
        runquery(samplequery2(), true);
    } else {
        const DbStatement sql = samplequery1();
        setgriddetailtitle();
        runquery(sql, false);
    }
}

void Tfrmquerybill::acQueryExExecute(QObject* Sender)
{
    TfrmBasicquery::acQueryExExecute(Sender);
    // When the composite-query dialog fails or is cancelled, the current results and layout are
    // left as they were.
    if (!queryok)
        return;
    adoqry.Close();
    if (querytotal)
        setgridsumtitle();
    else
        setgriddetailtitle();
    // This reruns the statement held in querysql and querycondition, with the layout chosen by the
    // last acQueryExecute.
    runquery(querysql + QStringLiteral(" where ") + querycondition, querytotal);
}

void Tfrmquerybill::setgriddetailtitle()
{
    // Each entry gives a field, its title, its width, a fourth entry ("sum" on the quantity and
    // amount columns, a caption on the first column) and a flag on the unit column. A "|" in a
    // title puts the column under a shared group head. Layouts with groups pass true and 2, flat
    // layouts pass false and 0.
    const bool overseas = systype == TSystype::overseas;
    if (!m_stockin) {
        if (!overseas)
            setcolumns({{"billnum", "编号", 50, "合计"}, {"bdate", "日期", 110}, {"mname", "材料名称", 130},
                        {"mtype", "规格型号", 100}, {"munit", "单位", 60, "", true}, {"qty", "数量", 80, "sum"},
                        {"sprice", "单价", 80}, {"dprice", "复价", 90, "sum"}, {"remark", "备注", 150}},
                       false, 0);
        else
            setcolumns({{"billnum", "编号", 70, "合计"}, {"bdate", "日期", 110}, {"mname", "材料名称", 110},
                        {"mtype", "规格型号", 80}, {"munit", "单位", 60, "", true}, {"qty", "数量", 60, "sum"},
                        {"currency", "采购币种价格|币种", 60}, {"rsprice", "采购币种价格|实价", 60},
                        {"rdprice", "采购币种价格|复价", 70, "sum"}, {"sprice", "折结算币种价格|单价", 60},
                        {"dprice", "折结算币种价格|复价", 70, "sum"}, {"remark", "备注", 150}},
                       true, 2);
        return;
    }
    if (overseas)
        setcolumns({{"bdate", "日期", 40, "汇总"}, {"billnum", "编号", 50}, {"mname", "材料名称", 80},
                    {"mtype", "规格型号", 70}, {"munit", "单位", 40, "", true}, {"qty", "数量", 50, "sum"},
                    {"cryname", "采购币种价格|币种", 50}, {"rsprice", "采购币种价格|单价", 50},
                    {"rdprice", "采购币种价格|复价", 50, "sum"}, {"sprice", "折结算币种价格|单价", 50},
                    {"dprice", "折结算币种价格|复价", 50, "sum"}, {"remark", "备注", 100}},
                   true, 2);
    else if (imbilltype == 1)
        setcolumns({{"bdate", "日期", 40, "汇总"}, {"billnum", "编号", 55}, {"mname", "材料名称", 80},
                    {"mtype", "规格型号", 70}, {"munit", "单位", 40, "", true}, {"qty", "数量", 50, "sum"},
                    {"rprice", "实际价格|实价", 50}, {"expense", "实际价格|运什费", 50, "sum"},
                    {"amount", "实际价格|合计", 50, "sum"}, {"sprice", "计划价格|单价", 50},
                    {"dprice", "计划价格|复价", 50, "sum"}, {"remark", "备注", 100}},
                   true, 2);
    else
        setcolumns({{"bdate", "日期", 40, "合计"}, {"billnum", "编号", 60}, {"mname", "材料名称", 80},
                    {"mtype", "规格型号", 70}, {"munit", "单位", 40, "", true}, {"qty", "数量", 50, "sum"},
                    {"sprice", "单价", 50}, {"dprice", "复价", 50, "sum"}, {"remark", "备注", 100}},
                   false, 0);
}

void Tfrmquerybill::setgridsumtitle()
{
    // The fields are the columns of samplequery2's outer select.
    setcolumns({{"mname", "材料名称", m_stockin ? 60 : 70, m_stockin ? "汇总" : "合计"}, {"mtype", "规格型号", 80},
                {"munit", "单位", 70, "", true}, {"qty", "数量", 70, "sum"}, {"dprice", "金额", 70, "sum"},
                {"remark", "备注", 180}},
               false, 0);
}

void Tfrmquerybill::acPrintExecute(QObject*)
{
    const ExcelApp app = createexcelapp();
    TExcelWorksheet* sheet = app->Workbooks(1)->Worksheets(1);
    const bool overseas = systype == TSystype::overseas;
    auto names = [](const char* list) { return QString::fromUtf8(list).split(u','); };
    // Each field under the head that names it, numbered in the first column.
    int firstrow = 3;
    QStringList fields;
    // The summary or detail choice here comes from m_resultsummary, not from CheckBox2.
    if (m_resultsummary) {
        if (m_stockin)
            excelimsumhead(sheet);
        else
            excelexsumhead(sheet);
        fields = names("mname,mtype,munit,qty,dprice,remark");
    } else if (m_stockin) {
        // Heads with group titles take two rows, so their data starts at row 4; flat heads start
        // at row 3.
        excelimdetailhead(sheet, imbilltype);
        if (overseas) {
            // The overseas lines carry the purchase currency and no freight: the purchase-currency
            // group names what stands under it, as the grid's titles do.
            firstrow = 4;
            const QStringList purchase = names("币种,单价,复价");
            // The numbers sit in column 1, so the fields start in column 2. bdate through qty fill
            // columns 2 to 7, so cryname, rsprice and rdprice land in columns 8 to 10 under these
            // sub-titles.
            for (int i = 0; i < purchase.size(); ++i)
                sheet->Cells(3, 8 + i).SetValue(purchase[i]);
            fields = names("bdate,billnum,mname,mtype,munit,qty,cryname,rsprice,rdprice,sprice,dprice,remark");
        } else if (imbilltype == 1) {
            firstrow = 4;
            fields = names("bdate,billnum,mname,mtype,munit,qty,rprice,expense,amount,sprice,dprice,remark");
        } else {
            fields = names("bdate,billnum,mname,mtype,munit,qty,sprice,dprice,remark");
        }
    } else {
        excelexdetailhead(sheet, overseas ? 1 : 0);
        if (overseas) {
            firstrow = 4;
            fields = names("bdate,billnum,mname,mtype,munit,qty,currency,rsprice,rdprice,sprice,dprice,remark");
        } else {
            fields = names("bdate,billnum,mname,mtype,munit,qty,sprice,dprice,remark");
        }
    }
    datasettoexcelnumbered(&adoqry, sheet, firstrow, fields, 1);
}
