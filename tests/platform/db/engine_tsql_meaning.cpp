// T-SQL constructs whose meaning the engines' own SQL gives otherwise: both engines give the rows
// T-SQL gives, or refuse with the same Chinese message.
#include "engine_support.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/SignedColumns.h"
#include "platform/db/tsql/Translator.h"

namespace {

QString refusal(const char* construct)
{
    return QStringLiteral("!数据库层不能按 T-SQL 的意思执行 %1，这条语句没有执行。").arg(QString::fromUtf8(construct));
}

struct MeaningCase {
    const char* sql;
    QString want;       // rows as Outcome writes them, or "!" and the message
    QString onServer = {};   // the server's, where it refuses what the embedded engine answers
};

} // namespace

class EngineTsqlMeaning : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, 'B001', '2024-02-28')"));
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (2, 'a-17', '2024-03-01')"));
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (3, 'C9', '2024-03-15 10:30')"));
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (4, 'd4', NULL)"));
    }
    // Each case's outcome (on the server its own answer, where the case gives one).
    template <size_t N>
    void ExpectAll(const MeaningCase (&cases)[N])
    {
        for (const MeaningCase& c : cases) {
            SCOPED_TRACE(c.sql);
            const QString& want = pgtest::OnServer() && !c.onServer.isEmpty() ? c.onServer : c.want;
            EXPECT_EQ(Outcome(QString::fromUtf8(c.sql)).toStdString(), want.toStdString());
        }
    }
};

TEST_F(EngineTsqlMeaning, ConstructsMeanWhatTheyMeanInTsqlOrAreRefused)
{
    const QString noDate = u'!' + tsql::DateError(QStringLiteral("2024-02-30"));
    const MeaningCase cases[] = {
        // yyyymmdd stored and compared as the date it names, as yyyy-mm-dd is
        {"update ibmaster set bdate='20240315' where fid=4", ""},
        {"select bdate from ibmaster where fid=4", "2024-03-15"},
        {"select fid from ibmaster where bdate >= '20240301' order by fid", "2;3;4"},
        {"select fid from ibmaster where bdate between '20240301' and '20240314' order by fid", "2"},
        {"select fid from ibmaster where '20240301' = bdate", "2"},
        {"select fid from ibmaster where bdate in ('20240228', '2024-03-15') order by fid", "1;4"},
        {"select fid from ibmaster where fid in ('00000001', 2) and bdate not in ('20240301') order by fid", "1"},
        {"select a.fid from ibmaster a where a.bdate = '2024-3-1'", "2"},
        {"select count(*) from ibmaster where bdate < '2024-03-15 10:30'", "3"},
        {"select fid from ibmaster where bdate > '20240315 10:00' order by fid", "3"},
        // a quoted number against a number column stays a number, a bill number a text
        {"select fid from ibmaster where fid = '00000002'", "2"},
        {"select fid from ibmaster where billnum = '20240301'", ""},
        // an impossible date is an error wherever it stands
        {"select fid from ibmaster where bdate = '2024-02-30'", noDate},
        {"select fid from ibmaster where bdate < '2024.02.30'", u'!' + tsql::DateError(QStringLiteral("2024.02.30"))},
        {"update ibmaster set bdate='20240230' where fid=1", u'!' + tsql::DateError(QStringLiteral("20240230"))},
        {"insert into ibmaster (fid, bdate) values (6, '2024-02-30')", noDate},
        {"select bdate from ibmaster where fid=1", "2024-02-28"},
        // + with a text concatenates
        {"select 'No.' + billnum from ibmaster where fid=1", "No.B001"},
        {"select billnum + '/' + billnum from ibmaster where fid=2", "a-17/a-17"},
        {"select 'x' + 1 from ibmaster where fid=1", refusal("文字与数字用 + 相加")},
        // a cast to an integer truncates toward zero
        {"select cast(12.5 as int), cast(-12.5 as int), convert(int, 12.7) from ibmaster where fid=1", "12|-12|12"},
        // LIKE's character classes, ignoring case
        {"select fid from ibmaster where billnum like '[a-c]%' order by fid", "1;2;3"},
        {"select fid from ibmaster where billnum like '[^a]%' order by fid", "1;3;4"},
        {"select fid from ibmaster where billnum not like '_[0-9]%' order by fid", "2"},
        {"select fid from ibmaster where billnum like 'b[0]0_' order by fid", "1"},
        // what the layer cannot give T-SQL's meaning is refused, naming it
        {"select left(billnum, 2) from ibmaster", refusal("LEFT()")},
        {"select fid from ibmaster where YEAR(bdate) = 2024", refusal("YEAR()")},
        {"select month(bdate) from ibmaster", refusal("MONTH()")},
        {"select convert(varchar(10), bdate, 120) from ibmaster", refusal("带样式参数的 CONVERT()")},
        // a datetime CONVERTed to a text as T-SQL writes it ('Mar  1 2024 12:00AM'), cut to the length
        {"select convert(varchar(10), bdate) from ibmaster", "Feb 28 202;Mar  1 202;Mar 15 202;Mar 15 202"},
        // a text column that holds a date's text compares it as a text, whatever the literal's shape
        {"update ibmaster set billnum='2024-03-01' where fid=4", ""},
        {"select fid from ibmaster where billnum = '20240301'", ""},
        {"select fid from ibmaster where billnum = '2024-03-01'", "4"},
        {"select fid from ibmaster where billnum in ('2024/03/01', '20240301')", ""},
        {"select fid from ibmaster where billnum between '2024-03-01' and '20240301'", "4"},   // '-' before '0'
    };
    ExpectAll(cases);
}

// Statements a person types into the SQL tool: each gives T-SQL's answer on both engines, or is
// refused with a Chinese message that names what the layer cannot give T-SQL's meaning.
TEST_F(EngineTsqlMeaning, TypedStatementsGiveTsqlAnswersOrChineseRefusals)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL, [name] [varchar] (20) NULL,"
                       "[qty] [numeric](18, 4) NULL, [rprice] [numeric](18, 4) NULL, [amount] [numeric](18, 4) NULL,"
                       "[n] [smallint] NULL, [d] [datetime] NULL, [c6] [char] (6) NULL, [w] [nchar] (4) NULL)"));
    Run(QStringLiteral("insert into lines (fid, code, name, qty, rprice, amount, n, d, c6, w) "
                       "values (1, 'A1', '螺纹钢', 3, 1.1, 3.3, 7, '2024-03-01', 'A1', N'甲')"));
    Run(QStringLiteral("insert into lines (fid, code, name, qty, rprice, amount, n, d) "
                       "values (2, 'B2', NULL, 2.5, 0.1, 0.25, 0, NULL)"));
    const QString conversion = u'!' + tsql::ConversionError(QStringLiteral("%1"));
    const auto conversionOf = [&](const char* text) { return conversion.arg(QString::fromUtf8(text)); };
    const QString zeroDivide = u'!' + tsql::ZeroDivideError();
    const QString overflow = u'!' + tsql::OverflowError();
    const QString signOfValue = u'!' + tsql::SignOfValueError();
    const MeaningCase cases[] = {
        // DATEDIFF counts the boundaries of its unit crossed; DATEADD adds whole units
        {"select datediff(dd, '2024-01-01', '2024-02-01'), datediff(d, '2024-01-01 23:59', '2024-01-02 00:01')", "31|1"},
        {"select datediff(mm, '2024-01-31', '2024-02-01'), datediff(m, '2024-01-01', '2024-12-31')", "1|11"},
        {"select datediff(yy, '2023-12-31', '2024-01-01'), datediff(yyyy, '2024-01-01', '2024-12-31')", "1|0"},
        {"select datediff(wk, '2024-03-09', '2024-03-10'), datediff(ww, '2024-03-10', '2024-03-16')", "1|0"},
        {"select datediff(qq, '2024-03-31', '2024-04-01'), datediff(q, '2024-01-01', '2024-12-31')", "1|3"},
        {"select datediff(hh, '2024-01-01 10:59', '2024-01-01 11:00'), datediff(mi, '2024-01-01 10:00', '2024-01-01 10:30')", "1|30"},
        {"select datediff(ss, '2024-01-01 10:00', '2024-01-01 10:01'), datediff(ms, '2024-01-01 10:00:00', '2024-01-01 10:00:01')",
         "60|1000"},
        {"select datediff(dy, '2024-01-01', '2024-01-03'), datediff(dw, '2024-01-01', '2024-01-03'), datediff(n, d, '2024-03-01 01:00') "
         "from lines where fid = 1", "2|2|60"},
        {"select fid from lines where d = dateadd(dd, 1, '2024-02-29')", "1"},
        {"select fid from lines where d = dateadd(mm, 1, '2024-02-01') and d = dateadd(m, -1, '2024-04-01')", "1"},
        {"select fid from lines where d = dateadd(yy, 1, '2023-03-01') and d = dateadd(wk, 1, '2024-02-23')", "1"},
        {"select fid from lines where d = dateadd(qq, 1, '2023-12-01') and d = dateadd(dw, 2, '2024-02-28')", "1"},
        {"select count(*) from lines where dateadd(ss, 59, d) < '2024-03-01 00:01' and dateadd(ms, 999, d) < '2024-03-01 00:00:01'", "1"},
        {"select count(*) from lines where dateadd(hh, 24, d) = '2024-03-02' and dateadd(mi, 1440, d) = '2024-03-02'", "1"},
        // a number where DATEDIFF or DATEADD takes a datetime is as many days from 1900-01-01
        {"select datediff(day, 0, d), datediff(dd, d, 0), dateadd(day, 0, 0), dateadd(dd, 1, -1), datediff(day, 0, 0) from lines where fid = 1",
         "45350|-45350|1900-01-01|1900-01-01|0"},
        {"select fid from lines where d = dateadd(day, datediff(day, 0, d), 0)", "1"},
        {"select datediff(mcs, d, d) from lines", refusal("DATEDIFF() 的时间单位 mcs")},
        {"select datepart(yy, d) from lines", refusal("DATEPART()")},
        // + joins texts: columns, isnull() of a text, a function's value; NULL where either is
        {"select code + name, isnull(name, '') + code from lines where fid = 1", "A1螺纹钢|螺纹钢A1"},
        {"select isnull(name, '-') + code from lines where fid = 2", "-B2"},
        {"select code + name, name + code, code + null, null + null from lines where fid = 2", "NULL|NULL|NULL|NULL"},
        {"select upper(a.code) + lower(a.name), a.code + b.code from lines a, lines b where a.fid = 1 and b.fid = 2", "A1螺纹钢|A1B2"},
        {"select cast(code as varchar(8)) + name from lines where fid = 1", "A1螺纹钢"},
        {"select max(code) + min(name) from lines", "B2螺纹钢"},
        // a char's padding joined as it stands, before a text and after one, and with + that goes on
        {"select c6 + code, code + c6, w + name, c6 + w + '|' from lines where fid = 1", "A1    A1|A1A1    |甲   螺纹钢|A1    甲   |"},
        {"select '[' + (code + name) + ']', code + c6 + 'x', 'x' + code + c6 from lines where fid = 1", "[A1螺纹钢]|A1A1    x|xA1A1    "},
        // the joined text compares, matches and groups without case
        {"select fid from lines where code + name = 'a1螺纹钢' and code + name like 'a1%' and w + name <> N'甲'", "1"},
        {"select count(*) from lines group by code + name order by 1", "1;1"},
        // + of numbers adds, a text beside a number is no join
        {"select qty + rprice, n + 1, qty + '1', n + '2', n + '1' + '2' from lines where fid = 1", "4.1|8|4|9|10"},
        {"select code + n from lines where fid = 1", conversionOf("A1")},
        // a minus sign goes before a number only: before a text or a datetime T-SQL refuses it
        {"select -n, - qty, 1 - -n, -lines.n, -(n) from lines where fid = 1", "-7|-3|8|-7|-7"},
        {"select fid from lines order by -n", "1;2"},
        {"select -code from lines where fid = 1", signOfValue},
        {"select fid from lines where -d is not null", signOfValue},
        {"select -c6, -w from lines where fid = 1", signOfValue},
        {"select -(lines.code) from lines where fid = 1", signOfValue},
        // * / and % of a datetime or of two texts: T-SQL's clash of operand types
        {"select d * 2 from lines where fid = 1", u'!' + tsql::OperandsError(QStringLiteral("日期"), QStringLiteral("*"), QStringLiteral("数字"))},
        {"select 2 * d from lines where fid = 1", u'!' + tsql::OperandsError(QStringLiteral("数字"), QStringLiteral("*"), QStringLiteral("日期"))},
        {"select d / 2 from lines where fid = 1", u'!' + tsql::OperandsError(QStringLiteral("日期"), QStringLiteral("/"), QStringLiteral("数字"))},
        {"select code * name from lines where fid = 1", u'!' + tsql::OperandsError(QStringLiteral("文字"), QStringLiteral("*"), QStringLiteral("文字"))},
        // ISNULL takes its first value's type: a number beside a text column is its text
        {"select isnull(name, 0), isnull(code, 0), isnull(n, 0), isnull(qty, -1), isnull(name, -5) from lines where fid = 2", "0|B2|0|2.5|-5"},
        {"select fid from lines where code + qty = 1", conversionOf("A1")},
        // a text that is no number where a number is needed is an error; a division by zero too
        {"select cast('12abc' as int)", conversionOf("12abc")},
        {"select fid from lines where fid = cast('2x' as int)", conversionOf("2x")},
        {"select qty / 0 from lines", zeroDivide},
        {"select 10 / n, 10 % n from lines where fid = 1", "1|3"},
        {"select fid from lines where 10 / n > 1", zeroDivide},
        {"select 7 % 0", zeroDivide},
        // a value past its type's range is refused, in a column or computed
        {"insert into lines (fid, n) values (3, 40000)", overflow},
        {"update lines set n = n * 10000 where fid = 1", overflow},
        {"insert into lines (fid, qty) values (3, 123456789012345.5)", overflow},
        {"select cast(40000 as smallint)", overflow},
        {"select cast(2147483648 as int)", u'!' + tsql::IntOverflowError()},
        {"select count(*) from lines", "2"},
        // CAST to decimal rounds to its places; to datetime and date gives dates
        {"select cast(2.345 as decimal(10,2)), cast(-2.345 as numeric(10,2)), cast('1.005' as decimal(5,2))", "2.35|-2.35|1.01"},
        {"select cast(12345.5 as decimal(5,1))", overflow},
        {"select fid from lines where d = cast('20240301' as datetime) and d = cast('2024-03-01 10:00' as date)", "1"},
        {"select fid from lines where dateadd(dd, 1, d) = d + 1 and d - 1 = '2024-02-29'", "1"},
        // a number's text has its column's scale
        {"select cast(amount as varchar(20)), cast(code as varchar(1)) from lines where fid = 1", "3.3000|A"},
        {"select cast('2024-02-30' as datetime)", u'!' + tsql::DateError(QStringLiteral("2024-02-30"))},
        // decimals are exact
        {"select count(*) from lines where 0.1 + 0.2 = 0.3", "2"},
        {"select fid from lines where qty * rprice <> amount", ""},
        {"select fid from lines where qty * rprice = amount order by fid", "1;2"},
        {"select fid from lines where amount - qty * rprice = 0 and 1.1 * 3 = 3.3 order by fid", "1;2"},
        // integers stay integers: 7 / 2 is 3
        {"select 7 / 2, -7 / 2, 7 % 3, fid * 2 from lines where fid = 1", "3|-3|1|2"},
        // a number or datetime column compared with a text converts the text to the column's
        // type: a text that is no number, or no date, is an error; a column of text compares texts
        {"select fid from lines where qty > 'abc'", conversionOf("abc")},
        {"select fid from lines l where l.qty <> '12abc' or 'x' < qty", conversionOf("12abc")},
        {"select fid from lines where qty between '1' and 'b'", conversionOf("b")},
        {"select fid from lines where fid = 'x'", conversionOf("x")},
        {"select a.fid from lines a join lines b on a.fid = b.fid where b.n in (0, 'x')", conversionOf("x")},
        {"select top 1 fid from lines where 'x' <> n order by fid", conversionOf("x")},
        {"select fid from lines where d > 'abc' or d is null", u'!' + tsql::DateError(QStringLiteral("abc"))},
        {"select fid from lines where d = '2024-13-45'", u'!' + tsql::DateError(QStringLiteral("2024-13-45"))},
        {"update lines set qty = 'abc' where fid = 1", conversionOf("abc")},
        {"select fid from lines where qty = ' 2.5 ' or fid = '1' order by fid", "1;2"},
        {"select fid from lines l where l.qty between '2' and '2.5' and n in ('0', 1)", "2"},
        {"select fid from lines where d between '2024-02-29' and '2024-03-01 10:00' and d <> '20240302'", "1"},
        {"select fid from lines where code = 'abc' or code = 'b2' or name in ('x', '螺纹钢') order by fid", "1;2"},
        // NULLs come first in an ascending order, last in a descending one; a key's order is its own
        {"select fid from lines order by name, fid", "2;1"},
        {"select fid from lines order by d desc, n", "1;2"},
        {"select top 1 isnull(name, '-') from lines order by name asc", "-"},
        {"select a.fid, b.fid from lines a left join lines b on b.fid = a.fid and b.name = a.name order by b.fid, a.fid desc",
         "2|NULL;1|1"},
        {"select fid from lines where fid > 0 order by fid desc", "2;1"},
        // what neither engine gives T-SQL's meaning is refused, naming it
        {"select top 50 percent fid from lines", refusal("TOP … PERCENT")},
        {"select top 1 with ties fid from lines order by fid", refusal("TOP … WITH TIES")},
        {"select fid from lines order by fid offset 1 rows fetch next 1 rows only", refusal("OFFSET … FETCH")},
        {"declare @n int", refusal("DECLARE")},
        {"select @@IDENTITY", refusal("@@IDENTITY")},
        {"select avg(n) from lines", refusal("AVG()")},
        {"select char(65)", refusal("CHAR()")},
        {"update lines set qty = 1 from lines a join lines b on a.fid = b.fid", refusal("带 FROM 或联接的 UPDATE")},
        {"delete a from lines a join lines b on a.fid = b.fid", refusal("带联接的 DELETE")},
        {"select count(*) from lines", "2"},
    };
    ExpectAll(cases);
}
