#pragma once
// The file layer the embedded engine opens its databases with: SQLite's own file layer, except
// that the frames a commit appends to a database's write-ahead log reach the file in one write
// instead of two writes per page (its header, then the page). The frames are gathered in memory
// only until the commit's last frame, which SQLite marks in the frame's header; that frame's
// write sends them all, and a failure is that write's failure, before SQLite makes the commit
// visible. Every other use of the log (a read, a write elsewhere in it, its size, a sync, a
// truncation, closing it) first sends what is gathered, so the log reads as if written frame
// by frame, and a sync makes durable everything SQLite wrote before it. Databases and their
// other files are SQLite's own files, untouched.
// A log whose sync failed is stopped: the layer refuses every later write, sync and truncation
// of it (reads go on), on every connection of the process, until all of them have closed it.
// The failure may have left a hole in the log on disk while the system still reads the log
// whole, so the log also takes no write, sync or truncation before it has been copied into the
// database and started anew, empty on disk (CopyLogIn), in this process or another: the failure
// is counted in the database's write queue page (WriteQueue.h) for every process.
// While synced bytes are recorded (SyncedBytes.h), the layer also tells the recorder what it
// does to database files: those opened while recording are SQLite's own files behind the layer.
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace sqlitedb {

// The registered name of the file layer, for sqlite3_open_v2.
const char* LogFilesName();

// What the layer did to one log file (by its path, whichever connection wrote it) while it was
// recording: for checking when the writes of a commit reach the disk.
struct LogFileRecord {
    std::string path;
    long writes = 0;             // writes handed to the file
    long syncs = 0;              // syncs of the file
    long syncsLeavingFrames = 0; // syncs made before the file took everything SQLite wrote to it
    bool unsynced = false;       // a write handed to the file since its last sync
    long gathered = 0;           // bytes of frames gathered and not yet written
};

// Whether the log at logPath ("<database file>-wal", as SQLite names it) is stopped: open in
// this process, and a sync of it failed since it was opened from the file.
bool LogStopped(const std::string& logPath);
// Whether the log at logPath must be copied into its database (CopyLogIn) before it is written
// again: a sync of it failed in this process, or LogMustCopy said so, and no copy has succeeded
// since. Such a log takes no write, sync or truncation but the copy's own.
bool LogUncopied(const std::string& logPath);
// The log at logPath must be copied into its database before it is written again: a failure
// counted by another process, or a copy that could not be finished.
void LogMustCopy(const std::string& logPath);
// Copies the log of database schema of db into the database, syncs the database and starts
// the log anew, empty on disk: SQLite's checkpoint that copies every frame, syncs the database
// and cuts the log to nothing, then a sync of the database and of the log (the cut). SQLite's
// code: SQLITE_OK when all of it was done, the log then taking writes again; SQLITE_BUSY when
// other clients held the log (db's busy handler waits for them). Nothing for a stopped log.
// The connection has no transaction open.
int CopyLogIn(sqlite3* db, const char* schema);
// How many connections of this process have the log at logPath open.
int LogOpenings(const std::string& logPath);
// How many syncs of a log have failed in this process.
long FailedLogSyncs();
// For tests: fail is asked just before each sync of a log (by its path, on the syncing thread)
// whether the sync fails as on a disk that cannot write; it then does not reach the disk.
// Empty: none fails so.
void FailLogSyncs(std::function<bool(const std::string& path)> fail);

// Starts recording afresh (on) or stops it; the layer records nothing unless asked.
void RecordLogFiles(bool on);
// What was recorded, one entry per log file written or synced since recording started.
std::vector<LogFileRecord> RecordedLogFiles();
// While recording, observer is called with a log file's path just before each sync of it (on
// the syncing thread): for tests that look at what else holds at that moment. Empty: none.
void OnLogSync(std::function<void(const std::string& path)> observer);

} // namespace sqlitedb
