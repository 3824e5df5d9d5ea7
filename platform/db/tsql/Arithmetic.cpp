#include "Arithmetic.h"
#include "Meanings.h"
#include "SqlLexer.h"
#include <algorithm>

namespace tsql {

namespace {

using Toks = QVector<Token>;

// Words that are never an operand: the keywords that join or end expressions.
bool isKeyword(const Token& t)
{
    if (t.kind != TokKind::Word) return false;
    for (const char* w : {"select", "from", "where", "and", "or", "not", "as", "on", "join", "then", "else", "end",
                          "when", "case", "like", "is", "in", "between", "order", "group", "by", "having", "union",
                          "set", "values", "exists", "all", "any", "some", "distinct", "top", "into", "escape", "limit",
                          "collate", "asc", "desc", "with", "regexp", "except", "intersect", "over", "partition"})
        if (t.isWord(w)) return true;
    return false;
}

bool isOperandName(const Token& t) { return t.isName() && !isKeyword(t); }

// The index of the ')' that closes the '(' at open; -1 when none does.
int closeOf(const Toks& t, int open)
{
    int depth = 0;
    for (int j = open; j < t.size(); ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")") && --depth == 0) return j;
    }
    return -1;
}

int openOf(const Toks& t, int close)
{
    int depth = 0;
    for (int j = close; j >= 0; --j) {
        if (t[j].isOp(")")) ++depth;
        else if (t[j].isOp("(") && --depth == 0) return j;
    }
    return -1;
}

// The CASE ... END that begins at k (step 1) or ends at k (step -1): the index of its other end.
int caseOtherEnd(const Toks& t, int k, int step)
{
    int depth = 0;
    for (int j = k; j >= 0 && j < t.size(); j += step) {
        if (t[j].isWord("case")) depth += step;
        else if (t[j].isWord("end")) depth -= step;
        if (depth == 0) return j;
    }
    return -1;
}

// The end (exclusive) of the single operand that begins at k: its signs, then a value, a name
// ("a.b"), a call, a parenthesised expression or CASE ... END; -1 when none begins there.
int primaryEnd(const Toks& t, int k)
{
    while (k < t.size() && (t[k].isOp("-") || t[k].isOp("+"))) ++k;
    if (k >= t.size()) return -1;
    const Token& x = t[k];
    if (x.isOp("(")) {
        const int c = closeOf(t, k);
        return c < 0 ? -1 : c + 1;
    }
    if (x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null")) return k + 1;
    if (x.isWord("case")) {
        const int e = caseOtherEnd(t, k, 1);
        return e < 0 ? -1 : e + 1;
    }
    if (!isOperandName(x)) return -1;
    if (k + 1 < t.size() && t[k + 1].isOp("(")) {
        const int c = closeOf(t, k + 1);
        return c < 0 ? -1 : c + 1;
    }
    int j = k + 1;
    while (j + 1 < t.size() && t[j].isOp(".") && t[j + 1].isName()) j += 2;
    return j;
}

// Whether the token at k ends an operand (so that an operator after it is binary).
bool endsOperand(const Toks& t, int k)
{
    if (k < 0) return false;
    const Token& x = t[k];
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null") || x.isWord("end")
           || isOperandName(x);
}

// The start of the single operand that ends at k (inclusive), its unary signs included; -1
// when none ends there.
int primaryStart(const Toks& t, int k)
{
    if (k < 0) return -1;
    const Token& x = t[k];
    int s;
    if (x.isOp(")")) {
        s = openOf(t, k);
        if (s > 0 && isOperandName(t[s - 1]) && t[s - 1].kind == TokKind::Word) --s;   // a call
    } else if (x.isWord("end")) {
        s = caseOtherEnd(t, k, -1);
    } else if (x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null")) {
        s = k;
    } else if (isOperandName(x)) {
        s = k;
        while (s >= 2 && t[s - 1].isOp(".") && t[s - 2].isName()) s -= 2;
    } else {
        return -1;
    }
    while (s > 0 && (t[s - 1].isOp("-") || t[s - 1].isOp("+")) && !endsOperand(t, s - 2)) --s;
    return s;
}

// An operand with the concatenations that bind before + in the engine's SQL ("a || b").
int operandEnd(const Toks& t, int k)
{
    int e = primaryEnd(t, k);
    while (e > 0 && e < t.size() && t[e].isOp("||")) e = primaryEnd(t, e + 1);
    return e;
}

int operandStart(const Toks& t, int k)
{
    int s = primaryStart(t, k);
    while (s > 1 && t[s - 1].isOp("||")) s = primaryStart(t, s - 2);
    return s;
}

Token makeToken(TokKind kind, const QString& text, bool space)
{
    Token x;
    x.kind = kind;
    x.text = text;
    x.spaceBefore = space;
    return x;
}

const char* functionOf(const Token& op)
{
    if (op.isOp("+")) return "dpx_add";
    if (op.isOp("-")) return "dpx_sub";
    if (op.isOp("*")) return "dpx_mul";
    if (op.isOp("/")) return "dpx_div";
    if (op.isOp("%")) return "dpx_mod";
    return nullptr;
}

// ----- what a division divides -----
//
// T-SQL divides integers as integers and anything with a decimal as decimals, by the operands'
// types. The embedded engine keeps a whole value of a numeric column as an integer, so the values
// alone cannot tell 35 of a numeric(18,4) column from 35 of an int column. A division whose
// operands read columns (or CAST to a decimal) carries a third argument that names them, with
// the tables of the statement: the engine's function looks up their declared types
// (SqliteFunctions) and divides as decimals when one of them is a decimal type.
//   hint := tables "|" refs;  tables := [schema "."] table [" " alias], ...;  refs := "#" | [q "."] column, ...

// Whether a name can stand in the hint as it is written.
bool hintable(const QString& name)
{
    for (const QChar c : name)
        if (c == u'|' || c == u',' || c == u'.' || c == u' ' || c == u'#') return false;
    return !name.isEmpty();
}

// The tables the statement names after FROM, JOIN, UPDATE and INTO (with their aliases), as the
// hint writes them.
QStringList hintTables(const Toks& t)
{
    QStringList out;
    for (int i = 0; i + 1 < t.size(); ++i) {
        const bool from = t[i].isWord("from");
        if (!(from || t[i].isWord("join") || t[i].isWord("update") || t[i].isWord("into"))) continue;
        int j = i + 1;
        do {
            if (j >= t.size() || !isOperandName(t[j])) break;
            QString schema, table = t[j].text;
            ++j;
            if (j + 1 < t.size() && t[j].isOp(".") && t[j + 1].isName()) {
                schema = table;
                table = t[j + 1].text;
                j += 2;
            }
            if (j < t.size() && t[j].isWord("as")) ++j;
            QString alias;
            if (j < t.size() && isOperandName(t[j]) && !t[j].isWord("left") && !t[j].isWord("right")
                && !t[j].isWord("inner") && !t[j].isWord("outer") && !t[j].isWord("cross") && !t[j].isWord("full")
                && !(j + 1 < t.size() && t[j + 1].isOp("(")))
                alias = t[j++].text;
            if (SameWord(schema, "dbo")) schema.clear();
            if (hintable(table) && (schema.isEmpty() || hintable(schema)) && (alias.isEmpty() || hintable(alias)))
                out << (schema.isEmpty() ? QString() : schema + u'.') + table + (alias.isEmpty() ? QString() : u' ' + alias);
        } while (from && j + 1 < t.size() && t[j].isOp(",") && ++j);
    }
    return out;
}

bool isDecimalTypeName(QStringView type)
{
    const QStringView b = type.left(type.indexOf(u'(') < 0 ? type.size() : type.indexOf(u'(')).trimmed();
    for (const char* d : {"numeric", "decimal", "money", "smallmoney", "float", "real"})
        if (SameWord(b, QLatin1String(d))) return true;
    return false;
}

// The index after the token that closes the depth the token at k stands in.
int closeOfDepth(const Toks& t, int k, int to)
{
    int depth = 0;
    for (; k < to; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")") && --depth < 0) return k;
    }
    return to;
}

// The columns (and "#" for a CAST to a decimal) whose type the value of the tokens [from, to)
// takes: not those of a condition (CASE's WHEN, a subquery's FROM and WHERE) or of a function
// whose value is an integer whatever it reads (COUNT, DATEDIFF, a CAST to another type).
void hintRefs(const Toks& t, int from, int to, QStringList& refs)
{
    for (int k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.kind == TokKind::Word && k + 1 < to && t[k + 1].isOp("(")) {
            const int close = closeOf(t, k + 1);
            if (close < 0) return;
            if (x.isWord("count") || x.isWord("datediff") || x.isWord("length")) {
                k = close;
            } else if (x.isWord("dpx_cast")) {
                if (close - 1 > k && t[close - 1].kind == TokKind::String && isDecimalTypeName(t[close - 1].text)) refs << QStringLiteral("#");
                k = close;
            }
            continue;   // the arguments of any other function: their types carry on (SUM, ISNULL, ...)
        }
        if (x.isWord("when")) {
            while (k + 1 < to && !t[k + 1].isWord("then")) ++k;
            continue;
        }
        if (x.isWord("from") || x.isWord("where")) {
            k = closeOfDepth(t, k, to);
            continue;
        }
        if (!isOperandName(x) || x.isWord("null") || (k > from && t[k - 1].isOp("."))) continue;
        QString ref = x.text;
        bool ok = hintable(ref);
        while (k + 2 < to && t[k + 1].isOp(".") && t[k + 2].isName()) {
            ok = ok && hintable(t[k + 2].text);
            ref = ref.section(u'.', -1) + u'.' + t[k + 2].text;   // "s.t.c" as "t.c"
            k += 2;
        }
        if (ok && !refs.contains(ref, Qt::CaseInsensitive)) refs << ref;
    }
}

// The mark ColumnHint writes where the tables go.
const QChar kTablesMark(0x1);

// Each binary operator of ops as its function, left to right, operands of the operators of
// tighter binding already calls.
void callOperators(Toks& t, std::initializer_list<const char*> ops)
{
    for (int i = 1; i < t.size(); ++i) {
        bool isOp = false;
        for (const char* o : ops) isOp = isOp || t[i].isOp(o);
        if (!isOp || !endsOperand(t, i - 1)) continue;
        const int s = operandStart(t, i - 1), e = operandEnd(t, i + 1);
        if (s < 0 || e < 0) continue;
        Toks call;
        call.reserve(e - s + 3);
        call << makeToken(TokKind::Word, QLatin1String(functionOf(t[i])), t[s].spaceBefore)
             << makeToken(TokKind::Op, QStringLiteral("("), false);
        call += t.mid(s, i - s);
        call.first().spaceBefore = t[s].spaceBefore;
        call[2].spaceBefore = false;
        call << makeToken(TokKind::Op, QStringLiteral(","), false);
        call += t.mid(i + 1, e - i - 1);
        if (t[i].isOp("/")) {
            QStringList refs;
            hintRefs(t, s, e, refs);
            if (!refs.isEmpty()) call << makeToken(TokKind::Op, QStringLiteral(","), false) << ColumnHint(refs);
        }
        call << makeToken(TokKind::Op, QStringLiteral(")"), false);
        t.remove(s, e - s);
        for (int k = 0; k < call.size(); ++k) t.insert(s + k, call[k]);
        i = s + 1;   // on inside the call: its operands may hold operators of their own
    }
}

// The types CAST gives T-SQL's meaning to on the embedded engine.
bool castable(const QString& type)
{
    const QString b = type.section(u'(', 0, 0);
    for (const char* k : {"int", "integer", "smallint", "tinyint", "bigint", "numeric", "decimal", "money", "smallmoney",
                          "float", "real", "datetime", "smalldatetime", "date", "varchar", "nvarchar", "char", "nchar"})
        if (b == QLatin1String(k)) return true;
    return false;
}

// CAST(x AS type) as dpx_cast(x, 'type').
void callCasts(Toks& t)
{
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].isWord("cast") || !t[i + 1].isOp("(")) continue;
        const int close = closeOf(t, i + 1);
        int as = -1, depth = 0;
        for (int k = i + 1; k < close && as < 0; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (depth == 1 && t[k].isWord("as")) as = k;
        }
        if (as < 0) continue;
        QString type;
        for (int k = as + 1; k < close; ++k) type += t[k].text;
        type = type.toLower();
        if (!castable(type)) Refuse(QStringLiteral("CAST() 转换为 %1").arg(type));
        t[i].text = QStringLiteral("dpx_cast");
        t[as] = makeToken(TokKind::Op, QStringLiteral(","), false);
        t.remove(as + 1, close - as - 1);
        t.insert(as + 1, makeToken(TokKind::String, type, true));
    }
}

// ----- the columns of a derived table or a view -----
//
// A column a derived table or a view computes (`sum(amount) as total`) has no declared type of
// its own: its type is that of the expression it shows. The columns of each select list, by
// their names, with the refs of their expressions.
struct ShownColumn {
    QString from;    // the derived table's alias; empty for a view's own select list
    QString name;
    QStringList refs;
};

// The index of the FROM that ends the select list beginning at k (or to), at the depth of k.
int selectListEnd(const Toks& t, int k, int to)
{
    for (int depth = 0; k < to; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")") && --depth < 0) return k;
        else if (depth == 0 && (t[k].isWord("from") || t[k].isWord("union") || t[k].isWord("into"))) return k;
    }
    return to;
}

// Replaces each ref of refs that names a shown column by the refs of its expression: one
// qualified by a derived table's alias, or an unqualified one that a derived table shows.
QStringList throughShown(const QStringList& refs, const QVector<ShownColumn>& shown)
{
    QStringList out;
    for (const QString& ref : refs) {
        const QString qualifier = ref.contains(u'.') ? ref.section(u'.', 0, 0) : QString();
        const QString column = ref.section(u'.', -1);
        bool found = false;
        for (const ShownColumn& c : shown) {
            if (c.from.isEmpty()) continue;
            if (c.name == u"*") {
                // "d.c" of "(select * from t) d": the column c of the tables the statement names
                if (qualifier.isEmpty() || c.from.compare(qualifier, Qt::CaseInsensitive) != 0) continue;
                found = true;
                if (!out.contains(column, Qt::CaseInsensitive)) out << column;
                continue;
            }
            if (c.name.compare(column, Qt::CaseInsensitive) != 0) continue;
            if (!qualifier.isEmpty() && c.from.compare(qualifier, Qt::CaseInsensitive) != 0) continue;
            found = true;
            for (const QString& r : c.refs)
                if (!out.contains(r, Qt::CaseInsensitive)) out << r;
        }
        if (!found && !out.contains(ref, Qt::CaseInsensitive)) out << ref;
    }
    return out;
}

// The named items of the select list [from, to) with the refs of their expressions, each
// read through the columns of shown.
void selectListColumns(const Toks& t, int from, int to, const QString& alias, const QVector<ShownColumn>& shown,
                       QVector<ShownColumn>& out)
{
    while (from < to && (t[from].isWord("distinct") || t[from].isWord("all"))) ++from;
    if (from < to && t[from].isWord("top")) from += from + 1 < to && t[from + 1].isOp("(") ? closeOf(t, from + 1) + 1 - from : 2;
    for (int a = from; a < to;) {
        int b = a;
        for (int depth = 0; b < to && !(depth == 0 && t[b].isOp(",")); ++b) {
            if (t[b].isOp("(")) ++depth;
            else if (t[b].isOp(")")) --depth;
        }
        ShownColumn c;
        c.from = alias;
        int exprEnd = b;
        if (b - a >= 2 && t[b - 1].isName() && (t[b - 2].isWord("as") || (endsOperand(t, b - 2) && !t[b - 2].isOp(".")))) {
            c.name = t[b - 1].text;
            exprEnd = t[b - 2].isWord("as") ? b - 2 : b - 1;
        } else if (b > a && t[b - 1].isName() && primaryStart(t, b - 1) == a) {
            c.name = t[b - 1].text;   // a column shown by its own name
        } else if (t[b - 1].isOp("*") && (b - a == 1 || (b - a == 3 && t[a + 1].isOp(".")))) {
            c.name = QStringLiteral("*");   // every column of the tables it reads
        } else if (b - a >= 3 && t[a + 1].isOp("=") && t[a].isName()) {
            c.name = t[a].text;   // "total = sum(amount)"
            a += 2;
        }
        if (!c.name.isEmpty()) {
            QStringList refs;
            hintRefs(t, a, exprEnd, refs);
            c.refs = throughShown(refs, shown);
            out << c;
        }
        a = b + 1;
    }
}

// The columns of every derived table of t ("(select ...) [as] alias"), inner ones first.
QVector<ShownColumn> derivedColumns(const Toks& t)
{
    QVector<std::pair<int, int>> derived;   // (open, close), by close
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].isOp("(") || !t[i + 1].isWord("select")) continue;
        const int close = closeOf(t, i);
        if (close < 0) continue;
        int j = close + 1;
        if (j < t.size() && t[j].isWord("as")) ++j;
        if (j < t.size() && isOperandName(t[j])) derived << std::pair{i, close};
    }
    std::sort(derived.begin(), derived.end(), [](auto x, auto y) { return x.second < y.second; });
    QVector<ShownColumn> shown;
    for (const auto& [open, close] : derived) {
        const int j = close + 1 < t.size() && t[close + 1].isWord("as") ? close + 2 : close + 1;
        QVector<ShownColumn> mine;
        selectListColumns(t, open + 2, selectListEnd(t, open + 2, close), t[j].text, shown, mine);
        shown += mine;
    }
    return shown;
}

} // namespace

QString ShownColumnHint(const QString& selectText, const QString& column)
{
    Toks t;
    try {
        t = Tokenize(selectText);
    } catch (...) {
        return QString();
    }
    int s = 0;
    while (s < t.size() && !t[s].isWord("select")) ++s;   // "create view v as select ..."
    if (s >= t.size()) return QString();
    QVector<ShownColumn> mine;
    selectListColumns(t, s + 1, selectListEnd(t, s + 1, int(t.size())), QString(), derivedColumns(t), mine);
    for (const ShownColumn& c : mine)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return hintTables(t).join(u',') + u'|' + c.refs.join(u',');
    return QString();
}

Token ColumnHint(const QStringList& refs)
{
    return makeToken(TokKind::String, kTablesMark + (u'|' + refs.join(u',')), true);
}

void WithTableHints(QVector<Token>& toks)
{
    QString tables;
    QVector<ShownColumn> shown;
    bool read = false;
    for (Token& x : toks) {
        if (x.kind != TokKind::String || !x.text.startsWith(kTablesMark)) continue;
        if (!read) {
            tables = hintTables(toks).join(u',');
            shown = derivedColumns(toks);
        }
        read = true;
        const QStringList refs = x.text.mid(2).split(u',', Qt::SkipEmptyParts);
        x.text = tables + u'|' + (shown.isEmpty() ? refs : throughShown(refs, shown)).join(u',');
    }
}

bool IsArithmeticFunction(QStringView word)
{
    for (const char* f : {"dpx_add", "dpx_sub", "dpx_mul", "dpx_div", "dpx_mod"})
        if (SameWord(word, QLatin1String(f))) return true;
    return false;
}

QVector<Token> WithTsqlArithmetic(const QVector<Token>& toks)
{
    Toks t = toks;
    callCasts(t);
    callOperators(t, {"*", "/", "%"});
    callOperators(t, {"+", "-"});
    WithTableHints(t);
    return t;
}

} // namespace tsql
