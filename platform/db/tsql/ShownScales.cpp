#include "ShownScales.h"
#include "Arithmetic.h"
#include "SelectList.h"
#include "ShownTypes.h"
#include "TranslationParts.h"
#include <algorithm>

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
    } else if (t[a].isWord("dpx_coldiv") && last.kind == TokKind::Number && t[b - 3].isOp(",")) {   // the server's, its scale written in
        s.scale = last.text.toInt();
    } else if (t[a].isWord("dpx_coldiv")) {
        int strings = 0;
        for (int k = b - 2; k > a + 1 && strings < 2; --k) {
            if (t[k].kind != TokKind::String) continue;
            (strings++ == 0 ? s.typing : s.hint) = t[k].text;
        }
        if (strings == 2) s.scale = -2;
        s.typing = s.typing.replace(u';', u' ') + QStringLiteral(" /");
    }
    return s;
}

// The value of item without a COLLATE after it (the embedded engine's "case ... end collate
// dpxci"): its end.
int valueEnd(const Toks& t, const SelectItem& item)
{
    const int end = item.valueEnd;
    return end - item.from >= 3 && t[end - 2].isWord("collate") ? end - 2 : end;
}

QVector<ShownScale> scalesOf(const Toks& t)
{
    // the select lists of the statement: one, or each of a UNION, EXCEPT or INTERSECT
    QVector<QVector<SelectItem>> lists;
    for (int k = 0, depth = 0; k < t.size(); ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isWord("select")) lists << SelectListItems(t, k);
    }
    if (lists.isEmpty() || std::any_of(lists.begin(), lists.end(), [&](const auto& l) { return l.size() != lists[0].size(); }))
        return {};
    const int n = int(lists[0].size());
    QVector<ShownScale> out(n);
    // Each column's type: a division's scale as the translation wrote it; else the type of its
    // value's parts, a UNION's the type of highest precedence among its lists' (a column alone
    // its declared type, or what a derived table, a common table expression or a view computes:
    // the engines show a table's column by its own type).
    QVector<std::pair<int, int>> values;
    QVector<int> typed;
    for (int i = 0; i < n; ++i) {
        if (lists.size() == 1) {
            out[i] = divisionScale(t, lists[0][i].from, lists[0][i].valueEnd);
            if (out[i].scale != -1) continue;
        }
        for (const QVector<SelectItem>& list : lists) values.append({list[i].from, valueEnd(t, list[i])});
        typed << i;
    }
    const QStringList typings = ValueTypings(t, values);
    QVector<QStringList> refs(n);
    bool any = false;
    for (int k = 0; k < typed.size(); ++k) {
        QString typing;
        for (int b = 0; b < lists.size(); ++b) {
            // a NULL takes the type of the others
            const auto [from, to] = values[k * int(lists.size()) + b];
            if (to == from + 1 && t[from].isWord("null")) continue;
            const QString& one = typings[k * int(lists.size()) + b];
            if (one.isEmpty()) {
                typing.clear();
                break;
            }
            typing = typing.isEmpty() ? one : typing + u' ' + one + QStringLiteral(" C");
        }
        if (typing.isEmpty()) continue;
        for (const QString& part : typing.split(u' '))
            if (part.startsWith(u'c') && !refs[typed[k]].contains(part.mid(1), Qt::CaseInsensitive)) refs[typed[k]] << part.mid(1);
        ShownScale& s = out[typed[k]];
        if (refs[typed[k]].isEmpty()) {
            // of literals and CASTs alone: known here
            int precision = 0, scale = 0;
            bool integer = false;
            if (TypingType(typing, [](const QString&) { return QString(); }, precision, scale, integer) && !integer) s.scale = scale;
        } else {
            s.scale = -2;
            s.typing = typing;
            any = true;
        }
    }
    // the hints the embedded engine reads the columns' declared types by: the tables of the
    // statement and the columns each value reads
    if (any) {
        Toks hinted = t;
        const int first = int(hinted.size());
        for (int i = 0; i < n; ++i) hinted << ColumnHint(refs[i]);
        WithTableHints(hinted);
        for (int i = 0; i < n; ++i)
            if (out[i].scale == -2 && out[i].hint.isEmpty()) out[i].hint = hinted[first + i].text;
    }
    if (std::all_of(out.begin(), out.end(), [](const ShownScale& s) { return s.scale == -1; })) out.clear();
    return out;
}

} // namespace

QVector<ShownScale> ShownScales(const QString& sql)
{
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
    for (const Token& x : t)
        if (x.kind == TokKind::Number && !x.text.contains(u'e', Qt::CaseInsensitive) && PastDoubleDigits(QStringView(x.text)))
            shape.longNumbers = true;
    try {
        shape.scales = scalesOf(t);
    } catch (...) {
        shape.scales.clear();
    }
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
