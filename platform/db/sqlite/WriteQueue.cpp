#include "WriteQueue.h"
#include "platform/rtl/Exceptions.h"
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <linux/futex.h>
#include <map>
#include <set>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sqlitedb {

namespace {

// The queue's page, after the two counters: the word the waiters sleep on, which changes
// whenever a turn ends; the number of clients asleep on it (or about to be), so that a client
// that ends its turn calls the system to wake them only when there are any (a client whose
// process ended asleep leaves the count too high, which costs a needless wake-up, never a lost
// one); how often each client place was taken; and the holder of each ticket not yet served,
// ticket t at place t mod kClients.
constexpr qint64 kBell = WriteQueue::kBellAt;
constexpr qint64 kSleepers = 20;
constexpr qint64 kGenerations = 64;
constexpr qint64 kHolders = 2048;
constexpr qint64 kPage = 4096;
static_assert(kSleepers + 4 <= WriteQueue::kLogFailuresAt && WriteQueue::kLogCopiedAt + 8 <= WriteQueue::kMarksKeptAt
              && WriteQueue::kMarksKeptAt + 8 <= kGenerations);
static_assert(kGenerations + 4 * WriteQueue::kClients <= kHolders && kHolders + 8 * WriteQueue::kClients <= kPage);
// Client c holds the byte at kClientLocks + c, far past anything an older build locks.
constexpr qint64 kClientLocks = qint64(1) << 32;

// A holder: the ticket's low 32 bits, the client's place, the place's generation (never 0 once
// taken, so an empty holder is all zero) and whether the ticket was given up.
constexpr quint64 kGivenUp = quint64(1) << 63;
constexpr int kGenerationBits = 23;
constexpr quint32 kGenerationMask = (1u << kGenerationBits) - 1;
quint32 ticketOf(quint64 h) { return quint32(h); }
int clientOf(quint64 h) { return int((h >> 32) & 0xff); }
quint32 generationOf(quint64 h) { return quint32(h >> 40) & kGenerationMask; }
bool holds(quint64 h, quint64 ticket) { return generationOf(h) != 0 && ticketOf(h) == quint32(ticket); }

template <class T>
T load(const T* p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
template <class T>
bool swapIf(T* p, T expected, T desired)
{
    return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

// Sleeps on word while it holds seen, for ms at most; true when a wake-up ended the sleep (not
// the time running out, the word found changed or a signal).
bool sleepOn(quint32* word, quint32 seen, int ms)
{
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    return syscall(SYS_futex, word, FUTEX_WAIT, seen, &ts, nullptr, 0) == 0;
}

void wakeAll(quint32* word)
{
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// Takes (or looks at, with F_OFD_GETLK) the one-byte lock at start without waiting.
bool byteLock(int fd, qint64 start, int cmd, short type, short* found = nullptr)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    fl.l_pid = 0;
    for (;;) {
        if (::fcntl(fd, cmd, &fl) == 0) {
            if (found) *found = fl.l_type;
            return true;
        }
        if (errno != EINTR) return false;
    }
}

// ----- pages whose file is cut short under them
// A touch of a mapped page past the end of its file raises SIGBUS, which ends the process. The
// queue looks at its file before it touches the page, but another program may cut the file in
// between. The handler puts memory of the process's own in place of such a mapping, marks it
// lost and lets the touch go on; the queue opens its file again at its next use. A SIGBUS
// elsewhere goes to the handler there was before.

struct Guarded {
    std::atomic<bool> taken{false};
    std::atomic<std::uintptr_t> start{0};   // 0: no mapping guarded here
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr int kGuarded = 1024;
Guarded g_guarded[kGuarded];
struct sigaction g_previousBus {};

void onBus(int sig, siginfo_t* info, void* context)
{
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guarded& g : g_guarded) {
        const std::uintptr_t start = g.start.load();
        if (start == 0 || at < start || at >= g.end.load()) continue;
        // Straight to the system: nothing in a signal handler that is not safe there.
        syscall(SYS_mmap, start, g.end.load() - start, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        g.lost.store(true);
        return;
    }
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        if (g_previousBus.sa_sigaction) g_previousBus.sa_sigaction(sig, info, context);
        return;
    }
    if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(sig);
        return;
    }
    // The fault comes again on return and ends the process, as without this handler.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
}

// The place of a mapping among the guarded ones; -1 when every place is taken (the mapping
// goes unguarded, its file still looked at before each use).
int guard(void* map, size_t size)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction sa {};
        sa.sa_sigaction = onBus;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previousBus);
    });
    for (int i = 0; i < kGuarded; ++i) {
        bool free = false;
        if (!g_guarded[i].taken.compare_exchange_strong(free, true)) continue;
        g_guarded[i].lost.store(false);
        g_guarded[i].end.store(reinterpret_cast<std::uintptr_t>(map) + size);
        g_guarded[i].start.store(reinterpret_cast<std::uintptr_t>(map));
        return i;
    }
    return -1;
}

void unguard(int place)
{
    if (place < 0) return;
    g_guarded[place].start.store(0);
    g_guarded[place].end.store(0);
    g_guarded[place].taken.store(false);
}

// ----- the places this program's own clients hold
// A queue file's byte locks tell a place held from a free one, not whose it is: the places this
// process's clients hold are kept here, by queue file (device and inode), so that a look at a
// queue can tell this program's own clients from other programs'.
using FileId = std::pair<quint64, quint64>;
struct OwnPlaces {
    std::mutex lock;
    std::map<FileId, std::set<int>> places;
};
// Never destroyed: a queue closed by a destructor at the process's exit still finds it.
OwnPlaces& own()
{
    static OwnPlaces* const kept = new OwnPlaces;
    return *kept;
}

FileId fileIdOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

void ownPlace(const FileId& file, int client, bool held)
{
    OwnPlaces& o = own();
    const std::lock_guard<std::mutex> lock(o.lock);
    if (held) {
        o.places[file].insert(client);
        return;
    }
    const auto it = o.places.find(file);
    if (it == o.places.end()) return;
    it->second.erase(client);
    if (it->second.empty()) o.places.erase(it);
}

std::set<int> ownPlaces(const FileId& file)
{
    OwnPlaces& o = own();
    const std::lock_guard<std::mutex> lock(o.lock);
    const auto it = o.places.find(file);
    return it == o.places.end() ? std::set<int>() : it->second;
}

} // namespace

WriteQueue::~WriteQueue() { Close(); }

void WriteQueue::Open(const QString& dbFile, bool queueing)
{
    if (dbFile != m_dbFile) m_marksMissed = false;   // another file's page: what was lost of it counts no more
    Close();
    if (dbFile.isEmpty()) return;
    m_dbFile = dbFile;
    m_queueing = queueing;
    // The counters are written into the queue's own file only: a link of that name is not
    // followed (its target, whatever it is, stays untouched), and anything but a regular file
    // is refused.
    const QString name = dbFile + QStringLiteral("-queue");
    const QByteArray path = QFile::encodeName(name);
    m_path = path;
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    struct stat st {};
    if (m_fd < 0 ? ::lstat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode)
                 : ::fstat(m_fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        Close();
        m_refusal = QStringLiteral("数据库的写入队列文件“%1”不是普通文件（符号链接、目录或其他类型的文件），"
                                   "不能使用。请删除该文件后再打开数据库。").arg(name);
        throw EOleException(m_refusal);
    }
    if (m_fd < 0) return;
    // A file made shorter by an older build grows to the queue's page (what it holds stays).
    const qint64 size = kPageAt + kPage;
    if (::fstat(m_fd, &st) != 0 || (st.st_size < size && ::ftruncate(m_fd, size) != 0)) return;
    m_fileId = {quint64(st.st_dev), quint64(st.st_ino)};
    m_name.Watch(path.toStdString(), true);
    void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) return;
    m_guard = guard(map, size_t(size));
    m_page = static_cast<char*>(map) + kPageAt;
    if (!queueing) return;
    // The first place no other open client holds is this client's until it closes.
    for (int c = 0; c < kClients; ++c) {
        if (!byteLock(m_fd, kClientLocks + c, F_OFD_SETLK, F_WRLCK)) continue;
        m_client = c;
        ownPlace(m_fileId, c, true);
        quint32* generation = word(kGenerations + 4 * c);
        quint32 g = 0;
        do {
            g = __atomic_add_fetch(generation, 1, __ATOMIC_SEQ_CST) & kGenerationMask;
        } while (g == 0);
        m_generation = g;
        return;
    }
}

void WriteQueue::Close()
{
    Leave();
    unmap();
    m_dbFile.clear();
    m_reopen = false;
    m_refusal.clear();
}

void WriteQueue::unmap()
{
    if (m_look == 2) m_look = 1;   // another file is looked at anew
    m_ticket = -1;
    unguard(m_guard);
    m_guard = -1;
    if (m_page) ::munmap(m_page - kPageAt, kPageAt + kPage);
    m_page = nullptr;
    if (m_client >= 0) ownPlace(m_fileId, m_client, false);
    m_fileId = {0, 0};
    m_name.Release();
    if (m_fd >= 0) ::close(m_fd);   // gives back the client's byte
    m_fd = -1;
    m_client = -1;
}

void WriteQueue::detach()
{
    unmap();
    m_reopen = !m_dbFile.isEmpty();
    ++m_marksLost;
    m_marksMissed = true;
}

bool WriteQueue::pageWhole() const
{
    if (m_guard >= 0 && g_guarded[m_guard].lost.load()) return false;
    return m_client < 0 || (load(word(kGenerations + 4 * m_client)) & kGenerationMask) == m_generation;
}

bool WriteQueue::intact() const
{
    if (m_guard >= 0 && g_guarded[m_guard].lost.load()) return false;
    if (m_look == 2) return true;
    // The name still names the file this client opened: then what the name shows of it, its
    // size, is the open file's. Nothing done to the file or the names on its path since the
    // last look found it so: no look.
    if (!m_name.Quiet()) {
        const quint64 mark = m_name.Mark();
        struct stat named {};
        if (::lstat(m_path.constData(), &named) != 0 || quint64(named.st_dev) != m_fileId.first
            || quint64(named.st_ino) != m_fileId.second)
            return false;
        if (named.st_size < kPageAt + kPage) return false;
        m_name.Seen(mark);
    }
    // The file is long enough: the page may be read. A page made anew has lost the count of
    // this client's place.
    const bool whole = pageWhole();
    if (whole && m_look == 1) m_look = 2;
    return whole;
}

bool WriteQueue::OthersOpen() const
{
    if (m_fd < 0) return false;
    // The bytes of the places, all at once: this client's own lock is not in the way of its own look.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kClientLocks;
    fl.l_len = kClients;
    while (::fcntl(m_fd, F_OFD_GETLK, &fl) != 0)
        if (errno != EINTR) return true;
    return fl.l_type != F_UNLCK;
}

int WriteQueue::OtherProgramsOpen(const QString& dbFile)
{
    const int fd = ::open(QFile::encodeName(dbFile + QStringLiteral("-queue")).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return 0;
    // Through an open file of its own, every place held shows, this program's own too.
    const std::set<int> ours = ownPlaces(fileIdOf(fd));
    int n = 0;
    for (int c = 0; c < kClients; ++c) {
        short found = F_UNLCK;
        if (!ours.count(c) && byteLock(fd, kClientLocks + c, F_OFD_GETLK, F_WRLCK, &found) && found != F_UNLCK) ++n;
    }
    ::close(fd);
    return n;
}

quint64* WriteQueue::counter(qint64 at) const { return reinterpret_cast<quint64*>(m_page + at); }
quint32* WriteQueue::word(qint64 at) const { return reinterpret_cast<quint32*>(m_page + at); }
quint64* WriteQueue::holderOf(quint64 ticket) const { return counter(kHolders + 8 * qint64(ticket % kClients)); }

quint64 WriteQueue::mark(quint64 ticket) const
{
    return quint64(quint32(ticket)) | quint64(m_client) << 32 | quint64(m_generation) << 40;
}

qint64 WriteQueue::takeTicket()
{
    quint64* const next = counter(kNextAt);
    for (;;) {
        const quint64 t = load(next);
        // The place of ticket t is free once the ticket kClients before it has been served.
        if (load(counter(kServedAt)) + kClients <= t) return -1;
        quint64* const place = holderOf(t);
        const quint64 seen = load(place);
        // Read while t was still the next ticket: what a place holds changes only when its
        // ticket is taken, so the swap below fails if anybody took t or a later ticket there.
        if (load(next) != t) continue;
        if (holds(seen, t)) {   // taken, not yet counted: count it for the one who took it
            swapIf(next, t, t + 1);
            continue;
        }
        if (swapIf(place, seen, mark(t))) {
            swapIf(next, t, t + 1);
            return qint64(t);
        }
    }
}

bool WriteQueue::Enter(int timeoutMs)
{
    if (!m_refusal.isEmpty()) throw EOleException(m_refusal);
    if (m_ticket >= 0) return true;
    if (m_page && !intact()) detach();
    if (m_reopen) Open(QString(m_dbFile), m_queueing);   // raises for a file that is no longer a regular file
    if (!m_page || m_client < 0) return true;
    const qint64 ticket = takeTicket();
    if (ticket < 0) return true;   // more clients waiting than places: no order to keep
    m_ticket = ticket;
    if (load(counter(kServedAt)) == quint64(ticket)) return true;   // nobody ahead
    const bool turn = waitForTurn(timeoutMs);
    // The file went wrong during the wait: this turn has no order to keep.
    if (m_ticket >= 0 && !intact()) {
        detach();
        return true;
    }
    return turn;
}

bool WriteQueue::waitForTurn(int timeoutMs)
{
    // The file is looked at on every round of the wait, inside a Look too, and again after it.
    struct Unlooked {
        int& look;
        int was;
        explicit Unlooked(int& l) : look(l), was(l) { look = 0; }
        ~Unlooked()
        {
            look = std::min(was, 1);
            NameWatch::Anew();
        }
    } unlooked{m_look};
    const quint64 ticket = quint64(m_ticket);
    quint64* const served = counter(kServedAt);
    quint32* const bell = word(kBell);
    // Counted as a sleeper before the bell and the turn are looked at: a client that ends its
    // turn after that sees the count and wakes it, one that ended it before has changed what
    // is seen.
    struct Sleeping {
        quint32* count;
        explicit Sleeping(quint32* c) : count(c) { __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST); }
        ~Sleeping() { __atomic_sub_fetch(count, 1, __ATOMIC_SEQ_CST); }
    } sleeping{word(kSleepers)};
    QElapsedTimer quiet;
    quiet.start();
    quint64 last = load(served);
    for (;;) {
        NameWatch::Anew();
        if (!intact()) return true;   // Enter lets go of the file
        // The bell is read before the turn is looked at, so a turn that ends in between makes
        // the sleep return at once.
        const quint32 seen = load(bell);
        const quint64 now = load(served);
        if (now == ticket) return true;
        if (now > ticket) return true;   // passed over (the file was made anew): no order to keep
        if (now != last) {   // the queue moved: the time-out starts again
            last = now;
            quiet.restart();
        }
        if (holderGone(now)) {
            passOver(now);
            continue;
        }
        if (quiet.elapsed() >= timeoutMs) {
            // Given up: marked so, the queue passes over the ticket when its turn comes.
            quint64* const place = holderOf(ticket);
            for (quint64 h = load(place); holds(h, ticket) && !(h & kGivenUp);)
                if (swapIf(place, h, h | kGivenUp)) break;
                else h = load(place);
            m_ticket = -1;
            if (load(served) == ticket) passOver(ticket);
            return false;
        }
        const int left = int(std::max<qint64>(1, timeoutMs - quiet.elapsed()));
        if (sleepOn(bell, seen, std::min(left, m_longestSleepMs)))
            ++m_wakeups;
    }
}

bool WriteQueue::holderGone(quint64 ticket) const
{
    const quint64 h = load(holderOf(ticket));
    // Every ticket before the next has its holder written, and its place is not taken again
    // before it is served: a place that does not hold it is a page gone wrong, passed over.
    if (!holds(h, ticket)) return true;
    if (h & kGivenUp) return true;
    // The byte first, then the generation: a client taking the place of one that is gone
    // locks the byte before it counts the generation, so it is never taken for the one gone
    // for longer than a look.
    const int client = clientOf(h);
    short found = F_UNLCK;
    if (!byteLock(m_fd, kClientLocks + client, F_OFD_GETLK, F_WRLCK, &found)) return false;
    if (found == F_UNLCK) return true;
    return (load(word(kGenerations + 4 * client)) & kGenerationMask) != generationOf(h);
}

void WriteQueue::passOver(quint64 ticket)
{
    if (swapIf(counter(kServedAt), ticket, ticket + 1)) ring();
}

void WriteQueue::ring()
{
    quint32* const bell = word(kBell);
    __atomic_add_fetch(bell, 1, __ATOMIC_SEQ_CST);
    if (load(word(kSleepers)) != 0) wakeAll(bell);
}

void WriteQueue::Leave()
{
    if (!m_page || m_ticket < 0) return;
    const quint64 ticket = quint64(m_ticket);
    m_ticket = -1;
    // A file gone wrong is let go of, and with it this client's byte: a client waiting in the
    // file that was replaced passes over the ticket. A guarded page is ended on without a look
    // at the file: a touch past the end of a file cut short goes on in memory of the process's
    // own, and the next look (the marks read after the commit's sync, or the next entry) finds
    // the file gone wrong and lets go of it. An unguarded page is touched only after the look.
    if (m_guard >= 0 ? !pageWhole() : !intact()) {
        detach();
        return;
    }
    passOver(ticket);
}

// ----- the marks of the log

char* WriteQueue::markPage()
{
    if (!m_refusal.isEmpty()) return nullptr;
    if (m_page && !intact()) detach();
    if (m_reopen) {
        try {
            Open(QString(m_dbFile), m_queueing);
        } catch (const EOleException&) {
            return nullptr;
        }
    }
    return m_page;
}

void WriteQueue::CountLogFailure(const QString& dbFile)
{
    WriteQueue marks;
    try {
        marks.Open(dbFile, false);
    } catch (const EOleException&) {
        return;
    }
    if (marks.markPage()) __atomic_add_fetch(marks.counter(kLogFailuresAt), 1, __ATOMIC_SEQ_CST);
}

quint64 WriteQueue::LogFailures(bool* unsafe)
{
    if (unsafe) *unsafe = false;
    if (!markPage()) return 0;
    const quint64 copied = load(counter(kLogCopiedAt));
    const quint64 failures = load(counter(kLogFailuresAt));
    if (unsafe) *unsafe = failures > copied;
    return failures;
}

void WriteQueue::LogCopied(quint64 failures)
{
    m_marksMissed = false;
    if (!markPage()) return;
    quint64* const copied = counter(kLogCopiedAt);
    for (quint64 seen = load(copied); seen < failures && !swapIf(copied, seen, failures);)
        seen = load(copied);
    __atomic_store_n(counter(kMarksKeptAt), kMarksKept, __ATOMIC_SEQ_CST);
}

bool WriteQueue::MarksKept()
{
    const char* const page = markPage();
    if (m_marksMissed) return false;
    return !page || load(counter(kMarksKeptAt)) == kMarksKept;
}

} // namespace sqlitedb
