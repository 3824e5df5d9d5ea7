/*
 * Implements the TDateTime routines: a value's whole part counts days from the Julian day
 * BaseJulianDay, and its fraction is the time of day. splitValue is the single step that turns a
 * value into whole days plus milliseconds; decoding, weekday and the Qt conversions all build on
 * it. FormatDateTime walks the pattern in appendFormat, which decodes once and recurses for c, t
 * and ddddd into the FormatSettings formats. Parsing runs a Scanner through scanDate and scanTime;
 * their Try results feed the throwing StrTo functions, and DateTimeToStr keeps a per-thread cache
 * of its last text.
 */
#include "DateTime.h"
#include "ErrorTexts.h"
#include "Exceptions.h"
#include "Format.h"
#include "FormatSettings.h"
#include "Replaceable.h"
#include <cmath>
#include <cstring>

namespace {

// Milliseconds are the unit for all time-of-day arithmetic here, so time values round to whole
// milliseconds.
constexpr qint64 MSecsPerDay = 86400000;
constexpr double MaxDateTime = 2958466.0;   // 9999-12-31 + 1
// The Julian day of 1899-12-30, day 0 of TDateTime; a constant, so that dates converted while
// other files are still being initialised at start-up are right too.
constexpr qint64 BaseJulianDay = 2415019;

using namespace FormatSettings;
// Indexed by month - 1. Short and long month names are the same text.
const char16_t* const MonthNames[12] = {u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                        u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
// Indexed by DayOfWeek - 1, starting with Sunday.
const char16_t* const DayNames[7] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六"};

// Decoding treats values at or beyond ±MaxDateTime, and non-finite values, as having no date or
// time.
bool inRange(double v) { return std::isfinite(v) && std::fabs(v) < MaxDateTime; }

// Whole days (signed, truncated toward zero) and milliseconds of the day. A negative
// value keeps its time of day in the fraction's absolute value.
void splitValue(TDateTime d, qint64& days, qint64& ms)
{
    // For example, -1.25 gives ip -1 and fp -0.25, so days is -1 and ms is 21600000 (06:00).
    double ip = 0;
    double fp = std::modf(d.Value, &ip);
    days = qint64(ip);
    ms = std::llround(std::fabs(fp) * double(MSecsPerDay));
    // Rounding can reach a full day (2.9999999999 gives 86400000 ms). The carry turns it into the
    // next day at 00:00:00.000 in the sign's direction.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        days += d.Value < 0 ? -1 : 1;
    }
}

TDateTime combine(double date, double time)
{
    // Mirrors splitValue's sign rule: date -1 with time 0.25 becomes -1.25, not -0.75.
    return TDateTime(date >= 0 ? date + time : date - time);
}

QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

void appendFormat(QString& out, const QString& fmt, TDateTime d, int depth);

// The count of the run of the letter at i (either case).
int runLength(const QString& fmt, int i)
{
    // Letters match in either case, so "YyYy" is one run of four.
    QChar u = fmt[i].toUpper();
    int j = i;
    while (j < fmt.size() && fmt[j].toUpper() == u)
        ++j;
    return j - i;
}

bool startsWithCI(const QString& fmt, int i, const char* what)
{
    // mid() stops at the end of fmt, so a shorter tail fails the compare instead of reading past
    // the end.
    return fmt.mid(i, int(qstrlen(what))).compare(QLatin1String(what), Qt::CaseInsensitive) == 0;
}

// Scans outside quoted text only, so a quoted "am/pm" does not switch hours to the 12-hour clock.
bool usesAmPm(const QString& fmt)
{
    QChar quote;
    for (int i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (startsWithCI(fmt, i, "am/pm") || startsWithCI(fmt, i, "a/p") || startsWithCI(fmt, i, "ampm")) {
            return true;
        }
    }
    return false;
}

void appendFormat(QString& out, const QString& fmt, TDateTime d, int depth)
{
    // The recursion for c, t and ddddd follows format settings that may name c or t themselves.
    // The cap stops at three nested levels.
    if (depth > 2)
        return;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, sec = 0, msec = 0;
    // Decoded once per call. An out-of-range value gives all zeros, which the M and D cases treat
    // as no date.
    DecodeDate(d, year, month, day);
    DecodeTime(d, hour, minute, sec, msec);
    const bool twelve = usesAmPm(fmt);
    // Holds the previous letter token, so in "hh:mm" the m run is read as minutes (N), because ':'
    // is not a letter and leaves H as last.
    QChar last = QLatin1Char(' ');
    int i = 0;
    while (i < fmt.size()) {
        QChar c = fmt[i];
        QChar token = c.toUpper();
        if (token >= QLatin1Char('A') && token <= QLatin1Char('Z')) {
            if (token == QLatin1Char('M') && last == QLatin1Char('H'))
                token = QLatin1Char('N');
            last = token;
        }
        int count = 1;
        switch (token.unicode()) {
        case 'Y':
            count = runLength(fmt, i);
            // "yy" prints 2024 as "24". Three or more y print "2024".
            out += count <= 2 ? pad(year % 100, 2) : pad(year, 4);
            break;
        case 'G':
            count = runLength(fmt, i);   // era: none on this platform
            break;
        case 'M':
            count = runLength(fmt, i);
            // A run of 1 or 2 prints digits, 3 prints the short name and 4 or more prints the long
            // name. Names are skipped when month is 0.
            if (count == 1)
                out += QString::number(month);
            else if (count == 2)
                out += pad(month, 2);
            else if (month >= 1)
                out += count == 3 ? ShortMonthName(month) : LongMonthName(month);
            break;
        case 'D':
            count = runLength(fmt, i);
            // ddd and dddd give weekday names only for a decodable date. ddddd expands
            // ShortDateFormat, and six or more expand LongDateFormat.
            if (count == 1)
                out += QString::number(day);
            else if (count == 2)
                out += pad(day, 2);
            else if (count <= 4)
                out += year ? (count == 3 ? ShortDayName(DayOfWeek(d)) : LongDayName(DayOfWeek(d))) : QString();
            else
                appendFormat(out, count == 5 ? ShortDateFormat : LongDateFormat, d, depth + 1);
            break;
        case 'H': {
            count = runLength(fmt, i);
            int h = hour;
            // 12-hour clock example: hour 0 prints 12 and hour 13 prints 1.
            if (twelve) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += count == 1 ? QString::number(h) : pad(h, 2);
            break;
        }
        case 'N':
            count = runLength(fmt, i);
            out += count == 1 ? QString::number(minute) : pad(minute, 2);
            break;
        case 'S':
            count = runLength(fmt, i);
            out += count == 1 ? QString::number(sec) : pad(sec, 2);
            break;
        case 'Z':
            count = runLength(fmt, i);
            // z and zz print milliseconds unpadded, and three or more pad them to 3 digits.
            out += count <= 2 ? QString::number(msec) : pad(msec, 3);
            break;
        case 'T':
            count = runLength(fmt, i);
            // A single t expands the short time format, and a longer run expands the long time
            // format.
            appendFormat(out, count == 1 ? ShortTimeFormat : LongTimeFormat, d, depth + 1);
            break;
        case 'C':
            count = runLength(fmt, i);
            appendFormat(out, ShortDateFormat, d, depth + 1);
            if (hour || minute || sec) {   // milliseconds alone do not show the time
                out += QLatin1Char(' ');
                appendFormat(out, LongTimeFormat, d, depth + 1);
            }
            break;
        case 'A':
            if (startsWithCI(fmt, i, "am/pm")) {
                // The pattern's own letters are copied, so "AM/PM" gives "PM" and "am/pm" gives
                // "pm": case follows the format.
                QString am = fmt.mid(i, 2), pm = fmt.mid(i + 3, 2);
                out += hour >= 12 ? pm : am;
                count = 5;
            } else if (startsWithCI(fmt, i, "a/p")) {
                // Prints the letter before or after the slash, keeping its case.
                out += hour >= 12 ? fmt[i + 2] : fmt[i];
                count = 3;
            } else if (startsWithCI(fmt, i, "ampm")) {
                // ampm uses the FormatSettings marker texts instead of letters from the pattern.
                out += hour >= 12 ? TimePMString : TimeAMString;
                count = 4;
            } else {
                // Any other lone a is copied literally.
                out += c;
            }
            break;
        case '/':
            out += DateSeparator;
            break;
        case ':':
            out += TimeSeparator;
            break;
        case '"':
        case '\'': {
            // Copies the text between the quotes and consumes both quotes. An unclosed quote runs
            // to the end, and count then steps i past the end, which ends the loop.
            int j = fmt.indexOf(c, i + 1);
            if (j < 0)
                j = int(fmt.size());
            out += fmt.mid(i + 1, j - i - 1);
            count = j - i + 1;
            break;
        }
        default:
            out += c;
            break;
        }
        i += count;
    }
}

// ---- parsing ---------------------------------------------------------------------------

struct Scanner {
    // Holds a reference, so a Scanner must not outlive the text it reads.
    const QString& s;
    int pos = 0;
    explicit Scanner(const QString& text) : s(text) {}
    void blanks()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    // Accepts 1 to 9 digits, so the value fits in int. Longer runs are still consumed but fail.
    // pos moves even on failure. digits lets callers tell "05" from "2005" and size fractions.
    bool number(int& v, int& digits)
    {
        int start = pos;
        long long acc = 0;
        while (pos < s.size() && s[pos].unicode() >= '0' && s[pos].unicode() <= '9') {
            if (pos - start < 9)
                acc = acc * 10 + (s[pos].unicode() - '0');
            ++pos;
        }
        digits = pos - start;
        if (digits == 0 || digits > 9)
            return false;
        v = int(acc);
        return true;
    }
    bool ch(QChar c)
    {
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool dateSep()
    {
        // The configured separator or '/', so "2024/1/5" parses as well.
        return ch(DateSeparator) || ch(QLatin1Char('/'));
    }
    bool ampm(bool& pm)
    {
        // Longer marks come before their one-letter forms, so "PM" is consumed whole. Matching
        // ignores case.
        static const struct { const char16_t* text; bool pm; } marks[] = {
            {u"AM", false}, {u"PM", true}, {u"A", false}, {u"P", true},
            {u"上午", false}, {u"下午", true}};
        for (const auto& m : marks) {
            QString t = QString::fromUtf16(m.text);
            if (s.mid(pos, t.size()).compare(t, Qt::CaseInsensitive) == 0) {
                pos += int(t.size());
                pm = m.pm;
                return true;
            }
        }
        return false;
    }
};

// Only one- and two-digit years go through the century window, so "0024" stays year 24.
int expandYear(int year, int digits) { return digits > 2 ? year : ExpandTwoDigitYear(year); }

// Date in year-month-day order, or month-day in the current year.
bool scanDate(Scanner& sc, double& out)
{
    sc.blanks();
    int n1 = 0, d1 = 0, n2 = 0, d2 = 0, n3 = 0, d3 = 0;
    if (!sc.number(n1, d1) || !sc.dateSep() || !sc.number(n2, d2))
        return false;
    int year, month, day;
    // The third part is optional. The position is restored because dateSep() may consume a
    // separator before number() fails.
    int save = sc.pos;
    if (sc.dateSep() && sc.number(n3, d3)) {
        year = expandYear(n1, d1);
        month = n2;
        day = n3;
    } else {
        sc.pos = save;
        int m = 0, dd = 0;
        // Two parts read as month-day: "1-5" is 5 January of the current year.
        DecodeDate(Date(), year, m, dd);
        month = n1;
        day = n2;
    }
    TDateTime r;
    // Month and day ranges, including 29 February, are checked only here.
    if (!TryEncodeDate(year, month, day, r))
        return false;
    out = r.Value;
    return true;
}

bool scanTime(Scanner& sc, double& out)
{
    sc.blanks();
    int hour = 0, min = 0, sec = 0, msec = 0, digits = 0;
    if (!sc.number(hour, digits))
        return false;
    bool haveMinutes = false;
    if (sc.ch(TimeSeparator)) {
        if (!sc.number(min, digits))
            return false;
        haveMinutes = true;
        if (sc.ch(TimeSeparator)) {
            if (!sc.number(sec, digits))
                return false;
            if (sc.ch(QLatin1Char('.'))) {
                int frac = 0;
                if (!sc.number(frac, digits))
                    return false;
                // ".1" is 100 ms, ".123" is 123 ms; further digits are dropped.
                QString f = sc.s.mid(sc.pos - digits, digits).left(3).leftJustified(3, QLatin1Char('0'));
                msec = f.toInt();
            }
        }
    }
    sc.blanks();
    bool pm = false;
    bool hasMark = sc.ampm(pm);
    // A bare hour counts as a time only with a marker, so "8 PM" parses and "8" does not.
    if (!haveMinutes && !hasMark)
        return false;
    if (hasMark) {
        // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 8 PM becomes
        // 20.
        if (hour == 0 || hour > 12)
            return false;
        if (pm && hour < 12)
            hour += 12;
        else if (!pm && hour == 12)
            hour = 0;
    }
    TDateTime r;
    if (!TryEncodeTime(hour, min, sec, msec, r))
        return false;
    out = r.Value;
    return true;
}

bool parseDateTime(const QString& s, TDateTime& out)
{
    Scanner sc(s);
    double date = 0, time = 0;
    if (scanDate(sc, date)) {
        sc.blanks();
        if (sc.atEnd()) {
            out = TDateTime(date);
            return true;
        }
        // An optional 'T' between date and time allows the "2024-01-05T08:30:00" form.
        sc.ch(QLatin1Char('T'));
        if (scanTime(sc, time)) {
            sc.blanks();
            if (sc.atEnd()) {
                out = combine(date, time);
                return true;
            }
        }
    }
    // A fresh scanner is needed because the date attempt has already moved the first one's
    // position.
    Scanner tsc(s);
    if (scanTime(tsc, time)) {
        tsc.blanks();
        if (tsc.atEnd()) {
            out = TDateTime(time);
            return true;
        }
    }
    return false;
}

} // namespace

QString FormatSettings::ShortMonthName(int month)
{
    // Out-of-range months give an empty string, which is how appendFormat prints nothing.
    return month >= 1 && month <= 12 ? QString::fromUtf16(MonthNames[month - 1]) : QString();
}
QString FormatSettings::LongMonthName(int month) { return ShortMonthName(month); }
QString FormatSettings::ShortDayName(int dayOfWeek)
{
    return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(DayNames[dayOfWeek - 1]) : QString();
}
QString FormatSettings::LongDayName(int dayOfWeek) { return ShortDayName(dayOfWeek); }

// Years outside 0 to 99 pass through unchanged. Otherwise the result is the first year at or after
// current - TwoDigitYearCenturyWindow with those last two digits. For example, with current 2024
// and a window of 50, the pivot is 1974: 30 becomes 2030 and 80 becomes 1980.
int ExpandTwoDigitYear(int year)
{
    if (year < 0 || year > 99)
        return year;
    int current = 0, m = 0, d = 0;
    DecodeDate(Date(), current, m, d);
    int century = current - TwoDigitYearCenturyWindow;
    year += century / 100 * 100;
    if (year < century)
        year += 100;
    return year;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    // The day number is the Julian day minus the base, so 1899-12-30 is 0 and 1900-01-01 is 2.
    out = TDateTime(double(QDate(year, month, day).toJulianDay() - BaseJulianDay));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // For example, 12:00:00.000 is 43200000 ms, giving 0.5.
    qint64 ms = ((qint64(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    out = TDateTime(double(ms) / double(MSecsPerDay));
    return true;
}

QString InvalidDateText(int year, int month, int day)
{
    return QStringLiteral("无效的日期：%1年%2月%3日，年应为 1 至 9999，月应为 1 至 12，日不超过该月的天数")
        .arg(year)
        .arg(month)
        .arg(day);
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError(InvalidDateText(year, month, day));
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime d;
    if (!TryEncodeTime(hour, min, sec, msec, d))
        throw EConvertError(QStringLiteral("无效的时间：%1时%2分%3秒%4毫秒，时应为 0 至 23，分和秒应为 0 至 59，毫秒应为 0 至 999")
                                .arg(hour).arg(min).arg(sec).arg(msec));
    return d;
}

void DecodeDate(TDateTime d, int& year, int& month, int& day)
{
    // Outputs are zeroed first, so year 0 signals "no date" to callers such as IncMonth.
    year = month = day = 0;
    if (!inRange(d.Value))
        return;
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    QDate q = QDate::fromJulianDay(BaseJulianDay + days);
    // Days far below the base land before year 1, and QDate has no year 0, so these are reported
    // as no date.
    if (q.year() < 1)
        return;
    year = q.year();
    month = q.month();
    day = q.day();
}

void DecodeTime(TDateTime d, int& hour, int& min, int& sec, int& msec)
{
    hour = min = sec = msec = 0;
    if (!inRange(d.Value))
        return;
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // For example, ms 30600500 gives msec 500, sec 0, min 30 and hour 8.
    msec = int(ms % 1000);
    ms /= 1000;
    sec = int(ms % 60);
    ms /= 60;
    min = int(ms % 60);
    hour = int(ms / 60);
}

int DayOfWeek(TDateTime d)
{
    if (!inRange(d.Value))
        return 1;
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // 1899-12-30 was a Saturday (7).
    qint64 w = (days + 6) % 7;
    if (w < 0)
        w += 7;
    return int(w) + 1;
}

TDateTime DateOf(TDateTime d)
{
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // Truncates toward zero and keeps the sign, so -1.25 becomes -1.
    return TDateTime(double(days));
}

TDateTime TimeOf(TDateTime d)
{
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // Always returns a non-negative fraction, even for negative dates.
    return TDateTime(double(ms) / double(MSecsPerDay));
}

QDateTime ToQDateTime(TDateTime d)
{
    if (!inRange(d.Value))
        return QDateTime();
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // ms is below MSecsPerDay after splitValue, so it fits the int that QTime takes.
    return QDateTime(QDate::fromJulianDay(BaseJulianDay + days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime FromQDateTime(const QDateTime& dt)
{
    // An invalid QDateTime maps to value 0, the base day at midnight.
    if (!dt.isValid())
        return TDateTime();
    double date = double(dt.date().toJulianDay() - BaseJulianDay);
    double time = double(dt.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    return combine(date, time);
}

QDate ToQDate(TDateTime d)
{
    if (!inRange(d.Value))
        return QDate();
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    return QDate::fromJulianDay(BaseJulianDay + days);
}

TDateTime FromQDate(const QDate& d)
{
    return d.isValid() ? TDateTime(double(d.toJulianDay() - BaseJulianDay)) : TDateTime();
}

// DPX_REPLACEABLE marks this as the function a program may swap out, as described with
// Replaceable.h.
DPX_REPLACEABLE TDateTime ClockNow() { return FromQDateTime(QDateTime::currentDateTime()); }

// Date() and Time() derive from Now(), so a replaced clock drives all three.
TDateTime Now() { return ClockNow(); }
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

QString FormatDateTime(const QString& format, TDateTime d)
{
    QString out;
    // An empty format falls back to "c", the same text DateTimeToStr gives.
    appendFormat(out, format.isEmpty() ? QStringLiteral("c") : format, d, 0);
    return out;
}

QString DateTimeToStr(TDateTime d)
{
    // Statements name the same date line after line: the last text is kept.
    thread_local double last = 0;
    thread_local QString text;
    // memcmp compares bit patterns, so -0.0 and 0.0 get separate texts. The null check marks each
    // thread's first call. Being thread_local, the cache needs no lock.
    if (text.isNull() || std::memcmp(&last, &d.Value, sizeof last) != 0) {
        text = FormatDateTime(QStringLiteral("c"), d);
        last = d.Value;
    }
    return text;
}
QString DateToStr(TDateTime d) { return FormatDateTime(ShortDateFormat, d); }
QString TimeToStr(TDateTime d) { return FormatDateTime(LongTimeFormat, d); }

// Date only: any text after the date, such as a time, makes this fail.
bool TryStrToDate(const QString& s, TDateTime& out)
{
    Scanner sc(s);
    double v = 0;
    if (!scanDate(sc, v))
        return false;
    sc.blanks();
    if (!sc.atEnd())
        return false;
    out = TDateTime(v);
    return true;
}

bool TryStrToDateTime(const QString& s, TDateTime& out) { return parseDateTime(s, out); }

TDateTime StrToDate(const QString& s)
{
    TDateTime d;
    if (!TryStrToDate(s, d))
        throw EConvertError(QStringLiteral("“%1”不是有效的日期，应为 年-月-日，如 2024-11-30").arg(s));
    return d;
}

// Accepts a time only. A date prefix fails here.
TDateTime StrToTime(const QString& s)
{
    Scanner sc(s);
    double v = 0;
    if (scanTime(sc, v)) {
        sc.blanks();
        if (sc.atEnd())
            return TDateTime(v);
    }
    throw EConvertError(QStringLiteral("“%1”不是有效的时间，应为 时:分:秒，如 08:30:00").arg(s));
}

TDateTime StrToDateTime(const QString& s)
{
    TDateTime d;
    if (!TryStrToDateTime(s, d))
        throw EConvertError(QStringLiteral("“%1”不是有效的日期时间，应为 年-月-日 时:分:秒，如 2024-11-30 08:30:00").arg(s));
    return d;
}

TDateTime IncMonth(TDateTime d, int months)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(d, year, month, day);
    if (year == 0)
        return d;
    // Counts months from year 0 so carries cross years. For example, 2024-01-31 plus 1 month gives
    // February 2024, and the day is clamped to 29.
    int total = year * 12 + (month - 1) + months;
    year = total / 12;
    month = total % 12 + 1;
    day = std::min(day, DaysInAMonth(year, month));
    TDateTime date;
    // Results outside years 1 to 9999 throw instead of wrapping.
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(InvalidDateText(year, month, day));
    qint64 days = 0, ms = 0;
    splitValue(d, days, ms);
    // The original time of day is kept on the new date.
    return combine(date.Value, double(ms) / double(MSecsPerDay));
}

int DaysBetween(TDateTime a, TDateTime b)
{
    auto millis = [](TDateTime d) {
        qint64 days = 0, ms = 0;
        splitValue(d, days, ms);
        // Signed milliseconds from the base, so negative values count backward correctly.
        return days * MSecsPerDay + (d.Value < 0 ? -ms : ms);
    };
    qint64 diff = millis(a) - millis(b);
    // Only whole days count: 2.75 against 1.5 is 1.25 days, giving 1, in either argument order.
    return int((diff < 0 ? -diff : diff) / MSecsPerDay);
}
