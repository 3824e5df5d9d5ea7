#include "KeyGroupings.h"
#include <algorithm>

namespace tsql {

namespace {

// The server's aggregates that T-SQL's translate to: the columns inside their brackets are
// aggregated (but where OVER follows: a window's function, whose values are read row by row).
bool keyAggregate(const StatementToken& t)
{
    if (t.kind != SqlKind::Word) return false;
    for (const char* w : {"count", "sum", "avg", "min", "max", "string_agg", "array_agg", "stddev", "stddev_samp", "stddev_pop",
                          "variance", "var_samp", "var_pop", "bool_and", "bool_or", "every", "bit_and", "bit_or", "grouping",
                          "percentile_cont", "percentile_disc", "mode", "json_agg", "jsonb_agg", "xmlagg"})
        if (t.isWord(w)) return true;
    return false;
}

// Words of the server's expressions, and those that end or join values: no column.
bool keyNoColumn(const StatementToken& t) { return GroupingWordUses(t) & (ClauseWord | ServerWord); }

struct KeyedTable {
    const NamedTable* table;
    QString name;           // its alias, or its name
    QStringList columns;    // lower case
    bool keyed = false;     // its primary key grouped by whole
};

} // namespace

QString KeyDependentColumn(QStringView sql, const TableColumnNames& columnsOf, const TableColumnNames& keyOf)
{
    const GroupedQueries queries(sql);
    const auto& [st, depth, selects, withs] = queries;
    const QVector<StatementToken>& t = st.tokens();
    for (const auto& [s, d, from, group, groupEnd, end] : selects) {
        // the tables it reads itself, with their columns and keys (a common table expression's
        // name, or a derived table, has no key)
        QVector<KeyedTable> tables;
        for (const NamedTable& nt : st.tables()) {
            if (nt.at <= from || nt.at >= group - 2 || depth[nt.at] != d) continue;
            if (nt.schema.isEmpty() && withs.contains(nt.table.toLower())) continue;
            const std::optional<QStringList> columns = columnsOf(nt);
            if (!columns) continue;
            KeyedTable k{&nt, nt.alias.isEmpty() ? nt.table : nt.alias.toString(), QStringList()};
            for (const QString& c : *columns) k.columns << c.toLower();
            tables << k;
        }
        // what it groups by: columns alone (q.c or c); ROLLUP, CUBE and GROUPING SETS are not read
        QVector<std::pair<QString, QString>> grouped;   // qualifier (or empty), column: lower case
        bool plain = true;
        for (const auto& [a, b] : GroupingItems(t, depth, group, groupEnd, d)) {
            if (b - a == 1 && t[a].isName() && !keyNoColumn(t[a])) grouped.append({QString(), t[a].name.toString().toLower()});
            else if (b - a == 3 && t[a].isName() && t[a + 1].isOp(".") && t[a + 2].isName())
                grouped.append({t[a].name.toString().toLower(), t[a + 2].name.toString().toLower()});
            else if (std::any_of(t.begin() + a, t.begin() + b, [](const StatementToken& k) { return k.isOp("("); }))
                plain = false;
        }
        if (!plain) continue;
        // the table a column q.c or c of this SELECT is of, or none
        const auto tableOf = [&](const QString& q, const QString& c) -> KeyedTable* {
            KeyedTable* found = nullptr;
            for (KeyedTable& k : tables) {
                if (q.isEmpty() ? !k.columns.contains(c) : k.name.compare(q, Qt::CaseInsensitive) != 0) continue;
                if (found) return nullptr;   // two: the server refuses it as ambiguous
                found = &k;
            }
            return found && found->columns.contains(c) ? found : nullptr;
        };
        const auto isGrouped = [&](const KeyedTable& k, const QString& c) {
            for (const auto& [gq, gc] : grouped)
                if (gc == c && (gq.isEmpty() ? tableOf(QString(), c) == &k : k.name.compare(gq, Qt::CaseInsensitive) == 0)) return true;
            return false;
        };
        bool anyKeyed = false;
        for (KeyedTable& k : tables) {
            const std::optional<QStringList> key = keyOf(*k.table);
            if (!key || key->isEmpty()) continue;
            k.keyed = std::all_of(key->begin(), key->end(), [&](const QString& c) { return isGrouped(k, c.toLower()); });
            anyKeyed = anyKeyed || k.keyed;
        }
        if (!anyKeyed) continue;
        // the list's aliases, which ORDER BY may name
        QStringList aliases;
        for (const auto& [a, b] : GroupingItems(t, depth, s + 1, from, d))
            if (b - a >= 2 && t[b - 1].isName() && !keyNoColumn(t[b - 1]) && (t[b - 2].isWord("as") || GroupingValueEnds(t[b - 2])))
                aliases << t[b - 1].name.toString();
        const auto named = [&](const KeyedTable& k, const QString& q, QStringView c) {
            if (!q.isEmpty()) return q + u'.' + c.toString();
            return tables.size() == 1 ? k.name + u'.' + c.toString() : c.toString();
        };
        // the first column of a keyed table's * that is not grouped by
        const auto starColumn = [&](const KeyedTable& k, const QString& q) {
            for (const QString& c : k.columns)
                if (!isGrouped(k, c)) return q.isEmpty() ? (tables.size() == 1 ? k.name + u'.' + c : k.table->table + u'.' + c) : q + u'.' + c;
            return QString();
        };
        // the list, HAVING and ORDER BY (of a query that is no UNION's part), at their depth
        QVector<std::pair<int, int>> parts{{s + 1, from}};
        const bool compound = s > 0 && (t[s - 1].isWord("union") || t[s - 1].isWord("all") || t[s - 1].isWord("except")
                                        || t[s - 1].isWord("intersect") || t[s - 1].isWord("distinct"));
        int havingAt = -1, orderAt = -1, stop = end;
        for (int j = groupEnd; j < end && stop == end; ++j) {
            if (depth[j] != d) continue;
            if (t[j].isWord("having")) havingAt = j;
            else if (t[j].isWord("order") && j + 1 < end && t[j + 1].isWord("by")) orderAt = j + 2;
            else if (t[j].isWord("limit") || t[j].isWord("offset") || t[j].isWord("fetch") || t[j].isWord("for") || t[j].isWord("window"))
                stop = j;
        }
        if (havingAt >= 0) parts.append({havingAt + 1, orderAt > havingAt ? orderAt - 2 : stop});
        if (orderAt >= 0 && !compound) parts.append({orderAt, stop});
        for (const auto& [first, last] : parts) {
            const bool ordering = orderAt == first;
            for (int j = first; j < last; ++j) {
                const StatementToken& k = t[j];
                if (k.isOp("(") && j + 1 < last && t[j + 1].isWord("select")) {
                    j = matchParen(t, j);   // a subquery: not read
                    continue;
                }
                if (keyAggregate(k) && j + 1 < last && t[j + 1].isOp("(")) {
                    const int close = matchParen(t, j + 1);
                    if (close + 1 < last && t[close + 1].isWord("over")) continue;   // a window's: read
                    j = close;
                    // its FILTER (WHERE ...) and WITHIN GROUP (ORDER BY ...) with it
                    for (;;) {
                        if (j + 2 < last && t[j + 1].isWord("filter") && t[j + 2].isOp("(")) j = matchParen(t, j + 2);
                        else if (j + 3 < last && t[j + 1].isWord("within") && t[j + 2].isWord("group") && t[j + 3].isOp("("))
                            j = matchParen(t, j + 3);
                        else break;
                    }
                    continue;
                }
                if (k.isOp("*") && !ordering && (t[j - 1].isWord("select") || t[j - 1].isWord("distinct") || t[j - 1].isWord("all")
                                                 || t[j - 1].isOp(","))) {
                    for (const KeyedTable& kt : tables)
                        if (kt.keyed)
                            if (const QString c = starColumn(kt, QString()); !c.isEmpty()) return c;
                    continue;
                }
                if (!k.isName() || keyNoColumn(k) || (j + 1 < t.size() && t[j + 1].isOp("("))) continue;
                if (t[j - 1].isOp(".") || t[j - 1].isOp("::") || t[j - 1].isWord("as") || GroupingValueEnds(t[j - 1])) continue;
                if (j + 1 < t.size() && t[j + 1].isWord("from") && depth[j] > d) continue;   // EXTRACT(YEAR FROM ...)
                QString q, c = k.name.toString().toLower();
                int at = j;
                if (j + 2 < t.size() && t[j + 1].isOp(".")) {
                    if (t[j + 2].isOp("*")) {   // q.*
                        const KeyedTable* kt = nullptr;
                        for (const KeyedTable& x : tables)
                            if (x.name.compare(c, Qt::CaseInsensitive) == 0) kt = &x;
                        if (kt && kt->keyed && !ordering)
                            if (const QString col = starColumn(*kt, k.name.toString()); !col.isEmpty()) return col;
                        j += 2;
                        continue;
                    }
                    if (!t[j + 2].isName()) continue;
                    if (j + 4 < t.size() && t[j + 3].isOp(".")) {   // s.t.c: not read
                        j += 4;
                        continue;
                    }
                    q = k.name.toString();
                    c = t[j + 2].name.toString().toLower();
                    at = j + 2;
                    j += 2;
                } else if (ordering && aliases.contains(k.name.toString(), Qt::CaseInsensitive)) {
                    continue;   // ordered by the list's alias
                }
                KeyedTable* kt = tableOf(q.toLower(), c);
                if (kt && kt->keyed && !isGrouped(*kt, c)) return named(*kt, q, t[at].name);
            }
        }
    }
    return QString();
}

} // namespace tsql
