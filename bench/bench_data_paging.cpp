// Loading a 100,000-row table into a client dataset page by page through gettabledata, in
// pages of 20 rows as the lists load it, on the embedded engine and on the database server; on
// the server once more with 20,000 rows (BM_PagedLoadSmallServer), where the cursor's first
// exchanges weigh more.
//
// Baseline: a direct read of the same rows in the same order ("select * from big order by fid")
// with the engine's own client library, into memory (a vector of the rows' values): on the
// embedded engine SQLite on a connection of its own to the account set's file, the statement
// prepared and stepped; on the server libpq on a connection of its own to the account set's
// database, the one result read whole and its values converted. It is the same work: the same
// 100,000 rows come from the same engine into memory; what the paged load does beyond it is
// the program's layers and the paging itself (a cursor over the statement read a page at a
// time, each page's rows appended). Both sides run once before the timing (caches, prepared
// statements and plans warm), then in alternating order, direct first in one iteration and
// paged first in the next.
//
// Time is CPU time: this process's, and on the server the server sessions' as well (the
// server's share of the work runs in their own processes), so that other load on the machine
// does not count. wall_ratio gives the same ratio in elapsed time.
//
// Counters:
//   ratio        paged / direct (CPU time of the client and the server sessions)
//   wall_ratio   paged / direct in elapsed time
//   pages        page reads of one load (the data module's OnPage): 5,000 full pages (of 20,000
//                rows 1,000) and the empty one that ends the load
//   round_trips  server only: exchanges with the server during one load (the cursor reads
//                the first page, then ahead in chunks of 8,192 rows)
//   round_trips_per_page  server only: round_trips / pages
//   plain_server_s, paged_server_s  server only: the server sessions' share of plain_s and
//                paged_s
#include "brief.h"
#include "DM.h"
#include "benchserver.h"
#include "cpuclock.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include "rawengines.h"
#include "sessioncpu.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int Rows = brief::sized(100000, 2000);
const int SmallRows = brief::sized(20000, 1000);
constexpr int PageRows = 20;

// One engine's program folder, with account set "paging" holding table big.
class Books {
public:
    Books(bool onServer, int rows)
        : m_rowCount(rows)
    {
        SetProgramDir(m_dir.path());
        MessageSink::Set([](MsgKind, const QString&, const QString&) { return true; });
        const QString serverName = onServer ? benchserver::server().address()
                                                  + QStringLiteral("/dpxpaging%1_").arg(QCoreApplication::applicationPid())
                                            : QStringLiteral("\\sqlexpress");
        TIniFile ini(m_dir.path() + QStringLiteral("/log/adolinksetting.ini"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), serverName);
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), QStringLiteral("False"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), QStringLiteral("30"));
        dm = std::make_unique<TrmtDM>();
        TADOConnection& con = *dm->ADOCon;
        con.Execute(QStringLiteral("create database paging"));
        dbname = QStringLiteral("paging");
        dm->OpenindicatinnDB(dbname);
        con.Execute(QStringLiteral("CREATE TABLE [dbo].[big] ([fid] [int] NOT NULL ,[name] [varchar] (30) NULL ,"
                                   "[qty] [numeric](18, 4) NULL , CONSTRAINT [PK_big] PRIMARY KEY CLUSTERED ([fid]) "
                                   "ON [PRIMARY]) ON [PRIMARY]"));
        con.BeginTrans();
        for (int from = 1; from <= m_rowCount; from += 1000) {
            QString sql = QStringLiteral("insert into big (fid, name, qty) values ");
            for (int i = from; i < from + 1000; ++i)
                sql += QStringLiteral("%1(%2, '材料%2', %3)").arg(i == from ? QString() : QStringLiteral(",")).arg(i).arg(i % 97 + 0.25);
            con.Execute(sql);
        }
        con.CommitTrans();
        server = dynamic_cast<pgdb::PgEngine*>(&con.Engine());
        if (server) {
            DbResult r;
            server->ExecuteNative(QStringLiteral("select pg_backend_pid()"), r);
            session = r.rows.value(0).value(0).ToInt64();
            m_pg = rawengines::connectServer(serverName, *server, dbname);
            directSession = PQbackendPID(m_pg);
        } else {
            m_sqlite = rawengines::openSqlite(rawengines::fileOf(dynamic_cast<sqlitedb::SqliteEngine&>(con.Engine()).Handle()));
        }
    }
    ~Books()
    {
        if (m_pg)
            PQfinish(m_pg);
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        dbname = QString();
        try {
            dm->OpenindicatinnDB(dbname);
            dm->ADOCon->Execute(QStringLiteral("DROP DATABASE paging"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        dm.reset();
        MessageSink::Set({});
        SetProgramDir(QString());
    }

    // CPU time of this process and the server session, and elapsed time.
    struct Cost {
        double cpu = 0, wall = 0, server = 0;
    };
    template <class F>
    Cost measure(F&& f)
    {
        const auto w0 = std::chrono::steady_clock::now();
        const auto c0 = CpuClock::now();
        const double s0 = sessioncpu::seconds(session) + sessioncpu::seconds(directSession);
        f();
        const double s1 = sessioncpu::seconds(session) + sessioncpu::seconds(directSession);
        const auto c1 = CpuClock::now();
        const auto w1 = std::chrono::steady_clock::now();
        return {std::chrono::duration<double>(c1 - c0).count() + (s1 - s0), std::chrono::duration<double>(w1 - w0).count(), s1 - s0};
    }

    // The direct read.
    void plain(benchmark::State& state)
    {
        std::vector<Row> rows;
        rows.reserve(m_rowCount);
        if (m_pg) {
            PGresult* r = PQexec(m_pg, "select * from big order by fid");
            const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : 0;
            for (int i = 0; i < n; ++i)
                rows.push_back({std::strtoll(PQgetvalue(r, i, 0), nullptr, 10),
                                std::string(PQgetvalue(r, i, 1), size_t(PQgetlength(r, i, 1))),
                                std::strtod(PQgetvalue(r, i, 2), nullptr)});
            PQclear(r);
        } else {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v3(m_sqlite, "select * from big order by fid", -1, 0, &st, nullptr) != SQLITE_OK)
                std::abort();
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.push_back({sqlite3_column_int64(st, 0),
                                std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), size_t(sqlite3_column_bytes(st, 1))),
                                sqlite3_column_double(st, 2)});
            sqlite3_finalize(st);
        }
        if (rows.size() != size_t(m_rowCount))
            state.SkipWithError("direct read lost rows");
        benchmark::DoNotOptimize(rows.data());
    }
    void paged(benchmark::State& state)
    {
        TClientDataSet cds;
        cds.SetData(dm->gettabledata(QStringLiteral("big"), QStringLiteral("fid"), QStringLiteral("1=1"), PageRows));
        if (cds.RecordCount() != m_rowCount)
            state.SkipWithError("paged load lost rows");
    }
    std::unique_ptr<TrmtDM> dm;
    pgdb::PgEngine* server = nullptr;
    qint64 session = 0, directSession = 0;

private:
    struct Row {
        qint64 fid;
        std::string name;
        double qty;
    };
    int m_rowCount;
    QTemporaryDir m_dir;
    sqlite3* m_sqlite = nullptr;
    PGconn* m_pg = nullptr;
};

void pagedLoad(benchmark::State& state, Books& books)
{
    int pages = 0;
    const qint64 x0 = books.server ? books.server->Exchanges() : 0;
    books.dm->OnPage = [&](int) { ++pages; };
    books.paged(state);
    const qint64 x1 = books.server ? books.server->Exchanges() : 0;
    books.dm->OnPage = nullptr;
    books.plain(state);
    Books::Cost plain, paged;
    bool plainFirst = true;
    for (auto _ : state) {
        const auto p = [&] { return books.measure([&] { books.plain(state); }); };
        const auto g = [&] { return books.measure([&] { books.paged(state); }); };
        Books::Cost a, b;
        if (plainFirst) {
            a = p();
            b = g();
        } else {
            b = g();
            a = p();
        }
        plainFirst = !plainFirst;
        plain.cpu += a.cpu;
        plain.wall += a.wall;
        plain.server += a.server;
        paged.server += b.server;
        paged.cpu += b.cpu;
        paged.wall += b.wall;
        state.SetIterationTime(b.cpu);
    }
    const double n = double(state.iterations());
    state.counters["plain_s"] = plain.cpu / n;
    state.counters["paged_s"] = paged.cpu / n;
    state.counters["ratio"] = plain.cpu > 0 ? paged.cpu / plain.cpu : 0;
    if (books.server) {
        state.counters["plain_server_s"] = plain.server / n;
        state.counters["paged_server_s"] = paged.server / n;
    }
    state.counters["wall_ratio"] = plain.wall > 0 ? paged.wall / plain.wall : 0;
    state.counters["pages"] = pages;
    if (books.server && pages > 0) {
        state.counters["round_trips"] = double(x1 - x0);
        state.counters["round_trips_per_page"] = double(x1 - x0) / pages;
    }
}

void BM_PagedLoadEmbedded(benchmark::State& state)
{
    Books books(false, Rows);
    pagedLoad(state, books);
}
BENCHMARK(BM_PagedLoadEmbedded)->UseManualTime()->Iterations(brief::iterations(4))->Unit(benchmark::kMillisecond);

void BM_PagedLoadServer(benchmark::State& state)
{
    Books books(true, Rows);
    pagedLoad(state, books);
}
BENCHMARK(BM_PagedLoadServer)->UseManualTime()->Iterations(brief::iterations(4))->Unit(benchmark::kMillisecond);

void BM_PagedLoadSmallServer(benchmark::State& state)
{
    Books books(true, SmallRows);
    pagedLoad(state, books);
}
BENCHMARK(BM_PagedLoadSmallServer)->UseManualTime()->Iterations(brief::iterations(8))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
