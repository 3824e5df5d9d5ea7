// What a person types into the SQL tool and T-SQL answers or refuses: common table expressions,
// window functions, a SELECT without columns, dates cast outside datetime's range, the type of a
// CASE, UPPER and LOWER of every script. Both engines give T-SQL's answer or the same Chinese
// refusal; the tool prints the rows of whatever statement returns rows, and its Ctrl-C stops the
// statement on the server.
#include "engine_case_table.h"
#include "platform/db/tsql/ColumnRefusals.h"
#include "platform/db/tsql/QueryRefusals.h"
#include "platform/db/tsql/SelectInto.h"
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
            QStringLiteral("CREATE TABLE [dbo].[codes] ([c] [varchar] (10) NULL)"),
            QStringLiteral("insert into codes (c) values ('B2 ')"),
            QStringLiteral("CREATE TABLE [dbo].[vals] ([v] [int] NULL)"),
            QStringLiteral("insert into vals (v) select 5 union all select 7 union all select null"),
            QStringLiteral("CREATE TABLE [dbo].[keyed] ([id] [int] NOT NULL PRIMARY KEY, [v] [int] NULL, [w] [varchar] (10) NULL)"),
            QStringLiteral("insert into keyed (id, v, w) select 1, 5, 'a' union all select 2, 7, 'b'"),
            QStringLiteral("CREATE TABLE [dbo].[stamps] ([d] [datetime] NULL, [e] [datetime] NULL)"),
            QStringLiteral("insert into stamps (d, e) values ('20240311 06:00', '20240301')"),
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
    });
}

// A common table expression that reads itself answers level by level; T-SQL ends it past its
// 100th level, or past the level OPTION (MAXRECURSION n) names (0: no limit).
TEST_F(EngineQueryShapes, RecursiveCommonTableExpressionsStopAtTheirLimit)
{
    const QString past100 = u'!' + tsql::RecursionLimitError(100);
    ExpectAll({
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 5) select n from c order by n"),
         QStringLiteral("1;2;3;4;5")},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c) select n from c"), past100},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 101) select count(*), max(n) from c"),
         QStringLiteral("101|101")},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 102) select count(*) from c"), past100},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 6) select count(*) from c option (maxrecursion 5)"),
         QStringLiteral("6")},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 7) select count(*) from c option (maxrecursion 5)"),
         u'!' + tsql::RecursionLimitError(5)},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 500) select count(*) from c OPTION (MAXRECURSION 0)"),
         QStringLiteral("500")},
        // its columns as written, by its name or an alias, beside tables and other expressions
        {QStringLiteral("with c (x) as (select fid from lines union all select x + 10 from c where x < 20) select x from c order by x"),
         QStringLiteral("1;2;11;12;21;22")},
        {QStringLiteral("with c as (select 1 as n, 'a' as k union all select c.n + 1, k from c where c.n < 3) select * from c order by n"),
         QStringLiteral("1|a;2|a;3|a")},
        {QStringLiteral("with t as (select 1 as n union all select x.n + 1 from t as x where x.n < 3) select sum(n) from t"),
         QStringLiteral("6")},
        {QStringLiteral("with a as (select 1 as n), b as (select n from a union all select n + 1 from B where n < 3) select n from b order by n"),
         QStringLiteral("1;2;3")},
        {QStringLiteral("with c as (select fid, n from lines where fid = 1 union all select l.fid, l.n from c join lines l on l.fid = c.fid + 1) "
                        "select fid, n from c order by fid"),
         QStringLiteral("1|10;2|7")},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c where n < 3) select a.n, b.n from c a join c b on b.n = a.n + 1 order by a.n"),
         QStringLiteral("1|2;2|3")},
        // what T-SQL refuses
        {QStringLiteral("with c as (select 1 as n union select n + 1 from c where n < 3) select n from c"),
         u'!' + tsql::RecursiveCteError(QStringLiteral("c"))},
        {QStringLiteral("with c as (select n + 1 as n from c where n < 3 union all select 1) select n from c"),
         u'!' + tsql::RecursiveCteError(QStringLiteral("c"))},
        {QStringLiteral("with c as (select 1 union all select 1 from c) select 1 from c"), u'!' + tsql::CteColumnNameError(QStringLiteral("c"), 1)},
        {QStringLiteral("select fid from lines where fid = 1 option (maxrecursion 3)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines option (hash join)"), Refused(QStringLiteral("查询提示 option (hash join)"))},
        {QStringLiteral("with c as (select 1 as n union all select n + 1 from c) select n from c option (maxrecursion 40000)"),
         Refused(QStringLiteral("MAXRECURSION 40000（它的值在 0 到 32767 之间）"))},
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
        // ... of a date, also one computed by + or -
        {QStringLiteral("select sum(d) from stamps"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum(d - e) from stamps"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum((s.d + 1)) from stamps s"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum(e - 1 + 2) over () from stamps"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum(getdate() - 1)"), u'!' + tsql::SumOfTextError()},
        {QStringLiteral("select sum(n + 1), sum(datediff(day, e, d)), sum(datediff(hour, e - 1, d + 1)) from lines, stamps"),
         QStringLiteral("19|20|588")},
        // a column beside GROUP BY that is not grouped
        {QStringLiteral("select code, sum(n) from lines group by fid"), u'!' + tsql::GroupByError(QStringLiteral("lines.code"))},
        {QStringLiteral("select code, n from lines group by code"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select l.fid, l.code, count(*) from lines l group by l.fid, l.code order by l.fid"),
         QStringLiteral("1|abc|1;2|X|1")},
        {QStringLiteral("select case when fid = 1 then 'a' else 'b' end k, count(*) from lines group by fid order by fid"),
         QStringLiteral("a|1;b|1")},
        // * and t.* beside GROUP BY or an aggregate: its first column that is not grouped
        {QStringLiteral("select * from lines group by fid"), u'!' + tsql::GroupByError(QStringLiteral("lines.amount"))},
        {QStringLiteral("select lines.* from lines group by fid, amount"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select l.* from lines l where fid = 9 group by l.fid"), u'!' + tsql::GroupByError(QStringLiteral("l.amount"))},
        {QStringLiteral("select *, count(*) from lines"), u'!' + tsql::GroupByError(QStringLiteral("lines.fid"))},
        {QStringLiteral("select * from lines group by fid, amount, n, code order by fid"), QStringLiteral("1|35|10|abc;2|25|7|X")},
        {QStringLiteral("select count(*) from lines group by fid"), QStringLiteral("1;1")},
        {QStringLiteral("select * from (select fid from lines group by fid) x order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select * from lines where n in (select max(n) from lines)"), QStringLiteral("1|35|10|abc")},
        // GROUP BY of an alias of the list that is no column: an invalid column name; a column of
        // the alias's name is the column
        {QStringLiteral("select fid as z from lines group by z"), u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select fid z, count(*) from lines where fid = 9 group by fid, z"), u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select n as fid from lines group by fid"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select fid as fid, l.n n, count(*) from lines l group by fid, n order by fid"), QStringLiteral("1|10|1;2|7|1")},
        {QStringLiteral("select fid + 1 as k from lines group by fid + 1 order by k"), QStringLiteral("2;3")},
        {QStringLiteral("select x.fid as z from (select fid from lines) x group by z"), u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("with c as (select fid from lines) select fid as z from c group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select x.fid as k from (select fid from lines) x group by fid order by k"), QStringLiteral("1;2")},
        {QStringLiteral("select l.fid as z, count(*) from lines l join vals v on v.v in (select n from lines) group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select l.fid as k, count(*) from lines l join codes c on upper(c.c) <> l.code group by l.fid order by k"),
         QStringLiteral("1|1;2|1")},
        {QStringLiteral("select x.n as z from (select * from lines) x group by z"), u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("with c as (select l.* from lines l join vals v on v.v = l.n) select fid as z from c group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select x.fid as k, count(*) from (select * from lines) x group by fid order by k"), QStringLiteral("1|1;2|1")},
        // ... also beside a derived table or common table expression that lists * of another, or joins in brackets
        {QStringLiteral("select x.n as z from (select * from (select * from lines) y) x group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("with c as (select y.* from (select fid from lines) y) select fid as z from c group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("with a as (select * from lines), b as (select * from a) select fid z from b group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select l.fid as z, count(*) from (lines l join vals v on v.v = l.n) group by z"),
         u'!' + tsql::UnknownColumnError(QStringLiteral("z"))},
        {QStringLiteral("select x.fid as n, count(*) from (select * from (select * from lines) y) x group by n"),
         u'!' + tsql::GroupByError(QStringLiteral("x.fid"))},
        {QStringLiteral("select x.fid as k, count(*) from (select * from (select * from lines) y) x group by fid order by k"),
         QStringLiteral("1|1;2|1")},
        {QStringLiteral("select l.fid as k, count(*) from (lines l left join (vals v join codes c on 1 = 1) on v.v = l.n) group by l.fid order by k"),
         QStringLiteral("1|1;2|1")},
        // a column that is not grouped, read in HAVING or ORDER BY only
        {QStringLiteral("select fid from lines group by fid order by n"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select fid from lines group by fid having n > 1"), u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select l.fid from lines l group by l.fid order by l.n desc"), u'!' + tsql::GroupByError(QStringLiteral("l.n"))},
        {QStringLiteral("select fid from lines group by fid having count(*) > 0 order by count(*), fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid as k, max(n) as n from lines group by fid order by n, k"), QStringLiteral("2|7;1|10")},
        // a GROUP BY of a table's primary key groups by no other column of it
        {QStringLiteral("select v from keyed group by id"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select * from keyed group by id"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select id, v * 2 from keyed group by id"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select id from keyed group by id having max(v) > 5 or w = 'b'"), u'!' + tsql::GroupByError(QStringLiteral("keyed.w"))},
        {QStringLiteral("select id from keyed group by id order by v"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select k.v, count(*) from keyed k join lines l on l.fid = k.id group by k.id"),
         u'!' + tsql::GroupByError(QStringLiteral("k.v"))},
        {QStringLiteral("select x.id from (select id, v from keyed group by id) x"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("create view keyedv as select id, w from keyed group by id"), u'!' + tsql::GroupByError(QStringLiteral("keyed.w"))},
        {QStringLiteral("select id, v from keyed group by id, v order by id"), QStringLiteral("1|5;2|7")},
        {QStringLiteral("select id, max(v) as v from keyed group by id order by v desc"), QStringLiteral("2|7;1|5")},
        {QStringLiteral("select k.id, count(*) from keyed k join lines l on l.fid = k.id group by k.id order by k.id"),
         QStringLiteral("1|1;2|1")},
        {QStringLiteral("select * from keyed group by id, v, w order by id"), QStringLiteral("1|5|a;2|7|b")},
        // ... nor one read only by a subquery of the list, HAVING or ORDER BY, or by HAVING or ORDER BY
        {QStringLiteral("select (select max(n) from lines l where l.fid = k.v) from keyed k group by id"),
         u'!' + tsql::GroupByError(QStringLiteral("k.v"))},
        {QStringLiteral("select id, (select max(n) from lines where fid = v) from keyed group by id"),
         u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select count(*) from keyed group by id having (select count(*) from lines where fid = keyed.v) > 0"),
         u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select id from keyed group by id order by (select max(n) from lines where exists (select 1 from vals where vals.v = w))"),
         u'!' + tsql::GroupByError(QStringLiteral("keyed.w"))},
        {QStringLiteral("select (select max(v) from vals where vals.v = lines.n) from lines group by fid"),
         u'!' + tsql::GroupByError(QStringLiteral("lines.n"))},
        {QStringLiteral("select fid, count(*) from lines group by fid having exists (select 1 from codes where c = code)"),
         u'!' + tsql::GroupByError(QStringLiteral("lines.code"))},
        {QStringLiteral("select (select max(v) from vals where vals.v = l.n) from lines l group by l.fid + 1, l.code"),
         u'!' + tsql::GroupByError(QStringLiteral("l.n"))},
        {QStringLiteral("select l.fid + 1, (select count(*) from vals where vals.v = l.n) from lines l group by l.fid + 1, l.n order by l.n"),
         QStringLiteral("3|1;2|0")},
        {QStringLiteral("select count(*) from keyed group by id having v > 1"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select count(*) from keyed group by id order by v"), u'!' + tsql::GroupByError(QStringLiteral("keyed.v"))},
        {QStringLiteral("select id, (select max(n) from lines where fid = id), (select count(*) from lines l where l.n > 5) from keyed "
                        "group by id order by id"),
         QStringLiteral("1|10|2;2|7|2")},
        {QStringLiteral("select id, (select max(v) from vals) from keyed k group by id having (select count(*) from vals v where v.v = k.id) = 0 "
                        "order by (select min(x.v) from (select v from vals) x), id"),
         QStringLiteral("1|7;2|7")},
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
        // texts among numbers: the whole takes the number's type; T-SQL converts a text only
        // where it is the value
        {QStringLiteral("select case when 1=1 then 'x' else 1 end"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select case when fid = 9 then 'x' else 1 end from lines where fid = 1"), QStringLiteral("1")},
        {QStringLiteral("select fid, case when fid = 2 then 'x' else 1 end from lines order by fid"),
         Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select coalesce(1, 'x')"), QStringLiteral("1")},
        {QStringLiteral("select coalesce(null, 'x', 1)"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select case when 1=1 then '12' else 1 end + 1"), QStringLiteral("13")},
        {QStringLiteral("select case when 1=1 then '12.5' else 1 end"), Raised(tsql::ConversionError(QStringLiteral("12.5")))},
        {QStringLiteral("select case when 1=1 then '12.5' else 10.00 end * 2"), QStringLiteral("25")},
        {QStringLiteral("select case when 1=1 then '12.5' else 1.0 end"), Raised(tsql::OverflowError())},   // a decimal(2,1)
        {QStringLiteral("select case when 1=1 then '7' else 2.5 end / 2, coalesce(null, ' 7 ', 2) / 2"), QStringLiteral("3.5|3")},
        {QStringLiteral("select case fid when 1 then 'x' when 2 then '2' else cast(3 as int) end from lines where fid = 2"),
         QStringLiteral("2")},
        {QStringLiteral("select case when fid = 1 then code else 'x' end from lines order by fid"), QStringLiteral("abc;x")},
        {QStringLiteral("select case when fid = 1 then 'x' when fid = 2 then 1 else n * 1.5 end from lines"),
         Refused(QStringLiteral("CASE 的值中既有文字又有数字，且有类型不明的值（T-SQL 取类型优先的值的类型，把文字转换为它）"))},
        {QStringLiteral("select case when 1=1 then 'a' else 'b' end, coalesce(null, 'y')"), QStringLiteral("a|y")},
    });
}

// ROUND gives a decimal its own type back: a rounded value the type cannot hold is T-SQL's
// arithmetic overflow (99.5 is a decimal(3,1), 0.5 a decimal(1,1)).
TEST_F(EngineQueryShapes, RoundKeepsTheTypeOfItsValue)
{
    const QString overflow = Raised(tsql::OverflowError());
    ExpectAll({
        {QStringLiteral("select round(cast(99.5 as decimal(3,1)), 0)"), overflow},
        {QStringLiteral("select round(999.5, 0)"), overflow},
        {QStringLiteral("select round(9.9, 0)"), overflow},
        {QStringLiteral("select round(-0.5, 0)"), overflow},
        {QStringLiteral("select round(748.58, -3)"), overflow},
        {QStringLiteral("select fid from lines where round(99.5, 0) > fid"), overflow},
        {QStringLiteral("select round(99.4, 0), round(1234.5, -2), round(-99.45, 1), round(748.58, -4)"), QStringLiteral("99|1200|-99.5|0")},
        {QStringLiteral("select round(cast(99.5 as decimal(4,1)), 0), round(cast(2.5 as numeric(5,2)), 0) / 2"), QStringLiteral("100|1.5")},
        {QStringLiteral("select round(amount, 0), round(n, -1), round(5, -1) from lines where fid = 1"), QStringLiteral("35|10|10")},
    });
}

// A division of decimals whose types the statement shows has T-SQL's scale, max(6, s1 + p2 + 1)
// decimals, its quotient cut there (an integer literal is a decimal of its own digits).
TEST_F(EngineQueryShapes, DecimalDivisionsHaveTsqlScale)
{
    ExpectAll({
        {QStringLiteral("select 1.0/3*3, 1.0/3, 2/3.0, -1.0 / 3"), QStringLiteral("0.999999|0.333333|0.666666|-0.333333")},
        {QStringLiteral("select 1 / 3.0 * 3, 1.0 / 3 / 3, 0.3 / 0.1, 10 / 4, 10 / 4.0"), QStringLiteral("0.999999|0.111111|3|2|2.5")},
        {QStringLiteral("select cast(10 as decimal(5,2)) / 4, cast(2 as decimal(10,0)) / cast(3 as int) * 3, 100.0 / cast(7 as numeric(3,0))"),
         QStringLiteral("2.5|1.99999999998|14.285714")},
        {QStringLiteral("select fid from lines where 1.0 / 3 * 3 < 1 and fid = 1"), QStringLiteral("1")},
        // shown, as every computed decimal, to 15 significant digits (1763668414.461428 in T-SQL)
        {QStringLiteral("select cast(12345678901.23 as decimal(18,2))/7"), QStringLiteral("1763668414.46143")},
        {QStringLiteral("select 1.0 / 0"), Raised(tsql::ZeroDivideError())},
        // a column's division as before
        {QStringLiteral("select amount / 4, n / 4, n / 4.0 from lines where fid = 1"), QStringLiteral("8.75|2|2.5")},
        // NULLIF has its first value's type, a CASE or COALESCE with a text its other values'; a
        // column of one table of several has its own type
        {QStringLiteral("select nullif(n, 0) / 3.0, case when fid = 1 then 'x' else amount end / 3, coalesce(amount, '0') / 7 "
                        "from lines where fid = 2"),
         QStringLiteral("2.333333|8.333333|3.571428")},
        {QStringLiteral("select amount / 3, l.amount / 7 from lines l, codes where fid = 2"), QStringLiteral("8.333333|3.571428")},
    });
}

// What answered on one engine and not on the other, or answered otherwise than T-SQL: the
// same answer on both, or the refusal of the engine that cannot give it.
TEST_F(EngineQueryShapes, BothEnginesAnswerAlikeOrSayWhy)
{
    const bool server = pgtest::OnServer();
    const auto subtotals = [&](const char* word, const char* rows) {
        return server ? QString::fromUtf8(rows) : Refused(QStringLiteral("GROUP BY 的 %1（小计行，嵌入式数据库不能照样分组）").arg(QLatin1String(word)));
    };
    ExpectAll({
        {QStringLiteral("select charindex('b', 'abc')"), Refused(QStringLiteral("CHARINDEX()"))},
        {QStringLiteral("select patindex('%b%', code) from lines"), Refused(QStringLiteral("PATINDEX()"))},
        {QStringLiteral("select stuff('abc', 2, 1, 'x')"), Refused(QStringLiteral("STUFF()"))},
        {QStringLiteral("select eomonth(getdate())"), Refused(QStringLiteral("EOMONTH()"))},
        {QStringLiteral("select code, sum(n) from lines group by rollup(code) order by sum(n)"), subtotals("ROLLUP", "X|7;abc|10;NULL|17")},
        {QStringLiteral("select code, sum(n) from lines group by code with rollup order by sum(n)"), subtotals("ROLLUP", "X|7;abc|10;NULL|17")},
        {QStringLiteral("select count(*) from (select fid, code from lines group by fid, code with cube) x"), subtotals("CUBE", "7")},
        {QStringLiteral("select code, sum(n) from lines group by grouping sets ((code), ()) order by sum(n)"),
         subtotals("GROUPING", "X|7;abc|10;NULL|17")},
        // a column beside a primary key grouped with subtotals, not grouped itself: refused (the
        // embedded engine groups no subtotals)
        {QStringLiteral("select w, count(*) from keyed group by id, rollup(v)"),
         server ? Raised(tsql::GroupByError(QStringLiteral("keyed.w"))) : subtotals("ROLLUP", "")},
        {QStringLiteral("select w from keyed group by id, v with cube"),
         server ? Raised(tsql::GroupByError(QStringLiteral("keyed.w"))) : subtotals("CUBE", "")},
        {QStringLiteral("select id, v from keyed k group by grouping sets ((k.id), (w))"),
         server ? Raised(tsql::GroupByError(QStringLiteral("k.v"))) : subtotals("GROUPING", "")},
        {QStringLiteral("select id, v, count(*) from keyed group by id, rollup(v) order by id, v"),
         subtotals("ROLLUP", "1|NULL|1;1|5|1;2|NULL|1;2|7|1")},
        // + of two texts keeps their trailing blanks, and is compared without them
        {QStringLiteral("select count(*) from codes where c + c = 'B2 B2'"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from codes where 'b2 b2' = c + c and c + c + c <> 'x'"), QStringLiteral("1")},
        {QStringLiteral("select c + c + '|' from codes"), QStringLiteral("B2 B2 |")},
    });
    // a CASE or COALESCE of a text column and a number, computed too, converts the text where it is taken
    ExpectAll({
        {QStringLiteral("select case when fid = 1 then code else n end from lines"), Raised(tsql::ConversionError(QStringLiteral("abc")))},
        {QStringLiteral("select case when fid = 1 then n else code end from lines order by fid"), Raised(tsql::ConversionError(QStringLiteral("X")))},
        {QStringLiteral("select coalesce(code, 0) from lines"), Raised(tsql::ConversionError(QStringLiteral("abc")))},
        {QStringLiteral("select case when fid = 1 then code else n * 2 end from lines"), Raised(tsql::ConversionError(QStringLiteral("abc")))},
    });
}

// A comparison with ALL, ANY or SOME of a subquery answers as T-SQL's: ALL of no values is
// true, ANY of none false, a NULL among the values makes a comparison no value decides unknown.
// GROUP BY () makes the whole query one group where it reads rows (none where it reads none);
// HAVING without GROUP BY makes it one group whether or not it reads rows.
TEST_F(EngineQueryShapes, QuantifiedComparisonsAndWholeGroups)
{
    ExpectAll({
        {QStringLiteral("select fid from lines where n > all (select v from vals where v is not null)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where n > all (select v from vals)"), QString()},
        {QStringLiteral("select fid from lines where not (n > all (select v from vals))"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from lines where n > all (select v from vals where v > 100)"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from lines where n > any (select v from vals where v > 100)"), QStringLiteral("0")},
        {QStringLiteral("select fid from lines where n >= any (select v from vals) order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where n < some (select v from vals)"), QString()},
        {QStringLiteral("select fid from lines where not (n < some (select v from vals))"), QString()},
        {QStringLiteral("select fid from lines where n = any (select v from vals)"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where n <> all (select v from vals where v is not null)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where n = all (select v + 0 from vals where v = 7)"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where n = all (select v from vals where v is not null)"), QString()},
        {QStringLiteral("select fid from lines where n <> any (select v from vals where v is not null) order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where code = all (select 'ABC ' union all select 'abc')"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from lines having sum(n) > all (select v from vals where v is not null)"), QStringLiteral("2")},
        {QStringLiteral("select case when 8 > all (select v from vals where v is not null) then 'y' else 'n' end"), QStringLiteral("y")},
        {QStringLiteral("select fid from lines l where l.n > all (select x.n from lines x where x.fid <> l.fid)"), QStringLiteral("1")},
        // a * of a one-column table or derived table; values bound apart (ExpectAll binds them too)
        {QStringLiteral("select fid from lines where n > all (select * from vals where v < 100)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where n > all (select * from vals)"), QString()},
        {QStringLiteral("select fid from lines where n > all (select * from (select v from vals where v is not null) x)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where n = any (select * from vals)"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where n < some (select x.* from vals x where v > 100)"), QString()},
        {QStringLiteral("select fid from lines where 8 <> all (select * from vals where v > 6)"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where code >= all (select * from codes)"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where n > all (select top 1 * from vals order by v desc)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where 7 = all (select v from vals where v > 6) and n + 3 >= any (select v + 3 from vals)"),
         QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where n > all (select * from lines)"), Raised(tsql::SubqueryColumnsError())},
        // the whole query one group
        {QStringLiteral("select count(*), sum(n) from lines group by ()"), QStringLiteral("2|17")},
        {QStringLiteral("select count(*) from lines where fid = 9 group by ()"), QString()},
        {QStringLiteral("select code from lines group by ()"), Raised(tsql::GroupByError(QStringLiteral("lines.code")))},
        {QStringLiteral("select 1 from lines group by ()"), QStringLiteral("1")},
        {QStringLiteral("select code, count(*) from lines group by code, () order by code"), QStringLiteral("abc|1;X|1")},
        {QStringLiteral("select 1 from lines where fid = 9 having 1 = 1"), QStringLiteral("1")},
        {QStringLiteral("select 'x' as k, 2 from lines where fid = 9 having count(*) = 0"), QStringLiteral("x|2")},
        {QStringLiteral("select 1 from lines where fid = 9 having 1 = 0"), QString()},
        {QStringLiteral("select 1 from lines having count(*) = 2"), QStringLiteral("1")},
    });
}

// SELECT … INTO makes a table of the query's columns, as the program's CREATE TABLE makes one
// (a text column compares as the text columns do), refused where the name is taken or a column
// has no name.
TEST_F(EngineQueryShapes, SelectIntoMakesATable)
{
    ExpectAll({
        {QStringLiteral("select fid, code, amount, n * 2 as d into copies from lines where fid = 1"), QString()},
        {QStringLiteral("select fid, code, amount, d from copies"), QStringLiteral("1|abc|35|20")},
        {QStringLiteral("select count(*) from copies where code = 'ABC ' and d / 3 = 6"), QStringLiteral("1")},
        {QStringLiteral("select fid, n * 2 into doubled from lines"), Raised(tsql::SelectIntoNameError(2))},
        {QStringLiteral("select * into empty from lines where 1 = 0"), QString()},
        {QStringLiteral("select count(*) from empty"), QStringLiteral("0")},
        {QStringLiteral("insert into empty (fid, amount, n, code) values (3, 1.5, 2, 'q')"), QString()},
        {QStringLiteral("select amount, code from empty"), QStringLiteral("1.5|q")},
    });
    // a computed column typed by its form on the embedded engine: a text literal by its length,
    // a number literal, NULL an int, a CAST (the server gives them its own types, docs/dpxsql.md)
    if (!pgtest::OnServer())
        ExpectAll({
            {QStringLiteral("select fid, 'abc' as t, N'xy' as u, 1 as i, 1.5 as p, cast(n as decimal(5,2)) as c, getdate() as g, "
                            "null as z into typed from lines where fid = 9"),
             QString()},
            {QStringLiteral("insert into typed (fid, t, u, i, p, c, z) values (1, 'abcd', 'xyz', 2.7, 12.34, 1.005, 3)"),
             Raised(tsql::LengthError(QStringLiteral("t")))},
            {QStringLiteral("insert into typed (fid, t, u, i, p, c, z) values (1, 'ab', 'x', 2.7, 1.25, 1.005, 3)"), QString()},
            {QStringLiteral("select t, u, i, p, c, z / 2, i / 2 from typed"), QStringLiteral("ab|x|2|1.3|1.01|1|1")},
            {QStringLiteral("insert into typed (fid, p) values (2, 12.5)"), Raised(tsql::OverflowError())},
        });
    // an integer or decimal computed of columns: T-SQL's type of it (an int times an int an int, a
    // numeric(18,4) times an int a numeric(29,4)), an empty result too
    if (!pgtest::OnServer())
        ExpectAll({
            {QStringLiteral("select fid, n * 2 as d, amount * n as m, amount / 3 as q, sum(amount) as s into computed from lines where 1 = 0 "
                            "group by fid, n, amount"),
             QString()},
            {QStringLiteral("insert into computed (fid, d, m, q, s) values (1, 2.7, 1.23456, 1.23456789, 2.25)"), QString()},
            {QStringLiteral("select d, m, q, s, d / 2 from computed"), QStringLiteral("2|1.2346|1.234568|2.25|1")},
        });
    // a name taken: refused as CREATE TABLE of it is (the server in its own words, as there)
    const QString taken = Refusal(QStringLiteral("select fid into copies from lines"));
    if (!pgtest::OnServer()) {
        EXPECT_EQ(taken, tsql::NameTakenError(QStringLiteral("copies")));
    }
    EXPECT_TRUE(taken.contains(QStringLiteral("copies"))) << taken.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from copies")), QStringList{QStringLiteral("1")});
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
        // a computed decimal at T-SQL's scale: a SUM of a decimal(p,s) a decimal(38,s), + - * of
        // decimals, a division inside another value, a UNION's column the type of its lists'
        {"select sum(amount) as s, sum(amount) * 2 as d, 10.0/4 + 1 as q, 1.50 as l, sum(n) as i, sum(n) * 1.5 as f from lines\n"
         "select -amount as m, amount - n as r, amount + 1.5 as p, case when fid = 1 then amount else 2.5 end as c from lines where fid = 1\n"
         "select 1.5 as u union all select 2.25 order by 1\n"
         "select x.t * 2 as y, x.t - 0.5 as z, x.t from (select sum(amount) as t from lines) x\n",
         0,
         "s\td\tq\tl\ti\tf\n60.0000\t120.0000\t3.500000\t1.50\t17\t25.5\n"
         "m\tr\tp\tc\n-35.0000\t25.0000\t36.5000\t35.0000\n"
         "u\n1.50\n2.25\n"
         "y\tz\tt\n120.0000\t59.5000\t60.0000\n"},
        // MAX, MIN, ROUND, ABS, POWER and a subquery keep a decimal's scale, FLOOR has no
        // decimals; a common table expression's or a view's computed column shown alone has the
        // type of what it computes
        {"select max(amount) as a, max(amount) + 1 as b, min(amount) as c, (select max(amount) from lines) as s from lines\n"
         "select power(amount, 1) as d, round(amount, 1) as e, floor(amount) as f, abs(amount) as g from lines where fid = 1\n"
         "with c as (select sum(amount) as t from lines) select t from c\n"
         "with c (t, m) as (select sum(amount), max(amount) + 1 from lines) select t, m from c\n"
         "create view vtops as select (select max(amount) from lines) as hi, amount * 2 as d, fid from lines\n"
         "select hi, d from vtops where fid = 1\n",
         0,
         "a\tb\tc\ts\n35.0000\t36.0000\t25.0000\t35.0000\n"
         "d\te\tf\tg\n35.0000\t35.0000\t35\t35.0000\n"
         "t\n60.0000\n"
         "t\tm\n60.0000\t36.0000\n"
         "hi\td\n35.0000\t70.0000\n"},
        // T-SQL's scale where its type would pass 38 digits (a decimal(38,4) times another has 6
        // decimals), and of a CASE the most decimals among all its values, taken or not
        {"select sum(amount) * sum(amount) as p, case when fid = 1 then amount else 1.123456 end as c, "
         "coalesce(amount, cast(0 as decimal(10,5))) as k from lines where fid = 1 group by fid, amount\n",
         0, "p\tc\tk\n1225.000000\t35.000000\t35.00000\n"},
        // a division of decimals inside another value keeps its scale on the server too, in
        // every row (its 0 and a value without a last digit too)
        {"select amount / 3 * 3 as a, round(amount / 3, 2) as r, case when fid = 1 then 0 else amount / 2 end as c, "
         "abs(amount / 7) as b from lines order by fid\n",
         0, "a\tr\tc\tb\n34.999998\t11.670000\t0.000000\t5.000000\n24.999999\t8.330000\t12.500000\t3.571428\n"},
        // a SUM of values of more than 4 decimals keeps their last digits
        {"create table prods (a numeric(18,4), p numeric(5,2))\ninsert into prods (a, p) values (100.0001, 999.99)\n"
         "insert into prods (a, p) values (35.5, 12.25)\nselect sum(a * p) as s from prods\n",
         0, "s\n100433.974999\n"},
        // an int column of a UNION beside a decimal in another list is T-SQL's decimal
        {"select n from lines where fid = 1 union all select 1.5\n"
         "select fid from lines where fid = 1 union all select amount from lines where fid = 2\n",
         0, "n\n10.0\n1.5\nfid\n1.0000\n25.0000\n"},
        // a division by a subquery of another table's decimal column, or by that column in a
        // join, has T-SQL's scale (its 0 too); NULLIF and a CASE or COALESCE with a text divide
        // as their other values; a UNION of decimal columns, a CASE of a decimal column and 0 in
        // +, an int quotient times a decimal column and a CAST to money show T-SQL's scale
        {"create table units (q numeric(5,2))\ninsert into units (q) values (8)\n"
         "select amount / (select max(q) from units) as d, (amount - 35) / (select max(q) from units) as z, amount / q as j "
         "from lines, units where fid = 1\n"
         "select nullif(n, 0) / 2.0 as h, case when fid = 1 then 'x' else amount end / 3 as c, coalesce(amount, '0') / 4 as k "
         "from lines where fid = 2\n"
         "select amount from lines where fid = 1 union all select q from units\n"
         "select case when n > 8 then amount else 0 end + amount as s, n / 2 * amount as m from lines order by fid\n"
         "select cast(10 as money) as a, cast(10 as money) + 1 as b, cast(10 as numeric(18,4)) as c\n",
         0,
         "d\tz\tj\n4.3750000000\t0.0000000000\t4.3750000000\n"
         "h\tc\tk\n3.500000\t8.333333\t6.250000\n"
         "amount\n35.0000\n8.0000\n"
         "s\tm\n70.0000\t175.0000\n25.0000\t75.0000\n"
         "a\tb\tc\n10.0000\t11.0000\t10.0000\n"},
        // a decimal column shows the scale of its declared type, also through * and t.*, a view,
        // a derived table and a UNION (a money column four decimals; more than four kept)
        {"create table prices (a numeric(18,4), p numeric(5,2), m money, d decimal(10,0), e numeric(10,6))\n"
         "insert into prices (a, p, m, d, e) values (35, 1, 35, 7, 1.123456)\n"
         "insert into prices (a, p, m, d, e) values (-0.5, -3.5, 2.25, -8, -0.5)\n"
         "insert into prices (a, p, m, d, e) values (12345678901234.5, 0, 0, 0, 0)\n"
         "create view vprices as select a, m, p from prices\n"
         "select * from prices\n"
         "select x.p, x.m from (select p, m from prices where d > 0) x\n"
         "select v.* from vprices v where a < 0\n"
         "select p from prices where d = 7 union all select a from prices where d = 7\n"
         "select amount from lines\n",
         0,
         "a\tp\tm\td\te\n35.0000\t1.00\t35.0000\t7\t1.123456\n-0.5000\t-3.50\t2.2500\t-8\t-0.500000\n"
         "12345678901234.5000\t0.00\t0.0000\t0\t0.000000\n"
         "p\tm\n1.00\t35.0000\n"
         "a\tm\tp\n-0.5000\t2.2500\t-3.50\n"
         "p\n1.0000\n35.0000\n"
         "amount\n35.0000\n25.0000\n"},
        // DATEDIFF and COUNT divide as T-SQL's int
        {"select datediff(day, '20240101', '20240111') / 7.0 as x, count(*) / 2.0 as c, count(*) * 1.0 / count(*) as r "
         "from lines where fid = 1\n",
         0, "x\tc\tr\n1.428571\t0.500000\t1.000000000000\n"},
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
    // (the wait above may already have seen the tool end, when waitForFinished answers false)
    EXPECT_TRUE(tool.state() == QProcess::NotRunning || tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 130) << tool.readAllStandardError().toStdString();
    PQfinish(admin);
}
