#pragma once
// T-SQL refuses SUM of a text or a date (the server too): of a text column, a datetime column, or
// a datetime computed of one by + or - (`sum(d - e)`, `sum(d + 1)`: a datetime in T-SQL). SQLite
// adds texts as numbers and answers 0, or a date's year. The embedded engine refuses it before
// the statement runs.
#include <QString>

struct sqlite3;

namespace sqlitedb {

// The declared type ("varchar", "datetime") of the first text or date column of db that sql
// (SQLite text) sums, sum(c) or sum(t.c), or whose + or - it sums (its arithmetic's functions,
// tsql/Arithmetic.h); "datetime" for such a sum of GETDATE, DATEADD or a CAST to a date type;
// empty where it sums none.
QString SummedTextColumn(sqlite3* db, const QString& sql);

} // namespace sqlitedb
