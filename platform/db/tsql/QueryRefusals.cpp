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
    return QStringLiteral("窗口函数（带 OVER 的函数）只能出现在 SELECT 的列或 ORDER BY 中，不能用在 WHERE、ON、GROUP BY 或 HAVING 中，"
                          "这条语句没有执行。");
}

QString WindowOrderError(const QString& function)
{
    return QStringLiteral("函数“%1”的 OVER 子句必须有 ORDER BY（没有它，行的次序不定），这条语句没有执行。").arg(function);
}

QString RecursiveCteError(const QString& name)
{
    return RefusalText(QStringLiteral("引用自身的公用表表达式“%1”（递归的 WITH，T-SQL 到第 100 层即停止，数据库层不能照样限定层数）")
                           .arg(name));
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

// WITH name [(columns)] AS (query) [, ...] at the start of t: a query that names its own table.
void checkCommonTables(const Toks& t)
{
    if (t.isEmpty() || !t[0].isWord("with")) return;
    int i = 1;
    while (i < t.size() && t[i].isName()) {
        const QString name = t[i].text;
        ++i;
        if (i < t.size() && t[i].isOp("(")) i = matchParen(t, i) + 1;
        if (i + 1 >= t.size() || !t[i].isWord("as") || !t[i + 1].isOp("(")) return;
        const int close = matchParen(t, i + 1);
        for (int k = i + 2; k < close; ++k)
            if (t[k].isName() && t[k].text.compare(name, Qt::CaseInsensitive) == 0 && !(k > 0 && t[k - 1].isOp(".")))
                throw EOleException(RecursiveCteError(name));
        i = close + 1;
        if (i >= t.size() || !t[i].isOp(",")) return;
        ++i;
    }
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

// The values of the CASE at i (t[i] is CASE) or of COALESCE at i (a '(' after it): a text
// literal that is no number among number literals. T-SQL makes the whole a number and converts the
// text when it is the value; the engines would give the text, or refuse the statement even where
// the text is never the value.
void checkMixedValues(const Toks& t, int i)
{
    bool text = false, number = false;
    const auto look = [&](int v) {
        if (v >= t.size()) return;
        if (t[v].isOp("-") || t[v].isOp("+")) ++v;
        if (v + 1 >= t.size()) return;
        const bool alone = oneOf(t[v + 1], {"when", "else", "end"}) || t[v + 1].isOp(",") || t[v + 1].isOp(")");
        if (!alone) return;
        if (t[v].kind == TokKind::Number) number = true;
        else if (t[v].kind == TokKind::String && !LooksNumeric(t[v].text)) text = true;
    };
    int depth = 0;
    if (t[i].isWord("case")) {
        for (int k = i + 1; k < t.size(); ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (t[k].isWord("case")) ++depth;
            else if (t[k].isWord("end") && depth-- == 0) break;
            else if (depth == 0 && (t[k].isWord("then") || t[k].isWord("else"))) look(k + 1);
        }
    } else {
        const int close = matchParen(t, i + 1);
        for (int k = i + 1; k < close; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            if (depth == 1 && (t[k].isOp("(") || t[k].isOp(","))) look(k + 1);
        }
    }
    if (text && number) Refuse(QStringLiteral("%1 的值中既有文字又有数字（T-SQL 取数字的类型，把文字转换为数字）").arg(t[i].text.toUpper()));
}

} // namespace

void RefuseQueryShapes(const QVector<Token>& t)
{
    checkCommonTables(t);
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
        if (x.isWord("case") || (x.isWord("coalesce") && i + 1 < t.size() && t[i + 1].isOp("("))) checkMixedValues(t, i);
    }
}

} // namespace tsql
