#pragma once
// Brief runs: with DPX_BENCH_BRIEF set in the environment (scripts/bench-check.sh sets it),
// every benchmark runs once over small data, which shows that it runs to its end; its figures
// then mean nothing. Without it, the sizes and iteration counts are the full ones.
#include <cstdlib>

namespace brief {

inline bool on()
{
    static const bool set = std::getenv("DPX_BENCH_BRIEF") != nullptr;
    return set;
}
// n in a full run, small in a brief one.
inline int sized(int n, int small) { return on() ? small : n; }
// The iterations of a benchmark: n in a full run, one in a brief one.
inline int iterations(int n) { return on() ? 1 : n; }

} // namespace brief
