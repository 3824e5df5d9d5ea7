#include "LogFiles.h"
#include "FileHead.h"
#include "NameWatch.h"
#include "FileWatch.h"
#include "WriteQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <stdio.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <cerrno>
#include <sys/stat.h>

namespace sqlitedb {

namespace {

constexpr int kLogHeader = 32;          // the log file's own header, at its start
constexpr int kFrameHeader = 24;        // each frame's header, before its page
constexpr size_t kMaxGathered = 1 << 20;   // a bigger commit goes out in pieces of about this size
constexpr size_t kMaxWrite = 120 << 10;    // the most one write hands to SQLite's file layer
// What follows a log's name when it is set aside (SetAsideLog), before the time it was.
constexpr char kSetAsideMark[] = ".moved-";

sqlite3_vfs* g_real = nullptr;   // SQLite's default file layer, which does the file work

// A log as this process has it open, whichever connections have it: how many of them, and
// whether a sync of it failed since the first of them opened it. After a failed sync the system
// may have dropped the pages it could not write and report the next sync as a success, so the
// log is no longer written, synced or cut at all (SQLite's checkpoints sync the log before they
// copy it, so they stop too) until every connection of the process has closed it and it is
// opened again from the file. The hole the failure may have left stays until the log has been
// copied into the database (CopyLogIn): until then it is not written, synced or cut either, but
// by the copy. A failed sync of the database file leaves the log to be copied the same way.
struct LogPath {
    int open = 0;
    std::atomic<bool> failed{false};
    std::atomic<bool> uncopied{false};
    std::atomic<bool> databaseFailed{false};   // uncopied for a failed sync of the database file
    std::atomic<LogCopyReason> reason{LogCopyReason::Failure};   // why uncopied (LogMustCopy)
    std::atomic<bool> copying{false};   // CopyLogIn at work
    std::atomic<sqlite3_file*> copyInto{nullptr};   // the database file CopyLogIn copies into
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

std::atomic<FileWatch*> g_watch{nullptr};

FileWatch* watch() { return g_watch.load(std::memory_order_acquire); }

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
    bool known = false;              // dev and ino read when the file was opened
    dev_t dev = 0;
    ino_t ino = 0;
};

LogFile* logOf(sqlite3_file* f) { return reinterpret_cast<LogFile*>(f); }

size_t realOffset() { return (sizeof(LogFile) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1); }

// Tells the watcher, if any, how many bytes f holds gathered.
void gathered(const LogFile* f)
{
    if (FileWatch* w = watch()) w->Gathered(f, f->path, long(f->gathered.size()));
}

// ----- the file work

bool stopped(const LogFile* f)
{
    return f->shared->failed.load() || (f->shared->uncopied.load() && !f->shared->copying.load());
}

int writeToFile(LogFile* f, const void* buf, int amt, sqlite3_int64 off)
{
    if (stopped(f)) return SQLITE_IOERR_WRITE;
    if (FileWatch* w = watch()) w->Writing(FileWatch::File::Log, f->path, buf, amt, off);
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
    gathered(f);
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
    if (FileWatch* w = watch()) w->Gathered(f, f->path, 0);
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
    // Whatever SQLite handed this file before the sync must have reached the file by now.
    const bool left = f->written != f->handed;
    FileWatch* const w = watch();
    const bool reaches = !w || w->Syncing(FileWatch::File::Log, f->path);
    const int rc = reaches ? f->real->pMethods->xSync(f->real, flags) : SQLITE_IOERR_FSYNC;
    if (w) w->Synced(FileWatch::File::Log, f->path, rc == SQLITE_OK, left);
    if (rc != SQLITE_OK) {
        f->shared->failed.store(true);
        f->shared->reason.store(LogCopyReason::Failure);
        f->shared->uncopied.store(true);
        ++g_failedSyncs;
        // Every client of the database, in any process, learns of it before its next write.
        const std::string db = f->path.substr(0, f->path.size() - std::min<size_t>(f->path.size(), 4));
        WriteQueue::CountLogFailure(QString::fromStdString(db));
    }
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
    gathered(f);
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

quint32 le32(const unsigned char* p) { return (quint32(p[3]) << 24) | (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0]; }

// The log's running checksum over n bytes (a multiple of 8) at p, as SQLite computes it: pairs
// of 32-bit words, in the byte order the log's header names.
void checksum(bool bigEndian, const unsigned char* p, size_t n, quint32& s0, quint32& s1)
{
    for (size_t i = 0; i + 8 <= n; i += 8) {
        s0 += (bigEndian ? BigEndian32(p + i) : le32(p + i)) + s1;
        s1 += (bigEndian ? BigEndian32(p + i + 4) : le32(p + i + 4)) + s0;
    }
}

// Writes the page of every frame of log f up to its last commit into database file db, in the
// order of the log, cuts the database to the size that commit gives and syncs it. The frames
// are read as SQLite's recovery reads them: after a header whose checksum holds, those that carry
// the header's salt and a checksum that follows on from the frame before. Nothing for a log
// without a commit so read.
int copyFramesAgain(LogFile* f, sqlite3_file* db)
{
    sqlite3_file* const real = f->real;
    sqlite3_int64 size = 0;
    int rc = real->pMethods->xFileSize(real, &size);
    if (rc != SQLITE_OK || size < kLogHeader) return rc;
    unsigned char header[kLogHeader];
    if ((rc = real->pMethods->xRead(real, header, kLogHeader, 0)) != SQLITE_OK) return rc;
    const quint32 magic = BigEndian32(header);
    const quint32 pageSize = BigEndian32(header + 8);
    if ((magic & ~1u) != 0x377f0682u || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return SQLITE_OK;
    const bool bigEndian = (magic & 1) != 0;
    quint32 s0 = 0, s1 = 0;
    checksum(bigEndian, header, 24, s0, s1);
    if (s0 != BigEndian32(header + 24) || s1 != BigEndian32(header + 28)) return SQLITE_OK;
    const sqlite3_int64 frameSize = kFrameHeader + sqlite3_int64(pageSize);
    std::string buf(size_t(frameSize), '\0');
    auto* const frame = reinterpret_cast<unsigned char*>(buf.data());
    // Where the frames of the last commit end, and the database's size in pages after it.
    sqlite3_int64 committedEnd = kLogHeader;
    quint32 pages = 0;
    for (sqlite3_int64 at = kLogHeader; at + frameSize <= size; at += frameSize) {
        if ((rc = real->pMethods->xRead(real, frame, int(frameSize), at)) != SQLITE_OK) return rc;
        if (BigEndian32(frame) == 0 || std::memcmp(frame + 8, header + 16, 8) != 0) break;
        checksum(bigEndian, frame, 8, s0, s1);
        checksum(bigEndian, frame + kFrameHeader, pageSize, s0, s1);
        if (s0 != BigEndian32(frame + 16) || s1 != BigEndian32(frame + 20)) break;
        if (const quint32 n = BigEndian32(frame + 4)) {
            committedEnd = at + frameSize;
            pages = n;
        }
    }
    for (sqlite3_int64 at = kLogHeader; rc == SQLITE_OK && at < committedEnd; at += frameSize) {
        rc = real->pMethods->xRead(real, frame, int(frameSize), at);
        const quint32 page = BigEndian32(frame);
        if (rc == SQLITE_OK && page <= pages)
            rc = db->pMethods->xWrite(db, frame + kFrameHeader, int(pageSize), sqlite3_int64(page - 1) * pageSize);
    }
    if (rc == SQLITE_OK && pages > 0) rc = db->pMethods->xTruncate(db, sqlite3_int64(pages) * pageSize);
    if (rc == SQLITE_OK && pages > 0) rc = db->pMethods->xSync(db, SQLITE_SYNC_FULL);
    return rc;
}

int logTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    LogFile* f = logOf(file);
    if (stopped(f)) return SQLITE_IOERR_TRUNCATE;
    if (const int rc = send(f); rc != SQLITE_OK) return rc;
    // A copy of the log into the database (CopyLogIn) cuts it to nothing once SQLite has copied
    // the frames it counts as not yet copied. Those it counts as copied go in again first: a
    // failed sync of the database may have lost their pages, and the log is their last copy.
    if (size == 0 && f->shared->copying.load())
        if (sqlite3_file* db = f->shared->copyInto.load())
            if (const int rc = copyFramesAgain(f, db); rc != SQLITE_OK) return rc;
    f->lastEnd = -1;
    if (FileWatch* w = watch()) w->Cutting(FileWatch::File::Log, f->path, size);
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

// ----- database files: SQLite's own file; a failed sync of it leaves its log to be copied in
// (LogPath), and the file's identity on disk when it was opened is kept.

struct DbFile {
    sqlite3_file base;   // first, so that SQLite's pointer is ours
    sqlite3_file* real = nullptr;
    std::string path;
    bool known = false;   // dev and ino read when the file was opened
    dev_t dev = 0;
    ino_t ino = 0;
    NameWatch name;       // tells when the path may name another file (FileReplaced)
};

DbFile* dbOf(sqlite3_file* f) { return reinterpret_cast<DbFile*>(f); }

template <auto Method, typename R, typename... A>
R dbByReal(sqlite3_file* file, A... a)
{
    sqlite3_file* real = dbOf(file)->real;
    return (real->pMethods->*Method)(real, a...);
}

int dbClose(sqlite3_file* file)
{
    DbFile* f = dbOf(file);
    const int rc = f->real->pMethods->xClose(f->real);
    f->~DbFile();
    return rc;
}

// Whether the path of f no longer names the file f has open: removed, or another file put in its
// place (renamed over it), or the file moved elsewhere, since it was opened. The file is looked at
// only where the system does not tell that nothing was done to the names on its path since the
// last look (NameWatch.h).
bool nameLost(DbFile* f)
{
    if (!f->known) return false;
    if (f->name.Quiet()) return false;
    const uint64_t mark = f->name.Mark();
    struct stat st {};
    if (::stat(f->path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    const bool replaced = st.st_dev != f->dev || st.st_ino != f->ino;
    if (!replaced) f->name.Seen(mark);
    return replaced;
}

// A file that is no longer under its name is written no more, whoever asks (a copy of the log
// into it, SQLite's own at closing among them): moved elsewhere, it may be another program's
// database by now, whose own log does not know of what this one would write; the log of this
// connection stays as it is, beside the old name (SetAsideLog).
int dbWrite(sqlite3_file* file, const void* buf, int amt, sqlite3_int64 off)
{
    if (nameLost(dbOf(file))) return SQLITE_IOERR_WRITE;
    if (FileWatch* w = watch()) w->Writing(FileWatch::File::Database, dbOf(file)->path, buf, amt, off);
    return dbByReal<&sqlite3_io_methods::xWrite, int>(file, buf, amt, off);
}

int dbTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (nameLost(dbOf(file))) return SQLITE_IOERR_TRUNCATE;
    if (FileWatch* w = watch()) w->Cutting(FileWatch::File::Database, dbOf(file)->path, size);
    return dbByReal<&sqlite3_io_methods::xTruncate, int>(file, size);
}

// The exclusive lock of a database file is what SQLite takes at closing before it copies the log
// in and removes the log and the shared memory by their names, which may be another file's by
// now: a file no longer under its name does not get it, and SQLite leaves the log as it is.
int dbLock(sqlite3_file* file, int level)
{
    if (level == SQLITE_LOCK_EXCLUSIVE && nameLost(dbOf(file))) return SQLITE_BUSY;
    return dbByReal<&sqlite3_io_methods::xLock, int>(file, level);
}

// After a failed sync the system may have dropped the pages it could not write, among them
// pages a copy of the log wrote that the log now counts as copied, and report the next sync a
// success: the log is not written, synced or started again before every frame of it has been
// copied in once more, in this process or another (the failure is counted as a log's is).
int dbSync(sqlite3_file* file, int flags)
{
    DbFile* f = dbOf(file);
    FileWatch* const w = watch();
    const bool reaches = !w || w->Syncing(FileWatch::File::Database, f->path);
    const int rc = reaches ? dbByReal<&sqlite3_io_methods::xSync, int>(file, flags) : SQLITE_IOERR_FSYNC;
    if (w) w->Synced(FileWatch::File::Database, f->path, rc == SQLITE_OK, false);
    if (rc != SQLITE_OK) {
        {
            const std::lock_guard<std::mutex> hold(logPaths().lock);
            LogPath& log = logPaths().paths[f->path + "-wal"];
            log.databaseFailed.store(true);
            log.reason.store(LogCopyReason::Failure);
            log.uncopied.store(true);
        }
        WriteQueue::CountLogFailure(QString::fromStdString(f->path));
    }
    return rc;
}

const sqlite3_io_methods kDbMethods = {
    3,
    dbClose,
    dbByReal<&sqlite3_io_methods::xRead>,
    dbWrite,
    dbTruncate,
    dbSync,
    dbByReal<&sqlite3_io_methods::xFileSize>,
    dbLock,
    dbByReal<&sqlite3_io_methods::xUnlock>,
    dbByReal<&sqlite3_io_methods::xCheckReservedLock>,
    dbByReal<&sqlite3_io_methods::xFileControl>,
    dbByReal<&sqlite3_io_methods::xSectorSize>,
    dbByReal<&sqlite3_io_methods::xDeviceCharacteristics>,
    dbByReal<&sqlite3_io_methods::xShmMap>,
    dbByReal<&sqlite3_io_methods::xShmLock>,
    dbByReal<&sqlite3_io_methods::xShmBarrier>,
    dbByReal<&sqlite3_io_methods::xShmUnmap>,
    dbByReal<&sqlite3_io_methods::xFetch>,
    dbByReal<&sqlite3_io_methods::xUnfetch>,
};

int dbOpen(sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = new (file) DbFile;
    f->path = name ? name : "";
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + realOffset());
    f->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        f->~DbFile();
        file->pMethods = nullptr;
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    struct stat st {};
    if (!f->path.empty() && ::stat(f->path.c_str(), &st) == 0) {
        f->known = true;
        f->dev = st.st_dev;
        f->ino = st.st_ino;
        f->name.Watch(f->path);
    }
    f->base.pMethods = &kDbMethods;
    return SQLITE_OK;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    if ((flags & SQLITE_OPEN_MAIN_DB) && name) return dbOpen(name, file, flags, outFlags);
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
    struct stat st {};
    if (!f->path.empty() && ::stat(f->path.c_str(), &st) == 0) {
        f->known = true;
        f->dev = st.st_dev;
        f->ino = st.st_ino;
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
        static_assert(sizeof(DbFile) <= sizeof(LogFile));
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

bool LogUncopied(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    return it != logPaths().paths.end() && it->second.uncopied.load();
}

int LogOpenings(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    return it != logPaths().paths.end() ? it->second.open : 0;
}

void LogMustCopy(const std::string& logPath, LogCopyReason reason)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    LogPath& log = logPaths().paths[logPath];
    const bool failedHere = log.failed.load() || log.databaseFailed.load();
    if (!failedHere) log.reason.store(reason);
    log.uncopied.store(true);
}

LogCopyReason LogUncopiedReason(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    return it != logPaths().paths.end() ? it->second.reason.load() : LogCopyReason::Failure;
}

namespace {

// Where the frames of a log end: after the last of the frames that follow its header with the
// header's salt (the frames of the log as last started; what lies after them is left of an
// earlier start). 0 for a log without a whole header.
sqlite3_int64 framesEnd(sqlite3_file* real, sqlite3_int64 size)
{
    unsigned char header[kLogHeader];
    if (size < kLogHeader || real->pMethods->xRead(real, header, kLogHeader, 0) != SQLITE_OK) return 0;
    const quint32 pageSize = BigEndian32(header + 8);
    if (pageSize < 512 || pageSize > 65536) return kLogHeader;
    const sqlite3_int64 frame = kFrameHeader + sqlite3_int64(pageSize);
    sqlite3_int64 end = kLogHeader;
    unsigned char h[kFrameHeader];
    while (end + frame <= size && real->pMethods->xRead(real, h, kFrameHeader, end) == SQLITE_OK
           && std::memcmp(h + 8, header + 16, 8) == 0)
        end += frame;
    return end;
}

// Writes the frames of the log of database schema of db again, as the system reads them, and
// syncs the log, under the write lock (a write transaction that writes nothing): the hole a
// failed sync may have left is filled where the disk takes writes again.
int rewriteLog(sqlite3* db, const char* schema)
{
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errcode(db);
    sqlite3_file* file = nullptr;
    int rc = sqlite3_file_control(db, schema, SQLITE_FCNTL_JOURNAL_POINTER, &file);
    if (rc == SQLITE_OK && file && file->pMethods == &kLogMethods) {
        LogFile* f = logOf(file);
        sqlite3_int64 size = 0;
        rc = f->real->pMethods->xFileSize(f->real, &size);
        const sqlite3_int64 end = rc == SQLITE_OK ? framesEnd(f->real, size) : 0;
        std::string buf(kMaxWrite, '\0');
        for (sqlite3_int64 at = 0; rc == SQLITE_OK && at < end; at += sqlite3_int64(buf.size())) {
            const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buf.size()), end - at));
            rc = f->real->pMethods->xRead(f->real, buf.data(), n, at);
            f->handed += n;
            if (rc == SQLITE_OK) rc = writeToFile(f, buf.data(), n, at);
        }
        if (rc == SQLITE_OK) rc = logSync(file, SQLITE_SYNC_FULL);
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

} // namespace

int CopyLogIn(sqlite3* db, const char* schema)
{
    const char* file = sqlite3_db_filename(db, schema);
    if (!file || !*file) return SQLITE_MISUSE;
    const std::string path = std::string(file) + "-wal";
    LogPath* log = nullptr;
    {
        const std::lock_guard<std::mutex> hold(logPaths().lock);
        log = &logPaths().paths[path];
        if (log->open > 0 && log->failed.load()) return SQLITE_IOERR_FSYNC;
    }
    // The log is made whole on disk first: a power cut at any later step finds no frame of it
    // older than the database's pages. Then what the system reads of it goes into the database,
    // all of it (logTruncate), which is synced before the log is cut; the cut is synced too.
    sqlite3_file* dbFile = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &dbFile) != SQLITE_OK || !dbFile
        || dbFile->pMethods != &kDbMethods)
        return SQLITE_MISUSE;
    log->copyInto.store(dbFile);
    log->copying.store(true);
    int frames = -1;
    int rc = rewriteLog(db, schema);
    if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_TRUNCATE, &frames, nullptr);
    if (rc == SQLITE_OK && frames != 0) rc = SQLITE_BUSY;
    for (const int op : {SQLITE_FCNTL_FILE_POINTER, SQLITE_FCNTL_JOURNAL_POINTER}) {
        sqlite3_file* f = nullptr;
        if (rc == SQLITE_OK) rc = sqlite3_file_control(db, schema, op, &f);
        if (rc == SQLITE_OK) rc = f && f->pMethods ? f->pMethods->xSync(f, SQLITE_SYNC_FULL) : SQLITE_IOERR_FSYNC;
    }
    if (rc == SQLITE_OK) {
        log->uncopied.store(false);
        log->databaseFailed.store(false);
        log->reason.store(LogCopyReason::Failure);
    }
    log->copying.store(false);
    log->copyInto.store(nullptr);
    return rc;
}

long FailedLogSyncs() { return g_failedSyncs.load(); }

bool DatabaseSyncFailed(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    return it != logPaths().paths.end() && it->second.uncopied.load() && it->second.databaseFailed.load();
}

LogState LogStateOf(const std::string& logPath)
{
    const std::lock_guard<std::mutex> hold(logPaths().lock);
    const auto it = logPaths().paths.find(logPath);
    if (it == logPaths().paths.end()) return {};
    const LogPath& log = it->second;
    const bool uncopied = log.uncopied.load();
    return {log.open > 0 && log.failed.load(), uncopied, uncopied && log.databaseFailed.load()};
}

bool FileReplaced(sqlite3* db, const char* schema)
{
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &kDbMethods)
        return false;
    return nameLost(dbOf(file));
}

QString SetAsideLog(sqlite3* db, const char* schema)
{
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, schema, SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &kLogMethods)
        return QString();
    LogFile* f = logOf(file);
    if (!f->known || send(f) != SQLITE_OK) return QString();
    // Only the log this connection has open: a log under the name made since is another file's.
    struct stat st {};
    if (::stat(f->path.c_str(), &st) != 0 || st.st_dev != f->dev || st.st_ino != f->ino) return QString();
    // A log without a frame holds nothing of anybody's: it stays (the next program starts it anew).
    sqlite3_int64 size = 0;
    if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK || framesEnd(f->real, size) <= kLogHeader)
        return QString();
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString();
    for (int n = 1; n < 100; ++n) {
        const std::string aside = f->path + kSetAsideMark + stamp + (n > 1 ? "-" + std::to_string(n) : std::string());
        if (::renameat2(AT_FDCWD, f->path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            // The shared memory of that log describes it: a program that opens a file under the
            // name makes its own. Those that have it open keep it as they have it.
            const std::string shm = f->path.substr(0, f->path.size() - 4) + "-shm";
            ::unlink(shm.c_str());
            return QString::fromStdString(aside);
        }
        if (errno != EEXIST) break;
    }
    return QString();
}

QStringList SetAsideLogs(const QString& dbFile)
{
    const QFileInfo info(dbFile);
    const QString prefix = info.fileName() + QStringLiteral("-wal") + QLatin1String(kSetAsideMark);
    QStringList out;
    for (const QString& name : info.dir().entryList({prefix + u'*'}, QDir::Files | QDir::Hidden, QDir::Name))
        out << info.dir().filePath(name);
    return out;
}

void WatchFiles(FileWatch* w) { g_watch.store(w, std::memory_order_release); }

} // namespace sqlitedb
