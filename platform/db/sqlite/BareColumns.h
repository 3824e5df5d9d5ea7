#pragma once
// T-SQL (and the server) refuse a query that lists a column beside an aggregate without grouping
// ("select name, count(*) from t"): which row's name would it be? SQLite answers it with the
// name of some row. The embedded engine refuses it too, with the server's words, before the
// statement runs.
//
// Read: each SELECT of the statement at its outermost level (a union's parts, an INSERT's
// SELECT) without GROUP BY, whose list holds an aggregate (count, sum, avg, min and max of one
// value, total, group_concat; not as a window function) and a column outside every aggregate;
// and each one grouped by columns only (GROUP BY a, t.b) whose list holds a column outside every
// aggregate that is none of them (by its name). A grouping by anything else is not read.
// HAVING without GROUP BY makes a query one group as an aggregate does; its HAVING, and the
// ORDER BY of a query that is no compound one (but for the list's aliases), are read as its list.
// A SELECT inside parentheses is not read: its columns may be the outer query's, which T-SQL
// allows. A * or q.* of the list stands for the columns listed says it lists (by their names;
// not read where that is not known).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace sqlitedb {

// The columns "select <star> from <from>" lists, each "table.column" (StarColumns,
// ColumnShapes.h); none where they are not known.
using ListedColumns = std::function<std::optional<QStringList>(QStringView star, QStringView from)>;

// The first column (as written; an unqualified one with the table's name before it where the
// statement names one table) that sql (SQLite text) lists beside an aggregate without grouping,
// or beside a grouping that is not by it; empty where there is none.
QString BareColumnBesideAggregate(const QString& sql, const ListedColumns& listed = {});

// sql with each query neither grouped nor aggregating in its list that has a HAVING read as one
// group, as T-SQL reads it (the whole query one group: "select 1 from t having 1 = 1" gives one
// row, also where no row is read), where SQLite refuses it: its list's first value made an
// aggregate's, of the same value.
QString WithWholeGroup(const QString& sql);

} // namespace sqlitedb
