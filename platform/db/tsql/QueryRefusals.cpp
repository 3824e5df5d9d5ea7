#include "QueryRefusals.h"
#include "Meanings.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

using translation::matchParen;
using translation::oneOf;
using translation::Toks;

QString WindowPlaceError()
{
    return QStringLiteral("窗口函数（带“OVER”的函数）只能出现在查询所列的列或“ORDER BY”中，不能用在“WHERE”、“ON”、“GROUP BY”或“HAVING”中，"
                          "也不能用在聚合函数的参数中，这条语句没有执行。");
}

QString WindowOrderError(const QString& function)
{
    return QStringLiteral("函数“%1”的“OVER”子句必须有“ORDER BY”（没有它，行的次序不定），这条语句没有执行。").arg(function);
}

QString RecursiveCteError(const QString& name)
{
    return QStringLiteral("递归的公用表表达式“%1”的定位成员与递归成员之间、各递归成员之间都必须用“UNION ALL”连接，这条语句没有执行。")
        .arg(name);
}

QString CteColumnNameError(const QString& name, int column)
{
    return QStringLiteral("没有为公用表表达式“%1”的第 %2 列指定列名，这条语句没有执行。").arg(name).arg(column);
}

QString RecursionLimitError(int limit)
{
    return QStringLiteral("语句被终止：完成执行语句前已用完最大递归层数 %1（递归的公用表表达式，"
                          "可用 OPTION (MAXRECURSION n) 另定，0 为不限），数据未作改动。")
        .arg(limit);
}

QString DateCastRangeError(const QString& text, bool small)
{
    return small ? QStringLiteral("“%1”转换为 smalldatetime 时超出了它的范围（1900-01-01 至 2079-06-06），这条语句没有执行。").arg(text)
                 : QStringLiteral("“%1”转换为 datetime 时超出了它的范围（1753-01-01 至 9999-12-31），这条语句没有执行。").arg(text);
}

QString SumOfTextError()
{
    return QStringLiteral("SUM 只能用于数字：文字（char、varchar、nchar、nvarchar）和日期不能相加，这条语句没有执行。");
}

namespace {

// The ranking and offset functions, whose OVER must order the rows.
bool needsOrder(const Token& f)
{
    return oneOf(f, {"row_number", "rank", "dense_rank", "ntile", "lag", "lead", "percent_rank", "cume_dist",
                     "first_value", "last_value"});
}

// Whether the parentheses (open, close) hold the word w at their own depth.
bool holdsWord(const Toks& t, int open, int close, const char* w)
{
    int depth = 0;
    for (int k = open + 1; k < close; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isWord(w)) return true;
    }
    return false;
}

// A window function at `over` (t[over] is OVER, a '(' after it): ORDER BY where it needs it, and a
// place among the columns or in ORDER BY (clause: the clause it stands in).
void checkWindow(const Toks& t, int over, const QString& clause)
{
    if (!(clause.isEmpty() || clause == u"select" || clause == u"order")) throw EOleException(WindowPlaceError());
    if (over < 1 || !t[over - 1].isOp(")")) return;
    int open = over - 1;
    for (int depth = 0; open >= 0; --open) {
        if (t[open].isOp(")")) ++depth;
        else if (t[open].isOp("(") && --depth == 0) break;
    }
    if (open < 1 || !needsOrder(t[open - 1])) return;
    const int close = matchParen(t, over + 1);
    if (!holdsWord(t, over + 1, close, "order")) throw EOleException(WindowOrderError(t[open - 1].text.toUpper()));
}

// CAST('text' AS datetime | smalldatetime) at i (the word CAST): a day outside the type's range.
void checkDateCast(const Toks& t, int i)
{
    if (i + 5 >= t.size() || !t[i + 1].isOp("(") || t[i + 2].kind != TokKind::String || !t[i + 3].isWord("as")
        || !oneOf(t[i + 4], {"datetime", "smalldatetime"}) || !t[i + 5].isOp(")"))
        return;
    const QString& text = t[i + 2].text;
    if (!IsDateShaped(text) || !IsDayOfCalendar(text)) return;
    const QString trimmed = text.trimmed();
    const int year = trimmed.left(4).toInt();
    const QString day = QString(trimmed).remove(u'-').remove(u'/').remove(u'.').left(8);
    const bool small = t[i + 4].isWord("smalldatetime");
    if (small ? (year < 1900 || day > QLatin1String("20790606")) : year < 1753) throw EOleException(DateCastRangeError(text, small));
}

} // namespace

QVector<Token> WithSubtotals(const QVector<Token>& t, bool embedded)
{
    const QString refused = QStringLiteral("GROUP BY 的 %1（小计行，嵌入式数据库不能照样分组）");
    Toks out;
    out.reserve(t.size() + 2);
    QVector<int> groupAt;   // for each open parenthesis (and the statement), where its GROUP BY list begins in out
    groupAt << -1;
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isOp("(")) groupAt << -1;
        else if (x.isOp(")") && groupAt.size() > 1) groupAt.removeLast();
        if (x.isWord("by") && !out.isEmpty() && out.last().isWord("group")) {
            out << x;
            groupAt.last() = int(out.size());
            continue;
        }
        const bool listed = groupAt.last() >= 0 && !out.isEmpty() && (out.last().isWord("by") || out.last().isOp(","));
        const bool listedHere = groupAt.size() > 1 && groupAt[groupAt.size() - 2] >= 0 && !out.isEmpty()
                                && (out.last().isWord("by") || out.last().isOp(","));
        if (listedHere && x.isOp("(") && i + 1 < t.size() && t[i + 1].isOp(")")) {
            groupAt.removeLast();   // no parenthesis of its own
            // GROUP BY (): T-SQL's one group of the whole query where it reads rows, and no row
            // where it reads none (unlike no GROUP BY, or HAVING alone, which give one): the
            // engines group by a constant so ("group by null"; the server's "(0 = 0)"). Beside
            // other groupings it adds none.
            const bool alone = out.last().isWord("by") && !(i + 2 < t.size() && t[i + 2].isOp(","));
            if (alone && embedded) {
                out << translation::word(QStringLiteral("null"));
            } else if (alone) {
                out << translation::op(QStringLiteral("("), true) << MakeToken(TokKind::Number, QStringLiteral("0"), false)
                    << translation::op(QStringLiteral("="), true) << MakeToken(TokKind::Number, QStringLiteral("0"), true)
                    << translation::op(QStringLiteral(")"));
            } else if (out.last().isOp(",")) {
                out.removeLast();
            } else {
                ++i;   // the ',' after it
            }
            ++i;
            continue;
        }
        if (embedded && listed && ((oneOf(x, {"rollup", "cube"}) && i + 1 < t.size() && t[i + 1].isOp("("))
                                   || (x.isWord("grouping") && i + 1 < t.size() && t[i + 1].isWord("sets"))))
            Refuse(refused.arg(x.text.toUpper()));
        if (x.isWord("with") && groupAt.last() >= 0 && i + 1 < t.size() && oneOf(t[i + 1], {"rollup", "cube"})) {
            // GROUP BY a, b WITH ROLLUP: ROLLUP(a, b), as the server reads it
            if (embedded) Refuse(refused.arg(t[i + 1].text.toUpper()));
            const int from = groupAt.last();
            out.insert(from, translation::op(QStringLiteral("(")));
            out.insert(from, translation::word(t[i + 1].text.toLower()));
            out << translation::op(QStringLiteral(")"));
            groupAt.last() = -1;
            ++i;
            continue;
        }
        if (oneOf(x, {"having", "order", "union", "except", "intersect", "option"}) || x.isOp(";")) groupAt.last() = -1;
        out << x;
    }
    return out;
}

void RefuseQueryShapes(const QVector<Token>& t)
{
    // The clause each open parenthesis stands in; a subquery's own clauses start afresh.
    QVector<QString> clauses{QString()};
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isOp("(")) {
            clauses << QString();
            continue;
        }
        if (x.isOp(")")) {
            if (clauses.size() > 1) clauses.removeLast();
            continue;
        }
        if (x.kind != TokKind::Word) continue;
        if (oneOf(x, {"select", "where", "on", "having", "order", "group"})) clauses.last() = x.text.toLower();
        else if (x.isWord("from") && !clauses.last().isEmpty()) clauses.last() = QStringLiteral("from");
        if (x.isWord("select")) {
            // a column list first: "select from t" is no query
            int k = i + 1;
            if (k < t.size() && oneOf(t[k], {"distinct", "all"})) ++k;
            if (k < t.size() && t[k].isWord("top")) {
                ++k;
                if (k < t.size() && t[k].isOp("(")) k = matchParen(t, k) + 1;
                else ++k;
                if (k < t.size() && t[k].isWord("percent")) ++k;
            }
            if (k < t.size() && oneOf(t[k], {"from", "where", "union", "order", "group"})) translation::syntaxError(t, k);
        }
        if (x.isWord("over") && i + 1 < t.size() && t[i + 1].isOp("(")) {
            QString clause;
            for (int d = int(clauses.size()) - 1; d >= 0 && clause.isEmpty(); --d) clause = clauses[d];
            checkWindow(t, i, clause);
        }
        if (x.isWord("cast")) checkDateCast(t, i);
    }
}

} // namespace tsql
