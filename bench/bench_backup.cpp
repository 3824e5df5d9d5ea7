// Backing up an account set on the database server, against the server's own dump tool
// (pg_dump, plain format) dumping the same database, in the same run; and how the backup's time
// grows with the rows.
//
// Baseline: pg_dump of the account set's database into a file, which it syncs to disk as the
// backup syncs its file. Both read every row of every table of one snapshot and write them into
// a file of their own format; the backup writes the portable format (the embedded engine's
// database file). The account sets are made on the server by restoring a backup of the
// program's template with 20,000 and 200,000 ledger rows. Each iteration backs up the small set
// and the large one and dumps the large one, in alternating order (backup first in one
// iteration, dump first in the next).
//
// Time is elapsed time: the server's share of the work runs in the server's own processes, and
// pg_dump in a process of its own.
//
// Counters (medians over the iterations):
//   ratio       backup of the large set / pg_dump of it
//   growth      backup of the large set / backup of the small one (10 times the rows)
//   backup_s    seconds of one backup of the large set
//   small_s     seconds of one backup of the small set
//   pg_dump_s   seconds of one pg_dump of the large set
#include "benchserver.h"
#include "benchstats.h"
#include "brief.h"
#include "ledgerbackup.h"
#include "qtbench_main.h"
#include "platform/db/Engine.h"
#include "platform/db/postgres/PgEngine.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

// The server's dump tool of the newest server version installed.
QString pgDump()
{
    QStringList found;
    for (const QString& version : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(version))) found << version;
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toDouble() < b.toDouble(); });
    return found.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin/pg_dump").arg(found.last());
}

void BM_ServerBackup(benchmark::State& state)
{
    const int small = brief::sized(20000, 200), large = brief::sized(200000, 2000);
    const QString dump = pgDump();
    if (dump.isEmpty()) {
        state.SkipWithError("pg_dump not found (package postgresql)");
        return;
    }
    const ledgerbackup::ProgramFolder dir;
    const std::unique_ptr<DbEngine> server = OpenDbEngine(
        benchserver::server().address() + QStringLiteral("/dpxbackup%1_").arg(QCoreApplication::applicationPid()), 30, QString());
    auto* pg = dynamic_cast<pgdb::PgEngine*>(server.get());
    const std::pair<const char*, int> sets[] = {{"ledgersmall", small}, {"ledgerlarge", large}};
    for (const auto& [name, rows] : sets) {
        const QString file = dir.path() + u'/' + QLatin1String(name);
        DbResult r;
        if (!ledgerbackup::make(file, rows)) {
            state.SkipWithError("the account set could not be made");
            return;
        }
        server->Execute(QStringLiteral("Use Master  RESTORE DATABASE %1 FROM DISK ='%2' with file=1,replace").arg(QLatin1String(name), file), r);
        QFile::remove(file);
    }
    QUrl address(benchserver::server().address());
    address.setPath(u'/' + pg->ServerName(QStringLiteral("ledgerlarge")));
    const auto seconds = [](auto&& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const auto backup = [&](const char* name) {
        return seconds([&] {
            DbResult r;
            server->Execute(QStringLiteral("BACKUP DATABASE %1 TO DISK ='%2/%1.bak' with init").arg(QLatin1String(name), dir.path()), r);
        });
    };
    bool dumped = true;
    const auto pgdump = [&] {
        return seconds([&] {
            QProcess p;
            p.start(dump, {QStringLiteral("--format=plain"), QStringLiteral("--file=") + dir.path() + QStringLiteral("/ledger.sql"),
                           QStringLiteral("--dbname=") + address.toString()});
            dumped = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (!dumped) std::fprintf(stderr, "pg_dump: %s\n", p.readAllStandardError().constData());
        });
    };
    std::vector<double> ratios, growths, backups, smalls, dumps;
    bool backupFirst = true;
    for (auto _ : state) {
        try {
            double b = 0, s = 0, d = 0;
            if (backupFirst) {
                s = backup("ledgersmall");
                b = backup("ledgerlarge");
                d = pgdump();
            } else {
                d = pgdump();
                b = backup("ledgerlarge");
                s = backup("ledgersmall");
            }
            if (!dumped) {
                state.SkipWithError("pg_dump failed");
                break;
            }
            ratios.push_back(b / d);
            growths.push_back(b / s);
            backups.push_back(b);
            smalls.push_back(s);
            dumps.push_back(d);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        backupFirst = !backupFirst;
    }
    state.counters["ratio"] = benchstats::median(ratios);
    state.counters["growth"] = benchstats::median(growths);
    state.counters["backup_s"] = benchstats::median(backups);
    state.counters["small_s"] = benchstats::median(smalls);
    state.counters["pg_dump_s"] = benchstats::median(dumps);
    DbResult r;
    for (const char* name : {"ledgersmall", "ledgerlarge"}) server->Execute(QStringLiteral("Use Master  DROP DATABASE %1").arg(QLatin1String(name)), r);
}
BENCHMARK(BM_ServerBackup)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
