// The opening-stock import.
#include "OpeningStock.h"

#include "BaseList.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/office/Excel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageSink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

// Builds a toolbar, then a splitter with the category tree on the left and, on the right, the
// chosen-category field over the staging grid. It then ties the grid to the staging dataset,
// creates the tree model and connects the actions. Import, clear and save are wrapped by
// Application->Guarded; exit is not.
Tfrmexceltosrglist::Tfrmexceltosrglist(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    SetCaption(QStringLiteral("倒入初始材料库存数据"));
    resize(Scaled(QSize(680, 490)));
    QVBoxLayout* outer = nullptr;
    // outer starts null and is handed to newworktoolbar; the splitter is added to it at the end of
    // the constructor, so this call must leave it holding the form's layout.
    ToolBar1 = newworktoolbar(this, outer);
    acinsert = addtoolaction(ToolBar1, "acinsert", "倒入");
    ToolButton4 = addtoolaction(ToolBar1, "ToolButton4", "清除");
    acSave = addtoolaction(ToolBar1, "acSave", "保存");
    ToolBar1->addSeparator();
    acexit = addtoolaction(ToolBar1, "acexit", "退出");

    auto* split = new QSplitter(Qt::Horizontal, this);
    TreeView1 = new TTreeView(split);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    // A double-click does not expand the node; it goes to TreeView1DblClick, which passes it to
    // the tree model.
    TreeView1->setExpandsOnDoubleClick(false);
    TbreedNodes::setimages(TreeView1);
    auto* right = new QWidget(split);
    auto* rightbox = new QVBoxLayout(right);
    rightbox->setContentsMargins(4, 4, 4, 4);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("倒入材料所属的分类"), right));
    Edit1 = new QLineEdit(right);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    head->addWidget(Edit1, 1);
    rightbox->addLayout(head);
    DBGridGx1 = new TDBGridGx(right);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    rightbox->addWidget(DBGridGx1, 1);
    split->addWidget(TreeView1);
    split->addWidget(right);
    split->setSizes({Scaled(160), Scaled(520)});
    outer->addWidget(split, 1);

    // The data source is pointed at the staging set before buildgrid attaches the grid to it.
    dsdetail.SetDataSet(&cdsdetail);
    buildgrid();
    m_breednodes = std::make_unique<TbreedNodes>(TreeView1, QStringLiteral("breedlist"));
    // Every selection change goes to TreeView1Change, which records the category that save writes
    // to.
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    TreeView1->OnDblClick = [this](QObject* s) { TreeView1DblClick(s); };
    connect(acinsert, &QAction::triggered, this, Application->Guarded([this] { acinsertExecute(acinsert); }));
    connect(ToolButton4, &QAction::triggered, this, Application->Guarded([this] { ToolButton4Click(ToolButton4); }));
    connect(acSave, &QAction::triggered, this, Application->Guarded([this] { acSaveExecute(acSave); }));
    connect(acexit, &QAction::triggered, this, [this] { Close(); });
}

Tfrmexceltosrglist::~Tfrmexceltosrglist()
{
    // Empties the tree while the form still exists, before m_breednodes and the child widgets are
    // destroyed.
    TreeView1->Items()->Clear();
}

void Tfrmexceltosrglist::buildgrid()
{
    // One footer row with sums switched on: the Mname footer shows a fixed label, and the Qty and
    // dprice footers add up their columns. For example, staged quantities 3 and 5 show 8.
    DBGridGx1->SetFooterRowCount(1);
    DBGridGx1->SumList()->SetActive(true);
    struct Col {
        const char* field;
        const char* title;
        int width;
        TFooterValueType footer;
    };
    // Widths are scaled for the screen. Sprice is defined in the staging set but has no column
    // here.
    for (const Col& c : {Col{"Mname", "材料名称", 120, fvtStaticText}, Col{"mtype", "规格型号", 80, fvtNon},
                         Col{"Munit", "单位", 40, fvtNon}, Col{"Qty", "数量", 60, fvtSum},
                         Col{"dprice", "金额", 70, fvtSum}, Col{"remark", "(对材料项)备注", 100, fvtNon}}) {
        TColumnGx* column = DBGridGx1->Columns()->Add();
        column->SetFieldName(QString::fromLatin1(c.field));
        column->SetWidth(Scaled(c.width));
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        TColumnFooterGx* footer = column->Footer();
        footer->SetValueType(c.footer);
        if (c.footer == fvtStaticText) {
            footer->SetValue(QStringLiteral("合计"));
            footer->SetAlignment(taCenter);
        }
    }
    DBGridGx1->SetDataSource(&dsdetail);
}

void Tfrmexceltosrglist::createstaging()
{
    // Returns early once the set exists, so FormShow and every import can call this without
    // redefining the fields.
    if (cdsdetail.Active())
        return;
    TFieldDefs& defs = cdsdetail.FieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("fid"), ftInteger);
    // Names as long as materials take them.
    defs.Add(QStringLiteral("Mname"), ftString, 50);
    defs.Add(QStringLiteral("mtype"), ftString, 20);
    defs.Add(QStringLiteral("Munit"), ftString, 20);
    // Quantity, unit price and amount are BCD fields of size 4 and precision 18.
    for (const char* name : {"Qty", "Sprice", "dprice"}) {
        TFieldDef& d = defs.Add(QString::fromLatin1(name), ftBCD, 4);
        d.SetPrecision(18);
    }
    defs.Add(QStringLiteral("remark"), ftString, 20);
    // After this the set is active, so later calls return at the first check.
    cdsdetail.CreateDataSet();
}

void Tfrmexceltosrglist::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    // The base show runs first; the root and its children are then listed, and the staging set is
    // created so that clear and import find it active.
    m_breednodes->showrschildren(m_breednodes->showboot());
    createstaging();
}

void Tfrmexceltosrglist::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    m_breednodes->onTreeViewChange(Sender, Node);
    const TbreedNode* r = TbreedNodes::breedof(Node);
    // A node that carries no category record leaves the previous choice, and the name shown,
    // unchanged.
    if (!r)
        return;
    fcode = r->code;
    Fpname = r->prtname;
    Edit1->setText(Fpname);
    FBreedtype = r->breedtype;
    Fpricemodal = r->pricemodal;
    FBparent = r->bparent;
    // FBparent and FBid decide in acSaveExecute whether a save is allowed at all.
    FBid = r->fid;
}

void Tfrmexceltosrglist::TreeView1DblClick(QObject* Sender) { m_breednodes->onTreeViewDbClick(Sender); }

void Tfrmexceltosrglist::emptystaging()
{
    // Does nothing before the staging set exists.
    if (!cdsdetail.Active())
        return;
    cdsdetail.EmptyDataSet();
    // Emptying fires no dataset event the footer sums follow.
    DBGridGx1->SumList()->RecalcAll();
}

void Tfrmexceltosrglist::ToolButton4Click(QObject*) { emptystaging(); }

void Tfrmexceltosrglist::readsheet(TExcelWorksheet* sheet)
{
    // Reads from row 1 downward, cells 1–6 holding name, type, unit, quantity, amount and remark.
    // Example: rows 1–3 filled and row 4 with an empty name stages three rows and then shows the
    // finished message.
    for (int r = 1;; ++r) {
        QString text[6];
        for (int c = 0; c < 6; ++c)
            text[c] = sheet->Cells(r, c + 1).Text();
        const QString& name = text[0];
        const QString& unit = text[2];
        const QString& qty = text[3];
        const QString& amount = text[4];
        // The first row missing a name, unit or quantity ends the read; it is the normal way out
        // of the loop.
        if (name.isEmpty() || unit.isEmpty() || qty.isEmpty()) {
            ShowMessage(QStringLiteral("倒入完成"));
            return;
        }
        // A row whose quantity or amount fails isnumstr stops the read with a message; the rows
        // staged before it stay in the list.
        if (!isnumstr(qty)) {
            ShowMessage(QStringLiteral("**数量**倒入非数据值，倒入无效！"));
            return;
        }
        if (!isnumstr(amount)) {
            ShowMessage(QStringLiteral("**金额**值倒入非数据值，倒入无效！"));
            return;
        }
        // The texts are staged as long as the staging columns take them, shown so in the grid
        // before anything is written (a text field itself keeps a longer text whole).
        const auto stage = [this](const char* field, const QString& value) {
            TField* f = cdsdetail.FieldByName(QString::fromLatin1(field));
            // Cuts to the field's size when it has one: a 60-character name is staged as its first
            // 50 characters.
            f->SetAsString(f->Size() > 0 ? value.left(f->Size()) : value);
        };
        cdsdetail.Append();
        stage("Mname", name);
        stage("mtype", text[1]);
        stage("Munit", unit);
        // Quantity and amount skip the cutting and are converted by the BCD fields themselves.
        cdsdetail.FieldByName(QStringLiteral("Qty"))->SetAsString(qty);
        cdsdetail.FieldByName(QStringLiteral("dprice"))->SetAsString(amount);
        stage("remark", text[5]);
        // If anything between Append and Post raises, the set stays in insert state;
        // acinsertExecute cancels that row.
        cdsdetail.Post();
    }
}

void Tfrmexceltosrglist::acinsertExecute(QObject*)
{
    // Each import replaces whatever was staged before.
    createstaging();
    emptystaging();
    ExcelApp excel;
    try {
        excel = CreateExcelApplication();
        // The spreadsheet application runs hidden. A new workbook receives the clipboard by
        // pasting into its first sheet.
        excel->SetVisible(false);
        excel->WorkbooksAdd();
        TExcelWorksheet* sheet = excel->Workbooks(1)->Worksheets(1);
        sheet->Paste();
        // A record still in insert or edit state is posted so that readsheet's first Append starts
        // from browse state.
        if (cdsdetail.State() == dsInsert || cdsdetail.State() == dsEdit)
            cdsdetail.Post();
        readsheet(sheet);
    } catch (const EAbort&) {
        // EAbort passes out unchanged, while any other failure cancels the half-written row and
        // shows the data-format message.
        throw;
    } catch (...) {
        if (cdsdetail.State() == dsInsert || cdsdetail.State() == dsEdit)
            cdsdetail.Cancel();
        ShowMessage(QStringLiteral("倒入出错，请检查是否符合程序要求的数据格式"));
    }
    // Reached after a read and after a handled failure. Marking the workbook saved lets Quit close
    // it without asking to save.
    if (excel) {
        if (excel->WorkbookCount() > 0)
            excel->ActiveWorkbook()->SetSaved(true);
        excel->Quit();
    }
}

QVector<TrmtDM::OpeningStockRow> Tfrmexceltosrglist::stagedrows()
{
    QVector<TrmtDM::OpeningStockRow> rows;
    // Walks the whole set from First, leaving the cursor at Eof.
    for (cdsdetail.First(); !cdsdetail.Eof(); cdsdetail.Next()) {
        auto text = [this](const char* name) { return cdsdetail.FieldByName(QString::fromLatin1(name))->AsString(); };
        // An empty amount is no number: the import stops with an error.
        rows.append({text("Mname"), text("mtype"), text("Munit"), text("remark"), StrToFloat(text("Qty")),
                     StrToFloat(text("dprice"))});
    }
    return rows;
}

void Tfrmexceltosrglist::acSaveExecute(QObject*)
{
    // Materials go to a leaf category; without one they would belong to no category.
    if (FBparent || FBid == 0) {
        ShowMessage(QStringLiteral("倒入所属分类必须为子分类，请重新选择!"));
        return;
    }
    // Two confirmations follow: the chosen category's name, then that the import is only for first
    // use. Answering anything but Yes to either stops the save with nothing written.
    if (MessageDlg(QStringLiteral("注意：倒入材料属于 \"") + Fpname
                       + QStringLiteral("\" 分类,是否正确？不正确请重新选择分类！！！"),
                   mtWarning, mbYesNo)
        != mrYes)
        return;
    if (MessageDlg(QStringLiteral("数据倒入只能在本系统首次使用，将其它帐本库存数据移植到本系统时才能使用，系统在完成初始设置后是不允许再次进行数据倒入操作的，是这样吗??"),
                   mtWarning, mbYesNo)
        != mrYes)
        return;
    // A row still being typed in the grid is posted so its values are among the rows read.
    if (cdsdetail.State() == dsInsert || cdsdetail.State() == dsEdit)
        cdsdetail.Post();
    if (cdsdetail.IsEmpty()) {
        ShowMessage(QStringLiteral("空表，没有数据保存"));
        ShowMessage(QStringLiteral("倒入失败！！！"));
        return;
    }
    QVector<TrmtDM::OpeningStockRow> rows;
    try {
        rows = stagedrows();
    } catch (...) {
        ShowMessage(QStringLiteral("倒入出错！！！"));
        return;
    }
    // The data module says which row it could not write and why (a zero quantity has no unit
    // price); that tells the clerk more than the generic text.
    const UnitOutcome imported = rmtDM->importopeningstock({FBid, fcode, FBreedtype, Fpricemodal}, rows);
    imported.tell(QStringLiteral("倒入失败！！！"), MsgKind::Information);
    // An import that was not committed keeps the staged rows, so the clerk can correct them and
    // save again.
    if (!imported.committed())
        return;
    // The rows are in the books now: a second save would import them twice.
    emptystaging();
    // A committed import whose done() is false clears the rows but shows no success text; only the
    // outcome already shown by tell stands.
    if (imported.done())
        ShowMessage(QStringLiteral("倒入成功！！！"));
}
