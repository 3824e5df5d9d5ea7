/*
 * Rewrites each unary minus before a column reference, bare or in one pair of brackets, as a call
 * of dpx_neg on that reference, and copies every other token unchanged. A minus that follows a
 * closing bracket, a number, a string, END, NULL or a column part is read as subtraction and kept.
 */
#include "SignedColumns.h"
#include "TranslationParts.h"

namespace tsql {

using namespace translation;

QVector<Token> WithSignedColumns(const QVector<Token>& t)
{
    QVector<Token> out;
    out.reserve(t.size());
    for (int i = 0; i < t.size(); ++i) {
        // the column after the sign, in brackets too: -c, -(c)
        const int first = i + 2 < t.size() && t[i + 1].isOp("(") ? i + 2 : i + 1;
        const bool sign = t[i].isOp("-") && first < t.size() && isColumnPart(t[first])
                          && !(i > 0 && (t[i - 1].isOp(")") || t[i - 1].kind == TokKind::Number || t[i - 1].kind == TokKind::String
                                         || t[i - 1].isWord("end") || t[i - 1].isWord("null") || isColumnPart(t[i - 1])));
        if (!sign) {
            out << t[i];
            continue;
        }
        // the column's name and its qualifiers (t.c, dbo.t.c); a function's name is no column
        int last = first;
        while (last + 2 < t.size() && t[last + 1].isOp(".") && t[last + 2].isName()) last += 2;
        // For -(c), last moves onto the closing bracket; `-(t.c + 1)` finds no bracket there and
        // is kept.
        if (first > i + 1) ++last;   // its closing bracket
        if ((first > i + 1 && !(last < t.size() && t[last].isOp(")")))
            || (first == i + 1 && last + 1 < t.size() && (t[last + 1].isOp("(") || t[last + 1].isOp(".")))) {
            out << t[i];
            continue;
        }
        out << MakeToken(TokKind::Word, QStringLiteral("dpx_neg"), t[i].spaceBefore) << MakeToken(TokKind::Op, QStringLiteral("("), false);
        // For the bracketed form the closing bracket is left out, so `-(t.c)` becomes
        // dpx_neg(t.c).
        for (int k = first; k <= (first > i + 1 ? last - 1 : last); ++k) out << t[k];
        out << MakeToken(TokKind::Op, QStringLiteral(")"), false);
        // Skips past the reference, and its bracket if any, which were already emitted.
        i = last;
    }
    return out;
}

} // namespace tsql
