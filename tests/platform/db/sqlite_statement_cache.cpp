// The statements with their values apart that the embedded engine could not prepare are tried
// again once the tables may take them: after a change of the schema and in another database.
#include "engine_support.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/Probes.h"

class SqliteStatementCache : public EngineTest {
protected:
    quint64 Prepares() const { return sqlitedb::testfs::EngineProbe::Prepares(dynamic_cast<const sqlitedb::SqliteEngine&>(*engine)); }
    // A read of one text with b's value apart.
    DbResult Read(int b)
    {
        DbResult r;
        ExecuteStatement(*engine, DbStatement(QStringLiteral("select a from later where b=?"), {Variant(b)}), r);
        return r;
    }
    // Two reads of one text; the prepares they took.
    quint64 PreparesOfTwoReads()
    {
        const quint64 before = Prepares();
        EXPECT_TRUE(Read(2).rows.isEmpty());
        EXPECT_TRUE(Read(3).rows.isEmpty());
        return Prepares() - before;
    }
};

TEST_F(SqliteStatementCache, RefusedStatementsAreTriedAgainAfterDdlAndDatabaseSwitch)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table later (a int, b int)")});
    CreateDatabase(QStringLiteral("two"), {});
    // no table yet: the statement is refused, and fails as written
    EXPECT_THROW(Read(1), EOleException);
    Run(QStringLiteral("create table later (a int, b int)"));
    EXPECT_EQ(PreparesOfTwoReads(), 1u);   // one prepared statement serves both

    Run(QStringLiteral("drop table later"));
    EXPECT_THROW(Read(1), EOleException);
    Run(QStringLiteral("Use one"));
    EXPECT_EQ(PreparesOfTwoReads(), 1u);
}

// Texts given whole, their values written in, are kept apart from the statements whose values
// are bound: a long run of them (a tool's, a test's) leaves the bound ones prepared, and each
// text given again is run from its own prepared statement while it is among the recent ones.
TEST_F(SqliteStatementCache, TextsGivenWholePushOutNoBoundStatement)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table later (a int, b int)"), QStringLiteral("insert into later values (7, 2)")});
    EXPECT_EQ(Read(2).rows.size(), 1);
    for (int k = 0; k < 300; ++k)
        EXPECT_EQ(Rows(QStringLiteral("select a from later where b=%1").arg(k)).size(), k == 2 ? 1 : 0) << k;
    quint64 before = Prepares();
    EXPECT_EQ(Read(2).rows.size(), 1);
    EXPECT_TRUE(Read(3).rows.isEmpty());
    EXPECT_EQ(Prepares() - before, 0u);
    before = Prepares();
    EXPECT_EQ(Rows(QStringLiteral("select a from later where b=299")).size(), 0);
    EXPECT_EQ(Prepares() - before, 0u);
}

// A statement that needs the translation (numbers in arithmetic) and differs from one line to
// the next by its values only (a posting's stock update), its values bound: its text is
// translated once for all the lines, each line's figures those of the line. A number the
// translation keeps in its text (TOP's) or that stands twice with one value is read in each
// statement that has it.
TEST_F(SqliteStatementCache, BoundNumbersInArithmeticShareOneTranslation)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table stock (mid int primary key, qty numeric(18, 4), cost numeric(18, 4))"),
                                           QStringLiteral("insert into stock values (1, 0, 0)"), QStringLiteral("insert into stock values (2, 0, 0)"),
                                           QStringLiteral("insert into stock values (3, 0, 0)")});
    const auto translations = [&] { return sqlitedb::testfs::EngineProbe::Translations(dynamic_cast<const sqlitedb::SqliteEngine&>(*engine)); };
    const quint64 before = translations();
    qint64 qty[4] = {}, cost[4] = {};   // hundredths, tenths
    const int lines = 40;
    for (int k = 0; k < lines; ++k) {
        const int mid = 1 + k % 3, q = 110 + k * 7 % 890, c = 105 + k * 3;
        qty[mid] += q;
        cost[mid] += c;
        DbResult r;
        ExecuteStatement(*engine, DbStatement(QStringLiteral("update stock set qty=qty+?,cost=cost+? where mid=?"),
                                              {Variant(q / 100.0), Variant(c / 10.0), Variant(mid)}), r);
        EXPECT_EQ(r.rowsAffected, 1) << k;
    }
    EXPECT_LE(translations() - before, 2u);
    for (int mid = 1; mid <= 3; ++mid)
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from stock where mid=%1 and qty=%2.%3 and cost=%4.%5")
                             .arg(mid).arg(qty[mid] / 100).arg(qty[mid] % 100, 2, 10, QChar(u'0')).arg(cost[mid] / 10).arg(cost[mid] % 10))
                      .ToInt(),
                  1)
            << mid;

    ExpectAll({{QStringLiteral("update stock set qty=qty*0+2 where mid=2"), QString()},
               {QStringLiteral("update stock set qty=qty*0+3 where mid=3"), QString()},
               {QStringLiteral("update stock set qty=qty*0+1 where mid=4"), QString()},
               {QStringLiteral("select mid from stock where qty*1<4 order by mid"), QStringLiteral("2;3")}});
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(Rows(QStringLiteral("select top %1 mid*2 from stock order by mid").arg(n)).size(), n) << n;
}

// A statement without numbers that needs the translation is translated once (the translation
// is kept by its text) and its statement kept prepared: run again it reads the rows of the
// database it runs in, in another database or after its table was made anew, and a text against
// a number column is refused there.
TEST_F(SqliteStatementCache, TranslatedStatementsWithoutNumbersRunAgainWhereverTheyRun)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    const QString read = QStringLiteral("select a from later with(nolock) where c='x'");
    CreateDatabase(QStringLiteral("two"), {QStringLiteral("create table later (a int, c int)"), QStringLiteral("insert into later values (2, 5)")});
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table later (a int, c varchar(10))"),
                                           QStringLiteral("insert into later values (1, 'x')")});
    const auto translations = [&] { return sqlitedb::testfs::EngineProbe::Translations(dynamic_cast<const sqlitedb::SqliteEngine&>(*engine)); };
    const quint64 before = translations();
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Rows(read), QStringList{QStringLiteral("1")}) << k;
    EXPECT_EQ(translations() - before, 1u);   // it takes the translation
    Run(QStringLiteral("Use two"));
    EXPECT_THROW(Run(read), EOleException);
    Run(QStringLiteral("Use one"));
    EXPECT_EQ(Rows(read), QStringList{QStringLiteral("1")});
    Run(QStringLiteral("drop table later"));
    EXPECT_THROW(Run(read), EOleException);
    Run(QStringLiteral("create table later (a int, c varchar(10))"));
    Run(QStringLiteral("insert into later values (3, 'x')"));
    for (int k = 0; k < 2; ++k) EXPECT_EQ(Rows(read), QStringList{QStringLiteral("3")}) << k;
}

// A shape whose prepared statement one client keeps for its skeleton is run by that client
// alone, and by it only while the statement stands: two clients of one thread, on two
// databases, each read their own rows, also after a database switch let their statements go.
TEST_F(SqliteStatementCache, AKeptStatementOfASkeletonServesItsOwnClientOnly)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table kept (a int, b int)"), QStringLiteral("insert into kept values (1, 10)")});
    CreateDatabase(QStringLiteral("two"), {QStringLiteral("create table kept (a int, b int)"), QStringLiteral("insert into kept values (1, 20)")});
    const std::unique_ptr<DbEngine> other = OpenClient();
    const auto read = [](DbEngine& e, int a) {
        DbResult r;
        e.Execute(QStringLiteral("select b from kept where a=%1").arg(a), r);
        return r.rows.isEmpty() ? -1 : r.rows.first().value(0).ToInt();
    };
    DbResult r;
    Run(QStringLiteral("Use one"));
    other->Execute(QStringLiteral("Use two"), r);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(read(*engine, 1), 10) << k;
        EXPECT_EQ(read(*other, 1), 20) << k;
        EXPECT_EQ(read(*engine, 2), -1) << k;
    }
    Run(QStringLiteral("Use two"));
    other->Execute(QStringLiteral("Use one"), r);
    EXPECT_EQ(read(*engine, 1), 20);
    EXPECT_EQ(read(*other, 1), 10);
}
