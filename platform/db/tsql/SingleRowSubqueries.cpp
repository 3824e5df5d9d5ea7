#include "SingleRowSubqueries.h"
#include "SelectList.h"
#include "TranslationParts.h"
#include <iterator>

namespace tsql {

using translation::matchParen;
using translation::oneOf;
using translation::Toks;

namespace {

// The name the counted subquery gives its one column.
const char* const kCountedValue = "dpx_v";

// Whether the '(' at i of t, a subquery's, stands where a value goes: after an operator or a
// word a value follows; not a derived table (fromList: in a FROM list, where ',' parts tables),
// an IN or EXISTS subquery, a part of a UNION.
bool subqueryIsValue(const Toks& t, int i, bool fromList)
{
    if (i == 0) return false;
    const Token& before = t[i - 1];
    if (before.kind == TokKind::Op) return !before.isOp(")") && !(before.isOp(",") && fromList);
    return oneOf(before, {"select", "where", "and", "or", "not", "when", "then", "else", "on", "having", "case", "distinct", "by", "set"});
}

// Whether the subquery s (its tokens, SELECT first) surely gives at most one row: an aggregate
// of no grouping, one limited to a row, one that reads no table; or is none this reads (a list of a "*" or of several
// values, which the engine refuses or answers as it is).
bool givesOneRow(const Toks& s)
{
    const QVector<SelectItem> items = SelectListItems(s, 0);
    if (items.size() != 1 || items[0].kind == SelectItem::Star) return true;
    bool grouped = false, aggregate = false, from = false;
    for (int k = 0, depth = 0; k < s.size(); ++k) {
        const Token& x = s[k];
        if (x.isOp("(")) {
            if (k + 1 < s.size() && s[k + 1].isWord("select")) k = matchParen(s, k);
            else ++depth;
            continue;
        }
        if (x.isOp(")")) {
            --depth;
            continue;
        }
        if (depth == 0 && oneOf(x, {"union", "except", "intersect"})) return false;
        if (depth == 0 && x.isWord("group")) grouped = true;
        if (depth == 0 && x.isWord("from")) from = true;
        if (depth == 0 && x.isWord("limit") && k + 1 < s.size() && s[k + 1].kind == TokKind::Number
            && (s[k + 1].text == u"1" || s[k + 1].text == u"0"))
            return true;
        // an aggregate of the list (not a window's)
        if (k >= items[0].from && k < items[0].to && k + 1 < s.size() && s[k + 1].isOp("(")
            && oneOf(x, {"count", "sum", "min", "max", "avg", "total", "group_concat"})) {
            const int close = matchParen(s, k + 1);
            aggregate = aggregate || !(close + 1 < s.size() && s[close + 1].isWord("over"));
        }
    }
    return !from || (aggregate && !grouped);   // a SELECT of no table gives one row (or none)
}

// The subquery s counting its rows, as SingleRowSubqueries.h shows.
Toks countedSubquery(const Toks& s)
{
    const SelectItem item = SelectListItems(s, 0)[0];
    const auto w = [](const char* text) { return translation::word(QString::fromLatin1(text)); };
    const auto o = [](const char* text) { return translation::op(QString::fromLatin1(text)); };
    Toks out{translation::word(QStringLiteral("select"), false), w(kCountedValue), w("from"), o("("), w("select"), w(kCountedValue),
             o(","), w("dpx_onerow"), o("("), o(")"), w("from"), o("(")};
    out += s.mid(0, item.valueEnd);
    out << w("as") << w(kCountedValue);
    out += s.mid(item.to);
    out << o(")") << o(")");
    return out;
}

Toks withCounts(const Toks& t)
{
    Toks out;
    out.reserve(t.size());
    QVector<bool> fromList{false};
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isOp("(") && i + 1 < t.size() && t[i + 1].isWord("select")) {
            const int close = matchParen(t, i);
            const Toks inner = withCounts(t.mid(i + 1, close - i - 1));
            const bool compound = close + 1 < t.size() && oneOf(t[close + 1], {"union", "except", "intersect"});
            out << x;
            if (!compound && subqueryIsValue(t, i, fromList.last()) && !givesOneRow(inner)) out += countedSubquery(inner);
            else out += inner;
            out << t[close];
            i = close;
            continue;
        }
        if (x.isOp("(")) fromList << false;
        else if (x.isOp(")") && fromList.size() > 1) fromList.removeLast();
        else if (x.isWord("from")) fromList.last() = true;
        else if (oneOf(x, {"where", "group", "having", "order", "union", "except", "intersect", "select", "limit"})) fromList.last() = false;
        out << x;
    }
    return out;
}

} // namespace

int CountedSelect(const QVector<Token>& t, int select)
{
    // select dpx_v from ( select dpx_v , dpx_onerow ( ) from ( select …
    static const char* const head[] = {"select", kCountedValue, "from", "(", "select", kCountedValue, ",", "dpx_onerow", "(", ")", "from", "("};
    const int n = int(std::size(head));
    if (select + n >= t.size()) return select;
    for (int k = 0; k < n; ++k) {
        const Token& x = t[select + k];
        if (!(x.kind == TokKind::Op ? x.text == QLatin1String(head[k]) : x.isWord(head[k]))) return select;
    }
    return select + n;
}

QVector<Token> WithSingleRowSubqueries(const QVector<Token>& t)
{
    // Most statements hold no subquery: they are given back as they are.
    bool any = false;
    for (int i = 0; i + 1 < t.size() && !any; ++i) any = t[i].isOp("(") && t[i + 1].isWord("select");
    return any ? withCounts(t) : t;
}

} // namespace tsql
