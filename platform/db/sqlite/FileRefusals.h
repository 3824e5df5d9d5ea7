#pragma once
// The system's refusals to write a database's files, in the clerk's words: a database file
// that is read-only, a folder where the files a database needs (its log) cannot be made.
#include <QString>

struct sqlite3;

namespace sqlitedb {

// Why connection db could not write or open a file, where its last error was the system's
// refusal: its folder is read-only (a file the database needs could not be made there) or the
// database's file is (SQLite opened it for reading only); the engine's read-only refusal
// otherwise (a connection that only reads). Empty for any other error.
QString RefusedFileText(sqlite3* db);

} // namespace sqlitedb
