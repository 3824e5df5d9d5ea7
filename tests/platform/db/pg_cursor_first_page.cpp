// The server's cursor hands out the first page of a long result before the server has read the
// rest. The rows come through a view whose values past the first rows pass a gate: while
// another session holds an advisory lock, the server cannot produce them and the statement
// fails. With the gate closed the first page must come, whole and in order; a cursor that read
// further than its first exchange and the read-ahead after it before handing the page out fails
// with the gate's error. Once the gate is open the rest comes, every row once.
#include "pg_engine_test.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/postgres/PgCursor.h"
#include <algorithm>
#include <libpq-fe.h>

namespace {

constexpr int kPage = 20;
// The rows the server may produce before the first page is handed out: the first exchange
// (a page and one row more) and the read-ahead asked for after it. Past them the gate holds.
constexpr int kOpenRows = kPage + 1 + pgdb::PgCursor::kChunk;
constexpr int kRows = kOpenRows + 3000;
constexpr int kGateKey = 4242;

} // namespace

class PgCursorFirstPage : public PgEngineTest {
protected:
    void SetUp() override
    {
        PgEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"),
                       {QStringLiteral("CREATE TABLE [dbo].[big] ([fid] [int] NOT NULL ,[name] [varchar] (20) NULL ,"
                                       "CONSTRAINT [PK_big] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]")});
        for (int from = 1; from <= kRows; from += 2000) {
            QStringList values;
            for (int i = from; i < std::min(from + 2000, kRows + 1); ++i) values << QStringLiteral("(%1, 'n%1')").arg(i);
            Run(QStringLiteral("insert into big (fid, name) values ") + values.join(u','));
        }
        // The gate, and the view through it: the rows in key order, each value of g computed as
        // the row is produced (the inner query keeps the order and is not merged into the outer
        // one, so no sort above it makes the server read every row first).
        auto& server = dynamic_cast<pgdb::PgEngine&>(*engine);
        DbResult r;
        server.ExecuteNative(QStringLiteral(
                                 "create function gate(f int) returns int language plpgsql volatile as $$ begin "
                                 "if f > %1 and not pg_try_advisory_xact_lock_shared(%2) then "
                                 "raise exception 'gate closed at row %', f; end if; return f; end $$")
                                 .arg(kOpenRows).arg(kGateKey),
                             r);
        server.ExecuteNative(QStringLiteral("create view gated as select fid, name, gate(fid) as g "
                                            "from (select fid, name from big order by fid offset 0) s"),
                             r);
        server.ExecuteNative(QStringLiteral("select current_database()"), r);
        m_database = r.rows.value(0).value(0).ToString();
    }
    void TearDown() override
    {
        if (m_holder) PQfinish(m_holder);
        PgEngineTest::TearDown();
    }
    // Another session of the account set's database takes the gate's lock: the rows past the
    // first ones cannot be produced until OpenGate.
    void CloseGate()
    {
        m_holder = PQconnectdb(pgtest::MaintenanceInfo(m_database).constData());
        ASSERT_EQ(PQstatus(m_holder), CONNECTION_OK) << PQerrorMessage(m_holder);
        PGresult* r = PQexec(m_holder, QStringLiteral("select pg_advisory_lock(%1)").arg(kGateKey).toUtf8().constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(m_holder);
        PQclear(r);
    }
    void OpenGate()
    {
        PGresult* r = PQexec(m_holder, QStringLiteral("select pg_advisory_unlock(%1)").arg(kGateKey).toUtf8().constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(m_holder);
        PQclear(r);
    }
    // Rows from..to of the view as text: fid|name|g.
    static QStringList Expected(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i) out << QStringLiteral("%1|n%1|%1").arg(i);
        return out;
    }
    static QStringList Texts(const TRowStore& rows, qsizetype from = 0)
    {
        QStringList out;
        for (qsizetype r = from; r < rows.Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < rows.Columns(); ++c) cells << rows.Value(r, c).ToString();
            out << cells.join(u'|');
        }
        return out;
    }

    QString m_database;
    PGconn* m_holder = nullptr;
};

TEST_F(PgCursorFirstPage, TheFirstPageComesBeforeTheServerReadsTheRest)
{
    // Pages of the engine's cursor: the first while the gate is closed, then the rest.
    CloseGate();
    DbResult page;
    page.intoStore = true;
    std::unique_ptr<DbCursor> cursor;
    try {
        cursor = engine->OpenCursor(QStringLiteral("select fid, name, g from gated"), kPage);
        cursor->Fetch(kPage, page);
    } catch (const EOleException& e) {
        FAIL() << "the first page waited for rows the server could not produce: " << e.Message().toStdString();
    }
    EXPECT_EQ(Texts(page.values), Expected(1, kPage));
    OpenGate();
    for (;;) {
        const qsizetype before = page.values.Rows();
        cursor->Fetch(kPage, page);
        if (page.values.Rows() - before < kPage) break;
    }
    EXPECT_EQ(Texts(page.values), Expected(1, kRows));
}

TEST_F(PgCursorFirstPage, AListsDatasetIsOpenOnItsFirstRowBeforeTheRestIsRead)
{
    // The way a list reads its rows: a query's cursor, its first page into the packet a client
    // dataset opens on.
    Run(QStringLiteral("Use Master"));
    TADOConnection con;
    con.SetLoginPrompt(false);
    con.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                           "Initial Catalog=master;Data Source=")
                            + Address());
    con.Open();
    TADOQuery q(&con);
    q.SQL() << QStringLiteral("Use acc");
    q.ExecSQL();
    CloseGate();
    q.SQL().clear();
    q.SQL() << QStringLiteral("select fid, name, g from gated");
    auto content = std::make_shared<TPacketContent>();
    try {
        q.OpenCursor(kPage);
        ASSERT_EQ(q.ReadNext(kPage, *content), kPage);
    } catch (const Exception& e) {
        FAIL() << "the first page waited for rows the server could not produce: " << e.Message().toStdString();
    }
    TClientDataSet cds;
    cds.SetData(TDataPacket(std::make_shared<TPacketContent>(*content)));
    ASSERT_TRUE(cds.Active());
    EXPECT_EQ(cds.RecordCount(), kPage);
    EXPECT_EQ(cds.RecNo(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("fid"))->AsInteger(), 1);
    EXPECT_EQ(cds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("n1"));
    OpenGate();
    while (q.ReadNext(kPage, *content) == kPage) {
    }
    q.CloseCursor();
    EXPECT_EQ(Texts(content->values), Expected(1, kRows));
}
