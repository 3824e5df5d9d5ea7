// The rules of ordinary statements (SELECT, INSERT, UPDATE, DELETE, ...): each word a rule
// rewrites (kWordRules), and what T-SQL means by dates, texts, LIKE, ISNULL, CONVERT and long
// numbers, as the engine the translation is for gives it.
#include "TranslationParts.h"
#include "Arithmetic.h"
#include "ExactComparisons.h"
#include "IntSums.h"
#include "ShownTypes.h"
#include "LikeOperand.h"
#include "Meanings.h"
#include "FloatModulo.h"
#include "OperatorOrder.h"
#include "QueryRefusals.h"
#include "QuantifiedComparisons.h"
#include "ServerBits.h"
#include "ColumnRefusals.h"
#include "ShapeRefusals.h"
#include "RecursiveWith.h"
#include "SignedColumns.h"
#include "TextCasts.h"
#include "UnionTypes.h"
#include "platform/rtl/Exceptions.h"
#include <QMap>

namespace tsql::translation {

namespace {

Rule RuleOf(const Token& t)
{
    if (!t.isName()) return Rule::None;
    for (const WordRule& r : kWordRules)
        if ((r.anyName || t.kind == TokKind::Word) && SameWord(t.text, QLatin1String(r.word.data(), qsizetype(r.word.size()))))
            return r.rule;
    return Rule::None;
}

const char* const kTableHints[] = {"xlock", "nolock", "rowlock", "updlock", "holdlock", "tablock",
                                   "tablockx", "paglock", "readpast", "readcommitted",
                                   "readuncommitted", "repeatableread", "serializable", "nowait",
                                   "noexpand", "index", "forceseek"};

bool isTableHintList(const Toks& t, int open)
{
    if (open + 1 >= t.size() || t[open + 1].kind != TokKind::Word) return false;
    for (const char* h : kTableHints)
        if (t[open + 1].isWord(h)) return true;
    return false;
}

const char* const kSysObjects =
    "(select lower(name) as id, name, case type when 'table' then 'U' else 'V' end as xtype, "
    "case type when 'table' then 'U' else 'V' end as type, 1 as uid from sqlite_master "
    "where type in ('table','view') and name not like 'sqlite%')";

struct Pending { int depth; QString limit; };

// The length of the column reference ("c", "a.c") that ends at last; 0 when none does.
int columnBefore(const Toks& t, int last)
{
    if (last < 0 || !isColumnPart(t[last])) return 0;
    if (last >= 2 && t[last - 1].isOp(".") && isColumnPart(t[last - 2])) return last >= 3 && t[last - 3].isOp(".") ? 0 : 3;
    return last >= 1 && t[last - 1].isOp(".") ? 0 : 1;
}

// The length of the column reference that begins at first (not a function's name); 0 when none.
int columnAt(const Toks& t, int first)
{
    if (first >= t.size() || !isColumnPart(t[first])) return 0;
    int n = 1;
    if (first + 2 < t.size() && t[first + 1].isOp(".") && isColumnPart(t[first + 2])) n = 3;
    if (first + n < t.size() && (t[first + n].isOp("(") || t[first + n].isOp("."))) return 0;
    return n;
}

// Whether t is an operator of arithmetic.
bool functionOfOp(const Token& t)
{
    return t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%");
}

// A text literal and its neighbour of +: a text that is no number makes + a concatenation.
bool isTextOperand(const Token& t) { return t.kind == TokKind::String && !LooksNumeric(t.text); }

// Whether the literal in[i] is compared with a call of a function whose value is a date: one
// that ends out ("getdate() < '...'") or begins after it in in.
bool comparedWithDateCall(const Toks& out, const Toks& in, int i)
{
    const auto dated = [](const Token& f) { return f.isWord("getdate") || f.isWord("dateadd"); };
    if (i + 2 < in.size() && isComparison(in[i + 1]) && dated(in[i + 2])) return true;
    const int last = int(out.size()) - 1;
    if (last < 1 || !isComparison(out[last]) || !out[last - 1].isOp(")")) return false;
    for (int k = last - 1, depth = 0; k > 0; --k) {
        if (out[k].isOp(")")) ++depth;
        else if (out[k].isOp("(") && --depth == 0) return dated(out[k - 1]);
    }
    return false;
}

// CONVERT(type, expr) as CAST(expr AS type) at i (the word CONVERT); the index of its ')'.
// Only numeric types keep their meaning that way; a style or another type is refused.
int convertToCast(const Toks& in, int i, Toks& out)
{
    const int open = i + 1, close = matchParen(in, open);
    int comma = -1, depth = 0, commas = 0;
    for (int k = open + 1; k < close; ++k) {
        if (in[k].isOp("(")) ++depth;
        else if (in[k].isOp(")")) --depth;
        else if (depth == 0 && in[k].isOp(",")) {
            if (comma < 0) comma = k;
            ++commas;
        }
    }
    if (commas > 1) Refuse(QStringLiteral("带样式参数的 CONVERT()"));
    if (comma < 0 || comma == open + 1) syntaxError(in, comma < 0 ? close : comma);
    const Token& type = in[open + 1];
    if (!oneOf(type, {"int", "integer", "smallint", "bigint", "tinyint", "numeric", "decimal", "float", "real", "money", "varchar",
                      "nvarchar", "char", "nchar"}))
        Refuse(QStringLiteral("CONVERT() 转换为 %1").arg(Render(in, open + 1, comma)));
    Token cast = word(QStringLiteral("cast"), in[i].spaceBefore);
    out.push_back(cast);
    out.push_back(op(QStringLiteral("(")));
    Toks expr = in.mid(comma + 1, close - comma - 1);
    expr[0].spaceBefore = false;
    out += expr;
    out.push_back(word(QStringLiteral("as")));
    Toks typeToks = in.mid(open + 1, comma - open - 1);
    typeToks[0].spaceBefore = true;
    out += typeToks;
    out.push_back(op(QStringLiteral(")")));
    return close;
}

// T-SQL that neither engine gives T-SQL's meaning, refused with a Chinese message naming it:
// variables and @@ functions, DECLARE, OFFSET ... FETCH, and an UPDATE or DELETE that joins
// other tables (the engines' own UPDATE ... FROM joins the target once more).
void refuseUnspoken(const Toks& t)
{
    if (t.isEmpty()) return;
    if (t[0].isWord("declare")) Refuse(QStringLiteral("DECLARE"));
    const bool update = t[0].isWord("update"), del = t[0].isWord("delete");
    int depth = 0, froms = 0;
    bool set = false;
    for (int k = 0; k < t.size(); ++k) {
        const Token& w = t[k];
        if (w.kind == TokKind::Word && w.text.startsWith(QLatin1String("@@"))) Refuse(w.text.toUpper());
        if (w.kind == TokKind::Word && w.text.startsWith(u'@')) Refuse(QStringLiteral("变量 %1").arg(w.text));
        if ((w.isWord("offset") && k + 2 < t.size() && (t[k + 2].isWord("rows") || t[k + 2].isWord("row")))
            || (w.isWord("fetch") && k + 1 < t.size() && (t[k + 1].isWord("next") || t[k + 1].isWord("first"))))
            Refuse(QStringLiteral("OFFSET … FETCH"));
        if (w.isOp("(")) ++depth;
        else if (w.isOp(")")) --depth;
        if (depth > 0 || !(update || del)) continue;
        if (w.isWord("set")) set = true;
        if (w.isWord("from")) ++froms;
        if ((update && set && froms > 0) || w.isWord("join") || (del && (froms > 1 || (froms == 1 && !t[1].isWord("from")))))
            Refuse(update ? QStringLiteral("带 FROM 或联接的 UPDATE") : QStringLiteral("带联接的 DELETE"));
    }
}

// An UPDATE's SET list that names a column by its table ("update t set t.d = ..."), as T-SQL
// allows: the table's name (or the alias it is written with) is taken away, since neither
// engine takes a qualified column there. A column qualified by another name is refused.
Toks unqualifiedSetColumns(const Toks& t)
{
    if (t.isEmpty() || !t[0].isWord("update")) return t;
    // update [owner .] table [alias] [with (...)] set ...
    int k = 1;
    QStringList names;   // the table's name and its alias
    while (k + 1 < t.size() && t[k].isName() && t[k + 1].isOp(".")) k += 2;   // dbo., master..
    while (k < t.size() && t[k].isOp(".")) ++k;
    if (k >= t.size() || !t[k].isName()) return t;
    names << t[k++].text;
    if (k < t.size() && t[k].isWord("as")) ++k;
    if (k < t.size() && t[k].isName() && !t[k].isWord("set") && !t[k].isWord("with")) names << t[k++].text;
    while (k < t.size() && !t[k].isWord("set")) ++k;
    Toks out = t.mid(0, k);
    int depth = 0;
    bool start = true;   // a column of the list may stand next
    for (; k < t.size(); ++k) {
        const Token& w = t[k];
        if (depth == 0 && (w.isWord("where") || w.isWord("from") || w.isWord("option"))) {
            out += t.mid(k);
            break;
        }
        if (depth == 0 && start && w.isName() && !w.isWord("set") && k + 2 < t.size() && t[k + 1].isOp(".")) {
            // owner . table . column, or table . column
            int q = k;
            if (k + 4 < t.size() && t[k + 2].isName() && t[k + 3].isOp(".") && t[k + 4].isName()) q = k + 2;
            if (t[q + 2].isName() && q + 3 < t.size() && t[q + 3].isOp("=")) {
                const QString qualifier = t[q].text;
                if (!names.contains(qualifier, Qt::CaseInsensitive) || (q > k && !t[k].isName("dbo")))
                    Refuse(QStringLiteral("UPDATE 的 SET 中以别的名字限定的列 %1").arg(Render(t, k, q + 3).trimmed()));
                Token column = t[q + 2];
                column.spaceBefore = w.spaceBefore;
                out << column;
                k = q + 2;
                start = false;
                continue;
            }
        }
        if (w.isOp("(")) ++depth;
        else if (w.isOp(")")) --depth;
        start = depth == 0 && (w.isWord("set") || w.isOp(","));
        out << w;
    }
    return out;
}

// The column reference of n tokens that ends out, as the embedded engine's LIKE matches its
// value: the column's declared type decides whether its trailing blanks count (dpx_likeval).
void likeValueOf(Toks& out, int n)
{
    Toks column = out.mid(out.size() - n, n);
    QString ref;
    for (const Token& c : column) ref += c.text;
    const bool spaced = column[0].spaceBefore;
    column[0].spaceBefore = false;
    out.resize(out.size() - n);
    out << word(QStringLiteral("dpx_likeval"), spaced) << op(QStringLiteral("("));
    out += column;
    out << op(QStringLiteral(",")) << ColumnHint({ref}) << op(QStringLiteral(")"));
}

// The operand of n tokens that ends out (a column, or a value of a national type), as LIKE
// matches its value against a national pattern: with its trailing blanks, whatever the type.
// The embedded engine keeps them; the server's text columns drop them wherever the value
// becomes a text but in format, whose value takes the collation LIKE takes.
void keptValueOf(Toks& out, int n, Target target)
{
    if (target != Target::Server) return;
    Toks column = out.mid(out.size() - n, n);
    const bool spaced = column[0].spaceBefore;
    column[0].spaceBefore = false;
    out.resize(out.size() - n);
    const QString ref = Render(column);
    out << word(QStringLiteral("(format('%s', %1) collate \"default\")").arg(ref), spaced);
}

// The operand of a LIKE that ends out (written as in[from, to]), as T-SQL matches its value
// against a pattern, national or not: a column's by its type (likeValueOf, keptValueOf); a
// computed value's by what it is made of (LikeOperand.h), its trailing blanks kept where it is
// national or the pattern is, dropped otherwise (the embedded engine's dpx_likeval, told the
// columns whose types decide; the server's dialect reads the columns itself). Gives whether the
// value stands as the server's text, which its LIKE matches with case (ilike wanted).
bool likeValueBefore(const Toks& in, int to, Toks& out, Target target, bool nationalPattern)
{
    const int last = int(out.size()) - 1;
    const int start = OperandStart(out, last);
    if (start < 0) return false;
    const int n = columnBefore(out, last);
    if (n > 0 && start == last - n + 1) {
        if (nationalPattern) keptValueOf(out, n, target);
        else if (target == Target::Embedded) likeValueOf(out, n);
        return nationalPattern && target == Target::Server;
    }
    const int from = OperandStart(in, to);
    const LikeOperand operand = ReadLikeOperand(in, from, from < 0 ? -1 : to);
    if (nationalPattern || operand.national) {
        keptValueOf(out, last - start + 1, target);
        return target == Target::Server;
    }
    if (target == Target::Embedded) {
        Toks value = out.mid(start);
        const bool spaced = value[0].spaceBefore;
        value[0].spaceBefore = false;
        out.resize(start);
        out << word(QStringLiteral("dpx_likeval"), spaced) << op(QStringLiteral("("));
        out += value;
        out << op(QStringLiteral(",")) << ColumnHint(operand.columns) << op(QStringLiteral(")"));
    }
    return false;
}

// Whether the token ends an operand, so that a sign after it is an operator.
bool endsOperandToken(const Token& x)
{
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("end") || x.isWord("null")
           || (x.isName() && !(x.kind == TokKind::Word && isClauseWord(x)));
}

// ISNULL(column, literal) at i (also of MAX or MIN of a column): the literal as the column's
// type, as T-SQL gives ISNULL the type of its first value: dpx_isnull(column, literal, hint)
// (the embedded engine's function, the server's, PgDialect), the hint naming the column (ColumnHint). The index of its ')'; 0 where
// ISNULL holds anything else (its value is then the first that is not null, as it is).
int typedIsNull(const Toks& in, int i, Target target, Toks& out)
{
    const int open = i + 1, close = matchParen(in, open);
    // MAX or MIN of a column has the column's type: its column is read as the column would be
    const bool aggregate = open + 2 < close && (in[open + 1].isWord("max") || in[open + 1].isWord("min")) && in[open + 2].isOp("(");
    const int from = aggregate ? open + 2 : open;
    int comma = from + 2;
    if (comma < close && !in[comma].isOp(",") && !in[comma].isOp(")")) comma = from + 4;
    if (comma >= close || !isColumnPart(in[from + 1]) || (comma == from + 4 && !(in[from + 2].isOp(".") && isColumnPart(in[from + 3]))))
        return 0;
    const Toks column = in.mid(from + 1, comma - from - 1);
    if (aggregate) {
        if (!in[comma].isOp(")")) return 0;
        ++comma;
    }
    if (comma >= close || !in[comma].isOp(",")) return 0;
    const int sign = in[comma + 1].isOp("-") || in[comma + 1].isOp("+") ? 1 : 0;
    const Token& value = in[comma + 1 + sign];
    const bool decimalNumber = value.kind == TokKind::Number && value.text.contains(u'.') && !value.text.contains(u'e', Qt::CaseInsensitive);
    const bool wholeNumber = value.kind == TokKind::Number && !value.text.contains(u'.') && !value.text.contains(u'e', Qt::CaseInsensitive);
    if (comma + 2 + sign != close) return 0;
    Toks first = in.mid(open + 1, comma - open - 1);
    first[0].spaceBefore = false;
    if (target == Target::Server && wholeNumber) {
        // A whole number takes the column's type, as the server types a literal of no type of
        // its own beside it: 0 beside an int column is 0, beside a text column '0'.
        out << word(QStringLiteral("ifnull"), in[i].spaceBefore) << op(QStringLiteral("("));
        out += first;
        out << op(QStringLiteral(",")) << MakeToken(TokKind::String, (sign ? in[comma + 1].text : QString()) + value.text, true)
            << op(QStringLiteral(")"));
        return close;
    }
    if (!(decimalNumber || (value.kind == TokKind::String && sign == 0))) return 0;
    QString ref;
    for (const Token& c : column) ref += c.text;
    out << word(QStringLiteral("dpx_isnull"), in[i].spaceBefore) << op(QStringLiteral("("));
    out += first;
    out << op(QStringLiteral(","));
    Token v = value;
    v.national = false;
    v.spaceBefore = true;
    if (target == Target::Server && v.kind == TokKind::Number) {
        v.kind = TokKind::String;   // the server's function takes the value as its text
        if (sign) v.text.prepend(in[comma + 1].text);
    } else if (sign) {
        out << in[comma + 1];
    }
    out << v << op(QStringLiteral(",")) << ColumnHint({ref});
    // the server's function is told a number's text from a text's (into an integer column the one
    // is cut, the other converted as a text)
    if (target == Target::Server)
        out << op(QStringLiteral(",")) << MakeToken(TokKind::Number, value.kind == TokKind::Number ? QStringLiteral("1") : QStringLiteral("0"), true);
    out << op(QStringLiteral(")"));
    return close;
}

// The whole number literals (a sign before one too) DATEDIFF or DATEADD at f reads where it
// takes a datetime (DATEDIFF's second and third values, DATEADD's third): their first and last
// tokens.
QMap<int, int> dayNumberDates(const Toks& in, int f)
{
    QMap<int, int> found;
    const int close = matchParen(in, f + 1);
    const int firstDate = in[f].isWord("datediff") ? 1 : 2;
    int arg = 0, start = f + 2;
    for (int k = f + 2, level = 0; k <= close; ++k) {
        if (in[k].isOp("(")) ++level;
        else if (in[k].isOp(")") && k < close) --level;
        if (level > 0 || !(k == close || in[k].isOp(","))) continue;
        const int sign = in[start].isOp("-") || in[start].isOp("+") ? 1 : 0;
        const Token& n = in[start + sign];
        if (arg >= firstDate && k == start + sign + 1 && n.kind == TokKind::Number && !n.text.contains(u'.')
            && !n.text.contains(u'e', Qt::CaseInsensitive))
            found.insert(start, start + sign);
        ++arg;
        start = k + 1;
    }
    return found;
}

} // namespace

namespace {

// The first token of a select list's item after SELECT at i: past DISTINCT or ALL and TOP n
// (TOP (n), PERCENT, WITH TIES).
int namedItemStart(const Toks& t, int i)
{
    ++i;
    if (i < t.size() && (t[i].isWord("distinct") || t[i].isWord("all"))) ++i;
    if (i < t.size() && t[i].isWord("top")) {
        ++i;
        if (i < t.size() && t[i].isOp("(")) i = matchParen(t, i);
        ++i;
        if (i < t.size() && t[i].isWord("percent")) ++i;
        if (i + 1 < t.size() && t[i].isWord("with") && t[i + 1].isWord("ties")) i += 2;
    }
    return i;
}

// t with each item of a select list named T-SQL's way, "total = sum(x)", written "sum(x) as
// total" as both engines read it.
Toks withNamedSelectItems(const Toks& t)
{
    QVector<std::pair<int, int>> named;   // (the name's index, the item's end)
    QVector<int> lists;                   // the depths of the select lists open
    int depth = 0;
    const auto item = [&](int a) {
        if (a + 2 >= t.size() || !t[a].isName() || !t[a + 1].isOp("=") || t[a].text.startsWith(u'@')
            || (t[a].kind == TokKind::Word && isClauseWord(t[a])))
            return;
        int e = a + 2;
        for (int d = 0; e < t.size(); ++e) {
            if (t[e].isOp("(")) ++d;
            else if (t[e].isOp(")") && d-- == 0) break;
            else if (d == 0 && (t[e].isOp(",") || t[e].isOp(";") || oneOf(t[e], {"from", "into", "where", "group", "order", "having", "union",
                                                                                  "except", "intersect", "option", "for"})))
                break;
        }
        if (e > a + 2) named.push_back({a, e});
    };
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isOp("(")) {
            ++depth;
        } else if (t[i].isOp(")")) {
            while (!lists.isEmpty() && lists.last() >= depth) lists.removeLast();
            --depth;
        } else if (t[i].isWord("select")) {
            while (!lists.isEmpty() && lists.last() >= depth) lists.removeLast();
            lists.push_back(depth);
            item(namedItemStart(t, i));
        } else if (!lists.isEmpty() && lists.last() == depth) {
            if (t[i].isOp(",")) item(i + 1);
            else if (t[i].isOp(";") || oneOf(t[i], {"from", "into", "where", "group", "order", "having", "union", "except", "intersect", "option", "for"}))
                lists.removeLast();
        }
    }
    if (named.isEmpty()) return t;
    Toks out;
    out.reserve(t.size() + named.size());
    int at = 0;
    for (const auto& [a, e] : named) {
        out += t.mid(at, a - at);
        Toks value = t.mid(a + 2, e - a - 2);
        value[0].spaceBefore = t[a].spaceBefore;
        out += value;
        out << word(QStringLiteral("as")) << t[a];
        out.back().spaceBefore = true;
        at = e;
    }
    out += t.mid(at);
    return out;
}

} // namespace

Toks translateTokens(const Toks& source, bool currentIsMaster, Target target, MarksRead marks)
{
    // T-SQL's order of + - & ^ | and ~ written in brackets, which both engines then read alike.
    const Toks input = WithTsqlOperatorOrder(withNamedSelectItems(source));
    refuseUnspoken(input);
    RefuseQueryShapes(input);
    RefuseStatementShapes(input);
    RefuseDuplicateColumns(input);
    RefuseArgumentCounts(input);
    RefuseMalformed(input);
    RefuseFloatModulo(input);
    if (target == Target::Embedded) RefuseDistinctOrder(input);
    RefuseMixedUnionColumns(input);
    // What T-SQL's types and clauses mean where the engines' own SQL means otherwise (ShownTypes.h,
    // RecursiveWith.h, QueryRefusals.h).
    // The embedded engine's SQL has no ALL, ANY or SOME of a subquery (QuantifiedComparisons.h).
    Toks in = WithRecursionLimit(WithSubtotals(target == Target::Embedded ? WithQuantifiedComparisons(input) : input,
                                               target == Target::Embedded));
    in = WithComparedTexts(WithCaseValueTypes(WithIsNullTypes(WithRoundTypes(in, target), target), target), target);
    in = unqualifiedSetColumns(WithDecimalDivisions(in, target));
    if (target == Target::Embedded) in = WithSignedColumns(in);
    Toks out;
    out.reserve(in.size() + 8);
    QVector<Pending> limits;
    int depth = 0;
    auto closeLimits = [&](int d) {
        while (!limits.isEmpty() && limits.last().depth == d) {
            out.push_back(word(QStringLiteral("limit")));
            Token n;
            n.kind = TokKind::Number;
            n.text = limits.last().limit;
            n.spaceBefore = true;
            out.push_back(n);
            limits.removeLast();
        }
    };
    int concatDepth = -1;   // a + at this depth concatenated texts: the + that follow do too
    Toks betweenColumn;     // the datetime column of a BETWEEN whose first bound was a date
    int setDepth = -1;      // in the SET list of an UPDATE at this depth
    Toks inColumn;          // the column of "c in (...)", a list of values at inDepth
    bool longLiterals = false;   // a number literal past a double's digits (PastDoubleLiteral)
    int inDepth = -1;
    QMap<int, int> dayNumbers;   // a whole number that DATEADD or DATEDIFF reads as a date (the server)
    for (int i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.kind == TokKind::Number)
            if (const QString e = NumberLiteralError(t.text); !e.isEmpty()) throw EOleException(e);
        if (const auto d = dayNumbers.constFind(i); d != dayNumbers.constEnd()) {
            // as many days from 1900-01-01, as T-SQL reads a number where a datetime is needed
            out << word(QStringLiteral("dateadd"), t.spaceBefore) << op(QStringLiteral("(")) << str(QStringLiteral("day"))
                << op(QStringLiteral(","));
            for (int k = i; k <= *d; ++k) out << in[k];
            out << op(QStringLiteral(",")) << str(QStringLiteral("19000101")) << op(QStringLiteral(")"));
            i = *d;
            continue;
        }
        const bool pastDouble = target == Target::Embedded && t.kind == TokKind::Number && PastDoubleLiteral(t.text);
        longLiterals = longLiterals || pastDouble;
        if (pastDouble
            && !(!out.isEmpty() && (isComparison(out.last()) || out.last().isWord("between") || out.last().isWord("and")
                                    || (depth == inDepth && (out.last().isOp("(") || out.last().isOp(",")))))
            && !(i + 1 < in.size() && (isComparison(in[i + 1]) || in[i + 1].isWord("between") || in[i + 1].isWord("not")))) {
            // A number the engine would keep as a double, losing digits: an exact decimal
            // (dpx_dec), its sign with it. Compared, it is compared exactly (WithExactComparisons).
            QString digits = t.text;
            bool space = t.spaceBefore;
            if (!out.isEmpty() && (out.last().isOp("-") || out.last().isOp("+"))
                && !(out.size() >= 2 && endsOperandToken(out[out.size() - 2]))) {
                space = out.last().spaceBefore;
                if (out.last().isOp("-")) digits.prepend(u'-');
                out.removeLast();
            }
            out << word(QStringLiteral("dpx_dec"), space) << op(QStringLiteral("(")) << str(digits) << op(QStringLiteral(")"));
            continue;
        }
        if (t.isWord("set")) setDepth = depth;
        else if (setDepth == depth && (t.isWord("where") || t.isWord("from"))) setDepth = -1;
        if (concatDepth == depth && ((t.kind == TokKind::Op && !t.isOp("+") && !t.isOp(".") && !t.isOp("("))
                                     || (t.kind == TokKind::Word && isClauseWord(t))))
            concatDepth = -1;
        if (t.isWord("in") && i + 2 < in.size() && in[i + 1].isOp("(") && !in[i + 2].isWord("select")) {
            const int end = int(out.size()) - (!out.isEmpty() && out.last().isWord("not") ? 2 : 1);
            const int n = columnBefore(out, end);
            inColumn = out.mid(end + 1 - n, n);
            inDepth = depth + 1;
        }
        if (t.isOp("(")) { ++depth; out.push_back(t); continue; }
        if (t.isOp(")")) {
            if (depth == inDepth) inDepth = -1;
            closeLimits(depth);
            if (concatDepth >= depth) concatDepth = -1;
            --depth;
            out.push_back(t);
            continue;
        }
        if (t.kind == TokKind::String && out.size() >= 2 && isComparison(out.last())
            && out[out.size() - 2].kind == TokKind::String && !(i + 1 < in.size() && in[i + 1].isOp("+"))
            && !(out.size() >= 3 && (out[out.size() - 3].isOp("+") || out[out.size() - 3].isOp("||")))) {
            // Two texts compared: as T-SQL compares texts, by the text columns' collation
            // (case, width and trailing blanks ignored). The server's dialect makes each marked
            // literal a value in that collation; the embedded engine's functions' values take it.
            const auto folded = [&](const Token& x) {
                Token v = x;
                v.national = false;
                if (target == Target::Server) return Toks{v, word(QStringLiteral("collate")), word(QStringLiteral("dpxliteral"))};
                Toks f{word(QStringLiteral("upper"), x.spaceBefore), op(QStringLiteral("(")), word(QStringLiteral("rtrim"), false),
                       op(QStringLiteral("("))};
                v.spaceBefore = false;
                f << v << op(QStringLiteral(")")) << op(QStringLiteral(")"));
                return f;
            };
            const Token comparison = out.takeLast(), left = out.takeLast();
            out += folded(left);
            out << comparison;
            out += folded(t);
            continue;
        }
        if (t.isWord("like") && i + 1 < in.size() && in[i + 1].kind == TokKind::String && !in[i + 1].text.endsWith(u'%')
            && !in[i + 1].text.contains(u'[') && !out.isEmpty()) {
            // T-SQL matches a varchar value without its trailing blanks ('abc ' LIKE 'abc'); a
            // value of a national type (N'..', nchar, nvarchar) keeps them, and so does any
            // value matched by a national pattern (N'abc'). A pattern that ends with % matches
            // them anyway.
            Token like = t;
            Toks negation;
            if (out.last().isWord("not")) negation << out.takeLast();
            if (out.isEmpty()) syntaxError(in, i);
            const int last = int(out.size()) - 1;
            const bool nationalPattern = in[i + 1].national;
            const int written = i - 1 - int(negation.size());   // the operand's last token as written
            if (out[last].kind == TokKind::String) {
                if (!(written >= 0 && in[written].national) && !nationalPattern) {   // N'..': national
                    while (out[last].text.endsWith(u' ')) out[last].text.chop(1);
                }
                if (target == Target::Server) like.text = QStringLiteral("ilike");   // a text literal: the server's LIKE minds case
            } else if (likeValueBefore(in, written, out, target, nationalPattern)) {
                like.text = QStringLiteral("ilike");
            }
            // A column's or a computed value's type on the server decides there (PgDialect).
            out += negation;
            out << like;
            continue;
        }
        // A mark standing for a date-shaped or blank text is read as that literal would be.
        const QString* markText = nullptr;
        if (marks.values && target == Target::Embedded && t.kind == TokKind::Word && t.text == u'?') {
            int k = marks.before;
            for (int j = 0; j < i; ++j) k += in[j].kind == TokKind::Word && in[j].text == u'?' ? 1 : 0;
            if (k < marks.values->size() && marks.values->at(k)) {
                const QString& v = *marks.values->at(k);
                if (v.trimmed().isEmpty() || IsDateShaped(v)) markText = &v;
            }
        }
        if (t.kind == TokKind::String || markText) {
            const QString& text = markText ? *markText : t.text;
            // The hour 24 is no time: the server would read it as the next day's midnight.
            if (target == Target::Server && IsDateShaped(text) && SaysHour24(text)) throw EOleException(DateError(text));
            Token s = t;
            s.national = false;
            // A date literal against a column: the embedded engine keeps datetime columns as
            // ISO text, so the literal is read as the server reads it where the column holds
            // dates (dpx_date), and stays as written where it holds anything else. So is a
            // blank text, a date to T-SQL (1900-01-01).
            const bool blank = text.trimmed().isEmpty();
            if (target == Target::Embedded && (blank || IsDateShaped(text))) {
                Toks column;
                const int last = int(out.size()) - 1;
                if (last >= 0 && isComparison(out[last])) {
                    const int n = columnBefore(out, last - 1);
                    // "set c = '...'" assigns: the column's own rules store the date.
                    const bool assigns = setDepth == depth && n > 0 && last - n - 1 >= 0
                                         && (out[last - n - 1].isWord("set") || out[last - n - 1].isOp(","));
                    if (!assigns) column = out.mid(last - n, n);
                } else if (last >= 0 && out[last].isWord("between")) {
                    const int n = columnBefore(out, last - 1);
                    column = betweenColumn = out.mid(last - n, n);
                } else if (last >= 0 && out[last].isWord("and") && !betweenColumn.isEmpty()) {
                    column = betweenColumn;
                } else if (depth == inDepth && last >= 0 && (out[last].isOp("(") || out[last].isOp(","))) {
                    column = inColumn;
                } else if (i + 1 < in.size() && isComparison(in[i + 1])) {
                    column = in.mid(i + 2, columnAt(in, i + 2));
                }
                if (!out.isEmpty() && !out.last().isWord("between")) betweenColumn.clear();
                // Against a date the statement computes (GETDATE(), DATEADD()), the literal is
                // read as a date whether or not a row is compared.
                if (column.isEmpty() && !blank && !IsDayOfCalendar(text) && comparedWithDateCall(out, in, i))
                    throw EOleException(DateError(text));
                if (!column.isEmpty()) {
                    column[0].spaceBefore = false;
                    out.push_back(word(QStringLiteral("dpx_date"), t.spaceBefore));
                    out.push_back(op(QStringLiteral("(")));
                    out += column;
                    out.push_back(op(QStringLiteral(",")));
                    s.spaceBefore = false;
                    out.push_back(s);
                    out.push_back(op(QStringLiteral(")")));
                    continue;
                }
            }
            out.push_back(s);
            continue;
        }
        if (t.isOp("+")) {
            // + with a text that is no number concatenates, as T-SQL does; so does every +
            // that follows in the same expression ("'No.' + a + b").
            const bool prevText = !out.isEmpty() && isTextOperand(out.last());
            const bool nextText = i + 1 < in.size() && isTextOperand(in[i + 1]);
            // Two texts written as literals join, whatever they hold ('1' + '2' is '12'); not
            // where the sum goes on ('1' + '2' + 3 is 15)
            const bool texts = !out.isEmpty() && out.last().kind == TokKind::String && i + 1 < in.size()
                               && in[i + 1].kind == TokKind::String && !(i + 2 < in.size() && functionOfOp(in[i + 2]))
                               && !(out.size() >= 2 && functionOfOp(out[out.size() - 2]));
            if (prevText || nextText || texts || concatDepth == depth) {
                if ((prevText && i + 1 < in.size() && in[i + 1].kind == TokKind::Number)
                    || (nextText && !out.isEmpty() && out.last().kind == TokKind::Number))
                    Refuse(QStringLiteral("文字与数字用 + 相加"));
                out.push_back(op(QStringLiteral("||"), t.spaceBefore));
                concatDepth = depth;
                continue;
            }
        }
        if (t.kind == TokKind::Word && i + 1 < in.size() && in[i + 1].isOp("(")) {
            if (t.isWord("convert")) {
                i = convertToCast(in, i, out);
                continue;
            }
            const QString refused = RefusedFunction(t.text);
            // "cast(x as char(10))" names a type
            if (!refused.isEmpty() && !(!out.isEmpty() && out.last().isWord("as"))) Refuse(refused + QStringLiteral("()"));
        }
        if (t.isWord("like") && i + 1 < in.size() && in[i + 1].kind == TokKind::String && in[i + 1].text.contains(u'[')) {
            // Character classes: T-SQL's [a-c] and [^a] as a regular expression (REGEXP, a
            // function of the embedded engine, the server's ~*), ignoring case as LIKE does. A
            // '[' that the ESCAPE character makes itself leaves the LIKE as it is.
            const bool escaped = i + 3 < in.size() && in[i + 2].isWord("escape");
            if (escaped && !(in[i + 3].kind == TokKind::String && in[i + 3].text.size() == 1))
                Refuse(QStringLiteral("ESCAPE 不是一个字符的 LIKE"));
            const QChar escape = escaped ? in[i + 3].text[0] : QChar();
            if (HasLikeClass(in[i + 1].text, escape)) {
                // A column's value as LIKE matches it (see below), where its trailing blanks
                // would count.
                if ((target == Target::Embedded || in[i + 1].national) && !in[i + 1].text.endsWith(u'%') && !out.isEmpty()) {
                    Toks negation;
                    if (out.last().isWord("not")) negation << out.takeLast();
                    if (!out.isEmpty()) likeValueBefore(in, i - 1 - int(negation.size()), out, target, in[i + 1].national);
                    out += negation;
                }
                out.push_back(word(QStringLiteral("regexp"), t.spaceBefore));
                Token re = str(LikeToRegex(in[i + 1].text, escape));
                re.spaceBefore = true;
                out.push_back(re);
                i += escaped ? 3 : 1;
                continue;
            }
        }
        switch (RuleOf(t)) {
        case Rule::Dbo:
            // Owner prefixes dropped: "dbo.t", "[dbo].[t]".
            if (i + 2 < in.size() && in[i + 1].isOp(".") && in[i + 2].isName()) {
                in[i + 2].spaceBefore = t.spaceBefore;
                ++i;     // drop "dbo."
                continue;
            }
            break;
        case Rule::Master:
            // master..t and master.dbo.t kept as master.t (the plain t when master is current).
            if (i + 2 < in.size() && in[i + 1].isOp(".") && (in[i + 2].isOp(".") || in[i + 2].isName("dbo"))) {
                int j = i + 2;
                if (in[j].isOp(".")) ++j; else j += 2;   // "master..t" or "master.dbo.t"
                if (!currentIsMaster) {
                    Token m = word(QStringLiteral("master"), t.spaceBefore);
                    out.push_back(m);
                    out.push_back(op(QStringLiteral(".")));
                    Token nt = in[j];
                    nt.spaceBefore = false;
                    out.push_back(nt);
                } else {
                    Token nt = in[j];
                    nt.spaceBefore = t.spaceBefore;
                    out.push_back(nt);
                }
                i = j;
                continue;
            }
            break;
        case Rule::TableHints:
            // Table hints: with(Xlock), WITH (NOLOCK, ROWLOCK).
            if (i + 1 < in.size() && in[i + 1].isOp("(") && isTableHintList(in, i + 1)) {
                i = matchParen(in, i + 1);
                continue;
            }
            break;
        case Rule::Top:
            // select [distinct] top n ...  ->  select ... limit n (at the end of that select)
            if (!out.isEmpty() && (out.last().isWord("select") || out.last().isWord("distinct"))) {
                int j = i + 1;
                QString n;
                if (j < in.size() && in[j].isOp("(")) {
                    const int e = matchParen(in, j);
                    n = Render(in, j + 1, e);
                    j = e + 1;
                } else if (j < in.size() && in[j].kind == TokKind::Number) {
                    n = in[j].text;
                    ++j;
                } else {
                    syntaxError(in, j);
                }
                if (j < in.size() && in[j].isWord("percent")) {
                    // "top 100 percent" (views): every row; another share is refused
                    if (n.trimmed() != QLatin1String("100")) Refuse(QStringLiteral("TOP … PERCENT"));
                    ++j;
                } else {
                    limits.push_back({depth, n});
                }
                if (j + 1 < in.size() && in[j].isWord("with") && in[j + 1].isWord("ties"))
                    Refuse(QStringLiteral("TOP … WITH TIES"));
                i = j - 1;
                continue;
            }
            break;
        case Rule::Delete:
            // delete t where ...  ->  delete from t where ...
            if (i + 1 < in.size() && !in[i + 1].isWord("from") && in[i + 1].isName()) {
                out.push_back(t);
                out.push_back(word(QStringLiteral("from")));
                continue;
            }
            break;
        case Rule::IsNull:
            if (i + 1 < in.size() && in[i + 1].isOp("(")) {
                if (const int close = typedIsNull(in, i, target, out)) {
                    i = close;
                    continue;
                }
                Token f = t;
                f.text = QStringLiteral("ifnull");
                out.push_back(f);
                continue;
            }
            break;
        case Rule::DateUnit:
            // datediff(dd, a, b): the unit becomes a text argument of the engine's function, by
            // its full name. DATEPART is refused: neither engine numbers weeks and weekdays as
            // T-SQL's settings do.
            if (t.isWord("datepart") && i + 1 < in.size() && in[i + 1].isOp("(")) Refuse(QStringLiteral("DATEPART()"));
            if (i + 2 < in.size() && in[i + 1].isOp("(") && in[i + 2].kind == TokKind::Word) {
                const QString unit = DateUnitName(in[i + 2].text);
                if (unit.isEmpty())
                    Refuse(QStringLiteral("%1() 的时间单位 %2").arg(t.text.toUpper(), in[i + 2].text));
                out.push_back(t);
                out.push_back(in[i + 1]);
                out.push_back(str(unit));
                if (target == Target::Server) dayNumbers.insert(dayNumberDates(in, i));
                ++depth;
                i += 2;
                continue;
            }
            break;
        case Rule::SysObjects: {
            Toks sub = Tokenize(QLatin1String(kSysObjects));
            sub[0].spaceBefore = t.spaceBefore;
            out += sub;
            continue;
        }
        case Rule::ObjectProperty:
            // OBJECTPROPERTY(id, 'IsUserTable') over the catalogue above.
            if (i + 1 < in.size() && in[i + 1].isOp("(")) {
                const int e = matchParen(in, i + 1);
                const bool userTable = e - 1 > i + 1 && in[e - 1].kind == TokKind::String &&
                                       in[e - 1].text.compare(QLatin1String("IsUserTable"), Qt::CaseInsensitive) == 0;
                Toks sub = Tokenize(userTable ? QStringLiteral("(case xtype when 'U' then 1 else 0 end)")
                                              : QStringLiteral("0"));
                sub[0].spaceBefore = t.spaceBefore;
                out += sub;
                i = e;
                continue;
            }
            break;
        case Rule::Sum:   // WithIntSums, below
        case Rule::None:
            break;
        }
        out.push_back(t);
    }
    closeLimits(0);
    if (target == Target::Embedded) return longLiterals ? WithExactComparisons(WithTsqlArithmetic(out)) : WithTsqlArithmetic(out);
    out = WithServerBits(WithServerTextCasts(WithIntSums(out, Target::Server)));
    WithTableHints(out);
    return out;
}

} // namespace tsql::translation
