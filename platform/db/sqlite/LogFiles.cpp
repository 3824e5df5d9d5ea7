#include "LogFiles.h"

#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace sqlitedb {

namespace {

constexpr int kLogHeader = 32;          // the log file's own header, at its start
constexpr int kFrameHeader = 24;        // each frame's header, before its page
constexpr size_t kMaxGathered = 1 << 20;   // a bigger commit goes out in pieces of about this size
constexpr size_t kMaxWrite = 120 << 10;    // the most one write hands to SQLite's file layer

sqlite3_vfs* g_real = nullptr;   // SQLite's default file layer, which does the file work

// A log as this process has it open, whichever connections have it: how many of them, and
// whether a sync of it failed since the first of them opened it. After a failed sync the system
// may have dropped the pages it could not write and report the next sync as a success, so the
// log is no longer written, synced or cut at all (SQLite's checkpoints sync the log before they
// copy it, so they stop too) until every connection of the process has closed it and it is
// opened again from the file.
struct LogPath {
    int open = 0;
    std::atomic<bool> failed{false};
};

struct LogPaths {
    std::mutex lock;
    std::map<std::string, LogPath> paths;   // nodes stay where they are: open logs point at them
};

LogPaths& logPaths()
{
    static LogPaths p;
    return p;
}

std::atomic<long> g_failedSyncs{0};

// For the tests: whether a sync of a log fails as on a disk that cannot write.
std::atomic<bool> g_injecting{false};
std::mutex g_injectLock;
std::function<bool(const std::string&)> g_inject;

bool injectedFailure(const std::string& path)
{
    if (!g_injecting.load()) return false;
    const std::lock_guard<std::mutex> hold(g_injectLock);
    return g_inject && g_inject(path);
}

// A log file: our state, then SQLite's own file object for the same file.
struct LogFile {
    sqlite3_file base;   // first, so that SQLite's pointer is ours
    sqlite3_file* real = nullptr;
    std::string path;
    LogPath* shared = nullptr;       // the log as the process has it open
    sqlite3_int64 handed = 0;        // bytes SQLite asked this file to write
    sqlite3_int64 written = 0;       // of those, bytes the real file took
    std::string gathered;            // frames not yet written
    sqlite3_int64 gatheredAt = 0;    // where they go in the file
    sqlite3_int64 lastEnd = -1;      // where this file's last write ended
    bool pageNext = false;           // the last write gathered was a frame header
    bool commitFrame = false;        // and it marked the end of a commit
};

LogFile* logOf(sqlite3_file* f) { return reinterpret_cast<LogFile*>(f); }

size_t realOffset() { return (sizeof(LogFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

// ----- recording, for the tests of when a commit reaches the disk

std::atomic<bool> g_recording{false};

struct Recorder {
    std::mutex lock;
    std::function<void(const std::string&)> onSync;
    std::map<std::string, LogFileRecord> files;
    // Per open log, as its last event left it: its path and the bytes it has gathered.
    std::map<const LogFile*, std::pair<std::string, long>> gathered;
};

Recorder& recorder()
{
    static Recorder r;
    return r;
}

// Records an event of log f: change applied to the file's record, and the bytes f has gathered.
template <typename Change>
void record(const LogFile* f, Change change)
{
    if (!g_recording.load(std::memory_order_relaxed)) return;
    Recorder& r = recorder();
    const std::lock_guard<std::mutex> hold(r.lock);
    LogFileRecord& e = r.files[f->path];
    e.path = f->path;
    change(e);
    r.gathered[f] = {f->path, long(f->gathered.size())};
}

// ----- the file work

bool stopped(const LogFile* f) { return f->shared->failed.load(); }

int writeToFile(LogFile* f, const void* buf, int amt, sqlite3_int64 off)
{
    if (stopped(f)) return SQLITE_IOERR_WRITE;
    record(f, [](LogFileRecord& e) {
        ++e.writes;
        e.unsynced = true;
    });
    const int rc = f->real->pMethods->xWrite(f->real, buf, amt, off);
    if (rc == SQLITE_OK) f->written += amt;
    return rc;
}

int send(LogFile* f)
{
    if (f->gathered.empty()) return SQLITE_OK;
    // SQLite's file layer takes writes of less than 128 KiB at a time.
    int rc = SQLITE_OK;
    for (size_t at = 0; at < f->gathered.size() && rc == SQLITE_OK; at += kMaxWrite) {
        const size_t n = std::min(kMaxWrite, f->gathered.size() - at);
        rc = writeToFile(f, f->gathered.data() + at, int(n), f->gatheredAt + sqlite3_int64(at));
    }
    f->gathered.clear();
    f->pageNext = false;
    f->commitFrame = false;
    record(f, [](LogFileRecord&) {});
    return rc;
}

int logClose(sqlite3_file* file)
{
    LogFile* f = logOf(file);
    const int sent = send(f);
    const int rc = f->real->pMethods->xClose(f->real);
    {
        const std::lock_guard<std::mutex> hold(logPaths().lock);
        --f->shared->open;
    }
    if (g_recording.load(std::memory_order_relaxed)) {
        Recorder& r = recorder();
        const std::lock_guard<std::mutex> hold(r.lock);
        r.gathered.erase(f);
    }
    f->~LogFile();
    return sent != SQLITE_OK ? sent : rc;
}

// A sync makes durable what SQLite wrote before it, the frames gathered included: they go to
// the file first. A failed sync stops the log (LogPath).
int logSync(sqlite3_file* file, int flags)
{
    LogFile* f = logOf(file);
    if (stopped(f)) return SQLITE_IOERR_FSYNC;
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    if (g_recording.load(std::memory_order_relaxed)) {
        std::function<void(const std::string&)> observer;
        {
            const std::lock_guard<std::mutex> hold(recorder().lock);
            observer = recorder().onSync;
        }
        if (observer) observer(f->path);
    }
    // Whatever SQLite handed this file before the sync must have reached the file by now.
    const bool left = f->written != f->handed;
    const int rc = injectedFailure(f->path) ? SQLITE_IOERR_FSYNC : f->real->pMethods->xSync(f->real, flags);
    if (rc != SQLITE_OK) {
        f->shared->failed.store(true);
        ++g_failedSyncs;
    }
    record(f, [rc, left](LogFileRecord& e) {
        ++e.syncs;
        if (left) ++e.syncsLeavingFrames;
        if (rc == SQLITE_OK) e.unsynced = false;
    });
    return rc;
}

// A method of the log that SQLite's own file does as it is, after sending what is gathered
// where the method looks at or acts on the file's content.
template <bool SendFirst, auto Method, typename R, typename... A>
R byReal(sqlite3_file* file, A... a)
{
    LogFile* f = logOf(file);
    if constexpr (SendFirst)
        if (const int rc = send(f); rc != SQLITE_OK) return rc;
    return (f->real->pMethods->*Method)(f->real, a...);
}

int logWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off)
{
    LogFile* f = logOf(file);
    if (stopped(f)) return SQLITE_IOERR_WRITE;
    f->handed += amt;
    const sqlite3_int64 end = f->gatheredAt + sqlite3_int64(f->gathered.size());
    // Gathered are the log's header, a frame header that follows this file's last write (a frame
    // appended; SQLite also rewrites the headers of frames already written, which go out at
    // once), and the page right after a gathered frame header. Any other write goes to the file
    // at once, after what is gathered, so that the writes keep their order.
    const bool logHeader = off == 0 && amt == kLogHeader;
    const bool frameHeader = amt == kFrameHeader && off == f->lastEnd;
    const bool page = !f->gathered.empty() && f->pageNext && off == end;
    if (!f->gathered.empty() && off != end)
        if (const int rc = send(f); rc != SQLITE_OK) return rc;
    f->lastEnd = off + amt;
    if (!logHeader && !frameHeader && !page) return writeToFile(f, buf, amt, off);
    if (f->gathered.empty()) f->gatheredAt = off;
    f->gathered.append(static_cast<const char*>(buf), size_t(amt));
    record(f, [](LogFileRecord&) {});
    if (frameHeader) {
        // Bytes 4 to 7 of a frame header: the database's size in pages after a commit, on the
        // commit's last frame; 0 on every other frame.
        const auto* h = static_cast<const unsigned char*>(buf);
        f->pageNext = true;
        f->commitFrame = (h[4] | h[5] | h[6] | h[7]) != 0;
        return SQLITE_OK;
    }
    const bool commitEnds = page && f->commitFrame;
    f->pageNext = false;
    f->commitFrame = false;
    if (commitEnds || f->gathered.size() >= kMaxGathered) return send(f);
    return SQLITE_OK;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    LogFile* f = logOf(file);
    if (stopped(f)) return SQLITE_IOERR_TRUNCATE;
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    f->lastEnd = -1;
    return f->real->pMethods->xTruncate(f->real, size);
}

// A log has no shared memory or mapping of its own; these are never called on one.
int logShmMap(sqlite3_file*, int, int, int, void volatile**) { return SQLITE_IOERR_SHMMAP; }
int logShmLock(sqlite3_file*, int, int, int) { return SQLITE_IOERR_SHMLOCK; }
void logShmBarrier(sqlite3_file*) {}
int logShmUnmap(sqlite3_file*, int) { return SQLITE_OK; }
int logFetch(sqlite3_file*, sqlite3_int64, int, void** p)
{
    *p = nullptr;   // no mapping: SQLite reads instead
    return SQLITE_OK;
}
int logUnfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

const sqlite3_io_methods kLogMethods = {
    3,
    logClose,
    byReal<true, &sqlite3_io_methods::xRead>,
    logWrite,
    logTruncate,
    logSync,
    byReal<true, &sqlite3_io_methods::xFileSize>,
    byReal<false, &sqlite3_io_methods::xLock>,
    byReal<false, &sqlite3_io_methods::xUnlock>,
    byReal<false, &sqlite3_io_methods::xCheckReservedLock>,
    byReal<true, &sqlite3_io_methods::xFileControl>,
    byReal<false, &sqlite3_io_methods::xSectorSize>,
    byReal<false, &sqlite3_io_methods::xDeviceCharacteristics>,
    logShmMap,
    logShmLock,
    logShmBarrier,
    logShmUnmap,
    logFetch,
    logUnfetch,
};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    // Every file but a log is SQLite's own file object, in the space SQLite gave for ours.
    if (!(flags & SQLITE_OPEN_WAL)) return g_real->xOpen(g_real, name, file, flags, outFlags);
    auto* f = new (file) LogFile;
    f->path = name ? name : "";
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    f->real->pMethods = nullptr;
    {
        const std::lock_guard<std::mutex> hold(logPaths().lock);
        f->shared = &logPaths().paths[f->path];
        if (f->shared->open++ == 0) f->shared->failed.store(false);   // opened again from the file
    }
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        {
            const std::lock_guard<std::mutex> hold(logPaths().lock);
            --f->shared->open;
        }
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~LogFile();
        file->pMethods = nullptr;
        return rc;
    }
    f->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

// A method of the layer that SQLite's own layer does as it is.
template <auto Method, typename R, typename... A>
R byRealVfs(sqlite3_vfs*, A... a)
{
    return (g_real->*Method)(g_real, a...);
}

sqlite3_vfs* registered()
{
    static sqlite3_vfs vfs = [] {
        g_real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs v{};
        v.iVersion = 2;
        v.szOsFile = int(std::max(size_t(g_real->szOsFile), realOffset() + size_t(g_real->szOsFile)));
        v.mxPathname = g_real->mxPathname;
        v.zName = "dpx-log";
        v.xOpen = vfsOpen;
        v.xDelete = byRealVfs<&sqlite3_vfs::xDelete>;
        v.xAccess = byRealVfs<&sqlite3_vfs::xAccess>;
        v.xFullPathname = byRealVfs<&sqlite3_vfs::xFullPathname>;
        v.xDlOpen = byRealVfs<&sqlite3_vfs::xDlOpen>;
        v.xDlError = byRealVfs<&sqlite3_vfs::xDlError>;
        v.xDlSym = byRealVfs<&sqlite3_vfs::xDlSym>;
        v.xDlClose = byRealVfs<&sqlite3_vfs::xDlClose>;
        v.xRandomness = byRealVfs<&sqlite3_vfs::xRandomness>;
        v.xSleep = byRealVfs<&sqlite3_vfs::xSleep>;
        v.xCurrentTime = byRealVfs<&sqlite3_vfs::xCurrentTime>;
        v.xGetLastError = byRealVfs<&sqlite3_vfs::xGetLastError>;
        v.xCurrentTimeInt64 = byRealVfs<&sqlite3_vfs::xCurrentTimeInt64>;
        return v;
    }();
    static const int rc = sqlite3_vfs_register(&vfs, 0);
    return rc == SQLITE_OK ? &vfs : nullptr;
}

} // namespace

const char* LogFilesName()
{
    const sqlite3_vfs* v = registered();
    return v ? v->zName : nullptr;   // nullptr: SQLite's default layer
}

bool LogStopped(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    return it != logPaths().paths.end() && it->second.open > 0 && it->second.failed.load();
}

long FailedLogSyncs() { return g_failedSyncs.load(); }

void FailLogSyncs(std::function<bool(const std::string& path)> fail)
{
    const std::lock_guard<std::mutex> hold(g_injectLock);
    g_inject = std::move(fail);
    g_injecting.store(bool(g_inject));
}

void RecordLogFiles(bool on)
{
    Recorder& r = recorder();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.files.clear();
    r.gathered.clear();
    g_recording.store(on);
}

void OnLogSync(std::function<void(const std::string& path)> observer)
{
    Recorder& r = recorder();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.onSync = std::move(observer);
}

std::vector<LogFileRecord> RecordedLogFiles()
{
    Recorder& r = recorder();
    const std::lock_guard<std::mutex> hold(r.lock);
    std::map<std::string, LogFileRecord> files = r.files;
    for (const auto& [log, gathered] : r.gathered)
        files[gathered.first].gathered += gathered.second;
    std::vector<LogFileRecord> out;
    for (const auto& [path, e] : files)
        out.push_back(e);
    return out;
}

} // namespace sqlitedb
