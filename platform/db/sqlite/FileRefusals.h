#pragma once
// The system's refusals to write a database's files, in the clerk's words: a database file
// that is read-only, a folder where the files a database needs (its log) cannot be made; a
// database file that is not the program's alone (a second link to it); and the mending of the
// side files a program left read-only; the engine's failures of a statement that it classes by
// their code.
#include "platform/db/EngineMessages.h"
#include <QString>

struct sqlite3;

namespace sqlitedb {

// Why connection db could not write or open a file, where its last error was the system's
// refusal: its folder is read-only (a file the database needs could not be made there) or the
// database's file is (SQLite opened it for reading only); the engine's read-only refusal
// otherwise (a connection that only reads). Empty for any other error.
QString RefusedFileText(sqlite3* db);
// The same with its class (the read-only file or folder, or the read-only database).
EngineFailure RefusedFile(sqlite3* db);

// The refusal of a file written into folder (a backup's, a restored database's) whose disk is
// full: it names the folder, whose disk need not be the account set's.
QString FullFolderText(const QString& folder);

// The refusal to open the database file at file when it has more than one link (the same file
// under another name or in another folder, hard-linked): SQLite keeps a database's log and shared
// memory beside its name, so two programs opening it under two names would each keep their own
// log and write over each other's commits. Empty for a file with one link, or none.
QString LinkedFileText(const QString& file);

// The clerk's text of a failure SQLite reported with extended result code code and its message
// (sqlite3_errmsg), classed by the code: a full disk, memory short, a second row under a key or a
// unique index; a table or view the statement names that the database lacks (SQLite's plain
// error code, whose message it begins with "no such table: " or "no such view: "). The message
// only gives the name the text repeats: a message worded otherwise keeps its class. Empty for a
// failure of any other class.
QString FailureText(int code, const QString& message);
// The same with its class; an empty text and no class for a failure of any other class.
EngineFailure ClassedFailure(int code, const QString& message);

// The last failure of connection db as it is carried to whoever catches it: classed by its code
// (ClassedFailure, RefusedFile) with the engine's words, else the engine's message alone. The
// same for a result code without a connection (its words SQLite's text of the code).
EngineFailure FailureOf(sqlite3* db);
EngineFailure FailureOf(int code);

// A program that opened the database at file while the file was read-only left its side files
// (shared memory, log) as read-only as the file was then; with the file writable now, later
// programs could only read them and would refuse every write. Gives them the file's permissions
// again. Only the permissions change: a program that has them open keeps them as it has them.
void MendSideFiles(const QString& file);

} // namespace sqlitedb
