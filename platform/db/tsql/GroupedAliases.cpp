#include "GroupedAliases.h"
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace tsql {

unsigned GroupingWordUses(const StatementToken& t)
{
    if (t.kind != SqlKind::Word || t.raw.size() > 17) return 0;
    constexpr unsigned C = ClauseWord, S = ServerWord, E = EmbeddedWord;
    static constexpr std::pair<const char*, unsigned> words[] = {
        {"select", C | E}, {"from", C}, {"where", C}, {"group", C}, {"by", C | E}, {"having", C | E}, {"order", C},
        {"as", C | E}, {"case", C | E}, {"when", C | E}, {"then", C | E}, {"else", C | E}, {"end", C | E}, {"and", C | E},
        {"or", C | E}, {"not", C | E}, {"null", C | E}, {"is", C | E}, {"in", C | E}, {"like", C | E}, {"between", C | E},
        {"distinct", C | E}, {"all", C | E}, {"collate", C | E}, {"asc", C}, {"desc", C}, {"union", C}, {"except", C},
        {"intersect", C}, {"limit", C}, {"window", C}, {"over", C}, {"on", C}, {"join", C}, {"exists", C | E}, {"escape", C | E},
        {"true", S | E}, {"false", S | E}, {"nulls", S}, {"first", S}, {"last", S}, {"filter", S}, {"within", S}, {"rows", S},
        {"range", S}, {"groups", S}, {"unbounded", S}, {"preceding", S}, {"following", S}, {"current", S}, {"row", S},
        {"partition", S}, {"interval", S}, {"offset", S}, {"fetch", S}, {"only", S}, {"ties", S}, {"for", S}, {"update", S},
        {"at", S}, {"time", S}, {"zone", S}, {"glob", E}, {"regexp", E}, {"match", E}, {"cast", E},
        {"current_timestamp", E}, {"current_date", E}, {"current_time", E}, {"isnull", E}, {"notnull", E},
    };
    for (const auto& [w, uses] : words)
        if (t.isWord(w)) return uses;
    return 0;
}

bool GroupingValueEnds(const StatementToken& t)
{
    return t.isOp(")") || t.kind == SqlKind::String || t.kind == SqlKind::Number || t.kind == SqlKind::Parameter
           || t.isWord("end") || (t.isName() && !GroupingKeyword(t));
}

QVector<std::pair<int, int>> GroupingItems(const QVector<StatementToken>& t, const QVector<int>& depth, int from, int to, int d)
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

namespace {

bool keyword(const StatementToken& t) { return GroupingKeyword(t); }
bool endsValue(const StatementToken& t) { return GroupingValueEnds(t); }
QVector<std::pair<int, int>> items(const QVector<StatementToken>& t, const QVector<int>& depth, int from, int to, int d)
{
    return GroupingItems(t, depth, from, to, d);
}

using CommonTables = QHash<QString, std::optional<QStringList>>;

// A table, view, common table expression or derived table a FROM clause reads: its alias or name
// (lower case) and its columns, none where they are not known.
struct Source {
    QString name;
    std::optional<QStringList> columns;
};

std::optional<QStringList> listedNames(const StatementTables& st, const QVector<int>& depth, int s, const TableColumnNames* columnsOf,
                                       const CommonTables& withs, int nested = 0);

// The sources of the FROM clause [from, to): its tables and views (their columns by columnsOf,
// where given), the common table expressions it names (withs), its derived tables (by the names
// their lists give) and those of its joins in brackets; a bracket of a condition (a call, a
// subquery of ON or WHERE) reads none.
QVector<Source> fromSources(const StatementTables& st, const QVector<int>& depth, int from, int to, const TableColumnNames* columnsOf,
                            const CommonTables& withs, int nested)
{
    const QVector<StatementToken>& t = st.tokens();
    QVector<Source> out;
    for (int j = from; j < to; ++j) {
        if (t[j].isOp("(")) {
            const int close = matchParen(t, j);
            const StatementToken& before = t[j - 1];
            const bool source = before.isWord("from") || before.isWord("join") || before.isWord("lateral") || before.isWord("apply")
                                || before.isOp(",") || before.isOp("(");
            if (source && j + 1 < to && t[j + 1].isWord("select")) {
                Source d{QString(), nested < 32 ? listedNames(st, depth, j + 1, columnsOf, withs, nested + 1) : std::nullopt};
                int k = close + 1;
                if (k < to && t[k].isWord("as")) ++k;
                if (k < to && t[k].isName() && !GroupingKeyword(t[k])) {
                    d.name = t[k].name.toString().toLower();
                    if (k + 1 < to && t[k + 1].isOp("(")) {   // "x (a, b)": its columns named
                        d.columns.emplace();
                        for (int c = k + 2; c < to && !t[c].isOp(")"); ++c)
                            if (t[c].isName()) *d.columns << t[c].name.toString();
                    }
                }
                out << d;
            } else if (source && nested < 32) {
                out << fromSources(st, depth, j + 1, close, columnsOf, withs, nested + 1);   // joins in brackets
            }
            j = close;
            continue;
        }
        for (const NamedTable& nt : st.tables()) {
            if (nt.at != j) continue;
            const auto cte = withs.constFind(nt.table.toLower());
            out << Source{(nt.alias.isEmpty() ? QStringView(nt.table) : nt.alias).toString().toLower(),
                          nt.schema.isEmpty() && cte != withs.constEnd() ? *cte
                          : columnsOf                                   ? (*columnsOf)(nt)
                                                                        : std::nullopt};
            break;
        }
    }
    return out;
}

// The names of the columns the SELECT at s lists (its aliases, its columns' own names); a * or
// t.* the columns of the sources it stands for (fromSources); none where they are not known.
std::optional<QStringList> listedNames(const StatementTables& st, const QVector<int>& depth, int s, const TableColumnNames* columnsOf,
                                       const CommonTables& withs, int nested)
{
    const QVector<StatementToken>& t = st.tokens();
    const int d = depth[s], n = int(t.size());
    // the list, up to its FROM (or the end of the query), and the FROM clause after it, up to its
    // WHERE or the clause after it; a bracket's tokens are within
    const auto clauseEnd = [&](int j, std::initializer_list<const char*> words) {
        for (; j < n; ++j) {
            if (t[j].isOp("(")) j = matchParen(t, j);
            else if (t[j].isOp(")") || t[j].isOp(";") || std::any_of(words.begin(), words.end(), [&](const char* w) { return t[j].isWord(w); }))
                break;
        }
        return std::min(j, n);
    };
    const int to = clauseEnd(s + 1, {"from", "union", "except", "intersect"});
    const int fromEnd = clauseEnd(to + 1, {"where", "group", "having", "order", "limit", "union", "except", "intersect"});
    std::optional<QVector<Source>> sources;
    QStringList names;
    for (const auto& [a, b] : items(t, depth, s + 1, to, d)) {
        if (t[b - 1].isOp("*")) {
            if (to >= n || !t[to].isWord("from")) return std::nullopt;
            if (!sources) sources = fromSources(st, depth, to + 1, fromEnd, columnsOf, withs, nested);
            const QString q = b - a == 3 ? t[a].name.toString().toLower() : QString();
            bool found = false;
            for (const Source& source : *sources) {
                if (!q.isEmpty() && source.name != q) continue;
                if (!source.columns) return std::nullopt;
                names << *source.columns;
                found = true;
            }
            if (!found) return std::nullopt;
            continue;
        }
        if (t[b - 1].isName() && !keyword(t[b - 1])) names << t[b - 1].name.toString();
    }
    return names;
}

} // namespace

bool HasGroupBy(QStringView sql)
{
    static const QRegularExpression grouping(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    return sql.contains(QLatin1String("group"), Qt::CaseInsensitive) && grouping.match(sql.toString()).hasMatch();
}

GroupedQueries::GroupedQueries(QStringView sql) : st(HasGroupBy(sql) ? sql : QStringView())
{
    if (!st.ok() || st.tokens().isEmpty()) return;
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    // the depth of each token in brackets (a bracket's own: the depth outside it)
    depth.resize(n);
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
        selects.append({s, d, from, group, groupEnd < 0 ? end : groupEnd, end});
    }
    if (!selects.isEmpty()) withs = CommonTableColumns(st, depth);
}

QHash<QString, std::optional<QStringList>> CommonTableColumns(const StatementTables& st, const QVector<int>& depth,
                                                              const TableColumnNames* columnsOf)
{
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    QHash<QString, std::optional<QStringList>> withs;
    for (int j = 0; j + 2 < n; ++j) {
        if (!(depth[j] == 0 && (t[j].isWord("with") || (t[j].isOp(",") && !withs.isEmpty()))) || !t[j + 1].isName()) continue;
        int k = j + 2;
        if (t[k].isWord("recursive") || !(t[k].isWord("as") || t[k].isOp("("))) continue;
        std::optional<QStringList> columns;
        if (t[k].isOp("(")) {   // "c (a, b) as (...)"
            columns.emplace();
            for (++k; k < n && !t[k].isOp(")"); ++k)
                if (t[k].isName()) *columns << t[k].name.toString();
            ++k;
        }
        if (k + 2 >= n || !t[k].isWord("as") || !t[k + 1].isOp("(")) continue;
        if (!columns && t[k + 2].isWord("select")) columns = listedNames(st, depth, k + 2, columnsOf, withs);
        withs.insert(t[j + 1].name.toString().toLower(), columns);
    }
    return withs;
}

QString GroupedAliasNoColumn(QStringView sql, const TableColumnNames& columnsOf)
{
    const GroupedQueries q(sql);
    const auto& [st, depth, selects, named] = q;
    const QVector<StatementToken>& t = st.tokens();
    // the common table expressions' columns, those a * lists too
    const CommonTables withs = selects.isEmpty() ? named : CommonTableColumns(st, depth, &columnsOf);
    for (const auto& [s, d, from, group, groupEnd, end] : selects) {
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
        // the columns of the sources it reads (fromSources)
        const QVector<Source> sources = fromSources(st, depth, from + 1, group - 2, &columnsOf, withs, 0);
        if (sources.isEmpty()) continue;
        for (const auto& [a, b] : items(t, depth, group, groupEnd, d)) {
            if (b - a != 1 || !t[a].isName() || keyword(t[a]) || !aliases.contains(t[a].name.toString(), Qt::CaseInsensitive)) continue;
            bool column = false;
            for (const Source& source : sources) {
                if (!source.columns) return QString();
                column = column || source.columns->contains(t[a].name.toString(), Qt::CaseInsensitive);
            }
            if (!column) return t[a].name.toString();
        }
    }
    return QString();
}

} // namespace tsql
