#pragma once
// The account set of the tests of programs that share, move or replace a set's files
// (sqlite_moved_file.cpp, sqlite_one_door.cpp): rows written into its tables, and what its file
// holds as a connection of its own reads it.
#include "platform/db/sqlite/SqliteEngine.h"
#include <QString>
#include <sqlite3.h>

namespace setfiles {

// Rows k = from .. from + count - 1 into table (k int primary key, pad varchar(250)), in one
// transaction: each row takes room of its own in the file's pages.
inline void Insert(sqlitedb::SqliteEngine& e, int from, int count, const char* table = "t")
{
    DbResult r;
    e.BeginTransaction();
    for (int k = from; k < from + count; ++k)
        e.Execute(QStringLiteral("insert into %1 (k, pad) values (%2, '%3')").arg(QLatin1String(table)).arg(k).arg(QString(200, u'x')), r);
    e.CommitTransaction();
}

// The rows of t and u in the database file at file, and the verdict of its integrity check, read
// by a connection of its own.
struct FileState {
    int rows = -1;
    int second = -1;
    QString check;
};

inline FileState StateOf(const QString& file)
{
    FileState out;
    sqlite3* db = sqlitedb::SqliteEngine::OpenFile(file, 1000, false);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out.rows = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "select count(*) from u", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out.second = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) out.check += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace setfiles
