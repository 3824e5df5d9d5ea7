#include "NameWatch.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace sqlitedb {

namespace watched {

// What changes a folder's names, and what changes a file itself.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems on which every change reaches this host's kernel, and so its watches: local
// disks and memory. Changes made on another host to a file system shared over the network are
// not seen.
bool localFileSystem(const std::string& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:       // ext2, ext3, ext4
    case 0x58465342:   // xfs
    case 0x9123683E:   // btrfs
    case 0x01021994:   // tmpfs
    case 0xF2F52010:   // f2fs
    case 0x2FC12FC1:   // zfs
    case 0x3153464A:   // jfs
    case 0xCA451A4E:   // bcachefs
        return true;
    default:
        return false;
    }
}

struct Key {
    int wd;
    std::string name;   // empty: the watched file or folder itself
};

struct Entry {
    std::vector<Key> keys;
    uint64_t events = 0;
    bool dead = false;   // a watch it needs was dropped
    bool used = false;
};

struct Watches {
    std::mutex lock;
    int fd = -1;
    bool tried = false;
    bool broken = false;   // the descriptor failed: nothing is quiet from then on
    bool off = false;      // Available(false)
    std::vector<Entry> entries;
    std::map<int, int> uses;   // watch descriptor: how many keys use it

    void drop(Entry& e)
    {
        for (const Key& k : e.keys) {
            const auto it = uses.find(k.wd);
            if (it == uses.end() || --it->second > 0) continue;
            uses.erase(it);
            ::inotify_rm_watch(fd, k.wd);
        }
        e = Entry();
    }
    bool add(Entry& e, const std::string& path, uint32_t mask, std::string name)
    {
        const int wd = ::inotify_add_watch(fd, path.c_str(), mask | IN_DONT_FOLLOW | IN_MASK_ADD);
        if (wd < 0) return false;
        ++uses[wd];
        e.keys.push_back({wd, std::move(name)});
        return true;
    }
    void touched(int wd, const char* name, bool gone)
    {
        for (Entry& e : entries) {
            if (!e.used) continue;
            for (const Key& k : e.keys) {
                if (k.wd != wd || (name && k.name != name)) continue;
                ++e.events;
                if (gone) e.dead = true;
                break;
            }
        }
    }
    // Reads what the system queued: one call when nothing was.
    void read()
    {
        alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) broken = true;
                return;
            }
            if (n == 0) {
                broken = true;
                return;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + ev->len);
                if (ev->mask & IN_Q_OVERFLOW) {
                    for (Entry& e : entries) ++e.events;
                    continue;
                }
                if (ev->mask & IN_IGNORED) {
                    if (uses.erase(ev->wd) == 0) continue;   // one this process let go of
                    touched(ev->wd, nullptr, true);
                    continue;
                }
                touched(ev->wd, ev->len > 0 ? ev->name : nullptr, false);
            }
        }
    }
};

Watches& watches()
{
    static Watches* const kept = new Watches;   // never destroyed: engines closed at exit find it
    return *kept;
}

// A child made by fork shares the parent's descriptor, and a read of it would take the parent's
// events: the child watches nothing (it may not lock what another thread of the parent held).
std::atomic<bool> g_forked{false};

thread_local int t_glances = 0;
thread_local bool t_read = false;

} // namespace watched

using namespace watched;

NameWatch::~NameWatch() { Release(); }

void NameWatch::Release()
{
    m_seen = ~uint64_t(0);
    if (m_id < 0) return;
    if (g_forked.load(std::memory_order_relaxed)) {   // the parent's watches stay
        m_id = -1;
        return;
    }
    Watches& w = watches();
    const std::lock_guard<std::mutex> hold(w.lock);
    w.drop(w.entries[size_t(m_id)]);
    m_id = -1;
}

void NameWatch::Watch(const std::string& path, bool self)
{
    Release();
    // A plain absolute path: each folder on it is watched for the name of the next one down.
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return;
    std::vector<std::string> parts;
    for (size_t at = 1; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return;
        parts.push_back(std::move(part));
        at = end + 1;
    }
    Watches& w = watches();
    const std::lock_guard<std::mutex> hold(w.lock);
    if (w.off || w.broken || g_forked.load()) return;
    if (!w.tried) {
        w.tried = true;
        ::pthread_atfork(nullptr, nullptr, [] { g_forked.store(true); });
        w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (w.fd < 0) w.broken = true;
    }
    if (w.broken) return;
    size_t id = 0;
    while (id < w.entries.size() && w.entries[id].used) ++id;
    if (id == w.entries.size()) w.entries.emplace_back();
    Entry& e = w.entries[id];
    e.used = true;
    std::string folder = "/";
    bool ok = true;
    for (const std::string& part : parts) {
        // A symbolic link on the path names what its target's path names, which is not watched.
        const std::string next = (folder == "/" ? folder : folder + "/") + part;
        struct stat st {};
        ok = ::lstat(next.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && localFileSystem(folder)
             && w.add(e, folder, kFolderEvents | IN_ONLYDIR, part);
        if (!ok) break;
        folder = next;
    }
    if (ok && self) ok = w.add(e, path, kFileEvents, std::string());
    if (!ok) {
        w.drop(e);
        return;
    }
    m_id = int(id);
}

bool NameWatch::Quiet()
{
    if (m_id < 0 || g_forked.load(std::memory_order_relaxed)) return false;
    Watches& w = watches();
    const std::lock_guard<std::mutex> hold(w.lock);
    if (w.off) return false;
    if (t_glances == 0 || !t_read) w.read();
    if (t_glances > 0) t_read = true;
    const Entry& e = w.entries[size_t(m_id)];
    return !w.broken && !e.dead && e.events == m_seen;
}

uint64_t NameWatch::Mark() const
{
    if (m_id < 0 || g_forked.load(std::memory_order_relaxed)) return 0;
    Watches& w = watches();
    const std::lock_guard<std::mutex> hold(w.lock);
    return w.entries[size_t(m_id)].events;
}

NameWatch::Glance::Glance()
{
    if (t_glances++ == 0) t_read = false;
}

NameWatch::Glance::~Glance() { --t_glances; }

void NameWatch::Anew() { t_read = false; }

void NameWatch::Available(bool on)
{
    Watches& w = watches();
    const std::lock_guard<std::mutex> hold(w.lock);
    w.off = !on;
}

} // namespace sqlitedb
