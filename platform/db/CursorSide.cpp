#include "CursorSide.h"
#include "platform/rtl/Exceptions.h"

void DbRowQueue::Append(QList<DbRow>&& rows)
{
    if (IsEmpty()) {
        m_rows = std::move(rows);
        m_next = 0;
        return;
    }
    // The rows not yet given, then the new ones: the given ones go.
    QList<DbRow> all;
    all.reserve(Size() + rows.size());
    for (qsizetype i = m_next; i < m_rows.size(); ++i) all.push_back(std::move(m_rows[i]));
    for (DbRow& r : rows) all.push_back(std::move(r));
    m_rows = std::move(all);
    m_next = 0;
}

void DbRowQueue::Take(int n, QList<DbRow>& out)
{
    const qsizetype count = n < 0 ? Size() : std::min<qsizetype>(n, Size());
    if (count == m_rows.size() && out.isEmpty()) {   // the whole queue: handed over as it is
        out = std::move(m_rows);
        m_rows.clear();
        m_next = 0;
        return;
    }
    out.reserve(out.size() + count);
    for (qsizetype i = 0; i < count; ++i) out.push_back(std::move(m_rows[m_next++]));
    if (IsEmpty()) {
        m_rows.clear();
        m_next = 0;
    }
}

DbMemoryCursor::DbMemoryCursor(DbResult result)
{
    m_rows.Append(std::move(result.rows));
    result.rows.clear();
    m_head = std::move(result);
}

void DbMemoryCursor::Fetch(int n, DbResult& page)
{
    page = m_head;
    m_rows.Take(n, page.rows);
}

QString DbCursorLostText()
{
    return QStringLiteral("The connection was closed before the query's rows were all read.");
}

std::unique_ptr<DbCursor> DbEngine::OpenCursor(const QString& tsql, int firstRows)
{
    Q_UNUSED(firstRows);
    DbResult r;
    Execute(tsql, r);
    return std::make_unique<DbMemoryCursor>(std::move(r));
}
