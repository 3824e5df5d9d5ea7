#pragma once
// Whether a file's name may have changed what it names, told without a look at the file.
// A write transaction looks several times whether the database files and the queue files are
// still the files the client opened (a stat each). The system can tell instead: one inotify
// descriptor for the process watches the folder of each such file, the folders up its path (for
// the name of the next folder down), and a file that asks for it itself (cut short, written,
// its attributes changed). One read of the descriptor (nothing to read: nothing happened) then
// stands for the looks at every watched name.
// The system queues an event inside the call that renames, removes or cuts a file, before that
// call returns in the other process, so a change made before a read is seen by that read.
// Where the system cannot tell (no descriptor or watch to be had, a file system on which
// changes made by other hosts are not seen, a symbolic link on the path, the event queue run
// over, a watch dropped), the name is never quiet: the caller looks at the file every time.
#include <cstdint>
#include <string>

namespace sqlitedb {

class NameWatch {
public:
    NameWatch() = default;
    ~NameWatch();
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;

    // Watches the name path from now on (another name watched before is let go of); self: the
    // file itself as well. Never quiet before the first Seen.
    void Watch(const std::string& path, bool self = false);
    void Release();
    // Nothing happened to the name since the mark given to the last Seen: then what the last
    // look found still holds. Reads the descriptor (once a Glance).
    bool Quiet();
    // The mark to give Seen after a look at the file that found it as it should be; taken
    // before that look, so that a change during the look is not taken as seen.
    std::uint64_t Mark() const;
    void Seen(std::uint64_t mark) { m_seen = mark; }
    // Whether the name is watched at all (for tests).
    bool Watched() const { return m_id >= 0; }

    // While a Glance lasts on a thread, the descriptor is read once, at the first Quiet: the
    // several looks that one step of a write makes share it. Anew makes the next Quiet read
    // again (after a wait, during which much may have happened).
    class Glance {
    public:
        Glance();
        ~Glance();
        Glance(const Glance&) = delete;
        Glance& operator=(const Glance&) = delete;
    };
    static void Anew();

    // For tests: while off, no name is watched (as where the system gives no descriptor), and
    // names watched before are never quiet.
    static void Available(bool on);

private:
    int m_id = -1;
    std::uint64_t m_seen = ~std::uint64_t(0);
};

} // namespace sqlitedb
