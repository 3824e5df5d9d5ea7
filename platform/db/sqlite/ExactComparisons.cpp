// dpx_cmp(a, b): -1, 0 or 1 as the number a is below, equal to or above the number b, exactly,
// as T-SQL compares a decimal of many digits (tsql/ExactComparisons.h); NULL where either is
// NULL. An integer is itself, a real the decimal of its shortest text (the value a numeric column
// holds), an exact decimal (dpx_dec, a blob of its digits) and a text of a number their digits;
// a text that is no number is T-SQL's conversion error.
#include "SqliteFunctions.h"
#include "platform/db/tsql/Meanings.h"
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// A number as its sign, whole digits without leading zeros and decimals without trailing ones.
struct ExactDigits {
    bool negative = false;
    QByteArray whole;
    QByteArray decimals;
};

// The digits of a decimal text ("-12.50", " 3 ", "+.5"); false for any other text.
bool exactDigitsOf(QByteArray text, ExactDigits& d)
{
    text = text.trimmed();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    const qsizetype point = text.indexOf('.', i);
    const QByteArray whole = text.mid(i, point < 0 ? -1 : point - i), decimals = point < 0 ? QByteArray() : text.mid(point + 1);
    if (whole.isEmpty() && decimals.isEmpty()) return false;
    for (const QByteArray* part : {&whole, &decimals})
        for (const char c : *part)
            if (c < '0' || c > '9') return false;
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == '0') ++lead;
    qsizetype end = decimals.size();
    while (end > 0 && decimals[end - 1] == '0') --end;
    d.whole = whole.mid(lead);
    d.decimals = decimals.left(end);
    if (d.whole.isEmpty() && d.decimals.isEmpty()) d.negative = false;   // -0 is 0
    return true;
}

// The digits of a value of the engine; false for a text that is no number.
bool exactValueDigits(sqlite3_value* v, ExactDigits& d)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return exactDigitsOf(QByteArray::number(sqlite3_value_int64(v)), d);
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        char buf[400];
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        return std::isfinite(x) && r.ec == std::errc() && exactDigitsOf(QByteArray(buf, int(r.ptr - buf)), d);
    }
    case SQLITE_BLOB:   // an exact decimal (read as a text, it would stay one for the next row)
        return exactDigitsOf(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)), d);
    default: return exactDigitsOf(QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)), d);
    }
}

// -1, 0 or 1 as a's magnitude is below, equal to or above b's.
int compareExactMagnitudes(const ExactDigits& a, const ExactDigits& b)
{
    if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
    if (const int w = a.whole.compare(b.whole); w != 0) return w < 0 ? -1 : 1;
    // the decimals as digits after the point: "5" above "49", "5" below "51"
    const int c = a.decimals.compare(b.decimals);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void fnExactCmp(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    ExactDigits a, b;
    for (int k = 0; k < 2; ++k) {
        if (exactValueDigits(argv[k], k == 0 ? a : b)) continue;
        const QByteArray text = tsql::ConversionError(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[k])),
                                                                        sqlite3_value_bytes(argv[k])))
                                    .toUtf8();
        sqlite3_result_error(ctx, text.constData(), int(text.size()));
        return;
    }
    int c = 0;
    if (a.negative != b.negative) c = a.negative ? -1 : 1;
    else c = a.negative ? -compareExactMagnitudes(a, b) : compareExactMagnitudes(a, b);
    sqlite3_result_int(ctx, c);
}

} // namespace

void RegisterExactComparisons(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_cmp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnExactCmp, nullptr, nullptr);
}

} // namespace sqlitedb
