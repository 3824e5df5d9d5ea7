#pragma once
// A failed sync of a database file that the program mended by copying the log into the file
// again: no write was lost, but the disk reported a failure, which the administrator is to look
// into. It goes to the program's log (log/depotrix.log in the program folder) each time, and to
// the clerk once a process and file, in Chinese, after the work that met it (when the program's
// event loop runs again, never in the middle of a unit of work).
#include <QString>

namespace sqlitedb {

// The text the clerk is told for database db whose file file had a failed sync, mended.
QString RepairedSyncText(const QString& db, const QString& file);
// Writes the mended failure to the program's log and, the first time for file, tells the clerk.
void TellRepairedSync(const QString& db, const QString& file);

} // namespace sqlitedb
