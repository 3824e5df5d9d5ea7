#pragma once
// Queries T-SQL refuses (or answers otherwise than either engine would), refused on both engines
// before they run, with T-SQL's reason in Chinese: a window function outside SELECT and ORDER BY,
// a ranking function without ORDER BY in its OVER, a SELECT without a column, a common table
// expression that names itself (recursive), a date literal cast to datetime outside its range,
// a CASE or COALESCE whose values are texts and numbers.
#include "Tokenizer.h"

namespace tsql {

// Raises EOleException with the reason for the first such construct of the statement t.
void RefuseQueryShapes(const QVector<Token>& t);

// The messages, as the refusals give them.
QString WindowPlaceError();
QString WindowOrderError(const QString& function);   // function: its name in capitals
QString RecursiveCteError(const QString& name);
QString DateCastRangeError(const QString& text, bool small);
// SUM of a text (or date) column, which both engines refuse.
QString SumOfTextError();

} // namespace tsql
