#include "FileHead.h"
#include <QFile>
#include <algorithm>
#include <sqlite3.h>

namespace sqlitedb {

FileHead HeadOf(sqlite3* db, const char* schema, int count)
{
    FileHead out;
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || !f->pMethods) return out;
    sqlite3_int64 size = 0;
    if (f->pMethods->xFileSize(f, &size) != SQLITE_OK) return out;
    out.opened = true;
    out.size = size;
    out.bytes.resize(int(std::min<sqlite3_int64>(count, size)));
    if (!out.bytes.isEmpty() && f->pMethods->xRead(f, out.bytes.data(), int(out.bytes.size()), 0) != SQLITE_OK) {
        out.opened = false;
        out.bytes.clear();
    }
    return out;
}

FileHead HeadOf(const QString& file, int count)
{
    sqlite3* db = nullptr;
    // Opening reads nothing: SQLite reads the header at the first statement, which never runs
    // here. SQLite's own layer, under the engine's (LogFiles.h), keeps the descriptors of both.
    FileHead out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
        out = HeadOf(db, "main", count);
    sqlite3_close(db);
    return out;
}

bool IsDatabaseHead(const QByteArray& head)
{
    return head.startsWith(QByteArrayView("SQLite format 3", 16));
}

} // namespace sqlitedb
