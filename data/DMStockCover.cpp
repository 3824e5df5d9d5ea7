// What every audit and reversal checks before it writes anything: afterwards no material it
// touches has a stock quantity below zero, no price batch it touches holds less than nothing or
// more than it received, and no moving-average material is left a quantity without money or
// money without a quantity.
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "StockSql.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <vector>

namespace {

// A price batch as a posting's lines name it: by its own key (fid, the batch a stock-out line
// draws on) or by the line that made it (iid: a stock-in line; eid: a stock-out line without a
// batch of its own).
struct CoverKey {
    char field;   // 'f', 'i' or 'e'
    int key;
    bool operator<(const CoverKey& o) const { return field != o.field ? field < o.field : key < o.key; }
};

// What the posting does to one batch.
struct CoverMove {
    double qty = 0;          // added to the batch (negative: taken from it)
    bool required = false;   // a line that finds the batch missing refuses the bill
    bool resets = false;     // the write sets the batch's received quantity to its new quantity
    bool unchosen = false;   // made by a stock-out line that chose no batch
    int mid = 0;             // the material of the line that names it
};

// What is left of a batch and what it received, as read under the posting's locks.
struct CoverRow {
    int fid = 0;
    double qty = 0, orgqty = 0;
    bool orgknown = false;   // a batch entered by hand may not say what it received
};

// Quantities are kept with four decimals; their sums are compared rounded to six, which drops
// the binary noise of adding doubles and keeps every difference of a kept unit.
double coverkept(double v)
{
    return roundtodigits(6, v);
}

} // namespace

Verdict TrmtDM::stockcovers(const PostingLines& lines, bool stockin, bool audit, int dptid)
{
    if (lines.empty())
        return true;
    // What the posting adds to each material's stock and to each batch (an audit of a stock-in
    // bill adds its lines, of a stock-out bill takes them; a reversal does the opposite), in
    // flat lists sorted by key; a stable sort keeps the lines' order within a key, so that the
    // sums are added up as the lines come.
    const double sign = (stockin == audit) ? 1.0 : -1.0;
    std::vector<std::pair<int, double>> materials;
    std::vector<std::pair<CoverKey, CoverMove>> batches;
    materials.reserve(lines.size());
    batches.reserve(lines.size());
    for (const PostingLine& l : lines) {
        materials.emplace_back(l.mid, sign * l.qty);
        CoverKey key{};
        CoverMove move;
        if (stockin) {
            if (l.idid < 0)
                continue;
            key = l.idid > 0 ? CoverKey{'i', l.idid} : CoverKey{'i', l.fid};
            // An audited ordinary line makes its batch or, posted before, sets what it received.
            move.required = !audit || l.idid > 0;
            move.resets = audit && l.idid == 0;
        } else {
            if (l.model != 0 && l.model != 2)
                continue;
            key = l.rpid != 0 ? CoverKey{'f', l.rpid} : CoverKey{'e', l.fid};
            move.required = !audit || l.rpid != 0;
            move.unchosen = l.rpid == 0;
        }
        move.qty = sign * l.qty;
        move.mid = l.mid;
        batches.emplace_back(key, move);
    }
    const auto bykey = [](const auto& x, const auto& y) { return x.first < y.first; };
    std::stable_sort(materials.begin(), materials.end(), bykey);
    std::stable_sort(batches.begin(), batches.end(), bykey);
    // A sorted list with each run of entries that are the same kept as its first, add given
    // each later one of the run.
    const auto merge = [](auto& list, auto same, auto add) {
        auto out = list.begin();
        for (auto at = list.begin(); at != list.end(); ++at) {
            if (out != list.begin() && same(*std::prev(out), *at))
                add(*std::prev(out), *at);
            else
                *out++ = *at;
        }
        list.erase(out, list.end());
    };
    const auto samekey = [](const auto& x, const auto& y) { return !(x.first < y.first); };
    // Each key once, with all that its lines do (the material of the last of them).
    merge(materials, samekey, [](auto& sum, const auto& line) { sum.second += line.second; });
    merge(batches, samekey, [](auto& move, const auto& line) {
        CoverMove& m = move.second;
        m.qty += line.second.qty;
        m.required = m.required || line.second.required;
        m.resets = m.resets || line.second.resets;
        m.unchosen = m.unchosen || line.second.unchosen;
        m.mid = line.second.mid;
    });

    // The rows as they stand now, read under the locks this transaction holds (the write lock,
    // or on the server the locks of the materials; a batch belongs to its material), with the
    // rows the posting's lines look up: no other posting changes them before the commit.
    CoverReads read;
    for (const auto& [key, move] : batches)
        (key.field == 'f' ? read.byfid : key.field == 'i' ? read.byiid : read.byeid) << key.key;
    prereadlines(lines, stockin, audit, dptid, read);

    // The stock of every material the lines touch (none without a row; of several rows, the
    // last read).
    std::vector<std::pair<int, double>> stocks;
    stocks.reserve(size_t(read.stock.rows.size()));
    for (const DbRow& row : std::as_const(read.stock.rows))
        stocks.emplace_back(intvalue(row[StockMid]), doublevalue(row[StockQty]));
    std::stable_sort(stocks.begin(), stocks.end(), bykey);
    const auto stockof = [&stocks](int mid) {
        const auto at = std::upper_bound(stocks.begin(), stocks.end(), mid,
                                         [](int m, const std::pair<int, double>& s) { return m < s.first; });
        return at != stocks.begin() && std::prev(at)->first == mid ? std::prev(at)->second : 0.0;
    };
    // The batches, by every key the lines name them by: the first row read that holds the key.
    const qsizetype iidat = stockin ? BatchLineKey : BatchOtherKey;
    const qsizetype eidat = stockin ? BatchOtherKey : BatchLineKey;
    std::vector<CoverRow> rows;
    rows.reserve(size_t(read.batches.rows.size()));
    std::vector<qsizetype> found(batches.size(), -1);   // by batch key: its row in rows
    for (const DbRow& row : std::as_const(read.batches.rows)) {
        CoverRow b;
        b.fid = intvalue(row[BatchFid]);
        b.qty = doublevalue(row[BatchQty]);
        b.orgknown = !row[BatchOrgqty].IsEmptyOrNull();
        b.orgqty = doublevalue(row[BatchOrgqty]);
        bool used = false;
        for (const CoverKey& k : {CoverKey{'f', b.fid}, CoverKey{'i', intvalue(row[iidat])}, CoverKey{'e', intvalue(row[eidat])}}) {
            if (k.key == 0)
                continue;
            const auto at = std::lower_bound(batches.begin(), batches.end(), k,
                                             [](const auto& x, const CoverKey& key) { return x.first < key; });
            if (at == batches.end() || k < at->first)
                continue;
            qsizetype& slot = found[size_t(at - batches.begin())];
            if (slot < 0) {
                slot = qsizetype(rows.size());
                used = true;
            }
        }
        if (used)
            rows.push_back(b);
    }
    const QString take = stockin ? QStringLiteral("冲减量") : QStringLiteral("出库量");
    const QString refused = audit ? QStringLiteral("，票据不能记帐！") : QStringLiteral("，票据不能反记帐！");

    // Each batch once, by its own key, with all that the lines do to it.
    struct Drawn {
        CoverRow row;
        CoverMove move;
    };
    std::vector<Drawn> drawn;   // existing batches, in the order of their keys' moves
    std::vector<Drawn> made;    // batches the posting makes
    for (size_t i = 0; i < batches.size(); ++i) {
        const CoverMove& move = batches[i].second;
        if (found[i] < 0) {
            // A batch a line needs and cannot find is refused as that line would refuse it.
            if (move.required)
                return batchfound(false);
            made.push_back(Drawn{CoverRow{}, move});
            continue;
        }
        CoverMove m;
        m.qty = move.qty;
        m.resets = move.resets;
        m.unchosen = move.unchosen;
        drawn.push_back(Drawn{rows[size_t(found[i])], m});
    }
    // By fid (the moves of one batch added up in the order of their keys).
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& x, const Drawn& y) { return x.row.fid < y.row.fid; });
    merge(drawn, [](const Drawn& x, const Drawn& y) { return x.row.fid == y.row.fid; }, [](Drawn& d, const Drawn& line) {
        d.move.qty += line.move.qty;
        d.move.resets = d.move.resets || line.move.resets;
        d.move.unchosen = d.move.unchosen || line.move.unchosen;
    });
    for (const Drawn& d : made) {
        if (coverkept(d.move.qty) >= 0)
            continue;
        // Only a stock-in line of a negative quantity or an issue without a batch makes a batch
        // that starts below zero.
        const QString mname = materialname(d.move.mid);
        return Verdict::refused(d.move.unchosen
                                    ? QStringLiteral("材料“") + mname + QStringLiteral("”的明细行没有选择价格批次，本单")
                                          + take + u'(' + FloatToStr(-d.move.qty) + QStringLiteral(")无从扣减") + refused
                                    : QStringLiteral("材料“") + mname + QStringLiteral("”的入库行数量(") + FloatToStr(d.move.qty)
                                          + QStringLiteral(")小于零") + refused,
                                MsgKind::Error);
    }
    for (const Drawn& d : drawn) {
        const int fid = d.row.fid;
        const double after = coverkept(d.row.qty + d.move.qty);
        if (coverkept(d.move.qty) < 0 && after < 0) {
            const auto [bnum, mname] = batchnames(fid);
            return Verdict::refused(QStringLiteral("材料“") + mname + QStringLiteral("”价格批次“") + bnum
                                        + QStringLiteral("”的库存量(") + FloatToStr(d.row.qty) + QStringLiteral(")不足本单")
                                        + take + u'(' + FloatToStr(-d.move.qty) + u')' + refused,
                                    MsgKind::Error);
        }
        // What a batch received bounds what it can hold; a batch that received nothing (made by
        // an issue) may come back to zero.
        const double received = std::max(d.row.orgqty, 0.0);
        if (coverkept(d.move.qty) > 0 && !d.move.resets && d.row.orgknown && coverkept(after - received) > 0) {
            const auto [bnum, mname] = batchnames(fid);
            return Verdict::refused(QStringLiteral("材料“") + mname + QStringLiteral("”价格批次“") + bnum
                                        + QStringLiteral("”的库存量(") + FloatToStr(d.row.qty)
                                        + QStringLiteral(")加本单退回量(") + FloatToStr(d.move.qty)
                                        + QStringLiteral(")超过其入库量(") + FloatToStr(d.row.orgqty) + u')' + refused,
                                    MsgKind::Error);
        }
    }

    // The materials whose stock the posting lowers.
    for (const auto& [mid, moved] : materials) {
        const double stock = stockof(mid);
        if (coverkept(moved) >= 0 || coverkept(stock + moved) >= 0)
            continue;
        return Verdict::refused(QStringLiteral("材料“") + materialname(mid) + QStringLiteral("”的库存量(")
                                    + FloatToStr(stock) + QStringLiteral(")不足本单") + take + u'(' + FloatToStr(-moved)
                                    + u')' + refused,
                                MsgKind::Error);
    }
    // The moving-average materials keep money with their quantity.
    return averagesleftpriced(lines, read.stock, stockin, audit, true);
}
