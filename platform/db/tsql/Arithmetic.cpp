#include "Arithmetic.h"
#include "IntSums.h"
#include "Meanings.h"
#include "SelectList.h"
#include "SqlLexer.h"
#include "TextCasts.h"
#include "TextCollation.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <vector>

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
                          "collate", "asc", "desc", "with", "regexp", "except", "intersect", "over", "partition", "match"})
        if (t.isWord(w)) return true;
    return false;
}

bool isOperandName(const Token& t) { return t.isName() && !isKeyword(t); }

// Whether the token at k ends an operand (so that an operator after it is binary).
bool endsOperand(const Toks& t, int k)
{
    if (k < 0) return false;
    const Token& x = t[k];
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null") || x.isWord("end")
           || isOperandName(x);
}

const char* functionOf(const Token& op)
{
    if (op.isOp("+")) return "dpx_add";
    if (op.isOp("-")) return "dpx_sub";
    if (op.isOp("*")) return "dpx_mul";
    if (op.isOp("/")) return "dpx_div";
    if (op.isOp("%")) return "dpx_mod";
    if (op.isOp("^")) return "dpx_xor";   // as + and - in T-SQL's order of operators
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

// The columns (and "#" for a CAST to a decimal, "$" to money) whose type the value of the tokens [from, to)
// takes: not those of a condition (CASE's WHEN, a subquery's FROM and WHERE) or of a function
// whose value is an integer whatever it reads (COUNT, DATEDIFF, a CAST to another type).
// firstValues: of ISNULL and NULLIF only the first value, whose type they have.
void hintRefs(const Toks& t, int from, int to, QStringList& refs, bool firstValues = false)
{
    for (int k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.kind == TokKind::Word && k + 1 < to && t[k + 1].isOp("(")) {
            const int close = translation::matchParen(t, k + 1, -1);
            if (close < 0) return;
            if (x.isWord("count") || x.isWord("datediff") || x.isWord("length")) {
                k = close;
            } else if (firstValues && (x.isWord("ifnull") || x.isWord("isnull") || x.isWord("dpx_isnull") || x.isWord("nullif"))) {
                int comma = k + 2;
                for (int depth = 0; comma < close && !(depth == 0 && t[comma].isOp(",")); ++comma)
                    depth += t[comma].isOp("(") ? 1 : t[comma].isOp(")") ? -1 : 0;
                hintRefs(t, k + 2, comma, refs, true);
                k = close;
            } else if (x.isWord("dpx_cast")) {
                const QString type = close - 1 > k && t[close - 1].kind == TokKind::String ? t[close - 1].text : QString();
                if (type.endsWith(QLatin1String("money"))) refs << QStringLiteral("$");
                else if (isDecimalTypeName(type)) refs << QStringLiteral("#");
                k = close;
            }
            continue;   // the arguments of any other function: their types carry on (SUM, ISNULL, ...)
        }
        if (x.isWord("when")) {
            while (k + 1 < to && !t[k + 1].isWord("then")) ++k;
            continue;
        }
        // A CASE takes the type of highest precedence among its values: a decimal literal among
        // them makes it a decimal, whichever value it gives.
        if ((x.isWord("then") || x.isWord("else")) && k + 1 < to) {
            const int v = k + 1 + (t[k + 1].isOp("-") || t[k + 1].isOp("+") ? 1 : 0);
            if (v < to && t[v].kind == TokKind::Number && (t[v].text.contains(u'.') || t[v].text.contains(u'e', Qt::CaseInsensitive))
                && !refs.contains(QStringLiteral("#")))
                refs << QStringLiteral("#");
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

// ----- the operators as calls, in one pass -----
//
// Each binary + - * / % becomes a call of its function, operands of the tighter operators first
// ("a + b * c" as "dpx_add(a, dpx_mul(b, c))"). The tokens are read once: an operand is a run
// of signs, values, names, calls, parenthesised expressions and CASE ... END (with the
// concatenations that bind before + in the engine's SQL, "a || b"); a chain is operands joined
// by operators, ended by any other token. A parenthesis and a CASE are read as frames of their
// own, their chains written when they close. A chain of a few operands is written as nested
// calls; a longer one as the engine's fold (below), so that no chain nests deeper than a few
// calls however long it is: the engine's parser gives up at about thirty nested calls, and
// T-SQL and the server answer a sum of thousands of terms.

// The operands a chain holds at most as nested calls; a longer chain is a fold.
constexpr int kNestedOperands = 4;
// The operands of one step of a fold (the engine takes at most 127 arguments to a function).
constexpr int kStepOperands = 100;
// Parentheses and CASE ... END nested deeper than this are refused (the engine's parser gives up
// long before).
constexpr int kMaxFrames = 2 * kMaxNesting;

Token opToken(const char* o, bool space = false) { return MakeToken(TokKind::Op, QLatin1String(o), space); }

struct Frame {
    Toks out;                 // written so far
    Toks cur;                 // the operand being read
    QVector<Toks> operands;   // the chain being read: its operands before cur ...
    QVector<Token> ops;       // ... and the operators after each of them
    bool isCase = false;
};

bool tighter(const Token& op) { return op.isOp("*") || op.isOp("/") || op.isOp("%"); }

// The operands [from, to) of one level joined by ops [from, to - 1) as calls, appended to out.
// hints: a division gets the hint of the columns its operands read (refs of the operands so
// far). A division with a hint, and a chain of few operands, are nested calls; any other a fold:
//   "(a match dpx_steps('+-', b, c) match dpx_steps('+', d))"
// (MATCH is the engine's operator that calls the function match, SqliteFunctions), which nests
// no deeper than its steps.
void writeChain(QVector<Toks>& operands, const QVector<Token>& ops, int from, int to, bool hints, Toks& out)
{
    const int n = to - from;
    if (n == 1) {
        out += operands[from];
        return;
    }
    QVector<Token> hintOf(n - 1);
    bool hinted = false;
    // A % gets it too: the engine refuses it where a column it reads is a float (FloatModulo.h).
    const auto hintedOp = [](const Token& o) { return o.isOp("/") || o.isOp("%"); };
    if (hints && std::any_of(ops.begin() + from, ops.begin() + to - 1, hintedOp)) {
        QStringList refs, typed;   // typed: as the value's type follows them
        hintRefs(operands[from], 0, int(operands[from].size()), refs);
        hintRefs(operands[from], 0, int(operands[from].size()), typed, true);
        for (int k = 1; k < n; ++k) {
            hintRefs(operands[from + k], 0, int(operands[from + k].size()), refs);
            hintRefs(operands[from + k], 0, int(operands[from + k].size()), typed, true);
            const QStringList& mine = ops[from + k - 1].isOp("%") ? typed : refs;
            if (hintedOp(ops[from + k - 1]) && !mine.isEmpty()) {
                hintOf[k - 1] = ColumnHint(mine);
                hinted = true;
            }
        }
    }
    // The chain's tokens and the few it adds, in a list made large enough once: appended one
    // operand at a time, a long chain's list would be copied into ever larger blocks.
    qsizetype size = out.size() + 2 * n + 6 * (n / kStepOperands + 1);
    for (int k = from; k < to; ++k) size += operands[k].size();
    out.reserve(size);
    Toks& first = operands[from];
    const bool space = first[0].spaceBefore;
    first[0].spaceBefore = false;
    if (n <= kNestedOperands || hinted) {
        for (int k = n - 2; k >= 0; --k)
            out << MakeToken(TokKind::Word, QLatin1String(functionOf(ops[from + k])), k == n - 2 && space) << opToken("(");
        out += first;
        for (int k = 0; k < n - 1; ++k) {
            out << opToken(",");
            out += operands[from + k + 1];
            if (!hintOf[k].text.isEmpty()) out << opToken(",") << hintOf[k];
            out << opToken(")");
        }
        return;
    }
    out << opToken("(", space);
    out += first;
    for (int k = 1; k < n; k += kStepOperands) {
        const int last = std::min(n, k + kStepOperands);
        QString steps;
        for (int j = k; j < last; ++j) steps += ops[from + j - 1].text;
        out << MakeToken(TokKind::Word, QStringLiteral("match"), true) << MakeToken(TokKind::Word, QStringLiteral("dpx_steps"), true)
            << opToken("(") << MakeToken(TokKind::String, steps, false);
        for (int j = k; j < last; ++j) {
            out << opToken(",");
            out += operands[from + j];
        }
        out << opToken(")");
    }
    out << opToken(")");
}

// The chain of f (its operands, then cur) written into f.out; a chain that lacks an operand
// (an operator at the end of a clause) is written as it stands.
void flushChain(Frame& f)
{
    if (f.ops.isEmpty()) {
        f.out += f.cur;
    } else if (f.cur.isEmpty()) {
        for (int k = 0; k < f.operands.size(); ++k) {
            f.out += f.operands[k];
            if (k < f.ops.size()) f.out << f.ops[k];
        }
    } else {
        f.operands << std::move(f.cur);
        // The terms joined by + and -, each the operands joined by * / and %.
        QVector<Toks> terms;
        QVector<Token> termOps;
        int begin = 0;
        for (int k = 0; k <= f.ops.size(); ++k) {
            if (k < f.ops.size() && tighter(f.ops[k])) continue;
            Toks term;
            writeChain(f.operands, f.ops, begin, k + 1, true, term);
            terms << std::move(term);
            if (k < f.ops.size()) termOps << f.ops[k];
            begin = k + 1;
        }
        writeChain(terms, termOps, 0, int(terms.size()), false, f.out);
    }
    f.cur.clear();
    f.operands.clear();
    f.ops.clear();
}

// The operators of t as calls (see above).
Toks callOperators(const Toks& t)
{
    std::vector<Frame> frames(1);
    // The frame that closes: its chain written, its tokens the next part of its parent's operand.
    const auto close = [&](const Token* last) {
        Frame& f = frames.back();
        flushChain(f);
        if (last) f.out << *last;
        Toks done = std::move(f.out);
        frames.pop_back();
        frames.back().cur += done;
    };
    bool prevEnds = false;   // the last token ends an operand
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        Frame* f = &frames.back();
        if (functionOf(x) && prevEnds && !f->cur.isEmpty()) {   // a binary operator
            f->operands << std::move(f->cur);
            f->cur.clear();
            f->ops << x;
            prevEnds = false;
            continue;
        }
        const bool opens = x.isOp("(") || x.isWord("case");
        const bool begins = opens || x.kind == TokKind::Number || x.kind == TokKind::String || isOperandName(x);
        if (begins) {
            // An operand right after another ("a b", an alias) begins another expression; a
            // parenthesis right after a function's name is its call.
            const bool call = x.isOp("(") && i > 0 && t[i - 1].kind == TokKind::Word && isOperandName(t[i - 1]) && prevEnds;
            if (prevEnds && !call) flushChain(*f);
            if (opens) {
                if (frames.size() >= size_t(kMaxFrames)) throw EOleException(NestingError());
                Frame inner;
                inner.isCase = x.isWord("case");
                inner.out << x;
                frames.push_back(std::move(inner));
                prevEnds = false;
            } else {
                f->cur << x;
                prevEnds = true;
            }
            continue;
        }
        if (x.isOp(")") && frames.size() > 1) {
            while (frames.size() > 2 && frames.back().isCase) close(nullptr);   // a CASE without its END
            if (frames.back().isCase) {
                close(nullptr);
                frames.back().cur << x;
            } else {
                close(&x);
            }
            prevEnds = true;
            continue;
        }
        if (x.isWord("end") && frames.back().isCase) {
            close(&x);
            prevEnds = true;
            continue;
        }
        if (((x.isOp("-") || x.isOp("+")) && !prevEnds) || (prevEnds && (x.isOp(".") || x.isOp("||")))) {
            f->cur << x;   // a sign, or a name or concatenation going on
            prevEnds = false;
            continue;
        }
        flushChain(*f);
        f->out << x;
        prevEnds = endsOperand(t, i);
    }
    while (frames.size() > 1) close(nullptr);
    flushChain(frames.back());
    return std::move(frames.back().out);
}

// The types CAST gives T-SQL's meaning to on the embedded engine.
bool castable(const QString& type)
{
    const QString b = type.section(u'(', 0, 0);
    for (const char* k : {"int", "integer", "smallint", "tinyint", "bigint", "numeric", "decimal", "money", "smallmoney",
                          "float", "real", "datetime", "smalldatetime", "date", "varchar", "nvarchar", "char", "nchar", "bit"})
        if (b == QLatin1String(k)) return true;
    return false;
}

// Whether type (lower case, as a CAST names it) is a number type.
bool numberType(const QString& type)
{
    const QString b = type.section(u'(', 0, 0);
    for (const char* k : {"int", "integer", "smallint", "tinyint", "bigint", "numeric", "decimal", "money", "smallmoney", "float", "real"})
        if (b == QLatin1String(k)) return true;
    return false;
}

// CAST(x AS type) as dpx_cast(x, 'type'), in one pass: the tokens are copied once, and a
// CAST's type, written after the AS of its own parenthesis, is taken back when it closes.
Toks callCasts(const Toks& t)
{
    struct Open {
        int cast;   // the index in out of the CAST's word; -1 for another parenthesis
        int as;     // the index in out of its AS; -1 while none
    };
    Toks out;
    out.reserve(t.size());
    std::vector<Open> open;
    for (int i = 0; i < t.size(); ++i) {
        const Token& x = t[i];
        if (x.isOp("(")) {
            const bool cast = !out.isEmpty() && out.last().isWord("cast");
            open.push_back({cast ? int(out.size()) - 1 : -1, -1});
        } else if (x.isWord("as") && !open.empty() && open.back().cast >= 0 && open.back().as < 0) {
            open.back().as = int(out.size());
        } else if (x.isOp(")") && !open.empty()) {
            const Open o = open.back();
            open.pop_back();
            if (o.cast >= 0 && o.as >= 0) {
                QString type;
                for (int k = o.as + 1; k < out.size(); ++k) type += out[k].text;
                type = type.toLower();
                if (!castable(type)) Refuse(QStringLiteral("CAST() 转换为 %1").arg(type));
                out[o.cast].text = QStringLiteral("dpx_cast");
                // A value cast to a text is written by its T-SQL type: the engine's function is
                // told the type the statement shows, or the columns it reads (TextCasts.h):
                // dpx_cast(x, hint, 'source type', 'type').
                Toks source;
                // A number cast of a value that may be a datetime (a column, of a table or a
                // derived table, a subquery's or a CASE's of one, or a datetime by its form):
                // told the same, as its days are read.
                const bool text = IsTextCastType(type);
                const QString from = text || numberType(type) ? CastSourceType(out, o.cast + 2, o.as) : QString();
                if (text || from == u"column" || from == u"datetime" || from == kMaybeDatetime)
                    source << MakeToken(TokKind::Op, QStringLiteral(","), false) << OperandHint(out, o.cast + 2, o.as)
                           << MakeToken(TokKind::Op, QStringLiteral(","), false) << MakeToken(TokKind::String, from, true);
                out.resize(o.as);
                out << source << MakeToken(TokKind::Op, QStringLiteral(","), false) << MakeToken(TokKind::String, type, true);
            }
        }
        out << x;
    }
    return out;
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
    bool text = false;   // a text by its form, whatever it reads (textByForm)
};

// Whether the translated expression t[a, b) is a text whatever the columns it reads are: a text
// literal, a function whose value is a text (UPPER, RTRIM, ...), a CAST to a text type.
bool textByForm(const Toks& t, int a, int b)
{
    if (b - a == 1) return t[a].kind == TokKind::String;
    if (b - a < 3 || t[a].kind != TokKind::Word || !t[a + 1].isOp("(") || translation::matchParen(t, a + 1, -1) != b - 1) return false;
    if (IsTextFunction(t[a].text)) return true;
    if (!t[a].isWord("dpx_cast") || t[b - 2].kind != TokKind::String || !t[b - 3].isOp(",")) return false;
    const QString type = t[b - 2].text.trimmed().toLower();
    for (const char* w : {"char", "varchar", "nchar", "nvarchar", "text", "ntext"})
        if (type == QLatin1String(w) || type.startsWith(QLatin1String(w) + u'(')) return true;
    return false;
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

// The named items of the select list after the SELECT at t[select] (up to to, -1: the end of t)
// with the refs of their expressions, each read through the columns of shown.
void selectListColumns(const Toks& t, int select, int to, const QString& alias, const QVector<ShownColumn>& shown,
                       QVector<ShownColumn>& out)
{
    for (const SelectItem& item : SelectListItems(t, select, to)) {
        ShownColumn c;
        c.from = alias;
        int a = item.from;
        if (item.kind == SelectItem::Star) {
            c.name = QStringLiteral("*");   // every column of the tables it reads
        } else if (item.kind != SelectItem::Unnamed) {
            c.name = item.name;   // an alias, or a column shown by its own name
        } else if (item.to - a >= 3 && t[a + 1].isOp("=") && t[a].isName()) {
            c.name = t[a].text;   // "total = sum(amount)"
            a += 2;
        }
        if (c.name.isEmpty()) continue;
        QStringList refs;
        hintRefs(t, a, item.valueEnd, refs);
        c.refs = throughShown(refs, shown);
        c.text = textByForm(t, a, item.valueEnd);
        out << c;
    }
}

// The columns of every derived table of t ("(select ...) [as] alias"), inner ones first.
QVector<ShownColumn> derivedColumns(const Toks& t)
{
    QVector<std::pair<int, int>> derived;   // (open, close), by close
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].isOp("(") || !t[i + 1].isWord("select")) continue;
        const int close = translation::matchParen(t, i, -1);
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
        selectListColumns(t, open + 1, close, t[j].text, shown, mine);
        shown += mine;
    }
    return shown;
}

} // namespace

int FirstSelect(const QString& selectText, QVector<Token>& t)
{
    try {
        t = Tokenize(selectText);
    } catch (...) {
        return -1;
    }
    int s = 0;
    while (s < t.size() && !t[s].isWord("select")) ++s;   // "create view v as select ..."
    return s < t.size() ? s : -1;
}

QString ShownColumnHint(const QString& selectText, const QString& column)
{
    Toks t;
    const int s = FirstSelect(selectText, t);
    if (s < 0) return QString();
    QVector<ShownColumn> mine;
    selectListColumns(t, s, -1, QString(), derivedColumns(t), mine);
    for (const ShownColumn& c : mine)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return hintTables(t).join(u',') + u'|' + (c.text ? QStringLiteral("~") : c.refs.join(u','));
    return QString();
}

Token ColumnHint(const QStringList& refs)
{
    return MakeToken(TokKind::String, kTablesMark + (u'|' + refs.join(u',')), true);
}

Token OperandHint(const QVector<Token>& t, int from, int to)
{
    QStringList refs;
    hintRefs(t, from, to, refs);
    return ColumnHint(refs);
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
    for (const char* f : {"dpx_add", "dpx_sub", "dpx_mul", "dpx_div", "dpx_mod", "dpx_xor"})
        if (SameWord(word, QLatin1String(f))) return true;
    return false;
}

QVector<Token> WithTsqlArithmetic(const QVector<Token>& toks)
{
    Toks t = callCasts(toks);
    t = WithIntSums(callOperators(t), Target::Embedded);
    WithTableHints(t);
    return t;
}

} // namespace tsql
