#include "FloatModulo.h"
#include "OperatorOrder.h"
#include "TranslationParts.h"
#include "platform/rtl/Exceptions.h"

namespace tsql {

namespace {

using translation::matchParen;
using translation::matchParenBack;
using translation::Toks;

// Whether the token ends a value, so that an operator after it is binary.
bool endsValue(const Token& x)
{
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("end") || x.isWord("null")
           || (x.isName() && !(x.kind == TokKind::Word && translation::isClauseWord(x)));
}

bool isOperator(const Token& x)
{
    for (const char* o : {"+", "-", "*", "/", "%", "&", "|", "^"})
        if (x.isOp(o)) return true;
    return false;
}

// The END of the CASE at i, or the last token.
int caseEnd(const Toks& t, int i)
{
    const int end = translation::caseEnd(t, i);
    return end < 0 ? int(t.size()) - 1 : end;
}

// The CASE whose END is t[k], or 0.
int caseStart(const Toks& t, int k) { return std::max(translation::caseStart(t, k), 0); }

// The float type a CAST or CONVERT names with the tokens [a, b): "float", "real" or empty.
QString namedFloat(const Toks& t, int a, int b)
{
    if (a >= b) return QString();
    if (t[a].isWord("float") || t[a].isWord("double")) return QStringLiteral("float");
    if (t[a].isWord("real")) return QStringLiteral("real");
    return QString();
}

QString valueFloat(const Toks& t, int a, int b);

// The float type of the expression [a, b): that of the first of its operands (joined by the
// operators at its own depth) that is a float by what it shows; empty where none is.
QString expressionFloat(const Toks& t, int a, int b)
{
    int start = a;
    for (int k = a; k <= b; ++k) {
        if (k < b && t[k].isOp("(")) {
            k = matchParen(t, k);
            continue;
        }
        if (k < b && t[k].isWord("case")) {
            k = caseEnd(t, k);
            continue;
        }
        if (k < b && !(k > start && isOperator(t[k]) && endsValue(t[k - 1]))) continue;
        if (const QString f = valueFloat(t, start, k); !f.isEmpty()) return f;
        start = k + 1;
    }
    return QString();
}

// The values of the call whose '(' is at open, closing at close: [from, to) each.
QVector<std::pair<int, int>> arguments(const Toks& t, int open, int close)
{
    QVector<std::pair<int, int>> out;
    int from = open + 1;
    for (int k = from; k < close; ++k) {
        if (t[k].isOp("(")) k = matchParen(t, k);
        else if (t[k].isOp(",")) out.append({std::exchange(from, k + 1), k});
    }
    if (from < close) out.append({from, close});
    return out;
}

// The float type of the one value [a, b) (its signs first), as above.
QString valueFloat(const Toks& t, int a, int b)
{
    while (a < b && (t[a].isOp("-") || t[a].isOp("+") || t[a].isOp("~"))) ++a;
    if (a >= b) return QString();
    const Token& x = t[a];
    if (x.kind == TokKind::Number) return x.text.contains(u'e', Qt::CaseInsensitive) ? QStringLiteral("float") : QString();
    if (x.isOp("(") && matchParen(t, a) == b - 1) return a + 1 < b && t[a + 1].isWord("select") ? QString() : expressionFloat(t, a + 1, b - 1);
    if (x.isWord("case") && caseEnd(t, a) == b - 1) {
        // its values, after THEN and ELSE at its own depth
        int from = -1;
        for (int k = a + 1; k < b; ++k) {
            const bool ends = t[k].isWord("when") || t[k].isWord("else") || k == b - 1;
            if (from >= 0 && ends)
                if (const QString f = expressionFloat(t, from, k); !f.isEmpty()) return f;
            if (ends) from = -1;
            if (t[k].isWord("then") || t[k].isWord("else")) from = k + 1;
            if (t[k].isOp("(")) k = matchParen(t, k);
            else if (t[k].isWord("case")) k = caseEnd(t, k);
        }
        return QString();
    }
    if (!(x.kind == TokKind::Word && a + 1 < b && t[a + 1].isOp("(") && matchParen(t, a + 1) == b - 1)) return QString();
    const auto args = arguments(t, a + 1, b - 1);
    if (args.isEmpty()) return x.isWord("pi") || x.isWord("rand") ? QStringLiteral("float") : QString();
    if (x.isWord("cast")) {
        const auto [from, to] = args.first();
        for (int k = from; k < to; ++k) {
            if (t[k].isOp("(")) k = matchParen(t, k);
            else if (t[k].isWord("as")) return namedFloat(t, k + 1, to);
        }
        return QString();
    }
    if (x.isWord("convert")) return namedFloat(t, args.first().first, args.first().second);
    if (translation::isFloatFunction(x)) return QStringLiteral("float");
    // the type of their first value
    for (const char* f : {"abs", "ceiling", "floor", "round", "sign", "power", "max", "min", "sum", "avg", "isnull", "nullif",
                          "degrees", "radians"})
        if (x.isWord(f)) return expressionFloat(t, args.first().first, args.first().second);
    if (x.isWord("coalesce"))
        for (const auto& [from, to] : args)
            if (const QString f = expressionFloat(t, from, to); !f.isEmpty()) return f;
    return QString();
}

// The first token of the value that ends at t[k]: a literal, a name (a.b.c), a call, a bracket,
// CASE ... END.
int valueStart(const Toks& t, int k)
{
    if (t[k].isOp(")")) {
        k = matchParenBack(t, k);
        if (k > 0 && t[k - 1].kind == TokKind::Word && endsValue(t[k - 1])) --k;   // a call
    } else if (t[k].isWord("end")) {
        return caseStart(t, k);
    }
    while (k >= 2 && t[k - 1].isOp(".") && t[k - 2].isName()) k -= 2;
    return std::max(k, 0);
}

// The first token of the left operand of the % at i: its factors joined by * / and %.
int leftOperandStart(const Toks& t, int i)
{
    int k = i - 1;
    for (;;) {
        int s = valueStart(t, k);
        while (s > 0 && (t[s - 1].isOp("-") || t[s - 1].isOp("+") || t[s - 1].isOp("~")) && !(s > 1 && endsValue(t[s - 2]))) --s;
        if (s >= 2 && (t[s - 1].isOp("*") || t[s - 1].isOp("/") || t[s - 1].isOp("%")) && endsValue(t[s - 2])) {
            k = s - 2;
            continue;
        }
        return s;
    }
}

} // namespace

void RefuseFloatModulo(const QVector<Token>& t)
{
    for (int i = 1; i + 1 < t.size(); ++i) {
        if (!t[i].isOp("%") || !endsValue(t[i - 1])) continue;
        QString type = expressionFloat(t, leftOperandStart(t, i), i);
        if (type.isEmpty()) type = valueFloat(t, i + 1, std::min<int>(OperandEnd(t, i + 1), int(t.size())));
        if (!type.isEmpty()) throw EOleException(FloatModuloError(type));
    }
}

} // namespace tsql
