// Statement shapes the program composes, run on a small account set and checked by their rows.
#include "engine_support.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/Probes.h"

class EngineStatements : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;   // no engine to work on
        QStringList ddl = MiniSchema();
        ddl << QStringLiteral("CREATE TABLE [dbo].[mtrlist] ([FID] [int] NOT NULL PRIMARY KEY, [bID] [int] NOT NULL, "
                              "[code] [varchar] (50) NOT NULL, [mname] [varchar] (50) NOT NULL, [mtype] [varchar] (50) NULL)")
            << QStringLiteral("CREATE TABLE [dbo].[mpplist] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [mid] [int] NOT NULL, "
                              "[pprice] [numeric](18, 4) NULL)")
            << QStringLiteral("CREATE TABLE [dbo].[currencyset] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, "
                              "[cryname] [varchar] (20) NOT NULL)")
            << QStringLiteral("CREATE TABLE [dbo].[mrplist] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [mid] [int] NOT NULL, "
                              "[qty] [numeric](18, 4) NULL, [cid] [int] NULL, [bdate] [datetime] NULL)")
            << QStringLiteral("CREATE VIEW dbo.vmrp AS SELECT dbo.mrplist.fid, dbo.mrplist.qty, dbo.currencyset.cryname AS currency, "
                              "dbo.mtrlist.mname FROM dbo.mrplist LEFT OUTER JOIN dbo.currencyset ON dbo.mrplist.cid = dbo.currencyset.fid "
                              "INNER JOIN dbo.mtrlist ON dbo.mrplist.mid = dbo.mtrlist.FID");
        CreateDatabase(QStringLiteral("acc"), ddl);
        for (int i = 1; i <= 5; ++i)
            Run(QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype) values ('%1','2','000002','m%1','t')").arg(i));
        Run(QStringLiteral("insert into mpplist (mid,pprice) values ('2','1.5')"));
        Run(QStringLiteral("insert into currencyset (cryname) values ('人民币')"));
        Run(QStringLiteral("insert into mrplist (mid, qty, cid, bdate) values (1, '2', 1, '2024-01-05')"));
        Run(QStringLiteral("insert into mrplist (mid, qty, cid, bdate) values (2, '3', 9, '2024-01-06')"));   // currency row missing
        Run(QStringLiteral("insert into mrplist (mid, qty, cid, bdate) values (99, '4', 1, '2024-01-07')"));  // material row missing
    }
};

TEST_F(EngineStatements, ComposedShapes)
{
    struct Case { const char* sql; QStringList rows; bool embeddedOnly = false; };
    const Case cases[] = {
        // paged reading: the last key as a quoted literal, then the caller's condition
        {"select * from mtrlist where fid>'2' and 1=1 order by fid", {"3|2|000002|m3|t", "4|2|000002|m4|t", "5|2|000002|m5|t"}},
        // materials without a planned price
        {"select fid from mtrlist where 1=1 and not(fid in (select mid  from mpplist )) order by fid", {"1", "3", "4", "5"}},
        // a summary over a derived table
        {"select b.mname,a.qty,a.mid from (select mid,sum(qty) as qty from mrplist where 1=1 group by mid) a,mtrlist b where a.mid=b.fid order by a.mid",
         {"m1|2|1", "m2|3|2"}},
        // views: a line whose currency is missing shows, one whose material is missing does not
        {"select fid, currency, mname from vmrp order by fid", {"1|人民币|m1", "2|NULL|m2"}},
        // owner-qualified columns, top, glued keywords
        {"select  top 1  dbo.mrplist.fid  from dbo.mrplist where dbo.mrplist.qty>1.5and mid<>'1' order by fid desc", {"3"}},
        {"select count(*) from mrplist where bdate>='2024/1/6' and bdate<='2024-01-07'", {"2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(QString::fromUtf8(c.sql)), c.rows) << c.sql;

    // writes: delete without from, the pool statements, quoted numbers
    Run(QStringLiteral("Delete mtrlist where fid='5'"));
    Run(QStringLiteral("update mrplist set qty=qty-'0.5' where fid=1"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from mtrlist")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(Rows(QStringLiteral("select qty from mrplist where fid=1")), QStringList{QStringLiteral("1.5")});
    Run(QStringLiteral("delete mtrlist where code like '000002%'"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from mtrlist")), QStringList{QStringLiteral("0")});
}

// A query for a few rows (a page of a list) gives the first rows of the whole query, in its
// order, whatever the shape of the statement; a statement that writes is not cut short.
TEST_F(EngineStatements, AQueryForAFewRowsGivesTheFirstRowsOfTheWholeQuery)
{
    for (int i = 6; i <= 30; ++i)
        Run(QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype) values ('%1','%2','%3','m%1','t')")
                .arg(i).arg(i % 4).arg(1000 - i, 6, 10, QLatin1Char('0')));
    const char* const shapes[] = {
        "select * from mtrlist where fid>'3' and 1=1 order by fid",
        "select * from mtrlist where fid>'3' and (bid=1 or bid=2) order by fid",
        "select fid, code from mtrlist order by code, fid",
        "select fid from mtrlist order by bid desc, fid",
        "select  top 5  fid from mtrlist order by fid desc",
        "select fid, currency, mname from vmrp order by fid",
        "select bid, count(*) from mtrlist group by bid order by bid",
        "select a.fid from (select fid from mtrlist where bid=2) a order by a.fid",
        "select fid from mtrlist where bid=1 union select mid from mrplist order by fid",
        "select fid, (select max(pprice) from mpplist) as p from mtrlist where mname like 'm1%' order by fid",
        "select fid from mtrlist where code='limit' order by fid",
    };
    for (const char* shape : shapes) {
        const QString sql = QString::fromUtf8(shape);
        const QStringList all = Rows(sql);
        for (int n : {1, 3, 21})
            EXPECT_EQ(Rows(sql, n), all.mid(0, n)) << shape << " at most " << n;
    }
    EXPECT_EQ(Run(QStringLiteral("update mtrlist set mtype='u' where fid>10"), 3).rowsAffected, 20);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from mtrlist where mtype='u'")), QStringList{QStringLiteral("20")});
}

// A literal the engine matches by its text (a GROUP BY against the select list, a compound
// ORDER BY against the columns) gives the rows of the statement as written: lifting leaves such
// literals alone, and a shape the engine refuses runs as written and is not tried again.
TEST_F(EngineStatements, ALiteralMatchedByItsTextGivesTheRowsOfTheTextAsWritten)
{
    for (int mid = 1; mid <= 5; ++mid)
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, %2, %3)").arg(mid).arg(mid - 3).arg(10 * mid));
    struct Case { const char* sql; QStringList rows; bool embeddedOnly = false; };
    const Case cases[] = {
        {"select case when qty > 0 then 1 else 0 end as k, count(*) as n from msrglist "
         "group by case when qty > 0 then 1 else 0 end order by k",
         {QStringLiteral("0|3"), QStringLiteral("1|2")}},
        // "00" and "0" are one number to the engine and two texts: the shape lifts the one
        // and keeps the other, which the server refuses.
        {"select case when qty > 00 then 1 else 0 end as k, count(*) as n from msrglist "
         "group by case when qty > 0 then 1 else 0 end order by k",
         {QStringLiteral("0|3"), QStringLiteral("1|2")}},
        // (the server orders a compound SELECT by its columns' names only)
        {"select qty*02 as v from msrglist where mid < 3 union all select cost from msrglist where mid = 5 order by qty*2",
         {QStringLiteral("-4"), QStringLiteral("-2"), QStringLiteral("50")}, true},
    };
    const auto texts = [](const DbResult& r) {
        QStringList out;
        for (const DbRow& row : r.rows) {
            QStringList cells;
            for (const Variant& v : row) cells << v.ToString();
            out << cells.join(u'|');
        }
        return out;
    };
    auto* exchanges = dynamic_cast<DbExchanges*>(engine.get());
    auto* embedded = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get());
    for (const Case& c : cases) {
        if (c.embeddedOnly && !embedded) continue;
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(c.sql);
        for (int run = 0; run < 2; ++run) {
            const quint64 prepares = embedded ? sqlitedb::testfs::EngineProbe::Prepares(*embedded) : 0;
            EXPECT_EQ(Rows(sql), c.rows);
            // The second run prepares nothing: the statement's shape or its text is kept.
            if (embedded && run == 1) { EXPECT_EQ(sqlitedb::testfs::EngineProbe::Prepares(*embedded), prepares); }
            if (exchanges) {   // the server's reads as their shapes
                QList<DbResult> results;
                exchanges->ExecuteEach(QStringList{sql}, results);
                ASSERT_EQ(results.size(), 1);
                EXPECT_EQ(texts(results[0]), c.rows);
            }
        }
    }
    // The same inside a transaction: the refused shape's failure is undone and the statement
    // runs as written.
    if (exchanges) {
        engine->BeginTransaction();
        Run(QStringLiteral("update msrglist set cost = 1 where mid = 1"));
        QList<DbResult> results;
        exchanges->ExecuteEach(QStringList{QStringLiteral("select case when qty > 00 then 1 else 0 end as kk, count(*) as n from msrglist "
                                               "group by case when qty > 0 then 1 else 0 end order by kk")},
                               results);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(texts(results[0]), cases[1].rows);
        engine->CommitTransaction();
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist where cost = 1")).AsIntRaw(), 1);
    }
}
