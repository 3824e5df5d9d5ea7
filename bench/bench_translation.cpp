// The translation of a long expression: "select 1+1+...+1" of 1,000 and of 10,000 terms, through
// the translation for the embedded engine (every operator becomes a call of its function) and
// for the server; and the same of terms "cast(1 as int)" (each CAST a call of its function). The figure is the processor time of one translation of 10,000 terms, in
// seconds, and the growth from 1,000 to 10,000 terms, which a cost in proportion to the length
// keeps near 10, by processor time (growth) and by elapsed time (wall_growth), which also counts
// the faults of fresh memory. The translation reads each statement the program and a person's statements
// send, so that its cost must stay in proportion to the statement's length.
#include "brief.h"
#include "cpuclock.h"
#include "platform/db/tsql/Translator.h"
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QString longSum(int terms, const QString& term = QStringLiteral("1"))
{
    QString s = QStringLiteral("select ") + term;
    s.reserve(8 + terms * (term.size() + 1));
    for (int k = 1; k < terms; ++k) s += u'+' + term;
    return s;
}

// The processor time and the elapsed time of one translation of text for target, each the best
// of a few.
struct Times {
    double cpu = 1e9, wall = 1e9;
};
Times translationSeconds(const QString& text, tsql::Target target, int runs)
{
    Times best;
    for (int r = 0; r < runs; ++r) {
        const auto wall = std::chrono::steady_clock::now();
        const auto start = CpuClock::now();
        const tsql::Batch b = tsql::TranslateBatch(text, false, target);
        benchmark::DoNotOptimize(b.size());
        best.cpu = std::min(best.cpu, std::chrono::duration<double>(CpuClock::now() - start).count());
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
    }
    return best;
}

// The long sum of terms, for the embedded engine (range 0) or the server.
void longExpression(benchmark::State& state, const QString& term)
{
    const tsql::Target target = state.range(0) ? tsql::Target::Server : tsql::Target::Embedded;
    const int large = brief::sized(10000, 1000), small = large / 10;
    const QString big = longSum(large, term), little = longSum(small, term);
    Times l, b;
    for (auto _ : state) {
        l = translationSeconds(little, target, 3);
        b = translationSeconds(big, target, 3);
    }
    state.counters["seconds"] = b.cpu;
    state.counters["growth"] = b.cpu / std::max(l.cpu, 1e-6);
    state.counters["wall_growth"] = b.wall / std::max(l.wall, 1e-6);
    state.SetLabel(target == tsql::Target::Server ? "server" : "embedded");
}

void BM_LongExpression(benchmark::State& state) { longExpression(state, QStringLiteral("1")); }
void BM_LongCasts(benchmark::State& state) { longExpression(state, QStringLiteral("cast(1 as int)")); }

} // namespace

BENCHMARK(BM_LongExpression)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongCasts)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
