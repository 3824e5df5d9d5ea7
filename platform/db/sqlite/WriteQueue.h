#pragma once
// A first-come, first-served queue in front of a database file's write lock, shared by every
// client of the file (any process) through "<file>-queue", mapped into each of them.
// A client takes the next ticket and sleeps until the ticket before it has ended its turn,
// which wakes it; when nobody is ahead, taking the ticket and ending the turn are a few atomic
// steps on the mapped page, after a look at the file (below), with no other call to the system.
// A client whose process ends lets go too: each client holds a lock on a byte of the file of its
// own for as long as it is open (the system drops it with the process), and a waiter that finds
// the ticket ahead of it held by a client without that lock passes over it. A wait times out
// only when the queue ahead has not moved for the whole time-out, so it is bounded by the work
// ahead of it, not by a fixed time.
// The file may be cut short, removed or replaced by another file while clients use it. Each
// entry to the queue first looks at the file (that its name still names the file opened, and
// its size, one call to the system; none where the system tells that nothing was done to the
// file or the names on its path since the last look, NameWatch.h) and at this client's place in
// the page; a queue found so is
// opened again, made anew where it was cut short, and the turn at hand goes on without an order
// to keep. A file cut between that look and a touch of the page is caught as well: the touch
// goes on, on memory of the process's own, and the queue is opened again at its next use. The
// end of a turn looks at the page alone where the page is guarded so (the file is looked at by
// the next read of the marks, or the next entry); an unguarded page is touched only after a
// look that found the file long enough.
#include "NameWatch.h"
#include <QByteArray>
#include <algorithm>
#include <QString>
#include <QtGlobal>
#include <utility>

namespace sqlitedb {

namespace testfs {
struct QueueProbe;
}

class WriteQueue {
public:
    // Where the queue lives in the file: its page (the first page is left as an older build of
    // the queue used it), and in that page the next ticket and the number of the ticket whose
    // turn it is, as 64-bit counters.
    static constexpr qint64 kPageAt = 4096;
    static constexpr qint64 kNextAt = 0;
    static constexpr qint64 kServedAt = 8;
    // The word the waiters sleep on, which changes whenever a turn ends (32 bits).
    static constexpr qint64 kBellAt = 16;
    // Also in that page, where every client of the file learns that a sync of the database's log
    // failed: the failures counted so far, and how many of them had been counted when a client
    // last copied the log into the database and started it anew (64-bit counters).
    static constexpr qint64 kLogFailuresAt = 24;
    static constexpr qint64 kLogCopiedAt = 32;
    // And a word that says the two counts can be trusted: written once the log has been copied
    // into the database since the page was made. A page made anew (the file removed, cut short
    // or overwritten) lacks it, and may have lost a failure counted before.
    static constexpr qint64 kMarksKeptAt = 40;
    static constexpr quint64 kMarksKept = 0x4450584d41524b53ull;
    // The most clients of one file that queue at once; one more goes through unqueued, where
    // the engine's own lock orders it.
    static constexpr int kClients = 256;
    // A waiter looks at its turn again after this long even when nobody woke it: a client whose
    // process ended lets go of its turn without ringing.
    static constexpr int kLongestSleepMs = 250;

    WriteQueue() = default;
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // The queue of a database file; an empty name or a queue file that cannot be opened and
    // mapped gives a queue that lets everyone through at once (the engine's own lock still
    // orders them). A queue file that is a symbolic link or not a regular file is refused: Open
    // raises EOleException naming it, and so does every Enter until the queue is opened anew.
    // A client that does not queue (queueing false) only reads and writes the marks of the log
    // below: it takes no place, and Enter lets it through at once.
    void Open(const QString& dbFile, bool queueing = true);
    void Close();
    // Takes a ticket and waits for the turn; false when the queue ahead did not move for
    // timeoutMs (the ticket is given up, and the queue passes over it). Raises for a queue file
    // Open refused.
    bool Enter(int timeoutMs);
    // Ends the turn (nothing when not in the queue).
    void Leave();
    bool Inside() const { return m_ticket >= 0; }

    // Whether another client, in any process, has a place in the queue (has the database open);
    // false without a queue file.
    bool OthersOpen() const;
    // How many clients of other programs (processes) have database file dbFile open (a place in
    // its queue); this program's own clients, of any engine, are not counted. 0 without a queue
    // file.
    static int OtherProgramsOpen(const QString& dbFile);

    // The marks of the database's log. A failed sync of the log may leave a hole in the file
    // while the system still reads it whole; the page, which outlives the process that saw the
    // failure, tells every client of the file, in any process, now or later. No page (a queue
    // file that cannot be opened): no marks, the failures read as 0.
    // The page itself may be lost (the file removed or overwritten) with a failure counted in
    // it: MarksKept says whether the counts can be trusted.
    // Counts a failed sync of the log of database file dbFile.
    static void CountLogFailure(const QString& dbFile);
    // The failures counted so far; unsafe (when given): whether one was counted after the last
    // copy of the log into the database.
    quint64 LogFailures(bool* unsafe = nullptr);
    // The log was copied into the database and started anew, failures (LogFailures) having been
    // counted before the copy began.
    // Marks the counts as trusted again.
    void LogCopied(quint64 failures);
    // Whether the counts can be trusted: this client has not found its page lost since it last
    // copied the log in, and the page holds the word written when the log was copied in
    // (kMarksKeptAt). True without a page.
    bool MarksKept();
    // How often this client has found its page lost (the file removed, replaced, cut short or
    // made anew) since it was made: a commit whose write began before such a find may lie past a
    // hole in the log whose failure was counted in the page lost.
    quint64 MarksLost() const { return m_marksLost; }
    // While a Look lasts, the queue's file found intact is not looked at again: the several
    // reads of the marks that one step of a write makes (its start with its entry to the queue,
    // its end) look at the file once. A file found gone wrong is looked at every time, and so is
    // the file while a client waits for its turn, and once more when the wait ends.
    class Look {
    public:
        explicit Look(WriteQueue& q) : m_q(q), m_was(q.m_look) { q.m_look = std::max(q.m_look, 1); }
        ~Look() { m_q.m_look = m_was; }
        Look(const Look&) = delete;
        Look& operator=(const Look&) = delete;

    private:
        WriteQueue& m_q;
        int m_was;
    };
private:
    // The test file system's look inside a queue (testfs/Probes.h): the word a waiter sleeps on,
    // its record of wake-ups, its longest sleep. Nothing of it is in the program.
    friend struct testfs::QueueProbe;
    // The page for the marks of the log, the queue's file looked at (and opened again) first;
    // null when there is none.
    char* markPage();
    quint64* counter(qint64 at) const;
    quint32* word(qint64 at) const;
    quint64* holderOf(quint64 ticket) const;
    quint64 mark(quint64 ticket) const;
    // Whether the queue's file is as this client opened it: long enough for the page, still
    // under its name, the page not made anew since (this client's place counts its taking).
    bool intact() const;
    // What the process's own memory tells of that without a look at the file: the page not
    // found past the end of its file, nor made anew.
    bool pageWhole() const;
    // Lets go of the file and its page (and of a ticket held); the queue is opened again at its
    // next use.
    void detach();
    void unmap();
    // The next ticket, its holder written before the ticket counts as taken; -1 when the
    // tickets not yet served fill every place in the page.
    qint64 takeTicket();
    bool waitForTurn(int timeoutMs);
    // Whether the ticket whose turn it is has nobody to take it: given up, or held by a client
    // that is gone.
    bool holderGone(quint64 ticket) const;
    // Moves the turn past a ticket (once, whoever does it) and wakes the waiters.
    void passOver(quint64 ticket);
    void ring();

    QString m_dbFile;         // the database file whose queue this is (Open)
    bool m_queueing = true;   // see Open
    QByteArray m_path;        // the queue's file, as the system names it
    bool m_reopen = false;    // the file was found gone wrong: opened again at the next Enter
    int m_fd = -1;
    char* m_page = nullptr;   // the queue's page, mapped
    int m_guard = -1;         // the mapping's place among the guarded ones (-1: none)
    mutable int m_look = 0;   // 0: no Look; 1: in one, the file not yet found intact; 2: found intact
    int m_client = -1;        // the byte this client holds, and its place in the page
    std::pair<quint64, quint64> m_fileId;   // the queue file's device and inode, while it is open
    mutable NameWatch m_name; // tells when the file or its name may have changed (intact)
    quint32 m_generation = 0; // how often that place was taken, this client's taking included
    qint64 m_ticket = -1;
    QString m_refusal;        // why the queue file was refused (Open)
    int m_longestSleepMs = kLongestSleepMs;   // the longest a waiter sleeps unwoken before it looks again
    int m_wakeups = 0;                        // sleeps ended by another client's ring, not by running out
    quint64 m_marksLost = 0;     // see MarksLost
    bool m_marksMissed = false;  // a page found lost since the log was last copied in (MarksKept)
};

} // namespace sqlitedb
