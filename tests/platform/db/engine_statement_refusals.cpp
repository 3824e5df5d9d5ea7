// A statement an engine cannot run is refused in Chinese naming what it names (a column, a
// table, a construct), on both engines, and on a server that speaks Chinese as on one that
// speaks English: the server's errors are read by their SQLSTATE, never by their words.
#include "engine_support.h"
#include "platform/db/postgres/PgErrors.h"
#include "platform/db/tsql/ColumnRefusals.h"
#include "platform/db/tsql/Meanings.h"
#include <QRegularExpression>
#include <libpq-fe.h>

namespace {

// Whether message is a refusal in Chinese only: no ASCII letter outside the names in “” and
// the engine's words in （） (for the administrator), and it names each of names.
::testing::AssertionResult IsChineseNaming(const QString& message, const QStringList& names)
{
    if (message.isEmpty()) return ::testing::AssertionFailure() << "nothing was refused";
    QString words = message;
    words.remove(QRegularExpression(QStringLiteral("（[^）]*）")));
    words.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    if (const auto m = QRegularExpression(QStringLiteral("[A-Za-z]+")).match(words); m.hasMatch())
        return ::testing::AssertionFailure() << "ASCII letters \"" << m.captured().toStdString() << "\" in " << message.toStdString();
    for (const QString& name : names)
        if (!message.contains(QStringLiteral("“%1”").arg(name)))
            return ::testing::AssertionFailure() << "does not name “" << name.toStdString() << "”: " << message.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

class EngineStatementRefusals : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        Run(QStringLiteral("create database acc"));
        Run(QStringLiteral("Use acc"));
        Run(QStringLiteral("create table wa (k int not null, x int null, name varchar(6) null)"));
        Run(QStringLiteral("create table wb (k int not null, y int null)"));
        Run(QStringLiteral("insert into wa (k, x, name) values (1, 2, 'a')"));
    }
    // A statement, the words its refusal says and the names it gives.
    struct RefusalCase {
        const char* sql;
        const char* says;
        QStringList names;
    };
    void ExpectRefused(const std::vector<RefusalCase>& cases)
    {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(c.sql);
            const QString message = Refusal(QString::fromUtf8(c.sql));
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
            EXPECT_TRUE(IsChineseNaming(message, c.names));
        }
    }
};

// Each statement, the words its refusal says and the names it gives, the same on both engines.
TEST_F(EngineStatementRefusals, EachRefusalIsChineseAndNamesWhatItNames)
{
    ExpectRefused({
        {"select nosuch from wa", "无效", {QStringLiteral("nosuch")}},
        {"select k from wa where nosuch = 1", "无效", {QStringLiteral("nosuch")}},
        {"select k from wa order by nosuch", "无效", {QStringLiteral("nosuch")}},
        {"select wa.k from wa join wb on wa.k = wb.nosuch", "无效", {QStringLiteral("wb.nosuch")}},
        {"update wa set nosuch = 1", "没有", {QStringLiteral("nosuch")}},
        {"insert into wa (k, nosuch) values (1, 2)", "没有列", {QStringLiteral("wa"), QStringLiteral("nosuch")}},
        {"select k from wa, wb", "不明确", {QStringLiteral("k")}},
        {"insert into wa (k, x, name) values (1, 2)", "值的个数", {}},
        {"insert into wa (k, x) values (1, 2, 3)", "值的个数", {}},
        {"insert into wa (x) values (1)", "不允许为空值", {QStringLiteral("wa.k")}},
        {"insert into wa (k, name) values (2, 'abcdefghij')", "文字太长", {QStringLiteral("name")}},
        {"update wa set name = 'abcdefghij'", "文字太长", {QStringLiteral("name")}},
        {"select k from wa union select k, x from wa", "列数不同", {QStringLiteral("UNION")}},
        {"select 1 / 0", "以零作除数", {}},
        {"select 2147483647 + 1", "算术溢出", {QStringLiteral("int")}},
        {"select cast(40000 as smallint)", "算术溢出", {}},
        {"select cast('12.5' as int)", "转换成数字", {QStringLiteral("12.5")}},
        {"selec k from wa", "语法错误", {QStringLiteral("selec")}},
        {"select k from wa where", "没有写完", {}},
        // a column beside an aggregate without grouping
        {"select name, count(*) from wa", "分组", {QStringLiteral("wa.name")}},
        {"select count (*), isnull(x, 0) + 1 from wa where k > 0", "分组", {QStringLiteral("wa.x")}},
        {"select max(a.x), a.name n from wa a", "分组", {QStringLiteral("a.name")}},
        {"select k from wa union select sum(k) + x from wa", "分组", {QStringLiteral("wa.x")}},
        // aggregates and window functions where a query takes none
        {"select count(*) from wa where '3' = count(*)", "聚合函数只能出现在", {QStringLiteral("WHERE")}},
        {"select wa.k from wa join wb on count(*) = wb.k", "聚合函数只能出现在", {}},
        {"select count(*) from wa group by count(*)", "聚合函数只能出现在", {QStringLiteral("GROUP BY")}},
        {"select sum(count(*)) from wa", "不能用在另一个聚合函数的参数中", {}},
        {"select max(k) from wa having sum(count(*)) > 0", "不能用在另一个聚合函数的参数中", {}},
        {"select count(*) from wa group by row_number() over (order by k)", "窗口函数", {QStringLiteral("GROUP BY")}},
        {"select k from wa where row_number() over (order by k) > 1", "窗口函数", {QStringLiteral("WHERE")}},
        {"select sum(row_number() over (order by k)) from wa", "聚合函数的参数", {QStringLiteral("OVER")}},
        {"select sum(k) over (order by k rows between 1 following and 1 preceding) from wa", "起点", {QStringLiteral("ROWS")}},
        // a column by its place that the query does not have, a table that is there already
        {"select k from wa order by 3", "列序号", {QStringLiteral("ORDER BY")}},
        {"select k from wa group by 2", "列序号", {QStringLiteral("GROUP BY")}},
        // a column named twice where names must differ, assigned twice
        {"select k from (select k, k from wa) d", "不止一次", {QStringLiteral("k"), QStringLiteral("d")}},
        {"select * from (select k, x as K from wa) as d", "不止一次", {QStringLiteral("K"), QStringLiteral("d")}},
        {"select * from wb, (select k, k from wa) d", "不止一次", {QStringLiteral("k"), QStringLiteral("d")}},
        {"with c as (select k, name as k from wa) select * from c", "不止一次", {QStringLiteral("k"), QStringLiteral("c")}},
        {"insert into wa (k, x, k) values (1, 2, 3)", "不止一次", {QStringLiteral("k"), QStringLiteral("INSERT")}},
        {"update wa set k = 1, x = 2, k = 3", "不止一次", {QStringLiteral("k"), QStringLiteral("SET")}},
        // ordered by what a SELECT DISTINCT does not list
        {"select distinct k from wa order by x", "各项必须出现在", {QStringLiteral("SELECT DISTINCT"), QStringLiteral("ORDER BY")}},
        {"select distinct k, name from wa order by k + 1", "各项必须出现在", {QStringLiteral("SELECT DISTINCT")}},
        // a subquery of several columns, a function given the wrong number of values
        {"select k from wa where k in (select k, x from wa)", "只能列出一个值", {QStringLiteral("EXISTS")}},
        {"select k from wa where k = (select k, x from wa)", "只能列出一个值", {QStringLiteral("EXISTS")}},
        {"select (select k, x from wa where k = 1) from wa", "只能列出一个值", {QStringLiteral("EXISTS")}},
        {"select max() from wa", "要 1 个参数", {QStringLiteral("MAX()")}},
        {"select max(k, x) from wa", "要 1 个参数", {QStringLiteral("MAX()")}},
        {"select min(k, x, 1) from wa", "要 1 个参数", {QStringLiteral("MIN()")}},
        {"select count() from wa", "要 1 个参数", {QStringLiteral("COUNT()")}},
        {"select sum(k, x) from wa", "要 1 个参数", {QStringLiteral("SUM()")}},
        {"select abs(k, x) from wa", "要 1 个参数", {QStringLiteral("ABS()")}},
        {"select upper() from wa", "要 1 个参数", {QStringLiteral("UPPER()")}},
        {"select round(k, 1, 2, 3) from wa", "要 2 或 3 个参数", {QStringLiteral("ROUND()")}},
        {"select isnull(k) from wa", "要 2 个参数", {QStringLiteral("ISNULL()")}},
        {"select isnull(k, 1, 2) from wa", "要 2 个参数", {QStringLiteral("ISNULL()")}},
        {"select coalesce(k) from wa", "至少要 2 个参数", {QStringLiteral("COALESCE()")}},
        {"select dateadd(day, 1) from wa", "要 3 个参数", {QStringLiteral("DATEADD()")}},
        // what T-SQL reads as no statement, or refuses outright
        {"select top (-1) k from wa", "负数", {QStringLiteral("TOP")}},
        {"select top 1.5 k from wa", "整数", {QStringLiteral("TOP")}},
        {"select k from wa where k in ()", "语法错误", {QStringLiteral(")")}},
        {"select * from (select k from wa)", "语法错误", {QStringLiteral(")")}},
        {"select cast(k as varchar(0)) from wa", "长度", {QStringLiteral("varchar")}},
        {"create table wd (k int, x int null, K int)", "不止一次", {QStringLiteral("wd"), QStringLiteral("K")}},
        {"select row_number() from wa", "必须带", {QStringLiteral("ROW_NUMBER()"), QStringLiteral("OVER")}},
        {"select rank(k) over (order by k) from wa", "要 0 个参数", {QStringLiteral("RANK()")}},
        {"select k from wa where k is 1", "语法错误", {QStringLiteral("1")}},
        {"select k from wa where x is not 'a'", "语法错误", {QStringLiteral("'a'")}},
        {"select - 'a'", "正负号", {QStringLiteral("-")}},
        {"select k from wa where x = + 'a'", "正负号", {QStringLiteral("+")}},
        {"select -name from wa", "负号", {QStringLiteral("-")}},
        // HAVING without GROUP BY groups the whole query: a column outside an aggregate there
        {"select k from wa having k > 0", "分组", {QStringLiteral("wa.k")}},
        {"select count(*) from wa having x > 0", "分组", {QStringLiteral("wa.x")}},
        {"select k from wa having count(*) > 0", "分组", {QStringLiteral("wa.k")}},
        {"select sum(x) from wa order by k", "分组", {QStringLiteral("wa.k")}},
    });
    EXPECT_EQ(Rows(QStringLiteral("select k, x, name from wa")), QStringList{QStringLiteral("1|2|a")});
}

// What one engine refuses and the other answers as T-SQL does.
TEST_F(EngineStatementRefusals, EachEnginesOwnRefusalsAreChinese)
{
    if (!pgtest::OnServer()) {
        // More queries joined by UNION than the embedded engine joins in one statement; a few
        // are answered.
        QString many = QStringLiteral("select k from wa");
        for (int i = 0; i < 600; ++i) many += QStringLiteral(" union all select k from wa");
        const QString message = Refusal(many);
        EXPECT_TRUE(message.contains(QStringLiteral("太多"))) << message.toStdString();
        EXPECT_TRUE(IsChineseNaming(message, {QStringLiteral("UNION")}));
        EXPECT_EQ(Refusal(QStringLiteral("select k from wa union all select k from wa union all select k from wa")), QString());
        ExpectRefused({
            {"create table wa (k int)", "已经有", {QStringLiteral("wa")}},
            // a UNION ordered by what its first query does not list (the server: the column is unknown)
            {"select k from wa union select k from wb order by y", "第一个查询", {QStringLiteral("UNION"), QStringLiteral("ORDER BY")}},
        });
        return;
    }
    ExpectRefused({
        {"select k from wa where name > getdate()", "不能用", {QStringLiteral(">")}},
        // (the embedded engine answers these with the first row, and as a number compared with 0)
        {"select k from wa where k = (select k from wa union all select k from wa)", "不止一个", {}},
        {"select k from wa where k", "条件", {QStringLiteral("WHERE")}},
        {"select a.k from wa a, wb a", "不止一次", {QStringLiteral("a")}},
    });
}

// What T-SQL refuses for its shape, refused on both engines (neither answers it, nor one of
// them): a value as a condition, a JOIN without ON, a row of values as a value, ROUND of one
// value, a number as the characters RTRIM trims, a column type of no table, an INSERT of fewer
// values than the table's columns, a subquery of several rows as a value (when it gives them).
TEST_F(EngineStatementRefusals, WhatTsqlRefusesForItsShapeIsRefusedOnBothEngines)
{
    Run(QStringLiteral("insert into wa (k, x, name) values (2, 5, 'b')"));
    // a view's subquery as a value: refused when the view is read and it gives several rows
    Run(QStringLiteral("create view wv as select k, (select k from wa) as other from wa"));
    Run(QStringLiteral("create view wvb as select k, (select b.x from wa b where b.k = a.k) as bx, (select min(k) from wa) as m from wa a"));
    ExpectRefused({
        {"select k from wa where k", "条件", {QStringLiteral("WHERE")}},
        {"select k from wa where k = 1 and x", "条件", {}},
        {"select k from wa where not k", "条件", {}},
        {"select k from wa where (k) or k = 1", "条件", {}},
        {"select k from wa where x between 1 and 3 and k", "条件", {}},
        {"select count(*) from wa having count(*)", "条件", {}},
        {"select wa.k from wa join wb on wa.k", "条件", {}},
        {"select case when k then 1 else 0 end from wa", "条件", {}},
        {"update wa set x = 1 where x", "条件", {}},
        {"delete from wa where k and 1 = 1", "条件", {}},
        {"select wa.k from wa join wb where wa.k = wb.k", "语法错误", {QStringLiteral("where")}},
        {"select wa.k from wa left join wb b order by wa.k", "语法错误", {QStringLiteral("order")}},
        {"select wa.k from wa inner join wb", "没有写完", {}},
        {"select wa.k from wa cross join wb on wa.k = wb.k", "语法错误", {QStringLiteral("on")}},
        {"select k from wa where (k, x) = (1, 2)", "语法错误", {QStringLiteral(",")}},
        {"select (1, 2)", "语法错误", {QStringLiteral(",")}},
        {"select k, (x, 1) from wa", "语法错误", {QStringLiteral(",")}},
        {"select round(x) from wa", "要 2 或 3 个参数", {QStringLiteral("ROUND()")}},
        {"select rtrim(name, 1) from wa", "要去掉的字符", {QStringLiteral("RTRIM()")}},
        {"select ltrim(name, -1) from wa", "要去掉的字符", {QStringLiteral("LTRIM()")}},
        {"create table wt (k int, v nosuchtype)", "不是数据库的数据类型", {QStringLiteral("nosuchtype")}},
        {"create table wt ([k] [int] NOT NULL, [v] [boolean] NULL)", "不是数据库的数据类型", {QStringLiteral("boolean")}},
        {"insert into wa values (3, 4)", "值的个数", {}},
        {"insert into wa select 3, 4", "值的个数", {}},
        // several rows where one value goes
        {"select k, (select k from wa) from wa", "不止一个", {}},
        {"select k from wa where k = (select k from wa where x > 0)", "不止一个", {}},
        {"select isnull((select name from wa), '')", "不止一个", {}},
        {"select k from wa where x > (select distinct k from wa)", "不止一个", {}},
        {"select (select k from wa group by k) + 1", "不止一个", {}},
        {"select (select top 2 k from wa order by k)", "不止一个", {}},
        {"update wa set x = (select k from wa)", "不止一个", {}},
        {"update wa set x = 7 where k = (select a.k from wa a join wa b on a.k = b.k)", "不止一个", {}},
        {"select k, other from wv", "不止一个", {}},
        {"select count(*) from wa where k = (select other from wv where k = 1)", "不止一个", {}},
    });
    EXPECT_EQ(Rows(QStringLiteral("select k, x, name from wa order by k")), (QStringList{QStringLiteral("1|2|a"), QStringLiteral("2|5|b")}));
    EXPECT_FALSE(Refusal(QStringLiteral("select count(*) from wt")).isEmpty()) << "no table made";
    // ... and what gives one row, or none, answered as before
    Run(QStringLiteral("insert into wb (k, y) values (2, 7)"));
    ExpectAll({
        {QStringLiteral("select (select k from wa where k = 2)"), QStringLiteral("2")},
        {QStringLiteral("select (select k from wa where k = 9)"), QStringLiteral("NULL")},
        {QStringLiteral("select (select top 1 k from wa order by k desc)"), QStringLiteral("2")},
        {QStringLiteral("select (select max(k) from wa), (select count(*) from wa) + 1"), QStringLiteral("2|3")},
        {QStringLiteral("select k, (select b.x from wa b where b.k = a.k), (select y from wb where wb.k = a.k) from wa a order by k"),
         QStringLiteral("1|2|NULL;2|5|7")},
        {QStringLiteral("select k from wa where x = (select y - 2 from wb) or name = (select name from wa where k = 1) order by k"),
         QStringLiteral("1;2")},
        {QStringLiteral("select k from wa where (select name from wa where k = 1) = 'A ' and k = 1"), QStringLiteral("1")},
        {QStringLiteral("select k from wa where '1' = (select k from wa where k = 1)"), QStringLiteral("1;2")},
        {QStringLiteral("select k from wa where k in (select k from wa) and exists (select k from wa) order by k"), QStringLiteral("1;2")},
        {QStringLiteral("select wa.k from wa join wb on wa.k = wb.k where wa.k = 2 and (wb.y > 1 or not wb.y = 0)"), QStringLiteral("2")},
        {QStringLiteral("select wa.k from wa cross join wb order by wa.k"), QStringLiteral("1;2")},
        {QStringLiteral("select case when k between 1 and 1 then 'one' else 'more' end from wa where x between 1 and 9 and k > 0 order by k"),
         QStringLiteral("one;more")},
        {QStringLiteral("select round(x, 0), rtrim(name), ltrim(name) from wa where k = 1"), QStringLiteral("2|a|a")},
        {QStringLiteral("select k from wa where k in (1, 2) and (k = 1) order by k"), QStringLiteral("1")},
        {QStringLiteral("select k, bx, m from wvb order by k"), QStringLiteral("1|2|1;2|5|1")},
        {QStringLiteral("select count(*) from wv where k = 3"), QStringLiteral("0")},
    });
    Run(QStringLiteral("update wa set x = (select y from wb) where k = (select max(k) from wa)"));
    Run(QStringLiteral("insert into wa values (3, (select y from wb), null)"));
    EXPECT_EQ(Rows(QStringLiteral("select k, x from wa order by k")),
              (QStringList{QStringLiteral("1|2"), QStringLiteral("2|7"), QStringLiteral("3|7")}));
}

// What T-SQL answers beside the refusals above: HAVING without GROUP BY over the whole query as
// one group, a SELECT DISTINCT ordered by what it lists (its column, alias, place or value),
// columns of different names, each column assigned once.
TEST_F(EngineStatementRefusals, WhatTheListsAllowIsAnswered)
{
    Run(QStringLiteral("insert into wa (k, x, name) values (2, 5, 'b')"));
    ExpectAll({
        {QStringLiteral("select count(*) from wa having count(*) > 0"), QStringLiteral("2")},
        {QStringLiteral("select 1 from wa having 1 = 1"), QStringLiteral("1")},
        {QStringLiteral("select 'x' as t from wa having count(*) > 5"), QString()},
        {QStringLiteral("select sum(x) from wa having max(k) = 2"), QStringLiteral("7")},
        {QStringLiteral("select sum(x) as s from wa order by s"), QStringLiteral("7")},
        {QStringLiteral("select k, count(*) c from wa group by k order by c, wa.k desc"), QStringLiteral("2|1;1|1")},
        {QStringLiteral("select k from wa union select sum(y) from wb order by k"), QStringLiteral("NULL;1;2")},
        {QStringLiteral("select k - 1, 'a' + name from wa where x is not null and name is not null order by k"),
         QStringLiteral("0|aa;1|ab")},
        {QStringLiteral("select distinct k from wa order by k desc"), QStringLiteral("2;1")},
        {QStringLiteral("select distinct k as z from wa order by k"), QStringLiteral("1;2")},
        {QStringLiteral("select distinct wa.k from wa order by k desc"), QStringLiteral("2;1")},
        {QStringLiteral("select distinct k, x from wa order by 2 desc"), QStringLiteral("2|5;1|2")},
        {QStringLiteral("select distinct k + 1 from wa order by k + 1"), QStringLiteral("2;3")},
        {QStringLiteral("select * from (select k, x as k2 from wa) d order by k"), QStringLiteral("1|2;2|5")},
        {QStringLiteral("select k from wa where k in (select k from wb) or exists (select k, y from wb)"), QString()},
    });
    Run(QStringLiteral("update wa set k = 3, x = 4 where k = 2"));
    EXPECT_EQ(Rows(QStringLiteral("select k, x from wa order by k")), (QStringList{QStringLiteral("1|2"), QStringLiteral("3|4")}));
}

// Aggregates beside what T-SQL lets stand with them: literals, aliases, expressions of
// aggregates, a subquery (whose columns may be the outer query's), the grouped columns, window
// functions, and the scalar min and max of several values.
TEST_F(EngineStatementRefusals, WhatStandsBesideAnAggregateWithoutGroupingIsAnswered)
{
    Run(QStringLiteral("insert into wa (k, x, name) values (2, 5, 'b')"));
    ExpectAll({
        {QStringLiteral("select count(*) n, 'x' as t, sum(x) * 2 total from wa"), QStringLiteral("2|x|14")},
        {QStringLiteral("select isnull(max(name), '') + 'z', case when count(*) > 1 then 'many' else 'one' end from wa"),
         QStringLiteral("bz|many")},
        {QStringLiteral("select k, (select count(*) from wb where wb.k = wa.k) from wa order by k"), QStringLiteral("1|0;2|0")},
        {QStringLiteral("select k from wa where x = (select max(x) from wa)"), QStringLiteral("2")},
        {QStringLiteral("select (select max(b.y) + a.x from wb b) from wa a where k = 1"), QStringLiteral("NULL")},
        {QStringLiteral("select name, count(*) from wa group by name order by name"), QStringLiteral("a|1;b|1")},
        {QStringLiteral("select k, sum(x) over () from wa order by k"), QStringLiteral("1|7;2|7")},
        {QStringLiteral("select count(*) from (select name, x from wa) d"), QStringLiteral("2")},
        {QStringLiteral("select cast(sum(x) as numeric(18, 4)) from wa"), QStringLiteral("7")},
    });
}

// The server's errors are read by their SQLSTATE and the server's function that raised them:
// its message, in whatever language the server speaks, gives only the names it quotes. The
// messages below are those of a server whose lc_messages is zh_CN.UTF-8.
TEST(ServerStatementTexts, ByTheStateWhateverLanguageTheServerSpeaks)
{
    const auto told = [](const char* state, const char* message, const char* function = "", const char* near = "") {
        return pgdb::ServerStatementText({QByteArray(state), QString::fromUtf8(message), QString::fromUtf8(function), QString(),
                                          QString(), QString(), QString::fromUtf8(near)});
    };
    const struct {
        QString got;
        QString want;
    } cases[] = {
        {told("22012", "除以零", "int4div"), tsql::ZeroDivideError()},
        {told("22003", "整数超出范围", "int4pl"), tsql::IntOverflowError()},
        {told("22003", "整数超出范围", "int84"), tsql::IntOverflowError()},
        {told("22003", "smallint 超出范围", "int2pl"), tsql::OverflowError()},
        {told("22003", "bigint 超出范围", "int48pl"), tsql::OverflowError()},
        {told("22003", "bigint 超出范围", "int84pl"), tsql::OverflowError()},
        {told("22003", "整数超出范围", "int24mul"), tsql::IntOverflowError()},
        {told("22003", "整数超出范围", "numeric_int4"), tsql::IntOverflowError()},
        {told("22003", "数字字段溢出", "apply_typmod"), tsql::OverflowError()},
        {told("22P02", "无效的类型 integer 输入语法: \"12.5\"", "pg_strtoint32"), tsql::ConversionError(QStringLiteral("12.5"))},
        {told("42601", "语法错误 在 \"selec\" 或附近的", "scanner_yyerror"), tsql::SyntaxError(QStringLiteral("selec"))},
        {told("42601", "语法错误 在输入的末尾", "scanner_yyerror"), tsql::SyntaxError(QString())},
        {told("42601", "每一个 INTERSECT 查询必须有相同的字段个数", "transformSetOperationTree"),
         tsql::CompoundColumnsError(QStringLiteral("INTERSECT"))},
        {told("42601", "INSERT 的指定字段数多于表达式", "transformInsertRow"), tsql::InsertValuesError()},
        {told("42703", "字段 \"nosuch\" 不存在", "errorMissingColumn"), tsql::UnknownColumnError(QStringLiteral("nosuch"))},
        {told("42703", "字段 wa.nosuch 不存在", "errorMissingColumn"), tsql::UnknownColumnError(QStringLiteral("wa.nosuch"))},
        {told("42703", "关系 \"wa\" 的 \"nosuch\" 字段不存在", "checkInsertTargets", "nosuch"),
         tsql::UnknownColumnError(QStringLiteral("nosuch"), QStringLiteral("wa"))},
        {told("42703", "column \"nosuch\" of relation \"wa\" does not exist", "checkInsertTargets", "nosuch"),
         tsql::UnknownColumnError(QStringLiteral("nosuch"), QStringLiteral("wa"))},
        {told("42702", "字段关联 \"k\" 是不明确的", "colNameToVar"), tsql::AmbiguousColumnError(QStringLiteral("k"))},
        {told("42803", "字段 \"wa.name\" 必须出现在 GROUP BY 子句中或者在聚合函数中使用"), tsql::GroupByError(QStringLiteral("wa.name"))},
        {told("42883", "操作符不存在: dpx_varchar > integer", "op_error"),
         tsql::OperandsError(QStringLiteral("文字"), QStringLiteral(">"), QStringLiteral("数字"))},
        {told("42883", "操作符不存在: citext + integer", "op_error"), tsql::RefusalText(QStringLiteral("文字与数字用 + 相加"))},
        {told("42883", "函数 left(integer) 不存在", "ParseFuncOrColumn"), tsql::RefusalText(QStringLiteral("LEFT()"))},
        {told("0A000", "LIKE不支持非确定性排序", "GenericMatchText"), tsql::RefusalText(QStringLiteral("对由文字列算出的文字的 LIKE 或查找"))},
        {told("42P10", "对于SELECT DISTINCT, ORDER BY 表达式必须出现在选择列表中", "transformDistinctClause"), tsql::DistinctOrderError()},
        {told("42701", "字段 \"k\" 被指定多次", "checkInsertTargets"), tsql::AssignedTwiceError(QStringLiteral("k"))},
        {told("42601", "多次分配给同一列 \"k\"", "process_matched_tle"), tsql::AssignedTwiceError(QStringLiteral("k"))},
        {told("42601", "子查询有太多的列", "transformSubLink"), tsql::SubqueryColumnsError()},
        {told("42883", "函数 max(integer, integer) 不存在", "ParseFuncOrColumn"), tsql::ArgumentCountError(QStringLiteral("max"))},
        {told("42883", "函数 sum(integer, integer) 不存在", "ParseFuncOrColumn"), tsql::ArgumentCountError(QStringLiteral("sum"))},
        {told("42883", "函数 abs() 不存在", "ParseFuncOrColumn"), tsql::ArgumentCountError(QStringLiteral("abs"))},
        {told("42809", "必须使用 count(*) 来调用无参数的聚合函数", "ParseFuncOrColumn"), tsql::ArgumentCountError(QStringLiteral("count"))},
        {told("21000", "作为一个表达式使用的子查询返回了多行", "ExecScanSubPlan"), tsql::SubqueryRowsError()},
        {told("2201W", "LIMIT 不能为负数", "ExecLimit_guts"), tsql::TopCountError(true)},
        {told("42804", "WHERE 的参数必须是布尔类型，而不是 integer 类型", "coerce_to_boolean"), tsql::ConditionError()},
        {told("42704", "类型 \"nosuchtype\" 不存在", "typenameType"), tsql::UnknownTypeError(QStringLiteral("nosuchtype"))},
        {told("42809", "窗口函数 row_number 需要 OVER 子句", "ParseFuncOrColumn"), tsql::OverRequiredError(QStringLiteral("row_number"))},
        {told("42809", "有序集聚集 rank 需要 WITHIN GROUP", "ParseFuncOrColumn"), tsql::ArgumentCountError(QStringLiteral("rank"))},
        {told("22023", "类型 varchar 的长度至少为 1", "anychar_typmodin"), tsql::TypeLengthError(QStringLiteral("varchar"))},
        {told("57014", "由于用户请求而正在取消查询"), tsql::CancelledError()},
        {told("54001", "堆栈深度超过限制"), tsql::NestingError()},
        {told("22001", "对于可变字符类型来说，值太长了(6)", "varchar"), tsql::LengthError(QString(), QStringLiteral("对于可变字符类型来说，值太长了(6)"))},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got.toStdString(), c.want.toStdString());
    EXPECT_EQ(told("XX000", "内部错误"), QString());
    // a column a table is given that it has: the restore reads the server's own words
    EXPECT_EQ(told("42701", "关系 \"wa\" 的字段 \"k\" 已经存在", "check_for_column_name_collision"), QString());
    EXPECT_EQ(pgdb::ServerStatementText({QByteArray("23514"), QStringLiteral("违反检查约束"), QString(), QStringLiteral("dpx_len$name"),
                                         QStringLiteral("wa"), QString(), QString()}),
              tsql::LengthError(QStringLiteral("name")));
    EXPECT_EQ(pgdb::ServerStatementText({QByteArray("23502"), QStringLiteral("空值违反非空约束"), QString(), QString(),
                                         QStringLiteral("wa"), QStringLiteral("k"), QString()}),
              tsql::NotNullError(QStringLiteral("wa.k")));
}

// The server the test runs on speaks the language the run asked for: Chinese where
// DPX_TEST_SERVER_MESSAGES is "chinese" (so that the tests above read a Chinese server's errors).
TEST_F(EngineStatementRefusals, TheServerSpeaksTheLanguageAsked)
{
    if (!pgtest::OnServer()) GTEST_SKIP() << "the server's language";
    PGconn* c = PQconnectdb(pgtest::MaintenanceInfo().constData());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    PGresult* r = PQexec(c, "select 1/0");
    const QString message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    PQclear(r);
    PQfinish(c);
    const bool chinese = qEnvironmentVariable("DPX_TEST_SERVER_MESSAGES") == QLatin1String("chinese");
    EXPECT_EQ(message, chinese ? QStringLiteral("除以零") : QStringLiteral("division by zero"));
}

// The sums as window functions, as T-SQL and the server answer them: over the whole result,
// over each partition, and over a frame that moves (ROWS or RANGE after the window's ORDER BY,
// whose NULLs come first ascending and last descending, as T-SQL orders them), each value
// leaving the sum as it came, exact to 4 decimals.
TEST_F(EngineStatementRefusals, SumsOverWindowsAreAnswered)
{
    Run(QStringLiteral("create table wn (k int not null, v numeric(10, 2) null)"));
    Run(QStringLiteral("insert into wn (k, v) values (1, 0.1)"));
    Run(QStringLiteral("insert into wn (k, v) values (1, 0.2)"));
    Run(QStringLiteral("insert into wn (k, v) values (2, 5)"));
    Run(QStringLiteral("insert into wn (k, v) values (2, null)"));
    Run(QStringLiteral("insert into wa (k, x) values (1, 3)"));
    Run(QStringLiteral("insert into wa (k, x) values (2, 4)"));
    ExpectAll({
        {QStringLiteral("select k, x, sum(x) over () from wa order by k, x"), QStringLiteral("1|2|9;1|3|9;2|4|9")},
        {QStringLiteral("select k, x, sum(x) over (partition by k) from wa order by k, x"), QStringLiteral("1|2|5;1|3|5;2|4|4")},
        {QStringLiteral("select k, sum(v) over (partition by k), sum(v) over () from wn where v is not null order by v"),
         QStringLiteral("1|0.3|5.3;1|0.3|5.3;2|5|5.3")},
        {QStringLiteral("select k, count(*) over (partition by k), sum(v) over (partition by k) from wn where k = 2"),
         QStringLiteral("2|2|5;2|2|5")},
    });
    ExpectAll({
        {QStringLiteral("select v, sum(v) over (order by v rows between 1 preceding and current row) from wn where v is not null order by v"),
         QStringLiteral("0.1|0.1;0.2|0.3;5|5.2")},
        {QStringLiteral("select k, v, sum(k) over (order by v rows between unbounded preceding and current row) from wn order by v"),
         QStringLiteral("2|NULL|2;1|0.1|3;1|0.2|4;2|5|6")},
        {QStringLiteral("select v, sum(k) over (order by v desc rows 1 preceding) from wn order by v"),
         QStringLiteral("NULL|3;0.1|2;0.2|3;5|2")},
        {QStringLiteral("select k, v, sum(v) over (order by k range between unbounded preceding and current row) from wn order by k, v"),
         QStringLiteral("1|0.1|0.3;1|0.2|0.3;2|NULL|5.3;2|5|5.3")},
        {QStringLiteral("select k, v, count(*) over (partition by k order by v rows between current row and unbounded following) "
                        "from wn order by k, v"),
         QStringLiteral("1|0.1|2;1|0.2|1;2|NULL|2;2|5|1")},
    });
}

// A statement of more conditions than the server plans in reasonable time (its time grows as
// their number squared) is refused before it is sent, in Chinese; the embedded engine refuses
// it as nested too deeply.
TEST_F(EngineStatementRefusals, AStatementTooLargeForTheServerIsRefusedUpFront)
{
    QString sql = QStringLiteral("select count(*) from wa where k = 1");
    for (int i = 0; i <= 100000; ++i) sql += QStringLiteral(" and k = 1");
    const QString message = Refusal(sql);
    EXPECT_EQ(message, pgtest::OnServer() ? tsql::StatementTooLargeError() : tsql::NestingError());
    EXPECT_TRUE(IsChineseNaming(message, {}));
}

