/*
 * Holds the small helpers shared by the statement translators. They raise a syntax error that
 * quotes the token near the fault, make new tokens, classify words and operators, read a qualified
 * name and write it for the embedded engine. Parentheses and CASE ... END are matched by counting
 * depth over the token list. The forward searches start at the opening token and the backward ones
 * at the closing token.
 */
#include "TranslationParts.h"
#include "Meanings.h"
#include "platform/rtl/Exceptions.h"

namespace tsql::translation {

[[noreturn]] void syntaxError(const Toks& t, int i)
{
    // When i is past the end, the error carries an empty text instead of a token.
    throw EOleException(SyntaxError(i < t.size() ? Render(t, i, i + 1).trimmed() : QString()));
}

Token word(const QString& w, bool space) { return MakeToken(TokKind::Word, w, space); }
Token op(const QString& o, bool space) { return MakeToken(TokKind::Op, o, space); }
Token str(const QString& s) { return MakeToken(TokKind::String, s, false); }

bool oneOf(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

int matchParen(const Toks& t, int i, int none)
{
    // Depth starts at 0, and the "(" at i raises it to 1. In "( a ( b ) )" starting at 0, the ")"
    // at index 5 brings depth back to 0 and is returned.
    int depth = 0;
    for (int j = i; j < t.size(); ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")") && --depth == 0) return j;
    }
    return none;
}

int matchParen(const Toks& t, int i)
{
    const int close = matchParen(t, i, -1);
    if (close < 0) syntaxError(t, i);
    return close;
}

int matchParenBack(const Toks& t, int i)
{
    // This mirrors matchParen from right to left: each ")" adds a level and the "(" that brings
    // the count to 0 is the match.
    for (int depth = 0; i >= 0; --i) {
        if (t[i].isOp(")")) ++depth;
        else if (t[i].isOp("(") && --depth == 0) return i;
    }
    return -1;
}

int caseEnd(const Toks& t, int i, int limit)
{
    // A negative limit, or one past the list, searches to the end.
    if (limit < 0 || limit > t.size()) limit = int(t.size());
    for (int depth = 0; i < limit; ++i) {
        if (t[i].isWord("case")) ++depth;
        else if (t[i].isWord("end") && --depth == 0) return i;
    }
    return -1;
}

int caseStart(const Toks& t, int k, int limit)
{
    // The scan stops once k reaches limit, so the default of -1 lets it run down to index 0.
    for (int depth = 0; k >= 0 && k > limit; --k) {
        if (t[k].isWord("end")) ++depth;
        else if (t[k].isWord("case") && --depth == 0) return k;
    }
    return -1;
}

bool isFloatFunction(const Token& t)
{
    return oneOf(t, {"sqrt", "square", "exp", "log", "log10", "sin", "cos", "tan", "cot", "asin", "acos", "atan", "atn2", "rand",
                     "pi"});
}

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

int readName(const Toks& t, int i, QualName& out)
{
    if (i >= t.size() || !t[i].isName()) syntaxError(t, i);
    QStringList parts;
    parts << t[i].text;
    int j = i + 1;
    while (j < t.size() && t[j].isOp(".")) {
        ++j;
        // Two dots in a row, as in "master..t", record an empty owner part: the parts are master,
        // empty and t, so db is master and name is t.
        if (j < t.size() && t[j].isOp(".")) { parts << QString(); ++j; }
        // A dot with no name after it, as in "dbo.", is a syntax error at that position.
        if (j >= t.size() || !t[j].isName()) syntaxError(t, j);
        parts << t[j].text;
        ++j;
    }
    out.name = parts.last();
    out.db = parts.size() >= 3 ? parts.first() : QString();
    // A two-part name keeps its first part as db unless that part is dbo, so "dbo.t" gives no db
    // while "x.t" gives db x.
    if (parts.size() == 2 && parts.first().compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0)
        out.db = parts.first();   // "db.t" written with one dot is not used by the program; keep it
    return j;
}

QString renderName(const QualName& n, bool currentIsMaster)
{
    // The database is lower-cased and quoted only when needed, and the name is always quoted.
    // "Sales.t" is written as sales."t", and master..t is written as "t" while master is current.
    if (!n.db.isEmpty() && !(currentIsMaster && n.db.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0))
        return QuoteName(n.db.toLower()) + u'.' + QuoteAlways(n.name);
    return QuoteAlways(n.name);
}

} // namespace tsql::translation
