// Texts compared across a join or a subquery, where the engines look values up through an index
// of their own making: a value found ignoring case and trailing blanks (an nchar column's
// padding, a text written with blanks) is found there too, and a datetime found by another
// spelling of its day. An nchar column of a server database made before such columns had the
// program's collation compares as T-SQL's too, once the database is opened. Both engines give
// T-SQL's answer.
#include "engine_support.h"
#include <libpq-fe.h>

class EngineTextJoins : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), {});
        // No index on the columns compared: the engine makes its own for a join.
        Run(QStringLiteral("CREATE TABLE [dbo].[texts] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL,"
                           "[wide] [nchar] (6) NULL, [d] [datetime] NULL)"));
        Run(QStringLiteral("insert into texts (fid, code, wide, d) values (1, 'ab', N'AB', '2024-03-01')"));
        Run(QStringLiteral("insert into texts (fid, code, wide, d) values (2, 'cd', N'x', '2024-03-02 08:30')"));
        Run(QStringLiteral("insert into texts (fid, code, wide, d) values (3, 'X', N'ab', NULL)"));
    }
};

TEST_F(EngineTextJoins, TextsJoinedIgnoreCaseAndTrailingBlanks)
{
    ExpectAll({
        // one table: the engines compare by the column's rules
        {QStringLiteral("select fid from texts where wide = 'ab' order by fid"), QStringLiteral("1;3")},
        // a constant looked up in the other table of a join, once per row of the first
        {QStringLiteral("select count(*) from texts t, texts u where u.wide = 'ab'"), QStringLiteral("6")},
        {QStringLiteral("select count(*) from texts t, texts u where u.wide = 'AB  '"), QStringLiteral("6")},
        {QStringLiteral("select count(*) from texts t, texts u where u.code = 'x '"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from texts t, texts u where u.code = 'CD'"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from texts t join texts u on u.wide = 'X' where t.fid < 3"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from texts t, texts u where u.wide = 'a'"), QStringLiteral("0")},
        {QStringLiteral("select count(*) from texts t, texts u where u.wide = 'ab' and u.code = 'X'"), QStringLiteral("3")},
        // column against column: a varchar value against an nchar one's padding
        {QStringLiteral("select t.fid, u.fid from texts t, texts u where u.wide = t.code order by t.fid, u.fid"),
         QStringLiteral("1|1;1|3;3|2")},
        {QStringLiteral("select t.fid, u.fid from texts t join texts u on t.code = u.wide order by t.fid, u.fid"),
         QStringLiteral("1|1;1|3;3|2")},
        {QStringLiteral("select t.fid, u.fid from texts t left join texts u on u.wide = t.code and u.fid > 1 order by t.fid, u.fid"),
         QStringLiteral("1|3;2|NULL;3|2")},
        // subqueries
        {QStringLiteral("select fid from texts t where exists (select 1 from texts u where u.wide = t.code) order by fid"),
         QStringLiteral("1;3")},
        {QStringLiteral("select fid from texts t where not exists (select 1 from texts u where u.wide = t.code) order by fid"),
         QStringLiteral("2")},
        {QStringLiteral("select fid from texts where code in (select wide from texts) order by fid"), QStringLiteral("1;3")},
        {QStringLiteral("select fid from texts where wide in (select code from texts where fid <> 3) order by fid"),
         QStringLiteral("1;3")},
        {QStringLiteral("select t.fid, (select count(*) from texts u where u.wide = t.code) from texts t order by t.fid"),
         QStringLiteral("1|2;2|0;3|1")},
        {QStringLiteral("select x.fid from (select fid, wide from texts) x, texts u where x.wide = u.code order by x.fid"),
         QStringLiteral("1;2;3")},
        // a datetime found by another spelling of its day
        {QStringLiteral("select count(*) from texts t, texts u where u.d = '20240301'"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from texts t, texts u where u.d = '2024-03-02 08:30:00'"), QStringLiteral("3")},
    });
}

// A server database made by an earlier release: its nchar columns (the server's char) have the
// server's default collation, which minds case, and a view shows one. Opening the database gives
// them the program's; on the embedded engine the same statements answer the same.
TEST_F(EngineTextJoins, NcharColumnsOfAnOlderDatabaseCompareAsTsql)
{
    Run(QStringLiteral("create view textview as select fid, wide from texts"));
    if (pgtest::OnServer()) {
        engine.reset();
        PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
        ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        const auto exec = [&c](const char* sql) {
            PGresult* r = PQexec(c, sql);
            EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) << sql << PQerrorMessage(c);
            QString out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
            PQclear(r);
            return out;
        };
        const char* collation = "select coalesce(collname, '') from pg_attribute a left join pg_collation k on k.oid = a.attcollation "
                                "where a.attrelid = 'texts'::regclass and a.attname = 'wide'";
        exec("drop view textview");
        exec("alter table texts alter column wide type char(6) collate \"default\"");
        exec("create view textview as select fid, wide from texts");
        EXPECT_EQ(exec(collation).toStdString(), "default");
        PQfinish(c);
        engine = OpenClient();
        Run(QStringLiteral("Use acc"));
        c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
        EXPECT_EQ(exec(collation).toStdString(), "dpx_nchar");
        PQfinish(c);
    }
    ExpectAll({
        {QStringLiteral("select fid from texts where wide = 'ab' order by fid"), QStringLiteral("1;3")},
        {QStringLiteral("select fid from texts where wide = 'AB ' order by fid"), QStringLiteral("1;3")},
        {QStringLiteral("select fid from texts where wide > 'AB' order by fid"), QStringLiteral("2")},
        {QStringLiteral("select fid from textview where wide = 'X'"), QStringLiteral("2")},
        {QStringLiteral("select count(distinct wide) from textview"), QStringLiteral("2")},
        {QStringLiteral("select t.fid, u.fid from texts t join textview u on u.wide = t.code order by t.fid, u.fid"),
         QStringLiteral("1|1;1|3;3|2")},
        {QStringLiteral("select wide + '|' from textview where fid = 2"), QStringLiteral("x     |")},
    });
}
