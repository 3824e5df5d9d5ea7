#include "ColumnRefusals.h"
#include "StatementTables.h"
#include "Meanings.h"
#include "QuantifiedComparisons.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>

namespace tsql {

using translation::matchParen;
using translation::oneOf;
using translation::Toks;

namespace {

// The least and most arguments T-SQL's function takes (most -1: any number); false where the
// function is none of T-SQL's.
bool argumentsTaken(const QString& function, int& least, int& most)
{
    static const struct {
        const char* name;
        int least, most;
    } taken[] = {
        {"abs", 1, 1},     {"sum", 1, 1},      {"count", 1, 1},   {"max", 1, 1},      {"min", 1, 1},      {"avg", 1, 1},
        {"upper", 1, 1},   {"lower", 1, 1},    {"ltrim", 1, 2},   {"rtrim", 1, 2},    {"floor", 1, 1},    {"ceiling", 1, 1},
        {"sign", 1, 1},    {"sqrt", 1, 1},     {"power", 2, 2},   {"round", 2, 3},    {"isnull", 2, 2},   {"nullif", 2, 2},
        {"coalesce", 2, -1}, {"dateadd", 3, 3}, {"datediff", 3, 3}, {"getdate", 0, 0}, {"len", 1, 1},     {"replace", 3, 3},
        {"row_number", 0, 0}, {"rank", 0, 0},  {"dense_rank", 0, 0}, {"ntile", 1, 1},
    };
    for (const auto& f : taken)
        if (function.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            least = f.least;
            most = f.most;
            return true;
        }
    return false;
}

// The embedded engine's name of ISNULL, as T-SQL's.
QString tsqlName(const QString& function)
{
    return function.compare(QLatin1String("ifnull"), Qt::CaseInsensitive) == 0 ? QStringLiteral("isnull") : function;
}

} // namespace

QString ArgumentCountError(const QString& function)
{
    const QString name = tsqlName(function);
    int least = 0, most = 0;
    QString taken;
    if (argumentsTaken(name, least, most))
        taken = most < 0        ? QStringLiteral("（它至少要 %1 个参数）").arg(least)
                : most == least ? QStringLiteral("（它要 %1 个参数）").arg(least)
                                : QStringLiteral("（它要 %1 或 %2 个参数）").arg(least).arg(most);
    return QStringLiteral("函数“%1()”的参数个数不对%2，这条语句没有执行。").arg(name.toUpper(), taken);
}

QString ArgumentCountRefusal(const QString& function, int count)
{
    int least = 0, most = 0;
    if (!argumentsTaken(tsqlName(function), least, most) || (count >= least && (most < 0 || count <= most))) return QString();
    return ArgumentCountError(function);
}

QString ColumnListMessage(const QString& engineMessage)
{
    // The embedded engine's words: it gives no code of its own to these.
    static const QRegularExpression order(QStringLiteral("^\\d+\\w\\w ORDER BY term does not match any column in the result set"));
    if (order.match(engineMessage).hasMatch()) return CompoundOrderError();
    // a subquery of several columns in IN, beside a comparison or as a value; a row of values
    if (engineMessage.startsWith(QLatin1String("sub-select returns ")) || engineMessage == QLatin1String("row value misused")
        || (engineMessage.startsWith(QLatin1String("table ") + QLatin1String(kStarTable) + QLatin1String(" has "))
            && engineMessage.endsWith(QLatin1String(" for 1 columns"))))
        return SubqueryColumnsError();
    if (engineMessage == QLatin1String("all VALUES must have the same number of terms")) return InsertValuesError();
    static const QRegularExpression column(QStringLiteral("^duplicate column name: (.*)$"));
    if (const auto m = column.match(engineMessage); m.hasMatch()) return TableColumnTwiceError(m.captured(1), QString());
    static const QRegularExpression arguments(QStringLiteral("^wrong number of arguments to function (\\w+)\\(\\)"));
    if (const auto m = arguments.match(engineMessage); m.hasMatch()) return ArgumentCountError(m.captured(1));
    return QString();
}

namespace {

// The name a select list's item [from, to) gives its column: its alias, or the column it is (c,
// t.c); empty where it gives none; "*" for a * or t.*.
QString itemName(const Toks& t, int from, int to)
{
    if (to <= from) return QString();
    const Token& last = t[to - 1];
    if (last.isOp("*")) return QStringLiteral("*");
    if (!last.isName()) return QString();
    if (to - from == 1) return last.text;
    const Token& before = t[to - 2];
    if (before.isWord("as")) return last.text;
    if (before.isOp(".")) {
        // t.c or s.t.c: the column's own name
        for (int k = from; k < to; ++k)
            if (!(k % 2 == from % 2 ? t[k].isName() : t[k].isOp("."))) return QString();
        return last.text;
    }
    // an alias after the value it names ("sum(k) total", "k x")
    if (before.isOp(")") || before.kind == TokKind::String || before.kind == TokKind::Number
        || (before.isName() && !oneOf(before, {"end", "else", "then", "and", "or", "not", "is", "null"})))
        return last.text;
    return QString();
}

// The items of the select list of the SELECT at s: [start, end) of each; false where the list
// holds a * (whose columns the statement does not show).
bool selectItems(const Toks& t, int s, QVector<std::pair<int, int>>& items)
{
    int k = s + 1;
    if (k < t.size() && oneOf(t[k], {"distinct", "all"})) ++k;
    if (k < t.size() && t[k].isWord("top")) {
        ++k;
        if (k < t.size() && t[k].isOp("(")) k = matchParen(t, k);
        ++k;
        if (k < t.size() && t[k].isWord("percent")) ++k;
        if (k + 1 < t.size() && t[k].isWord("with") && t[k + 1].isWord("ties")) k += 2;
    }
    int start = k;
    for (; k <= t.size(); ++k) {
        const bool end = k == t.size() || t[k].isOp(")") || t[k].isOp(";")
                         || oneOf(t[k], {"from", "into", "where", "group", "having", "order", "union", "except", "intersect", "option"});
        if (end || t[k].isOp(",")) {
            if (itemName(t, start, k) == u"*") return false;
            items.push_back({start, k});
            if (end) break;
            start = k + 1;
        } else if (t[k].isOp("(")) {
            k = matchParen(t, k);
        }
    }
    return true;
}

// The first name of names given twice (names compare ignoring case, as T-SQL's do); empty where none is.
QString twice(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i)
        for (int j = 0; j < i; ++j)
            if (!names[i].isEmpty() && names[i].compare(names[j], Qt::CaseInsensitive) == 0) return names[i];
    return QString();
}

// The names in the parentheses (open, close), one a name between commas.
QStringList listedNames(const Toks& t, int open, int close)
{
    QStringList names;
    for (int k = open + 1; k < close; ++k)
        if (t[k].isName()) names << t[k].text;
    return names;
}

// The names the SELECT at s gives its columns; empty where it lists a *.
QStringList columnNames(const Toks& t, int s)
{
    QVector<std::pair<int, int>> items;
    if (!selectItems(t, s, items)) return {};
    QStringList names;
    for (const auto& [a, b] : items) names << itemName(t, a, b);
    return names;
}

} // namespace

void RefuseDuplicateColumns(const QVector<Token>& t)
{
    const auto refuse = [](const QStringList& names, const QString& owner) {
        if (const QString name = twice(names); !name.isEmpty()) throw EOleException(DuplicateColumnError(name, owner));
    };
    // The clause each open parenthesis stands in, to know a derived table after a comma of FROM.
    QVector<bool> inFrom{false};
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.kind == TokKind::Word) {
            if (x.isWord("from")) inFrom.last() = true;
            else if (oneOf(x, {"where", "group", "having", "order", "union", "except", "intersect", "select", "option"})) inFrom.last() = false;
            continue;
        }
        if (x.isOp(")")) {
            if (inFrom.size() > 1) inFrom.removeLast();
            continue;
        }
        if (!x.isOp("(")) continue;
        const bool fromList = inFrom.last();
        inFrom << false;
        if (i + 1 >= t.size() || !t[i + 1].isWord("select")) continue;
        const int close = matchParen(t, i);
        if (i > 0 && (t[i - 1].isWord("from") || t[i - 1].isWord("join") || t[i - 1].isWord("apply") || (fromList && t[i - 1].isOp(",")))) {
            // a derived table: (select …) [as] d [(a, b)]
            int k = close + 1;
            if (k < t.size() && t[k].isWord("as")) ++k;
            // T-SQL names every derived table
            if (k >= t.size() || !translation::isColumnPart(t[k])) translation::syntaxError(t, close);
            const QString owner = t[k].text;
            if (k + 1 < t.size() && t[k + 1].isOp("(")) refuse(listedNames(t, k + 1, matchParen(t, k + 1)), owner);
            else refuse(columnNames(t, i + 1), owner);
        } else if (i > 1 && t[i - 1].isWord("as")) {
            // a common table expression: c [(a, b)] as (select …)
            if (t[i - 2].isName()) refuse(columnNames(t, i + 1), t[i - 2].text);
            else if (t[i - 2].isOp(")")) {
                int open = i - 2;
                for (int depth = 0; open >= 0; --open) {
                    if (t[open].isOp(")")) ++depth;
                    else if (t[open].isOp("(") && --depth == 0) break;
                }
                if (open > 0 && t[open - 1].isName()) refuse(listedNames(t, open, i - 2), t[open - 1].text);
            }
        }
    }
    // a view: create view v [(a, b)] as select …
    if (t.size() > 4 && t[0].isWord("create") && t[1].isWord("view")) {
        int k = 2;
        while (k + 1 < t.size() && t[k + 1].isOp(".")) k += 2;
        const QString owner = t[k].text;
        if (k + 1 < t.size() && t[k + 1].isOp("(")) refuse(listedNames(t, k + 1, matchParen(t, k + 1)), owner);
        else if (k + 2 < t.size() && t[k + 1].isWord("as") && t[k + 2].isWord("select")) refuse(columnNames(t, k + 2), owner);
    }
}

namespace {

// The text of the tokens [from, to) in lower case, to compare two values as written.
QString written(const Toks& t, int from, int to)
{
    QString s;
    for (int k = from; k < to; ++k) s += t[k].text.toLower() + u' ';
    return s;
}

// The column's own name of the value [from, to), where it is a column (c, t.c); empty where not.
QString columnOf(const Toks& t, int from, int to)
{
    for (int k = from; k < to; ++k)
        if (!((k - from) % 2 == 0 ? t[k].isName() && !oneOf(t[k], {"null", "case"}) : t[k].isOp("."))) return QString();
    return (to - from) % 2 == 1 ? t[to - 1].text : QString();
}

} // namespace

void RefuseDistinctOrder(const QVector<Token>& t)
{
    for (int s = 0; s + 1 < t.size(); ++s) {
        if (!t[s].isWord("select") || !t[s + 1].isWord("distinct")) continue;
        QVector<std::pair<int, int>> items;
        if (!selectItems(t, s, items)) continue;
        // The ORDER BY of this query, at its own depth; a compound query's is not its own.
        int order = -1, depth = 0, k = s + 1;
        for (; k < t.size(); ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")") && --depth < 0) break;
            else if (depth == 0 && oneOf(t[k], {"union", "except", "intersect"})) {
                order = -1;
                break;
            } else if (depth == 0 && t[k].isWord("order") && k + 1 < t.size() && t[k + 1].isWord("by")) order = k + 2;
        }
        if (order < 0) continue;
        QStringList names, values;
        for (const auto& [a, b] : items) {
            names << itemName(t, a, b);
            // the value without its alias
            int e = b;
            if (e - a >= 2 && !names.last().isEmpty() && columnOf(t, a, b).isEmpty()) e -= t[b - 2].isWord("as") ? 2 : 1;
            values << written(t, a, e);
            if (const QString c = columnOf(t, a, e); !c.isEmpty()) names << c;
        }
        for (int a = order, b = order; b <= k; ++b) {
            if (b < k && t[b].isOp("(")) {
                b = matchParen(t, b);
                continue;
            }
            if (b < k && !t[b].isOp(",") && !oneOf(t[b], {"option", "offset", "for"})) continue;
            int e = b;
            if (e > a && oneOf(t[e - 1], {"asc", "desc"})) --e;
            if (e > a && t[e - 1].isName() && e - 2 >= a && t[e - 2].isWord("collate")) e -= 2;
            const QString column = columnOf(t, a, e);
            const bool listed = (e - a == 1 && t[a].kind == TokKind::Number) || values.contains(written(t, a, e))
                                || (!column.isEmpty() && names.contains(column, Qt::CaseInsensitive));
            if (!listed) throw EOleException(DistinctOrderError());
            if (b < k && !t[b].isOp(",")) break;
            a = b + 1;
        }
    }
}

void RefuseArgumentCounts(const QVector<Token>& t)
{
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!oneOf(t[i], {"isnull", "coalesce", "nullif"}) || !t[i + 1].isOp("(") || (i > 0 && t[i - 1].isOp("."))) continue;
        const int close = matchParen(t, i + 1);
        int count = close > i + 2 ? 1 : 0;
        for (int k = i + 2, depth = 0; k < close; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (depth == 0 && t[k].isOp(",")) ++count;
        }
        if (t[i].isWord("coalesce") ? count < 2 : count != 2) throw EOleException(ArgumentCountError(t[i].text));
    }
}

void RefuseMalformed(const QVector<Token>& t)
{
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isWord("top") && i + 1 < t.size()) {
            // TOP n, TOP (n): a whole count, not below 0 (TOP n PERCENT is refused elsewhere)
            int k = i + 1;
            const bool paren = t[k].isOp("(");
            if (paren) ++k;
            const bool negative = k < t.size() && t[k].isOp("-");
            if (negative) ++k;
            if (k >= t.size() || t[k].kind != TokKind::Number) continue;
            const bool whole = !t[k].text.contains(u'.') && !t[k].text.contains(u'e', Qt::CaseInsensitive);
            const int after = paren ? k + 2 : k + 1;
            if ((paren && !(k + 1 < t.size() && t[k + 1].isOp(")"))) || (after < t.size() && t[after].isWord("percent"))) continue;
            if ((negative && paren) || !whole) throw EOleException(TopCountError(negative));
        } else if (x.isWord("in") && i + 2 < t.size() && t[i + 1].isOp("(") && t[i + 2].isOp(")")) {
            translation::syntaxError(t, i + 2);
        } else if (x.isWord("is")) {
            // IS [NOT] NULL only
            const int k = i + 1 < t.size() && t[i + 1].isWord("not") ? i + 2 : i + 1;
            if (k >= t.size() || !t[k].isWord("null")) translation::syntaxError(t, k);
        } else if ((x.isOp("-") || x.isOp("+")) && i + 1 < t.size() && t[i + 1].kind == TokKind::String
                   && (i == 0 || !(t[i - 1].isOp(")") || t[i - 1].kind == TokKind::String || t[i - 1].kind == TokKind::Number
                                   || translation::isColumnPart(t[i - 1])))) {
            // a sign before a text ("- 'a'"): T-SQL's operand of the wrong type
            throw EOleException(SignOfTextError(x.text));
        } else if (oneOf(x, {"char", "varchar", "nchar", "nvarchar", "binary", "varbinary"}) && i + 3 < t.size() && t[i + 1].isOp("(")
                   && t[i + 2].kind == TokKind::Number && t[i + 2].text.toDouble() < 1 && t[i + 3].isOp(")")
                   && !(i > 0 && t[i - 1].isOp("."))) {
            throw EOleException(TypeLengthError(x.text.toLower()));
        } else if (oneOf(x, {"row_number", "rank", "dense_rank", "ntile"}) && i + 1 < t.size() && t[i + 1].isOp("(")) {
            const int close = matchParen(t, i + 1);
            if (!(close + 1 < t.size() && t[close + 1].isWord("over"))) throw EOleException(OverRequiredError(x.text));
        }
    }
    // create table t (a …, b …): each column once
    if (t.size() > 4 && t[0].isWord("create") && t[1].isWord("table")) {
        int k = 2;
        while (k + 1 < t.size() && t[k + 1].isOp(".")) k += 2;
        if (k + 1 < t.size() && t[k + 1].isOp("(")) {
            const int close = matchParen(t, k + 1);
            QStringList names;
            for (int j = k + 2, depth = 0; j < close; ++j) {
                if (t[j].isOp("(")) ++depth;
                else if (t[j].isOp(")")) --depth;
                else if (depth == 0 && (j == k + 2 || t[j - 1].isOp(",")) && t[j].isName()
                         && !oneOf(t[j], {"constraint", "primary", "unique", "foreign", "check", "index"}))
                    names << t[j].text;
            }
            if (const QString name = twice(names); !name.isEmpty()) throw EOleException(TableColumnTwiceError(name, t[k].text));
        }
    }
}

void RefuseEngineText(QStringView sql)
{
    // Most statements are neither: only an INSERT, an UPDATE or a MAX or MIN is read further.
    static const QRegularExpression read(QStringLiteral("^\\s*(?:insert|update)\\b|\\b(?:max|min|count)\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!read.match(sql).hasMatch()) return;
    const StatementTables st(sql);
    if (!st.ok()) return;
    const QVector<StatementToken>& t = st.tokens();
    const auto closing = [&t](int open) {
        for (int j = open, depth = 0; j < t.size(); ++j) {
            if (t[j].isOp("(")) ++depth;
            else if (t[j].isOp(")") && --depth == 0) return j;
        }
        return int(t.size());
    };
    const auto refuse = [](const QStringList& names) {
        if (const QString name = twice(names); !name.isEmpty()) throw EOleException(AssignedTwiceError(name));
    };
    const int n = int(t.size());
    if (n > 0 && t[0].isWord("insert")) {
        // insert [into] t [(a, b)]
        int k = 1;
        if (k < n && t[k].isWord("into")) ++k;
        while (k + 1 < n && t[k + 1].isOp(".")) k += 2;
        if (k + 1 < n && t[k + 1].isOp("(")) {
            QStringList names;
            for (int j = k + 2, e = closing(k + 1); j < e; ++j)
                if (t[j].isName()) names << t[j].name.toString();
            refuse(names);
        }
    }
    if (n > 0 && t[0].isWord("update")) {
        // update t set a = …, b = …: the name before each assignment's '=' at the list's depth
        QStringList names;
        int set = 1;
        while (set < n && !t[set].isWord("set")) ++set;
        for (int j = set + 1, depth = 0; j < n; ++j) {
            if (t[j].isOp("(")) ++depth;
            else if (t[j].isOp(")")) --depth;
            else if (depth == 0 && (t[j].isWord("where") || t[j].isWord("from"))) break;
            else if (depth == 0 && t[j].isOp("=") && t[j - 1].isName() && (t[j - 2].isOp(",") || t[j - 2].isWord("set") || t[j - 2].isOp(".")))
                names << t[j - 1].name.toString();
        }
        refuse(names);
    }
    // MAX and MIN of several values, COUNT of none: the engine's own functions, not T-SQL's.
    for (int j = 0; j + 1 < n; ++j) {
        if (!(t[j].isWord("max") || t[j].isWord("min") || t[j].isWord("count")) || !t[j + 1].isOp("(") || (j > 0 && t[j - 1].isOp(".")))
            continue;
        const int close = closing(j + 1);
        if (t[j].isWord("count")) {
            if (close == j + 2) throw EOleException(ArgumentCountError(t[j].raw.toString()));
            continue;
        }
        for (int k = j + 2, depth = 0; k < close; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (depth == 0 && t[k].isOp(",")) throw EOleException(ArgumentCountError(t[j].raw.toString()));
        }
    }
}

} // namespace tsql
