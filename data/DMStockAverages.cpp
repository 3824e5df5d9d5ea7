// What the bills leave of the stock of a material priced at its moving average (msrglist, from
// which maplist takes the price), asked at a bill's save and at its audit and reversal, stock-in
// and stock-out alike: a quantity left keeps money of its sign, and a stock the bill empties keeps
// no money. The average of the stock that is left is what later bills draw at; a quantity without
// money (or money without a quantity) would price them wrong.
// Also the purchase-currency figures of a stock-out line on a single-currency account set: they
// are the settlement ones, whatever was typed, so a batch's two amounts move together; and a
// receipt line's total there, which is its amount on the layout without actual prices.
#include "BillRefusal.h"
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "PostingLine.h"
#include "frmconst.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// What a bill does to one material's stock: the first of its lines on it, and the quantity and
// money the lines add (negative: take).
struct Moved {
    qsizetype line = 0;
    double qty = 0, cost = 0;
};

// Kept with four decimals, as the stock holds them.
double kept(double v)
{
    return roundtodigits(4, v);
}

} // namespace

QList<DbStatement> TrmtDM::purchasefollowing(bool stockin, int billid)
{
    if (systype == TSystype::overseas)
        return {};
    // A receipt's posting takes the settlement pair on such a set itself. Its line total is the
    // line's amount on the layout without actual prices (any but 1, as the settings form reads
    // the stored layout), as the bill form makes it; on the other the clerk types it.
    if (stockin)
        return imbilltype == 1 ? QList<DbStatement>()
                               : QList<DbStatement>{DbStatement(QStringLiteral("update ibdetail set amount=dprice where iid=?"),
                                                                {Variant(billid)})};
    return {DbStatement(QStringLiteral("update ebdetail set rsprice=sprice,rdprice=dprice where eid=?"), {Variant(billid)})};
}

PostingLines TrmtDM::followingpurchase(const PostingLines& lines)
{
    PostingLines followed = lines;
    if (systype != TSystype::overseas)
        for (PostingLine& l : followed) {
            l.rsprice = l.sprice;
            l.rdprice = l.dprice;
        }
    return followed;
}

Verdict TrmtDM::averagesleftpriced(bool stockin, int billid)
{
    const PostingLines lines = billlines(stockin, billid);
    QList<int> averaged;
    for (const PostingLine& l : lines)
        if (l.model == 1)
            averaged << l.mid;
    if (averaged.isEmpty())
        return true;
    const DbResult stock =
        fetch(DbStatement(QStringLiteral("select mid,qty,cost from msrglist where ")) + keysin(QStringLiteral("mid"), averaged), 0, false);
    return averagesleftpriced(lines, stock, stockin, true, false);
}

Verdict TrmtDM::averagesleftpriced(const PostingLines& lines, const DbResult& stock, bool stockin, bool audit, bool posting)
{
    // What the bill adds to each averaged material's stock (an audit of a stock-in bill adds its
    // lines, of a stock-out bill takes them; a reversal does the opposite).
    const double sign = (stockin == audit) ? 1.0 : -1.0;
    // The averaged lines by material (in the order of the bill within one), summed up by
    // material in ascending order.
    std::vector<std::pair<int, qsizetype>> bymid;
    bymid.reserve(lines.size());
    for (size_t n = 0; n < lines.size(); ++n)
        if (lines[n].model == 1)
            bymid.emplace_back(lines[n].mid, qsizetype(n));
    if (bymid.empty())
        return true;
    std::sort(bymid.begin(), bymid.end());
    std::vector<std::pair<int, Moved>> moved;
    for (const auto& [mid, n] : bymid) {
        if (moved.empty() || moved.back().first != mid)
            moved.emplace_back(mid, Moved{n});
        Moved& m = moved.back().second;
        m.qty += sign * lines[size_t(n)].qty;
        m.cost += sign * lines[size_t(n)].dprice;
    }
    // The stock by material; of two rows of one material, the later one counts.
    static const Variant none;
    const auto cell = [](const DbRow& row, qsizetype i) -> const Variant& { return i < row.size() ? row.at(i) : none; };
    std::vector<std::pair<int, std::pair<double, double>>> stored;   // a material without a row has nothing
    stored.reserve(size_t(stock.rows.size()));
    for (const DbRow& row : stock.rows)
        stored.emplace_back(intvalue(cell(row, StockMid)),
                            std::pair{doublevalue(cell(row, StockQty)), doublevalue(cell(row, StockCost))});
    std::stable_sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [mid, m] : moved) {
        const auto next = std::upper_bound(stored.cbegin(), stored.cend(), mid,
                                           [](int k, const auto& e) { return k < e.first; });
        const auto [qty, cost] = next != stored.cbegin() && std::prev(next)->first == mid
                                     ? std::prev(next)->second
                                     : std::pair<double, double>{0, 0};
        const double leftqty = kept(qty + m.qty), leftcost = kept(cost + m.cost);
        // Less than nothing is the stock rule's to refuse, at the audit.
        if (leftqty < 0)
            continue;
        // A quantity left without money, where the bill takes money from it (a stock of no money
        // to begin with, received at no price, is not the bill's doing); or money left where the
        // bill takes the last of the quantity.
        const bool stranded = leftqty > 0 && leftcost <= 0 && kept(m.cost) < 0;
        const bool leftover = leftqty == 0 && leftcost != 0 && kept(m.qty) != 0;
        if (!stranded && !leftover)
            continue;
        const QString after = !audit ? QStringLiteral("反记帐后，") : stockin ? QStringLiteral("入库后，") : QStringLiteral("出库后，");
        const QString left = stranded ? QStringLiteral("库存尚余数量(%1)，金额却只剩(%2)：按移动平均价计价的材料有数量就要有金额，")
                                            .arg(FloatToStr(leftqty), FloatToStr(leftcost))
                                      : QStringLiteral("库存数量为0，金额却还剩(%1)：按移动平均价计价的材料没有数量就不能留有金额，")
                                            .arg(FloatToStr(leftcost));
        const QString advice = !audit    ? QStringLiteral("请先反记帐其后收发该材料的票据，")
                             : stockin  ? QStringLiteral("请检查本行的数量和复价，")
                             : stranded ? QStringLiteral("请按出库数量填写本行的复价，或将余下的数量一并出库，")
                                        : QStringLiteral("出库全部数量时本行的复价就是库存金额，");
        const BillStep step = !posting ? BillStep::save : audit ? BillStep::audit : BillStep::reversal;
        return Verdict::refused(linerefusal(m.line, materialname(mid).trimmed(), after + left + advice, step),
                                MsgKind::Error);
    }
    return true;
}
