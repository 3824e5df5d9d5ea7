#pragma once
// The log and shared memory under an account set's file name belong to the programs that opened
// the file by that name, for as long as they have it open, even after the file itself was moved
// away or another file was put in its place: their saved changes may be in that log still. Such
// a name is neither dropped nor made anew (a new set, a restore as a new set) while they run:
// removing the log would lose their changes, and a new file under the name would read them.
#include <QString>

namespace sqlitedb {

// Whether a program still uses the log beside the database file name file: a client of any
// program holds a place in the file's write queue (WriteQueue.h), or a connection of this
// program has the log open.
bool LogInUse(const QString& file);

// Raises the clerk's refusal to drop, create or restore account set name whose file name file
// has a log in use (LogInUse) while no file is under the name, or a file other than the one its
// users opened. Nothing where the log is not in use.
void RefuseLogInUse(const QString& name, const QString& file);

} // namespace sqlitedb
