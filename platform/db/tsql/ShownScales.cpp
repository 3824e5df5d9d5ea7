#include "ShownScales.h"
#include "TranslationParts.h"

namespace tsql {

namespace {

using translation::matchParen;
using translation::Toks;

// Whether the select list item t[a, b) ends with an alias: the index where its value ends.
int valueEnd(const Toks& t, int a, int b)
{
    if (b - a >= 3 && t[b - 2].isWord("as") && t[b - 1].isName()) return b - 2;
    if (b - a >= 2 && t[b - 1].isName() && t[b - 1].kind == TokKind::Word && t[b - 2].isOp(")")) return b - 1;
    return b;
}

// The scale of the value t[a, b) where it is one division of decimals at T-SQL's scale: the
// embedded engine's dpx_decdiv(x, (y), scale), the server's trunc((x + 0.000…) / (y), scale),
// either engine's dpx_coldiv(x, (y), ..., 'hint', 'typing').
ShownScale divisionScale(const Toks& t, int a, int b)
{
    ShownScale s;
    if (a < b && (t[a].isOp("-") || t[a].isOp("+"))) ++a;
    if (b - a < 4 || t[a].kind != TokKind::Word || !t[a + 1].isOp("(") || matchParen(t, a + 1) != b - 1) return s;
    const Token& last = t[b - 2];
    if (t[a].isWord("dpx_decdiv") && last.kind == TokKind::Number) {
        s.scale = last.text.toInt();
    } else if (t[a].isWord("trunc") && last.kind == TokKind::Number && t[a + 2].isOp("(")) {
        const int left = matchParen(t, a + 2);
        if (left > a + 4 && t[left - 2].isOp("+") && t[left - 1].kind == TokKind::Number && t[left - 1].text.startsWith(QLatin1String("0."))
            && left + 1 < b && t[left + 1].isOp("/"))
            s.scale = last.text.toInt();
    } else if (t[a].isWord("dpx_coldiv") && last.kind == TokKind::Number && t[b - 3].isOp(",")) {   // the server's, its scale written in
        s.scale = last.text.toInt();
    } else if (t[a].isWord("dpx_coldiv")) {
        int strings = 0;
        for (int k = b - 2; k > a + 1 && strings < 2; --k) {
            if (t[k].kind != TokKind::String) continue;
            (strings++ == 0 ? s.typing : s.hint) = t[k].text;
        }
        if (strings == 2) s.scale = -2;
    }
    return s;
}

} // namespace

QVector<ShownScale> ShownScales(const QString& sql)
{
    QVector<ShownScale> out;
    if (!sql.contains(QLatin1String("dpx_decdiv(")) && !sql.contains(QLatin1String("dpx_coldiv(")) && !sql.contains(QLatin1String("trunc((")))
        return out;
    Toks t;
    try {
        t = Tokenize(sql);
    } catch (...) {
        return out;
    }
    int select = -1;
    for (int k = 0, depth = 0; k < t.size(); ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && (t[k].isWord("union") || t[k].isWord("except") || t[k].isWord("intersect"))) return {};
        else if (depth == 0 && select < 0 && t[k].isWord("select")) select = k;
    }
    if (select < 0) return out;
    int a = select + 1;
    while (a < t.size() && (t[a].isWord("distinct") || t[a].isWord("all"))) ++a;
    bool any = false;
    for (int k = a, depth = 0; k <= t.size(); ++k) {
        const bool end = k == t.size() || (depth == 0 && (t[k].isWord("from") || t[k].isWord("into") || t[k].isWord("where")
                                                          || t[k].isWord("group") || t[k].isWord("order") || t[k].isWord("limit")
                                                          || t[k].isOp(";")));
        if (end || (depth == 0 && t[k].isOp(","))) {
            out << divisionScale(t, a, valueEnd(t, a, k));
            any = any || out.last().scale != -1;
            a = k + 1;
            if (end) break;
            continue;
        }
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
    }
    if (!any) out.clear();
    return out;
}

} // namespace tsql
