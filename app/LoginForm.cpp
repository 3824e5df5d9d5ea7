/*
 * Runs the login dialog. FormShow loads the account sets from master..materialdblist and sets
 * accsetsloaded, which Button1Click needs before it does anything else. Button1Click checks that a
 * name and password were typed and switches the connection to the chosen set's database with
 * "Use". It then looks up the user in that database's userpw table. If the switch fails, the user
 * is not found, or an exception is thrown, the previous account-set fields and database are put
 * back. Only a match reaches fillcontext, which fills the session globals and the owner's status
 * bar.
 */
#include "LoginForm.h"
#include "SessionContext.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/MessageSink.h"
#include "platform/gui/StatusBar.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/gui/FontScale.h"

#include <QFormLayout>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget* AOwner) : TfrmNormalForm(AOwner), dsbillselect(&cdsbillselect)
{
    SetCaption(QStringLiteral("用户登录"));
    resize(Scaled(QSize(470, 330)));
    auto* box = new QVBoxLayout(panel3);
    GroupBox1 = new QGroupBox(QStringLiteral("用户信息"), panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(GroupBox1);
    Label1 = new QLabel(QStringLiteral("用户名"), GroupBox1);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label2 = new QLabel(QStringLiteral("密码"), GroupBox1);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 79; }"));   // "O"
    form->addRow(Label1, Edit1);
    form->addRow(Label2, Edit2);
    for (QLineEdit* e : {Edit1, Edit2})
        BindHighlight(e);
    box->addWidget(GroupBox1);
    GroupBox2 = new QGroupBox(QStringLiteral("选择帐套"), panel3);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setMinimumHeight(150);
    auto* gridbox = new QVBoxLayout(GroupBox2);
    DBGridGx1 = new TDBGridGx(GroupBox2);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    DBGridGx1->SetReadOnly(true);
    DBGridGx1->SetOptions(DBGridGx1->Options() + TDBGridOptions{dgRowSelect, dgAlwaysShowSelection});
    DBGridGx1->SetAutoFitColWidths(true);
    // The grid is read-only and selects whole rows, so Button1Click always takes the account set
    // under the cursor.
    AddGridColumns(DBGridGx1, {{"accname", "公司名称", 125}, {"DBname", "数据库名", 76}, {"remark", "帐套说明", 126}});
    DBGridGx1->SetDataSource(&dsbillselect);
    DBGridGx1->OnKeyPress = [this](QObject* s, QChar& Key) { DBGridGx1KeyPress(s, Key); };
    gridbox->addWidget(DBGridGx1);
    box->addWidget(GroupBox2, 1);
    // Button1 is not the default button. Enter in the grid moves focus to it instead (see
    // DBGridGx1KeyPress).
    Button1->SetDefault(false);
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, DBGridGx1);
}

TfrmLogin::~TfrmLogin()
{
    // The grid is a child widget and outlives the member data source during destruction, so it is
    // detached first.
    DBGridGx1->SetDataSource(nullptr);
}

void TfrmLogin::FormShow(QObject* Sender)
{
    TfrmNormalForm::FormShow(Sender);
    Edit1->setFocus();
    try {
        cdsbillselect.SetData(rmtDM->gettabledata(QStringLiteral("master..materialdblist"), QStringLiteral("fid"),
                                                  QStringLiteral("fid>0"), 10));
        // An inactive list counts as a failure: accsetsloaded stays false, so Button1Click refuses
        // to log in.
        if (!cdsbillselect.Active())
            Abort();
        accsetsloaded = true;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("数据套帐不存在!"), mtError, {mbOK});
        accsetsloaded = false;
        return;
    }
    // Only the last user code is remembered, read from Login.ini in the log subdirectory. The
    // password is always typed.
    TIniFile ini(getappsubdir(QStringLiteral("log")) + QStringLiteral("Login.ini"));
    Edit1->setText(ini.ReadString(QStringLiteral("Login"), QStringLiteral("Usercode"), QString()));
}

void TfrmLogin::DBGridGx1KeyPress(QObject* Sender, QChar& Key)
{
    if (Key == QChar(13))
        Button1->setFocus();
}

void TfrmLogin::restore(const Kept& kept)
{
    accsetid = kept.id;
    accname = kept.name;
    dbname = kept.db;
    accremark = kept.remark;
    // The database is switched back only when the kept state named one.
    if (!kept.db.isEmpty())
        rmtDM->execsql(QStringLiteral("Use ") + kept.db);
}

void TfrmLogin::Button1Click(QObject* Sender)
{
    if (!accsetsloaded) {
        MessageDlg(QStringLiteral("数据库帐套不存在! "), mtError, {mbOK});
        return;
    }
    if (Edit1->text().isEmpty()) {
        MessageDlg(QStringLiteral("没有输入登录名称！"), mtError, {mbOK});
        Edit1->setFocus();
        SetModalResult(mrNone);
        return;
    }
    if (Edit2->text().isEmpty()) {
        MessageDlg(QStringLiteral("没有输入密码！"), mtError, {mbOK});
        Edit2->setFocus();
        SetModalResult(mrNone);
        return;
    }
    // With no account sets listed, the click does nothing.
    if (cdsbillselect.IsEmpty())
        return;
    // The current account-set fields are kept before they are overwritten, so every failure path
    // can restore them.
    const Kept kept{accsetid, accname, dbname, accremark};
    accsetid = cdsbillselect.FieldByName(QStringLiteral("fid"))->AsInteger();
    accname = cdsbillselect.FieldByName(QStringLiteral("Accname"))->AsString();
    // The database name is trimmed before it is joined into the "Use" statement.
    dbname = cdsbillselect.FieldByName(QStringLiteral("Dbname"))->AsString().trimmed();
    accremark = cdsbillselect.FieldByName(QStringLiteral("remark"))->AsString();
    bool found = false;
    try {
        if (!rmtDM->execsql(QStringLiteral("Use ") + dbname)) {
            restore(kept);
            return;
        }
        // The typed name and password are bound as parameters, not spliced into the SQL.
        ClientDataSet1.SetData(rmtDM->getsqldata(QStringLiteral("select * from userpw"), QStringLiteral("fid"),
                                                 QStringLiteral("fid"),
                                                 DbStatement(QStringLiteral("uname=? and password=?"),
                                                             {sqlvalue(Variant(Edit1->text())), sqlvalue(Variant(Edit2->text()))}),
                                                 20));
        found = ClientDataSet1.Active() && !ClientDataSet1.IsEmpty();
    } catch (...) {
        // The previous account set is restored inside Application->Guard before the exception is
        // passed on.
        Application->Guard([&] { restore(kept); });
        throw;
    }
    if (!found) {
        MessageDlg(QStringLiteral("用户不存在"), mtInformation, {mbOK});
        restore(kept);
        return;
    }
    fillcontext(Edit1->text());
}

void TfrmLogin::fillcontext(const QString& typedname)
{
    ClientDataSet1.First();
    // The status bar panels are set only when the parent is a form with a statusbar1.
    if (auto* owner = qobject_cast<TForm*>(parentWidget())) {
        if (auto* bar = owner->Find<TStatusBar>(QStringLiteral("statusbar1"))) {
            bar->SetPanelText(1, accname);
            bar->SetPanelText(3, dbname);
        }
    }
    // The session user name is the typed text, not a value read back from userpw.
    username = typedname;
    userid = ClientDataSet1.FieldByName(QStringLiteral("fid"))->AsInteger();
    userisadmin = ClientDataSet1.FieldByName(QStringLiteral("isadmin"))->AsBoolean();
    readaccountsetparameters();
    // loggedin is set after the account-set parameters are read and before the print templates
    // load.
    loggedin = true;
    readprinttemplates();
}
