#include "UnionTypes.h"
#include "Meanings.h"
#include "platform/rtl/Exceptions.h"
#include <QHash>

namespace tsql {

QString MixedUnionColumnRefusal()
{
    return RefusalText(QStringLiteral("用 UNION、INTERSECT 或 EXCEPT 连接的查询的同一列中既有文字又有数字（T-SQL 把文字转换为数字的类型）"));
}

namespace {

// What an item of a select list [a, b) is: 'T' a text literal or a CAST to a text type, 'N' a number literal or a CAST to
// a number type, '?' anything else.
char unionItemKind(const QVector<Token>& t, int a, int b)
{
    if (b - a >= 3 && t[b - 2].isWord("as")) b -= 2;
    else if (b - a >= 2 && t[b - 1].isName() && (t[b - 2].kind == TokKind::String || t[b - 2].kind == TokKind::Number || t[b - 2].isOp(")")))
        b -= 1;
    if (b - a == 1 && t[a].kind == TokKind::String) return 'T';
    const int sign = b - a == 2 && (t[a].isOp("-") || t[a].isOp("+")) ? 1 : 0;
    if (b - a == 1 + sign && t[a + sign].kind == TokKind::Number) return 'N';
    if (b - a >= 6 && t[a].isWord("cast") && t[a + 1].isOp("(") && t[b - 1].isOp(")")) {
        for (int k = b - 2; k > a + 2; --k) {
            if (!t[k].isWord("as")) continue;
            for (const char* w : {"int", "integer", "smallint", "tinyint", "bigint", "numeric", "decimal", "float", "real", "money", "smallmoney"})
                if (t[k + 1].isWord(w)) return 'N';
            for (const char* w : {"char", "varchar", "nchar", "nvarchar"})
                if (t[k + 1].isWord(w)) return 'T';
            break;
        }
    }
    return '?';
}

} // namespace

void RefuseMixedUnionColumns(const QVector<Token>& t)
{
    bool compound = false;
    for (const Token& x : t)
        if (x.isWord("union") || x.isWord("intersect") || x.isWord("except")) compound = true;
    // an INSERT's SELECT: each value is converted to the type of the column it is written into
    // (WrittenValues.h)
    if (!compound || (!t.isEmpty() && t[0].isWord("insert"))) return;
    // the kinds of each column of the compound query open at each depth
    QHash<int, QVector<QString>> kinds;
    int depth = 0;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isOp("(")) { ++depth; continue; }
        if (t[i].isOp(")")) { kinds.remove(depth); --depth; continue; }
        if (!t[i].isWord("select")) continue;
        int p = i - 1;
        while (p >= 0 && (t[p].isOp("(") || t[p].isWord("all"))) --p;
        const bool joined = p >= 0 && (t[p].isWord("union") || t[p].isWord("intersect") || t[p].isWord("except"));
        if (!joined) kinds.remove(depth);
        int a = i + 1;
        while (a < t.size() && (t[a].isWord("distinct") || t[a].isWord("all"))) ++a;
        QVector<QString>& columns = kinds[depth];
        for (int column = 0, d = 0, start = a, k = a;; ++k) {
            const bool end = k >= t.size() || (d == 0 && (t[k].isWord("from") || t[k].isWord("where") || t[k].isWord("union")
                                                          || t[k].isWord("intersect") || t[k].isWord("except") || t[k].isWord("order")
                                                          || t[k].isWord("group") || t[k].isWord("into") || t[k].isOp(")")));
            if (end || (d == 0 && t[k].isOp(","))) {
                if (k > start) {
                    if (columns.size() <= column) columns.resize(column + 1);
                    const char kind = unionItemKind(t, start, k);
                    if (kind != '?' && !columns[column].contains(QLatin1Char(kind))) columns[column] += QLatin1Char(kind);
                    if (columns[column].size() == 2) throw EOleException(MixedUnionColumnRefusal());
                }
                ++column;
                start = k + 1;
                if (end) break;
                continue;
            }
            if (t[k].isOp("(")) ++d;
            else if (t[k].isOp(")")) --d;
        }
    }
}

} // namespace tsql
