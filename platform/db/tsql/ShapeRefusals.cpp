#include "ShapeRefusals.h"
#include "ColumnRefusals.h"
#include "Meanings.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

using translation::matchParen;
using translation::oneOf;
using translation::Toks;

namespace {

// The index of the END of the CASE at k (the end of t where it has none).
int shapeCaseEnd(const Toks& t, int k)
{
    const int end = translation::caseEnd(t, k);
    return end < 0 ? int(t.size()) - 1 : end;
}

// The end (exclusive) of the condition that begins at from: the first word at its depth that
// ends it (ends), a ')' closing its depth, ';' or the end of t.
int conditionEnd(const Toks& t, int from, std::initializer_list<const char*> ends)
{
    int k = from;
    for (; k < t.size(); ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (t[k].isOp(")") || t[k].isOp(";") || oneOf(t[k], ends)) break;
        else if (t[k].isWord("case")) k = shapeCaseEnd(t, k);   // its WHEN, THEN and END are its own
    }
    return std::min<int>(k, int(t.size()));
}

// Whether the part [from, to) of a condition (no AND or OR at its depth) compares, matches or
// tests: a comparison, LIKE, IN, BETWEEN, IS or EXISTS at its depth.
bool testsSomething(const Toks& t, int from, int to)
{
    for (int k = from; k < to; ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (translation::isComparison(t[k]) || oneOf(t[k], {"like", "in", "between", "is", "exists"})) return true;
        else if (t[k].isWord("case")) k = shapeCaseEnd(t, k);
    }
    return false;
}

// The condition [from, to): each of its parts joined by AND and OR tests something, or is a
// condition in parentheses; a value alone is none (T-SQL: "an expression of non-boolean type").
void checkCondition(const Toks& t, int from, int to)
{
    int part = from;
    bool between = false;   // the AND that follows is BETWEEN's
    for (int k = from; k <= to; ++k) {
        if (k < to && t[k].isOp("(")) {
            k = matchParen(t, k);
            continue;
        }
        if (k < to && t[k].isWord("case")) {
            k = shapeCaseEnd(t, k);
            continue;
        }
        if (k < to && t[k].isWord("between")) between = true;
        if (k < to && !oneOf(t[k], {"and", "or"})) continue;
        if (k < to && t[k].isWord("and") && between) {
            between = false;
            continue;
        }
        int a = part;
        while (a < k && t[a].isWord("not")) ++a;
        part = k + 1;
        if (a >= k) continue;   // nothing: the syntax's error, the engine's to say
        if (t[a].isOp("(") && matchParen(t, a) == k - 1 && !(a + 1 < k && t[a + 1].isWord("select"))) {
            checkCondition(t, a + 1, k - 1);
            continue;
        }
        if (!testsSomething(t, a, k)) throw EOleException(ConditionError());
    }
}

// The end (exclusive) of the table a JOIN at j joins: its name or derived table, its alias and
// its hints.
int joinedTableEnd(const Toks& t, int j)
{
    int k = j + 1;
    if (k < t.size() && t[k].isOp("(")) k = matchParen(t, k) + 1;
    else {
        while (k < t.size() && (t[k].isName() || t[k].isOp(".")) && !(t[k].kind == TokKind::Word && translation::isClauseWord(t[k])))
            ++k;
    }
    if (k < t.size() && t[k].isWord("as")) ++k;
    if (k < t.size() && translation::isColumnPart(t[k])
        && !oneOf(t[k], {"inner", "left", "right", "full", "outer", "cross", "with", "option", "apply", "for"}))
        ++k;
    if (k < t.size() && t[k].isOp("(")) k = matchParen(t, k) + 1;   // the derived table's columns
    if (k + 1 < t.size() && t[k].isWord("with") && t[k + 1].isOp("(")) k = matchParen(t, k + 1) + 1;
    return k;
}

// A JOIN names its condition (ON), a CROSS JOIN none; a JOIN followed by another before its ON
// (a nested join) is left to the engines.
void checkJoin(const Toks& t, int j)
{
    const int k = joinedTableEnd(t, j);
    const bool on = k < t.size() && t[k].isWord("on");
    if (j > 0 && t[j - 1].isWord("cross")) {
        if (on) translation::syntaxError(t, k);
        return;
    }
    if (!on && !(k < t.size() && oneOf(t[k], {"join", "inner", "left", "right", "full", "cross"}))) translation::syntaxError(t, k);
}

// Whether the '(' at p opens a row of values used as one value: a ',' at its own depth, and
// none of a VALUES row, an IN list, a function's or a type's arguments, a list of columns, a
// subquery or a window (valuesDepth: the depth of the statement's VALUES rows, p's own depth).
int rowComma(const Toks& t, int p, bool valuesRow)
{
    if (p + 1 < t.size() && t[p + 1].isWord("select")) return -1;
    if (p > 0) {
        const Token& before = t[p - 1];
        if (valuesRow && (before.isWord("values") || before.isOp(","))) return -1;
        const bool value = before.kind == TokKind::Op
                               ? !before.isOp(")")
                               : oneOf(before, {"select", "where", "and", "or", "not", "when", "then", "else", "on", "having", "case",
                                                "distinct", "all", "by", "return", "set"});
        if (!value) return -1;
    }
    const int close = matchParen(t, p);
    for (int k = p + 1; k < close; ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (t[k].isOp(",")) return k;
    }
    return -1;
}

// The argument count of the call whose '(' is at open, and where its second argument begins.
int argumentCount(const Toks& t, int open, int& second)
{
    const int close = matchParen(t, open);
    int count = close > open + 1 ? 1 : 0;
    second = -1;
    for (int k = open + 1; k < close; ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (t[k].isOp(",")) {
            if (++count == 2) second = k + 1;
        }
    }
    return count;
}

// The column types CREATE TABLE takes, as both engines store them.
bool knownColumnType(const Token& type)
{
    for (const char* k : {"int", "integer", "smallint", "tinyint", "bigint", "bit", "decimal", "numeric", "money", "smallmoney", "float",
                          "real", "datetime", "smalldatetime", "date", "char", "varchar", "nchar", "nvarchar", "text", "ntext", "image"})
        if (type.isName(k)) return true;
    return false;
}

// CREATE TABLE t (c type …, …): each column's type one of them.
void checkColumnTypes(const Toks& t)
{
    int k = 2;
    while (k + 1 < t.size() && t[k + 1].isOp(".")) k += 2;
    if (!(k + 1 < t.size() && t[k + 1].isOp("("))) return;
    const int close = matchParen(t, k + 1);
    for (int j = k + 2; j < close; ++j) {
        if (t[j].isOp("(")) {
            j = matchParen(t, j);
            continue;
        }
        const bool starts = j == k + 2 || t[j - 1].isOp(",");
        if (!starts || !t[j].isName() || oneOf(t[j], {"constraint", "primary", "unique", "foreign", "check", "index"})) continue;
        if (j + 1 < close && t[j + 1].isName() && !t[j + 1].isWord("as") && !knownColumnType(t[j + 1]))
            throw EOleException(UnknownTypeError(t[j + 1].text.toLower()));
    }
}

} // namespace

void RefuseStatementShapes(const QVector<Token>& t)
{
    if (t.isEmpty()) return;
    if (t[0].isWord("create")) {
        if (t.size() > 2 && t[1].isWord("table")) checkColumnTypes(t);
        return;
    }
    // For each open parenthesis (and the statement): whether a JOIN stands at its depth (its ON
    // is a condition), whether its '(' are VALUES rows, and for each CASE opened whether it is
    // a searched one (its WHEN a condition).
    QVector<bool> joined{false}, values{false};
    QVector<QVector<bool>> searched{{}};
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isOp("(")) {
            if (const int comma = rowComma(t, i, values.last()); comma >= 0) translation::syntaxError(t, comma);
            joined << false;
            values << false;
            searched << QVector<bool>{};
            continue;
        }
        if (x.isOp(")")) {
            if (joined.size() > 1) {
                joined.removeLast();
                values.removeLast();
                searched.removeLast();
            }
            continue;
        }
        if (x.kind != TokKind::Word) continue;
        if (x.isWord("option") && i + 1 < t.size() && t[i + 1].isOp("(")) {
            i = matchParen(t, i + 1);   // the query's hints: OPTION (HASH JOIN) names no table
            continue;
        }
        if (x.isWord("values")) values.last() = true;
        else if (x.isWord("select")) values.last() = false;
        else if (x.isWord("join")) {
            joined.last() = true;
            checkJoin(t, i);
        } else if (x.isWord("case")) searched.last() << (i + 1 < t.size() && t[i + 1].isWord("when"));
        else if (x.isWord("end") && !searched.last().isEmpty()) searched.last().removeLast();
        else if (x.isWord("where") || x.isWord("having")) {
            checkCondition(t, i + 1, conditionEnd(t, i + 1, {"group", "having", "order", "union", "except", "intersect", "option", "for"}));
        } else if (x.isWord("on") && joined.last()) {
            checkCondition(t, i + 1, conditionEnd(t, i + 1, {"join", "inner", "left", "right", "full", "cross", "outer", "where", "group",
                                                             "having", "order", "union", "except", "intersect", "option", "for"}));
        } else if (x.isWord("when") && !searched.last().isEmpty() && searched.last().last()) {
            checkCondition(t, i + 1, conditionEnd(t, i + 1, {"then"}));
        } else if (i + 1 < t.size() && t[i + 1].isOp("(") && !(i > 0 && t[i - 1].isOp("."))) {
            int second = -1;
            if (x.isWord("round")) {
                const int n = argumentCount(t, i + 1, second);
                if (n < 2 || n > 3) throw EOleException(ArgumentCountError(x.text));
            } else if (oneOf(x, {"ltrim", "rtrim"}) && argumentCount(t, i + 1, second) == 2) {
                int k = second;
                if (k < t.size() && (t[k].isOp("-") || t[k].isOp("+"))) ++k;
                if (k < t.size() && t[k].kind == TokKind::Number) throw EOleException(TrimCharactersError(x.text));
            }
        }
    }
}

} // namespace tsql
