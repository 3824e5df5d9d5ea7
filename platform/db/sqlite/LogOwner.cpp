#include "LogOwner.h"
#include "BackupRows.h"
#include "FileHead.h"
#include "LogFiles.h"
#include "LogInUse.h"
#include "WriteQueue.h"
#include "platform/db/EngineNotice.h"
#include "platform/rtl/Exceptions.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlitedb {

namespace {

constexpr int kIdentityAt = 68;       // the header's application field
constexpr int kLogHeaderBytes = 32;   // a log's own header
constexpr int kLogFrameHeaderBytes = 24;
constexpr char kRecordText[] = "dpx-log-of ";   // then the identity, 8 hexadecimal digits, and a new line

// The record beside a log, open for the time it is looked at and written: its lock, on the
// whole record, keeps the programs that open the database at the same time one after the other.
// The record is no file of SQLite's: a descriptor of it drops none of SQLite's locks.
class RecordFile {
public:
    explicit RecordFile(const QString& dbFile)
        : m_path(QFile::encodeName(dbFile + LogRecordSuffix()))
    {
        struct stat before {};
        const bool existed = ::lstat(m_path.constData(), &before) == 0;
        m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
        if (m_fd < 0) return;
        struct stat db {};
        // Readable and writable by whoever may use the database file, as SQLite makes its side files.
        if (!existed && ::stat(QFile::encodeName(dbFile).constData(), &db) == 0) ::fchmod(m_fd, db.st_mode & 0666);
        m_created = !existed;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        int rc;
        do rc = ::fcntl(m_fd, F_OFD_SETLKW, &lock);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RecordFile()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    bool Usable() const { return m_fd >= 0; }

    // The identity the record names; 0 for none (an empty record, or one cut short).
    quint32 Identity() const
    {
        char buf[64];
        ssize_t n;
        do n = ::pread(m_fd, buf, sizeof buf, 0);
        while (n < 0 && errno == EINTR);
        const QByteArray text(buf, n < 0 ? 0 : int(n));
        const QByteArray start(kRecordText);
        if (text.size() != start.size() + 9 || !text.startsWith(start) || !text.endsWith('\n')) return 0;
        bool ok = false;
        const quint32 id = text.mid(start.size(), 8).toUInt(&ok, 16);
        return ok ? id : 0;
    }

    // Makes the record name identity (0: none), on disk before this returns.
    void Name(quint32 identity)
    {
        if (identity == Identity() && !m_created) return;
        const QByteArray text = identity == 0 ? QByteArray()
                                              : QByteArray(kRecordText) + QByteArray::number(identity, 16).rightJustified(8, '0') + '\n';
        if (!text.isEmpty() && ::pwrite(m_fd, text.constData(), size_t(text.size()), 0) != text.size()) return;
        if (::ftruncate(m_fd, text.size()) != 0) return;
        ::fsync(m_fd);
        if (m_created) {
            // The record's name too, before the log is written.
            const int dir = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(m_path)).absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            m_created = false;
        }
    }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_created = false;
};

// Whether the log at logFile holds a frame: a whole header and a first frame of the header's
// salt (a log started anew keeps its length, its old frames a salt of their own). Its length is
// read by name, its content through SQLite's layer.
bool logHasFrames(const QString& logFile)
{
    const QFileInfo info(logFile);
    if (!info.exists() || info.size() < kLogHeaderBytes + kLogFrameHeaderBytes) return false;
    const FileHead head = HeadOf(logFile, kLogHeaderBytes + kLogFrameHeaderBytes);
    if (!head.opened) return true;   // not known: taken as holding frames
    const QByteArray& b = head.bytes;
    if (b.size() < kLogHeaderBytes + kLogFrameHeaderBytes) return false;
    const quint32 magic = BigEndian32(b, 0);
    if (magic != 0x377f0682 && magic != 0x377f0683) return false;
    return b.mid(kLogHeaderBytes + 8, 8) == b.mid(16, 8);
}

// Renames the log beside dbFile out of SQLite's way and removes its shared memory (nobody holds
// either); the new name, empty where it could not be renamed.
QString setAsideForeignLog(const QString& dbFile)
{
    const QByteArray log = QFile::encodeName(dbFile + QStringLiteral("-wal"));
    const QByteArray stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")).toUtf8();
    for (int n = 1; n < 100; ++n) {
        const QByteArray aside = log + QFile::encodeName(ForeignLogMark()) + stamp + (n > 1 ? '-' + QByteArray::number(n) : QByteArray());
        if (::renameat2(AT_FDCWD, log.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE) == 0) {
            ::unlink(QFile::encodeName(dbFile + QStringLiteral("-shm")).constData());
            return QFile::decodeName(aside);
        }
        if (errno != EEXIST) break;
    }
    return QString();
}

void tellSetAside(const QString& name, const QString& file, const QString& aside)
{
    const QString text =
        QStringLiteral("帐套数据库“%1”的数据文件“%2”旁边留有一个日志文件，但它不是这个数据文件的日志：上次使用以后，"
                       "数据文件被换成了别的文件（例如有人复制别的帐套的文件覆盖了它）。为免把别的数据并进这个帐套，"
                       "这个日志没有并入，已原样移到“%3”；帐套按数据文件现在的内容打开，数据文件本身没有改动。"
                       "如果数据文件是被误换的，请系统管理员在所有工作站退出这个帐套后，把原来的数据文件放回原处，"
                       "并把这个日志文件改名为“%4”放在它旁边，再打开帐套即可取回日志中的更改。")
            .arg(name, QDir::toNativeSeparators(file), QDir::toNativeSeparators(aside),
                 QFileInfo(file).fileName() + QStringLiteral("-wal"));
    WriteProgramLog(text);
    TellOnce(aside, text);
}

} // namespace

QString LogRecordSuffix() { return QStringLiteral("-logid"); }

QString ForeignLogMark() { return QStringLiteral(".other-file-"); }

quint32 FileIdentityOf(const QByteArray& head)
{
    if (!IsDatabaseHead(head) || head.size() < kIdentityAt + 4) return 0;
    const quint32 id = BigEndian32(head, kIdentityAt);
    return IsBackupMark(id) ? 0 : id;
}

quint32 NewFileIdentity()
{
    for (;;) {
        const quint32 id = QRandomGenerator::system()->generate();
        if (id != 0 && !IsBackupMark(id)) return id;
    }
}

int PutFileIdentity(sqlite3* db, quint32 identity)
{
    const QByteArray sql = "BEGIN IMMEDIATE; PRAGMA main.application_id = " + QByteArray::number(qint32(identity)) + "; COMMIT";
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

LogClaim ClaimLog(const QString& name, const QString& file)
{
    LogClaim out;
    const FileHead head = HeadOf(file, 100);
    // No file (the engine's opening makes it, or says it is gone), a file that cannot be read, or
    // neither a database nor an empty file: the engine's opening says what it is.
    if (!head.opened || (head.size > 0 && !IsDatabaseHead(head.bytes))) return out;
    RecordFile record(file);
    if (!record.Usable()) return out;
    const quint32 identity = FileIdentityOf(head.bytes);
    const quint32 recorded = record.Identity();
    const QString log = file + QStringLiteral("-wal");
    if (recorded != 0 && recorded != identity) {
        // The log beside the name was written for another file: a live program may still be at
        // work on the file it opened (and write its log); otherwise its frames go out of the way.
        RefuseLogInUse(name, file);
        if (logHasFrames(log)) {
            out.setAside = setAsideForeignLog(file);
            if (out.setAside.isEmpty())
                throw EOleException(QStringLiteral("帐套数据库“%1”的数据文件“%2”旁边的日志文件不是这个数据文件的日志（数据文件在上次使用以后被换成了别的文件），"
                                                   "本程序没能把它移开，帐套没有打开，数据未作改动。请让系统管理员检查这个文件夹能否写入，然后再试。")
                                        .arg(name, QDir::toNativeSeparators(file)));
            tellSetAside(name, file, out.setAside);
        }
    }
    record.Name(identity);
    out.mayGiveIdentity = identity == 0 && !LogInUse(file) && !logHasFrames(log);
    return out;
}

void GiveIdentity(sqlite3* db, const QString& file)
{
    RecordFile record(file);
    if (!record.Usable()) return;
    if (FileIdentityOf(HeadOf(db, "main", 100).bytes) != 0) return;   // another program gave it one
    const char* path = sqlite3_db_filename(db, "main");
    // Nobody but this connection uses the file now: the identity reaches the file itself at once.
    if (!path || WriteQueue::OtherProgramsOpen(file) > 0 || LogOpenings(std::string(path) + "-wal") > 1) return;
    const quint32 identity = NewFileIdentity();
    if (PutFileIdentity(db, identity) != SQLITE_OK) return;
    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (FileIdentityOf(HeadOf(db, "main", 100).bytes) == identity) record.Name(identity);
}

} // namespace sqlitedb
