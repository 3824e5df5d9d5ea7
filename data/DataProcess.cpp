/*
 * Shared helpers for building database statements and values. Text is trimmed of blanks and
 * control characters, values become quoted SQL literals or bound parameters, and amounts are
 * rounded half away from zero to a number of decimals. Other helpers give today's date without its
 * time, a program subdirectory created on first use, and the screen point under a widget. The rest
 * build SQL expressions for how much of a receipt or issue line may still be returned. The
 * functions keep no state and may be called in any order.
 */
#define QT_USE_QSTRINGBUILDER
#include "DataProcess.h"
#include "BoundConditions.h"
#include "platform/rtl/Program.h"
#include <QDir>
#include <QWidget>
#include <cmath>

QStringView trimmedtext(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    // Every code unit at or below 0x20 counts as blank, control characters included; an all-blank
    // text gives an empty view.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString trimtext(const QString& text)
{
    const QStringView t = trimmedtext(text);
    // A text with nothing to trim is returned as it is, so no new string is built.
    return t.size() == text.size() ? text : t.toString();
}

namespace {

// Text between single quotes with every single quote doubled.
QString quotedsqltext(const QString& text)
{
    if (!text.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    QString s = text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

} // namespace

QString vartosqlvalue(const Variant& value)
{
    switch (value.Type()) {
    case VarType::Null:
        return QStringLiteral("NULL");
    case VarType::Date:
        return quotedsqltext(DateTimeToStr(value.AsDateRaw()));
    case VarType::Boolean:
        return value.AsBoolRaw() ? QStringLiteral("1") : QStringLiteral("0");
    case VarType::String:
        return quotedsqltext(trimtext(value.AsStringRaw()));
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency: {
        // A number's text has neither blanks nor quotes.
        return QLatin1Char('\'') + value.ToString() + QLatin1Char('\'');
    }
    default:
        // Any other type is turned to text by VarToStr, then trimmed and quoted like a string.
        return quotedsqltext(trimtext(VarToStr(value)));
    }
}

Variant sqlvalue(const Variant& value)
{
    // Gives the same conversions as vartosqlvalue but without quotes, since the engine binds the
    // value; null and boolean pass through unchanged.
    switch (value.Type()) {
    case VarType::Null:
    case VarType::Boolean:
        return value;
    case VarType::Date:
        return Variant(DateTimeToStr(value.AsDateRaw()));
    case VarType::String:
        return Variant(trimtext(value.AsStringRaw()));
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency:
        return Variant(value.ToString());
    default:
        return Variant(trimtext(VarToStr(value)));
    }
}

double roundtodigits(qint8 n, double x)
{
    // The powers of ten of the usual digits are exact long doubles: the same as std::pow gives,
    // without its cost (a posting rounds every quantity it compares).
    static constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L, 1e9L,
                                              1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    // Counts 0 to 18 come from the table; negative or larger counts fall back to std::pow.
    const long double power = n >= 0 && n <= 18 ? kPowers[n] : std::pow(10.0L, (long double)n);
    const double unit = double(1.0L / power);
    const long double scaled = (long double)x / (long double)unit;
    // Halves round away from zero: with n=0, 2.5 becomes 3 and -2.5 becomes -3.
    const long double whole = x >= 0 ? std::trunc(scaled + 0.5L) : std::trunc(scaled - 0.5L);
    return double(whole * (long double)unit);
}

bool isnumstr(const QString& text)
{
    // Only digits and at most one point pass, so a sign, blank or exponent fails; an empty text,
    // or a lone point, counts as a number.
    int points = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (++points > 1)
                return false;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

TDateTime dateofdatetime(TDateTime value)
{
    // The time is dropped by formatting the value as a date-only text and parsing it back.
    return StrToDate(FormatDateTime(QStringLiteral("yyyy/mm/dd"), value));
}

TDateTime datetoday() { return dateofdatetime(Now()); }

QString getappsubdir(const QString& name)
{
    QString base = ProgramDir();
    // With no program directory, the root path is returned and nothing is created.
    if (base.isEmpty())
        return QStringLiteral("/");
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString path = base + name + QLatin1Char('/');
    // Only the last level is created, and a failed mkdir goes unreported: the path is returned
    // either way.
    if (!QDir(path).exists())
        QDir().mkdir(path);
    return path;
}

QPoint getcontrolbottomleft(const QWidget* control)
{
    QPoint p(0, control->height());
    const QWidget* w = control;
    // Offsets are summed up to the top-level window, whose mapToGlobal turns the total into screen
    // coordinates; starting at the control's height makes the point its bottom-left corner.
    while (w->parentWidget() && !w->isWindow()) {
        p += w->pos();
        w = w->parentWidget();
    }
    return w->mapToGlobal(p);
}

QString getsrgdetailsql()
{
    // All joins are left outer joins, so a batch row whose material, currency or supplier is
    // missing still appears, with nulls in those columns.
    return QStringLiteral("SELECT  dbo.mrplist.bdate, dbo.mrplist.bnum,dbo.mtrlist.mname, dbo.mtrlist.mtype, dbo.mtrlist.munit,dbo.mrplist.qty,")
         + QStringLiteral(" dbo.currencyset.cryname, dbo.mrplist.rsprice, dbo.mrplist.rdprice, dbo.mrplist.sprice, dbo.mrplist.dprice,dbo.mrplist.remark,dbo.mtrlist.fid as mid")
         + QStringLiteral(" FROM  dbo.mrplist LEFT OUTER JOIN")
         + QStringLiteral(" dbo.mtrlist ON dbo.mrplist.mid = dbo.mtrlist.FID LEFT OUTER JOIN")
         + QStringLiteral(" dbo.currencyset ON dbo.mrplist.cid = dbo.currencyset.fid LEFT OUTER JOIN")
         + QStringLiteral(" dbo.cflist ON dbo.mrplist.cfid = dbo.cflist.fid LEFT OUTER JOIN")
         + QStringLiteral(" dbo.suplist ON dbo.mrplist.supid = dbo.suplist.fid");
}

DbStatement prefixstatement(const QString& column, const QString& code, bool ranged)
{
    return ranged ? likestartranged(column, code) : likestart(column, code);
}

QString returnableqty(bool stockin)
{
    // Takes line c's quantity plus the summed quantities of the return rows that refer to it;
    // coalesce makes that sum zero when there are none.
    return stockin ? QStringLiteral("(c.qty+coalesce((select sum(r.qty) from ibdetail r where r.idid=c.fid),0))")
                   : QStringLiteral("(c.qty+coalesce((select sum(r.qty) from ebdetail r where r.edid=c.fid),0))");
}

QString receiptreturnableqty()
{
    // Takes the least of three: what the line still holds after its returns, what its batches
    // still hold, and the material's whole stock. For example, 10, 6 and 8 give 6.
    const QString left = returnableqty(true);
    const QString batch = QStringLiteral("coalesce((select sum(p.qty) from mrplist p where p.iid=c.fid),0)");
    const QString stock = QStringLiteral("coalesce((select sum(k.qty) from msrglist k where k.mid=c.mid),0)");
    return QStringLiteral("(case when %1<=%2 and %1<=%3 then %1 when %2<=%3 then %2 else %3 end)").arg(left, batch, stock);   // sql-values: expressions
}

QString returnableamount(bool stockin, const QString& column)
{
    return QStringLiteral("(c.%1+coalesce((select sum(r.%1) from %2 r where r.%3=c.fid),0))")
        .arg(column, stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail"),
             stockin ? QStringLiteral("idid") : QStringLiteral("edid"));
}

double returnedamount(double amount, double rest, double qty, int digits)
{
    // A full return keeps the stored amount exactly, and a zero quantity also gives the whole
    // amount, avoiding a division by zero. A partial return is prorated and rounded: amount 100,
    // rest 1, qty 3, digits 2 gives 33.33.
    return rest == qty || qty == 0 ? amount : roundtodigits(qint8(digits), amount * rest / qty);
}

