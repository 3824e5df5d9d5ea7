/*
 * Keeps, for each file met while recording, the writes and cuts not yet synced, and applies them
 * in order to the file's image in the recording folder only when a sync of it succeeds; a failed
 * sync drops them. Every step goes through record, which does nothing while recording is off and
 * works under the one lock. RecordSyncedBytes must come first: it sets the test file watch, clears
 * what was met and pending, and turns recording on only for a non-empty folder.
 */
#include "SyncedBytes.h"
#include "TestFiles.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace sqlitedb::testfs {

namespace {

// A write (or a cut to off, when cut) not yet synced.
struct Step {
    long long off = 0;
    std::string bytes;
    bool cut = false;
};

struct Recording {
    std::mutex lock;
    std::string folder;
    std::set<std::string> met;                          // the files met since recording began
    std::map<std::string, std::vector<Step>> unsynced;  // by file
};

std::atomic<bool> g_on{false};

Recording& recording()
{
    static Recording r;
    return r;
}

std::string imageOf(const Recording& r, const std::string& path)
{
    // An image is named by the file's last name alone, so two recorded files of one name in
    // different folders share one image.
    return r.folder + '/' + std::filesystem::path(path).filename().string();
}

// The image of a file met for the first time: the file as it is, unless another process
// recording into the folder made the image already.
void meet(Recording& r, const std::string& path)
{
    if (!r.met.insert(path).second) return;
    const std::string image = imageOf(r, path);
    std::error_code ec;
    if (std::filesystem::exists(image, ec)) return;
    // A file that cannot be copied, such as one not yet made, starts as an empty image.
    if (!std::filesystem::copy_file(path, image, ec)) {
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) ::close(fd);
    }
}

template <typename Change>
void record(const std::string& path, Change change)
{
    // Recording off costs one atomic load and no lock; the folder is looked at again under the
    // lock, where a stop may have emptied it.
    if (!g_on.load()) return;
    Recording& r = recording();
    const std::lock_guard<std::mutex> hold(r.lock);
    if (r.folder.empty()) return;
    meet(r, path);
    change(r);
}

} // namespace

void RecordSyncedBytes(const std::string& folder)
{
    WatchFilesForTests();
    Recording& r = recording();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.folder = folder;
    r.met.clear();
    r.unsynced.clear();
    g_on.store(!folder.empty());
}

bool RecordingSyncedBytes() { return g_on.load(); }

void SyncedBytesWrite(const std::string& path, const void* buf, int amt, long long off)
{
    record(path, [&](Recording& r) {
        r.unsynced[path].push_back({off, std::string(static_cast<const char*>(buf), size_t(amt)), false});
    });
}

void SyncedBytesCut(const std::string& path, long long size)
{
    record(path, [&](Recording& r) { r.unsynced[path].push_back({size, {}, true}); });
}

void SyncedBytesSync(const std::string& path, bool synced)
{
    record(path, [&](Recording& r) {
        // The steps are taken out and the entry erased whether the sync succeeded or not, so steps
        // a failed sync was to carry are never applied by a later sync.
        const std::vector<Step> steps = std::move(r.unsynced[path]);
        r.unsynced.erase(path);
        if (!synced) return;   // lost
        const int fd = ::open(imageOf(r, path).c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (const Step& s : steps) {
            if (s.cut) {
                if (::ftruncate(fd, s.off) != 0) break;
            } else if (::pwrite(fd, s.bytes.data(), s.bytes.size(), s.off) != ssize_t(s.bytes.size())) {
                break;
            }
        }
        ::close(fd);
    });
}

} // namespace sqlitedb::testfs
