#include "QuantifiedComparisons.h"
#include "ColumnRefusals.h"
#include "Meanings.h"
#include "SelectList.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>

namespace tsql {

namespace {

using namespace translation;

// Whether t[i] is ALL, ANY or SOME after a comparison, a subquery after it.
bool quantifierAt(const Toks& t, int i)
{
    const Token& w = t[i];
    return w.kind == TokKind::Word && (w.text.size() == 3 || w.text.size() == 4) && oneOf(w, {"all", "any", "some"}) && i > 0
           && isComparison(t[i - 1]) && i + 2 < t.size() && t[i + 1].isOp("(") && t[i + 2].isWord("select");
}

// The first token of the value compared that ends before t[comparison]: back to the word or sign
// that joins it to the rest of the condition (AND, OR, NOT, WHERE, a '(' or ',' left open).
int leftStart(const Toks& t, int comparison)
{
    for (int k = comparison - 1; k >= 0; --k) {
        const Token& x = t[k];
        if (x.isOp(")")) {
            k = matchParenBack(t, k);
            continue;
        }
        if (x.isOp("(") || x.isOp(",") || x.isOp(";")
            || (x.kind == TokKind::Word && oneOf(x, {"where", "on", "having", "when", "then", "else", "and", "or", "not", "select", "set", "if",
                                                      "return", "while"})))
            return k + 1;
    }
    return 0;
}

bool isMark(const Token& x)
{
    return x.kind == TokKind::Word && x.text == u'?';
}

// t with each mark numbered by its place among them ("?1", "?2"), so that a mark written twice
// stands for its one value wherever it is written.
Toks withNumberedMarks(Toks t)
{
    int n = 0;
    for (Token& x : t)
        if (isMark(x)) x.text = u'?' + QString::number(++n);
    return t;
}

// Tokens written in a row, each part after a blank.
struct Written {
    Toks out;
    Written& operator<<(const char* text)
    {
        Toks x = Tokenize(QLatin1String(text));
        if (!x.isEmpty()) x[0].spaceBefore = true;
        out += x;
        return *this;
    }
    Written& operator<<(Toks x)
    {
        if (!x.isEmpty()) x[0].spaceBefore = true;
        out += x;
        return *this;
    }
};

// The comparison left <op> ALL|ANY (sub) as the engine's SQL writes it.
Toks quantified(const Toks& left, const QString& comparisonOp, bool all, Toks sub)
{
    const QVector<SelectItem> items = SelectListItems(sub, 0);
    if (items.size() != 1) throw EOleException(SubqueryColumnsError());
    const SelectItem& item = items.first();
    Token name = MakeToken(TokKind::Bracketed, item.name, false);
    if (item.kind == SelectItem::Star) {
        // a * of one column: that column named by a table expression of its own (which keeps its
        // comparison of texts); of more columns the engine's refusal (ColumnListMessage)
        name.text = QStringLiteral("dpx_v");
        Written one;
        one << "with" << kStarTable << "(dpx_v) as (" << sub << ") select dpx_v from" << kStarTable;
        sub = one.out;
        sub[0].spaceBefore = false;
    } else if (item.kind == SelectItem::Unnamed) {
        name.text = QStringLiteral("dpx_v");
        sub.insert(item.to, word(QStringLiteral("dpx_v")));
        sub.insert(item.to, word(QStringLiteral("as")));
    }
    const Toks value = Toks{word(QStringLiteral("dpx_q")), op(QStringLiteral(".")), name};
    QString o = comparisonOp;
    if (o == u"!=") o = QStringLiteral("<>");
    else if (o == u"!<") o = QStringLiteral(">=");
    else if (o == u"!>") o = QStringLiteral("<=");
    Written w;
    w.out << op(QStringLiteral("("), true);
    if (o == u"=" && !all) {
        w << left << "in (" << sub << ")";
    } else if (o == u"<>" && all) {
        w << left << "not in (" << sub << ")";
    } else {
        // EXT(value) of the subquery's rows, and 1 where none of them is NULL (NULL where one is)
        const auto of = [&](const char* f) {
            Written q;
            q << "(select" << f << "(" << value << ") from (" << sub << ") dpx_q)";
            return q.out;
        };
        Written whole;
        whole << "(select case when count(" << value << ") = count(*) then 1 end from (" << sub << ") dpx_q)";
        const bool greater = o.startsWith(u'>');
        const Toks comparison{MakeToken(TokKind::Op, o, true)};
        w << (all ? "not exists (" : "exists (") << sub << (all ? ") or (" : ") and (");
        if (o == u"=" || o == u"<>") {
            // equal to every value: to the least and the greatest; other than some: than either
            w << left << comparison << of("min") << (all ? "and" : "or") << left << comparison << of("max");
        } else {
            // greater than every value: than the greatest; than some value: than the least
            w << left << comparison << of(greater == all ? "max" : "min");
        }
        w << (all ? "and" : "or") << whole.out << (all ? "= 1)" : "= 0)");
    }
    w << ")";
    return w.out;
}

} // namespace

QVector<Token> WithQuantifiedComparisons(const QVector<Token>& t)
{
    int at = -1;
    for (int i = 1; i < t.size() && at < 0; ++i)
        if (quantifierAt(t, i)) at = i;
    if (at < 0) return t;
    // A mark is written as often as the value it is part of: each then stands for its own value.
    Toks out = std::any_of(t.begin(), t.end(), isMark) ? withNumberedMarks(t) : t;
    while (at >= 0) {
        const int comparison = at - 1, open = at + 1, close = matchParen(out, open);
        const int from = leftStart(out, comparison);
        if (from >= comparison) syntaxError(out, comparison);
        Toks replaced = quantified(out.mid(from, comparison - from), out[comparison].text, out[at].isWord("all"),
                                   out.mid(open + 1, close - open - 1));
        replaced[0].spaceBefore = out[from].spaceBefore;
        out = out.mid(0, from) + replaced + out.mid(close + 1);
        at = -1;
        for (int i = 1; i < out.size() && at < 0; ++i)
            if (quantifierAt(out, i)) at = i;
    }
    return out;
}

} // namespace tsql
