#pragma once
// The file layer the embedded engine opens its databases with: SQLite's own file layer, except
// that the frames a commit appends to a database's write-ahead log reach the file in one write
// instead of two writes per page (its header, then the page). The frames are gathered in memory
// only until the commit's last frame, which SQLite marks in the frame's header; that frame's
// write sends them all, and a failure is that write's failure, before SQLite makes the commit
// visible. Every other use of the log (a read, a write elsewhere in it, its size, a sync, a
// truncation, closing it) first sends what is gathered, so the log reads as if written frame
// by frame, and a sync makes durable everything SQLite wrote before it. A database file is
// SQLite's own file, whose syncs the layer looks at and whose identity on disk (device and
// inode) it notes when opening it; the other files are SQLite's own, untouched.
// A log whose sync failed is stopped: the layer refuses every later write, sync and truncation
// of it (reads go on), on every connection of the process, until all of them have closed it.
// The failure may have left a hole in the log on disk while the system still reads the log
// whole, so the log also takes no write, sync or truncation before it has been copied into the
// database and started anew, empty on disk (CopyLogIn), in this process or another: the failure
// is counted in the database's write queue page (WriteQueue.h) for every process.
// A failed sync of a database file is the same alarm: the pages a copy of the log wrote into it
// may be lost while the log counts them as copied, so the log takes no write, sync or truncation
// before a copy (CopyLogIn) has written every frame of it into the database again.
// A watcher may be told what the layer does to the files (FileWatch.h).
#include <QString>
#include <QStringList>
#include <string>

struct sqlite3;

namespace sqlitedb {

// The registered name of the file layer, for sqlite3_open_v2.
const char* LogFilesName();

// Whether the log at logPath ("<database file>-wal", as SQLite names it) is stopped: open in
// this process, and a sync of it failed since it was opened from the file.
bool LogStopped(const std::string& logPath);
// Whether the log at logPath must be copied into its database (CopyLogIn) before it is written
// again: a sync of it failed in this process, or LogMustCopy said so, and no copy has succeeded
// since. Such a log takes no write, sync or truncation but the copy's own.
bool LogUncopied(const std::string& logPath);
// Why a log must be copied in before it is written again: a failed sync (of the log or of its
// database file, in this process or counted by another); the marks that would count such a
// failure lost (the queue's page removed or overwritten), so that none can be ruled out; or a
// log left by clients that ended, whose copy could not be finished.
enum class LogCopyReason { Failure, MarksLost, LeftOver };
// The log at logPath must be copied into its database before it is written again, for reason.
// A failure seen in this process stays the reason until the log is copied in.
void LogMustCopy(const std::string& logPath, LogCopyReason reason);
// Why the log at logPath must be copied in (meaningful where LogUncopied).
LogCopyReason LogUncopiedReason(const std::string& logPath);
// Copies the log of database schema of db into the database, syncs the database and starts
// the log anew, empty on disk: SQLite's checkpoint that copies every frame, syncs the database
// and cuts the log to nothing, where before the cut every frame of the log (those the log counts
// as copied already too) is written into the database once more and the database synced, then
// a sync of the database and of the log (the cut). SQLite's
// code: SQLITE_OK when all of it was done, the log then taking writes again; SQLITE_BUSY when
// other clients held the log (db's busy handler waits for them). Nothing for a stopped log.
// The connection has no transaction open.
int CopyLogIn(sqlite3* db, const char* schema);
// How many connections of this process have the log at logPath open.
int LogOpenings(const std::string& logPath);
// How many syncs of a log have failed in this process.
long FailedLogSyncs();
// Whether the log at logPath is to be copied (LogUncopied) because a sync of its database file
// failed in this process.
bool DatabaseSyncFailed(const std::string& logPath);
// LogStopped, LogUncopied and DatabaseSyncFailed of the log at logPath, read at one look.
struct LogState {
    bool stopped = false;
    bool uncopied = false;
    bool databaseFailed = false;
};
LogState LogStateOf(const std::string& logPath);
// Whether the path of database schema of db no longer names the file the connection has open:
// the file was removed, or another file was put in its place (renamed over it), since it was
// opened. Writes to it would go into a file nobody opens again. The file is looked at only where
// the system does not tell that nothing was done to the names on its path since the last look
// (NameWatch.h). Such a file takes no write from the layer, nor the exclusive lock with which
// SQLite would copy the log into it at closing and remove the log by its name.
bool FileReplaced(sqlite3* db, const char* schema);
// Sets aside the log of database schema of db, whose file is no longer under its name (FileReplaced):
// where the file under the log's name is still the log the connection has open and holds frames,
// it is renamed to "<log>.moved-<date>-<time>" (SetAsideLogs), which SQLite never opens, and the
// log's shared memory is removed by its name. The frames are then neither lost nor read into
// whatever file is put under the database's name later (as SQLite would read a log beside it).
// The new path; empty where nothing was set aside.
QString SetAsideLog(sqlite3* db, const char* schema);
// The logs set aside beside the database file dbFile, oldest first.
QStringList SetAsideLogs(const QString& dbFile);

} // namespace sqlitedb
