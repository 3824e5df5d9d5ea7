#include "BareColumns.h"
#include "platform/db/tsql/GroupedAliases.h"
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace sqlitedb {

namespace {

using tsql::SqlKind;
using tsql::StatementToken;

// Whether the token is a word of words (lower case, each between blanks: " a b ").
bool wordIn(const StatementToken& t, QLatin1StringView words)
{
    if (t.kind != SqlKind::Word || t.raw.size() > 20) return false;
    const QString word = u' ' + t.raw.toString().toLower() + u' ';
    return QLatin1StringView(words).contains(word);
}

// Words that are no column where a select list has them.
bool keyword(const StatementToken& t) { return tsql::GroupingWordUses(t) & tsql::EmbeddedWord; }

// Whether the call whose name is at i (its "(" at i + 1, its ")" at close) is an aggregate.
bool aggregate(const QVector<StatementToken>& t, int i, int close)
{
    if (close + 1 < t.size() && t[close + 1].isWord("over")) return false;   // a window function
    if (wordIn(t[i], QLatin1StringView(" count sum avg total group_concat "))) return true;
    if (!wordIn(t[i], QLatin1StringView(" min max "))) return false;
    // min and max of several values are SQLite's scalar functions
    int depth = 0;
    for (int j = i + 1; j < close; ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")")) --depth;
        else if (depth == 1 && t[j].isOp(",")) return false;
    }
    return true;
}

// Whether the token ends an operand, so that a name right after it is the item's alias.
bool endsOperand(const StatementToken& t)
{
    return t.isOp(")") || t.kind == SqlKind::String || t.kind == SqlKind::Number || t.kind == SqlKind::Parameter
           || (t.isName() && !keyword(t));
}

// The names of the columns of the GROUP BY list in [from, end) (c or t.c, up to HAVING, ORDER
// or the end) into names (none for GROUP BY null, T-SQL's GROUP BY ()); false where it groups by
// anything else.
bool groupedColumns(const QVector<StatementToken>& t, int from, int end, QStringList& names)
{
    // GROUP BY null: one group, by no column
    if (from < end && t[from].isWord("null") && (from + 1 == end || wordIn(t[from + 1], QLatin1StringView(" having order limit window "))))
        return true;
    for (int j = from; j < end; ++j) {
        if (t[j].isWord("having") || t[j].isWord("order") || t[j].isWord("limit") || t[j].isWord("window")) break;
        if (!t[j].isName() || keyword(t[j])) return false;
        if (j + 2 < end && t[j + 1].isOp(".") && t[j + 2].isName()) j += 2;
        names << t[j].name.toString();
        if (j + 2 < end && t[j + 1].isWord("collate")) j += 2;
        if (j + 1 >= end) break;
        if (t[j + 1].isOp(",")) {
            ++j;   // the comma; the next column follows it
            continue;
        }
        if (t[j + 1].isWord("having") || t[j + 1].isWord("order") || t[j + 1].isWord("limit") || t[j + 1].isWord("window")) break;
        return false;
    }
    return !names.isEmpty();
}

// The tokens [from, to) of the value of the first item of the select list after t[select]
// (DISTINCT or ALL skipped), without its alias.
std::pair<int, int> firstValue(const QVector<StatementToken>& t, int select)
{
    int from = select + 1;
    while (from < t.size() && (t[from].isWord("distinct") || t[from].isWord("all"))) ++from;
    int to = from;
    for (int d = 0; to < t.size(); ++to) {
        if (t[to].isOp("(")) ++d;
        else if (t[to].isOp(")") && d-- == 0) break;
        else if (d == 0 && (t[to].isOp(",") || t[to].isOp(";")
                            || wordIn(t[to], QLatin1StringView(" from where group having order limit window union except intersect "))))
            break;
    }
    // "v as a", "v a": the alias after the value
    if (to - from >= 2 && t[to - 1].isName() && !keyword(t[to - 1])) {
        if (t[to - 2].isWord("as")) return {from, to - 2};
        if (t[to - 2].isWord("end") || endsOperand(t[to - 2])) return {from, to - 1};
    }
    return {from, to};
}

} // namespace

QString BareColumnBesideAggregate(const QString& sql, const ListedColumns& listed)
{
    // Most statements hold no aggregate at all: they are not read further.
    static const QRegularExpression aggregates(QStringLiteral("\\b(count|sum|avg|total|group_concat|min|max)\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grouping(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression having(QStringLiteral("\\bhaving\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!aggregates.match(sql).hasMatch() && !grouping.match(sql).hasMatch() && !having.match(sql).hasMatch()) return QString();
    const tsql::StatementTables st(sql);
    if (!st.ok()) return QString();
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    bool compound = false;
    for (int j = 0, d = 0; j < n && !compound; ++j) {
        d += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
        compound = d == 0 && wordIn(t[j], QLatin1StringView(" union except intersect "));
    }
    for (int s = 0; s < n; ++s) {
        if (!t[s].isWord("select")) continue;
        // Only a SELECT at the outermost level.
        int depth = 0;
        for (int j = 0; j < s; ++j) depth += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
        if (depth != 0) continue;
        // Its list, up to FROM; then whether it groups, up to where it ends.
        int from = -1, end = n;
        for (int j = s + 1, d = 0; j < n; ++j) {
            if (t[j].isOp("(")) ++d;
            else if (t[j].isOp(")")) --d;
            if (d < 0 || (d == 0 && (t[j].isOp(";") || wordIn(t[j], QLatin1StringView(" union except intersect "))))) {
                end = j;
                break;
            }
            if (d == 0 && from < 0 && t[j].isWord("from")) from = j;
        }
        if (from < 0) continue;
        int groupAt = -1;
        for (int j = from + 1, d = 0; j < end && groupAt < 0; ++j) {
            d += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            if (d == 0 && t[j].isWord("group") && j + 1 < end && t[j + 1].isWord("by")) groupAt = j;
        }
        // Grouped: only by columns is read (the names they are grouped by); any other grouping
        // is left to the engine.
        QStringList groupedBy;
        if (groupAt >= 0 && !groupedColumns(t, groupAt + 2, end, groupedBy)) continue;
        const bool grouped = groupAt >= 0;
        // HAVING without GROUP BY makes the whole query one group, as an aggregate does; its
        // condition, like the list, may name only grouped columns.
        int havingAt = -1, havingEnd = end;
        for (int j = from + 1, d = 0; j < end; ++j) {
            d += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            if (d != 0) continue;
            if (t[j].isWord("having")) havingAt = j;
            else if (havingAt >= 0 && (t[j].isWord("order") || t[j].isWord("limit") || t[j].isWord("window"))) {
                havingEnd = j;
                break;
            }
        }
        // ORDER BY, like the list, of a query that is no compound one (whose ORDER BY names the
        // compound's columns): a column there that is none of the list's aliases.
        int orderAt = -1, orderEnd = end;
        for (int j = from + 1, d = 0; j < end && !compound; ++j) {
            d += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            if (d != 0) continue;
            if (t[j].isWord("order") && j + 1 < end && t[j + 1].isWord("by")) orderAt = j + 1;
            else if (orderAt >= 0 && (t[j].isWord("limit") || t[j].isWord("window"))) {
                orderEnd = j;
                break;
            }
        }
        bool aggregated = havingAt >= 0;
        QString bare;
        QStringList aliases;
        bool ordering = false;
        // The one table this SELECT reads (its alias or name), which names its columns; empty
        // where it reads several.
        QString onlyTable;
        {
            const tsql::NamedTable* only = nullptr;
            int count = 0;
            for (const tsql::NamedTable& nt : st.tables())
                if (nt.at > from && nt.at < end) only = &nt, ++count;
            if (count == 1) onlyTable = only->alias.isEmpty() ? only->table : only->alias.toString();
        }
        // The FROM clause, up to the clause after it.
        int fromEnd = end;
        for (int j = from + 1, d = 0; j < end; ++j) {
            d += t[j].isOp("(") ? 1 : t[j].isOp(")") ? -1 : 0;
            if (d == 0 && wordIn(t[j], QLatin1StringView(" where group having order limit window "))) {
                fromEnd = j;
                break;
            }
        }
        std::pair<int, int> star{-1, -1};   // a * or q.* before the list's first aggregate
        // The first column of * or q.* (its tokens [a, b)) that is not grouped by: bare; false
        // where its columns are not known.
        const auto starColumns = [&](int a, int b) {
            if (!listed || fromEnd <= from + 1) return false;
            const QStringView star(t[a].raw.data(), t[b - 1].raw.data() + t[b - 1].raw.size());
            const QStringView clause(t[from + 1].raw.data(), t[fromEnd - 1].raw.data() + t[fromEnd - 1].raw.size());
            const std::optional<QStringList> columns = listed(star, clause);
            if (!columns) return false;
            for (const QString& c : *columns) {
                const QString name = c.section(u'.', -1);
                if (grouped && groupedBy.contains(name, Qt::CaseInsensitive)) continue;
                if (bare.isEmpty())
                    bare = b - a == 3 ? t[a].name.toString() + u'.' + name : onlyTable.isEmpty() ? c : onlyTable + u'.' + name;
                break;
            }
            return true;
        };
        const auto scan = [&](int first, int last) {
        for (int j = first; j < last; ++j) {
            const StatementToken& k = t[j];
            if (k.isOp("(")) {
                const int close = tsql::matchParen(t, j);
                if (j > s + 1 && t[j - 1].isName() && aggregate(t, j - 1, close)) {
                    aggregated = true;
                    j = close;   // its columns are aggregated
                } else if (j + 1 < last && t[j + 1].isWord("select")) {
                    j = close;   // a subquery's own
                }
                continue;
            }
            if (k.isOp("*") && (t[j - 1].isWord("select") || t[j - 1].isWord("distinct") || t[j - 1].isWord("all") || t[j - 1].isOp(","))) {
                if (!grouped && !aggregated) {
                    if (star.first < 0) star = {j, j + 1};   // read where an aggregate follows
                } else if (!starColumns(j, j + 1)) {
                    return QStringLiteral("*");   // * : not read
                }
                continue;
            }
            if (!k.isName() || keyword(k) || (j + 1 < last && t[j + 1].isOp("("))) continue;
            if (t[j - 1].isWord("as") || t[j - 1].isWord("collate") || t[j - 1].isWord("end") || endsOperand(t[j - 1])) {
                if (!t[j - 1].isWord("collate")) aliases << k.name.toString();
                continue;   // an alias, a type, a collation
            }
            if (ordering && !t[j - 1].isOp(".") && !(j + 1 < last && t[j + 1].isOp(".")) && aliases.contains(k.name.toString(), Qt::CaseInsensitive))
                continue;   // ordered by the list's alias
            if (!t[j - 1].isOp(".")) {
                // A column: c, or t.c (its name after the dot).
                if (j + 2 < last && t[j + 1].isOp(".") && t[j + 2].isOp("*")) {
                    if (!grouped && !aggregated) {
                        if (star.first < 0) star = {j, j + 3};
                    } else if (!starColumns(j, j + 3)) {
                        return QStringLiteral("*");   // t.* : not read
                    }
                    j += 2;
                    continue;
                }
                const bool qualified = j + 2 < last && t[j + 1].isOp(".") && t[j + 2].isName();
                if (grouped && groupedBy.contains((qualified ? t[j + 2] : k).name.toString(), Qt::CaseInsensitive)) {
                    if (qualified) j += 2;
                    continue;
                }
                if (qualified) {
                    if (bare.isEmpty()) bare = k.name.toString() + u'.' + t[j + 2].name.toString();
                    j += 2;
                } else if (bare.isEmpty()) {
                    // Named by its table (its alias) where this SELECT reads one, as the server names it.
                    bare = onlyTable.isEmpty() ? k.name.toString() : onlyTable + u'.' + k.name.toString();
                }
            }
        }
        return QString();
        };
        if (!scan(s + 1, from).isNull()) return QString();   // t.* : not read
        if (havingAt >= 0) scan(havingAt + 1, havingEnd);
        ordering = true;
        if (orderAt >= 0) scan(orderAt + 1, orderEnd);
        // "select *, count(*) from t": the columns of the * come first
        if (aggregated && star.first >= 0) {
            const QString after = std::exchange(bare, QString());
            if (!starColumns(star.first, star.second)) return QString();   // not read
            if (bare.isEmpty()) bare = after;
        }
        if ((aggregated || grouped) && !bare.isEmpty()) return bare;
    }
    return QString();
}

QString WithWholeGroup(const QString& sql)
{
    static const QRegularExpression having(QStringLiteral("\\bhaving\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!having.match(sql).hasMatch()) return sql;
    const tsql::StatementTables st(sql);
    if (!st.ok()) return sql;
    const QVector<StatementToken>& t = st.tokens();
    // For each depth of parentheses, the query's SELECT and whether it is grouped or its list
    // aggregates (then SQLite groups it whole itself); where HAVING stands in one that is
    // neither, its list's first value is made an aggregate's, so that SQLite groups it whole as
    // T-SQL does, over no rows too (one row where the condition holds): "case when count(*) >= 0
    // then v end", which is v.
    struct Query {
        int select = -1;
        bool grouped = false;
        bool aggregated = false;
        bool listing = false;
    };
    QVector<Query> queries{Query{}};
    QVector<std::pair<qsizetype, QLatin1StringView>> at;   // where a text goes in, in order
    for (int j = 0; j < t.size(); ++j) {
        Query& q = queries.last();
        if (t[j].isOp("(")) {
            if (q.listing && j > 0 && t[j - 1].isName() && aggregate(t, j - 1, tsql::matchParen(t, j))) q.aggregated = true;
            queries << Query{};
        } else if (t[j].isOp(")") && queries.size() > 1) queries.removeLast();
        else if (t[j].isWord("select")) q = Query{j, false, false, true};
        else if (t[j].isWord("from")) q.listing = false;
        else if (t[j].isWord("group") && j + 1 < t.size() && t[j + 1].isWord("by")) q.grouped = true;
        else if (t[j].isWord("having") && !q.grouped && !q.aggregated && q.select >= 0) {
            const auto [from, to] = firstValue(t, q.select);
            if (from >= to) continue;
            at.push_back({t[from].raw.data() - sql.constData(), QLatin1StringView("case when count(*) >= 0 then ")});
            at.push_back({t[to - 1].raw.data() + t[to - 1].raw.size() - sql.constData(), QLatin1StringView(" end")});
        }
    }
    std::sort(at.begin(), at.end(), [](const auto& a, const auto& b) { return a.first < b.first; });   // a subquery's within a value
    QString out = sql;
    for (qsizetype k = at.size() - 1; k >= 0; --k) out.insert(at[k].first, at[k].second);
    return out;
}

} // namespace sqlitedb
