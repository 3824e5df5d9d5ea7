#pragma once
// What T-SQL refuses by the types and columns of a statement's tables before the statement runs,
// which SQLite would answer: the embedded engine reads them from its schema as it prepares the
// statement (its SQLite text, as the translation wrote it).
#include <QString>
#include <QStringList>
#include <optional>

struct sqlite3;

namespace sqlitedb {

// Raises EOleException with T-SQL's refusal of sql (SQLite text) where it groups by an alias
// that is no column (tsql/GroupedAliases.h), reads a column beside a table's primary key it
// groups by but not by the column (tsql/KeyGroupings.h), lists a column beside an aggregate or
// a grouping that is not by it (BareColumns.h), or computes % of a float column (below).
void RefuseByColumns(sqlite3* db, const QString& sql);

// The T-SQL type ("float", "real") of the first column of that type that an operand of a %
// reads, by the columns the translation names beside it (dpx_mod(a, b, hint), tsql/FloatModulo.h);
// empty where there is none.
QString FloatModuloColumn(sqlite3* db, const QString& sql);

// The columns that "select <star> from <from>" lists ("t.c": each with the table it comes from,
// where it comes from one), star "*" or "q.*"; none where the engine cannot read them (a name of
// a common table expression the clause alone does not define).
std::optional<QStringList> StarColumns(sqlite3* db, QStringView star, QStringView from);

} // namespace sqlitedb
