// The engine layer against SQLite itself: one stock-in line posted as the stock engine posts
// it (counter, lookups, ledger row, price batch, stock update in one transaction), once through
// TADOConnection and TADOQuery as the data module runs it (a query per statement: the T-SQL
// text with a "?" for each value and the values beside it, lookups opened into fields, writes
// executed) and once straight on SQLite as a program written for it would: the same statements
// translated once, prepared once, the line's values bound, every column of a row read by
// its type, in one BEGIN IMMEDIATE ... COMMIT, on a connection of its own in write-ahead
// logging with every commit flushed to disk (synchronous=FULL), as the engine's commits are. It is the same work: the same statements with
// the same values on a copy of the same database (same schema, triggers and rows), each line
// once on each side; the sides run in alternating order, and the statements are warm on both
// (prepared at the start on the raw side, kept prepared by the layer after the first line).
// Both sides are timed by the process's processor time, so that the other work of a busy
// machine does not count. Reports layer / raw.
#include "brief.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/Statement.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Program.h"
#include "cpuclock.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "rawengines.h"
#include <sqlite3.h>

namespace {

const char* const kSchema[] = {
    "CREATE TABLE [dbo].[IDlist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[IDname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,[ID] [int] NULL ) ON [PRIMARY]",
    "CREATE TABLE [dbo].[breedlist] ([FID] [int] NOT NULL PRIMARY KEY, [pricemodal] [int] NOT NULL, [breedtype] [int] NOT NULL)",
    "CREATE TABLE [dbo].[mtrlist] ([FID] [int] NOT NULL PRIMARY KEY, [bID] [int] NOT NULL, [code] [varchar] (50) NOT NULL, [mname] [varchar] (50) NOT NULL)",
    "CREATE TABLE [dbo].[msrglist] ([mid] [int] NOT NULL PRIMARY KEY, [qty] [numeric](18, 4) NULL, [cost] [numeric](18, 4) NULL, "
    "[price] [numeric](18, 4) NULL, [preqty] [numeric](18, 4) NULL, [precost] [numeric](18, 4) NULL)",
    "CREATE TABLE [dbo].[imexsrglist] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [pid] [int] NOT NULL, [Mid] [int] NOT NULL, [iid] [int] NULL, "
    "[eid] [int] NULL, [bdate] [datetime] NULL, [comment] [varchar] (50) NULL, [dptprj] [varchar] (50) NULL, [bnum] [varchar] (50) NULL, "
    "[iqty] [numeric](18, 4) NULL, [isprice] [numeric](18, 4) NULL, [idprice] [numeric](18, 4) NULL, [eqty] [numeric](18, 4) NULL, "
    "[esprice] [numeric](18, 4) NULL, [edprice] [numeric](18, 4) NULL, [srgqty] [numeric](18, 4) NULL, [srgcost] [numeric](18, 4) NULL, "
    "[remark] [varchar] (50) NULL, [printed] [bit] NULL DEFAULT (0))",
    "CREATE INDEX [IX_imexsrglist_mid] ON [dbo].[imexsrglist]([Mid])",
    "CREATE TABLE [dbo].[mrplist] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [mid] [int] NOT NULL, [bdate] [datetime] NULL, "
    "[bnum] [varchar] (50) NULL, [iid] [int] NULL, [eid] [int] NULL, [orgqty] [numeric](18, 4) NULL, [orgdprice] [numeric](18, 4) NULL, "
    "[orgrdprice] [numeric](18, 4) NULL, [qty] [numeric](18, 4) NULL, [sprice] [numeric](18, 4) NULL, [dprice] [numeric](18, 4) NULL, "
    "[rsprice] [numeric](18, 4) NULL, [rdprice] [numeric](18, 4) NULL, [remark] [varchar] (50) NULL, [block] [bit] NULL DEFAULT (0), "
    "[Pid] [int] NULL, [cid] [int] NULL, [cfid] [int] NULL, [supid] [int] NULL)",
    "CREATE INDEX [IX_mrplist_mid] ON [dbo].[mrplist]([mid])",
    "insert into IDlist (IDname, ID) values ('IID', 0)",
    "insert into breedlist (FID, pricemodal, breedtype) values (1, 0, 0)",
};

constexpr int kMaterials = 100;

// The statements of posting line n, as the stock engine composes them: the text with a "?" for
// each value, the values beside it.
QList<DbStatement> postingLine(int n, qint64 counter)
{
    const int mid = 1 + n % kMaterials;
    const double qty = 1 + n % 7 * 0.25, price = 3.5 + n % 11 * 0.1;
    const Variant iid(QStringLiteral("IID")), number(QStringLiteral("入库 11-%1").arg(counter)), date(QStringLiteral("2024-01-05"));
    const Variant one(QStringLiteral("1")), none{QString()};
    const QString ledger = QStringLiteral("insert into imexsrglist (mid,pid,iid,bdate,bnum,comment,dptprj,iqty,isprice,idprice,"
                                          "srgqty,srgcost,remark) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QString batch = QStringLiteral("insert into mrplist (pid,mid,bdate,bnum,iid,eid,orgqty,orgrdprice,orgdprice,qty,sprice,"
                                         "dprice,rsprice,rdprice,cid,cfid,supid,remark) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    return {
        DbStatement(QStringLiteral("select id from IDlist  with(Xlock) where IDname=?"), {iid}),
        DbStatement(QStringLiteral("update idlist set id=? where idname=?"), {Variant(counter), iid}),
        DbStatement(QStringLiteral("select b.pricemodal from mtrlist a,breedlist b where a.fid=? and a.bid =b.fid"), {Variant(mid)}),
        DbStatement(QStringLiteral("select qty from msrglist where mid=?"), {Variant(mid)}),
        DbStatement(QStringLiteral("select cost from msrglist where mid=?"), {Variant(mid)}),
        DbStatement(ledger, {Variant(mid), one, Variant(counter), date, number, Variant(QStringLiteral("入库")),
                             Variant(QStringLiteral("甲供→供应厂商")), Variant(qty), Variant(price), Variant(qty * price),
                             Variant(qty), Variant(qty * price), none}),
        DbStatement(batch, {one, Variant(mid), date, number, Variant(counter), Variant(0), Variant(qty), Variant(qty * price),
                            Variant(qty * price), Variant(qty), Variant(price), Variant(qty * price), Variant(price),
                            Variant(qty * price), one, Variant(2), one, none}),
        DbStatement(QStringLiteral("update msrglist set qty=qty+?,cost=cost+? where mid=?"),
                    {Variant(qty), Variant(qty * price), Variant(mid)}),
    };
}

void prepareDatabase(DbEngine& e)
{
    DbResult r;
    e.Execute(QStringLiteral("create database acc"), r);
    e.Execute(QStringLiteral("Use acc"), r);
    for (const char* s : kSchema) e.Execute(QString::fromUtf8(s), r);
    for (int i = 1; i <= kMaterials; ++i) {
        e.Execute(QStringLiteral("insert into mtrlist (FID, bID, code, mname) values (%1, 1, '000', 'm%1')").arg(i), r);
        e.Execute(QStringLiteral("insert into msrglist (mid, qty, cost) values (%1, 0, 0)").arg(i), r);
    }
}

// A value as the raw side binds it: its texts in UTF-8 before the run.
struct RawValue {
    enum Kind { Integer, Real, Text } kind = Integer;
    qint64 i = 0;
    double d = 0;
    QByteArray text;
};

std::vector<RawValue> rawValues(const QVector<Variant>& values)
{
    std::vector<RawValue> out;
    for (const Variant& v : values) {
        RawValue r;
        if (v.Type() == VarType::Integer) r.i = v.AsIntRaw();
        else if (v.Type() == VarType::Double) r = RawValue{RawValue::Real, 0, v.AsDoubleRaw(), {}};
        else r = RawValue{RawValue::Text, 0, 0, v.AsStringView().toUtf8()};
        out.push_back(std::move(r));
    }
    return out;
}

// A statement of the raw side: prepared once, its values bound for each line, reset after use.
class RawStatement {
public:
    RawStatement(sqlite3* db, const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v3(db, utf8.constData(), utf8.size(), SQLITE_PREPARE_PERSISTENT, &m_st, nullptr) != SQLITE_OK)
            std::abort();
    }
    ~RawStatement() { sqlite3_finalize(m_st); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Binds values, steps through the rows reading every column by its type, resets.
    void run(const std::vector<RawValue>& values)
    {
        if (sqlite3_bind_parameter_count(m_st) != int(values.size())) std::abort();
        for (int i = 0; i < int(values.size()); ++i) {
            const RawValue& v = values[size_t(i)];
            switch (v.kind) {
            case RawValue::Integer: sqlite3_bind_int64(m_st, i + 1, v.i); break;
            case RawValue::Real: sqlite3_bind_double(m_st, i + 1, v.d); break;
            case RawValue::Text: sqlite3_bind_text(m_st, i + 1, v.text.constData(), int(v.text.size()), SQLITE_STATIC); break;
            }
        }
        int rc;
        while ((rc = sqlite3_step(m_st)) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_st); ++c) {
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(m_st, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(m_st, c)); break;
                case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(m_st, c)); break;
                default: break;
                }
            }
        }
        if (rc != SQLITE_DONE) std::abort();
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }

private:
    sqlite3_stmt* m_st = nullptr;
};

// One statement on a fresh query, as the data module's runners do it.
void runQuery(TADOConnection& con, const DbStatement& statement)
{
    TADOQuery q(&con);
    q.SetCacheSize(1000);
    q.SetStatement(statement);
    if (statement.text.startsWith(QLatin1String("select"))) {
        q.Open();
        benchmark::DoNotOptimize(q.Fields().Fields(0)->AsFloat());
        q.Close();
    } else {
        q.ExecSQL();
    }
}

void BM_PostingMix(benchmark::State& state)
{
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    // Two databases of the same content: one for the layer, one for the raw run.
    TADOConnection con;
    con.SetConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                                           "Initial Catalog=master;Data Source=\\sqlexpress"));
    con.Open();
    prepareDatabase(con.Engine());
    DbResult r;
    // acc's backup is the template a restore takes its schema from as well
    QDir(dir.path()).mkpath(QStringLiteral("dpxdata"));
    con.Engine().Execute(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1/dpxdata/materialdb' with init").arg(dir.path()), r);
    con.Engine().Execute(QStringLiteral("Use Master RESTORE DATABASE raw FROM DISK ='%1/dpxdata/materialdb' with file=1,replace,"
                                        "MOVE 'materialdb_data' TO '%1/Database/raw_data.mdf'").arg(dir.path()), r);
    sqlite3* raw = rawengines::openSqlite(dir.path() + QStringLiteral("/Database/raw_data.mdf"));

    // The raw side's statements: the translations of the statements' texts, their marks where
    // the values go (the texts of every line are the same, their values differ).
    std::vector<std::unique_ptr<RawStatement>> rawStatements;
    for (const DbStatement& s : postingLine(0, 1))
        rawStatements.push_back(std::make_unique<RawStatement>(raw, tsql::TranslateBatch(s.text, false).first().sql.first()));
    RawStatement begin(raw, QStringLiteral("BEGIN IMMEDIATE")), commit(raw, QStringLiteral("COMMIT"));

    using clock = CpuClock;
    clock::duration layerTime{}, rawTime{};
    int n = 0;
    const auto runRaw = [&](const std::vector<std::vector<RawValue>>& values) {
        begin.run({});
        for (size_t i = 0; i < rawStatements.size(); ++i) rawStatements[i]->run(values[i]);
        commit.run({});
    };
    const auto runLayer = [&](const QList<DbStatement>& statements) {
        runQuery(con, DbStatement(QStringLiteral("Use acc")));
        con.BeginTrans();
        for (const DbStatement& s : statements) runQuery(con, s);
        con.CommitTrans();
    };
    for (auto _ : state) {
        state.PauseTiming();
        const QList<DbStatement> statements = postingLine(n, n + 1);
        // The two sides bind the same values.
        std::vector<std::vector<RawValue>> values;
        for (const DbStatement& s : statements) values.push_back(rawValues(s.values));
        const bool rawFirst = n % 2 == 0;
        ++n;
        state.ResumeTiming();

        // The two sides in alternating order.
        auto t0 = clock::now();
        if (rawFirst) runRaw(values); else runLayer(statements);
        auto t1 = clock::now();
        if (rawFirst) runLayer(statements); else runRaw(values);
        auto t2 = clock::now();
        rawTime += rawFirst ? t1 - t0 : t2 - t1;
        layerTime += rawFirst ? t2 - t1 : t1 - t0;
    }
    rawStatements.clear();
    sqlite3_close_v2(raw);   // closes once the begin and commit statements are finalized too
    const double rawUs = std::chrono::duration<double, std::micro>(rawTime).count() / std::max(1, n);
    const double layerUs = std::chrono::duration<double, std::micro>(layerTime).count() / std::max(1, n);
    state.counters["raw_us"] = rawUs;
    state.counters["layer_us"] = layerUs;
    state.counters["ratio"] = rawUs > 0 ? layerUs / rawUs : 0;
    // The layer's durability (1: every commit on disk when it returned), from one more line,
    // untimed; the raw side sets its own.
    state.counters["layer_synced"] = rawengines::syncedAfter([&] { runLayer(postingLine(n, n + 1)); });
    SetProgramDir(QString());
}

} // namespace

BENCHMARK(BM_PostingMix)->Iterations(brief::iterations(3000))->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
