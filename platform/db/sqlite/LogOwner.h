#pragma once
// A database's log holds pages of the one file it was written for. SQLite reads whatever log lies
// beside a file's name into that file, so a copy of another database put under the name (over
// the file, or renamed onto it) after a program left its log there would read that program's
// pages: rows of another set, or pages that do not fit and a file taken for damaged. The engine
// therefore gives every database file it makes an identity of its own, in the header's
// application field (which an account set and the registry use for nothing else: a backup keeps
// its marks there, BackupRows.h, and a restore puts an identity in their place), and keeps beside
// the log a record ("<file>-logid") naming the identity of the file the log belongs to, written
// and synced before the log is written. A log found beside a file of another identity is set
// aside, never read into it. A log without a record (an earlier release's) is read as before.
// The header is read through SQLite's own file layer only (FileHead.h); the log is looked at by
// its length and through that layer, never through a descriptor of its own.
#include <QString>
#include <QtGlobal>

struct sqlite3;

namespace sqlitedb {

// The ending of the record beside a database's log, after the database file's name.
QString LogRecordSuffix();
// What a log set aside for belonging to another file is named after the log's name, before the
// time it was set aside.
QString ForeignLogMark();

// The identity in a database header (its first 100 bytes); 0 for none, or no header.
quint32 FileIdentityOf(const QByteArray& head);
// A new identity: never 0, never one of the backup's marks.
quint32 NewFileIdentity();
// Puts identity into database "main" of db, in a transaction of its own; SQLite's code.
int PutFileIdentity(sqlite3* db, quint32 identity);

// What ClaimLog found.
struct LogClaim {
    QString setAside;        // where a log of another file was put; empty where none was
    bool mayGiveIdentity = false;   // the file has no identity, no log pending and no other user
};

// Before a program's first statement on the database file at file (account set or registry
// name, for the texts): takes the log under the name for this file. A log with frames whose
// record names another identity than the file's header is set aside as "<log><ForeignLogMark()>
// <date>-<time>" with its shared memory removed, the clerk is told where it went and that the set
// opened without it (and the program's log says so); where a live program holds that log (it
// may still be at work on the file it opened), the clerk's refusal of a log in use is raised and
// nothing is changed. The record is then made to name the file's identity (removed where the
// file has none). A file not there or that cannot be read, and a folder where no record can be
// made, are left to the engine's own opening as they are.
LogClaim ClaimLog(const QString& name, const QString& file);

// After ClaimLog said so (mayGiveIdentity), with db the program's first connection to file,
// opened with no statement run before: gives the file a new identity, copies it into the file,
// and records it beside the log. Nothing where another program came in meanwhile, and nothing
// raised: a file left without an identity is read as an earlier release's.
void GiveIdentity(sqlite3* db, const QString& file);

} // namespace sqlitedb
