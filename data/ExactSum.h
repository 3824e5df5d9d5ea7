#pragma once
// A sum of figures of numeric(18,4) as the engines sum them, for the reports that add up the
// grouped sums of a statement themselves instead of one statement per cell.
#include <QtGlobal>

#include <algorithm>
#include <cmath>

// Exactly, in ten-thousandths, while every figure holds no more than four decimals (the
// engines' exact decimal sums give the same); else as doubles.
class ExactSum {
public:
    void add(double d)
    {
        approx += d;
        if (!exact)
            return;
        const double r = d * 10000.0;
        const double rr = std::nearbyint(r);
        if (!(std::fabs(rr) < 9e15 && std::fabs(r - rr) <= 1e-6 * std::max(1.0, std::fabs(r)))
            || __builtin_add_overflow(scaled, qint64(rr), &scaled))
            exact = false;
    }
    double value() const
    {
        if (exact && scaled < (qint64(1) << 53) && scaled > -(qint64(1) << 53))
            return double(scaled) / 10000.0;
        return approx;
    }

private:
    qint64 scaled = 0;
    double approx = 0;
    bool exact = true;
};
