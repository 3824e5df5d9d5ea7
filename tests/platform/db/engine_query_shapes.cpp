// What a person types into the SQL tool and T-SQL answers or refuses: common table expressions,
// window functions, a SELECT without columns, dates cast outside datetime's range, the type of a
// CASE, UPPER and LOWER of every script. Both engines give T-SQL's answer or the same Chinese
// refusal; the tool prints the rows of whatever statement returns rows, and its Ctrl-C stops the
// statement on the server.
#include "engine_case_table.h"
#include "platform/db/tsql/QueryRefusals.h"
#include "platform/rtl/IniFile.h"
#include <QElapsedTimer>
#include <QFileInfo>
#include <libpq-fe.h>
#include <signal.h>

class EngineQueryShapes : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [amount] [numeric](18, 4) NULL, [n] [int] NULL,"
                           "[code] [varchar] (10) NULL)"),
            QStringLiteral("insert into lines (fid, amount, n, code) values (1, 35, 10, 'abc')"),
            QStringLiteral("insert into lines (fid, amount, n, code) values (2, 25, 7, 'X')"),
        };
    }
    // The tool's connection settings: this test's engine.
    void PointToolHere()
    {
        QDir().mkpath(Folder() + QStringLiteral("/log"));
        TIniFile(Folder() + QStringLiteral("/log/adolinksetting.ini"))
            .WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), ClientSource());
    }
};

TEST_F(EngineQueryShapes, CommonTableExpressionsAnswerOrAreRefused)
{
    ExpectAll({
        {QStringLiteral("with c as (select 1 as x) select x from c"), QStringLiteral("1")},
        {QStringLiteral("with c (x) as (select fid from lines), d as (select x from c where x > 1) select x * 10 from d"),
         QStringLiteral("20")},
        {QStringLiteral("WITH totals AS (SELECT sum(amount) AS t FROM lines) SELECT t FROM totals"), QStringLiteral("60")},
        // a common table expression that reads itself: T-SQL stops at its 100th level
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c) select n from c"),
         u'!' + tsql::RecursiveCteError(QStringLiteral("c"))},
        {QStringLiteral("with a as (select 1 as n), b as (select n from a union all select n + 1 from B where n < 3) select n from b"),
         u'!' + tsql::RecursiveCteError(QStringLiteral("b"))},
    });
}

TEST_F(EngineQueryShapes, QueriesTsqlRefusesAreRefusedWithItsReason)
{
    ExpectAll({
        {QStringLiteral("select row_number() over () from lines"), u'!' + tsql::WindowOrderError(QStringLiteral("ROW_NUMBER"))},
        {QStringLiteral("select fid, rank() over (partition by code) from lines"), u'!' + tsql::WindowOrderError(QStringLiteral("RANK"))},
        {QStringLiteral("select fid, row_number() over (order by fid desc) from lines order by fid"), QStringLiteral("1|2;2|1")},
        {QStringLiteral("select fid, sum(n) over () from lines order by fid"), QStringLiteral("1|17;2|17")},
        {QStringLiteral("select fid from lines where row_number() over (order by fid) > 1"), u'!' + tsql::WindowPlaceError()},
        {QStringLiteral("select fid from lines where (sum(n) over ()) > 1"), u'!' + tsql::WindowPlaceError()},
        {QStringLiteral("select fid from lines group by fid having sum(n) over () > 1"), u'!' + tsql::WindowPlaceError()},
        {QStringLiteral("select fid from (select fid, row_number() over (order by fid) as r from lines) x where r = 2"),
         QStringLiteral("2")},
        {QStringLiteral("select from lines"), u'!' + tsql::SyntaxError(QStringLiteral("from"))},
        {QStringLiteral("select distinct from lines where fid = 1"), u'!' + tsql::SyntaxError(QStringLiteral("from"))},
        {QStringLiteral("select cast('1752-12-31' as datetime)"), u'!' + tsql::DateCastRangeError(QStringLiteral("1752-12-31"), false)},
        {QStringLiteral("select cast('17000101' as datetime)"), u'!' + tsql::DateCastRangeError(QStringLiteral("17000101"), false)},
        {QStringLiteral("select cast('1899-12-31' as smalldatetime)"),
         u'!' + tsql::DateCastRangeError(QStringLiteral("1899-12-31"), true)},
        {QStringLiteral("select 1 where cast('1753-01-01' as datetime) < getdate()"), QStringLiteral("1")},
        {QStringLiteral("select sum(code) from lines"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select l.fid, sum(l.code) from lines l group by l.fid"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum(n), sum(amount) from lines"), QStringLiteral("17|60")},
        // a column beside GROUP BY that is not grouped
        {QStringLiteral("select code, sum(n) from lines group by fid"), u'!' + tsql::GroupByError(QStringLiteral("lines.code"))},
        {QStringLiteral("select code, n from lines group by code"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select l.fid, l.code, count(*) from lines l group by l.fid, l.code order by l.fid"),
         QStringLiteral("1|abc|1;2|X|1")},
        {QStringLiteral("select case when fid = 1 then 'a' else 'b' end k, count(*) from lines group by fid order by fid"),
         QStringLiteral("a|1;b|1")},
    });
}

// A CASE takes the type of highest precedence among its values; UPPER and LOWER map every script
// and width.
TEST_F(EngineQueryShapes, CaseTypesAndLettersAsTsql)
{
    ExpectAll({
        {QStringLiteral("select case when 1=1 then 7 else 2.5 end / 2"), QStringLiteral("3.5")},
        {QStringLiteral("select case when fid = 1 then n else 2.5 end / 4 from lines where fid = 1"), QStringLiteral("2.5")},
        {QStringLiteral("select case when fid = 1 then n else -0.5 end / 4 from lines where fid = 1"), QStringLiteral("2.5")},
        {QStringLiteral("select case when fid = 1 then n else 0 end / 4 from lines where fid = 1"), QStringLiteral("2")},
        {QStringLiteral("select lower(N'ÄBC'), upper(N'ａｂｃ'), upper(N'straße'), lower(N'ΣΑΣ')"),
         QStringLiteral("äbc|ＡＢＣ|STRAßE|σασ")},
        {QStringLiteral("select fid from lines where upper(code) = N'ＡＢＣ'"), QStringLiteral("1")},
        // texts among numbers: T-SQL converts the text when it is the value
        {QStringLiteral("select case when 1=1 then 'x' else 1 end"),
         Refused(QStringLiteral("CASE 的值中既有文字又有数字（T-SQL 取数字的类型，把文字转换为数字）"))},
        {QStringLiteral("select case when fid = 9 then 'x' else 1 end from lines where fid = 1"),
         Refused(QStringLiteral("CASE 的值中既有文字又有数字（T-SQL 取数字的类型，把文字转换为数字）"))},
        {QStringLiteral("select coalesce(1, 'x')"), Refused(QStringLiteral("COALESCE 的值中既有文字又有数字（T-SQL 取数字的类型，把文字转换为数字）"))},
        {QStringLiteral("select case when 1=1 then '12' else 1 end + 1"), QStringLiteral("13")},
        {QStringLiteral("select case when 1=1 then 'a' else 'b' end, coalesce(null, 'y')"), QStringLiteral("a|y")},
    });
}

// The tool prints the rows of every statement that returns rows, whatever its first word.
TEST_F(EngineQueryShapes, ToolPrintsEveryResult)
{
    PointToolHere();
    engine.reset();
    struct ToolCase {
        const char* input;
        int exitCode;
        const char* out;
    };
    const ToolCase cases[] = {
        {"with c as (select 1 as x) select x from c\n", 0, "x\n1\n"},
        {"insert into lines (fid, n) values (3, 1)\nselect count(*) as n from lines\n", 0, "n\n3\n"},
        {"delete from lines where fid = 3\n", 0, ""},
        {"with c as (select 1 as n union all select n + 1 from c) select n from c\n", 1, ""},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.input);
        QString out, err;
        EXPECT_EQ(RunDpxsql({Folder(), QStringLiteral("acc")}, QString::fromUtf8(c.input), out, err), c.exitCode) << err.toStdString();
        EXPECT_EQ(out.toStdString(), c.out);
    }
}

namespace {

// Whether the test server shows a statement of the database db running that holds marker.
bool ShownActive(PGconn* admin, const QString& db, const QString& marker)
{
    const QByteArray sql = QStringLiteral("select count(*) from pg_stat_activity where datname = '%1' and state = 'active' "
                                          "and position('%2' in query) > 0 and pid <> pg_backend_pid()")
                               .arg(db, marker)
                               .toUtf8();
    PGresult* r = PQexec(admin, sql.constData());
    const bool shown = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) != "0";
    PQclear(r);
    return shown;
}

} // namespace

// Ctrl-C in the tool cancels its statement on the server before the tool ends: the server no
// longer runs it.
TEST_F(EngineQueryShapes, ToolCtrlCStopsTheStatementOnTheServer)
{
    if (!pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's statements end with the tool's process";
    // Rows enough that a join of them with themselves three times runs for hours.
    Run(QStringLiteral("create table big (v int)"));
    Run(QStringLiteral("insert into big (v) values (1)"));
    for (int k = 0; k < 3; ++k) Run(QStringLiteral("insert into big (v) select a.v from big a, big b, (select 1 as w union all select 2) c"));
    PointToolHere();
    engine.reset();
    const QString marker = QStringLiteral("ctrlc_marker_%1").arg(QCoreApplication::applicationPid());
    QProcess tool;
    tool.start(QStringLiteral(DPX_BIN_DIR "/dpxsql"), {Folder(), QStringLiteral("acc")});
    ASSERT_TRUE(tool.waitForStarted());
    tool.write(QStringLiteral("select count(*) as %1 from big a, big b, big c, big d\n").arg(marker).toUtf8());
    // The input stays open: the tool waits in its statement, not at the end of its input.
    PGconn* admin = PQconnectdb(pgtest::MaintenanceInfo().constData());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK);
    const QString db = m_prefix + QStringLiteral("acc");
    const auto waitFor = [&](bool active) {
        QElapsedTimer limit;
        limit.start();
        while (ShownActive(admin, db, marker) != active) {
            if (limit.elapsed() > 120000) return false;
            tool.waitForFinished(50);
        }
        return true;
    };
    const bool started = waitFor(true);
    EXPECT_TRUE(started) << "the statement never showed on the server";
    ::kill(pid_t(tool.processId()), SIGINT);
    EXPECT_TRUE(waitFor(false)) << "the statement runs on after Ctrl-C";
    EXPECT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 130) << tool.readAllStandardError().toStdString();
    PQfinish(admin);
}
