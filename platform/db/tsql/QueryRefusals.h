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

// t with GROUP BY's subtotals as the server reads them ("group by a, b with rollup" as "group by
// rollup(a, b)", WITH CUBE likewise); for the embedded engine (embedded), which groups no
// subtotals, ROLLUP, CUBE and GROUPING SETS in any spelling are refused. GROUP BY () alone is
// a grouping by a constant on both (T-SQL's one group where rows are read, none where none are).
QVector<Token> WithSubtotals(const QVector<Token>& t, bool embedded);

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
