/*
 * Edits the database connection settings in the Login section of adolinksetting.ini, kept in the
 * application's log directory. The constructor builds the controls and loads the file.
 * RadioButton1Click enables only the controls that the chosen engine and login use. Button3Click
 * tries the current choices on the data module's test connection, and Button1Click checks them and
 * writes them back. Both the test and the save turn the choices into a server name and a
 * connection string through ServerName and ConnectionString.
 */
#include "ConnectSetForm.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/PasswordCipher.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Engine.h"
#include "platform/gui/Application.h"
#include "platform/gui/CheckBox.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Format.h"
#include "platform/gui/FontScale.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

const QString Section = QStringLiteral("Login");

QString settingsfile()
{
    return getappsubdir(QStringLiteral("log")) + QStringLiteral("adolinksetting.ini");
}

QString booltext(bool v)
{
    // These spellings are the ones readcheck accepts, so a saved box reads back the same.
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// "True" checks the box, "False" unchecks it, anything else leaves it.
void readcheck(TCheckBox* box, const QString& value)
{
    // The match is exact; "true", or a missing key, leaves the box as the constructor set it.
    if (value == QLatin1String("True"))
        box->SetChecked(true);
    else if (value == QLatin1String("False"))
        box->SetChecked(false);
}

} // namespace

TfrmDBlinkset::TfrmDBlinkset(QWidget* AOwner) : TfrmBaseform(AOwner)
{
    SetCaption(QStringLiteral("与数据库连接设置"));
    resize(Scaled(QSize(480, 400)));
    Button1->SetCaption(QStringLiteral("保存"));
    auto* box = new QVBoxLayout(panel3);
    GroupBox1 = new QGroupBox(QStringLiteral("数据库连接设置"), panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Two choices on two rows of their own; the first is the default.
    auto choice = [this, grid](QRadioButton*& first, const char* firstname, const QString& firsttext,
                               QRadioButton*& second, const char* secondname, const QString& secondtext, int row) {
        // Both pairs share GroupBox1 as parent. Each pair gets its own QButtonGroup so that it is
        // exclusive within itself, not across all four buttons.
        first = new QRadioButton(firsttext, GroupBox1);
        first->setObjectName(QString::fromLatin1(firstname));
        second = new QRadioButton(secondtext, GroupBox1);
        second->setObjectName(QString::fromLatin1(secondname));
        first->setChecked(true);
        auto* group = new QButtonGroup(this);
        group->addButton(first);
        group->addButton(second);
        grid->addWidget(first, row, 0, 1, 2);
        grid->addWidget(second, row + 1, 0, 1, 2);
        return group;
    };
    // Grid rows: 0 and 1 the engine, 2 the server address, 3 and 4 the login kind, 5 and 6 user
    // and password, 7 and 8 the check boxes, 9 the timeout.
    Fengines = choice(RadioButton3, "RadioButton3", QStringLiteral("本机帐套（内置数据库，帐套存放在程序的 Database 文件夹）"),
                      RadioButton4, "RadioButton4", QStringLiteral("PostgreSQL 数据库服务器"), 0);
    Label1 = new QLabel(QStringLiteral("服务器地址"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = edit("Edit1");
    Edit1->setPlaceholderText(QStringLiteral("postgres://主机:端口"));
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(Edit1, 2, 1);
    Flogins = choice(RadioButton1, "RadioButton1", QStringLiteral("以本机系统用户登录服务器"), RadioButton2,
                     "RadioButton2", QStringLiteral("以用户名和密码登录服务器"), 3);
    Label2 = new QLabel(QStringLiteral("用户名"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Edit3 = edit("Edit3");
    Label3 = new QLabel(QStringLiteral("密  码"), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit4 = edit("Edit4");
    Edit4->setEchoMode(QLineEdit::Password);
    grid->addWidget(Label2, 5, 0);
    grid->addWidget(Edit3, 5, 1);
    grid->addWidget(Label3, 6, 0);
    grid->addWidget(Edit4, 6, 1);
    CheckBox1 = new TCheckBox(QStringLiteral("总是提示登陆用户名和密码"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new TCheckBox(QStringLiteral("总是保持连接"), GroupBox1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->SetChecked(true);
    grid->addWidget(CheckBox1, 7, 0, 1, 2);
    grid->addWidget(CheckBox2, 8, 0, 1, 2);
    Label4 = new QLabel(QStringLiteral("连接数"), GroupBox1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit5 = edit("Edit5");
    Edit5->setText(QStringLiteral("5"));
    grid->addWidget(Label4, 9, 0);
    grid->addWidget(Edit5, 9, 1);
    box->addWidget(GroupBox1);
    box->addStretch(1);

    Button3 = new TButton(QStringLiteral("连接测试"), Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setFixedSize(Scaled(QSize(75, 21)));
    Button3->setAutoDefault(false);
    // The button is inserted at 0 and then the spacing at 0, so the spacing sits above the button
    // and both sit above Panel2's existing widgets.
    static_cast<QVBoxLayout*>(Panel2->layout())->insertWidget(0, Button3, 0, Qt::AlignHCenter);
    static_cast<QVBoxLayout*>(Panel2->layout())->insertSpacing(0, 12);

    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    Button3->OnClick = [this](QObject* s) { Button3Click(s); };
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(r, &QRadioButton::clicked, this, Application->Guarded([this, r] { RadioButton1Click(r); }));
    CheckBox2->OnClick = [this](QObject* s) { RadioButton1Click(s); };
    // Loading comes last, once every control and handler exists; it ends by setting the enabled
    // states.
    loadsettings();
}

void TfrmDBlinkset::loadsettings()
{
    TIniFile ini(settingsfile());
    auto read = [&](const char* key) { return ini.ReadString(Section, QString::fromLatin1(key), QString()); };
    // This computer's instance name (or none) is the embedded engine; anything else is shown as
    // the server's address, so that the clerk sees what the file holds.
    const QString server = read("Server Name").trimmed();
    // An empty name or this computer's instance name selects the embedded engine. A name is kept
    // in Flocalname only when the file gave one, and ServerName returns it unchanged.
    if (server.isEmpty() || IsEmbeddedInstance(server)) {
        RadioButton3->setChecked(true);
        if (!server.isEmpty())
            Flocalname = server;
    } else {
        RadioButton4->setChecked(true);
        Edit1->setText(server);
    }
    const QString security = read("Security Info");
    // The login kind is set only for "False" or "True"; otherwise the constructor's default,
    // RadioButton1, stays. User and password are read only for "True".
    if (security == QLatin1String("False")) {
        RadioButton1->setChecked(true);
    } else if (security == QLatin1String("True")) {
        RadioButton2->setChecked(true);
        Edit3->setText(read("User ID"));
        Edit4->setText(unscrambletext(cipherseeda, cipherseedb, read("Password")));
    }
    readcheck(CheckBox1, read("LoginPrompt"));
    readcheck(CheckBox2, read("KeepConnection"));
    const QString timeout = read("ConnectTimeOut");
    // An empty timeout shows the same default of 5 as the constructor.
    Edit5->setText(timeout.isEmpty() ? QStringLiteral("5") : timeout);
    RadioButton1Click(this);
}

void TfrmDBlinkset::RadioButton1Click(QObject* Sender)
{
    // The embedded engine has no login: the login controls belong to the server.
    const bool server = RadioButton4->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, RadioButton1, RadioButton2})
        w->setEnabled(server);
    // Example: with the embedded engine, a checked RadioButton2 still leaves user, password and
    // prompt disabled.
    const bool sqllogin = server && !RadioButton1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Edit3, Edit4, CheckBox1, Label2, Label3})
        w->setEnabled(sqllogin);
    // The timeout is editable only while "keep connection" is checked.
    Edit5->setEnabled(CheckBox2->Checked());
    Label4->setEnabled(CheckBox2->Checked());
}

QString TfrmDBlinkset::ServerName() const
{
    // For the embedded engine the name may be empty when the file named no instance.
    return RadioButton3->isChecked() ? Flocalname : Edit1->text().trimmed();
}

QString TfrmDBlinkset::ConnectionString() const
{
    // The choice depends on the login buttons alone, also for the embedded engine, where they are
    // disabled but keep their state.
    if (RadioButton1->isChecked())
        return TrmtDM::windowsconnectstring(ServerName());
    return TrmtDM::sqlloginconnectstring(ServerName(), Edit3->text(), Edit4->text());
}

void TfrmDBlinkset::Button3Click(QObject* Sender)
{
    TADOConnection* con = rmtDM->testcon.get();
    const QString connection = ConnectionString();
    // The connection is closed and its string cleared, the options are set, and the new string
    // comes last.
    con->Close();
    con->SetConnectionString(QString());
    con->SetKeepConnection(CheckBox2->Checked());
    con->SetLoginPrompt(CheckBox1->Checked());
    // A timeout that is not a whole number stops the test here with the conversion error.
    con->SetConnectionTimeout(StrToInt(Edit5->text()));
    con->SetConnectionString(connection);
    bool ok = false;
    QString why;
    try {
        TBusyCursor busy;
        con->Open();
        ok = true;
    } catch (const EAbort&) {
        con->Close();
        throw;
    } catch (const Exception& e) {
        why = e.Message();
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    // The test never leaves the connection open.
    con->Close();
    // A failed test says why under its own words: the engine's text names the server and what
    // went wrong.
    QString told = ok ? QStringLiteral("测试成功！") : QStringLiteral("测试失败！");
    if (!ok && !why.trimmed().isEmpty())
        told += u'\n' + why.trimmed();
    ShowMessageBox(told, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
}

void TfrmDBlinkset::Button1Click(QObject* Sender)
{
    // An empty timeout is refused before anything is written.
    if (Edit5->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("连接超时时间不能为空！"), mtError, {mbOK});
        return;
    }
    if (RadioButton4->isChecked() && !IsServerAddress(ServerName())) {
        MessageDlg(QStringLiteral("请填写 PostgreSQL 服务器的地址，如 postgres://192.168.1.10:5432"), mtError, {mbOK});
        return;
    }
    // Enciphered first: a password the cipher cannot carry stops the save before anything is written.
    const QString password = RadioButton1->isChecked() ? QString() : scrambletext(cipherseeda, cipherseedb, Edit4->text());
    TIniFile ini(settingsfile());
    ini.WriteString(Section, QStringLiteral("Server Name"), ServerName());
    ini.WriteString(Section, QStringLiteral("ConnectTimeOut"), Edit5->text());
    ini.WriteString(Section, QStringLiteral("KeepConnection"), booltext(CheckBox2->Checked()));
    // User ID and Password are not written for the system login; loadsettings reads them only when
    // Security Info is "True".
    if (RadioButton1->isChecked()) {
        ini.WriteString(Section, QStringLiteral("Security Info"), QStringLiteral("False"));
        ini.WriteString(Section, QStringLiteral("LoginPrompt"), QStringLiteral("False"));
    } else {
        ini.WriteString(Section, QStringLiteral("Security Info"), QStringLiteral("True"));
        ini.WriteString(Section, QStringLiteral("User ID"), Edit3->text());
        // LoginPrompt is written "True" and then overwritten with "False" when the box is
        // unchecked, so the stored value follows CheckBox1.
        ini.WriteString(Section, QStringLiteral("LoginPrompt"), QStringLiteral("True"));
        ini.WriteString(Section, QStringLiteral("Password"), password);
        if (!CheckBox1->Checked())
            ini.WriteString(Section, QStringLiteral("LoginPrompt"), QStringLiteral("False"));
    }
    // Nothing is reconnected here; the written settings are read on the next start.
    MessageDlg(QStringLiteral("数据库连接设置完毕,请重新运行！"), mtWarning, {mbOK});
}
