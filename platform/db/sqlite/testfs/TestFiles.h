#pragma once
// The test file watch (test programs only, never the shipped program): what the embedded
// engine's file layer (LogFiles.h, FileWatch.h) does to database and log files, recorded for
// tests of when a commit reaches the disk, and syncs that fail as on a disk that cannot write.
// Every name is in namespace sqlitedb::testfs; the tests call them by their sqlitedb names too.
#include "SyncedBytes.h"
#include <functional>
#include <string>
#include <vector>

namespace sqlitedb::testfs {

// Sets the test file watch on the file layer (once; each function below does it first).
void WatchFilesForTests();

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

// fail is asked just before each sync of a log (by its path, on the syncing thread) whether the
// sync fails as on a disk that cannot write; it then does not reach the disk. Empty: none fails so.
void FailLogSyncs(std::function<bool(const std::string& path)> fail);
// The same for the syncs of database files.
void FailDatabaseSyncs(std::function<bool(const std::string& path)> fail);

// Starts recording afresh (on) or stops it; nothing is recorded unless asked.
void RecordLogFiles(bool on);
// What was recorded, one entry per log file written or synced since recording started.
std::vector<LogFileRecord> RecordedLogFiles();
// While recording, observer is called with a log file's path just before each sync of it (on
// the syncing thread): for tests that look at what else holds at that moment. Empty: none.
void OnLogSync(std::function<void(const std::string& path)> observer);

} // namespace sqlitedb::testfs

namespace sqlitedb {
using testfs::FailDatabaseSyncs;
using testfs::FailLogSyncs;
using testfs::LogFileRecord;
using testfs::OnLogSync;
using testfs::RecordedLogFiles;
using testfs::RecordLogFiles;
} // namespace sqlitedb
