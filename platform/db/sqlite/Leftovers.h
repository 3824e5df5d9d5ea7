#pragma once
// The files a writer that was stopped (its program killed, the machine switched off) leaves
// behind: an unfinished backup ("<backup>.part") and the restore's work file
// ("<account set's file>.restore"), each with the side files SQLite made beside it ("-wal",
// "-shm", "-journal"). They are removed the next time a program starts or writes a backup into
// their folder, but never while a writer may still be at work on them: a writer holds WriterHold
// on its file for as long as it writes it, a lock the system drops when the writer's process ends
// however it ends, and which every workstation that opens the file sees (a folder shared over the
// network included). A file whose lock cannot be had, or not looked at, stays.
#include <QString>
#include <QStringList>

namespace sqlitedb {

// Held by the writer of file (made where it is not there) from before its first write until the
// file and its side files are placed or removed. Takes a lock on the file's first byte (a lock of
// the open file itself, which SQLite's own locks on the same file neither take nor drop), after
// the leftovers of stopped writers in the file's folder (files named "*<suffix>") are removed.
// Busy where another writer holds file: that writer is still at work on it. A file that cannot
// be opened is not held (its writer fails to make it in its own words).
class WriterHold {
public:
    WriterHold(const QString& file, const QString& suffix);
    ~WriterHold();
    bool Busy() const { return m_busy; }
    WriterHold(const WriterHold&) = delete;
    WriterHold& operator=(const WriterHold&) = delete;

private:
    int m_fd = -1;
    bool m_busy = false;
};

// The side files beside a database file, by their suffixes: those SQLite makes, and the record
// of the file its log belongs to (LogOwner.h).
QStringList SideFileSuffixes();

// Removes from folder the files named "*<suffix>" (suffix: ".part", ".restore") that no writer
// holds, with their side files, and side files of such a name whose file is gone. What is removed
// is decided by content too, never by the name alone: an unfinished backup only where it carries
// the mark of one (IsUnfinishedBackupHead), a side file alone only where it is no database file:
// a file the clerk named so stays. The names it
// removed. (The look at a file closes it again, which would let go of the locks SQLite holds on
// it in this process: it is made where no connection of the process has such a file open, at
// the start and before a writer of the same folder starts.)
QStringList RemoveLeftovers(const QString& folder, const QString& suffix);

} // namespace sqlitedb
