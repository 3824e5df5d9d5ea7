#pragma once
// What the file layer (LogFiles.h) does to the database and log files it opens, told to a
// watcher while one is set. The program sets none: the layer then only checks a null pointer.
// A watcher sees each step before it reaches the file and may have a sync fail as on a disk that
// cannot write (the sync then does not reach the disk, and the layer takes it as failed).
#include <string>

namespace sqlitedb {

class FileWatch {
public:
    enum class File { Database, Log };
    virtual ~FileWatch() = default;
    // Bytes about to be written to the file at path, at off.
    virtual void Writing(File file, const std::string& path, const void* buf, int amt, long long off) = 0;
    // The file at path about to be cut to size bytes.
    virtual void Cutting(File file, const std::string& path, long long size) = 0;
    // Just before a sync of the file at path (on the syncing thread): whether it goes to the disk.
    virtual bool Syncing(File file, const std::string& path) = 0;
    // After that sync: whether it succeeded; for a log, left says that SQLite had handed the file
    // bytes that had not reached it before the sync.
    virtual void Synced(File file, const std::string& path, bool ok, bool left) = 0;
    // How many bytes of frames one opening of a log (opening: its file object) holds gathered in
    // memory, after each change; 0 once it is closed.
    virtual void Gathered(const void* opening, const std::string& path, long bytes) = 0;
};

// Sets the watcher (null: none). The caller keeps it alive for as long as it is set.
void WatchFiles(FileWatch* watch);

} // namespace sqlitedb
