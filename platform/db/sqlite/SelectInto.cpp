// SELECT … INTO t on the embedded engine: t made with the types of the query's columns (a
// column's its declared type, an integer or decimal computed of columns the type T-SQL gives it
// by theirs, another computed value's the type its values and shown decimals give),
// as a table the program's CREATE TABLE makes, and the query's rows written into it, in one
// unit with the table; refused where the database has a table or view of the name.
#include "SqliteEngine.h"
#include "BareColumns.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/ShownScales.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Exceptions.h"
#include <sqlite3.h>
#include <algorithm>

namespace sqlitedb {

namespace {

// The T-SQL type of a computed column of a query's result, as its values and shown decimals
// give it.
QString computedType(const DbColumn& c)
{
    if (c.scale >= 0) return QStringLiteral("numeric(38,%1)").arg(c.scale);
    switch (c.type) {
    case DbColumnType::Integer: return QStringLiteral("int");
    case DbColumnType::LargeInt: return QStringLiteral("bigint");
    case DbColumnType::SmallInt: return QStringLiteral("smallint");
    case DbColumnType::Boolean: return QStringLiteral("bit");
    case DbColumnType::Bcd: return QStringLiteral("numeric(38,4)");
    case DbColumnType::DateTime: return QStringLiteral("datetime");
    case DbColumnType::Float: return QStringLiteral("float");
    case DbColumnType::FixedChar: return QStringLiteral("char(%1)").arg(std::max(c.size, 1));
    case DbColumnType::String: break;
    }
    return QStringLiteral("varchar(8000)");
}

} // namespace

void SqliteEngine::selectInto(const tsql::Statement& s, DbResult& result)
{
    const QString& query = s.sql.first();
    if (queryExists(QStringLiteral("select 1 from main.sqlite_master where type in ('table', 'view') and name = ? collate nocase"),
                    {Variant(s.into)}))
        throw EOleException(tsql::NameTakenError(s.into));
    // The columns' names and declared types; a computed column's type by its form where the
    // statement shows it, else by the first row.
    QStringList names, types;
    bool computed = false;
    {
        prepared(query);   // refused as the query itself would be
        const QByteArray utf8 = WithWholeGroup(query).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) fail();
        for (int i = 0; st && i < sqlite3_column_count(st); ++i) {
            names << QString::fromUtf8(sqlite3_column_name(st, i));
            const char* decl = sqlite3_column_decltype(st, i);
            // a computed column: the type its form shows, else read from the first row below
            const QString shown = !decl && i < s.intoTypes.size() ? s.intoTypes[i] : QString();
            types << (decl ? QString::fromUtf8(decl) : shown);
            computed = computed || types.last().isEmpty();
        }
        sqlite3_finalize(st);
    }
    if (computed) {
        // an integer or decimal computed of columns: the type T-SQL gives it by theirs
        const QVector<tsql::ShownScale> scales = tsql::ShownScales(query);
        for (int i = 0; i < types.size() && i < scales.size(); ++i)
            if (types[i].isEmpty() && scales[i].scale == -2) types[i] = TypedType(m_db, scales[i].hint, scales[i].typing);
        computed = std::any_of(types.begin(), types.end(), [](const QString& type) { return type.isEmpty(); });
    }
    if (computed) {
        DbResult first;
        runSql(query, first, 1);
        for (int i = 0; i < types.size(); ++i)
            if (types[i].isEmpty()) types[i] = i < first.columns.size() ? computedType(first.columns[i]) : QStringLiteral("int");
    }
    QStringList columns, quoted;
    for (int i = 0; i < names.size(); ++i) {
        columns << tsql::QuoteAlways(names[i]) + u' ' + types[i] + QStringLiteral(" null");
        quoted << tsql::QuoteAlways(names[i]);
    }
    const QString create = QStringLiteral("create table %1 (%2)").arg(tsql::QuoteAlways(s.into), columns.join(QStringLiteral(", ")));
    tsql::Statement unit;
    for (const tsql::Statement& made : tsql::TranslateBatch(create, isMaster(m_current))) unit.sql += made.sql;
    unit.sql << QStringLiteral("insert into %1 (%2) ").arg(tsql::QuoteAlways(s.into), quoted.join(QStringLiteral(", "))) + query;
    runSqlStatement(unit, result, 0);
}

} // namespace sqlitedb
