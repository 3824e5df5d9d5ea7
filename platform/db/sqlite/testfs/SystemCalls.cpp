#include "SystemCalls.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace sqlitedb::testfs {

namespace {

using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using UnlinkCall = int (*)(const char*);
using WriteCall = ssize_t (*)(int, const void*, size_t);
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);

// SQLite's own calls, as they were before they were replaced.
struct Calls {
    OpenCall open = nullptr;
    AccessCall access = nullptr;
    UnlinkCall unlink = nullptr;
    WriteCall write = nullptr;
    PwriteCall pwrite = nullptr;
    PwriteCall pwrite64 = nullptr;
};
Calls g_calls;

std::mutex g_lock;
std::function<int(const FileWrite&)> g_failWrite;
std::atomic<bool> g_asAUser{false};

std::string pathOf(int fd)
{
    char buf[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// The error a write of n bytes to fd at off fails with (0: none); off -1: where fd stands.
int writeFault(int fd, size_t n, off_t off)
{
    std::function<int(const FileWrite&)> fail;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        fail = g_failWrite;
    }
    if (!fail) return 0;
    const int saved = errno;
    FileWrite w;
    w.path = pathOf(fd);
    struct stat st {};
    w.size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    w.end = (off >= 0 ? off : ::lseek(fd, 0, SEEK_CUR)) + (long long)n;
    errno = saved;
    return fail(w);
}

// Whether the folder of path lacks write permission (a file cannot be made or removed there).
bool folderReadOnly(const char* path)
{
    std::string folder = path;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// The error the system gives a user other than the superuser who opens path with flags (0: none).
int refusedToAUser(const char* path, int flags)
{
    struct stat st {};
    if (::stat(path, &st) == 0)
        return (flags & O_ACCMODE) != O_RDONLY && !(st.st_mode & S_IWUSR) ? EACCES : 0;
    return errno == ENOENT && (flags & O_CREAT) && folderReadOnly(path) ? EACCES : 0;
}

int openCall(const char* path, int flags, int mode)
{
    if (g_asAUser.load())
        if (const int e = refusedToAUser(path, flags)) {
            errno = e;
            return -1;
        }
    return g_calls.open(path, flags, mode);
}

int accessCall(const char* path, int mode)
{
    struct stat st {};
    if (g_asAUser.load() && (mode & W_OK) && ::stat(path, &st) == 0 && !(st.st_mode & S_IWUSR)) {
        errno = EACCES;
        return -1;
    }
    return g_calls.access(path, mode);
}

int unlinkCall(const char* path)
{
    if (g_asAUser.load() && folderReadOnly(path)) {
        errno = EACCES;
        return -1;
    }
    return g_calls.unlink(path);
}

ssize_t writeCall(int fd, const void* buf, size_t n)
{
    if (const int e = writeFault(fd, n, -1)) {
        errno = e;
        return -1;
    }
    return g_calls.write(fd, buf, n);
}

// pwrite and pwrite64, whichever SQLite was built to call.
template <PwriteCall Calls::*Call>
ssize_t pwriteCall(int fd, const void* buf, size_t n, off_t off)
{
    if (const int e = writeFault(fd, n, off)) {
        errno = e;
        return -1;
    }
    return (g_calls.*Call)(fd, buf, n, off);
}

// Replaces SQLite's call name by mine, keeping the one it had in *kept.
template <typename Call>
void replace(sqlite3_vfs* vfs, const char* name, Call mine, Call* kept)
{
    const sqlite3_syscall_ptr had = vfs->xGetSystemCall(vfs, name);
    if (!had) return;
    *kept = reinterpret_cast<Call>(had);
    vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(mine));
}

// Once, before the first test that asks.
void replaceCalls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall) return;
        replace<OpenCall>(vfs, "open", openCall, &g_calls.open);
        replace<AccessCall>(vfs, "access", accessCall, &g_calls.access);
        replace<UnlinkCall>(vfs, "unlink", unlinkCall, &g_calls.unlink);
        replace<WriteCall>(vfs, "write", writeCall, &g_calls.write);
        replace<PwriteCall>(vfs, "pwrite", pwriteCall<&Calls::pwrite>, &g_calls.pwrite);
        replace<PwriteCall>(vfs, "pwrite64", pwriteCall<&Calls::pwrite64>, &g_calls.pwrite64);
    });
}

} // namespace

void FailFileWrites(std::function<int(const FileWrite& write)> fail)
{
    replaceCalls();
    const std::lock_guard<std::mutex> hold(g_lock);
    g_failWrite = std::move(fail);
}

void OpenFilesAsAUser(bool on)
{
    replaceCalls();
    g_asAUser.store(on);
}

} // namespace sqlitedb::testfs
