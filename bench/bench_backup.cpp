// Backing up an account set on the database server, against the server's own dump tool
// (pg_dump) dumping the same database, in the same run; and how the backup's time grows with the
// rows.
//
// Baseline: pg_dump of the account set's database into a file, which it syncs to disk as the
// backup syncs its file, in its custom format (-Fc, compressed, the format a server's own
// backups are kept in) at 200,000 and at 2,000,000 ledger rows, and in its plain format at
// 200,000. All read every row of every table of one snapshot and write them into a file of their
// own format; the backup writes the portable format (the embedded engine's database file). The
// account sets are made on the server by restoring a backup of the program's template with
// 20,000, 200,000 and 2,000,000 ledger rows. Each iteration backs up the three sets and dumps the
// two larger ones, in alternating order (backups first in one iteration, dumps first in the
// next).
//
// Time is elapsed time: the server's share of the work runs in the server's own processes, and
// pg_dump in a process of its own.
//
// Counters (medians over the iterations):
//   ratio        backup of 200,000 rows / pg_dump -Fc of them
//   ratio_2m     backup of 2,000,000 rows / pg_dump -Fc of them
//   plain_ratio  backup of 200,000 rows / pg_dump (plain) of them
//   growth       backup of 200,000 rows / backup of 20,000 (10 times the rows)
//   growth_2m    backup of 2,000,000 rows / backup of 200,000 (10 times the rows)
//   backup_s, small_s, huge_s          seconds of one backup of 200,000, 20,000, 2,000,000 rows
//   pg_dump_s, fc_s, fc_2m_s           seconds of one pg_dump: plain and -Fc of 200,000, -Fc of 2,000,000
//   load         the machine's load average (1 minute) as the iterations started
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
#include <cstdio>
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

// The machine's load average over the last minute.
double loadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

void BM_ServerBackup(benchmark::State& state)
{
    const int small = brief::sized(20000, 200), large = brief::sized(200000, 2000), huge = brief::sized(2000000, 4000);
    const QString dump = pgDump();
    if (dump.isEmpty()) {
        state.SkipWithError("pg_dump not found (package postgresql)");
        return;
    }
    const ledgerbackup::ProgramFolder dir;
    const std::unique_ptr<DbEngine> server = OpenDbEngine(
        benchserver::server().address() + QStringLiteral("/dpxbackup%1_").arg(QCoreApplication::applicationPid()), 30, QString());
    auto* pg = dynamic_cast<pgdb::PgEngine*>(server.get());
    const std::pair<const char*, int> sets[] = {{"ledgersmall", small}, {"ledgerlarge", large}, {"ledgerhuge", huge}};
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
    // pg_dump of the set in format ("plain" or "custom").
    const auto pgdump = [&](const char* name, const char* format) {
        QUrl address(benchserver::server().address());
        address.setPath(u'/' + pg->ServerName(QLatin1String(name)));
        return seconds([&] {
            QProcess p;
            p.start(dump, {QStringLiteral("--format=") + QLatin1String(format),
                           QStringLiteral("--file=%1/%2.%3").arg(dir.path(), QLatin1String(name), QLatin1String(format)),
                           QStringLiteral("--dbname=") + address.toString()});
            const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            if (!ok) std::fprintf(stderr, "pg_dump: %s\n", p.readAllStandardError().constData());
            dumped = dumped && ok;
        });
    };
    std::vector<double> ratios, ratios2m, plainRatios, growths, growths2m, backups, smalls, huges, plains, fcs, fcs2m, loads;
    bool backupFirst = true;
    for (auto _ : state) {
        try {
            loads.push_back(loadAverage());
            double b = 0, s = 0, h = 0, d = 0, fc = 0, fc2m = 0;
            const auto backups3 = [&] {
                s = backup("ledgersmall");
                b = backup("ledgerlarge");
                h = backup("ledgerhuge");
            };
            const auto dumps3 = [&] {
                d = pgdump("ledgerlarge", "plain");
                fc = pgdump("ledgerlarge", "custom");
                fc2m = pgdump("ledgerhuge", "custom");
            };
            if (backupFirst) {
                backups3();
                dumps3();
            } else {
                dumps3();
                backups3();
            }
            if (!dumped) {
                state.SkipWithError("pg_dump failed");
                break;
            }
            ratios.push_back(b / fc);
            ratios2m.push_back(h / fc2m);
            plainRatios.push_back(b / d);
            growths.push_back(b / s);
            growths2m.push_back(h / b);
            backups.push_back(b);
            smalls.push_back(s);
            huges.push_back(h);
            plains.push_back(d);
            fcs.push_back(fc);
            fcs2m.push_back(fc2m);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        backupFirst = !backupFirst;
    }
    state.counters["ratio"] = benchstats::median(ratios);
    state.counters["ratio_2m"] = benchstats::median(ratios2m);
    state.counters["plain_ratio"] = benchstats::median(plainRatios);
    state.counters["growth"] = benchstats::median(growths);
    state.counters["growth_2m"] = benchstats::median(growths2m);
    state.counters["backup_s"] = benchstats::median(backups);
    state.counters["small_s"] = benchstats::median(smalls);
    state.counters["huge_s"] = benchstats::median(huges);
    state.counters["pg_dump_s"] = benchstats::median(plains);
    state.counters["fc_s"] = benchstats::median(fcs);
    state.counters["fc_2m_s"] = benchstats::median(fcs2m);
    state.counters["load"] = benchstats::median(loads);
    DbResult r;
    for (const auto& set : sets) server->Execute(QStringLiteral("Use Master  DROP DATABASE %1").arg(QLatin1String(set.first)), r);
}
BENCHMARK(BM_ServerBackup)->Iterations(brief::iterations(3))->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv);
}
