// Who else has an account set open: every client of a database file holds a place in the file's
// write queue (WriteQueue.h) for as long as it has the file open, in any process. The other
// programs' clients are the other workstations; this program's own connections are not others.
#include "SqliteEngine.h"

namespace sqlitedb {

int SqliteEngine::othersOpen(const DbDatabaseInfo& db)
{
    return WriteQueue::OtherProgramsOpen(db.file);
}

} // namespace sqlitedb
