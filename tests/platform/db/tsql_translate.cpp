// The translation of the statement shapes the program composes into SQLite text.
#include "platform/db/tsql/Arithmetic.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/db/tsql/ShownScales.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <gtest/gtest.h>

using namespace tsql;

namespace {

QString sqlOf(const QString& text, bool master = false)
{
    const Batch b = TranslateBatch(text, master);
    EXPECT_EQ(b.size(), 1) << text.toStdString();
    EXPECT_EQ(b.value(0).kind, StmtKind::Sql);
    return b.value(0).sql.join(QStringLiteral(" ;; "));
}

struct Case { const char* tsql; const char* sqlite; };

} // namespace

TEST(TsqlTranslate, StatementShapes)
{
    const Case cases[] = {
        // counters with the lock hint, glued and spaced
        {"select id from IDlist  with(Xlock) where IDname='PID'", "select id from IDlist where IDname='PID'"},
        {"select id from IDlist WITH (NOLOCK, ROWLOCK) where IDname=N'x'", "select id from IDlist where IDname='x'"},
        // top n becomes a limit at the end of its own select
        {"select  top 1  fid  from billtypelist where imA3=0 order by fid",
         "select fid from billtypelist where imA3=0 order by fid limit 1"},
        {"select * from t where fid in (select top 2 fid from u order by fid) order by fid",
         "select * from t where fid in (select fid from u order by fid limit 2) order by fid"},
        // delete without from
        {"delete imexsrglist where iid=5", "delete from imexsrglist where iid=5"},
        {"Delete from Master..materialdblist where dbname='acc'", "Delete from master.materialdblist where dbname='acc'"},
        // owner prefixes and brackets
        {"SELECT dbo.mpplist.fid, dbo.mtrlist.mname FROM  dbo.mpplist INNER JOIN dbo.mtrlist ON dbo.mpplist.mid = dbo.mtrlist.FID",
         "SELECT mpplist.fid, mtrlist.mname FROM mpplist INNER JOIN mtrlist ON mpplist.mid = mtrlist.FID"},
        {"select * from [dbo].[billtypelist]", "select * from \"billtypelist\""},
        {"update master..materialdblist set accname='x' where dbname='a'",
         "update master.materialdblist set accname='x' where dbname='a'"},
        // glued numbers and quoted numbers stay as the server reads them
        {"update msrglist set qty=340.5where mid='17'", "update msrglist set qty=340.5 where mid='17'"},
        {"select * from t where code like'001%'", "select * from t where code like'001%'"},
        // functions
        {"select datediff(day,a.crtdate,'2024-01-05')+1 from cyldetaillist a",
         "select dpx_add(datediff('day',a.crtdate,'2024-01-05'),1) from cyldetaillist a"},
        {"select isnull(sum(qty),0) as qty from msrglist", "select ifnull(dpx_sumint(sum(qty), 'msrglist|qty'),0) as qty from msrglist"},
        {"insert into t (d) values (getdate())", "insert into t (d) values (getdate())"},
        // national strings keep their quotes doubled
        {"insert into t (a) values (N'O''Brien')", "insert into t (a) values ('O''Brien')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqlOf(QString::fromUtf8(c.tsql)).toStdString(), c.sqlite) << c.tsql;
}

TEST(TsqlTranslate, MasterPrefixDependsOnCurrentDatabase)
{
    EXPECT_EQ(sqlOf("insert into Master..materialdblist(accname) values('a')", true),
              QStringLiteral("insert into materialdblist(accname) values('a')"));
    EXPECT_EQ(sqlOf("select * from master.dbo.materialdblist", false),
              QStringLiteral("select * from master.materialdblist"));
}

TEST(TsqlTranslate, BatchesWithoutSeparators)
{
    const QString restore = QStringLiteral(
        "Use Master  RESTORE DATABASE acc2 FROM DISK ='C:\\prog\\dpxdata\\materialdb' with file=1,replace,"
        "MOVE 'materialdb_data' TO 'C:\\prog\\Database\\acc2_data.mdf',MOVE 'materialdB_Log' TO 'C:\\prog\\Database\\acc2_log.ldf'");
    Batch b = TranslateBatch(restore, false);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].kind, StmtKind::Use);
    EXPECT_EQ(b[0].name, QStringLiteral("Master"));
    EXPECT_EQ(b[1].kind, StmtKind::Restore);
    EXPECT_EQ(b[1].name, QStringLiteral("acc2"));
    EXPECT_EQ(b[1].path, QStringLiteral("C:/prog/dpxdata/materialdb"));
    EXPECT_EQ(b[1].dataFile, QStringLiteral("C:/prog/Database/acc2_data.mdf"));
    EXPECT_TRUE(b[1].replace);

    b = TranslateBatch(QStringLiteral(" drop database acc3 select 1"), true);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].kind, StmtKind::DropDatabase);
    EXPECT_EQ(b[0].names, QStringList{QStringLiteral("acc3")});
    EXPECT_EQ(b[1].sql, QStringList{QStringLiteral("select 1")});

    b = TranslateBatch(QStringLiteral(
        "use Master ALTER DATABASE acc set offline with rollback immediate  RESTORE DATABASE acc FROM DISK ='/p/backdata/b1' "
        "with file=1,replace  alter database acc set online with rollback immediate  Use acc"), false);
    ASSERT_EQ(b.size(), 5);
    EXPECT_EQ(b[1].kind, StmtKind::SetOffline);
    EXPECT_EQ(b[2].kind, StmtKind::Restore);
    EXPECT_TRUE(b[2].dataFile.isEmpty());
    EXPECT_EQ(b[3].kind, StmtKind::SetOnline);
    EXPECT_EQ(b[4].kind, StmtKind::Use);

    b = TranslateBatch(QStringLiteral("BACKUP DATABASE acc TO DISK ='/p\\backdata\\b1' with init"), false);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].kind, StmtKind::Backup);
    EXPECT_EQ(b[0].path, QStringLiteral("/p/backdata/b1"));

    b = TranslateBatch(QStringLiteral("update t set a=1; update t set b=2"), false);
    EXPECT_EQ(b.size(), 2);
}

TEST(TsqlTranslate, DropIfExists)
{
    const Batch b = TranslateBatch(QStringLiteral(
        "if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[billtypelist]') and "
        "OBJECTPROPERTY(id, N'IsUserTable') = 1) drop table [dbo].[billtypelist] "), false);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].kind, StmtKind::IfExists);
    EXPECT_TRUE(b[0].condition.contains(QStringLiteral("sqlite_master")));
    ASSERT_TRUE(b[0].body);
    EXPECT_EQ(b[0].body->sql, QStringList{QStringLiteral("drop table \"billtypelist\"")});
}

TEST(TsqlTranslate, CreateTable)
{
    const QString text = QStringLiteral(
        "CREATE TABLE [dbo].[billtypelist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[imA3] [bit] NULL default 0,"
        "[exA3] [bit] NULL default 0) ON [PRIMARY]");
    const Batch b = TranslateBatch(text, false);
    ASSERT_EQ(b.size(), 1);
    ASSERT_EQ(b[0].sql.size(), 1);   // no column needs normalising
    EXPECT_EQ(b[0].sql[0], QStringLiteral("create table \"billtypelist\" (\"fid\" integer primary key autoincrement not null, "
                                          "\"imA3\" bit default (0), \"exA3\" bit default (0))"));

    const Batch r = TranslateBatch(QStringLiteral(
        "CREATE TABLE [dbo].[materialdblist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,"
        "[accname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NOT NULL ,[dbname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,"
        "[remark] [varchar] (100) COLLATE Chinese_PRC_CI_AS NULL ) ON [PRIMARY]"), true);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].sql[0].contains(QStringLiteral("\"accname\" varchar(50) not null collate dpxci")));

    const Batch v = TranslateBatch(QStringLiteral(
        "CREATE TABLE t ([fid] [int] IDENTITY (1, 1) NOT FOR REPLICATION NOT NULL) CREATE VIEW dbo.v (a) AS SELECT TOP 100 PERCENT fid FROM dbo.t"), false);
    ASSERT_EQ(v.size(), 2);
    EXPECT_EQ(v[0].sql[0].toStdString(), "create table \"t\" (\"fid\" integer primary key autoincrement not null)");
    EXPECT_EQ(v[1].sql[0].toStdString(), "create view \"v\" (a) as SELECT fid FROM t");

    // numeric, datetime and nchar columns get the normalising triggers
    const Batch m = TranslateBatch(QStringLiteral(
        "create table t (fid int not null primary key, qty numeric(18,4) not null default 0, bdate datetime, code nchar(5))"), false);
    ASSERT_EQ(m[0].sql.size(), 3);
    EXPECT_TRUE(m[0].sql[1].contains(QStringLiteral("dpx_num(\"qty\",4)")));
    EXPECT_TRUE(m[0].sql[1].contains(QStringLiteral("dpx_dt(\"bdate\")")));
    EXPECT_TRUE(m[0].sql[1].contains(QStringLiteral("dpx_pad(\"code\",5)")));
}

TEST(TsqlTranslate, Errors)
{
    // an empty code list leaves a dangling ','
    EXPECT_THROW(TranslateBatch(QStringLiteral("CREATE TABLE [dbo].[billtypelist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,) ON [PRIMARY]"), false),
                 EOleException);
    EXPECT_THROW(TranslateBatch(QStringLiteral("select 'abc"), false), EOleException);
    EXPECT_THROW(TranslateBatch(QStringLiteral("RESTORE DATABASE x FROM"), false), EOleException);
}

TEST(TsqlTranslate, CacheReturnsTheSameTranslation)
{
    TranslationCache cache;
    auto a = cache.Get(QStringLiteral("select top 1 fid from t"), false);
    auto b = cache.Get(QStringLiteral("select top 1 fid from t"), false);
    auto c = cache.Get(QStringLiteral("select top 1 fid from t"), true);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    EXPECT_EQ(cache.Size(), 2);
    // a plain statement is handed over as written, without being kept
    auto p = cache.Get(QStringLiteral("select fid from t where fid>'20'"), false);
    ASSERT_EQ(p->size(), 1);
    EXPECT_EQ(p->first().sql, QStringList{QStringLiteral("select fid from t where fid>'20'")});
    EXPECT_EQ(cache.Size(), 2);
}

TEST(TsqlTranslate, PlainStatementsPassUnchanged)
{
    // texts SQLite reads as the server does are handed over as they stand
    for (const char* t : {"select b.pricemodal from mtrlist a,breedlist b where a.fid='5' and a.bid =b.fid",
                          "insert into imexsrglist (mid,bnum,comment) values ('1','入库 11-1','甲供→供应厂商')",
                          "update msrglist set qty='1.5',cost='2' where mid=3",
                          "update mrplist set bnum='RK001',bdate='2024-03-05 00:00:00',qty=10 where iid=5",
                          "select 'it''s', 'with top dbo' from t"})
        EXPECT_EQ(sqlOf(QString::fromUtf8(t)).toStdString(), t);
    // anything a rule touches goes through the rules
    EXPECT_EQ(TranslateBatch(QStringLiteral("update t set a='x''' where b=1 delete u where c=2"), false).size(), 2);
}

TEST(TsqlTranslate, RowLimitGoesOnSingleSelectsOnly)
{
    const Case cases[] = {
        {"select * from pg where fid>'20' and (1=1) order by fid", "select * from pg where fid>'20' and (1=1) order by fid limit 21"},
        {"select a.fid, (select max(x) from t limit 1) as m from a order by a.fid", "select a.fid, (select max(x) from t limit 1) as m from a order by a.fid limit 21"},
        {"(select fid from a) union (select fid from b) order by fid", "(select fid from a) union (select fid from b) order by fid limit 21"},
        {"select 'limit' as w from a", "select 'limit' as w from a limit 21"},
        // a limit, a lock, a target table, a second statement or a line comment of its own: as it stands
        {"select fid from a order by fid limit 1", "select fid from a order by fid limit 1"},
        {"select fid from a order by fid limit 5 offset 2", "select fid from a order by fid limit 5 offset 2"},
        {"select id from idlist where idname='x' for update", "select id from idlist where idname='x' for update"},
        {"select fid into #t from a", "select fid into #t from a"},
        {"select 1; select 2", "select 1; select 2"},
        {"select fid from a -- the keys", "select fid from a -- the keys"},
        {"insert into a (fid) select fid from b", "insert into a (fid) select fid from b"},
        {"update a set n='select' where fid=1", "update a set n='select' where fid=1"},
        {"select 'unclosed from a", "select 'unclosed from a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithRowLimit(QString::fromUtf8(c.tsql), 21), QString::fromUtf8(c.sqlite)) << c.tsql;
    EXPECT_EQ(WithRowLimit(QStringLiteral("select * from a"), 0), QStringLiteral("select * from a"));
}

TEST(TsqlTranslate, EveryRuleWordTakesItsStatementThroughTheRules)
{
    // One statement for each word a rule rewrites (or that begins a statement of its own),
    // otherwise made of what runs as written.
    struct RuleCase { const char* word; const char* tsql; };
    const RuleCase cases[] = {
        {"dbo", "select a from dbo.t"},
        {"master", "select a from master..t"},
        {"with", "select a from t with(nolock)"},
        {"top", "select top 3 a from t"},
        {"isnull", "select isnull(a,0) from t"},
        {"datediff", "select datediff(day,a,b) from t"},
        {"dateadd", "select dateadd(day,1,b) from t"},
        {"datepart", "select datepart(year,b) from t"},
        {"sysobjects", "select name from sysobjects"},
        {"objectproperty", "select objectproperty(id,'IsUserTable') from t"},
        {"sum", "select sum(a) from t"},
        {"delete", "update t set a=1 delete t where b=2"},
        {"insert", "update t set a=1 insert into u (b) values (2)"},
        {"update", "select a from t update u set b=2"},
        {"use", "select a from t use acc"},
        {"create", "select a from t create table u (b int)"},
        {"drop", "select a from t drop table u"},
        {"alter", "select a from t alter table u add constraint k unique (b)"},
        {"backup", "select a from t backup database acc to disk = 'x'"},
        {"restore", "select a from t restore database acc from disk = 'x'"},
        {"if", "select a from t if exists (select b from u) update u set b=1"},
        {"go", "select a from t go"},
    };
    // Every word of the rules has its statement here.
    QStringList covered;
    for (const RuleCase& c : cases) covered << QString::fromLatin1(c.word);
    for (const QString& w : RuleWords()) EXPECT_TRUE(covered.contains(w)) << w.toStdString() << ": a rule word without its statement";
    TranslationCache cache;
    for (const RuleCase& c : cases) {
        for (const QString& text : {QString::fromUtf8(c.tsql), QString::fromUtf8(c.tsql).toUpper()}) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(RewritesWord(QString::fromLatin1(c.word)));
            // The rule changes the statement, or refuses it (DATEPART) ...
            Batch rules;
            try {
                rules = TranslateBatch(text, false);
            } catch (const EOleException&) {
                EXPECT_THROW(cache.Get(text, false), EOleException);
                continue;
            }
            const bool unchanged = rules.size() == 1 && rules[0].kind == StmtKind::Sql && rules[0].sql == QStringList{text};
            EXPECT_FALSE(unchanged);
            // ... so the plain check must not let it pass as written.
            const auto cached = cache.Get(text, false);
            ASSERT_EQ(cached->size(), rules.size());
            for (qsizetype k = 0; k < rules.size(); ++k) EXPECT_EQ((*cached)[k].sql, rules[k].sql);
            EXPECT_TRUE(RewritesWord(QString::fromLatin1(c.word)));
        }
    }
}

TEST(TsqlTranslate, TheTokenizerReadsWhatTheScannerReads)
{
    // quoted names of every kind, national strings, glued numbers, non-ASCII names
    const QVector<Token> t = Tokenize(QStringLiteral("select [a]]b], \"c\", `d`, N'e''f', 340.5where, 表1 from t"));
    QStringList seen;
    for (const Token& k : t) seen << QString::number(int(k.kind)) + u':' + k.text;
    EXPECT_EQ(seen.join(u' ').toStdString(), "0:select 1:a]b 5:, 2:c 5:, 2:d 5:, 3:e'f 5:, 4:340.5 0:where 5:, 0:表1 0:from 0:t");
    EXPECT_TRUE(t[7].national);
    // Unclosed strings, names and comments are refused with their messages.
    for (const char* bad : {"select 'abc", "select [abc", "select a /* note"})
        EXPECT_THROW(Tokenize(QString::fromUtf8(bad)), EOleException) << bad;
}

TEST(TsqlTranslate, ConstructsOfTheirOwnMeaning)
{
    struct MeaningCase { const char* tsql; const char* embedded; const char* server; };
    const MeaningCase cases[] = {
        // a date literal against a column: read as a date where the column holds dates (the
        // embedded engine's dpx_date); the server reads it so itself
        {"select fid from ibmaster where bdate >= '20240301'", "select fid from ibmaster where bdate >= dpx_date(bdate,'20240301')",
         "select fid from ibmaster where bdate >= '20240301'"},
        {"select a.fid from ibmaster a where a.bdate between '2024-03-01' and '20240331 12:00'",
         "select a.fid from ibmaster a where a.bdate between dpx_date(a.bdate,'2024-03-01') and dpx_date(a.bdate,'20240331 12:00')",
         "select a.fid from ibmaster a where a.bdate between '2024-03-01' and '20240331 12:00'"},
        {"select fid from ibmaster where '20240301'<bdate", "select fid from ibmaster where dpx_date(bdate,'20240301')<bdate",
         "select fid from ibmaster where '20240301'<bdate"},
        {"select fid from ibmaster where a.bdate in ('20240301', '2024-3-2') and fid in (select fid from u where b='20240303')",
         "select fid from ibmaster where a.bdate in (dpx_date(a.bdate,'20240301'), dpx_date(a.bdate,'2024-3-2')) and fid in "
         "(select fid from u where b=dpx_date(b,'20240303'))",
         "select fid from ibmaster where a.bdate in ('20240301', '2024-3-2') and fid in (select fid from u where b='20240303')"},
        {"insert into ibmaster (fid, bdate) values (1, '20240301')", "insert into ibmaster (fid, bdate) values (1, '20240301')",
         "insert into ibmaster (fid, bdate) values (1, '20240301')"},
        {"update ibmaster set bdate='20240301', a = 2 where bdate<>'20240302'",
         "update ibmaster set bdate='20240301', a = 2 where bdate<>dpx_date(bdate,'20240302')",
         "update ibmaster set bdate='20240301', a = 2 where bdate<>'20240302'"},
        // a date compared inside the SET list is read as a date; only an assignment stays as written
        {"update ibmaster set a = case when bdate = '20240301' then 1 else a end where fid = 1",
         "update ibmaster set a = case when bdate = dpx_date(bdate,'20240301') then 1 else a end collate dpxci where fid = 1",
         "update ibmaster set a = case when bdate = '20240301' then 1 else a end where fid = 1"},
        {"update ibmaster set a = 1, b = (select max(x) from u where d = '20240301')",
         "update ibmaster set a = 1, b = (select max(x) from u where d = dpx_date(d,'20240301'))",
         "update ibmaster set a = 1, b = (select max(x) from u where d = '20240301')"},
        // a column of the SET list named by its table
        {"update ibmaster set ibmaster.bdate='20240301', IBMASTER.a = 2 where fid = 1",
         "update ibmaster set bdate='20240301', a = 2 where fid = 1", "update ibmaster set bdate='20240301', a = 2 where fid = 1"},
        {"update dbo.ibmaster set dbo.ibmaster.a = a + 1 where ibmaster.fid = 1",
         "update ibmaster set a = dpx_add(a, 1) where ibmaster.fid = 1", "update ibmaster set a = a + 1 where ibmaster.fid = 1"},
        // + with a text concatenates, all along the expression
        {"select 'No.' + billnum + remark, qty + 1 from t", "select 'No.' collate dpxci || billnum || remark, dpx_add(qty, 1) from t",
         "select 'No.' || billnum || remark, qty + 1 from t"},
        {"select qty + '1' from t", "select dpx_add(qty, '1') from t", "select qty + '1' from t"},
        // arithmetic and CAST go to the embedded engine's functions of T-SQL's meaning
        {"select -a * b + c / (d - 1) % 2, count(*), t.* from t", "select dpx_add(dpx_mul(dpx_neg(a), b), dpx_mod(dpx_coldiv(c, (dpx_sub(d, 1)), 't|c,d', 'cc;cd i1 -'), 2, 't|c,d')), count(*), t.* from t",
         "select -a * b + dpx_coldiv(c, (d - 1), ( select dpx_divscale( 't|c,d', 'cc;cd i1 -'))) % 2, count(*), t.* from t"},
        // ABS, ISNULL, CASE and % of columns are typed as their values are
        {"select abs(a) / 3, case when d = 1 then a else 2.5 end / b, a % 4 / 3.0 from t",
         "select dpx_coldiv(abs(a), (3), 't|a', 'ca;i1'), dpx_coldiv(case when d = 1 then a else 2.5 end collate dpxci, (b), 't|a,b', "
         "'ca d2,1 C;cb'), dpx_coldiv(dpx_mod(a, 4, 't|a'), (3.0), 't|a', 'ca i1 %;d2,1') from t",
         "select dpx_coldiv(abs(a), (3), ( select dpx_divscale( 't|a', 'ca;i1'))), dpx_coldiv(case when d = 1 then a else 2.5 end, (b), "
         "( select dpx_divscale( 't|a,b', 'ca d2,1 C;cb'))), dpx_coldiv(a % 4, (3.0), ( select dpx_divscale( 't|a', 'ca i1 %;d2,1'))) from t"},
        {"select case when a > 0 then 1 end + f(b) * x.c from t where d = -1", "select dpx_add(case when a > 0 then 1 end, dpx_mul(f(b), x.c)) from t where d = -1",
         "select case when a > 0 then 1 end + f(b) * x.c from t where d = -1"},
        // CONVERT to a number is a CAST
        {"select convert(int, qty) from t", "select dpx_cast(qty, 't|qty', 'column', 'int') from t", "select cast(qty as int) from t"},
        {"select convert(numeric(18,4), '1.5') from t", "select dpx_cast('1.5', 'numeric(18,4)') from t",
         "select cast('1.5' as numeric(18,4)) from t"},
        // LIKE's character classes as a regular expression
        {"select a from t where b like '[a-c]%'", "select a from t where b regexp '^[a-c].*$'", "select a from t where b regexp '^[a-c].*$'"},
        {"select a from t where b not like '[^a]_.x'", "select a from t where dpx_likeval(b, 't|b') not regexp '^[^a].\\.x$'",
         "select a from t where b not regexp '^[^a].\\.x$'"},
        {"select a from t where b like 'a%'", "select a from t where b like 'a%'", "select a from t where b like 'a%'"},
        // the ESCAPE character makes the character after it itself, '[' too
        {"select a from t where b like 'x![1]%' escape '!'", "select a from t where b like 'x![1]%' escape '!'",
         "select a from t where b like 'x![1]%' escape '!'"},
        {"select a from t where b like '[xy]!%!!%' escape '!' and c=1", "select a from t where b regexp '^[xy]\\%\\!.*$' and c=1",
         "select a from t where b regexp '^[xy]\\%\\!.*$' and c=1"},
        // ALL, ANY and SOME of a subquery (the server's own), GROUP BY (), ^ (the server's # of its operands)
        {"select a from t where a = any (select b from u)", "select a from t where ( a in ( select b from u ) )",
         "select a from t where a = any (select b from u)"},
        // a * of one column named by a table expression; a mark written twice stands for its one value
        {"select a from t where ? <> all (select * from u where b < ?)",
         "select a from t where ( ?1 not in ( with dpx_star (dpx_v) as ( select * from u where b < ?2 ) select dpx_v from dpx_star ) )",
         "select a from t where ? <> all (select * from u where b < ?)"},
        {"select count(*) from t group by ()", "select count(*) from t group by null", "select count(*) from t group by (0 = 0)"},
        {"select a ^ b * 2 from t", "select dpx_xor(a, dpx_mul(b, 2)) from t", "select ((a) # (b * 2)) from t"},
        // + - & ^ | on one level, left to right; ~ before any other operator
        {"select a & b + c from t", "select dpx_add((a & b), c) from t", "select (a & b) + c from t"},
        {"select a + b | c - d & e from t", "select dpx_sub((dpx_add(a, b) | c), d) & e from t", "select (a + b | c) - d & e from t"},
        {"select ~a * 2, 1 & ~t.b from t", "select dpx_mul((~a), 2), 1 & (~t.b) from t", "select (~a) * 2, 1 & (~t.b) from t"},
        // a minus sign before a column: the embedded engine's refuses a text or a datetime there
        {"select -a, 1 - -t.b, -abs(a), -(a), a -b from t", "select dpx_neg(a), dpx_sub(1, dpx_neg(t.b)), -abs(a), dpx_neg(a), dpx_sub(a,b) from t",
         "select -a, 1 - -t.b, -abs(a), -(a), a -b from t"},
        // a whole number beside a column in ISNULL takes the column's type on the server
        {"select isnull(a, 0), isnull(b, -5), isnull(sum(c), 0) from t", "select ifnull(a, 0), ifnull(b, -5), ifnull(dpx_sumint(sum(c), 't|c'), 0) from t",
         "select ifnull(a, '0'), ifnull(b, '-5'), ifnull(dpx_sumint(sum(c)), 0) from t"},
        // a whole number where DATEADD or DATEDIFF takes a datetime: days from 1900-01-01
        {"select datediff(day, 0, a), dateadd(dd, 1, -1), datediff(dd, a, b + 1) from t",
         "select datediff('day', 0, a), dateadd('day', 1, -1), datediff('day', a, dpx_add(b, 1)) from t",
         "select datediff('day', dateadd('day', 0,'19000101'), a), dateadd('day', 1, dateadd('day', -1,'19000101')), datediff('day', a, b + 1) from t"},
    };
    for (const MeaningCase& c : cases) {
        SCOPED_TRACE(c.tsql);
        const QString text = QString::fromUtf8(c.tsql);
        EXPECT_EQ(sqlOf(text).toStdString(), c.embedded);
        const Batch server = TranslateBatch(text, false, Target::Server);
        ASSERT_EQ(server.size(), 1);
        EXPECT_EQ(server[0].sql.join(QStringLiteral(" ;; ")).toStdString(), c.server);
        // The plain check lets through only what runs as written.
        if (QByteArray(c.tsql) != QByteArray(c.embedded)) {
            TranslationCache cache;
            EXPECT_EQ(cache.Get(text, false)->first().sql.join(QStringLiteral(" ;; ")).toStdString(), c.embedded);
        }
    }
    // What cannot keep its meaning is refused, naming it.
    const struct { const char* tsql; const char* construct; } refused[] = {
        {"select left(billnum, 2) from t", "LEFT()"},
        {"select a from t where Year(bdate) = 2024", "YEAR()"},
        {"select convert(varchar(10), bdate, 120) from t", "带样式参数的 CONVERT()"},
        {"select convert(text, bdate) from t", "CONVERT() 转换为 text"},
        {"select 'x' + 1 from t", "文字与数字用 + 相加"},
        {"select a from t where b like '[a]%' escape '!!'", "ESCAPE 不是一个字符的 LIKE"},
        {"update t set u.a = 1 where b = 2", "UPDATE 的 SET 中以别的名字限定的列 u.a"},
        {"update t set a = 1, x.t.b = 2", "UPDATE 的 SET 中以别的名字限定的列 x.t.b"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.tsql);
        try {
            TranslateBatch(QString::fromUtf8(r.tsql), false);
            ADD_FAILURE() << "not refused";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("数据库层不能按 T-SQL 的意思执行 %1，这条语句没有执行。").arg(QString::fromUtf8(r.construct)));
        }
    }
    // "left join" is no function
    EXPECT_EQ(sqlOf(QStringLiteral("select a from t left join u on t.k=u.k")).toStdString(), "select a from t left join u on t.k=u.k");
}

// A chain of operators: a few operands as nested calls, a longer chain as the engine's fold,
// which nests no deeper however long the chain is; a division that reads columns stays a call.
TEST(TsqlTranslate, LongChainsOfOperatorsNestNoDeeper)
{
    const Case cases[] = {
        {"select a + b - c + d from t", "select dpx_add(dpx_sub(dpx_add(a, b), c), d) from t"},
        {"select a + b - c + d * 2 - -e from t", "select (a match dpx_steps('+-+-', b, c, dpx_mul(d, 2), dpx_neg(e))) from t"},
        {"select 1*2*3*4/5%6 x, f(1+2+3+4+5) from t", "select (1 match dpx_steps('***/%',2,3,4,5,6)) x, f((1 match dpx_steps('++++',2,3,4,5))) from t"},
        {"select a / b / c / d / e from t", "select dpx_coldiv(dpx_coldiv(dpx_coldiv(dpx_coldiv(a, (b), 't|a,b', 'ca;cb'), (c), 't|a,b,c', 'ca cb /;cc'), (d), 't|a,b,c,d', 'ca cb / cc /;cd'), (e), 't|a,b,c,d,e', 'ca cb / cc / cd /;ce') from t"},
        {"select case when a > 1 + 2 + 3 + 4 + 5 then 1 end + x.b from t x",
         "select dpx_add(case when a > (1 match dpx_steps('++++', 2, 3, 4, 5)) then 1 end, x.b) from t x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sqlOf(QString::fromUtf8(c.tsql)).toStdString(), c.sqlite) << c.tsql;
    // 10,000 terms: steps of 100 operands each, no call inside another
    QString sum = QStringLiteral("select 1");
    for (int k = 1; k < 10000; ++k) sum += QStringLiteral("+1");
    const QString sql = sqlOf(sum);
    EXPECT_TRUE(sql.startsWith(QStringLiteral("select (1 match dpx_steps('") + QString(100, u'+') + QStringLiteral("',1,1,")))
        << sql.left(200).toStdString();
    EXPECT_EQ(sql.count(QStringLiteral("dpx_steps")), 100);
    EXPECT_FALSE(sql.contains(QStringLiteral("dpx_add")));
    // a chain of hundreds of divisions of columns: the first few take their type from their
    // parts, the rest divide as the engine does, on either engine
    QString quotients = QStringLiteral("select a");
    for (int k = 1; k < 300; ++k) quotients += QStringLiteral(" / c") + QString::number(k);
    EXPECT_LT(sqlOf(quotients).count(QStringLiteral("dpx_coldiv")), 40);
    const Batch server = TranslateBatch(quotients, false, Target::Server);
    ASSERT_EQ(server.size(), 1);
    EXPECT_LT(server[0].sql.join(QString()).count(QStringLiteral("dpx_coldiv")), 40);
}

// The decimals each column of a select list shows where T-SQL computes it as a decimal (a
// division, a SUM, + - * and % of decimals, a UNION's column), read from the text translated
// for each engine: the scale, or -2 where the engine reads it from the columns' declared types;
// "" where no column is one.
TEST(TsqlTranslate, ShownScalesOfComputedDecimals)
{
    struct ScaleCase {
        const char* tsql;
        const char* scales;
    };
    const ScaleCase cases[] = {
        {"select 10.0/4", "6"},
        {"select 10.0/4 as a, cast(12345678901.23 as decimal(18,2))/7 as b, 7 / 2 c", "6,6,-1"},
        {"select m.qty / m.mid as c, -m.qty / 2 g, qty * 2, qty from msrglist m", "-2,-2,-2,-2"},
        {"select distinct amount / 3 from lines where amount / 3 > 1 order by 1", "-2"},
        {"select k, (select 1.0 / 3) from t", "-2,6"},
        {"select 1.0 / 3 union select 2", "6"},
        {"select 1.5 as u union all select 2.25 union select null order by 1", "2"},
        {"select 1.5 union select amount from t", "-2"},
        {"select total = sum(amount), [n] = n * 1.5, code from t", "-2,-2,-2"},
        {"select x.t, t, x.a, k from (select sum(amount) as t, amount as a from u) x", "-2,-2,-2,-2"},
        {"select code, 1.5 from t union select 'x', 2", "-1,1"},
        {"select 1.50, 2 * 3, cast(1 as decimal(10,2)) * 3, 10.0 / 4 + 1, -(2.5 % 2)", "2,-1,2,6,1"},
        {"select sum(amount), sum(n) over (partition by k), a + b - c + d * 2 - e, upper(code), max(amount) from t", "-2,-2,-2,-1,-2"},
        {"select case when k = 1 then amount else 2.5 end, isnull(amount, 0), x.t * 2 from (select sum(amount) as t from u) x, t", "-2,-2,-2"},
        {"select n, code from t where n / 2.0 > 1", "-2,-2"},
        {"with c as (select 1.0 / 3 as x) select x, 2.0 / 3 from c", "6,6"},
        {"with c (x, y) as (select max(amount), power(amount, 2) from t) select x, y, (select power(2.50, 2)) from c", "-2,-2,2"},
        // NULLIF has its first value's type; a CASE or COALESCE with a text the type of its
        // other values; a CAST to money four decimals
        {"select nullif(n, 0) / 2.0, case when k = 1 then 'x' else amount end / 3, coalesce(amount, '0') / 4, cast(10 as money)",
         "-2,-2,-2,4"},
        {"select case when k = 1 then 'x' else 2.5 end * 2, case when k = 1 then 'x' else 'y' end from t", "1,-1"},
    };
    // a subquery of a column read as the column, where the embedded engine counts its rows
    const auto read = [](const char* tsql, Target target) {
        QStringList got;
        for (const ShownScale& s : ShownScales(TranslateBatch(QString::fromUtf8(tsql), false, target).value(0).sql.join(u' ')))
            got << QStringLiteral("%1 %2 %3").arg(s.scale).arg(s.hint, s.typing);
        return got.join(u',').toStdString();
    };
    for (const char* tsql : {"select k, (select amount from t where k = 1), (select amount / 3 from u) from t",
                             "select (select max(amount) from t group by k) / 3, isnull((select amount from t), 0)"}) {
        EXPECT_EQ(read(tsql, Target::Embedded), read(tsql, Target::Server)) << tsql;
        EXPECT_NE(TranslateBatch(QString::fromUtf8(tsql), false, Target::Embedded).value(0).sql.join(u' ').indexOf(QLatin1String("dpx_onerow")), -1);
    }
    for (const ScaleCase& c : cases) {
        for (const Target target : {Target::Embedded, Target::Server}) {
            const Batch b = TranslateBatch(QString::fromUtf8(c.tsql), false, target);
            QStringList got;
            for (const ShownScale& s : ShownScales(b.value(0).sql.join(u' '))) got << QString::number(s.scale);
            EXPECT_EQ(got.join(u',').toStdString(), c.scales) << c.tsql << (target == Target::Server ? " (server) " : " ") << b.value(0).sql.join(u' ').toStdString();
        }
    }
    // the server's division of integer columns, its scale written in as -1, is an integer
    QStringList got;
    for (const ShownScale& s : ShownScales(QStringLiteral("select dpx_coldiv(n, (2), -1) * amount, dpx_coldiv(n, (2), -1) from t")))
        got << QString::number(s.scale) + u' ' + s.typing;
    EXPECT_EQ(got.join(u',').toStdString(), "-2 cn i1 / camount *,-2 cn i1 /");
}

// The hint of a view's column: the tables its definition reads and the columns its expression
// reads, one reading of the select list for every form an item takes.
TEST(TsqlTranslate, ViewColumnHints)
{
    const QString view = QStringLiteral("create view v as select distinct top 5 l.fid, sum(amount) as total, n * 2 twice, "
                                        "x = abs(amount), upper(code) as u from lines l");
    const QString derived = QStringLiteral("select d.t, d.a as b from (select sum(amount) as t, amount a from lines) d");
    struct HintCase {
        const QString& text;
        const char* column;
        const char* hint;
    };
    const HintCase cases[] = {
        {view, "fid", "lines l|l.fid"},   {view, "total", "lines l|amount"}, {view, "twice", "lines l|n"},
        {view, "x", "lines l|amount"},    {view, "u", "lines l|~"},          {view, "nope", ""},
        {derived, "t", "lines|amount"},   {derived, "b", "lines|amount"},
    };
    for (const HintCase& c : cases)
        EXPECT_EQ(ShownColumnHint(c.text, QString::fromUtf8(c.column)).toStdString(), c.hint) << c.column << " of " << c.text.toStdString();
}
