// The memory a query of 1,000,000 rows takes: a TADOQuery over the data module's connection
// opens "select * from big" (the whole result, as the query forms open theirs) on the embedded
// engine, and the process's resident memory at its peak during the opening is compared with
// the rows' data.
//
// Each measurement runs in a process of its own (this program started again with
// --query-memory-child), so that what earlier work left in the heap does not hide what the
// query takes: the child logs in, reads its resident memory, opens the query, and reads its
// peak resident memory (getrusage's ru_maxrss); the figure is the growth from the one to the
// other, with the query still open. The account set is made once, by this process.
//
// Baseline: the rows' data, as the engine stores it: 8 bytes for each number and the UTF-8
// bytes of each text (about 26 bytes a row here).
//
// Counters:
//   peak_MB   growth of resident memory while the query opens, MiB
//   data_MB   the rows' data, MiB
//   ratio     peak_MB / data_MB
#include "brief.h"
#include "DM.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include "rawengines.h"
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

const int Rows = brief::sized(1000000, 10000);
const char* const kChildSwitch = "--query-memory-child";
const QString kDatabase = QStringLiteral("memory");

// Resident memory of this process now (VmRSS), in bytes.
qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The highest resident memory this process has had, in bytes.
qint64 peakBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_maxrss) * 1024;
}

// A program folder whose settings name the embedded engine, with the data module's messages
// answered.
void useProgramFolder(const QString& folder)
{
    SetProgramDir(folder);
    MessageSink::Set([](MsgKind, const QString&, const QString&) { return true; });
}

// The child: one opening of the query, measured. Prints "<growth bytes> <rows>".
int measureChild(const QString& folder)
{
    useProgramFolder(folder);
    auto dm = std::make_unique<TrmtDM>();
    dbname = kDatabase;
    dm->OpenindicatinnDB(dbname);
    TADOQuery query(dm->ADOCon.get());
    query.SQL().append(QStringLiteral("select * from big"));
    const qint64 before = residentBytes();
    query.Open();
    const qint64 peak = peakBytes();
    std::printf("%lld %d\n", static_cast<long long>(peak - before), query.RecordCount());
    return before < 0 ? 1 : 0;
}

// The account set "memory" with table big of Rows rows, in a program folder of its own.
class Books {
public:
    Books()
    {
        useProgramFolder(m_dir.path());
        TIniFile ini(m_dir.path() + QStringLiteral("/log/adolinksetting.ini"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), QStringLiteral("\\sqlexpress"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), QStringLiteral("False"));
        ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), QStringLiteral("30"));
        TrmtDM dm;
        TADOConnection& con = *dm.ADOCon;
        con.Execute(QStringLiteral("create database memory"));
        dbname = kDatabase;
        dm.OpenindicatinnDB(dbname);
        con.Execute(QStringLiteral("CREATE TABLE [dbo].[big] ([fid] [int] NOT NULL ,[name] [varchar] (30) NULL ,"
                                   "[qty] [numeric](18, 4) NULL , CONSTRAINT [PK_big] PRIMARY KEY CLUSTERED ([fid]) "
                                   "ON [PRIMARY]) ON [PRIMARY]"));
        // The rows in one statement on a connection of SQLite's own (with the engine's functions,
        // which the table's triggers call): the same values the engine would store.
        sqlite3* raw = rawengines::openSqlite(rawengines::fileOf(dynamic_cast<sqlitedb::SqliteEngine&>(con.Engine()).Handle()));
        const QByteArray fill = QStringLiteral("insert into big (fid, name, qty) with recursive n(i) as (select 1 union all "
                                               "select i + 1 from n where i < %1) select i, '材料' || i, i % 97 + 0.25 from n")
                                    .arg(Rows).toUtf8();
        char* error = nullptr;
        if (sqlite3_exec(raw, fill.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "filling big: %s\n", error ? error : "?");
            std::abort();
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "select count(*), sum(8 + length(cast(name as blob)) + 8) from big", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) {
            rows = sqlite3_column_int64(st, 0);
            dataBytes = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        dbname = QString();
        dm.OpenindicatinnDB(dbname);
    }
    ~Books()
    {
        MessageSink::Set({});
        SetProgramDir(QString());
    }
    QString folder() const { return m_dir.path(); }
    qint64 rows = 0;
    qint64 dataBytes = 0;

private:
    QTemporaryDir m_dir;
};

void BM_QueryPeakMemory(benchmark::State& state)
{
    Books books;
    if (books.rows != Rows || books.dataBytes <= 0) {
        state.SkipWithError("the table was not filled");
        return;
    }
    double growth = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildSwitch), books.folder()});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError(("the measuring process failed: " + child.readAllStandardError().toStdString()).c_str());
            return;
        }
        const QList<QByteArray> answer = child.readAllStandardOutput().trimmed().split(' ');
        if (answer.size() != 2 || answer[1].toLongLong() != Rows) {
            state.SkipWithError("the query lost rows");
            return;
        }
        growth += answer[0].toDouble();
        state.SetIterationTime(1);   // the figure is the memory, not the time
    }
    const double n = double(state.iterations());
    constexpr double MiB = 1024.0 * 1024.0;
    state.counters["peak_MB"] = growth / n / MiB;
    state.counters["data_MB"] = double(books.dataBytes) / MiB;
    state.counters["ratio"] = growth / n / double(books.dataBytes);
}
BENCHMARK(BM_QueryPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kChildSwitch) == 0) return measureChild(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
