// Forward-only cursors: the rows of a query page by page, the same as the query read whole, and
// the connection's other uses while a cursor is open, which read the cursor's rest first.
#include "engine_support.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/tsql/FloatModulo.h"
#include "platform/db/tsql/Meanings.h"
#include <sqlite3.h>
#include <algorithm>

namespace {

QString rowText(const DbRow& row)
{
    QStringList cells;
    for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
    return cells.join(u'|');
}

DbRow storeRow(const TRowStore& rows, qsizetype r)
{
    const auto values = rows.RowValues(r);
    return DbRow(values.begin(), values.end());
}

} // namespace

class EngineCursor : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        CreateDatabase(QStringLiteral("acc"),
                       {QStringLiteral("CREATE TABLE [dbo].[pg] ([fid] [int] NOT NULL ,[k] [int] NULL ,[name] [varchar] (20) NULL ,"
                                       "CONSTRAINT [PK_pg] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]")});
    }
    // Rows fid 1..n; k = fid / 3 is shared by up to three rows in a row.
    void Fill(int n)
    {
        Run(QStringLiteral("delete from pg"));
        for (int from = 1; from <= n; from += 100) {
            QStringList values;
            for (int i = from; i <= std::min(n, from + 99); ++i)
                values << QStringLiteral("(%1, %2, 'n%1')").arg(i).arg(i / 3);
            Run(QStringLiteral("insert into pg (fid, k, name) values ") + values.join(u','));
        }
    }
    // The cursor's rows read n at a time, and the rows of each read. intoStore: each page is
    // read onto the rows of the pages before, in one store that every read lends back.
    static QStringList ReadAll(DbCursor& c, int n, QList<int>* pages = nullptr, bool intoStore = false)
    {
        QStringList out;
        DbResult page;
        page.intoStore = intoStore;
        for (;;) {
            const qsizetype from = page.values.Rows();
            c.Fetch(n, page);
            EXPECT_TRUE(page.hasResultSet);
            const qsizetype got = page.RowCount() - (intoStore ? from : 0);
            if (pages) *pages << int(got);
            if (intoStore) {
                EXPECT_TRUE(page.rows.isEmpty());
                EXPECT_EQ(page.values.Columns(), page.columns.size());
                for (qsizetype r = from; r < page.values.Rows(); ++r)
                    out << rowText(storeRow(page.values, r));
            } else {
                for (const DbRow& r : page.rows) out << rowText(r);
            }
            if (n <= 0 || got < n) break;
        }
        if (intoStore) {
            // The store holds every page's rows, none lost to a later page.
            EXPECT_EQ(page.values.Rows(), out.size());
            for (qsizetype r = 0; r < std::min<qsizetype>(page.values.Rows(), out.size()); ++r)
                EXPECT_EQ(rowText(storeRow(page.values, r)), out[r]);
        }
        return out;
    }
    static QStringList Take(DbCursor& c, int n)
    {
        DbResult page;
        c.Fetch(n, page);
        QStringList out;
        for (const DbRow& r : page.rows) out << rowText(r);
        return out;
    }
    QStringList Range(int from, int to, const QString& changed = QString(), int changedFid = 0)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << QStringLiteral("%1|%2|%3").arg(i).arg(i / 3).arg(i == changedFid ? changed : QStringLiteral("n%1").arg(i));
        return out;
    }
    // Whether the connection is as it is between statements: no transaction left open by a
    // cursor, no statement of one still running.
    bool Idle()
    {
        if (auto* lite = dynamic_cast<sqlitedb::SqliteEngine*>(engine.get())) {
            for (sqlite3_stmt* st = sqlite3_next_stmt(lite->Handle(), nullptr); st; st = sqlite3_next_stmt(lite->Handle(), st))
                if (sqlite3_stmt_busy(st)) return false;
            return sqlite3_get_autocommit(lite->Handle()) != 0;
        }
        DbResult r;
        dynamic_cast<pgdb::PgEngine&>(*engine).ExecuteNative(
            QStringLiteral("select now() = statement_timestamp() and not exists (select 1 from pg_cursors)"), r);
        return r.rows.value(0).value(0).AsBoolRaw();
    }
    static const char* OrderedByFid() { return "select fid, k, name from pg where fid>0 order by fid"; }
};

TEST_F(EngineCursor, PagesGiveTheRowsOfTheQueryReadWhole)
{
    const struct {
        int rows, page;
    } cases[] = {{0, 20}, {5, 20}, {20, 20}, {21, 20}, {45, 20}, {45, 1}, {45, 7}, {45, -1}, {45, 0}, {2500, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, pages of " << c.page);
        Fill(c.rows);
        for (const char* sql : {"select fid, k, name from pg where fid>0 order by fid", "select * from pg where 1=1 order by k"})
        for (const bool intoStore : {false, true}) {
            SCOPED_TRACE(intoStore ? "into a store" : "as lists");
            const QStringList whole = Rows(QString::fromLatin1(sql));
            QList<int> pages;
            auto cursor = engine->OpenCursor(QString::fromLatin1(sql), c.page);
            const QStringList paged = ReadAll(*cursor, c.page, &pages, intoStore);
            if (c.page == 0) {
                EXPECT_TRUE(paged.isEmpty());
                continue;
            }
            // Every page is full but the last.
            for (int i = 0; i + 1 < pages.size(); ++i) EXPECT_EQ(pages[i], c.page);
            if (c.page > 0) {
                EXPECT_LT(pages.last(), c.page);
            }
            if (QByteArray(sql).contains("order by fid")) {
                EXPECT_EQ(paged, whole);
                continue;
            }
            // Rows that share the order key: the keys in order, every row once.
            auto keys = [](const QStringList& rows) {
                QList<int> k;
                for (const QString& r : rows) k << r.section(u'|', 1, 1).toInt();
                return k;
            };
            EXPECT_EQ(keys(paged), keys(whole));
            QStringList a = paged, b = whole;
            a.sort();
            b.sort();
            EXPECT_EQ(a, b);
        }
    }
    EXPECT_TRUE(Idle());
}

TEST_F(EngineCursor, ColumnsComeWithAnEmptyResult)
{
    Fill(3);
    auto cursor = engine->OpenCursor(QStringLiteral("select fid, name, k+1 as kk from pg where 1=0 order by fid"), 20);
    DbResult page;
    cursor->Fetch(20, page);
    EXPECT_TRUE(page.hasResultSet);
    EXPECT_TRUE(page.rows.isEmpty());
    ASSERT_EQ(page.columns.size(), 3);
    EXPECT_EQ(page.columns[0].name, QStringLiteral("fid"));
    EXPECT_EQ(page.columns[1].type, DbColumnType::String);
    EXPECT_EQ(page.columns[1].size, 20);
    EXPECT_EQ(page.columns[2].name, QStringLiteral("kk"));
    // A statement that is not one SELECT runs at once.
    auto other = engine->OpenCursor(QStringLiteral("update pg set k=k"), 20);
    cursor->Fetch(20, page);
    other->Fetch(20, page);
    EXPECT_FALSE(page.hasResultSet);
    EXPECT_TRUE(Idle());
}

// A query that compares a number column with a text that is no number fails through a cursor as
// it fails read whole (opened or read: the engines find it at different steps).
TEST_F(EngineCursor, AQueryThatFailsRaisesItsErrorThroughTheCursor)
{
    Fill(3);
    QString message;
    try {
        auto cursor = engine->OpenCursor(QStringLiteral("select fid, name from pg where k > 'abc' order by fid"), 20);
        Take(*cursor, 20);
    } catch (const EOleException& e) {
        message = e.Message();
    }
    EXPECT_EQ(message, tsql::ConversionError(QStringLiteral("abc")));
    EXPECT_TRUE(Idle());
}

// Whatever else runs on the connection while a cursor is open reads the cursor's rest first: it
// sees the database as it is, and the cursor gives the rows of its query as they were.
TEST_F(EngineCursor, OtherUsesOfTheConnectionReadTheRestFirst)
{
    Fill(45);
    const struct {
        const char* name;
        std::function<void()> use;
        bool updated;   // fid 30 is 'x' afterwards
    } cases[] = {
        {"a write", [this] { Run(QStringLiteral("update pg set name='x' where fid=30")); }, true},
        {"a read", [this] { EXPECT_EQ(Scalar(QStringLiteral("select count(*) from pg")).ToInt64(), 45); }, false},
        {"a failing statement", [this] { EXPECT_THROW(Run(QStringLiteral("select * from nosuch")), EOleException); }, false},
        {"a transaction", [this] {
             engine->BeginTransaction();
             Run(QStringLiteral("update pg set name='x' where fid=30"));
             engine->CommitTransaction();
         }, true},
        {"a transaction undone", [this] {
             engine->BeginTransaction();
             Run(QStringLiteral("update pg set name='x' where fid=30"));
             engine->RollbackTransaction();
         }, false},
        {"a database switch", [this] {
             engine->UseDatabase(QStringLiteral("master"));
             EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("nosuch")));
             engine->UseDatabase(QStringLiteral("acc"));
         }, false},
        {"another cursor", [this] {
             auto inner = engine->OpenCursor(QStringLiteral("select fid from pg where fid<=25 order by fid desc"), 3);
             EXPECT_EQ(Take(*inner, 3), (QStringList{QStringLiteral("25"), QStringLiteral("24"), QStringLiteral("23")}));
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(QStringLiteral("update pg set name='n30' where fid=30"));
        auto cursor = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 20);
        EXPECT_EQ(Take(*cursor, 20), Range(1, 20));
        c.use();
        EXPECT_EQ(ReadAll(*cursor, 20, nullptr, true), Range(21, 45));
        EXPECT_EQ(Rows(QStringLiteral("select name from pg where fid=30")),
                  QStringList{c.updated ? QStringLiteral("x") : QStringLiteral("n30")});
        EXPECT_FALSE(engine->InTransaction());
        EXPECT_TRUE(Idle());
    }
}

// A cursor opened in the caller's transaction sees the transaction's writes; the transaction's
// end while it is open reads its rest first.
TEST_F(EngineCursor, ACursorInTheCallersTransaction)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        Fill(45);
        engine->BeginTransaction();
        Run(QStringLiteral("insert into pg (fid, k, name) values (46, 15, 'n46')"));
        auto cursor = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 20);
        EXPECT_EQ(Take(*cursor, 20), Range(1, 20));
        commit ? engine->CommitTransaction() : engine->RollbackTransaction();
        EXPECT_EQ(ReadAll(*cursor, 20), Range(21, 46));
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from pg")).ToInt64(), commit ? 46 : 45);
        EXPECT_TRUE(Idle());
    }
    // Two cursors in turn inside one transaction, the first left before its end.
    Fill(45);
    engine->BeginTransaction();
    auto first = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 5);
    EXPECT_EQ(Take(*first, 5), Range(1, 5));
    first.reset();
    auto second = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 5);
    EXPECT_EQ(ReadAll(*second, 20), Range(1, 45));
    Run(QStringLiteral("update pg set name='x' where fid=30"));
    engine->CommitTransaction();
    EXPECT_EQ(Rows(QStringLiteral("select name from pg where fid=30")), QStringList{QStringLiteral("x")});
    EXPECT_TRUE(Idle());
}

// A cursor given up before its end (an exception unwinding the load) is closed: the connection
// holds no transaction or statement of it, and the next cursor opens as usual.
TEST_F(EngineCursor, ACursorLeftBeforeItsEndIsClosed)
{
    Fill(2500);
    for (const int read : {0, 5, 1500}) {
        SCOPED_TRACE(read);
        {
            auto cursor = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 20);
            if (read > 0) {
                EXPECT_EQ(Take(*cursor, read).size(), read);
            }
        }
        EXPECT_TRUE(Idle());
        // Another client's write is seen at once, and goes through: nothing of the cursor holds it up.
        auto other = OpenClient();
        DbResult r;
        other->Execute(QStringLiteral("Use acc"), r);
        other->Execute(QStringLiteral("update pg set name='o%1' where fid=1").arg(read), r);
        EXPECT_EQ(Rows(QStringLiteral("select name from pg where fid=1")), QStringList{QStringLiteral("o%1").arg(read)});
    }
    // The engine closing first: the cursor then has nothing more to give.
    auto cursor = engine->OpenCursor(QString::fromLatin1(OrderedByFid()), 20);
    EXPECT_EQ(Take(*cursor, 20).size(), 20);
    engine.reset();
    DbResult page;
    EXPECT_THROW(cursor->Fetch(20, page), EOleException);
    cursor.reset();
    engine = OpenClient();
}

// A read that fails raises; the rows before it come first, and the connection goes on: outside
// a transaction with nothing left open, inside one with the transaction's work kept.
TEST_F(EngineCursor, AFailingReadRaisesAndTheConnectionGoesOn)
{
    // A query that fails once its transaction has begun ends that transaction; a text the server
    // cannot parse runs nothing, not even the cursor's own "begin", and then no end of a
    // transaction that never began is sent (the server would warn of it): one exchange fewer.
    auto* server = dynamic_cast<DbExchanges*>(engine.get());
    qint64 exchanges[2] = {};
    const char* const unreadable[] = {"select * from nosuch order by fid", "select * from pg where  order by fid"};
    for (int i = 0; i < 2; ++i) {
        const qint64 before = server ? server->Exchanges() : 0;
        EXPECT_THROW(engine->OpenCursor(QString::fromLatin1(unreadable[i]), 20), EOleException) << unreadable[i];
        exchanges[i] = server ? server->Exchanges() - before : 0;
        EXPECT_TRUE(Idle()) << unreadable[i];
    }
    if (server) { EXPECT_EQ(exchanges[1], exchanges[0] - 1); }
    Fill(45);
    Run(QStringLiteral("update pg set name='2024-01-01' where fid<>30"));
    Run(QStringLiteral("update pg set name='bad' where fid=30"));
    const QString failing = QStringLiteral("select fid, convert(datetime, name) as d from pg where fid>0 order by fid");
    for (const bool inTrans : {false, true}) {
        for (const bool settled : {false, true}) {
            SCOPED_TRACE(testing::Message() << (inTrans ? "in a transaction" : "alone") << (settled ? ", settled" : ""));
            if (inTrans) {
                engine->BeginTransaction();
                Run(QStringLiteral("update pg set k=99 where fid=1"));
            }
            int read = 0;
            bool failed = false;
            try {
                auto cursor = engine->OpenCursor(failing, 10);
                for (;;) {
                    if (settled && read == 10) {
                        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from pg")).ToInt64(), 45);
                    }
                    DbResult page;
                    cursor->Fetch(10, page);
                    for (const DbRow& r : page.rows) EXPECT_EQ(r[0].ToInt64(), ++read);
                    if (page.rows.size() < 10) break;
                }
            } catch (const EOleException&) {
                failed = true;
            }
            EXPECT_TRUE(failed);
            EXPECT_LT(read, 30);
            // The connection goes on.
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) from pg")).ToInt64(), 45);
            if (inTrans) {
                EXPECT_TRUE(engine->InTransaction());
                engine->CommitTransaction();
                EXPECT_EQ(Scalar(QStringLiteral("select k from pg where fid=1")).ToInt64(), 99);
                Run(QStringLiteral("update pg set k=0 where fid=1"));
            }
            EXPECT_TRUE(Idle());
        }
    }
}

// A text is refused or answered by the columns its tables have now: the same text again after a
// table is dropped and made anew with other types follows the new table, through a cursor, as a
// statement and with its value bound apart.
TEST_F(EngineCursor, TheSameTextFollowsItsTableAfterTheTableChanges)
{
    const QString text = QStringLiteral("select m % 2 as r from pm order by r");
    const QString bound = QStringLiteral("select m % 2 as r from pm where m > 1 order by r");
    const struct {
        const char* table;
        QString expected;   // the rows, or the refusal
    } cases[] = {
        {"create table pm (m int)", QStringLiteral("1")},
        {"create table pm (m float)", tsql::FloatModuloError(QStringLiteral("float"))},
        {"create table pm (m real)", tsql::FloatModuloError(QStringLiteral("real"))},
        {"create table pm (m decimal(9,0))", QStringLiteral("1")},
        {"create table pm (m int)", QStringLiteral("1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        Run(QStringLiteral("if exists (select * from sysobjects where name = 'pm') drop table pm"));
        Run(QString::fromLatin1(c.table));
        Run(QStringLiteral("insert into pm (m) values (5)"));
        QString got;
        try {
            auto cursor = engine->OpenCursor(text, 20);
            got = Take(*cursor, 20).join(u';');
        } catch (const EOleException& e) {
            got = e.Message();
        }
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(Idle());
        const QString statement = Outcome(text);
        EXPECT_EQ(statement.startsWith(u'!') ? statement.mid(1) : statement, c.expected);
        ExpectBoundAsWritten(bound);
        EXPECT_EQ(Outcome(bound), statement);
    }
}
