#pragma once
// A subquery used as a value (after =, <, an operator, in a select list or a SET) gives one
// value: T-SQL (and the server) refuse it where it gives several rows, at the moment it does;
// the embedded engine would take its first row. For the embedded engine the translation has
// such a subquery count its rows: (select k from t where …) is read as
//   (select dpx_v from (select dpx_v, dpx_onerow() from (select k as dpx_v from t where …)))
// whose aggregate dpx_onerow (sqlite/SingleRows.cpp) refuses a second row with the server's
// words (SubqueryRowsError), and gives the value of the one row, or NULL where there is none,
// as the subquery did. A subquery that surely gives one row stays as it is: an aggregate
// without GROUP BY (select max(k) from t), one limited to a row (TOP 1), and one whose list is a
// "*" (whose columns the statement does not show).
#include "Tokenizer.h"

namespace tsql {

// t (a statement translated for the embedded engine) with each such subquery counting its rows.
QVector<Token> WithSingleRowSubqueries(const QVector<Token>& t);

// Where the SELECT at t[select] is such a subquery's that counts its rows, the index of the
// subquery's own SELECT inside it (whose list's item is its value, as written); else select.
int CountedSelect(const QVector<Token>& t, int select);

} // namespace tsql
