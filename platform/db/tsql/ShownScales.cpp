#include "ShownScales.h"
#include "SelectList.h"
#include "TranslationParts.h"

namespace tsql {

namespace {

using translation::matchParen;
using translation::Toks;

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

// Whether sql may show a division of decimals: the forms the translation writes them in.
bool mayShowScales(const QString& sql)
{
    return sql.contains(QLatin1String("dpx_decdiv(")) || sql.contains(QLatin1String("dpx_coldiv(")) || sql.contains(QLatin1String("trunc(("));
}

QVector<ShownScale> scalesOf(const Toks& t)
{
    QVector<ShownScale> out;
    for (int k = 0, depth = 0; k < t.size(); ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && (t[k].isWord("union") || t[k].isWord("except") || t[k].isWord("intersect"))) return {};
    }
    const int select = OutermostSelect(t);
    if (select < 0) return out;
    bool any = false;
    for (const SelectItem& item : SelectListItems(t, select)) {
        out << divisionScale(t, item.from, item.valueEnd);
        any = any || out.last().scale != -1;
    }
    if (!any) out.clear();
    return out;
}

} // namespace

QVector<ShownScale> ShownScales(const QString& sql)
{
    if (!mayShowScales(sql)) return {};
    try {
        return scalesOf(Tokenize(sql));
    } catch (...) {
        return {};
    }
}

SelectShape ReadSelectShape(const QString& sql)
{
    SelectShape shape;
    Toks t;
    try {
        t = Tokenize(sql);
    } catch (...) {
        return shape;
    }
    if (!t.isEmpty() && (t[0].isWord("select") || t[0].isWord("with"))) {
        for (const SelectItem& item : SelectListItems(t, OutermostSelect(t))) {
            if (item.from == item.to) {
                shape.kinds.clear();
                break;
            }
            shape.kinds << item.kind;
        }
    }
    if (mayShowScales(sql)) shape.scales = scalesOf(t);
    return shape;
}

QVector<bool> UnnamedColumns(const QVector<SelectItem::Kind>& kinds, int columns)
{
    const int firstStar = int(kinds.indexOf(SelectItem::Star)), lastStar = int(kinds.lastIndexOf(SelectItem::Star));
    if (kinds.isEmpty() || (firstStar < 0 ? kinds.size() != columns : kinds.size() - (lastStar - firstStar + 1) > columns)) return {};
    QVector<bool> unnamed(columns, false);
    for (int k = 0; k < kinds.size(); ++k) {
        if (kinds[k] != SelectItem::Unnamed) continue;
        if (firstStar < 0 || k < firstStar) unnamed[k] = true;
        else if (k > lastStar) unnamed[columns - int(kinds.size()) + k] = true;
    }
    return unnamed;
}

} // namespace tsql
