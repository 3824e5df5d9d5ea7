// What a line that draws on or gives back to a price batch takes, so that the money of a batch
// and its quantity stay one price, read inside the save's or the audit's transaction from the
// bill as it is stored there:
// - an issue line drawing on a batch (price model 0 or 2) is priced at the batch's own unit price,
//   what is left of its money over what is left of its quantity: a unit price typed over it would
//   take more or less money than the quantity carries, and the batch would keep a price its money
//   no longer agrees with (the posting takes only quantity and money from it). A price is changed
//   by a receipt or a return, never by an issue;
// - a return line gives back its share of the line it returns: its quantity over that line's
//   quantity times the line's amount (both currencies), rounded as amounts are; the part that
//   returns the last of the line gives back exactly what is left of the line's amount, so that
//   the parts add up to the line and the batch ends with what it held;
// - a receipt return (冲帐或退货) takes from its batch no more than the batch holds, as its audit
//   requires.
#include "BillRefusal.h"
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "StockSql.h"
#include "frmconst.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageSink.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

// The account set's decimals of unit prices and amounts, as stored (the tables keep four at
// most), read in the operation's transaction.
struct ShareDots {
    int price = 4, amount = 4;
    static QString sql()
    {
        return QStringLiteral("select (select ivalue from systemset where name='spricedots'),"
                              "(select ivalue from systemset where name='dpricedots')");
    }
    // From a row holding the two from column at on (the first row of the result of sql()).
    ShareDots(const DbRow& row, qsizetype at)
    {
        const auto dots = [&row](qsizetype i) {
            const Variant v = row.value(i);
            return v.IsEmptyOrNull() ? 4 : std::clamp(intvalue(v), 0, 4);
        };
        price = dots(at);
        amount = dots(at + 1);
    }
    explicit ShareDots(const DbResult& r) : ShareDots(r.rows.value(0), 0) {}
    // One unit of the amounts' last decimal; half a unit of the unit prices' last decimal.
    double unit() const { return std::pow(10.0, -amount); }
    double pricehalf() const { return 0.5 * std::pow(10.0, -price); }
};

// Compared as the tables keep them: four decimals.
bool sharesame(double a, double b)
{
    return std::abs(roundtodigits(4, a) - roundtodigits(4, b)) < 0.00005;
}

// What part qty (> 0) of a line of quantity lineqty and amount lineamount gives back, when
// what is left of the line before this part is leftqty and leftamount: the last part what is
// left, any other its share.
double returnpartof(double qty, double lineqty, double lineamount, double leftqty, double leftamount, int dots)
{
    if (roundtodigits(6, leftqty - qty) == 0)
        return leftamount;
    return returnedamount(lineamount, qty, lineqty, dots);
}

} // namespace

std::array<double, 2> TrmtDM::returnedpart(bool stockin, int lineid, int ownline, double qty)
{
    const QString table = stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
    const QString names = stockin ? QStringLiteral("idid") : QStringLiteral("edid");
    const QString others = QStringLiteral(" from ") + table + QStringLiteral(" r where r.") + names
                           + QStringLiteral("=c.fid and r.fid<>?),0)");
    const Variant own(ownline);
    const DbResult r = fetch(DbStatement(QStringLiteral("select c.qty,c.dprice,c.rdprice,c.qty+coalesce((select sum(r.qty)")
                                             + others + QStringLiteral(",c.dprice+coalesce((select sum(r.dprice)") + others
                                             + QStringLiteral(",c.rdprice+coalesce((select sum(r.rdprice)") + others
                                             + QStringLiteral(" from ") + table + QStringLiteral(" c where c.fid=?"),
                                         {own, own, own, Variant(lineid)}),
                             1, false);
    if (r.rows.isEmpty() || qty <= 0)
        return {0, 0};
    const DbRow& row = r.rows[0];
    const double lineqty = doublevalue(row[0]);
    if (lineqty <= 0)
        return {0, 0};
    const int dots = ShareDots(fetch(ShareDots::sql(), 1, false)).amount;
    return {returnpartof(qty, lineqty, doublevalue(row[1]), doublevalue(row[3]), doublevalue(row[4]), dots),
            returnpartof(qty, lineqty, doublevalue(row[2]), doublevalue(row[3]), doublevalue(row[5]), dots)};
}

Verdict TrmtDM::returnsshared(bool stockin, int billid, bool posting)
{
    const QString table = stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
    const QString names = stockin ? QStringLiteral("idid") : QStringLiteral("edid");
    const QString bill = stockin ? QStringLiteral("iid") : QStringLiteral("eid");
    const QString others = QStringLiteral(" from ") + table + QStringLiteral(" x where x.") + names + QStringLiteral("=d.")
                           + names + QStringLiteral(" and x.fid<>d.fid),0)");
    // The bill's lines as a bill lists them (those whose material exists), each return line with
    // the line it names and what the other returns of that line give back.
    const DbResult r = fetch(
        DbStatement(QStringLiteral("select m.mname,d.qty,d.dprice,d.rdprice,c.qty,c.dprice,c.rdprice,coalesce((select sum(x.qty)")
                        + others + QStringLiteral(",coalesce((select sum(x.dprice)") + others
                        + QStringLiteral(",coalesce((select sum(x.rdprice)") + others + QStringLiteral(" from ") + table
                        + QStringLiteral(" d inner join mtrlist m on d.mid=m.fid left outer join ") + table
                        + QStringLiteral(" c on c.fid=d.") + names + QStringLiteral(" and d.") + names
                        + QStringLiteral(">0 where d.") + bill + QStringLiteral("=? order by d.fid"),
                    {Variant(billid)}),
        0, false);
    // On a single-currency set the purchase-currency amounts follow the settlement ones.
    const int sides = systype == TSystype::overseas ? 2 : 1;
    const ShareDots dots(fetch(ShareDots::sql(), 1, false));
    for (qsizetype n = 0; n < r.rows.size(); ++n) {
        const DbRow& row = r.rows[n];
        const double qty = -doublevalue(row[1]);
        const double lineqty = doublevalue(row[4]);
        if (row[4].IsEmptyOrNull() || qty <= 0 || lineqty <= 0)
            continue;
        const double leftqty = lineqty + doublevalue(row[7]);
        // More than is left is refused by returnsfit and by the posting's batch check.
        if (roundtodigits(6, leftqty - qty) < 0)
            continue;
        for (int side = 1; side <= sides; ++side) {
            const double amount = -doublevalue(row[1 + side]);
            const double lineamount = doublevalue(row[4 + side]);
            const double due = returnpartof(qty, lineqty, lineamount, leftqty, lineamount + doublevalue(row[7 + side]),
                                           dots.amount);
            const bool last = roundtodigits(6, leftqty - qty) == 0;
            // The last part exactly; another within the amounts' rounding of its share.
            if (last ? sharesame(amount, due) : std::abs(amount - due) <= dots.unit() + 1e-9)
                continue;
            const QString name = sides == 1 ? QStringLiteral("复价")
                                 : side == 1 ? QStringLiteral("结算币种复价")
                                             : QStringLiteral("采购币种复价");
            const QString fault =
                last ? QStringLiteral("退回原单行余下的数量(%1)，%2应为原单行尚未退回的金额(%3)，本行却是(%4)：分次退回的各行合计要等于原单行，")
                           .arg(FloatToStr(roundtodigits(6, qty)), name, FloatToStr(roundtodigits(4, -due)),
                                FloatToStr(roundtodigits(4, -amount)))
                     : QStringLiteral("退回原单行数量(%1)中的(%2)，%3应为原单行%3(%4)的相应份额(%5)，本行却是(%6)：退回的按原单行的金额分摊，")
                           .arg(FloatToStr(lineqty), FloatToStr(roundtodigits(6, qty)), name, FloatToStr(lineamount),
                                FloatToStr(roundtodigits(4, -due)), FloatToStr(roundtodigits(4, -amount)));
            return Verdict::refused(linerefusal(n, VarToStr(row[0]).trimmed(), QStringLiteral("：") + fault,
                                                          posting ? BillStep::audit : BillStep::save), MsgKind::Error);
        }
    }
    return true;
}

namespace {

// An issue line on a price batch, with what is left of the batch as stored.
struct BatchDraw {
    qsizetype line;    // in the bill's order, from 0
    int mid, rpid, model;
    double qty, sprice, dprice, rsprice, rdprice;
    double left, leftdprice, leftrdprice;
};

// What is wrong with the line's price or amount on side 1 (settlement) or 2 (purchase currency)
// of an overseas set (sides 2), in the words of the refusal after the line's material; empty when
// nothing. all: the bill's lines take all that is left of the batch (its money is then all theirs,
// which strandedbatch sees to). bnum names the batch.
QString batchpricefault(const BatchDraw& d, int sides, bool all, const ShareDots& dots, const std::function<QString()>& bnum)
{
    // A batch without a quantity has no price: what its money does is strandedbatch's.
    if ((d.model != 0 && d.model != 2) || d.rpid <= 0 || d.qty <= 0 || roundtodigits(4, d.left) <= 0)
        return {};
    for (int side = 1; side <= sides; ++side) {
        const double money = side == 1 ? d.leftdprice : d.leftrdprice;
        const double price = money / d.left;
        const double typed = side == 1 ? d.sprice : d.rsprice;
        const double amount = side == 1 ? d.dprice : d.rdprice;
        const QString pricename = sides == 1 ? QStringLiteral("单价") : side == 1 ? QStringLiteral("结算单价") : QStringLiteral("采购单价");
        const QString amountname =
            sides == 1 ? QStringLiteral("复价") : side == 1 ? QStringLiteral("结算币种复价") : QStringLiteral("采购币种复价");
        const QString shown = FloatToStr(roundtodigits(qint8(dots.price), price));
        // A batch that holds no money has no price for the line to keep.
        if (roundtodigits(4, money) != 0 && std::abs(typed - price) > dots.pricehalf() + 1e-9)
            return QStringLiteral("的%1(%2)不是价格批次“%3”的%1(%4，即尚余金额%5÷尚余数量%6)")
                .arg(pricename, FloatToStr(typed), bnum(), shown, FloatToStr(roundtodigits(4, money)),
                     FloatToStr(roundtodigits(4, d.left)));
        if (!all && std::abs(amount - d.qty * price) > dots.unit() + d.qty * dots.pricehalf() + 1e-9)
            return QStringLiteral("的%1(%2)不是数量(%3)乘以价格批次“%4”的%5(%6)")
                .arg(amountname, FloatToStr(amount), FloatToStr(d.qty), bnum(), pricename, shown);
    }
    return {};
}

QString batchpricerefusal(qsizetype line, const QString& mname, const QString& fault, bool posting)
{
    return linerefusal(line, mname.trimmed(),
                       fault + QStringLiteral("：按批次计价的材料出库单价就是价格批次的单价，出库取走该批次相应份额的金额；"
                                              "材料的价格只能通过入库单或退库单改变，"),
                       posting ? BillStep::audit : BillStep::save);
}

// What the lines draw on each batch: lines that take all that is left of it take all its money.
std::map<int, double> drawnbybatch(const std::vector<BatchDraw>& draws)
{
    std::map<int, double> drawn;
    for (const BatchDraw& d : draws)
        if (d.rpid > 0 && d.qty > 0)
            drawn[d.rpid] += d.qty;
    return drawn;
}

} // namespace

Verdict TrmtDM::issuesatbatchprice(int billid)
{
    // The bill's lines as a bill lists them, each issue line on a batch with the batch as stored
    // (the save's hold keeps every other open bill from it).
    const DbResult r = fetch(DbStatement(QStringLiteral("select m.mname,d.qty,d.sprice,d.dprice,d.rsprice,d.rdprice,a.qty,"
                                                        "a.dprice,a.rdprice,a.bnum,b.pricemodal,a.fid,d.mid from ebdetail d "
                                                        "inner join mtrlist m on d.mid=m.fid left outer join breedlist b on "
                                                        "m.bid=b.fid left outer join mrplist a on a.fid=d.rpid and d.rpid>0 "
                                                        "and d.qty>0 where d.eid=? order by d.fid"),
                                         {Variant(billid)}),
                             0, false);
    std::vector<BatchDraw> draws;
    for (qsizetype n = 0; n < r.rows.size(); ++n) {
        const DbRow& row = r.rows[n];
        draws.push_back(BatchDraw{n, intvalue(row[12]), intvalue(row[11]), intvalue(row[10]), doublevalue(row[1]),
                                  doublevalue(row[2]), doublevalue(row[3]), doublevalue(row[4]), doublevalue(row[5]),
                                  doublevalue(row[6]), doublevalue(row[7]), doublevalue(row[8])});
    }
    const std::map<int, double> drawn = drawnbybatch(draws);
    const ShareDots dots(fetch(ShareDots::sql(), 1, false));
    const int sides = systype == TSystype::overseas ? 2 : 1;
    for (const BatchDraw& d : draws) {
        const auto at = drawn.find(d.rpid);
        const bool all = at != drawn.end() && roundtodigits(6, d.left - at->second) <= 0;
        const QString fault =
            batchpricefault(d, sides, all, dots, [&] { return VarToStr(r.rows[d.line][9]).trimmed(); });
        if (fault.isEmpty())
            continue;
        return Verdict::refused(batchpricerefusal(d.line, VarToStr(r.rows[d.line][0]), fault, false), MsgKind::Error);
    }
    return true;
}

Verdict TrmtDM::issuesatbatchprice(const PostingLines& lines)
{
    // The batches as the posting has read them (its lookups), the decimals with its open period.
    std::vector<BatchDraw> draws;
    for (size_t n = 0; n < lines.size(); ++n) {
        const PostingLine& l = lines[n];
        BatchDraw d{qsizetype(n), l.mid, l.rpid, l.model, l.qty, l.sprice, l.dprice, l.rsprice, l.rdprice, 0, 0, 0};
        if (l.rpid > 0 && l.qty > 0 && (l.model == 0 || l.model == 2)) {
            bool found = false;
            const stocksql::Batch b = stocksql::readbatch(*this, QStringLiteral("fid"), l.rpid, &found);
            if (!found)
                continue;   // the posting refuses a batch it cannot find
            d.left = b.qty;
            d.leftdprice = b.dprice;
            d.leftrdprice = b.rdprice;
        }
        draws.push_back(d);
    }
    const std::map<int, double> drawn = drawnbybatch(draws);
    const ShareDots dots(m_openperiod, 2);
    const int sides = systype == TSystype::overseas ? 2 : 1;
    for (const BatchDraw& d : draws) {
        const auto at = drawn.find(d.rpid);
        const bool all = at != drawn.end() && roundtodigits(6, d.left - at->second) <= 0;
        const QString fault = batchpricefault(d, sides, all, dots, [&] { return batchnames(d.rpid).first.trimmed(); });
        if (fault.isEmpty())
            continue;
        return Verdict::refused(batchpricerefusal(d.line, materialname(d.mid), fault, true), MsgKind::Error);
    }
    return true;
}

Verdict TrmtDM::receiptreturnscovered(int billid)
{
    // What the bill's return lines take from each batch a receipt line made, against what is left
    // of it as stored: the check the audit makes, in its words.
    const DbResult r = fetch(DbStatement(QStringLiteral("select a.bnum,t.mname,a.qty,-sum(d.qty) from ibdetail d inner join "
                                                        "mtrlist t on d.mid=t.fid inner join mrplist a on a.iid=d.idid where "
                                                        "d.iid=? and d.idid>0 group by a.fid,a.bnum,t.mname,a.qty order by a.fid"),
                                         {Variant(billid)}),
                             0, false);
    for (const DbRow& row : r.rows) {
        const double held = doublevalue(row[2]);
        const double taken = doublevalue(row[3]);
        if (roundtodigits(4, taken) <= 0 || roundtodigits(4, held - taken) >= 0)
            continue;
        return Verdict::refused(QStringLiteral("材料“") + VarToStr(row[1]) + QStringLiteral("”价格批次“")
                                              + VarToStr(row[0]) + QStringLiteral("”的库存量(") + FloatToStr(held)
                                              + QStringLiteral(")不足本单冲减量(") + FloatToStr(taken)
                                              + QStringLiteral(")，票据不能保存！"), MsgKind::Error);
    }
    return true;
}
