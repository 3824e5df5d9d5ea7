#pragma once
// Comparisons of numbers of more digits than a double keeps, on the embedded engine. T-SQL reads
// a literal such as 0.1234567890123456789 or 12345678901234567890 as a decimal of all its digits
// and compares it exactly; the engine would read it as a double (12345678901234567891 equal to
// 12345678901234567890), and compare an exact decimal it computed of one (dpx_dec, a blob) above
// every number. A comparison (= <> < > <= >=, BETWEEN, IN of a list) that holds such a literal
// or an exact decimal is the engine's dpx_cmp(a, b) compared with 0 (SqliteFunctions.h), which
// compares the two numbers exactly. Statements without such a literal never come here.
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// Whether a number literal's value is beyond what a double keeps exactly (a whole part of 10^15
// or more, or more digits than a double keeps with decimals) and beyond what the embedded engine
// keeps as an integer (64 bits, or a fraction).
bool PastDoubleLiteral(const QString& number);

// The translated tokens of a statement for the embedded engine (its operators already calls,
// Arithmetic.h) with each comparison of such a value as dpx_cmp; refused where an operand of such
// a comparison cannot be read.
QVector<Token> WithExactComparisons(const QVector<Token>& t);

} // namespace tsql
