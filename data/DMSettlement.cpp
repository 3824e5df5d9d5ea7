// What the save and the audit of a bill on an overseas account set refuse about its two
// currencies, read inside the operation's own transaction from the bill as it is stored there:
// - a receipt that converts (a line that gives nothing back, with an amount) needs a usable
//   currency list (CurrencyList.h) and a purchase currency with a rate above 0: a missing
//   settlement currency converts every amount into 0, a purchase rate of 0 leaves it unconverted;
// - no line, of a receipt or of a stock-out bill, has a settlement amount of 0 beside a purchase
//   amount that is not 0, or the reverse: stock booked at 0 stands in the books as free.
// A single-currency set keeps one pair of figures and none of this applies.
#include "BillRefusal.h"
#include "CurrencyList.h"
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "frmconst.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cmath>

namespace {

// The tables keep four decimals: less than half of the last one is 0.
bool nil(double amount)
{
    return std::abs(amount) < 0.00005;
}

} // namespace

QList<CurrencyRow> TrmtDM::currencylist()
{
    const DbResult r = fetch(QStringLiteral("select cryname,tobalance,isbalance,visibled from currencyset order by fid"), 0, false);
    QList<CurrencyRow> rows;
    const auto flag = [](const Variant& v) { return !v.IsEmptyOrNull() && intvalue(v) != 0; };
    for (const DbRow& row : r.rows)
        rows.push_back({VarToStr(row.value(0)), row.value(1), flag(row.value(2)), flag(row.value(3))});
    return rows;
}

Verdict TrmtDM::settlementamountsheld(bool stockin, int billid)
{
    if (systype != TSystype::overseas)
        return true;
    PostingHead head;
    head.fid = billid;
    if (stockin)
        head.cid = intvalue(fetch(DbStatement(QStringLiteral("select cid from ibmaster where fid=?"), {Variant(billid)}), 1, false)
                                .rows.value(0)
                                .value(0));
    return settlementamountsheld(stockin, head, billlines(stockin, billid), false);
}

Verdict TrmtDM::settlementamountsheld(bool stockin, const PostingHead& head, const PostingLines& lines, bool posting)
{
    if (systype != TSystype::overseas)
        return true;
    const BillStep step = posting ? BillStep::audit : BillStep::save;
    const auto refused = [&](const QString& why) {
        return Verdict::refused(why + QStringLiteral("（系统参数→汇率设置），") + billrefused(step), MsgKind::Error);
    };
    // A line that gives back keeps the figures of the line it names; the others are converted.
    const bool converts =
        stockin && std::any_of(lines.begin(), lines.end(), [](const PostingLine& l) { return l.idid == 0 && !nil(l.rdprice); });
    if (converts) {
        if (const QString fault = currencylistfault(currencylist()); !fault.isEmpty())
            return refused(QStringLiteral("本帐套的汇率设置不能把采购币种折成结算币种：") + fault);
        const DbResult c = fetch(DbStatement(QStringLiteral("select cryname,tobalance from currencyset where fid=?"), {Variant(head.cid)}),
                                 1, false);
        if (c.rows.isEmpty())
            return refused(QStringLiteral("票据没有采购币种，金额无从折成结算币种：请选择采购币种"));
        const Variant rate = c.rows[0].value(1);
        if (rate.IsEmptyOrNull() || doublevalue(rate) <= 0)
            return refused(QStringLiteral("票据的采购币种“") + VarToStr(c.rows[0].value(0)).trimmed()
                           + QStringLiteral("”没有大于0的汇率，金额无从折成结算币种：请填入它的“1美元折本币种数”"));
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const PostingLine& l = lines[n];
        if (nil(l.dprice) == nil(l.rdprice))
            continue;
        const QString fault =
            nil(l.dprice)
                ? QStringLiteral("的折结算币种复价是0，采购币种复价却是%1：结算金额为0的材料会按0入帐（汇率为0或帐套没有结算币种？请检查系统参数→汇率设置），")
                      .arg(FloatToStr(l.rdprice))
                : QStringLiteral("的采购币种复价是0，折结算币种复价却是%1：两种币种的复价要么都是0，要么都不是0，").arg(FloatToStr(l.dprice));
        return Verdict::refused(linerefusal(qsizetype(n), materialname(l.mid), fault, step), MsgKind::Error);
    }
    return true;
}
