#include "KeyGroupings.h"
#include <QSet>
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
        // what it groups by: columns alone (q.c or c), also inside ROLLUP, CUBE and GROUPING SETS
        // (T-SQL takes a column named anywhere in them as grouped)
        QVector<std::pair<QString, QString>> grouped;   // qualifier (or empty), column: lower case
        bool plain = true;
        // the length of the column q.c or c at a (before b), added to grouped; 0 where none is there
        const auto groupedColumn = [&](int a, int b) {
            const bool dotted = b - a >= 3 && t[a + 1].isOp(".") && t[a + 2].isName();
            if (!t[a].isName() || keyNoColumn(t[a]) || (dotted ? b - a > 3 && t[a + 3].isOp(".") : b - a > 1 && t[a + 1].isOp(".")))
                return 0;
            grouped.append({dotted ? t[a].name.toString().toLower() : QString(), t[dotted ? a + 2 : a].name.toString().toLower()});
            return dotted ? 3 : 1;
        };
        for (const auto& [a, b] : GroupingItems(t, depth, group, groupEnd, d)) {
            const int sets = t[a].isWord("rollup") || t[a].isWord("cube") ? a + 1
                             : t[a].isWord("grouping") && a + 1 < b && t[a + 1].isWord("sets") ? a + 2 : -1;
            if (sets > a && sets < b && t[sets].isOp("(") && matchParen(t, sets) == b - 1) {
                // its sets: columns, commas and brackets only
                for (int j = sets; j < b && plain;) {
                    if (t[j].isOp("(") || t[j].isOp(")") || t[j].isOp(",")) ++j;
                    else if (const int n = groupedColumn(j, b)) j += n;
                    else plain = false;
                }
            } else if (!((b - a == 1 || (b - a == 3 && t[a + 1].isOp("."))) && groupedColumn(a, b))
                       && std::any_of(t.begin() + a, t.begin() + b, [](const StatementToken& k) { return k.isOp("("); })) {
                plain = false;
            }
        }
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
        for (KeyedTable& k : tables) {
            const std::optional<QStringList> key = keyOf(*k.table);
            if (!plain || !key || key->isEmpty()) continue;   // grouped by an expression too: only subqueries are read
            k.keyed = std::all_of(key->begin(), key->end(), [&](const QString& c) { return isGrouped(k, c.toLower()); });
        }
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
        // The first column of a table of this SELECT, not grouped by, that the subquery in brackets
        // [open, close] reads of its row (T-SQL refuses it as it refuses one of the list): a
        // name that no table of the subquery has, or qualified by a table of this SELECT. Where a
        // table of the subquery has columns that are not known, only qualified names are read.
        const auto outerColumn = [&](int open, int close) -> QString {
            if (close >= t.size()) return QString();
            QStringList names, columns;   // the subquery's tables' names and aliases, their columns (lower case)
            QSet<int> tableAt;
            bool unknown = false;
            for (const NamedTable& nt : st.tables()) {
                if (nt.at <= open || nt.at >= close) continue;
                tableAt.insert(nt.at);
                names << nt.table.toLower() << nt.alias.toString().toLower();
                const auto cte = withs.constFind(nt.table.toLower());
                const std::optional<QStringList> c = nt.schema.isEmpty() && cte != withs.constEnd() ? *cte : columnsOf(nt);
                if (c) for (const QString& n : *c) columns << n.toLower();
                unknown = unknown || !c;
            }
            for (int j = open + 1; j < close; ++j) {
                if (t[j].isOp("(") && t[j + 1].isWord("select") && (t[j - 1].isWord("from") || t[j - 1].isWord("join") || t[j - 1].isOp(",")))
                    unknown = true;   // a derived table
                else if (t[j].isName() && (t[j - 1].isWord("as") || t[j - 1].isOp(")")))
                    names << t[j].name.toString().toLower();   // an alias of a value or a derived table
            }
            for (int j = open + 1; j < close; ++j) {
                const StatementToken& k = t[j];
                if (keyAggregate(k) && t[j + 1].isOp("(")) {
                    const int end = matchParen(t, j + 1);
                    if (end + 1 < close && t[end + 1].isWord("over")) continue;
                    j = end;   // its own aggregate's, or the outer query's: aggregated either way
                    continue;
                }
                if (!k.isName() || keyNoColumn(k) || tableAt.contains(j) || t[j + 1].isOp("(")) continue;
                if (t[j - 1].isOp(".") || t[j - 1].isOp("::") || t[j - 1].isWord("as") || GroupingValueEnds(t[j - 1])) continue;
                if (t[j + 1].isWord("from") && t[j - 1].isOp("(")) continue;   // EXTRACT(YEAR FROM ...)
                QString q, c = k.name.toString().toLower();
                if (t[j + 1].isOp(".")) {
                    if (!t[j + 2].isName() || t[j + 3].isOp(".") || tableAt.contains(j + 2)) {
                        j += 2;   // q.*, s.t.c, a table's schema
                        continue;
                    }
                    q = k.name.toString();
                    c = t[j + 2].name.toString().toLower();
                    j += 2;
                    if (names.contains(q.toLower())) continue;
                } else if (unknown || columns.contains(c) || names.contains(c)) {
                    continue;
                }
                if (KeyedTable* kt = tableOf(q, c); kt && !isGrouped(*kt, c)) return named(*kt, q, t[j].name);
            }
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
                    const int close = matchParen(t, j);   // a subquery: what it reads of the row
                    if (const QString c = outerColumn(j, close); !c.isEmpty()) return c;
                    j = close;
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
