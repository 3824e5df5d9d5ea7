#include "PgNullOrder.h"
#include "PgDialect.h"
#include "PgEngine.h"
#include "platform/db/tsql/KeyGroupings.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <libpq-fe.h>

namespace pgdb {

namespace {

using tsql::StatementToken;

// Where an ORDER BY's items end (at the depth of the ORDER BY): t[j] ends them. A window's ORDER
// BY ends where its frame begins (ROWS or RANGE, then BETWEEN, UNBOUNDED, CURRENT or an offset).
bool endsOrderBy(const QVector<StatementToken>& t, int j)
{
    const StatementToken& k = t[j];
    if (k.isOp(")") || k.isOp(";") || k.isWord("limit") || k.isWord("offset") || k.isWord("for") || k.isWord("fetch"))
        return true;
    if (!(k.isWord("rows") || k.isWord("range")) || j + 1 >= t.size()) return false;
    const StatementToken& next = t[j + 1];
    return next.isWord("between") || next.isWord("unbounded") || next.isWord("current") || next.kind == tsql::SqlKind::Number
           || next.kind == tsql::SqlKind::Parameter;
}

} // namespace

QString TsqlNullOrder(const QString& pg, const ColumnNotNull& notNull)
{
    if (!pg.contains(QLatin1String("order"), Qt::CaseInsensitive)) return pg;
    const tsql::StatementTables st(pg);
    if (!st.ok()) return pg;
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    // A column of a table after a LEFT JOIN, of either side of a RIGHT or FULL JOIN, or of a
    // UNION's other SELECT may be NULL whatever its declaration says: there only the tables
    // named before the first LEFT JOIN keep theirs.
    const bool declaredOnly = std::none_of(t.begin(), t.end(), [](const StatementToken& k) {
        return k.isWord("right") || k.isWord("full") || k.isWord("union") || k.isWord("except") || k.isWord("intersect");
    });
    const int firstLeft = int(std::find_if(t.begin(), t.end(), [](const StatementToken& k) { return k.isWord("left"); }) - t.begin());
    QVector<const tsql::NamedTable*> tables;
    // Whether the item of tokens from..last (without ASC or DESC) is a NOT NULL column.
    const auto holdsNoNull = [&](int from, int last) {
        int start = 0;
        if (!declaredOnly || last < from || !st.columnEndingAt(last, start, tables) || start != from) return false;
        int found = 0;
        for (const tsql::NamedTable* table : std::as_const(tables)) {
            const int k = table->at > firstLeft ? 0 : notNull(*table, t[last].name);
            if (k == 0) return false;
            found += k > 0;
        }
        return found > 0;
    };
    QVector<std::pair<qsizetype, const char*>> inserts;   // where in pg, what
    for (int i = 0; i + 1 < n; ++i) {
        if (!t[i].isWord("order") || !t[i + 1].isWord("by")) continue;
        int depth = 0, from = i + 2;
        for (int j = from; j <= n; ++j) {
            const bool end = j == n || (depth == 0 && endsOrderBy(t, j));
            if (!end) {
                if (t[j].isOp("(")) ++depth;
                else if (t[j].isOp(")")) --depth;
                if (depth > 0 || !t[j].isOp(",")) continue;
            }
            // The item from..j-1: expression [ASC | DESC] [NULLS FIRST | LAST]
            const int last = j - 1;
            const bool desc = last >= from && t[last].isWord("desc");
            const bool direction = desc || (last >= from && t[last].isWord("asc"));
            const bool placed = last > from && t[last - 1].isWord("nulls");
            if (last >= from && !placed && !holdsNoNull(from, direction ? last - 1 : last))
                inserts.push_back({t[last].token.to, desc ? " nulls last" : " nulls first"});
            if (end) break;
            from = j + 1;
        }
    }
    if (inserts.isEmpty()) return pg;
    std::sort(inserts.begin(), inserts.end());
    QString out = pg;
    for (auto it = inserts.crbegin(); it != inserts.crend(); ++it) out.insert(it->first, QLatin1String(it->second));
    return out;
}

void PgEngine::refuseGrouping(const QString& pg)
{
    auto known = m_groupings.constFind(pg);
    if (known == m_groupings.constEnd()) {
        // Where the server does not answer (a transaction that failed) nothing is known, and
        // nothing kept: the statement fails as the transaction does.
        const bool read = readColumns();
        const auto columnsOf = [this](const tsql::NamedTable& table) -> std::optional<QStringList> {
            if (!readColumns()) return std::nullopt;
            const auto c = m_tableColumns.constFind(table.table.toLower());
            if (c == m_tableColumns.constEnd()) return std::nullopt;
            return *c;
        };
        const auto keyOf = [this](const tsql::NamedTable& table) -> std::optional<QStringList> {
            if (!table.schema.isEmpty() && table.schema.compare(QLatin1String("public"), Qt::CaseInsensitive) != 0) return std::nullopt;
            return m_keyColumns.value(table.table.toLower());
        };
        QString refusal;
        // T-SQL groups by the tables' columns, by no alias of the list (tsql/GroupedAliases.h),
        // and lists no column it does not group by, whatever key it groups by (tsql/KeyGroupings.h)
        if (const QString name = tsql::GroupedAliasNoColumn(pg, columnsOf); !name.isEmpty()) refusal = tsql::UnknownColumnError(name);
        else if (const QString column = tsql::KeyDependentColumn(pg, columnsOf, keyOf); !column.isEmpty()) refusal = tsql::GroupByError(column);
        if (!read) {
            if (!refusal.isEmpty()) throw EOleException(refusal);
            return;
        }
        if (m_groupings.size() >= 512) m_groupings.clear();
        known = m_groupings.insert(pg, refusal);
    }
    if (!known->isEmpty()) throw EOleException(*known);
}

bool PgEngine::readColumns()
{
    if (m_notNull) return true;
    // Every column of the database at once: one exchange for the session, however many tables
    // its statements order or write.
    PGresult* r = ask(m_conn, "select c.relname, a.attname, a.attnotnull, format_type(a.atttypid, -1), "
                              "col_description(a.attrelid, a.attnum), format_type(a.atttypid, a.atttypmod), exists(select 1 from pg_catalog.pg_index i "
                              "where i.indrelid = a.attrelid and i.indisprimary and a.attnum = any(i.indkey)) from pg_catalog.pg_attribute a "
                              "join pg_catalog.pg_class c on c.oid = a.attrelid "
                              "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                              "where n.nspname = 'public' and c.relkind in ('r', 'p', 'v') and a.attnum > 0 "
                              "and not a.attisdropped order by c.oid, a.attnum");
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {   // else asked again next time (a transaction that failed)
        m_notNull.emplace();
        m_writtenTypes.clear();
        m_tableColumns.clear();
        m_keyColumns.clear();
        m_declaredTypes.clear();
        for (int i = 0; i < PQntuples(r); ++i) {
            const QString table = QString::fromUtf8(PQgetvalue(r, i, 0)), column = QString::fromUtf8(PQgetvalue(r, i, 1));
            (*m_notNull)[table].insert(column, qstrcmp(PQgetvalue(r, i, 2), "t") == 0);
            m_tableColumns[table] << column;
            if (qstrcmp(PQgetvalue(r, i, 6), "t") == 0) m_keyColumns[table] << column;
            const char* type = PQgetvalue(r, i, 3);
            // a bit or tinyint column is a smallint whose comment says so, a money one a numeric
            const ColumnDecl decl = !qstrcmp(type, "smallint") || !qstrcmp(type, "numeric") ? ParseColumnComment(QString::fromUtf8(PQgetvalue(r, i, 4)))
                                                                                          : ColumnDecl();
            m_declaredTypes[table].insert(column, decl.type.isEmpty() ? QString::fromUtf8(PQgetvalue(r, i, 5)) : decl.type);
            if (decl.bit)
                m_writtenTypes[table].insert(column, QStringLiteral("bit"));
            else if (!qstrcmp(type, "integer") || !qstrcmp(type, "smallint") || !qstrcmp(type, "bigint") || !qstrncmp(type, "timestamp", 9))
                m_writtenTypes[table].insert(column, QString::fromUtf8(type));
        }
    }
    PQclear(r);
    return bool(m_notNull);
}

QString PgEngine::withNullOrder(const QString& pg)
{
    if (tsql::HasGroupBy(pg)) refuseGrouping(pg);
    return TsqlNullOrder(pg, [this](const tsql::NamedTable& table, QStringView column) {
        if (!readColumns()) return -1;
        const auto t = m_notNull->constFind(table.table.toLower());
        if (t == m_notNull->constEnd()) return -1;
        const auto c = t->constFind(column.toString().toLower());
        return c == t->constEnd() ? -1 : int(*c);
    });
}

} // namespace pgdb
