#include "GroupedAliases.h"
#include <QRegularExpression>

namespace tsql {

namespace {

// Words that end or join values: no alias.
bool keyword(const StatementToken& t)
{
    if (t.kind != SqlKind::Word) return false;
    for (const char* w : {"select", "from", "where", "group", "by", "having", "order", "as", "case", "when", "then", "else", "end",
                          "and", "or", "not", "null", "is", "in", "like", "between", "distinct", "all", "collate", "asc", "desc",
                          "union", "except", "intersect", "limit", "window", "over", "on", "join", "exists", "escape"})
        if (t.isWord(w)) return true;
    return false;
}

// Whether the token ends a value, so that a name right after it is its alias.
bool endsValue(const StatementToken& t)
{
    return t.isOp(")") || t.kind == SqlKind::String || t.kind == SqlKind::Number || t.kind == SqlKind::Parameter
           || t.isWord("end") || (t.isName() && !keyword(t));
}

// The items [from, to) of a list at depth d, split at its ','.
QVector<std::pair<int, int>> items(const QVector<StatementToken>& t, const QVector<int>& depth, int from, int to, int d)
{
    QVector<std::pair<int, int>> out;
    int a = from;
    for (int j = from; j <= to; ++j)
        if (j == to || (depth[j] == d && t[j].isOp(","))) {
            if (j > a) out.append({a, j});
            a = j + 1;
        }
    return out;
}

} // namespace

QString GroupedAliasNoColumn(QStringView sql, const TableColumnNames& columnsOf)
{
    static const QRegularExpression grouping(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!sql.contains(QLatin1String("group"), Qt::CaseInsensitive) || !grouping.match(sql.toString()).hasMatch()) return QString();
    const StatementTables st(sql);
    if (!st.ok()) return QString();
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    // the depth of each token in brackets (a bracket's own: the depth outside it)
    QVector<int> depth(n);
    for (int j = 0, d = 0; j < n; ++j) {
        if (t[j].isOp(")")) --d;
        depth[j] = d;
        if (t[j].isOp("(")) ++d;
    }
    for (int s = 0; s < n; ++s) {
        if (!t[s].isWord("select")) continue;
        const int d = depth[s];
        // its FROM, GROUP BY and the end of its grouping, at its depth
        int from = -1, group = -1, groupEnd = -1;
        int end = n;
        for (int j = s + 1; j < n; ++j) {
            if (depth[j] < d || (depth[j] == d && (t[j].isOp(";") || t[j].isWord("select") || t[j].isWord("union")
                                                   || t[j].isWord("except") || t[j].isWord("intersect")))) {
                end = j;
                break;
            }
            if (depth[j] != d) continue;
            if (from < 0 && t[j].isWord("from")) from = j;
            else if (group < 0 && t[j].isWord("group") && j + 1 < n && t[j + 1].isWord("by")) group = j + 2;
            else if (group >= 0 && groupEnd < 0
                     && (t[j].isWord("having") || t[j].isWord("order") || t[j].isWord("limit") || t[j].isWord("window")))
                groupEnd = j;
        }
        if (from < 0 || group < 0 || group > end) continue;
        if (groupEnd < 0) groupEnd = end;
        // the aliases of the list's values that are no column of the same name alone
        QStringList aliases;
        for (const auto& [a, b] : items(t, depth, s + 1, from, d)) {
            if (b - a < 2 || !t[b - 1].isName() || keyword(t[b - 1])) continue;
            const int value = t[b - 2].isWord("as") ? b - 2 : endsValue(t[b - 2]) ? b - 1 : -1;
            if (value <= a) continue;
            const QStringView alias = t[b - 1].name;
            if (t[value - 1].isName() && t[value - 1].name.compare(alias, Qt::CaseInsensitive) == 0
                && (value - 1 == a || t[value - 2].isOp(".")))
                continue;   // "k as k", "t.k k"
            aliases << alias.toString();
        }
        if (aliases.isEmpty()) continue;
        // the tables it reads; a derived table, or a subquery in a join's condition, is not read
        QVector<const NamedTable*> tables;
        bool known = true;
        for (int j = from + 1; j < group - 2 && known; ++j)
            if (depth[j] == d && t[j].isOp("(")) known = false;
        for (const NamedTable& nt : st.tables())
            if (nt.at > from && nt.at < group - 2 && depth[nt.at] == d) tables << &nt;
        if (!known || tables.isEmpty()) continue;
        for (const auto& [a, b] : items(t, depth, group, groupEnd, d)) {
            if (b - a != 1 || !t[a].isName() || keyword(t[a]) || !aliases.contains(t[a].name.toString(), Qt::CaseInsensitive)) continue;
            bool column = false;
            for (const NamedTable* nt : tables) {
                const std::optional<QStringList> columns = columnsOf(*nt);
                if (!columns) return QString();
                column = column || columns->contains(t[a].name.toString(), Qt::CaseInsensitive);
            }
            if (!column) return t[a].name.toString();
        }
    }
    return QString();
}

} // namespace tsql
