// Statements with their values apart on the server: each text is prepared once per session and
// its values bound; the prepared statement serves again, or is prepared anew, after a failed
// transaction, a lost session, a change of database and a change of the schema, and always
// answers as the text with the values written in.
#include "pg_engine_test.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/KeyLists.h"

namespace {

class PgBound : public PgEngineTest {
protected:
    pgdb::PgEngine& Pg() { return static_cast<pgdb::PgEngine&>(*engine); }
    // The statements prepared on the engine's own session, by their names.
    QStringList OnSession()
    {
        DbResult r;
        Pg().ExecuteNative(QStringLiteral("select name from pg_prepared_statements order by name"), r);
        QStringList names;
        for (const DbRow& row : r.rows) names << row.value(0).ToString();
        return names;
    }
    QString Bound(const QString& sql, const QVector<Variant>& values)
    {
        return BoundOutcome(DbStatement(sql, values));
    }
    QString Insert(int mid, double qty)
    {
        return Bound(QStringLiteral("insert into msrglist (mid, qty) values (?, ?)"), {Variant(mid), Variant(qty)});
    }
};

TEST_F(PgBound, OneTextIsPreparedOncePerSession)
{
    CreateAccountSet(QStringLiteral("acc"));
    const QString select = QStringLiteral("select qty from msrglist where mid = ?");
    ASSERT_EQ(Insert(1, 2.5), QString());
    const qint64 before = Pg().PreparedStatements();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Bound(select, {Variant(i % 2 == 0 ? 1 : 7)}), i % 2 == 0 ? QStringLiteral("2.5") : QString());
    EXPECT_EQ(Pg().PreparedStatements() - before, 1);
    // A value of another type is another statement for the server, prepared once too.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Bound(select, {Variant(1.0 + i)}), i == 0 ? QStringLiteral("2.5") : QString());
    EXPECT_LE(Pg().PreparedStatements() - before, 3);
}

// Blank texts bind as other texts do: into a text column a blank, into an integer column 0, into
// a datetime column 1900-01-01, alone and held in a transaction, and no text with a blank written
// in is translated; compared with a datetime column a blank is 1900-01-01 too, as written in.
TEST_F(PgBound, BlankTextsAreBound)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("CREATE TABLE [dbo].[blanks] ([k] [int] NOT NULL, [t] [varchar] (10) NULL, [n] [int] NULL, [d] [datetime] NULL)"));
    const QString insert = QStringLiteral("insert into blanks (k, t, n, d) values (?, ?, ?, ?)");
    const QString update = QStringLiteral("update blanks set t = ?, n = ?, d = ? where k = ?");
    auto* const exchanges = dynamic_cast<DbExchanges*>(engine.get());
    ASSERT_TRUE(exchanges);
    const auto text = [](const QString& s) { return Variant(s); };
    // Each text once with values that are no blanks.
    EXPECT_EQ(Bound(insert, {Variant(0), text(QStringLiteral("x")), Variant(1), text(QStringLiteral("2024-01-01"))}), QString());
    EXPECT_EQ(Bound(update, {text(QStringLiteral("y")), Variant(2), text(QStringLiteral("2024-01-02")), Variant(0)}), QString());
    engine->BeginTransaction();
    exchanges->ExecuteHeldBound(insert, {Variant(100), text(QStringLiteral("x")), Variant(1), text(QStringLiteral("2024-01-01"))});
    exchanges->ExecuteHeldBound(update, {text(QStringLiteral("y")), Variant(2), text(QStringLiteral("2024-01-02")), Variant(100)});
    engine->CommitTransaction();
    const int translations = Pg().Translations();
    QStringList want;
    for (int i = 1; i <= 4; ++i) {
        const QString blank(i - 1, u' ');
        EXPECT_EQ(Bound(insert, {Variant(i), text(blank), text(blank), text(blank)}), QString());
        want << QStringLiteral("%1|%2|0|1900-01-01").arg(i).arg(blank);
    }
    engine->BeginTransaction();
    for (int i = 1; i <= 4; ++i) {
        const QString blank(i - 1, u' ');
        exchanges->ExecuteHeldBound(insert, {Variant(10 + i), text(QStringLiteral("z")), Variant(5), text(QStringLiteral("2024-01-03"))});
        exchanges->ExecuteHeldBound(update, {text(blank), text(blank), text(blank), Variant(10 + i)});
        want << QStringLiteral("%1|%2|0|1900-01-01").arg(10 + i).arg(blank);
    }
    engine->CommitTransaction();
    EXPECT_EQ(Pg().Translations(), translations);
    EXPECT_EQ(Rows(QStringLiteral("select k, t, n, d from blanks where k between 1 and 99 order by k")), want);
    const QString compared = QStringLiteral("select count(*) from blanks where d = ? and k < ?");
    for (const bool inTransaction : {false, true}) {
        if (inTransaction) engine->BeginTransaction();
        for (const QString& blank : {QString(), QStringLiteral("  ")}) {
            const DbStatement s(compared, {text(blank), Variant(99)});
            EXPECT_EQ(BoundOutcome(s), QStringLiteral("8"));
            EXPECT_EQ(BoundOutcome(s), Outcome(s.display()));
        }
        if (inTransaction) engine->CommitTransaction();
    }
}

// A mark glued to the word after it ("qty=?where") is bound as any other: the text is translated
// once, not once for every value written in.
TEST_F(PgBound, AMarkGluedToAWordIsBound)
{
    CreateAccountSet(QStringLiteral("acc"));
    ASSERT_EQ(Insert(1, 1.5), QString());
    const QString update = QStringLiteral("update msrglist set qty=?where mid=?");
    EXPECT_EQ(Bound(update, {Variant(2.5), Variant(1)}), QString());
    const int translations = Pg().Translations();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Bound(update, {Variant(3.25 + i), Variant(1)}), QString());
        engine->BeginTransaction();
        auto* const exchanges = dynamic_cast<DbExchanges*>(engine.get());
        ASSERT_TRUE(exchanges);
        exchanges->ExecuteHeldBound(update, {Variant(10.5 + i), Variant(1)});
        engine->CommitTransaction();
    }
    EXPECT_EQ(Pg().Translations(), translations);
    EXPECT_EQ(Rows(QStringLiteral("select qty from msrglist where mid = 1")), QStringList{QStringLiteral("14.5")});
}

TEST_F(PgBound, ServesAgainAfterAFailedTransaction)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("create unique index ix_mid on msrglist (mid)"));
    const QString insert = QStringLiteral("insert into msrglist (mid, qty) values (?, ?)");
    engine->BeginTransaction();
    EXPECT_EQ(Bound(insert, {Variant(1), Variant(1.5)}), QString());
    // fails alone inside the transaction, as its text does
    EXPECT_EQ(Bound(insert, {Variant(1), Variant(2.5)}), Outcome(BoundStatementText(insert, {Variant(1), Variant(2.5)})));
    EXPECT_EQ(Bound(insert, {Variant(2), Variant(2.5)}), QString());
    engine->RollbackTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid from msrglist")), QStringList());
    EXPECT_EQ(Bound(insert, {Variant(3), Variant(3.5)}), QString());
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty from msrglist")), QStringList{QStringLiteral("3|3.5")});
}

TEST_F(PgBound, ServesAgainAfterTheSessionIsLost)
{
    CreateAccountSet(QStringLiteral("acc"));
    const QString select = QStringLiteral("select qty from msrglist where mid = ?");
    ASSERT_EQ(Insert(1, 2.5), QString());
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("2.5"));
    {
        std::unique_ptr<DbEngine> admin = Open();
        DbResult r;
        admin->Execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1acc'")
                           .arg(m_prefix), r);
    }
    // The statement on the lost session fails as any would; the next one opens the session again
    // and prepares the statement anew.
    const QString lost = Bound(select, {Variant(1)});
    if (lost != QStringLiteral("2.5")) { EXPECT_TRUE(lost.startsWith(u'!')) << lost.toStdString(); }
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("2.5"));
}

TEST_F(PgBound, EachDatabaseHasItsOwnStatements)
{
    CreateAccountSet(QStringLiteral("acc"));
    ASSERT_EQ(Insert(1, 2.5), QString());
    CreateAccountSet(QStringLiteral("acc2"));
    // the same columns, in another order, with another type: another statement
    Run(QStringLiteral("drop table msrglist"));
    Run(QStringLiteral("CREATE TABLE [dbo].[msrglist] ([qty] [varchar] (10) NULL, [mid] [int] NOT NULL)"));
    Run(QStringLiteral("insert into msrglist (mid, qty) values (1, 'x')"));
    const QString select = QStringLiteral("select * from msrglist where mid = ?");
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("x|1"));
    Run(QStringLiteral("Use acc"));
    EXPECT_EQ(Bound(select, {Variant(1)}).section(u'|', 0, 1), QStringLiteral("1|2.5"));
    Run(QStringLiteral("Use acc2"));
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("x|1"));
}

TEST_F(PgBound, AnswersForTheSchemaAsItIsNow)
{
    CreateAccountSet(QStringLiteral("acc"));
    ASSERT_EQ(Insert(1, 2.5), QString());
    const QString select = QStringLiteral("select * from msrglist where mid = ?");
    ASSERT_FALSE(Bound(select, {Variant(1)}).startsWith(u'!'));
    // The table made anew with other columns, on this session and on another one (inside a
    // transaction and outside): the statement answers with the columns the table has now.
    const auto remake = [&](DbEngine& on, const char* columns) {
        DbResult r;
        on.Execute(QStringLiteral("Use acc"), r);
        on.Execute(QStringLiteral("drop table msrglist"), r);
        on.Execute(QStringLiteral("CREATE TABLE [dbo].[msrglist] (%1)").arg(QLatin1String(columns)), r);
        on.Execute(QStringLiteral("insert into msrglist (mid) values (1)"), r);
    };
    remake(*engine, "[mid] [int] NOT NULL, [a] [int] NULL");
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("1|NULL"));
    {
        const std::unique_ptr<DbEngine> other = Open();
        remake(*other, "[mid] [int] NOT NULL, [a] [int] NULL, [b] [varchar] (5) NULL");
    }
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("1|NULL|NULL"));
    {
        const std::unique_ptr<DbEngine> other = Open();
        remake(*other, "[b] [varchar] (5) NULL, [mid] [int] NOT NULL");
    }
    engine->BeginTransaction();
    EXPECT_EQ(Bound(select, {Variant(1)}), QStringLiteral("NULL|1"));
    EXPECT_EQ(Bound(QStringLiteral("insert into msrglist (mid, b) values (?, ?)"), {Variant(2), Variant(QStringLiteral("x"))}), QString());
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select mid, b from msrglist order by mid")), (QStringList{QStringLiteral("1|NULL"), QStringLiteral("2|x")}));
}

// A prepared statement whose run failed is not run again: its shape is prepared anew, and the
// statement is freed on the server, which keeps only those the engine still uses.
TEST_F(PgBound, FreesTheStatementOfAFailedRun)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("create unique index ix_mid on msrglist (mid)"));
    ASSERT_EQ(Insert(1, 1.5), QString());
    // Looking at the session drops its statements with the next exchange: what is there after
    // is what the runs below left.
    OnSession();
    const qint64 before = Pg().PreparedStatements();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Insert(1, 2.5).startsWith(u'!'));
        EXPECT_EQ(Insert(10 + i, 2.5), QString());
    }
    EXPECT_EQ(Pg().PreparedStatements() - before, 4);
    EXPECT_EQ(OnSession().size(), 1) << OnSession().join(u' ').toStdString();
    // Inside a transaction, where the failure is undone to the statement's savepoint, alike.
    engine->BeginTransaction();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Insert(1, 2.5).startsWith(u'!'));
        EXPECT_EQ(Insert(20 + i, 2.5), QString());
    }
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from msrglist")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(OnSession().size(), 1) << OnSession().join(u' ').toStdString();
}

// A key list is one value, an array, whatever its length: one statement prepared on the server
// for every length of list, and for none.
TEST_F(PgBound, OneStatementForEveryLengthOfKeyList)
{
    CreateAccountSet(QStringLiteral("acc"));
    for (int mid : {1, 5, 9}) ASSERT_EQ(Insert(mid, mid * 1.5), QString());
    const QString select = QStringLiteral("select mid from msrglist where mid in (?) order by mid");
    const auto keys = [](int from, int to) {
        QList<int> k;
        for (int i = from; i <= to; ++i) k << i;
        return k;
    };
    const qint64 before = Pg().PreparedStatements();
    ASSERT_EQ(Bound(select, {KeyListValue({1})}), QStringLiteral("1"));
    EXPECT_EQ(Bound(select, {KeyListValue({5, 9, 5})}), QStringLiteral("5;9"));
    EXPECT_EQ(Bound(select, {KeyListValue(keys(-10000, 10000))}), QStringLiteral("1;5;9"));
    EXPECT_EQ(Bound(select, {KeyListValue({})}), QString());
    EXPECT_EQ(Bound(select, {KeyListValue({-1})}), QString());
    EXPECT_EQ(Pg().PreparedStatements() - before, 1);
}

} // namespace
