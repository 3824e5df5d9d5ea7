// The shapes the embedded engine could not prepare are tried again once the tables may take
// them: after a change of the schema and in another database.
#include "engine_support.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/Probes.h"

class SqliteShapeCache : public EngineTest {
protected:
    quint64 Prepares() const { return sqlitedb::testfs::EngineProbe::Prepares(dynamic_cast<const sqlitedb::SqliteEngine&>(*engine)); }
    // Two reads of one shape; the prepares they took.
    quint64 PreparesOfTwoReads()
    {
        const quint64 before = Prepares();
        EXPECT_TRUE(Rows(QStringLiteral("select a from later where b=2")).isEmpty());
        EXPECT_TRUE(Rows(QStringLiteral("select a from later where b=3")).isEmpty());
        return Prepares() - before;
    }
};

TEST_F(SqliteShapeCache, RefusedShapesAreTriedAgainAfterDdlAndDatabaseSwitch)
{
    if (pgtest::OnServer()) GTEST_SKIP() << "the embedded engine's own";
    CreateDatabase(QStringLiteral("one"), {QStringLiteral("create table later (a int, b int)")});
    CreateDatabase(QStringLiteral("two"), {});
    // no table yet: the shape is refused, and the statement fails as written
    EXPECT_THROW(Run(QStringLiteral("select a from later where b=1")), EOleException);
    Run(QStringLiteral("create table later (a int, b int)"));
    EXPECT_EQ(PreparesOfTwoReads(), 1u);   // one shape serves both

    Run(QStringLiteral("drop table later"));
    EXPECT_THROW(Run(QStringLiteral("select a from later where b=1")), EOleException);
    Run(QStringLiteral("Use one"));
    EXPECT_EQ(PreparesOfTwoReads(), 1u);
}
