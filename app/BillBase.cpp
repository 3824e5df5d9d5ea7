// The bill form base.
#include "BillBase.h"

#include "DropDownPicker.h"
#include "MaterialPicker.h"
#include "ReportControl.h"
#include "SessionContext.h"

#include "grid/support/DBCtrlsGxDateTime.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/MessageSink.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// True only while the dataset is open and has an edit or insert pending; callers check it before
// Post, Cancel or Edit so each is called only in a state that allows it, and modified() counts
// such a pending row as a change.
bool editing(const TDataSet& ds)
{
    return ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert);
}

// The question asked before a bill in state 1 or 2 is dropped. The callers return on Yes, so the
// form stays as it is and the clerk can save; only No discards the edits.
const QString kUnsaved = QStringLiteral("慢点，票据没保存,保存不?");

} // namespace

// The form is built top to bottom: toolbar, head panel (its grid is filled by descendants through
// placeheadrow), the line grid with the side buttons, and the status bar. Then the two client data
// sets are bound to their data sources and their events are hooked.
Tfrmbasicbill::Tfrmbasicbill(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    resize(Scaled(QSize(950, 600)));
    SetPosition(poDesktopCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar action gets an object name and a handler wrapped by Application->Guarded. A
    // null handler leaves the action unconnected.
    auto action = [this](const char* name, const char* caption, std::function<void()> handler) {
        QAction* a = ToolBar1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(a, &QAction::triggered, this, Application->Guarded(std::move(handler)));
        return a;
    };
    acInsert = action("acInsert", "新增", [this] { acInsertExecute(); });
    acEdit = action("acEdit", "修改", [this] { acEditExecute(); });
    acCancel = action("acCancel", "放弃", [this] { acCancelExecute(); });
    acDelete = action("acDelete", "删除", [this] { acDeleteExecute(); });
    acSave = action("acSave", "保存", [this] { acSaveExecute(); });
    acAuditing = action("acAuditing", "记帐", [this] { acAuditingExecute(); });
    acPrint = action("acPrint", "打印", [this] { acPrintExecute(); });
    // The previous-bill and next-bill actions are made with no handler, so this constructor
    // connects nothing to them.
    sbprior = action("sbprior", "前单", nullptr);
    sbnext = action("sbnext", "后单", nullptr);
    acExit = action("acExit", "退出", [this] { acExitExecute(); });
    // The tool button the toolbar made for acAuditing. qobject_cast yields null if that widget is
    // not a QToolButton.
    sbauditing = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(acAuditing));
    outer->addWidget(ToolBar1);

    headpanel = new QWidget(this);
    headpanel->setObjectName(QStringLiteral("headpanel"));
    headgrid = new QGridLayout(headpanel);
    headgrid->setContentsMargins(6, 2, 6, 2);
    outer->addWidget(headpanel);

    auto* middle = new QHBoxLayout;
    DBGridGx1 = new TDBGridGx(this);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    QFont gridfont = font();
    // The named font comes first, and the form's own family is the fallback where it is missing.
    // The pixel size of 13 is set as is, without Scaled.
    gridfont.setFamilies({QStringLiteral("楷体_GB2312"), font().family()});
    gridfont.setPixelSize(13);
    DBGridGx1->setFont(gridfont);
    middle->addWidget(DBGridGx1, 1);
    auto* side = new QVBoxLayout;
    btlistadd = new TButton(QStringLiteral("添加材料清单"), this);
    btlistadd->setObjectName(QStringLiteral("btlistadd"));
    btlistadd->setToolTip(QStringLiteral("增加材料清单"));
    btlistdel = new TButton(QStringLiteral("删除材料清单"), this);
    btlistdel->setObjectName(QStringLiteral("btlistdel"));
    btlistdel->setToolTip(QStringLiteral("删除选择材料清单"));
    DBCheckBox1 = new TDBCheckBox(this);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("反冲帐(退库)处理"));
    side->addWidget(btlistadd);
    side->addWidget(btlistdel);
    side->addWidget(DBCheckBox1);
    side->addStretch(1);
    middle->addLayout(side);
    outer->addLayout(middle, 1);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const Qt::Alignment centre = Qt::AlignCenter;
    // Panels are indexed from 0. Captions sit at even indexes, and the odd ones hold values: 1 the
    // time, 3 the assessor, 5 the lister, 7 the state text written by SetbtnState.
    StatusBar1->AddPanel(QStringLiteral("当前时间"), 80, centre);
    StatusBar1->AddPanel(QString(), 180);
    StatusBar1->AddPanel(QStringLiteral("记帐"), 80, centre);
    StatusBar1->AddPanel(QString(), 120, centre);
    StatusBar1->AddPanel(QStringLiteral("制单"), 80, centre);
    StatusBar1->AddPanel(QString(), 120, centre);
    StatusBar1->AddPanel(QStringLiteral("状态"), 80, centre);
    StatusBar1->AddPanel(QString(), 120, centre);
    StatusBar1->AddPanel(QString(), 50);
    outer->addWidget(StatusBar1);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("…"));
    SpeedButton1->setAutoRaise(true);
    // SpeedButton1 is not put in any layout here; SpeedButton1Click only acts once a descendant
    // has set DBbilltype.
    connect(SpeedButton1, &QToolButton::clicked, this, Application->Guarded([this] { SpeedButton1Click(); }));

    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(QStringLiteral("打印表单"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("打印数据"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, Application->Guarded([this] { N1Click(); }));
    connect(N2, &QAction::triggered, this, Application->Guarded([this] { N2Click(); }));
    // A right-click anywhere on the form opens the print menu at the cursor.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); });

    dsMaster.SetDataSet(&cdsmaster);
    dsDetail.SetDataSet(&CDSdetail);
    new TDataSourceRef(this, QStringLiteral("dsMaster"), &dsMaster);
    new TDataSourceRef(this, QStringLiteral("dsDetail"), &dsDetail);
    // The grid edits the lines. The check box writes the strings "True" and "False" into the
    // master's breverse field.
    DBGridGx1->SetDataSource(&dsDetail);
    DBCheckBox1->SetDataSource(&dsMaster);
    DBCheckBox1->SetDataField(QStringLiteral("breverse"));
    DBCheckBox1->SetValueChecked(QStringLiteral("True"));
    DBCheckBox1->SetValueUnchecked(QStringLiteral("False"));
    // These callbacks capture this, which is why the destructor clears every one of them.
    cdsmaster.AfterCancel = [this](TDataSet*) { cdsmasterAfterCancel(); };
    cdsmaster.AfterInsert = [this](TDataSet*) { cdsmasterAfterInsert(); };
    CDSdetail.AfterInsert = [this](TDataSet*) { CDSdetailAfterInsert(); };
    CDSdetail.AfterPost = [this](TDataSet*) { CDSdetailAfterPost(); };
    btlistadd->OnClick = [this](QObject*) { btlistaddClick(); };
    btlistdel->OnClick = [this](QObject*) { btlistdelClick(); };
    DBGridGx1->OnGetCellParams = [this](QObject*, TColumnGx* c, TFont* f, TColor& b, TGridDrawState) {
        DBGridGx1GetCellParams(c, f, b);
    };
}

Tfrmbasicbill::~Tfrmbasicbill()
{
    // Each hook that captures this is cleared before the member data sets and grid are destroyed,
    // so an event they raise during teardown calls no handler of this form.
    DBGridGx1->OnGetCellParams = nullptr;
    cdsmaster.AfterCancel = nullptr;
    cdsmaster.AfterInsert = nullptr;
    CDSdetail.AfterInsert = nullptr;
    CDSdetail.AfterPost = nullptr;
}

// ---------------------------------------------------------------- head controls

QLabel* Tfrmbasicbill::headlabel(const char* text)
{
    // The label is parented to headpanel; placeheadrow puts it into the grid.
    return new QLabel(QString::fromUtf8(text), headpanel);
}

TDBEdit* Tfrmbasicbill::headedit(const char* name, const char* field)
{
    auto* e = new TDBEdit(headpanel);
    e->setObjectName(QString::fromLatin1(name));
    // Every head edit is bound to the master row.
    e->SetDataSource(&dsMaster);
    e->SetDataField(QString::fromLatin1(field));
    return e;
}

QToolButton* Tfrmbasicbill::headbutton(const char* name)
{
    auto* b = new QToolButton(headpanel);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("…"));
    b->setAutoRaise(true);
    return b;
}

TDBDateTimeEditGx* Tfrmbasicbill::headdate(const char* name, const char* field)
{
    auto* e = new TDBDateTimeEditGx(headpanel);
    e->setObjectName(QString::fromLatin1(name));
    e->SetKind(dtkDateGx);
    e->SetDataSource(&dsMaster);
    e->SetDataField(QString::fromLatin1(field));
    return e;
}

// The key is always the list's fid column. The combo shows listfield, writes the chosen key into
// the master's field, and `rows` caps how many list items are visible at once.
TDBLookupComboBox* Tfrmbasicbill::headlookup(QWidget* parent, const char* name, int rows, TDataSource* list,
                                             const char* listfield, const char* field)
{
    auto* c = new TDBLookupComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setMaxVisibleItems(rows);
    c->SetListSource(list);
    c->SetKeyField(QStringLiteral("fid"));
    c->SetListField(QString::fromLatin1(listfield));
    c->SetDataSource(&dsMaster);
    c->SetDataField(QString::fromLatin1(field));
    return c;
}

// Each field takes three grid columns: caption, control, then the optional button. For example,
// the second field of a row sits in columns 3, 4 and 5, and a field without a button leaves its
// third column empty.
void Tfrmbasicbill::placeheadrow(int row, std::initializer_list<THeadField> fields)
{
    int column = 0;
    for (const THeadField& f : fields) {
        headgrid->addWidget(headlabel(f.caption), row, column);
        headgrid->addWidget(f.control, row, column + 1);
        if (f.button)
            headgrid->addWidget(f.button, row, column + 2);
        column += 3;
    }
}

// ---------------------------------------------------------------- loading

void Tfrmbasicbill::newbill()
{
    // The slot in hand and the stored slot are both cleared, and the loaded packets are emptied. A
    // null Floadedhead is how keepnewkeyfree and the save tell that a bill is new.
    fid = 0;
    code.clear();
    Fstoredcode.clear();
    Fstoredfid = 0;
    Floadedhead = TDataPacket();
    Floadedlines = TDataPacket();
    cdsmaster.SetReadOnly(false);
    CDSdetail.SetReadOnly(false);
    // The condition 1=0 matches no row, so each set opens empty but with its table's fields.
    cdsmaster.SetData(rmtDM->gettabledata(vmastertable, Fmkey, QStringLiteral("1=0"), 20));
    CDSdetail.SetData(rmtDM->gettabledata(vdetailtable, Fdkey, QStringLiteral("1=0"), 20));
    dataloaded();
    // State 1 clears read-only on both sets, and Append needs that, so this order must stay.
    SetbtnState(1);
    cdsmaster.Append();
    // A new bill is nobody's to post yet: neither the poster nor the reversal of the bill shown
    // before stays.
    acAuditing->setText(QStringLiteral("记帐"));
    Fauditimage = 5;
    StatusBar1->SetPanelText(3, QString());
    StatusBar1->SetPanelText(5, username);
    // A new bill shows no assessor and the current user as lister.
    StatusBar1->SetPanelText(1, DateTimeToStr(Now()));
    Fprestate = 1;
}

void Tfrmbasicbill::showbill(int id)
{
    // The sets are made writable for loading; SetbtnState below gives them their final read-only
    // state.
    cdsmaster.SetReadOnly(false);
    CDSdetail.SetReadOnly(false);
    // What was read is kept: a save writes only over the bill as it was loaded here.
    Floadedhead = rmtDM->gettabledata(vmastertable, Fmkey, DbStatement(Fmfkey + QStringLiteral("=?"), {Variant(id)}), 20);
    Floadedlines = rmtDM->gettabledata(vdetailtable, Fdkey, DbStatement(fdfkey + QStringLiteral("=?"), {Variant(id)}), 20);
    cdsmaster.SetData(Floadedhead);
    // The grid gets the lines as shownlines returns them, while Floadedlines keeps the packet
    // exactly as it was read.
    CDSdetail.SetData(shownlines(Floadedlines, id));
    dataloaded();
    BillID = id;
    // No row is found for the id, for instance after a delete: fid becomes 0, code empty, both
    // stored values cleared and the lister and assessor panels blanked.
    const bool found = cdsmaster.Active() && !cdsmaster.IsEmpty();
    fid = found ? cdsmaster.FieldByName(QStringLiteral("bcodeid"))->AsInteger() : 0;
    code = found ? cdsmaster.FieldByName(QStringLiteral("bcode"))->AsString() : QString();
    Fstoredfid = fid;
    Fstoredcode = code;
    if (found)
        billnum = cdsmaster.FieldByName(QStringLiteral("billnum"))->AsString();
    // After a delete (state 5) the form stays in state 5. Otherwise a recorded bill gets state 7
    // and any other bill state 8.
    if (Fprestate != 5)
        SetbtnState(found && cdsmaster.FieldByName(QStringLiteral("brecorded"))->AsBoolean() ? 7 : 8);
    else
        SetbtnState(5);
    StatusBar1->SetPanelText(5, found ? cdsmaster.FieldByName(QStringLiteral("lister"))->AsString() : QString());
    StatusBar1->SetPanelText(3, found ? cdsmaster.FieldByName(QStringLiteral("assessor"))->AsString() : QString());
    StatusBar1->SetPanelText(1, DateTimeToStr(Now()));
}

// ---------------------------------------------------------------- state machine

void Tfrmbasicbill::SetbtnState(int state)
{
    // 新增 修改 放弃 删除 保存 记帐 打印 前单 后单 退出, line buttons, read-only; -1 unchanged.
    struct Row {
        // b[] follows the order of the buttons array below. A -1 leaves that action's enabled
        // state as it was, as the acAuditing entry does in state 3 on an unrecorded bill and in
        // state 8.
        const char* text;
        int b[10];
        int lines;
        bool readonly;
    };
    // Only state 3 picks its row by this value; it also decides the audit caption for state 3.
    const bool audited = cdsmaster.Active() && !cdsmaster.IsEmpty()
                         && cdsmaster.FieldByName(QStringLiteral("brecorded"))->AsBoolean();
    Row r{};
    switch (state) {
    // A new bill: only cancel, save and exit are enabled, and lines can be added and deleted.
    case 1: r = {"新建", {0, 0, 1, 0, 1, 0, 0, 0, 0, 1}, 1, false}; break;
    case 2: r = {"修改", {1, 0, 1, 1, 1, 0, 0, 0, 0, 1}, 1, false}; break;
    case 3:
        r = audited ? Row{"记帐", {1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, true}
                    : Row{"保存", {1, 1, 0, 1, 0, -1, 1, 1, 1, 1}, 0, true};
        break;
    // After a cancel, edit is enabled unless the previous state was 1, since a dropped new bill
    // leaves nothing to edit.
    case 4: r = {"放弃", {1, Fprestate == 1 ? 0 : 1, 0, 0, 0, 0, 0, 1, 1, 1}, 0, false}; break;
    case 5: r = {"删除", {1, 0, 0, 0, 0, 0, 0, 1, 1, 1}, 0, true}; break;
    case 6: r = {"保存", {1, 1, 0, 0, 0, 1, 0, 1, 1, 1}, 0, true}; break;
    case 7: r = {"记帐", {1, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 0, true}; break;
    case 8: r = {"保存", {1, 1, 0, 0, 0, -1, 0, 1, 1, 1}, 0, true}; break;
    // An unknown state changes nothing, FbtnState and Fprestate included.
    default: return;
    }
    FbtnState = state;
    StatusBar1->SetPanelText(7, QString::fromUtf8(r.text));
    QAction* const buttons[] = {acInsert, acEdit, acCancel, acDelete, acSave, acAuditing, acPrint, sbprior, sbnext, acExit};
    for (int i = 0; i < 10; ++i)
        if (r.b[i] >= 0)
            buttons[i]->setEnabled(r.b[i] == 1);
    btlistadd->setEnabled(r.lines == 1);
    btlistdel->setEnabled(r.lines == 1);
    cdsmaster.SetReadOnly(r.readonly);
    CDSdetail.SetReadOnly(r.readonly);
    // Reverse posting is offered for state 7, or state 3 on a recorded bill. State 8, for example,
    // shows 记帐 and sets Fauditimage to 5. States 1, 2, 4 and 5 leave the caption alone, so newbill
    // sets it itself.
    const bool reverse = state == 7 || (state == 3 && audited);
    if (state == 3 || state >= 6) {
        acAuditing->setText(reverse ? QStringLiteral("反记帐") : QStringLiteral("记帐"));
        Fauditimage = reverse ? 10 : 5;
    }
    // Kept for the next call: state 4 checks it for the edit button, and showbill and newbill read
    // it.
    Fprestate = state;
}

// ---------------------------------------------------------------- category and number

void Tfrmbasicbill::picktree(const QString& table, QLineEdit* edit, QToolButton* button, const QString& idcol,
                               const QString& namecol, const QString& codecol)
{
    // Only a new or edited bill takes a category.
    if (btnState() != 1 && btnState() != 2)
        return;
    auto* picker = new Tfrmbilltreeshow(this, table);
    placepicker(picker, edit, button, 0);
    if (picker->ShowModal() != mrOk)
        return;
    // Edit is called only from browse, so a pending insert is not touched.
    if (cdsmaster.State() == dsBrowse)
        cdsmaster.Edit();
    // The picker's choice is read from treenodeid, treenodename and treenodecode and written to
    // the three given columns.
    cdsmaster.FieldByName(idcol)->SetAsInteger(treenodeid);
    cdsmaster.FieldByName(namecol)->SetAsString(treenodename);
    cdsmaster.FieldByName(codecol)->SetAsString(treenodecode);
}

void Tfrmbasicbill::placepicker(TForm* picker, QWidget* edit, QWidget* button, int minwidth)
{
    // The picker opens one pixel below the edit, as wide as edit plus button but at least
    // minwidth. For example, a 150 px edit with a 20 px button and minwidth 185 gives 185.
    const QPoint p = getcontrolbottomleft(edit);
    picker->move(p.x(), p.y() + 1);
    picker->resize(std::max(edit->width() + button->width(), minwidth), picker->height());
}

int Tfrmbasicbill::takeslot(const QString& column)
{
    // A result of 0 means no free slot. A new code-id line is then added for the column and the
    // data module asked again; if adding fails, 0 is returned.
    int slot = rmtDM->getbillcodeid(column);
    if (slot == 0 && rmtDM->Addnewcodeidline(column))
        slot = rmtDM->getbillcodeid(column);
    return slot;
}

QString Tfrmbasicbill::slotnumber(const QString& name, int start, int slot)
{
    // For example, name "IM", monthid 3, start 100 and slot 2 give "IM 3-101".
    return name + QLatin1Char(' ') + QString::number(monthid) + QLatin1Char('-') + QString::number(start + slot - 1);
}

bool Tfrmbasicbill::followclose()
{
    // Returns true when the bill was moved into the current period curpid, false when there was
    // nothing to move.
    followopenperiod();
    // Only a new or edited bill with a master row is moved.
    if ((FbtnState != 1 && FbtnState != 2) || !cdsmaster.Active() || cdsmaster.IsEmpty())
        return false;
    TField* pid = cdsmaster.FieldByName(QStringLiteral("pid"));
    if (pid->AsInteger() == curpid)
        return false;
    if (!editing(cdsmaster))
        cdsmaster.Edit();
    pid->SetAsInteger(curpid);
    // The close emptied the pool: a slot drawn in this form is no longer held. The stored bill's
    // own number stays.
    if (code.isEmpty() || (code == Fstoredcode && fid == Fstoredfid))
        return true;
    const int slot = takeslot(code);
    // The name part before the last space is kept. For example, "IM 2-105" with start 100, slot 1
    // and monthid 3 becomes "IM 3-100". code.mid(2) drops the two-letter prefix that
    // selectbilltype put before the type code.
    const int space = billnum.lastIndexOf(QLatin1Char(' '));
    billnum = slotnumber(space < 0 ? billnum : billnum.left(space), rmtDM->getbillcodebnum(code.mid(2), billtype), slot);
    cdsmaster.FieldByName(QStringLiteral("billnum"))->SetAsString(billnum);
    if (DBbilltype)
        DBbilltype->setText(billnum);
    // The old slot is not handed back here. If no slot could be had, code is cleared, so nothing
    // is released for it later.
    fid = slot;
    if (slot == 0)
        code.clear();
    return true;
}

void Tfrmbasicbill::selectbilltype(QLineEdit* edit, QToolButton* button, bool abilltype)
{
    // Only a new or edited bill can change its type.
    if (FbtnState != 1 && FbtnState != 2)
        return;
    // Numbers come from the open period as it stands, also after a close made elsewhere.
    followclose();
    auto* picker = new Tfrmbilltypelistbox(this, QStringLiteral("billtype"), QStringLiteral("fid"),
                                           QStringLiteral("typename"));
    placepicker(picker, edit, button, 185);
    if (picker->ShowModal() != mrOk)
        return;
    // The column is "ex" plus the picked code when abilltype is set, else "im" plus the code.
    const QString column = (abilltype ? QStringLiteral("ex") : QStringLiteral("im")) + picker->code();
    const int start = rmtDM->getbillcodebnum(picker->code(), abilltype);
    // The same type as the slot in hand draws no new slot; only the edit's text is brought back in
    // line.
    if (column == code) {
        if (edit->text() != billnum)
            edit->setText(billnum);
        return;
    }
    const int slot = takeslot(column);
    billnum = slotnumber(listboxname, start, slot);
    edit->setText(billnum);
    // The number goes into the field only when the edit is a bound data-aware edit and the master
    // row is being edited; otherwise only the text changes.
    if (auto* e = dynamic_cast<TDBEdit*>(edit); e && e->Field() && editing(cdsmaster))
        e->Field()->SetAsString(billnum);
    // A slot taken in this form goes back at once; the slot the stored bill names is kept
    // until the save with the new number commits.
    if (!code.isEmpty() && !(code == Fstoredcode && fid == Fstoredfid))
        rmtDM->ESCbillcodeid(fid, code);
    fid = slot;
    // With no slot, code stays empty, so releaseunsaved has nothing to give back.
    code = slot ? column : QString();
}

void Tfrmbasicbill::SpeedButton1Click()
{
    if (DBbilltype)
        selectbilltype(DBbilltype, SpeedButton1, billtype);
}

void Tfrmbasicbill::releaseunsaved()
{
    // Calling this twice is harmless: after the first call code and fid equal the stored pair, so
    // nothing more is released. acCancelExecute depends on this, because cdsmaster.Cancel also
    // reaches it through AfterCancel.
    if (!code.isEmpty() && !(code == Fstoredcode && fid == Fstoredfid))
        rmtDM->ESCbillcodeid(fid, code);
    code = Fstoredcode;
    fid = Fstoredfid;
}

bool Tfrmbasicbill::modified() const
{
    // The bill counts as modified if a row is being edited, either change log holds changes, or
    // another number was picked.
    return editing(cdsmaster) || editing(CDSdetail) || (cdsmaster.Active() && cdsmaster.ChangeCount() > 0)
           || (CDSdetail.Active() && CDSdetail.ChangeCount() > 0) || code != Fstoredcode;
}

// ---------------------------------------------------------------- toolbar

void Tfrmbasicbill::acInsertExecute()
{
    // Edits of the bill in hand are not dropped without asking.
    if ((FbtnState == 1 || FbtnState == 2) && modified()) {
        // Yes keeps the bill so it can be saved. No drops the pending master edit and the slot,
        // then starts a new bill.
        if (MessageDlg(kUnsaved, mtWarning, mbYesNo) == mrYes)
            return;
        if (editing(cdsmaster))
            cdsmaster.Cancel();
        releaseunsaved();
    }
    newbill();
}

void Tfrmbasicbill::acEditExecute()
{
    // State 2 makes the sets writable before Edit is called on the master.
    SetbtnState(2);
    if (cdsmaster.Active() && !cdsmaster.IsEmpty())
        cdsmaster.Edit();
}

void Tfrmbasicbill::acCancelExecute()
{
    // What a line's cell editor holds goes with the rest of the edit, unwritten, as Esc drops it.
    DBGridGx1->DataLink()->Reset();
    DBGridGx1->ForgetRejectedText();
    DBGridGx1->SetEditorMode(false);
    // Detail is cancelled before master. CancelUpdates then drops each change log, so the rows as
    // loaded come back.
    SetbtnState(4);
    if (editing(CDSdetail))
        CDSdetail.Cancel();
    if (CDSdetail.Active())
        CDSdetail.CancelUpdates();
    if (editing(cdsmaster))
        cdsmaster.Cancel();
    if (cdsmaster.Active())
        cdsmaster.CancelUpdates();
    // Dropping the change log puts the lines back without a dataset event the footer follows:
    // its sums are taken again from the lines as they now are.
    if (CDSdetail.Active())
        DBGridGx1->SumList()->RecalcAll();
    releaseunsaved();
}

void Tfrmbasicbill::cdsmasterAfterCancel()
{
    releaseunsaved();
}

void Tfrmbasicbill::acSaveExecute()
{
    // Another workstation closed the period since this one read it: the bill moves into the open
    // period (perhaps with a new number), which the clerk sees before saving it there.
    if (followclose()) {
        const QString number = cdsmaster.Active() ? cdsmaster.FieldByName(QStringLiteral("billnum"))->AsString() : QString();
        MessageDlg(QStringLiteral("其他工作站已经扎帐，当前会计期间是%1月份：票据已改入当前期间").arg(monthid)
                       + (number.isEmpty() ? QString() : QStringLiteral("，编号为“") + number + QStringLiteral("”"))
                       + QStringLiteral("。请核对票据日期和编号后再保存！"),
                   mtWarning, {mbOK});
        return;
    }
    if (editing(cdsmaster)) {
        // The slot pair in hand is written into the master row before it is posted, so it goes out
        // in the delta.
        cdsmaster.FieldByName(QStringLiteral("bcodeid"))->SetAsInteger(fid);
        cdsmaster.FieldByName(QStringLiteral("bcode"))->SetAsString(code);
        cdsmaster.Post();
    }
    if (editing(CDSdetail))
        CDSdetail.Post();
    // This must run before the deltas are taken: it can rewrite key fields and post them, and
    // those changes have to be in the deltas.
    keepnewkeyfree();
    // The bill as loaded here and what the clerk changed: the data module's save checks and
    // writes it.
    const TrmtDM::LoadedBill bill{!billtype,
                                  BillID,
                                  Floadedhead,
                                  Floadedlines,
                                  CDSdetail.Active() && CDSdetail.ChangeCount() > 0 ? CDSdetail.Delta() : TDataPacket(),
                                  cdsmaster.Active() && cdsmaster.ChangeCount() > 0 ? cdsmaster.Delta() : TDataPacket()};
    // When the data module reports nothing to save, the bill is only reloaded and shown as saved.
    bool unchanged = false;
    const UnitOutcome saved = rmtDM->savebill(bill, &unchanged);
    if (unchanged) {
        MessageDlg(QStringLiteral("票据没有修改，不需要保存。"), mtInformation, {mbOK});
        showbill(BillID);
        SetbtnState(6);
        return;
    }
    // tell reports a failure with this text. committed() and done() are told apart below: only a
    // commit known to be done frees the old slot and shows the success message.
    saved.tell(QStringLiteral("咋回事？保存失败！"));
    if (!saved.committed())
        return;
    // The bill now names its new slot: the one it named before is free. (A commit not known to
    // be on disk leaves the database taking no more writes: the slot is freed by the next close.)
    if (saved.done() && !Fstoredcode.isEmpty() && !(code == Fstoredcode && fid == Fstoredfid))
        rmtDM->ESCbillcodeid(Fstoredfid, Fstoredcode);
    // After any commit the pair in hand becomes the stored one, so releaseunsaved keeps it.
    Fstoredcode = code;
    Fstoredfid = fid;
    if (saved.done())
        MessageDlg(QStringLiteral("哈哈，保存成功！"), mtInformation, {mbOK});
    // The rows are in the table: the bill is shown as stored, with nothing left to send.
    showbill(BillID);
    SetbtnState(6);
}

void Tfrmbasicbill::keepnewkeyfree()
{
    // Only a new bill with a master row asks the data module for its key. If the key differs, the
    // master and then every line get the new key.
    if (!Floadedhead.IsNull() || !cdsmaster.Active() || cdsmaster.IsEmpty())
        return;
    const int key = rmtDM->newbillkey(!billtype, BillID);
    if (key == BillID)
        return;
    BillID = key;
    cdsmaster.Edit();
    cdsmaster.FieldByName(Fmfkey)->SetAsInteger(key);
    cdsmaster.Post();
    if (!CDSdetail.Active())
        return;
    // Controls are switched off while each line is edited and posted, so they are not updated row
    // by row.
    CDSdetail.DisableControls();
    for (CDSdetail.First(); !CDSdetail.Eof(); CDSdetail.Next()) {
        CDSdetail.Edit();
        CDSdetail.FieldByName(fdfkey)->SetAsInteger(key);
        CDSdetail.Post();
    }
    CDSdetail.EnableControls();
}

void Tfrmbasicbill::acAuditingExecute()
{
    DBGridGx1->BeginUpdateGx();
    // The destructor ends the grid's update on every way out of this method, exceptions included.
    struct Unlock {
        TDBGridGx* g;
        ~Unlock() { g->EndUpdateGx(); }
    } unlock{DBGridGx1};
    // A failure is only reported. On commit the bill is reloaded and the given state is set.
    auto finish = [this](const UnitOutcome& posted, const char* done, const char* failed, int state) {
        posted.tell(QString::fromUtf8(failed));
        if (!posted.committed())
            return;
        if (posted.done())
            MessageDlg(QString::fromUtf8(done), mtInformation, {mbOK});
        showbill(BillID);
        SetbtnState(state);
    };
    // State 7 is a recorded bill, so the button reverses it and leads to 8; otherwise it records
    // and leads to 7.
    if (FbtnState == 7)
        finish(reversebill(), "数据反记帐成功！", "数据反记帐失败！", 8);
    else
        finish(recordbill(), "数据记帐成功！", "数据记帐失败！", 7);
}

void Tfrmbasicbill::acDeleteExecute()
{
    // A recorded bill is never deleted.
    if (!cdsmaster.Active() || cdsmaster.IsEmpty()
        || cdsmaster.FieldByName(QStringLiteral("brecorded"))->AsBoolean())
        return;
    if (MessageDlg(QStringLiteral("真要删除此票据？之后没法恢复哟！"), mtConfirmation, mbYesNo) != mrYes) {
        MessageDlg(QStringLiteral("不被删除"), mtWarning, {mbYes});
        return;
    }
    const UnitOutcome deleted = rmtDM->deletebill(fmastertable, fdetailtable, fdfkey, BillID, holdsbatches());
    deleted.tell(QStringLiteral("人品问题，删除失败!"));
    if (!deleted.committed())
        return;
    // State 5 is set before showbill, which keeps state 5 when Fprestate is 5. The reload then
    // finds no row and clears the form.
    SetbtnState(5);
    if (deleted.done())
        MessageDlg(QStringLiteral("按你的意思给删了!"), mtConfirmation, {mbYes});
    showbill(BillID);
}

void Tfrmbasicbill::acPrintExecute()
{
    // reportcontrol is only made in FormShow; before that nothing prints.
    if (reportcontrol)
        reportcontrol->PrintIt();
}

void Tfrmbasicbill::N1Click()
{
    if (reportcontrol)
        reportcontrol->printgrid();
}

void Tfrmbasicbill::N2Click()
{
    // Data is printed only while the print action is enabled.
    if (reportcontrol && acPrint->isEnabled())
        reportcontrol->printvarray();
}

void Tfrmbasicbill::acExitExecute()
{
    // Close goes through CloseQuery.
    Close();
}

void Tfrmbasicbill::acPriorExecute()
{
    if (cdsmaster.Active() && !cdsmaster.Bof())
        cdsmaster.Prior();
}

void Tfrmbasicbill::acNextExecute()
{
    if (cdsmaster.Active() && !cdsmaster.Eof())
        cdsmaster.Next();
}

bool Tfrmbasicbill::CloseQuery()
{
    // A new or edited bill always asks, even without changes. Yes keeps the form open; No gives
    // back the unsaved slot.
    if (FbtnState == 1 || FbtnState == 2) {
        if (MessageDlg(kUnsaved, mtWarning, mbYesNo) == mrYes)
            return false;
        releaseunsaved();
    }
    return TfrmBase_C::CloseQuery();
}

// ---------------------------------------------------------------- lines

void Tfrmbasicbill::btlistaddClick()
{
    if (!modifyform)
        return;
    // The picker made by modifyform is deleted when the modal dialog returns.
    std::unique_ptr<TForm> picker(modifyform(this));
    picker->ShowModal();
}

void Tfrmbasicbill::btlistdelClick()
{
    if (CDSdetail.Active() && CDSdetail.RecordCount() > 0)
        CDSdetail.Delete();
}

void Tfrmbasicbill::CDSdetailAfterInsert()
{
    // A new line gets the bill's key and a mid of 0, which CDSdetailAfterPost treats as no
    // material.
    CDSdetail.FieldByName(fdfkey)->SetAsInteger(BillID);
    CDSdetail.FieldByName(QStringLiteral("mid"))->SetAsInteger(0);
}

void Tfrmbasicbill::CDSdetailAfterPost()
{
    TField* mid = CDSdetail.FieldByName(QStringLiteral("mid"));
    // A line posted with no material (mid null or 0) is deleted at once.
    if (mid->IsNull() || mid->AsInteger() == 0)
        CDSdetail.Delete();
}

// ---------------------------------------------------------------- the line grid

void Tfrmbasicbill::DBGridGx1GetCellParams(TColumnGx*, TFont* AFont, TColor&)
{
    // The colour comes from the qty of the detail set's current record: a negative quantity gets
    // the colour below, anything else black.
    TField* qty = CDSdetail.Active() ? CDSdetail.FindField(QStringLiteral("qty")) : nullptr;
    AFont->SetColor(qty && qty->AsFloat() < 0 ? TColor(255) : clBlack);
}

void Tfrmbasicbill::initbillgrid()
{
    // A single footer row holds the sums, and SumList is switched on to compute them.
    DBGridGx1->SetOptions(TDBGridOptions{dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize,
                                         dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgConfirmDelete,
                                         dgCancelOnExit});
    DBGridGx1->SetAutoFitColWidths(true);
    DBGridGx1->SetFooterRowCount(1);
    DBGridGx1->SumList()->SetActive(true);
}

void Tfrmbasicbill::addbillcolumns(int titlelines, int vmargin, const QList<TBillColumn>& columns, bool centresums)
{
    // The columns get their designed widths before the grid fits them to its width: a width set
    // while it fits them would be taken for a clerk's resize, which gives the difference to the
    // next column.
    DBGridGx1->SetAutoFitColWidths(false);
    DBGridGx1->Columns()->Clear();
    DBGridGx1->SetUseMultiTitle(true);
    DBGridGx1->SetTitleLines(titlelines);
    DBGridGx1->SetVTitleMargin(vmargin);
    for (const TBillColumn& c : columns) {
        TColumnGx* column = DBGridGx1->Columns()->Add();
        const QString field = QString::fromLatin1(c.field);
        column->SetFieldName(field);
        column->SetWidth(Scaled(c.width));
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        column->Title()->SetAlignment(taCenter);
        // Unit columns are centred.
        if (field == QLatin1String("munit"))
            column->SetAlignment(taCenter);
        if (c.ro) {
            column->SetTextEditing(false);
            column->SetButtonStyle(cbsNone);
        }
        TColumnFooterGx* footer = column->Footer();
        // A column with no footer keeps its default footer.
        if (c.foot == TFoot::none)
            continue;
        footer->Font()->SetColor(clRed);
        if (c.foot == TFoot::total) {
            footer->SetValueType(fvtStaticText);
            footer->SetValue(QStringLiteral("合计"));
            footer->SetAlignment(taCenter);
        } else {
            footer->SetValueType(fvtSum);
            // With centresums, every sum except qty is centred.
            if (centresums && field != QLatin1String("qty"))
                footer->SetAlignment(taCenter);
        }
    }
    DBGridGx1->SetAutoFitColWidths(true);
}

// ---------------------------------------------------------------- showing

void Tfrmbasicbill::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    // The report control is made once and reused on later shows; its data sets and layout file are
    // set again each time.
    if (!reportcontrol) {
        reportcontrol = new TReportControl(this);
        reportcontrol->hide();
    }
    reportcontrol->Setbodydataset(&CDSdetail);
    reportcontrol->Setheaddataset(&cdsmaster);
    billprintfile = printfile;
    // The layout file is read from the dpxprt subdirectory. An empty printfile gets a message
    // naming the out- or in-bill style according to billtype.
    if (!billprintfile.isEmpty())
        reportcontrol->LoadFromFileforprint(getappsubdir(QStringLiteral("dpxprt")) + billprintfile);
    else
        ShowMessage(QStringLiteral("本帐套还没有设置%1，票据不能打印。请帐套管理员在\"系统设置\"->\"系统参数\"的"
                                   "\"票据打印样式\"中选择%1！")
                        .arg(billtype ? QStringLiteral("出库单打印样式") : QStringLiteral("入库单打印样式")));
    // An overseas set converts at its currency list; a list stored without what that needs is told.
    if (systype == TSystype::overseas)
        if (const QString fault = currencylistfault(rmtDM->currencylist()); !fault.isEmpty())
            MessageDlg(QStringLiteral("本帐套的汇率设置不能把采购币种折成结算币种：") + fault
                           + QStringLiteral("请在\"系统参数\"->\"汇率设置\"中改好，改好之前要折算的入库单不能保存和记帐。"),
                       mtWarning, {mbOK});
}

void Tfrmbasicbill::followfields(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    for (const auto& [follower, followed] : pairs) {
        TField* to = CDSdetail.FieldByName(QString::fromLatin1(follower));
        TField* from = CDSdetail.FieldByName(QString::fromLatin1(followed));
        // The follower is written only when it differs. Both null, or equal values, are skipped.
        // If followed is null and follower is not, follower is cleared; if followed is 2.5 and
        // follower null, follower is set to 2.5.
        if (from->IsNull() ? to->IsNull() : !to->IsNull() && to->AsFloat() == from->AsFloat())
            continue;
        if (from->IsNull())
            to->Clear();
        else
            to->SetAsFloat(from->AsFloat());
    }
}
