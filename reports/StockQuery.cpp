/*
 * Queries the current stock of materials under a chosen category. A category tree and the result
 * grid share a splitter. Choosing a tree node sets fcode, and getsqlstring plus gettiaostring
 * build the stock query from it, the name box and the two check boxes. acQueryExExecute runs the
 * base form's extended query instead and switches the grid to the price-batch layout when querying
 * by cf or supplier. m_batches records which layout is showing, and acPrintExecute relies on it to
 * pick the sheet head and fields.
 */
#include "StockQuery.h"

#include "CompositeStock.h"
#include "QueryBills.h"
#include "data/DataProcess.h"
#include "data/ExcelExport.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/FontScale.h"

#include <QHBoxLayout>
#include <QSplitter>

TfrmQueryStorage::TfrmQueryStorage(QWidget* AOwner) : TfrmBasicquery(AOwner)
{
    setObjectName(QStringLiteral("frmQueryStorage"));
    SetCaption(QStringLiteral("材料库存查询、材料明细帐"));
    CheckBox1->SetCaption(QStringLiteral("不显示金额为0的材料项"));
    CheckBox2->SetCaption(QStringLiteral("只显示数量为0而金额不为0的材料项"));
    // No bill form here: the bill button leaves the toolbar.
    for (QAction* a : ToolBar1->actions())
        if (ToolBar1->widgetForAction(a) == ToolButton4)
            a->setVisible(false);
    // Starts with no stored condition, so acQueryExExecute has nothing to run until a query has
    // been set.
    querycondition = DbStatement();
    // The detail form the base query form opens from a row.
    taioform = [](QWidget* owner) -> TForm* { return new TfrmQuerySrgdetail(owner); };

    auto* split = new QSplitter(Qt::Horizontal, ClientPanel);
    TreeView1 = new TTreeView(split);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    TreeView1->setExpandsOnDoubleClick(false);
    TbreedNodes::setimages(TreeView1);
    split->addWidget(TreeView1);
    // The grid is taken out of the panel's layout before it goes into the splitter, so it is not
    // managed from two places.
    ClientPanel->layout()->removeWidget(DBGridGx1);
    split->addWidget(DBGridGx1);
    split->setSizes({Scaled(180), Scaled(770)});
    // Only the grid takes extra width when the form widens, while the tree keeps its size.
    split->setStretchFactor(1, 1);
    ClientPanel->layout()->addWidget(split);

    breednodes = std::make_unique<TbreedNodes>(TreeView1, QStringLiteral("breedlist"));
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { Application->Guard([this, s, n] { TreeView1Change(s, n); }); };
    TreeView1->OnDblClick = [this](QObject* s) { Application->Guard([this, s] { TreeView1DblClick(s); }); };
}

TfrmQueryStorage::~TfrmQueryStorage()
{
    // The change handler is dropped before the items are cleared, so clearing cannot call
    // TreeView1Change on a form that is being destroyed.
    TreeView1->OnChange = nullptr;
    TreeView1->Items()->Clear();
}

void TfrmQueryStorage::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    TTreeNode* root = breednodes->showboot();
    breednodes->showrschildren(root);
    TreeView1->FullExpand();
    breednodes->setselectnode(1);
    // The columns are set after a node is selected, so the grid has its stock layout before the
    // first query.
    setgridsrgtitle();
}

void TfrmQueryStorage::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    breednodes->onTreeViewChange(Sender, Node);
    // With no category behind the selected node, fcode keeps its earlier value.
    if (const TbreedNode* b = TbreedNodes::breedof(TreeView1->Selected()))
        fcode = b->code.trimmed();
}

void TfrmQueryStorage::TreeView1DblClick(QObject* Sender)
{
    breednodes->onTreeViewDbClick(Sender);
    // A double click queries at once with the new category.
    ToolButton1Click(Sender);
}

QString TfrmQueryStorage::getsqlstring() const
{
    return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.cost,b.remark,a.mid,b.CODE from msrglist a,mtrlist b ");
}

DbStatement TfrmQueryStorage::gettiaostring() const
{
    // The code is a prefix match, so a category's subcategories are included. For example, fcode
    // "01" also takes materials coded "0102".
    DbStatement s = likestart(QStringLiteral("b.CODE"), fcode) + QStringLiteral(" and a.mid=b.fid");
    if (!Edit1->text().isEmpty())
        s += likecontains(QStringLiteral("b.mname"), Edit1->text());
    // The two boxes add to each other: with both checked, the rows need a non-zero amount and a
    // zero quantity.
    if (CheckBox1->Checked())
        s.text += QStringLiteral(" and a.cost<>0");
    if (CheckBox2->Checked())
        s.text += QStringLiteral(" and a.cost<>0 and a.qty=0");
    return s;
}

void TfrmQueryStorage::acQueryExecute(QObject* Sender)
{
    // These are stored for acQueryExExecute. The plain query below builds its own text again from
    // the same two methods.
    querysql = getsqlstring();
    querycondition = gettiaostring();
    ToolButton1Click(Sender);
}

void TfrmQueryStorage::ToolButton1Click(QObject*)
{
    // The dataset is closed before the columns change under it.
    adoqry.Close();
    setgridsrgtitle();
    // The plain stock layout is showing, which acPrintExecute relies on.
    m_batches = false;
    runquery(getsqlstring() + QStringLiteral(" where ") + gettiaostring(), false);
    // Opening detail is allowed only when the result is not a total.
    acBillEx->setEnabled(!querytotal);
}

void TfrmQueryStorage::CheckBox2Click(QObject* Sender)
{
    TfrmBasicquery::CheckBox2Click(Sender);
    acBillEx->setEnabled(!querytotal);
}

void TfrmQueryStorage::DBGridGx1DblClick(QObject* Sender)
{
    if (acBillEx->isEnabled())
        acBillExExecute(Sender);
}

void TfrmQueryStorage::setgridsrgtitle()
{
    setcolumns({{"mname", "材料名称", 80, "汇总"}, {"mtype", "规格型号", 80}, {"munit", "单位", 70, "", true},
                {"qty", "数量", 70, "sum"}, {"cost", "金额", 70, "sum"}, {"remark", "备注", 180}},
               false, 0);
}

void TfrmQueryStorage::acQueryExExecute(QObject* Sender)
{
    // The base form handles the query dialog and sets queryok, querysql, querycondition and the
    // cf/supplier flags read below.
    TfrmBasicquery::acQueryExExecute(Sender);
    // The detail dataset is closed whether or not the query goes ahead.
    cdsdetail.Close();
    if (!queryok)
        return;
    adoqry.Close();
    const bool batches = querybycf || querybysup;
    if (batches)
        setgridcfsrgtitle(systype);
    else
        setgridsrgtitle();
    m_batches = batches;
    runquery(querysql + QStringLiteral(" where ") + querycondition, false);
}

void TfrmQueryStorage::setgridcfsrgtitle(TSystype kind)
{
    // The overseas layout adds a currency column and shows the rs/rd price fields instead of
    // sprice/dprice.
    if (kind == TSystype::local)
        setcolumns({{"bdate", "日期", 50, "合计"}, {"bnum", "编号", 70}, {"Mname", "名称", 90, "", true}, {"mtype", "型号", 80},
                    {"qty", "数量", 60, "sum"}, {"sprice", "单价", 70}, {"dprice", "复价", 60, "sum", false, true},
                    {"remark", "备注", 110}},
                   true, 2, 4);
    else
        setcolumns({{"bdate", "日期", 50, "合计"}, {"bnum", "编号", 70}, {"Mname", "名称", 90, "", true}, {"mtype", "型号", 80},
                    {"qty", "数量", 60, "sum"}, {"cryname", "币种", 60}, {"rsprice", "单价", 70},
                    {"rdprice", "复价", 60, "sum", false, true}, {"remark", "备注", 110}},
                   true, 2, 4);
}

void TfrmQueryStorage::acPrintExecute(QObject*)
{
    const ExcelApp app = createexcelapp();
    TExcelWorksheet* sheet = app->Workbooks(1)->Worksheets(1);
    if (!m_batches) {
        excelmtrlisthead(sheet, QStringLiteral("材料库存统计表"));
        // The stock layout writes 6 fields from row 3, each row numbered.
        datasettoexcelnumbered(&adoqry, sheet, 3, 6, 1);
        return;
    }
    // Numbered, each field under the head that names it.
    const bool overseas = systype == TSystype::overseas;
    // The head's second argument selects the overseas head, which has the extra currency column
    // that the field list matches.
    excelstoragehead(sheet, overseas ? 1 : 0);
    QStringList fields{QStringLiteral("bdate"), QStringLiteral("bnum"), QStringLiteral("mname"), QStringLiteral("mtype"),
                       QStringLiteral("munit"), QStringLiteral("qty")};
    if (overseas)
        fields << QStringLiteral("cryname") << QStringLiteral("rsprice") << QStringLiteral("rdprice");
    else
        fields << QStringLiteral("sprice") << QStringLiteral("dprice");
    fields << QStringLiteral("remark");
    datasettoexcelnumbered(&adoqry, sheet, 3, fields, 1);
}
