#include "BareColumns.h"
#include "platform/db/tsql/StatementTables.h"
#include <QRegularExpression>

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
bool keyword(const StatementToken& t)
{
    return wordIn(t, QLatin1StringView(" select case when then else end and or not null is in like glob regexp match between escape "
                                       "exists cast as collate distinct all true false current_timestamp current_date current_time "
                                       "isnull notnull "));
}

// The token after the parenthesis opened at i, which closes it.
int closing(const QVector<StatementToken>& t, int i)
{
    int depth = 0;
    for (int j = i; j < t.size(); ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")") && --depth == 0) return j;
    }
    return int(t.size());
}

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
// or the end) into names; false where it groups by anything else.
bool groupedColumns(const QVector<StatementToken>& t, int from, int end, QStringList& names)
{
    for (int j = from; j < end; ++j) {
        if (t[j].isWord("having") || t[j].isWord("order") || t[j].isWord("limit") || t[j].isWord("window")) break;
        if (!t[j].isName() || keyword(t[j])) return false;
        if (j + 2 < end && t[j + 1].isOp(".") && t[j + 2].isName()) j += 2;
        names << t[j].name.toString();
        if (j + 2 < end && t[j + 1].isWord("collate")) j += 2;
        if (j + 1 < end && !t[j + 1].isOp(",") && !t[j + 1].isWord("having") && !t[j + 1].isWord("order")
            && !t[j + 1].isWord("limit") && !t[j + 1].isWord("window"))
            return false;
        ++j;
    }
    return !names.isEmpty();
}

} // namespace

QString BareColumnBesideAggregate(const QString& sql)
{
    // Most statements hold no aggregate at all: they are not read further.
    static const QRegularExpression aggregates(QStringLiteral("\\b(count|sum|avg|total|group_concat|min|max)\\s*\\("),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression grouping(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!aggregates.match(sql).hasMatch() && !grouping.match(sql).hasMatch()) return QString();
    const tsql::StatementTables st(sql);
    if (!st.ok()) return QString();
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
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
        bool aggregated = false;
        QString bare;
        for (int j = s + 1; j < from; ++j) {
            const StatementToken& k = t[j];
            if (k.isOp("(")) {
                const int close = closing(t, j);
                if (j > s + 1 && t[j - 1].isName() && aggregate(t, j - 1, close)) {
                    aggregated = true;
                    j = close;   // its columns are aggregated
                } else if (j + 1 < from && t[j + 1].isWord("select")) {
                    j = close;   // a subquery's own
                }
                continue;
            }
            if (!k.isName() || keyword(k) || (j + 1 < from && t[j + 1].isOp("("))) continue;
            if (t[j - 1].isWord("as") || t[j - 1].isWord("collate") || t[j - 1].isWord("end") || endsOperand(t[j - 1]))
                continue;   // an alias, a type, a collation
            if (!t[j - 1].isOp(".")) {
                // A column: c, or t.c (its name after the dot).
                if (j + 2 < from && t[j + 1].isOp(".") && t[j + 2].isOp("*")) return QString();   // t.* : not read
                const bool qualified = j + 2 < from && t[j + 1].isOp(".") && t[j + 2].isName();
                if (grouped && groupedBy.contains((qualified ? t[j + 2] : k).name.toString(), Qt::CaseInsensitive)) {
                    if (qualified) j += 2;
                    continue;
                }
                if (qualified) {
                    if (bare.isEmpty()) bare = k.name.toString() + u'.' + t[j + 2].name.toString();
                    j += 2;
                } else if (bare.isEmpty()) {
                    // Named by its table (its alias) where this SELECT reads one, as the server names it.
                    const tsql::NamedTable* only = nullptr;
                    int count = 0;
                    for (const tsql::NamedTable& nt : st.tables())
                        if (nt.at > from && nt.at < end) only = &nt, ++count;
                    bare = k.name.toString();
                    if (count == 1) bare = (only->alias.isEmpty() ? only->table : only->alias.toString()) + u'.' + bare;
                }
            }
        }
        if ((aggregated || grouped) && !bare.isEmpty()) return bare;
    }
    return QString();
}

} // namespace sqlitedb
