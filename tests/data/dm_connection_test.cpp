// The data module's creation from the settings file, the database switch, transactions,
// execsql, the statement runners and the component factory.
#include "ComponentFactory.h"
#include "Executesql.h"
#include "OpenSql.h"
#include "PasswordCipher.h"
#include "dmfixture.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/Provider.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <optional>

namespace {

// This is the message the constructor shows when there is no settings file; the cases compare its
// whole text.
const QString FirstRun = QStringLiteral("系统在首次运行时先在“连接”中设置好正确参数才能与数据库相连，再退出系统重新运行！");
// An open failure is checked only for this prefix, because the engine's own text follows it after
// a newline.
const QString OpenFailed = QStringLiteral("连接数据库时出错！！！");
// This is the expected string for Windows authentication. The cases reach it with "False", with a
// missing Security Info or with an empty one, and it never contains the user or the password.
const QString Windows = QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                       "Initial Catalog=master;Data Source=\\sqlexpress");

// Builds the expected SQL-login string with password and user inserted as given, so callers pass
// them already in their quoted form. The server appears twice, as Data Source and as WorkStation
// ID.
QString SqlLogin(const QString& password, const QString& user, const QString& server = QStringLiteral("\\sqlexpress"))
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + password
         + QStringLiteral(";Persist Security Info=False;User ID=") + user
         + QStringLiteral(";Initial Catalog=master;Data Source=") + server
         + QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4069;WorkStation ID=") + server
         + QStringLiteral(";Use Encryption for Data=False;Tag With Column collation when possible=False");
}

// Each case describes one settings file and what the constructor should leave behind: connectstr,
// any shown message, and the connection's flags.
struct SettingsCase {
    const char* name;
    // When keys is nullopt the file is only removed and not written, which gives the first-run
    // path.
    std::optional<QMap<QString, QString>> keys;   // nullopt: no settings file
    QString connectstr;
    QString message;        // empty: nothing shown
    // Only when connected is true are keepConnection and loginPrompt checked.
    bool connected;
    bool keepConnection;
    bool loginPrompt;
};

} // namespace

TEST_F(DMTest, CreationFromTheSettingsFile)
{
    const QString server = QStringLiteral("\\sqlexpress");
    // Passwords go into the file scrambled with the two seeds, as the settings file keeps them;
    // the expected connection strings hold the plain text.
    const QString pw = scrambletext(cipherseeda, cipherseedb, QStringLiteral("pa'ss"));
    const QString odd = scrambletext(cipherseeda, cipherseedb, QStringLiteral("a;b\"c"));
    const QString lead = scrambletext(cipherseeda, cipherseedb, QStringLiteral("\"x"));
    using M = QMap<QString, QString>;
    // The quoting cases double every inner double quote and wrap the value in double quotes: a;b"c
    // becomes "a;b""c", s;a becomes "s;a", and "x becomes """x". The table also expects lower-case
    // "false" to select the SQL login and "true" to turn KeepConnection off, while a missing
    // KeepConnection turns it on.
    const SettingsCase cases[] = {
        {"missing file", std::nullopt, QString(), FirstRun, false, true, false},
        {"windows authentication ignores user and password",
         M{{"Server Name", server}, {"Security Info", "False"}, {"User ID", "sa"}, {"Password", pw},
           {"ConnectTimeOut", "5"}, {"KeepConnection", "True"}, {"LoginPrompt", "False"}},
         Windows, QString(), true, true, false},
        {"lower-case false selects the SQL login",
         M{{"Server Name", server}, {"Security Info", "false"}, {"User ID", "sa"}, {"Password", pw},
           {"ConnectTimeOut", "5"}, {"KeepConnection", "true"}, {"LoginPrompt", "True"}},
         SqlLogin(QStringLiteral("pa'ss"), QStringLiteral("sa")), QString(), true, false, true},
        {"missing keys take the first settings' values",
         M{{"Server Name", server}, {"ConnectTimeOut", "7"}},
         Windows, QString(), true, true, false},
        {"no time-out",
         M{{"Server Name", server}, {"App Name", "建设公司"}},
         Windows, QString(), true, true, false},
        {"empty keys take the first settings' values",
         M{{"Server Name", server}, {"Security Info", ""}, {"ConnectTimeOut", ""}, {"KeepConnection", ""}, {"LoginPrompt", ""}},
         Windows, QString(), true, true, false},
        {"values that would break the string are quoted",
         M{{"Server Name", server}, {"Security Info", "True"}, {"User ID", "s;a"}, {"Password", odd}, {"ConnectTimeOut", "5"}},
         SqlLogin(QStringLiteral("\"a;b\"\"c\""), QStringLiteral("\"s;a\"")), QString(), true, true, false},
        {"a password that starts with a quote is quoted",
         M{{"Server Name", server}, {"Security Info", "True"}, {"User ID", "sa"}, {"Password", lead}, {"ConnectTimeOut", "5"}},
         SqlLogin(QStringLiteral("\"\"\"x\""), QStringLiteral("sa")), QString(), true, true, false},
        {"failed open",
         M{{"Server Name", "postgres://nowhere"}, {"Security Info", "False"}, {"ConnectTimeOut", "5"}},
         QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                        "Initial Catalog=master;Data Source=postgres://nowhere"),
         OpenFailed, false, false, false},
        {"unknown scheme",
         M{{"Server Name", "postgress://192.0.2.10:5432"}, {"Security Info", "False"}, {"ConnectTimeOut", "5"}},
         QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                        "Initial Catalog=master;Data Source=postgress://192.0.2.10:5432"),
         OpenFailed, false, false, false},
        {"bare address",
         M{{"Server Name", "192.0.2.10:5432"}, {"Security Info", "False"}, {"ConnectTimeOut", "5"}},
         QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                        "Initial Catalog=master;Data Source=192.0.2.10:5432"),
         OpenFailed, false, false, false},
        {"non-integer time-out",
         M{{"Server Name", server}, {"Security Info", "False"}, {"ConnectTimeOut", "5s"}},
         QString(), QStringLiteral("“5s”不是有效的整数，应为不带小数的数字，如 12 或 -3"), false, false, false},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so a case without keys really has no file and nothing carries
        // over from the previous case.
        QFile::remove(Folder() + QStringLiteral("/log/adolinksetting.ini"));
        if (c.keys)
            WriteSettings(*c.keys);
        messages.clear();
        // The constructor writes these globals, so they are reset each time; otherwise a stale
        // value from the case before could satisfy the checks.
        connectstr.clear();
        dbconnected = false;
        // Construction alone reads the settings, builds connectstr, opens the connection and shows
        // any message.
        dm = std::make_unique<TrmtDM>();
        EXPECT_EQ(connectstr, c.connectstr);
        EXPECT_EQ(dbconnected, c.connected);
        EXPECT_EQ(dm->ADOCon->Connected(), c.connected);
        // testcon stays closed whatever the settings say.
        EXPECT_EQ(dm->testcon->Connected(), false);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            if (c.message == OpenFailed) {
                // the engine's own message follows, in Chinese; a name the engine does not take shows the forms it takes
                EXPECT_TRUE(messages[0].text.startsWith(OpenFailed + QStringLiteral("\n"))) << messages[0].text.toStdString();
                EXPECT_TRUE(messages[0].text.contains(QStringLiteral("服务器"))) << messages[0].text.toStdString();
                // A run of three English words would mean the engine's message reached the clerk
                // untranslated.
                EXPECT_FALSE(messages[0].text.contains(QRegularExpression(QStringLiteral("[A-Za-z]+ [A-Za-z]+ [A-Za-z]+"))))
                    << messages[0].text.toStdString();
                if (!c.connectstr.endsWith(QLatin1String("postgres://nowhere"))) {
                    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("postgres://"))) << messages[0].text.toStdString();
                }
            } else {
                EXPECT_EQ(messages[0].text, c.message);
            }
            // The first-run and open-failure messages are information boxes with this caption; the
            // non-integer time-out is the only case shown as an error.
            if (c.message == FirstRun || c.message == OpenFailed) {
                EXPECT_EQ(messages[0].caption, QStringLiteral("提示..."));
                EXPECT_EQ(messages[0].kind, MsgKind::Information);
            } else {
                EXPECT_EQ(messages[0].kind, MsgKind::Error);
            }
        }
        if (c.connected) {
            EXPECT_EQ(dm->ADOCon->KeepConnection(), c.keepConnection);
            EXPECT_EQ(dm->ADOCon->LoginPrompt(), c.loginPrompt);
        }
        // The module is freed before the next case so only one exists at a time.
        dm.reset();
    }
    // Even the missing-file case leaves the log folder, where the settings file lives, in place.
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("/log")));
}

// A settings file that cannot be read, or that names no server, is named in a message and the
// module stays unconnected: it does not connect to a registry of this workstation's own.
TEST_F(DMTest, ASettingsFileThatCannotBeReadOrNamesNoServerIsNamed)
{
    const QString path = Folder() + QStringLiteral("/log/adolinksetting.ini");
    const QString unread = QStringLiteral("连接设置文件“") + path + QStringLiteral("”无法读取（");
    const QString noserver = QStringLiteral("连接设置文件“") + path
                             + QStringLiteral("”中没有服务器名称（[Login] Server Name），请在“连接”中设置好正确参数，再退出系统重新运行！");
    struct Case {
        const char* what;
        std::function<void()> plant;
        QString message;   // the message, or how it starts
    };
    // An ASSERT inside this lambda ends only the lambda, not the test.
    const auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const Case cases[] = {
        {"a folder in the file's place", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, unread},
        {"an empty file", [&] { write(QByteArray()); }, noserver},
        {"a damaged file", [&] { write(QByteArray("\x00\x9c\xffPK\x03\x04\x00[Lo", 11)); }, noserver},
        {"no server name", [&] { WriteSettings({{QStringLiteral("App Name"), QStringLiteral("建设公司")}}); }, noserver},
        {"a blank server name",
         [&] { WriteSettings({{QStringLiteral("Server Name"), QStringLiteral(" ")}, {QStringLiteral("Security Info"), QStringLiteral("False")}}); },
         noserver},
        {"the server name in another section",
         [&] { TIniFile(path).WriteString(QStringLiteral("Logon"), QStringLiteral("Server Name"), QStringLiteral("\\sqlexpress")); },
         noserver},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both a folder and a file may be left in the path's place by the case before, so both are
        // cleared.
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.plant();
        messages.clear();
        connectstr.clear();
        // dbconnected starts true so the check below proves the constructor sets it false.
        dbconnected = true;
        dm = std::make_unique<TrmtDM>();
        EXPECT_FALSE(dbconnected);
        EXPECT_FALSE(dm->ADOCon->Connected());
        EXPECT_EQ(connectstr, QString());
        ASSERT_EQ(messages.size(), 1);
        // Only the start is compared, because the unreadable-file message continues with its
        // reason inside the parenthesis.
        EXPECT_TRUE(messages[0].text.startsWith(c.message)) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("，请在“连接”中设置好正确参数，再退出系统重新运行！")))
            << messages[0].text.toStdString();
        EXPECT_EQ(messages[0].caption, QStringLiteral("提示..."));
        EXPECT_EQ(messages[0].kind, MsgKind::Information);
        dm.reset();
    }
    // Nothing was made in the data folder of this workstation.
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/Database/master_data.mdf")));
    // The folder planted by the first case is removed so later tests can write the settings file.
    QDir(path).removeRecursively();
}

// The engine gets the user and password as they were typed, whatever they hold.
TEST_F(DMTest, QuotedConnectionValuesReachTheEngineWhole)
{
    // These texts hold separators, both quote kinds, empty quotes and a smuggled "Data Source="
    // pair; each must reach the engine as typed.
    const QString texts[] = {QStringLiteral("a;b\"c"), QStringLiteral("\"x"), QStringLiteral("'q'"), QStringLiteral("pa'ss"),
                             QStringLiteral("x=y;Data Source=elsewhere"), QStringLiteral("\"\""),
                             QStringLiteral("pw;'\"x"), QStringLiteral("'a;b'")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        WriteSettings({{QStringLiteral("Server Name"), QStringLiteral("\\sqlexpress")}, {QStringLiteral("Security Info"), QStringLiteral("True")},
                       {QStringLiteral("User ID"), text}, {QStringLiteral("Password"), scrambletext(cipherseeda, cipherseedb, text)},
                       {QStringLiteral("ConnectTimeOut"), QStringLiteral("5")}});
        dm = std::make_unique<TrmtDM>();
        EXPECT_TRUE(dbconnected);
        EXPECT_EQ(dm->ADOCon->ConnectionValue(QStringLiteral("Password")), text);
        // the settings file drops quotes around a whole value, as such files do
        const bool wrapped = text.size() > 1 && text.front() == text.back() && (text.front() == u'"' || text.front() == u'\'');
        EXPECT_EQ(dm->ADOCon->ConnectionValue(QStringLiteral("User ID")), wrapped ? text.mid(1, text.size() - 2) : text);
        // Data Source stays the configured server, so the "Data Source=elsewhere" inside a value
        // did not override it.
        EXPECT_EQ(dm->ADOCon->ConnectionValue(QStringLiteral("Data Source")), QStringLiteral("\\sqlexpress"));
        dm.reset();
    }
}

TEST_F(DMTest, ServerAndAppNameGoToTheLoginContext)
{
    WriteSettings({{QStringLiteral("Server Name"), QStringLiteral(".\\sqlexpress")},
                   {QStringLiteral("App Name"), QStringLiteral("建设公司")},
                   {QStringLiteral("Security Info"), QStringLiteral("False")},
                   {QStringLiteral("ConnectTimeOut"), QStringLiteral("9")}});
    dm = std::make_unique<TrmtDM>();
    // The constructor also publishes the server, the App Name and itself in these globals.
    EXPECT_EQ(servername, QStringLiteral(".\\sqlexpress"));
    EXPECT_EQ(accname, QStringLiteral("建设公司"));
    EXPECT_EQ(dm->ADOCon->ConnectionTimeout(), 9);
    EXPECT_EQ(rmtDM, dm.get());
    // accname is cleared so later tests do not start with this case's value.
    accname.clear();
}

TEST_F(DMTest, DatabaseSwitchBeforeAndAfterLogin)
{
    Connect();
    ASSERT_TRUE(dm->execsql(QStringLiteral("create table t1 (a int)")));
    // With no account set named yet, execsql first switches to Master, so t1 is created there.
    EXPECT_EQ(sqls, (QStringList{QStringLiteral("Use Master"), QStringLiteral("create table t1 (a int)")}));
    CreateAccountSet();
    ASSERT_TRUE(dm->execsql(QStringLiteral("update ibm set remark='x' where fid=1")));
    // After CreateAccountSet the switch goes to acc instead.
    EXPECT_EQ(sqls.first(), QStringLiteral("Use acc"));
    // The database of the last operation stays current for getrecordcount, which switches nothing.
    EXPECT_EQ(dm->getrecordcount(QStringLiteral("select * from ibm")), 3);
    dbname.clear();
    // With dbname cleared and the current database unchanged, a missing table makes getrecordcount
    // throw EAbort.
    EXPECT_THROW(dm->getrecordcount(QStringLiteral("select * from nosuch")), EAbort);
    // An empty name switches back to master, where t1 exists with no rows.
    dm->OpenindicatinnDB(QString());
    EXPECT_EQ(dm->getrecordcount(QStringLiteral("select * from t1")), 0);
}

// A name "Use" cannot take, or a database that is not there: the statement does not run,
// execsql says so and the switch's error is shown; the caller's transaction stays open.
TEST_F(DMTest, DatabaseNamesThatUseCannotTakeAreRefused)
{
    Connect();
    CreateAccountSet();
    const QString sql = QStringLiteral("update ibm set remark='x'");
    // The names hold a blank, a semicolon, a leading digit or brackets; "nosuchdb" is a valid
    // identifier whose database does not exist.
    for (const char* bad : {"my db", "acc;drop table x", "1acc", "[acc]", "nosuchdb"}) {
        const QString name = QString::fromUtf8(bad);
        for (const bool intrans : {false, true}) {
            SCOPED_TRACE(std::string(bad) + (intrans ? " inside a transaction" : ""));
            dbname = name;
            sqls.clear();
            messages.clear();
            if (intrans) {
                // Inside a unit of work: its reason, told when it has ended.
                const UnitOutcome outcome = dm->rununit([&] { return dm->execsql(sql); }, false);
                EXPECT_FALSE(outcome);
                EXPECT_TRUE(outcome.statement.isEmpty());
                EXPECT_TRUE(messages.isEmpty());
                outcome.tell(QString());
            } else {
                EXPECT_FALSE(dm->execsql(sql));
            }
            EXPECT_FALSE(dm->IntransAction());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].kind, MsgKind::Error);
            EXPECT_TRUE(messages[0].text.contains(name)) << messages[0].text.toStdString();
            EXPECT_FALSE(sqls.contains(sql));
            // Only a plain identifier reaches "Use".
            EXPECT_EQ(sqls.contains(QStringLiteral("Use ") + name), name == QLatin1String("nosuchdb"));
        }
        // OpenindicatinnDB throws for each bad name rather than returning.
        EXPECT_THROW(dm->OpenindicatinnDB(name), Exception);
    }
    dbname = QStringLiteral("acc");
    // No update ran for any name, so the remarks are the ones CreateAccountSet wrote.
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm order by fid")),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    // Chinese, digits and underscores after the first character are accepted, and so is Master.
    EXPECT_TRUE(TrmtDM::isvaliddbname(QStringLiteral("帐套_2024")));
    EXPECT_TRUE(TrmtDM::isvaliddbname(QStringLiteral("Master")));
}

// A text longer than its column, written by a statement of its own (not through a save, which
// measures its values itself), is refused by the engine; the clerk reads why in Chinese, with
// the column named, and nothing is written.
TEST_F(DMTest, ATextTooLongForItsColumnIsToldInChinese)
{
    Connect();
    CreateAccountSet();
    const struct {
        const char* what;
        QString sql;
    } cases[] = {
        {"an update", QStringLiteral("update ibm set remark='%1' where fid=1").arg(QString(51, u'x'))},
        {"an insert", QStringLiteral("insert into ibm (fid, remark) values (9, N'%1')").arg(QString(51, QChar(0x94a2)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        EXPECT_FALSE(dm->execsql(c.sql));
        EXPECT_FALSE(dm->IntransAction());
        const QString told = lastexecsqlerror();
        EXPECT_TRUE(told.startsWith(QStringLiteral("所填的文字太长"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("“remark”"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("请"))) << told.toStdString();
        // The engine's English wording must be replaced by the Chinese explanation.
        EXPECT_FALSE(told.contains(QStringLiteral("truncated"))) << told.toStdString();
        // Both failures leave the three original rows untouched.
        EXPECT_EQ(Rows(QStringLiteral("select fid, remark from ibm order by fid")),
                  (QStringList{QStringLiteral("1|one"), QStringLiteral("2|two"), QStringLiteral("3|three")}));
    }
}

TEST_F(DMTest, ExecsqlInsideAndOutsideATransaction)
{
    Connect();
    CreateAccountSet();
    const QString bad = QStringLiteral("update nosuch set a=1");
    const QString good = QStringLiteral("update ibm set remark='new' where fid=1");

    // Outside: a transaction of its own, committed or rolled back, nothing shown.
    EXPECT_FALSE(dm->execsql(bad));
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_TRUE(dm->execsql(good));
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("new")});

    // Inside: the caller's transaction stays open and nothing is shown (a message box must not
    // keep the write lock from others); the unit of work that ran it is refused with the failed
    // statement, which is named when the outcome is told.
    const UnitOutcome outcome = dm->rununit([&] {
        EXPECT_TRUE(dm->execsql(QStringLiteral("update ibm set remark='inside' where fid=1")));
        // The failing statement inside a unit returns false but keeps the unit's transaction open.
        EXPECT_FALSE(dm->execsql(bad));
        EXPECT_TRUE(dm->IntransAction());
        return false;
    });
    // Because the unit returned false, its transaction ended with a rollback.
    EXPECT_FALSE(dm->IntransAction());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(outcome.statement, bad);
    outcome.tell(QString());
    // Telling the outcome shows two messages; only the first, naming the failed statement, is
    // compared.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, QStringLiteral("数据数据出错：") + bad);
    EXPECT_EQ(messages[0].kind, MsgKind::Information);
    // The remark is still "new", not "inside": the rollback undid the unit's first update as well.
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibm where fid=1")), QStringList{QStringLiteral("new")});
}

TEST_F(DMTest, RunnersTurnErrorsIntoTheSilentAbort)
{
    Connect();
    TQueryPtr query(NewQuery());
    Texecsql exec(query.get(), QStringLiteral("update nosuch set a=1"));
    // Texecsql turns the engine's error into the silent EAbort and keeps the original, an
    // EOleException, in LastException.
    EXPECT_THROW(exec.Execute(), EAbort);
    ASSERT_TRUE(exec.LastException());
    EXPECT_THROW(std::rethrow_exception(exec.LastException()), EOleException);

    int calls = 0;
    Topensql open(query.get(), QStringLiteral("select 1 as one"));
    // The open event receives the runner and its query, and fires once after a successful open.
    open.SetopensqlEvent([&](Topensql* sender, TADOQuery* q) {
        EXPECT_EQ(sender, &open);
        EXPECT_EQ(q, query.get());
        ++calls;
    });
    open.Execute();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(query->FieldByName(QStringLiteral("one"))->AsInteger(), 1);
    // A successful open leaves no stored exception.
    EXPECT_FALSE(open.LastException());
    Topensql failing(query.get(), QStringLiteral("select * from nosuch"));
    failing.SetopensqlEvent([&](Topensql*, TADOQuery*) { ++calls; });
    // A failed open throws EAbort without firing the event, so calls stays at 1.
    EXPECT_THROW(failing.Execute(), EAbort);
    EXPECT_EQ(calls, 1);
}

TEST_F(DMTest, ComponentFactory)
{
    Connect();
    const QString a = MakeUniqueComponentName(), b = MakeUniqueComponentName();
    EXPECT_NE(a, b);
    for (const QString& n : {a, b}) {
        // Each name is "C" followed by 36 characters holding exactly four underscores and no
        // hyphen or brace.
        EXPECT_EQ(n.size(), 37);
        EXPECT_TRUE(n.startsWith(QLatin1Char('C')));
        EXPECT_FALSE(n.contains(QLatin1Char('-')) || n.contains(QLatin1Char('{')) || n.contains(QLatin1Char('}')));
        EXPECT_EQ(n.count(QLatin1Char('_')), 4);
    }
    TQueryPtr query(NewQuery());
    EXPECT_EQ(query->Connection(), dm->ADOCon.get());
    EXPECT_EQ(query->CacheSize(), 1000);
    EXPECT_EQ(query->CursorType(), ctStatic);
    EXPECT_EQ(query->LockType(), ltBatchOptimistic);
    // The query's name is made the same way, so it has the same length.
    EXPECT_EQ(query->Name().size(), 37);
    TClientDataSetPtr cds(NewClientDataSet());
    EXPECT_FALSE(cds->FetchOnDemand());
    EXPECT_EQ(cds->PacketRecords(), 20);
    EXPECT_FALSE(cds->Active());
    cds.reset();   // a closed client dataset is freed without closing
    TProviderPtr provider(NewProvider());
    EXPECT_EQ(provider->DataSet(), nullptr);
    // The provider is given the query and then freed; the query itself is still owned by its own
    // pointer.
    provider->SetDataSet(query.get());
    provider.reset();

    EXPECT_EQ(ReplaceAllText(QStringLiteral("a-b-c"), QStringLiteral("-"), QStringLiteral("_")), QStringLiteral("a_b_c"));
    EXPECT_EQ(ReplaceAllText(QString(), QStringLiteral("-"), QStringLiteral("_")), QString());
    // Replacement runs left to right without overlap: "aaa" has one "aa" replaced, giving "a" plus
    // the remaining "a".
    EXPECT_EQ(ReplaceAllText(QStringLiteral("aaa"), QStringLiteral("aa"), QStringLiteral("a")), QStringLiteral("aa"));
    // Replacement text is not scanned again, so "b" to "bb" runs once and gives "abb" rather than
    // looping.
    EXPECT_EQ(ReplaceAllText(QStringLiteral("ab"), QStringLiteral("b"), QStringLiteral("bb")), QStringLiteral("abb"));
}
