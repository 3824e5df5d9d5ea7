/*
 * Shows one material's stock ledger. loadrows fills cdsinfo from imexsrglist, and the grid reads
 * it through dsinfo. showmtrinfo fills the header edits from the material and its stock row. open
 * builds the form owned by a query form, hands it that form's result dataset, the row's material
 * and curpid as the period, then shows it modally. The shared state is Fmid, FPid and fcdsdetail.
 * step and CheckBox1Click read them to reload either one period (pid and mid) or every period of
 * the material (mid only).
 */
#include "LedgerForm.h"

#include "QueryBase.h"
#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/ExcelExport.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/Format.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// The ledger's columns in the grid's order; the export writes the same order under heads
// that name them so.
const char* const kLedgerFields = "bdate,bnum,comment,dptprj,iqty,isprice,idprice,eqty,esprice,edprice,srgqty,srgcost,"
                                  "remark,fid,mid";

} // namespace

Tfrmmtrimexsrg::Tfrmmtrimexsrg(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    setObjectName(QStringLiteral("frmmtrimexsrg"));
    SetCaption(QStringLiteral("材料分级分户明细帐"));
    resize(Scaled(QSize(950, 600)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each button's click runs its member handler through Application->Guarded, with the button as
    // the sender.
    auto button = [this](const char* name, const QString& caption, void (Tfrmmtrimexsrg::*handler)(QObject*)) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setMinimumWidth(Scaled(60));
        ToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, Application->Guarded([this, b, handler] { (this->*handler)(b); }));
        return b;
    };
    ToolButton1 = button("ToolButton1", QStringLiteral("打印"), &Tfrmmtrimexsrg::ToolButton1Click);
    ToolButton2 = button("ToolButton2", QStringLiteral("上单"), &Tfrmmtrimexsrg::ToolButton2Click);
    ToolButton3 = button("ToolButton3", QStringLiteral("下单"), &Tfrmmtrimexsrg::ToolButton3Click);
    ToolButton4 = button("ToolButton4", QStringLiteral("退出"), &Tfrmmtrimexsrg::ToolButton4Click);
    CheckBox1 = new TCheckBox(QStringLiteral("显示全部"), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ToolBar1->addWidget(CheckBox1);
    // TCheckBox reports clicks through its OnClick callback, not a Qt signal, so the handler is
    // wrapped in Application->Guard here.
    CheckBox1->OnClick = [this](QObject* s) { Application->Guard([this, s] { CheckBox1Click(s); }); };
    outer->addWidget(ToolBar1);

    Label1 = new QLabel(QStringLiteral("材料分级分户明细帐"), this);
    QFont big = Label1->font();
    big.setPointSize(18);
    big.setBold(true);
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);
    outer->addWidget(Label1);
    auto* head = new QGridLayout;
    // Each caption and edit pair takes two grid columns, col*2 and col*2+1. For example, 库存金额 at
    // row 1, col 1 puts its label in grid column 2 and its edit in column 3.
    auto edit = [this, head](const QString& caption, int row, int col) {
        head->addWidget(new QLabel(caption, this), row, col * 2);
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        head->addWidget(e, row, col * 2 + 1);
        return e;
    };
    Edit2 = edit(QStringLiteral("材料名称"), 0, 0);
    Edit3 = edit(QStringLiteral("规格型号"), 0, 1);
    Edit4 = edit(QStringLiteral("单    位"), 0, 2);
    Edit6 = edit(QStringLiteral("库存数量"), 1, 0);
    Edit7 = edit(QStringLiteral("库存金额"), 1, 1);
    outer->addLayout(head);

    CdataGrid1 = new TDBGridGx(this);
    CdataGrid1->setObjectName(QStringLiteral("CdataGrid1"));
    outer->addWidget(CdataGrid1, 1);
    // dsinfo is bound to cdsinfo before the grid is given dsinfo as its data source.
    dsinfo.SetDataSet(&cdsinfo);
    CdataGrid1->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                          dgRowSelect, dgAlwaysShowSelection});
    CdataGrid1->SetReadOnly(true);
    CdataGrid1->SetFooterRowCount(1);
    CdataGrid1->SumList()->SetActive(true);
    CdataGrid1->SetUseMultiTitle(true);
    // Two title lines together with UseMultiTitle let a caption such as "收入|数量" draw a shared
    // group head above its own subhead.
    CdataGrid1->SetTitleLines(2);
    CdataGrid1->SetDataSource(&dsinfo);
    const struct {
        const char* field;
        const char* title;
        int width;
        bool sum;
    } columns[] = {{"bdate", "日期", 71, false},      {"bnum", "凭证号", 63, false},     {"comment", "摘要", 50, false},
                   {"dptprj", "材料来源或领用单位", 89, false}, {"iqty", "收入|数量", 44, true},
                   {"isprice", "收入|单价", 42, false}, {"idprice", "收入|金额", 47, true}, {"eqty", "支出|数量", 42, true},
                   {"esprice", "支出|单价", 48, false}, {"edprice", "支出|金额", 48, true}, {"srgqty", "结存|数量", 42, false},
                   {"srgcost", "结存|金额", 50, false}, {"remark", "备注", 95, false}};
    // Footers sum only the receipt and issue quantities and amounts (iqty, idprice, eqty,
    // edprice). bdate shows the static 小计 text, and the balance columns get no footer.
    for (const auto& c : columns) {
        TColumnGx* column = CdataGrid1->Columns()->Add();
        column->SetFieldName(QString::fromLatin1(c.field));
        column->SetWidth(Scaled(c.width));
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        column->Title()->SetAlignment(taCenter);
        TColumnFooterGx* f = column->Footer();
        if (c.sum) {
            f->SetValueType(fvtSum);
        } else if (QLatin1String(c.field) == QLatin1String("bdate")) {
            f->SetValueType(fvtStaticText);
            f->SetValue(QStringLiteral("小计"));
            f->SetAlignment(taCenter);
        }
    }
    // Fitted to the grid's width from the designed widths (set before, so that none is taken for a
    // resize that gives the difference to the next column).
    CdataGrid1->SetAutoFitColWidths(true);
    // FPid starts at curpid, the same period that open passes to SetPid.
    FPid = curpid;
}

Tfrmmtrimexsrg::~Tfrmmtrimexsrg()
{
    // Members such as dsinfo are destroyed before the QWidget base deletes child widgets, so the
    // grid is detached first and never points at a destroyed data source.
    CdataGrid1->SetDataSource(nullptr);
}

void Tfrmmtrimexsrg::loadrows(const DbStatement& condition)
{
    // Selects every field of kLedgerFields, though only the first 13 are grid columns; fid and mid
    // are loaded but not shown. The new result replaces cdsinfo's previous rows.
    cdsinfo.SetData(rmtDM->getsqldata(QStringLiteral("select ") + QString::fromLatin1(kLedgerFields)
                                          + QStringLiteral(" from imexsrglist"),
                                      QStringLiteral("fid"), QStringLiteral("fid"), condition, 20));
}

void Tfrmmtrimexsrg::showMtrimexsrg(int mid, int pid)
{
    // The values bind in placeholder order: pid first, then mid.
    loadrows(DbStatement(QStringLiteral("pid=? and mid=?"), {Variant(pid), Variant(mid)}));
    showmtrinfo(mid);
}

void Tfrmmtrimexsrg::showmtrimexsrgall(int mid)
{
    loadrows(DbStatement(QStringLiteral("mid=?"), {Variant(mid)}));
    showmtrinfo(mid);
}

void Tfrmmtrimexsrg::showmtrinfo(int mid)
{
    // Joins the material to its stock row on a.fid=b.mid. If the material has no stock row the
    // result is empty, and the lambdas below give empty texts and zero numbers.
    ClientDataSet1.SetData(rmtDM->getsqldata(
        QStringLiteral("select a.fid,a.mname,a.mtype,a.munit,b.qty,b.cost from mtrlist a,msrglist b"), QStringLiteral("fid"),
        QStringLiteral("fid"), DbStatement(QStringLiteral("a.fid=b.mid and a.fid=?"), {Variant(mid)}), 20));
    const bool found = ClientDataSet1.Active() && !ClientDataSet1.IsEmpty();
    auto text = [&](const char* f) { return found ? ClientDataSet1.FieldByName(QString::fromLatin1(f))->AsString().trimmed() : QString(); };
    auto number = [&](const char* f) { return found ? ClientDataSet1.FieldByName(QString::fromLatin1(f))->AsFloat() : 0.0; };
    Fname = text("mname");
    Ftype = text("mtype");
    Funit = text("munit");
    Fqty = number("qty");
    FCost = number("cost");
    Edit2->setText(Fname);
    Edit3->setText(Ftype);
    Edit4->setText(Funit);
    Edit6->setText(FloatToStr(Fqty));
    Edit7->setText(FloatToStr(FCost));
}

void Tfrmmtrimexsrg::CheckBox1Click(QObject*)
{
    if (CheckBox1->Checked())
        showmtrimexsrgall(Fmid);
    else
        showMtrimexsrg(Fmid, curpid);
}

// Does nothing when there is no result dataset or it is closed.
void Tfrmmtrimexsrg::step(int direction)
{
    if (!fcdsdetail || !fcdsdetail->Active())
        return;
    // With all periods shown, moves the query form's cursor by direction and shows every period of
    // the material on the new row.
    if (CheckBox1->Checked()) {
        fcdsdetail->MoveBy(direction);
        Fmid = fcdsdetail->FieldByName(QStringLiteral("mid"))->AsInteger();
        showmtrimexsrgall(Fmid);
        return;
    }
    // Otherwise the material is re-read from the query's current row, and the period moves by one
    // but stays within 0..curpid. For example, at FPid 0 with direction -1 it stays at 0 and the
    // same ledger reloads.
    Fmid = fcdsdetail->FieldByName(QStringLiteral("mid"))->AsInteger();
    // Period 0, the first one closed, has its ledger rows too.
    if (direction < 0 && FPid > 0)
        --FPid;
    else if (direction > 0 && FPid < curpid)
        ++FPid;
    showMtrimexsrg(Fmid, FPid);
}

void Tfrmmtrimexsrg::ToolButton2Click(QObject*)
{
    step(-1);
}

void Tfrmmtrimexsrg::ToolButton3Click(QObject*)
{
    step(1);
}

void Tfrmmtrimexsrg::ToolButton1Click(QObject*)
{
    // Writes to the first sheet of the first workbook: the header from the edits' current texts,
    // then the rows of cdsinfo.
    const ExcelApp app = createexcelapp();
    TExcelWorksheet* sheet = app->Workbooks(1)->Worksheets(1);
    excelledgerhead(sheet, Edit2->text(), Edit3->text(), Edit4->text(), Edit6->text(), Edit7->text());
    datasettoexcel(&cdsinfo, sheet, 0, 13, 1, 5);
    sheet->SetName(QStringLiteral("材料分级分户明细帐"));
}

void Tfrmmtrimexsrg::ToolButton4Click(QObject*)
{
    Close();
}

void Tfrmmtrimexsrg::open(TfrmBasicquery* query, int mid)
{
    // The form is created with the query form as its owner, and receives the query's adoqry so
    // that step can walk its rows.
    auto* form = new Tfrmmtrimexsrg(query);
    form->Setcdsdetail(&query->adoqry);
    form->SetMID(mid);
    form->SetPid(curpid);
    // The dataset, material and period are all set before this first load, because step and
    // CheckBox1Click later rely on them.
    form->showMtrimexsrg(mid, curpid);
    form->ShowModal();
}
