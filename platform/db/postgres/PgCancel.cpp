// A person's request to stop the statement that runs on the session, sent from another thread
// (the SQL tool's Ctrl-C): the server ends the statement, which then fails as cancelled.
#include "PgEngine.h"
#include <libpq-fe.h>

namespace pgdb {

void PgEngine::keepCancel()
{
    PGcancel* fresh = m_conn ? PQgetCancel(m_conn) : nullptr;
    const std::lock_guard<std::mutex> hold(m_cancelLock);
    if (m_cancel) PQfreeCancel(m_cancel);
    m_cancel = fresh;
}

bool PgEngine::CancelRunning()
{
    const std::lock_guard<std::mutex> hold(m_cancelLock);
    if (!m_cancel) return false;
    char err[256];
    return PQcancel(m_cancel, err, sizeof err) == 1;
}

} // namespace pgdb
