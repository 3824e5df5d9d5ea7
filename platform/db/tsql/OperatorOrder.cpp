#include "OperatorOrder.h"
#include "TranslationParts.h"
#include <vector>

namespace tsql {

namespace {

using translation::Toks;

// The index after the ')' that closes the '(' at open; the end of t where none does.
int afterClose(const Toks& t, int open) { return translation::matchParen(t, open, int(t.size()) - 1) + 1; }

// The index after the END of the CASE at i; the end of t where none does.
int afterEnd(const Toks& t, int i)
{
    const int end = translation::caseEnd(t, i);
    return end < 0 ? int(t.size()) : end + 1;
}

} // namespace

int OperandEnd(const QVector<Token>& t, int i)
{
    while (i < t.size() && (t[i].isOp("~") || t[i].isOp("-") || t[i].isOp("+"))) ++i;
    if (i >= t.size()) return i;
    if (t[i].isOp("(")) return afterClose(t, i);
    if (t[i].isWord("case")) return afterEnd(t, i);
    if (t[i].isName()) {
        while (i + 2 < t.size() && t[i + 1].isOp(".") && t[i + 2].isName()) i += 2;
        if (i + 1 < t.size() && t[i + 1].isOp("(")) return afterClose(t, i + 1);
    }
    return i + 1;
}

namespace {

// Each ~ with its operand in brackets: "~5 * 2" as "(~5) * 2".
Toks withBracketedNots(const Toks& t)
{
    Toks out;
    out.reserve(t.size() + 8);
    std::vector<int> closes(t.size(), 0);   // the ')' to write after each token
    for (int i = 0; i < t.size(); ++i) {
        Token x = t[i];
        if (x.isOp("~")) {
            out << translation::op(QStringLiteral("("), x.spaceBefore);
            x.spaceBefore = false;
            ++closes[std::max(i, OperandEnd(t, i + 1) - 1)];
        }
        out << x;
        for (int k = 0; k < closes[i]; ++k) out << translation::op(QStringLiteral(")"));
    }
    return out;
}

// Whether the token begins or goes on with an operand (a literal, a name, a value bound apart).
bool operandToken(const Token& x)
{
    return x.kind == TokKind::Number || x.kind == TokKind::String || x.isWord("null")
           || (x.isName() && !(x.kind == TokKind::Word && translation::isClauseWord(x)));
}

// The runs of + - & ^ | in brackets up to each + - or ^ after an & or |, read in one pass: a
// bracket and a CASE are frames of their own, in which a run begins after a clause word, a
// comparison, a ',' or a WHEN, THEN or ELSE, and where an operand follows another (an alias).
Toks withBitsLeftToRight(const Toks& t)
{
    struct Frame {
        int start;          // where the run being read begins in out
        bool bits = false;  // an & or | since then
        bool isCase = false;
    };
    Toks out;
    out.reserve(t.size() + 8);
    std::vector<Frame> frames{{0}};
    bool prevEnds = false;   // the last token ends an operand
    for (const Token& x : t) {
        Frame& f = frames.back();
        if (prevEnds && (x.isOp("+") || x.isOp("-") || x.isOp("^"))) {
            if (f.bits) {
                Token open = translation::op(QStringLiteral("("), out[f.start].spaceBefore);
                out[f.start].spaceBefore = false;
                out.insert(f.start, open);
                out << translation::op(QStringLiteral(")"));
                f.bits = false;
            }
            out << x;
            prevEnds = false;
            continue;
        }
        if (prevEnds && (x.isOp("&") || x.isOp("|"))) {
            f.bits = true;
            out << x;
            prevEnds = false;
            continue;
        }
        if (x.isOp("*") || x.isOp("/") || x.isOp("%") || x.isOp("~") || x.isOp(".") || x.isOp("+") || x.isOp("-")) {
            out << x;   // a tighter operator, a sign, a name going on
            prevEnds = x.isOp("*") && !out.isEmpty() && out.size() >= 2 && out[out.size() - 2].isOp(".");   // t.*
            continue;
        }
        const bool call = x.isOp("(") && prevEnds && !out.isEmpty() && out.last().isName();
        if (x.isOp("(") || x.isWord("case") || operandToken(x)) {
            if (prevEnds && !call) f = Frame{int(out.size()), false, f.isCase};   // another value: an alias, ...
            out << x;
            if (x.isOp("(") || x.isWord("case")) {
                frames.push_back(Frame{int(out.size()), false, x.isWord("case")});
                prevEnds = false;
            } else {
                prevEnds = true;
            }
            continue;
        }
        if ((x.isOp(")") && frames.size() > 1) || (x.isWord("end") && f.isCase)) {
            while (x.isOp(")") && frames.size() > 2 && frames.back().isCase) frames.pop_back();   // a CASE without its END
            frames.pop_back();
            out << x;
            prevEnds = true;
            continue;
        }
        out << x;   // a clause word, a comparison, a ',' ...: a run begins after it
        frames.back().start = int(out.size());
        frames.back().bits = false;
        prevEnds = false;
    }
    return out;
}

} // namespace

QVector<Token> WithTsqlOperatorOrder(const QVector<Token>& t)
{
    bool nots = false, bits = false;
    for (const Token& x : t) {
        nots = nots || x.isOp("~");
        bits = bits || x.isOp("&") || x.isOp("|");
    }
    if (!nots && !bits) return t;
    const Toks bracketed = nots ? withBracketedNots(t) : t;
    return bits ? withBitsLeftToRight(bracketed) : bracketed;
}

} // namespace tsql
