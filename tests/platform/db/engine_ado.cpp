// TADOConnection and TADOQuery over the test's engine (the embedded one, or the test server with
// DPX_TEST_ENGINE=postgres), and the dpxsql tool.
#include "engine_support.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/ClientDataSet.h"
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
    // In database acc, five stock rows of materials 1 to 5, insert being the statement of
    // material %1.
    static void FiveStockRows(TADOQuery& q, const char* insert)
    {
        q.SQL() << QStringLiteral("Use acc");
        q.ExecSQL();
        for (int i = 1; i <= 5; ++i) {
            q.SQL().clear();
            q.SQL() << QString::fromUtf8(insert).arg(i);
            q.ExecSQL();
        }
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
    // bigint values past int's range, also one computed of two ints' values
    q.SQL().clear();
    q.SQL() << QStringLiteral("select cast(3000000000 as bigint) as w, cast(a.pid as bigint) * 2000000000 as p, count(*) as c from ibmaster a group by a.pid");
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("w"))->DataType(), ftLargeint);
    EXPECT_EQ(q.FieldByName(QStringLiteral("w"))->AsString(), QStringLiteral("3000000000"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("p"))->AsString(), QStringLiteral("4000000000"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("c"))->DataType(), ftInteger);
    q.Close();

    // a division of decimals shows T-SQL's scale, trailing zeros and all its digits, as a
    // product of a numeric(18,4) column does its 4 decimals
    q.SQL().clear();
    q.SQL() << QStringLiteral("insert into msrglist (mid, qty) values (7, 25)");
    q.ExecSQL();
    q.SQL().clear();
    q.SQL() << QStringLiteral("select 10.0/4 as a, cast(12345678901.23 as decimal(18,2))/7 as b, m.qty / m.mid as c, m.qty / 3 as d,")
            << QStringLiteral("m.qty * 2 as e, 7 / 2 as f, -m.qty / 2 g, 10 - 9.9999999999999999999 as h,")
            << QStringLiteral("cast(12345678901234.56 as decimal(18,2))/7 as i, cast(1.5 as decimal(38,19)) as j, -m.qty as k")
            << QStringLiteral("from msrglist m where m.mid = 7");
    q.Open();
    // past a double's finest decimal too, where its digits are within a double's
    const char* shown[] = {"2.500000", "1763668414.461428", "3.571428571428571", "8.333333", "50.0000", "3", "-12.500000",
                           "0.0000000000000000001", "1763668414462.080000", "1.5000000000000000000", "-25.0000"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(q.Fields().Fields(i)->DisplayText().toStdString(), shown[i]) << i;
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("a"))->AsFloat(), 2.5);
    q.Close();
    q.SQL().clear();
    q.SQL() << QStringLiteral("delete from msrglist where mid = 7");
    q.ExecSQL();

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
    FiveStockRows(q, "insert into msrglist (mid, qty) values (%1, %1)");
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
        EXPECT_EQ(content.Value(r, 0), Variant(Currency::FromRaw((r + 1) * 10000)));
        EXPECT_TRUE(content.Value(r, 1).IsNull());
        EXPECT_EQ(content.Value(r, 2), Variant(r + 1));
        EXPECT_EQ(content.Value(r, 3), Variant("abc"));
    }

    TPacketContent fresh;
    q.OpenCursor(-1);
    EXPECT_EQ(q.ReadNext(-1, fresh), 5);
    EXPECT_EQ(fresh.fieldDefs.Names(), (QStringList{QStringLiteral("mid"), QStringLiteral("t"), QStringLiteral("qty")}));
    ASSERT_EQ(fresh.RowCount(), 5);
    EXPECT_EQ(fresh.Value(4, 0), Variant(5));
}

// A dataset loading the pages a cursor read holds the values it would hold had it converted each
// value itself: the pages say their rows are converted only where every field has the type the
// rows were converted for (not where a page's expression column changed its type, or a field
// of the content's own has another type than the column it takes).
TEST_F(AdoTest, LoadedPagesHoldTheValuesOfTheirFields)
{
    TADOConnection con;
    Connect(con);
    TADOQuery q(&con);
    FiveStockRows(q, "insert into msrglist (mid, qty, cost) values (%1, %1.25, %1)");
    TFieldDefs floats;
    floats.Add(QStringLiteral("mid"), ftFloat);
    floats.Add(QStringLiteral("qty"), ftInteger);
    const struct {
        const char* select;
        TFieldDefs defs;   // the content's own fields, or none
        int converted;     // whether the content may be loaded as it is: 1, 0, or -1 where only the server types the column once
    } cases[] = {
        {"select mid, qty, cost, qty*2 as f, 'abc' as t from msrglist order by mid", {}, 1},
        // An expression typed by each page's rows on the embedded engine (a float's), once on the
        // server; one whose T-SQL type its parts give (a decimal) is typed once on both.
        {"select mid, case when mid <= 2 then mid else mid * 1.5e0 end as x from msrglist order by mid", {}, -1},
        {"select mid, case when mid <= 2 then mid else mid + 0.5 end as x from msrglist order by mid", {}, 1},
        {"select mid, qty from msrglist order by mid", floats, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        TPacketContent content(c.defs);
        q.SQL().clear();
        q.SQL() << QString::fromUtf8(c.select);
        q.OpenCursor(2);
        while (q.ReadNext(2, content) == 2) {
        }
        q.CloseCursor();
        ASSERT_EQ(content.RowCount(), 5);
        EXPECT_EQ(content.converted, c.converted < 0 ? pgtest::OnServer() : c.converted == 1);
        TPacketContent unconverted = content;
        unconverted.converted = false;
        TClientDataSet loaded, converting;
        loaded.SetData(TDataPacket(std::make_shared<TPacketContent>(content)));
        converting.SetData(TDataPacket(std::make_shared<TPacketContent>(unconverted)));
        ASSERT_EQ(loaded.RecordCount(), 5);
        for (loaded.First(), converting.First(); !loaded.Eof(); loaded.Next(), converting.Next())
            for (int f = 0; f < loaded.FieldCount(); ++f) {
                const Variant a = loaded.Fields().Fields(f)->Value(), b = converting.Fields().Fields(f)->Value();
                EXPECT_TRUE(a.Type() == b.Type() && a == b) << f << " " << a.ToString().toStdString() << " " << b.ToString().toStdString();
            }
    }
    // A row added another way is not taken as converted.
    TFieldDefs one;
    one.Add(QStringLiteral("n"), ftInteger);
    TPacketContent added(one);
    added.converted = true;
    added.AddRow({Variant(1.0)});
    EXPECT_FALSE(added.converted);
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
    EXPECT_EQ(runTool({Folder(), QStringLiteral("acc")}, QStringLiteral("select cast(3000000000 as bigint) * 2 as w\n"), out, err), 0) << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("w\n6000000000\n"));
    EXPECT_EQ(runTool({Folder(), QStringLiteral("acc")}, QStringLiteral("select 10.0/4 as a, cast(12345678901.23 as decimal(18,2))/7 as b\n"), out, err), 0)
        << err.toStdString();
    EXPECT_EQ(out, QStringLiteral("a\tb\n2.500000\t1763668414.461428\n"));
    EXPECT_EQ(runTool({Folder(), QStringLiteral("acc")}, QStringLiteral("select 1\nselect * from nosuch\nselect 2\n"), out, err), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("line 2"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("nosuch")));
    EXPECT_EQ(runTool({Folder(), QStringLiteral("nosuchdb")}, QString(), out, err), 1);
    // an option is no program folder: its usage, in Chinese, and nothing made
    struct OptionCase {
        QStringList args;
        int code;
        bool usageOnStdout;
    };
    for (const OptionCase& c : {OptionCase{{QStringLiteral("--help")}, 0, true}, OptionCase{{QStringLiteral("--nosuch")}, 2, false},
                                OptionCase{{Folder(), QStringLiteral("-x")}, 2, false}}) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        EXPECT_EQ(runTool(c.args, QStringLiteral("select 1\n"), out, err), c.code);
        EXPECT_TRUE((c.usageOnStdout ? out : err).contains(QStringLiteral("用法：dpxsql"))) << out.toStdString() << err.toStdString();
        if (!c.usageOnStdout) { EXPECT_TRUE(out.isEmpty()) << out.toStdString(); }
        for (const QString& a : c.args)
            if (a.startsWith(u'-')) { EXPECT_FALSE(QFileInfo::exists(a)) << "made " << a.toStdString(); }
    }
}
