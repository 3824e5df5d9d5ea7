#pragma once
// T-SQL groups by the columns of the tables a query reads, never by an alias of its select list:
// "select k as z from t group by z" is an invalid column name z. Both engines read a name GROUP
// BY gives that no table of the query has as the list's alias, and would answer it. A name that
// is a column keeps meaning the column on every engine ("select n as k from t group by k" groups
// by the column k; n is then not grouped).
#include "StatementTables.h"
#include <QStringList>
#include <functional>
#include <optional>

namespace tsql {

// The columns of a table or view the statement names; none where that is not known (no such
// table: a common table expression's name).
using TableColumnNames = std::function<std::optional<QStringList>(const NamedTable& table)>;

// The first name that a GROUP BY of sql (an engine's text) gives alone and unqualified, that
// is the alias of a value of its SELECT's list and a column of none of the tables that SELECT
// reads; empty where there is none, or where that SELECT reads a table whose columns are not
// known (a derived table, a common table expression).
QString GroupedAliasNoColumn(QStringView sql, const TableColumnNames& columnsOf);

} // namespace tsql
