// The cost of putting Chinese in pinyin order: an ORDER BY of 100,000 Chinese names in the
// program's text order (the embedded engine's collation dpxci, the server's ICU collation of
// text columns, taken from the column as the program's statements take it) against the same
// ORDER BY by code point (the embedded engine's BINARY, the server's "C"), on each engine.
//
// Baseline: the same statement over the same table, with the column's collation replaced by
// the code-point one, on the same connection of the engine's own client library (the embedded
// one opens the account set's file as the engine does, with its collations registered, WAL and
// every commit flushed; the server one is libpq to the account set's database, the server at
// its own durability): the same rows read whole, sorted with no index to read them in order,
// and returned. What the pinyin side does beyond it is its comparisons. Both sides run once
// before the timing (caches and plans warm; their answers checked to be in each order), then
// three times each in alternating order, the pinyin side first in the first and third pair;
// the figures are the medians of the three.
//
// Time is processor time: this process's, and on the server the server session's as well (the
// sort runs in the session's process), so that other load on the machine does not count;
// wall_ratio gives the same ratio in elapsed time.
//
// Counters:
//   ratio        pinyin / code point (processor time, medians)
//   wall_ratio   pinyin / code point in elapsed time (medians)
//   pinyin_ms, code_point_ms   the processor time's medians
//   load_1min    the machine's load average over the last minute, at the end of the timing
#include "benchserver.h"
#include "benchstats.h"
#include "brief.h"
#include "cpuclock.h"
#include "qtbench_main.h"
#include "rawengines.h"
#include "sessioncpu.h"
#include "platform/db/Engine.h"
#include "platform/rtl/Program.h"
#include "platform/rtl/TextOrder.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int Rows = brief::sized(100000, 2000);
constexpr int Runs = 3;

// Names of two to four characters drawn from those of materials and firms, the same in every
// run (a fixed seed).
QStringList chineseNames(int count)
{
    static const QString chars = QString::fromUtf8(
        "安白北边财采长车成程出川春大道地电东动发方飞分丰风刚钢高工广国海好和河红华黄佳建江金京晶九"
        "开康科口兰蓝乐力立联良林龙路绿马美明南宁平齐气强桥青清庆瑞润三森山沙砂上胜石水顺四泰天铁通"
        "万伟文西祥新鑫兴星雄阳业一亿永宇玉元源远月云泽张正志中众州洲珠竹泥筋板材料线管");
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString n;
        for (int k = 0, len = 2 + int(next() % 3); k < len; ++k) n += chars[int(next() % quint32(chars.size()))];
        names << n;
    }
    return names;
}

struct Cost {
    double cpu = 0, wall = 0;
};

// One engine with database "acc" holding table names of Rows names, and a connection of the
// engine's client library to it.
class Names {
public:
    explicit Names(bool onServer)
    {
        SetProgramDir(m_dir.path());
        const QString source = onServer ? benchserver::server().address()
                                              + QStringLiteral("/dpxorder%1_").arg(QCoreApplication::applicationPid())
                                        : QStringLiteral("\\sqlexpress");
        m_engine = OpenDbEngine(source, 30, onServer ? QString() : m_dir.path() + QStringLiteral("/Database"));
        DbResult r;
        m_engine->Execute(QStringLiteral("create database acc"), r);
        m_engine->UseDatabase(QStringLiteral("acc"));
        m_engine->Execute(QStringLiteral("CREATE TABLE [dbo].[names] ([fid] [int] NOT NULL PRIMARY KEY, "
                                         "[mname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL)"),
                          r);
        const QStringList names = chineseNames(Rows);
        m_engine->BeginTransaction();
        for (int from = 0; from < Rows; from += 1000) {
            QString sql = QStringLiteral("insert into names (fid, mname) values ");
            for (int i = from; i < std::min(Rows, from + 1000); ++i)
                sql += QStringLiteral("%1(%2, '%3')").arg(i == from ? QString() : QStringLiteral(",")).arg(i + 1).arg(names[i]);
            m_engine->Execute(sql, r);
        }
        m_engine->CommitTransaction();
        if (auto* pg = dynamic_cast<pgdb::PgEngine*>(m_engine.get())) {
            m_pg = rawengines::connectServer(source, *pg, QStringLiteral("acc"));
            PQclear(PQexec(m_pg, "analyze names"));
            m_session = PQbackendPID(m_pg);
        } else {
            m_sqlite = rawengines::openSqlite(rawengines::fileOf(dynamic_cast<sqlitedb::SqliteEngine&>(*m_engine).Handle()));
        }
    }
    ~Names()
    {
        if (m_pg) PQfinish(m_pg);
        if (m_sqlite) sqlite3_close(m_sqlite);
        DbResult r;
        try {
            m_engine->UseDatabase(QStringLiteral("master"));
            m_engine->Execute(QStringLiteral("DROP DATABASE acc"), r);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        m_engine.reset();
        SetProgramDir(QString());
    }

    // The cost of the query, every row read; with texts, the names as they came (outside the
    // timing's purpose: only the warming run asks for them).
    Cost run(bool pinyin, std::vector<std::string>* texts = nullptr)
    {
        const auto w0 = std::chrono::steady_clock::now();
        const auto c0 = CpuClock::now();
        const double s0 = sessioncpu::seconds(m_session);
        const int rows = m_pg ? runServer(pinyin, texts) : runEmbedded(pinyin, texts);
        const double s1 = sessioncpu::seconds(m_session);
        const auto c1 = CpuClock::now();
        const auto w1 = std::chrono::steady_clock::now();
        if (rows != Rows) {
            std::fprintf(stderr, "%d rows of %d: %s\n", rows, Rows,
                         m_pg ? PQerrorMessage(m_pg) : sqlite3_errmsg(m_sqlite));
            std::abort();
        }
        return {std::chrono::duration<double>(c1 - c0).count() + (s1 - s0), std::chrono::duration<double>(w1 - w0).count()};
    }

private:
    int runServer(bool pinyin, std::vector<std::string>* texts)
    {
        PGresult* res = PQexec(m_pg, pinyin ? "select mname from names order by mname"
                                            : "select mname from names order by mname collate \"C\"");
        const int n = PQresultStatus(res) == PGRES_TUPLES_OK ? PQntuples(res) : -1;
        std::size_t bytes = 0;
        for (int i = 0; i < n; ++i) {
            bytes += std::strlen(PQgetvalue(res, i, 0));
            if (texts) texts->emplace_back(PQgetvalue(res, i, 0), std::size_t(PQgetlength(res, i, 0)));
        }
        benchmark::DoNotOptimize(bytes);
        PQclear(res);
        return n;
    }

    int runEmbedded(bool pinyin, std::vector<std::string>* texts)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_sqlite, pinyin ? "select mname from names order by mname" : "select mname from names order by mname collate binary",
                               -1, &st, nullptr) != SQLITE_OK)
            return -1;
        int rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const int n = sqlite3_column_bytes(st, 0);
            bytes += std::size_t(n);
            if (texts) texts->emplace_back(text, std::size_t(n));
            ++rows;
        }
        benchmark::DoNotOptimize(bytes);
        sqlite3_finalize(st);
        return rows;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<DbEngine> m_engine;
    PGconn* m_pg = nullptr;
    qint64 m_session = 0;
    sqlite3* m_sqlite = nullptr;
};

// Whether texts are in the program's text order (pinyin) or in their bytes' order.
bool inOrder(const std::vector<std::string>& texts, bool pinyin)
{
    for (std::size_t i = 1; i < texts.size(); ++i) {
        const std::string &a = texts[i - 1], &b = texts[i];
        if (pinyin ? rtl::CompareTextsUtf8(a.data(), qsizetype(a.size()), b.data(), qsizetype(b.size())) > 0 : a > b) {
            std::fprintf(stderr, "out of %s order at row %zu: %s, %s\n", pinyin ? "pinyin" : "code-point", i, a.c_str(), b.c_str());
            return false;
        }
    }
    return true;
}

void orderBy(benchmark::State& state, bool onServer)
{
    Names names(onServer);
    for (const bool pinyin : {true, false}) {
        std::vector<std::string> texts;
        names.run(pinyin, &texts);
        if (!inOrder(texts, pinyin)) std::abort();
    }
    std::vector<double> pinyinCpu, codeCpu, pinyinWall, codeWall;
    for (auto _ : state) {
        for (int k = 0; k < brief::iterations(Runs); ++k) {
            const bool pinyinFirst = k % 2 == 0;
            const Cost a = names.run(pinyinFirst);
            const Cost b = names.run(!pinyinFirst);
            const Cost& p = pinyinFirst ? a : b;
            const Cost& c = pinyinFirst ? b : a;
            pinyinCpu.push_back(p.cpu);
            codeCpu.push_back(c.cpu);
            pinyinWall.push_back(p.wall);
            codeWall.push_back(c.wall);
        }
        state.SetIterationTime(benchstats::median(pinyinCpu));
    }
    const double p = benchstats::median(pinyinCpu), c = benchstats::median(codeCpu);
    state.counters["ratio"] = p / std::max(c, 1e-9);
    state.counters["wall_ratio"] = benchstats::median(pinyinWall) / std::max(benchstats::median(codeWall), 1e-9);
    state.counters["pinyin_ms"] = p * 1000;
    state.counters["code_point_ms"] = c * 1000;
    state.counters["load_1min"] = sessioncpu::loadAverage();
    state.SetLabel(onServer ? "server" : "embedded");
}

void BM_OrderByPinyinEmbedded(benchmark::State& state) { orderBy(state, false); }
void BM_OrderByPinyinServer(benchmark::State& state) { orderBy(state, true); }

} // namespace

BENCHMARK(BM_OrderByPinyinEmbedded)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrderByPinyinServer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
