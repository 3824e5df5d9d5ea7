#include "IntSums.h"
#include "Arithmetic.h"
#include "TranslationParts.h"

namespace tsql {

namespace {

using translation::matchParen;
using translation::oneOf;

// Whether a value of [from, to) (translated for the embedded engine) makes the sum another type
// than an int whatever the columns are: a decimal or float literal, an integer literal past
// int's range (T-SQL reads it as a decimal), a CAST to another type than an int (bigint
// included), a decimal's division or exact decimal. The literals of a CASE's conditions are no
// values.
bool otherThanInt(const QVector<Token>& t, int from, int to)
{
    for (int k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.isWord("when")) {
            while (k + 1 < to && !t[k + 1].isWord("then")) ++k;
            continue;
        }
        if (x.isWord("dpx_decdiv") || x.isWord("dpx_dec")) return true;
        if (x.isWord("dpx_cast") && k + 1 < to && t[k + 1].isOp("(")) {
            const int close = matchParen(t, k + 1);
            const QString type = close - 1 > k && t[close - 1].kind == TokKind::String ? t[close - 1].text.trimmed() : QString();
            if (!oneOf(MakeToken(TokKind::Word, type, false), {"int", "integer", "smallint", "tinyint"})) return true;
            continue;
        }
        if (x.kind != TokKind::Number) continue;
        bool whole = false;
        const qlonglong n = x.text.toLongLong(&whole);
        if (!whole || n > 2147483647LL) return true;
    }
    return false;
}

} // namespace

QVector<Token> WithIntSums(const QVector<Token>& t, Target target)
{
    QVector<Token> out;
    out.reserve(t.size());
    // The SUMs open at this point of out: the index in t of the last token of each (its ")", or
    // its OVER's), and the hint that goes after it.
    struct Open {
        int end;
        Token hint;
    };
    QVector<Open> open;
    for (int i = 0; i < t.size(); ++i) {
        const bool sum = t[i].isWord("sum") && i + 1 < t.size() && t[i + 1].isOp("(") && !(i > 0 && t[i - 1].isOp("."));
        if (sum) {
            const int close = matchParen(t, i + 1);
            int end = close;
            if (end + 2 < t.size() && t[end + 1].isWord("over") && t[end + 2].isOp("(")) end = matchParen(t, end + 2);
            Token f = MakeToken(TokKind::Word, QStringLiteral("dpx_sumint"), t[i].spaceBefore);
            out << f << MakeToken(TokKind::Op, QStringLiteral("("), false);
            Token s = t[i];
            s.spaceBefore = false;
            out << s;
            Token hint;
            if (target == Target::Embedded)
                hint = otherThanInt(t, i + 2, close) ? ColumnHint({QStringLiteral("#")}) : OperandHint(t, i + 2, close);
            open << Open{end, hint};
            continue;
        }
        out << t[i];
        while (!open.isEmpty() && open.last().end == i) {
            if (target == Target::Embedded) out << MakeToken(TokKind::Op, QStringLiteral(","), false) << open.last().hint;
            out << MakeToken(TokKind::Op, QStringLiteral(")"), false);
            open.removeLast();
        }
    }
    return out;
}

} // namespace tsql
