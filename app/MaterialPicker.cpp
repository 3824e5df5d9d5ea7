// The material pickers' base and the base of their item dialogs.
#include "MaterialPicker.h"

#include "BaseListEdit.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/DBControls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/MessageSink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

// Returns null when the form is null, when no component has that name, or when the component is
// not a TDataSourceRef.
TDataSource* TDataSourceRef::Find(const TForm* form, const QString& name)
{
    if (!form)
        return nullptr;
    auto* ref = dynamic_cast<TDataSourceRef*>(form->FindComponent(name));
    return ref ? ref->Source : nullptr;
}

// ---------------------------------------------------------------- TfrmBasicdetail

TfrmBasicdetail::TfrmBasicdetail(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    resize(Scaled(QSize(750, 500)));
    // Parentform is the owner only when the owner is a TForm. Otherwise it stays null, dsdetail
    // stays null, and the commands that add bill lines do nothing.
    Parentform = dynamic_cast<TForm*>(AOwner);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ToolBar2 = new QToolBar(this);
    ToolBar2->setObjectName(QStringLiteral("ToolBar2"));
    ToolBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Adds a toolbar action whose handler takes no arguments; each command runs through
    // Application->Guarded.
    auto action = [this](const char* name, const char* caption, void (TfrmBasicdetail::*handler)()) {
        QAction* a = ToolBar2->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, Application->Guarded([this, handler] { (this->*handler)(); }));
        return a;
    };
    // The hidden 批量倒入 action calls ToolButton1Click, which does nothing in this base.
    ToolButton2 = action("ToolButton2", "批量倒入", &TfrmBasicdetail::ToolButton1Click);
    ToolButton2->setVisible(false);
    sbinsert = action("sbinsert", "新增", &TfrmBasicdetail::acInsertExecute);
    sbedit = action("sbedit", "修改", &TfrmBasicdetail::acEditExecute);
    sbcancel = action("sbcancel", "放弃", &TfrmBasicdetail::acCancelExecute);
    sbdelete = action("sbdelete", "删除", &TfrmBasicdetail::acDeleteExecute);
    sbsave = action("sbsave", "保存", &TfrmBasicdetail::acSaveExecute);
    ToolBar2->addSeparator();
    sbrefrsh = action("sbrefrsh", "刷新", &TfrmBasicdetail::acRefrshExecute);
    sbquery = action("sbquery", "寻找", &TfrmBasicdetail::acQueryExecute);
    ToolBar2->addSeparator();
    sbexit = action("sbexit", "退出", &TfrmBasicdetail::acExitExecute);
    outer->addWidget(ToolBar2);

    auto* split = new QSplitter(Qt::Horizontal, this);
    TreeView1 = new TTreeView(split);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    TreeView1->setExpandsOnDoubleClick(false);
    TbreedNodes::setimages(TreeView1);
    DBGridGx1 = new TDBGridGx(split);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    split->addWidget(TreeView1);
    split->addWidget(DBGridGx1);
    // The splitter starts with the tree at 180 and the grid at 570 scaled pixels, together the
    // dialog's 750-pixel width.
    split->setSizes({Scaled(180), Scaled(570)});
    outer->addWidget(split, 1);

    bottom = new QFrame(this);
    auto* bar = new QHBoxLayout(bottom);
    bar->addStretch(1);
    Button2 = new TButton(QStringLiteral("确定"), bottom);
    Button2->setObjectName(QStringLiteral("Button2"));
    // 确定 carries mrOk as its modal result; its OnClick appends the chosen line.
    Button2->SetModalResult(mrOk);
    Button1 = new TButton(QStringLiteral("取消"), bottom);
    Button1->setObjectName(QStringLiteral("Button1"));
    bar->addWidget(Button2);
    bar->addWidget(Button1);
    outer->addWidget(bottom);

    // The chain runs from the grid to dsbaseinfo to cdsbaseinfo, so every grid edit goes to the
    // picker's own material rows.
    dsbaseinfo.SetDataSet(&cdsbaseinfo);
    DBGridGx1->SetDataSource(&dsbaseinfo);
    cdsbaseinfo.AfterInsert = [this](TDataSet*) { cdsbaseinfoAfterInsert(); };
    cdsbaseinfo.AfterPost = [this](TDataSet*) { cdsbaseinfoAfterPost(); };
    DBGridGx1->OnDblClick = [this](QObject*) { DBGridGx1DblClick(); };
    Button2->OnClick = [this](QObject*) { Button2Click(); };
    Button1->OnClick = [this](QObject*) { Button1Click(); };

    // The bill's line source is looked up once, here, so the bill form must already own its
    // "dsdetail" reference when it creates the picker.
    dsdetail = TDataSourceRef::Find(Parentform, QStringLiteral("dsdetail"));
    Fbreednodes = std::make_unique<TbreedNodes>(TreeView1, QStringLiteral("breedlist"));
    // The tree handlers are connected only after Fbreednodes exists, because TreeView1Change calls
    // it.
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    TreeView1->OnDblClick = [this](QObject* s) { TreeView1DblClick(s); };
}

TfrmBasicdetail::~TfrmBasicdetail()
{
    // The callbacks are detached before the items are cleared and before the members are
    // destroyed, so neither step can call back into this form.
    TreeView1->OnChange = nullptr;
    TreeView1->Items()->Clear();
    cdsbaseinfo.AfterInsert = nullptr;
    cdsbaseinfo.AfterPost = nullptr;
}

void TfrmBasicdetail::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    TTreeNode* root = Fbreednodes->showboot();
    Fbreednodes->showrschildren(root);
    // State 10 enables only 刷新 and 寻找; the other commands wait until rows are loaded.
    SetbtnState(10);
}

void TfrmBasicdetail::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    // Fbreednodes handles the change first. If the selected node has no category (breedof returns
    // null), the category fields keep their previous values.
    Fbreednodes->onTreeViewChange(Sender, Node);
    const TbreedNode* b = TbreedNodes::breedof(TreeView1->Selected());
    if (!b)
        return;
    bfid = b->fid;
    code = b->code;
    bparent = b->bparent;
    prtname = b->prtname;
    pricemodal = b->pricemodal;
    breedtype = b->breedtype;
    adminrate = b->adminrate;
}

void TfrmBasicdetail::TreeView1DblClick(QObject* Sender)
{
    Fbreednodes->onTreeViewDbClick(Sender);
}

void TfrmBasicdetail::loadrows(const DbStatement& condition)
{
    rmtDM->showsqldata(cdsbaseinfo, this, constSQL, Ordkeyfield, fnkeyfield, condition, 20);
}

DbStatement TfrmBasicdetail::namecondition(const QString& text) const
{
    return constcon + QStringLiteral(" and ") + likestart(QStringLiteral("a.mname"), text, true);
}

void TfrmBasicdetail::acRefrshExecute()
{
    // 刷新 reuses the last search text, or the whole condition when there is none, then applies
    // state 9.
    loadrows(inputstr.isEmpty() ? constcon : namecondition(inputstr));
    SetbtnState(9);
}

void TfrmBasicdetail::acQueryExecute()
{
    // The text is cleared first, so a cancelled or empty input also makes a later 刷新 show every
    // row; this call itself then reloads nothing.
    inputstr.clear();
    inputstr = InputBox(QStringLiteral("输入查找材料名称"), QStringLiteral("输入材料名称"), QString());
    if (inputstr.isEmpty())
        return;
    loadrows(namecondition(inputstr));
    DBGridGx1->setFocus();
}

void TfrmBasicdetail::cdsbaseinfoAfterInsert()
{
    // New rows take the chosen category's id and code, so they are filed under the node selected
    // in the tree.
    cdsbaseinfo.FieldByName(QStringLiteral("bid"))->SetAsInteger(bfid);
    cdsbaseinfo.FieldByName(QStringLiteral("code"))->SetAsString(code);
}

void TfrmBasicdetail::runmodifyform()
{
    if (!ModifyForm)
        return;
    // The dialog is deleted when ShowModal returns; a picker without ModifyForm has no item
    // dialog.
    std::unique_ptr<TForm> f(ModifyForm(this));
    f->ShowModal();
}

void TfrmBasicdetail::acInsertExecute()
{
    // Materials can only be added under a category with no children, and only after a category's
    // rows are loaded (the set is active).
    if (bparent) {
        ShowMessage(QStringLiteral("只能选择子节点才能新增材料清单！"));
        return;
    }
    if (!cdsbaseinfo.Active()) {
        ShowMessage(QStringLiteral("先选择材料分类项！"));
        return;
    }
    // Append fires cdsbaseinfoAfterInsert, which fills bid and code before the dialog shows the
    // row.
    cdsbaseinfo.Append();
    runmodifyform();
    if (hasrows())
        SetbtnState(1);
}

void TfrmBasicdetail::acEditExecute()
{
    if (!hasrows())
        return;
    // The row is put into edit state before the dialog opens. When there is no ModifyForm it stays
    // in edit until saved or cancelled. A dialog result of mrNo leaves the button state unchanged.
    cdsbaseinfo.Edit();
    if (!ModifyForm)
        return;
    std::unique_ptr<TForm> f(ModifyForm(this));
    if (f->ShowModal() != mrNo)
        SetbtnState(2);
}

void TfrmBasicdetail::acCancelExecute()
{
    if (cdsbaseinfo.Active()) {
        if (cdsbaseinfo.State() == dsEdit || cdsbaseinfo.State() == dsInsert)
            cdsbaseinfo.Cancel();
        cdsbaseinfo.CancelUpdates();
    }
    SetbtnState(4);
}

void TfrmBasicdetail::acDeleteExecute()
{
    if (MessageDlg(QStringLiteral("别急，删除它若以前对操作过的票据咋办，真要删除?"), mtWarning, mbYesNo) != mrYes)
        return;
    if (hasrows()) {
        // A row the books still name stays; the save checks again.
        if (TField* key = cdsbaseinfo.FindField(KeyField); key && !rmtDM->mastersunused(MainTable, {key->AsInteger()}).orsay())
            return;
        cdsbaseinfo.Delete();
    }
    SetbtnState(5);
}

void TfrmBasicdetail::acSaveExecute()
{
    // A pending edit is posted first, so that it counts in ChangeCount and goes into Delta.
    if (cdsbaseinfo.Active() && (cdsbaseinfo.State() == dsEdit || cdsbaseinfo.State() == dsInsert))
        cdsbaseinfo.Post();
    if (!cdsbaseinfo.Active() || cdsbaseinfo.ChangeCount() == 0 || MainTable.isEmpty()) {
        MessageDlg(QStringLiteral("你数据压根就没修改！"), mtError, {mbOK});
        return;
    }
    const UnitOutcome saved = rmtDM->applymasterdelta(cdsbaseinfo.Delta(), MainTable, KeyField);
    saved.tell(QStringLiteral("唉，保存失败！"));
    // The change log is merged only after a commit, so a failed save leaves the changes pending
    // for another try or for 放弃.
    if (!saved.committed())
        return;
    cdsbaseinfo.MergeChangeLog();
    if (saved.done())
        MessageDlg(QStringLiteral("保存成功啊！"), mtInformation, {mbOK});
    SetbtnState(6);
}

void TfrmBasicdetail::acExitExecute()
{
    Close();
}

void TfrmBasicdetail::setlistcolumns(bool twolines, const QList<TGridColumnDef>& columns)
{
    DBGridGx1->Columns()->Clear();
    DBGridGx1->SetUseMultiTitle(true);
    // With two lines, the title area has two lines and a margin of 4; otherwise it gets 0 title
    // lines and a margin of 10.
    DBGridGx1->SetTitleLines(twolines ? 2 : 0);
    DBGridGx1->SetVTitleMargin(twolines ? 4 : 10);
    AddGridColumns(DBGridGx1, columns);
}

TDataSet* TfrmBasicdetail::newline()
{
    TDataSet* detail = dsdetail ? dsdetail->DataSet() : nullptr;
    if (!detail)
        return nullptr;
    // Example: a bill with 3 posted lines and a fourth being inserted. Post makes 4, Flines
    // becomes 4, and Append starts a fifth.
    if (detail->State() == dsEdit || detail->State() == dsInsert)
        detail->Post();
    Flines = detail->RecordCount();
    detail->Append();
    return detail;
}

bool TfrmBasicdetail::appendline()
{
    if (!hasrows())
        return false;
    TDataSet* detail = newline();
    if (!detail)
        return false;
    // The material's fID becomes the line's mID, and its name, type and unit are copied. The line
    // stays in insert state for the bill to finish.
    detail->FieldByName(QStringLiteral("mID"))->SetAsInteger(cdsbaseinfo.FieldByName(QStringLiteral("fID"))->AsInteger());
    for (const char* f : {"mname", "mtype", "munit"}) {
        const QString name = QString::fromLatin1(f);
        detail->FieldByName(name)->SetAsString(cdsbaseinfo.FieldByName(name)->AsString());
    }
    return true;
}

bool TfrmBasicdetail::picked(const QString& field, int key) const
{
    TDataSet* detail = dsdetail ? dsdetail->DataSet() : nullptr;
    // A key of 0 never counts as picked.
    if (!detail || !detail->Active() || key == 0)
        return false;
    const TField* f = detail->FindField(field);
    if (!f)
        return false;
    // The line being inserted or edited is checked on its own first; after that, Lookup searches
    // the bill's lines for the key.
    if ((detail->State() == dsInsert || detail->State() == dsEdit) && !f->IsNull() && f->AsInteger() == key)
        return true;
    return !detail->Lookup(field, Variant(key), field).IsEmptyOrNull();
}

void TfrmBasicdetail::DBGridGx1DblClick()
{
    appendline();
}

void TfrmBasicdetail::Button2Click()
{
    appendline();
}

void TfrmBasicdetail::Button1Click()
{
    TDataSet* detail = dsdetail ? dsdetail->DataSet() : nullptr;
    if (!detail || !detail->Active())
        return;
    // Example: Flines is 4 and the chosen line was already posted, so the count is 5. Last and
    // Delete bring it back to 4. Before any choice (Flines -1), only the pending insert is
    // cancelled.
    detail->Cancel();
    if (Flines >= 0 && detail->RecordCount() > Flines) {
        detail->Last();
        detail->Delete();
    }
}

void TfrmBasicdetail::SetbtnState(int state)
{
    // 批量倒入, 新增, 修改, 放弃, 删除, 保存, 刷新, 寻找, 退出; -1 leaves a button as it is.
    QAction* const buttons[] = {ToolButton2, sbinsert, sbedit, sbcancel, sbdelete, sbsave, sbrefrsh, sbquery, sbexit};
    static const int table[][9] = {
        {0, 0, 1, 1, 1, 1, 0, -1, -1},      // 1
        {1, 1, 1, 1, 1, 1, 0, -1, -1},      // 2
        {1, 1, 1, 0, 1, 0, 0, -1, 1},       // 3, 4, 9
        {1, 1, 1, 1, 1, 1, 0, -1, -1},      // 5
        {1, 1, 1, 0, 1, 0, 1, -1, -1},      // 6
        {0, 0, 0, 0, 0, 0, 1, 1, -1},       // 10
    };
    // Each supported state maps to one row of the table; any other state returns at once and
    // leaves FbtnState unchanged.
    int row;
    switch (state) {
    case 1: row = 0; break;
    case 2: row = 1; break;
    case 3: case 4: case 9: row = 2; break;
    case 5: row = 3; break;
    case 6: row = 4; break;
    case 10: row = 5; break;
    default: return;
    }
    FbtnState = state;
    // A picker with no table of its own (the return pickers) maintains nothing: its commands
    // from 新增 to 保存 stay disabled.
    const bool maintains = !MainTable.isEmpty();
    // Example: state 6 uses row 4. 批量倒入, 新增, 修改, 删除 and 刷新 are enabled, 放弃 and 保存 disabled, and 寻找
    // and 退出 left unchanged. With an empty MainTable, the first six entries are disabled whatever
    // the row says.
    for (int i = 0; i < 9; ++i)
        if (table[row][i] >= 0)
            buttons[i]->setEnabled(table[row][i] == 1 && (maintains || i > 5));
    // Fprestate records the state, except that 10 is recorded as 1.
    Fprestate = state == 10 ? 1 : state;
}

// ---------------------------------------------------------------- Tfrmbasedetail_m

Tfrmbasedetail_m::Tfrmbasedetail_m(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    resize(Scaled(QSize(360, 320)));
    // ParentForm is set only when the owner is a picker. Otherwise DataSet() is null and both
    // buttons do nothing.
    ParentForm = dynamic_cast<TfrmBasicdetail*>(AOwner);
    auto* outer = new QVBoxLayout(this);
    pnedit = new QFrame(this);
    pnedit->setObjectName(QStringLiteral("pnedit"));
    outer->addWidget(pnedit, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    Button1 = new TButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button3 = new TButton(QStringLiteral("返回"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->SetModalResult(mrOk);
    bar->addWidget(Button1);
    bar->addWidget(Button3);
    outer->addLayout(bar);
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    Button3->OnClick = [this](QObject* s) { Button3Click(s); };
}

TClientDataSet* Tfrmbasedetail_m::DataSet() const
{
    return ParentForm ? &ParentForm->cdsbaseinfo : nullptr;
}

void Tfrmbasedetail_m::bindcontrols()
{
    // The edits that subclasses place in pnedit must exist before FormShow runs, because they are
    // bound here, once per show.
    if (ParentForm)
        bindhintcontrols(pnedit->findChildren<QWidget*>(), Maintable, &ParentForm->dsbaseinfo);
}

void Tfrmbasedetail_m::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    bindcontrols();
    // isEdit records whether the dialog opened on an existing row (edit) rather than a new one
    // (insert).
    isEdit = DataSet() && DataSet()->State() == dsEdit;
}

void Tfrmbasedetail_m::Button1Click(QObject*)
{
    TClientDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // While inserting, 确定 posts the item and appends a fresh row, whose bid and code are filled
    // again by the picker, so several items can be entered in turn. While editing, it posts and
    // closes with mrOk.
    if (ds->State() == dsInsert) {
        ds->Post();
        ds->Append();
    } else if (ds->State() == dsEdit) {
        ds->Post();
        SetModalResult(mrOk);
    }
}

void Tfrmbasedetail_m::Button3Click(QObject*)
{
    TClientDataSet* ds = DataSet();
    // 返回 posts any pending row; its mrOk modal result, set in the constructor, closes the dialog.
    if (ds && ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert))
        ds->Post();
}

TDBEdit* Tfrmbasedetail_m::addfieldedit(QFormLayout* form, const char* field, const char* label)
{
    auto* e = new TDBEdit(pnedit);
    e->setObjectName(QString::fromLatin1(field));
    // The tooltip holds the exact field name, because bindcontrols binds the edits by their hint
    // texts.
    e->setToolTip(QString::fromLatin1(field));
    form->addRow(new QLabel(QString::fromUtf8(label), pnedit), e);
    return e;
}
