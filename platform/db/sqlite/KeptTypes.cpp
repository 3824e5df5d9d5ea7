// dpx_keeptype(value, hint): ROUND of a column keeps the column's type in T-SQL, and fails as
// T-SQL's does where the rounded value is past it (tsql/ShownTypes.h, WithRoundTypes): the
// declared type of the one column the hint names (tsql/Arithmetic.h, ColumnHint) holds the
// value, or the value is T-SQL's overflow: an int, smallint or tinyint column's ROUND is an int,
// a numeric(p,s) column's has p - s whole digits, a money column's money's. A column of no
// such type, or whose type is not known, gives the value as it is.
// dpx_astype(columns, text, hint): a text among columns in a CASE or COALESCE takes their type.
#include "SqliteFunctions.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/ShownTypes.h"
#include <sqlite3.h>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>

namespace {

// A numeric(p,s) or decimal(p,s) type's precision (1) and scale (2), either left out.
QRegularExpressionMatch decimalType(const QString& type)
{
    static const QRegularExpression decimal(QStringLiteral("^(?:numeric|decimal)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    return decimal.match(type);
}

// The whole digits a column's type holds, and whether it is an int; 0: no limit known.
struct KeptLimit {
    int wholeDigits = 0;
    bool isInt = false;
};

KeptLimit limitOf(const QByteArray& declared)
{
    const QString type = QString::fromUtf8(declared).trimmed().toLower();
    if (type == u"int" || type == u"integer" || type == u"smallint" || type == u"tinyint") return {10, true};
    if (type == u"money") return {15, false};
    if (type == u"smallmoney") return {6, false};
    const QRegularExpressionMatch m = decimalType(type);
    if (!m.hasMatch()) return {};
    const int precision = m.captured(1).isEmpty() ? 18 : m.captured(1).toInt();
    return {precision - m.captured(2).toInt(), false};
}

// The limit of the one column ref of the hint, in the tables of the hint that have it.
KeptLimit hintLimit(sqlite3* db, const QString& hint)
{
    const QStringList refs = hint.section(u'|', 1).split(u',', Qt::SkipEmptyParts);
    if (refs.size() != 1) return {};
    const QString qualifier = refs[0].contains(u'.') ? refs[0].section(u'.', 0, 0) : QString();
    const QString column = refs[0].section(u'.', -1);
    for (const QString& entry : hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u' ', 0, 0), alias = entry.section(u' ', 1);
        const QString table = name.section(u'.', -1);
        if (!qualifier.isEmpty() && qualifier.compare(alias.isEmpty() ? table : alias, Qt::CaseInsensitive) != 0) continue;
        QByteArray type;
        if (sqlitedb::ColumnDeclaredType(db, name.contains(u'.') ? name.section(u'.', 0, 0) : QString(), table, column, type))
            return limitOf(type);
    }
    return {};
}

// The whole digits of a number value (an integer, a real, or the text of an exact decimal).
int wholeDigits(sqlite3_value* v)
{
    char buf[64];
    QByteArray text;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: text = QByteArray::number(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: {
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v), std::chars_format::fixed);
        text = r.ec == std::errc() ? QByteArray(buf, int(r.ptr - buf)) : QByteArray();
        break;
    }
    case SQLITE_TEXT: text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed(); break;
    default: return 0;
    }
    int k = 0;
    while (k < text.size() && (text[k] == '-' || text[k] == '+' || text[k] == '0')) ++k;
    int digits = 0;
    while (k + digits < text.size() && text[k + digits] >= '0' && text[k + digits] <= '9') ++digits;
    return digits;
}

// The limit of a value of columns whose typing (tsql::TypingType) the third argument gives.
KeptLimit typingLimit(sqlite3* db, const QString& hint, const QString& typing)
{
    const QString tables = hint.section(u'|', 0, 0);
    int precision = 0, scale = 0;
    bool integer = false;
    const bool known = tsql::TypingType(typing, [&](const QString& ref) {
        const QVector<QByteArray> types = sqlitedb::HintColumnTypes(db, tables + u'|' + ref);
        if (types.isEmpty() || std::any_of(types.begin(), types.end(), [&](const QByteArray& t) { return t != types[0]; })) return QString();
        return QString::fromUtf8(types[0]);
    }, precision, scale, integer);
    if (!known) return {};
    if (integer) return precision == 10 ? KeptLimit{10, true} : KeptLimit{};
    return {precision - scale, false};
}

// dpx_keeptype(value, hint[, typing]): ROUND of the hint's column, or of the value of columns the
// typing gives.
void fnKeepType(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    struct Known {
        KeptLimit limit;
    };
    auto* known = static_cast<Known*>(sqlite3_get_auxdata(ctx, 1));
    if (!known) {
        known = new Known;
        const QString hint = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
        known->limit = argc > 2 ? typingLimit(sqlite3_context_db_handle(ctx), hint,
                                               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])),
                                                                 sqlite3_value_bytes(argv[2])))
                                : hintLimit(sqlite3_context_db_handle(ctx), hint);
        sqlite3_set_auxdata(ctx, 1, known, [](void* p) { delete static_cast<Known*>(p); });   // kept for the statement's next rows
        known = static_cast<Known*>(sqlite3_get_auxdata(ctx, 1));
        if (!known) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    const KeptLimit limit = known->limit;
    bool past = false;
    if (limit.isInt && sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const double d = sqlite3_value_double(argv[0]);
        past = d < -2147483648.0 || d > 2147483647.0;
    } else if (limit.wholeDigits > 0) {
        past = wholeDigits(argv[0]) > limit.wholeDigits;
    }
    if (past) {
        const QByteArray message = (limit.isInt ? tsql::IntOverflowError() : tsql::OverflowError()).toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// The type T-SQL gives values of the declared types types together: the one of highest
// precedence (a date, a float, a decimal holding the whole digits and decimals of every number
// type among them, an integer type; a text type last), as CAST names it; "text" where they are
// texts; empty where a type is not known.
QString typeOfAll(const QVector<QByteArray>& types)
{
    static const char* const kInts[] = {"tinyint", "smallint", "int", "bigint"};
    static const int kIntDigits[] = {3, 5, 10, 19};
    bool date = false, real = false, decimals = false;
    int whole = 0, scale = 0, integer = -1;
    for (const QByteArray& declared : types) {
        const QString type = QString::fromUtf8(declared).trimmed().toLower();
        const QString base = type.section(u'(', 0, 0).trimmed();
        if (type.isEmpty()) return QString();
        if (base == u"datetime" || base == u"smalldatetime" || base == u"date") {
            date = true;
        } else if (base == u"float" || base == u"real" || base == u"double") {
            real = true;
        } else if (base == u"money" || base == u"smallmoney") {
            decimals = true;
            whole = std::max(whole, base == u"money" ? 15 : 6);
            scale = std::max(scale, 4);
        } else if (const QRegularExpressionMatch m = decimalType(type); m.hasMatch()) {
            const int p = m.captured(1).isEmpty() ? 18 : m.captured(1).toInt(), s = m.captured(2).toInt();
            decimals = true;
            whole = std::max(whole, p - s);
            scale = std::max(scale, s);
        } else {
            const int k = base == u"integer" ? 2 : base == u"bit" ? 0 : int(std::find(std::begin(kInts), std::end(kInts), base) - std::begin(kInts));
            if (k < 4) {
                integer = std::max(integer, k);
                whole = std::max(whole, kIntDigits[k]);
            }
        }
    }
    if (date) return QStringLiteral("datetime");
    if (real) return QStringLiteral("float");
    if (decimals) return QStringLiteral("decimal(%1,%2)").arg(std::min(38, whole + scale)).arg(scale);
    if (integer >= 0) return QLatin1String(kInts[integer]);
    return QStringLiteral("text");
}

// dpx_astype(columns, text, hint): text, a value of a CASE or COALESCE whose other values are the
// columns the hint names, converted to the type T-SQL gives them together where it is the value
// taken (tsql/ShownTypes.h): a text that is no number (no date) is T-SQL's conversion error, a
// blank text 0 or 1900-01-01. The first argument is the server's; where a column's type is not
// known the text is refused rather than given as it is.
void fnAsType(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    auto* type = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
    if (!type) {
        const QString hint = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])), sqlite3_value_bytes(argv[2]));
        type = new QString(typeOfAll(sqlitedb::HintColumnTypes(sqlite3_context_db_handle(ctx), hint)));
        if (type->isEmpty()) *type = u'?' + hint.section(u'|', 1).replace(u',', QStringLiteral(", "));
        sqlite3_set_auxdata(ctx, 2, type, [](void* p) { delete static_cast<QString*>(p); });   // kept for the statement's next rows
        type = static_cast<QString*>(sqlite3_get_auxdata(ctx, 2));
        if (!type) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    sqlite3_value* text = argv[1];
    if (*type == u"text" || sqlite3_value_type(text) == SQLITE_NULL) {
        sqlite3_result_value(ctx, text);
        return;
    }
    if (type->startsWith(u'?')) {
        const QByteArray message =
            tsql::RefusalText(QStringLiteral("与文字一起的类型不明的列 %1（T-SQL 把文字转换为列的类型）").arg(type->mid(1))).toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return;
    }
    if (QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(text)), sqlite3_value_bytes(text)).trimmed().isEmpty()) {
        // a blank text is 0 to T-SQL's number types but the decimals, 1900-01-01 to its dates
        if (*type == u"datetime") {
            sqlite3_result_text(ctx, "1900-01-01", -1, SQLITE_STATIC);
            return;
        }
        if (!type->startsWith(QLatin1String("decimal"))) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    sqlitedb::ResultConverted(ctx, text, *type);
}

} // namespace

namespace sqlitedb {

void RegisterKeptTypes(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_keeptype", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnKeepType, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_keeptype", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnKeepType, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_astype", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnAsType, nullptr, nullptr);
}

} // namespace sqlitedb
