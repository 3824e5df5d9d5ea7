// Numbers as T-SQL answers them on both engines, each case run on the engine under test: a SUM
// of int values is an int (past int's range T-SQL's overflow), and an integer column takes a
// value as T-SQL converts it (a text that is no number is T-SQL's conversion error).
#include "engine_case_table.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/tsql/FloatModulo.h"

class EngineNumberAnswers : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [amount] [numeric](18, 4) NULL, [n] [int] NULL,"
                           "[code] [varchar] (10) NULL, [s] [smallint] NULL)"),
            QStringLiteral("insert into lines (fid, amount, n, code, s) values (1, 35, 10, 'abc', 30000)"),
            QStringLiteral("insert into lines (fid, amount, n, code, s) values (2, 25, 7, 'X', 20000)"),
            QStringLiteral("CREATE TABLE [dbo].[big] ([k] [int] NULL, [n] [int] NULL, [b] [bigint] NULL, [amount] [numeric](18, 4) NULL)"),
            QStringLiteral("insert into big (k, n, b, amount) values (1, 2147483647, 2147483647, 2147483647)"),
            QStringLiteral("insert into big (k, n, b, amount) values (2, 2, 2, 2)"),
            QStringLiteral("insert into big (k, n, b, amount) values (2, -5, -5, -5)"),
            QStringLiteral("insert into big (k, n, b, amount) values (3, 10, 10, 10)"),
            QStringLiteral("CREATE TABLE [dbo].[rounds] ([k] [int] NULL, [a] [numeric](18, 4) NULL, [p] [numeric](5, 2) NULL, [i] [int] NULL)"),
            QStringLiteral("insert into rounds (k, a, p, i) values (1, 99999999999999.5, 999.5, 2147483645)"),
            QStringLiteral("insert into rounds (k, a, p, i) values (2, 12.5, 12.34, 45)"),
            QStringLiteral("CREATE TABLE [dbo].[floats] ([f] [float] NULL, [n] [int] NULL)"),
            QStringLiteral("insert into floats (f, n) values (2.25, 1234)"),
            QStringLiteral("CREATE TABLE [dbo].[times] ([k] [int] NULL, [d] [datetime] NULL, [e] [datetime] NULL)"),
            QStringLiteral("insert into times (k, d, e) values (1, '2024-01-03 12:00', '2024-01-01')"),
        };
    }

    struct WriteCase {
        const char* sql;
        QVector<Variant> values;
        const char* want;   // n and s of the rows from fid 9 on after the write, or "!" and the message
    };
    // Runs each write (an update on a row 9 written first) written with its values, bound, and
    // held in a transaction (from the way firstWay on), and compares the rows it leaves or its message.
    template <size_t N>
    void ExpectWrites(const WriteCase (&cases)[N], int firstWay = 0)
    {
        auto* exchanges = dynamic_cast<DbExchanges*>(engine.get());
        const auto row9 = [this] { return Rows(QStringLiteral("select n, s from lines where fid >= 9 order by fid, n")).join(u';'); };
        for (const WriteCase& c : cases) {
            const DbStatement s(QString::fromUtf8(c.sql), c.values);
            // written with its values, bound, held in a transaction
            for (int way = firstWay; way < 3; ++way) {
                SCOPED_TRACE(std::string(c.sql) + " way " + std::to_string(way));
                Run(QStringLiteral("delete from lines where fid >= 9"));
                if (s.text.startsWith(QLatin1String("update"))) Run(QStringLiteral("insert into lines (fid, amount, n, s) values (9, 35.5, 1, 1)"));
                QString got;
                if (way == 0) {
                    got = Outcome(s.display());
                } else if (way == 1) {
                    got = BoundOutcome(s);
                } else {
                    if (!exchanges) continue;
                    engine->BeginTransaction();
                    try {
                        exchanges->ExecuteHeldBound(s.text, s.values);
                        exchanges->SendHeld();
                    } catch (const EOleException& e) {
                        got = u'!' + e.Message();
                    }
                    engine->CommitTransaction();
                }
                if (got.isEmpty()) got = row9();
                EXPECT_EQ(got.toStdString(), c.want);
            }
        }
    }
};

// CAST to bit is 1 for any number but 0, and of a text 'true', 'false' or a whole number's; ^ is
// the exclusive or of integers, beside + and - in T-SQL's order of operators; a datetime and a
// number are days.
TEST_F(EngineNumberAnswers, BitsExclusiveOrAndDays)
{
    ExpectAll({
        {QStringLiteral("select cast(5 as bit), cast(0 as bit), cast(null as bit), cast(-2.5 as bit), cast(2 as bit)"),
         QStringLiteral("1|0|NULL|1|1")},
        {QStringLiteral("select cast('true' as bit), cast('FALSE' as bit), cast(' 2 ' as bit), cast('0' as bit)"), QStringLiteral("1|0|1|0")},
        {QStringLiteral("select cast('x' as bit)"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select cast(n as bit), cast(n - 10 as bit) from lines where fid = 1"), QStringLiteral("1|0")},
        {QStringLiteral("select 5 ^ 3, 12 & 10, 12 | 3, ~5, 1 + 2 ^ 3, 2 * 3 ^ 1"), QStringLiteral("6|8|15|-6|0|7")},
        {QStringLiteral("select n ^ 3, n ^ fid from lines where fid = 1"), QStringLiteral("9|11")},
        // + - & ^ | on one level, left to right; ~ before any other operator
        {QStringLiteral("select 1 & 2 + 3, 5 | 1 - 1, 2 + 3 ^ 1, 1 ^ 2 + 3, 1 & 2 ^ 3, 1 | 2 & 3 + 4, 1 + 2 & 3"),
         QStringLiteral("3|4|4|6|3|7|3")},
        {QStringLiteral("select ~5 * 2, ~5 + 1, 1 + ~2, ~~5, -~5, ~(1 + 2) * 2"), QStringLiteral("-12|-5|-2|5|6|-8")},
        {QStringLiteral("select n & 3 + fid, n | fid - 1, ~n * 2, ~lines.n + 1, abs(-3) & 1 + 1 from lines where fid = 1"),
         QStringLiteral("3|10|-22|-10|2")},
        {QStringLiteral("select fid from lines where n & 3 + 1 = 3 and (select 6 & 3 + 1) = 3"), QStringLiteral("1")},
    });
    // a datetime plus or less a number: as many days later or earlier
    ExpectAll({
        {QStringLiteral("select cast('20240101' as datetime) + 1, cast('20240101' as datetime) - 1.5, 2 + cast('20240101' as datetime)"),
         QStringLiteral("2024-01-02|2023-12-30 12:00:00|2024-01-03")},
    });
    // a datetime less a datetime: as far from 1900-01-01; a datetime CAST to a number: its days
    // since then (to an integer type rounded to whole days), a date's CAST T-SQL's conversion error
    ExpectAll({
        {QStringLiteral("select cast('20240102 13:05' as datetime) - cast('20240101' as datetime)"), QStringLiteral("1900-01-02 13:05:00")},
        {QStringLiteral("select cast('2024-01-03' as datetime) - cast('2024-01-01' as datetime)"), QStringLiteral("1900-01-03")},
        {QStringLiteral("select d - e, cast(d - e as int), cast(d - e as float), cast(d - e as decimal(10,2)) from times"),
         QStringLiteral("1900-01-03 12:00:00|3|2.5|2.5")},
        {QStringLiteral("select cast(getdate() - getdate() as int), d - '20240101', (d - e) + 1, d - e - e from times"),
         QStringLiteral("0|1900-01-03 12:00:00|1900-01-04 12:00:00|1776-01-03 12:00:00")},
        {QStringLiteral("select cast(d as int), cast(d as float), cast(d as bigint), cast(d - 0.5 as int), cast(e as money) from times"),
         QStringLiteral("45293|45292.5|45293|45292|45290")},
        {QStringLiteral("select cast(x as int), cast(isnull(d, e) as int), cast(max(d) as int) from (select d - e as x, d, e from times) y group by x, d, e"),
         QStringLiteral("3|45293|45293")},
        {QStringLiteral("select cast(dateadd(day, 1, d) as int), cast(cast('2024-01-03 11:59' as datetime) as int) from times"),
         QStringLiteral("45294|45292")},
        // a datetime by its column's type: a subquery's, a CASE's
        {QStringLiteral("select cast((select max(d) from times) as int), cast((select min(e) m from times) as float), "
                        "cast((select top 1 d as x from times t where t.k = times.k) as decimal(10,1)) from times"),
         QStringLiteral("45293|45290|45292.5")},
        {QStringLiteral("select cast(case when d > e then d else e end as float), cast(case when k = 2 then d else e end as int), "
                        "cast(case when k = 1 then (select max(e) from times) end as int) from times"),
         QStringLiteral("45292.5|45290|45290")},
        {QStringLiteral("select count(*) from times where d - e > cast('19000103' as datetime) and d - e < cast('19000104' as datetime)"),
         QStringLiteral("1")},
        {QStringLiteral("select datediff(hour, e, d), datediff(minute, e, d), datediff(second, e, d) from times"),
         QStringLiteral("60|3600|216000")},
        {QStringLiteral("select cast(cast('2024-01-03' as date) as int)"), Raised(tsql::ConversionError(QStringLiteral("2024-01-03")))},
        {QStringLiteral("select cast(n - 1 as int), cast(amount * 2 as float), cast(n as decimal(5,1)) from lines where fid = 2"),
         QStringLiteral("6|50|7")},
    });
}

// ROUND of a column keeps the column's type: a rounded value the type cannot hold (past an int's
// range, past the whole digits of a numeric(p,s)) is T-SQL's overflow.
TEST_F(EngineNumberAnswers, RoundOfAColumnKeepsItsType)
{
    const QString overflow = Raised(tsql::OverflowError());
    ExpectAll({
        {QStringLiteral("select round(a, 0) from rounds where k = 1"), overflow},
        {QStringLiteral("select round(rounds.a, -1) from rounds where k = 1"), overflow},
        {QStringLiteral("select r.k from rounds r where round(r.p, 0) > 0 and k = 1"), overflow},
        {QStringLiteral("select round(i, -1) from rounds where k = 1"), Raised(tsql::IntOverflowError())},
        {QStringLiteral("select round(x.i, -1) from (select i from rounds where k = 1) x"), Raised(tsql::IntOverflowError())},
        {QStringLiteral("select round(a, 1), round(p, 1), round(i, 0) from rounds where k = 1"),
         QStringLiteral("99999999999999.5|999.5|2147483645")},
        {QStringLiteral("select round(a, 0), round(p, 1), round(i, -1), round(-i, -2) from rounds where k = 2"),
         QStringLiteral("13|12.3|50|0")},
        {QStringLiteral("select round(a, 0) from rounds where k = 3"), QString()},
        // a value computed of columns keeps the type T-SQL's operators give it: p / 1 of a
        // numeric(5,2) is a decimal(9,6), a * 1 of a numeric(18,4) a decimal(20,4)
        {QStringLiteral("select round(p / 1, 0) from rounds where k = 1"), overflow},
        {QStringLiteral("select round(999.5 / 1, 0)"), overflow},
        {QStringLiteral("select round(p / 1, 1), round(a * 1, 0) from rounds where k = 1"), QStringLiteral("999.5|100000000000000")},
        {QStringLiteral("select round(p / 1, 0), round((p + a) / 2, 1) from rounds where k = 2"), QStringLiteral("12|12.4")},
        // ABS keeps its argument's type, ISNULL its first value's
        {QStringLiteral("select round(abs(p) / 1, 0) from rounds where k = 1"), overflow},
        {QStringLiteral("select round(isnull(p, 0) / 1, 0) from rounds where k = 1"), overflow},
        {QStringLiteral("select round(abs(p) / 1, 1) from rounds where k = 1"), QStringLiteral("999.5")},
        // ROUND of a ROUND keeps its decimal(5,2), FLOOR has no decimals
        {QStringLiteral("select round(round(p, 1) / 1, 0) from rounds where k = 1"), overflow},
        {QStringLiteral("select round(floor(p) / 1, 0), round(round(p, 1) / 1, 1) from rounds where k = 1"), QStringLiteral("999|999.5")},
        // a float column's rounded float; an int column's as before
        {QStringLiteral("select round(f, 1), round(f, 0), round(n, -2), round(f, 1) * 2 from floats"), QStringLiteral("2.3|2|1200|4.6")},
    });
}

// T-SQL refuses % of a float or a real, also where no row is read; of integers and decimals it
// is answered.
TEST_F(EngineNumberAnswers, ModuloOfAFloatIsRefused)
{
    const QString refusedFloat = Raised(tsql::FloatModuloError(QStringLiteral("float")));
    const QString refusedReal = Raised(tsql::FloatModuloError(QStringLiteral("real")));
    Run(QStringLiteral("create view fview as select n, f * 2 as x from floats"));
    ExpectAll({
        {QStringLiteral("select cast(5.5 as float) % 2"), refusedFloat},
        {QStringLiteral("select 5.5e0 % 2"), refusedFloat},
        {QStringLiteral("select 7 % cast(2 as real)"), refusedReal},
        {QStringLiteral("select f % 2 from floats"), refusedFloat},
        {QStringLiteral("select 5 % f from floats where 1 = 0"), refusedFloat},
        {QStringLiteral("select power(f, 2) % 3, n from floats"), refusedFloat},
        {QStringLiteral("select sqrt(4) % 2"), refusedFloat},
        {QStringLiteral("select (n + f) % 2 from floats"), refusedFloat},
        {QStringLiteral("select n * f % 2 from floats"), refusedFloat},
        {QStringLiteral("select abs(convert(real, n)) % 2 from floats"), refusedReal},
        {QStringLiteral("select x.f % 2 from (select f from floats) x"), refusedFloat},
        {QStringLiteral("select x % 2 from fview"), refusedFloat},
        {QStringLiteral("select isnull(f, n) % 2 from floats"), refusedFloat},
        {QStringLiteral("select isnull(n, f) % 7, n % 7 from floats"), QStringLiteral("2|2")},
        {QStringLiteral("select n % 7, cast(f as int) % 2, case when f > 3 then 1 else 0 end % 2 from floats"), QStringLiteral("2|0|0")},
        {QStringLiteral("select count(f) % 2, 7.5 % 2, 7 % 2.5, cast(7 as decimal(5,1)) % 2 from floats"), QStringLiteral("1|1.5|2|1")},
    });
}

// T-SQL's SUM of int, smallint and tinyint values is an int: past int's range it is T-SQL's
// overflow, in a group, over a window and in a view alike; a sum of bigint or decimal values, or
// of int values made a bigint or decimal, is not.
TEST_F(EngineNumberAnswers, SumOfIntsPastIntsRangeIsAnOverflow)
{
    const QString overflow = Raised(tsql::IntOverflowError());
    Run(QStringLiteral("create view bigsums as select k, sum(n) as total from big group by k"));
    Run(QStringLiteral("create view bigtotal as select sum(n) as total from big"));
    Run(QStringLiteral("create view bigamounts as select k, sum(amount) as total, sum(cast(n as bigint)) as wide from big group by k"));
    ExpectAll({
        {QStringLiteral("select sum(n) from big"), overflow},
        {QStringLiteral("select sum(big.n) - 10 from big"), overflow},
        {QStringLiteral("select k, sum(n) over () from big"), overflow},
        {QStringLiteral("select sum(x.n) from (select n from big) x"), overflow},
        {QStringLiteral("select sum(case when k = 1 then n else 10 end) from big where k > 0"), overflow},
        {QStringLiteral("select total from bigtotal"), overflow},
        {QStringLiteral("select sum(total) from bigsums"), overflow},   // the view's SUM of ints is an int
        {QStringLiteral("select sum(s.total) + 1 from bigsums s where k <> 2"), overflow},
        {QStringLiteral("select sum(s) * 2 from lines"), QStringLiteral("100000")},   // a smallint's sum is an int
        // within int's range
        {QStringLiteral("select sum(n) from big where k = 2"), QStringLiteral("-3")},
        {QStringLiteral("select k, sum(n) from big group by k having sum(n) < 0 order by k"), QStringLiteral("2|-3")},
        {QStringLiteral("select k, sum(n) from big group by k order by k"), QStringLiteral("1|2147483647;2|-3;3|10")},
        {QStringLiteral("select total from bigsums order by k"), QStringLiteral("2147483647;-3;10")},
        {QStringLiteral("select k, sum(n) over (partition by k) from big where k = 2"), QStringLiteral("2|-3;2|-3")},
        {QStringLiteral("select total from bigsums where k = 2"), QStringLiteral("-3")},
        {QStringLiteral("select sum(fid), sum(amount) from lines"), QStringLiteral("3|60")},
        // other types than int
        {QStringLiteral("select sum(b) from big"), QStringLiteral("2147483654")},
        {QStringLiteral("select sum(total), sum(wide) from bigamounts"), QStringLiteral("2147483654|2147483654")},
        {QStringLiteral("select sum(total) from bigsums where k > 1"), QStringLiteral("7")},
        {QStringLiteral("select sum(amount) from big"), QStringLiteral("2147483654")},
        {QStringLiteral("select sum(cast(n as bigint)) from big"), QStringLiteral("2147483654")},
        {QStringLiteral("select sum(cast(n as decimal(12,0))) from big"), QStringLiteral("2147483654")},
        {QStringLiteral("select sum(n * 2.0) from big where k = 1"), QStringLiteral("4294967294")},
        {QStringLiteral("select sum(n + 3000000000) from big where k = 2"), QStringLiteral("5999999997")},
    });
}

// A bigint computes as a bigint, in 64 bits, also beside int values; two ints stay ints, and a
// result column of bigint values past int's range is a bigint column.
TEST_F(EngineNumberAnswers, BigintsComputeAsBigints)
{
    ExpectAll({
        {QStringLiteral("select cast(n as bigint) * 1000000000 from big where k = 1"), QStringLiteral("2147483647000000000")},
        {QStringLiteral("select 1000000000 * cast(n as bigint) - n from big where k = 1"), QStringLiteral("2147483644852516353")},
        {QStringLiteral("select cast(n as bigint) + n + n + n + n + n from big where k = 1"), QStringLiteral("12884901882")},
        {QStringLiteral("select cast(3000000000 as bigint), cast(-3000000000 as bigint) % 7"), QStringLiteral("3000000000|-4")},
        // ints computed before the bigint joins them are ints
        {QStringLiteral("select n * 2 + cast(n as bigint) from big where k = 1"), Raised(tsql::IntOverflowError())},
        {QStringLiteral("select n + n + n + n + n + cast(n as bigint) from big where k = 1"), Raised(tsql::IntOverflowError())},
        {QStringLiteral("select cast(n as int) * 2 from big where k = 1"), Raised(tsql::IntOverflowError())},
    });
    const DbResult r = Run(QStringLiteral("select cast(3000000000 as bigint), b, count(*) from big where k = 1 group by b"));
    ASSERT_EQ(r.columns.size(), 3);
    EXPECT_EQ(r.columns[0].type, DbColumnType::LargeInt);
    EXPECT_EQ(r.columns[1].type, DbColumnType::LargeInt);   // a bigint column
    EXPECT_EQ(r.columns[2].type, DbColumnType::Integer);    // T-SQL's COUNT is an int
}

// A value written into an int column is converted as T-SQL converts it: a text that is a whole
// number is that number, a text that is none T-SQL's conversion error (and nothing is written),
// a blank text 0 (also where it is CAST to an integer type).
TEST_F(EngineNumberAnswers, IntColumnsTakeValuesAsTsqlConvertsThem)
{
    ExpectAll({
        {QStringLiteral("insert into lines (fid, n) values (3, 'x')"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("update lines set n = 'abc' where fid = 1"), Raised(tsql::ConversionError(QStringLiteral("abc")))},
        {QStringLiteral("update lines set s = '1x' where fid = 1"), Raised(tsql::ConversionError(QStringLiteral("1x")))},
        {QStringLiteral("select count(*), sum(n), sum(s) from lines"), QStringLiteral("2|17|50000")},
        {QStringLiteral("insert into lines (fid, n, s) values (3, '12', ' 7 ')"), QString()},
        {QStringLiteral("update lines set n = '-4' where fid = 2"), QString()},
        {QStringLiteral("select fid, n, s, n + 1 from lines where fid > 1 order by fid"), QStringLiteral("2|-4|20000|-3;3|12|7|13")},
    });
    // A blank text is 0 in T-SQL.
    ExpectAll({
        {QStringLiteral("update lines set n = '' where fid = 3"), QString()},
        {QStringLiteral("select n from lines where fid = 3"), QStringLiteral("0")},
        {QStringLiteral("insert into lines (fid, n, s) values (4, '  ', 5), (5, 6, '')"), QString()},
        {QStringLiteral("select fid, n, s from lines where fid > 3 order by fid"), QStringLiteral("4|0|5;5|6|0")},
        // and so is its CAST to an integer type or a float (to a decimal: the conversion error)
        {QStringLiteral("select cast('' as int), cast('  ' as smallint) + 1, cast('' as bigint), cast(' ' as float)"), QStringLiteral("0|1|0|0")},
        {QStringLiteral("select fid from lines where n = cast('' as int) order by fid"), QStringLiteral("3;4")},
        {QStringLiteral("select cast('' as decimal(10, 2))"), Raised(tsql::ConversionError(QString()))},
    });
}

// A number with decimals written into an int or smallint column is cut toward zero, as T-SQL
// converts it (the server's own conversion rounds it): written in the statement, bound, and
// held in a transaction alike; a computed value too, and a text computed there converts as a
// text written would.
TEST_F(EngineNumberAnswers, DecimalsWrittenIntoIntColumnsAreCut)
{
    const WriteCase cases[] = {
        {"insert into lines (fid, n, s) values (9, ?, ?)", {12.7, -12.7}, "12|-12"},
        {"insert into lines (fid, n, s) values (9, ?, ?)", {0.5, 99.99}, "0|99"},
        {"insert into lines (fid, n, s) values (9, 13.5, -0.5)", {}, "13|0"},
        {"insert into lines (fid, amount, n, s) values (9, 1, 1.5e1, 2)", {}, "15|2"},
        {"update lines set n = ?, s = ? where fid = 9", {7.9, -3.99}, "7|-3"},
        {"update lines set n = 7.9, s = -3.99 where fid = 9", {}, "7|-3"},
        {"update lines set n = amount * ? where fid = 9", {1.5}, "53|1"},
        {"update lines set n = amount where fid = 9", {}, "35|1"},
        {"update lines set n = amount / 2, s = s + 0.9 where fid = 9", {}, "17|1"},
        {"update lines set s = -amount where fid = 9", {}, "1|-35"},
        {"update lines set n = ?, s = ? where fid = 9", {QString(), QStringLiteral(" 12 ")}, "0|12"},
        {"update lines set n = case when fid = 9 then ' 4 ' else '5' end where fid = 9", {}, "4|1"},
        {"update lines set n = case when fid = 9 then 'x' else '5' end where fid = 9", {},
         "!在将“varchar”值“x”转换成数字时失败，语句已终止。"},
        {"update lines set n = ?, s = ? where fid = 9", {12, 3}, "12|3"},
        // a text of a number with decimals is no int to T-SQL
        {"insert into lines (fid, n, s) values (9, '12.5', 1)", {}, "!在将“varchar”值“12.5”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) values (9, ?, ?)", {QStringLiteral("12.5"), 1}, "!在将“varchar”值“12.5”转换成数字时失败，语句已终止。"},
        {"update lines set s = '1e2' where fid = 9", {}, "!在将“varchar”值“1e2”转换成数字时失败，语句已终止。"},
        {"update lines set n = ? where fid = 9", {QStringLiteral("-7.0")}, "!在将“varchar”值“-7.0”转换成数字时失败，语句已终止。"},
        // the columns of a "*" of a subquery or a join, one by one
        {"insert into lines select * from (select 9 as fid, 35.5 as amount, 12.7 as n, 'c' as code, -3.9 as s) x", {}, "12|-3"},
        {"insert into lines (fid, n, s) select l.fid + 8, x.* from lines l join (select 12.7 as n, ? as s) x on l.fid = 1", {1.5}, "12|1"},
        {"insert into lines (fid, n, s) select * from (select 9 as a, ' ' as b, 2 as c) x", {}, "0|2"},
        // as many of them as columns written
        {"insert into lines (fid, n) select * from (select 9 as a, 1 as b, 2 as c) x", {}, "!插入语句所给的值的个数与要插入的列的个数不同（每一列都要有一个值），这条语句没有执行。"},
        {"insert into lines (fid, n, s) select * from (select 9 as a, 1 as b) x", {}, "!插入语句所给的值的个数与要插入的列的个数不同（每一列都要有一个值），这条语句没有执行。"},
        // a text of a number with decimals is no int either, nor one that is no number
        {"insert into lines (fid, n, s) select * from (select 9 as a, '12.5' as b, 2 as c) x", {}, "!在将“varchar”值“12.5”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) select l.fid + 8, x.* from lines l join (select 1 as n, 'x' as s) x on l.fid = 1", {},
         "!在将“varchar”值“x”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) select * from (select 9 as a, ' 7 ' as b, '-2' as c) x", {}, "7|-2"},
    };
    ExpectWrites(cases);
}

// A money value bound into an int or smallint column is the text its display text quotes, as
// the program writes numbers: a whole one is that number, one with decimals T-SQL's conversion
// error, on both engines, bound, written and held alike.
TEST_F(EngineNumberAnswers, MoneyBoundIntoIntColumnsIsItsText)
{
    const WriteCase cases[] = {
        {"insert into lines (fid, n, s) values (9, ?, ?)", {Currency::FromRaw(127000), Currency::FromRaw(-50000)}, "!在将“varchar”值“12.7”转换成数字时失败，语句已终止。"},
        {"update lines set n = ?, s = ? where fid = 9", {Currency::FromRaw(-70000), Currency::FromRaw(39900)}, "!在将“varchar”值“3.99”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) select 9, ?, ?", {Currency::FromRaw(9999), Currency::FromRaw(120000)}, "!在将“varchar”值“0.9999”转换成数字时失败，语句已终止。"},
        {"insert into lines values (9, ?, ?, 'c', 1)", {Currency::FromRaw(350000), Currency::FromRaw(-25000)}, "!在将“varchar”值“-2.5”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) values (9, ?, ?)", {Currency::FromRaw(120000), Currency::FromRaw(-50000)}, "12|-5"},
        {"update lines set n = ?, s = ? where fid = 9", {Currency::FromRaw(-70000), Currency::FromRaw(0)}, "-7|0"},
    };
    ExpectWrites(cases);
    // into a decimal or text column it keeps its digits
    Run(QStringLiteral("delete from lines where fid >= 9"));
    Run(QStringLiteral("insert into lines (fid, n) values (9, 1)"));
    EXPECT_EQ(BoundOutcome(DbStatement(QStringLiteral("update lines set amount = ?, code = ?, n = ? where fid = 9"),
                                       {Currency::FromRaw(123456789), Currency::FromRaw(127000), Currency::FromRaw(-50000)}))
                  .toStdString(),
              "");
    EXPECT_EQ(Outcome(QStringLiteral("select amount, code, n from lines where fid = 9")).toStdString(), "12345.6789|12.7|-5");
}

// What an INSERT ... SELECT or an INSERT without its list of columns writes into an int or
// smallint column is converted as a value of INSERT ... VALUES is: a number with decimals cut
// toward zero, a blank text 0, a text of a whole number that number, any other text (one of
// a number with decimals too) T-SQL's conversion error, and nothing written.
TEST_F(EngineNumberAnswers, SelectedAndUnlistedValuesIntoIntColumnsAreConverted)
{
    const char* const decimals = "!在将“varchar”值“12.5”转换成数字时失败，语句已终止。";
    const WriteCase cases[] = {
        {"insert into lines (fid, n, s) select 9, 12.7, -12.7", {}, "12|-12"},
        {"insert into lines (fid, n, s) select 9, amount / 2, amount * 1.5 from lines where fid = 2", {}, "12|37"},
        {"insert into lines (fid, n, s) select 9 as fid, amount / 3 as n, -amount / 4 s from lines where fid = 1", {}, "11|-8"},
        {"insert into lines (fid, n, s) select distinct 9, ' 12 ', '' from lines", {}, "12|0"},
        {"insert into lines (fid, n, s) select 9, '5', 1.5 union all select 10, '-6', ' 2 '", {}, "5|1;-6|2"},
        {"insert into lines (fid, n, s) select fid + 8, case when fid = 1 then 2.9 else '3' end, 1 from lines where fid < 3", {},
         "2|1;3|1"},
        {"insert into lines (fid, n, s) select 9, ?, ?", {12.7, QStringLiteral(" 4 ")}, "12|4"},
        {"insert into lines (fid, n, s) select 9, '12.5', 1", {}, decimals},
        {"insert into lines (fid, n, s) select 9, 'x', 1", {}, "!在将“varchar”值“x”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) select 9, code, 1 from lines where fid = 1", {}, "!在将“varchar”值“abc”转换成数字时失败，语句已终止。"},
        {"insert into lines (fid, n, s) select 9, 1, ? union all select 10, 2, 3", {QStringLiteral("12.5")}, decimals},
        // without the list of columns: the table's columns in their order
        {"insert into lines values (9, 35.5, 12.7, 'c', -3.99)", {}, "12|-3"},
        {"insert into lines values (9, 1, '', 'c', ' 4 '), (10, 2, 2.5, 'd', '-1')", {}, "0|4;2|-1"},
        {"insert into lines values (9, 1, ?, 'c', ?)", {7.9, QString()}, "7|0"},
        {"insert into lines select 9, amount, amount / 2, code, 1.9 from lines where fid = 2", {}, "12|1"},
        {"insert into lines select fid + 8, amount, n * 1.5, code, s / 1000.0 from lines where fid = 1", {}, "15|30"},
        {"insert into lines values (9, 1, '12.5', 'c', 1)", {}, decimals},
        {"insert into lines select 9, 1, 2, 'c', '12.5'", {}, decimals},
    };
    ExpectWrites(cases);
}

// A bit column stores 1 for any number but 0, as T-SQL does: written in the statement, bound,
// selected or computed alike; a blank text is 0 and a text is converted to a number first.
TEST_F(EngineNumberAnswers, BitColumnsStoreOneForAnyNumberButZero)
{
    Run(QStringLiteral("create table flags (k int, f bit)"));
    const struct {
        const char* sql;
        QVector<Variant> values;
        const char* want;   // the flags' f in k's order, as 0 and 1, or "!" and the message
    } cases[] = {
        {"insert into flags (k, f) values (1, 2), (2, 12.7), (3, -1), (4, 0), (5, 0.0), (6, ''), (7, '2'), (8, null)", {},
         "1;1;1;0;0;0;1;NULL"},
        {"insert into flags (k, f) values (1, ?), (2, ?), (3, ?), (4, ?)", {2.5, 0, Currency::FromRaw(-5000), QString()}, "1;0;1;0"},
        {"insert into flags (k, f) select fid, amount / 7 from lines", {}, "1;1"},
        {"insert into flags values (1, 3), (2, 0)", {}, "1;0"},
        {"insert into flags (k, f) select 1, n - 10 from lines where fid = 1 union all select 2, s from lines where fid = 2", {}, "0;1"},
        {"insert into flags (k, f) values (1, 'x')", {}, "!在将“varchar”值“x”转换成数字时失败，语句已终止。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Run(QStringLiteral("delete from flags"));
        const DbStatement s(QString::fromUtf8(c.sql), c.values);
        QString got = c.values.isEmpty() ? Outcome(s.text) : BoundOutcome(s);
        if (got.isEmpty()) got = Outcome(QStringLiteral("select cast(f as int) from flags order by k"));
        EXPECT_EQ(got.toStdString(), c.want);
    }
    Run(QStringLiteral("delete from flags"));
    Run(QStringLiteral("insert into flags (k, f) values (1, 0)"));
    Run(QStringLiteral("update flags set f = 5 where k = 1"));
    EXPECT_EQ(Outcome(QStringLiteral("select count(*) from flags where f = 1")).toStdString(), "1");
    Run(QStringLiteral("update flags set f = 0 where k = 1"));
    Run(QStringLiteral("update flags set f = k * 0.5 where k = 1"));
    EXPECT_EQ(Outcome(QStringLiteral("select count(*) from flags where f = 1")).toStdString(), "1");
}

// A SELECT * of one table writes each of its columns as the SELECT listing them would.
TEST_F(EngineNumberAnswers, SelectStarIntoIntColumnsConvertsEachColumn)
{
    Run(QStringLiteral("create table src (fid int, amount numeric(18, 4), n numeric(18, 4), code varchar(10), s varchar(10))"));
    Run(QStringLiteral("insert into src values (9, 1, 12.7, 'c', ' 4 '), (10, 1, -0.5, 'd', ''), (11, 1, 1, 'e', '12.5')"));
    const WriteCase cases[] = {
        {"insert into lines select * from src where fid < 11", {}, "12|4;0|0"},
        {"insert into lines select x.* from src x where fid = 11", {}, "!在将“varchar”值“12.5”转换成数字时失败，语句已终止。"},
    };
    ExpectWrites(cases);
}

// A blank text is a date to T-SQL: written into a datetime or smalldatetime column it is
// 1900-01-01, on both engines.
TEST_F(EngineNumberAnswers, BlankTextAsADate)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[days] ([k] [int] NOT NULL, [d] [datetime] NULL, [sd] [smalldatetime] NULL)"));
    Run(QStringLiteral("insert into days (k, d, sd) values (1, '2024-03-15', '2024-03-15')"));
    ExpectAll({
        {QStringLiteral("insert into days (k, d, sd) values (2, '', '  ')"), QString()},
        {QStringLiteral("update days set d = '   ' where k = 1"), QString()},
        {QStringLiteral("select k, d, sd from days order by k"), QStringLiteral("1|1900-01-01|2024-03-15;2|1900-01-01|1900-01-01")},
        {QStringLiteral("select count(*) from days where d = cast('19000101' as datetime)"), QStringLiteral("2")},
        // compared with a datetime column, a blank text is 1900-01-01 too
        {QStringLiteral("select count(*) from days where d = ''"), QStringLiteral("2")},
        {QStringLiteral("select k from days where sd = '' order by k"), QStringLiteral("2")},
        {QStringLiteral("select k from days where sd > '' order by k"), QStringLiteral("1")},
        {QStringLiteral("select k from days where '' < sd and d >= '' order by k"), QStringLiteral("1")},
        {QStringLiteral("select k from days where sd between '' and '2024-01-01' order by k"), QStringLiteral("2")},
        {QStringLiteral("select k from days where sd > '   ' and d = ' ' order by k"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from days where d = '' and sd <> '  '"), QStringLiteral("1")},
    });
    // bound, and held in a transaction
    DbResult r;
    ExecuteStatement(*engine, DbStatement(QStringLiteral("insert into days (k, d, sd) values (?, ?, ?)"),
                                          {3, QString(), QStringLiteral(" ")}), r);
    if (auto* exchanges = dynamic_cast<DbExchanges*>(engine.get())) {
        engine->BeginTransaction();
        exchanges->ExecuteHeldBound(QStringLiteral("update days set sd = ? where k = ?"), {QStringLiteral(""), 1});
        engine->CommitTransaction();
    }
    EXPECT_EQ(Outcome(QStringLiteral("select k, d, sd from days where k <> 2 order by k")).toStdString(),
              (pgtest::OnServer() ? "1|1900-01-01|1900-01-01;3|1900-01-01|1900-01-01" : "1|1900-01-01|2024-03-15;3|1900-01-01|1900-01-01"));
}

// A blank text that an INSERT ... SELECT or an INSERT without its list of columns writes into a
// datetime or smalldatetime column is 1900-01-01 too.
TEST_F(EngineNumberAnswers, BlankTextSelectedIntoADateColumn)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[days2] ([k] [int] NOT NULL, [d] [datetime] NULL, [sd] [smalldatetime] NULL)"));
    ExpectAll({
        {QStringLiteral("insert into days2 (k, d, sd) select 1, '', '  '"), QString()},
        {QStringLiteral("insert into days2 values (2, ' ', '')"), QString()},
        {QStringLiteral("insert into days2 select k + 2, '2024-03-15', '' from days2 where k = 1"), QString()},
        {QStringLiteral("insert into days2 select 4, '2024-01-02', '2024-01-03' union all select 5, '20240104', ''"), QString()},
        {QStringLiteral("select k, d, sd from days2 order by k"),
         QStringLiteral("1|1900-01-01|1900-01-01;2|1900-01-01|1900-01-01;3|2024-03-15|1900-01-01;4|2024-01-02|2024-01-03;"
                        "5|2024-01-04|1900-01-01")},
    });
}

// A CASE or COALESCE of text literals and columns has the type of its columns (a number type
// before a text): a text converts to it only where it is the value taken, a text that is no
// number then T-SQL's conversion error, a blank one 0 (a decimal's: the error) or 1900-01-01.
TEST_F(EngineNumberAnswers, TextsAmongColumnsTakeTheColumnsType)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[opt] ([k] [int] NOT NULL, [n] [int] NULL, [d] [datetime] NULL, [f] [float] NULL)"));
    Run(QStringLiteral("insert into opt (k, n, d, f) values (1, null, null, null)"));
    Run(QStringLiteral("insert into opt (k, n, d, f) values (2, 4, '2024-03-15', 2.5)"));
    Run(QStringLiteral("create view vtexts as select fid, upper(code) as u, code as c, 'lit' as t, n * 2 as twice from lines"));
    const auto conversion = [](const char* text) { return Raised(tsql::ConversionError(QString::fromUtf8(text))); };
    ExpectAll({
        {QStringLiteral("select fid, case when fid = 1 then 'x' else n end from lines where fid = 2"), QStringLiteral("2|7")},
        {QStringLiteral("select case when fid = 1 then 'x' else n end from lines"), conversion("x")},
        {QStringLiteral("select case when fid = 1 then ' 12 ' else n end + 1 from lines order by fid"), QStringLiteral("13;8")},
        {QStringLiteral("select case when fid = 1 then '' else s end from lines order by fid"), QStringLiteral("0;20000")},
        {QStringLiteral("select case when fid = 1 then '12.5' else n end from lines where fid = 1"), conversion("12.5")},
        {QStringLiteral("select case when fid = 1 then '1.23456' else amount end from lines order by fid"), QStringLiteral("1.2346;25")},
        {QStringLiteral("select case when fid = 2 then 'abc' else l.amount end from lines l order by fid"), conversion("abc")},
        {QStringLiteral("select case when fid = 1 then '' else amount end from lines order by fid"), conversion("")},
        {QStringLiteral("select case fid when 1 then '7' when 2 then n else amount end from lines order by fid"), QStringLiteral("7;7")},
        {QStringLiteral("select case when fid = 1 then 'x' else code end from lines order by fid"), QStringLiteral("x;X")},
        {QStringLiteral("select coalesce(n, '3') * 2, coalesce(f, '') from opt order by k"), QStringLiteral("6|0;8|2.5")},
        {QStringLiteral("select coalesce(n, 'none') from opt where k = 2"), QStringLiteral("4")},
        {QStringLiteral("select coalesce(n, 'none') from opt where k = 1"), conversion("none")},
        {QStringLiteral("select k from opt where coalesce(d, '') = cast('19000101' as datetime)"), QStringLiteral("1")},
        {QStringLiteral("select coalesce(d, 'x') from opt where k = 1"), Raised(tsql::DateError(QStringLiteral("x")))},
        // beside a value computed as a number: a text converts to a number where it is taken
        {QStringLiteral("select case when fid = 1 then 'x' else n * 2 end from lines where fid = 2"), QStringLiteral("14")},
        {QStringLiteral("select case when fid = 1 then 'x' else n * 2 end from lines"), conversion("x")},
        {QStringLiteral("select coalesce(sum(n), 'none') from lines where fid > 5"), conversion("none")},
        {QStringLiteral("select case when fid = 1 then ' 12 ' else amount / 2 end + 1 from lines order by fid"), QStringLiteral("13;13.5")},
        {QStringLiteral("select case when fid = 1 then 'x' else code + 'y' end from lines order by fid"), QStringLiteral("x;Xy")},
        // beside another value computed from columns: the columns' type (a number before a text)
        {QStringLiteral("select case when fid = 1 then 'x' else abs(n) end from lines where fid = 2"), QStringLiteral("7")},
        {QStringLiteral("select case when fid = 1 then 'x' else abs(n) end from lines"), conversion("x")},
        {QStringLiteral("select case when fid = 1 then ' 12 ' else n - 1 end + 1, coalesce(abs(n), '') from lines order by fid"),
         QStringLiteral("13|10;7|7")},
        {QStringLiteral("select case when fid = 1 then 'x' else upper(code) end from lines order by fid"), QStringLiteral("x;X")},
        {QStringLiteral("select case when fid = 1 then 'x' else (select max(n) from lines) end from lines"),
         Refused(QStringLiteral("CASE 的值中既有文字又有类型不明的值 (select max(n) from lines)（T-SQL 把文字转换为类型优先的值的类型）"))},
    });
    // compared with a value computed as a number, a text is that number (T-SQL converts it)
    ExpectAll({
        {QStringLiteral("select fid from lines where n * 2 = '20' or amount / 5 > ' 6 ' order by fid"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where n * 2 > 'x'"), conversion("x")},
        {QStringLiteral("select count(*) from lines having sum(n) >= '17'"), QStringLiteral("2")},
        // and compared with a number computed otherwise from columns, the columns' number
        {QStringLiteral("select fid from lines where abs(n) > 'x'"), conversion("x")},
        {QStringLiteral("select fid from lines where n - 1 = '6' or abs(amount) = ' 35 ' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where upper(code) = 'x'"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where n + 1 = '11' or 1 + n = ' 8 ' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where n + 1 > 'x'"), conversion("x")},
        // an int whatever it reads: any text converts to an int (a blank one is 0)
        {QStringLiteral("select k from opt where datediff(day, d, '2024-03-18') = '3'"), QStringLiteral("2")},
        {QStringLiteral("select k from opt where datediff(day, d, '2024-03-15') = ''"), QStringLiteral("2")},
        {QStringLiteral("select k from opt where datediff(day, d, '2024-03-18') = '3.5'"), conversion("3.5")},
        {QStringLiteral("select count(*) from lines having count(*) = ' 2 '"), QStringLiteral("2")},
        // a sum of columns compares with the text converted to the number
        {QStringLiteral("select fid from lines where n + s = '30010' or fid + n = ' 9 ' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from lines where code + code = 'abcabc'"), QStringLiteral("1")},
        {QStringLiteral("select fid from vtexts where u + c = 'ABCabc' or c + u = 'XX'"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from vtexts where case when fid = 1 then 'x' else u end = 'x' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select case when fid = 1 then 'x' else t end from vtexts order by fid"), QStringLiteral("x;lit")},
        {QStringLiteral("select case when fid = 1 then ' 5 ' else twice end from vtexts order by fid"), QStringLiteral("5;14")},
        {QStringLiteral("select case when fid = 1 then 'x' else twice end from vtexts"), conversion("x")},
    });
    // a blank text, or a text of a number with decimals, would take the computed number's type
    for (const char* text : {"''", "'12.5'"}) {
        const QString sql = QStringLiteral("select case when fid = 1 then %1 else n * 2 end from lines").arg(QLatin1String(text));
        EXPECT_EQ(Outcome(sql).toStdString(),
                  Refused(QStringLiteral("CASE 的值中的文字“%1”和类型不明的数字（T-SQL 把文字转换为数字的类型）")
                              .arg(QString::fromLatin1(text).mid(1).chopped(1)))
                      .toStdString());
    }
    // the server converts the text to the other value's type, as T-SQL does (12.5 is no int);
    // the embedded engine, which does not know that type, refuses it
    EXPECT_EQ(Outcome(QStringLiteral("select fid from lines where n * 2 > '12.5'")).toStdString(),
              (pgtest::OnServer() ? conversion("12.5")
                                  : Refused(QStringLiteral("比较中的文字“12.5”和类型不明的数字（T-SQL 把文字转换为数字的类型）")))
                  .toStdString());
}

// A text column beside a number in + - * / %, a comparison, a CASE or COALESCE converts to the
// number's type (a column's declared type, a literal's, a bound value's) where it is read, as
// T-SQL converts it: to an int a whole number with blanks around it (a blank text 0), to a
// decimal the text's own digits; any other text T-SQL's conversion error for that row only.
TEST_F(EngineNumberAnswers, TextColumnsBesideNumbersTakeTheNumbersType)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[vt] ([k] [int] NOT NULL, [v] [varchar](10) NULL, [c] [char](6) NULL, [n] [int] NULL,"
                       "[amount] [numeric](18, 4) NULL)"));
    for (const char* row : {"1, ' 12 ', '7'", "2, '1.5', ''", "3, 'x', null", "4, null, null", "5, '', null"})
        Run(QStringLiteral("insert into vt (k, v, c, n, amount) values (%1, 10, 35)").arg(QLatin1String(row)));
    Run(QStringLiteral("CREATE TABLE [dbo].[vn] ([k] [int] NOT NULL, [v] [varchar](10) NULL, [n] [int] NULL, [amount] [numeric](18, 4) NULL)"));
    for (const char* row : {"1, ' 12 '", "2, '7'", "3, ' -3'"})
        Run(QStringLiteral("insert into vn (k, v, n, amount) values (%1, 10, 35)").arg(QLatin1String(row)));
    const auto conversion = [](const char* text) { return Raised(tsql::ConversionError(QString::fromUtf8(text))); };
    ExpectAll({
        {QStringLiteral("select v + 1, 1 + v, v - 1, v * 2, v / 5, v % 5 from vt where k = 1"), QStringLiteral("13|13|11|24|2|2")},
        {QStringLiteral("select c + 1, 2 * c from vt where k < 3 order by k"), QStringLiteral("8|14;1|0")},
        {QStringLiteral("select v + 1 from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select v * 2 from vt where k = 3"), conversion("x")},
        {QStringLiteral("select v + 1, v + n, v + amount from vt where k = 4"), QStringLiteral("NULL|NULL|NULL")},
        {QStringLiteral("select v + 1, v * n from vt where k = 5"), QStringLiteral("1|0")},
        // beside a column: the column's declared type, whatever value it holds
        {QStringLiteral("select v + n, n - v, (v) * n from vt where k = 1"), QStringLiteral("22|-2|120")},
        {QStringLiteral("select v + n from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select k from vt where k = 2 and v + amount = 36.5 and amount - v = 33.5"), QStringLiteral("2")},
        {QStringLiteral("select v / amount from vt where k = 3"), conversion("x")},
        {QStringLiteral("select v + amount from vt where k = 5"), conversion("")},
        // beside a decimal literal: the text's own digits
        {QStringLiteral("select k from vt where k = 2 and v + 2.25 = 3.75"), QStringLiteral("2")},
        {QStringLiteral("select v - 2.5 from vt where k = 3"), conversion("x")},
        // compared with a number, row by row (the first row that is no number fails)
        {QStringLiteral("select k from vn where v = 12"), QStringLiteral("1")},
        {QStringLiteral("select k from vn where v < n order by k"), QStringLiteral("2;3")},
        {QStringLiteral("select k from vn where 12 = v or v <= -3 order by k"), QStringLiteral("1;3")},
        {QStringLiteral("select k from vn where v < 7.5 and v + 28 = amount"), QStringLiteral("2")},
        {QStringLiteral("select k from vn where v in (12, 7) or v not between -5 and 5 order by k"), QStringLiteral("1;2")},
        {QStringLiteral("select k from vt where v in (12, 13)"), conversion("1.5")},
        {QStringLiteral("select k from vt where v > 1"), conversion("1.5")},
        {QStringLiteral("select k from vt where v = amount"), conversion("x")},
        {QStringLiteral("select count(*) from vt where v = '1.5'"), QStringLiteral("1")},
        // a CASE or COALESCE of a text column and numbers: the numbers' type, where the text is taken
        {QStringLiteral("select case when k = 1 then v else n end from vt where k in (1, 3) order by k"), QStringLiteral("12;10")},
        {QStringLiteral("select case when k = 3 then v else n end from vt where k = 3"), conversion("x")},
        {QStringLiteral("select k, coalesce(v, 0.5) from vt where k in (2, 4) and case k when 2 then v else 2.5 end * 2 in (3, 5) order by k"),
         QStringLiteral("2|1.5;4|0.5")},
        {QStringLiteral("select coalesce(v, 0), coalesce(c, n) from vt where k in (1, 4) order by k"), QStringLiteral("12|7;0|10")},
        {QStringLiteral("select coalesce(v, amount) from vt where k = 5"), conversion("")},
        // ISNULL takes its first value's type: a text stays a text, a text after an int converts
        {QStringLiteral("select isnull(v, 0), isnull(v, n) from vt where k = 4"), QStringLiteral("0|10")},
        {QStringLiteral("select isnull(v, 0), isnull(v, -1) from vt where k = 3"), QStringLiteral("x|x")},
        {QStringLiteral("select isnull(cast(null as int), v) from vt where k = 2"), conversion("1.5")},
    });
    // beside a number computed of columns, literals and values bound apart, in a chain of
    // operators, and among a CASE's or COALESCE's computed numbers: the computed value's type; a
    // CASE or COALESCE of texts alone is a text that converts as a column does
    ExpectAll({
        {QStringLiteral("select v + n * 2, v - abs(n), v * (n + 1) from vt where k = 1"), QStringLiteral("32|2|132")},
        {QStringLiteral("select v + n * 2 from vt where k = 3"), conversion("x")},
        {QStringLiteral("select v + n * 2 from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select v * (n + 1), v + n * 2 from vt where k = 5"), QStringLiteral("0|20")},
        {QStringLiteral("select k from vt where k = 2 and v + amount * 2 = 71.5 and v * abs(amount) = 52.5"), QStringLiteral("2")},
        {QStringLiteral("select v + amount * 2 from vt where k = 5"), conversion("")},
        {QStringLiteral("select v + cast(n as float), case when k = 2 then v else cast(n as float) end, v * (n + 0.5e0) from vt where k = 2"),
         QStringLiteral("11.5|1.5|15.75")},
        {QStringLiteral("select k from vt where k = 2 and v + sqrt(n) > 4.66 and case when k = 2 then v else pi() end = 1.5"), QStringLiteral("2")},
        {QStringLiteral("select k from vt where k = 1 and v = abs(n) + 2 and n * 2 - 8 >= v"), QStringLiteral("1")},
        {QStringLiteral("select k from vt where k = 5 and v = abs(n) - 10"), QStringLiteral("5")},
        {QStringLiteral("select k from vt where v = abs(n) + 2"), conversion("1.5")},
        {QStringLiteral("select k from vt where k = 2 and abs(n) - 8.5 = v"), QStringLiteral("2")},
        {QStringLiteral("select v + 1 + 1 + 1 + 1 + 1 from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select v + 1 + 1 + 1 + 1 + 1, 1 + 1 + 1 + 1 + 1 + v, v - n - 1 - 1 - 1 - 1 from vt where k = 1"),
         QStringLiteral("17|17|-2")},
        {QStringLiteral("select 1 + 1 + 1 + 1 + 1 + v from vt where k = 3"), conversion("x")},
        {QStringLiteral("select k from vt where k = 2 and 1.5 + 1 + 1 + 1 + 1 + v = 7"), QStringLiteral("2")},
        {QStringLiteral("select case when k = 1 then v else n * 2 end, coalesce(v, n * 2), coalesce(v, sum(n)) from vt where k = 1 group by k, v, n"),
         QStringLiteral("12|12|12")},
        {QStringLiteral("select case when k = 2 then v else n * 2 end from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select case when k = 3 then v else abs(n) end from vt where k = 3"), conversion("x")},
        {QStringLiteral("select k from vt where k = 2 and coalesce(v, amount * 2) = 1.5"), QStringLiteral("2")},
        {QStringLiteral("select case when k = 1 then 'x' else '1.5' end + 1 from vt where k = 2"), conversion("1.5")},
        {QStringLiteral("select case when k = 1 then 'x' else '1.5' end + 1 from vt where k = 1"), conversion("x")},
        {QStringLiteral("select case when k = 1 then 'x' else ' 12 ' end + 1, coalesce(v, '3') * 2 from vt where k = 4"), QStringLiteral("13|6")},
        {QStringLiteral("select k from vt where k = 2 and case when k = 2 then v else 2.5 end * 2 = 3 and coalesce(v, 0.25) = 1.5"), QStringLiteral("2")},
    });
    // an assignment of a number to a text column is no comparison; the paged cursor converts as a statement does
    Run(QStringLiteral("update vt set v = 7 where k = 5 and v = 0"));
    EXPECT_EQ(Outcome(QStringLiteral("select k from vt where k > 3 and v = 7")).toStdString(), "5");
    const auto paged = [this](const char* sql) {
        try {
            auto cursor = engine->OpenCursor(QString::fromLatin1(sql), 20);
            DbResult page;
            cursor->Fetch(20, page);
            return page.rows.isEmpty() ? QString() : page.rows.first().value(0).ToString();
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
    };
    EXPECT_EQ(paged("select v + n from vt where k = 1").toStdString(), "22");
    EXPECT_EQ(paged("select v + 1 from vt where k = 2").toStdString(), conversion("1.5").toStdString());
    EXPECT_EQ(paged("select v * (n + 1) from vt where k = 1").toStdString(), "132");
    // money bound apart is the quoted text the program writes for it: beside a text column it
    // compares as texts, as T-SQL compares the statement's display text
    for (const auto& [raw, want] : {std::pair{qint64(15000), "2"}, std::pair{qint64(120000), ""}}) {
        const DbStatement s(QStringLiteral("select k from vt where v = ?"), {Currency::FromRaw(raw)});
        EXPECT_EQ(BoundOutcome(s).toStdString(), want);
        EXPECT_EQ(Outcome(s.display()).toStdString(), want);
    }
}

// ISNULL takes the type of its first value: where the statement shows it (a number literal, a
// CAST to a number type), the second value converts to it where it is taken.
TEST_F(EngineNumberAnswers, IsNullTakesItsFirstValuesShownType)
{
    const auto conversion = [](const char* text) { return Raised(tsql::ConversionError(QString::fromUtf8(text))); };
    ExpectAll({
        {QStringLiteral("select isnull(cast(null as int), 2.7), isnull(cast(null as int), ' 12 '), isnull(cast(null as smallint), -3.9)"),
         QStringLiteral("2|12|-3")},
        {QStringLiteral("select isnull(cast(null as int), amount / 2), isnull(cast(null as int), code) from lines where fid = 2 and 1 = 0"),
         QString()},
        {QStringLiteral("select isnull(cast(null as int), amount / 2) from lines where fid = 2"), QStringLiteral("12")},
        {QStringLiteral("select isnull(cast(n as int), 'x'), isnull(cast(n as int), amount * 1.5) from lines where fid = 1"),
         QStringLiteral("10|10")},
        {QStringLiteral("select isnull(cast(null as decimal(5,1)), 2.25), isnull(cast(null as float), '2.5') * 2"), QStringLiteral("2.3|5")},
        {QStringLiteral("select isnull(cast(null as int), 'x')"), conversion("x")},
        {QStringLiteral("select isnull(cast(null as int), '12.5')"), conversion("12.5")},
        {QStringLiteral("select isnull(cast(null as int), code) from lines where fid = 1"), conversion("abc")},
    });
    // of a computed value the statement does not show the type of: a whole value and a text
    // beside a value that may be one are taken as they are; a number with decimals, a column or
    // a computed value, or a text beside a sure number, refused (T-SQL converts them to the computed value's type)
    const auto refused = [](const char* second) {
        return Refused(QStringLiteral("ISNULL 的第一个值是类型不明的计算值，第二个值是%1（T-SQL 把第二个值转换为第一个值的类型）").arg(QString::fromUtf8(second)));
    };
    const struct {
        const char* sql;
        QString want;
    } computed[] = {
        {"select isnull(sum(n), 0.00), isnull(max(code), 'none') from lines where fid > 5", QStringLiteral("0|none")},
        {"select isnull(code + code, '') from lines where fid = 2", QStringLiteral("XX")},
        {"select isnull(sum(n), 2.5) from lines where fid > 5", refused("带小数的数字")},
        {"select isnull(n * 2, 'x') from lines", refused("文字")},
        {"select isnull(count(*), '0') from lines", refused("文字")},
        {"select isnull(sum(n), ?) from lines", refused("单独传入的值")},
        {"select isnull(max(n), amount) from lines", refused("列或计算值")},
        // MAX or MIN of a column has the column's type
        {"select isnull(max(n), 'none') from lines where fid > 5", conversion("none")},
        {"select isnull(max(n), 'none'), isnull(min(l.code), 'none') from lines l", QStringLiteral("10|abc")},
        {"select isnull(min(l.n), ' 12 '), isnull(max(n), -2.5), isnull(max(amount), '1.23456') from lines l where fid > 5",
         QStringLiteral("12|-2|1.2346")},
        {"select isnull(code + code, (select max(code) from lines)) from lines", refused("列或计算值")},
    };
    for (const auto& c : computed) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Outcome(QString::fromUtf8(c.sql)).toStdString(), c.want.toStdString());
    }
    // a value bound apart beside a column, or MAX or MIN of one, takes the column's type too
    const struct {
        const char* sql;
        Variant value;
        QString want;
    } bound[] = {
        {"select isnull(max(n), ?) from lines where fid > 5", 2.5, QStringLiteral("2")},
        {"select isnull(max(n), ?) from lines where fid > 5", QStringLiteral(" 12 "), QStringLiteral("12")},
        {"select isnull(min(l.n), ?) from lines l where fid > 5", QStringLiteral("x"), conversion("x")},
        {"select isnull(max(n), ?) from lines where fid > 5", QStringLiteral("12.5"), conversion("12.5")},
        {"select isnull(max(amount), ?) from lines where fid > 5", QStringLiteral("1.23456"), QStringLiteral("1.2346")},
        {"select isnull(m.n, ?) from lines l left join lines m on m.fid = l.fid + 10 where l.fid = 1", -3.9, QStringLiteral("-3")},
        {"select isnull(m.n, ?) from lines l left join lines m on m.fid = l.fid + 10 where l.fid = 1", QStringLiteral("x"), conversion("x")},
        {"select isnull(n, ?) from lines where fid = 1", QStringLiteral("x"), QStringLiteral("10")},
        {"select isnull(code, ?) from lines where fid = 1", 2.5, QStringLiteral("abc")},
    };
    for (const auto& c : bound) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(BoundOutcome(DbStatement(QString::fromUtf8(c.sql), {c.value})).toStdString(), c.want.toStdString());
    }
}

// A division of a column takes T-SQL's type from the column's declared type: a numeric(18,4)
// divided by an integer literal has 6 decimals, cut there; SUM of it is a numeric(38,4); int,
// smallint and bigint columns are decimals of 10, 5 and 19 digits beside a decimal, and two
// integers divide as integers.
TEST_F(EngineNumberAnswers, ADivisionOfAColumnHasTsqlsScale)
{
    Run(QStringLiteral("create view vamounts as select fid, abs(amount) as a, floor(amount) as f, n * 2 as twice, "
                       "(select max(amount) from lines) as top, (select min(amount) from lines) as least, amount * 2 as doubled, amount from lines"));
    Run(QStringLiteral("create table tiny (k int, [T] tinyint, amount numeric(18,4))"));
    Run(QStringLiteral("insert into tiny (k, t, amount) values (1, 3, 35)"));
    Run(QStringLiteral("create table purse (k int, m money, sm smallmoney)"));
    Run(QStringLiteral("insert into purse (k, m, sm) values (1, 10, 2)"));
    ExpectAll({
        // a view's column computed of a decimal column has the type T-SQL gives what it computes
        {QStringLiteral("select a / 3.0, v.f / 7.0, twice / 4, doubled / 3.0, amount / 3.0 from vamounts v where fid = 1"),
         QStringLiteral("11.6666666|5|5|23.3333333|11.6666666")},
        // a tinyint is a decimal of 3 digits beside a decimal
        {QStringLiteral("select amount / t, t / 2.0, t / 2 from tiny"), QStringLiteral("11.66666666|1.5|1")},
        // money with money or an integer is money, its quotient cut at four decimals; beside a
        // decimal a decimal(19,4)
        {QStringLiteral("select m / 7, m / sm, floor(m) / 3, m / 4.0, m / 3.0 from purse"), QStringLiteral("1.4285|5|3.3333|2.5|3.3333333")},
        {QStringLiteral("select sum(m) / 3 from purse"), QStringLiteral("3.3333")},
        {QStringLiteral("select amount / 3, l.amount / 3 from lines l where fid = 1"), QStringLiteral("11.666666|11.666666")},
        {QStringLiteral("select amount / 7.0, amount / -3 from lines where fid = 2"), QStringLiteral("3.5714285|-8.333333")},
        {QStringLiteral("select sum(amount) / 7.0, sum(amount) / 7 from lines"), QStringLiteral("8.571428|8.571428")},
        {QStringLiteral("select amount / s from lines where fid = 1"), QStringLiteral("0.0011666666")},
        {QStringLiteral("select n / amount from lines where fid = 2"), QStringLiteral("0.28")},
        {QStringLiteral("select fid from lines where amount / 3 = 11.666666"), QStringLiteral("1")},
        {QStringLiteral("select cast(amount as decimal(18,2)) / n from lines where fid = 2"), QStringLiteral("3.5714285714285")},
        // a value computed of columns and literals has the type T-SQL gives each of its operators
        {QStringLiteral("select (amount + 1.5) / 3, amount * 2 / 3, (n + 1.0) / 3 from lines where fid = 1"),
         QStringLiteral("12.166666|23.333333|3.666666")},
        {QStringLiteral("select sum(amount * n) / 11.0 from lines"), QStringLiteral("47.727272")},
        {QStringLiteral("select amount / 3, count(*) from lines group by amount / 3 order by amount / 3"),
         QStringLiteral("8.333333|1;11.666666|1")},
        {QStringLiteral("select amount / (n / 4.0), -amount / (1 + 2.0) from lines where fid = 1"), QStringLiteral("14|-11.66666666")},
        {QStringLiteral("select (1.5 + 2) / 3, 2 * 3 / 4"), QStringLiteral("1.166666|1")},
        // integers divide as integers
        {QStringLiteral("select (n + 1) / 2, n * 3 / 4 from lines where fid = 1"), QStringLiteral("5|7")},
        {QStringLiteral("select n / 3, n / s from lines where fid = 1"), QStringLiteral("3|0")},
        {QStringLiteral("select sum(n) / 4 from lines"), QStringLiteral("4")},
        {QStringLiteral("select b / 4 from big where k = 3"), QStringLiteral("2")},
        {QStringLiteral("select amount / 3 from lines where fid = 9"), QString()},
        // ABS keeps its argument's type, ISNULL its first value's; a CASE or COALESCE has the
        // type of highest precedence among its values; % of integers is an integer
        {QStringLiteral("select abs(amount) / 3, isnull(amount, 0) / 3, coalesce(amount, 0) / 3 from lines where fid = 1"),
         QStringLiteral("11.666666|11.666666|11.666666")},
        {QStringLiteral("select case when fid = 1 then amount else 0 end / 3, 1 + abs(-amount) / 3 from lines where fid = 1"),
         QStringLiteral("11.666666|12.666666")},
        {QStringLiteral("select case when 1 = 1 then 7 else 2.5 end / 2, case when fid = 1 then n else 2.5 end / 4 from lines where fid = 1"),
         QStringLiteral("3.5|2.5")},
        {QStringLiteral("select amount % 6 / 7, n % 4 / 3, abs(n) / 4 from lines where fid = 1"), QStringLiteral("0.714285|0|2")},
        {QStringLiteral("select sum(abs(amount)) / 7 from lines"), QStringLiteral("8.571428")},
        // FLOOR and CEILING of a decimal have no decimals; ROUND and SIGN keep its type
        {QStringLiteral("select floor(amount) / 3, ceiling(amount) / 3.0, sign(amount) / 3, round(amount, 0) / 3 from lines where fid = 1"),
         QStringLiteral("11.666666|11.666666|0.333333|11.666666")},
        {QStringLiteral("select floor(n / 4.0) / 3, floor(n) / 4, round(n, 0) / 4, sign(-amount) / 3 from lines where fid = 1"),
         QStringLiteral("0.666666|2|2|-0.333333")},
        {QStringLiteral("select floor(1.5) / 3, ceiling(-2.25) / 7.0, round(2.5, 0) / 3"), QStringLiteral("0.333333|-0.285714|1")},
        // a derived table's column has the type of what it computes
        {QStringLiteral("select x.a / 3, a / 3.0 from (select fid, abs(amount) as a from lines) x where fid = 1"),
         QStringLiteral("11.666666|11.6666666")},
        {QStringLiteral("select y.q / 3.0 from (select x.a % 6 as q from (select fid, abs(amount) as a from lines) x where fid = 1) y"),
         QStringLiteral("1.6666666")},
        {QStringLiteral("select x.t / 7.0 from (select sum(amount) as t from lines) x"), QStringLiteral("8.571428")},
        // POWER of a decimal(p,s) is a decimal(38,s), of an int an int; MAX and MIN keep their
        // value's type, a subquery has its item's type; so do a common table expression's and a
        // view's columns that compute them
        {QStringLiteral("select power(amount, 1) / 3, power(n, 2) / 3 from lines where fid = 1"), QStringLiteral("11.666666|33")},
        {QStringLiteral("select max(amount) / 3, min(amount) / 3.0, max(n) / 4 from lines where fid = 1"),
         QStringLiteral("11.666666|11.6666666|2")},
        {QStringLiteral("select (select max(amount) from lines) / 3, (select min(l.amount) from lines l) / 7.0"),
         QStringLiteral("11.666666|3.5714285")},
        {QStringLiteral("with c as (select max(amount) as m from lines) select m / 3, c.m / 3.0 from c"),
         QStringLiteral("11.666666|11.6666666")},
        {QStringLiteral("with c (m) as (select power(amount, 1) from lines where fid = 1) select m / 3 from c"), QStringLiteral("11.666666")},
        {QStringLiteral("select least / 3.0, v.least / 3 from vamounts v where fid = 1"), QStringLiteral("8.3333333|8.333333")},
    });
    // a text column divided: T-SQL's conversion of its text, on both engines
    EXPECT_EQ(Outcome(QStringLiteral("select code / 2 from lines where fid = 1")).toStdString(),
              Raised(tsql::ConversionError(QStringLiteral("abc"))).toStdString());
}
