// The in/out/stock figures of a whole period at once, for the reports that list every category
// and every material: each table of the period is read once, grouped by material (the stock,
// the posted receipts' lines, the posted issues' lines), and a category's figures are the
// exact sums of its materials'. The category tree and the materials are read once too, and each
// category given its materials in memory by the rules its statements apply (the code prefix, the
// real subtree), where every code is of digits; else by its statement. The same figures as the
// statements of one material or one category (Getmtr…numcost, GetType…numcost) give, without a
// statement per material: the lines of bills keep no index by material, and each such statement
// would read every line of the period.
#include "DM.h"
#include "DataProcess.h"
#include "ExactSum.h"

#include <algorithm>
#include <cmath>

namespace {

QString text(const Variant& v) { return v.IsNull() ? QString() : v.ToString(); }

// A code of the digits 0-9 only: a code prefix selects of such codes exactly those that begin
// with it, whatever the engine's case, width and collation rules.
bool digitcode(const QString& code)
{
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The places [first, last) of the items whose code begins with code, of items sorted by code.
template <typename Less>
std::pair<qsizetype, qsizetype> prefixrange(qsizetype size, const QString& code, Less codeless,
                                            const std::function<const QString&(qsizetype)>& codeat)
{
    qsizetype first = 0, count = size;
    while (count > 0) { // the first whose code is not below the prefix
        const qsizetype half = count / 2;
        if (codeless(codeat(first + half), code)) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    qsizetype last = first;
    while (last < size && codeat(last).startsWith(code))
        ++last;
    return {first, last};
}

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

    // The tree and the materials; kept only when every code is of digits.
    bool digits = true;
    for (const DbRow& row : fetch(QStringLiteral("select fid,pfid,code from breedlist"), 0, false).rows) {
        figures.nodes.append({intvalue(row[0]), intvalue(row[1]), text(row[2])});
        digits = digits && digitcode(figures.nodes.last().code);
    }
    if (digits) {
        for (const DbRow& row : fetch(QStringLiteral("select fid,bid,code,mname,mtype,munit from mtrlist"), 0, false).rows) {
            figures.list.append({intvalue(row[0]), intvalue(row[1]), text(row[2]), text(row[3]), text(row[4]), text(row[5])});
            if (!digitcode(figures.list.last().code)) {
                digits = false;
                break;
            }
        }
    }
    if (!digits) {
        figures.nodes.clear();
        figures.list.clear();
        return figures;
    }
    figures.inmemory = true;
    using Node = TPeriodFigures::Node;
    using Material = TPeriodFigures::Material;
    std::sort(figures.nodes.begin(), figures.nodes.end(),
              [](const Node& a, const Node& b) { return a.code != b.code ? a.code < b.code : a.fid < b.fid; });
    std::sort(figures.list.begin(), figures.list.end(), [](const Material& a, const Material& b) { return a.fid < b.fid; });
    figures.bycode.resize(figures.list.size());
    for (qsizetype i = 0; i < figures.list.size(); ++i) {
        figures.bycode[i] = int(i);
        figures.bybid[figures.list[i].bid].append(int(i));
    }
    std::stable_sort(figures.bycode.begin(), figures.bycode.end(),
                     [&](int a, int b) { return figures.list[a].code < figures.list[b].code; });
    return figures;
}

TrmtDM::TNumCosts TrmtDM::getcategoryfigures(const TPeriodFigures& figures, const QString& code)
{
    // The category's materials as its statements select them: by the code prefix, narrowed to
    // the real subtree where the prefix reaches other nodes.
    ExactSum sums[8];
    const auto add = [&](int mid) {
        const auto it = figures.materials.constFind(mid);
        if (it != figures.materials.constEnd())
            for (int i = 0; i < 8; ++i)
                sums[i].add((*it)[i]);
    };
    if (figures.inmemory && digitcode(code)) {
        const auto less = [](const QString& a, const QString& b) { return a < b; };
        const auto [nfirst, nlast] = prefixrange(figures.nodes.size(), code, less,
                                                 [&](qsizetype i) -> const QString& { return figures.nodes[i].code; });
        const QList<int> keys = subtreekeys(figures.nodes.mid(nfirst, nlast - nfirst), code);
        const auto [first, last] = prefixrange(figures.bycode.size(), code, less, [&](qsizetype i) -> const QString& {
            return figures.list[figures.bycode[i]].code;
        });
        for (qsizetype i = first; i < last; ++i) {
            const TPeriodFigures::Material& m = figures.list[figures.bycode[i]];
            if (keys.isEmpty() || std::binary_search(keys.begin(), keys.end(), m.bid))
                add(m.fid);
        }
    } else {
        const QString sql = QStringLiteral("select c.fid from mtrlist c where ") + codeprefix(QStringLiteral("c.code"), code)
                            + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid"));
        for (const DbRow& row : fetch(sql, 0, false).rows)
            add(intvalue(row[0]));
    }
    TNumCosts out{};
    for (int i = 0; i < 8; ++i)
        out[i] = sums[i].value();
    return out;
}

QList<TrmtDM::TPeriodFigures::Material> TrmtDM::getleafmaterials(const TPeriodFigures& figures, const QString& code)
{
    QList<TPeriodFigures::Material> out;
    if (figures.inmemory && digitcode(code)) {
        const auto [first, last] = prefixrange(figures.nodes.size(), code, [](const QString& a, const QString& b) { return a < b; },
                                               [&](qsizetype i) -> const QString& { return figures.nodes[i].code; });
        QList<int> places;
        for (qsizetype i = first; i < last; ++i)
            places += figures.bybid.value(figures.nodes[i].fid);
        std::sort(places.begin(), places.end()); // places in the list by fid: key order
        for (int at : places)
            out.append(figures.list[at]);
        return out;
    }
    TClientDataSetPtr rows(NewClientDataSet());
    rows->SetData(getsqldata(QStringLiteral("select a.fid,a.mname,a.mtype,a.munit from mtrlist a,breedlist b"),
                             QStringLiteral("a.fid"), QStringLiteral("fid"),
                             QStringLiteral(" a.bid=b.fid and ") + codeprefix(QStringLiteral("b.code"), code), 20));
    if (!rows->Active())
        return out;
    for (rows->First(); !rows->Eof(); rows->Next())
        out.append({rows->FieldByName(QStringLiteral("fid"))->AsInteger(), 0, QString(),
                    rows->FieldByName(QStringLiteral("mname"))->AsString(),
                    rows->FieldByName(QStringLiteral("mtype"))->AsString(),
                    rows->FieldByName(QStringLiteral("munit"))->AsString()});
    return out;
}
