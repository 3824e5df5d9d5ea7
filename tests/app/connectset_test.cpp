// The connection settings dialog: loading and saving log/adolinksetting.ini with the password
// scrambled, the enable rules, and the test on the spare connection.
#include "app/ConnectSetForm.h"
#include "app_fixture.h"
#include "data/PasswordCipher.h"
#include "platform/gui/CheckBox.h"
#include "platform/rtl/IniFile.h"

// Fixture whose Read and Write go straight to the Login section of log/adolinksetting.ini, so each
// test seeds the file before it builds the dialog and checks the file after the dialog saves.
class ConnectionSettings : public AppTest {
protected:
    QString Read(const char* key)
    {
        return TIniFile(Path(QStringLiteral("log/adolinksetting.ini"))).ReadString(QStringLiteral("Login"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    void Write(const char* key, const QString& value)
    {
        TIniFile(Path(QStringLiteral("log/adolinksetting.ini"))).WriteString(QStringLiteral("Login"), QString::fromLatin1(key), value);
    }
};

TEST_F(ConnectionSettings, RoundTripWithTheScrambledPassword)
{
    Write("Server Name", QStringLiteral("postgres://db.example:5432"));
    Write("Security Info", QStringLiteral("True"));
    Write("User ID", QStringLiteral("depot"));
    // The password is stored scrambled with the two cipher seeds; the dialog must unscramble it on
    // loading, as the check on Edit4 below shows.
    Write("Password", scrambletext(cipherseeda, cipherseedb, QStringLiteral("s3cret;'x")));
    Write("LoginPrompt", QStringLiteral("True"));
    Write("KeepConnection", QStringLiteral("False"));
    // An empty stored timeout loads as 5 in Edit5.
    Write("ConnectTimeOut", QString());
    {
        // The dialog lives only inside this block, so the reads after it see what it saved.
        TfrmDBlinkset f;
        // A postgres address as Server Name chooses the server button (RadioButton4), and Security
        // Info True chooses the SQL login (RadioButton2).
        EXPECT_TRUE(f.RadioButton4->isChecked());
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("postgres://db.example:5432"));
        EXPECT_TRUE(f.RadioButton2->isChecked());
        EXPECT_EQ(f.Edit3->text(), QStringLiteral("depot"));
        EXPECT_EQ(f.Edit4->text(), QStringLiteral("s3cret;'x"));
        EXPECT_EQ(f.Edit4->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(f.CheckBox1->Checked());
        // KeepConnection False leaves CheckBox2 unticked, which disables the timeout's Edit5 and
        // Label4.
        EXPECT_FALSE(f.CheckBox2->Checked());
        EXPECT_EQ(f.Edit5->text(), QStringLiteral("5"));
        // Enable rules: SQL login on, keep-connection off.
        EXPECT_TRUE(f.Edit3->isEnabled());
        EXPECT_TRUE(f.CheckBox1->isEnabled());
        EXPECT_FALSE(f.Edit5->isEnabled());
        EXPECT_FALSE(f.Label4->isEnabled());
        // The quote and semicolon characters must survive the scrambling and the ini format
        // unchanged.
        f.Edit4->setText(QStringLiteral("new pw;'\""));
        f.CheckBox1->SetChecked(false);
        f.Button1->Click();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("数据库连接设置完毕,请重新运行！")});
    }
    EXPECT_EQ(Read("Server Name"), QStringLiteral("postgres://db.example:5432"));
    EXPECT_EQ(Read("Security Info"), QStringLiteral("True"));
    // LoginPrompt follows CheckBox1, which was unticked just before the save.
    EXPECT_EQ(Read("LoginPrompt"), QStringLiteral("False"));
    EXPECT_EQ(Read("KeepConnection"), QStringLiteral("False"));
    EXPECT_EQ(Read("ConnectTimeOut"), QStringLiteral("5"));   // written although disabled
    // The file holds the scrambled form, never the plain text, yet it unscrambles back to exactly
    // what was typed.
    EXPECT_NE(Read("Password"), QStringLiteral("new pw;'\""));
    EXPECT_EQ(unscrambletext(cipherseeda, cipherseedb, Read("Password")), QStringLiteral("new pw;'\""));
    // A new dialog loads the saved password and the unticked prompt, closing the round trip.
    TfrmDBlinkset again;
    EXPECT_EQ(again.Edit4->text(), QStringLiteral("new pw;'\""));
    EXPECT_FALSE(again.CheckBox1->Checked());
}

// A password character the cipher cannot carry refuses the whole save: the form's changes to
// Security Info and Server Name are not written either.
TEST_F(ConnectionSettings, APasswordTheCipherCannotCarryWritesNothing)
{
    Write("Security Info", QStringLiteral("False"));
    TfrmDBlinkset f;
    f.RadioButton4->setChecked(true);
    f.RadioButton2->setChecked(true);
    f.Edit1->setText(QStringLiteral("postgres://elsewhere"));
    f.Edit4->setText(QStringLiteral("密码"));
    Application->Guard([&] { f.Button1->Click(); });
    // The message names the offending character, here the first one of the two typed.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("密码中的字符“密”无法保存，连接设置没有改动；请只用字母、数字和英文符号作密码.")});
    EXPECT_EQ(Read("Security Info"), QStringLiteral("False"));
    EXPECT_NE(Read("Server Name"), QStringLiteral("postgres://elsewhere"));
}

// Without a stored Security Info the first login button (RadioButton1) is chosen, and saving then
// leaves the stored User ID and Password untouched, even a password that is not scrambled.
TEST_F(ConnectionSettings, WindowsAuthenticationKeepsTheOldLogin)
{
    Write("User ID", QStringLiteral("old"));
    Write("Password", QStringLiteral("OLDSCRAMBLED"));
    Write("Server Name", QStringLiteral("postgres://db.example"));
    TfrmDBlinkset f;
    EXPECT_TRUE(f.RadioButton4->isChecked());
    EXPECT_TRUE(f.RadioButton1->isChecked());
    // Each of these controls belongs to the SQL login and is disabled while RadioButton1 is
    // chosen.
    for (QWidget* w : std::initializer_list<QWidget*>{f.Edit3, f.Edit4, f.CheckBox1, f.Label2, f.Label3})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(f.RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(f.Edit3->isEnabled());
    QTest::mouseClick(f.RadioButton1, Qt::LeftButton);
    EXPECT_FALSE(f.Edit3->isEnabled());
    // CheckBox2 enables and disables Edit5 in both directions.
    f.CheckBox2->SetChecked(false);
    EXPECT_FALSE(f.Edit5->isEnabled());
    f.CheckBox2->SetChecked(true);
    EXPECT_TRUE(f.Edit5->isEnabled());
    // The spaces around the address are trimmed before it is written, as the check below shows.
    f.Edit1->setText(QStringLiteral(" postgres://db.example:5433 "));
    f.Button1->Click();
    EXPECT_EQ(Read("Server Name"), QStringLiteral("postgres://db.example:5433"));
    EXPECT_EQ(Read("Security Info"), QStringLiteral("False"));
    EXPECT_EQ(Read("LoginPrompt"), QStringLiteral("False"));
    // KeepConnection is True because CheckBox2 was ticked last.
    EXPECT_EQ(Read("KeepConnection"), QStringLiteral("True"));
    EXPECT_EQ(Read("User ID"), QStringLiteral("old"));
    EXPECT_EQ(Read("Password"), QStringLiteral("OLDSCRAMBLED"));
}

// A timeout of blanks counts as empty: the save is refused and the changed server address is not
// written.
TEST_F(ConnectionSettings, EmptyTimeOutWritesNothing)
{
    TfrmDBlinkset f;
    f.Edit1->setText(QStringLiteral("elsewhere"));
    f.Edit5->setText(QStringLiteral("  "));
    f.Button1->Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("连接超时时间不能为空！")});
    EXPECT_NE(Read("Server Name"), QStringLiteral("elsewhere"));
}

// Button3 tests on the spare connection dm->testcon; the main ADOCon stays connected to the same
// database throughout.
TEST_F(ConnectionSettings, TestOnTheSpareConnection)
{
    const QString before = dm->ADOCon->CurrentDatabase();
    TfrmDBlinkset f;
    // The settings of the run reach the engine.
    f.Button3->Click();
    EXPECT_EQ(DialogScript::Log().last().Text, QStringLiteral("测试成功！"));
    EXPECT_EQ(DialogScript::Log().last().Caption, QStringLiteral("提示"));
    EXPECT_FALSE(dm->testcon->Connected());
    // A server that is not there: the failure says why.
    QTest::mouseClick(f.RadioButton4, Qt::LeftButton);
    f.Edit1->setText(QStringLiteral("postgres://127.0.0.1:1"));
    f.Edit5->setText(QStringLiteral("2"));
    f.Button3->Click();
    EXPECT_EQ(DialogScript::Log().last().Text,
              QStringLiteral("测试失败！\n数据库服务器 127.0.0.1:1 拒绝连接：服务器没有运行，或端口不对。"));
    EXPECT_EQ(DialogScript::Log().last().Caption, QStringLiteral("提示"));
    EXPECT_FALSE(dm->testcon->Connected());
    EXPECT_EQ(dm->testcon->ConnectionTimeout(), 2);
    EXPECT_TRUE(dm->ADOCon->Connected());
    EXPECT_EQ(dm->ADOCon->CurrentDatabase(), before);
    // The test does not close the dialog.
    EXPECT_EQ(f.ModalResult(), mrNone);
}

// The dialog offers the two engines the program runs on, in Chinese: the account sets of this
// computer and a PostgreSQL server. The settings file keeps its instance name for the first.
TEST_F(ConnectionSettings, TheDialogNamesTheEnginesOfTheProgram)
{
    // Every button text, label text, the group title and Edit1's text and placeholder are
    // gathered, so that no visible text names the other engine.
    TfrmDBlinkset f;
    QStringList shown;
    for (QAbstractButton* b : f.findChildren<QAbstractButton*>())
        shown << b->text();
    for (QLabel* l : f.findChildren<QLabel*>())
        shown << l->text();
    shown << f.GroupBox1->title() << f.Edit1->text() << f.Edit1->placeholderText();
    for (const QString& text : shown) {
        EXPECT_FALSE(text.contains(QStringLiteral("sqlexpress"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("SQL Serve"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Windows"))) << text.toStdString();
    }
    EXPECT_TRUE(f.RadioButton3->text().startsWith(QStringLiteral("本机帐套"))) << f.RadioButton3->text().toStdString();
    EXPECT_TRUE(f.RadioButton4->text().contains(QStringLiteral("PostgreSQL 数据库服务器")));

    // A row of the table below: what the file holds, what the dialog shows on loading, what the
    // clerk picks, and what the save writes or says.
    struct Case {
        const char* name;
        QString stored;       // "Server Name" before
        bool server;          // the server is chosen on loading
        QString chosen;       // "local", or the address typed for the server
        QString written;      // "Server Name" after saving; empty: refused, nothing written
        QString message;
    };
    const QString done = QStringLiteral("数据库连接设置完毕,请重新运行！");
    const QString noaddress = QStringLiteral("请填写 PostgreSQL 服务器的地址，如 postgres://192.168.1.10:5432");
    // For example, "no file yet" loads as local and saving writes "\sqlexpress", while an unknown
    // name loads as a server and is refused when saved, since it is no postgres address.
    const Case cases[] = {
        {"the setup's instance", QStringLiteral("\\sqlexpress"), false, QStringLiteral("local"), QStringLiteral("\\sqlexpress"), done},
        {"another spelling of it is kept", QStringLiteral(".\\SQLEXPRESS"), false, QStringLiteral("local"), QStringLiteral(".\\SQLEXPRESS"), done},
        {"no file yet", QString(), false, QStringLiteral("local"), QStringLiteral("\\sqlexpress"), done},
        {"a server", QStringLiteral("postgres://db:5432"), true, QStringLiteral("local"), QStringLiteral("\\sqlexpress"), done},
        {"to a server", QStringLiteral("\\sqlexpress"), false, QStringLiteral("postgres://10.0.0.5:5432/dpx_"), QStringLiteral("postgres://10.0.0.5:5432/dpx_"), done},
        {"a name the program does not know is shown", QStringLiteral("OFFICE\\SQL2008"), true, QStringLiteral("OFFICE\\SQL2008"), QString(), noaddress},
        {"a server without address", QStringLiteral("\\sqlexpress"), false, QString(), QString(), noaddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Server Name", c.stored);
        TfrmDBlinkset d;
        EXPECT_EQ(d.RadioButton4->isChecked(), c.server);
        EXPECT_EQ(d.RadioButton3->isChecked(), !c.server);
        // Edit1 shows the stored name only when the server is chosen; for the local choice it
        // stays empty and disabled.
        EXPECT_EQ(d.Edit1->text(), c.server ? c.stored : QString());
        EXPECT_EQ(d.Edit1->isEnabled(), c.server);
        EXPECT_EQ(d.RadioButton2->isEnabled(), c.server);
        // "local" clicks RadioButton3; any other value clicks the server button and types that
        // value as the address.
        if (c.chosen == QLatin1String("local")) {
            QTest::mouseClick(d.RadioButton3, Qt::LeftButton);
        } else {
            QTest::mouseClick(d.RadioButton4, Qt::LeftButton);
            d.Edit1->setText(c.chosen);
        }
        EXPECT_EQ(d.Edit1->isEnabled(), c.chosen != QLatin1String("local"));
        DialogScript::ClearLog();
        d.Button1->Click();
        EXPECT_EQ(Texts(), QStringList{c.message});
        // An empty written means the save was refused, so the file must still hold the stored
        // value.
        EXPECT_EQ(Read("Server Name"), c.written.isEmpty() ? c.stored : c.written);
    }
}
