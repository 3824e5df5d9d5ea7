/*
 * Splits a SELECT's list into items and classifies each one. SelectListItems skips the list's
 * leading DISTINCT, ALL and TOP, then cuts the rest at commas at its own depth and hands each span
 * to itemOf. itemOf decides whether the span is a star, a bare column, an aliased value or an
 * unnamed value. OutermostSelect supplies the SELECT to start from.
 */
#include "SelectList.h"
#include "TranslationParts.h"

namespace tsql {

namespace {

using translation::Toks;

// The words that end a select list at its own depth.
bool endsSelectList(const Token& t)
{
    return translation::oneOf(t, {"from", "into", "where", "group", "having", "order", "union", "intersect", "except",
                                  "limit", "offset", "window", "for", "fetch"})
           || t.isOp(";");
}

// Whether t ends a value, so that a name after it is an alias ("x a", "f(x) a", "'x' a").
bool endsAliasedValue(const Token& t)
{
    if (t.isOp(")") || t.kind == TokKind::String || t.kind == TokKind::Number || t.isWord("end")) return true;
    return t.isName() && !(t.kind == TokKind::Word && (translation::isClauseWord(t) || t.isWord("collate")));
}

SelectItem itemOf(const Toks& t, int a, int b)
{
    SelectItem item;
    item.from = a;
    item.to = item.valueEnd = b;
    const int n = b - a;
    if (n == 0) return item;
    const Token& last = t[b - 1];
    // "*" alone, or "t.*" (at least three tokens with '.' before the star).
    if (last.isOp("*") && (n == 1 || (n >= 3 && t[b - 2].isOp(".")))) {
        item.kind = SelectItem::Star;
        return item;
    }
    // An odd count of tokens alternating name and '.', e.g. "s.t.c" is five tokens: name . name .
    // name.
    bool column = n % 2 == 1;   // c, t.c, s.t.c
    for (int k = a; column && k < b; ++k) column = (k - a) % 2 == 0 ? t[k].isName() : t[k].isOp(".");
    if (column) {
        item.kind = SelectItem::Column;
        item.name = last.text;
        return item;
    }
    if (n >= 2 && last.isName() && !(last.kind == TokKind::Word && translation::isClauseWord(last))) {
        const Token& before = t[b - 2];
        if (before.isWord("as") || endsAliasedValue(before)) {
            item.kind = SelectItem::Aliased;
            item.name = last.text;
            // "x as a" leaves the value as "x" (b - 2); "f(x) a" leaves "f(x)" (b - 1).
            item.valueEnd = before.isWord("as") ? b - 2 : b - 1;
        }
    }
    return item;
}

} // namespace

int OutermostSelect(const QVector<Token>& t)
{
    // A WITH's common table expressions sit inside parentheses, so the first SELECT at depth 0 is
    // the outer one.
    for (int i = 0, depth = 0; i < t.size(); ++i) {
        if (t[i].isOp("(")) ++depth;
        else if (t[i].isOp(")")) --depth;
        else if (depth == 0 && t[i].isWord("select")) return i;
    }
    return -1;
}

QVector<SelectItem> SelectListItems(const QVector<Token>& t, int select, int to)
{
    QVector<SelectItem> items;
    if (to < 0) to = int(t.size());
    int i = select + 1;
    while (i < to && (t[i].isWord("distinct") || t[i].isWord("all"))) ++i;
    if (i < to && t[i].isWord("top")) {
        if (i + 1 < to && t[i + 1].isOp("(")) {
            // TOP (n): past its closing parenthesis
            int depth = 0;
            for (++i; i < to; ++i) {
                if (t[i].isOp("(")) ++depth;
                else if (t[i].isOp(")") && --depth == 0) break;
            }
            // Step past TOP's closing ')'.
            ++i;
        } else {
            // TOP n: skip TOP and its number.
            i += 2;
        }
        if (i < to && t[i].isWord("percent")) ++i;
        if (i + 1 < to && t[i].isWord("with") && t[i + 1].isWord("ties")) i += 2;
    }
    // The loop runs up to i == to so that the last item is emitted; a ')' at depth 0 closes the
    // enclosing subquery and ends the list.
    for (int from = i, depth = 0; i <= to; ++i) {
        const bool end = i == to || (depth == 0 && (endsSelectList(t[i]) || t[i].isOp(")")));
        if (end || (depth == 0 && t[i].isOp(","))) {
            items << itemOf(t, from, i);
            from = i + 1;
            if (end) break;
        } else if (t[i].isOp("(")) {
            ++depth;
        } else if (t[i].isOp(")")) {
            --depth;
        }
    }
    return items;
}

} // namespace tsql
