/*
 * Holds the engine-shared cursor pieces. DbRowQueue keeps read-ahead rows in a TRowStore with
 * m_next, the first row not yet given; DbMemoryCursor fills one from a result read whole and hands
 * rows out page by page through DbStartPage and Take. DbEngine::OpenCursor executes the statement
 * into a store and wraps it in such a cursor. Two functions build the user-facing error texts.
 */
#include "CursorSide.h"
#include "EngineMessages.h"
#include "platform/rtl/Exceptions.h"

void DbRowQueue::Append(TRowStore&& rows)
{
    // An empty queue takes the new store over without copying.
    if (IsEmpty()) {
        m_rows = std::move(rows);
        m_next = 0;
        return;
    }
    // The rows not yet given, then the new ones: the given ones go.
    TRowStore all(m_rows.Columns());
    all.AppendFrom(m_rows, m_next, Size());
    all.Append(std::move(rows));
    m_rows = std::move(all);
    m_next = 0;
}

void DbRowQueue::Take(int n, DbResult& page)
{
    // Size 5: n 3 takes 3, n -1 or n 8 takes 5.
    const qsizetype count = n < 0 ? Size() : std::min<qsizetype>(n, Size());
    if (page.intoStore) {
        if (page.values.Columns() != m_rows.Columns())
            page.values = TRowStore(m_rows.Columns());
        // The store moves whole only when the page is empty and the queue is unread.
        if (m_next == 0 && count == m_rows.Rows() && page.values.Rows() == 0)
            page.values = std::move(m_rows);   // the whole queue: handed over as it is
        else
            page.values.AppendFrom(m_rows, m_next, count);
    } else {
        page.rows.reserve(page.rows.size() + count);
        for (qsizetype r = m_next; r < m_next + count; ++r) {
            const auto values = m_rows.RowValues(r);
            page.rows.push_back(DbRow(values.begin(), values.end()));
        }
    }
    m_next += count;
    if (IsEmpty()) {
        // An emptied queue restarts with a fresh store at 0, so the next Append takes the fast
        // path.
        m_rows = TRowStore(m_rows.Columns());
        m_next = 0;
    }
}

void DbStartPage(DbResult& page, const QList<DbColumn>& columns)
{
    const int width = int(columns.size());
    // The store is taken out before Clear so its rows survive.
    TRowStore kept = page.intoStore && page.values.Columns() == width ? std::move(page.values) : TRowStore(width);
    page.Clear();
    page.hasResultSet = true;
    page.columns = columns;
    page.values = std::move(kept);
}

DbMemoryCursor::DbMemoryCursor(DbResult result)
{
    if (result.intoStore) {
        m_rows.Append(std::move(result.values));
    } else {
        // Rows given as lists: kept in a store of their width.
        TRowStore rows(int(result.columns.size()));
        for (DbRow& row : result.rows) {
            TRowStore::NewRow to(rows);
            for (Variant& v : row) to.Put(std::move(v));
            to.Done();
        }
        m_rows.Append(std::move(rows));
    }
    // The held result keeps only its columns and counts.
    result.rows.clear();
    result.values = TRowStore();
    m_head = std::move(result);
}

void DbMemoryCursor::Fetch(int n, DbResult& page)
{
    DbStartPage(page, m_head.columns);
    // Copied after DbStartPage, which always sets hasResultSet.
    page.hasResultSet = m_head.hasResultSet;
    page.rowsAffected = m_head.rowsAffected;
    m_rows.Take(n, page);
}

QString DbCursorLostText()
{
    return QStringLiteral("与数据库的连接在查询的数据读完之前已经关闭，数据没有读完。请关闭这个窗口，重新打开后再查询。");
}

QString DbCursorUnreadText(const std::exception_ptr& error)
{
    const QString why = ClerkErrorText(error);
    // Without an error text, a general message is used.
    return why.isEmpty() ? QStringLiteral("查询的数据没有读完。请关闭这个窗口，重新打开后再查询。")
                         : QStringLiteral("查询的数据没有读完：") + why;
}

std::unique_ptr<DbCursor> DbEngine::OpenCursor(const QString& tsql, int firstRows)
{
    // The whole result is read into memory; firstRows has no effect here.
    Q_UNUSED(firstRows);
    DbResult r;
    r.intoStore = true;
    Execute(tsql, r);
    return std::make_unique<DbMemoryCursor>(std::move(r));
}
