#include "ShownTypes.h"
#include "Arithmetic.h"
#include "Meanings.h"
#include "SelectList.h"
#include "SingleRowSubqueries.h"
#include "TextBesideNumbers.h"
#include "TextCollation.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace tsql {

namespace {

using translation::caseEnd;
using translation::caseStart;
using translation::matchParen;
using translation::oneOf;
using translation::Toks;

// A number type as T-SQL ranks them: an integer type (whole: the digits it holds), a decimal of
// whole digits and scale decimals, a float.
struct NumType {
    enum Kind { None, Int, Decimal, Float, Column } kind = None;
    int whole = 0;
    int scale = 0;
    QString name;   // an integer type's name; a column's ref ("c", "q.c") whose type the engine looks up
    bool money = false;
    bool integer = false;   // a decimal that stands for an integer's value in a division
    bool sum = false;       // a column's: SUM of the column
};

// The tokens an operand of a division whose type is read from its parts spans at most: a longer
// one (a chain of thousands of divisions) divides as the engine's operators do, so that the
// translation's time grows as the statement does.
constexpr int kTypedSpan = 256;
// The parts of the typing of such an operand at most (the engines' functions nest no deeper).
constexpr int kTypedParts = 64;

// The typing of a value of columns (below).
QString expressionTyping(const Toks& t, int a, int b, int depth);
bool intValued(const Toks& t, int a, int b);

NumType intType(const QString& name)
{
    const int whole = name == u"tinyint" ? 3 : name == u"smallint" ? 5 : name == u"bigint" ? 19 : 10;
    return {NumType::Int, whole, 0, name == u"integer" ? QStringLiteral("int") : name};
}

NumType decimalType(int precision, int scale) { return {NumType::Decimal, std::max(0, precision - scale), scale, {}}; }

// The type a literal has.
NumType literalType(QStringView text)
{
    if (text.contains(u'e', Qt::CaseInsensitive)) return {NumType::Float, 0, 0, {}};
    const qsizetype point = text.indexOf(u'.');
    QStringView whole = point < 0 ? text : text.left(point);
    while (!whole.isEmpty() && whole[0] == u'0') whole = whole.mid(1);
    const int scale = point < 0 ? 0 : int(text.size() - point - 1);
    if (point < 0) {
        bool ok = false;
        const qint64 v = whole.toLongLong(&ok);
        if (whole.isEmpty() || (ok && v <= 2147483647)) return intType(QStringLiteral("int"));
    }
    return decimalType(std::max(1, int(whole.size()) + scale), scale);
}

// The type a CAST names (its tokens after AS, lower case, without blanks: "decimal(18,2)").
NumType castType(const QString& type)
{
    const QString base = type.section(u'(', 0, 0);
    if (base == u"int" || base == u"integer" || base == u"smallint" || base == u"tinyint" || base == u"bigint") return intType(base);
    if (base == u"float" || base == u"real") return {NumType::Float, 0, 0, {}};
    if (base == u"money" || base == u"smallmoney") {
        NumType m = decimalType(19, 4);
        m.money = true;
        return m;
    }
    if (base != u"decimal" && base != u"numeric") return {};
    const QStringList args = type.section(u'(', 1).chopped(type.endsWith(u')') ? 1 : 0).split(u',', Qt::SkipEmptyParts);
    const int precision = args.isEmpty() ? 18 : args[0].toInt();
    const int scale = args.size() > 1 ? args[1].toInt() : 0;
    return decimalType(precision, scale);
}

// The type of highest precedence of a and b.
NumType wider(const NumType& a, const NumType& b)
{
    if (a.kind == NumType::None) return b;
    if (b.kind == NumType::None) return a;
    if (a.kind == NumType::Float || b.kind == NumType::Float) return {NumType::Float, 0, 0, {}};
    if (a.kind == NumType::Int && b.kind == NumType::Int) return a.whole >= b.whole ? a : b;
    // a decimal holds the whole digits and the decimals of either
    return {NumType::Decimal, std::max(a.whole, b.whole), std::max(a.scale, b.scale), {}};
}

// The type's name in T-SQL, as CAST takes it.
QString typeName(const NumType& n)
{
    switch (n.kind) {
    case NumType::Int: return n.name;
    case NumType::Float: return QStringLiteral("float");
    default: {
        const int scale = std::min(n.scale, 38);
        return QStringLiteral("decimal(%1,%2)").arg(std::min(38, std::max(1, n.whole + scale))).arg(scale);
    }
    }
}

// Appends CAST(value AS type) to out, in value's place (its first token's blank before it).
void appendCast(Toks& out, Toks value, const NumType& type)
{
    out << translation::word(QStringLiteral("cast"), value[0].spaceBefore) << translation::op(QStringLiteral("("));
    value[0].spaceBefore = false;
    out += value;
    out << translation::word(QStringLiteral("as"));
    Toks name = Tokenize(typeName(type));
    name[0].spaceBefore = true;
    out += name;
    out << translation::op(QStringLiteral(")"));
}

// What one value of a CASE or COALESCE is: t[a, b).
struct Value {
    int at = -1;        // a text literal's index; -1 for another value
    NumType number;     // a number's type
    bool other = false; // of a type the statement does not show
};

Value valueOf(const Toks& t, int a, int b)
{
    Value v;
    if (b - a == 1 && t[a].kind == TokKind::String) {
        v.at = a;
        return v;
    }
    if (b - a == 1 && t[a].isWord("null")) return v;
    const int s = a + (b - a == 2 && (t[a].isOp("-") || t[a].isOp("+")) ? 1 : 0);
    if (b - s == 1 && t[s].kind == TokKind::Number) {
        v.number = literalType(t[s].text);
        return v;
    }
    if (b - a >= 6 && t[a].isWord("cast") && t[a + 1].isOp("(") && matchParen(t, a + 1) == b - 1) {
        int depth = 0, as = -1;
        for (int k = a + 2; k < b - 1 && as < 0; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (depth == 0 && t[k].isWord("as")) as = k;
        }
        if (as > 0) {
            v.number = castType(Render(t, as + 1, b - 1).remove(u' ').toLower());
            if (v.number.kind != NumType::None) return v;
            if (as + 1 < b - 1 && oneOf(t[as + 1], {"char", "nchar", "varchar", "nvarchar"})) return v;   // a text
        }
    }
    v.other = true;
    return v;
}

// The values of the CASE at i (t[i] is CASE) or of COALESCE at i (a '(' after it), as [from, to) spans.
QVector<std::pair<int, int>> valueSpans(const Toks& t, int i)
{
    QVector<std::pair<int, int>> spans;
    int depth = 0, start = -1;
    if (t[i].isWord("case")) {
        for (int k = i + 1; k < t.size(); ++k) {
            const bool top = depth == 0;
            if (t[k].isOp("(") || t[k].isWord("case")) ++depth;
            else if (t[k].isOp(")")) --depth;
            else if (t[k].isWord("end") && depth > 0) --depth;
            if (!top) continue;
            if (start >= 0 && oneOf(t[k], {"when", "else", "end"})) {
                spans << std::pair{start, k};
                start = -1;
            }
            if (t[k].isWord("then") || t[k].isWord("else")) start = k + 1;
            if (t[k].isWord("end")) break;
        }
        return spans;
    }
    const int close = matchParen(t, i + 1);
    start = i + 2;
    for (int k = i + 2; k <= close; ++k) {
        if (k == close || (depth == 0 && t[k].isOp(","))) {
            spans << std::pair{start, k};
            start = k + 1;
            continue;
        }
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
    }
    return spans;
}

// The tokens that convert the text literal x to type where it is the value: the embedded
// engine's CAST is its function, called only where the value is taken; the server's would
// read the literal while it plans the statement, so its function (dpx_tonumber) reads it
// while the statement runs.
Toks converted(const Token& x, const NumType& type, Target target)
{
    const QString name = typeName(type);
    const QString text = target == Target::Embedded
                             ? QStringLiteral("cast(%1 as %2)").arg(QuoteString(x.text), name)
                             : QStringLiteral("cast(dpx_tonumber(%1, '%2') as %3)")
                                   .arg(QuoteString(x.text), name == u"tinyint" ? QStringLiteral("smallint") : name, name);
    Toks out = Tokenize(text);
    out[0].spaceBefore = x.spaceBefore;
    return out;
}

// The column ref ("c", "q.c", "s.t.c" as "t.c") that the tokens [from, to) are, alone; empty
// where they are anything else.
QString columnAlone(const Toks& t, int from, int to)
{
    if (to - from != 1 && to - from != 3 && to - from != 5) return QString();
    QString ref;
    for (int k = from; k < to; k += 2) {
        if (!translation::isColumnPart(t[k]) || (k + 1 < to && !t[k + 1].isOp("."))) return QString();
        const QString& name = t[k].text;
        if (name.contains(u'|') || name.contains(u',') || name.contains(u'.') || name.contains(u' ')) return QString();
        ref = k == from ? name : ref.section(u'.', -1) + u'.' + name;
    }
    return ref;
}

// Whether t[a, b) is a value whose T-SQL type is the type of highest precedence among the
// columns it reads, and those columns ("c", "q.c") added to refs: columns, whole number
// literals, text literals, + and -, brackets, and functions that keep their values' type (ABS, ROUND,
// UPPER, MAX, ISNULL ...). A CAST, a number with decimals, a subquery, a CASE or any
// other function may give another type. Where numbers is true, only a number or a date is
// taken: no text, no + (which joins texts) but where plus says a number is added, and only the
// functions of numbers.
bool typedByColumns(const Toks& t, int a, int b, QStringList& refs, bool numbers = false, bool plus = false)
{
    bool read = false;
    for (int k = a; k < b; ++k) {
        const Token& x = t[k];
        if (x.kind == TokKind::Op) {
            if (!(x.isOp("(") || x.isOp(")") || x.isOp("-") || x.isOp(",") || x.isOp(".") || (x.isOp("+") && (!numbers || plus)))) return false;
            continue;
        }
        if (x.kind == TokKind::Number) {
            if (x.text.contains(u'.') || x.text.contains(u'e', Qt::CaseInsensitive)) return false;
            continue;
        }
        if (x.kind == TokKind::String && !numbers) continue;   // joined to a text, or converted to the columns' number
        if (!x.isName()) return false;
        if (k + 1 < b && t[k + 1].isOp("(")) {
            const bool number = x.kind == TokKind::Word && oneOf(x, {"abs", "round", "floor", "ceiling", "sign"});
            if (!number && (numbers || x.kind != TokKind::Word || !oneOf(x, {"isnull", "coalesce", "max", "min", "upper", "lower", "ltrim", "rtrim"})))
                return false;
            continue;
        }
        if (k > a && t[k - 1].isOp(".")) continue;   // the column of a qualified ref, read below
        const bool qualified = k + 2 < b && t[k + 1].isOp(".") && t[k + 2].isName();
        const QString ref = columnAlone(t, k, qualified ? k + 3 : k + 1);
        if (ref.isEmpty() || x.text == u'?' || (x.kind == TokKind::Word && translation::isClauseWord(x))) return false;
        if (!refs.contains(ref, Qt::CaseInsensitive)) refs << ref;
        read = true;
    }
    return read;
}

// The CASE or COALESCE at i whose values are the text literals at and values typed by the
// columns they read (typedByColumns; no number literal, no CAST to a number): T-SQL gives it
// the type of highest precedence among those columns', to which each text converts where it is
// the value (a text that is no number a conversion error there, a blank one 0 or 1900-01-01).
// Each literal is written into typed as dpx_astype(values, literal, hint): the first argument
// has the type the server gives the values together and is never read (a CASE whose conditions
// are all false), the hint names the columns for the embedded engine, which looks up their
// declared types. A value of another kind (a CAST to a text, a subquery) makes the CASE
// refused: its type, to which T-SQL converts the texts, is not known to the embedded engine.
void typedLikeColumns(const Toks& t, int i, const QVector<int>& at, QHash<int, Toks>& typed)
{
    QStringList refs;
    QString typing = QStringLiteral("(case");
    for (const auto& [a, b] : valueSpans(t, i)) {
        if (!valueOf(t, a, b).other) continue;
        if (!typedByColumns(t, a, b, refs))
            Refuse(QStringLiteral("%1 的值中既有文字又有类型不明的值 %2（T-SQL 把文字转换为类型优先的值的类型）")
                       .arg(t[i].text.toUpper(), Render(t, a, b).trimmed()));
        typing += QStringLiteral(" when 1 = 0 then ") + Render(t, a, b).trimmed();
    }
    typing += QStringLiteral(" end)");
    for (const int k : at) {
        Toks call{translation::word(QStringLiteral("dpx_astype"), t[k].spaceBefore), translation::op(QStringLiteral("("))};
        call += Tokenize(typing);
        Token text = t[k];
        text.spaceBefore = true;
        call << translation::op(QStringLiteral(",")) << text << translation::op(QStringLiteral(",")) << ColumnHint(refs)
             << translation::op(QStringLiteral(")"));
        typed.insert(k, call);
    }
}

// The first ',' between the brackets at open and close, outside inner brackets (-1: none), and
// how many there are.
int firstComma(const Toks& t, int open, int close, int& commas)
{
    int comma = -1;
    commas = 0;
    for (int k = open + 1, depth = 0; k < close; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isOp(",")) {
            if (comma < 0) comma = k;
            ++commas;
        }
    }
    return comma;
}

// Whether t[i] begins CAST(<blank text> AS <an integer type or a float>).
bool blankCastToNumber(const Toks& t, int i)
{
    if (!(t[i].isWord("cast") && i + 5 < t.size() && t[i + 1].isOp("(") && t[i + 2].kind == TokKind::String && t[i + 3].isWord("as")
          && t[i + 5].isOp(")") && t[i + 2].text.trimmed().isEmpty()))
        return false;
    const NumType type = castType(t[i + 4].text.toLower());
    return type.kind == NumType::Int || type.kind == NumType::Float;
}

} // namespace

QVector<Token> WithRoundTypes(const QVector<Token>& t, Target target)
{
    Toks out;
    for (int i = 0; i < t.size(); ++i) {
        if (blankCastToNumber(t, i)) {
            // T-SQL reads a blank text as 0 of an integer type or a float (the server would refuse it)
            out << t[i] << t[i + 1] << MakeToken(TokKind::Number, QStringLiteral("0"), t[i + 2].spaceBefore);
            i += 2;
            continue;
        }
        if (!(t[i].isWord("round") && i + 1 < t.size() && t[i + 1].isOp("(") && !(i > 0 && t[i - 1].isOp(".")))) {
            out << t[i];
            continue;
        }
        const int close = matchParen(t, i + 1);
        int commas = 0;
        const int comma = firstComma(t, i + 1, close, commas);
        NumType type = commas == 1 ? valueOf(t, i + 2, comma).number : NumType();
        const QString column = commas == 1 && type.kind != NumType::Decimal ? columnAlone(t, i + 2, comma) : QString();
        if (!column.isEmpty()) {
            // ROUND of a column keeps the column's type, which the engine looks up
            out << translation::word(QStringLiteral("dpx_keeptype"), t[i].spaceBefore) << translation::op(QStringLiteral("("));
            Toks round = t.mid(i, close + 1 - i);
            round[0].spaceBefore = false;
            out += round;
            out << translation::op(QStringLiteral(",")) << ColumnHint({column}) << translation::op(QStringLiteral(")"));
            i = close;
            continue;
        }
        const QString typing = commas == 1 && type.kind == NumType::None ? expressionTyping(t, i + 2, comma, 0) : QString();
        if (!typing.isEmpty() && typing.count(u' ') < kTypedParts) {
            QStringList refs;
            for (const QString& part : typing.split(u' '))
                if (part.startsWith(u'c') && !refs.contains(part.mid(1), Qt::CaseInsensitive)) refs << part.mid(1);
            int precision = 0, scale = 0;
            bool integer = false;
            if (!refs.isEmpty()) {
                // a value of columns keeps the type its parts give it, which the engine finds
                Toks round = t.mid(i, close + 1 - i);
                round[0].spaceBefore = false;
                const Token typed = MakeToken(TokKind::String, typing, true);
                if (target == Target::Embedded) {
                    out << translation::word(QStringLiteral("dpx_keeptype"), t[i].spaceBefore) << translation::op(QStringLiteral("("));
                    out += round;
                    out << translation::op(QStringLiteral(",")) << ColumnHint(refs) << translation::op(QStringLiteral(",")) << typed;
                } else {
                    out << translation::word(QStringLiteral("dpx_keepwhole"), t[i].spaceBefore) << translation::op(QStringLiteral("("));
                    out += round;
                    out << translation::op(QStringLiteral(",")) << translation::op(QStringLiteral("("), true)
                        << translation::word(QStringLiteral("select")) << translation::word(QStringLiteral("dpx_typedwhole"), true)
                        << translation::op(QStringLiteral("(")) << ColumnHint(refs) << translation::op(QStringLiteral(",")) << typed
                        << translation::op(QStringLiteral(")")) << translation::op(QStringLiteral(")"));
                }
                out << translation::op(QStringLiteral(")"));
                i = close;
                continue;
            }
            if (TypingType(typing, [](const QString&) { return QString(); }, precision, scale, integer) && !integer)
                type = decimalType(precision, scale);
        }
        if (type.kind != NumType::Decimal) {
            out << t[i];
            continue;
        }
        appendCast(out, t.mid(i, close + 1 - i), type);
        i = close;
    }
    return out;
}

namespace {

// The type T-SQL gives an operand of a division with a decimal: an integer literal is a decimal
// of its own digits, an integer type a decimal of the digits it holds.
NumType asDecimal(const NumType& n, const Token* literal)
{
    if (n.kind != NumType::Int) return n;
    int digits = n.whole;
    if (literal) {
        QStringView text(literal->text);
        while (text.size() > 1 && text[0] == u'0') text = text.mid(1);
        digits = int(text.size());
    }
    NumType d = decimalType(digits, 0);
    d.integer = true;
    return d;
}

// The scale of a division of decimals: max(6, s1 + p2 + 1) decimals, fewer where the precision
// p1 - s1 + s2 + scale passes 38 (the whole digits keep their places; past 32 of them, 6).
int divisionScale(const NumType& a, const NumType& b)
{
    const int p1 = a.whole + a.scale, s1 = a.scale, p2 = b.whole + b.scale, s2 = b.scale;
    int scale = std::max(6, s1 + p2 + 1);
    const int precision = p1 - s1 + s2 + scale;
    if (precision > 38) {
        const int whole = precision - scale;
        if (whole < 32) scale = std::min(scale, 38 - whole);
        else if (scale > 6) scale = 6;
    }
    return scale;
}

// Whether a division of a and b is one of money: money with money or an integer, which T-SQL
// divides into money, its quotient cut at four decimals (money beside a decimal is a
// decimal(19,4)).
bool moneyQuotient(const NumType& a, const NumType& b) { return (a.money && (b.money || b.integer)) || (b.money && a.integer); }

// The result type of that division.
NumType divisionType(const NumType& a, const NumType& b)
{
    if (moneyQuotient(a, b)) {
        NumType m = decimalType(19, 4);
        m.money = true;
        return m;
    }
    const int scale = divisionScale(a, b);
    return decimalType(std::min(38, a.whole + b.scale + scale), scale);
}

// An operand's type as the engines' function of a division reads it (WithDecimalDivisions), in
// postfix: "i" and the digits of an integer literal (or an integer type's), "m" money, "d" and
// the precision and scale of a decimal, "c" and a column's ref, "S" SUM of the value before it
// ("A" AVG, "P" POWER, "F" FLOOR or CEILING, "G" ROUND or SIGN), + - * / % of the two before them
// ("ca d2,1 + i1 /") and "C" the type of the two as values of one CASE.
QString divisionTyping(const NumType& n)
{
    if (n.kind == NumType::Column) return n.name;
    if (n.money) return QStringLiteral("m");
    if (n.integer) return u'i' + QString::number(n.whole);
    return QStringLiteral("d%1,%2").arg(n.whole + n.scale).arg(n.scale);
}

NumType typedExpression(const QString& typing)
{
    NumType c;
    c.kind = NumType::Column;
    c.name = typing;
    return c;
}

// A column alone ending at t[last] ("amount", "l.amount"): its first token, or -1.
int columnBefore(const Toks& t, int last, QString& ref)
{
    if (last < 0 || !translation::isColumnPart(t[last])) return -1;
    int s = last;
    while (s >= 2 && t[s - 1].isOp(".") && translation::isColumnPart(t[s - 2])) s -= 2;
    if (s > 0 && t[s - 1].isOp(".")) return -1;
    ref = columnAlone(t, s, last + 1);
    return ref.isEmpty() ? -1 : s;
}

// A column alone beginning at t[s]: the index after it, or -1.
int columnAt(const Toks& t, int s, QString& ref)
{
    if (s >= t.size() || !translation::isColumnPart(t[s])) return -1;
    int e = s;
    while (e + 2 < t.size() && t[e + 1].isOp(".") && translation::isColumnPart(t[e + 2])) e += 2;
    if (e + 1 < t.size() && (t[e + 1].isOp("(") || t[e + 1].isOp("."))) return -1;
    ref = columnAlone(t, s, e + 1);
    return ref.isEmpty() ? -1 : e + 1;
}

// Whether the token at k ends an operand, so that an operator after it is binary.
bool endsValue(const Toks& t, int k)
{
    if (k < 0) return false;
    const Token& x = t[k];
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String
           || (x.isName() && !(x.kind == TokKind::Word && translation::isClauseWord(x))) || x.isWord("end");
}

bool isArithmetic(const Token& x) { return x.isOp("+") || x.isOp("-") || x.isOp("*") || x.isOp("/") || x.isOp("%"); }

// The index of the ',' that ends the argument beginning at k, inside the call closing at close.
int argumentEnd(const Toks& t, int k, int close)
{
    for (int depth = 0; k < close; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isOp(",")) return k;
    }
    return close;
}


// Whether t[a, b) is a text literal among the values of a CASE or COALESCE, as it is or as
// WithCaseValueTypes converts it to the others' type (CAST of the literal, the server's
// dpx_tonumber of it, dpx_astype): T-SQL gives the CASE the type of its other values.
bool textValue(const Toks& t, int a, int b)
{
    if (b - a == 1) return t[a].kind == TokKind::String;
    if (b - a < 4 || t[a].kind != TokKind::Word || !t[a + 1].isOp("(") || matchParen(t, a + 1) != b - 1) return false;
    // a text column converted to the others' type (TextBesideNumbers.h)
    if (t[a].isWord("dpx_astype") || t[a].isWord("dpx_textnum")) return true;
    if (!t[a].isWord("cast")) return false;
    if (t[a + 2].kind == TokKind::String && t[a + 3].isWord("as")) return true;
    return b - a >= 6 && t[a + 2].isWord("dpx_tonumber") && t[a + 3].isOp("(") && t[a + 4].kind == TokKind::String;
}

// The typing of the values of a CASE or COALESCE, each of values, joined by "C" (the type of
// highest precedence among them); a NULL value has none, nor has a text among numbers (converted
// to their type). Empty where a value has no typing, or all are texts.
QString valuesTyping(const Toks& t, const QVector<std::pair<int, int>>& values, int depth)
{
    QString typing;
    for (const auto& [from, to] : values) {
        if ((to == from + 1 && t[from].isWord("null")) || textValue(t, from, to)) continue;
        const QString one = expressionTyping(t, from, to, depth + 1);
        if (one.isEmpty()) return QString();
        typing = typing.isEmpty() ? one : typing + u' ' + one + QStringLiteral(" C");
    }
    return typing;
}

// The typing of a CASE t[a] ... END t[end]: of the values after its THEN and ELSE.
QString caseTyping(const Toks& t, int a, int end, int depth)
{
    QVector<std::pair<int, int>> values;
    int from = -1;
    for (int k = a + 1, d = 0; k <= end; ++k) {
        if (t[k].isOp("(")) ++d;
        else if (t[k].isOp(")")) --d;
        else if (t[k].isWord("case")) {
            k = caseEnd(t, k, end);
            if (k < 0) return QString();
        } else if (d == 0 && (t[k].isWord("when") || t[k].isWord("else") || k == end)) {
            if (from >= 0) values.append({from, k});
            from = -1;
            if (t[k].isWord("else")) from = k + 1;
        } else if (d == 0 && t[k].isWord("then")) {
            from = k + 1;
        }
    }
    return values.isEmpty() ? QString() : valuesTyping(t, values, depth);
}

// The typing of a division's operands, each of [a1, b1) and [a2, b2).
QString quotientTyping(const Toks& t, int a1, int b1, int a2, int b2, int depth)
{
    const QString l = expressionTyping(t, a1, b1, depth + 1), r = expressionTyping(t, a2, b2, depth + 1);
    return l.isEmpty() || r.isEmpty() ? QString() : l + u' ' + r + QStringLiteral(" /");
}

QString foldTyping(const Toks& t, int a, int match, int b, int depth);

// The typing of the value t[a, b): number literals, CASTs to a decimal, integer or money type,
// columns, SUM, MAX, MIN, AVG, POWER, ABS, FLOOR, CEILING, ROUND, SIGN, ISNULL, CASE and COALESCE
// of such values, a subquery of one such value and the divisions this pass wrote, joined by
// + - * / %; empty for any other value (a float, any other function).
QString expressionTyping(const Toks& t, int a, int b, int depth)
{
    if (a >= b || b - a > kTypedSpan || depth > kMaxNesting) return QString();
    // the embedded engine's CASE ... END COLLATE dpxci: of the CASE
    if (b - a >= 3 && t[b - 2].isWord("collate")) b -= 2;
    int plus = -1, times = -1, operators = 0;
    for (int k = a, d = 0; k < b; ++k) {
        if (t[k].isOp("(")) ++d;
        else if (t[k].isOp(")")) --d;
        else if (d == 0 && k > a && k + 3 < b && t[k].isWord("match") && t[k + 1].isWord("dpx_steps") && t[k + 2].isOp("("))
            // the embedded engine's fold of a chain: "x match dpx_steps('+-', y, z)", the
            // operators applied from the left
            return matchParen(t, k + 2) == b - 1 ? foldTyping(t, a, k, b, depth) : QString();
        else if (t[k].isWord("case")) {
            k = caseEnd(t, k, b);
            if (k < 0) return QString();
        } else if (d == 0 && k > a && isArithmetic(t[k]) && endsValue(t, k - 1)) {
            if (++operators >= kTypedParts) return QString();
            (t[k].isOp("+") || t[k].isOp("-") ? plus : times) = k;
        }
    }
    if (plus >= 0 || times >= 0) {
        const int split = plus >= 0 ? plus : times;
        const QString l = expressionTyping(t, a, split, depth + 1), r = expressionTyping(t, split + 1, b, depth + 1);
        return l.isEmpty() || r.isEmpty() ? QString() : l + u' ' + r + u' ' + t[split].text;
    }
    if (t[a].isOp("-") || t[a].isOp("+")) return expressionTyping(t, a + 1, b, depth + 1);
    if (t[a].isOp("(") && a + 1 < b && t[a + 1].isWord("select")) {
        // a subquery of one value has the type of its select list's item
        if (matchParen(t, a) != b - 1) return QString();
        const QVector<SelectItem> items = SelectListItems(t, CountedSelect(t, a + 1), b - 1);
        return items.size() == 1 && items[0].kind != SelectItem::Star ? expressionTyping(t, items[0].from, items[0].valueEnd, depth + 1)
                                                                     : QString();
    }
    if (t[a].isOp("(")) return matchParen(t, a) == b - 1 ? expressionTyping(t, a + 1, b - 1, depth + 1) : QString();
    if (b - a == 1 && t[a].kind == TokKind::Number) {
        const NumType n = asDecimal(literalType(t[a].text), &t[a]);
        return n.kind == NumType::Decimal ? divisionTyping(n) : QString();
    }
    if (t[a].isWord("case")) return caseEnd(t, a, b) == b - 1 ? caseTyping(t, a, b - 1, depth) : QString();
    QString ref;
    if (columnAt(t, a, ref) == b) return u'c' + ref;
    if (!(t[a].kind == TokKind::Word && a + 1 < b && t[a + 1].isOp("("))) return QString();
    if (matchParen(t, a + 1) != b - 1) {
        const int call = matchParen(t, a + 1);
        // SUM, MAX, MIN and AVG over a window: as of its group's
        if (oneOf(t[a], {"sum", "max", "min", "avg"}) && call + 2 < b && t[call + 1].isWord("over") && t[call + 2].isOp("(") && matchParen(t, call + 2) == b - 1)
            return expressionTyping(t, a, call + 1, depth + 1);
        return QString();
    }
    const int close = b - 1;
    // DATEDIFF and COUNT are T-SQL's int whatever they read
    if (intValued(t, a, b)) return divisionTyping(asDecimal(intType(QStringLiteral("int")), nullptr));
    if (t[a].isWord("sum")) {
        const QString inner = expressionTyping(t, a + 2, close, depth + 1);
        return inner.isEmpty() ? QString() : inner + QStringLiteral(" S");
    }
    // MAX and MIN keep their value's type; AVG of a decimal(p,s) is a decimal(38, max(s,6)) ("A":
    // of an integer type not known, the engines' has decimals where T-SQL's is an int); POWER of an integer type an int
    // (a bigint's a bigint), of a decimal(p,s) a decimal(38,s) ("P")
    if (t[a].isWord("max") || t[a].isWord("min")) return expressionTyping(t, a + 2, close, depth + 1);
    if (t[a].isWord("avg") || t[a].isWord("power")) {
        const bool avg = t[a].isWord("avg");
        const int from = avg && a + 2 < close && oneOf(t[a + 2], {"all", "distinct"}) ? a + 3 : a + 2;
        const QString inner = expressionTyping(t, from, avg ? close : argumentEnd(t, from, close), depth + 1);
        return inner.isEmpty() ? QString() : inner + (avg ? QStringLiteral(" A") : QStringLiteral(" P"));
    }
    // ABS keeps its argument's type; ISNULL has its first value's (the engines' dpx_isnull and
    // ifnull too); so does the embedded engine's minus sign before a column (SignedColumns.h)
    if (t[a].isWord("abs") || t[a].isWord("dpx_neg")) return expressionTyping(t, a + 2, close, depth + 1);
    // the embedded engine's number literal of more digits than a double keeps: the literal's
    if (t[a].isWord("dpx_dec") && close == a + 3 && t[a + 2].kind == TokKind::String) {
        Token digits = t[a + 2];
        digits.kind = TokKind::Number;
        if (digits.text.startsWith(u'-') || digits.text.startsWith(u'+')) digits.text.remove(0, 1);
        const NumType n = asDecimal(literalType(digits.text), &digits);
        return n.kind == NumType::Decimal ? divisionTyping(n) : QString();
    }
    // FLOOR and CEILING of a decimal have no decimals ("F"); ROUND and SIGN keep a decimal's type,
    // of a tinyint or smallint they are an int ("G")
    if (t[a].isWord("floor") || t[a].isWord("ceiling") || t[a].isWord("sign") || t[a].isWord("round")) {
        const QString inner = expressionTyping(t, a + 2, argumentEnd(t, a + 2, close), depth + 1);
        return inner.isEmpty() ? QString() : inner + (t[a].isWord("floor") || t[a].isWord("ceiling") ? QStringLiteral(" F") : QStringLiteral(" G"));
    }
    // the embedded engine's + - * / % (WithTsqlArithmetic): of its two values
    if (IsArithmeticFunction(t[a].text)) {
        const int comma = argumentEnd(t, a + 2, close);
        const int second = comma < close ? argumentEnd(t, comma + 1, close) : close;
        const char* op = t[a].isWord("dpx_add") ? "+" : t[a].isWord("dpx_sub") ? "-" : t[a].isWord("dpx_mul") ? "*" : t[a].isWord("dpx_div") ? "/" : "%";
        const QString l = expressionTyping(t, a + 2, comma, depth + 1);
        const QString r = comma < close ? expressionTyping(t, comma + 1, second, depth + 1) : QString();
        return l.isEmpty() || r.isEmpty() ? QString() : l + u' ' + r + u' ' + QLatin1String(op);
    }
    // the engines' ROUND that keeps its value's type (WithRoundTypes): of its first argument
    if (t[a].isWord("dpx_keeptype") || t[a].isWord("dpx_keepwhole")) return expressionTyping(t, a + 2, argumentEnd(t, a + 2, close), depth + 1);
    // NULLIF has its first value's type
    if (t[a].isWord("isnull") || t[a].isWord("dpx_isnull") || t[a].isWord("ifnull") || t[a].isWord("nullif"))
        return expressionTyping(t, a + 2, argumentEnd(t, a + 2, close), depth + 1);
    if (t[a].isWord("coalesce")) {
        QVector<std::pair<int, int>> values;
        for (int k = a + 2; k < close;) {
            const int comma = argumentEnd(t, k, close);
            values.append({k, comma});
            k = comma + 1;
        }
        return valuesTyping(t, values, depth);
    }
    if (t[a].isWord("cast")) {
        const NumType n = asDecimal(valueOf(t, a, b).number, nullptr);
        return n.kind == NumType::Decimal ? divisionTyping(n) : QString();
    }
    // the embedded engine's operators and CAST (Arithmetic.h)
    const char* const calls[][2] = {{"dpx_add", "+"}, {"dpx_sub", "-"}, {"dpx_mul", "*"}, {"dpx_mod", "%"}};
    for (const auto& [name, sign] : calls) {
        if (!t[a].isWord(name)) continue;
        const int comma = argumentEnd(t, a + 2, close);
        if (comma >= close) return QString();
        const QString l = expressionTyping(t, a + 2, comma, depth + 1), r = expressionTyping(t, comma + 1, close, depth + 1);
        return l.isEmpty() || r.isEmpty() ? QString() : l + u' ' + r + u' ' + QLatin1String(sign);
    }
    if (t[a].isWord("dpx_cast") && close - a >= 4 && t[close - 1].kind == TokKind::String && t[close - 2].isOp(",")) {
        const NumType n = asDecimal(castType(QString(t[close - 1].text).remove(u' ').toLower()), nullptr);
        return n.kind == NumType::Decimal ? divisionTyping(n) : QString();
    }
    // T-SQL's type of a SUM (IntSums.h): dpx_sumint(sum(x) [, hint])
    if (t[a].isWord("dpx_sumint")) return expressionTyping(t, a + 2, argumentEnd(t, a + 2, close), depth + 1);
    // the server's dpx_coldiv(x, (y), scale), its scale written in, reads as the embedded
    // engine's dpx_decdiv: of its operands
    // (-1 for a division of integers)
    const bool scaleWritten = close - a >= 4 && t[close - 1].kind == TokKind::Number
                              && (t[close - 2].isOp(",") || (t[close - 2].isOp("-") && t[close - 3].isOp(",")));
    if (t[a].isWord("dpx_decdiv") || (t[a].isWord("dpx_coldiv") && scaleWritten)) {   // dpx_decdiv(x, (y), scale)
        const int comma = argumentEnd(t, a + 2, close);
        const int right = comma + 1 < close && t[comma + 1].isOp("(") ? matchParen(t, comma + 1) : -1;
        return right > 0 ? quotientTyping(t, a + 2, comma, comma + 2, right, depth) : QString();
    }
    if (t[a].isWord("dpx_coldiv")) {
        for (int k = close - 1; k > a; --k)
            if (t[k].kind == TokKind::String && !t[k].text.startsWith(QChar(0x1)) && !t[k].text.contains(u'|'))
                return QString(t[k].text).replace(u';', u' ') + QStringLiteral(" /");
        return QString();
    }
    if (t[a].isWord("trunc") && t[a + 2].isOp("(")) {   // trunc((x + 0.000…) / (y), scale)
        const int left = matchParen(t, a + 2);
        if (left < a + 5 || !t[left - 2].isOp("+") || left + 2 >= close || !t[left + 1].isOp("/") || !t[left + 2].isOp("("))
            return QString();
        const int right = matchParen(t, left + 2);
        return right > 0 ? quotientTyping(t, a + 3, left - 2, left + 3, right, depth) : QString();
    }
    return QString();
}

// The typing of the embedded engine's fold t[a, b) (Arithmetic.cpp): the value t[a, match), then
// each step's operand and operator ("x match dpx_steps('+-', y, z)": x y + z -); empty where it
// divides.
QString foldTyping(const Toks& t, int a, int match, int b, int depth)
{
    const int close = b - 1;
    const int open = match + 2;
    int k = argumentEnd(t, open + 1, close);
    if (k != open + 2 || t[open + 1].kind != TokKind::String) return QString();
    const QString signs = t[open + 1].text;
    QString typing = expressionTyping(t, a, match, depth + 1);
    for (const QChar sign : signs) {
        if (typing.isEmpty() || k >= close || typing.count(u' ') >= kTypedParts) return QString();
        const int end = argumentEnd(t, k + 1, close);
        const QString one = expressionTyping(t, k + 1, end, depth + 1);
        // a division left to the fold is the engine's own, of values whose types are not known
        if (one.isEmpty() || QStringLiteral("+-*%").indexOf(sign) < 0) return QString();
        typing += u' ' + one + u' ' + sign;
        k = end;
    }
    return k == close ? typing : QString();
}

// The start of the value that ends at t[k]: a literal, a name, a call or a parenthesis; -1 for
// any other (CASE ... END) or a longer one than kTypedSpan.
int valueStart(const Toks& t, int k)
{
    if (k < 0) return -1;
    if (t[k].kind == TokKind::Number || t[k].kind == TokKind::String) return k;
    if (t[k].isWord("end")) return caseStart(t, k, k - kTypedSpan);
    QString ref;
    if (t[k].isOp(")")) {
        int open = k;
        for (int depth = 0; open >= 0 && open > k - kTypedSpan; --open) {
            if (t[open].isOp(")")) ++depth;
            else if (t[open].isOp("(") && --depth == 0) break;
        }
        if (open < 0 || open <= k - kTypedSpan) return -1;
        return open > 0 && t[open - 1].kind == TokKind::Word && translation::isColumnPart(t[open - 1]) ? open - 1 : open;
    }
    return columnBefore(t, k, ref);
}

// The operand of a division that ends out (its start in out, or -1) and its type: a number
// literal, a CAST, a division this pass wrote (its closing parenthesis in typed), or a value of
// columns (a term of several factors, a parenthesis, SUM) whose typing the engine reads.
int typedOperandBefore(const Toks& out, const QHash<int, NumType>& typed, NumType& type)
{
    const int last = int(out.size()) - 1;
    if (last < 0) return -1;
    int start = -1;
    if (out[last].kind == TokKind::Number) {
        start = last;
        type = asDecimal(literalType(out[last].text), &out[last]);
    } else if (out[last].isOp(")")) {
        const int open = valueStart(out, last);
        if (open > 0 && typed.contains(last)) {
            type = typed.value(last);
            start = open;
        } else if (open > 0 && out[open].isWord("cast")) {
            type = asDecimal(valueOf(out, open, last + 1).number, nullptr);
            start = open;
        }
    }
    // a sign that stands alone before it
    const auto withSign = [&](int s) { return s > 0 && (out[s - 1].isOp("-") || out[s - 1].isOp("+")) && !endsValue(out, s - 2) ? s - 1 : s; };
    if (start >= 0 && !(start > 0 && isArithmetic(out[start - 1]) && endsValue(out, start - 2))) return withSign(start);
    // the term that ends here: its factors joined by * / and %
    int s = valueStart(out, last);
    while (s > 1 && last - s <= kTypedSpan && (out[s - 1].isOp("*") || out[s - 1].isOp("/") || out[s - 1].isOp("%")) && endsValue(out, s - 2))
        s = valueStart(out, s - 2);
    if (s < 0 || last - s > kTypedSpan) return -1;
    s = withSign(s);
    const QString typing = expressionTyping(out, s, last + 1, 0);
    if (typing.isEmpty() || typing.count(u' ') >= kTypedParts) return -1;
    type = typedExpression(typing);
    return s;
}

// The operand of a division that begins at in[i] (its end, exclusive, or -1) and its type.
int typedOperandAt(const Toks& in, int i, NumType& type)
{
    const int s = i < in.size() && (in[i].isOp("-") || in[i].isOp("+")) ? i + 1 : i;
    if (s >= in.size()) return -1;
    if (in[s].kind == TokKind::Number) {
        type = asDecimal(literalType(in[s].text), &in[s]);
        return s + 1;
    }
    if (in[s].isWord("cast") && s + 1 < in.size() && in[s + 1].isOp("(")) {
        const int close = matchParen(in, s + 1);
        type = asDecimal(valueOf(in, s, close + 1).number, nullptr);
        return type.kind == NumType::None ? -1 : close + 1;
    }
    QString ref;
    int end = columnAt(in, s, ref);
    if (end < 0 && in[s].isWord("case")) end = caseEnd(in, s, std::min(int(in.size()), s + kTypedSpan)) + 1;
    else if (end < 0 && in[s].isOp("(")) end = matchParen(in, s) + 1;
    else if (end < 0 && in[s].kind == TokKind::Word && s + 1 < in.size() && in[s + 1].isOp("(")) end = matchParen(in, s + 1) + 1;
    if (end <= 0 || end - s > kTypedSpan || (end < in.size() && in[end].isWord("over"))) return -1;
    const QString typing = expressionTyping(in, s, end, 0);
    if (typing.isEmpty() || typing.count(u' ') >= kTypedParts) return -1;
    type = typedExpression(typing);
    return end;
}

// The derived tables of a statement ("(select ...) [as] alias") and the typing of each column
// their select lists compute of typed values, by "alias.column" in lower case.
struct DerivedTypings {
    QVector<std::pair<int, int>> spans;   // each derived table's brackets
    QHash<QString, QString> typings;

    explicit DerivedTypings(const Toks& t);
    // typing with each of its columns that a derived table computes as that column's typing
    // ("cx.total" of "(select sum(amount) as total from lines) x" as "camount S"); an unqualified
    // column where that is the only derived column of its name and the value at is outside every
    // derived table. Empty where the result would have too many parts.
    QString through(const QString& typing, int at) const;
};

DerivedTypings::DerivedTypings(const Toks& t)
{
    for (int i = 0; i + 1 < t.size(); ++i)
        if (t[i].isOp("(") && t[i + 1].isWord("select")) spans.append({i, matchParen(t, i)});
    std::sort(spans.begin(), spans.end(), [](auto x, auto y) { return x.second < y.second; });   // inner ones first
    const auto named = [](const Token& x) { return x.isName() && !(x.kind == TokKind::Word && translation::isClauseWord(x)); };
    for (const auto& [open, close] : spans) {
        // "(select ...) [as] alias", or a common table expression "alias [(names)] as (select ...)"
        QString alias;
        QStringList names;
        int j = close + 1;
        if (j < t.size() && t[j].isWord("as")) ++j;
        if (open >= 3 && t[open - 1].isWord("as") && (t[open - 3].isWord("with") || t[open - 3].isOp(",")) && named(t[open - 2])) {
            alias = t[open - 2].text.toLower();
        } else if (open >= 5 && t[open - 1].isWord("as") && t[open - 2].isOp(")")) {
            // its columns named by the list: names alone, separated by commas
            int lp = open - 3;
            while (lp > 0 && !t[lp].isOp("(") && (t[lp].isOp(",") || named(t[lp]))) --lp;
            if (lp >= 2 && t[lp].isOp("(") && named(t[lp - 1]) && (t[lp - 2].isWord("with") || t[lp - 2].isOp(","))) {
                alias = t[lp - 1].text.toLower();
                for (int k = lp + 1; k < open - 2; k += 2) names << t[k].text;
            }
        } else if (j < t.size() && named(t[j])) {
            alias = t[j].text.toLower();
        }
        if (alias.isEmpty()) continue;
        const QVector<SelectItem> items = SelectListItems(t, open + 1, close);
        for (int k = 0; k < items.size(); ++k) {
            const SelectItem& item = items[k];
            const QString name = k < names.size() ? names[k] : item.name;
            if (name.isEmpty()) continue;
            const QString typing = through(expressionTyping(t, item.from, item.valueEnd, 0), open + 1);
            if (!typing.isEmpty()) typings.insert(alias + u'.' + name.toLower(), typing);
        }
    }
}

QString DerivedTypings::through(const QString& typing, int at) const
{
    if (typings.isEmpty() || typing.isEmpty()) return typing;
    const bool outside = std::none_of(spans.begin(), spans.end(), [&](auto s) { return s.first < at && at < s.second; });
    QStringList parts;
    for (const QString& part : typing.split(u' ')) {
        QString found;
        if (part.startsWith(u'c') && part.contains(u'.')) {
            found = typings.value(part.mid(1).toLower());
        } else if (part.startsWith(u'c') && outside) {
            const QString suffix = u'.' + part.mid(1).toLower();
            for (auto it = typings.begin(); it != typings.end(); ++it) {
                if (!it.key().endsWith(suffix)) continue;
                if (!found.isEmpty()) return typing;   // two derived tables show it: as it is
                found = it.value();
            }
        }
        parts << (found.isEmpty() ? part : found);
    }
    const QString result = parts.join(u' ');
    return result.count(u' ') < kTypedParts ? result : QString();
}

} // namespace

QStringList ValueTypings(const QVector<Token>& t, const QVector<std::pair<int, int>>& values)
{
    QStringList typings;
    std::optional<DerivedTypings> derived;
    for (const auto& [from, to] : values) {
        QString typing = expressionTyping(t, from, to, 0);
        if (typing.contains(u'c')) {
            // a column a derived table computes has the typing of what it computes
            if (!derived) derived.emplace(t);
            const QString through = derived->through(typing, from);
            if (!through.isEmpty()) typing = through;
        }
        typings << typing;
    }
    return typings;
}

QString ShownColumnType(const QString& selectText, const QString& column, const std::function<QString(const QString&)>& declared)
{
    Toks t;
    const int s = FirstSelect(selectText, t);
    if (s < 0) return QString();
    QString typing;
    for (const SelectItem& item : SelectListItems(t, s)) {
        QString ref;
        if (item.name.compare(column, Qt::CaseInsensitive) == 0 && columnAt(t, item.from, ref) != item.valueEnd) {
            typing = expressionTyping(t, item.from, item.valueEnd, 0);
            break;
        }
    }
    int precision = 0, scale = 0;
    bool integer = false;
    if (typing.isEmpty() || !TypingType(typing, declared, precision, scale, integer)) return QString();
    if (integer) return precision == 19 ? QStringLiteral("bigint") : QStringLiteral("int");
    return QStringLiteral("numeric(%1,%2)").arg(precision).arg(scale);
}

int DivisionScale(int p1, int s1, int p2, int s2) { return divisionScale(decimalType(p1, s1), decimalType(p2, s2)); }

bool TypingType(const QString& rpn, const std::function<QString(const QString&)>& declared, int& precision, int& scale, bool& integer)
{
    static const QRegularExpression typeRe(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"));
    struct Typed {
        int p = 0, s = 0;
        bool integer = false;
        bool money = false;
        bool text = false;   // a text column's: among a CASE's numbers it takes their type
    };
    QVector<Typed> stack;
    for (const QString& part : rpn.split(u' ', Qt::SkipEmptyParts)) {
        const QChar c = part[0];
        if (part.size() == 1 && (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%' || c == u'C')) {
            if (stack.size() < 2) return false;
            const Typed y = stack.takeLast(), x = stack.takeLast();
            if (x.text || y.text) {
                // the values of a CASE: a text converts to the number's type
                if (c != u'C') return false;
                stack << (x.text ? y : x);
                continue;
            }
            Typed r;
            if ((x.money && (y.money || y.integer)) || (y.money && x.integer)) {
                // money with money or an integer is money: four decimals (a quotient cut there);
                // beside a decimal it is a decimal(19,4)
                r = {19, 4, false, true};
            } else if (x.integer && y.integer && c == u'C') {
                // the values of a CASE: the wider integer type
                r = {std::max(x.p, y.p), 0, true};
            } else if (x.integer && y.integer) {
                // two integers: an int, or a bigint where either is one
                r = {x.p == 19 || y.p == 19 ? 19 : 10, 0, true};
            } else if (c == u'C') {
                // a decimal among them: the most whole digits and the most decimals of them
                r.s = std::max(x.s, y.s);
                r.p = std::max(x.p - x.s, y.p - y.s) + r.s;
            } else if (c == u'%') {
                r.s = std::max(x.s, y.s);
                r.p = std::min(x.p - x.s, y.p - y.s) + r.s;
            } else if (c == u'*') {
                r = {x.p + y.p + 1, x.s + y.s};
            } else if (c == u'/') {
                r.s = std::max(6, x.s + y.p + 1);
                r.p = x.p - x.s + y.s + r.s;
            } else {
                r.s = std::max(x.s, y.s);
                r.p = std::max(x.p - x.s, y.p - y.s) + r.s + 1;
            }
            if (r.p > 38) {
                // the whole digits keep their places; past 32 of them, 6 decimals at most
                r.s = std::max(38 - (r.p - r.s), std::min(r.s, 6));
                r.p = 38;
            }
            stack << r;
        } else if (part == u"F" || part == u"G") {
            if (stack.isEmpty() || stack.last().text) return false;
            Typed& x = stack.last();
            if (x.integer) x.p = x.p == 19 ? 19 : 10;
            else if (part == u"F" && !x.money) x = {std::max(1, x.p - x.s + (x.s > 0 ? 1 : 0)), 0, false};
        } else if (part == u"A" || part == u"P") {
            if (stack.isEmpty() || stack.last().text) return false;
            Typed& x = stack.last();
            // the engines' AVG of integers has decimals: its type is not T-SQL's int
            if (x.integer && part == u"A") return false;
            if (x.integer) x.p = x.p == 19 ? 19 : 10;
            else if (!x.money) x = {38, part == u"A" ? std::max(x.s, 6) : x.s, false};
        } else if (part == u"S") {
            // SUM of a decimal(p,s) is a decimal(38,s); of an int, smallint or tinyint an int
            if (stack.isEmpty() || stack.last().text) return false;
            Typed& x = stack.last();
            if (!x.money) x.p = !x.integer ? 38 : x.p == 19 ? 19 : 10;
        } else if (c == u'i') {
            stack << Typed{part.mid(1).toInt(), 0, true};
        } else if (part == u"m") {
            stack << Typed{19, 4, false, true};
        } else if (c == u'd') {
            stack << Typed{part.mid(1).section(u',', 0, 0).toInt(), part.section(u',', 1).toInt(), false};
        } else if (c == u'c') {
            const QRegularExpressionMatch m = typeRe.match(declared(part.mid(1)).toLower());
            const QString base = m.captured(1);
            if (base == u"numeric" || base == u"decimal")
                stack << Typed{m.captured(2).isEmpty() ? 18 : m.captured(2).toInt(), m.captured(3).toInt(), false};
            else if (base == u"int" || base == u"integer" || base == u"smallint" || base == u"tinyint" || base == u"bigint")
                stack << Typed{base == u"bigint" ? 19 : base == u"smallint" ? 5 : base == u"tinyint" ? 3 : 10, 0, true};
            else if (base == u"money" || base == u"smallmoney")
                stack << Typed{19, 4, false, true};
            else if (IsTextTypeName(base))
                stack << Typed{0, 0, false, false, true};
            else
                return false;
        } else {
            return false;
        }
    }
    if (stack.size() != 1 || stack[0].text) return false;
    precision = stack[0].p;
    scale = stack[0].s;
    integer = stack[0].integer;
    return true;
}

int ColumnDivisionScale(const QString& typing, const std::function<QString(const QString&)>& declared)
{
    // the operands' types, then their quotient's
    int p = 0, s = 0;
    bool integer = false;
    if (!TypingType(QString(typing).replace(u';', u' ') + QStringLiteral(" /"), declared, p, s, integer)) return -2;
    return integer ? -1 : s;
}

QVector<Token> WithDecimalDivisions(const QVector<Token>& in, Target target)
{
    Toks out;
    out.reserve(in.size());
    QHash<int, NumType> typed;   // the divisions written, by the index of their closing parenthesis
    std::optional<DerivedTypings> derived;   // read where a division reads a column
    for (int i = 0; i < in.size(); ++i) {
        NumType a, b;
        int start = -1, end = -1;
        if (in[i].isOp("/")) {
            start = typedOperandBefore(out, typed, a);
            if (start >= 0) end = typedOperandAt(in, i + 1, b);
        }
        const bool known = end > 0 && a.kind != NumType::None && b.kind != NumType::None && a.kind != NumType::Float
                           && b.kind != NumType::Float;
        // the columns of a value of columns, each its "c" part
        QStringList refs;
        int scale = -1;
        QString typingA, typingB;
        if (known && (a.kind == NumType::Column || b.kind == NumType::Column)) {
            // a column a derived table computes has the typing of what it computes
            if (!derived) derived.emplace(in);
            typingA = derived->through(divisionTyping(a), i);
            typingB = derived->through(divisionTyping(b), i);
            if (typingA.isEmpty()) typingA = divisionTyping(a);
            if (typingB.isEmpty()) typingB = divisionTyping(b);
            for (const QString& part : (typingA + u' ' + typingB).split(u' '))
                if (part.startsWith(u'c') && !refs.contains(part.mid(1), Qt::CaseInsensitive)) refs << part.mid(1);
            // of literals and CASTs alone the quotient's scale is known here
            if (refs.isEmpty()) scale = ColumnDivisionScale(typingA + u';' + typingB, [](const QString&) { return QString(); });
        } else if (known && !(a.integer && b.integer)) {
            scale = moneyQuotient(a, b) ? 4 : divisionScale(a, b);
        }
        if (refs.isEmpty() && scale < 0) {
            out << in[i];
            continue;
        }
        Toks left = out.mid(start);
        out.resize(start);
        Toks right = in.mid(i + 1, end - i - 1);
        if (b.kind == NumType::Column) right = WithDecimalDivisions(right, target);   // the divisions inside it
        const bool spaced = left[0].spaceBefore;
        left[0].spaceBefore = false;
        right[0].spaceBefore = false;
        if (!refs.isEmpty()) {
            // a column's type is the engine's to look up: dpx_coldiv(a, (b), hint, typing) on
            // the embedded engine; on the server dpx_coldiv(a, (b), scale), the scale read once
            // for the statement by dpx_divscale(hint, typing) (null where it is no division of
            // decimals: the operands' own division)
            const Token typing = MakeToken(TokKind::String, typingA + u';' + typingB, true);
            const bool grouped = right[0].isOp("(") && matchParen(right, 0) == right.size() - 1;
            out << translation::word(QStringLiteral("dpx_coldiv"), spaced) << translation::op(QStringLiteral("("));
            out += left;
            out << translation::op(QStringLiteral(","));
            if (!grouped) out << translation::op(QStringLiteral("("), true);
            else right[0].spaceBefore = true;
            out += right;
            if (!grouped) out << translation::op(QStringLiteral(")"));
            out << translation::op(QStringLiteral(","));
            if (target == Target::Embedded) {
                out << ColumnHint(refs) << translation::op(QStringLiteral(",")) << typing;
            } else {
                out << translation::op(QStringLiteral("("), true) << translation::word(QStringLiteral("select"))
                    << translation::word(QStringLiteral("dpx_divscale"), true) << translation::op(QStringLiteral("("))
                    << ColumnHint(refs) << translation::op(QStringLiteral(",")) << typing << translation::op(QStringLiteral(")"))
                    << translation::op(QStringLiteral(")"));
            }
            out << translation::op(QStringLiteral(")"));
            i = end - 1;
            continue;
        }
        if (target == Target::Embedded) {
            // the engine's function divides the exact decimals and cuts the quotient at scale
            out << translation::word(QStringLiteral("dpx_decdiv"), spaced) << translation::op(QStringLiteral("("));
            out += left;
            out << translation::op(QStringLiteral(",")) << translation::op(QStringLiteral("("), true);
            out += right;
            out << translation::op(QStringLiteral(")")) << translation::op(QStringLiteral(","))
                << MakeToken(TokKind::Number, QString::number(scale), true) << translation::op(QStringLiteral(")"));
        } else {
            // the server's quotient has at least the decimals of its dividend: one more than
            // scale, cut there
            out << translation::word(QStringLiteral("trunc"), spaced) << translation::op(QStringLiteral("(")) << translation::op(QStringLiteral("("));
            out += left;
            out << translation::op(QStringLiteral("+"), true)
                << MakeToken(TokKind::Number, QStringLiteral("0.") + QString(scale + 1, u'0'), true) << translation::op(QStringLiteral(")"))
                << translation::op(QStringLiteral("/"), true) << translation::op(QStringLiteral("("), true);
            out += right;
            out << translation::op(QStringLiteral(")")) << translation::op(QStringLiteral(","))
                << MakeToken(TokKind::Number, QString::number(scale), true) << translation::op(QStringLiteral(")"));
        }
        if (a.kind != NumType::Column && b.kind != NumType::Column) typed.insert(int(out.size()) - 1, divisionType(a, b));
        i = end - 1;
    }
    return out;
}

namespace {

// Whether t[a, b) is a value T-SQL gives a number type whatever it reads: SUM, COUNT or AVG of
// something, or * / or % at its own depth (+ may join texts, - subtract days from a date).
bool surelyNumber(const Toks& t, int a, int b)
{
    if (b - a >= 3 && oneOf(t[a], {"sum", "count", "count_big", "avg"}) && t[a + 1].isOp("(") && matchParen(t, a + 1) == b - 1)
        return true;
    for (int k = a, depth = 0; k < b; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && k > a && (t[k].isOp("*") || t[k].isOp("/") || t[k].isOp("%"))) return true;
    }
    return false;
}

// Whether t[a, b) is a number literal of a whole value ("0.0", "-12.00"), which every number
// type takes as it is.
bool wholeLiteral(const Toks& t, int a, int b)
{
    const Token& x = t[b - 1];
    if (x.kind != TokKind::Number || b - a > 2 || x.text.contains(u'e', Qt::CaseInsensitive)) return false;
    const qsizetype point = x.text.indexOf(u'.');
    for (qsizetype k = point + 1; point >= 0 && k < x.text.size(); ++k)
        if (x.text[k] != u'0') return false;
    return true;
}

// Whether a text converted to a number beside a value of a number type T-SQL does not show is
// the same number whatever that type: a text that is no number (the conversion error) or a whole
// number's; else the construct (its values) is refused.
void refuseTypedText(const Token& text, const QString& construct)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString v = text.text.trimmed();
    if (v.isEmpty() || (LooksNumeric(v) && !whole.match(v).hasMatch()))
        Refuse(QStringLiteral("%1中的文字“%2”和类型不明的数字（T-SQL 把文字转换为数字的类型）").arg(construct, text.text));
}

// Whether t[a, b) is a value of T-SQL's int whatever it reads: DATEDIFF or COUNT.
bool intValued(const Toks& t, int a, int b)
{
    return b - a >= 3 && oneOf(t[a], {"datediff", "count"}) && t[a + 1].isOp("(") && matchParen(t, a + 1) == b - 1;
}

// Whether t[a, b) is a CASE, a COALESCE or a subquery (in brackets or not), whose type neither the
// statement nor its columns show: a text compared with it is converted by the kind of its value
// where the two are compared (the embedded engine's dpx_vstext), as T-SQL converts it to a number
// type (a whole number's text that number; a text of no number the conversion error; a blank one
// or one with decimals, whose value would follow that type, refused), a text against a text.
bool typedWhenRun(const Toks& t, int a, int b)
{
    while (b - a >= 2 && t[a].isOp("(") && matchParen(t, a) == b - 1 && !t[a + 1].isWord("select")) {
        ++a;
        --b;
    }
    if (b - a >= 3 && t[a].isOp("(") && t[a + 1].isWord("select") && matchParen(t, a) == b - 1) return true;
    if (b - a >= 3 && t[a].isWord("coalesce") && t[a + 1].isOp("(") && matchParen(t, a + 1) == b - 1) return true;
    return b - a >= 4 && t[a].isWord("case") && t[b - 1].isWord("end") && caseEnd(t, a, b) == b - 1;
}

// Whether t[a, b) is one column ("n", "l.n").
bool loneColumn(const Toks& t, int a, int b)
{
    return (b - a == 1 && t[a].kind == TokKind::Word) || (b - a == 3 && t[a].kind == TokKind::Word && t[a + 1].isOp(".") && t[a + 2].kind == TokKind::Word);
}

} // namespace

QVector<Token> WithComparedTexts(const QVector<Token>& t, Target target)
{
    QVector<int> texts;
    QHash<int, QStringList> typed;   // texts compared with a value typed by the columns it reads
    QHash<int, std::pair<int, int>> byValue;   // texts compared with a CASE, COALESCE or subquery: its tokens
    // the server reads a text compared with such a value as that value's type, but a blank one
    // as no number: it is converted as T-SQL converts it (0 to an integer type)
    const auto blankOnServer = [&](int at, int a, int b) {
        if (target == Target::Embedded || !t[at].text.trimmed().isEmpty() || !typedWhenRun(t, a, b)) return false;
        byValue.insert(at, {a, b});
        return true;
    };
    for (int o = 1; o + 1 < t.size(); ++o) {
        if (target != Target::Embedded && translation::isComparison(t[o]) && t[o - 1].kind == TokKind::String
            && t[o - 1].text.trimmed().isEmpty() && (o < 2 || t[o - 2].kind != TokKind::Op || t[o - 2].isOp("(") || t[o - 2].isOp(","))) {
            int end = o + 1;
            if (t[end].isWord("case")) end = caseEnd(t, end, int(t.size())) + 1;
            else if (t[end].isOp("(")) end = matchParen(t, end) + 1;
            else if (end + 1 < t.size() && t[end].isWord("coalesce") && t[end + 1].isOp("(")) end = matchParen(t, end + 1) + 1;
            if (end > o + 1 && blankOnServer(o - 1, o + 1, end)) continue;
        }
        if (target == Target::Embedded && translation::isComparison(t[o]) && t[o - 1].kind == TokKind::String
            && t[o + 1].kind != TokKind::String && !(o >= 2 && (t[o - 2].isOp("+") || t[o - 2].isOp("-") || t[o - 2].isOp("*")
                                                                 || t[o - 2].isOp("/") || t[o - 2].isOp("%")))) {
            // a text on the left of a computed value: the right operand, read as one on the right is
            int end = o + 1;
            if (t[end].isWord("case")) end = caseEnd(t, end, int(t.size())) + 1;
            for (int depth = 0; end > o && end < t.size(); ++end) {
                if (t[end].isOp("(")) ++depth;
                else if (t[end].isOp(")") && --depth < 0) break;
                else if (depth == 0 && (t[end].isOp(",") || oneOf(t[end], {"and", "or", "then", "when", "else", "end", "from", "where",
                                                                          "group", "order", "having", "union", "collate"})))
                    break;
            }
            QStringList refs;
            if (end <= o + 1 || loneColumn(t, o + 1, end) || intValued(t, o + 1, end)) continue;
            if (surelyNumber(t, o + 1, end)) {
                refuseTypedText(t[o - 1], QStringLiteral("比较"));
                texts << o - 1;
            } else if (typedByColumns(t, o + 1, end, refs, true, true)) {
                typed.insert(o - 1, refs);
            } else if (typedWhenRun(t, o + 1, end)) {
                byValue.insert(o - 1, {o + 1, end});
            }
            continue;
        }
        if (!translation::isComparison(t[o]) || t[o + 1].kind != TokKind::String) continue;
        // the literal is the whole right operand
        if (o + 2 < t.size()
            && (t[o + 2].isOp("+") || t[o + 2].isOp("-") || t[o + 2].isOp("*") || t[o + 2].isOp("/") || t[o + 2].isOp("%")
                || t[o + 2].isWord("collate")))
            continue;
        // the left operand: back to the word or bracket that begins it
        int k = o - 1;
        for (int depth = 0; k >= 0; --k) {
            if (t[k].isOp(")")) {
                ++depth;
            } else if (t[k].isOp("(")) {
                if (depth-- == 0) break;
            } else if (depth == 0 && (t[k].isOp(",") || oneOf(t[k], {"and", "or", "not", "where", "on", "when", "having", "then",
                                                                      "else", "select", "case", "between", "if", "set"}))) {
                break;
            }
        }
        // a CASE ... END, whose own words would end the scan
        if (o >= 1 && t[o - 1].isWord("end")) {
            const int start = caseStart(t, o - 1, -1);
            if (start >= 0) k = start - 1;
        }
        if (intValued(t, k + 1, o)) {
            // an int: the text converts to an int whatever it holds (a blank one is 0; the
            // server reads any other as T-SQL does, but has no number for a blank one)
            if (target == Target::Embedded || t[o + 1].text.trimmed().isEmpty()) texts << o + 1;
            continue;
        }
        if (blankOnServer(o + 1, k + 1, o) || target != Target::Embedded) continue;
        if (!surelyNumber(t, k + 1, o)) {
            // a number or a date computed from columns (abs(qty), qty - 1, qty + 1, n + m): the
            // text converts to the type of those columns, which the engine's function looks up
            // (texts joined by + stay texts)
            QStringList refs;
            if (!loneColumn(t, k + 1, o) && typedByColumns(t, k + 1, o, refs, true, true))
                typed.insert(o + 1, refs);
            else if (typedWhenRun(t, k + 1, o))
                byValue.insert(o + 1, {k + 1, o});
            continue;
        }
        refuseTypedText(t[o + 1], QStringLiteral("比较"));
        texts << o + 1;
    }
    if (texts.isEmpty() && typed.isEmpty() && byValue.isEmpty()) return t;
    Toks out;
    out.reserve(t.size() + 8 * (texts.size() + typed.size()));
    for (int i = 0; i < t.size(); ++i) {
        const auto columns = typed.constFind(i);
        if (texts.contains(i)) {
            if (target == Target::Embedded) out += converted(t[i], intType(QStringLiteral("int")), target);
            else out << MakeToken(TokKind::Number, QStringLiteral("0"), t[i].spaceBefore);
        } else if (const auto value = byValue.constFind(i); value != byValue.constEnd()) {
            // the text converted by the value's own kind where it is compared (dpx_vstext; the
            // server's dpx_astype, by the value's type)
            Token text = t[i];
            text.spaceBefore = true;
            const bool embedded = target == Target::Embedded;
            out << translation::word(QLatin1String(embedded ? "dpx_vstext" : "dpx_astype"), t[i].spaceBefore)
                << translation::op(QStringLiteral("("));
            out += t.mid(value->first, value->second - value->first);
            out << translation::op(QStringLiteral(",")) << text;
            if (embedded) {
                out << translation::op(QStringLiteral(")")) << translation::word(QStringLiteral("collate"))
                    << translation::word(QLatin1String(kTextCollation));
            } else {
                out << translation::op(QStringLiteral(",")) << MakeToken(TokKind::String, QString(), true) << translation::op(QStringLiteral(")"));
            }
        } else if (columns != typed.constEnd()) {
            Token text = t[i];
            text.spaceBefore = true;
            out << translation::word(QStringLiteral("dpx_astype"), t[i].spaceBefore) << translation::op(QStringLiteral("("))
                << translation::word(QStringLiteral("null"), false) << translation::op(QStringLiteral(",")) << text
                << translation::op(QStringLiteral(",")) << ColumnHint(columns.value()) << translation::op(QStringLiteral(")"));
        } else {
            out << t[i];
        }
    }
    return out;
}

QVector<Token> WithIsNullTypes(const QVector<Token>& t, Target target)
{
    Toks out;
    for (int i = 0; i < t.size(); ++i) {
        out << t[i];
        if (!(t[i].isWord("isnull") && i + 1 < t.size() && t[i + 1].isOp("(") && !(i > 0 && t[i - 1].isOp(".")))) continue;
        const int close = matchParen(t, i + 1);
        int commas = 0;
        const int comma = firstComma(t, i + 1, close, commas);
        if (commas != 1) continue;
        const NumType type = valueOf(t, i + 2, comma).number;
        const Value second = valueOf(t, comma + 1, close);
        // ISNULL gives its first value's type: where the statement does not show it (a computed
        // value), a number with decimals, or a text where the first is a number, would be taken
        // as it is where T-SQL converts it (isnull(sum(n), 2.5) is 2 of an int column n)
        const bool mark = close == comma + 2 && t[comma + 1].kind == TokKind::Word && t[comma + 1].text == u'?';
        const bool nullFirst = comma == i + 3 && t[i + 2].isWord("null");
        const bool literal = mark || (close == comma + 2 && (t[comma + 1].kind == TokKind::String || t[comma + 1].kind == TokKind::Number || t[comma + 1].isWord("null")))
                             || (close == comma + 3 && (t[comma + 1].isOp("-") || t[comma + 1].isOp("+")) && t[comma + 2].kind == TokKind::Number);
        // MAX or MIN of a column has the column's type
        const bool extreme = (comma - i == 6 || comma - i == 8) && (t[i + 2].isWord("max") || t[i + 2].isWord("min"))
                             && t[i + 3].isOp("(") && loneColumn(t, i + 4, comma - 1) && t[comma - 1].isOp(")");
        // a value bound apart is of the type the engines learn only with the value: the column's
        // is written here, as for a column or a computed value
        const QString column = type.kind != NumType::None || nullFirst || (comma == i + 3 && t[i + 2].text == u'?') ? QString()
                               : !literal                                                                        ? columnAlone(t, i + 2, comma)
                               : !mark                                                                           ? QString()
                               : extreme                                                                         ? columnAlone(t, i + 4, comma - 1)
                                                                                                                 : columnAlone(t, i + 2, comma);
        if (!column.isEmpty()) {
            // ISNULL(column, value): the value converted to the column's declared type where it is
            // taken, by the engines' function (typedIsNull writes it for a literal), which the hint
            // names the column to; the value itself is translated as any other
            out.back() = translation::word(QStringLiteral("dpx_isnull"), t[i].spaceBefore);
            out += t.mid(i + 1, close - i - 1);
            out << translation::op(QStringLiteral(",")) << ColumnHint({column}) << t[close];
            i = close;
            continue;
        }
        // MAX or MIN of a column and a literal: the column's type (typedIsNull)
        if (extreme && literal) continue;
        if (type.kind == NumType::None && !loneColumn(t, i + 2, comma) && !nullFirst
            && ((second.number.kind == NumType::Decimal && !wholeLiteral(t, comma + 1, close)) || second.number.kind == NumType::Float
                || !literal || ((second.at >= 0 || mark) && surelyNumber(t, i + 2, comma))))
            Refuse(QStringLiteral("ISNULL 的第一个值是类型不明的计算值，第二个值是%1（T-SQL 把第二个值转换为第一个值的类型）")
                       .arg(!literal           ? QStringLiteral("列或计算值")
                            : second.at >= 0   ? QStringLiteral("文字")
                            : mark             ? QStringLiteral("单独传入的值")
                                               : QStringLiteral("带小数的数字")));
        if (type.kind == NumType::None || (second.at < 0 && !second.other && second.number.kind == NumType::None)) continue;
        // ISNULL(value of a shown number type, b): b converted to that type where it is taken
        out += t.mid(i + 1, comma - i);
        if (second.at >= 0) {
            out += converted(t[second.at], type, target);
        } else {
            appendCast(out, t.mid(comma + 1, close - comma - 1), type);
        }
        out << t[close];
        i = close;
    }
    return out;
}

QVector<Token> WithCaseValueTypes(const QVector<Token>& t, Target target)
{
    QHash<int, NumType> texts;   // the text literals converted, by their index
    QHash<int, Toks> typed;      // ... and those converted to the type of their columns
    for (int i = 0; i < t.size(); ++i) {
        if (!(t[i].isWord("case") || (t[i].isWord("coalesce") && i + 1 < t.size() && t[i + 1].isOp("(")))) continue;
        NumType number;
        bool other = false, noNumber = false;
        QVector<int> at;
        for (const auto& [a, b] : valueSpans(t, i)) {
            const Value v = valueOf(t, a, b);
            number = wider(number, v.number);
            other = other || v.other;
            if (v.at >= 0) {
                at << v.at;
                noNumber = noNumber || !LooksNumeric(t[v.at].text);
            }
        }
        if (at.isEmpty()) continue;
        if (number.kind == NumType::None) {
            bool sure = false;
            for (const auto& [a, b] : valueSpans(t, i)) sure = sure || surelyNumber(t, a, b);
            if (sure) {
                // beside a value that is surely a number (n * 2, SUM(n)): a text converts to its
                // type where it is the value, a text that is no number T-SQL's conversion error
                // there, a whole number's text that number, whatever number type it is; a blank
                // text or one of a number with decimals would follow the type
                for (const int k : at) {
                    refuseTypedText(t[k], t[i].text.toUpper() + QStringLiteral(" 的值"));
                    texts.insert(k, intType(QStringLiteral("int")));
                }
                continue;
            }
            if (other) typedLikeColumns(t, i, at, typed);
            continue;
        }
        if (other) {
            if (noNumber)
                Refuse(QStringLiteral("%1 的值中既有文字又有数字，且有类型不明的值（T-SQL 取类型优先的值的类型，把文字转换为它）")
                           .arg(t[i].text.toUpper()));
            continue;
        }
        for (const int k : at) texts.insert(k, number);
    }
    if (texts.isEmpty() && typed.isEmpty()) return t;
    Toks out;
    out.reserve(t.size() + 8 * (texts.size() + typed.size()));
    for (int i = 0; i < t.size(); ++i) {
        const auto it = texts.constFind(i);
        const auto column = typed.constFind(i);
        if (it != texts.constEnd()) out += converted(t[i], it.value(), target);
        else if (column != typed.constEnd()) out += column.value();
        else out << t[i];
    }
    return out;
}

} // namespace tsql
