#pragma once
// The system as SQLite's own file layer meets it, for tests only (never the shipped program):
// SQLite's calls to the system that open and write files are replaced (its own means of doing
// so), so that a test sees the engine meet the errors a full disk or a read-only file gives,
// as the system gives them, and SQLite's own code answer them as it answers the real ones.
// Files that the engine opens itself (the write queue's file) are not touched.
#include <functional>
#include <string>

namespace sqlitedb::testfs {

// What a write is about to do to a file: the file's path, where the write ends and how long
// the file is before it.
struct FileWrite {
    std::string path;
    long long end = 0;
    long long size = 0;
    bool Grows() const { return end > size; }
};
// fail is asked before each write SQLite makes to a file (on the writing thread): the error
// number the write fails with before any byte of it is written, as a full disk fails a write
// that needs room (ENOSPC), or 0 for none. Empty: no write fails so.
void FailFileWrites(std::function<int(const FileWrite& write)> fail);

// While on, SQLite opens files as a user other than the superuser does, whom the system refuses
// what the permissions of files and folders forbid (EACCES): to open for writing a file
// without write permission, to make or remove a file in a folder without it. A test that makes a file or
// folder read-only with chmod sees the same when it runs as the superuser, whom the system
// lets write anyway. The answer to "may it be written" (access) follows the same rule.
void OpenFilesAsAUser(bool on);

} // namespace sqlitedb::testfs
