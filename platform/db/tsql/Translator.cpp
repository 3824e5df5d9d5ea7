#include "Translator.h"
#include "Meanings.h"
#include "Arithmetic.h"
#include "SqlLexer.h"
#include "TextCollation.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <iterator>
#include <vector>

namespace tsql {

namespace {

using Toks = QVector<Token>;

// Whether the word w (any case) is one of words.
template <size_t N>
bool IsOneOf(QStringView w, const std::string_view (&words)[N])
{
    for (const std::string_view& r : words)
        if (SameWord(w, QLatin1String(r.data(), qsizetype(r.size())))) return true;
    return false;
}

// The words that begin a statement of their own: a batch is split before each of them ("set"
// only at a statement's start: inside UPDATE it is part of the statement).
constexpr std::string_view kStatementWords[] = {"use", "restore", "backup", "alter", "drop", "create", "insert",
                                                "update", "delete", "if", "set", "go"};

// The rules of ordinary statements, each named by the word it rewrites. A rule is reached only
// through this table, so that the words that make a statement need translation are the
// table's (see kRuleWords).
enum class Rule { None, Dbo, Master, TableHints, Top, Delete, IsNull, DateUnit, SysObjects, ObjectProperty };
struct WordRule {
    std::string_view word;
    Rule rule;
    bool anyName;   // also as [word] or "word" (a name's owner or database)
};
constexpr WordRule kWordRules[] = {
    {"dbo", Rule::Dbo, true},          {"master", Rule::Master, true},         {"with", Rule::TableHints, false},
    {"top", Rule::Top, false},         {"delete", Rule::Delete, false},        {"isnull", Rule::IsNull, false},
    {"datediff", Rule::DateUnit, false}, {"dateadd", Rule::DateUnit, false},   {"datepart", Rule::DateUnit, false},
    {"sysobjects", Rule::SysObjects, false}, {"objectproperty", Rule::ObjectProperty, false},
};

Rule RuleOf(const Token& t)
{
    if (!t.isName()) return Rule::None;
    for (const WordRule& r : kWordRules)
        if ((r.anyName || t.kind == TokKind::Word) && SameWord(t.text, QLatin1String(r.word.data(), qsizetype(r.word.size()))))
            return r.rule;
    return Rule::None;
}

[[noreturn]] void syntaxError(const Toks& t, int i)
{
    const QString near = i < t.size() ? Render(t, i, i + 1) : QStringLiteral("end of statement");
    throw EOleException(QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

Token word(const QString& w, bool space = true)
{
    Token t;
    t.kind = TokKind::Word;
    t.text = w;
    t.spaceBefore = space;
    return t;
}

Token op(const QString& o, bool space = false)
{
    Token t;
    t.kind = TokKind::Op;
    t.text = o;
    t.spaceBefore = space;
    return t;
}

Token str(const QString& s)
{
    Token t;
    t.kind = TokKind::String;
    t.text = s;
    return t;
}

bool oneOf(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// Index of the ')' matching the '(' at i.
int matchParen(const Toks& t, int i)
{
    int depth = 0;
    for (int j = i; j < t.size(); ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")") && --depth == 0) return j;
    }
    syntaxError(t, i);
}

// ----- statement boundaries -----

bool startsStatement(const Token& t)
{
    return t.kind == TokKind::Word && IsOneOf(t.text, kStatementWords);
}

// End (exclusive) of the statement that begins at i.
int statementEnd(const Toks& t, int i)
{
    const Token& first = t[i];
    const bool adminLike = oneOf(first, {"restore", "backup", "alter", "drop", "set"});
    int depth = 0;
    for (int j = i + 1; j < t.size(); ++j) {
        const Token& k = t[j];
        if (k.isOp("(")) { ++depth; continue; }
        if (k.isOp(")")) { --depth; continue; }
        if (depth > 0) continue;
        if (k.isOp(";")) return j;
        // "set" is a statement only at the start; inside UPDATE it is part of the statement.
        if (k.isWord("set") && !first.isWord("set")) continue;
        if (startsStatement(k)) {
            // "alter database x set offline ..." keeps its own words.
            if (first.isWord("create") && j == i + 1) continue;
            return j;
        }
        if (adminLike && k.isWord("select")) return j;
    }
    return t.size();
}

// ----- names -----

// Name at i, skipping owner prefixes: "dbo.t", "[dbo].[t]", "master..t" (kept as master.t),
// "master.dbo.t". Returns the index after the name; fills the parts.
struct QualName { QString db; QString name; };

int readName(const Toks& t, int i, QualName& out)
{
    if (i >= t.size() || !t[i].isName()) syntaxError(t, i);
    QStringList parts;
    parts << t[i].text;
    int j = i + 1;
    while (j < t.size() && t[j].isOp(".")) {
        ++j;
        if (j < t.size() && t[j].isOp(".")) { parts << QString(); ++j; }
        if (j >= t.size() || !t[j].isName()) syntaxError(t, j);
        parts << t[j].text;
        ++j;
    }
    out.name = parts.last();
    out.db = parts.size() >= 3 ? parts.first() : QString();
    if (parts.size() == 2 && parts.first().compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        out.db = parts.first();   // "db.t" written with one dot is not used by the program; keep it
    return j;
}

QString renderName(const QualName& n, bool currentIsMaster)
{
    if (!n.db.isEmpty() && !(currentIsMaster && n.db.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0))
        return QuoteName(n.db.toLower()) + u'.' + QuoteAlways(n.name);
    return QuoteAlways(n.name);
}

// ----- the rules for ordinary statements -----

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

bool isComparison(const Token& t)
{
    if (t.kind != TokKind::Op) return false;
    for (const char* o : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
        if (t.text == QLatin1String(o)) return true;
    return false;
}

// Words that end or join expressions: never a column's name.
bool isClauseWord(const Token& t)
{
    return oneOf(t, {"select", "from", "where", "and", "or", "not", "as", "on", "join", "then", "else", "end", "when",
                     "case", "like", "is", "in", "between", "null", "order", "group", "by", "having", "union", "set",
                     "values", "exists", "all", "any", "some", "distinct", "top", "into", "escape"});
}

bool isColumnPart(const Token& t) { return t.isName() && !(t.kind == TokKind::Word && isClauseWord(t)); }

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
    if (!oneOf(type, {"int", "integer", "smallint", "bigint", "tinyint", "numeric", "decimal", "float", "real", "money"}))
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

// The column reference of n tokens that ends out, as LIKE matches its value against a national
// pattern: with its trailing blanks, whatever the column's type. The embedded engine keeps them;
// the server's text columns drop them wherever the value becomes a text but in format, whose
// value takes the collation LIKE takes.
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

// Whether the token ends an operand, so that a sign after it is an operator.
bool endsOperandToken(const Token& x)
{
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("end") || x.isWord("null")
           || (x.isName() && !(x.kind == TokKind::Word && isClauseWord(x)));
}

// Whether a number literal's value is beyond what a double keeps exactly (a whole part of 10^15
// or more) and beyond what the embedded engine keeps as an integer (64 bits, or a fraction).
bool pastDoubleLiteral(const QString& number)
{
    if (number.contains(u'e', Qt::CaseInsensitive)) return false;
    const qsizetype point = number.indexOf(u'.');
    const QStringView whole = QStringView(number).left(point < 0 ? number.size() : point);
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == u'0') ++lead;
    if (whole.size() - lead <= 15) return false;
    bool fits = false;
    whole.toLongLong(&fits);
    return point >= 0 || !fits;
}

// ISNULL(column, literal) at i: the literal as the column's type, as T-SQL gives ISNULL the type
// of its first value: dpx_isnull(column, literal, hint) (the embedded engine's function, the
// server's, PgDialect), the hint naming the column (ColumnHint). The index of its ')'; 0 where
// ISNULL holds anything else (its value is then the first that is not null, as it is).
int typedIsNull(const Toks& in, int i, Target target, Toks& out)
{
    const int open = i + 1, close = matchParen(in, open);
    int comma = open + 2;
    if (comma < close && !in[comma].isOp(",")) comma = open + 4;
    if (comma >= close || !in[comma].isOp(",") || !isColumnPart(in[open + 1])
        || (comma == open + 4 && !(in[open + 2].isOp(".") && isColumnPart(in[open + 3]))))
        return 0;
    const int sign = in[comma + 1].isOp("-") || in[comma + 1].isOp("+") ? 1 : 0;
    const Token& value = in[comma + 1 + sign];
    const bool decimalNumber = value.kind == TokKind::Number && value.text.contains(u'.') && !value.text.contains(u'e', Qt::CaseInsensitive);
    if (comma + 2 + sign != close || !(decimalNumber || (value.kind == TokKind::String && sign == 0))) return 0;
    Toks column = in.mid(open + 1, comma - open - 1);
    column[0].spaceBefore = false;
    QString ref;
    for (const Token& c : column) ref += c.text;
    out << word(QStringLiteral("dpx_isnull"), in[i].spaceBefore) << op(QStringLiteral("("));
    out += column;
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
    out << v << op(QStringLiteral(",")) << ColumnHint({ref}) << op(QStringLiteral(")"));
    return close;
}

// Translates an ordinary statement (SELECT, INSERT, UPDATE, DELETE, DROP TABLE, ...).
Toks translateTokens(const Toks& input, bool currentIsMaster, Target target = Target::Embedded)
{
    refuseUnspoken(input);
    Toks in = unqualifiedSetColumns(input);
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
    int inDepth = -1;
    for (int i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.kind == TokKind::Number)
            if (const QString e = NumberLiteralError(t.text); !e.isEmpty()) throw EOleException(e);
        if (target == Target::Embedded && t.kind == TokKind::Number && pastDoubleLiteral(t.text)
            && !(!out.isEmpty() && (isComparison(out.last()) || out.last().isWord("between") || out.last().isWord("and")
                                    || (depth == inDepth && (out.last().isOp("(") || out.last().isOp(",")))))
            && !(i + 1 < in.size() && (isComparison(in[i + 1]) || in[i + 1].isWord("between") || in[i + 1].isWord("not")))) {
            // A number the engine would keep as a double, losing digits: an exact decimal
            // (dpx_dec), its sign with it. Compared, it stays a number, which the engine compares.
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
            // Two texts compared: as T-SQL compares texts, ignoring case and trailing blanks.
            const auto folded = [&](const Token& x) {
                Toks f{word(QStringLiteral("upper"), x.spaceBefore), op(QStringLiteral("(")), word(QStringLiteral("rtrim"), false),
                       op(QStringLiteral("("))};
                Token v = x;
                v.national = false;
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
            const int n = columnBefore(out, last);
            const bool nationalPattern = in[i + 1].national;
            if (out[last].kind == TokKind::String) {
                const int written = i - 1 - int(negation.size());   // the literal as written (N'..': national)
                if (!(written >= 0 && in[written].national) && !nationalPattern) {
                    while (out[last].text.endsWith(u' ')) out[last].text.chop(1);
                }
                if (target == Target::Server) like.text = QStringLiteral("ilike");   // a text literal: the server's LIKE minds case
            } else if (n > 0 && nationalPattern) {
                keptValueOf(out, n, target);
                if (target == Target::Server) like.text = QStringLiteral("ilike");
            } else if (n > 0 && target == Target::Embedded) {
                likeValueOf(out, n);
            }
            // A column on the server: its type decides there (PgDialect).
            out += negation;
            out << like;
            continue;
        }
        if (t.kind == TokKind::String) {
            Token s = t;
            s.national = false;
            // A date literal against a column: the embedded engine keeps datetime columns as
            // ISO text, so the literal is read as the server reads it where the column holds
            // dates (dpx_date), and stays as written where it holds anything else.
            if (target == Target::Embedded && IsDateShaped(t.text)) {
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
                if (column.isEmpty() && !IsDayOfCalendar(t.text) && comparedWithDateCall(out, in, i)) throw EOleException(DateError(t.text));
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
                    if (const int n = out.isEmpty() ? 0 : columnBefore(out, int(out.size()) - 1)) {
                        if (in[i + 1].national) keptValueOf(out, n, target);
                        else likeValueOf(out, n);
                    }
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
        case Rule::None:
            break;
        }
        out.push_back(t);
    }
    closeLimits(0);
    if (target == Target::Embedded) return WithTsqlArithmetic(out);
    WithTableHints(out);
    return out;
}

// ----- DDL -----

struct ColumnDef {
    QString name;
    QString type;      // lower case with its arguments: "varchar(50)", "numeric(18,4)"
    bool identity = false;
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    QString defaultExpr;
};

QString baseType(const QString& type)
{
    const int p = type.indexOf(u'(');
    return (p < 0 ? type : type.left(p)).trimmed();
}

bool isTextType(const QString& b)
{
    return b == u"varchar" || b == u"nvarchar" || b == u"char" || b == u"nchar" || b == u"text" || b == u"ntext";
}

bool isDecimalType(const QString& b)
{
    return b == u"numeric" || b == u"decimal" || b == u"money" || b == u"smallmoney";
}

bool isDateType(const QString& b)
{
    return b == u"datetime" || b == u"smalldatetime" || b == u"date";
}

int typeScale(const QString& type)
{
    const QString b = baseType(type);
    if (b == u"money" || b == u"smallmoney") return 4;
    static const QRegularExpression re(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

int typeLength(const QString& type)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 1;
}

// The condition a number column of the type keeps to (column: its quoted name); empty for a
// type of no range the layer checks.
QString rangeOf(const QString& type, const QString& column)
{
    const QString b = baseType(type);
    const auto between = [&](const char* low, const char* high) {
        return QStringLiteral("%1 between %2 and %3").arg(column, QLatin1String(low), QLatin1String(high));
    };
    if (b == u"tinyint") return between("0", "255");
    if (b == u"smallint") return between("-32768", "32767");
    if (b == u"int" || b == u"integer") return between("-2147483648", "2147483647");
    if (b != u"numeric" && b != u"decimal") return QString();
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = re.match(type);
    const int digits = (m.hasMatch() ? m.captured(1).toInt() : 18) - typeScale(type);
    return QStringLiteral("abs(%1) < 1e%2").arg(column).arg(digits);
}

// Reads "[name] [type] (args) ..." column attributes up to the next ',' or the closing ')'.
int readColumn(const Toks& t, int i, int end, ColumnDef& c)
{
    c.name = t[i].text;
    ++i;
    if (i >= end || !t[i].isName()) syntaxError(t, i);
    c.type = t[i].text.toLower();
    ++i;
    if (i < end && t[i].isOp("(")) {
        const int e = matchParen(t, i);
        QString args;
        for (int k = i + 1; k < e; ++k) args += t[k].text;
        c.type += u'(' + args.toLower() + u')';
        i = e + 1;
    }
    while (i < end && !t[i].isOp(",")) {
        const Token& k = t[i];
        if (k.isWord("collate")) { i += 2; continue; }
        if (k.isWord("identity")) {
            c.identity = true;
            ++i;
            if (i < end && t[i].isOp("(")) i = matchParen(t, i) + 1;
            continue;
        }
        if (k.isWord("not") && i + 1 < end && t[i + 1].isWord("null")) { c.notNull = true; i += 2; continue; }
        if (k.isWord("not") && i + 2 < end && t[i + 1].isWord("for") && t[i + 2].isWord("replication")) { i += 3; continue; }
        if (k.isWord("null")) { ++i; continue; }
        if (k.isWord("constraint")) { i += 2; continue; }
        if (k.isWord("primary") && i + 1 < end && t[i + 1].isWord("key")) {
            c.primaryKey = true;
            i += 2;
            continue;
        }
        if (k.isWord("unique")) { c.unique = true; ++i; continue; }
        if (oneOf(k, {"clustered", "nonclustered", "rowguidcol"})) { ++i; continue; }
        if (k.isWord("default")) {
            ++i;
            int e = i;
            if (e < end && t[e].isOp("(")) e = matchParen(t, e) + 1;
            else {
                if (e < end && (t[e].isOp("-") || t[e].isOp("+"))) ++e;
                ++e;
                if (e < end && t[e].isOp("(")) e = matchParen(t, e) + 1;   // default getdate()
            }
            c.defaultExpr = Render(translateTokens(t.mid(i, e - i), false));
            i = e;
            continue;
        }
        syntaxError(t, i);
    }
    return i;
}

// CREATE TABLE: identity becomes "integer primary key autoincrement" (keys never reused), text
// columns compare ignoring case and trailing blanks, datetime columns compare as instants;
// triggers keep numeric columns rounded to their scale, datetime columns in their canonical
// text and fixed-width text padded, whatever statement writes them.
QStringList translateCreateTable(const Toks& t, int i, bool currentIsMaster, Target target)
{
    QualName tn;
    i = readName(t, i, tn);
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int close = matchParen(t, i);
    QVector<ColumnDef> cols;
    QStringList tablePk;
    QList<QStringList> tableUnique;
    int j = i + 1;
    while (j < close) {
        if (t[j].isWord("constraint") || t[j].isWord("primary") || t[j].isWord("unique")) {
            if (t[j].isWord("constraint")) j += 2;
            const bool pk = t[j].isWord("primary");
            while (j < close && !t[j].isOp("(")) ++j;
            const int e = matchParen(t, j);
            QStringList names;
            for (int k = j + 1; k < e; ++k)
                if (t[k].isName() && !oneOf(t[k], {"asc", "desc"})) names << t[k].text;
            if (pk) tablePk = names; else tableUnique << names;
            j = e + 1;
            while (j < close && !t[j].isOp(",")) {
                if (t[j].isOp("(")) j = matchParen(t, j);
                ++j;
            }
        } else {
            ColumnDef c;
            j = readColumn(t, j, close, c);
            cols << c;
        }
        if (j < close && t[j].isOp(",")) {
            ++j;
            if (j >= close) syntaxError(t, close);   // a dangling ','
        }
    }
    if (cols.isEmpty()) syntaxError(t, close);
    const QString table = renderName(tn, currentIsMaster);
    const QString bare = QuoteAlways(tn.name);
    QString schemaPrefix = table.left(table.size() - bare.size());   // "master." or ""

    if (tablePk.size() == 1)
        for (ColumnDef& c : cols)
            if (c.name.compare(tablePk.first(), Qt::CaseInsensitive) == 0 && c.identity) { c.primaryKey = true; tablePk.clear(); break; }
    bool identityIsKey = false;
    QStringList defs;
    for (const ColumnDef& c : cols) {
        const QString b = baseType(c.type);
        QString d = QuoteAlways(c.name) + u' ';
        if (c.identity && !identityIsKey && tablePk.isEmpty() &&
            std::none_of(cols.begin(), cols.end(), [&](const ColumnDef& o) { return o.primaryKey && &o != &c; })) {
            d += QStringLiteral("integer primary key autoincrement");
            identityIsKey = true;
        } else {
            d += c.type;
            if (c.primaryKey) d += QStringLiteral(" primary key");
        }
        if (c.notNull) d += QStringLiteral(" not null");
        if (c.unique) d += QStringLiteral(" unique");
        if (!c.defaultExpr.isEmpty()) {
            QString e = c.defaultExpr;
            if (!e.startsWith(u'(')) e = u'(' + e + u')';
            d += QStringLiteral(" default ") + e;
        }
        if (isTextType(b)) d += QStringLiteral(" collate dpxci");
        else if (isDateType(b)) d += QStringLiteral(" collate dpxdate");
        // A text longer than its column is refused, as the server refuses it, instead of being
        // kept whole and cut when read.
        if (isTextType(b) && b != u"text" && b != u"ntext" && c.type.contains(u'(') && !c.type.contains(QLatin1String("max")))
            d += QStringLiteral(" constraint %1 check (length(%2) <= %3)")
                     .arg(QuoteAlways(QLatin1String(kLengthCheck) + c.name), QuoteAlways(c.name)).arg(typeLength(c.type));
        // A number past its type's range is refused, as the server refuses it by its types,
        // instead of being kept (a text the column holds is no number: the column's conversion
        // speaks for it).
        const QString range = c.identity || target != Target::Embedded ? QString() : rangeOf(c.type, QuoteAlways(c.name));
        if (!range.isEmpty())
            d += QStringLiteral(" constraint %1 check (typeof(%2) not in ('integer', 'real') or %3)")
                     .arg(QuoteAlways(QLatin1String(kRangeCheck) + c.name), QuoteAlways(c.name), range);
        defs << d;
    }
    auto quoteList = [](const QStringList& names) {
        QStringList q;
        for (const QString& n : names) q << QuoteAlways(n);
        return q.join(u',');
    };
    if (!tablePk.isEmpty()) defs << QStringLiteral("primary key (") + quoteList(tablePk) + u')';
    for (const QStringList& u : tableUnique) defs << QStringLiteral("unique (") + quoteList(u) + u')';

    QStringList out;
    out << QStringLiteral("create table ") + table + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + u')';

    QStringList setList, whenList, colNames;
    for (const ColumnDef& c : cols) {
        const QString b = baseType(c.type);
        const QString q = QuoteAlways(c.name);
        QString fn;
        if (isDecimalType(b)) fn = QStringLiteral("dpx_num(%1,%2)").arg(q).arg(typeScale(c.type));
        else if (isDateType(b)) fn = QStringLiteral("dpx_dt(%1)").arg(q);
        else if (b == u"nchar" || b == u"char") fn = QStringLiteral("dpx_pad(%1,%2)").arg(q).arg(typeLength(c.type));
        if (fn.isEmpty()) continue;
        setList << q + u'=' + fn;
        QString newFn = fn;
        newFn.replace(q, QStringLiteral("NEW.") + q);
        whenList << QStringLiteral("NEW.%1 IS NOT %2 COLLATE BINARY").arg(q, newFn);
        colNames << q;
    }
    if (!setList.isEmpty()) {
        const QString body = QStringLiteral(" BEGIN UPDATE %1 SET %2 WHERE rowid=NEW.rowid; END")
                                 .arg(bare, setList.join(u','));
        const QString when = QStringLiteral(" WHEN ") + whenList.join(QStringLiteral(" OR "));
        out << QStringLiteral("create trigger %1\"%2$norm_i\" after insert on %3%4%5")
                   .arg(schemaPrefix, tn.name, bare, when, body);
        out << QStringLiteral("create trigger %1\"%2$norm_u\" after update of %3 on %4%5%6")
                   .arg(schemaPrefix, tn.name, colNames.join(u','), bare, when, body);
    }
    return out;
}

// CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX n ON t (cols) [WHERE filter] [WITH ...] [ON [PRIMARY]]
// A filtered index (WHERE: simple comparisons of the table's columns) indexes only the rows the
// filter holds for, on both engines.
QStringList translateCreateIndex(const Toks& t, int i, bool unique, bool currentIsMaster)
{
    const QString name = t[i].text;
    ++i;
    if (i >= t.size() || !t[i].isWord("on")) syntaxError(t, i);
    QualName tn;
    i = readName(t, i + 1, tn);
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int e = matchParen(t, i);
    const QString table = renderName(tn, currentIsMaster);
    const QString prefix = table.left(table.size() - QuoteAlways(tn.name).size());
    QString filter;
    if (e + 1 < t.size() && t[e + 1].isWord("where")) {
        int f = e + 2;
        while (f < t.size() && !t[f].isWord("with") && !t[f].isWord("on")) ++f;
        if (f == e + 2) syntaxError(t, f);
        filter = QStringLiteral(" where ") + Render(t, e + 2, f);
    }
    // SQLite index names are per database; SQL Server's are per table.
    return {QStringLiteral("create %1index %2\"%3$%4\" on %5 (%6)%7")
                .arg(unique ? QStringLiteral("unique ") : QString(), prefix, tn.name, name,
                     QuoteAlways(tn.name), Render(t, i + 1, e), filter)};
}

QStringList translateCreate(const Toks& t, bool currentIsMaster, Target target)
{
    int i = 1;
    bool unique = false;
    while (i < t.size() && oneOf(t[i], {"unique", "clustered", "nonclustered"})) {
        if (t[i].isWord("unique")) unique = true;
        ++i;
    }
    if (i >= t.size()) syntaxError(t, i);
    if (t[i].isWord("table")) return translateCreateTable(t, i + 1, currentIsMaster, target);
    if (t[i].isWord("index")) return translateCreateIndex(t, i + 1, unique, currentIsMaster);
    if (t[i].isWord("view")) {
        QualName vn;
        int j = readName(t, i + 1, vn);
        QString columns;
        if (j < t.size() && t[j].isOp("(")) {   // CREATE VIEW v (a, b) AS ...
            const int e = matchParen(t, j);
            columns = u' ' + Render(t, j, e + 1);
            j = e + 1;
        }
        if (j >= t.size() || !t[j].isWord("as")) syntaxError(t, j);
        return {QStringLiteral("create view ") + renderName(vn, currentIsMaster) + columns + QStringLiteral(" as ") +
                Render(translateTokens(t.mid(j + 1), currentIsMaster, target))};
    }
    syntaxError(t, i);
}

// ALTER TABLE t [WITH NOCHECK] ADD CONSTRAINT n PRIMARY KEY|UNIQUE [CLUSTERED] (cols): a unique index.
QStringList translateAlterTable(const Toks& t, bool currentIsMaster)
{
    QualName tn;
    int i = readName(t, 2, tn);
    if (i < t.size() && t[i].isWord("with")) i += 2;
    if (i + 3 < t.size() && t[i].isWord("add") && t[i + 1].isWord("constraint")) {
        const QString cname = t[i + 2].text;
        int j = i + 3;
        if (t[j].isWord("primary") || t[j].isWord("unique")) {
            while (j < t.size() && !t[j].isOp("(")) ++j;
            if (j >= t.size()) syntaxError(t, j);
            const int e = matchParen(t, j);
            const QString table = renderName(tn, currentIsMaster);
            const QString prefix = table.left(table.size() - QuoteAlways(tn.name).size());
            return {QStringLiteral("create unique index %1\"%2$%3\" on %4 (%5)")
                        .arg(prefix, tn.name, cname, QuoteAlways(tn.name), Render(t, j + 1, e))};
        }
    }
    syntaxError(t, i);
}

// ----- administration -----

QString expectString(const Toks& t, int& i)
{
    if (i < t.size() && t[i].isOp("=")) ++i;
    if (i >= t.size() || t[i].kind != TokKind::String) syntaxError(t, i);
    return t[i++].text;
}

Statement parseAdmin(const Toks& t)
{
    Statement s;
    const Token& first = t[0];
    if (t.size() < 3 || !t[1].isWord("database")) syntaxError(t, 1);
    if (!t[2].isName()) syntaxError(t, 2);
    s.name = t[2].text;
    int i = 3;
    if (first.isWord("create")) {
        s.kind = StmtKind::CreateDatabase;
    } else if (first.isWord("drop")) {
        s.kind = StmtKind::DropDatabase;
        s.names << s.name;
        while (i + 1 < t.size() && t[i].isOp(",") && t[i + 1].isName()) { s.names << t[i + 1].text; i += 2; }
    } else if (first.isWord("backup")) {
        s.kind = StmtKind::Backup;
        if (i + 1 >= t.size() || !t[i].isWord("to") || !t[i + 1].isWord("disk")) syntaxError(t, i);
        i += 2;
        s.path = LocalPath(expectString(t, i));
        i = t.size();   // WITH INIT, FORMAT, ...: nothing to do for a one-file backup
    } else if (first.isWord("restore")) {
        s.kind = StmtKind::Restore;
        if (i + 1 >= t.size() || !t[i].isWord("from") || !t[i + 1].isWord("disk")) syntaxError(t, i);
        i += 2;
        s.path = LocalPath(expectString(t, i));
        if (i < t.size() && t[i].isWord("with")) {
            ++i;
            while (i < t.size()) {
                if (t[i].isWord("replace")) { s.replace = true; ++i; }
                else if (t[i].isWord("move")) {
                    ++i;
                    if (i >= t.size() || t[i].kind != TokKind::String) syntaxError(t, i);
                    ++i;
                    if (i >= t.size() || !t[i].isWord("to")) syntaxError(t, i);
                    ++i;
                    const QString target = LocalPath(expectString(t, i));
                    // The first MOVE names the data file; the log file has no counterpart here.
                    if (s.dataFile.isEmpty()) s.dataFile = target;
                } else if (t[i].isWord("file")) { ++i; if (i < t.size() && t[i].isOp("=")) i += 2; }
                else if (t[i].isOp(",") || oneOf(t[i], {"recovery", "norecovery", "stats", "nounload", "unload", "restricted_user"})) {
                    ++i;
                    if (i < t.size() && t[i].isOp("=")) i += 2;
                } else syntaxError(t, i);
            }
        }
    } else if (first.isWord("alter")) {
        if (i >= t.size() || !t[i].isWord("set") || i + 1 >= t.size()) syntaxError(t, i);
        if (t[i + 1].isWord("offline")) s.kind = StmtKind::SetOffline;
        else if (t[i + 1].isWord("online")) s.kind = StmtKind::SetOnline;
        else syntaxError(t, i + 1);
        i = t.size();   // WITH ROLLBACK IMMEDIATE: other clients find the database offline at their next step
    } else {
        syntaxError(t, 0);
    }
    if (i < t.size()) syntaxError(t, i);
    return s;
}

Statement translateOne(const Toks& t, bool currentIsMaster, Target target);

Statement translateIf(const Toks& t, bool currentIsMaster, Target target)
{
    Statement s;
    s.kind = StmtKind::IfExists;
    int i = 1;
    if (i < t.size() && t[i].isWord("not")) { s.negate = true; ++i; }
    if (i >= t.size() || !t[i].isWord("exists")) syntaxError(t, i);
    ++i;
    if (i >= t.size() || !t[i].isOp("(")) syntaxError(t, i);
    const int e = matchParen(t, i);
    s.condition = Render(translateTokens(t.mid(i + 1, e - i - 1), currentIsMaster, target));
    if (e + 1 >= t.size()) syntaxError(t, e + 1);
    s.body = std::make_shared<Statement>(translateOne(t.mid(e + 1), currentIsMaster, target));
    return s;
}

Statement translateOne(const Toks& t, bool currentIsMaster, Target target)
{
    const Token& first = t[0];
    Statement s;
    if (first.isWord("use")) {
        if (t.size() != 2 || !t[1].isName()) syntaxError(t, t.size() > 1 ? 2 : 1);
        s.kind = StmtKind::Use;
        s.name = t[1].text;
        return s;
    }
    if (first.isWord("if")) return translateIf(t, currentIsMaster, target);
    if (first.isWord("set") || first.isWord("go")) { s.kind = StmtKind::Nothing; return s; }
    if (t.size() > 1 && t[1].isWord("database") && oneOf(first, {"create", "drop", "backup", "restore", "alter"}))
        return parseAdmin(t);
    if (first.isWord("create")) { s.sql = translateCreate(t, currentIsMaster, target); return s; }
    if (first.isWord("alter") && t.size() > 1 && t[1].isWord("table")) { s.sql = translateAlterTable(t, currentIsMaster); return s; }
    if (first.isWord("drop") && t.size() > 1 && oneOf(t[1], {"table", "view", "index"})) {
        // DROP INDEX t.n names the index by its table, as it was created.
        if (t[1].isWord("index") && t.size() >= 5 && t[3].isOp(".")) {
            s.sql << QStringLiteral("drop index \"%1$%2\"").arg(t[2].text, t[4].text);
            return s;
        }
    }
    const Toks translated = translateTokens(t, currentIsMaster, target);
    s.sql << Render(target == Target::Embedded ? WithTextCollation(translated) : translated);
    return s;
}

} // namespace

QString LocalPath(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.contains(QLatin1String("//"))) p.replace(QLatin1String("//"), QLatin1String("/"));
    return p;
}

namespace {

// The words that make a statement need translation: the rules' words and the words that begin
// a statement of their own (but "set", see kStatementWords), derived from the tables above.
constexpr size_t kRuleWordCount = std::size(kWordRules) + std::size(kStatementWords) - 1;
constexpr auto kRuleWords = [] {
    std::array<std::string_view, kRuleWordCount> words{};
    size_t k = 0;
    for (const WordRule& r : kWordRules) words[k++] = r.word;
    for (const std::string_view& w : kStatementWords)
        if (w != "set") words[k++] = w;
    // In order, for a binary search.
    std::sort(words.begin(), words.end());
    return words;
}();
constexpr size_t kLongestRuleWord = [] {
    size_t n = 0;
    for (const std::string_view& w : kRuleWords) n = std::max(n, w.size());
    return n;
}();

// The first words of a statement that may run as written.
constexpr std::string_view kPlainFirst[] = {"select", "insert", "update"};

} // namespace

QVector<QString> RuleWords()
{
    QVector<QString> out;
    for (const std::string_view& w : kRuleWords) out << QString::fromLatin1(w.data(), qsizetype(w.size()));
    return out;
}

bool RewritesWord(QStringView w)
{
    // The rule words are ASCII in lower case: a word is looked up with its ASCII letters folded.
    if (size_t(w.size()) > kLongestRuleWord) return false;
    std::array<char, kLongestRuleWord> lower{};
    for (qsizetype k = 0; k < w.size(); ++k) {
        const char16_t u = w[k].unicode();
        if (u >= 0x80) return false;
        lower[size_t(k)] = char(u >= u'A' && u <= u'Z' ? u | 0x20 : u);
    }
    return std::binary_search(kRuleWords.begin(), kRuleWords.end(), std::string_view(lower.data(), size_t(w.size())));
}

bool IsPlainFirstWord(QStringView w)
{
    return IsOneOf(w, kPlainFirst);
}

bool PlainCheck::take(const SqlLexer& lex, const SqlToken& t)
{
    // Comments and blanks of other scripts the tokenizer reads in its own way; two tokens that
    // touch ("1.5.5", "'a'b", "x'0a'", "340.5where") it writes apart, but for a keyword and a
    // string ("like'a%'").
    const bool wordLike = t.kind != SqlKind::Op && t.kind != SqlKind::End;
    const bool keywordString = m_prev == SqlKind::Word && m_prevSize > 1 && t.kind == SqlKind::String;
    const bool touches = t.gap == GapNone && wordLike && m_prev != SqlKind::Op && m_prev != SqlKind::End && !keywordString;
    m_prev = t.kind;
    m_prevSize = t.size();
    // What the token before was, as far as the constructs with a meaning of their own (Meanings.h)
    // need to know.
    const bool prevCompares = m_prevCompares, prevDate = m_prevDate, prevPlus = m_prevPlus, prevText = m_prevText;
    const bool prevValue = m_prevValue;
    const QStringView prevWord = m_prevWord;
    const bool prevAssigns = m_prevAssigns;
    // Where an assignment of the SET list stands: SET or ',' then a column's one word then '='.
    const int assign = m_assign;
    m_assign = 0;
    m_prevAssigns = false;
    if (m_setDepth >= 0 && m_setDepth == m_depth) {
        const QStringView w = lex.text(t);
        if (t.kind == SqlKind::Op && w == u",") m_assign = 1;
        else if (t.kind == SqlKind::Word && assign == 1) m_assign = 2;
        else if (t.kind == SqlKind::Op && w == u"=" && assign == 2) m_prevAssigns = true;
        else if (t.kind == SqlKind::Op && w == u"." && assign == 2) return false;   // a column named by its table
        else if (t.kind == SqlKind::Word && SameWord(w, "where")) m_setDepth = -1;
    }
    m_prevCompares = m_prevDate = m_prevPlus = m_prevText = false;
    m_prevValue = t.kind == SqlKind::Number || t.kind == SqlKind::String || t.kind == SqlKind::Word
                  || (t.kind == SqlKind::Op && lex.text(t) == u")");
    m_prevWord = QStringView();
    const bool prevString = m_prevString, stringCompared = m_stringCompared, stringPlus = m_stringPlus;
    m_prevString = m_stringCompared = m_stringPlus = false;
    const bool prevClose = m_prevClose, closeCompared = m_closeCompared, comparedWord = m_comparedWord, caseValue = m_caseValue;
    m_prevClose = m_closeCompared = m_comparedWord = m_caseValue = false;
    // A value of CASE other than a number: the CASE is a text the translation gives the
    // columns' comparison (TextCollation.h).
    if (m_arithmetic && caseValue && t.kind != SqlKind::Number && !(t.kind == SqlKind::Op && lex.text(t) == u"-")
        && !(t.kind == SqlKind::Word && SameWord(lex.text(t), "null")))
        return false;
    if ((t.gap & (GapComment | GapWideBlank)) || touches) return false;
    if (lex.text(t).contains(QChar(0))) return false;
    if (m_first) {
        if (t.kind == SqlKind::End) return false;
        m_first = false;
        m_prevWord = lex.text(t);
        m_update = SameWord(m_prevWord, "update");
        return t.kind == SqlKind::Word && IsPlainFirstWord(lex.text(t));
    }
    switch (t.kind) {
    case SqlKind::Word: {
        const QStringView w = lex.text(t);
        m_prevWord = w;
        m_prevCompares = SameWord(w, "between") || SameWord(w, "and");
        if (m_update && m_setDepth < 0 && SameWord(w, "set")) {
            m_setDepth = m_depth;
            m_assign = 1;
        }
        // OFFSET ... FETCH and an UPDATE that reads other tables: the translation refuses them
        if (SameWord(w, "offset") || SameWord(w, "fetch") || (m_update && (SameWord(w, "from") || SameWord(w, "join"))))
            return false;
        // Texts made distinct with others (a compound SELECT): the translation gives them the
        // columns' comparison (TextCollation.h).
        if (m_arithmetic && (SameWord(w, "union") || SameWord(w, "intersect") || SameWord(w, "except"))) return false;
        m_caseValue = SameWord(w, "then") || SameWord(w, "else");
        m_comparedWord = stringCompared;
        return w[0] != u'@' && w[0] != u'#' && !RewritesWord(w) && !(m_arithmetic && SameWord(w, "cast"));
    }
    case SqlKind::String: {
        if (t.national) return false;
        const QStringView v = lex.inner(t);
        m_prevString = true;
        // Two texts compared, a LIKE pattern that does not end with %: the translation reads them.
        if ((prevCompares && stringCompared) || (SameWord(prevWord, "like") && !v.endsWith(u'%'))) return false;
        // A text compared with a value computed: the translation gives it the columns' comparison.
        if (m_arithmetic && prevCompares && closeCompared) return false;
        // A date against a column, LIKE's classes, + with a text: the translation reads them.
        m_prevDate = IsDateShaped(v);
        m_prevText = !LooksNumeric(v);
        return !(m_prevDate && ((prevCompares && !prevAssigns) || m_inList)) && !(prevPlus && (m_prevText || stringPlus))
               && !v.contains(u'[');
    }
    case SqlKind::Number: {
        // A number of 16 whole digits or more the embedded engine would keep as a double: the
        // translation keeps it exact there.
        const QStringView v = lex.text(t);
        const qsizetype whole = v.indexOf(u'.') < 0 ? v.size() : v.indexOf(u'.');
        return !t.exponent && t.size() <= 38 && !(m_arithmetic && whole > 15);
    }
    case SqlKind::Op: {
        const QStringView o = lex.text(t);
        const QChar c = o[0];
        if (c == u';' || c.unicode() >= 0x80) return false;
        m_prevPlus = c == u'+';
        m_prevCompares = c == u'=' || c == u'<' || c == u'>' || (c == u'!' && o.size() == 2);
        m_stringCompared = m_prevCompares && prevString;
        m_closeCompared = m_prevCompares && prevClose;
        m_prevClose = c == u')';
        // A text compared with a value computed, a function whose value is a text: the
        // translation gives them the columns' comparison (COALESCE and NULLIF only where a text
        // is compared with them: a number is their usual argument in the program's statements).
        if (m_arithmetic && c == u'(' && (stringCompared || comparedWord || (!prevWord.isEmpty() && IsTextFunction(prevWord))))
            return false;
        m_stringPlus = m_prevPlus && prevString;
        if (m_prevCompares && prevDate) return false;
        if (c == u'(' && ++m_depth > kMaxNesting) return false;
        if (c == u')') --m_depth;
        if (c == u'(' || c == u')') m_inList = c == u'(' && SameWord(prevWord, "in");   // "c in ('...', ...)"
        if (m_prevPlus && prevText) return false;
        // Arithmetic goes to the operators' functions (count(*), select *, -1 are no operators).
        if (m_arithmetic && prevValue && (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%')
            && !(c == u'*' && (SameWord(prevWord, "select") || SameWord(prevWord, "distinct"))))
            return false;
        return !(c == u'(' && !prevWord.isEmpty() && IsTranslatedFunction(prevWord));
    }
    case SqlKind::End: return true;
    default: return false;   // quoted names, parameters, an unclosed string
    }
}

namespace {

// True when SQLite reads the text exactly as the server would: one plain SELECT, INSERT or
// UPDATE without quoted names, national strings, glued numbers, comments, separators or any
// word that a rule rewrites. Most composed statements are such, and skip the token pipeline.
bool isPlainStatement(const QString& text, Target target)
{
    SqlLexer lex(text);
    PlainCheck check(target == Target::Embedded);
    for (SqlToken t = lex.next();; t = lex.next()) {
        if (!check.take(lex, t)) return false;
        if (t.kind == SqlKind::End) return check.plain();
    }
}

// BEGIN TRAN[SACTION], COMMIT and ROLLBACK [TRAN[SACTION] | WORK], SAVE TRAN[SACTION] in a
// batch: the batch is refused as a whole. A transaction is the connection's (BeginTrans), which
// the engines keep with their own bookkeeping; the tool dpxsql takes these statements on a line
// of their own.
void refuseTransactions(const Toks& t)
{
    for (int i = 0; i < t.size(); ++i) {
        const Token& w = t[i];
        if (!(w.isWord("begin") || w.isWord("commit") || w.isWord("rollback") || w.isWord("save"))) continue;
        const bool named = i + 1 < t.size() && (t[i + 1].isWord("tran") || t[i + 1].isWord("transaction")
                                                || (!w.isWord("begin") && t[i + 1].isWord("work")));
        const bool alone = !w.isWord("begin") && !w.isWord("save") && (i + 1 == t.size() || t[i + 1].isOp(";") || i == 0);
        if ((i > 0 && t[i - 1].isWord("with")) || !(named || alone)) continue;
        Refuse(QStringLiteral("语句批中的 %1%2（事务的开始、提交和回滚请各占一行，或用连接的事务）")
                   .arg(w.text.toUpper(), named ? u' ' + t[i + 1].text.toUpper() : QString()));
    }
}

} // namespace

QString DateError(const QString& text)
{
    return QStringLiteral("“%1”不是日期：没有这一天，或者写法不对（请写成 yyyymmdd 或 yyyy-mm-dd）。").arg(text);
}

QString TruncationMessage(const QString& engineMessage)
{
    // the server's int computed past its 32 bits, or converted to int past them
    if (engineMessage.contains(QLatin1String("integer out of range"))) return IntOverflowError();
    static const QRegularExpression overflow(QStringLiteral(
        "\\b(?:smallint|integer|bigint) out of range|out of range for type (?:smallint|integer|bigint)|numeric field overflow"));
    if (engineMessage.contains(QLatin1String(kRangeCheck)) || overflow.match(engineMessage).hasMatch()) return OverflowError();
    if (engineMessage.contains(QLatin1String("division by zero"))) return ZeroDivideError();
    // The server's refusal of a text that is no number where one is needed.
    static const QRegularExpression notNumber(
        QStringLiteral("invalid input syntax for type (?:integer|smallint|bigint|numeric|double precision|real): \"(.*)\""));
    if (const auto m = notNumber.match(engineMessage); m.hasMatch()) return ConversionError(m.captured(1));
    // + between operands the server adds no way T-SQL does: texts (T-SQL joins them), a text
    // and a number, a datetime and a number.
    static const QRegularExpression plus(QStringLiteral("operator (?:does not exist|is not unique): (.*) ([+-]) (.*)"));
    if (const auto m = plus.match(engineMessage); m.hasMatch()) {
        const auto text = [](const QString& type) {
            return type.startsWith(QLatin1String("citext")) || type.startsWith(QLatin1String("dpx_varchar"))
                   || type.startsWith(QLatin1String("bpchar")) || type.startsWith(QLatin1String("text"))
                   || type.startsWith(QLatin1String("character")) || type.startsWith(QLatin1String("unknown"));
        };
        const bool a = text(m.captured(1)), b = text(m.captured(3).section(u' ', 0, 0));
        if (m.captured(2) == u"-")
            return RefusalText(a || b ? QStringLiteral("文字用 - 相减") : QStringLiteral("日期与数字用 - 相减"));
        return RefusalText(a && b   ? QStringLiteral("文字与文字用 + 连接")
                           : a || b ? QStringLiteral("文字与数字用 + 相加")
                                    : QStringLiteral("日期与数字用 + 相加"));
    }
    // The parsers' own words for a statement nested too deeply, a character they do not read
    // and a function they do not have.
    if (engineMessage.contains(QLatin1String("parser stack overflow")) || engineMessage.contains(QLatin1String("Expression tree is too large"))
        || engineMessage.contains(QLatin1String("stack depth limit exceeded")) || engineMessage.contains(QLatin1String("memory exhausted")))
        return NestingError();
    // The server's collation of text columns (PgDialect) in a search it does not take: LIKE of
    // a value computed from text columns with a pattern that does not end with %, a function
    // that looks for a text in another.
    if (engineMessage.contains(QLatin1String("nondeterministic collations are not supported")))
        return RefusalText(QStringLiteral("对由文字列算出的文字的 LIKE 或查找"));
    static const QRegularExpression token(QStringLiteral("unrecognized token: \"(.*)\""));
    if (const auto m = token.match(engineMessage); m.hasMatch())
        return QStringLiteral("语句中有数据库层不认识的记号“%1”，这条语句没有执行。").arg(m.captured(1));
    static const QRegularExpression function(
        QStringLiteral("no such function: (\\w+)|function (\\w+)\\([^)]*\\) does not exist"));
    if (const auto m = function.match(engineMessage); m.hasMatch())
        return RefusalText((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toUpper() + QStringLiteral("()"));
    const int at = engineMessage.indexOf(QLatin1String(kLengthCheck));
    if (at < 0) return QString();
    QString column = engineMessage.mid(at + int(qstrlen(kLengthCheck)));
    const int end = column.indexOf(QRegularExpression(QStringLiteral("[\"\\s]")));
    if (end >= 0) column.truncate(end);
    return QStringLiteral("String or binary data would be truncated in column '%1'. The statement has been terminated.")
        .arg(column);
}

Batch TranslateBatch(const QString& tsqlText, bool currentIsMaster, Target target)
{
    if (isPlainStatement(tsqlText, target)) {
        Statement st;
        st.sql << tsqlText;
        st.source = tsqlText;
        return {st};
    }
    if (tsqlText.contains(QChar(0))) throw EOleException(NulError());
    const Toks toks = Tokenize(tsqlText);
    refuseTransactions(toks);
    int depth = 0;
    for (const Token& t : toks) {
        if (t.isOp("(") && ++depth > kMaxNesting) throw EOleException(NestingError());
        if (t.isOp(")")) --depth;
    }
    Batch batch;
    int i = 0;
    while (i < toks.size()) {
        if (toks[i].isOp(";")) { ++i; continue; }
        int end;
        if (toks[i].isWord("use")) end = std::min<int>(i + 2, toks.size());
        else if (toks[i].isWord("if")) {
            // if [not] exists (...) <statement>
            int j = i + 1;
            if (j < toks.size() && toks[j].isWord("not")) ++j;
            if (j + 1 >= toks.size() || !toks[j].isWord("exists") || !toks[j + 1].isOp("(")) syntaxError(toks, j);
            j = matchParen(toks, j + 1) + 1;
            if (j >= toks.size()) syntaxError(toks, j);
            end = toks[j].isWord("use") ? std::min<int>(j + 2, toks.size()) : statementEnd(toks, j);
        } else
            end = statementEnd(toks, i);
        const Toks part = toks.mid(i, end - i);
        Statement st = translateOne(part, currentIsMaster, target);
        for (int k = 0; k + 1 < part.size(); ++k)
            if (part[k].isName("master") && part[k + 1].isOp(".")) st.mentionsMaster = true;
        if (st.mentionsMaster) st.source = Render(part);
        batch.push_back(std::move(st));
        i = end;
    }
    return batch;
}

std::shared_ptr<const Batch> TranslationCache::Get(const QString& text, bool currentIsMaster)
{
    // A plain statement runs as it is written: one look at it costs less than keeping it, and
    // the texts composed with values (a page's last key) would only push out the others.
    if (isPlainStatement(text, m_target)) {
        Statement st;
        st.sql << text;
        st.source = text;
        return std::make_shared<const Batch>(Batch{std::move(st)});
    }
    auto& map = m_map[currentIsMaster ? 1 : 0];
    auto it = map.constFind(text);
    if (it != map.constEnd()) return it.value();
    auto b = std::make_shared<const Batch>(TranslateBatch(text, currentIsMaster, m_target));
    if (map.size() >= 4096) map.clear();   // composed texts vary by value; keep the cache bounded
    map.insert(text, b);
    return b;
}

} // namespace tsql
