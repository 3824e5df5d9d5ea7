// Values behave as the program expects of its server: exact numerics, canonical dates,
// case-insensitive text, quoted numbers, keys never reused, statement-level failure.
#include "engine_support.h"
#include "testmain/testclock.h"

// The fixture for these tests: each test runs in a database named acc, which CreateDatabase builds
// from MiniSchema(). The tables used below (msrglist, ibmaster, idlist, ebmaster, emylist) and
// their keys, defaults and indexes come from that schema.
class EngineValues : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;   // no engine to work on
        // Runs only once EngineTest::SetUp has produced an engine, so every test starts from the
        // same schema.
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
    }
};

TEST_F(EngineValues, NumericIsExact)
{
    // Three rows, mid 1 to 3, each with qty 0.1. The cost is given as quoted text with five
    // decimals, so the column has to convert and round it.
    for (int mid = 1; mid <= 3; ++mid)
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0.1, '1.23456')").arg(mid));
    // three lines of 0.1 sum to exactly 0.3; a stored value is rounded to 4 decimals
    const Variant sum = Scalar(QStringLiteral("select sum(qty) as qty from msrglist"));
    // The sum comes back as a Double. Comparing it for exact equality with 0.3 only holds if the
    // three 0.1 values were added as decimals; adding three binary doubles of 0.1 does not give
    // exactly 0.3.
    ASSERT_EQ(sum.Type(), VarType::Double);
    EXPECT_EQ(sum.AsDoubleRaw(), 0.3);
    const DbResult r = Run(QStringLiteral("select qty, cost from msrglist where mid=1"));
    ASSERT_EQ(r.columns.size(), 2);
    // The qty column is reported as Bcd. Its raw currency value counts ten-thousandths, so 0.1 is
    // 1000.
    EXPECT_EQ(r.columns[0].type, DbColumnType::Bcd);
    EXPECT_EQ(r.rows[0][0].AsCurrencyRaw(), Currency::FromRaw(1000));
    // '1.23456' rounded to 4 decimals is 1.2346, raw 12346.
    EXPECT_EQ(r.rows[0][1].AsCurrencyRaw(), Currency::FromRaw(12346));

    // a stock that goes up and back down to zero is exactly 0 and drops out of qty<>0
    Run(QStringLiteral("update msrglist set qty=qty+0.2 where mid=1"));
    Run(QStringLiteral("update msrglist set qty=qty+0.7 where mid=1"));
    Run(QStringLiteral("update msrglist set qty=qty-1 where mid=1"));
    // 5.55e-17 rounds to 0.0000 at 4 decimals, so mid 2 is also stored as exactly 0.
    Run(QStringLiteral("update msrglist set qty=5.55111512312578E-17 where mid=2"));   // a client-side double difference
    // Only mid 3 keeps a nonzero qty (0.1).
    EXPECT_EQ(Rows(QStringLiteral("select mid from msrglist where qty<>0")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(Rows(QStringLiteral("select mid from msrglist where qty=0 order by mid")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // half away from zero, as a numeric(18,4) column stores it
    Run(QStringLiteral("update msrglist set qty=-2.00005 where mid=3"));
    // -2.00005 becomes -2.0001 (raw -20001), not -2.0000.
    EXPECT_EQ(Scalar(QStringLiteral("select qty from msrglist where mid=3")).AsCurrencyRaw(), Currency::FromRaw(-20001));
    // Text that is no number, written into the numeric column, fails the statement with
    // EOleException.
    EXPECT_THROW(Run(QStringLiteral("update msrglist set qty='abc' where mid=3")), EOleException);
}

// Example: 0.1+0.2 as a double reads back as 0.30000000000000004, which stores as 0.3000 (raw
// 3000). The double nearest 2.00005 reads back as "2.00005", which rounds up to 2.0001 (raw 20001)
// even if its binary value lies slightly below. 0.00001*0.5 is 0.000005, which stores as 0.
TEST_F(EngineValues, ComputedNumbersAreStoredAsTheirShortestText)
{
    // A real the statement computes is stored as its shortest text reads, to 4 decimals, half
    // away from zero: exact ones as they are, others rounded, the far ones refused.
    const struct {
        const char* expr;
        // Compared through Currency::FromRaw, so 37500 means 3.75.
        qint64 raw;   // the stored value in ten-thousandths
    } cases[] = {
        {"1.25*3", 37500},          {"-1.5*2.5", -37500},        {"0.1+0.2", 3000},
        {"1e6*1.0", 10000000000},   {"-0.0*1.0", 0},             {"1.2345*1.0", 12345},
        {"2.00005*1.0", 20001},     {"-2.00005*1.0", -20001},    {"0.00005*1.0", 1},
        {"123456.7*1.0", 1234567000}, {"112589990684.2624*1.0", 1125899906842624},
        {"0.00001*0.5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expr);
        // The table is emptied before each case, so the Scalar below reads the one row just
        // inserted.
        Run(QStringLiteral("delete from msrglist"));
        Run(QStringLiteral("insert into msrglist (mid, qty) values (1, %1)").arg(QLatin1String(c.expr)));
        EXPECT_EQ(Scalar(QStringLiteral("select qty from msrglist")).AsCurrencyRaw(), Currency::FromRaw(c.raw));
    }
    // 99999999999999.0*100 has 16 integer digits, more than the 14 that numeric(18,4) leaves, so
    // the insert fails.
    EXPECT_THROW(Run(QStringLiteral("insert into msrglist (mid, qty) values (2, 99999999999999.0*100)")), EOleException);
}

TEST_F(EngineValues, DatesAreCanonical)
{
    // The fids are given in this order, 1 to 6, so fid 4 holds the 10 o'clock value and fid 6 the
    // empty text.
    const char* const inputs[] = {"2024/1/5", "2024-01-31", "2024-01-31 00:00:00", "2024-01-31 10:00", "2024-2-1", ""};
    int fid = 1;
    for (const char* d : inputs)
        Run(QStringLiteral("insert into ibmaster (fid, bdate) values (%1, '%2')").arg(fid++).arg(QLatin1String(d)));
    // '2024/1/5' written into a datetime column equals '2024-01-05'
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate='2024-01-05'")), QStringList{QStringLiteral("1")});
    // A value at midnight reads back as the date alone, in yyyy-mm-dd form.
    EXPECT_EQ(Rows(QStringLiteral("select bdate from ibmaster where fid=1")), QStringList{QStringLiteral("2024-01-05")});
    // bdate <= '2024-01-31' takes midnight of the 31st, not 10 o'clock
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate>='2024/1/1' and bdate<='2024-01-31' order by fid")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // Only fid 4 (10:00 on the 31st) and fid 5 (February 1st) lie after 09:59:59, ordered by their
    // dates.
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate>'2024-01-31 09:59:59' order by bdate")),
              (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
    // an empty text is 1900-01-01, as the server reads it
    EXPECT_EQ(Rows(QStringLiteral("select bdate from ibmaster where fid=6")), QStringList{QStringLiteral("1900-01-01")});
    // the same inside a transaction, where the statement runs under its own savepoint
    engine->BeginTransaction();
    // Inside the transaction, an empty text written by insert and by update also becomes
    // 1900-01-01.
    Run(QStringLiteral("insert into ibmaster (fid, bdate) values (7, '')"));
    Run(QStringLiteral("update ibmaster set bdate='' where fid=5"));
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate='1900-01-01' order by fid")),
              (QStringList{QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    // Puts ibmaster back as it was before the transaction, so the checks below see fids 1 to 6
    // with their original dates.
    Run(QStringLiteral("delete from ibmaster where fid=7"));
    Run(QStringLiteral("update ibmaster set bdate='2024-2-1' where fid=5"));
    // the value arrives as a date-time
    const DbResult r = Run(QStringLiteral("select bdate from ibmaster where fid=4"));
    EXPECT_EQ(r.columns[0].type, DbColumnType::DateTime);
    // 10 o'clock is 10/24 of a day added to the date's day value.
    EXPECT_DOUBLE_EQ(r.rows[0][0].AsDateRaw().Value, EncodeDate(2024, 1, 31).Value + 10.0 / 24.0);
    // days in use are counted inclusively by the reports
    EXPECT_EQ(Scalar(QStringLiteral("select datediff(day,a.bdate,'2024-01-05')+1 from ibmaster a where fid=1")).AsIntRaw(), 1);
    // datediff counts the midnights crossed, not whole 24-hour spans: two minutes apart across
    // midnight gives 1.
    EXPECT_EQ(Scalar(QStringLiteral("select datediff(day,'2024-01-31 23:59','2024-02-01 00:01')")).AsIntRaw(), 1);
    // Month 13 is an impossible date and fails the statement.
    EXPECT_THROW(Run(QStringLiteral("insert into ibmaster (fid, bdate) values (9, '2024-13-01')")), EOleException);
}

TEST_F(EngineValues, GetDateFollowsThePlatformClock)
{
    // Pins getdate() to noon, a day fraction of 0.5, on 2024-03-09.
    dpxtest::SetClock([] { return TDateTime(EncodeDate(2024, 3, 9).Value + 0.5); });
    Run(QStringLiteral("insert into ibmaster (fid, bdate) values (1, getdate())"));
    // The function name is matched regardless of case and of blanks before the empty argument
    // list.
    Run(QStringLiteral("update ibmaster set billnum='a', bdate=GetDate ( ) where fid=1"));
    // one instant for the whole of a statement, however often the clock is read
    double ms = 0;
    // From here each clock read moves 3 ms further. The ms counter is captured by reference, so
    // every call advances it.
    dpxtest::SetClock([&ms] { return TDateTime(EncodeDate(2024, 5, 1).Value + (ms += 3) / 86400000.0); });
    Run(QStringLiteral("insert into ibmaster (fid, bdate) values (2, getdate())"));
    Run(QStringLiteral("insert into ibmaster (fid, bdate) values (3, '2024-05-01')"));
    // If each getdate() read the clock anew, the difference would be nonzero. A zero difference
    // shows as 1900-01-01 when kept as a datetime and as 0 when cast to float. It appears once per
    // row, for fids 2 and 3.
    EXPECT_EQ(Rows(QStringLiteral("select getdate() - getdate(), cast(getdate() - getdate() as float) from ibmaster where fid > 1 order by fid")),
              (QStringList{QStringLiteral("1900-01-01|0"), QStringLiteral("1900-01-01|0")}));
    // All three rows pass both conditions, so getdate() stays equal to itself and dateadd still
    // works on the fixed instant.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ibmaster where getdate() = getdate() and dateadd(ms, 3, getdate()) > getdate()")),
              QStringList{QStringLiteral("3")});
    // An empty function puts the clock back to its default.
    dpxtest::SetClock({});
    // A value that is not at midnight reads back with its time part.
    EXPECT_EQ(Rows(QStringLiteral("select bdate from ibmaster where fid = 1")), QStringList{QStringLiteral("2024-03-09 12:00:00")});
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where bdate>'2024-03-09' and bdate<'2024/3/10'")), QStringList{QStringLiteral("1")});
}

TEST_F(EngineValues, TextIgnoresCaseAndTrailingBlanks)
{
    // Mixed-case table and column names and the with(Xlock) hint are accepted. The pid row starts
    // at 0.
    EXPECT_EQ(Scalar(QStringLiteral("select id from IDlist  with(Xlock) where IDname='pid'")).AsIntRaw(), 0);
    Run(QStringLiteral("update idlist set id=1 where idname='pid'"));
    EXPECT_EQ(Scalar(QStringLiteral("select ID from IDLIST where IDNAME='PID'")).AsIntRaw(), 1);
    // nchar keeps its blanks and still compares equal without them
    Run(QStringLiteral("insert into ebmaster (fid, dptcode) values (1, '001002')"));
    const DbResult r = Run(QStringLiteral("select dptcode from ebmaster where dptcode='001002'"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.columns[0].type, DbColumnType::FixedChar);
    // The value is padded with blanks to 50 characters, yet the comparison above without them
    // still found the row.
    EXPECT_EQ(r.rows[0][0].AsStringRaw().size(), 50);
    // LIKE matches the padded value too.
    EXPECT_EQ(Rows(QStringLiteral("select fid from ebmaster where dptcode like '001%'")), QStringList{QStringLiteral("1")});
    // a unique index on text refuses a second name differing in case only
    Run(QStringLiteral("insert into emylist (emyname) values ('Wang')"));
    // The unique index compares names without regard to case, so 'WANG' duplicates 'Wang' and
    // fails.
    EXPECT_THROW(Run(QStringLiteral("insert into emylist (emyname) values ('WANG')")), EOleException);
}

TEST_F(EngineValues, QuotedNumbersCompareAsNumbers)
{
    // fid is written as a quoted number, pid as a plain one.
    for (int fid : {2, 9, 17, 100})
        Run(QStringLiteral("insert into ibmaster (fid, pid) values ('%1', %1)").arg(fid));
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where fid='17'")), QStringList{QStringLiteral("17")});
    // Compared as text, '17' and '100' would sort before '9'. As numbers, only 17 and 100 are
    // greater than 9.
    EXPECT_EQ(Rows(QStringLiteral("select fid from ibmaster where fid>'9' order by fid")),
              (QStringList{QStringLiteral("17"), QStringLiteral("100")}));
    // A query that returns no rows (where 1=0) still reports the typed columns of both tables.
    const DbResult r = Run(QStringLiteral("select a.fid, a.brecorded, b.smallv from ibmaster a, ebmaster b where 1=0"));
    EXPECT_EQ(r.columns[0].type, DbColumnType::Integer);
    EXPECT_EQ(r.columns[1].type, DbColumnType::Boolean);
    EXPECT_EQ(r.columns[2].type, DbColumnType::SmallInt);
}

TEST_F(EngineValues, KeysAreNeverReused)
{
    // The fids are generated: a, b and c get 1, 2 and 3.
    for (const char* n : {"a", "b", "c"})
        Run(QStringLiteral("insert into emylist (emyname) values ('%1')").arg(QLatin1String(n)));
    // DELETE without FROM is accepted.
    Run(QStringLiteral("delete emylist where fid=3"));
    Run(QStringLiteral("insert into emylist (emyname) values ('d')"));
    // After the highest key, 3, is deleted, the next insert gets 4, not 3 again.
    EXPECT_EQ(Scalar(QStringLiteral("select fid from emylist where emyname='d'")).AsIntRaw(), 4);
    // visibled is not given, so the column's default, true, fills it.
    EXPECT_EQ(Scalar(QStringLiteral("select visibled from emylist where emyname='d'")).AsBoolRaw(), true);
}

TEST_F(EngineValues, FailingStatementInTransactionFailsAlone)
{
    engine->BeginTransaction();
    Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 1)"));
    // Both failures end only their own statement. The transaction stays open, and the rows written
    // before and after them are committed.
    EXPECT_THROW(Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 2)")), EOleException);   // key taken
    EXPECT_THROW(Run(QStringLiteral("insert into nosuchtable values (1)")), EOleException);
    Run(QStringLiteral("insert into msrglist (mid, qty) values (2, 2)"));
    EXPECT_TRUE(engine->InTransaction());
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty from msrglist order by mid")),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("2|2")}));

    engine->BeginTransaction();
    Run(QStringLiteral("delete msrglist where mid=1"));
    // The rollback undoes the delete, so both rows remain.
    engine->RollbackTransaction();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from msrglist")).AsIntRaw(), 2);
}

TEST_F(EngineValues, ResultColumnsAndRowLimits)
{
    for (int mid = 1; mid <= 5; ++mid)
        Run(QStringLiteral("insert into msrglist (mid, qty) values (%1, %1)").arg(mid));
    // The second argument limits the result to 3 rows, although the grouping yields 5.
    const DbResult r = Run(QStringLiteral("select mid, qty*2, sum(qty) as total, 'x' as k from msrglist group by mid, qty order by mid"), 3);
    ASSERT_EQ(r.rows.size(), 3);
    ASSERT_EQ(r.columns.size(), 4);
    EXPECT_EQ(r.columns[0].name, QStringLiteral("mid"));
    EXPECT_TRUE(r.columns[1].name.isEmpty());            // an expression without a name
    EXPECT_EQ(r.columns[2].name, QStringLiteral("total"));
    // A literal text column is typed as String.
    EXPECT_EQ(r.columns[3].type, DbColumnType::String);
    // T-SQL names no expression without an alias, whatever function, CAST or subquery it is; a
    // column, one read through a star and an alias keep their names
    const struct {
        const char* sql;
        const char* names;
    } cases[] = {
        {"select abs(qty), coalesce(qty, 0), isnull(qty, 0), case when mid = 1 then 1 end, cast(qty as int), max(qty) m, "
         "qty + 1 as q, upper('a') from msrglist where qty > 0 group by qty, mid",
         "|||||m|q|"},
        {"select * from msrglist order by mid", "mid|qty|cost"},
        {"select abs(qty), x.*, cost * 2 from msrglist x", "|mid|qty|cost|"},
        {"select m, (select max(qty) from msrglist) from (select max(cost) as m from msrglist) d", "m|"},
        {"select distinct cast(qty as int), sum(cost) [total] from msrglist group by qty", "|total"},
        {"with c as (select abs(qty) as a from msrglist) select a, a + 1 from c", "a|"},
        {"select mid, abs(qty) from msrglist union select mid, cost from msrglist", "mid|"},
        {"select msrglist.qty, 'k' k, round(qty, 0) from msrglist", "qty|k|"},
    };
    for (const auto& c : cases) {
        QStringList names;
        // Collects the reported column names. An unnamed column adds an empty field, so "|m" means
        // an unnamed column followed by one named m.
        for (const DbColumn& col : Run(QString::fromLatin1(c.sql)).columns) names << col.name;
        EXPECT_EQ(names.join(u'|').toStdString(), c.names) << c.sql;
    }
    const DbResult w = Run(QStringLiteral("update msrglist set qty=0 where mid>2"));
    // An update returns no result set, only a count. mid 3, 4 and 5 make 3 rows affected.
    EXPECT_FALSE(w.hasResultSet);
    EXPECT_EQ(w.rowsAffected, 3);
    // top n
    EXPECT_EQ(Rows(QStringLiteral("select  top 2  mid  from msrglist order by mid desc")),
              (QStringList{QStringLiteral("5"), QStringLiteral("4")}));
}
