#include "ServerBits.h"
#include "TranslationParts.h"

namespace tsql {

namespace {

using namespace translation;

// Whether t ends an operand, so that a name after it is an alias.
bool endsValue(const Token& t)
{
    return t.isOp(")") || t.kind == TokKind::Number || t.kind == TokKind::String || t.isWord("end") || t.isWord("null")
           || (t.isName() && !(t.kind == TokKind::Word && isClauseWord(t)));
}

// The first token of the left operand of the ^ at at: back over everything at its depth that
// T-SQL joins before it (+ - ^ & | and tighter), to a comparison, a clause word, a ',' or an open
// parenthesis.
int leftFrom(const Toks& t, int at)
{
    int k = at - 1;
    for (; k >= 0; --k) {
        const Token& x = t[k];
        if (x.isOp(")")) {
            k = matchParenBack(t, k);
            continue;
        }
        if (x.isWord("end")) {
            k = translation::caseStart(t, k);
            continue;
        }
        if (x.isWord("null")) continue;
        if (x.isOp("(") || x.isOp(",") || x.isOp(";") || isComparison(x) || (x.kind == TokKind::Word && isClauseWord(x))) break;
    }
    return k + 1;
}

// The end (exclusive) of the right operand of the ^ at at: its sign and the terms T-SQL computes
// before it (* / %), up to the next + - ^ & |, a comparison, a clause word, ',' or ')'.
int rightTo(const Toks& t, int at)
{
    int k = at + 1;
    while (k < t.size() && (t[k].isOp("-") || t[k].isOp("+") || t[k].isOp("~"))) ++k;
    bool ended = false;
    for (; k < t.size(); ++k) {
        const Token& x = t[k];
        if (x.isOp("(")) {
            k = matchParen(t, k);
            ended = true;
            continue;
        }
        if (x.isWord("case")) {
            const int end = translation::caseEnd(t, k);
            k = end < 0 ? int(t.size()) : end;
            ended = true;
            continue;
        }
        if (x.isOp("*") || x.isOp("/") || x.isOp("%") || x.isOp(".")) {
            ended = false;
            continue;
        }
        if (x.kind == TokKind::Op || (x.kind == TokKind::Word && isClauseWord(x) && !x.isWord("null")) || (ended && x.isName())) break;
        ended = endsValue(x);
    }
    return k;
}

Toks bitOf(const Toks& value)
{
    Toks out = Tokenize(QStringLiteral("(select case when dpx_b.v is null then null when upper(trim(cast(dpx_b.v as text))) = 'TRUE' then 1 "
                                       "when upper(trim(cast(dpx_b.v as text))) = 'FALSE' then 0 when trim(cast(dpx_b.v as text)) = '' "
                                       "then 0 when cast(cast(dpx_b.v as text) as numeric) <> 0 then 1 else 0 end from (select"));
    Toks v = value;
    if (!v.isEmpty()) v[0].spaceBefore = true;
    out += v;
    out += Tokenize(QStringLiteral(" as v) dpx_b)"));
    return out;
}

} // namespace

QVector<Token> WithServerBits(const QVector<Token>& t)
{
    bool any = false;
    for (const Token& x : t)
        if (x.isOp("^") || x.isWord("bit")) any = true;
    if (!any) return t;
    Toks out = t;
    // CAST(x AS bit), innermost first
    for (int i = int(out.size()) - 2; i >= 0; --i) {
        if (!out[i].isWord("cast") || !out[i + 1].isOp("(")) continue;
        const int close = matchParen(out, i + 1);
        if (close - 2 <= i + 2 || !out[close - 1].isWord("bit") || !out[close - 2].isWord("as")) continue;
        Toks bit = bitOf(out.mid(i + 2, close - 2 - (i + 2)));
        bit[0].spaceBefore = out[i].spaceBefore;
        out = out.mid(0, i) + bit + out.mid(close + 1);
    }
    // a ^ b, left to right
    for (int i = 0; i < out.size(); ++i) {
        if (!out[i].isOp("^")) continue;
        const int from = leftFrom(out, i), to = rightTo(out, i);
        if (from >= i || to <= i + 1) continue;
        Toks left = out.mid(from, i - from), right = out.mid(i + 1, to - i - 1);
        left[0].spaceBefore = right[0].spaceBefore = false;
        Toks x{op(QStringLiteral("("), out[from].spaceBefore), op(QStringLiteral("("))};
        x += left;
        x << op(QStringLiteral(")")) << op(QStringLiteral("#"), true) << op(QStringLiteral("("), true);
        x += right;
        x << op(QStringLiteral(")")) << op(QStringLiteral(")"));
        out = out.mid(0, from) + x + out.mid(to);
        i = from;
    }
    return out;
}

} // namespace tsql
