#pragma once
// Statements T-SQL refuses for their shape where an engine would answer them, refused on both
// engines before they run with T-SQL's reason in Chinese:
//   - a value where a condition is needed (WHERE, HAVING, ON, a searched CASE's WHEN, and each
//     side of AND, OR and NOT there): "where k", "where k and n > 0";
//   - a JOIN without its ON ("from a join b where …"), a CROSS JOIN with one;
//   - a row of values in parentheses used as one value ("(k, n) = (1, 2)", "select (1, 2)");
//     a VALUES row, an IN list, a function's arguments and a subquery's list are no such row;
//   - ROUND of other than 2 or 3 values; LTRIM or RTRIM of a number as the characters to trim;
//   - CREATE TABLE of a column type that is none of the types the program's tables take.
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// Raises EOleException with the reason for the first such shape of the statement t.
void RefuseStatementShapes(const QVector<Token>& t);

// The messages, as the refusals give them (their texts in TsqlMessages.cpp with the others).
QString TrimCharactersError(const QString& function);   // function: its name as written

} // namespace tsql
