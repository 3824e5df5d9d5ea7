// Statements whose answer depends on the types T-SQL gives a result and on how T-SQL reads a
// long or nested expression: both engines give T-SQL's answer or the same Chinese refusal.
#include "engine_case_table.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/tsql/TextCasts.h"
#include "platform/db/tsql/UnionTypes.h"

namespace {

// "first op term op term ..." of count operands.
QString operatorChain(int count, const QString& first, const QString& op, const QString& term)
{
    QString s = first;
    for (int k = 1; k < count; ++k) s += op + term;
    return s;
}

} // namespace

class EngineTsqlTypes : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [qty] [numeric](18, 4) NULL, [amount] [numeric](18, 4) NULL,"
                           "[n] [int] NULL, [code] [varchar] (10) NULL, [pjtcode] [char] (6) NULL, [d] [datetime] NULL)"),
            QStringLiteral("insert into lines (fid, qty, amount, n, code, pjtcode, d) values (1, 10, 35, 10, 'abc', 'P1', '2024-03-01')"),
            QStringLiteral("insert into lines (fid, qty, amount, n, code, pjtcode, d) values (2, 3, 25, 7, 'X', 'q2', NULL)"),
            QStringLiteral("CREATE UNIQUE INDEX [ix_lines_fid] ON [dbo].[lines]([fid])"),
            QStringLiteral("CREATE TABLE [dbo].[big] ([fid] [int] NOT NULL, [v] [decimal](20, 0) NULL, [w] [numeric](28, 4) NULL)"),
            QStringLiteral("CREATE TABLE [dbo].[dates] ([fid] [int] NOT NULL, [d] [datetime] NULL, [s] [smalldatetime] NULL)"),
            QStringLiteral("insert into dates (fid, d, s) values (1, '2024-03-01', '2024-03-01')"),
            QStringLiteral("CREATE TABLE [dbo].[kinds] ([k] [int] NULL, [amount] [numeric](18, 4) NULL, [f] [float] NULL, [mo] [money] NULL,"
                           "[b] [bigint] NULL, [d] [datetime] NULL, [c6] [char](6) NULL)"),
            QStringLiteral("insert into kinds values (1, 12.5, 1234567.5, 12.345, 5, '2024-01-02 13:05', 'ab')"),
            QStringLiteral("insert into kinds values (2, 35, 0.1, 3, 12345678901, '2024-11-12', NULL)"),
        };
    }
};

// A chain of thousands of operators is answered as T-SQL answers it, left to right: it is no
// expression nested too deeply.
TEST_F(EngineTsqlTypes, LongChainsOfOperatorsAreAnswered)
{
    ExpectAll({
        {QStringLiteral("select ") + operatorChain(40, QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("1")), QStringLiteral("40")},
        {QStringLiteral("select ") + operatorChain(3000, QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("1")), QStringLiteral("3000")},
        // the server's parser gives up at some thousands
        {QStringLiteral("select ") + operatorChain(10000, QStringLiteral("1"), QStringLiteral("+"), QStringLiteral("1")),
         pgtest::OnServer() ? u'!' + tsql::NestingError() : QStringLiteral("10000")},
        {QStringLiteral("select ") + operatorChain(50, QStringLiteral("fid"), QStringLiteral(" + "), QStringLiteral("fid")) + QStringLiteral(" from lines where fid = 2"),
         QStringLiteral("100")},
        {QStringLiteral("select ") + operatorChain(40, QStringLiteral("100"), QStringLiteral(" - "), QStringLiteral("2 * n")) + QStringLiteral(" from lines where fid = 1"),
         QStringLiteral("-680")},
        {QStringLiteral("select ") + operatorChain(40, QStringLiteral("0.5"), QStringLiteral("+"), QStringLiteral("0.1")), QStringLiteral("4.4")},
        {QStringLiteral("select ") + operatorChain(40, QStringLiteral("'a'"), QStringLiteral(" + "), QStringLiteral("code")) + QStringLiteral(" from lines where fid = 2"),
         u'a' + QString(39, u'X')},
        {QStringLiteral("select 1024 / 2 / 2 / 2 / 2 / 2, 7 % 4 * 3 * 2 * 1 * 1"), QStringLiteral("32|18")},
        {QStringLiteral("select amount / 2 / 2 / 2 / 2 / 2 from lines where fid = 1"), QStringLiteral("1.09375")},
        {QStringLiteral("select 8 / 2 / 2 / 2 / 0 + 1"), u'!' + tsql::ZeroDivideError()},
        {QStringLiteral("select 9223372036854775807 + 0 + 0 + 0 + 1"), u'!' + tsql::OverflowError()},
    });
}

// A CAST holding a CAST, or a subquery with an alias of its own, names its type after the AS of
// its own parenthesis.
TEST_F(EngineTsqlTypes, CastsHoldingCastsAndSubqueries)
{
    ExpectAll({
        {QStringLiteral("select cast(cast(amount as int) as numeric(10, 2)) / 2 from lines where fid = 1"), QStringLiteral("17.5")},
        {QStringLiteral("select cast((select max(n) as m from lines) as numeric(10, 2)) / 4"), QStringLiteral("2.5")},
        {QStringLiteral("select cast(cast(cast(qty as int) as float) as int) from lines where fid = 2"), QStringLiteral("3")},
    });
}

// A column that is an integer in one table and a decimal in another: T-SQL divides the one its
// scope names. The server knows it; the embedded engine refuses rather than guess.
TEST_F(EngineTsqlTypes, DivisionOfAColumnOfTwoTypes)
{
    Run(QStringLiteral("create table whole (k int, v int)"));
    Run(QStringLiteral("create table parts (k int, v numeric(10, 2))"));
    Run(QStringLiteral("insert into whole (k, v) values (1, 35)"));
    Run(QStringLiteral("insert into parts (k, v) values (1, 35)"));
    ExpectAll({
        {QStringLiteral("select k from whole where exists (select 1 from parts where parts.k = whole.k and v / 2 = 17.5)"),
         pgtest::OnServer() ? QStringLiteral("1") : Refused(QStringLiteral("几个表中类型不同的列 v 的除法"))},
        {QStringLiteral("select k from whole where exists (select 1 from parts where parts.k = whole.k and parts.v / 2 = 17.5)"),
         QStringLiteral("1")},
    });
}

// LIKE matches a char(n) value without its padding, as T-SQL's LIKE of a non-Unicode value; an
// nchar(n) value with it.
TEST_F(EngineTsqlTypes, LikeOfACharColumnIgnoresItsPadding)
{
    Run(QStringLiteral("create table widths (fid int, narrow char(6), wide nchar(6))"));
    Run(QStringLiteral("insert into widths (fid, narrow, wide) values (1, 'P1', N'P1')"));
    ExpectAll({
        {QStringLiteral("select fid from widths where narrow like 'P1'"), QStringLiteral("1")},
        {QStringLiteral("select fid from widths where narrow like '%1'"), QStringLiteral("1")},
        {QStringLiteral("select fid from widths where narrow like 'p_'"), QStringLiteral("1")},
        {QStringLiteral("select fid from widths where narrow like '[p]1'"), QStringLiteral("1")},
        {QStringLiteral("select fid from widths where narrow not like 'P1'"), QString()},
        {QStringLiteral("select fid from widths where narrow like 'P1 '"), QString()},
        {QStringLiteral("select fid from widths where wide like 'P1'"), QString()},
        {QStringLiteral("select fid from widths where wide like 'P1%'"), QStringLiteral("1")},
    });
}

// The types T-SQL gives a result: ROUND to tens and hundreds, a CAST to char(n) padded to n,
// a date literal read as a date wherever it meets one, also where no row is compared.
TEST_F(EngineTsqlTypes, ResultsTakeTsqlsTypes)
{
    ExpectAll({
        {QStringLiteral("select round(1234.5678, -2), round(1234.5678, -1), round(1250, -2), round(-1250, -2)"),
         QStringLiteral("1200|1230|1300|-1300")},
        {QStringLiteral("select round(1234.5678, 2), round(2.5, 0), round(n, -1) from lines where fid = 1"), QStringLiteral("1234.57|3|10")},
        {QStringLiteral("select cast('ab' as char(5)), cast('ab' as nchar(4)), cast('abcdef' as char(3))"), QStringLiteral("ab   |ab  |abc")},
        {QStringLiteral("select cast('ab' as char(5)) + '|', '[' + cast('ab' as nchar(4)) + ']'"), QStringLiteral("ab   ||[ab  ]")},
        {QStringLiteral("select '[' + cast('ab' as char(4)), '[' + cast('ab' as nchar(3))"), QStringLiteral("[ab  |[ab ")},
        {QStringLiteral("select 1 union select 2 where '2024-02-30' < getdate()"), u'!' + tsql::DateError(QStringLiteral("2024-02-30"))},
        {QStringLiteral("select 1 union select 2 where dateadd(day, 1, getdate()) > '20240230'"), u'!' + tsql::DateError(QStringLiteral("20240230"))},
        {QStringLiteral("select 1 from lines where d = '2024-02-30' union select 2 from lines where 1 = 0"),
         u'!' + tsql::DateError(QStringLiteral("2024-02-30"))},
        {QStringLiteral("select count(*) from lines where getdate() > '2024-02-29'"), QStringLiteral("2")},
    });
}

// An item of a select list may be named "name = value": its column is that name, as "value as
// name" is, in a SELECT, a subquery, a derived table and a view; = elsewhere compares.
TEST_F(EngineTsqlTypes, SelectListItemsNamedByEquals)
{
    ExpectAll({
        {QStringLiteral("select total = sum(n) from lines"), QStringLiteral("17")},
        {QStringLiteral("select top 1 k = fid, code from lines order by k desc"), QStringLiteral("2|X")},
        {QStringLiteral("select distinct twice = n * 2, [c] = fid from lines where n = 10 or fid = 2 order by twice"),
         QStringLiteral("14|2;20|1")},
        {QStringLiteral("select x.total, x.c from (select total = sum(n), c = count(*) from lines where fid > 0) x"), QStringLiteral("17|2")},
        {QStringLiteral("select fid from lines where code in (select c = code from lines where fid = 1)"), QStringLiteral("1")},
        {QStringLiteral("select fid, flag = case when n = 10 then 1 else 0 end from lines order by fid"), QStringLiteral("1|1;2|0")},
        {QStringLiteral("create view named_lines as select k = fid, total = n + 1 from lines"), QString()},
        {QStringLiteral("select k, total from named_lines order by k"), QStringLiteral("1|11;2|8")},
    });
}

// ISNULL takes the type of its first value: the second, where it stands for a null, converted
// to it (an int's decimals cut, a decimal rounded to its places, a text cut to its column).
TEST_F(EngineTsqlTypes, IsNullTakesTheTypeOfItsFirstValue)
{
    Run(QStringLiteral("create table blanks (fid int, n int, pj char(6), v decimal(10, 2), code varchar(10))"));
    Run(QStringLiteral("insert into blanks (fid) values (1)"));
    Run(QStringLiteral("insert into blanks (fid, n, pj, v, code) values (2, 7, 'P2', 1.5, 'c')"));
    ExpectAll({
        {QStringLiteral("select isnull(n, 2.5), isnull(n, -2.5), isnull(pj, 'ABCDEFGHIJ'), isnull(v, 0.005) from blanks where fid = 1"),
         QStringLiteral("2|-2|ABCDEF|0.01")},
        {QStringLiteral("select isnull(b.code, 'abcdefghijklmn'), isnull(code, 'x') from blanks b where fid = 1"), QStringLiteral("abcdefghij|x")},
        {QStringLiteral("select isnull(n, 2.5), isnull(pj, 'ABCDEFGHIJ'), isnull(v, 0.005) from blanks where fid = 2"), QStringLiteral("7|P2    |1.5")},
        {QStringLiteral("select fid from blanks where isnull(n, 0.5) = 0"), QStringLiteral("1")},
        {QStringLiteral("select isnull(n, 'x') from blanks where fid = 1"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select isnull(n, 0), isnull(null, 2.5) from blanks where fid = 1"), QStringLiteral("0|2.5")},
        // a text into the int: a whole number's text is that number, a blank one 0, one with
        // decimals T-SQL's conversion error (the number 12.5 is cut)
        {QStringLiteral("select isnull(n, ' 12 '), isnull(n, ''), isnull(n, '  ') + 1, isnull(n, 12.5) from blanks where fid = 1"),
         QStringLiteral("12|0|1|12")},
        {QStringLiteral("select isnull(n, '12.5') from blanks where fid = 1"), Raised(tsql::ConversionError(QStringLiteral("12.5")))},
        {QStringLiteral("select isnull(n, '12.5'), isnull(v, '2.125') from blanks where fid = 2"), QStringLiteral("7|1.5")},
        {QStringLiteral("select isnull(v, '2.125') from blanks where fid = 1"), QStringLiteral("2.13")},
    });
    // a column or a computed value converts to the first column's type as a literal does
    Run(QStringLiteral("create table others (fid int, w decimal(10, 3), t varchar(20))"));
    Run(QStringLiteral("insert into others (fid, w, t) values (1, 2.765, ' 12 ')"));
    Run(QStringLiteral("insert into others (fid, w, t) values (2, -2.765, '12.5')"));
    Run(QStringLiteral("insert into others (fid, w, t) values (3, 0, '')"));
    ExpectAll({
        {QStringLiteral("select isnull(n, w), isnull(b.v, o.w), isnull(code, w), isnull(n, t), isnull(n, w * 2) "
                        "from blanks b join others o on o.fid = b.fid where b.fid = 1"),
         QStringLiteral("2|2.77|2.765|12|5")},
        {QStringLiteral("select isnull(n, w), isnull(n, -w), isnull(v, w), isnull(n, (select max(w) from others)) "
                        "from blanks b join others o on o.fid = b.fid where b.fid = 2"),
         QStringLiteral("7|7|1.5|7")},
        {QStringLiteral("select isnull(b.n, o.w), isnull(b.n, -o.w), isnull(b.n, (select max(w) from others)) "
                        "from blanks b, others o where b.fid = 1 and o.fid = 2"),
         QStringLiteral("-2|2|2")},
        {QStringLiteral("select isnull(n, t), isnull(n, t) + 1 from blanks b join others o on o.fid = 3 where b.fid = 1"),
         QStringLiteral("0|1")},
        {QStringLiteral("select isnull(n, t) from blanks b join others o on o.fid = 2 where b.fid = 1"),
         Raised(tsql::ConversionError(QStringLiteral("12.5")))},
        {QStringLiteral("select isnull(n, t) from blanks b join others o on o.fid = 2 where b.fid = 2"), QStringLiteral("7")},
    });
}

// Money keeps four decimals where it divides (by an integer or by money), its quotient cut there,
// as T-SQL's money; beside a decimal it divides as a decimal(19,4).
TEST_F(EngineTsqlTypes, MoneyKeepsFourDecimals)
{
    ExpectAll({
        {QStringLiteral("select cast(10 as money) / 3, cast(2 as money) / 3, 10 / cast(3 as money)"), QStringLiteral("3.3333|0.6666|3.3333")},
        {QStringLiteral("select cast(10 as money) / 3 / 7, cast(-2 as money) / 3, cast(10 as money) / 3.0"),
         QStringLiteral("0.4761|-0.6666|3.3333333")},
        {QStringLiteral("select cast(2 as money) * 1 / 3, cast(n as money) * 2 / 3 from lines where fid = 2"), QStringLiteral("0.6666|4.6666")},
        {QStringLiteral("select cast(2 as money) / n, 20 / cast(n as money) from lines where fid = 2"), QStringLiteral("0.2857|2.8571")},
        {QStringLiteral("select cast(10 as money) / cast(4 as money), cast(n as money) / 3 from lines where fid = 2"), QStringLiteral("2.5|2.3333")},
        {QStringLiteral("select cast(amount as money) / n from lines where fid = 2"), QStringLiteral("3.5714")},
    });
}

// A number literal of 16 to 38 whole digits, or of more than 15 digits with decimals, stays an
// exact decimal of all its digits, as T-SQL reads it, in + - * / and CAST too; one past a
// precision of 38 (its digits and decimals) is refused.
TEST_F(EngineTsqlTypes, LongNumbersStayExact)
{
    const QString digits39 = u'1' + QString(38, u'0');
    const QString decimals39 = QStringLiteral("0.") + QString(38, u'0') + u'1';
    const QString decimals400 = QStringLiteral("0.") + QString(399, u'0') + u'1';
    ExpectAll({
        {QStringLiteral("select 12345678901234567890, -12345678901234567890"), QStringLiteral("12345678901234567890|-12345678901234567890")},
        {QStringLiteral("select 12345678901234567890 + 1, 12345678901234567890 * 2, 1 - 12345678901234567890"),
         QStringLiteral("12345678901234567891|24691357802469135780|-12345678901234567889")},
        {QStringLiteral("select 1234567890123456789.5 + 0.25, 99999999999999999999999999999999999999"),
         QStringLiteral("1234567890123456789.75|99999999999999999999999999999999999999")},
        {QStringLiteral("select 12345678901234567890 + n from lines where fid = 1"), QStringLiteral("12345678901234567900")},
        {QStringLiteral("select 0.1234567890123456789, 123456789012.3456789, -0.1234567890123456789, 0.1000000000000000000"),
         QStringLiteral("0.1234567890123456789|123456789012.3456789|-0.1234567890123456789|0.1000000000000000000")},
        {QStringLiteral("select 0.1234567890123456789 + 1, 123456789012.3456789 * 2, 0.1234567890123456789 / 3, 1 - 0.1234567890123456789"),
         QStringLiteral("1.1234567890123456789|246913578024.6913578|0.041152263004115226300|0.8765432109876543211")},
        {QStringLiteral("select 0.1234567890123456789 * n, n - 0.9999999999999999999 from lines order by fid"),
         QStringLiteral("1.2345678901234567890|9.0000000000000000001;0.8641975230864197523|6.0000000000000000001")},
        {QStringLiteral("select 0.1234567890123456789 * n, cast(0.1234567890123456789 as varchar(30)) from lines where fid = 2"),
         QStringLiteral("0.8641975230864197523|0.1234567890123456789")},
        {QStringLiteral("select cast(0.1234567890123456789 as decimal(38,20)), cast(-0.1234567890123456789 as decimal(5,3)), "
                        "cast(0.1234499999999999999 as decimal(5,3))"),
         QStringLiteral("0.12345678901234567890|-0.123|0.123")},
        {QStringLiteral("select cast(123456789012.3456789 as numeric(12,1))"), Raised(tsql::OverflowError())},
        {QStringLiteral("select count(*) from lines where qty < 12345678901234567890 and 12345678901234567890 > amount"), QStringLiteral("2")},
        {QStringLiteral("select ") + digits39, Raised(tsql::NumberLiteralError(digits39))},
        {QStringLiteral("select ") + decimals39, Raised(tsql::NumberLiteralError(decimals39))},
        {QStringLiteral("select fid from lines where qty > ") + decimals400, Raised(tsql::NumberLiteralError(decimals400))},
    });
}

// Such a number compared with a column or a computed value is compared exactly, as T-SQL's
// decimal is, with values on either side of it: in WHERE, CASE, JOIN ON, HAVING, IN and BETWEEN.
TEST_F(EngineTsqlTypes, LongNumbersCompareExactly)
{
    ExpectAll({
        {QStringLiteral("select fid from lines where amount < 35.00000000000000000001 and amount > 34.99999999999999999999"),
         QStringLiteral("1")},
        {QStringLiteral("select count(*) from lines where amount = 35.00000000000000000001 or 25.0000000000000000001 <= amount"),
         QStringLiteral("1")},
        {QStringLiteral("select fid from lines where 0.1234567890123456789 * n > 1.2345678901234567889"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where -0.1234567890123456789 < amount - 35 order by fid"), QStringLiteral("1")},
        {QStringLiteral("select case when amount > 34.9999999999999999999 then 1 else 0 end from lines order by fid"),
         QStringLiteral("1;0")},
        {QStringLiteral("select count(*) from lines a join lines b on b.amount < a.amount - 9.9999999999999999999"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines group by fid having sum(amount) > 25.0000000000000000001"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from lines where amount in (35.0000000000000000001, 25)"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where amount not in (25.0000000000000000001, 35.0000000000000000000)"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where amount between 25.0000000000000000001 and 35"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where amount not between 24.9999999999999999999 and 25.0000000000000000001"),
         QStringLiteral("1")},
        {QStringLiteral("select x from (select 12345678901234567890 as x) q where x = 12345678901234567891"), QString()},
        {QStringLiteral("select x from (select 12345678901234567890 as x) q where x < 12345678901234567891"),
         QStringLiteral("12345678901234567890")},
        {QStringLiteral("select case when 12345678901234567890 = 12345678901234567891 then 1 else 0 end, "
                        "case when 12345678901234567891 > 12345678901234567890 then 1 else 0 end"),
         QStringLiteral("0|1")},
        {QStringLiteral("select count(*) from lines where qty < 12345678901234567890 and 12345678901234567890 > amount"), QStringLiteral("2")},
    });
}

// int computed past its 32 bits overflows, as T-SQL's int: refused in T-SQL's words; a number
// past int's range is no int, and computes on.
TEST_F(EngineTsqlTypes, IntOverflowsAsTsqls)
{
    const QString overflow = Raised(tsql::IntOverflowError());
    ExpectAll({
        {QStringLiteral("select sum(fid * 1500000000) / 10 from lines"), overflow},
        {QStringLiteral("select 2147483647 + 1"), overflow},
        {QStringLiteral("select 46341 * 46341"), overflow},
        {QStringLiteral("select n * 1000000000 from lines where fid = 1"), overflow},
        {QStringLiteral("select cast(2147483648 as int)"), overflow},
        {QStringLiteral("select 2147483647 + 0, 3000000000 + 1, -2147483647 - 1"), QStringLiteral("2147483647|3000000001|-2147483648")},
    });
}

// What neither engine reads, in Chinese: an unclosed text or comment, a character of no
// meaning outside a literal, a statement that is no statement of SQL (also one that ends before
// it is whole), a table the database lacks, a row under a unique index that has its value, + and
// - the server does not compute as T-SQL does, an expression nested past the server's parser.
TEST_F(EngineTsqlTypes, RefusalsAreInChinese)
{
    QString signs;
    for (int k = 0; k < 10000; ++k) signs += QStringLiteral("- ");
    ExpectAll({
        {QStringLiteral("select 'abc"), u'!' + tsql::UnclosedStringError(QStringLiteral("abc"))},
        {QStringLiteral("select fid from lines where code = N'ab"), u'!' + tsql::UnclosedStringError(QStringLiteral("ab"))},
        {QStringLiteral("select 1 /* note"), u'!' + tsql::UnclosedCommentError()},
        {QStringLiteral("select [fid from lines"), u'!' + tsql::UnclosedNameError(QStringLiteral("[fid from lines"))},
        {QStringLiteral("select fid from lines where fid = 1 ¤"), u'!' + tsql::UnknownCharacterError(QStringLiteral("¤"))},
        {QStringLiteral("select fid，code from lines"), u'!' + tsql::UnknownCharacterError(QStringLiteral("，"))},
        {QStringLiteral("select -- note"), Raised(tsql::SyntaxError(QString()))},
        {QStringLiteral("select"), Raised(tsql::SyntaxError(QString()))},
        {QStringLiteral("select fid from lines where"), Raised(tsql::SyntaxError(QString()))},
        {QStringLiteral("select fid from lines where fid = = 1"), Raised(tsql::SyntaxError(QStringLiteral("=")))},
        {QStringLiteral("select fid from lines where fid = 1 /* note */ order"), Raised(tsql::SyntaxError(QString()))},
        {QStringLiteral("create index ix_code lines (code)"), Raised(tsql::SyntaxError(QStringLiteral("lines")))},
        {QStringLiteral("select fid from nosuch"), Raised(EngineConditionText(EngineCondition::NoSuchTable, QStringLiteral("nosuch")))},
        {QStringLiteral("insert into lines (fid, n) values (2, 5)"),
         Raised(EngineConditionText(EngineCondition::UniqueViolation, QStringLiteral("lines.fid")))},
        {QStringLiteral("select '1' + '2', 'a' + '1'"), QStringLiteral("12|a1")},
        {QStringLiteral("select d - 1 from lines where fid = 1"), QStringLiteral("2024-02-29")},
        {QStringLiteral("select ") + signs + u'1', u'!' + tsql::NestingError()},
        {QStringLiteral("select fid from lines where ") + operatorChain(10000, QStringLiteral("not "), QString(), QStringLiteral("not "))
             + QStringLiteral("fid = 1"),
         u'!' + tsql::NestingError()},
        {QStringLiteral("select ") + operatorChain(10000, QStringLiteral("case when 1 = 1 then "), QString(), QStringLiteral("case when 1 = 1 then "))
             + u'1' + operatorChain(10000, QStringLiteral(" end"), QString(), QStringLiteral(" end")),
         u'!' + tsql::NestingError()},
    });
}

// A whole number of 16 or more digits written into a decimal column is kept exact, whether it
// comes as a number or as a text, and compares and computes exactly.
TEST_F(EngineTsqlTypes, LongWholeNumbersInADecimalColumnStayExact)
{
    ExpectAll({
        {QStringLiteral("insert into big (fid, v, w) values (1, 12345678901234567, 12345678901234567)"), QString()},
        {QStringLiteral("insert into big (fid, v, w) values (2, '12345678901234567', '12345678901234567')"), QString()},
        {QStringLiteral("insert into big (fid) values (3)"), QString()},
        {QStringLiteral("update big set v = 12345678901234567, w = 12345678901234567 where fid = 3"), QString()},
        {QStringLiteral("select count(*) from big where v = 12345678901234567"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from big where w = 12345678901234567"), QStringLiteral("3")},
        {QStringLiteral("select v - 12345678901234560, w - 12345678901234560 from big order by fid"), QStringLiteral("7|7;7|7;7|7")},
        {QStringLiteral("select v from big where fid = 1"), QStringLiteral("12345678901234567")},
        {QStringLiteral("insert into big (fid, v, w) select 4, v + 0, w * 1 from big where fid = 1"), QString()},
        {QStringLiteral("update big set v = w, w = v where fid = 3"), QString()},
        {QStringLiteral("select fid, v - 12345678901234560, w - 12345678901234560 from big where fid > 2 and v = 12345678901234567 "
                        "and w = 12345678901234567 order by fid"),
         QStringLiteral("3|7|7;4|7|7")},
        {QStringLiteral("select max(v), sum(v) - 4 * 12345678901234560 from big"), QStringLiteral("12345678901234567|28")},
        // past 64 bits the embedded engine's column cannot hold the number exactly: refused,
        // saying so (the server keeps it)
        {QStringLiteral("create table huge (z numeric(38, 0) NULL)"), QString()},
        {QStringLiteral("insert into huge (z) values (12345678901234567890)"),
         pgtest::OnServer() ? QString() : Raised(tsql::ExactColumnRangeError(QStringLiteral("12345678901234567890")))},
        {QStringLiteral("insert into huge (z) values ('x')"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select count(*) from huge where z > 12345678901234567889"), pgtest::OnServer() ? QStringLiteral("1") : QStringLiteral("0")},
    });
}

// A datetime holds 1753-01-01 to 9999-12-31, a smalldatetime 1900-01-01 to 2079-06-06: a date
// past them, written by an insert or an update, is refused in Chinese and nothing is written; the
// hour 24 is no time on either engine.
TEST_F(EngineTsqlTypes, DatesPastTheirTypesRangeAreRefused)
{
    const QString datetime = Raised(tsql::DateRangeError(false)), small = Raised(tsql::DateRangeError(true));
    const struct {
        const char* column;
        const char* value;
        QString want;   // the value as read back, or the refusal
    } cases[] = {
        {"d", "1753-01-01", QStringLiteral("1753-01-01")},
        {"d", "9999-12-31 23:59:59", QStringLiteral("9999-12-31 23:59:59")},
        {"d", "2024-02-29", QStringLiteral("2024-02-29")},
        {"d", "1752-12-31", datetime},
        {"d", "0202-03-01", datetime},
        {"d", "2024-02-28 24:00:00", Raised(tsql::DateError(QStringLiteral("2024-02-28 24:00:00")))},
        {"s", "1900-01-01", QStringLiteral("1900-01-01")},
        {"s", "2079-06-06", QStringLiteral("2079-06-06")},
        {"s", "1899-12-31", small},
        {"s", "2079-06-07", small},
    };
    int fid = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        const bool refused = c.want.startsWith(u'!');
        const QString column = QString::fromLatin1(c.column), value = QString::fromLatin1(c.value);
        ++fid;
        const auto outcome = [this](const QString& sql) { return Outcome(sql).toStdString(); };
        const std::string want = c.want.toStdString();
        EXPECT_EQ(outcome(QStringLiteral("insert into dates (fid, %1) values (%2, '%3')").arg(column).arg(fid).arg(value)),
                  refused ? want : "");
        EXPECT_EQ(outcome(QStringLiteral("select %1 from dates where fid = %2").arg(column).arg(fid)), refused ? "" : want);
        EXPECT_EQ(outcome(QStringLiteral("update dates set %1 = '%2' where fid = 1").arg(column, value)), refused ? want : "");
        EXPECT_EQ(outcome(QStringLiteral("select %1 from dates where fid = 1").arg(column)), refused ? "2024-03-01" : want);
        Run(QStringLiteral("update dates set %1 = '2024-03-01' where fid = 1").arg(column));
    }
}

// A number or a datetime CAST or CONVERTed to a text is written as T-SQL writes its type: an int
// by its digits ("*" where they do not fit a char or varchar, an overflow a national type), a
// decimal with its scale, money with two decimals, a float in six significant digits, a
// datetime as 'Jan  2 2024  1:05PM' (cut to the length; a datetime computed of datetimes by
// ISNULL, COALESCE or CASE too); a length left out is 30. Where the
// statement does not show the type, both refuse it.
TEST_F(EngineTsqlTypes, NumbersCastToTextsAsTsqlWritesThem)
{
    const QString overflow = Raised(tsql::OverflowError());
    ExpectAll({
        {QStringLiteral("select cast(12 as varchar(10)), cast(12.5 as varchar(10)), cast(012.50 as varchar), cast(-0.5 as varchar)"),
         QStringLiteral("12|12.5|12.50|-0.5")},
        {QStringLiteral("select cast(amount as varchar(20)), convert(varchar(20), amount), cast(amount as char(9)) + '|' from kinds order by k"),
         QStringLiteral("12.5000|12.5000|12.5000  |;35.0000|35.0000|35.0000  |")},
        {QStringLiteral("select cast(f as varchar(20)), cast(mo as varchar), cast(b as varchar) from kinds order by k"),
         QStringLiteral("1.23457e+006|12.35|5;0.1|3.00|12345678901")},
        {QStringLiteral("select cast(cast(12.345 as money) as varchar), cast(cast(2.5 as decimal(10,3)) as nvarchar(10))"),
         QStringLiteral("12.35|2.500")},
        {QStringLiteral("select cast(0.00001e0 as varchar), cast(cast(999999.5 as float) as varchar), cast(cast(123456.4 as float) as varchar)"),
         QStringLiteral("1e-005|1e+006|123456")},
        {QStringLiteral("select cast(count(*) as varchar), cast(max(amount) as varchar), cast(sum(k) as varchar), cast(min(k) * 2 + 1 as varchar)"
                        " from kinds where k = 1"),
         QStringLiteral("1|12.5000|1|3")},
        {QStringLiteral("select cast(12345 as varchar(3)), cast(-12345 as char(3)) + '|', cast(12 as char) + '|'"),
         QStringLiteral("*|*  ||12                            |")},
        {QStringLiteral("select cast(12345 as nvarchar(3))"), overflow},
        {QStringLiteral("select cast(amount as varchar(3)) from kinds"), overflow},
        {QStringLiteral("select cast(b as varchar(3)) from kinds where k = 1"), QStringLiteral("5")},
        {QStringLiteral("select cast(b as varchar(3)) from kinds where k = 2"), overflow},
        {QStringLiteral("select count(*) from kinds where cast(k as varchar(5)) = '2'"), QStringLiteral("1")},
        // datetimes
        {QStringLiteral("select cast(d as varchar(30)), convert(varchar(6), d), cast(dateadd(day, 1, d) as varchar) from kinds order by k"),
         QStringLiteral("Jan  2 2024  1:05PM|Jan  2|Jan  3 2024  1:05PM;Nov 12 2024 12:00AM|Nov 12|Nov 13 2024 12:00AM")},
        {QStringLiteral("select cast(cast('2024-01-02' as datetime) as varchar(30))"), QStringLiteral("Jan  2 2024 12:00AM")},
        // a datetime by its parts: ISNULL of a datetime column, COALESCE and CASE with a datetime among their values
        {QStringLiteral("select cast(isnull(d, getdate()) as varchar), cast(coalesce(null, dateadd(day, 1, d)) as varchar(30)), "
                        "cast(isnull(null, dateadd(day, 2, d)) as varchar) from kinds where k = 1"),
         QStringLiteral("Jan  2 2024  1:05PM|Jan  3 2024  1:05PM|Jan  4 2024  1:05PM")},
        {QStringLiteral("select cast(case when k = 1 then dateadd(day, 1, '2024-01-02 13:05') else d end as varchar(30)) from kinds order by k"),
         QStringLiteral("Jan  3 2024  1:05PM;Nov 12 2024 12:00AM")},
        // a datetime by its column's type: a subquery's, a CASE's; a subquery's number by its column's
        {QStringLiteral("select cast((select max(d) from kinds) as varchar(30)), cast((select d m from kinds k2 where k2.k = kinds.k) as varchar), "
                        "cast(case when k = 1 then d end as varchar(30)), cast((select max(amount) from kinds) as varchar) from kinds where k = 1"),
         QStringLiteral("Nov 12 2024 12:00AM|Jan  2 2024  1:05PM|Jan  2 2024  1:05PM|35.0000")},
        {QStringLiteral("select cast(d + 1 as varchar(30)), cast((select max(d) - 1 from kinds) as varchar(30)) from kinds where k = 1"),
         QStringLiteral("Jan  3 2024  1:05PM|Nov 11 2024 12:00AM")},
        // texts keep their blanks, char without a length is a char(30)
        {QStringLiteral("select cast(c6 as varchar(10)) + '|', cast(c6 as char) + '|' from kinds where k = 1"),
         QStringLiteral("ab    ||ab                            |")},
        {QStringLiteral("select cast(upper(c6) as varchar(10)) + '|', cast(upper(c6) as varchar(3)) + '|' from kinds where k = 1"),
         QStringLiteral("AB    ||AB |")},
        // a NULL stays NULL, alone and in +
        {QStringLiteral("select isnull(cast(c6 as varchar(10)), 'none'), isnull(cast(c6 as char) + '|', 'none') from kinds where k = 2"),
         QStringLiteral("none|none")},
        {QStringLiteral("select isnull(upper(c6) + '|', 'none'), isnull(cast(upper(c6) as varchar) + '|', 'none') from kinds where k = 2"),
         QStringLiteral("none|none")},
        // a type the statement does not show
        {QStringLiteral("select cast(amount * 2 as varchar) from kinds"), Raised(tsql::UnknownNumberTypeRefusal())},
        {QStringLiteral("select cast(case when k = 1 then 7 else 2.5 end as varchar) from kinds"), Raised(tsql::UnknownNumberTypeRefusal())},
        {QStringLiteral("select cast(1.0 / 3 as varchar)"), Raised(tsql::UnknownNumberTypeRefusal())},
    });
}

// A column of a UNION with a text in one query and a number in another takes the number's type in
// T-SQL ('7' beside 1 is 7): both engines refuse such a mix of literals and CASTs, in Chinese;
// the server a mix of columns too (the embedded engine answers it with each value as it is).
TEST_F(EngineTsqlTypes, UnionOfATextAndANumberIsRefused)
{
    const QString mixed = Raised(tsql::MixedUnionColumnRefusal());
    ExpectAll({
        {QStringLiteral("select x from (select ' 7 ' as x union all select 1) d"), mixed},
        {QStringLiteral("select ' 7 ' union all select 1"), mixed},
        {QStringLiteral("select 1, 'a' union select cast(2 as varchar(3)), 2.5"), mixed},
        {QStringLiteral("select x from (select cast(1 as varchar(3)) as x union all select 2) d"), mixed},
        {QStringLiteral("select fid from lines where fid = 1 union select n from lines where fid = 2"), QStringLiteral("1;7")},
        {QStringLiteral("select x from (select 'a' as x union all select 'b') d where x = 'A'"), QStringLiteral("a")},
        {QStringLiteral("select code from lines where fid = 1 union select n from lines where fid = 1"),
         pgtest::OnServer() ? mixed : QStringLiteral("10;abc")},
    });
}
