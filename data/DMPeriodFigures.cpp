// The in/out/stock figures of a whole period at once, for the reports that list every category
// and every material: each table of the period is read once (the materials, the stock, the
// posted receipts' lines, the posted issues' lines, the category tree), a material's figures are
// the exact sums of its rows and a category's the exact sums of its materials'. Each category is
// given its materials in memory by the rules its statements apply (the code prefix, the real
// subtree), where every code is of digits; else by its statement. The same figures as the
// statements of one material or one category (Getmtr…numcost, GetType…numcost) give, without a
// statement per material: the lines of bills keep no index by material, and each such statement
// would read every line of the period.
#include "DM.h"
#include "DataProcess.h"
#include "ExactSum.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/EngineExchanges.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

QString text(const Variant& v) { return v.IsNull() ? QString() : v.ToString(); }

// A code of the digits 0-9 only: a code prefix selects of such codes exactly those that begin
// with it, whatever the engine's case, width and collation rules.
bool digitcode(QStringView code)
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

// The sort key of a code of up to 18 digits: each digit one more than its value, filled up to
// 18 with 0, read in base 11. Such codes compare by their keys as by their texts (a code comes
// before the codes it begins). -1 for a longer code.
constexpr qsizetype kKeyDigits = 18;
qint64 digitkey(QStringView code)
{
    if (code.size() > kKeyDigits)
        return -1;
    qint64 key = 0;
    for (qsizetype i = 0; i < kKeyDigits; ++i)
        key = key * 11 + (i < code.size() ? code[i].unicode() - u'0' + 1 : 0);
    return key;
}

// The places of the materials of a list by fid: a table where the fids are dense enough for
// one (they are given out one after another), else a hash.
class Places {
public:
    explicit Places(const QList<TrmtDM::TPeriodFigures::Material>& list)
    {
        int top = 0;
        for (const auto& m : list)
            top = std::max(top, m.fid);
        m_dense = top <= 4 * list.size() + 1024;
        if (m_dense)
            m_table.assign(size_t(top) + 1, -1);
        for (qsizetype i = 0; i < list.size(); ++i) {
            const int fid = list[i].fid;
            if (m_dense && fid >= 0)
                m_table[size_t(fid)] = int(i);
            else
                m_hash.insert(fid, int(i));
        }
    }
    // The place of fid; -1 when it is not in the list.
    int of(int fid) const
    {
        if (m_dense && fid >= 0)
            return size_t(fid) < m_table.size() ? m_table[size_t(fid)] : -1;
        return m_hash.value(fid, -1);
    }

private:
    bool m_dense = false;
    std::vector<int> m_table;
    QHash<int, int> m_hash;
};

} // namespace

TrmtDM::TNumCosts TrmtDM::TPeriodFigures::material(int mid) const
{
    if (!inmemory)
        return materials.value(mid, TNumCosts{});
    const auto it = std::lower_bound(list.cbegin(), list.cend(), mid, [](const Material& m, int fid) { return m.fid < fid; });
    return it != list.cend() && it->fid == mid ? it->x : TNumCosts{};
}

TrmtDM::TPeriodFigures TrmtDM::getperiodfigures(int periodno)
{
    using Node = TPeriodFigures::Node;
    using Material = TPeriodFigures::Material;
    TPeriodFigures figures;
    // The rows of a statement, into one store of values rather than a list a row: many rows
    // are read, each once.
    const auto rowsof = [this](const DbStatement& sql) {
        OpenindicatinnDB(dbname);
        trace(sql);
        DbResult result;
        result.intoStore = true;
        ExecuteStatement(ADOCon->Engine(), sql, result);
        return result;
    };

    // The materials, by fid; the tree and they are kept only when every code is of digits. Their
    // codes are kept as sort keys (digitkey) where every code has one, else as texts.
    QList<Material>& list = figures.list;
    std::vector<qint64> keys;
    bool digits = true, keyable = true;
    {
        const DbResult materials = rowsof(QStringLiteral("select fid,bid,code,mname,mtype,munit from mtrlist"));
        const qsizetype n = materials.RowCount();
        const auto fidof = [&](qsizetype r) { return intvalue(materials.values.Value(r, 0)); };
        std::vector<qsizetype> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        const auto byfid = [&](qsizetype a, qsizetype b) { return fidof(a) < fidof(b); };
        if (!std::is_sorted(order.cbegin(), order.cend(), byfid)) // mostly read in key order
            std::sort(order.begin(), order.end(), byfid);
        list.reserve(n);
        keys.reserve(size_t(n));
        // A text equal to the one above it in its column is that text again (units and types
        // repeat from material to material).
        QString last[3];
        const auto textof = [&](const Variant& v, int column) -> const QString& {
            if (v.Type() != VarType::String || v.AsStringView() != last[column])
                last[column] = text(v);
            return last[column];
        };
        QString other;
        for (const qsizetype r : order) {
            const auto row = materials.values.RowValues(r);
            QStringView code;
            if (row[2].Type() == VarType::String) {
                code = row[2].AsStringView();
            } else {
                other = text(row[2]);
                code = other;
            }
            const bool digit = digitcode(code);
            digits = digits && digit;
            keys.push_back(digit ? digitkey(code) : -1);
            keyable = keyable && keys.back() >= 0;
            list.emplaceBack(intvalue(row[0]), intvalue(row[1]), QString(), textof(row[3], 0), textof(row[4], 1), textof(row[5], 2));
        }
        if (!keyable)
            for (qsizetype i = 0; i < n; ++i)
                list[i].code = text(materials.values.Value(order[size_t(i)], 2));
    }

    // Each table of the period is read row by row on the embedded engine, not grouped: a
    // material's figures are the exact sums of its rows, as the engines' sum() gives them.
    // Grouping there costs more than the sums here: the lines keep no index by material, and
    // each group is an aggregate of its own. Rows of materials no longer listed count nowhere.
    const Places places(list);
    Material* const items = list.data();
    // Adds the values of each row (mid first) to its material's sums at the given places; a
    // Null adds nothing, as sum() skips it.
    const auto read = [&](const DbStatement& sql, std::initializer_list<int> at) {
        const DbResult result = rowsof(sql);
        for (qsizetype r = 0; r < result.RowCount(); ++r) {
            const auto row = result.values.RowValues(r);
            const int place = places.of(intvalue(row[0]));
            if (place < 0)
                continue;
            std::array<ExactSum, 8>& f = items[place].sums;
            int column = 1;
            for (int i : at) {
                const Variant& v = row[column++];
                if (v.Type() == VarType::Currency)
                    f[i].addscaled(v.AsCurrencyRaw().Raw());
                else if (!v.IsEmptyOrNull())
                    f[i].add(doublevalue(v));
            }
        }
    };
    // On a server the rows come over the network: there each material's rows are summed where
    // they are, and come back one row a material, which the sums here take as they take a line.
    // The groups are asked for in the material's order: the server then sums each material's
    // rows one after another, sorted, rather than keeping a sum of every material at once in a
    // table of groups, which it prefers once it knows how many materials there are and which
    // takes several times as long for ten thousand materials as for one thousand, ten times as
    // many (the decimal sums of every group held together outgrow the processor's caches).
    const bool server = dynamic_cast<DbExchanges*>(&ADOCon->Engine()) != nullptr;
    const Variant p(periodno);
    const auto statement = [server, &p](const QString& values, const QString& sums, const QString& from) {
        const QString key = sums.left(sums.indexOf(u','));
        return DbStatement(server ? QStringLiteral("select ") + sums + QStringLiteral(" from ") + from + QStringLiteral(" group by ")
                                        + key + QStringLiteral(" order by ") + key
                                  : QStringLiteral("select ") + values + QStringLiteral(" from ") + from,
                           {p});
    };
    // The open period's stock has the material as its key, one row a material: its rows are
    // read as they are on both engines (grouped, the server would make each row a group of its
    // own). A closed period's stock is kept by row number, and summed there.
    read(periodno == curpid ? DbStatement(QStringLiteral("select mid,preqty,precost,qty,cost from msrglist"))
                            : statement(QStringLiteral("mid,preqty,precost,qty,cost"),
                                        QStringLiteral("mid,sum(preqty),sum(precost),sum(qty),sum(cost)"),
                                        QStringLiteral("premsrglist where pid=?")),
         {0, 1, 6, 7});
    read(statement(QStringLiteral("b.mid,b.qty,b.dprice"), QStringLiteral("b.mid,sum(b.qty),sum(b.dprice)"),
                   QStringLiteral("ibmaster a,ibdetail b where a.fid=b.iid and a.pid=? and a.brecorded=1")),
         {2, 3});
    read(statement(QStringLiteral("b.mid,b.qty,b.dprice"), QStringLiteral("b.mid,sum(b.qty),sum(b.dprice)"),
                   QStringLiteral("ebmaster a,ebdetail b where a.fid=b.eid and a.pid=? and a.brecorded=1")),
         {4, 5});
    for (Material& m : list)
        for (int k = 0; k < 8; ++k)
            m.x[k] = m.sums[k].value();

    if (digits) {
        const DbResult tree = rowsof(QStringLiteral("select fid,pfid,code from breedlist"));
        for (qsizetype r = 0; r < tree.RowCount(); ++r) {
            const auto row = tree.values.RowValues(r);
            figures.nodes.append({intvalue(row[0]), intvalue(row[1]), text(row[2])});
            digits = digits && digitcode(figures.nodes.last().code);
        }
    }
    if (!digits) {
        for (const Material& m : list)
            figures.materials.insert(m.fid, m.x);
        figures.nodes.clear();
        list.clear();
        return figures;
    }
    figures.inmemory = true;
    std::sort(figures.nodes.begin(), figures.nodes.end(),
              [](const Node& a, const Node& b) { return a.code != b.code ? a.code < b.code : a.fid < b.fid; });
    // The materials by code, then by fid (their place in the list).
    for (qsizetype i = 0; i < list.size(); ++i)
        figures.bybid[list[i].bid].append(int(i));
    figures.bycode.resize(list.size());
    if (keyable) {
        std::vector<std::pair<qint64, int>> keyed(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keyed[i] = {keys[i], int(i)};
        std::sort(keyed.begin(), keyed.end());
        figures.codekeys.resize(list.size());
        for (size_t i = 0; i < keyed.size(); ++i) {
            figures.codekeys[qsizetype(i)] = keyed[i].first;
            figures.bycode[qsizetype(i)] = keyed[i].second;
        }
    } else {
        std::iota(figures.bycode.begin(), figures.bycode.end(), 0);
        std::stable_sort(figures.bycode.begin(), figures.bycode.end(), [&](int a, int b) { return list[a].code < list[b].code; });
    }
    return figures;
}

TrmtDM::TNumCosts TrmtDM::getcategoryfigures(const TPeriodFigures& figures, const QString& code)
{
    // The category's materials as its statements select them: by the code prefix, narrowed to
    // the real subtree where the prefix reaches other nodes.
    ExactSum sums[8];
    if (figures.inmemory && digitcode(code)) {
        const auto less = [](const QString& a, const QString& b) { return a < b; };
        const auto [nfirst, nlast] = prefixrange(figures.nodes.size(), code, less,
                                                 [&](qsizetype i) -> const QString& { return figures.nodes[i].code; });
        const QList<int> keys = subtreekeys(figures.nodes.mid(nfirst, nlast - nfirst), code);
        qsizetype first = 0, last = 0;
        if (figures.codekeys.size() != figures.bycode.size()) {
            std::tie(first, last) = prefixrange(figures.bycode.size(), code, less, [&](qsizetype i) -> const QString& {
                return figures.list[figures.bycode[i]].code;
            });
        } else if (const qint64 key = digitkey(code); key >= 0) {
            // The codes that begin with code have the keys from its key to the last that its
            // digits followed by any others reach. (A code with no key is longer than any
            // material's: none begins with it.)
            qint64 span = 1;
            for (qsizetype i = code.size(); i < kKeyDigits; ++i)
                span *= 11;
            first = std::lower_bound(figures.codekeys.cbegin(), figures.codekeys.cend(), key) - figures.codekeys.cbegin();
            last = std::lower_bound(figures.codekeys.cbegin() + first, figures.codekeys.cend(), key + span)
                   - figures.codekeys.cbegin();
        }
        for (qsizetype i = first; i < last; ++i) {
            const TPeriodFigures::Material& m = figures.list[figures.bycode[i]];
            if (keys.isEmpty() || std::binary_search(keys.begin(), keys.end(), m.bid))
                for (int k = 0; k < 8; ++k)
                    sums[k].add(m.sums[k]);
        }
    } else {
        const DbStatement sql = DbStatement(QStringLiteral("select c.fid from mtrlist c where "))
                                + codecondition(QStringLiteral("c.code"), code)
                                + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid"));
        for (const DbRow& row : fetch(sql, 0, false).rows) {
            const TNumCosts x = figures.material(intvalue(row[0]));
            for (int k = 0; k < 8; ++k)
                sums[k].add(x[k]);
        }
    }
    TNumCosts out{};
    for (int i = 0; i < 8; ++i)
        out[i] = sums[i].value();
    return out;
}

void TrmtDM::getleafmaterials(const TPeriodFigures& figures, const QString& code,
                              const std::function<void(const TPeriodFigures::Material&)>& each)
{
    if (figures.inmemory && digitcode(code)) {
        const auto [first, last] = prefixrange(figures.nodes.size(), code, [](const QString& a, const QString& b) { return a < b; },
                                               [&](qsizetype i) -> const QString& { return figures.nodes[i].code; });
        QList<int> places;
        for (qsizetype i = first; i < last; ++i)
            places += figures.bybid.value(figures.nodes[i].fid);
        std::sort(places.begin(), places.end()); // places in the list by fid: key order
        for (int at : places)
            each(figures.list[at]);
        return;
    }
    TClientDataSetPtr rows(NewClientDataSet());
    rows->SetData(getsqldata(QStringLiteral("select a.fid,a.mname,a.mtype,a.munit from mtrlist a,breedlist b"),
                             QStringLiteral("a.fid"), QStringLiteral("fid"),
                             DbStatement(QStringLiteral(" a.bid=b.fid and ")) + codecondition(QStringLiteral("b.code"), code), 20));
    if (!rows->Active())
        return;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const int fid = rows->FieldByName(QStringLiteral("fid"))->AsInteger();
        each({fid, 0, QString(), rows->FieldByName(QStringLiteral("mname"))->AsString(),
              rows->FieldByName(QStringLiteral("mtype"))->AsString(), rows->FieldByName(QStringLiteral("munit"))->AsString(),
              figures.material(fid)});
    }
}
