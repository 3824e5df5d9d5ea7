// dpx_cast(x, hint, source, type): CAST(x AS type) to char, varchar, nchar or nvarchar, a number
// written as T-SQL writes its type (tsql/TextCasts.h): source names the type where the statement
// shows it, "column" the declared type of the one column the hint names, "int?" an int where
// the hint's columns are all of integer types, "datetime?" a datetime where one of them is one.
// A text converts as any CAST to a text does. A number whose type is not known is refused with
// its reason: its text would need the decimals of that type.
#include "SqliteFunctions.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/TextCasts.h"
#include <sqlite3.h>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sqlitedb {

namespace {

void failNumberText(sqlite3_context* ctx, const QString& message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

// The digits of a number value as a plain decimal text ("-12.5", "35"): exact for an integer
// and for an exact decimal (a blob of its text), the shortest text of a real.
QByteArray numberDigits(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QByteArray::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v), std::chars_format::fixed);
        return QByteArray(buf, int(r.ptr - buf));
    }
    default: return QByteArray(reinterpret_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)).trimmed();
    }
}

// The decimal text d rounded half away from zero to scale decimals, with all of them.
QByteArray digitsWithScale(QByteArray d, int scale)
{
    const bool negative = d.startsWith('-');
    if (negative || d.startsWith('+')) d.remove(0, 1);
    int point = d.indexOf('.');
    if (point < 0) {
        point = int(d.size());
        d += '.';
    }
    QByteArray digits = d.left(point) + d.mid(point + 1);
    int whole = point;
    const int have = int(digits.size()) - whole;
    if (have < scale) digits += QByteArray(scale - have, '0');
    if (have > scale) {
        const bool up = digits[whole + scale] >= '5';
        digits.truncate(whole + scale);
        for (int k = int(digits.size()) - 1; up && k >= 0; --k) {
            if (digits[k] == '9') {
                digits[k] = '0';
                if (k == 0) {
                    digits.prepend('1');
                    ++whole;
                }
            } else {
                ++digits[k];
                break;
            }
        }
    }
    QByteArray w = digits.left(whole);
    while (w.size() > 1 && w.startsWith('0')) w.remove(0, 1);
    if (w.isEmpty()) w = "0";
    QByteArray out = w;
    if (scale > 0) out += '.' + digits.mid(whole);
    const bool zero = out.count('0') + out.count('.') == out.size();
    return negative && !zero ? '-' + out : out;
}

// A float as T-SQL writes it by default: six significant digits, in scientific notation (an
// exponent of three digits) below 10^-4 and from 10^6 on.
QByteArray tsqlFloatText(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    QByteArray t(buf);
    const int e = t.indexOf('e');
    if (e >= 0) {
        const QByteArray exponent = t.mid(e + 2);
        t = t.left(e + 2) + QByteArray(std::max(0, 3 - int(exponent.size())), '0') + exponent;
    }
    return t;
}

// A datetime as T-SQL writes it by default: "Jan  2 2024 12:00AM".
QByteArray tsqlDateText(qint64 ms)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime t = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(ms);
    const int hour = t.time().hour() % 12 == 0 ? 12 : t.time().hour() % 12;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %2d %d %2d:%02d%s", months[t.date().month() - 1], t.date().day(), t.date().year(), hour,
                  t.time().minute(), t.time().hour() < 12 ? "AM" : "PM");
    return QByteArray(buf);
}

// The declared T-SQL type of source for the value: the one type the hint's columns have.
QString castSourceOf(sqlite3_context* ctx, sqlite3_value* hint, const QString& source)
{
    const bool maybeDatetime = source == tsql::kMaybeDatetime;
    if (source != u"column" && source != u"int?" && !maybeDatetime) return source;
    const QVector<QByteArray> types = HintColumnTypes(sqlite3_context_db_handle(ctx), QString::fromUtf8(
                                                          reinterpret_cast<const char*>(sqlite3_value_text(hint)), sqlite3_value_bytes(hint)));
    if (types.isEmpty()) return QString();
    // a CASE of values one of which is a datetime column: a datetime
    if (maybeDatetime) {
        for (const QByteArray& t : types)
            if (t.startsWith("datetime") || t.startsWith("smalldatetime")) return QStringLiteral("datetime");
        return QString();
    }
    QString all;
    for (const QByteArray& t : types) {
        QString type = QString::fromUtf8(t).remove(u' ').toLower();
        if (type == u"integer" || type == u"tinyint" || type == u"smallint" || type == u"bit") type = QStringLiteral("int");
        if (type == u"real") type = QStringLiteral("float");
        if (type == u"smallmoney") type = QStringLiteral("money");
        if (type.isEmpty() || (!all.isEmpty() && type != all && source == u"column")) return QString();
        if (source == u"int?" && type != u"int" && type != u"bigint") return QString();
        if (all != u"bigint") all = type;
    }
    return all;
}

void fnNumberText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[3])), sqlite3_value_bytes(argv[3]));
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])), sqlite3_value_bytes(argv[2]));
    const bool isText = sqlite3_value_type(v) == SQLITE_TEXT;
    if (!tsql::IsTextCastType(type)) {
        // to a number type: a datetime (its form says so, or its column's type) as its days
        auto* known = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
        if (!known) {
            sqlite3_set_auxdata(ctx, 2, new QString(castSourceOf(ctx, argv[1], source)), [](void* p) { delete static_cast<QString*>(p); });
            known = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
        }
        ResultConverted(ctx, v, type, isText && known && (*known == u"datetime" || *known == u"smalldatetime"));
        return;
    }
    // a datetime by the function that computed it (its subtype), whatever the statement shows
    const bool dated = isText && sqlite3_value_subtype(v) == kDateSubtype;
    if (isText && !dated && source != u"column" && source != u"datetime" && source != tsql::kMaybeDatetime) {
        ResultConverted(ctx, v, type.contains(u'(') ? type : type + QStringLiteral("(30)"));   // CAST's length: 30 where none is named
        return;
    }
    auto* known = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
    QString from = dated ? QStringLiteral("datetime") : known ? *known : castSourceOf(ctx, argv[1], source);
    if (!known && !dated) {
        sqlite3_set_auxdata(ctx, 2, new QString(from), [](void* p) { delete static_cast<QString*>(p); });   // the statement's next rows
    }
    qint64 ms = 0;
    const bool date = from == u"datetime" || from == u"smalldatetime";
    if (isText && !(date && ParseDateTime(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v), ms))) {
        ResultConverted(ctx, v, type.contains(u'(') ? type : type + QStringLiteral("(30)"));
        return;
    }
    static const QRegularExpression decimal(QStringLiteral("^(?:numeric|decimal)(?:\\((\\d+)(?:,(\\d+))?\\))?$"));
    const QRegularExpressionMatch m = decimal.match(from);
    QByteArray text;
    bool star = false;
    if (isText) {
        text = tsqlDateText(ms);
    } else if (from == u"int" || from == u"bigint") {
        if (sqlite3_value_type(v) != SQLITE_INTEGER) from.clear();
        else text = QByteArray::number(sqlite3_value_int64(v));
        star = from == u"int";
    } else if (from == u"money") {
        text = digitsWithScale(numberDigits(v), 2);
    } else if (from == u"float") {
        text = tsqlFloatText(sqlite3_value_double(v));
    } else if (m.hasMatch()) {
        text = digitsWithScale(numberDigits(v), m.hasCaptured(2) ? m.captured(2).toInt() : 0);
    } else {
        from.clear();
    }
    if (from.isEmpty()) {
        failNumberText(ctx, tsql::UnknownNumberTypeRefusal());
        return;
    }
    static const QRegularExpression lengthOf(QStringLiteral("\\((\\d+)\\)"));
    const QRegularExpressionMatch l = lengthOf.match(type);
    const int length = l.hasMatch() ? l.captured(1).toInt() : 30;
    const bool national = type.startsWith(u'n');
    if (isText) {
        text.truncate(length);   // a date's text is cut, as T-SQL cuts it
    } else if (text.size() > length) {
        // T-SQL writes "*" for an int too long for a char or varchar; any other is its error
        if (!star || national) {
            failNumberText(ctx, tsql::OverflowError());
            return;
        }
        text = "*";
    }
    if (type.startsWith(QLatin1String("char")) || type.startsWith(QLatin1String("nchar"))) text += QByteArray(length - int(text.size()), ' ');
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// dpx_vstext(x, text): a text compared with x, a value whose type the statement does not show (a
// CASE, COALESCE, a subquery: tsql WithComparedTexts), as T-SQL converts it to x's type: against
// a text the text; against a number a whole number's text that number, a text of no number the
// conversion error, a blank one or one with decimals refused (an int and a decimal read them
// otherwise, and the value does not say which it is).
void fnComparedText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const int vt = sqlite3_value_type(argv[0]);
    if (vt == SQLITE_NULL || vt == SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[1]);
        return;
    }
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
    const QString text = raw.trimmed();
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(?:[0-9]+[.]?[0-9]*|[.][0-9]+)$"));
    bool ok = false;
    if (whole.match(text).hasMatch()) {
        const qint64 n = text.toLongLong(&ok);
        if (ok) {
            sqlite3_result_int64(ctx, n);
            return;
        }
    }
    if (text.isEmpty() || decimal.match(text).hasMatch()) {
        failNumberText(ctx, tsql::RefusalText(QStringLiteral("比较中的文字“%1”和类型不明的数字（T-SQL 把文字转换为数字的类型）").arg(raw)));
        return;
    }
    failNumberText(ctx, tsql::ConversionError(raw));
}

} // namespace

void RegisterNumberTexts(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_vstext", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnComparedText, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_cast", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_SUBTYPE, nullptr, fnNumberText, nullptr, nullptr);
}

} // namespace sqlitedb
