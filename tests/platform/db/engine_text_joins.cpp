// Texts compared across a join or a subquery, where the engines look values up through an index
// of their own making: a value found ignoring case and trailing blanks (an nchar column's
// padding, a text written with blanks) is found there too, and a datetime found by another
// spelling of its day. A varchar or nvarchar value stored with trailing blanks compares, groups
// and joins without them and matches LIKE as T-SQL matches it. Text columns of a server
// database made before they had the program's comparison compare as T-SQL's too, once the
// database is opened. Both engines give T-SQL's answer.
#include "engine_case_table.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QFile>
#include <libpq-fe.h>

namespace {

// Runs sql on c, expecting it to succeed; the first row's first value, or an empty text.
QString serverExec(PGconn* c, const char* sql)
{
    PGresult* r = PQexec(c, sql);
    EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK) << sql << PQerrorMessage(c);
    QString out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    return out;
}

} // namespace

class EngineTextJoins : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            // No index on the columns compared: the engine makes its own for a join.
            QStringLiteral("CREATE TABLE [dbo].[texts] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL,"
                           "[wide] [nchar] (6) NULL, [d] [datetime] NULL)"),
            QStringLiteral("insert into texts (fid, code, wide, d) values (1, 'ab', N'AB', '2024-03-01')"),
            QStringLiteral("insert into texts (fid, code, wide, d) values (2, 'cd', N'x', '2024-03-02 08:30')"),
            QStringLiteral("insert into texts (fid, code, wide, d) values (3, 'X', N'ab', NULL)"),
        };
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
        const auto exec = [&c](const char* sql) { return serverExec(c, sql); };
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
        EXPECT_EQ(exec(collation).toStdString(), "dpx_pinyin");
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

// varchar and nvarchar values stored with trailing blanks: compared, listed, grouped, made
// distinct and joined without them, ignoring case, and read back with them. LIKE matches a
// varchar value without its trailing blanks and an nvarchar value with them; the pattern's own
// blanks count.
class EngineTrailingBlanks : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        return {
            QStringLiteral("CREATE TABLE [dbo].[codes] ([fid] [int] NOT NULL, [code] [varchar] (10) NULL, [name] [nvarchar] (10) NULL)"),
            QStringLiteral("CREATE TABLE [dbo].[refs] ([rid] [int] NOT NULL, [code] [varchar] (10) NULL)"),
            QStringLiteral("CREATE INDEX [IX_codes_code] ON [dbo].[codes]([code])"),
            QStringLiteral("insert into codes (fid, code, name) values (1, 'abc  ', N'甲  ')"),
            QStringLiteral("insert into codes (fid, code, name) values (2, 'ABC', N'甲')"),
            QStringLiteral("insert into codes (fid, code, name) values (3, 'abd', N'乙 ')"),
            QStringLiteral("insert into refs (rid, code) values (1, 'abc')"),
            QStringLiteral("insert into refs (rid, code) values (2, 'ABD   ')"),
        };
    }

    // What every engine answers for the rows of SetUp, however the database was made.
    static QVector<OutcomeCase> Compared()
    {
        return {
            // =, <>, IN: without trailing blanks on either side, ignoring case
            {QStringLiteral("select fid from codes where code = 'abc' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code = 'ABC  ' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code <> 'abc' order by fid"), QStringLiteral("3")},
            {QStringLiteral("select fid from codes where code in ('x', 'abc') order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code not in ('abd ') order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where name = N'甲' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where name > N'甲 ' order by fid"), QStringLiteral("3")},   // jia before yi
            // GROUP BY, DISTINCT
            {QStringLiteral("select count(*), min(fid) from codes group by code order by min(fid)"), QStringLiteral("2|1;1|3")},
            {QStringLiteral("select count(*), min(fid) from codes group by name order by min(fid)"), QStringLiteral("2|1;1|3")},
            {QStringLiteral("select count(distinct code), count(distinct name) from codes"), QStringLiteral("2|2")},
            {QStringLiteral("select count(*) from (select distinct code from codes) x"), QStringLiteral("2")},
            // a join on the varchar code, both ways, and a lookup of it in a subquery
            {QStringLiteral("select c.fid, r.rid from codes c join refs r on r.code = c.code order by c.fid, r.rid"),
             QStringLiteral("1|1;2|1;3|2")},
            {QStringLiteral("select c.fid, r.rid from refs r join codes c on c.code = r.code order by c.fid, r.rid"),
             QStringLiteral("1|1;2|1;3|2")},
            {QStringLiteral("select rid from refs where code in (select code from codes where fid = 1)"), QStringLiteral("1")},
            // read back and joined with +: the blanks as stored
            {QStringLiteral("select code + '|', name + '|' from codes where fid = 1"), QStringLiteral("abc  ||甲  |")},
            {QStringLiteral("select code, cast(code as varchar(8)) + '|', cast(name as nvarchar(8)) + '|' from codes where fid = 1"),
             QStringLiteral("abc  |abc  ||甲  |")},
            {QStringLiteral("select '[' + code + ']' from refs where rid = 2"), QStringLiteral("[ABD   ]")},
            // LIKE of a varchar value: without its trailing blanks; the pattern's count
            {QStringLiteral("select fid from codes where code like 'abc' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code like '%c' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code like '[a]bc' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where code like 'abc ' order by fid"), QString()},
            {QStringLiteral("select fid from codes where code not like 'abc' order by fid"), QStringLiteral("3")},
            {QStringLiteral("select rid from refs where code like 'abd'"), QStringLiteral("2")},
            // against a national pattern a varchar value is matched as an nvarchar one, with them
            {QStringLiteral("select fid from codes where code like N'abc' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where code like N'[a]bc' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where code not like N'abc' order by fid"), QStringLiteral("1;3")},
            {QStringLiteral("select fid from codes where code like N'abc%' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select 1 where 'abc ' like N'abc'"), QString()},
        };
    }
    // LIKE of an nvarchar value: with its trailing blanks.
    static QVector<OutcomeCase> NationalLike()
    {
        return {
            {QStringLiteral("select fid from codes where name like N'甲' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where name like '甲' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where name like '%甲' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where name like '[甲]' order by fid"), QStringLiteral("2")},
            {QStringLiteral("select fid from codes where name like N'甲  ' order by fid"), QStringLiteral("1")},
            {QStringLiteral("select fid from codes where name like N'甲 ' order by fid"), QString()},
            {QStringLiteral("select fid from codes where name like N'乙 ' order by fid"), QStringLiteral("3")},
            {QStringLiteral("select fid from codes where name like '甲%' order by fid"), QStringLiteral("1;2")},
            {QStringLiteral("select fid from codes where name not like N'甲' order by fid"), QStringLiteral("1;3")},
        };
    }
    // Makes the database of SetUp as an earlier release made it on the server: its varchar and
    // nvarchar columns the server's case-insensitive text; then opens it again.
    void MakeOlderDatabase(const char* after)
    {
        engine.reset();
        PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
        ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
        serverExec(c, "drop view if exists codeview");
        serverExec(c, "alter table codes alter column code type citext using format('%s', code), "
                      "alter column name type citext using format('%s', name)");
        serverExec(c, "alter table refs alter column code type citext using format('%s', code)");
        serverExec(c, after);
        EXPECT_EQ(serverExec(c, kTypes).toStdString(), "code citext, name citext, code citext");
        EXPECT_EQ(serverExec(c, "select count(*) from codes where code = 'abc'").toStdString(), "1");
        PQfinish(c);
        engine = OpenClient();
        Run(QStringLiteral("Use acc"));
    }
    static constexpr const char* kTypes =
        "select string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod), ', ' order by a.attrelid, a.attnum) "
        "from pg_attribute a where a.attrelid in ('codes'::regclass, 'refs'::regclass) and a.attname in ('code', 'name')";
};

TEST_F(EngineTrailingBlanks, VaryingTextsCompareAndMatchAsTsql)
{
    ExpectAll(Compared());
    ExpectAll(NationalLike());
    // a value longer than its column by its trailing blanks is refused as any longer value
    ExpectAll({{QStringLiteral("insert into refs (rid, code) values (3, 'abcdefghij ')"),
                Raised(tsql::TruncationMessage(QLatin1String(tsql::kLengthCheck) + QStringLiteral("code")))}});
}

// A server database made by an earlier release: its varchar and nvarchar columns are the
// server's case-insensitive text, which minds trailing blanks, and a view and an index show
// one. Opening the database gives them the program's type, keeping their rows, the view and
// the index; on the embedded engine the same statements answer the same. LIKE of the nvarchar
// column matches as a varchar's there: the older database does not tell the two apart.
TEST_F(EngineTrailingBlanks, VaryingTextsOfAnOlderDatabaseCompareAsTsql)
{
    Run(QStringLiteral("create view codeview as select fid, code from codes"));
    if (pgtest::OnServer()) {
        // made before + joined texts on the server
        MakeOlderDatabase("create view codeview as select fid, code from codes where code <> 'zz'; "
                          "drop function if exists dpx_join(bpchar, bpchar), dpx_join(bpchar, text), dpx_join(text, bpchar), "
                          "dpx_join(text, text) cascade");
        PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
        EXPECT_EQ(serverExec(c, kTypes).toStdString(), "code dpx_varchar, name dpx_varchar, code dpx_varchar");
        EXPECT_EQ(serverExec(c, "select string_agg(indexname, ',') from pg_indexes where tablename = 'codes'").toStdString(),
                  "codes$ix_codes_code");
        PQfinish(c);
    }
    ExpectAll(Compared());
    ExpectAll({
        {QStringLiteral("select count(*) from codes"), QStringLiteral("3")},
        {QStringLiteral("select fid from codeview where code = 'ABC' order by fid"), QStringLiteral("1;2")},
        {QStringLiteral("select count(distinct code) from codeview"), QStringLiteral("2")},
        {QStringLiteral("select code + '|' from codeview where fid = 1"), QStringLiteral("abc  |")},
        {QStringLiteral("select code + name + '|', name + code from codes where fid = 1"), QStringLiteral("abc  甲  ||甲  abc  ")},
        // a value longer than its column by its trailing blanks is refused as any longer value
        {QStringLiteral("insert into codes (fid, code, name) values (4, 'abcdefghij ', N'x')"),
         Raised(tsql::TruncationMessage(QLatin1String(tsql::kLengthCheck) + QStringLiteral("code")))},
    });
}

// An older server database whose unique index would hold two equal codes once they compare
// without trailing blanks and case is left as it was: the columns keep their type and rows, and
// the database opens and answers as before. The clerk is told once, and the program's log gets,
// which table, index, column and values clash and that nothing was lost; opened again, nothing
// more. Once the clerk changes one of them, the next opening gives the columns the present type.
TEST_F(EngineTrailingBlanks, AnOlderDatabaseWithCodesThatWouldClashIsLeftAsItWas)
{
    if (!pgtest::OnServer()) GTEST_SKIP() << "only the server has databases of an earlier release's types";
    const auto logged = [] {
        QFile log(ProgramDir() + QStringLiteral("/log/depotrix.log"));
        return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count(QStringLiteral("ux_refs_code（code）"))) : 0;
    };
    const int loggedBefore = logged();
    QStringList told;
    MessageSink::Set([&told](MsgKind, const QString& text, const QString&) {
        told << text;
        return true;
    });
    MakeOlderDatabase("create unique index ux_refs_code on refs (code); insert into refs (rid, code) values (3, 'abd')");
    QCoreApplication::processEvents();
    PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
    EXPECT_EQ(serverExec(c, kTypes).toStdString(), "code citext, name citext, code citext");
    ExpectAll({
        {QStringLiteral("select count(*) from codes"), QStringLiteral("3")},
        {QStringLiteral("select rid from refs where code = 'abd' order by rid"), QStringLiteral("3")},
        {QStringLiteral("select c.code + r.code, r.code + c.name from codes c, refs r where c.fid = 2 and r.rid = 3"),
         QStringLiteral("ABCabd|abd甲")},
    });
    ASSERT_EQ(told.size(), 1) << told.join(u'\n').toStdString();
    for (const char* part : {"帐套“acc”", "表 refs 的唯一索引 ux_refs_code（code）中：“ABD   ”与“abd”", "没有丢失", "把其中一个改成别的值"})
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(part))) << part << ": " << told[0].toStdString();
    EXPECT_EQ(logged(), loggedBefore + 1);
    // Opened again by another client: nothing more to tell, nothing more logged.
    engine = OpenClient();
    Run(QStringLiteral("Use acc"));
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(logged(), loggedBefore + 1);
    EXPECT_EQ(serverExec(c, kTypes).toStdString(), "code citext, name citext, code citext");
    // The clerk changes one of them: the next opening mends the columns, and tells nothing.
    Run(QStringLiteral("update refs set code = 'abe' where rid = 3"));
    engine = OpenClient();
    Run(QStringLiteral("Use acc"));
    QCoreApplication::processEvents();
    MessageSink::Set({});
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(serverExec(c, kTypes).toStdString(), "code dpx_varchar, name dpx_varchar, code dpx_varchar");
    PQfinish(c);
    ExpectAll({{QStringLiteral("select rid from refs where code = 'ABD' order by rid"), QStringLiteral("2")}});
}
