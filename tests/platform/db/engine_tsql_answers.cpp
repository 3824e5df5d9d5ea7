// Statements a person types into the SQL tool whose answer depends on T-SQL's own rules: the
// division of a decimal column's whole value, LIKE and = against trailing blanks, numbers past
// T-SQL's range, a text cast to an integer, transactions written into a statement, and what the
// engines' parsers would otherwise answer in their own words. Both engines give T-SQL's answer or
// the same Chinese refusal.
#include "engine_case_table.h"
#include "platform/rtl/IniFile.h"
#include <QFileInfo>

class EngineTsqlAnswers : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [qty] [numeric](18, 4) NULL, [amount] [numeric](18, 4) NULL,"
                           "[n] [int] NULL, [code] [varchar] (10) NULL, [wide] [nchar] (6) NULL, [d] [datetime] NULL)"),
            QStringLiteral("insert into lines (fid, qty, amount, n, code, wide, d) values (1, 10, 35, 10, 'abc  ', N'ab', '2024-03-01')"),
            QStringLiteral("insert into lines (fid, qty, amount, n, code, wide, d) values (2, 3, 25, 7, 'X', N'cd', NULL)"),
            QStringLiteral("create view lineview as select fid, amount, n, d from lines"),
        };
    }
};

// T-SQL divides integers as integers and anything with a decimal as decimals, by the operands'
// declared types: a whole value of a numeric column divides as a decimal.
TEST_F(EngineTsqlAnswers, DivisionFollowsTheDeclaredTypes)
{
    ExpectAll({
        {QStringLiteral("select amount / n, amount / qty from lines where fid = 1"), QStringLiteral("3.5|3.5")},
        {QStringLiteral("select sum(amount) / 8 from lines"), QStringLiteral("7.5")},
        {QStringLiteral("select ceiling(qty / 3) from lines where fid = 1"), QStringLiteral("4")},
        {QStringLiteral("select a.amount / b.n from lines a join lines b on a.fid = b.fid where a.fid = 1"), QStringLiteral("3.5")},
        {QStringLiteral("select [amount] / 10 from [dbo].[lines] where fid = 1"), QStringLiteral("3.5")},
        {QStringLiteral("select amount / 10 from lineview where fid = 1"), QStringLiteral("3.5")},
        {QStringLiteral("select cast(n as numeric(10, 2)) / 4 from lines where fid = 1"), QStringLiteral("2.5")},
        {QStringLiteral("select fid from lines where amount / n > 3.4 order by fid"), QStringLiteral("1;2")},
        // integers stay integers, whatever else the statement reads
        {QStringLiteral("select n / 4, fid / 2 from lines where fid = 1"), QStringLiteral("2|0")},
        {QStringLiteral("select count(amount) / 4 from lines"), QStringLiteral("0")},
        {QStringLiteral("select case when amount > 0 then n else 0 end / 4 from lines where fid = 1"), QStringLiteral("2")},
        {QStringLiteral("select cast(amount as int) / 10 from lines where fid = 1"), QStringLiteral("3")},
    });
}

// A column of a derived table or a view that computes it divides by the type of what it
// computes: a sum of a numeric column as a decimal, of an int column as an integer.
TEST_F(EngineTsqlAnswers, DivisionOfComputedColumnsFollowsWhatTheyCompute)
{
    Run(QStringLiteral("create view sums as select sum(amount) as total, sum(n) as whole, count(*) cnt from lines"));
    Run(QStringLiteral("create view sumsofsums as select total, whole as w from sums"));
    ExpectAll({
        {QStringLiteral("select total / 8 from (select sum(amount) as total from lines) x"), QStringLiteral("7.5")},
        {QStringLiteral("select x.total / 8 from (select sum(amount) total from lines) x"), QStringLiteral("7.5")},
        {QStringLiteral("select ceiling(total / 7) from (select sum(amount) as total from lines) x"), QStringLiteral("9")},
        {QStringLiteral("select y.t / 8 from (select x.total as t from (select sum(amount) as total from lines) x) y"), QStringLiteral("7.5")},
        {QStringLiteral("select d.amount / 2 from (select * from lines) d where d.fid = 1"), QStringLiteral("17.5")},
        {QStringLiteral("select total / 8 from sums"), QStringLiteral("7.5")},
        {QStringLiteral("select total / 8, w / 8 from sumsofsums"), QStringLiteral("7.5|2")},
        // integers stay integers
        {QStringLiteral("select total / 8 from (select sum(n) as total from lines) x"), QStringLiteral("2")},
        {QStringLiteral("select t / 4 from (select n as t from lines where fid = 1) q"), QStringLiteral("2")},
        {QStringLiteral("select whole / 8, cnt / 3 from sums"), QStringLiteral("2|0")},
        {QStringLiteral("select v / 2 from (select 35 as v) d"), QStringLiteral("17")},
    });
}

// A column whose type is not known (here a table the division cannot name): with whole values
// the embedded engine refuses rather than guess; the server knows its types.
TEST_F(EngineTsqlAnswers, DivisionOfAColumnOfUnknownTypeIsRefused)
{
    Run(QStringLiteral("create table [odd rows] (v numeric(10, 2))"));
    Run(QStringLiteral("insert into [odd rows] (v) values (35)"));
    const QString refused = Refused(QStringLiteral("类型不明的列 v 的除法（整数还是小数的除法由它的类型决定）"));
    ExpectAll({
        {QStringLiteral("select v / 2 from [odd rows]"), pgtest::OnServer() ? QStringLiteral("17.5") : refused},
        {QStringLiteral("select v / 2.0 from [odd rows]"), QStringLiteral("17.5")},
    });
}

// The server's texts as T-SQL's: a varchar compared with a text ignores trailing blanks; an
// nchar column ignores case, keeps its padding in + and in LIKE; a text cast to an integer holds
// an integer's digits only.
TEST_F(EngineTsqlAnswers, TextColumnsCompareJoinAndCastAsTsql)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[texts] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL, [name] [nvarchar] (10) NULL,"
                       "[wide] [nchar] (6) NULL, [num] [varchar] (10) NULL)"));
    Run(QStringLiteral("insert into texts (fid, code, name, wide, num) values (1, 'abc', N'甲', N'ab', '12.5')"));
    Run(QStringLiteral("insert into texts (fid, code, name, wide, num) values (2, 'Xy', N'乙', N'Cd', ' 7')"));
    ExpectAll({
        {QStringLiteral("select fid from texts where code = 'abc '"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where code = 'ABC  '"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where 'abc ' = code"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where code in ('q', 'abc ')"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where code <> 'abc ' order by fid"), QStringLiteral("2")},
        {QStringLiteral("select fid from texts where name = N'甲 '"), QStringLiteral("1")},
        {QStringLiteral("select code + '|' from texts where fid = 1"), QStringLiteral("abc|")},
        // nchar: case, padding
        {QStringLiteral("select fid from texts where wide = 'AB'"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where wide = 'ab  '"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where wide > 'AB'"), QStringLiteral("2")},
        {QStringLiteral("select fid from texts order by wide"), QStringLiteral("1;2")},
        {QStringLiteral("select wide + '|' from texts where fid = 1"), QStringLiteral("ab    |")},
        {QStringLiteral("select '[' + wide + ']' from texts where fid = 2"), QStringLiteral("[Cd    ]")},
        {QStringLiteral("select fid from texts where wide like 'ab'"), QString()},
        {QStringLiteral("select fid from texts where wide like 'AB    '"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where wide like 'AB%'"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where wide like '%d'"), QString()},
        {QStringLiteral("select fid from texts where wide like '[c]d%'"), QStringLiteral("2")},
        {QStringLiteral("select fid from texts where wide not like 'ab' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select fid from texts where code like 'ABC'"), QStringLiteral("1")},
        {QStringLiteral("select t.fid, u.fid from texts t join texts u on t.wide = u.code"), QString()},
        // LIKE of a value computed from text columns: an nchar's padding counts, a varchar's
        // trailing blanks do not
        {QStringLiteral("select fid from texts where upper(wide) like 'AB%'"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where upper(code) like 'ab%'"), QStringLiteral("1")},
        {QStringLiteral("select fid from texts where upper(wide) like 'ab'"), QString()},
        {QStringLiteral("select fid from texts where upper(code) like 'ABC'"), QStringLiteral("1")},
        // a text column cast to an integer
        {QStringLiteral("select cast(num as int) from texts where fid = 2"), QStringLiteral("7")},
        {QStringLiteral("select cast(t.num as int) from texts t where fid = 1"), u'!' + tsql::ConversionError(QStringLiteral("12.5"))},
        {QStringLiteral("select cast(code as int) from texts where fid = 1"), u'!' + tsql::ConversionError(QStringLiteral("abc"))},
        {QStringLiteral("select cast(fid as int), cast(fid * 2.5 as int) from texts where fid = 1"), QStringLiteral("1|2")},
    });
}

// LIKE matches a varchar value without its trailing blanks (the pattern's own blanks count);
// = compares texts ignoring case and trailing blanks.
TEST_F(EngineTsqlAnswers, TrailingBlanksAndCaseOfTexts)
{
    ExpectAll({
        {QStringLiteral("select fid from lines where code like 'abc'"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where code like 'ABC'"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where code like 'a_c'"), QStringLiteral("1")},
        {QStringLiteral("select fid from lines where code not like 'abc' order by fid"), QStringLiteral("2")},
        {QStringLiteral("select fid from lines where code like 'abc '"), QString()},
        {QStringLiteral("select fid from lines where code like 'ab%'"), QStringLiteral("1")},
        {QStringLiteral("select 1 where 'abc ' like 'abc'"), QStringLiteral("1")},
        {QStringLiteral("select 1 where 'ABC ' like 'a_c'"), QStringLiteral("1")},
        {QStringLiteral("select 1 where N'abc ' like N'abc'"), QString()},
        {QStringLiteral("select 1 where 'abc ' = 'abc'"), QStringLiteral("1")},
        {QStringLiteral("select 1 where 'abc' = 'ABC'"), QStringLiteral("1")},
        {QStringLiteral("select 1 where 'abc' = 'abd'"), QString()},
        {QStringLiteral("select 2 where 'b' > 'A '"), QStringLiteral("2")},
    });
}

// Numbers past T-SQL's range are errors; a text cast to an integer holds an integer's digits only.
TEST_F(EngineTsqlAnswers, NumbersAndCastsKeepToTsqlsRange)
{
    const QString digits401 = u'1' + QString(400, u'0');
    ExpectAll({
        {QStringLiteral("select ") + digits401, u'!' + tsql::NumberLiteralError(digits401)},
        {QStringLiteral("select fid from lines where qty < ") + digits401, u'!' + tsql::NumberLiteralError(digits401)},
        {QStringLiteral("select 1e400"), u'!' + tsql::NumberLiteralError(QStringLiteral("1e400"))},
        {QStringLiteral("select fid from lines where qty < 99999999999999999999999999999999999999 order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select cast('12.5' as int)"), u'!' + tsql::ConversionError(QStringLiteral("12.5"))},
        {QStringLiteral("select cast('x' as int)"), u'!' + tsql::ConversionError(QStringLiteral("x"))},
        {QStringLiteral("select cast(' 12' as int), cast(12.5 as int), cast(-12.5 as int)"), QStringLiteral("12|12|-12")},
        // a view's columns as the columns they show
        {QStringLiteral("select fid from lineview where d = '2024-02-30'"), u'!' + tsql::DateError(QStringLiteral("2024-02-30"))},
        {QStringLiteral("select fid from lineview where fid = 2 and d < '20240230'"), u'!' + tsql::DateError(QStringLiteral("20240230"))},
        {QStringLiteral("select fid from lineview where n > 'x'"), u'!' + tsql::ConversionError(QStringLiteral("x"))},
    });
}

// A transaction written into a statement is refused with the whole batch (the connection's
// transaction is the engines' to keep); the tool takes them on lines of their own (below).
TEST_F(EngineTsqlAnswers, TransactionsInAStatementAreRefusedWholly)
{
    const auto tran = [](const char* words) {
        return Refused(QStringLiteral("语句批中的 %1（事务的开始、提交和回滚请各占一行，或用连接的事务）").arg(QLatin1String(words)));
    };
    ExpectAll({
        {QStringLiteral("begin tran"), tran("BEGIN TRAN")},
        {QStringLiteral("BEGIN TRANSACTION t1"), tran("BEGIN TRANSACTION")},
        {QStringLiteral("begin tran delete from lines where fid = 1"), tran("BEGIN TRAN")},
        {QStringLiteral("delete from lines where fid = 1; rollback"), tran("ROLLBACK")},
        {QStringLiteral("delete from lines where fid = 1 commit tran"), tran("COMMIT TRAN")},
        {QStringLiteral("commit work"), tran("COMMIT WORK")},
        {QStringLiteral("save transaction s1"), tran("SAVE TRANSACTION")},
        {QStringLiteral("select count(*) from lines"), QStringLiteral("2")},
    });
}

// What the engines' parsers would answer in English: a Chinese refusal naming the construct.
TEST_F(EngineTsqlAnswers, ParserLimitsAnswerInChinese)
{
    const int deep = tsql::kMaxNesting + 1;
    ExpectAll({
        {QStringLiteral("select ") + QString(deep, u'(') + u'1' + QString(deep, u')'), u'!' + tsql::NestingError()},
        {QStringLiteral("select ") + QString(tsql::kMaxNesting, u'(') + u'1' + QString(tsql::kMaxNesting, u')'), QStringLiteral("1")},
        {QStringLiteral("select 'a") + QChar(0) + QStringLiteral("b'"), u'!' + tsql::NulError()},
        {QStringLiteral("select fid from lines where code = 'a") + QChar(0) + u'\'', u'!' + tsql::NulError()},
        {QStringLiteral("select string_agg(code, ',') from lines"), Refused(QStringLiteral("STRING_AGG()"))},
        {QStringLiteral("select nosuchfn(fid) from lines"), Refused(QStringLiteral("NOSUCHFN()"))},
    });
}

// The tool dpxsql takes BEGIN, COMMIT and ROLLBACK TRAN[SACTION] on lines of their own, on the
// engine of the program folder's settings, counted as T-SQL counts them.
TEST_F(EngineTsqlAnswers, ToolKeepsTransactionsAsTsql)
{
    const QString tool = QStringLiteral(DPX_BIN_DIR "/dpxsql");
    ASSERT_TRUE(QFileInfo::exists(tool)) << tool.toStdString();
    QDir().mkpath(Folder() + QStringLiteral("/log"));
    TIniFile(Folder() + QStringLiteral("/log/adolinksetting.ini"))
        .WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), ClientSource());
    engine.reset();   // the tool's connection is the only one
    struct ToolCase {
        const char* input;
        int exitCode;
        const char* out;   // what the tool printed
        const char* err;   // a part of its message; "" when none
    };
    const ToolCase cases[] = {
        {"begin tran\ndelete from lines where fid = 1\nrollback\nselect count(*) as n from lines\n", 0, "n\n2\n", ""},
        {"BEGIN TRANSACTION t1\ndelete from lines where fid = 1\nROLLBACK TRANSACTION t1\nselect count(*) as n from lines\n", 0,
         "n\n2\n", ""},
        {"begin tran\nbegin transaction\ndelete from lines where fid = 1\ncommit tran\nrollback work\n"
         "select count(*) as n from lines\n", 0, "n\n2\n", ""},
        {"begin tran\ndelete from lines where fid = 1\n", 0, "", ""},   // left open: rolled back
        {"commit\n", 1, "", "COMMIT TRANSACTION 请求没有对应的 BEGIN TRANSACTION。"},
        {"begin tran delete from lines where fid = 1\n", 1, "", "语句批中的 BEGIN TRAN"},
        {"begin tran\ndelete from lines where fid = 1\nselect * from nosuch\n", 1, "", "nosuch"},
        {"select count(*) as n from lines\n", 0, "n\n2\n", ""},
        {"begin tran\ndelete from lines where fid = 1\ncommit transaction\nselect count(*) as n from lines\n", 0, "n\n1\n", ""},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.input);
        QString out, err;
        EXPECT_EQ(RunDpxsql({Folder(), QStringLiteral("acc")}, QString::fromUtf8(c.input), out, err), c.exitCode) << err.toStdString();
        EXPECT_EQ(out.toStdString(), c.out);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
    }
}
