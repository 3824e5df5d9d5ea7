#pragma once
// The median of a benchmark's figures over its iterations.
#include <algorithm>
#include <vector>

namespace benchstats {

inline double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace benchstats
