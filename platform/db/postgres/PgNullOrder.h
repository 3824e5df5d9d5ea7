#pragma once
// T-SQL sorts NULLs before every value in an ascending order and after every value in a
// descending one; the server does the opposite unless told. Each ORDER BY item gets NULLS
// FIRST (ascending) or NULLS LAST (descending), but a column declared NOT NULL: it holds no
// NULL, and written as it stands the server can take its order from the column's index (the
// program's pages are read by their keys in that order).
#include "platform/db/tsql/StatementTables.h"
#include <QString>
#include <functional>

namespace pgdb {

// Whether the column of a table is declared NOT NULL: 1 it is, 0 it is not, -1 no such column.
using ColumnNotNull = std::function<int(const tsql::NamedTable& table, QStringView column)>;

// pg (the server's text) with NULLS FIRST / NULLS LAST after each ORDER BY item that lacks it
// and is not a NOT NULL column of the statement's tables (of every one the column may be of).
// A column of a table after a LEFT JOIN (of any table where a RIGHT or FULL JOIN or a UNION
// stands) may hold NULLs whatever its declaration: it gets it too.
QString TsqlNullOrder(const QString& pg, const ColumnNotNull& notNull);

} // namespace pgdb
