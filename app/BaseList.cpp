// The list form of simple master tables.
#include "BaseList.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "grid/control/DBGridGxColumns.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/Exceptions.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

// Zero margins and spacing keep the toolbar flush at the top. The caller gets outer back to add
// its work area below the bar.
QToolBar* newworktoolbar(QWidget* form, QVBoxLayout*& outer)
{
    outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new QToolBar(form);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);
    return bar;
}

// The caption is read as UTF-8. The tool button of the action is named only when button is given.
QAction* addtoolaction(QToolBar* bar, const char* name, const char* caption, const char* button)
{
    QAction* a = bar->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (button)
        bar->widgetForAction(a)->setObjectName(QString::fromLatin1(button));
    return a;
}

Tfrmbaselist::Tfrmbaselist(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    resize(Scaled(QSize(680, 490)));
    QVBoxLayout* outer = nullptr;
    ToolBar1 = newworktoolbar(this, outer);
    acInsert = addtoolaction(ToolBar1, "acInsert", "新增", "sbinsert");
    acEdit = addtoolaction(ToolBar1, "acEdit", "修改", "sbedit");
    acCancel = addtoolaction(ToolBar1, "acCancel", "放弃", "sbcancel");
    acDelete = addtoolaction(ToolBar1, "acDelete", "删除", "sbdelete");
    acrefrsh = addtoolaction(ToolBar1, "acrefrsh", "刷新", "sbrefrsh");
    acSave = addtoolaction(ToolBar1, "acSave", "保存", "sbsave");
    acExit = addtoolaction(ToolBar1, "acExit", "退出", "sbexit");
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    DBGridGx1 = new TDBGridGx(Splitter1);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    // The grid only shows rows; edits go through the ModifyForm dialog.
    DBGridGx1->SetReadOnly(true);
    Splitter1->addWidget(DBGridGx1);
    outer->addWidget(Splitter1, 1);
    DSbaseinfo.SetDataSet(&CDSbaseinfo);
    DBGridGx1->SetDataSource(&DSbaseinfo);
    // A title click reorders the rows by that column.
    DBGridGx1->OnTitleBtnClick = [this](QObject*, int, TColumnGx* column) { DBGridGx1TitleBtnClick(column); };
    // A new row starts as visible, but only in tables that have a visibled field.
    CDSbaseinfo.OnNewRecord = [](TDataSet* ds) {
        if (TField* f = ds->FindField(QStringLiteral("visibled")))
            f->SetAsBoolean(true);
    };

    // Each action calls its handler through a member pointer. The handlers are virtual, so an
    // override such as Tfrmuserset::acDeleteExecute is the one that runs.
    auto bind = [this](QAction* a, void (Tfrmbaselist::*handler)(QObject*)) {
        connect(a, &QAction::triggered, this, Application->Guarded([this, a, handler] { (this->*handler)(a); }));
    };
    bind(acInsert, &Tfrmbaselist::acInsertExecute);
    bind(acEdit, &Tfrmbaselist::acEditExecute);
    bind(acCancel, &Tfrmbaselist::acCancelExecute);
    bind(acDelete, &Tfrmbaselist::acDeleteExecute);
    bind(acrefrsh, &Tfrmbaselist::acrefrshExecute);
    bind(acSave, &Tfrmbaselist::acSaveExecute);
    // Exit closes the form directly, without Guarded.
    connect(acExit, &QAction::triggered, this, [this] { Close(); });
}

Tfrmbaselist::~Tfrmbaselist()
{
    // The grid is a child widget, destroyed by the base class after the DSbaseinfo member is gone,
    // so it is detached here first.
    DBGridGx1->SetDataSource(nullptr);
}

void Tfrmbaselist::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    resize(Scaled(QSize(680, 490)));
    SetCaption(FormCaption);
    // The window is on the screen before the rows are read.
    Application->ProcessMessages();
    loaddata();
    // State 3 is the idle state: cancel and save are off, delete is on.
    setbtnstate(3);
}

void Tfrmbaselist::loaddata()
{
    // The grid is detached while the rows are replaced and attached again afterwards.
    DBGridGx1->SetDataSource(nullptr);
    // The captions are read first: the rows come on after their first page while the list is
    // shown, and a statement run meanwhile would first take all of them.
    const TDataPacket meta = readmetadata();
    // Ftiao is the WHERE condition, so "1=1" loads every row.
    rmtDM->showtabledata(CDSbaseinfo, this, MainTable, KeyField, Ftiao, 20);
    DBGridGx1->SetDataSource(&DSbaseinfo);
    applymetadata(meta);
}

TDataPacket Tfrmbaselist::readmetadata() const
{
    return rmtDM->gettabledata(QStringLiteral("Tablefield"), QStringLiteral("fid"),
                               DbStatement(QStringLiteral("ftableName=?"), {sqlvalue(Variant(MainTable))}), 20);
}

void Tfrmbaselist::applymetadata()
{
    // Does nothing until rows are loaded.
    if (CDSbaseinfo.Active())
        applymetadata(readmetadata());
}

void Tfrmbaselist::applymetadata(const TDataPacket& packet)
{
    if (!CDSbaseinfo.Active())
        return;
    TClientDataSet meta;
    meta.SetData(packet);
    if (!meta.Active())
        return;
    auto key = [](const QString& s) { return s.trimmed().toUpper(); };
    // For each field, every metadata row is scanned, and names match after trimming and
    // upper-casing.
    for (int i = 0; i < CDSbaseinfo.FieldCount(); ++i) {
        TField* field = CDSbaseinfo.Fields().Fields(i);
        for (meta.First(); !meta.Eof(); meta.Next()) {
            if (key(field->FieldName()) != key(meta.FieldByName(QStringLiteral("fieldname"))->AsString()))
                continue;
            field->SetDisplayLabel(meta.FieldByName(QStringLiteral("fdesc"))->AsString());
            const QString type = meta.FieldByName(QStringLiteral("ftype"))->AsString().trimmed();
            const int length = meta.FieldByName(QStringLiteral("flength"))->AsInteger();
            if (type == QLatin1String("int") || type == QLatin1String("datetime") || type == QLatin1String("numeric")) {
                // A quarter of the length, halves to the even neighbour.
                field->SetDisplayWidth(int(std::nearbyint(length / 4.0)));
                field->SetAlignment(taRightJustify);
            } else if (type == QLatin1String("bit")) {
                field->SetDisplayWidth(8);
                field->SetAlignment(taRightJustify);
            } else {
                field->SetDisplayWidth(length);
            }
            // A false fisVisible hides the field; a true one never shows a hidden field again.
            if (!meta.FieldByName(QStringLiteral("fisVisible"))->AsBoolean())
                field->SetVisible(false);
        }
    }
}

void Tfrmbaselist::setbtnstate(int state)
{
    // Recorded even for a state the switch does not know, which then changes no button.
    Fbtnstate = state;
    // 新增, 修改, 放弃, 删除, 保存, 刷新 (-1: unchanged), 退出
    struct Row {
        int cancel, del, save, refresh, recorded;
    };
    Row r;
    switch (state) {
    case 1: r = {1, 0, 1, 0, 1}; break;
    case 2: r = {1, 1, 1, 0, 2}; break;
    case 3: r = {0, 1, 0, -1, 3}; break;
    case 4: r = {0, 1, 0, -1, 4}; break;
    case 5: r = {1, 1, 1, 1, 5}; break;
    case 6: r = {0, 1, 0, 1, 6}; break;
    // State 9, after a refresh, turns off cancel, delete, save and refresh, and records 6.
    case 9: r = {0, 0, 0, 0, 6}; break;
    default: return;
    }
    acInsert->setEnabled(true);
    acEdit->setEnabled(true);
    acCancel->setEnabled(r.cancel);
    acDelete->setEnabled(r.del);
    acSave->setEnabled(r.save);
    // States 3 and 4 leave refresh as it was.
    if (r.refresh >= 0)
        acrefrsh->setEnabled(r.refresh);
    acExit->setEnabled(true);
    // For states 1 to 6 prestate equals the state; state 9 records 6.
    fprestate = r.recorded;
}

void Tfrmbaselist::DBGridGx1TitleBtnClick(TColumnGx* column)
{
    if (!column || !column->Field())
        return;
    const QString name = column->FieldName();
    QString order;
    // The order follows the title's marker. A column without a marker gets smDownGx and is sorted
    // ascending.
    switch (column->Title()->SortMarker()) {
    case smNoneGx:
        column->Title()->SetSortMarker(smDownGx);
        order = name + QStringLiteral(" ASC");
        break;
    case smDownGx:
        order = name + QStringLiteral(" ASC");
        break;
    case smUpGx:
        order = name + QStringLiteral(" DESC");
        break;
    }
    try {
        // A failure to set the index is ignored and shows no message.
        CDSbaseinfo.SetIndexFieldNames(order);
    } catch (const Exception&) {
    }
}

void Tfrmbaselist::runmodifyform()
{
    // Without a ModifyForm there is no dialog, and the action only changes the dataset's state.
    if (!ModifyForm)
        return;
    // The dialog is freed once ShowModal returns.
    std::unique_ptr<TForm> dialog(ModifyForm(this));
    dialog->ShowModal();
}

void Tfrmbaselist::acInsertExecute(QObject*)
{
    CDSbaseinfo.Append();
    runmodifyform();
    // The state changes only if the dialog posted at least one row into the change log.
    if (CDSbaseinfo.ChangeCount() > 0)
        setbtnstate(1);
}

void Tfrmbaselist::acEditExecute(QObject*)
{
    if (!CDSbaseinfo.Active() || CDSbaseinfo.IsEmpty()) {
        MessageDlg(QStringLiteral("不能对空表进行修改"), mtError, {mbOK});
        return;
    }
    CDSbaseinfo.Edit();
    runmodifyform();
    if (CDSbaseinfo.ChangeCount() > 0)
        setbtnstate(2);
}

void Tfrmbaselist::acCancelExecute(QObject*)
{
    // CancelUpdates drops the whole change log, not only the current row.
    if (CDSbaseinfo.Active())
        CDSbaseinfo.CancelUpdates();
    setbtnstate(4);
}

void Tfrmbaselist::acDeleteExecute(QObject*)
{
    if (!CDSbaseinfo.Active() || CDSbaseinfo.IsEmpty()) {
        MessageDlg(QStringLiteral("空表不能删除"), mtError, {mbOK});
        return;
    }
    if (MessageDlg(QStringLiteral("真的要删除吗"), mtConfirmation, mbOKCancel) != mrOk)
        return;
    // A row the books still name stays; the save checks again.
    if (TField* key = CDSbaseinfo.FindField(KeyField); key && !rmtDM->mastersunused(MainTable, {key->AsInteger()}).orsay())
        return;
    CDSbaseinfo.Delete();
    if (CDSbaseinfo.ChangeCount() > 0)
        setbtnstate(5);
}

void Tfrmbaselist::acrefrshExecute(QObject*)
{
    // The grid takes no input while it reloads.
    DBGridGx1->setEnabled(false);
    loaddata();
    DBGridGx1->setEnabled(true);
    setbtnstate(9);
}

bool Tfrmbaselist::savechanges()
{
    // A row still being edited is posted first, so it is part of the delta.
    if (CDSbaseinfo.State() == dsEdit || CDSbaseinfo.State() == dsInsert)
        CDSbaseinfo.Post();
    if (CDSbaseinfo.ChangeCount() == 0) {
        MessageDlg(QStringLiteral("数据没有修改！"), mtError, {mbOK});
        setbtnstate(3);
        // Returns true so that acSaveExecute still reloads.
        return true;
    }
    // The delta is written to MainTable, with rows identified by KeyField.
    const UnitOutcome saved = rmtDM->applymasterdelta(CDSbaseinfo.Delta(), MainTable, KeyField);
    saved.tell(QStringLiteral("数据保存失败！"));
    // Refused, the edits stay in the change log for another try; committed, they are in the table.
    if (!saved.committed())
        return false;
    CDSbaseinfo.MergeChangeLog();
    // The success message appears only when done() holds, although the log is merged for any
    // committed save.
    if (saved.done())
        MessageDlg(QStringLiteral("数据保存成功！"), mtInformation, {mbOK});
    setbtnstate(6);
    return true;
}

void Tfrmbaselist::acSaveExecute(QObject*)
{
    // After a save, the rows are read again from the table.
    if (savechanges())
        loaddata();
}
