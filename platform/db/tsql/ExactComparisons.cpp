#include "ExactComparisons.h"
#include "Meanings.h"
#include "PlainCheck.h"
#include "TranslationParts.h"

namespace tsql {

using translation::isClauseWord;
using translation::isColumnPart;
using translation::isComparison;
using translation::matchParen;
using translation::matchParenBack;
using translation::op;
using translation::str;
using translation::Toks;
using translation::word;

namespace {

bool isLongNumber(const Token& x) { return x.kind == TokKind::Number && PastDoubleLiteral(x.text); }

// Whether t[a, b) holds a value compared exactly: such a literal, or an exact decimal of one.
bool holdsExactValue(const Toks& t, int a, int b)
{
    for (int k = a; k < b; ++k)
        if (isLongNumber(t[k]) || t[k].isWord("dpx_dec")) return true;
    return false;
}

// Whether the token ends an operand (a sign after it is an operator).
bool endsComparedOperand(const Token& x)
{
    return x.isOp(")") || x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("end") || x.isWord("null")
           || isColumnPart(x);
}

// Whether the token at k (k == t.size(): the end) stands between two operands, so that the
// operand beside it is whole: a parenthesis, a comma or a word (not COLLATE, which binds tighter).
bool standsBetweenOperands(const Toks& t, int k)
{
    if (k < 0 || k >= t.size()) return true;
    return t[k].isOp("(") || t[k].isOp(")") || t[k].isOp(",") || t[k].isOp(";")
           || (t[k].kind == TokKind::Word && !t[k].isWord("collate"));
}

// The end of the operand that begins at i (a sign, then a value, a name, a call, a parenthesis or
// a CASE); -1 where none is read there.
int comparedOperandAfter(const Toks& t, int i)
{
    int j = i;
    if (j < t.size() && (t[j].isOp("-") || t[j].isOp("+"))) ++j;
    if (j >= t.size()) return -1;
    const Token& x = t[j];
    if (x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null")) {
        ++j;
    } else if (x.isOp("(")) {
        j = matchParen(t, j) + 1;
    } else if (x.isWord("case")) {
        const int end = translation::caseEnd(t, j);
        if (end < 0) return -1;
        j = end + 1;
    } else if (isColumnPart(x)) {
        ++j;
        if (j < t.size() && t[j].isOp("(")) j = matchParen(t, j) + 1;
        else
            while (j + 1 < t.size() && t[j].isOp(".") && t[j + 1].isName()) j += 2;
    } else {
        return -1;
    }
    return standsBetweenOperands(t, j) && !(j < t.size() && t[j].isOp("(")) ? j : -1;
}

// The start of the operand that ends before end; -1 where none is read there.
int comparedOperandBefore(const Toks& t, int end)
{
    int s = end - 1;
    if (s < 0) return -1;
    const Token& x = t[s];
    if (x.isOp(")")) {
        s = matchParenBack(t, s);
        if (s < 0) return -1;
        if (s > 0 && isColumnPart(t[s - 1])) --s;   // a call
    } else if (x.isWord("end")) {
        s = translation::caseStart(t, s);
        if (s < 0) return -1;
    } else if (isColumnPart(x)) {
        while (s >= 2 && t[s - 1].isOp(".") && t[s - 2].isName()) s -= 2;
    } else if (!(x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null"))) {
        return -1;
    }
    if (s > 0 && (t[s - 1].isOp("-") || t[s - 1].isOp("+")) && (s < 2 || !endsComparedOperand(t[s - 2]))) --s;
    return standsBetweenOperands(t, s - 1) ? s : -1;
}

// x with each such literal (and its sign) as the exact decimal dpx_dec('digits'), which the
// engine does not read as a double.
Toks withExactLiterals(const Toks& x)
{
    Toks out;
    for (int k = 0; k < x.size(); ++k) {
        if (!isLongNumber(x[k])) {
            out << x[k];
            continue;
        }
        QString digits = x[k].text;
        bool space = x[k].spaceBefore;
        if (!out.isEmpty() && (out.last().isOp("-") || out.last().isOp("+")) && (out.size() < 2 || !endsComparedOperand(out[out.size() - 2]))) {
            if (out.last().isOp("-")) digits.prepend(u'-');
            space = out.last().spaceBefore;
            out.removeLast();
        }
        out << word(QStringLiteral("dpx_dec"), space) << op(QStringLiteral("(")) << str(digits) << op(QStringLiteral(")"));
    }
    return out;
}

// dpx_cmp(a, b) then the comparison o with 0.
void writeExactComparison(Toks& out, const Toks& a, const Toks& b, const QString& o, bool space)
{
    Toks x = withExactLiterals(a), y = withExactLiterals(b);
    if (!x.isEmpty()) x[0].spaceBefore = false;
    if (!y.isEmpty()) y[0].spaceBefore = true;
    out << word(QStringLiteral("dpx_cmp"), space) << op(QStringLiteral("("));
    out += x;
    out << op(QStringLiteral(",")) ;
    out += y;
    out << op(QStringLiteral(")")) << op(o, true);
    Token zero;
    zero.kind = TokKind::Number;
    zero.text = QStringLiteral("0");
    zero.spaceBefore = true;
    out << zero;
}

[[noreturn]] void refuseUnreadComparison()
{
    Refuse(QStringLiteral("多于 15 位有效数字的数在这样的比较中"));
}

} // namespace

bool PastDoubleLiteral(const QString& number)
{
    if (number.contains(u'e', Qt::CaseInsensitive)) return false;
    const qsizetype point = number.indexOf(u'.');
    if (point >= 0 && PastDoubleDigits(QStringView(number))) return true;
    const QStringView whole = QStringView(number).left(point < 0 ? number.size() : point);
    qsizetype lead = 0;
    while (lead < whole.size() && whole[lead] == u'0') ++lead;
    if (whole.size() - lead <= kDoubleWholeDigits) return false;
    bool fits = false;
    (void)whole.toLongLong(&fits);
    return point >= 0 || !fits;
}

QVector<Token> WithExactComparisons(const QVector<Token>& in)
{
    Toks out;
    out.reserve(in.size() + 16);
    int depth = 0, setDepth = -1;   // in the SET list of an UPDATE at setDepth: its = assign
    for (int i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (t.isOp("(")) ++depth;
        else if (t.isOp(")")) --depth;
        else if (t.isWord("set")) setDepth = depth;
        else if (depth == setDepth && (t.isWord("where") || t.isWord("from"))) setDepth = -1;
        if (isComparison(t)) {
            const int s = comparedOperandBefore(out, int(out.size())), e = comparedOperandAfter(in, i + 1);
            if (s >= 0 && depth == setDepth && (s == 0 || out[s - 1].isWord("set") || out[s - 1].isOp(","))) {
                out << t;   // an assignment
                continue;
            }
            if (s < 0 || e < 0) {
                if (holdsExactValue(in, i + 1, std::min(i + 3, int(in.size()))) || (!out.isEmpty() && holdsExactValue(out, int(out.size()) - 1, int(out.size()))))
                    refuseUnreadComparison();
                out << t;
                continue;
            }
            if (!holdsExactValue(out, s, int(out.size())) && !holdsExactValue(in, i + 1, e)) {
                out << t;
                continue;
            }
            const Toks left = out.mid(s);
            const bool space = left[0].spaceBefore;
            out.resize(s);
            writeExactComparison(out, left, WithExactComparisons(in.mid(i + 1, e - i - 1)), t.text, space);
            i = e - 1;
            continue;
        }
        const bool between = t.isWord("between");
        if (between || (t.isWord("in") && i + 2 < in.size() && in[i + 1].isOp("(") && !in[i + 2].isWord("select"))) {
            const bool negated = !out.isEmpty() && out.last().isWord("not");
            const int end = int(out.size()) - (negated ? 1 : 0);
            const int s = comparedOperandBefore(out, end);
            // the values compared with: BETWEEN's two bounds, the list's items
            QVector<std::pair<int, int>> values;
            int last = -1;
            if (between) {
                const int a = comparedOperandAfter(in, i + 1);
                const int b = a >= 0 && a < in.size() && in[a].isWord("and") ? comparedOperandAfter(in, a + 1) : -1;
                if (b >= 0) values = {{i + 1, a}, {a + 1, b}};
                last = b;
            } else {
                last = matchParen(in, i + 1) + 1;
                for (int k = i + 2, from = k; k < last; ++k) {
                    if (in[k].isOp("(")) k = matchParen(in, k);
                    else if (in[k].isOp(",") || k == last - 1) values.append({from, k}), from = k + 1;
                }
            }
            bool exact = s >= 0 && holdsExactValue(out, s, end);
            for (const auto& [a, b] : values) exact = exact || holdsExactValue(in, a, b);
            if (s < 0 || values.isEmpty()) {
                if (holdsExactValue(in, i + 1, std::min(i + 3, int(in.size())))) refuseUnreadComparison();
                out << t;
                continue;
            }
            if (!exact) {
                out << t;
                continue;
            }
            const Toks x = out.mid(s, end - s);
            const bool space = out[s].spaceBefore;
            out.resize(s);
            if (negated) out << word(QStringLiteral("not"), space);
            out << op(QStringLiteral("("), space || negated);
            for (int k = 0; k < values.size(); ++k) {
                if (k > 0) out << word(between ? QStringLiteral("and") : QStringLiteral("or"));
                const QString o = between ? QString::fromLatin1(k == 0 ? ">=" : "<=") : QStringLiteral("=");
                writeExactComparison(out, x, WithExactComparisons(in.mid(values[k].first, values[k].second - values[k].first)), o, k > 0);
            }
            out << op(QStringLiteral(")"));
            i = last - 1;
            continue;
        }
        out << t;
    }
    return out;
}

} // namespace tsql
