#pragma once
// The value a LIKE matches when it is computed (upper(c), isnull(c, ''), cast(c as char(6)),
// a + b) rather than a column or a literal. T-SQL matches a char or varchar value without its
// trailing blanks and a national one (nchar, nvarchar, ntext) with them; a computed value has
// the type of what it is made of: a CAST's or CONVERT's type, ISNULL's first value's, otherwise
// the national one where any part is national. The translation reads that from the operand: a
// national literal or a CAST to a national type decides at once; the columns it reads decide
// where their types are the engine's to tell.
#include "Tokenizer.h"
#include <QStringList>

namespace tsql {

// The index of the first token of the operand that ends at t[last]: the run of values, names,
// calls, operators and parenthesised or CASE ... END parts back to the word, comma, comparison
// or unmatched '(' before it; -1 where t[last] ends no operand.
int OperandStart(const QVector<Token>& t, int last);

struct LikeOperand {
    bool national = false;   // a national literal, or a CAST or CONVERT to a national type
    QStringList columns;     // the column references ("c", "q.c") whose types the value takes
};

// What the operand t[from, to] is made of (tokens as the statement wrote them).
LikeOperand ReadLikeOperand(const QVector<Token>& t, int from, int to);

} // namespace tsql
