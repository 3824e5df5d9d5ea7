#pragma once
// T-SQL lists, beside a GROUP BY, only the columns it groups by and aggregates: "select v from t
// group by id" is refused though id is t's primary key. The server takes every column of a table
// whose primary key a query groups by whole (also inside ROLLUP, CUBE or GROUPING SETS) as
// grouped (its columns follow from the key), and would answer it: such a column, listed, in
// HAVING or ORDER BY outside an aggregate, is found here on the server's text, and refused as
// the embedded engine refuses it (tsql::GroupByError). A column of any table of the query that a
// subquery of the list, HAVING or ORDER BY reads of the grouped row is refused alike, on both
// engines (the embedded engine would answer it with some row's value), also where the query
// groups by expressions besides (`group by year(d)`: a column the subquery reads is grouped
// where GROUP BY names it alone). Beside a grouping by anything but columns, ROLLUP, CUBE and
// GROUPING SETS of columns, the list, HAVING and ORDER BY themselves are not read.
#include "GroupedAliases.h"

namespace tsql {

// The first column, named as the refusal names it (q.c as written; c with its table's alias or
// name before it where the SELECT reads one table), that a SELECT of sql (an engine's text)
// reads outside an aggregate without grouping by it, of a table it reads whose primary key
// (keyOf: its columns; none or empty where it has none) its GROUP BY holds whole; "*" or q.* of
// such a table stands for its columns (columnsOf); or of any table it reads (with known columns)
// that a subquery of its list, HAVING or ORDER BY reads. Empty where there is none.
QString KeyDependentColumn(QStringView sql, const TableColumnNames& columnsOf, const TableColumnNames& keyOf);

} // namespace tsql
