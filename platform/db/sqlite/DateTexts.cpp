// The engine's date texts: read ("2024/1/5", "2024-01-05 08:30:00.123", ...) into instants, and
// an instant's canonical text; instants as the days the program's dates count.
#include "SqliteFunctions.h"
#include "CivilDays.h"
#include <cmath>
#include <cstdio>

namespace sqlitedb {

namespace {

// Day count of 1899-12-30 on the scale civilFromDays and daysFromCivil use; MsecsToDays subtracts
// it so that this date is day 0, and msecs 0 comes out as 25569.0.
constexpr qint64 kDays1899 = -25569;   // 1899-12-30

// The canonical text of an instant ("yyyy-mm-dd", " hh:mm:ss" when it has a time of day,
// ".mmm" when it has milliseconds) into buf; its length.
constexpr int kCanonicalRoom = 40;

// Writes exactly digits characters, filling from the right, so a short value is zero-padded (7
// with 2 digits is "07") and higher digits are dropped; returns the position after them.
char* putDigits(char* p, int value, int digits)
{
    for (int k = digits - 1; k >= 0; --k, value /= 10) p[k] = char('0' + value % 10);
    return p + digits;
}

int canonicalDateTime(qint64 msecs, char* buf)
{
    // Splits the instant into whole days and the milliseconds left after them; that remainder
    // decides whether a time part is written at all.
    const qint64 day = floorDiv(msecs, kMsPerDay);
    qint64 tod = msecs - day * kMsPerDay;
    int y, m, d;
    civilFromDays(day, y, m, d);
    char* p = buf;
    // Years 0 to 9999 take exactly four digits; any other year goes through snprintf, whose %04d
    // is only a minimum width, so 12345 stays five characters.
    if (y >= 0 && y <= 9999) {
        p = putDigits(p, y, 4);
    } else {
        p += std::snprintf(buf, kCanonicalRoom, "%04d", y);
    }
    *p++ = '-';
    p = putDigits(p, m, 2);
    *p++ = '-';
    p = putDigits(p, d, 2);
    // Midnight writes the date alone, and a whole second drops the fraction: 08:30:00.000 on
    // 2024-01-05 gives "2024-01-05 08:30:00".
    if (tod != 0) {
        const int ms = int(tod % 1000);
        tod /= 1000;
        *p++ = ' ';
        p = putDigits(p, int(tod / 3600), 2);
        *p++ = ':';
        p = putDigits(p, int(tod / 60 % 60), 2);
        *p++ = ':';
        p = putDigits(p, int(tod % 60), 2);
        if (ms != 0) {
            *p++ = '.';
            p = putDigits(p, ms, 3);
        }
    }
    return int(p - buf);
}

// Reads at most maxDigits digits from i on and advances i past them; returns how many it read, 0
// where s[i] is no digit (out is then 0).
int readInt(const char* s, int len, int& i, int maxDigits, int& out)
{
    int v = 0, n = 0;
    while (i < len && n < maxDigits && s[i] >= '0' && s[i] <= '9') { v = v * 10 + (s[i] - '0'); ++i; ++n; }
    out = v;
    return n;
}

} // namespace

bool ParseDateTime(const char* s, int len, qint64& msecs)
{
    // The texts the engine writes ("yyyy-mm-dd", with " hh:mm:ss" and ".mmm"): read by their
    // places, as the scan below reads them.
    if (len == 10 || len == 19 || len == 23) {
        // A failed check on this path does not return false: the text falls through to the general
        // scan below, so "2024/01/05" (length 10, with slashes) is still read.
        bool ok = true;
        const auto at = [s, &ok](int from, int digits) {
            int v = 0;
            for (int k = from; k < from + digits; ++k) {
                // Unsigned wrap-around makes any character below '0' huge, so one comparison
                // rejects characters on both sides of the digit range.
                const unsigned c = unsigned(s[k]) - '0';
                ok &= c < 10u;
                v = v * 10 + int(c);
            }
            return v;
        };
        const int y = at(0, 4), m = at(5, 2), d = at(8, 2);
        ok &= s[4] == '-' && s[7] == '-';
        int hh = 0, mi = 0, ss = 0, ms = 0;
        if (len > 10) {
            hh = at(11, 2), mi = at(14, 2), ss = at(17, 2);
            ok &= s[10] == ' ' && s[13] == ':' && s[16] == ':';
        }
        if (len > 19) {
            ms = at(20, 3);
            ok &= s[19] == '.';
        }
        if (ok && m >= 1 && m <= 12 && d >= 1 && y >= 1 && d <= daysInMonth(y, m) && hh <= 23 && mi <= 59 && ss <= 59) {
            msecs = daysFromCivil(y, unsigned(m), unsigned(d)) * kMsPerDay + ((hh * 60 + mi) * 60 + ss) * 1000LL + ms;
            return true;
        }
    }
    int i = 0;
    while (i < len && s[i] == ' ') ++i;
    while (len > i && s[len - 1] == ' ') --len;
    int y, m, d;
    const int ny = readInt(s, len, i, 8, y);
    // Eight digits in a row, followed by the end, a space or 'T', are yyyymmdd: 20240105 splits
    // into 2024, 1 and 5.
    if (ny == 8 && (i == len || s[i] == ' ' || s[i] == 'T')) {   // yyyymmdd
        d = y % 100; m = (y / 100) % 100; y /= 10000;
    } else {
        if (ny != 4 || i >= len || (s[i] != '-' && s[i] != '/' && s[i] != '.')) return false;
        const char sep = s[i++];
        if (readInt(s, len, i, 2, m) == 0 || i >= len || s[i] != sep) return false;
        ++i;
        if (readInt(s, len, i, 2, d) == 0) return false;
    }
    if (m < 1 || m > 12 || d < 1 || y < 1 || d > daysInMonth(y, m)) return false;
    int hh = 0, mi = 0, ss = 0, ms = 0;
    if (i < len) {
        if (s[i] != ' ' && s[i] != 'T') return false;
        while (i < len && (s[i] == ' ' || s[i] == 'T')) ++i;
        if (readInt(s, len, i, 2, hh) == 0 || i >= len || s[i] != ':') return false;
        ++i;
        if (readInt(s, len, i, 2, mi) == 0) return false;
        if (i < len && s[i] == ':') {
            ++i;
            if (readInt(s, len, i, 2, ss) == 0) return false;
            if (i < len && s[i] == '.') {
                ++i;
                int frac = 0;
                const int nf = readInt(s, len, i, 3, frac);
                if (nf == 0) return false;
                // Scales one or two fraction digits to milliseconds (".5" is 500, ".05" is 50);
                // further digits are skipped, not rounded.
                ms = nf == 1 ? frac * 100 : nf == 2 ? frac * 10 : frac;
                while (i < len && s[i] >= '0' && s[i] <= '9') ++i;
            }
        }
        if (i != len || hh > 23 || mi > 59 || ss > 59) return false;
    }
    msecs = daysFromCivil(y, unsigned(m), unsigned(d)) * kMsPerDay + ((hh * 60 + mi) * 60 + ss) * 1000LL + ms;
    return true;
}

bool ParseDateTime(const QString& s, qint64& msecs)
{
    const QByteArray b = s.toLatin1();
    return ParseDateTime(b.constData(), b.size(), msecs);
}

int CanonicalDateTime(qint64 msecs, char* buf)
{
    return canonicalDateTime(msecs, buf);
}

QString CanonicalDateTime(qint64 msecs)
{
    char buf[kCanonicalRoom];
    return QString::fromLatin1(buf, canonicalDateTime(msecs, buf));
}

double MsecsToDays(qint64 msecs)
{
    const qint64 day = floorDiv(msecs, kMsPerDay);
    const qint64 tod = msecs - day * kMsPerDay;
    return double(day - kDays1899) + double(tod) / double(kMsPerDay);
}

// floor keeps the fraction non-negative, so -0.25 is 18:00 on the day before day 0; the fraction
// rounds to the nearest millisecond.
qint64 DaysToMsecs(double days)
{
    const double whole = std::floor(days);
    const qint64 tod = std::llround((days - whole) * double(kMsPerDay));
    return (qint64(whole) + kDays1899) * kMsPerDay + tod;
}

} // namespace sqlitedb
