// The in/out/stock figures of a whole period at once, for the reports that list every category
// and every material: each table of the period is read once, grouped by material (the stock,
// the posted receipts' lines, the posted issues' lines), and a category's figures are the
// exact sums of its materials', its materials read from the code index. The same figures as the
// statements of one material or one category (Getmtr…numcost, GetType…numcost) give, without a
// statement per material: the lines of bills keep no index by material, and each such statement
// would read every line of the period.
#include "DM.h"
#include "DataProcess.h"

#include <cmath>

namespace {

// A sum of figures of numeric(18,4) as the engines sum them: exactly, in ten-thousandths, while
// every figure holds no more than four decimals (the engines' exact decimal sums give the same);
// else as doubles.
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

} // namespace

TrmtDM::TNumCosts TrmtDM::TPeriodFigures::material(int mid) const { return materials.value(mid, TNumCosts{}); }

TrmtDM::TPeriodFigures TrmtDM::getperiodfigures(int periodno)
{
    TPeriodFigures figures;
    // Reads mid and the sums of a grouped statement into the figures at the given places.
    const auto read = [&](const QString& sql, std::initializer_list<int> places) {
        for (const DbRow& row : fetch(sql, 0, false).rows) {
            TNumCosts& f = figures.materials[intvalue(row[0])];
            int column = 1;
            for (int at : places)
                f[at] = doublevalue(row[column++]);
        }
    };
    const QString p = QString::number(periodno);
    if (periodno == curpid) {
        read(QStringLiteral("select mid,sum(preqty),sum(precost),sum(qty),sum(cost) from msrglist group by mid"), {0, 1, 6, 7});
    } else {
        read(QStringLiteral("select mid,sum(preqty),sum(precost),sum(qty),sum(cost) from premsrglist where pid=") + p
                 + QStringLiteral(" group by mid"),
             {0, 1, 6, 7});
    }
    read(QStringLiteral("select b.mid,sum(b.qty),sum(b.dprice) from ibmaster a,ibdetail b where a.fid=b.iid and a.pid=")
             + p + QStringLiteral(" and a.brecorded=1 group by b.mid"),
         {2, 3});
    read(QStringLiteral("select b.mid,sum(b.qty),sum(b.dprice) from ebmaster a,ebdetail b where a.fid=b.eid and a.pid=")
             + p + QStringLiteral(" and a.brecorded=1 group by b.mid"),
         {4, 5});
    return figures;
}

TrmtDM::TNumCosts TrmtDM::getcategoryfigures(const TPeriodFigures& figures, const QString& code)
{
    // The category's materials as its statements select them: by the code prefix, narrowed to
    // the real subtree where the prefix reaches other nodes.
    const QString sql = QStringLiteral("select c.fid from mtrlist c where ") + codeprefix(QStringLiteral("c.code"), code)
                        + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid"));
    ExactSum sums[8];
    for (const DbRow& row : fetch(sql, 0, false).rows) {
        const auto it = figures.materials.constFind(intvalue(row[0]));
        if (it != figures.materials.constEnd())
            for (int i = 0; i < 8; ++i)
                sums[i].add((*it)[i]);
    }
    TNumCosts out{};
    for (int i = 0; i < 8; ++i)
        out[i] = sums[i].value();
    return out;
}
