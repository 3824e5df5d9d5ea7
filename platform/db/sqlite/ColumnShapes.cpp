/*
 * Refuses, before a statement runs, queries whose columns T-SQL would reject. RefuseByColumns runs
 * four checks and throws EOleException with the text of the first that finds something. The checks
 * learn a table's columns and primary key from StarColumns, which prepares a select without
 * running it and reads each result column's name and source table. FloatModuloColumn finds dpx_mod
 * calls whose third value is a hint string, and follows that hint, through views' columns, to a
 * float or real column.
 */
#include "ColumnShapes.h"
#include "BareColumns.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/FloatModulo.h"
#include "platform/db/tsql/KeyGroupings.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>
#include <sqlite3.h>

namespace sqlitedb {

// Only the first finding is raised, so an alias naming no column is reported as an unknown column
// before any grouping check.
void RefuseByColumns(sqlite3* db, const QString& sql)
{
    // a table's columns by their names
    const auto columnsOf = [db](const tsql::NamedTable& nt) {
        // Inner quotes are doubled so that a name with a quote or a blank prepares as one
        // identifier.
        const auto quote = [](QString n) { return u'"' + n.replace(u'"', QLatin1String("\"\"")) + u'"'; };
        std::optional<QStringList> columns =
            StarColumns(db, u"*", (nt.schema.isEmpty() ? QString() : quote(nt.schema) + u'.') + quote(nt.table));
        // StarColumns gives "table.column"; only the part after the last dot is kept.
        if (columns)
            for (QString& c : *columns) c = c.section(u'.', -1);
        return columns;
    };
    if (const QString name = tsql::GroupedAliasNoColumn(sql, columnsOf); !name.isEmpty())
        throw EOleException(tsql::UnknownColumnError(name));
    // a table's primary key: the columns the schema says are in it
    const auto keyOf = [db, &columnsOf](const tsql::NamedTable& nt) -> std::optional<QStringList> {
        const std::optional<QStringList> columns = columnsOf(nt);
        if (!columns) return std::nullopt;
        // An empty schema passes nullptr, so SQLite searches every attached database for the
        // table.
        const QByteArray schema = nt.schema.toUtf8(), table = nt.table.toUtf8();
        QStringList key;
        for (const QString& c : *columns) {
            int inKey = 0;
            // A column counts where SQLite's metadata marks it as part of the declared primary
            // key; a table with no declared key gives an empty list, not none.
            if (sqlite3_table_column_metadata(db, schema.isEmpty() ? nullptr : schema.constData(), table.constData(), c.toUtf8().constData(),
                                              nullptr, nullptr, nullptr, &inKey, nullptr) == SQLITE_OK && inKey)
                key << c;
        }
        return key;
    };
    if (const QString column = tsql::KeyDependentColumn(sql, columnsOf, keyOf); !column.isEmpty())
        throw EOleException(tsql::GroupByError(column));
    const auto listed = [db](QStringView star, QStringView from) { return StarColumns(db, star, from); };
    if (const QString bare = BareColumnBesideAggregate(sql, listed); !bare.isEmpty()) throw EOleException(tsql::GroupByError(bare));
    if (const QString type = FloatModuloColumn(db, sql); !type.isEmpty()) throw EOleException(tsql::FloatModuloError(type));
}

namespace {

// The T-SQL type ("float", "real") of the first float or real column a hint names (tsql/Arithmetic.h),
// or that a view's column it names computes its value of; empty where none is.
QString floatInHint(sqlite3* db, const QString& hint, int depth)
{
    // The first matching type wins: "real…" gives "real", "float…" or "double…" gives "float".
    for (const QByteArray& type : HintColumnTypes(db, hint)) {
        if (type.startsWith("real")) return QStringLiteral("real");
        if (type.startsWith("float") || type.startsWith("double")) return QStringLiteral("float");
    }
    // Views of views are followed at most eight deep, so a view that leads back to itself still
    // ends.
    if (depth >= 8) return QString();
    // The hint is "tables|columns": e.g. "s.t x|x.v" is table t of schema s with alias x, and
    // column v named through x.
    const QStringList tables = hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts);
    for (const QString& ref : hint.section(u'|', 1).split(u',', Qt::SkipEmptyParts)) {
        const QString qualifier = ref.contains(u'.') ? ref.section(u'.', 0, 0) : QString();
        for (const QString& entry : tables) {
            const QString name = entry.section(u' ', 0, 0), alias = entry.section(u' ', 1);
            const QString table = name.section(u'.', -1), schema = name.contains(u'.') ? name.section(u'.', 0, 0) : QString();
            // An unqualified column is looked up in every table; a qualified one only in the table
            // whose alias (or name, where it has none) matches.
            if (!qualifier.isEmpty() && qualifier.compare(alias.isEmpty() ? table : alias, Qt::CaseInsensitive) != 0) continue;
            const QString view = ViewColumnHint(db, schema, table, ref.section(u'.', -1));
            if (view.isEmpty()) continue;
            if (const QString type = floatInHint(db, view, depth + 1); !type.isEmpty()) return type;
        }
    }
    return QString();
}

} // namespace

QString FloatModuloColumn(sqlite3* db, const QString& sql)
{
    static const QRegularExpression mod(QStringLiteral("\\bdpx_mod\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    if (!mod.match(sql).hasMatch()) return QString();
    QVector<tsql::Token> t;
    // A text the tokenizer refuses is left to the engine: no type.
    try {
        t = tsql::Tokenize(sql);
    } catch (...) {
        return QString();
    }
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].isWord("dpx_mod") || !t[i + 1].isOp("(")) continue;
        // its third value, at its own depth: the hint
        int commas = 0, depth = 0, k = i + 1;
        for (; k < t.size(); ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")") && --depth == 0) break;
            else if (depth == 1 && t[k].isOp(",")) ++commas;
        }
        if (commas != 2 || k >= t.size() || t[k - 1].kind != tsql::TokKind::String || !t[k - 2].isOp(",")) continue;
        if (const QString type = floatInHint(db, t[k - 1].text, 0); !type.isEmpty()) return type;
    }
    return QString();
}

std::optional<QStringList> StarColumns(sqlite3* db, QStringView star, QStringView from)
{
    // Prepared but never stepped, so no row is read; a statement that does not prepare (an unknown
    // table or column) gives none.
    const QByteArray sql = (QStringLiteral("select ") + star.toString() + QStringLiteral(" from ") + from.toString()).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    QStringList out;
    for (int c = 0; c < sqlite3_column_count(st); ++c) {
        // Null where the column is an expression rather than a table's column; then only its name
        // is listed.
        const char* table = sqlite3_column_table_name(st, c);
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
        out << (table ? QString::fromUtf8(table) + u'.' + name : name);
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace sqlitedb
