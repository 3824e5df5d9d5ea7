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
#include "qtbench_main.h"
#include "platform/db/Engine.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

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

// The program's account-set template with rows ledger rows written by SQLite itself.
bool makeBackup(const QString& file, int rows)
{
    if (!QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), file)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) return false;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);   // the rows are written as the columns hold them
    const QByteArray fill = QStringLiteral(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; "
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
        "INSERT INTO imexsrglist (fid, pid, Mid, iid, eid, bdate, comment, dptprj, bnum, iqty, isprice, idprice, eqty, esprice, "
        "edprice, srgqty, srgcost, remark, printed) "
        "SELECT x, 1 + x % 24, 1 + x % 8000, x / 10, 0, printf('2023-%02d-%02d', 1 + x % 12, 1 + x % 28), '入库', '一工区', "
        "'RK' || (x / 10), x % 50 * 0.5, 12.25, x % 50 * 6.125, 0, 0, 0, x % 50 * 0.5, x % 50 * 6.125, '', 0 FROM n; "
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('imexsrglist', %1); COMMIT;").arg(rows).toUtf8();
    const int rc = sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

void BM_Restore(benchmark::State& state)
{
    const int rows = brief::sized(int(state.range(0)), 2000);
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("dpxdata"));
    QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), dir.path() + QStringLiteral("/dpxdata/materialdb"));
    const QString backup = dir.path() + QStringLiteral("/ledger");
    if (!makeBackup(backup, rows)) {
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
    SetProgramDir(QString());
}
BENCHMARK(BM_Restore)->Arg(2000000)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
