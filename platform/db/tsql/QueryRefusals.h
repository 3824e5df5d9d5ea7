#pragma once
// Queries T-SQL refuses (or answers otherwise than either engine would), refused on both engines
// before they run, with T-SQL's reason in Chinese: a window function outside SELECT and ORDER BY,
// a ranking function without ORDER BY in its OVER, a SELECT without a column, a recursive common
// table expression of a shape T-SQL does not run (RecursiveWith.h), a date literal cast to
// datetime outside its range.
#include "Tokenizer.h"

namespace tsql {

// Raises EOleException with the reason for the first such construct of the statement t.
void RefuseQueryShapes(const QVector<Token>& t);

// The messages, as the refusals give them.
QString WindowPlaceError();
QString WindowOrderError(const QString& function);   // function: its name in capitals
// A recursive common table expression T-SQL does not run: its members not joined by UNION ALL.
QString RecursiveCteError(const QString& name);
// ... one whose column (its number, from 1) has no name.
QString CteColumnNameError(const QString& name, int column);
// T-SQL's end of a recursive common table expression past its limit of levels.
QString RecursionLimitError(int limit);
QString DateCastRangeError(const QString& text, bool small);
// SUM of a text (or date) column, which both engines refuse.
QString SumOfTextError();

} // namespace tsql
