// TADOConnection and TADOQuery over the test's engine (the embedded one, or the test server with
// DPX_TEST_ENGINE=postgres), and the dpxsql tool.
#include "engine_support.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Program.h"
#include <QDir>
#include <QProcess>

namespace {

const char* const kWindowsAuth = "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Initial Catalog=master;Data Source=";
const char* const kSqlLogin = "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=False;User ID=sa;Initial Catalog=master;Data Source=%1;"
                              "Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4069;WorkStation ID=%1;"
                              "Use Encryption for Data=False;Tag With Column collation when possible=False";

} // namespace

class AdoTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;   // no engine to work on
        MakeTemplate();
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        Run(QStringLiteral("Use Master"));
    }
    // A connection to the engine the test's databases are on.
    void Connect(TADOConnection& con)
    {
        con.SetLoginPrompt(false);
        con.SetConnectionString(QLatin1String(kWindowsAuth) + ClientSource());
        con.Open();
    }
};

TEST_F(AdoTest, ConnectionStringsChooseTheEngine)
{
    for (const QString& cs : {QLatin1String(kWindowsAuth) + QStringLiteral(".\\sqlexpress"),
                              QString::fromLatin1(kSqlLogin).arg(QStringLiteral("\\sqlexpress"))}) {
        TADOConnection con;
        con.SetConnectionString(cs);
        con.Open();
        EXPECT_TRUE(con.Connected());
        EXPECT_EQ(con.CurrentDatabase(), QStringLiteral("master"));
        EXPECT_THROW(con.SetConnectionString(QString()), EOleException);
        con.Close();
        EXPECT_FALSE(con.Connected());
    }
    TADOConnection pg;
    pg.SetConnectionString(QLatin1String(kWindowsAuth) + QStringLiteral("postgres://localhost/dpx"));
    EXPECT_THROW(pg.Open(), EOleException);
    TADOConnection none;
    EXPECT_THROW(none.Open(), EOleException);
    none.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Initial Catalog=master"));
    EXPECT_THROW(none.Open(), EOleException);
}

TEST_F(AdoTest, QueryFieldsAreTyped)
{
    TADOConnection con;
    Connect(con);
    TADOQuery q(&con);
    q.SQL() << QStringLiteral("Use acc");
    q.ExecSQL();
    q.SQL().clear();
    q.SQL() << QStringLiteral("insert into ibmaster (fid, pid, billnum, bdate, brecorded) values (1, 2, N'入库 1', '2024/1/5', 1)");
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_EQ(q.RowsAffected(), 1);
    q.SQL().clear();
    q.SQL() << QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 0.1, 2)");
    q.ExecSQL();
    q.SQL().clear();
    q.SQL() << QStringLiteral("insert into ebmaster (fid, dptcode, smallv) values (1, '001', 7)");
    q.ExecSQL();

    q.SQL().clear();
    q.SQL() << QStringLiteral("select a.fid, a.billnum, a.bdate, a.brecorded, m.qty, e.dptcode, e.smallv, m.qty*2, a.fid as mid, m.mid")
            << QStringLiteral("from ibmaster a, msrglist m, ebmaster e");
    q.Open();
    ASSERT_EQ(q.FieldCount(), 10);
    const TFieldType types[] = {ftInteger, ftString, ftDateTime, ftBoolean, ftBCD, ftFixedChar, ftSmallint, ftFloat, ftInteger, ftInteger};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(q.Fields().Fields(i)->DataType(), types[i]) << i;
    EXPECT_EQ(q.FieldByName(QStringLiteral("billnum"))->AsString(), QStringLiteral("入库 1"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("bdate"))->AsDateTime(), EncodeDate(2024, 1, 5));
    EXPECT_EQ(q.FieldByName(QStringLiteral("qty"))->AsCurrency(), Currency::FromRaw(1000));
    EXPECT_EQ(q.FieldByName(QStringLiteral("dptcode"))->AsString().size(), 50);
    // an unnamed expression and a repeated name
    EXPECT_EQ(q.Fields().Fields(7)->FieldName(), QStringLiteral("COLUMN8"));
    EXPECT_EQ(q.Fields().Fields(8)->FieldName(), QStringLiteral("mid"));
    EXPECT_EQ(q.Fields().Fields(9)->FieldName(), QStringLiteral("mid_1"));
    q.Close();

    // MaxRecords limits the rows fetched
    for (int i = 2; i <= 5; ++i) {
        q.SQL().clear();
        q.SQL() << QStringLiteral("insert into msrglist (mid, qty) values (%1, %1)").arg(i);
        q.ExecSQL();
    }
    q.SQL().clear();
    q.SQL() << QStringLiteral("select * from msrglist order by mid");
    q.SetMaxRecords(3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();
}

// The pages of a query's cursor go onto the rows of packet content: content without fields
// takes the result's; otherwise each field takes the column of its name (Null where the result
// has none) and a text field widens to the result's text.
TEST_F(AdoTest, CursorPagesAddToContentByColumnName)
{
    TADOConnection con;
    Connect(con);
    TADOQuery q(&con);
    q.SQL() << QStringLiteral("Use acc");
    q.ExecSQL();
    for (int i = 1; i <= 5; ++i) {
        q.SQL().clear();
        q.SQL() << QStringLiteral("insert into msrglist (mid, qty) values (%1, %1)").arg(i);
        q.ExecSQL();
    }
    const QString select = QStringLiteral("select mid, 'abc' as t, qty from msrglist order by mid");
    TFieldDefs defs;
    defs.Add(QStringLiteral("QTY"), ftBCD);
    defs.Add(QStringLiteral("gone"), ftInteger);
    defs.Add(QStringLiteral("mid"), ftInteger);
    defs.Add(QStringLiteral("t"), ftString, 2);
    TPacketContent content(defs);
    q.SQL().clear();
    q.SQL() << select;
    q.OpenCursor(2);
    EXPECT_EQ(q.ReadNext(2, content), 2);
    EXPECT_EQ(q.ReadNext(2, content), 2);
    EXPECT_EQ(q.ReadNext(2, content), 1);
    q.CloseCursor();
    EXPECT_EQ(content.fieldDefs.Names(), (QStringList{QStringLiteral("QTY"), QStringLiteral("gone"), QStringLiteral("mid"), QStringLiteral("t")}));
    EXPECT_EQ(content.fieldDefs[3].Size(), 50);
    ASSERT_EQ(content.RowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(content.Row(r)[0], Variant(Currency::FromRaw((r + 1) * 10000)));
        EXPECT_TRUE(content.Row(r)[1].IsNull());
        EXPECT_EQ(content.Row(r)[2], Variant(r + 1));
        EXPECT_EQ(content.Row(r)[3], Variant("abc"));
    }

    TPacketContent fresh;
    q.OpenCursor(-1);
    EXPECT_EQ(q.ReadNext(-1, fresh), 5);
    EXPECT_EQ(fresh.fieldDefs.Names(), (QStringList{QStringLiteral("mid"), QStringLiteral("t"), QStringLiteral("qty")}));
    ASSERT_EQ(fresh.RowCount(), 5);
    EXPECT_EQ(fresh.Row(4)[0], Variant(5));
}

TEST_F(AdoTest, ErrorsAndTransactions)
{
    TADOConnection con;
    Connect(con);
    TADOQuery q(&con);
    q.SQL() << QStringLiteral("Use acc");
    q.ExecSQL();
    q.SQL().clear();
    q.SQL() << QStringLiteral("select * from nosuchtable");
    try {
        q.Open();
        FAIL() << "no error";
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nosuchtable")));
    }
    EXPECT_FALSE(q.Active());
    q.SQL().clear();
    q.SQL() << QStringLiteral("update msrglist set qty=1");
    EXPECT_THROW(q.Open(), EOleException);   // returns no rows

    EXPECT_FALSE(con.InTransaction());
    con.BeginTrans();
    EXPECT_TRUE(con.InTransaction());
    q.SQL().clear();
    q.SQL() << QStringLiteral("insert into msrglist (mid, qty) values (9, 1)");
    q.ExecSQL();
    con.RollbackTrans();
    EXPECT_FALSE(con.InTransaction());
    q.SQL().clear();
    q.SQL() << QStringLiteral("select * from msrglist");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    // closing the connection closes its queries
    con.Close();
    EXPECT_FALSE(q.Active());
}

TEST_F(AdoTest, DpxsqlTool)
{
    const QString tool = QStringLiteral(DPX_BIN_DIR "/dpxsql");
    ASSERT_TRUE(QFileInfo::exists(tool)) << tool.toStdString();
    const auto runTool = &RunDpxsql;
    if (!m_prefix.isEmpty()) {   // the tool finds the server as the program does
        TIniFile ini(Folder() + QStringLiteral("/log/adolinksetting.ini"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), ClientSource());
    }
    QString out, err;
    EXPECT_EQ(runTool({Folder(), QStringLiteral("acc")},
                      QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 1', '2024/1/5')\n"
                                     "select fid, billnum, bdate, pid from ibmaster\n"), out, err), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("fid\tbillnum\tbdate\tpid\n1\t入库 1\t2024-01-05\tNULL\n"));
    // a new account set from a backup, by the restore statement the program sends
    Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1/tpl' with init").arg(Folder()));
    EXPECT_EQ(runTool({Folder()},
                      QStringLiteral("Use Master  RESTORE DATABASE acc2 FROM DISK ='%1\\tpl' with file=1,replace,"
                                     "MOVE 'materialdb_data' TO '%1\\Database\\acc2_data.mdf',MOVE 'materialdB_Log' TO '%1\\Database\\acc2_log.ldf'\n"
                                     "Use acc2\nselect count(*) as n from ibmaster\n").arg(Folder()), out, err), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("n\n1\n"));
    EXPECT_EQ(runTool({Folder(), QStringLiteral("acc")}, QStringLiteral("select 1\nselect * from nosuch\nselect 2\n"), out, err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("line 2"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("nosuch")));
    EXPECT_EQ(runTool({Folder(), QStringLiteral("nosuchdb")}, QString(), out, err), 1);
}
