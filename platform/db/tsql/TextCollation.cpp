#include "TextCollation.h"
#include "SqlLexer.h"

namespace tsql {

// Its own namespace: the library's sources are compiled in batches, where other files' helpers
// of the same names are seen.
namespace textcollation {

using Toks = QVector<Token>;

// Functions whose value is a text.
constexpr const char* kTextFunctions[] = {"upper", "lower", "ltrim", "rtrim", "trim", "substr"};
// Functions whose value is one of their arguments: a text unless a number is among them (of
// dpx_astype, a text converted to its columns' type, a text where they are texts).
constexpr const char* kChoosingFunctions[] = {"ifnull", "coalesce", "nullif", "dpx_isnull", "dpx_astype"};
// Functions whose value may be a text or a number, which the statement does not show: MIN and
// MAX, + (the engine's function), a CAST. The collation leaves a number as it is: it is named
// after them where the statement groups, orders or makes rows distinct, where they are no
// argument of another function (but of one that makes its values distinct: count(distinct
// a + b)), and where no window (OVER) follows.
constexpr const char* kMaybeTextFunctions[] = {"min", "max", "dpx_add", "dpx_cast"};

template <size_t N>
bool isOneOf(QStringView w, const char* const (&words)[N])
{
    for (const char* x : words)
        if (SameWord(w, QLatin1String(x))) return true;
    return false;
}

// Words after which "(" opens no call: a subquery, a list, a group.
bool isKeyword(const Token& t)
{
    if (t.kind != TokKind::Word) return false;
    for (const char* w : {"select", "from", "where", "and", "or", "not", "as", "on", "join", "then", "else", "end", "when",
                          "case", "like", "is", "in", "between", "by", "having", "union", "set", "values", "exists", "all",
                          "any", "some", "distinct", "into", "escape", "except", "intersect", "limit", "regexp", "glob", "match"})
        if (t.isWord(w)) return true;
    return false;
}

bool isComparison(const Token& t)
{
    if (t.kind != TokKind::Op) return false;
    for (const char* o : {"=", "==", "<>", "!=", "<", ">", "<=", ">="})
        if (t.text == QLatin1String(o)) return true;
    return false;
}

bool isColumnPart(const Token& t) { return t.isName() && !isKeyword(t) && !t.isWord("null"); }

// Whether the token binds its neighbour more tightly than a comparison (the neighbour is then
// part of a larger operand).
bool bindsTighter(const Token& t)
{
    return t.isOp("||") || t.isOp(".") || t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%")
           || t.isWord("collate");
}

// A bare column ("c", "t.c") ends at last and is a whole operand; 0 or its length.
int bareColumnBefore(const Toks& t, int last)
{
    if (last < 0 || !isColumnPart(t[last])) return 0;
    int n = 1;
    if (last >= 2 && t[last - 1].isOp(".") && isColumnPart(t[last - 2])) n = 3;
    const int before = last - n;
    return before >= 0 && bindsTighter(t[before]) ? 0 : n;
}

// A bare column begins at first and is a whole operand; 0 or its length.
int bareColumnAt(const Toks& t, int first)
{
    if (first >= t.size() || !isColumnPart(t[first])) return 0;
    int n = 1;
    if (first + 2 < t.size() && t[first + 1].isOp(".") && isColumnPart(t[first + 2])) n = 3;
    const int after = first + n;
    return after < t.size() && (t[after].isOp("(") || bindsTighter(t[after])) ? 0 : n;
}

// A number literal (or NULL) stands at i as a whole value: between the given kinds of
// neighbours (those the caller checks).
bool numberAt(const Toks& t, int i, int& end)
{
    if (i < t.size() && t[i].isOp("-")) ++i;
    if (i < t.size() && (t[i].kind == TokKind::Number || t[i].isWord("null"))) {
        end = i + 1;
        return true;
    }
    return false;
}

struct Frame {
    enum Kind : unsigned char { Group, Call, Case } kind = Group;
    bool textValue = false;   // a text function: its value takes the collation
    bool choosing = false;    // IFNULL and the like: unless a number argument
    bool maybeText = false;   // MIN, MAX, + and CAST: unless a window follows
    bool distinctArg = false; // a call whose values are made distinct: count(distinct ...)
    bool numberArg = false;   // a whole argument is a number literal
    bool values = false;      // the list of VALUES
    bool list = false;        // the list of IN
    bool textResult = false;  // CASE: a value it gives is no number literal
};

Token word(const char* w)
{
    Token t;
    t.kind = TokKind::Word;
    t.text = QLatin1String(w);
    t.spaceBefore = true;
    return t;
}

bool isCollated(QStringView word);

// Whether anything of toks may need the collation.
bool mayNeed(const Toks& toks)
{
    for (int i = 0; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (t.kind == TokKind::String || t.isWord("case")) return true;
        if (t.kind == TokKind::Word && i + 1 < toks.size() && toks[i + 1].isOp("(") && isCollated(t.text)) return true;
    }
    return false;
}

bool isCollated(QStringView word)
{
    return isOneOf(word, kTextFunctions) || isOneOf(word, kChoosingFunctions) || isOneOf(word, kMaybeTextFunctions);
}

Toks withTextCollation(const Toks& in)
{
    if (in.isEmpty() || in[0].isWord("create") || in[0].isWord("alter") || in[0].isWord("drop") || !mayNeed(in)) return in;
    bool compound = false, sorting = false;
    for (const Token& t : in) {
        compound = compound || t.isWord("union") || t.isWord("intersect") || t.isWord("except");
        sorting = sorting || t.isWord("distinct") || t.isWord("group") || t.isWord("order");
    }
    sorting = sorting || compound;
    const auto collate = [](Toks& out) { out << word("collate") << word(kTextCollation); };
    Toks out;
    out.reserve(in.size() + 8);
    QVector<Frame> frames;
    int valuesLists = 0;          // VALUES lists open
    int betweenDepth = -1;        // the AND of a BETWEEN of a bare column at this depth is next
    bool bareBound = false;       // the last AND is that of a BETWEEN of a bare column
    const int n = int(in.size());
    for (int i = 0; i < n; ++i) {
        const Token& t = in[i];
        const Token* prev = i > 0 ? &in[i - 1] : nullptr;
        const Token* next = i + 1 < n ? &in[i + 1] : nullptr;
        out << t;
        const bool alreadyCollated = next && next->isWord("collate");
        if (t.isOp("(")) {
            Frame f;
            if (prev && prev->isWord("values")) {
                f.values = true;
                ++valuesLists;
            } else if (prev && prev->isWord("in")) {
                f.list = true;
            } else if (prev && prev->kind == TokKind::Word && !isKeyword(*prev)) {
                f.kind = Frame::Call;
                f.textValue = isOneOf(prev->text, kTextFunctions);
                f.choosing = isOneOf(prev->text, kChoosingFunctions);
                f.maybeText = isOneOf(prev->text, kMaybeTextFunctions);
            }
            frames << f;
            continue;
        }
        if (t.isOp(")")) {
            if (frames.isEmpty()) continue;
            const Frame f = frames.takeLast();
            if (f.values) --valuesLists;
            const bool window = next && (next->isWord("over") || next->isWord("filter"));
            bool argument = false;
            for (const Frame& outer : frames) argument = argument || (outer.kind == Frame::Call && !outer.distinctArg);
            const bool maybeText = f.maybeText && sorting && !window && !argument;
            if (!alreadyCollated && (f.textValue || (f.choosing && !f.numberArg) || maybeText)) collate(out);
            continue;
        }
        if (t.isWord("case")) {
            Frame f;
            f.kind = Frame::Case;
            frames << f;
            continue;
        }
        if (t.isWord("end") && !frames.isEmpty() && frames.last().kind == Frame::Case) {
            const Frame f = frames.takeLast();
            if (!alreadyCollated && f.textResult) collate(out);
            continue;
        }
        Frame* top = frames.isEmpty() ? nullptr : &frames.last();
        if (t.isWord("distinct") && top && top->kind == Frame::Call && prev && prev->isOp("(")) top->distinctArg = true;
        if ((t.isWord("then") || t.isWord("else")) && top && top->kind == Frame::Case) {
            int end = 0;
            if (!(numberAt(in, i + 1, end) && end < n && (in[end].isWord("when") || in[end].isWord("else") || in[end].isWord("end"))))
                top->textResult = true;
            continue;
        }
        if (t.isWord("between")) {
            const int last = prev && prev->isWord("not") ? i - 2 : i - 1;
            betweenDepth = bareColumnBefore(in, last) ? int(frames.size()) : -1;
            continue;
        }
        if (t.isWord("and")) {
            bareBound = betweenDepth == int(frames.size());
            if (bareBound) betweenDepth = -1;
            continue;
        }
        const bool wholeItem = prev && next && (prev->isOp("(") || prev->isOp(",")) && (next->isOp(",") || next->isOp(")"));
        if (t.kind == TokKind::Number || (t.isOp("-") && i + 1 < n && in[i + 1].kind == TokKind::Number)) {
            int end = 0;
            if (top && top->kind == Frame::Call && prev && (prev->isOp("(") || prev->isOp(",")) && numberAt(in, i, end) && end < n
                && (in[end].isOp(",") || in[end].isOp(")")))
                top->numberArg = true;
            continue;
        }
        if (t.kind != TokKind::String || alreadyCollated) continue;
        // A text literal: where a comparison, a function or a list decides its collation, or
        // the value compares with nothing, as it stands.
        if (valuesLists > 0 || (top && wholeItem && (top->kind == Frame::Call || top->list))) continue;
        if (prev && (prev->isWord("like") || prev->isWord("escape") || prev->isWord("regexp") || prev->isWord("glob")
                     || prev->isWord("match") || prev->isWord("then") || prev->isWord("else")))
            continue;
        const bool operandEnds = !next || !bindsTighter(*next);
        const bool operandBegins = !prev || !bindsTighter(*prev);
        if (prev && isComparison(*prev) && operandEnds && bareColumnBefore(in, i - 2)) continue;
        if (next && isComparison(*next) && operandBegins && bareColumnAt(in, i + 2)) continue;
        if (operandEnds && ((prev && prev->isWord("between") && betweenDepth >= 0) || (prev && prev->isWord("and") && bareBound)))
            continue;
        const bool compared = (prev && (isComparison(*prev) || prev->isWord("between") || prev->isWord("and") || prev->isWord("when")
                                        || bindsTighter(*prev)))
                              || (next && (isComparison(*next) || bindsTighter(*next)));
        if (compared || compound) collate(out);
    }
    return out;
}

} // namespace textcollation

bool IsCollatedFunction(QStringView word) { return textcollation::isCollated(word); }

bool IsTextFunction(QStringView word) { return textcollation::isOneOf(word, textcollation::kTextFunctions); }

QVector<Token> WithTextCollation(const QVector<Token>& in) { return textcollation::withTextCollation(in); }

} // namespace tsql
