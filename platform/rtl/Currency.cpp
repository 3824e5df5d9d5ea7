/*
 * Fixed-point money arithmetic on a 64-bit raw count of ten-thousandths. Each operator widens to
 * __int128, computes the exact result, and passes it through checked(). checked() throws EOverflow
 * with the exact decimal text when the result leaves the qint64 range. Products and quotients are
 * rounded to nearest, ties to even, by divRoundEven. FromDouble rounds the scaled double and
 * reports overflow with an approximate text. CurrencyOverflowText builds the message that both
 * overflow paths share.
 */
#include "Currency.h"
#include "ErrorTexts.h"
#include "Exceptions.h"
#include "Format.h"
#include <cmath>
#include <limits>

namespace {

// The result that does not fit, for the message: plain digits while they stay readable (a
// double approximation is enough there), else the general float text.
[[noreturn]] void overflow(double value)
{
    QString text;
    // Fixed notation with four decimals, then trailing zeros and a bare point are dropped, so 1e16
    // prints as "10000000000000000" and not in exponent form.
    if (std::fabs(value) < 1e20) {
        text = QString::number(value, 'f', 4);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    } else {
        text = FloatToStr(value);
    }
    throw EOverflow(CurrencyOverflowText(text));
}

// An exact result in units of 1/10,000 that does not fit: its decimal text.
[[noreturn]] void overflowScaled(__int128 raw)
{
    const bool negative = raw < 0;
    // Negation is done in unsigned arithmetic, so the most negative value still yields its
    // magnitude.
    unsigned __int128 a = negative ? 0 - (unsigned __int128)raw : (unsigned __int128)raw;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(a % 10)));
        a /= 10;
    } while (a);
    // Padding to five digits guarantees at least one integer digit. For example, raw 5 becomes
    // "00005", giving "0.0005", and raw 12345 gives "1.2345".
    digits = digits.rightJustified(5, u'0');
    QString text = digits.left(digits.size() - 4);
    QString frac = digits.right(4);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        text += u'.' + frac;
    throw EOverflow(CurrencyOverflowText(negative ? u'-' + text : text));
}

// Narrows an exact wide result to the raw range, throwing EOverflow with its exact text instead of
// wrapping.
qint64 checked(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        overflowScaled(v);
    return qint64(v);
}

// n / d rounded to nearest, ties to even (the FPU's default rounding).
__int128 divRoundEven(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    if (r == 0)
        return q;
    // Compares twice the remainder with |d| to decide rounding. For example, 7/2 gives q=3, r=1, a
    // tie with odd q, so 4. 5/2 stays 2. -7/2 gives q=-3, which is odd, so it moves away to -4.
    __int128 twice = r < 0 ? -2 * r : 2 * r;
    __int128 ad = d < 0 ? -d : d;
    bool negative = (n < 0) != (d < 0);
    if (twice > ad || (twice == ad && (q & 1)))
        q += negative ? -1 : 1;
    return q;
}

} // namespace

Currency Currency::FromDouble(double v)
{
    // NaN is rejected first because it would pass no meaningful range test.
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("无效的浮点运算：结果不是一个数"));
    double scaled = v * double(Scale);
    // Written as a negated "<" so infinities fail too. The double literal rounds up to 2^63, so a
    // scaled value of exactly 2^63 is also rejected.
    if (!(std::fabs(scaled) < 9223372036854775807.0))
        overflow(v);
    // nearbyint uses the current rounding mode, so 0.00005 lands on the even neighbour like
    // divRoundEven.
    return FromRaw(qint64(std::nearbyint(scaled)));
}

Currency Currency::FromInt(qint64 v)
{
    // Multiplication is done in 128 bits, so an integer too large for the raw range reaches
    // checked() intact.
    return FromRaw(checked(__int128(v) * Scale));
}

Currency Currency::FromString(const QString& s)
{
    return StrToCurr(s);
}

QString CurrencyOverflowText(const QString& value)
{
    const QString range = QStringLiteral("-922337203685477.5808 至 922337203685477.5807");
    if (value.isEmpty())
        return QStringLiteral("数值溢出：超出允许的范围 %1").arg(range);
    return QStringLiteral("数值溢出：%1 超出允许的范围 %2").arg(value, range);
}

QString Currency::ToString() const
{
    bool negative = m_raw < 0;
    // Magnitude is taken in unsigned form so the minimum raw value prints correctly. For example,
    // raw -15000 yields "1" plus fraction "5000", trimmed to "-1.5".
    unsigned long long a = negative ? 0ULL - (unsigned long long)m_raw : (unsigned long long)m_raw;
    QString text = QString::number(a / Scale);
    unsigned long long frac = a % Scale;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        text += QLatin1Char('.') + f;
    }
    return negative ? QLatin1Char('-') + text : text;
}

Currency Currency::operator+(Currency o) const { return FromRaw(checked(__int128(m_raw) + o.m_raw)); }
Currency Currency::operator-(Currency o) const { return FromRaw(checked(__int128(m_raw) - o.m_raw)); }
Currency Currency::operator-() const { return FromRaw(checked(-__int128(m_raw))); }

Currency Currency::operator*(Currency o) const
{
    // The raw product carries the scale twice, so one division by Scale restores raw units before
    // rounding.
    return FromRaw(checked(divRoundEven(__int128(m_raw) * o.m_raw, Scale)));
}

Currency Currency::operator/(Currency o) const
{
    if (o.m_raw == 0)
        throw EZeroDivide(QStringLiteral("除数为零：%1 不能除以 0").arg(ToString()));
    // The dividend is scaled up first so the quotient comes out in raw units, not whole units.
    return FromRaw(checked(divRoundEven(__int128(m_raw) * Scale, o.m_raw)));
}
