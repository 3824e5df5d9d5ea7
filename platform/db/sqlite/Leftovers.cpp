#include "Leftovers.h"
#include "BackupRows.h"
#include "FileHead.h"
#include "LogOwner.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sqlitedb {

namespace {

// The writer's lock: the first byte of the file, which SQLite never locks (its locks lie at 1 GiB
// and in the shared-memory file).
bool lockFirstByte(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The first bytes of the open file fd (fewer where it is shorter).
QByteArray headOf(int fd, int count)
{
    QByteArray head(count, '\0');
    ssize_t n;
    do n = ::pread(fd, head.data(), size_t(count), 0);
    while (n < 0 && errno == EINTR);
    head.truncate(n < 0 ? 0 : int(n));
    return head;
}

// Whether the writer's file open as fd is what a stopped writer left, by its content: an
// unfinished backup carries the mark of one (a name the clerk gave a whole backup, or any other
// database, stays). A restore's work file lies in the data folder under the account set's own
// name, where nobody else names files.
bool leftBehind(int fd, const QString& suffix)
{
    return suffix != UnfinishedBackupSuffix() || IsUnfinishedBackupHead(headOf(fd, 100));
}

// Whether a side file whose writer's file is gone is one SQLite made: anything but a database
// file (a backup the clerk named so stays).
bool sideFileLeft(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    const bool left = !IsDatabaseHead(headOf(fd, 16));
    ::close(fd);
    return left;
}

} // namespace

WriterHold::WriterHold(const QString& file, const QString& suffix)
{
    RemoveLeftovers(QFileInfo(file).absolutePath(), suffix);
    m_fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd >= 0 && !lockFirstByte(m_fd)) {
        m_busy = errno == EAGAIN || errno == EACCES;
        ::close(m_fd);
        m_fd = -1;
    }
}

WriterHold::~WriterHold()
{
    if (m_fd >= 0) ::close(m_fd);
}

QStringList SideFileSuffixes()
{
    return {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"), LogRecordSuffix()};
}

QStringList RemoveLeftovers(const QString& folder, const QString& suffix)
{
    QStringList removed;
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) return removed;
    QStringList patterns{u'*' + suffix};
    for (const QString& side : SideFileSuffixes()) patterns << u'*' + suffix + side;
    QStringList files;   // the writers' files, each once
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        QString file = name;
        for (const QString& side : SideFileSuffixes())
            if (file.endsWith(suffix + side)) file.chop(side.size());
        if (!files.contains(file)) files << file;
    }
    for (const QString& file : files) {
        const QString path = dir.filePath(file);
        const QByteArray native = QFile::encodeName(path);
        // The writer's file held by nobody (or gone): the writer stopped.
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) continue;
        if (fd >= 0 && (!lockFirstByte(fd) || !leftBehind(fd, suffix))) {
            ::close(fd);
            continue;
        }
        for (const QString& side : SideFileSuffixes())
            if ((fd >= 0 || sideFileLeft(path + side)) && QFile::remove(path + side)) removed << file + side;
        if (fd >= 0 && ::unlink(native.constData()) == 0) removed << file;
        if (fd >= 0) ::close(fd);
    }
    return removed;
}

} // namespace sqlitedb
