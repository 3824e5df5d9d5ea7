// The server engine against the private server that scripts/test.sh starts (its address in
// DPX_PG_ADDRESS). Each test works under its own database prefix and drops what it made.
#include <QRegularExpression>
#include "pg_engine_test.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/postgres/PgEngine.h"
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <libpq-fe.h>
#include <thread>

TEST_F(PgEngineTest, ValuesBehaveAsTheProgramExpects)
{
    CreateAccountSet(QStringLiteral("acc"));
    // exact numerics
    for (int mid = 1; mid <= 3; ++mid)
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0.1, '1.23456')").arg(mid));
    EXPECT_EQ(Scalar(QStringLiteral("select sum(qty) as qty from msrglist")).AsDoubleRaw(), 0.3);
    const DbResult r = Run(QStringLiteral("select qty, cost from msrglist where mid=1"));
    ASSERT_EQ(r.columns.size(), 2);
    EXPECT_EQ(r.columns[0].type, DbColumnType::Bcd);
    EXPECT_EQ(r.rows[0][1].AsCurrencyRaw(), Currency::FromRaw(12346));
    Run(QStringLiteral("update msrglist set qty=qty+0.2 where mid=1"));
    Run(QStringLiteral("update msrglist set qty=qty-'0.3' where mid=1"));
    EXPECT_EQ(Rows(QStringLiteral("select mid from msrglist where qty<>0 order by mid")),
              (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    Run(QStringLiteral("update msrglist set qty=-12345678901234.5678,cost=-0.0001 where mid=3"));
    const DbResult edges = Run(QStringLiteral("select qty, cost from msrglist where mid=3"));
    EXPECT_EQ(edges.rows[0][0].AsCurrencyRaw(), Currency::FromRaw(-123456789012345678));
    EXPECT_EQ(edges.rows[0][1].AsCurrencyRaw(), Currency::FromRaw(-1));
    // text ignores case; counters read with(Xlock)
    EXPECT_EQ(Scalar(QStringLiteral("select id from IDlist  with(Xlock) where IDname='pid'")).AsIntRaw(), 0);
    Run(QStringLiteral("update [dbo].[idlist] set id=1 where idname='pid'"));
    EXPECT_EQ(Scalar(QStringLiteral("select ID from IDLIST where IDNAME='PID'")).AsIntRaw(), 1);
    Run(QStringLiteral("insert into emylist (emyname) values ('Wang')"));
    EXPECT_THROW(Run(QStringLiteral("insert into emylist (emyname) values ('WANG')")), EOleException);
    EXPECT_EQ(Rows(QStringLiteral("select emyname from emylist where emyname like 'wa%'")), QStringList{QStringLiteral("Wang")});
    // bit columns take 1/0; quoted numbers; dates
    Run(QStringLiteral("insert into ibmaster (fid, pid, bdate, brecorded) values ('17', 2, '2024/1/5', 1)"));
    Run(QStringLiteral("insert into ibmaster (fid, pid, bdate, brecorded) values (9, 2, '2024-01-31 10:00', 0)"));
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where brecorded=1 and fid>'9'")), QStringList{QStringLiteral("17")});
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate<='2024-01-31' order by fid")), QStringList{QStringLiteral("17")});
    const DbResult d = Run(QStringLiteral("select bdate, brecorded, breverse from ibmaster where fid=9"));
    EXPECT_EQ(d.columns[0].type, DbColumnType::DateTime);
    EXPECT_EQ(d.columns[1].type, DbColumnType::Boolean);
    EXPECT_DOUBLE_EQ(d.rows[0][0].AsDateRaw().Value, EncodeDate(2024, 1, 31).Value + 10.0 / 24.0);
    EXPECT_EQ(d.rows[0][2].AsBoolRaw(), false);   // default 0
    EXPECT_EQ(Scalar(QStringLiteral("select datediff(day,a.bdate,'2024-01-05')+1 from ibmaster a where fid=17")).AsIntRaw(), 1);
    // keys are never reused; top n; delete without from
    Run(QStringLiteral("insert into emylist (emyname) values ('b')"));
    Run(QStringLiteral("delete emylist where emyname='b'"));
    Run(QStringLiteral("insert into emylist (emyname) values ('c')"));
    EXPECT_EQ(Scalar(QStringLiteral("select top 1 fid from emylist order by fid desc")).AsIntRaw(), 4);
}

// A query for a page of rows brings that page over from the server, not every row after it.
TEST_F(PgEngineTest, AQueryForAFewRowsReceivesThoseOnly)
{
    CreateAccountSet(QStringLiteral("acc"));
    engine->BeginTransaction();
    for (int mid = 1; mid <= 2000; ++mid)
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 1.5, 12.25)").arg(mid));
    engine->CommitTransaction();
    auto& pg = dynamic_cast<pgdb::PgEngine&>(*engine);
    const QString sql = QStringLiteral("select mid, qty, cost from msrglist where mid>'100' order by mid");
    qint64 before = pg.BytesReceived();
    const DbResult all = Run(sql);
    const qint64 allBytes = pg.BytesReceived() - before;
    ASSERT_EQ(all.rows.size(), 1900);
    before = pg.BytesReceived();
    const DbResult page = Run(sql, 21);
    const qint64 pageBytes = pg.BytesReceived() - before;
    ASSERT_EQ(page.rows.size(), 21);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(page.rows[i][0].AsIntRaw(), all.rows[i][0].AsIntRaw());
    // Every row of this result has about the same width: the page's bytes are its 21 rows'.
    EXPECT_GT(pageBytes, 0);
    EXPECT_LE(pageBytes, allBytes * 21 / 1900 + 21);
}

TEST_F(PgEngineTest, FailingStatementInTransactionFailsAlone)
{
    CreateAccountSet(QStringLiteral("acc"));
    engine->BeginTransaction();
    Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 1)"));
    EXPECT_THROW(Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 2)")), EOleException);
    EXPECT_THROW(Run(QStringLiteral("insert into nosuchtable values (1)")), EOleException);
    Run(QStringLiteral("insert into msrglist (mid, qty) values (2, 2)"));
    EXPECT_THROW(Run(QStringLiteral("Use Master")), EOleException);
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty from msrglist order by mid")),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2")}));
    engine->BeginTransaction();
    Run(QStringLiteral("delete msrglist where mid=1"));
    engine->RollbackTransaction();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).AsIntRaw(), 2);
}

// Held writes go as shapes prepared once per session: writes of one text with values of other
// types, each value as its literal would be, and a failing one named while the others held with
// it are undone.
TEST_F(PgEngineTest, HeldWritesOfOneTextKeepTheirValues)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 0, 0)"));
    Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (2, 0, 0)"));
    auto& held = dynamic_cast<DbExchanges&>(*engine);
    const struct {
        const char* write;
        const char* rows;   // mid|qty|cost after the transaction
    } cases[] = {
        {"update msrglist set qty=1,cost=-2 where mid=1", "1|1|-2"},
        {"update msrglist set qty=1.25,cost=0.00005 where mid=1", "1|1.25|0.0001"},
        {"update msrglist set qty='3.5',cost=3000000000 where mid=1", "1|3.5|3000000000"},
        {" \t UPDATE msrglist set qty=7,cost=1e2 where mid='1'", "1|7|100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        engine->BeginTransaction();
        held.ExecuteHeld(QStringLiteral("update msrglist set qty=qty+1 where mid=2"));
        const qint64 sent = held.Exchanges();
        held.ExecuteHeld(QString::fromUtf8(c.write));
        EXPECT_EQ(held.Exchanges(), sent);   // held, not sent
        engine->CommitTransaction();
        EXPECT_EQ(Rows(QStringLiteral("select mid, qty, cost from msrglist where mid=1")), QStringList{QString::fromLatin1(c.rows)});
    }
    EXPECT_EQ(Rows(QStringLiteral("select qty from msrglist where mid=2")), QStringList{QStringLiteral("4")});
    // A failing write: it and those held with it are undone, the transaction goes on.
    engine->BeginTransaction();
    held.ExecuteHeld(QStringLiteral("update msrglist set qty=5 where mid=2"));
    held.ExecuteHeld(QStringLiteral("update msrglist set qty='x' where mid=1"));
    held.ExecuteHeld(QStringLiteral("update msrglist set qty=6 where mid=1"));
    EXPECT_THROW(held.SendHeld(), EOleException);
    EXPECT_EQ(held.HeldFailure(), QStringLiteral("update msrglist set qty='x' where mid=1"));
    held.ExecuteHeld(QStringLiteral("update msrglist set cost=9 where mid=2"));
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty, cost from msrglist order by mid")),
              (QStringList{QStringLiteral("1|7|100"), QStringLiteral("2|4|9")}));
}

// A shape the server refused to prepare is tried again once the tables may take it: after a
// change of the schema and in another database.
TEST_F(PgEngineTest, RefusedStatementsAreTriedAgainAfterDdlAndDatabaseSwitch)
{
    CreateAccountSet(QStringLiteral("acc"));
    auto& held = dynamic_cast<DbExchanges&>(*engine);
    const auto& pg = dynamic_cast<const pgdb::PgEngine&>(*engine);
    const auto refusedThen = [&](const char* table, const std::function<void()>& change) {
        SCOPED_TRACE(table);
        engine->BeginTransaction();
        held.ExecuteHeldBound(QStringLiteral("update %1 set a=? where b=?").arg(QLatin1String(table)), {Variant(1), Variant(1)});
        EXPECT_ANY_THROW(held.SendHeld());
        engine->RollbackTransaction();
        change();
        const qint64 before = pg.PreparedStatements();
        engine->BeginTransaction();
        held.ExecuteHeldBound(QStringLiteral("update %1 set a=? where b=?").arg(QLatin1String(table)), {Variant(2), Variant(2)});
        held.SendHeld();
        engine->CommitTransaction();
        EXPECT_EQ(pg.PreparedStatements(), before + 1);   // prepared, not sent as written
    };
    refusedThen("later", [&] { Run(QStringLiteral("create table later (a int, b int)")); });
    Run(QStringLiteral("create database other"));
    Run(QStringLiteral("create table elsewhere (a int, b int)"));
    Run(QStringLiteral("Use other"));
    refusedThen("elsewhere", [&] { Run(QStringLiteral("Use acc")); });
}

// Held writes of one shape go as one statement per group: the rows come out as written one by
// one (keys in order, a later write of the table after the group), and a row that fails is
// named with its own error while everything held with it is undone, before a read or at the
// commit.
TEST_F(PgEngineTest, HeldWritesInGroupsActAsWrittenOneByOne)
{
    CreateAccountSet(QStringLiteral("acc"));
    for (int m = 1; m <= 4; ++m) Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0, 0)").arg(m));
    const QStringList names = Rows(QStringLiteral("select fid, IDname from IDlist order by fid"));
    auto& held = dynamic_cast<DbExchanges&>(*engine);
    engine->BeginTransaction();
    for (int i = 1; i <= 4; ++i) {
        held.ExecuteHeld(QStringLiteral("insert into IDlist (IDname) values ('n%1')").arg(i));
        held.ExecuteHeld(QStringLiteral("update msrglist set qty=%1.5,cost=%1 where mid=%1").arg(i));
    }
    held.ExecuteHeld(QStringLiteral("update msrglist set qty=qty+1 where mid=4"));
    engine->CommitTransaction();
    const QStringList inserted = Rows(QStringLiteral("select fid, IDname from IDlist order by fid")).mid(names.size());
    ASSERT_EQ(inserted.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(inserted[i].endsWith(QStringLiteral("|n%1").arg(i + 1))) << inserted[i].toStdString();
        if (i > 0) {
            EXPECT_LT(inserted[i - 1].section(u'|', 0, 0).toInt(), inserted[i].section(u'|', 0, 0).toInt());
        }
    }
    const QStringList stock{QStringLiteral("1|1.5|1"), QStringLiteral("2|2.5|2"), QStringLiteral("3|3.5|3"),
                            QStringLiteral("4|5.5|4")};
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty, cost from msrglist order by mid")), stock);
    // Texts into the columns' own types, numbers of several types into an integer column: as
    // the same writes one by one (rows 1-3 in a group, 11-13 alone).
    for (int fid : {1, 2, 3, 11, 12, 13}) Run(QStringLiteral("insert into ibmaster (fid) values (%1)").arg(fid));
    const auto update = [](int fid, int i) {
        return QStringLiteral("update ibmaster set billnum='b''%1',bdate='2024-03-0%1 10:00:00.12345',pid=%2 where fid=%3")
            .arg(i).arg(i == 2 ? QStringLiteral("2.5") : QString::number(i)).arg(fid);
    };
    engine->BeginTransaction();
    for (int i = 1; i <= 3; ++i) held.ExecuteHeld(update(i, i));
    engine->CommitTransaction();
    for (int i = 1; i <= 3; ++i) Run(update(10 + i, i));
    const QString bills = QStringLiteral("select billnum, bdate, pid from ibmaster where fid %1 order by fid");
    EXPECT_EQ(Rows(bills.arg(QStringLiteral("< 10"))), Rows(bills.arg(QStringLiteral("> 10"))));
    const QString tooLong = QStringLiteral("insert into IDlist (IDname) values ('%1')").arg(QString(51, u'x'));
    for (const bool atCommit : {false, true}) {
        SCOPED_TRACE(atCommit ? "at the commit" : "before a read");
        engine->BeginTransaction();
        held.ExecuteHeld(QStringLiteral("insert into IDlist (IDname) values ('n5')"));
        held.ExecuteHeld(QStringLiteral("update msrglist set qty=9,cost=9 where mid=1"));
        held.ExecuteHeld(tooLong);
        held.ExecuteHeld(QStringLiteral("update msrglist set qty=9,cost=9 where mid=2"));
        held.ExecuteHeld(QStringLiteral("insert into IDlist (IDname) values ('n7')"));
        try {
            if (atCommit) engine->CommitTransaction();
            else held.SendHeld();
            ADD_FAILURE() << "the over-long name was written";
        } catch (const EOleException& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("所填的文字太长"))) << e.Message().toStdString();
        }
        EXPECT_EQ(held.HeldFailure(), tooLong);
        if (!atCommit) engine->CommitTransaction();
        EXPECT_EQ(Rows(QStringLiteral("select fid, IDname from IDlist order by fid")).mid(names.size()), inserted);
        EXPECT_EQ(Rows(QStringLiteral("select mid, qty, cost from msrglist order by mid")), stock);
    }
}

// Held writes in groups give what the same writes give sent one by one: the same rows, or the
// same refusal (of the first write that fails alone, with its own error, everything held undone).
TEST_F(PgEngineTest, HeldWritesInGroupsEqualTheWritesOneByOne)
{
    CreateAccountSet(QStringLiteral("acc"));
    for (int k = 1; k <= 3; ++k) {
        Run(QStringLiteral("insert into ebmaster (fid, dptcode) values (%1, 'd%1')").arg(k));
        Run(QStringLiteral("insert into ibmaster (fid, pid, bdate) values (%1, %1, '2024-01-0%1')").arg(k));
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0, 0)").arg(k));
    }
    const QString tooLong(51, u'x');   // dptcode is nchar(50)
    const struct {
        const char* name;
        QStringList writes;
    } cases[] = {
        {"a text too long for a fixed-width column: refused, not cut",
         {QStringLiteral("update ebmaster set dptcode='a' where fid=1"),
          QStringLiteral("update ebmaster set dptcode='%1' where fid=2").arg(tooLong),
          QStringLiteral("update ebmaster set dptcode='c' where fid=3")}},
        {"an update that matches no row: refused when its text does not fit the column",
         {QStringLiteral("update ebmaster set dptcode='a' where fid=1"),
          QStringLiteral("update ebmaster set dptcode='%1' where fid=99").arg(tooLong)}},
        {"an update that matches no row: refused when its number does not fit the column",
         {QStringLiteral("update ibmaster set pid=7 where fid=1"), QStringLiteral("update ibmaster set pid=3000000000 where fid=99")}},
        {"an update that matches no row with values that fit: the others written",
         {QStringLiteral("update msrglist set qty=1.5,cost=2 where mid=1"), QStringLiteral("update msrglist set qty=2.5,cost=3 where mid=99"),
          QStringLiteral("update msrglist set qty=3.5,cost=4 where mid=3")}},
        {"empty dates: 1900-01-01, in a group of updates, of inserts, alone and in a condition",
         {QStringLiteral("update ibmaster set bdate='' where fid=1"), QStringLiteral("update ibmaster set bdate='' where fid=2"),
          QStringLiteral("insert into ibmaster (fid, bdate) values (7, '')"),
          QStringLiteral("insert into ibmaster (fid, bdate) values (8, '2024-02-01')"),
          QStringLiteral("update ibmaster set pid=9, billnum='' where bdate=''")}},
    };
    // The tables' rows, one a line.
    const auto rows = [this] {
        return (Rows(QStringLiteral("select fid, dptcode from ebmaster order by fid"))
                + Rows(QStringLiteral("select fid, pid, billnum, bdate from ibmaster order by fid"))
                + Rows(QStringLiteral("select mid, qty, cost from msrglist order by mid")))
            .join(u'\n')
            .toStdString();
    };
    const std::string start = rows();
    auto& held = dynamic_cast<DbExchanges&>(*engine);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One by one: up to the first that fails.
        std::string refusal, refused;
        engine->BeginTransaction();
        for (const QString& w : c.writes) {
            try {
                Run(w);
            } catch (const EOleException& e) {
                refusal = e.Message().toStdString();
                refused = w.toStdString();
                break;
            }
        }
        const std::string oneByOne = refused.empty() ? rows() : start;
        engine->RollbackTransaction();
        // Held, in groups.
        std::string heldRefusal;
        engine->BeginTransaction();
        for (const QString& w : c.writes) held.ExecuteHeld(w);
        try {
            held.SendHeld();
        } catch (const EOleException& e) {
            heldRefusal = e.Message().toStdString();
        }
        EXPECT_EQ(rows(), oneByOne);
        EXPECT_EQ(heldRefusal, refusal);
        EXPECT_EQ(held.HeldFailure().toStdString(), refused);
        engine->RollbackTransaction();
    }
    EXPECT_EQ(rows(), start);
}

// A bill of 10,000 lines whose writes, held, go again one by one (one line's stock row is
// missing, so its group of updates fails): 20,000 statements in one pipeline, every line posted.
TEST_F(PgEngineTest, ALargeBillPostsThroughTheWritesOneByOne)
{
    CreateAccountSet(QStringLiteral("acc"));
    constexpr int kLines = 10000;
    auto& held = dynamic_cast<DbExchanges&>(*engine);
    engine->BeginTransaction();
    for (int m = 1; m < kLines; ++m) held.ExecuteHeld(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0, 0)").arg(m));
    engine->CommitTransaction();
    engine->BeginTransaction();
    for (int line = 1; line <= kLines; ++line) {
        held.ExecuteHeldBound(QStringLiteral("insert into IDlist (IDname, ID) values (?, ?)"),
                              {Variant(QStringLiteral("line %1 of the bill").arg(line)), Variant(line)});
        held.ExecuteHeldBound(QStringLiteral("update msrglist set qty=?,cost=? where mid=?"),
                              {Variant(line + 0.5), Variant(line), Variant(line)});
    }
    const qint64 before = held.Exchanges();
    engine->CommitTransaction();
    // the groups; back to their savepoint; the writes one by one with the commit
    EXPECT_EQ(held.Exchanges() - before, 3);
    EXPECT_TRUE(held.HeldFailure().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IDlist where ID > 0 and IDname like 'line %'")).AsIntRaw(), kLines);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist where qty = mid + 0.5 and cost = mid")).AsIntRaw(), kLines - 1);
    EXPECT_EQ(Rows(QStringLiteral("select IDname from IDlist where ID = %1").arg(kLines)),
              QStringList{QStringLiteral("line %1 of the bill").arg(kLines)});
}

TEST_F(PgEngineTest, RegistryBackupRestoreOfflineDrop)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 11-1', '2024/1/5')"));
    Run(QStringLiteral("Use Master"));
    if (Rows(QStringLiteral("select * from dbo.sysobjects where id = object_id(N'[dbo].[materialdblist]')")).isEmpty())
        Run(QStringLiteral("CREATE TABLE [dbo].[materialdblist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,"
                           "[accname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NOT NULL ,"
                           "[dbname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ) ON [PRIMARY]"));
    EXPECT_EQ(Rows(QStringLiteral("select name from dbo.sysobjects where id = object_id(N'[dbo].[materialdblist]')")),
              QStringList{QStringLiteral("materialdblist")});
    Run(QStringLiteral(" insert into Master..materialdblist(accname,dbname) values('公司','acc')"));
    Run(QStringLiteral("Use acc"));
    EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("acc"));
    EXPECT_EQ(Rows(QStringLiteral("select accname from master..materialdblist where dbname='acc'")), QStringList{QStringLiteral("公司")});

    // backup, change, restore over it, restore as a new account set
    QTemporaryDir dir;
    const QString bak = dir.path() + QStringLiteral("\\acc.bak");
    Run(QStringLiteral("Use Master BACKUP DATABASE acc TO DISK = '%1' WITH INIT").arg(bak));
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("update ibmaster set billnum='x'"));
    Run(QStringLiteral("Use Master  RESTORE DATABASE acc FROM DISK = '%1' WITH REPLACE").arg(bak));
    Run(QStringLiteral("RESTORE DATABASE acc2 FROM DISK = '%1' WITH MOVE 'a_Data' TO '/x/acc2_data.mdf', MOVE 'a_Log' TO '/x/acc2_log.ldf'").arg(bak));
    for (const char* db : {"acc", "acc2"}) {
        Run(QStringLiteral("Use ") + QLatin1String(db));
        EXPECT_EQ(Rows(QStringLiteral("select billnum from ibmaster")), QStringList{QStringLiteral("入库 11-1")}) << db;
        Run(QStringLiteral("insert into emylist (emyname) values ('after restore')"));   // bit defaults and keys still work
        EXPECT_EQ(Scalar(QStringLiteral("select visibled from emylist where emyname='AFTER RESTORE'")).AsBoolRaw(), true);
        // The planner has the restored rows counted before the first statement runs.
        DbResult counted;
        dynamic_cast<pgdb::PgEngine&>(*engine).ExecuteNative(
            QStringLiteral("select count(*) from pg_stats where tablename = 'ibmaster' and schemaname = current_schema()"), counted);
        ASSERT_EQ(counted.rows.size(), 1) << db;
        EXPECT_GT(counted.rows[0][0].ToInt(), 0) << db;
    }
    EXPECT_THROW(Run(QStringLiteral("Use Master RESTORE DATABASE acc3 FROM DISK = '%1'").arg(dir.path() + QStringLiteral("/none.bak"))),
                 EOleException);

    // offline: another client is put out and cannot come back until online again
    Run(QStringLiteral("Use Master"));
    std::unique_ptr<DbEngine> other = Open();
    DbResult r;
    other->Execute(QStringLiteral("Use acc"), r);
    Run(QStringLiteral("ALTER DATABASE acc SET OFFLINE WITH ROLLBACK IMMEDIATE"));
    EXPECT_THROW(other->Execute(QStringLiteral("select count(*) from ibmaster"), r), EOleException);
    EXPECT_THROW(Run(QStringLiteral("Use acc")), EOleException);
    Run(QStringLiteral("ALTER DATABASE acc SET ONLINE"));
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("Use Master"));

    QStringList names;
    for (const DbDatabaseInfo& i : engine->Databases()) names << i.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("master"), QStringLiteral("acc"), QStringLiteral("acc2")}));
    Run(QStringLiteral("drop database acc2"));
    EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("acc2")));
    EXPECT_THROW(Run(QStringLiteral("drop database acc2")), EOleException);
}

// Several clients, each with its own server session, take keys from the same counter at once.
TEST_F(PgEngineTest, ConcurrentClientsTakeDistinctKeys)
{
    CreateAccountSet(QStringLiteral("acc"));
    constexpr int kClients = 4, kKeys = 25;
    std::vector<std::vector<qint64>> taken(kClients);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            try {
                std::unique_ptr<DbEngine> e = Open();
                DbResult r;
                e->Execute(QStringLiteral("Use acc"), r);
                for (int k = 0; k < kKeys; ++k) {
                    e->BeginTransaction();
                    e->Execute(QStringLiteral("select ID from IDlist with(Xlock) where IDname='PID'"), r);
                    const qint64 id = r.rows.at(0).at(0).AsIntRaw() + 1;
                    e->Execute(QStringLiteral("update IDlist set ID=%1 where IDname='PID'").arg(id), r);
                    e->CommitTransaction();
                    taken[c].push_back(id);
                }
            } catch (...) {
                ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    QSet<qint64> all;
    for (const auto& v : taken)
        for (qint64 id : v) all.insert(id);
    EXPECT_EQ(all.size(), kClients * kKeys);
    EXPECT_EQ(Scalar(QStringLiteral("select ID from IDlist where IDname='pid'")).AsIntRaw(), kClients * kKeys);
}

TEST_F(PgEngineTest, ConnectionStringChoosesTheServer)
{
    TADOConnection c;
    c.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=%1;Password=;"
                                         "Initial Catalog=master;Data Source=%2")
                              .arg(pgdb::ParseAddress(pgtest::ServerAddress()).user, Address()));
    c.Open();
    EXPECT_EQ(c.Engine().CurrentDatabase(), QStringLiteral("master"));
    c.Close();
    TADOConnection bad;
    bad.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=nosuchlogin;Password=x;Data Source=%1").arg(Address()));
    EXPECT_THROW(bad.Open(), EOleException);
}

// A session that ends in the middle of a transaction leaves nothing half-written, says so, and
// the client goes on once the transaction is ended.
TEST_F(PgEngineTest, ConnectionLostInTheMiddleOfATransaction)
{
    CreateAccountSet(QStringLiteral("acc"));
    engine->BeginTransaction();
    Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 1)"));
    Run(QStringLiteral("update idlist set id=5 where idname='pid'"));
    {
        std::unique_ptr<DbEngine> admin = Open();
        DbResult r;
        admin->Execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1acc'")
                           .arg(m_prefix), r);
    }
    try {
        Run(QStringLiteral("insert into msrglist (mid, qty) values (2, 1)"));
        ADD_FAILURE() << "a statement on a lost session succeeded";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), EngineConditionText(EngineCondition::ConnectionLost));
    }
    EXPECT_THROW(engine->CommitTransaction(), EOleException);   // never reported as done
    EXPECT_FALSE(engine->InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).AsIntRaw(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select id from idlist where idname='pid'")).AsIntRaw(), 0);
}

// A session ended while the client reads a cursor's last rows (its transaction's end still to
// be answered): the client finds it gone only as it ends that transaction, between two
// statements. The next statement meets the lost session and says so, as one that found it
// itself does; the one after runs on a new session.
TEST_F(PgEngineTest, ASessionFoundGoneBetweenStatementsIsTheNextStatementsLoss)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 1)"));
    Run(QStringLiteral("insert into msrglist (mid, qty) values (2, 1)"));
    Run(QStringLiteral("insert into msrglist (mid, qty) values (3, 1)"));
    const QString text = QStringLiteral("select mid from msrglist order by mid");
    {
        // Read once whole, so that the session knows the table's columns: the next cursor
        // leaves its read-ahead in flight.
        DbResult all;
        engine->OpenCursor(text, 1)->Fetch(-1, all);
        ASSERT_EQ(all.RowCount(), 3);
    }
    auto cursor = engine->OpenCursor(text, 1);
    {
        // Once the server has sent the first rows and the read-ahead, the session is ended.
        std::unique_ptr<DbEngine> admin = Open();
        const QString idle = QStringLiteral("select count(*) from pg_stat_activity where datname = '%1acc' "
                                            "and state = 'idle in transaction'").arg(m_prefix);
        for (int look = 0;; ++look) {
            ASSERT_LT(look, 100000) << "the cursor's session never waited for the client";
            DbResult r;
            admin->Execute(idle, r);
            if (r.rows.value(0).value(0).AsIntRaw() > 0) break;
        }
        DbResult r;
        admin->Execute(QStringLiteral("select pg_terminate_backend(pid, 60000) from pg_stat_activity where datname = '%1acc'")
                           .arg(m_prefix), r);
    }
    DbResult page;
    cursor->Fetch(-1, page);
    EXPECT_EQ(page.RowCount(), 3);
    try {
        Run(QStringLiteral("select count(*) from msrglist"));
        ADD_FAILURE() << "a statement after the session was found gone ran on a session opened again without a word";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), EngineConditionText(EngineCondition::ConnectionLost));
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).AsIntRaw(), 3);
}

// A backup whose server session is ended while a table's rows stream out: the reading thread
// meets the end of the stream, the writer stops, and the backup is refused in Chinese. The
// backup made before stays as it was, no part of the new one is left, and the next backup
// succeeds. The session is ended from another connection as soon as its COPY is seen at work;
// an attempt that finished before that is a whole backup, and the cut is tried again.
TEST_F(PgEngineTest, ABackupCutOffWhileRowsStreamLeavesTheOldBackup)
{
    CreateAccountSet(QStringLiteral("acc"));
    DbResult filled;
    dynamic_cast<pgdb::PgEngine&>(*engine).ExecuteNative(
        QStringLiteral("insert into msrglist (mid, qty, cost) select g, g % 97, g * 0.25 from generate_series(1, 20000) g"), filled);
    const auto sums = [this] {
        return Scalar(QStringLiteral("select sum(qty) from msrglist")).ToString() + u' '
               + Scalar(QStringLiteral("select sum(cost) from msrglist")).ToString();
    };
    const QString written = sums();
    QTemporaryDir dir;
    const QString bak = dir.path() + QStringLiteral("/acc.bak");
    const QString backup = QStringLiteral("Use Master BACKUP DATABASE acc TO DISK = '%1' WITH INIT").arg(bak);
    Run(backup);
    QFile first(bak);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    ASSERT_FALSE(before.isEmpty());

    const QByteArray find = QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1acc' "
                                           "and state = 'active' and query ilike 'copy %%msrglist%% to stdout%%'")
                                .arg(m_prefix).toUtf8();
    bool cut = false;
    for (int attempt = 0; attempt < 10 && !cut; ++attempt) {
        std::atomic<bool> ended{false}, killed{false};
        std::thread killer([&] {
            PGconn* admin = PQconnectdb(pgtest::MaintenanceInfo().constData());
            while (!ended.load() && !killed.load() && PQstatus(admin) == CONNECTION_OK) {
                PGresult* r = PQexec(admin, find.constData());
                if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) killed.store(true);
                PQclear(r);
            }
            PQfinish(admin);
        });
        QString refusal;
        try {
            Run(backup);
        } catch (const EOleException& e) {
            refusal = e.Message();
        }
        ended.store(true);
        killer.join();
        if (!killed.load()) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        cut = true;
        // the session ends while msrglist streams, or just after its last row, while the next
        // table's rows are asked for: the refusal names the table being read
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^备份帐套时读出表 \\w+ 的行没有完成，备份已取消。")).match(refusal).hasMatch())
            << refusal.toStdString();
        QFile kept(bak);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == before) << "the backup made before was changed";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("acc.bak")});
    }
    if (!cut) GTEST_SKIP() << "every backup ended before its COPY was seen at work";
    Run(backup);
    Run(QStringLiteral("RESTORE DATABASE acc2 FROM DISK = '%1'").arg(bak));
    Run(QStringLiteral("Use acc2"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).AsIntRaw(), 20000);
    EXPECT_EQ(sums(), written);
}

// A database made before its datetime columns kept to their type's range gets the check the next
// time a program opens it: the rows it holds stay as they are, and a date past the range is
// refused from then on.
TEST_F(PgEngineTest, ADatabaseMadeBeforeTheDateChecksGetsThem)
{
    CreateAccountSet(QStringLiteral("acc"));
    auto& native = dynamic_cast<pgdb::PgEngine&>(*engine);
    DbResult r;
    native.ExecuteNative(QStringLiteral("alter table ibmaster drop constraint \"dpx_dtrange$bdate\""), r);
    native.ExecuteNative(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, 'old', '0202-03-01')"), r);
    const auto checks = [&native] {
        DbResult c;
        native.ExecuteNative(QStringLiteral("select count(*) from pg_constraint where conname = 'dpx_dtrange$bdate'"), c);
        return c.rows.value(0).value(0).ToString();
    };
    ASSERT_EQ(checks(), QStringLiteral("0"));
    std::unique_ptr<DbEngine> next = Open();
    next->Execute(QStringLiteral("Use acc"), r);
    EXPECT_EQ(checks(), QStringLiteral("1"));
    next->Execute(QStringLiteral("select billnum from ibmaster where fid = 1"), r);
    EXPECT_EQ(r.rows.value(0).value(0).ToString(), QStringLiteral("old"));
    try {
        next->Execute(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (2, 'new', '1752-12-31')"), r);
        ADD_FAILURE() << "a date before 1753 was written";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Message(), tsql::DateRangeError(false));
    }
}
