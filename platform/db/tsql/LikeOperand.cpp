/*
 * Reads a LIKE operand in translated tokens. OperandStart walks back from the operand's last token
 * to its first, stepping over brackets and CASE ... END. ReadLikeOperand then reads the inclusive
 * range [from, to] into a LikeOperand. It collects the columns the operand names, and marks the
 * operand national where it has a national string or a CAST or CONVERT to nchar, nvarchar or
 * ntext. OperandStart returns -1 where there is no operand.
 */
#include "LikeOperand.h"

namespace tsql {

namespace {

bool isAny(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

// Words that no operand holds outside parentheses and CASE ... END.
bool endsOperand(const Token& t)
{
    if (t.kind == TokKind::Op)
        return t.isOp(",") || t.isOp(";") || t.isOp("(") || t.isOp("=") || t.isOp("<>") || t.isOp("!=") || t.isOp("<")
               || t.isOp(">") || t.isOp("<=") || t.isOp(">=") || t.isOp("!<") || t.isOp("!>");
    return isAny(t, {"select", "from", "where", "and", "or", "not", "on", "join", "when", "then", "else", "like", "ilike",
                     "regexp", "is", "in", "between", "order", "group", "by", "having", "union", "set", "values", "exists",
                     "all", "any", "some", "distinct", "top", "into", "escape", "as", "case", "return", "if"});
}

// The index of the token that closes the '(' at open; t.size() where none does.
int closing(const QVector<Token>& t, int open, int to)
{
    // depth rises to 1 at the '(' at open, so the first ')' that brings it back to 0 is the one
    // that closes it.
    for (int k = open, depth = 0; k <= to; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")") && --depth == 0) return k;
    }
    // Where nothing closes it within [open, to], this returns to + 1, one past the range, so a
    // caller that sets k to it ends its loop.
    return to + 1;
}

bool nationalType(const Token& t) { return isAny(t, {"nchar", "nvarchar", "ntext"}); }

void read(const QVector<Token>& t, int from, int to, LikeOperand& o)
{
    for (int k = from; k <= to; ++k) {
        const Token& x = t[k];
        if (x.kind == TokKind::String) {
            o.national = o.national || x.national;
            continue;
        }
        // This stops just before THEN; the loop's ++k then lands on THEN, which endsOperand skips
        // as a keyword.
        if (x.isWord("when")) {   // CASE's condition: not the value
            while (k + 1 <= to && !t[k + 1].isWord("then")) ++k;
            continue;
        }
        if (x.isWord("select")) return;   // a subquery's value: its columns' tables are its own
        if (x.isWord("collate")) {   // and the collation's name
            ++k;
            continue;
        }
        if (!x.isName() || (x.kind == TokKind::Word && endsOperand(x)) || x.isWord("end") || x.isWord("null")) continue;
        // A name followed by '(' is a call, not a column. Only CAST, CONVERT and ISNULL are read
        // for their type.
        if (k + 1 <= to && t[k + 1].isOp("(")) {
            const int close = closing(t, k + 1, to);
            if (x.isWord("cast")) {
                // the type after AS at the call's own depth
                for (int j = k + 2, depth = 0; j < close; ++j) {
                    if (t[j].isOp("(")) ++depth;
                    else if (t[j].isOp(")")) --depth;
                    else if (depth == 0 && t[j].isWord("as") && j + 1 < close) o.national = o.national || nationalType(t[j + 1]);
                }
                k = close;
            } else if (x.isWord("convert")) {
                o.national = o.national || (k + 2 < close && nationalType(t[k + 2]));
                k = close;
            } else if (x.isWord("isnull") || x.isWord("dpx_isnull")) {
                // the first value's type
                int comma = k + 2;
                // comma stops at the first ',' at the call's own depth, or at close; the first
                // value is then [k + 2, comma - 1].
                for (int depth = 0; comma < close; ++comma) {
                    if (t[comma].isOp("(")) ++depth;
                    else if (t[comma].isOp(")")) --depth;
                    else if (depth == 0 && t[comma].isOp(",")) break;
                }
                read(t, k + 2, comma - 1, o);
                k = close;
            } else {
                // Skipping only the '(' lets the loop read the arguments as part of the operand.
                ++k;   // the arguments of any other function carry their types on
            }
            continue;
        }
        // Names starting with '@' or '#' are skipped as no column.
        if (x.kind == TokKind::Word && (x.text.startsWith(u'@') || x.text.startsWith(u'#'))) continue;
        if (k > from && t[k - 1].isOp(".")) continue;
        QString ref = x.text;
        while (k + 2 <= to && t[k + 1].isOp(".") && t[k + 2].isName()) {
            // For s.t.c, ref becomes "s.t", then "t.c": section keeps only the last part before
            // each join.
            ref = ref.section(u'.', -1) + u'.' + t[k + 2].text;   // "s.t.c" as "t.c"
            k += 2;
        }
        if (!o.columns.contains(ref, Qt::CaseInsensitive)) o.columns << ref;
    }
}

} // namespace

int OperandStart(const QVector<Token>& t, int last)
{
    // A last token that itself ends an operand, such as an operator or keyword, gives no operand.
    if (last < 0 || last >= t.size() || endsOperand(t[last])) return -1;
    int depth = 0, cases = 0, start = -1;
    for (int k = last; k >= 0; --k) {
        const Token& x = t[k];
        if (x.isOp(")")) ++depth;
        else if (x.isOp("(") && depth > 0) --depth;
        else if (x.isWord("end") && depth == 0) ++cases;
        else if (x.isWord("case") && depth == 0 && cases > 0) --cases;
        else if (depth == 0 && cases == 0 && endsOperand(x)) break;
        start = k;
    }
    // For "n like upper(x)" with last at ")", the walk passes ")", "x", "(" and "upper", then
    // stops at LIKE, so start is upper's index. Unbalanced brackets or an unclosed CASE give -1.
    return depth == 0 && cases == 0 ? start : -1;
}

LikeOperand ReadLikeOperand(const QVector<Token>& t, int from, int to)
{
    LikeOperand o;
    // A range outside t gives an empty LikeOperand.
    if (from >= 0 && to < t.size()) read(t, from, to, o);
    return o;
}

} // namespace tsql
