#pragma once
// The translation cannot tell a text column from a datetime one: a date-shaped literal it finds
// compared with a column ('2024-03-06', and the 8-digit '20240306', which is also the shape of a
// 4-level tree code as '00010203') goes to the engine as dpx_date(column, literal), which reads
// it as a date row by row where the column holds dates. Against a column declared as text the
// literal is text, as T-SQL compares it, and the engine is given it as such: an index of the
// column then serves the comparison (through dpx_date, which names the column, none can).
#include <QString>

struct sqlite3;

namespace sqlitedb {

// sql (SQLite text) with each dpx_date(column, literal or "?") whose column is, in every table
// of the statement that has a column of that name, a text column, as the literal alone; sql as
// it is where there is none. changed: whether any was.
QString KeepTextLiterals(sqlite3* db, const QString& sql, bool* changed = nullptr);

} // namespace sqlitedb
