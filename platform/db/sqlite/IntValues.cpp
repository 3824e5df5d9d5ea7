// T-SQL's int values on the embedded engine, whose integer columns take whatever they are given:
//  - dpx_int(x): the value an integer column (int, smallint, tinyint, bigint) keeps of x, as
//    T-SQL converts it to the column's type: a decimal cut toward zero (12.7 is 12), a text that
//    is a whole number that number (' 12 ' is 12, a blank text 0), any other text T-SQL's
//    conversion error. Every write of such a column asks (the columns' triggers,
//    tsql/CreateStatements.cpp); the column's range is its own check's;
//    A text written as a value is converted by the column's type before its trigger sees it (a
//    text of a number with decimals arrives as that number): a written text, a bound value and
//    a computed value go through dpx_int where they are written (WithIntWrites: of INSERT ...
//    VALUES, INSERT ... SELECT and UPDATE ... SET; the columns of a "*" of a join or subquery
//    one by one), so that it sees the text;
//  - dpx_bit(x): the value a bit column keeps of x (1 for any number but 0), around every value
//    but NULL written into a bit column, which has no conversion of its own;
//  - dpx_sumint(sum, hint): T-SQL's SUM of int values is an int (tsql/IntSums.h). The engine sums
//    integers in 64 bits; a sum past int's range fails as T-SQL's overflow where every column the
//    summed value reads (the hint, tsql/Arithmetic.h) is an int, smallint or tinyint column, and
//    a sum of any other values (a bigint or decimal column, a decimal literal or CAST) is as it is.
#include "SqliteFunctions.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/WrittenValues.h"
#include <sqlite3.h>
#include <QStringList>
#include <cmath>

namespace {

void failWith(sqlite3_context* ctx, const QString& message)
{
    const QByteArray b = message.toUtf8();
    sqlite3_result_error(ctx, b.constData(), int(b.size()));
}

bool intDeclared(const QByteArray& declared)
{
    const QByteArray type = declared.trimmed().toLower();
    return type == "int" || type == "integer" || type == "smallint" || type == "tinyint";
}

// Whether every column ref of the hint is of an int type in each table of the hint that has it
// (the one its qualifier names, or every table of the statement); no ref: a sum of int literals.
// A column a view computes is an int where its expression reads columns and they are all ints
// (`sum(n) as total`: T-SQL's SUM of ints is an int).
bool sumsInts(sqlite3* db, const QString& hint, int depth = 0)
{
    const QStringList tables = hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts);
    for (const QString& ref : hint.section(u'|', 1).split(u',', Qt::SkipEmptyParts)) {
        const QString qualifier = ref.contains(u'.') ? ref.section(u'.', 0, 0) : QString();
        const QString column = ref.section(u'.', -1);
        int found = 0;
        for (const QString& entry : tables) {
            const QString name = entry.section(u' ', 0, 0), alias = entry.section(u' ', 1);
            const QString table = name.section(u'.', -1);
            if (!qualifier.isEmpty() && qualifier.compare(alias.isEmpty() ? table : alias, Qt::CaseInsensitive) != 0) continue;
            QByteArray type;
            const QString schema = name.contains(u'.') ? name.section(u'.', 0, 0) : QString();
            if (!sqlitedb::ColumnDeclaredType(db, schema, table, column, type)) continue;
            if (type.isEmpty() && depth < 8) {
                const QString shown = sqlitedb::ViewColumnHint(db, schema, table, column);
                if (shown.section(u'|', 1).isEmpty() || !sumsInts(db, shown, depth + 1)) return false;
            } else if (!intDeclared(type)) {
                return false;
            }
            ++found;
        }
        if (found == 0) return false;   // "#", "$", or a column of no table the hint names
    }
    return true;
}

void fnSumInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
        if (n < INT32_MIN || n > INT32_MAX) {
            // what the hint names is looked up once for the statement
            const void* const kInts = reinterpret_cast<void*>(2), * const kOthers = reinterpret_cast<void*>(1);
            const void* known = sqlite3_get_auxdata(ctx, 1);
            if (!known) {
                const QString hint = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1]));
                known = sumsInts(sqlite3_context_db_handle(ctx), hint) ? kInts : kOthers;
                sqlite3_set_auxdata(ctx, 1, const_cast<void*>(known), nullptr);
            }
            if (known == kInts) {
                failWith(ctx, tsql::IntOverflowError());
                return;
            }
        }
    }
    sqlite3_result_value(ctx, argv[0]);
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_FLOAT: {
        const double d = std::trunc(sqlite3_value_double(argv[0]));
        // past 64 bits: the column's range check speaks for it
        if (std::fabs(d) < 9.2e18) sqlite3_result_int64(ctx, sqlite3_int64(d));
        else sqlite3_result_double(ctx, d);
        return;
    }
    case SQLITE_TEXT: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
        const QString digits = text.trimmed();
        if (digits.isEmpty()) {
            sqlite3_result_int64(ctx, 0);
            return;
        }
        bool ok = false;
        const qlonglong n = digits.toLongLong(&ok);
        if (ok) sqlite3_result_int64(ctx, n);
        else failWith(ctx, tsql::ConversionError(text));
        return;
    }
    default:   // NULL, an integer, a blob
        sqlite3_result_value(ctx, argv[0]);
    }
}

// dpx_bit(x): the value a bit column keeps of x, as T-SQL converts it: 1 for any number but 0,
// a text read as a number first (a blank one 0, TRUE and FALSE their values, one that is no
// number T-SQL's conversion error).
void fnBit(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: sqlite3_result_int(ctx, sqlite3_value_int64(argv[0]) != 0); return;
    case SQLITE_FLOAT: sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0); return;
    default: break;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    const QString t = text.trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { sqlite3_result_int(ctx, 0); return; }
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { sqlite3_result_int(ctx, 1); return; }
    bool ok = false;
    const double d = t.toDouble(&ok);
    // a blob is an exact number of many digits; a text must be a number of T-SQL's spelling
    if (!ok || (sqlite3_value_type(argv[0]) == SQLITE_TEXT && t.contains(u'e', Qt::CaseInsensitive))) {
        failWith(ctx, tsql::ConversionError(text));
        return;
    }
    sqlite3_result_int(ctx, d != 0);
}

// The columns of table in their order, in lower case (an INSERT without its column list writes them).
QStringList tableColumns(sqlite3* db, const QString& table)
{
    QStringList columns;
    const QByteArray sql = (QStringLiteral("select lower(name) from pragma_table_info(?)")).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK && st) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return columns;
}

} // namespace

namespace sqlitedb {

namespace {

tsql::WriteTarget intTargets(sqlite3* db)
{
    return [db](const QString& table, const QString& column) {
        QByteArray type;
        if (!ColumnDeclaredType(db, QString(), table, column, type)) return '\0';
        const QByteArray t = type.trimmed().toLower();
        return intDeclared(t) || t == "bigint" ? 'i' : t == "bit" ? 'b' : '\0';
    };
}

std::vector<tsql::WrittenValue> intWrites(sqlite3* db, const QString& sql)
{
    return tsql::WrittenValues(sql, intTargets(db), [db](const QString& table) { return tableColumns(db, table); });
}

// An INSERT ... SELECT of a "*" whose columns only the running statement knows (a join's, a
// subquery's): its SELECT read as a common table expression whose columns, named in their order,
// go through dpx_int or dpx_bit one by one as the values a list names, before the column's type
// turns a text of a number into that number ('12.5' into an int column is T-SQL's conversion
// error, not 12). The names of the expression's columns keep the refusal of a SELECT of another
// number of columns than are written. The statement itself where it is no such INSERT.
QString withStarConverted(sqlite3* db, const QString& sql)
{
    const tsql::StarSelect star = tsql::StarSelectWritten(sql, intTargets(db), [db](const QString& table) { return tableColumns(db, table); });
    if (star.targets.isEmpty()) return sql;
    QStringList names, values;
    for (qsizetype k = 0; k < star.targets.size(); ++k) {
        const QString c = QStringLiteral("dpx_c%1").arg(k + 1);
        names << c;
        switch (star.targets[k]) {
        case 'i': values << QStringLiteral("dpx_int(%1)").arg(c); break;
        case 'b': values << QStringLiteral("dpx_bit(%1)").arg(c); break;
        default: values << c; break;
        }
    }
    return sql.left(star.from) + QStringLiteral("with dpx_w(") + names.join(QStringLiteral(", ")) + QStringLiteral(") as (")
           + sql.mid(star.from, star.to - star.from) + QStringLiteral(") select ") + values.join(QStringLiteral(", "))
           + QStringLiteral(" from dpx_w") + sql.mid(star.to);
}

} // namespace

QString WithIntWrites(sqlite3* db, const QString& sql)
{
    if (!tsql::BeginsWithWrite(sql)) return sql;
    QString out = tsql::WithStarsListed(sql, [db](const QString& table) { return tableColumns(db, table); });
    const std::vector<tsql::WrittenValue> values = intWrites(db, out);
    if (values.empty()) return withStarConverted(db, out);
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        using F = tsql::WrittenValue;
        if (it->target == 'b') {
            // a bit column has no conversion of its own: every value but NULL goes through dpx_bit
            if (it->form == F::Null) continue;
            out.insert(it->to, u')');
            out.insert(it->from, QLatin1String("dpx_bit("));
            continue;
        }
        if (it->form != F::Text && it->form != F::Mark && it->form != F::Expression) continue;
        out.insert(it->to, u')');
        out.insert(it->from, QLatin1String("dpx_int("));
    }
    return out;
}

void RegisterIntValues(sqlite3* db)
{
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "dpx_int", 1, f, nullptr, fnInt, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_bit", 1, f, nullptr, fnBit, nullptr, nullptr);
    sqlite3_create_function(db, "dpx_sumint", 2, f, nullptr, fnSumInt, nullptr, nullptr);
}

} // namespace sqlitedb
