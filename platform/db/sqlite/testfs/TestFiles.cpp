/*
 * One TestWatch, made once and set on the file layer by WatchFilesForTests, hears every write, cut
 * and sync the layer reports. Writes, cuts and syncs of every file go on to the synced-bytes
 * recorder; for logs it also counts writes and syncs per path, and sums the bytes gathered per
 * opening, while recording is on. Before each sync it calls the test's observer (logs only, while
 * recording) and asks the failure rule for that kind of file, a yes making the sync fail. Every
 * function here but RecordedLogFiles sets the watch first.
 */
#include "TestFiles.h"
#include "platform/db/sqlite/FileWatch.h"

#include <atomic>
#include <map>
#include <mutex>

namespace sqlitedb::testfs {

namespace {

using File = FileWatch::File;

class TestWatch final : public FileWatch {
public:
    void Writing(File file, const std::string& path, const void* buf, int amt, long long off) override
    {
        if (file == File::Log)
            record(path, [](LogFileRecord& e) {
                ++e.writes;
                e.unsynced = true;
            });
        // Every kind of file reaches the recorder whether or not log recording is on; the recorder
        // checks its own switch.
        SyncedBytesWrite(path, buf, amt, off);
    }
    void Cutting(File, const std::string& path, long long size) override { SyncedBytesCut(path, size); }
    bool Syncing(File file, const std::string& path) override
    {
        if (file == File::Log && m_recording.load()) {
            // The observer is copied under the lock and called after it is let go, so an observer
            // that calls Recorded or OnLogSync does not block on m_lock.
            std::function<void(const std::string&)> observer;
            {
                const std::lock_guard<std::mutex> hold(m_lock);
                observer = m_onSync;
            }
            if (observer) observer(path);
        }
        const std::lock_guard<std::mutex> hold(m_failLock);
        const auto& fail = file == File::Log ? m_failLog : m_failDatabase;
        // Returns false, a failed sync, only when a rule is set for this kind of file and answers
        // yes for the path.
        return !(fail && fail(path));
    }
    void Synced(File file, const std::string& path, bool ok, bool left) override
    {
        SyncedBytesSync(path, ok);
        if (file == File::Log)
            record(path, [ok, left](LogFileRecord& e) {
                ++e.syncs;
                if (left) ++e.syncsLeavingFrames;
                // Only a sync that succeeds clears the mark a write set; after a failed one the
                // log stays unsynced.
                if (ok) e.unsynced = false;
            });
    }
    void Gathered(const void* opening, const std::string& path, long bytes) override
    {
        if (!m_recording.load()) return;
        const std::lock_guard<std::mutex> hold(m_lock);
        // The log gets an entry even when never written or synced, so Recorded lists it.
        m_files[path].path = path;
        // Each call tells what the opening holds now, so the latest count replaces the earlier
        // one, and 0 removes the opening.
        if (bytes == 0) m_gathered.erase(opening);
        else m_gathered[opening] = {path, bytes};
    }

    void FailSyncs(File file, std::function<bool(const std::string&)> fail)
    {
        const std::lock_guard<std::mutex> hold(m_failLock);
        (file == File::Log ? m_failLog : m_failDatabase) = std::move(fail);
    }
    void Record(bool on)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Both starting and stopping clear what was recorded; after a stop Recorded returns
        // nothing.
        m_files.clear();
        m_gathered.clear();
        m_recording.store(on);
    }
    void OnSync(std::function<void(const std::string&)> observer)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_onSync = std::move(observer);
    }
    std::vector<LogFileRecord> Recorded()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        std::map<std::string, LogFileRecord> files = m_files;
        // Openings of one path add up: two connections holding 100 and 50 bytes gathered of one
        // log give its entry 150.
        for (const auto& [opening, gathered] : m_gathered)
            files[gathered.first].gathered += gathered.second;
        std::vector<LogFileRecord> out;
        for (const auto& [path, e] : files)
            out.push_back(e);
        return out;
    }

private:
    template <typename Change>
    void record(const std::string& path, Change change)
    {
        if (!m_recording.load()) return;
        const std::lock_guard<std::mutex> hold(m_lock);
        LogFileRecord& e = m_files[path];
        e.path = path;
        change(e);
    }

    std::mutex m_failLock;
    std::function<bool(const std::string&)> m_failLog;
    std::function<bool(const std::string&)> m_failDatabase;
    std::atomic<bool> m_recording{false};
    std::mutex m_lock;
    std::function<void(const std::string&)> m_onSync;
    std::map<std::string, LogFileRecord> m_files;
    // Per opening of a log, as its last change left it: its path and the bytes it holds gathered.
    std::map<const void*, std::pair<std::string, long>> m_gathered;
};

// Never destroyed: connections may still be closed while the program ends.
TestWatch& testWatch()
{
    static TestWatch* const w = new TestWatch;
    return *w;
}

} // namespace

void WatchFilesForTests()
{
    static std::once_flag set;
    std::call_once(set, [] { WatchFiles(&testWatch()); });
}

void FailLogSyncs(std::function<bool(const std::string& path)> fail)
{
    WatchFilesForTests();
    testWatch().FailSyncs(File::Log, std::move(fail));
}

void FailDatabaseSyncs(std::function<bool(const std::string& path)> fail)
{
    WatchFilesForTests();
    testWatch().FailSyncs(File::Database, std::move(fail));
}

void RecordLogFiles(bool on)
{
    WatchFilesForTests();
    testWatch().Record(on);
}

std::vector<LogFileRecord> RecordedLogFiles() { return testWatch().Recorded(); }

void OnLogSync(std::function<void(const std::string& path)> observer)
{
    WatchFilesForTests();
    testWatch().OnSync(std::move(observer));
}

} // namespace sqlitedb::testfs
