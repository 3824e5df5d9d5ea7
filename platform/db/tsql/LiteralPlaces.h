#pragma once
// Where the literals of a statement stand, as the statement shapes of both engines need to
// know (SqliteShape, PgShape): a shape lifts a literal into a parameter after a comparison or an
// assignment, as an item of a VALUES list, and (the embedded engine) as the right operand of
// arithmetic or an argument of an operator's function (Arithmetic.h). The shape feeds every token to this record in order and asks it before a literal.
//
// The server matches some expressions by their text: a GROUP BY's against the select list's, an
// ORDER BY's against a compound SELECT's columns. A literal lifted in one place and not in the
// other ("case when qty > 0 ..." in both) makes two different expressions of one, and the
// statement is refused. So a literal whose text also stands in a GROUP BY, ORDER BY or PARTITION
// BY stays in the text everywhere: a shape that lifted one (matchedAgain()) is made again with
// those texts kept (matched()).
#include "SqlLexer.h"
#include <QVarLengthArray>

namespace tsql {

class LiteralPlaces {
public:
    // What came before a token, as far as lifting needs to know.
    enum class Prev { None, Values, Word, Comparison, Arithmetic, Open, Comma, Minus, Value, Other };
    using Texts = QVarLengthArray<QStringView, 4>;

    // arithmetic: a literal is also lifted as the right operand of + - * /. keep: the texts of
    // literals that stay in the text wherever they stand.
    explicit LiteralPlaces(bool arithmetic, Texts keep = {}) : m_arithmetic(arithmetic), m_keep(std::move(keep)) {}

    // The kind of an operator token's text (one or two characters).
    static Prev KindOf(QStringView op);

    // The tokens as they come: a word (or a quoted name), an operator of the given kind at the
    // given position, a literal (raw: its text as written; lifted: the shape lifted it).
    void word(QStringView w);
    void op(QStringView o, Prev kind, qsizetype at);
    void literal(QStringView raw, bool lifted);

    // Whether a literal here is lifted: after a comparison, as the right operand of arithmetic
    // (when asked for), as an item of a VALUES list. raw: the literal's text.
    bool lifts(QStringView raw) const { return liftsAfter(m_prev) && !kept(raw); }
    // Whether the minus just before a literal here belongs to it: it stands where a literal is
    // lifted, and is not in the shape's text yet (at or after copied). The minus is at minusAt().
    bool liftsNegated(QStringView raw, qsizetype copied) const
    {
        return m_prev == Prev::Minus && m_minusAt >= copied && liftsAfter(m_prev2) && !kept(raw);
    }
    qsizetype minusAt() const { return m_minusAt; }

    // A literal the shape lifted also stands in a clause matched by text: make the shape again,
    // keeping matched().
    bool matchedAgain() const;
    const Texts& matched() const { return m_matched; }

private:
    bool liftsAfter(Prev p) const
    {
        return p == Prev::Comparison || (m_arithmetic && (p == Prev::Arithmetic || p == Prev::Minus))
               || (m_depth == m_valuesDepth && (p == Prev::Open || p == Prev::Comma))
               || (m_arithmetic && !m_callDepths.isEmpty() && m_callDepths.back() == m_depth
                   && (p == Prev::Open || p == Prev::Comma));
    }
    bool kept(QStringView raw) const;
    void push(Prev p)
    {
        m_prev2 = m_prev;
        m_prev = p;
    }

    bool m_arithmetic;
    Texts m_keep;
    Prev m_prev = Prev::None, m_prev2 = Prev::None;
    qsizetype m_minusAt = -1;   // where a minus that may belong to the next literal stands
    int m_depth = 0, m_valuesDepth = -1;
    bool m_byNext = false;      // the last word was GROUP, ORDER or PARTITION
    bool m_callNext = false;    // the last word names an operator's function (dpx_add, ...)
    QVarLengthArray<int, 4> m_callDepths;   // the depths of the arguments of those calls
    int m_clauseDepth = -1;     // in a GROUP BY, ORDER BY or PARTITION BY at this depth
    Texts m_matched;            // the literals of those clauses
    QVarLengthArray<QStringView, 8> m_lifted;   // the literals lifted
};

} // namespace tsql
