#pragma once
// The baselines' own connections: the engines' client libraries used directly, at the
// durability a user's commits have. An embedded baseline opens the database file as the engine
// does (its file layer and functions) and then sets write-ahead logging with every commit
// flushed to disk (synchronous=FULL) itself, so that it never depends on what the engine sets;
// whether the measured side's commits were on disk when they returned is recorded
// (syncedAfter) for the benchmark to report. A
// server baseline connects with libpq to the server database that holds an account set; its
// durability is the server's, read back with durableOf.
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/testfs/TestFiles.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace rawengines {

// A connection of its own to an embedded database file, WAL and synchronous=FULL.
inline sqlite3* openSqlite(const QString& file)
{
    sqlite3* db = sqlitedb::SqliteEngine::OpenFile(file, 60000, false);
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "raw SQLite: %s\n", error ? error : "?");
        std::abort();
    }
    return db;
}

// The file of the database a connection has open as "main".
inline QString fileOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_db_filename(db, "main"));
}

// Whether every log that work wrote on the embedded engine had been synced since its last write
// when work returned: 1 or 0, as the engine's file layer records it.
inline int syncedAfter(const std::function<void()>& work)
{
    sqlitedb::RecordLogFiles(true);
    work();
    int synced = 1;
    for (const sqlitedb::LogFileRecord& e : sqlitedb::RecordedLogFiles())
        if (e.unsynced) synced = 0;
    sqlitedb::RecordLogFiles(false);
    return synced;
}

// Whether a server connection's commits are flushed to disk (fsync on, synchronous_commit not
// off): 1 or 0, -1 when it cannot be read.
inline int durableOf(PGconn* c)
{
    const auto setting = [c](const char* sql) {
        PGresult* r = PQexec(c, sql);
        const QByteArray value = PQresultStatus(r) == PGRES_TUPLES_OK ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
        PQclear(r);
        return value;
    };
    const QByteArray fsync = setting("SHOW fsync"), commit = setting("SHOW synchronous_commit");
    return fsync.isEmpty() || commit.isEmpty() ? -1 : fsync == "on" && commit != "off";
}

// A libpq connection to the server database that holds account set (or database) name, for
// an engine opened at address; aborts when it cannot connect.
inline PGconn* connectServer(const QString& address, const pgdb::PgEngine& engine, const QString& name)
{
    const pgdb::PgAddress a = pgdb::ParseAddress(address);
    const QByteArray host = a.host.toUtf8(), port = QByteArray::number(a.port), user = a.user.toUtf8(),
                     password = a.password.toUtf8(), db = engine.ServerName(name).toUtf8();
    const char* keys[] = {"host", "port", "user", "password", "dbname", "client_encoding", nullptr};
    const char* values[] = {host.constData(), port.constData(), user.isEmpty() ? nullptr : user.constData(),
                            password.isEmpty() ? nullptr : password.constData(), db.constData(), "UTF8", nullptr};
    PGconn* c = PQconnectdbParams(keys, values, 0);
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(c));
        std::abort();
    }
    return c;
}

} // namespace rawengines
