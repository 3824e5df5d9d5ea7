// How far ahead a bill may be dated. A close takes in the bills of its period up to its closing
// date and is refused while one is dated later (balancenolaterbills, DMPeriodClose.cpp); a date
// further ahead than the clerk could mean is refused already when the bill is saved, and at its
// audit (a bill saved before this rule may carry one): at most one calendar month after today, so
// that a bill written ahead of its day still saves, while a mistyped year or month does not.
#include "DM.h"
#include "DataProcess.h"
#include "platform/rtl/DateTime.h"

#include <QDate>

namespace {

constexpr int kMonthsAhead = 1;

} // namespace

Verdict TrmtDM::billdatereachable(bool stockin, int billid)
{
    const DbResult h = fetch(DbStatement(QStringLiteral("select bdate from ")
                                             + (stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster"))
                                             + QStringLiteral(" where fid=?"),
                                         {Variant(billid)}),
                             1, false);
    if (h.rows.isEmpty() || h.rows[0].value(0).IsEmptyOrNull())
        return true;
    return billdatereachable(h.rows[0].value(0).ToDateTime(), false);
}

Verdict TrmtDM::billdatereachable(TDateTime bdate, bool posting)
{
    const TDateTime today = datetoday();
    const QDate last = ToQDate(today).addMonths(kMonthsAhead);
    if (ToQDate(dateofdatetime(bdate)) <= last)
        return true;
    return Verdict::refused(QStringLiteral("票据日期(") + DateToStr(bdate) + QStringLiteral(")比今天(") + DateToStr(today)
                                + QStringLiteral(")晚一个月以上：票据日期不能晚于") + DateToStr(FromQDate(last))
                                + QStringLiteral("，请改正票据日期，")
                                + (posting ? QStringLiteral("票据不能记帐！") : QStringLiteral("票据不能保存！")),
                            MsgKind::Error);
}

TDateTime TrmtDM::newbilldate()
{
    const TDateTime today = datetoday();
    const DbResult open = fetch(openperiodsql(false), 1, true);
    if (open.rows.isEmpty() || open.rows[0].value(1).IsEmptyOrNull())
        return today;
    const TDateTime start = dateofdatetime(open.rows[0].value(1).ToDateTime());
    return start.Value > today.Value ? start : today;
}
