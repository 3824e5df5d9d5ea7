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
    // Adds a figure given in ten-thousandths (a Currency's raw value): the same as adding
    // raw / 10^4, without the way back from the double where the ten-thousandths are surely
    // exact (below 2^51, the double's product by 10^4 rounds back to them).
    void addscaled(qint64 raw)
    {
        constexpr qint64 limit = qint64(1) << 51;
        const double d = double(raw) / 10000.0;
        if (raw >= limit || raw <= -limit) {
            add(d);
            return;
        }
        approx += d;
        if (exact && __builtin_add_overflow(scaled, raw, &scaled))
            exact = false;
    }
    // Adds the figures of another sum, as if each had been added here.
    void add(const ExactSum& other)
    {
        approx += other.approx;
        if (exact && (!other.exact || __builtin_add_overflow(scaled, other.scaled, &scaled)))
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
