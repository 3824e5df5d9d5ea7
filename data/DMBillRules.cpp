// What a bill's save and audit refuse about its period and the prices of its lines, read inside
// the operation's own transaction from the bill as it is stored there:
// - the bill belongs to the open period and is dated on or after the day that period starts
//   (the days before it are closed);
// - no line has a unit price below zero, nor an amount whose sign is not its quantity's: a line
//   that gives back does so with a negative quantity at the price it came in at;
// - on a stock-in bill each line's amount is its quantity times its unit price, as the bill form
//   derives one from the other two, within what the account set's decimals round away.
#include "BillRefusal.h"
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cmath>

namespace {

struct RulesPeriod {
    int pid = 0;
    Variant start;        // Null when no period was ever closed
    double amountslack;   // how far an amount may lie from quantity × unit price: one unit of the
    double priceslack;    // amount's last decimal, and per unit of quantity half a unit of the price's

    // From the columns of openperiodcolumns, starting at column at of row.
    RulesPeriod(const DbRow& row, qsizetype at)
    {
        pid = intvalue(row.value(at));
        start = row.value(at + 1);
        // The tables keep four decimals: a setting beyond them rounds no finer.
        const auto places = [&row](qsizetype i) {
            const Variant v = row.value(i);
            return v.IsEmptyOrNull() ? 4 : std::clamp(intvalue(v), 0, 4);
        };
        amountslack = std::pow(10.0, -places(at + 3));
        priceslack = 0.5 * std::pow(10.0, -places(at + 2));
    }
    double allowed(double qty) const { return amountslack + std::abs(qty) * priceslack + 1e-9; }
};

} // namespace

namespace {

// The open period's start and the account set's decimals, after the period's id. The start is
// what a close that went through wrote (the period it opened); before the first close none.
const char* const kPeriodStartAndDecimals =
    ",(select min(crtdate) from currentpid where periodid>0),(select ivalue from systemset where name='spricedots'),"
    "(select ivalue from systemset where name='dpricedots')";

} // namespace

QString TrmtDM::openperiodcolumns()
{
    return QStringLiteral("(select id from IDlist where IDname='pid')") + QLatin1String(kPeriodStartAndDecimals);
}

DbStatement TrmtDM::openperiodsql(bool locked)
{
    // The counter's name goes apart from the text, so that the engine finds the statement it ran
    // the last time by the text alone, without reading a whole text again at every posting.
    static const QString head = QStringLiteral("select id") + QLatin1String(kPeriodStartAndDecimals) + QStringLiteral(" from IDlist");
    static const QString plain = head + QStringLiteral(" where IDname=?");
    static const QString xlocked = head + QStringLiteral(" with(Xlock) where IDname=?");
    return DbStatement(locked ? xlocked : plain, {Variant(QStringLiteral("pid"))});
}

Verdict TrmtDM::billrulesheld(bool stockin, int billid)
{
    const QString head = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
    // A failing read is raised to the save, which then rolls back.
    const DbResult h = fetch(DbStatement(QStringLiteral("select pid,bdate,") + openperiodcolumns() + QStringLiteral(" from ")
                                             + head + QStringLiteral(" where fid=?"),
                                         {Variant(billid)}),
                             1, false);
    if (h.rows.isEmpty())
        return true;
    PostingHead ph;
    ph.fid = billid;
    ph.pid = intvalue(h.rows[0].value(0));
    ph.bdate = h.rows[0].value(1).IsEmptyOrNull() ? TDateTime() : h.rows[0].value(1).ToDateTime();
    return billrulesheld(stockin, ph, billlines(stockin, billid), h.rows[0], 2, false);
}

PostingLines TrmtDM::billlines(bool stockin, int billid)
{
    // The lines a posting posts (those whose material exists), in the bill's order.
    const DbResult r = fetch(DbStatement(QStringLiteral("select d.mid,coalesce(d.qty,0),coalesce(d.sprice,0),coalesce(d.dprice,0),"
                                                        "coalesce(d.rsprice,0),coalesce(d.rdprice,0),b.pricemodal,coalesce(d.")
                                             + (stockin ? QStringLiteral("idid") : QStringLiteral("rpid"))
                                             + QStringLiteral(",0) from ")
                                             + (stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail"))
                                             + QStringLiteral(" d inner join mtrlist m on d.mid=m.fid left outer join "
                                                              "breedlist b on m.bid=b.fid where d.")
                                             + (stockin ? QStringLiteral("iid=?") : QStringLiteral("eid=?"))
                                             + QStringLiteral(" order by d.fid"),
                                         {Variant(billid)}),
                             0, false);
    PostingLines lines;
    lines.reserve(size_t(r.rows.size()));
    for (const DbRow& row : r.rows) {
        PostingLine l;
        l.mid = intvalue(row.value(0));
        l.qty = doublevalue(row.value(1));
        l.sprice = doublevalue(row.value(2));
        l.dprice = doublevalue(row.value(3));
        l.rsprice = doublevalue(row.value(4));
        l.rdprice = doublevalue(row.value(5));
        l.model = intvalue(row.value(6));
        (stockin ? l.idid : l.rpid) = intvalue(row.value(7));
        lines.push_back(l);
    }
    return lines;
}

Verdict TrmtDM::billrulesheld(bool stockin, const PostingHead& head, const PostingLines& lines)
{
    if (Verdict v = billrulesheld(stockin, head, lines, m_openperiod, 0, true); !v)
        return v;
    return billdatereachable(head.bdate, true);
}

Verdict TrmtDM::billrulesheld(bool stockin, const PostingHead& head, const PostingLines& lines, const DbRow& openrow,
                           qsizetype at, bool posting)
{
    const RulesPeriod open(openrow, at);
    const BillStep step = posting ? BillStep::audit : BillStep::save;
    const QString refused = billrefused(step);
    const bool started = !open.start.IsEmptyOrNull();
    const QString since = started ? QStringLiteral("当前会计期间从") + DateToStr(open.start.ToDateTime())
                                        + QStringLiteral("开始")
                                  : QStringLiteral("当前会计期间");
    if (head.pid != open.pid) {
        return Verdict::refused(
            QStringLiteral("票据不属于当前会计期间（其他工作站可能已经扎帐）：") + since + QStringLiteral("，") + refused,
            MsgKind::Error);
    }
    if (started && dateofdatetime(head.bdate).Value < dateofdatetime(open.start.ToDateTime()).Value) {
        return Verdict::refused(QStringLiteral("票据日期(") + DateToStr(head.bdate) + QStringLiteral(")在已扎帐的期间里：")
                                    + since + QStringLiteral("，票据日期不能早于这一天，") + refused,
                                MsgKind::Error);
    }
    for (size_t n = 0; n < lines.size(); ++n) {
        const PostingLine& l = lines[n];
        QString fault;
        if (l.sprice < 0 || l.rsprice < 0) {
            const bool settlement = l.sprice < 0;
            fault = QStringLiteral("的%1(%2)小于0：单价不能为负，退货或冲帐的行以负数量按原单价退回，")
                        .arg(settlement ? QStringLiteral("单价") : QStringLiteral("采购币种单价"),
                             FloatToStr(settlement ? l.sprice : l.rsprice));
        } else if ((l.dprice < 0 && l.qty >= 0) || (l.dprice > 0 && l.qty < 0) || (l.rdprice < 0 && l.qty >= 0)
                   || (l.rdprice > 0 && l.qty < 0)) {
            const bool settlement = (l.dprice < 0 && l.qty >= 0) || (l.dprice > 0 && l.qty < 0);
            fault = QStringLiteral("的%1(%2)与数量(%3)正负不同：复价随数量取正负，单价不能为负，")
                        .arg(settlement ? QStringLiteral("复价") : QStringLiteral("采购币种复价"),
                             FloatToStr(settlement ? l.dprice : l.rdprice), FloatToStr(l.qty));
        } else if (stockin) {
            // The amount follows quantity and unit price: typed, it gave the price rounded to
            // the price's decimals; derived, it was rounded to its own.
            const double allowed = open.allowed(l.qty);
            const bool settlement = std::abs(l.dprice - l.qty * l.sprice) > allowed;
            if (settlement || std::abs(l.rdprice - l.qty * l.rsprice) > allowed) {
                const double amount = settlement ? l.dprice : l.rdprice;
                const double price = settlement ? l.sprice : l.rsprice;
                fault = QStringLiteral("的%1(%2)不等于数量(%3)乘以%4(%5)：两者相差超过小数位的舍入，"
                                       "请重新输入数量、单价或复价，")
                            .arg(settlement ? QStringLiteral("复价") : QStringLiteral("采购币种复价"), FloatToStr(amount),
                                 FloatToStr(l.qty), settlement ? QStringLiteral("单价") : QStringLiteral("采购币种单价"),
                                 FloatToStr(price));
            }
        }
        if (fault.isEmpty())
            continue;
        return Verdict::refused(linerefusal(qsizetype(n), materialname(l.mid), fault, step), MsgKind::Error);
    }
    return true;
}
