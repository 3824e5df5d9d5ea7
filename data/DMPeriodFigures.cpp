// The in/out/stock figures of a whole period at once, for the reports that list every category
// and every material: each table of the period is read once, grouped by material (the stock,
// the posted receipts' lines, the posted issues' lines), and a category's figures are the
// exact sums of its materials', its materials read from the code index. The same figures as the
// statements of one material or one category (Getmtr…numcost, GetType…numcost) give, without a
// statement per material: the lines of bills keep no index by material, and each such statement
// would read every line of the period.
#include "DM.h"
#include "DataProcess.h"
#include "ExactSum.h"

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
