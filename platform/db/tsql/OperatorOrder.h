#pragma once
// T-SQL's order of operators where the engines' own differs. T-SQL computes the binary + - & ^
// and | on one level, left to right (`1 & 2 + 3` is (1 & 2) + 3, 3; `5 | 1 - 1` is 4), and ~
// before any other (`~5 * 2` is (~5) * 2, -12). The embedded engine and the server compute + and
// - before & and |, and the server computes ~ after + - * and /.
#include "Tokenizer.h"

namespace tsql {

// t with T-SQL's grouping written in brackets: each ~ with its operand ("(~5) * 2"), and a run
// of that level up to each + - or ^ that follows an & or | ("(1 & 2) + 3"). Any other
// statement is t itself.
QVector<Token> WithTsqlOperatorOrder(const QVector<Token>& t);

// The end (exclusive) of the value an operator before t[i] takes as its right operand in T-SQL's
// order: its own signs and ~, then one value (a literal, a name a.b.c, a call, a bracket, CASE
// ... END).
int OperandEnd(const QVector<Token>& t, int i);

} // namespace tsql
