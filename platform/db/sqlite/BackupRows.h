#pragma once
// A backup file is read as data, never as code: the database it restores into gets its tables,
// indexes and views from the program's template, and from the backup only the rows of the
// template's tables and columns, matched by name and written as values. Nothing the file
// declares (schema text, views, triggers, constraints, defaults, computed columns) is run.
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

// The account-set template every restore takes its schema from: <program folder>/dpxdata/materialdb.
// RESTORE DATABASE on both engines gives the database the template's schema and the backup's rows
// of its tables and columns, as values; a backup of other tables or columns is refused, and a
// refused or failed restore leaves an existing database as it was, online.
QString SchemaTemplateFile();

namespace sqlitedb {

// Makes workFile a database with the template's schema holding the rows of backupFile. Raises,
// naming the reason, for a backup that cannot be read, is damaged, or whose tables or columns
// are not the template's, and for a value that does not fit its template column (text in a
// number or date column, NULL where the column takes none, a repeated key, a text longer than
// its column, a bit other than 0 or 1, more decimals than the column keeps, a date outside
// 1753-01-01 to 9999-12-31, text with a NUL character or bytes that are no UTF-8, binary data),
// naming the table, the column and the row; the reasons are Chinese. workFile is then left for
// the caller to remove. A failure to write the work file is refused in Chinese too, with the
// engine's words after it.
void BuildFromBackup(const QString& templateFile, const QString& backupFile, const QString& workFile, int timeoutMs);

// A backup is whole once its last write has put the program's mark and the number of rows its
// tables hold into the file's header (the fields SQLite keeps for an application's use); the
// writers of a backup (both engines, and so the template and the sample the build makes) call
// this on the complete file, before they give it its name. A restore refuses, before anything is
// replaced, a file named as a backup left unfinished ("<name>.part"), a file shorter than the
// pages its header counts (cut short by a full disk, a killed copy or removable media pulled
// out), and a marked file whose tables hold another number of rows than its mark says. A file
// without the mark is a backup of an earlier release: it is restored when it passes SQLite's
// check of every page (a file cut short fails it) and is not a ".part". Raises EOleException, in
// Chinese with SQLite's words after them, when the mark cannot be written.
void MarkBackupWhole(sqlite3* db);
// The suffix of a backup file still being written, which a restore refuses and the restore
// dialog does not list.
QString UnfinishedBackupSuffix();
// A backup carries the mark of one still being written from the first write of its file until
// MarkBackupWhole: a file cut short, or left by a writer that was stopped and renamed, is refused
// whatever its name, and never passes as a backup of an earlier release (a file with neither
// mark). StartUnfinishedBackup makes partFile with that mark: a copy of templateFile (empty: an
// empty database), the mark in place of the template's; false where the file could not be made
// or written (the writer says so in its words). MarkBackupUnfinished puts the mark into the
// database of db (in its transaction or one of its own); it raises EOleException in Chinese.
bool StartUnfinishedBackup(const QString& partFile, const QString& templateFile = QString());
void MarkBackupUnfinished(sqlite3* db);
// Whether a file beginning with head is what a backup writer leaves before its last write: it
// carries the mark of a backup still being written, or holds less than a database's header (a
// writer stopped before its first page). A whole backup, or any other database, is not.
bool IsUnfinishedBackupHead(const QByteArray& head);
// Whether the header's application field holding field carries one of a backup's marks (whole,
// or still being written).
bool IsBackupMark(quint32 field);
// The refusal of a backup into backupFile, whose name ends the way the program names the files
// it writes for a while and removes when their writer was stopped (an unfinished backup, a
// restore's work file, or a side file of either): such a backup would be taken for one of them.
// So is a name ending as a database's side file (its log, shared memory, journal): the database
// of the name before that ending would take the backup for its own. Empty for any other name.
QString ReservedBackupNameText(const QString& backupFile);
// For tests: watch is called with the unfinished backup file at each step of a backup's writing
// (on both engines); what the file holds then is what a writer stopped at that moment leaves.
// The writers call BackupStep. An empty watch: none (the program).
void WatchBackupSteps(std::function<void(const QString&)> watch);
void BackupStep(const QString& partFile);

// The refusal of a file that is no backup at all (text, random bytes): both engines say so.
QString NotABackupText(const QString& backupFile);
// The refusal of a backup file that is not there: both engines say so.
QString NoBackupFileText(const QString& backupFile);
// The refusal of a backup file to write (writing) or to read whose path, with its folders, is
// longer than the embedded engine's file layer opens, counting the endings of the files the
// engine keeps beside it for a while; empty for any other. Both engines write and read backups
// through that layer.
QString LongBackupPathText(const QString& backupFile, bool writing);

// The bill-number pool's flag columns are the account set's own: a backup carries the set's.
bool IsPoolTable(const QString& table);
// The statement the data module makes the pool with, for the flag columns among columns (names
// of letters, digits and underscores after "im" or "ex"; other names are left out).
QString PoolCreateStatement(const QStringList& columns);

} // namespace sqlitedb
