// T-SQL constructs whose meaning the engines' own SQL gives otherwise: both engines give the rows
// T-SQL gives, or refuse with the same Chinese message.
#include "engine_support.h"
#include "platform/db/tsql/Translator.h"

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
    // The rows of sql joined by ";" (a row's columns by "|"), or "!" and the message it raised.
    QString Outcome(const QString& sql)
    {
        try {
            return Rows(sql).join(u';');
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
    }
};

namespace {

QString refusal(const char* construct)
{
    return QStringLiteral("!数据库层不能按 T-SQL 的意思执行 %1，这条语句没有执行。").arg(QString::fromUtf8(construct));
}

struct MeaningCase {
    const char* sql;
    QString want;   // rows as Outcome writes them, or "!" and the message
};

} // namespace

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
        {"select convert(varchar(10), bdate) from ibmaster", refusal("CONVERT() 转换为 varchar(10)")},
    };
    for (const MeaningCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Outcome(QString::fromUtf8(c.sql)).toStdString(), c.want.toStdString());
    }
}

// Statements a person types into the SQL tool: each gives T-SQL's answer on both engines, or is
// refused with a Chinese message that names what the layer cannot give T-SQL's meaning.
TEST_F(EngineTsqlMeaning, TypedStatementsGiveTsqlAnswersOrChineseRefusals)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL, [name] [varchar] (20) NULL,"
                       "[qty] [numeric](18, 4) NULL, [rprice] [numeric](18, 4) NULL, [amount] [numeric](18, 4) NULL,"
                       "[n] [smallint] NULL, [d] [datetime] NULL)"));
    Run(QStringLiteral("insert into lines (fid, code, name, qty, rprice, amount, n, d) "
                       "values (1, 'A1', '螺纹钢', 3, 1.1, 3.3, 7, '2024-03-01')"));
    Run(QStringLiteral("insert into lines (fid, code, name, qty, rprice, amount, n, d) "
                       "values (2, 'B2', NULL, 2.5, 0.1, 0.25, 0, NULL)"));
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
        {"select datediff(mcs, d, d) from lines", refusal("DATEDIFF() 的时间单位 mcs")},
        {"select datepart(yy, d) from lines", refusal("DATEPART()")},
    };
    for (const MeaningCase& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(Outcome(QString::fromUtf8(c.sql)).toStdString(), c.want.toStdString());
    }
}
