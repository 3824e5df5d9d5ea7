// The list forms' edit dialog, users and persons.
#include "BaseListEdit.h"

#include "grid/support/DBCtrlsGx.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "platform/db/Field.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QVBoxLayout>

// ------------------------------------------------------------------ Tfrmbaselist_m

Tfrmbaselist_m::Tfrmbaselist_m(Tfrmbaselist* AOwner) : TfrmBase_C(AOwner), ParentForm(AOwner)
{
    resize(Scaled(QSize(360, 320)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // A fixed coloured band across the top of the dialog.
    Image1->setFixedHeight(31);
    Image1->setStyleSheet(QStringLiteral("QLabel { background: #5b8fd0; }"));
    outer->addWidget(Image1);
    pnedit = new QFrame(this);
    pnedit->setObjectName(QStringLiteral("pnedit"));
    // pnedit owns a form layout, and addcontrol and the subclasses cast its layout to QFormLayout
    // on that basis.
    new QFormLayout(pnedit);
    outer->addWidget(pnedit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button2 = new TButton(QStringLiteral("确定"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new TButton(QStringLiteral("返回"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (TButton* b : {Button2, Button3}) {
        b->setFixedSize(Scaled(QSize(75, 21)));
        buttons->addWidget(b);
    }
    buttons->addSpacing(8);
    outer->addLayout(buttons);
    // Subclasses hide Button2Click with their own versions, but these lambdas call the base ones.
    Button2->OnClick = [this](QObject* s) { Button2Click(s); };
    Button3->OnClick = [this](QObject* s) { Button3Click(s); };
}

// Each control's tooltip holds the name of the field it edits. Every TableField row of the table
// is matched against every control, ignoring case, and a matching control is bound to source.
void bindhintcontrols(const QList<QWidget*>& controls, const QString& table, TDataSource* source)
{
    TClientDataSet meta;
    meta.SetData(rmtDM->gettabledata(QStringLiteral("Tablefield"), QStringLiteral("fid"),
                                     DbStatement(QStringLiteral("ftableName=?"), {sqlvalue(Variant(table))}), 20));
    if (!meta.Active())
        return;
    for (meta.First(); !meta.Eof(); meta.Next()) {
        const QString field = meta.FieldByName(QStringLiteral("fieldname"))->AsString().trimmed();
        const int length = meta.FieldByName(QStringLiteral("flength"))->AsInteger();
        // Rows without a field name bind nothing.
        if (field.isEmpty())
            continue;
        for (QWidget* w : controls) {
            if (w->toolTip().trimmed().toUpper() != field.toUpper())
                continue;
            if (auto* e = dynamic_cast<TDBEdit*>(w)) {
                e->SetDataSource(source);
                e->SetDataField(field);
                // The edit's length limit comes from flength, and only when flength is positive.
                if (length > 0)
                    e->setMaxLength(length);
            } else if (auto* m = dynamic_cast<TDBMemo*>(w)) {
                m->SetDataSource(source);
                m->SetDataField(field);
                // The memo itself keeps what is typed or pasted within the field's length.
                m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            } else if (auto* c = dynamic_cast<TDBCheckBox*>(w)) {
                c->SetDataSource(source);
                c->SetDataField(field);
            } else if (auto* l = dynamic_cast<TDBLookupComboBox*>(w)) {
                l->SetDataSource(source);
                l->SetDataField(field);
            } else if (auto* g = dynamic_cast<TCustomDBEditGx*>(w)) {
                // the grid library's combo boxes and date-time editors
                g->SetDataSource(source);
                g->SetDataField(field);
            }
        }
    }
}

template <class C>
C* Tfrmbaselist_m::addcontrol(const char* name, const char* caption, const char* field)
{
    auto* c = new C(pnedit);
    c->setObjectName(QString::fromLatin1(name));
    // The tooltip carries the field name that bindhintcontrols binds by.
    c->setToolTip(QString::fromLatin1(field));
    static_cast<QFormLayout*>(pnedit->layout())->addRow(QString::fromUtf8(caption), c);
    return c;
}

// The template is defined only in this file, so other files can use only these two instantiations.
template TDBEdit* Tfrmbaselist_m::addcontrol<TDBEdit>(const char*, const char*, const char*);
template TDBCheckBox* Tfrmbaselist_m::addcontrol<TDBCheckBox>(const char*, const char*, const char*);

void Tfrmbaselist_m::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    // Only direct children of pnedit are bound, and they edit the parent list's current row.
    bindhintcontrols(pnedit->findChildren<QWidget*>(Qt::FindDirectChildrenOnly), Maintable,
                     &ParentForm->DSbaseinfo);
    // Records whether the dialog opened on an existing row.
    isEdit = DataSet()->State() == dsEdit;
}

void Tfrmbaselist_m::Button2Click(QObject*)
{
    TClientDataSet* ds = DataSet();
    // Editing an existing row: posting it ends the dialog. In other states nothing happens.
    if (ds->State() == dsEdit) {
        ds->Post();
        Close();
    } else if (ds->State() == dsInsert) {
        // The new row is posted and the next one started.
        ds->Append();
    }
}

void Tfrmbaselist_m::cancelpending()
{
    TClientDataSet* ds = DataSet();
    // Discards a row that was not posted; rows posted earlier stay in the change log.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
}

void Tfrmbaselist_m::Button3Click(QObject*)
{
    cancelpending();
    Close();
}

void Tfrmbaselist_m::closeEvent(QCloseEvent* e)
{
    // Closing by any route discards the unposted row, so an empty appended row does not survive.
    cancelpending();
    TfrmBase_C::closeEvent(e);
}

// ------------------------------------------------------------------ users

Tfrmuserset::Tfrmuserset(QWidget* AOwner) : Tfrmbaselist(AOwner)
{
    FormCaption = QStringLiteral("用户设置");
    MainTable = QStringLiteral("userpw");
    KeyField = QStringLiteral("fID");
    // The dialog's owner is always this list; the argument is not used.
    ModifyForm = [this](QWidget*) -> TForm* { return new Tfrmuserset_m(this); };
    settiao(QStringLiteral("1=1"));
    // The cancel button is not offered in the user list.
    acCancel->setVisible(false);
    // The list's refresh place holds "权限", which has nothing to do yet: not shown.
    acrefrsh->setText(QStringLiteral("权限"));
    acrefrsh->setEnabled(false);
    acrefrsh->setVisible(false);
}

void Tfrmuserset::acDeleteExecute(QObject* Sender)
{
    // An administrator row is refused before the base class asks for a confirmation.
    if (CDSbaseinfo.Active() && !CDSbaseinfo.IsEmpty()
        && CDSbaseinfo.FieldByName(QStringLiteral("isadmin"))->AsBoolean()) {
        MessageDlg(QStringLiteral("管理员用户不能删除！"), mtInformation, {mbOK});
        return;
    }
    Tfrmbaselist::acDeleteExecute(Sender);
}

Tfrmuserset_m::Tfrmuserset_m(Tfrmbaselist* AOwner) : Tfrmbaselist_m(AOwner)
{
    SetCaption(QStringLiteral("新增或编辑用户"));
    Maintable = QStringLiteral("userpw");
    MasterField = QStringLiteral("fid");
    Button3->SetCaption(QStringLiteral("放弃"));
    DBEdit1 = addcontrol<TDBEdit>("DBEdit1", "用户名：", "UName");
    DBEdit2 = addcontrol<TDBEdit>("DBEdit2", "密码：", "password");
    // The password is masked, both in the bound edit and in the confirmation below.
    DBEdit2->setEchoMode(QLineEdit::Password);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    // The row makes Edit1 a child of pnedit, but it has no tooltip, so bindhintcontrols leaves it
    // unbound; it only holds the confirmation.
    static_cast<QFormLayout*>(pnedit->layout())->addRow(QStringLiteral("确认码："), Edit1);
}

void Tfrmuserset_m::FormKeyPress(QObject* Sender, QChar& Key)
{
    // Enter in the password field moves to the confirmation field, and the zeroed key keeps the
    // base form from handling it.
    if (Key == QChar(13) && ActiveControl() == DBEdit2) {
        Key = QChar(0);
        Edit1->setFocus();
        return;
    }
    TfrmBase_C::FormKeyPress(Sender, Key);
}

void Tfrmuserset_m::Button2Click(QObject* Sender)
{
    // A mismatch posts nothing and leaves the dialog open.
    if (DBEdit2->text() != Edit1->text()) {
        MessageDlg(QStringLiteral("密码与确认码不一致！"), mtError, {mbOK});
        return;
    }
    Tfrmbaselist_m::Button2Click(Sender);
    // Ready for the next user: the focus goes back to the name field and the confirmation is
    // cleared.
    DBEdit1->setFocus();
    Edit1->clear();
}

// ------------------------------------------------------------------ persons

Tfrmemployeelist::Tfrmemployeelist(QWidget* AOwner) : Tfrmbaselist(AOwner)
{
    FormCaption = QStringLiteral("往来人员列表");
    MainTable = QStringLiteral("emylist");
    KeyField = QStringLiteral("fID");
    ModifyForm = [this](QWidget*) -> TForm* { return new Tfrmemployeelist_m(this); };
    settiao(QStringLiteral("1=1"));
}

Tfrmemployeelist_m::Tfrmemployeelist_m(Tfrmbaselist* AOwner) : Tfrmbaselist_m(AOwner)
{
    SetCaption(QStringLiteral("往来人员编辑"));
    Maintable = QStringLiteral("emylist");
    MasterField = QStringLiteral("fid");
    DBEdit1 = addcontrol<TDBEdit>("DBEdit1", "姓名", "emyname");
    DBEdit2 = addcontrol<TDBEdit>("DBEdit2", "电话", "tel");
    DBEdit3 = addcontrol<TDBEdit>("DBEdit3", "备注", "remark");
    DBCheckBox1 = new TDBCheckBox(pnedit);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    // The tooltip binds the check box to the visibled field.
    DBCheckBox1->setToolTip(QStringLiteral("visibled"));
    DBCheckBox1->SetCaption(QStringLiteral("是否在票据中显示"));
    // The field stores the text "True" or "False".
    DBCheckBox1->SetValueChecked(QStringLiteral("True"));
    DBCheckBox1->SetValueUnchecked(QStringLiteral("False"));
    // The check box spans both columns of the form.
    static_cast<QFormLayout*>(pnedit->layout())->addRow(DBCheckBox1);
}

void Tfrmemployeelist_m::FormKeyPress(QObject* Sender, QChar& Key)
{
    // Enter on the check box moves to the confirm button instead of being handled by the base
    // form.
    if (Key == QChar(13) && ActiveControl() == DBCheckBox1) {
        Key = QChar(0);
        Button2->setFocus();
        return;
    }
    TfrmBase_C::FormKeyPress(Sender, Key);
}

void Tfrmemployeelist_m::Button2Click(QObject* Sender)
{
    Tfrmbaselist_m::Button2Click(Sender);
    // Still inserting means the row was posted and a new one started, so the name field gets the
    // focus for it.
    if (DataSet()->State() == dsInsert)
        DBEdit1->setFocus();
}
