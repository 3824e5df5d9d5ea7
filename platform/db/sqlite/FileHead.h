#pragma once
// The first bytes and the length of a file that may be a database, read through SQLite's own
// file layer. The system lets go of every lock a process holds on a file as soon as the process
// closes any descriptor of that file: a look at an account set's file (or its log, or its shared
// memory) through a descriptor of its own would drop the locks of the connections this process
// has on it, and the next program to close the set would take itself for the last one and remove
// the log still in use here. SQLite's layer keeps one descriptor per file and process and closes
// none while a lock of the process stands on the file, so every look at such a file goes through it.
#include <QByteArray>
#include <QString>

struct sqlite3;

namespace sqlitedb {

struct FileHead {
    bool opened = false;   // the file could be opened for reading
    QByteArray bytes;      // its first bytes (fewer where the file is shorter)
    qint64 size = -1;      // its length in bytes
};

// The first count bytes and the length of file, through a connection of its own that reads
// nothing else and is closed again (a file of this process's connections stays open under them).
FileHead HeadOf(const QString& file, int count);
// The same through the file connection db has open for database schema ("main", "master").
FileHead HeadOf(sqlite3* db, const char* schema, int count);

// Whether head begins with SQLite's header of a database file.
bool IsDatabaseHead(const QByteArray& head);

// The 4-byte big-endian number at p: the byte order of a database's header and of its log's.
inline quint32 BigEndian32(const unsigned char* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}
// The same at byte at of b (which holds at least at + 4 bytes).
inline quint32 BigEndian32(const QByteArray& b, int at)
{
    return BigEndian32(reinterpret_cast<const unsigned char*>(b.constData()) + at);
}

} // namespace sqlitedb
