#include "FileRefusals.h"
#include "platform/db/EngineMessages.h"
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <sqlite3.h>

namespace sqlitedb {

QString RefusedFileText(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db);
    const int err = sqlite3_system_errno(db);
    // A log (or another file of the database) that could not be made beside it.
    if (code == SQLITE_READONLY_DIRECTORY
        || ((code & 0xff) == SQLITE_CANTOPEN && (err == EACCES || err == EPERM || err == EROFS))) {
        const char* file = sqlite3_db_filename(db, "main");
        const QString folder = QFileInfo(QString::fromUtf8(file ? file : "")).absolutePath();
        return EngineConditionText(EngineCondition::ReadOnlyFolder, QDir::toNativeSeparators(folder));
    }
    if ((code & 0xff) != SQLITE_READONLY) return QString();
    // SQLite opened a file for reading only, as the system would not open it for writing.
    for (const char* schema : {"main", "master"})
        if (sqlite3_db_readonly(db, schema) == 1)
            return EngineConditionText(EngineCondition::ReadOnlyFile,
                                       QDir::toNativeSeparators(QString::fromUtf8(sqlite3_db_filename(db, schema))));
    return EngineConditionText(EngineCondition::ReadOnly);
}

} // namespace sqlitedb
