#include "LogFiles.h"

#include <sqlite3.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace sqlitedb {

namespace {

constexpr int kLogHeader = 32;          // the log file's own header, at its start
constexpr int kFrameHeader = 24;        // each frame's header, before its page
constexpr size_t kMaxGathered = 1 << 20;   // a bigger commit goes out in pieces of about this size
constexpr size_t kMaxWrite = 120 << 10;    // the most one write hands to SQLite's file layer

sqlite3_vfs* g_real = nullptr;   // SQLite's default file layer, which does the file work

// A log file: our state, then SQLite's own file object for the same file.
struct LogFile {
    sqlite3_file base;   // first, so that SQLite's pointer is ours
    sqlite3_file* real = nullptr;
    std::string gathered;            // frames not yet written
    sqlite3_int64 gatheredAt = 0;    // where they go in the file
    sqlite3_int64 lastEnd = -1;      // where this file's last write ended
    bool pageNext = false;           // the last write gathered was a frame header
    bool commitFrame = false;        // and it marked the end of a commit
};

LogFile* logOf(sqlite3_file* f) { return reinterpret_cast<LogFile*>(f); }

size_t realOffset() { return (sizeof(LogFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

int send(LogFile* f)
{
    if (f->gathered.empty()) return SQLITE_OK;
    // SQLite's file layer takes writes of less than 128 KiB at a time.
    int rc = SQLITE_OK;
    for (size_t at = 0; at < f->gathered.size() && rc == SQLITE_OK; at += kMaxWrite) {
        const size_t n = std::min(kMaxWrite, f->gathered.size() - at);
        rc = f->real->pMethods->xWrite(f->real, f->gathered.data() + at, int(n), f->gatheredAt + sqlite3_int64(at));
    }
    f->gathered.clear();
    f->pageNext = false;
    f->commitFrame = false;
    return rc;
}

int logClose(sqlite3_file* file)
{
    LogFile* f = logOf(file);
    const int sent = send(f);
    const int rc = f->real->pMethods->xClose(f->real);
    f->~LogFile();
    return sent != SQLITE_OK ? sent : rc;
}

int logRead(sqlite3_file* file, void* buf, int amt, sqlite3_int64 off)
{
    LogFile* f = logOf(file);
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xRead(f->real, buf, amt, off);
}

int logWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off)
{
    LogFile* f = logOf(file);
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
    if (!logHeader && !frameHeader && !page) return f->real->pMethods->xWrite(f->real, buf, amt, off);
    if (f->gathered.empty()) f->gatheredAt = off;
    f->gathered.append(static_cast<const char*>(buf), size_t(amt));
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
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    f->lastEnd = -1;
    return f->real->pMethods->xTruncate(f->real, size);
}

int logSync(sqlite3_file* file, int flags)
{
    LogFile* f = logOf(file);
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int logFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    LogFile* f = logOf(file);
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int logLock(sqlite3_file* file, int level) { return logOf(file)->real->pMethods->xLock(logOf(file)->real, level); }
int logUnlock(sqlite3_file* file, int level) { return logOf(file)->real->pMethods->xUnlock(logOf(file)->real, level); }
int logCheckReservedLock(sqlite3_file* file, int* out)
{
    return logOf(file)->real->pMethods->xCheckReservedLock(logOf(file)->real, out);
}

int logFileControl(sqlite3_file* file, int op, void* arg)
{
    LogFile* f = logOf(file);
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int logSectorSize(sqlite3_file* file) { return logOf(file)->real->pMethods->xSectorSize(logOf(file)->real); }
int logDeviceCharacteristics(sqlite3_file* file)
{
    return logOf(file)->real->pMethods->xDeviceCharacteristics(logOf(file)->real);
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
    logRead,
    logWrite,
    logTruncate,
    logSync,
    logFileSize,
    logLock,
    logUnlock,
    logCheckReservedLock,
    logFileControl,
    logSectorSize,
    logDeviceCharacteristics,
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
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    f->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~LogFile();
        file->pMethods = nullptr;
        return rc;
    }
    f->base.pMethods = &kLogMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_real->xDelete(g_real, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void vfsDlError(sqlite3_vfs*, int n, char* msg) { g_real->xDlError(g_real, n, msg); }
void (*vfsDlSym(sqlite3_vfs*, void* lib, const char* sym))(void) { return g_real->xDlSym(g_real, lib, sym); }
void vfsDlClose(sqlite3_vfs*, void* lib) { g_real->xDlClose(g_real, lib); }
int vfsRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int vfsSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int vfsCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int vfsGetLastError(sqlite3_vfs*, int n, char* msg) { return g_real->xGetLastError(g_real, n, msg); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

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
        v.xDelete = vfsDelete;
        v.xAccess = vfsAccess;
        v.xFullPathname = vfsFullPathname;
        v.xDlOpen = vfsDlOpen;
        v.xDlError = vfsDlError;
        v.xDlSym = vfsDlSym;
        v.xDlClose = vfsDlClose;
        v.xRandomness = vfsRandomness;
        v.xSleep = vfsSleep;
        v.xCurrentTime = vfsCurrentTime;
        v.xGetLastError = vfsGetLastError;
        v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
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

} // namespace sqlitedb
