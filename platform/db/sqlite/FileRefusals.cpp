/*
 * Turns SQLite's failures into EngineFailure values carrying a condition and the engine's words,
 * and checks database files before they are opened. refusedFile reads a connection's extended code
 * and system errno for a read-only folder or file, and classedFailure classes a result code by its
 * message; withWords adds the message only where one of them found a condition. FailureOf tries
 * the class by code first, then the file refusal, and otherwise carries the bare message.
 * LinkedFileText and MendSideFiles work through stat and chmod alone.
 */
#include "FileRefusals.h"
#include "platform/db/EngineMessages.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>

namespace sqlitedb {

QString RefusedFileText(sqlite3* db)
{
    return RefusedFile(db).text;
}

namespace {

// The failure with the engine's words.
EngineFailure withWords(EngineFailure failure, const QString& words)
{
    // An unclassed failure keeps no words, so a caller can still recognise it by its empty
    // condition.
    if (failure.condition) failure.words = words;
    return failure;
}

EngineFailure refusedFile(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db);
    const int err = sqlite3_system_errno(db);
    // A log (or another file of the database) that could not be made beside it.
    if (code == SQLITE_READONLY_DIRECTORY
        || ((code & 0xff) == SQLITE_CANTOPEN && (err == EACCES || err == EPERM || err == EROFS))) {
        // The folder is that of the main database file; a null file name is read as empty text.
        const char* file = sqlite3_db_filename(db, "main");
        const QString folder = QFileInfo(QString::fromUtf8(file ? file : "")).absolutePath();
        return EngineFailure::Of(EngineCondition::ReadOnlyFolder, QDir::toNativeSeparators(folder));
    }
    // The low byte is the primary code, so every extended READONLY code reaches the checks below;
    // any other failure gets no class.
    if ((code & 0xff) != SQLITE_READONLY) return {};
    // SQLite opened a file for reading only, as the system would not open it for writing.
    for (const char* schema : {"main", "master"})
        if (sqlite3_db_readonly(db, schema) == 1)
            return EngineFailure::Of(EngineCondition::ReadOnlyFile,
                                     QDir::toNativeSeparators(QString::fromUtf8(sqlite3_db_filename(db, schema))));
    // Neither file was opened read-only, so the connection itself only reads.
    return EngineFailure::Of(EngineCondition::ReadOnly);
}

EngineFailure classedFailure(int code, const QString& message)
{
    // The name a message gives after its last ": " ("UNIQUE constraint failed: t.a, t.b").
    const auto named = [&message] {
        // The text after the last ": ", trimmed: "UNIQUE constraint failed: t.a, t.b" gives "t.a,
        // t.b"; a message without ": " gives empty text.
        const qsizetype at = message.lastIndexOf(QLatin1String(": "));
        return at < 0 ? QString() : message.mid(at + 2).trimmed();
    };
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return EngineFailure::Of(EngineCondition::UniqueViolation, named());
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table: ")) || message.startsWith(QLatin1String("no such view: ")))
            return EngineFailure::Of(EngineCondition::NoSuchTable, named());
        return {};
    default: break;
    }
    // Matches on the primary code, so extended FULL and NOMEM variants are classed too; other
    // constraint codes land here and get no class.
    switch (code & 0xff) {
    case SQLITE_FULL: return EngineFailure::Of(EngineCondition::DiskFull);
    case SQLITE_NOMEM: return EngineFailure::Of(EngineCondition::OutOfMemory);
    default: return {};
    }
}

} // namespace

EngineFailure RefusedFile(sqlite3* db)
{
    return withWords(refusedFile(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

QString FailureText(int code, const QString& message)
{
    return ClassedFailure(code, message).text;
}

EngineFailure ClassedFailure(int code, const QString& message)
{
    return withWords(classedFailure(code, message), message);
}

EngineFailure FailureOf(sqlite3* db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    // A class by code wins over a file refusal, which is tried only when the code gives none.
    if (EngineFailure classed = ClassedFailure(sqlite3_extended_errcode(db), message); classed.condition) return classed;
    if (EngineFailure refused = RefusedFile(db); refused.condition) return refused;
    return {message, {}};
}

EngineFailure FailureOf(int code)
{
    // Without a connection there is no file refusal to look for; the words are SQLite's own text
    // for the code.
    const QString message = QString::fromUtf8(sqlite3_errstr(code));
    if (EngineFailure classed = ClassedFailure(code, message); classed.condition) return classed;
    return {message, {}};
}

QString FullFolderText(const QString& folder)
{
    return QStringLiteral("文件夹“%1”所在的磁盘已满，要写的文件没有写完，数据未作改动。请清理该磁盘、腾出空间"
                          "（或换一个有空间的磁盘上的文件夹）后再试。")
        .arg(QDir::toNativeSeparators(folder));
}

QString LinkedFileText(const QString& file)
{
    struct stat st {};
    // Empty where stat fails, where the path is no regular file, or where it has a single link; an
    // st_nlink of 3 reports 2 other names.
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return QString();
    return QStringLiteral("数据库文件“%1”还有另外 %2 个名字（硬链接：同一个文件也出现在别的文件夹或以别的文件名出现），"
                          "几个程序从不同的名字打开它时会各自记日志、互相冲掉已保存的数据，所以本程序不打开它，数据未作改动。"
                          "请让系统管理员删除其他名字（或把这个文件复制成独立的一份），然后再试。")
        .arg(QDir::toNativeSeparators(file))
        .arg(qulonglong(st.st_nlink - 1));
}

void MendSideFiles(const QString& file)
{
    struct stat db {};
    const QByteArray path = QFile::encodeName(file);
    // Nothing changes while stat cannot read the database file or while its owner lacks write
    // permission on it.
    if (::stat(path.constData(), &db) != 0 || !(db.st_mode & S_IWUSR)) return;
    for (const char* suffix : {"-shm", "-wal"}) {
        const QByteArray side = path + suffix;
        struct stat st {};
        // Only a side file that is read-only where the database file is not; a link is not
        // followed (SQLite does not open one either).
        if (::lstat(side.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR)) continue;
        ::chmod(side.constData(), db.st_mode & 0777);
    }
}

} // namespace sqlitedb
