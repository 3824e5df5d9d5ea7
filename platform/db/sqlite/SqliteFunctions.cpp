#include "SqliteFunctions.h"
#include "CivilDays.h"
#include "SqliteLike.h"
#include "TextOperands.h"
#include <QByteArray>
#include <QRegularExpression>
#include "platform/db/tsql/Arithmetic.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/QueryRefusals.h"
#include "platform/db/tsql/ShownTypes.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/TextOrder.h"
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

constexpr qint64 kDays1900 = -25567;   // 1900-01-01 in days since 1970-01-01
constexpr double kLastDay = 2958463;   // 9999-12-31 in days since 1900-01-01

// ----- decimal rounding -----

// Rounds the decimal text of a number to scale decimals, half away from zero. Gives the
// scaled integer (value * 10^scale); false on text that is not a number or on overflow.
bool decimalToScaled(const char* s, int len, int scale, qint64& out)
{
    int i = 0;
    while (i < len && s[i] == ' ') ++i;
    while (len > i && s[len - 1] == ' ') --len;
    bool neg = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
    __int128 v = 0;
    int digits = 0, frac = -1, exp10 = 0;
    bool roundUp = false, any = false;
    for (; i < len; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (frac >= 0) {
                if (frac < scale) { v = v * 10 + (c - '0'); ++frac; }
                else if (frac == scale) { roundUp = c >= '5'; frac = scale + 1; }
                continue;
            }
            v = v * 10 + (c - '0');
            if (++digits > 24) return false;   // far beyond numeric(18,4); keeps the sum below 2^127
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else if (c == 'e' || c == 'E') {
            int e = 0;
            if (i + 1 >= len) return false;
            std::from_chars_result r = std::from_chars(s + i + 1 + (s[i + 1] == '+'), s + len, e);
            if (r.ec != std::errc() || r.ptr != s + len) return false;
            exp10 = e;
            break;
        } else {
            return false;
        }
    }
    if (!any) return false;
    if (exp10 != 0) {
        // Rare (exponent texts): go through the double.
        double d = std::strtod(QByteArray(s, len).constData(), nullptr);
        double p = std::pow(10.0, scale);
        double r = std::round(std::fabs(d) * p);
        if (!(r < 9.2e18)) return false;
        out = (d < 0 ? -1 : 1) * qint64(r);
        return true;
    }
    int f = frac < 0 ? 0 : std::min(frac, scale);
    for (; f < scale; ++f) v *= 10;
    if (roundUp) v += 1;
    if (v > (__int128)INT64_MAX) return false;
    out = neg ? -qint64(v) : qint64(v);
    return true;
}

qint64 pow10i(int s)
{
    qint64 p = 1;
    while (s-- > 0) p *= 10;
    return p;
}

// The value of a scaled integer as SQLite stores it: an integer when whole, else the double
// nearest to the decimal.
void resultScaled(sqlite3_context* ctx, qint64 scaled, int scale)
{
    const qint64 p = pow10i(scale);
    if (scaled % p == 0) sqlite3_result_int64(ctx, scaled / p);
    else sqlite3_result_double(ctx, double(scaled) / double(p));
}

void fail(sqlite3_context* ctx, const QString& message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

QString valueText(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A real as the decimal its shortest text writes (std::to_chars: the text that reads back as the
// real), where that is known without the text: the real is the double nearest to m / 10^k, m of
// at most 15 digits and k no more than maxScale (0-9), so no other decimal of 15 digits or fewer
// lies as near and the text has m's digits. k is the fewest decimals that hold it. False where
// the text must be read.
bool shortDecimal(double d, int maxScale, qint64& m, int& k)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double a = std::fabs(d);
    for (k = 0; k <= maxScale; ++k) {
        const double p = kPowers[k];
        const double x = a * p;
        if (!(x < 1e15)) return false;
        if (x != std::trunc(x)) continue;
        if (x / p != a) return false;
        m = qint64(x);
        for (; k > 0 && m % 10 == 0; --k) m /= 10;
        if (d < 0) m = -m;
        return true;
    }
    return false;
}

// A real read as its shortest text reads: exact(m, k) with the decimal m / 10^k of shortDecimal
// (k no more than maxScale) where that is known and exact takes it, else read(text, size) of
// the text itself. False for a real that is not finite, or where exact or read says false.
template <typename Exact, typename Read>
bool readReal(double d, int maxScale, Exact exact, Read read)
{
    qint64 m;
    int k;
    if (shortDecimal(d, maxScale, m, k) && exact(m, k)) return true;
    if (!std::isfinite(d)) return false;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return read(buf, int(r.ptr - buf));
}

// A real at scale decimals (0-9) as its shortest text gives it (decimalToScaled of the text),
// rounded half away from zero; false past 64 bits. Below 2^50 the decimal of shortDecimal gives
// it without the text: reading the text in either notation gives exactly m * 10^(scale - k).
bool realAtScale(double d, int scale, qint64& scaled)
{
    constexpr qint64 kLimit = qint64(1) << 50;
    return readReal(d, scale,
        [&](qint64 m, int k) {
            qint64 r;
            if (__builtin_mul_overflow(m, pow10i(scale - k), &r) || r >= kLimit || r <= -kLimit) return false;
            scaled = r;
            return true;
        },
        [&](const char* text, int size) { return decimalToScaled(text, size, scale, scaled); });
}

void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // Every write of a numeric column asks (the columns' triggers): a null or a whole number,
    // most of them, is itself at any scale.
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (type == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    const int scale = std::clamp(sqlite3_value_int(argv[1]), 0, 9);
    switch (type) {
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(argv[0]);
        qint64 scaled;
        if (!realAtScale(d, scale, scaled)) {
            fail(ctx, tsql::OverflowError());
            return;
        }
        resultScaled(ctx, scaled, scale);
        return;
    }
    default: {
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        qint64 scaled;
        if (!s || !decimalToScaled(s, sqlite3_value_bytes(argv[0]), scale, scaled)) {
            // a number the column cannot hold exactly (an exact decimal of more digits, a blob of
            // its text) is no text that fails to convert
            const QByteArray text = QByteArray(s ? s : "", s ? sqlite3_value_bytes(argv[0]) : 0).trimmed();
            const qsizetype sign = text.startsWith('-') || text.startsWith('+') ? 1 : 0;
            const bool number = text.count('.') <= 1 && std::any_of(text.begin() + sign, text.end(), [](char c) { return c >= '0' && c <= '9'; })
                                && std::all_of(text.begin() + sign, text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
            fail(ctx, number ? tsql::ExactColumnRangeError(QString::fromLatin1(text)) : tsql::ConversionError(valueText(argv[0])));
            return;
        }
        resultScaled(ctx, scaled, scale);
    }
    }
}

// A value of the engine's as the functions read it and T-SQL's arithmetic makes it: a text's
// bytes are the engine's own while its value lives (QByteArray::fromRawData), or the result's.
struct Val {
    int type = SQLITE_NULL;
    qint64 i = 0;
    double d = 0;
    QByteArray s;   // a text or a blob
    bool bigint = false;   // an integer of T-SQL's bigint (kBigintSubtype): no int overflow
    bool untyped = false;  // a text column's text beside a number of a type not known (kUntypedTextSubtype)
};

// The subtype of an integer that a CAST to bigint gives, and the operators keep while one of
// their operands has it: T-SQL computes with such a value as a bigint, whose range is 64 bits.
// A subtype goes with a value from one function to the next, not into a stored column.
constexpr unsigned kBigintSubtype = 'B';

Val valOf(sqlite3_value* v)
{
    Val x;
    x.type = sqlite3_value_type(v);
    if (x.type == SQLITE_INTEGER) {
        x.i = sqlite3_value_int64(v);
        x.bigint = sqlite3_value_subtype(v) == kBigintSubtype;
    }
    else if (x.type == SQLITE_FLOAT) x.d = sqlite3_value_double(v);
    else if (x.type != SQLITE_NULL) {
        // an exact decimal's blob read as a blob: read as a text, the value would stay a text,
        // and a value the statement computes once (of a literal) would be one for the next row
        const char* p = reinterpret_cast<const char*>(x.type == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v));
        x.s = QByteArray::fromRawData(p ? p : "", p ? sqlite3_value_bytes(v) : 0);
        x.untyped = x.type == SQLITE_TEXT && sqlite3_value_subtype(v) == kUntypedTextSubtype;
    }
    return x;
}

QString valText(const Val& v)
{
    switch (v.type) {
    case SQLITE_INTEGER: return QString::number(v.i);
    case SQLITE_FLOAT: return QString::number(v.d, 'g', 15);
    case SQLITE_NULL: return QString();
    default: return QString::fromUtf8(v.s);
    }
}

// A text as a date: valueToMsecs of a text value.
bool textToMsecs(const char* s, int n, qint64& ms)
{
    int i = 0;
    while (i < n && s[i] == ' ') ++i;
    if (i == n) { ms = kDays1900 * kMsPerDay; return true; }   // '' is 1900-01-01
    return ParseDateTime(s, n, ms);
}

bool valueToMsecs(const Val& v, qint64& ms)
{
    switch (v.type) {
    case SQLITE_INTEGER: {
        // The text 'yyyymmdd' written into a datetime column arrives as a number (the column's
        // numeric affinity): no day count is that large, so such a number is that date.
        const qint64 n = v.i;
        if (n >= 10000101 && n <= 99991231) {
            const int y = int(n / 10000), m = int(n / 100 % 100), d = int(n % 100);
            if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return false;
            ms = daysFromCivil(y, unsigned(m), unsigned(d)) * kMsPerDay;
            return true;
        }
        [[fallthrough]];
    }
    case SQLITE_FLOAT: {
        // A number is a day count from 1900-01-01, as the server converts it, up to 9999-12-31.
        const double days = v.type == SQLITE_INTEGER ? double(v.i) : v.d;
        if (!(std::fabs(days) <= kLastDay)) return false;
        ms = (kDays1900 * kMsPerDay) + qint64(std::llround(days * kMsPerDay));
        return true;
    }
    case SQLITE_TEXT: return textToMsecs(v.s.constData(), int(v.s.size()), ms);
    default:
        return false;
    }
}

bool valueToMsecs(sqlite3_value* v, qint64& ms) { return valueToMsecs(valOf(v), ms); }

// The error of a value that is no date.
void dateError(sqlite3_context* ctx, sqlite3_value* v)
{
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const QByteArray msg = tsql::DateError(QString::fromUtf8(s ? s : "")).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// Whether v is a datetime column's value: the canonical text "yyyy-mm-dd...".
bool isCanonicalDate(const Val& v)
{
    if (v.type != SQLITE_TEXT || v.s.size() < 10) return false;
    const char* s = v.s.constData();
    for (int k : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[k] < '0' || s[k] > '9') return false;
    return s[4] == '-' && s[7] == '-';
}

void resultDate(sqlite3_context* ctx, qint64 ms)
{
    char buf[40];
    sqlite3_result_text(ctx, buf, CanonicalDateTime(ms, buf), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, kDateSubtype);
}

// Whether a column of the kind (0 datetime, 1 smalldatetime, 2 date) holds the instant ms, as
// T-SQL's types hold them: datetime from 1753-01-01 to 9999-12-31, smalldatetime from 1900-01-01
// to 2079-06-06, date from 0001-01-01 to 9999-12-31.
bool dateKindHolds(int kind, qint64 ms)
{
    const qint64 first = kind == 1 ? daysFromCivil(1900, 1, 1) : kind == 2 ? daysFromCivil(1, 1, 1) : daysFromCivil(1753, 1, 1);
    const qint64 end = kind == 1 ? daysFromCivil(2079, 6, 7) : daysFromCivil(10000, 1, 1);
    return ms >= first * kMsPerDay && ms < end * kMsPerDay;
}

// dpx_dt(value[, kind]): a datetime column's value as it is kept, its canonical text; a column of
// kind (dateKindHolds; datetime when not given) refuses a date past its type's range.
void fnDt(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    qint64 ms;
    // Every write of a datetime column asks (the columns' triggers), most of them with a text:
    // read where it stands.
    const bool ok = type == SQLITE_TEXT
        ? textToMsecs(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]), ms)
        : valueToMsecs(argv[0], ms);
    if (!ok) { dateError(ctx, argv[0]); return; }
    const int kind = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (!dateKindHolds(kind, ms)) { fail(ctx, tsql::DateRangeError(kind == 1)); return; }
    resultDate(ctx, ms);
}

// dpx_date(column, literal): a date literal compared with a column. Where the column holds a
// date, the literal as the date it names (its canonical text, so that text order is time order;
// a blank text 1900-01-01, as T-SQL reads it), an error when it names none; elsewhere the
// literal as written.
void fnDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (!isCanonicalDate(valOf(argv[0]))) { sqlite3_result_value(ctx, argv[1]); return; }
    qint64 ms;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT
        && QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1])).trimmed().isEmpty()
        && textToMsecs("1900-01-01", 10, ms)) {
        resultDate(ctx, ms);
        return;
    }
    if (sqlite3_value_type(argv[1]) != SQLITE_TEXT || !valueToMsecs(argv[1], ms)) { dateError(ctx, argv[1]); return; }
    resultDate(ctx, ms);
}

// regexp(pattern, value), SQLite's "value REGEXP pattern": LIKE's character classes, translated
// into a pattern anchored with ^ and $; case is ignored, as LIKE ignores it.
void fnRegexp(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto* re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    const bool fresh = !re;
    if (fresh) {
        QString p = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
        if (p.startsWith(u'^')) p.remove(0, 1);
        if (p.endsWith(u'$') && !p.endsWith(QLatin1String("\\$"))) p.chop(1);
        re = new QRegularExpression(QRegularExpression::anchoredPattern(p),
                                    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        if (!re->isValid()) {
            delete re;
            sqlite3_result_error(ctx, "Invalid LIKE pattern.", -1);
            return;
        }
    }
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    sqlite3_result_int(ctx, re->match(value).hasMatch() ? 1 : 0);
    // Kept for the next row (SQLite may free it at once).
    if (fresh) sqlite3_set_auxdata(ctx, 0, re, [](void* p) { delete static_cast<QRegularExpression*>(p); });
}

void fnPad(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int n = sqlite3_value_bytes(argv[0]);
    const int width = sqlite3_value_int(argv[1]);
    int chars = 0;
    for (int i = 0; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
    if (chars >= width) { sqlite3_result_value(ctx, argv[0]); return; }
    QByteArray b(s, n);
    b.append(QByteArray(width - chars, ' '));
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

enum class Unit { Year, Quarter, Month, Day, Week, Hour, Minute, Second, Millisecond, Bad };

Unit unitOf(sqlite3_value* v)
{
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!s) return Unit::Bad;
    const QByteArray u = QByteArray(s).toLower();
    if (u == "year" || u == "yy" || u == "yyyy") return Unit::Year;
    if (u == "quarter" || u == "qq" || u == "q") return Unit::Quarter;
    if (u == "month" || u == "mm" || u == "m") return Unit::Month;
    if (u == "day" || u == "dd" || u == "d" || u == "dayofyear" || u == "dy" || u == "y") return Unit::Day;
    if (u == "week" || u == "wk" || u == "ww") return Unit::Week;
    if (u == "hour" || u == "hh") return Unit::Hour;
    if (u == "minute" || u == "mi" || u == "n") return Unit::Minute;
    if (u == "second" || u == "ss" || u == "s") return Unit::Second;
    if (u == "millisecond" || u == "ms") return Unit::Millisecond;
    return Unit::Bad;
}

void fnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 a, b;
    if (!valueToMsecs(argv[1], a)) { dateError(ctx, argv[1]); return; }
    if (!valueToMsecs(argv[2], b)) { dateError(ctx, argv[2]); return; }
    // The number of unit boundaries crossed between a and b, as the server counts.
    const qint64 da = floorDiv(a, kMsPerDay), db = floorDiv(b, kMsPerDay);
    int ya, ma, dda, yb, mb, ddb;
    civilFromDays(da, ya, ma, dda);
    civilFromDays(db, yb, mb, ddb);
    qint64 r = 0;
    switch (unitOf(argv[0])) {
    case Unit::Year: r = yb - ya; break;
    case Unit::Quarter: r = (yb * 4 + (mb - 1) / 3) - (ya * 4 + (ma - 1) / 3); break;
    case Unit::Month: r = (qint64(yb) * 12 + mb) - (qint64(ya) * 12 + ma); break;
    case Unit::Day: r = db - da; break;
    case Unit::Week: r = floorDiv(db + 4, 7) - floorDiv(da + 4, 7); break;   // weeks start on Sunday
    case Unit::Hour: r = floorDiv(b, 3600000) - floorDiv(a, 3600000); break;
    case Unit::Minute: r = floorDiv(b, 60000) - floorDiv(a, 60000); break;
    case Unit::Second: r = floorDiv(b, 1000) - floorDiv(a, 1000); break;
    case Unit::Millisecond: r = b - a; break;
    case Unit::Bad: sqlite3_result_error(ctx, "Invalid parameter 1 specified for datediff.", -1); return;
    }
    sqlite3_result_int64(ctx, r);
}

void fnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL || sqlite3_value_type(argv[2]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 d;
    if (!valueToMsecs(argv[2], d)) { dateError(ctx, argv[2]); return; }
    const qint64 n = sqlite3_value_int64(argv[1]);
    auto addMonths = [&](qint64 months) {
        const qint64 day = floorDiv(d, kMsPerDay);
        const qint64 tod = d - day * kMsPerDay;
        int y, m, dd;
        civilFromDays(day, y, m, dd);
        qint64 mi = qint64(y) * 12 + (m - 1) + months;
        y = int(floorDiv(mi, 12));
        m = int(mi - qint64(y) * 12) + 1;
        dd = std::min(dd, daysInMonth(y, m));
        return daysFromCivil(y, m, dd) * kMsPerDay + tod;
    };
    switch (unitOf(argv[0])) {
    case Unit::Year: d = addMonths(n * 12); break;
    case Unit::Quarter: d = addMonths(n * 3); break;
    case Unit::Month: d = addMonths(n); break;
    case Unit::Day: d += n * kMsPerDay; break;
    case Unit::Week: d += n * 7 * kMsPerDay; break;
    case Unit::Hour: d += n * 3600000; break;
    case Unit::Minute: d += n * 60000; break;
    case Unit::Second: d += n * 1000; break;
    case Unit::Millisecond: d += n; break;
    case Unit::Bad: sqlite3_result_error(ctx, "Invalid parameter 1 specified for dateadd.", -1); return;
    }
    resultDate(ctx, d);
}

// GETDATE is one instant for the whole of a statement, as in T-SQL (getdate() - getdate() is
// 1900-01-01): the platform clock (which tests can fix) read at the statement's first GETDATE,
// kept until the next statement of the connection begins to run.
struct StatementClock {
    bool read = false;
    qint64 ms = 0;
};

int clockTrace(unsigned type, void* clock, void*, void* text)
{
    // a trigger's statements run inside the statement that fired them: "-- TRIGGER name"
    const char* sql = static_cast<const char*>(text);
    if (type == SQLITE_TRACE_STMT && !(sql && sql[0] == '-' && sql[1] == '-')) static_cast<StatementClock*>(clock)->read = false;
    return 0;
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* clock = static_cast<StatementClock*>(sqlite3_user_data(ctx));
    if (!clock->read) {
        clock->ms = DaysToMsecs(Now().Value);
        clock->read = true;
    }
    resultDate(ctx, clock->ms);
}

void fnObjectId(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!s) { sqlite3_result_null(ctx); return; }
    QString n = QString::fromUtf8(s);
    const int dot = n.lastIndexOf(u'.');
    if (dot >= 0) n = n.mid(dot + 1);
    n.remove(u'[').remove(u']').remove(u'"');
    const QByteArray b = n.toLower().toUtf8();
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// ----- T-SQL's arithmetic and CAST (see tsql/Arithmetic.h) -----

// An exact decimal: v / 10^scale.
struct Dec {
    __int128 v = 0;
    int scale = 0;
};

constexpr __int128 kDecLimit = __int128(10000000000000000000ULL) * 10000000000000000000ULL;   // 10^38

// The decimal a number's text reads as ("12", "-1.5", " 3 ", "2.5e-3"); false for any other
// text, or a number past 38 digits or finer than 18 decimals.
bool parseDec(const char* s, int len, Dec& d)
{
    int i = 0;
    while (i < len && s[i] == ' ') ++i;
    while (len > i && s[len - 1] == ' ') --len;
    bool neg = false;
    if (i < len && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    __int128 v = 0;
    int scale = 0;
    bool any = false, point = false;
    for (; i < len; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (__builtin_mul_overflow(v, 10, &v) || __builtin_add_overflow(v, c - '0', &v) || v >= kDecLimit) return false;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else if ((c == 'e' || c == 'E') && any) {
            int e = 0;
            const char* from = s + i + 1 + (i + 1 < len && s[i + 1] == '+');
            const std::from_chars_result r = std::from_chars(from, s + len, e);
            if (r.ec != std::errc() || r.ptr != s + len) return false;
            scale -= e;
            break;
        } else {
            return false;
        }
    }
    if (!any) return false;
    for (; scale < 0; ++scale)
        if ((v *= 10) >= kDecLimit) return false;
    if (scale > 38) return false;
    d.v = neg ? -v : v;
    d.scale = scale;
    return true;
}

// The exact decimal of a number value (a double by its shortest text, which reads back as it).
bool decOf(const Val& v, Dec& d)
{
    if (v.type == SQLITE_INTEGER) {
        d.v = v.i;
        d.scale = 0;
        return true;
    }
    if (v.type == SQLITE_FLOAT) {
        return readReal(v.d, 9,
            [&](qint64 m, int k) {
                d.v = m;
                d.scale = k;
                return true;
            },
            [&](const char* text, int size) { return parseDec(text, size, d); });
    }
    return parseDec(v.s.constData(), int(v.s.size()), d);
}

// The text of a decimal ("-12.50", as many decimals as its scale).
QByteArray decText(Dec d)
{
    unsigned __int128 a = d.v < 0 ? -d.v : d.v;
    char digits[48];
    int n = 0;
    do {
        digits[n++] = char('0' + int(a % 10));
        a /= 10;
    } while (a != 0 || n <= d.scale);
    QByteArray text = d.v < 0 ? "-" : "";
    for (int k = n - 1; k >= 0; --k) {
        text += digits[k];
        if (k == d.scale && k > 0) text += '.';
    }
    return text;
}

__int128 pow10w(int s)
{
    __int128 p = 1;
    while (s-- > 0) p *= 10;
    return p;
}

// d rounded half away from zero to scale decimals (fewer than its own), at once.
Dec roundedDec(Dec d, int scale)
{
    const __int128 unit = pow10w(d.scale - scale), q = d.v / unit, rem = d.v % unit;
    return Dec{q + (rem >= unit - rem ? 1 : -rem >= unit + rem ? -1 : 0), scale};
}

// Whether a decimal's whole part has more digits than a double holds exactly (10^15 or more).
bool pastDouble(Dec d) { return (d.v < 0 ? -d.v : d.v) / pow10w(d.scale) >= pow10w(tsql::kDoubleWholeDigits); }

// A decimal as the engine keeps it: the double nearest to it, or where it is exact (an
// operand was an exact decimal, dpx_dec) and a double would lose its digits, an exact decimal
// itself; false past the range of a decimal.
bool decVal(Dec d, Val& r, bool exact = false)
{
    if (d.v <= -kDecLimit || d.v >= kDecLimit) return false;
    const QByteArray text = decText(d);
    if (exact && (pastDouble(d) || tsql::PastDoubleDigits(QLatin1StringView(text)))) {
        r.type = SQLITE_BLOB;
        r.s = text;
        return true;
    }
    r.type = SQLITE_FLOAT;
    r.d = std::strtod(text.constData(), nullptr);
    return true;
}

Val dateVal(qint64 ms)
{
    Val r;
    r.type = SQLITE_TEXT;
    r.s = CanonicalDateTime(ms).toLatin1();
    return r;
}

// Whether an integer is in the range of T-SQL's int.
bool fitsInt(qint64 n) { return n >= INT32_MIN && n <= INT32_MAX; }

// + - * / % of two values as T-SQL computes them: two texts joined (+), a datetime and a
// number of days, a text that is a number as that number (any other text an error), integers
// as integers (two in int's range past it, or any past 64 bits, an overflow error), decimals
// exactly (an exact decimal of dpx_dec kept exact), a division by zero an error. False with
// the error's message.
bool arithmetic(const Val& a, const Val& b, char op, bool decimal, Val& r, QString& error)
{
    r = Val();
    if (a.type == SQLITE_NULL || b.type == SQLITE_NULL) return true;
    const bool exact = a.type == SQLITE_BLOB || b.type == SQLITE_BLOB;
    const bool textA = a.type == SQLITE_TEXT, textB = b.type == SQLITE_TEXT;
    const bool dateA = isCanonicalDate(a), dateB = isCanonicalDate(b);
    if (op == '-' && dateA && (dateB || (textB && tsql::IsDateShaped(valText(b))))) {
        // a datetime less a datetime (or a date's text): the datetime as far from 1900-01-01
        Val origin;
        origin.type = SQLITE_TEXT;
        origin.s = "1900-01-01 00:00:00";
        qint64 x = 0, y = 0, base = 0;
        if (!valueToMsecs(b, y)) {
            error = tsql::DateError(valText(b));
            return false;
        }
        if (!valueToMsecs(a, x) || !valueToMsecs(origin, base)) {
            error = tsql::DateError(valText(a));
            return false;
        }
        r = dateVal(base + x - y);
        return true;
    }
    // * / and % of a datetime or a text: T-SQL's clash of operand types, worded as the server's
    if (op != '+' && op != '-' && (dateA || dateB || (textA && textB))) {
        const auto kind = [](bool date, bool text) { return date ? QStringLiteral("日期") : text ? QStringLiteral("文字") : QStringLiteral("数字"); };
        error = tsql::OperandsError(kind(dateA, textA), QString(QChar::fromLatin1(op)), kind(dateB, textB));
        return false;
    }
    if (textA && textB) {
        if (op != '+' || dateA || dateB) {
            error = tsql::RefusalText(QStringLiteral("文字与%1文字用 %2 运算").arg(dateA || dateB ? QStringLiteral("日期或") : QString()).arg(op));
            return false;
        }
        r.type = SQLITE_TEXT;
        r.s = a.s + b.s;
        return true;
    }
    if (dateA || dateB) {
        // datetime + n, n + datetime, datetime - n: n days (a fraction of a day as time).
        if (!(op == '+' || (op == '-' && dateA))) {
            error = tsql::RefusalText(QStringLiteral("日期与数字用 %1 运算").arg(op));
            return false;
        }
        qint64 ms = 0;
        if (!valueToMsecs(dateA ? a : b, ms)) {
            error = tsql::DateError(valText(dateA ? a : b));
            return false;
        }
        Dec days;
        const Val& n = dateA ? b : a;
        if (!decOf(n, days)) {
            error = tsql::ConversionError(valText(n));
            return false;
        }
        const qint64 delta = qint64(std::llround(double(days.v) / double(pow10w(days.scale)) * double(kMsPerDay)));
        r = dateVal(op == '+' ? ms + delta : ms - delta);
        return true;
    }
    // A text against a number is converted to a number, as T-SQL converts it.
    Dec x, y;
    if (const Val* text = textA && a.untyped ? &a : textB && b.untyped ? &b : nullptr; text && !(textA && textB)) {
        const QByteArray digits = text->s.trimmed();
        const int sign = digits.startsWith('-') || digits.startsWith('+') ? 1 : 0;
        const bool whole = digits.size() > sign && std::all_of(digits.begin() + sign, digits.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!whole && (digits.isEmpty() || decOf(*text, x))) {
            error = tsql::RefusalText(QStringLiteral("计算中的文字“%1”和类型不明的数字（T-SQL 把文字转换为数字的类型）").arg(valText(*text)));
            return false;
        }
    }
    if (!decOf(a, x) || !decOf(b, y)) {
        error = tsql::ConversionError(valText(decOf(a, x) ? b : a));
        return false;
    }
    // a whole number past 64 bits is a decimal, as T-SQL reads such a literal
    const bool wide = x.v != __int128(qint64(x.v)) || y.v != __int128(qint64(y.v));
    const bool real = decimal || wide || a.type == SQLITE_FLOAT || b.type == SQLITE_FLOAT || x.scale > 0 || y.scale > 0;
    if ((op == '/' || op == '%') && y.v == 0) {
        error = tsql::ZeroDivideError();
        return false;
    }
    if (!real) {
        const qint64 p = qint64(x.v), q = qint64(y.v);
        qint64 n = 0;
        bool over = false;
        switch (op) {
        case '+': over = over || __builtin_add_overflow(p, q, &n); break;
        case '-': over = over || __builtin_sub_overflow(p, q, &n); break;
        case '*': over = over || __builtin_mul_overflow(p, q, &n); break;
        case '/': over = over || (p == INT64_MIN && q == -1); if (!over) n = p / q; break;
        case '^': n = p ^ q; break;
        default: n = q == -1 ? 0 : p % q; break;
        }
        if (over) {
            error = tsql::OverflowError();
            return false;
        }
        r.bigint = a.bigint || b.bigint;
        if (fitsInt(p) && fitsInt(q) && !fitsInt(n) && !r.bigint) {
            error = tsql::IntOverflowError();
            return false;
        }
        r.type = SQLITE_INTEGER;
        r.i = n;
        return true;
    }
    if (op == '^') {   // T-SQL's exclusive or takes integers only
        error = tsql::RefusalText(QStringLiteral("带小数的数用 ^ 运算（按位异或只用于整数）"));
        return false;
    }
    if (op == '/' || op == '%') {
        const double p = double(x.v) / double(pow10w(x.scale)), q = double(y.v) / double(pow10w(y.scale));
        r.type = SQLITE_FLOAT;
        r.d = op == '/' ? p / q : std::fmod(p, q);
        return true;
    }
    Dec z;
    if (op == '*') {
        z.scale = x.scale + y.scale;
        if (__builtin_mul_overflow(x.v, y.v, &z.v)) {
            error = tsql::OverflowError();
            return false;
        }
        // finer than any column keeps: rounded half away from zero (an exact decimal keeps its
        // decimals as T-SQL's product does)
        if (z.scale > (exact ? 38 : 18)) z = roundedDec(z, exact ? 38 : 18);
    } else {
        z.scale = std::max(x.scale, y.scale);
        const __int128 p = x.v * pow10w(z.scale - x.scale), q = y.v * pow10w(z.scale - y.scale);
        z.v = op == '+' ? p + q : p - q;
    }
    if (!decVal(z, r, exact)) {
        error = tsql::OverflowError();
        return false;
    }
    return true;
}

void resultVal(sqlite3_context* ctx, const Val& v)
{
    switch (v.type) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, v.i);
        if (v.bigint) sqlite3_result_subtype(ctx, kBigintSubtype);
        return;
    case SQLITE_FLOAT: sqlite3_result_double(ctx, v.d); return;
    case SQLITE_BLOB: sqlite3_result_blob(ctx, v.s.constData(), int(v.s.size()), SQLITE_TRANSIENT); return;
    default: sqlite3_result_text(ctx, v.s.constData(), int(v.s.size()), SQLITE_TRANSIENT); return;
    }
}

void arithmetic(sqlite3_context* ctx, sqlite3_value** argv, char op, bool decimal = false)
{
    Val r;
    QString error;
    const Val a = valOf(argv[0]), b = valOf(argv[1]);
    if (!arithmetic(a, b, op, decimal, r, error)) {
        fail(ctx, error);
        return;
    }
    resultVal(ctx, r);
    if (r.type == SQLITE_TEXT && (isCanonicalDate(a) || isCanonicalDate(b)) && isCanonicalDate(r)) sqlite3_result_subtype(ctx, kDateSubtype);
}

// A chain of operators longer than a few nested calls: "a match dpx_steps('+-', b, c)", the
// operators of the steps in order, each with its operand, applied to a from the left. SQLite's
// "x MATCH y" calls match(y, x), and nests a chain of them no deeper than its steps.
//   dpx_steps(ops, v1, ..., vn): the steps as a blob: the mark, n, ops, then each value (its
//   type, then 8 bytes of an integer or a double, or 4 bytes of length and a text's bytes).
const char kStepsMark[] = "dpx_steps";
// The type of a step's value that is a bigint's integer (Val::bigint).
constexpr char kBigintStep = 'B';

void fnSteps(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const Val ops = valOf(argv[0]);
    if (ops.type != SQLITE_TEXT || ops.s.size() != argc - 1) {
        fail(ctx, QStringLiteral("dpx_steps: %1 operators for %2 operands").arg(ops.s.size()).arg(argc - 1));
        return;
    }
    QByteArray b(kStepsMark, sizeof kStepsMark);
    b += ops.s;
    for (int k = 1; k < argc; ++k) {
        const Val v = valOf(argv[k]);
        b += char(v.bigint ? kBigintStep : v.type);
        if (v.type == SQLITE_INTEGER) b.append(reinterpret_cast<const char*>(&v.i), sizeof v.i);
        else if (v.type == SQLITE_FLOAT) b.append(reinterpret_cast<const char*>(&v.d), sizeof v.d);
        else if (v.type != SQLITE_NULL) {
            const qint32 n = qint32(v.s.size());
            b.append(reinterpret_cast<const char*>(&n), sizeof n);
            b += v.s;
        }
    }
    sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void fnMatch(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const char* p = static_cast<const char*>(sqlite3_value_blob(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || size < int(sizeof kStepsMark) || std::memcmp(p, kStepsMark, sizeof kStepsMark) != 0) {
        fail(ctx, tsql::RefusalText(QStringLiteral("MATCH")));
        return;
    }
    const char* end = p + size;
    p += sizeof kStepsMark;
    const char* ops = p;
    // the operators come first, as many as the values after them: the first value's type ends them
    qsizetype count = 0;
    while (ops + count < end && std::strchr("+-*/%^", ops[count]) && ops[count] != '\0') ++count;
    p = ops + count;
    Val acc = valOf(argv[1]);
    QByteArray kept;   // the accumulated text, owned
    for (qsizetype k = 0; k < count; ++k) {
        if (p >= end) { fail(ctx, QStringLiteral("dpx_steps: short")); return; }
        Val v;
        v.type = *p++;
        if (v.type == kBigintStep) {
            v.type = SQLITE_INTEGER;
            v.bigint = true;
        }
        if (v.type == SQLITE_INTEGER) { std::memcpy(&v.i, p, sizeof v.i); p += sizeof v.i; }
        else if (v.type == SQLITE_FLOAT) { std::memcpy(&v.d, p, sizeof v.d); p += sizeof v.d; }
        else if (v.type != SQLITE_NULL) {
            qint32 n = 0;
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
            v.s = QByteArray::fromRawData(p, n);
            p += n;
        }
        Val r;
        QString error;
        if (!arithmetic(acc, v, ops[k], false, r, error)) { fail(ctx, error); return; }
        acc = std::move(r);
    }
    resultVal(ctx, acc);
}

void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '+'); }
void fnSub(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '-'); }
void fnMul(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '*'); }
void fnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '/'); }

// dpx_decdiv(a, b, scale): a divided by b, decimals both, as T-SQL divides decimals: the exact
// quotient cut (toward zero) at the scale T-SQL gives it (tsql::WithDecimalDivisions). Where
// the exact quotient passes 38 digits, the quotient of the doubles.
void decDivide(sqlite3_context* ctx, sqlite3_value** argv, int scale)
{
    const Val a = valOf(argv[0]), b = valOf(argv[1]);
    Dec x, y;
    if (a.type == SQLITE_NULL || b.type == SQLITE_NULL || a.type == SQLITE_TEXT || b.type == SQLITE_TEXT || !decOf(a, x) || !decOf(b, y) || y.v == 0)
        return arithmetic(ctx, argv, '/', true);
    // x / 10^xs / (y / 10^ys) at scale: x * 10^(ys + scale - xs) / y
    const int up = y.scale + scale - x.scale;
    __int128 num = x.v, den = y.v;
    if (__builtin_mul_overflow(up >= 0 ? num : den, pow10w(std::abs(up)), up >= 0 ? &num : &den))
        return arithmetic(ctx, argv, '/', true);
    Val r;
    if (!decVal(Dec{num / den, scale}, r, a.type == SQLITE_BLOB || b.type == SQLITE_BLOB)) {
        fail(ctx, tsql::OverflowError());
        return;
    }
    resultVal(ctx, r);
}
void fnDecDiv(sqlite3_context* ctx, int, sqlite3_value** argv) { decDivide(ctx, argv, std::clamp(sqlite3_value_int(argv[2]), 0, 38)); }
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '%'); }
void fnXor(sqlite3_context* ctx, int, sqlite3_value** argv) { arithmetic(ctx, argv, '^'); }

bool isDecimalDeclared(const QByteArray& type)
{
    const QByteArray b = type.left(type.indexOf('(') < 0 ? type.size() : type.indexOf('(')).trimmed();
    for (const char* d : {"numeric", "decimal", "money", "smallmoney", "float", "real", "double"})
        if (b == d) return true;
    return false;
}

QStringList hintTables(const QString& hint) { return hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts); }
QStringList hintRefs(const QString& hint) { return hint.section(u'|', 1).split(u',', Qt::SkipEmptyParts); }

// What a division's operands are, by the types of the columns its hint names; Money: a CAST to
// money and no decimal (T-SQL's money divides into money, four decimals).
enum class HintKind { Integer, Decimal, Unknown, Conflict, Money };

HintKind hintKind(sqlite3* db, const QString& hint, int depth, QString& column);

// The definition of a view (empty for a table).
QString viewText(sqlite3* db, const QString& schema, const QString& view)
{
    const QString master = schema.isEmpty() ? QStringLiteral("sqlite_master") : tsql::QuoteAlways(schema) + QStringLiteral(".sqlite_master");
    const QByteArray sql = (QStringLiteral("select sql from ") + master + QStringLiteral(" where type = 'view' and name = ?1 collate nocase")).toUtf8();
    sqlite3_stmt* st = nullptr;
    QString text;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st) {
        const QByteArray name = view.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return text;
}

// The one type of types (empty where there is none, or they differ).
QString agreedType(const QVector<QByteArray>& types)
{
    if (types.isEmpty() || std::any_of(types.begin(), types.end(), [&](const QByteArray& t) { return t != types[0]; })) return QString();
    return QString::fromUtf8(types[0]);
}

// The declared types of the column ref ("c", "q.c") of a hint (tsql/Arithmetic.h) in the
// tables of the hint that have it: the one its qualifier names, or every table of the statement.
// A view's column that its definition computes has the type of what it computes ("numeric",
// "int", "varchar" for a text by its form; empty when that is not known either).
QVector<QByteArray> hintTypes(sqlite3* db, const QStringList& tables, const QString& ref, int depth = 0)
{
    const QString qualifier = ref.contains(u'.') ? ref.section(u'.', 0, 0) : QString();
    const QString column = ref.section(u'.', -1);
    QVector<QByteArray> types;
    for (const QString& entry : tables) {
        const QString name = entry.section(u' ', 0, 0), alias = entry.section(u' ', 1);
        const QString schema = name.contains(u'.') ? name.section(u'.', 0, 0) : QString();
        const QString table = name.section(u'.', -1);
        if (!qualifier.isEmpty() && qualifier.compare(alias.isEmpty() ? table : alias, Qt::CaseInsensitive) != 0) continue;
        QByteArray type;
        if (!ColumnDeclaredType(db, schema, table, column, type)) continue;
        if (type.isEmpty() && depth < 8) {
            const QString text = viewText(db, schema, table);
            const QString shown = tsql::ShownColumnHint(text, column);
            // a number the view computes of typed values has the type T-SQL gives it
            const QStringList viewTables = hintTables(shown);
            type = tsql::ShownColumnType(text, column, [&](const QString& ref) { return agreedType(hintTypes(db, viewTables, ref, depth + 1)); })
                       .toUtf8();
            QString unused;
            if (type.isEmpty() && shown.section(u'|', 1) == u"~") {
                type = "varchar";   // a text whatever it reads
            } else if (type.isEmpty()) {
                const HintKind kind = shown.isEmpty() ? HintKind::Unknown : hintKind(db, shown, depth + 1, unused);
                type = kind == HintKind::Decimal ? "numeric" : kind == HintKind::Integer ? "int" : "";
            }
        }
        types << type.toLower();
    }
    return types;
}

// Decimal where the hint names a decimal operand: a CAST to a decimal, or a column whose
// declared type is a decimal type; Unknown where a column's type is not known (a column no
// table of the hint has, a view's column computed from such a column); Conflict (column: its
// name) where the tables of an unqualified column disagree.
HintKind hintKind(sqlite3* db, const QString& hint, int depth, QString& column)
{
    const QStringList tables = hintTables(hint);
    HintKind kind = HintKind::Integer;
    bool money = false;
    for (const QString& ref : hintRefs(hint)) {
        if (ref == u"#") return HintKind::Decimal;
        if (ref == u"$") {
            money = true;
            continue;
        }
        int decimals = 0, others = 0, unknown = 0;
        const QVector<QByteArray> types = hintTypes(db, tables, ref, depth);
        for (const QByteArray& type : types) ++(type.isEmpty() ? unknown : isDecimalDeclared(type) ? decimals : others);
        column = ref.section(u'.', -1);
        if (decimals > 0 && others > 0) return HintKind::Conflict;
        if (decimals > 0) return HintKind::Decimal;
        if (types.isEmpty() || unknown > 0) kind = HintKind::Unknown;
    }
    if (money) kind = HintKind::Money;
    if (kind == HintKind::Integer || kind == HintKind::Money) column.clear();
    return kind;
}

bool isWholeValue(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return true;
    if (sqlite3_value_type(v) != SQLITE_TEXT) return false;
    const QString text = valueText(v).trimmed();
    bool ok = false;
    text.toLongLong(&ok);
    return ok;
}

// dpx_div(a, b, hint): a / b as decimals where the hint names a decimal operand. Where an
// operand's type is not known and both values are whole, T-SQL's answer depends on that type
// (an integer division or a decimal one): the division is refused rather than guessed.
void fnDivTyped(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    struct Known {
        HintKind kind;
        QString column;
    };
    auto* known = static_cast<Known*>(sqlite3_get_auxdata(ctx, 2));
    if (!known) {
        known = new Known;
        known->kind = hintKind(sqlite3_context_db_handle(ctx), valueText(argv[2]), 0, known->column);
        sqlite3_set_auxdata(ctx, 2, known, [](void* p) { delete static_cast<Known*>(p); });   // kept for the statement's next rows
        known = static_cast<Known*>(sqlite3_get_auxdata(ctx, 2));
        if (!known) { fail(ctx, QStringLiteral("out of memory")); return; }
    }
    if (known->kind == HintKind::Conflict) {
        fail(ctx, tsql::RefusalText(QStringLiteral("几个表中类型不同的列 %1 的除法").arg(known->column)));
        return;
    }
    if (known->kind == HintKind::Unknown && sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_type(argv[1]) != SQLITE_NULL
        && isWholeValue(argv[0]) && isWholeValue(argv[1])) {
        fail(ctx, tsql::RefusalText(QStringLiteral("类型不明的列 %1 的除法（整数还是小数的除法由它的类型决定）").arg(known->column)));
        return;
    }
    if (known->kind != HintKind::Money) {
        arithmetic(ctx, argv, '/', known->kind == HintKind::Decimal);
        return;
    }
    decDivide(ctx, argv, 4);   // money: four decimals, the quotient cut there
}

// dpx_coldiv(a, b, hint, typing): a / b where an operand is a column (tsql/ShownTypes.h): with the
// columns' declared types, decimals divided as dpx_decdiv at T-SQL's scale, integers as integers;
// where a type is not known or is another, as dpx_div(a, b, hint). The scale is found once for
// the statement.
void fnColDiv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* known = static_cast<int*>(sqlite3_get_auxdata(ctx, 3));
    if (!known) {
        const int scale = ColumnDivisionScale(sqlite3_context_db_handle(ctx), valueText(argv[2]), valueText(argv[3]));
        sqlite3_set_auxdata(ctx, 3, new int(scale), [](void* p) { delete static_cast<int*>(p); });
        known = static_cast<int*>(sqlite3_get_auxdata(ctx, 3));
        if (!known) { fail(ctx, QStringLiteral("out of memory")); return; }
    }
    if (*known >= 0) {
        decDivide(ctx, argv, *known);
    } else if (*known == -1) {
        // integers: FLOOR, CEILING, ROUND and SIGN of an integer give the library's real
        Val a = valOf(argv[0]), b = valOf(argv[1]);
        for (Val* v : {&a, &b})
            if (v->type == SQLITE_FLOAT && std::trunc(v->d) == v->d && std::fabs(v->d) < 9.2e18) {
                v->type = SQLITE_INTEGER;
                v->i = qint64(v->d);
            }
        Val r;
        QString error;
        if (arithmetic(a, b, '/', false, r, error)) resultVal(ctx, r);
        else fail(ctx, error);
    } else {
        fnDivTyped(ctx, 3, argv);
    }
}

// dpx_likeval(value, hint): the value a LIKE matches, as T-SQL matches the value of a column or
// of an expression of the hint's columns: a char's or varchar's without its trailing blanks, a
// national type's (nchar, nvarchar, ntext; any of the columns national) as it is.
void fnLikeValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const void* const kNational = reinterpret_cast<void*>(2), * const kPlain = reinterpret_cast<void*>(1);
    const void* known = sqlite3_get_auxdata(ctx, 1);
    if (!known) {
        const QString hint = valueText(argv[1]);
        bool national = false;
        for (const QString& ref : hintRefs(hint))
            for (const QByteArray& type : hintTypes(sqlite3_context_db_handle(ctx), hintTables(hint), ref))
                national = national || type.startsWith("nchar") || type.startsWith("nvarchar") || type.startsWith("ntext");
        known = national ? kNational : kPlain;
        sqlite3_set_auxdata(ctx, 1, const_cast<void*>(known), nullptr);
    }
    if (known == kNational || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int n = sqlite3_value_bytes(argv[0]);
    while (n > 0 && s[n - 1] == ' ') --n;
    sqlite3_result_text(ctx, s, n, SQLITE_TRANSIENT);
}

// v as T-SQL converts it to type (CAST, and ISNULL's second value to its first's type): to an
// integer type truncated toward zero, in its range, from a text only of an integer's digits; to
// numeric(p,s) rounded to s places, in its precision; to a datetime or date from a date's text
// or a day count; to a text from a text, cut to its length, char(n) and nchar(n) padded to it.
// A number to a text: with numberText its text; else refused (a number's text would need the
// scale of its column, which the value does not carry). Any other type: v as it is.
void convertTo(sqlite3_context* ctx, sqlite3_value* v, const QString& type, bool numberText, bool datetime = false)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString base = type.section(u'(', 0, 0).trimmed();
    static const QRegularExpression argsRe(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
    const QRegularExpressionMatch args = argsRe.match(type);
    const int vt = sqlite3_value_type(v);
    // a datetime: its days since 1900-01-01, the time their fraction
    qint64 ms = 0;
    const bool date = vt == SQLITE_TEXT && (datetime || sqlite3_value_subtype(v) == kDateSubtype) && valueToMsecs(v, ms);
    const double days = date ? double(ms - kDays1900 * kMsPerDay) / double(kMsPerDay) : 0;
    if (base == u"int" || base == u"integer" || base == u"smallint" || base == u"tinyint" || base == u"bigint") {
        qint64 n = 0;
        if (vt == SQLITE_INTEGER) {
            n = sqlite3_value_int64(v);
        } else if (date) {
            n = qint64(std::round(days));   // T-SQL rounds a datetime to the nearest day
        } else if (vt == SQLITE_FLOAT) {
            const double d = std::trunc(sqlite3_value_double(v));
            if (!(std::fabs(d) < 9.2e18)) { fail(ctx, tsql::OverflowError()); return; }
            n = qint64(d);
        } else {
            const QByteArray t = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
            const char* from = t.constData() + (t.startsWith('+') ? 1 : 0);
            // a blank text is 0 to T-SQL's integer types
            const std::from_chars_result r = t.isEmpty() ? std::from_chars_result{from, std::errc()} : std::from_chars(from, t.constData() + t.size(), n);
            if (r.ec == std::errc::result_out_of_range) { fail(ctx, tsql::OverflowError()); return; }
            if (r.ec != std::errc() || r.ptr != t.constData() + t.size()) {
                fail(ctx, tsql::ConversionError(valueText(v)));
                return;
            }
        }
        const qint64 low = base == u"tinyint" ? 0 : base == u"smallint" ? -32768 : base == u"bigint" ? INT64_MIN : -2147483648LL;
        const qint64 high = base == u"tinyint" ? 255 : base == u"smallint" ? 32767 : base == u"bigint" ? INT64_MAX : 2147483647LL;
        if (n < low || n > high) { fail(ctx, base == u"int" || base == u"integer" ? tsql::IntOverflowError() : tsql::OverflowError()); return; }
        sqlite3_result_int64(ctx, n);
        if (base == u"bigint") sqlite3_result_subtype(ctx, kBigintSubtype);
        return;
    }
    if (base == u"numeric" || base == u"decimal" || base == u"money" || base == u"smallmoney") {
        const bool money = base.endsWith(QLatin1String("money"));
        const int precision = money ? 19 : args.hasMatch() ? args.captured(1).toInt() : 18;
        const int scale = money ? 4 : args.hasMatch() && args.hasCaptured(2) ? args.captured(2).toInt() : 0;
        Dec exact;
        if (vt == SQLITE_BLOB && parseDec(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v), exact)) {
            // an exact decimal (dpx_dec) keeps its digits: rounded half away from zero to scale
            if (exact.scale > scale) exact = roundedDec(exact, scale);
            const __int128 limit = pow10w(std::clamp(precision, 1, 38));
            for (; exact.scale < scale && (exact.v < 0 ? -exact.v : exact.v) < limit; ++exact.scale) exact.v *= 10;
            Val r;
            if ((exact.v < 0 ? -exact.v : exact.v) >= limit || exact.scale != scale || !decVal(exact, r, true)) {
                fail(ctx, tsql::OverflowError());
                return;
            }
            resultVal(ctx, r);
            return;
        }
        QByteArray text;
        if (vt == SQLITE_FLOAT || date) {
            char buf[64];
            const auto r = std::to_chars(buf, buf + sizeof buf, date ? days : sqlite3_value_double(v));
            text = QByteArray(buf, int(r.ptr - buf));
        } else {
            text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        }
        qint64 scaled = 0;
        Dec check;
        if (!parseDec(text.constData(), int(text.size()), check)) { fail(ctx, tsql::ConversionError(valueText(v))); return; }
        if (!decimalToScaled(text.constData(), int(text.size()), std::min(scale, 18), scaled)
            || (precision <= 18 && (scaled >= pow10i(precision) || scaled <= -pow10i(precision)))) {
            fail(ctx, tsql::OverflowError());
            return;
        }
        resultScaled(ctx, scaled, std::min(scale, 18));
        return;
    }
    if (base == u"float" || base == u"real") {
        if (date) { sqlite3_result_double(ctx, days); return; }
        Dec d;
        if (vt == SQLITE_TEXT && valueText(v).trimmed().isEmpty()) { sqlite3_result_double(ctx, 0); return; }   // as T-SQL reads it
        if (vt == SQLITE_TEXT && !decOf(valOf(v), d)) { fail(ctx, tsql::ConversionError(valueText(v))); return; }
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        return;
    }
    if (base == u"bit") {
        // any number but 0 is 1; a text 'true' or 'false' (any case), blank 0, else a whole number's
        Dec exact;
        if (vt == SQLITE_INTEGER) { sqlite3_result_int(ctx, sqlite3_value_int64(v) != 0); return; }
        if (vt == SQLITE_FLOAT) { sqlite3_result_int(ctx, sqlite3_value_double(v) != 0); return; }
        if (vt == SQLITE_BLOB && parseDec(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v), exact)) {
            sqlite3_result_int(ctx, exact.v != 0);
            return;
        }
        const QString t = valueText(v).trimmed();
        bool whole = false;
        const qint64 n = t.toLongLong(&whole);
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            sqlite3_result_int(ctx, t.size() == 4);
        else if (t.isEmpty() || whole) sqlite3_result_int(ctx, !t.isEmpty() && n != 0);
        else fail(ctx, tsql::ConversionError(valueText(v)));
        return;
    }
    if (base == u"datetime" || base == u"smalldatetime" || base == u"date") {
        qint64 ms = 0;
        if (!valueToMsecs(v, ms)) { dateError(ctx, v); return; }
        resultDate(ctx, base == u"date" ? floorDiv(ms, kMsPerDay) * kMsPerDay : ms);
        if (base == u"date") sqlite3_result_subtype(ctx, 0);   // a date is no number to T-SQL's CAST
        return;
    }
    if (base != u"varchar" && base != u"nvarchar" && base != u"char" && base != u"nchar") {
        sqlite3_result_value(ctx, v);
        return;
    }
    // varchar, nvarchar, char, nchar: a text cut to the length
    if (vt != SQLITE_TEXT && !numberText) { fail(ctx, tsql::RefusalText(QStringLiteral("把数字 CAST 成文字"))); return; }
    const QString t = vt == SQLITE_TEXT ? valueText(v) : valText(valOf(v));
    if (type.contains(QLatin1String("max"))) { sqlite3_result_text(ctx, t.toUtf8().constData(), -1, SQLITE_TRANSIENT); return; }
    const int length = args.hasMatch() ? args.captured(1).toInt() : base == u"char" || base == u"nchar" ? 1 : 30;
    // char(n) and nchar(n) are padded to n
    const bool padded = (base == u"char" || base == u"nchar") && t.size() < length;
    if (t.size() <= length && !padded) { sqlite3_result_value(ctx, v); return; }
    const QByteArray cut = padded ? (t + QString(length - t.size(), u' ')).toUtf8() : t.left(length).toUtf8();
    sqlite3_result_text(ctx, cut.constData(), int(cut.size()), SQLITE_TRANSIENT);
}

// dpx_cast(x, type): CAST(x AS type) (convertTo).
void fnCast(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QString type = valueText(argv[1]);
    convertTo(ctx, argv[0], type, false);
}

// dpx_isnull(a, b, hint): ISNULL(a, b) of a column a (the hint names it, ColumnHint): b, where a
// is null, converted to a's declared type, as T-SQL gives ISNULL the type of its first value.
void fnIsNull(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* type = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
    if (!type) {
        type = new QString;
        const QString hint = valueText(argv[2]);
        for (const QString& ref : hintRefs(hint)) {
            for (const QByteArray& t : hintTypes(sqlite3_context_db_handle(ctx), hintTables(hint), ref))
                if (type->isEmpty()) *type = QString::fromUtf8(t);
        }
        sqlite3_set_auxdata(ctx, 2, type, [](void* p) { delete static_cast<QString*>(p); });   // kept for the statement's next rows
        type = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
        if (!type) { fail(ctx, QStringLiteral("out of memory")); return; }
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        sqlite3_result_value(ctx, argv[0]);
    } else {
        convertTo(ctx, argv[1], *type, true);
    }
}

// dpx_dec(text): the number text names, kept exact where a double would lose its whole digits
// (a literal of 10^15 or more): a blob of its text, which the operators' functions read as an
// exact decimal and the engine shows as the text.
void fnDec(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_result_blob(ctx, sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]), SQLITE_TRANSIENT);
}

// round(x[, n]): x rounded half away from zero to n decimals, or to tens, hundreds, ... where n is
// negative, as T-SQL rounds: exactly, an integer staying an integer.
// The level after level of a recursive common table expression (tsql::WithRecursionLimit), or
// T-SQL's end of it past its limit (0: none).
void fnRecursion(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const qint64 level = sqlite3_value_int64(argv[0]), limit = sqlite3_value_int64(argv[1]);
    if (limit > 0 && level >= limit) {
        fail(ctx, tsql::RecursionLimitError(int(limit)));
        return;
    }
    sqlite3_result_int64(ctx, level + 1);
}

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL)) {
        sqlite3_result_null(ctx);
        return;
    }
    const int digits = argc > 1 ? std::clamp(sqlite3_value_int(argv[1]), -18, 18) : 0;
    const Val x = valOf(argv[0]);
    Dec d;
    if (!decOf(x, d)) { fail(ctx, tsql::ConversionError(valText(x))); return; }
    if (d.scale <= digits) { resultVal(ctx, x.type == SQLITE_TEXT ? Val{SQLITE_FLOAT, 0, sqlite3_value_double(argv[0]), {}} : x); return; }
    const __int128 step = pow10w(d.scale - digits);
    __int128 q = d.v / step;
    const __int128 rem = d.v % step;
    if (rem * 2 >= step) ++q;
    else if (rem * 2 <= -step) --q;
    Dec r;
    if (digits >= 0) {
        r.v = q;
        r.scale = digits;
    } else {
        r.v = q * pow10w(-digits);
        if (r.v / pow10w(-digits) != q) { fail(ctx, tsql::OverflowError()); return; }
    }
    if (x.type == SQLITE_INTEGER) {
        if (r.v > INT64_MAX || r.v < INT64_MIN) { fail(ctx, tsql::OverflowError()); return; }
        sqlite3_result_int64(ctx, qint64(r.v));
        return;
    }
    Val out;
    if (!decVal(r, out)) { fail(ctx, tsql::OverflowError()); return; }
    resultVal(ctx, out);
}

// ----- exact sums -----

// A sum of the values of a group, or of a window's frame (sum(x) over (...)): values join it
// (step) and, as the frame moves on, leave it (inverse). It is exact while every value in it has
// at most 4 decimals: their sum times 10,000 is kept as a whole number, wide enough that no sum
// of 64-bit values leaves it; otherwise the sum of the doubles. All zero is the empty sum.
struct SumState {
    // the sum of the exact values, times 10,000 (a 128-bit number in bytes: the engine's memory
    // for it is aligned for 64 bits only)
    unsigned char scaledBytes[sizeof(__int128)];
    double approx;     // the sum of every value as a double
    qint64 count;      // the values in the sum
    qint64 inexact;    // those of more than 4 decimals (or too large to keep so)
    qint64 nonInt;     // those that are no integers

    __int128 scaled() const
    {
        __int128 v;
        std::memcpy(&v, scaledBytes, sizeof v);
        return v;
    }
    void addScaled(__int128 d)
    {
        const __int128 v = scaled() + d;
        std::memcpy(scaledBytes, &v, sizeof v);
    }
};

void sumAdd(sqlite3_context* ctx, sqlite3_value* value, int sign)
{
    auto* st = static_cast<SumState*>(sqlite3_aggregate_context(ctx, sizeof(SumState)));
    if (!st) return;
    const int t = sqlite3_value_numeric_type(value);
    if (t == SQLITE_NULL) return;
    st->count += sign;
    if (t == SQLITE_INTEGER) {
        const qint64 v = sqlite3_value_int64(value);
        st->addScaled(__int128(v) * 10000 * sign);
        st->approx += double(v) * sign;
        return;
    }
    st->nonInt += sign;
    const double d = sqlite3_value_double(value);
    st->approx += d * sign;
    const double r = d * 10000.0;
    const double rr = std::nearbyint(r);
    // a value of at most 4 decimals, give or take what its double may have gathered in a few
    // operations; not one whose 5th or later decimal is a digit (99999.099999)
    if (std::fabs(rr) < 9e15 && std::fabs(r - rr) <= 1e-12 * std::max(1.0, std::fabs(r))) st->addScaled(__int128(qint64(rr)) * sign);
    else st->inexact += sign;
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) { sumAdd(ctx, argv[0], 1); }
void sumInverse(sqlite3_context* ctx, int, sqlite3_value** argv) { sumAdd(ctx, argv[0], -1); }

void sumResult(sqlite3_context* ctx, bool total)
{
    auto* st = static_cast<SumState*>(sqlite3_aggregate_context(ctx, 0));
    if (!st || st->count == 0) {
        if (total) sqlite3_result_double(ctx, 0.0); else sqlite3_result_null(ctx);
        return;
    }
    if (const __int128 scaled = st->scaled(); st->inexact == 0) {
        const __int128 whole = scaled / 10000;
        if (st->nonInt == 0 && !total && whole <= INT64_MAX && whole >= INT64_MIN) {
            sqlite3_result_int64(ctx, qint64(whole));
            return;
        }
        if (scaled < (__int128(1) << 53) && scaled > -(__int128(1) << 53)) {
            sqlite3_result_double(ctx, double(qint64(scaled)) / 10000.0);
            return;
        }
        // Whole numbers past 64 bits: the exact decimal, as a long literal is kept (dpx_dec).
        Val out;
        if (!total && st->nonInt == 0 && scaled < kDecLimit && scaled > -kDecLimit && decVal(Dec{whole, 0}, out, true)) {
            resultVal(ctx, out);
            return;
        }
    }
    sqlite3_result_double(ctx, st->approx);
}

void sumFinalSum(sqlite3_context* ctx) { sumResult(ctx, false); }
void sumFinalTotal(sqlite3_context* ctx) { sumResult(ctx, true); }

// ----- collations -----

int collateCi(void*, int n1, const void* p1, int n2, const void* p2)
{
    return rtl::CompareTextsUtf8(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2);
}

int collateDate(void*, int n1, const void* p1, int n2, const void* p2)
{
    qint64 a, b;
    const bool oa = ParseDateTime(static_cast<const char*>(p1), n1, a);
    const bool ob = ParseDateTime(static_cast<const char*>(p2), n2, b);
    if (oa && ob) return a < b ? -1 : a > b ? 1 : 0;
    if (oa != ob) return oa ? -1 : 1;
    const int c = std::memcmp(p1, p2, std::min(n1, n2));
    return c != 0 ? c : n1 - n2;
}

} // namespace

QVector<QByteArray> HintColumnTypes(sqlite3* db, const QString& hint)
{
    QVector<QByteArray> types;
    for (const QString& ref : hintRefs(hint)) types += hintTypes(db, hintTables(hint), ref);
    return types;
}

void ResultConverted(sqlite3_context* ctx, sqlite3_value* v, const QString& type, bool datetime)
{
    convertTo(ctx, v, type, true, datetime);
}

namespace {

// The declared type of a column ref of the tables of a hint, as the typings read it: empty
// where it is not known or the tables' columns of that name differ.
std::function<QString(const QString&)> declaredIn(sqlite3* db, const QString& hint)
{
    return [db, tables = hintTables(hint)](const QString& ref) { return agreedType(hintTypes(db, tables, ref)); };
}

} // namespace

int ColumnDivisionScale(sqlite3* db, const QString& hint, const QString& typing)
{
    return tsql::ColumnDivisionScale(typing, declaredIn(db, hint));
}

int TypedScale(sqlite3* db, const QString& hint, const QString& typing)
{
    int precision = 0, scale = 0;
    bool integer = false;
    return tsql::TypingType(typing, declaredIn(db, hint), precision, scale, integer) && !integer ? scale : -1;
}

QString TypedType(sqlite3* db, const QString& hint, const QString& typing)
{
    int precision = 0, scale = 0;
    bool integer = false;
    if (!tsql::TypingType(typing, declaredIn(db, hint), precision, scale, integer)) return QString();
    if (integer) return QLatin1String(precision == 19 ? "bigint" : "int");
    return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
}

QString ViewColumnHint(sqlite3* db, const QString& schema, const QString& view, const QString& column)
{
    return tsql::ShownColumnHint(viewText(db, schema, view), column);
}

bool ColumnDeclaredType(sqlite3* db, const QString& schema, const QString& table, const QString& column, QByteArray& type)
{
    // A table's column from the schema the connection keeps; a view's by a statement reading it.
    const QByteArray s = schema.toUtf8(), t = table.toUtf8(), c = column.toUtf8();
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(db, s.isEmpty() ? nullptr : s.constData(), t.constData(), c.constData(), &declared,
                                      nullptr, nullptr, nullptr, nullptr)
        == SQLITE_OK) {
        type = QByteArray(declared);
        return true;
    }
    const auto quote = [](QString n) { return u'"' + n.replace(u'"', QLatin1String("\"\"")) + u'"'; };
    // the column in brackets: a name in double quotes that no column has would be read as a text
    // (a table without the column would seem to have one of no declared type)
    const QString named = column.contains(u']') ? quote(column) : u'[' + column + u']';
    const QByteArray sql = (QStringLiteral("select ") + named + QStringLiteral(" from ")
                            + (schema.isEmpty() ? QString() : quote(schema) + u'.') + quote(table)).toUtf8();
    sqlite3_stmt* st = nullptr;
    const bool ok = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st;
    if (ok) type = QByteArray(sqlite3_column_decltype(st, 0));
    sqlite3_finalize(st);
    return ok;
}

bool DecimalTextToScaled(const char* s, int len, int scale, qint64& out)
{
    return s && decimalToScaled(s, len, scale, out);
}

void RegisterFunctions(sqlite3* db)
{
    // SQLite (3.38 to 3.40) keeps a Bloom filter of the keys a join looks up through an index
    // of its own making (or through a real index where the tables have statistics), and hashes
    // a text key by its length: a collation that takes texts of other lengths as equal then
    // finds nothing through it (dpxci: 'x ' and 'x'; dpxdate: two spellings of one day). The
    // filter is switched off on every connection that takes these collations; the join still
    // looks up through its index, which compares by the collation. The optimisation's flags are
    // the library's own (sqliteInt.h); switching an optimisation off never changes an answer.
    constexpr unsigned kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilter | kBloomPulldown);
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_collation(db, "dpxci", SQLITE_UTF8, nullptr, collateCi);
    sqlite3_create_collation(db, "dpxdate", SQLITE_UTF8, nullptr, collateDate);
    sqlite3_create_function(db, "dpx_num", 2, f, nullptr, fnNum, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_dt", 1, f, nullptr, fnDt, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_dt", 2, f, nullptr, fnDt, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_pad", 2, f, nullptr, fnPad, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_date", 2, f, nullptr, fnDate, nullptr, nullptr);
    sqlite3_create_function(db, "regexp", 2, f, nullptr, fnRegexp, nullptr, nullptr);
    sqlite3_create_function(db, "datediff", 3, f, nullptr, fnDateDiff, nullptr, nullptr);
    sqlite3_create_function(db, "dateadd", 3, f, nullptr, fnDateAdd, nullptr, nullptr);
    auto* clock = new StatementClock;
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8, clock, fnGetDate, nullptr, nullptr,
                               [](void* c) { delete static_cast<StatementClock*>(c); });
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, clockTrace, clock);
    sqlite3_create_function(db, "object_id", 1, f, nullptr, fnObjectId, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_add", 2, f | SQLITE_SUBTYPE, nullptr, fnAdd, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_sub", 2, f | SQLITE_SUBTYPE, nullptr, fnSub, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_mul", 2, f | SQLITE_SUBTYPE, nullptr, fnMul, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_div", 2, f | SQLITE_SUBTYPE, nullptr, fnDiv, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_div", 3, f, nullptr, fnDivTyped, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_decdiv", 3, f, nullptr, fnDecDiv, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_coldiv", 4, f, nullptr, fnColDiv, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_likeval", 2, f, nullptr, fnLikeValue, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_mod", 2, f | SQLITE_SUBTYPE, nullptr, fnMod, nullptr, nullptr);
    // with the columns its operands read, which the engine reads before the statement runs (ColumnShapes.h)
    sqlite3_create_function(db, "dpx_mod", 3, f | SQLITE_SUBTYPE, nullptr, fnMod, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_xor", 2, f | SQLITE_SUBTYPE, nullptr, fnXor, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_cast", 2, f, nullptr, fnCast, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_isnull", 3, f, nullptr, fnIsNull, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_dec", 1, f, nullptr, fnDec, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_steps", -1, f | SQLITE_SUBTYPE, nullptr, fnSteps, nullptr, nullptr);
    RegisterCaseFunctions(db);
    RegisterIntValues(db);
    RegisterKeptTypes(db);
    RegisterTextOperands(db);
    RegisterNumberTexts(db);
    RegisterSingleRows(db);
    RegisterSignedValues(db);
    RegisterExactComparisons(db);
    sqlite3_create_function(db, "dpx_recursion", 2, f, nullptr, fnRecursion, nullptr, nullptr);
    sqlite3_create_function(db, "round", 1, f, nullptr, fnRound, nullptr, nullptr);
    sqlite3_create_function(db, "round", 2, f, nullptr, fnRound, nullptr, nullptr);
    sqlite3_create_function(db, "match", 2, f | SQLITE_SUBTYPE, nullptr, fnMatch, nullptr, nullptr);
    RegisterLike(db);
    // The sums as aggregates and as window functions (sum(x) over (partition by k)): the value
    // of a frame is the sum so far, and a value leaves it as it came.
    sqlite3_create_window_function(db, "sum", 1, f, nullptr, sumStep, sumFinalSum, sumFinalSum, sumInverse, nullptr);
    sqlite3_create_window_function(db, "total", 1, f, nullptr, sumStep, sumFinalTotal, sumFinalTotal, sumInverse, nullptr);
}

} // namespace sqlitedb
