// Loading a 100,000-row table into a client dataset page by page through gettabledata, in
// pages of 20 rows as the lists load it, on the embedded engine and on the database server.
//
// Baseline: one plain SELECT of the same rows in the same order ("select * from big order by
// fid") through a query on the same connection, into memory, in the same run. It is the same
// work: the same 100,000 rows come from the same engine into memory; what the paged load does
// beyond it is the paging itself (a cursor over the statement read a page at a time, each
// page's rows appended). Both sides run once before the timing (caches, prepared statements and
// plans warm), then in alternating order, plain first in one iteration and paged first in the
// next.
//
// Time is CPU time: this process's, and on the server the server session's as well (the
// server's share of the work runs in its own process), so that other load on the machine does
// not count. wall_ratio gives the same ratio in elapsed time.
//
// Counters:
//   ratio        paged / plain (CPU time of the client and the server session)
//   wall_ratio   paged / plain in elapsed time
//   pages        page reads of one load (the data module's OnPage): 5,000 full pages and the
//                empty one that ends the load
//   page_bytes   server only: bytes of values the server sent during one load, per page read
//   page_rows    server only: page_bytes over the bytes of one row of the plain SELECT: the
//                rows the server sends per page (20 and, once per load, the row read past the
//                first page)
//   first_rows   server only: the rows the server had sent when the first page was handed
//                over, in rows of the table's first rows (a query of the first 21 rows gives
//                the measure): the first page and one row more, as a page asks for its page
//                only
//   round_trips  server only: exchanges with the server during one load (the cursor reads
//                ahead in chunks that double up to 8,192 rows)
//   plain_server_s, paged_server_s  server only: the server session's share of plain_s and
//                paged_s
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
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <unistd.h>

namespace {

constexpr int Rows = 100000;
constexpr int PageRows = 20;

// The CPU time of a server session's process (the server runs on this machine), in seconds.
double sessionSeconds(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // After the command name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// One engine's program folder, with account set "paging" holding table big.
class Books {
public:
    explicit Books(bool onServer)
    {
        SetProgramDirForTesting(m_dir.path());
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
        for (int from = 1; from <= Rows; from += 1000) {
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
        }
    }
    ~Books()
    {
        dbname = QString();
        try {
            dm->OpenindicatinnDB(dbname);
            dm->ADOCon->Execute(QStringLiteral("DROP DATABASE paging"));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        dm.reset();
        MessageSink::Set({});
        SetProgramDirForTesting(QString());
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
        const double s0 = sessionSeconds(session);
        f();
        const double s1 = sessionSeconds(session);
        const auto c1 = CpuClock::now();
        const auto w1 = std::chrono::steady_clock::now();
        return {std::chrono::duration<double>(c1 - c0).count() + (s1 - s0), std::chrono::duration<double>(w1 - w0).count(), s1 - s0};
    }

    void plain(benchmark::State& state)
    {
        TADOQuery query(dm->ADOCon.get());
        query.SQL().append(QStringLiteral("select * from big order by fid"));
        query.Open();
        if (query.RecordCount() != Rows)
            state.SkipWithError("plain SELECT lost rows");
    }
    void paged(benchmark::State& state)
    {
        TClientDataSet cds;
        cds.SetData(dm->gettabledata(QStringLiteral("big"), QStringLiteral("fid"), QStringLiteral("1=1"), PageRows));
        if (cds.RecordCount() != Rows)
            state.SkipWithError("paged load lost rows");
    }
    // The first rows of the plain SELECT, and only those (the query asks for n rows).
    void head(int n)
    {
        TADOQuery query(dm->ADOCon.get());
        query.SQL().append(QStringLiteral("select * from big order by fid"));
        query.SetMaxRecords(n);
        query.Open();
    }
    qint64 bytes() const { return server ? server->BytesReceived() : 0; }

    std::unique_ptr<TrmtDM> dm;
    pgdb::PgEngine* server = nullptr;
    qint64 session = 0;

private:
    QTemporaryDir m_dir;
};

void pagedLoad(benchmark::State& state, Books& books)
{
    int pages = 0;
    qint64 first = -1;
    const qint64 b0 = books.bytes();
    const qint64 x0 = books.server ? books.server->Exchanges() : 0;
    books.dm->OnPage = [&](int) {
        if (pages++ == 0)
            first = books.bytes() - b0;
    };
    books.paged(state);
    const qint64 b1 = books.bytes();
    const qint64 x1 = books.server ? books.server->Exchanges() : 0;
    books.dm->OnPage = nullptr;
    books.plain(state);
    const qint64 b2 = books.bytes();
    books.head(PageRows + 1);
    const qint64 b3 = books.bytes();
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
        const double rowBytes = double(b2 - b1) / Rows;
        const double pageBytes = double(b1 - b0) / pages;
        state.counters["page_bytes"] = pageBytes;
        state.counters["page_rows"] = pageBytes / rowBytes;
        state.counters["first_rows"] = double(first) / (double(b3 - b2) / (PageRows + 1));
        state.counters["round_trips"] = double(x1 - x0);
    }
}

void BM_PagedLoadEmbedded(benchmark::State& state)
{
    Books books(false);
    pagedLoad(state, books);
}
BENCHMARK(BM_PagedLoadEmbedded)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_PagedLoadServer(benchmark::State& state)
{
    Books books(true);
    pagedLoad(state, books);
}
BENCHMARK(BM_PagedLoadServer)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
