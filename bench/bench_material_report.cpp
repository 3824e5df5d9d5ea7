// The stock and in/out/stock report (every category and every material, four statistics each)
// over 10,000 materials in 200 categories, against the same report over 1,000 materials in 20
// categories, both computed in the same run. Each material has stock, a posted receipt and a
// posted issue. Reports large / small: a report linear in its materials gives about 10.
// Baseline of report / statements: the statements the large report sends to the engine (caught
// as it runs once before the timing), run directly in the same order, each opened as a query on
// the same connection and every field of its rows read: the same reads of the same data, without
// the report's own work (walking the categories, paging the materials, filling the grids). Three
// iterations; in each, the report and its statements run in alternating order, both warm.
// Baseline of report / grouped: one grouped statement over the same bill lines the report reads
// (the posted receipts' and issues' lines of the period), "select mid,sum(qty),sum(dprice) …
// group by mid", its rows read: a report that reads the period's lines once costs little more;
// one that reads them again for each material or category costs many times more.
// BM_MaterialReportGrowth runs on the embedded engine, BM_MaterialReportServer the same on the
// database server (the one at DPX_PG_ADDRESS, or a private one started for the run), where the
// processor time is this process's and the server session's together (the server's share of
// the work runs there), beside the elapsed time.
#include "benchbooks.h"
#include "benchserver.h"
#include "sessioncpu.h"
#include "grid/control/DBGridGxUnit.h"
#include "qtbench_main.h"
#include "reports/StatMaterialReport.h"

#include "platform/db/postgres/PgEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace {

using namespace benchbooks;

// An account set with the given materials spread over the given level-1 categories.
class Books : public AccountSet {
public:
    Books(Folder& folder, const QString& name, int materials, int categories) : AccountSet(folder, name)
    {
        connection().BeginTrans();
        run(QStringLiteral("update breedlist set bparent=1 where fid=1"));
        for (int c = 0; c < categories; ++c)
            run(QStringLiteral("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,pricemodal,breedtype) "
                               "values (%1,1,'000%1',1,0,'分类%1',0,0)")
                    .arg(c + 2, 3, 10, QLatin1Char('0')));
        run(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,brecorded,cfcode,supcode) values (1,0,1,'RK1',1,'000002','000002')"));
        run(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded,bcylm,breb,dptcode,pjtcode) "
                           "values (1,0,'2024-11-05',2,2,'CK1',1,0,0,'000002','000002')"));
        for (int m = 1; m <= materials; ++m) {
            const QString bid = QStringLiteral("%1").arg(2 + m % categories, 3, 10, QLatin1Char('0'));
            run(QStringLiteral("insert into mtrlist (fid,bid,code,mname,mtype,munit) values (%1,%2,'000%2','材料%1','型号','个')")
                    .arg(m)
                    .arg(bid));
            run(QStringLiteral("insert into msrglist (mid,qty,cost,preqty,precost) values (%1,%2,%3,2,20)")
                    .arg(m)
                    .arg(m % 7 + 1)
                    .arg(m % 11 + 10));
            run(QStringLiteral("insert into ibdetail (iid,mid,qty,amount,dprice) values (1,%1,3,30,30)").arg(m));
            run(QStringLiteral("insert into ebdetail (eid,mid,qty,dprice) values (1,%1,1,10)").arg(m));
        }
        connection().CommitTrans();
    }
};

// The statements one computation of the report sends to the engine ("Use" of the database the
// connection is in already is not sent), in order.
QStringList reportstatements(Books& books, TrmtDM& dm)
{
    books.use(dm);
    QStringList sqls;
    dm.OnSQL = [&](const QString& sql) {
        if (!sql.startsWith(QLatin1String("Use "), Qt::CaseInsensitive))
            sqls << sql;
    };
    {
        Tfrmmaterialreport form;
        form.Calsdata();
    }
    dm.OnSQL = nullptr;
    return sqls;
}

// The same statements run directly: each SELECT opened as a query on the same connection and
// its rows read, any other statement executed.
void runstatements(TrmtDM& dm, const QStringList& sqls)
{
    for (const QString& sql : sqls) {
        TADOQuery query(dm.ADOCon.get());
        query.SQL().append(sql);
        if (!sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
            query.ExecSQL();
            continue;
        }
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            for (TField* f : query.Fields())
                benchmark::DoNotOptimize(f->Value());
    }
}

// The grouped statement over the lines the report reads, its rows read.
const QString kGrouped = QStringLiteral(
    "select mid,sum(qty) as qty,sum(dprice) as dprice from ("
    "select b.mid,b.qty,b.dprice from ibmaster a,ibdetail b where a.fid=b.iid and a.pid=0 and a.brecorded=1 union all "
    "select b.mid,b.qty,b.dprice from ebmaster a,ebdetail b where a.fid=b.eid and a.pid=0 and a.brecorded=1) t group by mid");

struct Times {
    double report = 0, statements = 0, grouped = 0;
    double reportwall = 0, groupedwall = 0;   // elapsed time, beside the processor time of the others
};

// The server session of the data module's connection, whose processor time counts with this
// process's; 0 on the embedded engine.
qint64 g_session = 0;

// The data module's session on the server, in the account set it is in now (a connection of
// each database): 0 on the embedded engine.
qint64 sessionOf(TrmtDM& dm)
{
    auto* pg = dynamic_cast<pgdb::PgEngine*>(&dm.ADOCon->Engine());
    if (!pg)
        return 0;
    DbResult r;
    pg->ExecuteNative(QStringLiteral("select pg_backend_pid()"), r);
    return r.rows.isEmpty() ? 0 : r.rows.first()[0].ToString().toLongLong();
}

// The processor time f takes, in seconds: this process's, and the server session's.
double cpu(const std::function<void()>& f)
{
    const double s0 = sessioncpu::seconds(g_session);
    const double own = seconds(f);
    return own + sessioncpu::seconds(g_session) - s0;
}

// The elapsed time f takes, in seconds.
double wall(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// One computation of the report and one run of its statements, in the given order.
void measure(Books& books, TrmtDM& dm, const QStringList& sqls, bool reportFirst, Times& t, int& rows)
{
    books.use(dm);
    g_session = sessionOf(dm);
    // Opening the other account set closed this one's file, and with it the engine's page cache
    // and prepared statements: its statements once, untimed, so that the report and the grouped
    // statement both run warm, whichever runs first.
    runstatements(dm, sqls);
    const auto report = [&] {
        Tfrmmaterialreport form;
        t.reportwall += wall([&] { t.report += cpu([&] { form.Calsdata(); }); });
        rows = form.StringGrid2->RowCount();
    };
    const auto statements = [&] {
        t.statements += cpu([&] { runstatements(dm, sqls); });
        t.groupedwall += wall([&] { t.grouped += cpu([&] { runstatements(dm, {kGrouped}); }); });
    };
    if (reportFirst) {
        report();
        statements();
    } else {
        statements();
        report();
    }
}

void reportGrowth(benchmark::State& state, const QString& serverName)
{
    Folder folder(serverName);
    // A brief run too has the full sizes and the three iterations: with fewer materials the
    // fixed costs hide what a statement per material costs, and a brief run is there to catch
    // it; its figure is a ratio of processor times taken seconds apart on a machine whose other
    // work slows this process's by a third from one second to the next, which one iteration of
    // each size would give as it came (the sets are made once; each iteration costs a few
    // seconds of the minutes they take).
    Books small(folder, QStringLiteral("small"), 1000, 20);
    Books large(folder, QStringLiteral("large"), 10000, 200);
    auto dm = std::make_unique<TrmtDM>();
    // On the server, each set's statistics counted once its rows are in, as the server's
    // background work counts them some time after such a load: the plans of both sizes are made
    // from their rows, not from whatever that work had reached when each one runs.
    for (Books* books : {&small, &large}) {
        books->use(*dm);
        if (auto* pg = dynamic_cast<pgdb::PgEngine*>(&dm->ADOCon->Engine())) {
            DbResult r;
            pg->ExecuteNative(QStringLiteral("ANALYZE"), r);
        }
    }
    // Each report once before the timing (which also gives its statements): warm on both sides.
    const QStringList smallsqls = reportstatements(small, *dm);
    const QStringList largesqls = reportstatements(large, *dm);
    runstatements(*dm, smallsqls);
    runstatements(*dm, largesqls);
    runstatements(*dm, {kGrouped});
    Times s, l;
    int rows = 0, smallrows = 0;
    bool reportFirst = true;
    for (auto _ : state) {
        measure(small, *dm, smallsqls, reportFirst, s, smallrows);
        measure(large, *dm, largesqls, reportFirst, l, rows);
        reportFirst = !reportFirst;
    }
    const double n = double(state.iterations());
    state.counters["small_s"] = s.report / n;
    state.counters["large_s"] = l.report / n;
    state.counters["large/small"] = s.report > 0 ? l.report / s.report : 0;
    state.counters["statements"] = double(largesqls.size());
    state.counters["statements_s"] = l.statements / n;
    state.counters["report/statements"] = l.statements > 0 ? l.report / l.statements : 0;
    state.counters["grouped_s"] = l.grouped / n;
    state.counters["report/grouped"] = l.grouped > 0 ? l.report / l.grouped : 0;
    state.counters["wall_report/grouped"] = l.groupedwall > 0 ? l.reportwall / l.groupedwall : 0;
    state.counters["wall_large/small"] = s.reportwall > 0 ? l.reportwall / s.reportwall : 0;
    state.counters["detail_rows"] = rows;
    state.counters["load"] = sessioncpu::loadAverage();
    g_session = 0;
}

void BM_MaterialReportGrowth(benchmark::State& state) { reportGrowth(state, QStringLiteral("\\sqlexpress")); }

void BM_MaterialReportServer(benchmark::State& state)
{
    reportGrowth(state, benchserver::server().address() + QStringLiteral("/dpxbenchrep%1_").arg(QCoreApplication::applicationPid()));
}

BENCHMARK(BM_MaterialReportGrowth)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_MaterialReportServer)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The report forms make grids: the grid units are up first, as at program start.
    return RunQtBenchmarks(argc, argv, InitDBGridGxUnits, DoneDBGridGxUnits);
}
