// dpx_keeptype(value, hint): ROUND of a column keeps the column's type in T-SQL, and fails as
// T-SQL's does where the rounded value is past it (tsql/ShownTypes.h, WithRoundTypes): the
// declared type of the one column the hint names (tsql/Arithmetic.h, ColumnHint) holds the
// value, or the value is T-SQL's overflow: an int, smallint or tinyint column's ROUND is an int,
// a numeric(p,s) column's has p - s whole digits, a money column's money's. A column of no
// such type, or whose type is not known, gives the value as it is.
#include "SqliteFunctions.h"
#include "platform/db/tsql/Meanings.h"
#include <sqlite3.h>
#include <QRegularExpression>
#include <QStringList>
#include <charconv>

namespace {

// The whole digits a column's type holds, and whether it is an int; 0: no limit known.
struct KeptLimit {
    int wholeDigits = 0;
    bool isInt = false;
};

KeptLimit limitOf(const QByteArray& declared)
{
    const QString type = QString::fromUtf8(declared).trimmed().toLower();
    static const QRegularExpression decimal(QStringLiteral("^(?:numeric|decimal)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?$"));
    if (type == u"int" || type == u"integer" || type == u"smallint" || type == u"tinyint") return {10, true};
    if (type == u"money") return {15, false};
    if (type == u"smallmoney") return {6, false};
    const QRegularExpressionMatch m = decimal.match(type);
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

void fnKeepType(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    struct Known {
        KeptLimit limit;
    };
    auto* known = static_cast<Known*>(sqlite3_get_auxdata(ctx, 1));
    if (!known) {
        known = new Known;
        const QString hint = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
        known->limit = hintLimit(sqlite3_context_db_handle(ctx), hint);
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

} // namespace

namespace sqlitedb {

void RegisterKeptTypes(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_keeptype", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnKeepType, nullptr, nullptr);
}

} // namespace sqlitedb
