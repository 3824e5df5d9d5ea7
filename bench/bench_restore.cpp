// Restoring the backup of an account set with 2,000,000 ledger rows as a new account set, on the
// database server against the embedded engine, in the same run.
//
// Baseline: the embedded engine restoring the same file. It is the same work up to where the
// rows go: both read the backup, check each of its values against the template's column and
// write the rows into the template's schema; the embedded engine then copies that file into
// place, the server restore sends its rows to the server through COPY a chunk at a time and the
// server writes them. Each iteration restores the file once on each engine, in alternating order
// (embedded first in one iteration, server first in the next), and drops both account sets
// before the next.
//
// Time is elapsed time: the server's share of the work runs in the server's own processes.
//
// Counters:
//   ratio        server / embedded, elapsed time of the restore
//   embedded_s   elapsed seconds of one restore on the embedded engine
//   server_s     elapsed seconds of one restore on the server
//   chunk_kb     the largest chunk of rows the client held at once during a server restore, KiB
//   growth_mb    how much the client's resident memory grew at most during a server restore
#include "benchserver.h"
#include "brief.h"
#include "ledgerbackup.h"
#include "benchstats.h"
#include "qtbench_main.h"
#include "platform/db/Engine.h"
#include "platform/db/postgres/PgEngine.h"
#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

// The process's resident memory (field "VmRSS:") or its peak since the last reset ("VmHWM:"),
// in bytes.
qint64 memoryBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void BM_Restore(benchmark::State& state)
{
    const int rows = brief::sized(int(state.range(0)), 2000);
    const ledgerbackup::ProgramFolder dir;
    const QString backup = dir.path() + QStringLiteral("/ledger");
    if (!ledgerbackup::make(backup, rows)) {
        state.SkipWithError("the backup could not be made");
        return;
    }
    const std::unique_ptr<DbEngine> embedded = OpenDbEngine(QStringLiteral("\\sqlexpress"), 30, dir.path() + QStringLiteral("/Database"));
    const std::unique_ptr<DbEngine> server = OpenDbEngine(
        benchserver::server().address() + QStringLiteral("/dpxrestore%1_").arg(QCoreApplication::applicationPid()), 30, QString());
    const QString restore = QStringLiteral("Use Master  RESTORE DATABASE ledger FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' "
                                           "TO '%2/Database/ledger_data.mdf',MOVE 'materialdB_Log' TO '%2/Database/ledger_log.ldf'")
                                .arg(backup, dir.path());
    const auto timed = [&](DbEngine& e) {
        DbResult r;
        const auto t0 = std::chrono::steady_clock::now();
        e.Execute(restore, r);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    double embeddedSeconds = 0, serverSeconds = 0;
    qint64 growth = 0, chunk = 0;
    bool embeddedFirst = true;
    for (auto _ : state) {
        const auto onServer = [&] {
            resetPeakMemory();
            const qint64 resident = memoryBytes("VmRSS:");
            serverSeconds += timed(*server);
            growth = std::max(growth, memoryBytes("VmHWM:") - resident);
            chunk = std::max(chunk, pgdb::LargestRestoreChunk());
        };
        try {
            if (embeddedFirst) {
                embeddedSeconds += timed(*embedded);
                onServer();
            } else {
                onServer();
                embeddedSeconds += timed(*embedded);
            }
            state.PauseTiming();
            DbResult r;
            for (DbEngine* e : {embedded.get(), server.get()}) e->Execute(QStringLiteral("Use Master  DROP DATABASE ledger"), r);
            state.ResumeTiming();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        embeddedFirst = !embeddedFirst;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["embedded_s"] = embeddedSeconds / n;
    state.counters["server_s"] = serverSeconds / n;
    state.counters["ratio"] = embeddedSeconds > 0 ? serverSeconds / embeddedSeconds : 0;
    state.counters["chunk_kb"] = double(chunk) / 1024;
    state.counters["growth_mb"] = double(growth) / (1 << 20);
}
BENCHMARK(BM_Restore)->Arg(2000000)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond);

// How the embedded engine's restore grows with the rows: a backup of 200,000 and one of
// 2,000,000 ledger rows restored as new account sets, each iteration restoring both (the small
// one first in one iteration, the large one first in the next) and dropping them.
//
// Counters (medians over the iterations):
//   growth    restore of 2,000,000 rows / restore of 200,000 rows (10 times the rows)
//   small_s   seconds of one restore of 200,000 rows
//   large_s   seconds of one restore of 2,000,000 rows
void BM_RestoreGrowth(benchmark::State& state)
{
    const int small = brief::sized(200000, 200), large = brief::sized(2000000, 2000);
    const ledgerbackup::ProgramFolder dir;
    for (const auto& [name, rows] : {std::pair{"small", small}, std::pair{"large", large}})
        if (!ledgerbackup::make(dir.path() + u'/' + QLatin1String(name), rows)) {
            state.SkipWithError("the backup could not be made");
            return;
        }
    const std::unique_ptr<DbEngine> embedded = OpenDbEngine(QStringLiteral("\\sqlexpress"), 30, dir.path() + QStringLiteral("/Database"));
    const auto restore = [&](const char* name) {
        DbResult r;
        const auto t0 = std::chrono::steady_clock::now();
        embedded->Execute(QStringLiteral("Use Master  RESTORE DATABASE %1 FROM DISK ='%2/%1' with file=1,replace")
                              .arg(QLatin1String(name), dir.path()), r);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> smalls, larges, growths;
    bool smallFirst = true;
    for (auto _ : state) {
        try {
            double s = 0, l = 0;
            if (smallFirst) {
                s = restore("small");
                l = restore("large");
            } else {
                l = restore("large");
                s = restore("small");
            }
            smalls.push_back(s);
            larges.push_back(l);
            growths.push_back(l / s);
            state.PauseTiming();
            DbResult r;
            for (const char* name : {"small", "large"}) embedded->Execute(QStringLiteral("Use Master  DROP DATABASE %1").arg(QLatin1String(name)), r);
            state.ResumeTiming();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        smallFirst = !smallFirst;
    }
    state.counters["growth"] = benchstats::median(growths);
    state.counters["small_s"] = benchstats::median(smalls);
    state.counters["large_s"] = benchstats::median(larges);
}
BENCHMARK(BM_RestoreGrowth)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
