/*
 * Keeps a running record of the tokens a shape has passed, so it can tell whether the next literal
 * is lifted into a parameter. word(), op() and literal() each update the bracket depth, the
 * VALUES, call and BY-clause state, and shift the token's kind into a two-deep history (m_prev,
 * m_prev2). The shape must feed every token in statement order and ask lifts() or liftsNegated()
 * before reporting that literal. Literals inside a BY clause and literals lifted are collected
 * apart, and matchedAgain() compares them by text.
 */
#include "LiteralPlaces.h"
#include "Arithmetic.h"
#include <algorithm>

namespace tsql {

LiteralPlaces::Prev LiteralPlaces::KindOf(QStringView op)
{
    // op must hold at least one character; a second one, where present, decides between a
    // comparison and another operator.
    const char16_t c = op[0].unicode();
    const char16_t d = op.size() > 1 ? op[1].unicode() : u'\0';
    switch (c) {
    case u'=': return d == u'>' ? Prev::Other : Prev::Comparison;   // => names a function's argument
    case u'<': return d == u'<' ? Prev::Other : Prev::Comparison;
    case u'>': return d == u'>' ? Prev::Other : Prev::Comparison;
    // A lone "!" is no comparison; "!" with any second character is.
    case u'!': return d ? Prev::Comparison : Prev::Other;
    case u'(': return Prev::Open;
    case u',': return Prev::Comma;
    case u'-': return Prev::Minus;
    case u'+': case u'*': case u'/': return Prev::Arithmetic;
    default: return Prev::Other;
    }
}

void LiteralPlaces::word(QStringView w)
{
    // A clause opened at this depth ends at any of these words met at the same depth, as in "order
    // by a limit 5".
    if (m_clauseDepth == m_depth) {
        for (const char* end : {"having", "limit", "offset", "union", "except", "intersect", "window", "fetch", "for"})
            if (SameWord(w, QLatin1String(end))) m_clauseDepth = -1;
    }
    // BY opens a clause only right after GROUP, ORDER or PARTITION, because every token resets
    // m_byNext. It opens only when no clause is open.
    if (m_byNext && SameWord(w, "by") && m_clauseDepth < 0) m_clauseDepth = m_depth;
    m_byNext = SameWord(w, "group") || SameWord(w, "order") || SameWord(w, "partition");
    m_callNext = m_arithmetic && IsArithmeticFunction(w);
    m_minusAt = -1;
    push(SameWord(w, "values") ? Prev::Values : Prev::Word);
}

void LiteralPlaces::op(QStringView o, Prev kind, qsizetype at)
{
    if (o == u"(") {
        ++m_depth;
        // Only the '(' right after VALUES marks the list. Items at that depth lift after its '('
        // or a ','.
        if (m_prev == Prev::Values) m_valuesDepth = m_depth;
        if (m_prev == Prev::Word && m_callNext) m_callDepths.append(m_depth);
    } else if (o == u")") {
        if (m_depth == m_valuesDepth) m_valuesDepth = -1;
        if (!m_callDepths.isEmpty() && m_callDepths.back() == m_depth) m_callDepths.removeLast();
        --m_depth;
        // Closing the bracket a clause began in ends the clause, as in "over (partition by a)".
        if (m_depth < m_clauseDepth) m_clauseDepth = -1;
    }
    m_byNext = m_callNext = false;
    // The minus's position lets liftsNegated() tell whether it was already copied into the shape's
    // text.
    m_minusAt = kind == Prev::Minus ? at : -1;
    push(kind);
}

void LiteralPlaces::literal(QStringView raw, bool lifted)
{
    // Every literal in a BY clause is recorded, lifted or not.
    if (m_clauseDepth >= 0) m_matched.append(raw);
    if (lifted) m_lifted.append(raw);
    m_byNext = m_callNext = false;
    m_minusAt = -1;
    push(Prev::Value);
}

bool LiteralPlaces::kept(QStringView raw) const
{
    // Texts are compared exactly as written, so "'a'" and "'A'" differ.
    return std::find(m_keep.begin(), m_keep.end(), raw) != m_keep.end();
}

bool LiteralPlaces::matchedAgain() const
{
    // The recorded texts are views into the caller's statement text, which must outlive this
    // record.
    for (const QStringView l : m_lifted)
        if (std::find(m_matched.begin(), m_matched.end(), l) != m_matched.end()) return true;
    return false;
}

} // namespace tsql
