#pragma once
// T-SQL refuses SUM of a text column (the server too); SQLite adds texts as numbers and answers
// 0. The embedded engine refuses it before the statement runs.
#include <QString>

struct sqlite3;

namespace sqlitedb {

// The declared type ("varchar") of the first text column of db that sql (SQLite text) sums,
// sum(c) or sum(t.c); empty where it sums none.
QString SummedTextColumn(sqlite3* db, const QString& sql);

} // namespace sqlitedb
