#include "PlainCheck.h"
#include "Meanings.h"
#include "TextCollation.h"
#include "TranslationParts.h"
#include <algorithm>
#include <array>
#include <iterator>

namespace tsql {

namespace {

using translation::IsOneOf;
using translation::kStatementWords;
using translation::kWordRules;
using translation::WordRule;

// The words that make a statement need translation: the rules' words and the words that begin
// a statement of their own (but "set", see kStatementWords), derived from the tables of TranslationParts.h.
constexpr size_t kRuleWordCount = std::size(kWordRules) + std::size(kStatementWords) - 1;
constexpr auto kRuleWords = [] {
    std::array<std::string_view, kRuleWordCount> words{};
    size_t k = 0;
    for (const WordRule& r : kWordRules) words[k++] = r.word;
    for (const std::string_view& w : kStatementWords)
        if (w != "set") words[k++] = w;
    // In order, for a binary search.
    std::sort(words.begin(), words.end());
    return words;
}();
constexpr size_t kLongestRuleWord = [] {
    size_t n = 0;
    for (const std::string_view& w : kRuleWords) n = std::max(n, w.size());
    return n;
}();

// The first words of a statement that may run as written.
constexpr std::string_view kPlainFirst[] = {"select", "insert", "update"};

} // namespace

namespace {

template <typename Text>
int significantDigits(Text number)
{
    int digits = 0;
    bool leading = true;
    qsizetype point = -1;
    for (qsizetype k = 0; k < number.size(); ++k) {
        const auto c = number[k];
        if (c == '.') point = k;
        if (c < '0' || c > '9') continue;
        leading = leading && c == '0';
        if (!leading) ++digits;
    }
    // a value of no digits but zeros keeps its decimals ("0.000" has 3)
    return digits > 0 || point < 0 ? digits : int(number.size() - point - 1);
}

} // namespace

int SignificantDigits(QStringView number) { return significantDigits(number); }
int SignificantDigits(QLatin1StringView number) { return significantDigits(number); }

QVector<QString> RuleWords()
{
    QVector<QString> out;
    for (const std::string_view& w : kRuleWords) out << QString::fromLatin1(w.data(), qsizetype(w.size()));
    return out;
}

bool RewritesWord(QStringView w)
{
    // The rule words are ASCII in lower case: a word is looked up with its ASCII letters folded.
    if (size_t(w.size()) > kLongestRuleWord) return false;
    std::array<char, kLongestRuleWord> lower{};
    for (qsizetype k = 0; k < w.size(); ++k) {
        const char16_t u = w[k].unicode();
        if (u >= 0x80) return false;
        lower[size_t(k)] = char(u >= u'A' && u <= u'Z' ? u | 0x20 : u);
    }
    return std::binary_search(kRuleWords.begin(), kRuleWords.end(), std::string_view(lower.data(), size_t(w.size())));
}

bool IsPlainFirstWord(QStringView w)
{
    return IsOneOf(w, kPlainFirst);
}

namespace {

// The words the shapes read (PlainCheck::shapesPlain), each told by one look-up.
enum class ShapeWord : quint8 {
    None, And, Avg, Between, By, Case, Count, Cross, Distinct, Else, End, Except, Exists, From, Full, Group, Having, In,
    Inner, Intersect, Is, Join, Left, Like, Ltrim, Max, Min, Not, On, Option, Or, Order, Right, Rtrim, Select, Set, Sum, Then,
    Union, Values, When, Where,
};

ShapeWord shapeWord(QStringView w)
{
    static constexpr std::pair<std::string_view, ShapeWord> kWords[] = {
        {"and", ShapeWord::And},       {"avg", ShapeWord::Avg},
        {"between", ShapeWord::Between}, {"by", ShapeWord::By},         {"case", ShapeWord::Case},
        {"count", ShapeWord::Count},     {"cross", ShapeWord::Cross},   {"distinct", ShapeWord::Distinct},
        {"else", ShapeWord::Else},       {"end", ShapeWord::End},       {"except", ShapeWord::Except},
        {"exists", ShapeWord::Exists},   {"from", ShapeWord::From},     {"full", ShapeWord::Full},
        {"group", ShapeWord::Group},     {"having", ShapeWord::Having}, {"in", ShapeWord::In},
        {"inner", ShapeWord::Inner},     {"intersect", ShapeWord::Intersect}, {"is", ShapeWord::Is},
        {"join", ShapeWord::Join},       {"left", ShapeWord::Left},     {"like", ShapeWord::Like},
        {"ltrim", ShapeWord::Ltrim},     {"max", ShapeWord::Max},       {"min", ShapeWord::Min},
        {"not", ShapeWord::Not},         {"on", ShapeWord::On},         {"option", ShapeWord::Option},
        {"or", ShapeWord::Or},           {"order", ShapeWord::Order},   {"right", ShapeWord::Right},
        {"rtrim", ShapeWord::Rtrim},     {"select", ShapeWord::Select}, {"set", ShapeWord::Set},
        {"sum", ShapeWord::Sum},         {"then", ShapeWord::Then},     {"union", ShapeWord::Union},
        {"values", ShapeWord::Values},   {"when", ShapeWord::When},     {"where", ShapeWord::Where},
    };
    static_assert(std::is_sorted(std::begin(kWords), std::end(kWords), [](const auto& a, const auto& b) { return a.first < b.first; }));
    if (w.size() < 2 || w.size() > 9) return ShapeWord::None;
    std::array<char, 9> lower{};
    for (qsizetype k = 0; k < w.size(); ++k) {
        const char16_t u = w[k].unicode();
        if (u >= 0x80) return ShapeWord::None;
        lower[size_t(k)] = char(u >= u'A' && u <= u'Z' ? u | 0x20 : u);
    }
    const std::string_view word(lower.data(), size_t(w.size()));
    const auto at = std::lower_bound(std::begin(kWords), std::end(kWords), word, [](const auto& e, std::string_view x) { return e.first < x; });
    return at != std::end(kWords) && at->first == word ? at->second : ShapeWord::None;
}

} // namespace

bool PlainCheck::startCondition()
{
    if (!m_arithmetic) return true;   // the server refuses a value as a condition itself
    if (m_condPending && m_condDepth == m_depth && !m_condFresh) return false;
    m_condPending = m_condFresh = true;
    m_condDepth = m_depth;
    return true;
}

bool PlainCheck::shapesPlain(const SqlLexer& lex, const SqlToken& t, QStringView prevWord, bool prevComma)
{
    using W = ShapeWord;
    const QStringView w = lex.text(t);
    const bool word = t.kind == SqlKind::Word;
    const bool op = t.kind == SqlKind::Op;
    const W k = word ? shapeWord(w) : W::None;
    const bool fresh = m_condFresh;
    m_condFresh = false;
    const bool prevOperator = m_prevOperator;
    m_prevOperator = op && w != u")";
    // A CASE's first word after it tells a searched one (CASE WHEN) from a simple one.
    if (m_caseOpened) {
        m_caseOpened = false;
        if (m_cases < 64 && k == W::When) m_caseSearched |= quint64(1) << m_cases;
        ++m_cases;
    }
    // the second argument of LTRIM or RTRIM: a number there is no characters to trim
    if (m_trimSecond) {
        m_trimSecond = false;
        if (t.kind == SqlKind::Number || (op && (w == u"-" || w == u"+"))) return false;
    }
    // What ends a condition or a JOIN's table at their depth.
    bool ends = t.kind == SqlKind::End || (op && (w == u")" || w == u";" || w == u","));
    switch (k) {
    case W::And: case W::Or: case W::Then: case W::Group: case W::Order: case W::Having: case W::Union: case W::Except:
    case W::Intersect: case W::Option: case W::Join: case W::Inner: case W::Left: case W::Right: case W::Full: case W::Cross:
    case W::Where: case W::From:
        ends = true;
        break;
    default: break;
    }
    if (m_arithmetic && ends && m_joinOn) return false;   // a JOIN without its ON
    if (ends && k != W::Join) m_crossJoined = false;
    if (m_arithmetic && m_condPending && m_depth == m_condDepth) {
        if (ends && !(k == W::And && m_betweenAnd)) return false;   // a condition that is a value
        if ((op && (w == u"=" || w == u"<" || w == u">" || w == u"<>" || w == u"!=" || w == u"<=" || w == u">="))
            || k == W::Like || k == W::In || k == W::Between || k == W::Is || k == W::Exists)
            m_condPending = false;
        else if (fresh && (k == W::Not || (op && w == u"("))) m_condFresh = true;
    }
    if (fresh && k == W::Select) return false;   // a subquery as the condition
    if (m_condFresh && op && w == u"(") m_condDepth = m_depth + 1;   // the condition inside the parentheses
    if (word) {
        switch (k) {
        case W::Between: m_betweenAnd = true; break;
        case W::And:
            if (m_betweenAnd) {
                m_betweenAnd = false;
                return true;
            }
            return startCondition();
        case W::Where: case W::Having: case W::Or: return startCondition();
        case W::On:
            if (m_arithmetic && m_crossJoined) return false;   // a CROSS JOIN with a condition
            if (!m_joinOn) return true;
            m_joinOn = false;
            return startCondition();
        case W::Join:
            m_crossJoined = shapeWord(prevWord) == W::Cross;
            m_joinOn = !m_crossJoined;
            break;
        case W::Case: m_caseOpened = true; break;
        case W::End:
            if (m_cases > 0 && --m_cases < 64) m_caseSearched &= ~(quint64(1) << m_cases);
            break;
        case W::When:
            if (m_cases > 0 && m_cases <= 64 && (m_caseSearched >> (m_cases - 1) & 1)) return startCondition();
            break;
        case W::Values: m_values = true; break;
        case W::Select:
            m_values = false;
            if (m_depth > 0 && m_depth < 64 && (m_valueParens >> m_depth & 1)) {
                // a subquery as a value: the translation refuses it where it gives several rows
                // (the embedded engine's would take the first), but for an aggregate of no
                // grouping, which gives one
                m_valueParens &= ~(quint64(1) << m_depth);
                if (m_arithmetic) {
                    if (m_scalar != 0) return false;
                    m_scalar = 1;
                    m_scalarDepth = m_depth;
                    return true;
                }
            }
            break;
        default: break;
        }
        if (m_scalar == 1) {
            if (!(k == W::Count || k == W::Sum || k == W::Min || k == W::Max || k == W::Avg)) return false;
            m_scalar = 2;
        } else if (m_scalar == 2) {
            return false;
        } else if (m_scalar == 3 && m_depth == m_scalarDepth
                   && (k == W::Group || k == W::Union || k == W::Except || k == W::Intersect || k == W::Having || k == W::Order)) {
            return false;
        }
        return true;
    }
    if (m_scalar == 1 || (m_scalar == 2 && w != u"(")) return false;
    if (!op) return true;
    if (w == u"(") {
        if (m_scalar == 2) m_scalar = 3;
        const W before = prevWord.isEmpty() ? W::None : shapeWord(prevWord);
        if (before == W::Ltrim || before == W::Rtrim) m_trimDepth = m_depth + 1;
        // a '(' where a value goes: after an operator (but a VALUES row after ','), or a word
        // that a value follows; a ',' at its depth makes it a row of values, T-SQL's syntax error
        bool value = prevOperator;
        switch (before) {
        case W::Select: case W::Where: case W::And: case W::Or: case W::Not: case W::When: case W::Then: case W::Else: case W::On:
        case W::Having: case W::Case: case W::Distinct: case W::By: case W::Set:
            value = true;
            break;
        default: break;
        }
        const int inner = m_depth + 1;
        if (inner < 64) {
            if (value && !(m_values && prevComma)) m_valueParens |= quint64(1) << inner;
            else m_valueParens &= ~(quint64(1) << inner);
        }
    } else if (w == u")") {
        if (m_depth < 64) m_valueParens &= ~(quint64(1) << m_depth);
        if (m_depth == m_trimDepth) m_trimDepth = -1;
        if (m_scalar != 0 && m_depth == m_scalarDepth) m_scalar = 0;
    } else if (w == u",") {
        if (m_depth < 64 && (m_valueParens >> m_depth & 1)) return false;   // a row of values
        if (m_depth == m_trimDepth) m_trimSecond = true;
    }
    return true;
}

bool PlainCheck::take(const SqlLexer& lex, const SqlToken& t)
{
    // Comments and blanks of other scripts the tokenizer reads in its own way; two tokens that
    // touch ("1.5.5", "'a'b", "x'0a'", "340.5where") it writes apart, but for a keyword and a
    // string ("like'a%'").
    const bool wordLike = t.kind != SqlKind::Op && t.kind != SqlKind::End;
    const bool keywordString = m_prev == SqlKind::Word && m_prevSize > 1 && t.kind == SqlKind::String;
    const bool touches = t.gap == GapNone && wordLike && m_prev != SqlKind::Op && m_prev != SqlKind::End && !keywordString;
    m_prev = t.kind;
    m_prevSize = t.size();
    // What the token before was, as far as the constructs with a meaning of their own (Meanings.h)
    // need to know.
    const bool prevCompares = m_prevCompares, prevDate = m_prevDate, prevPlus = m_prevPlus, prevText = m_prevText;
    const bool prevValue = m_prevValue;
    const QStringView prevWord = m_prevWord;
    const bool prevAssigns = m_prevAssigns;
    // Where an assignment of the SET list stands: SET or ',' then a column's one word then '='.
    const int assign = m_assign;
    m_assign = 0;
    m_prevAssigns = false;
    if (m_setDepth >= 0 && m_setDepth == m_depth) {
        const QStringView w = lex.text(t);
        if (t.kind == SqlKind::Op && w == u",") m_assign = 1;
        else if (t.kind == SqlKind::Word && assign == 1) m_assign = 2;
        else if (t.kind == SqlKind::Op && w == u"=" && assign == 2) m_prevAssigns = true;
        else if (t.kind == SqlKind::Op && w == u"." && assign == 2) return false;   // a column named by its table
        else if (t.kind == SqlKind::Word && SameWord(w, "where")) m_setDepth = -1;
    }
    // An item of a select list named T-SQL's way ("total = sum(x)"): SELECT, DISTINCT, ALL or ','
    // then one word then '=', outside the SET list; the translation writes it "sum(x) as total".
    const int named = m_named;
    m_named = 0;
    if (!(m_setDepth >= 0 && m_setDepth == m_depth)) {
        const QStringView w = lex.text(t);
        if ((t.kind == SqlKind::Op && w == u",")
            || (t.kind == SqlKind::Word && (SameWord(w, "select") || SameWord(w, "distinct") || SameWord(w, "all"))))
            m_named = 1;
        else if (t.kind == SqlKind::Word && named == 1) m_named = 2;
        else if (t.kind == SqlKind::Op && w == u"=" && named == 2) return false;
    }
    m_prevCompares = m_prevDate = m_prevPlus = m_prevText = false;
    m_prevValue = t.kind == SqlKind::Number || t.kind == SqlKind::String || t.kind == SqlKind::Word
                  || (t.kind == SqlKind::Op && lex.text(t) == u")");
    m_prevWord = QStringView();
    const bool prevComma = m_prevComma;
    m_prevComma = false;
    const bool prevOpen = m_prevOpen;
    m_prevOpen = false;
    const bool prevSign = m_prevSign;
    m_prevSign = false;
    // IS followed by anything but NULL or NOT NULL, - or + before a text or a name: the translation reads
    // them (T-SQL has no such IS, nor a sign of a text: ColumnRefusals.h).
    const int afterIs = m_afterIs;
    const bool isWord = t.kind == SqlKind::Word;
    m_afterIs = isWord && SameWord(lex.text(t), "is") ? 1 : afterIs == 1 && isWord && SameWord(lex.text(t), "not") ? 2 : 0;
    if (afterIs && !(isWord && (SameWord(lex.text(t), "null") || (afterIs == 1 && SameWord(lex.text(t), "not"))))) return false;
    if (prevSign && t.kind == SqlKind::String) return false;
    // - before a column: the embedded engine's refuses a text or a datetime there (SignedColumns.h)
    if (m_arithmetic && prevSign && (t.kind == SqlKind::Word || t.kind == SqlKind::Bracketed || t.kind == SqlKind::Quoted)) return false;
    const bool prevString = m_prevString, stringCompared = m_stringCompared, stringPlus = m_stringPlus;
    m_prevString = m_stringCompared = m_stringPlus = false;
    const bool prevClose = m_prevClose, closeCompared = m_closeCompared, comparedWord = m_comparedWord, caseValue = m_caseValue;
    m_prevClose = m_closeCompared = m_comparedWord = m_caseValue = false;
    // A blank text CAST: T-SQL reads it as 0 of a number type (ShownTypes.h).
    const bool castParen = m_castParen;
    m_castParen = t.kind == SqlKind::Op && lex.text(t) == u"(" && SameWord(prevWord, "cast");
    if (castParen && t.kind == SqlKind::String) {
        QStringView text = lex.text(t);
        if (text.startsWith(u'N') || text.startsWith(u'n')) text = text.mid(1);
        if (text.size() >= 2 && text.mid(1, text.size() - 2).trimmed().isEmpty()) return false;
    }
    // The value ROUND rounds (a literal, a CAST, a column): the translation gives the rounded
    // value its type.
    if (m_roundValue) return false;
    // A value of CASE other than a number: the CASE is a text the translation gives the
    // columns' comparison (TextCollation.h).
    if (m_arithmetic && caseValue && t.kind != SqlKind::Number && !(t.kind == SqlKind::Op && lex.text(t) == u"-")
        && !(t.kind == SqlKind::Word && SameWord(lex.text(t), "null")))
        return false;
    if ((t.gap & (GapComment | GapWideBlank)) || touches) return false;
    if (lex.text(t).contains(QChar(0))) return false;
    if (m_first) {
        if (t.kind == SqlKind::End) return false;
        m_first = false;
        m_prevWord = lex.text(t);
        m_update = SameWord(m_prevWord, "update");
        m_alone = true;
        return t.kind == SqlKind::Word && IsPlainFirstWord(lex.text(t));
    }
    // A first word alone ("select") is no statement: the translation refuses it.
    const bool alone = m_alone;
    m_alone = false;
    if (!shapesPlain(lex, t, prevWord, prevComma)) return false;
    switch (t.kind) {
    case SqlKind::Word: {
        const QStringView w = lex.text(t);
        m_prevWord = w;
        m_prevCompares = SameWord(w, "between") || SameWord(w, "and");
        if (m_update && m_setDepth < 0 && SameWord(w, "set")) {
            m_setDepth = m_depth;
            m_assign = 1;
        }
        // OFFSET ... FETCH and an UPDATE that reads other tables: the translation refuses them
        if (SameWord(w, "offset") || SameWord(w, "fetch") || (m_update && (SameWord(w, "from") || SameWord(w, "join"))))
            return false;
        // A window function, a query's OPTION, subtotals, a date cast, a SELECT without its
        // columns: the translation looks at them (QueryRefusals.h, RecursiveWith.h).
        if (SameWord(w, "over") || SameWord(w, "option") || SameWord(w, "rollup") || SameWord(w, "cube") || SameWord(w, "grouping")
            || SameWord(w, "datetime") || SameWord(w, "smalldatetime") || SameWord(w, "coalesce")
            || ((SameWord(prevWord, "select") || SameWord(prevWord, "distinct")) && (SameWord(w, "from") || SameWord(w, "where"))))
            return false;
        // ALL, ANY or SOME of a subquery and SELECT … INTO, which the embedded engine's SQL does
        // not have: the translation writes them (QuantifiedComparisons.h, SelectInto.h), and
        // reads the new table's columns' names on both engines.
        if ((m_arithmetic && prevCompares && (SameWord(w, "all") || SameWord(w, "any") || SameWord(w, "some")))
            || (SameWord(w, "into") && !SameWord(prevWord, "insert")))
            return false;
        // The columns of a SELECT DISTINCT that it is ordered by: the translation reads them
        // (ColumnRefusals.h), as the server does.
        if (SameWord(w, "distinct")) m_distinct = true;
        if (m_arithmetic && m_distinct && SameWord(w, "order")) return false;
        // A ranking function: the translation sees that it has its OVER (ColumnRefusals.h).
        if (SameWord(w, "row_number") || SameWord(w, "rank") || SameWord(w, "dense_rank") || SameWord(w, "ntile")) return false;
        if (SameWord(w, "from")) m_fromList = true;
        else if (SameWord(w, "where") || SameWord(w, "group") || SameWord(w, "order") || SameWord(w, "having") || SameWord(w, "select"))
            m_fromList = false;
        // A CAST to a text: the translation writes a number by its T-SQL type (TextCasts.h).
        if (SameWord(prevWord, "as") && (SameWord(w, "varchar") || SameWord(w, "nvarchar") || SameWord(w, "char") || SameWord(w, "nchar")
                                         || SameWord(w, "bit")))
            return false;
        // Texts made distinct with others (a compound SELECT): the translation gives them the
        // columns' comparison (TextCollation.h).
        if (m_arithmetic && (SameWord(w, "union") || SameWord(w, "intersect") || SameWord(w, "except"))) return false;
        m_caseValue = SameWord(w, "then") || SameWord(w, "else");
        m_comparedWord = stringCompared;
        return w[0] != u'@' && w[0] != u'#' && !RewritesWord(w) && !(m_arithmetic && SameWord(w, "cast"));
    }
    case SqlKind::String: {
        // A text among a CASE's values: the translation reads its other values (QueryRefusals.h).
        if (t.national || caseValue) return false;
        const QStringView v = lex.inner(t);
        m_prevString = true;
        // Two texts compared, a LIKE pattern that does not end with %: the translation reads them.
        if ((prevCompares && stringCompared) || (SameWord(prevWord, "like") && !v.endsWith(u'%'))) return false;
        // A text compared with a value computed: the translation gives it the columns' comparison.
        if (m_arithmetic && prevCompares && closeCompared) return false;
        // A date against a column, LIKE's classes, + with a text: the translation reads them.
        m_prevDate = IsDateShaped(v) || v.trimmed().isEmpty();   // a blank text is a date to T-SQL
        m_prevText = !LooksNumeric(v);
        return !(m_prevDate && ((prevCompares && !prevAssigns) || m_inList || SaysHour24(v)))
               && !(prevPlus && (m_prevText || stringPlus)) && !v.contains(u'[');
    }
    case SqlKind::Number: {
        // A number of more whole digits than a double keeps the embedded engine would keep as a
        // double: the translation keeps it exact there.
        const QStringView v = lex.text(t);
        const qsizetype whole = v.indexOf(u'.') < 0 ? v.size() : v.indexOf(u'.');
        return !t.exponent && t.size() <= 38
               && !(m_arithmetic && (whole > kDoubleWholeDigits || (whole < v.size() && PastDoubleDigits(v))));
    }
    case SqlKind::Op: {
        const QStringView o = lex.text(t);
        const QChar c = o[0];
        if (c == u';' || c.unicode() >= 0x80) return false;
        // A derived table: the translation reads the names of its columns (ColumnRefusals.h).
        m_prevComma = c == u',';
        if (c == u'(' && (SameWord(prevWord, "from") || SameWord(prevWord, "join") || (prevComma && m_fromList))) return false;
        // GROUP BY (), the whole query one group (also after other groupings, "group by k, ()"):
        // the translation writes it as T-SQL reads it.
        if (c == u'(' && SameWord(prevWord, "by")) return false;
        if (c == u')' && prevOpen && m_openAfterComma) return false;
        if (c == u'(') m_openAfterComma = prevComma;
        // "in ()", which is no list: the translation refuses it.
        if (c == u')' && m_inList && prevOpen) return false;
        m_prevOpen = c == u'(';
        m_prevPlus = c == u'+';
        m_prevSign = (c == u'-' || c == u'+') && o.size() == 1;
        m_prevCompares = c == u'=' || c == u'<' || c == u'>' || (c == u'!' && o.size() == 2);
        m_stringCompared = m_prevCompares && prevString;
        m_closeCompared = m_prevCompares && prevClose;
        m_prevClose = c == u')';
        // A text compared with a value computed, a function whose value is a text: the
        // translation gives them the columns' comparison (COALESCE and NULLIF only where a text
        // is compared with them: a number is their usual argument in the program's statements).
        if (m_arithmetic && c == u'(' && (stringCompared || comparedWord || (!prevWord.isEmpty() && IsTextFunction(prevWord))))
            return false;
        m_stringPlus = m_prevPlus && prevString;
        if (m_prevCompares && prevDate) return false;
        if (c == u'(' && SameWord(prevWord, "round")) m_roundValue = true;
        // A division: its operands' types give its scale (a column's the engine looks up).
        if (c == u'/') return false;
        if (c == u'(' && ++m_depth > kMaxNesting) return false;
        if (c == u')') --m_depth;
        if (c == u'(' || c == u')') m_inList = c == u'(' && SameWord(prevWord, "in");   // "c in ('...', ...)"
        if (m_prevPlus && prevText) return false;
        // Arithmetic goes to the operators' functions (count(*), select *, -1 are no operators).
        // ^, the exclusive or, and a CAST to bit: the translation writes them (ServerBits.h);
        // & | and ~, whose order among the others is T-SQL's (OperatorOrder.h).
        if (c == u'^' || c == u'&' || c == u'|' || c == u'~') return false;
        if (m_arithmetic && prevValue && (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'%')
            && !(c == u'*' && (SameWord(prevWord, "select") || SameWord(prevWord, "distinct"))))
            return false;
        return !(c == u'(' && !prevWord.isEmpty() && IsTranslatedFunction(prevWord));
    }
    case SqlKind::End: return !alone;
    default: return false;   // quoted names, parameters, an unclosed string
    }
}

} // namespace tsql
