/*
 * Supports SELECT … INTO. SelectIntoAt finds a top-level INTO in the select list, reads the new
 * table's name and refuses any unnamed column. SelectIntoTypes then gives each column a type by
 * the form of its value. Both read SelectListItems before the INTO position that SelectIntoAt
 * returns.
 */
#include "SelectInto.h"
#include "SelectList.h"
#include "TextCasts.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

using namespace translation;

QString SelectIntoNameError(int column)
{
    return QStringLiteral("SELECT … INTO 所列的第 %1 列没有列名：新表的每一列都要有名字（可用 AS 起名），这条语句没有执行。").arg(column);
}

int SelectIntoAt(const QVector<Token>& t, QString& name, int& end)
{
    if (t.isEmpty() || !t[0].isWord("select")) return -1;
    int into = -1;
    // The search stops at the first top-level clause word or ';', so an INTO in a later clause or
    // in a subquery is not taken.
    for (int i = 1, depth = 0; i < t.size() && into < 0; ++i) {
        if (t[i].isOp("(")) ++depth;
        else if (t[i].isOp(")")) --depth;
        else if (depth == 0 && t[i].isWord("into")) into = i;
        else if (depth == 0 && (t[i].isOp(";") || oneOf(t[i], {"from", "where", "group", "having", "order", "union", "except", "intersect"})))
            break;
    }
    if (into < 0) return -1;
    QualName qn;
    end = readName(t, into + 1, qn);
    name = qn.name;
    const QVector<SelectItem> items = SelectListItems(t, 0, into);
    for (int k = 0; k < items.size(); ++k)
        if (items[k].kind == SelectItem::Unnamed) throw EOleException(SelectIntoNameError(k + 1));
    return into;
}

namespace {

// The type of the value t[from, to) by its form (SelectIntoTypes); empty where it has none.
QString typeByForm(const QVector<Token>& t, int from, int to)
{
    // Parentheses that span the whole value are stripped, so ((1)) reads as 1.
    while (to - from >= 2 && t[from].isOp("(") && matchParen(t, from) == to - 1) {
        ++from;
        --to;
    }
    if (from >= to) return QString();
    const int sign = t[from].isOp("-") || t[from].isOp("+") ? 1 : 0;
    if (to - from == 1 + sign && t[from + sign].kind == TokKind::Number) return LiteralType(t[from + sign].text);
    // A string gives its own length, at least 1: 'abc' gives varchar(3), and N'' gives
    // nvarchar(1).
    if (to - from == 1 && t[from].kind == TokKind::String)
        return QStringLiteral("%1varchar(%2)").arg(QLatin1String(t[from].national ? "n" : "")).arg(std::max<qsizetype>(t[from].text.size(), 1));
    if (to - from == 1 && t[from].isWord("null")) return QStringLiteral("int");
    if (to - from < 3 || t[from].kind != TokKind::Word || !t[from + 1].isOp("(") || matchParen(t, from + 1) != to - 1) return QString();
    if (t[from].isWord("getdate") || t[from].isWord("dateadd")) return QStringLiteral("datetime");
    if (!t[from].isWord("cast")) return QString();
    int as = -1;
    for (int k = from + 2; k < to - 1 && as < 0; ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (t[k].isWord("as")) as = k;
    }
    if (as < 0 || as + 1 >= to - 1) return QString();
    QString type;
    // Type tokens are joined without spaces, so decimal(10, 2) becomes decimal(10,2). Only a type
    // without a length gets a default, e.g. cast(x as varchar) gives varchar(30).
    for (int k = as + 1; k < to - 1; ++k) type += t[k].text;
    type = type.toLower();
    for (const char* text : {"varchar", "nvarchar", "char", "nchar"})
        if (type == QLatin1String(text)) return type + QStringLiteral("(30)");
    if (type == u"decimal" || type == u"numeric") return type + QStringLiteral("(18,0)");
    return type;
}

} // namespace

QStringList SelectIntoTypes(const QVector<Token>& t, int into)
{
    const QVector<SelectItem> items = SelectListItems(t, 0, into);
    QStringList types;
    for (const SelectItem& item : items) {
        // A * leaves the number of columns unknown, so no types are given at all. Items without an
        // alias get an empty type.
        if (item.kind == SelectItem::Star) return {};
        types << (item.kind == SelectItem::Aliased ? typeByForm(t, item.from, item.valueEnd) : QString());
    }
    return types;
}

} // namespace tsql
