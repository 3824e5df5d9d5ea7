// What every audit and reversal checks before it writes anything: afterwards no material it
// touches has a stock quantity below zero, and no price batch it touches holds less than
// nothing or more than it received.
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "StockSql.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageSink.h"

#include <map>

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
    QString bnum, mname;
};

// Quantities are kept with four decimals; their sums are compared rounded to six, which drops
// the binary noise of adding doubles and keeps every difference of a kept unit.
double coverkept(double v)
{
    return roundtodigits(6, v);
}

} // namespace

bool TrmtDM::stockcovers(const PostingLines& lines, bool stockin, bool audit, int dptid)
{
    if (lines.empty())
        return true;
    // What the posting adds to each material's stock and to each batch (an audit of a stock-in
    // bill adds its lines, of a stock-out bill takes them; a reversal does the opposite).
    const double sign = (stockin == audit) ? 1.0 : -1.0;
    std::map<int, double> materials;
    std::map<CoverKey, CoverMove> batches;
    for (const PostingLine& l : lines) {
        materials[l.mid] += sign * l.qty;
        CoverKey key{};
        CoverMove* move = nullptr;
        if (stockin) {
            if (l.idid < 0)
                continue;
            key = l.idid > 0 ? CoverKey{'i', l.idid} : CoverKey{'i', l.fid};
            move = &batches[key];
            // An audited ordinary line makes its batch or, posted before, sets what it received.
            move->required = move->required || !audit || l.idid > 0;
            move->resets = move->resets || (audit && l.idid == 0);
        } else {
            if (l.model != 0 && l.model != 2)
                continue;
            key = l.rpid != 0 ? CoverKey{'f', l.rpid} : CoverKey{'e', l.fid};
            move = &batches[key];
            move->required = move->required || !audit || l.rpid != 0;
            move->unchosen = move->unchosen || l.rpid == 0;
        }
        move->qty += sign * l.qty;
        move->mid = l.mid;
    }

    // The rows as they stand now, read under the locks this transaction holds (the write lock,
    // or on the server the locks of the materials; a batch belongs to its material), with the
    // rows the posting's lines look up: no other posting changes them before the commit.
    CoverReads read;
    for (const auto& [key, move] : batches)
        (key.field == 'f' ? read.byfid : key.field == 'i' ? read.byiid : read.byeid) << key.key;
    prereadlines(lines, stockin, audit, dptid, read);

    // Every material the lines touch, with its name and stock.
    struct Stock {
        QString mname;
        double qty = 0;
    };
    std::map<int, Stock> stocks;
    for (const DbRow& row : std::as_const(read.stock.rows))
        stocks[intvalue(row[StockMaterial])] = Stock{VarToStr(row[StockName]), doublevalue(row[StockQty])};
    // The batches, by every key the lines name them by.
    const qsizetype iidat = stockin ? BatchLineKey : BatchOtherKey;
    const qsizetype eidat = stockin ? BatchOtherKey : BatchLineKey;
    std::map<CoverKey, CoverRow> found;
    for (const DbRow& row : std::as_const(read.batches.rows)) {
        CoverRow b;
        b.fid = intvalue(row[BatchFid]);
        b.qty = doublevalue(row[BatchQty]);
        b.orgknown = !row[BatchOrgqty].IsEmptyOrNull();
        b.orgqty = doublevalue(row[BatchOrgqty]);
        b.bnum = VarToStr(row[BatchBnum]);
        b.mname = VarToStr(row[BatchName]);
        for (const CoverKey& k : {CoverKey{'f', b.fid}, CoverKey{'i', intvalue(row[iidat])}, CoverKey{'e', intvalue(row[eidat])}})
            if (k.key != 0 && batches.count(k) && !found.count(k))
                found.emplace(k, b);
    }
    const QString take = stockin ? QStringLiteral("冲减量") : QStringLiteral("出库量");
    const QString refused = audit ? QStringLiteral("，票据不能记帐！") : QStringLiteral("，票据不能反记帐！");

    // Each batch once, by its own key, with all that the lines do to it.
    struct Drawn {
        CoverRow row;
        CoverMove move;
    };
    std::map<int, Drawn> drawn;   // existing batches by fid
    std::vector<Drawn> made;      // batches the posting makes
    for (const auto& [key, move] : batches) {
        const auto at = found.find(key);
        if (at == found.end()) {
            // A batch a line needs and cannot find is refused as that line would refuse it.
            if (move.required)
                return batchfound(false);
            made.push_back(Drawn{CoverRow{}, move});
            continue;
        }
        Drawn& d = drawn.try_emplace(at->second.fid, Drawn{at->second, CoverMove{}}).first->second;
        d.move.qty += move.qty;
        d.move.resets = d.move.resets || move.resets;
        d.move.unchosen = d.move.unchosen || move.unchosen;
    }
    for (const Drawn& d : made) {
        if (coverkept(d.move.qty) >= 0)
            continue;
        // Only a stock-in line of a negative quantity or an issue without a batch makes a batch
        // that starts below zero.
        const QString mname = stocks[d.move.mid].mname;
        MessageSink::Show(MsgKind::Error,
                          d.move.unchosen
                              ? QStringLiteral("材料“") + mname + QStringLiteral("”的明细行没有选择价格批次，本单")
                                    + take + u'(' + FloatToStr(-d.move.qty) + QStringLiteral(")无从扣减") + refused
                              : QStringLiteral("材料“") + mname + QStringLiteral("”的入库行数量(") + FloatToStr(d.move.qty)
                                    + QStringLiteral(")小于零") + refused);
        return false;
    }
    for (const auto& [fid, d] : drawn) {
        const double after = coverkept(d.row.qty + d.move.qty);
        if (coverkept(d.move.qty) < 0 && after < 0) {
            MessageSink::Show(MsgKind::Error, QStringLiteral("材料“") + d.row.mname + QStringLiteral("”价格批次“")
                                                  + d.row.bnum + QStringLiteral("”的库存量(") + FloatToStr(d.row.qty)
                                                  + QStringLiteral(")不足本单") + take + u'('
                                                  + FloatToStr(-d.move.qty) + u')' + refused);
            return false;
        }
        // What a batch received bounds what it can hold; a batch that received nothing (made by
        // an issue) may come back to zero.
        const double received = std::max(d.row.orgqty, 0.0);
        if (coverkept(d.move.qty) > 0 && !d.move.resets && d.row.orgknown && coverkept(after - received) > 0) {
            MessageSink::Show(MsgKind::Error, QStringLiteral("材料“") + d.row.mname + QStringLiteral("”价格批次“")
                                                  + d.row.bnum + QStringLiteral("”的库存量(") + FloatToStr(d.row.qty)
                                                  + QStringLiteral(")加本单退回量(") + FloatToStr(d.move.qty)
                                                  + QStringLiteral(")超过其入库量(") + FloatToStr(d.row.orgqty) + u')'
                                                  + refused);
            return false;
        }
    }

    // The materials whose stock the posting lowers.
    for (const auto& [mid, moved] : materials) {
        const Stock& stock = stocks[mid];
        if (coverkept(moved) >= 0 || coverkept(stock.qty + moved) >= 0)
            continue;
        MessageSink::Show(MsgKind::Error, QStringLiteral("材料“") + stock.mname + QStringLiteral("”的库存量(")
                                              + FloatToStr(stock.qty) + QStringLiteral(")不足本单") + take + u'('
                                              + FloatToStr(-moved) + u')' + refused);
        return false;
    }
    return true;
}
