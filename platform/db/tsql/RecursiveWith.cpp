/*
 * Rewrites a WITH statement so that each common table expression that reads itself counts its
 * levels. WithRecursionLimit first cuts off the trailing OPTION (MAXRECURSION n) through
 * optionStart, then walks the WITH list. Each expression whose body names itself goes to counted.
 * counted splits the body into members, checks how they are joined, and writes two expressions: an
 * inner one carrying an extra level column, and an outer one under the original name that selects
 * the original columns back from it. columnNames or listNames supply those columns, and namesTable
 * decides which tokens refer to the expression itself.
 */
#include "RecursiveWith.h"
#include "Meanings.h"
#include "QueryRefusals.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

namespace {

using translation::isClauseWord;
using translation::matchParen;
using translation::oneOf;
using translation::op;
using translation::syntaxError;
using translation::Toks;
using translation::word;

// The largest limit OPTION (MAXRECURSION n) takes.
constexpr int kMaxRecursionOption = 32767;

// The column added to the inner expression: 0 in anchor members, and dpx_recursion applied to the
// level of the row read in recursive members.
const QString kLevel = QStringLiteral("dpx_level");

// Whether t[k] names the table name (not a column qualified by it, nor its qualifier).
bool namesTable(const Toks& t, int k, int to, const Token& name)
{
    // A dot before the token excludes the last part of s.t, and a dot after it excludes the
    // qualifier of t.col, so only the bare name counts.
    return t[k].isName() && t[k].text.compare(name.text, Qt::CaseInsensitive) == 0 && !(k > 0 && t[k - 1].isOp("."))
           && !(k + 1 < to && t[k + 1].isOp("."));
}

bool reads(const Toks& t, int from, int to, const Token& name)
{
    for (int k = from; k < to; ++k)
        if (namesTable(t, k, to, name)) return true;
    return false;
}

// Whether t[k] is an alias after a table's name.
bool isAlias(const Toks& t, int k, int to)
{
    // Clause words and join keywords are not aliases, so in "from r inner join" counted still adds
    // the expression's name as the alias.
    return k < to && t[k].isName() && !(t[k].kind == TokKind::Word && (isClauseWord(t[k]) || oneOf(t[k], {"inner", "left", "right", "full", "outer", "cross", "option"})));
}

// The end of the select list of the member that begins at from (its SELECT).
int memberListEnd(const Toks& t, int from, int to)
{
    // depth keeps clause words inside a subquery or call from ending the list; the result is to
    // when the member has no such clause, as in "select 1".
    for (int k = from + 1, depth = 0; k < to; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && oneOf(t[k], {"from", "where", "group", "having", "order", "into"})) return k;
    }
    return to;
}

// The names of the columns of the select list of the member t[from, to) (its SELECT at from), as a
// common table expression takes them.
Toks columnNames(const Toks& t, int from, int to, const Token& cte)
{
    int a = from + 1;
    while (a < to && oneOf(t[a], {"distinct", "all"})) ++a;
    // TOP 10 skips two tokens, and TOP (n) skips past its closing parenthesis.
    if (a < to && t[a].isWord("top")) a = a + 1 < to && t[a + 1].isOp("(") ? matchParen(t, a + 1) + 1 : a + 2;
    const int end = memberListEnd(t, from, to);
    Toks names;
    while (a < end) {
        int b = a;
        for (int depth = 0; b < end && !(depth == 0 && t[b].isOp(",")); ++b) {
            if (t[b].isOp("(")) ++depth;
            else if (t[b].isOp(")")) --depth;
        }
        const Token& last = t[b - 1];
        if (last.isOp("*")) Refuse(QStringLiteral("递归的公用表表达式“%1”中的 SELECT *（请写出各列）").arg(cte.text));
        const bool named = last.isName() && !(last.kind == TokKind::Word && isClauseWord(last));
        // One of three forms gives the name: "name = value", a lone column, or a value ending in a
        // name after AS, a dot or any token but '('. For example "a.id" gives id and "n + 1 as m"
        // gives m. "count(*)" ends in ')' and is refused as column names.size() + 1.
        if (b - a >= 3 && t[a].isName() && t[a + 1].isOp("=")) names << t[a];
        else if (named && (b - a == 1 || t[b - 2].isWord("as") || t[b - 2].isOp(".") || !t[b - 2].isOp("(")))
            names << last;
        else
            throw EOleException(CteColumnNameError(cte.text, int(names.size()) + 1));
        // Each name gets a space before it, whatever its spacing in the source, because these
        // copies are placed elsewhere by joined.
        names.last().spaceBefore = true;
        a = b + 1;
    }
    return names;
}

// The names of a list "(a, b, ...)" at open.
Toks listNames(const Toks& t, int open)
{
    Toks names;
    for (int k = open + 1; k < matchParen(t, open); ++k)
        if (t[k].isName()) {
            names << t[k];
            names.last().spaceBefore = true;
        }
    return names;
}

Toks joined(const Toks& names)
{
    Toks out;
    for (int k = 0; k < names.size(); ++k) {
        if (k) out << op(QStringLiteral(","));
        out << names[k];
    }
    return out;
}

// The recursive common table expression name [(columns)] AS (body): its counting form and the
// name standing for its columns (see WithRecursionLimit).
Toks counted(const Toks& t, const Token& name, int columns, int open, int close, int limit)
{
    // the members, split where UNION [ALL], EXCEPT, INTERSECT join them
    struct Member { int from, to; bool unionAll; };   // unionAll: joined to the one before so
    QVector<Member> members;
    int start = open + 1;
    bool all = false;
    // k runs up to close so that the last member is closed there. A member after UNION ALL starts
    // past ALL, and k is reset so the increment lands on start. For example "select 1 union all
    // select n+1 from r" gives two members, the second with unionAll set.
    for (int k = open + 1, depth = 0; k <= close; ++k) {
        if (k < close && t[k].isOp("(")) { ++depth; continue; }
        if (k < close && t[k].isOp(")")) { --depth; continue; }
        if (k == close || (depth == 0 && oneOf(t[k], {"union", "except", "intersect"}))) {
            members << Member{start, k, all};
            if (k == close) break;
            all = t[k].isWord("union") && k + 1 < close && t[k + 1].isWord("all");
            start = k + (all ? 2 : 1);
            k = start - 1;
        }
    }
    int first = -1;
    for (int m = 0; m < members.size(); ++m) {
        const bool recursive = reads(t, members[m].from, members[m].to, name);
        if (recursive && first < 0) first = m;
        // Once a member reads the expression, that member and every later one must follow UNION
        // ALL and read it too. At least one anchor must come first, which first == 0 rules out.
        if ((first >= 0 && !members[m].unionAll) || (first >= 0 && !recursive && m > first) || first == 0)
            throw EOleException(RecursiveCteError(name.text));
        if (!t[members[m].from].isWord("select")) syntaxError(t, members[m].from);
    }
    // Without a column list, the names come from the first member, which the check above makes an
    // anchor.
    const Toks names = columns >= 0 ? listNames(t, columns) : columnNames(t, members[0].from, members[0].to, name);
    Token inner = name;
    inner.text = QStringLiteral("dpx_rec_") + name.text;
    Toks out{inner};
    if (columns >= 0) out << op(QStringLiteral("(")) << joined(names) << op(QStringLiteral(",")) << word(kLevel) << op(QStringLiteral(")"));
    out << word(QStringLiteral("as")) << op(QStringLiteral("("), true);
    for (int m = 0; m < members.size(); ++m) {
        const Member& mb = members[m];
        // For a UNION ALL member the token before from is ALL, so the join is written out.
        // Otherwise the UNION, EXCEPT or INTERSECT before the member is copied.
        if (m && mb.unionAll) out << word(QStringLiteral("union")) << word(QStringLiteral("all"));
        else if (m) out << t[mb.from - 1];
        const bool recursive = m >= first;
        const int listEnd = memberListEnd(t, mb.from, mb.to);
        for (int k = mb.from; k < mb.to; ++k) {
            // The level column goes last in the select list, just before the member's first
            // clause, matching its place in the inner column list.
            if (k == listEnd) {
                out << op(QStringLiteral(","));
                if (recursive) out += Tokenize(QStringLiteral(" dpx_recursion(%1, %2) as %1").arg(kLevel).arg(limit));
                else out += Tokenize(QStringLiteral(" 0 as %1").arg(kLevel));
            }
            // A reference in a recursive member reads the inner expression, aliased by the
            // original name unless an alias follows, so columns qualified by that name still
            // resolve.
            if (recursive && namesTable(t, k, mb.to, name)) {
                Token ref = inner;
                ref.spaceBefore = t[k].spaceBefore;
                out << ref;
                if (!(k + 1 < mb.to && t[k + 1].isWord("as")) && !isAlias(t, k + 1, mb.to)) {
                    Token alias = name;
                    alias.spaceBefore = true;
                    out << alias;
                }
                continue;
            }
            out << t[k];
        }
        // A member with no clause after its list never meets listEnd in the loop, so its level
        // column is added at its end.
        if (listEnd == mb.to) {
            out << op(QStringLiteral(","));
            out += Tokenize(recursive ? QStringLiteral(" dpx_recursion(%1, %2) as %1").arg(kLevel).arg(limit) : QStringLiteral(" 0 as %1").arg(kLevel));
        }
    }
    // The outer expression under the original name selects only the named columns, so the rest of
    // the statement never sees dpx_level.
    out << op(QStringLiteral(")")) << op(QStringLiteral(","));
    Token outer = name;
    outer.spaceBefore = true;
    out << outer;
    if (columns >= 0) out << op(QStringLiteral("(")) << joined(names) << op(QStringLiteral(")"));
    out << word(QStringLiteral("as")) << op(QStringLiteral("("), true) << word(QStringLiteral("select"), false) << joined(names)
        << word(QStringLiteral("from")) << inner << op(QStringLiteral(")"));
    out.last().spaceBefore = false;
    out[0].spaceBefore = true;
    return out;
}

// The limit OPTION (MAXRECURSION n) at the end of t names, and where the OPTION begins (t's size
// when there is none).
int optionStart(const Toks& t, int& limit)
{
    // Without an OPTION the limit stays at T-SQL's default; a limit of 0 is passed on as it is.
    limit = kDefaultMaxRecursion;
    int depth = 0;
    for (int k = 0; k < t.size(); ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        if (depth != 0 || !t[k].isWord("option") || k + 1 >= t.size() || !t[k + 1].isOp("(")) continue;
        const int close = matchParen(t, k + 1);
        if (close + 1 < t.size() && !t[close + 1].isOp(";")) syntaxError(t, close + 1);
        // Only exactly "( MAXRECURSION number )" is taken, which puts close at k + 4. Any other
        // hint is refused with its own text, and only a ';' may follow.
        if (!(close == k + 4 && t[k + 2].isWord("maxrecursion") && t[k + 3].kind == TokKind::Number))
            Refuse(QStringLiteral("查询提示 %1").arg(Render(t, k, close + 1).trimmed()));
        bool ok = false;
        limit = t[k + 3].text.toInt(&ok);
        if (!ok || limit < 0 || limit > kMaxRecursionOption)
            Refuse(QStringLiteral("MAXRECURSION %1（它的值在 0 到 %2 之间）").arg(t[k + 3].text).arg(kMaxRecursionOption));
        return k;
    }
    return int(t.size());
}

} // namespace

QVector<Token> WithRecursionLimit(const QVector<Token>& t)
{
    int limit;
    const int end = optionStart(t, limit);
    // A statement without a WITH list still loses its OPTION and anything after it, including a
    // final ';'.
    if (t.isEmpty() || !t[0].isWord("with") || (t.size() > 1 && t[1].isOp("("))) return end < t.size() ? t.mid(0, end) : t;
    Toks out{t[0]};
    bool any = false;
    int i = 1;
    while (i < end && t[i].isName()) {
        const int nameAt = i++;
        int columns = -1;
        if (i < end && t[i].isOp("(")) {
            columns = i;
            i = matchParen(t, i) + 1;
        }
        if (i + 1 >= end || !t[i].isWord("as") || !t[i + 1].isOp("(")) break;
        const int open = i + 1, close = matchParen(t, open);
        // Recursion is decided by whether the body names the expression anywhere except as part of
        // a qualified name.
        if (reads(t, open + 1, close, t[nameAt])) {
            out += counted(t, t[nameAt], columns, open, close, limit);
            any = true;
        } else {
            out += t.mid(nameAt, close + 1 - nameAt);
        }
        i = close + 1;
        if (i >= end || !t[i].isOp(",")) break;
        out << t[i++];
    }
    if (!any) return end < t.size() ? t.mid(0, end) : t;
    // The main query is appended up to the OPTION, and RECURSIVE goes right after WITH, at out[0].
    out += t.mid(i, end - i);
    out.insert(1, word(QStringLiteral("recursive")));
    return out;
}

} // namespace tsql
