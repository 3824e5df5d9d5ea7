// Who else has an account set open: every client of a database file holds a place in the file's
// write queue (WriteQueue.h) for as long as it has the file open, in any process.
#include "SqliteEngine.h"

namespace sqlitedb {

int SqliteEngine::othersOpen(const DbDatabaseInfo& db)
{
    // This client's own place is not in the way of its own look at the queue it holds.
    if (db.name.compare(m_current, Qt::CaseInsensitive) == 0) return m_queue.OthersOpenCount();
    return WriteQueue::ClientsOf(db.file);
}

} // namespace sqlitedb
