#pragma once
// The pieces of DbEngine::OpenCursor that the engines share: the cursor the caller holds, which
// hands its work to the engine's side of it (DbCursorSide), and a cursor over rows in memory.
#include "Engine.h"
#include <exception>
#include <memory>

// The engine's side of an open cursor. The engine holds it while it uses the engine's
// connection, and settles it before any other use of the connection.
class DbCursorSide {
public:
    virtual ~DbCursorSide() = default;
    // The cursor's Fetch.
    virtual void Fetch(int n, DbResult& page) = 0;
    // The cursor is gone: the engine's side ends (the engine may finish that at its next use).
    virtual void Drop() noexcept = 0;
    // Before another use of the connection: the rows the cursor has still to give are read into
    // memory and the engine's side ends. A failing read is kept for the cursor to raise after
    // the rows read before it; Settle itself never raises.
    virtual void Settle() noexcept = 0;
    // The engine closes: its side ends without reading on; the cursor raises when asked for rows
    // it had not read.
    virtual void Abandon() noexcept = 0;
};

// The cursor the caller holds.
class DbSideCursor final : public DbCursor {
public:
    explicit DbSideCursor(std::shared_ptr<DbCursorSide> side) : m_side(std::move(side)) {}
    ~DbSideCursor() override { m_side->Drop(); }
    void Fetch(int n, DbResult& page) override { m_side->Fetch(n, page); }

private:
    std::shared_ptr<DbCursorSide> m_side;
};

// Rows read ahead, given from the front, n at a time.
class DbRowQueue {
public:
    bool IsEmpty() const { return m_next >= m_rows.Rows(); }
    qsizetype Size() const { return m_rows.Rows() - m_next; }
    // Rows of the same width after those not yet given.
    void Append(TRowStore&& rows);
    // Moves at most n rows (n < 0: all) to the end of page's rows (of its values with intoStore).
    void Take(int n, DbResult& page);

private:
    TRowStore m_rows;
    qsizetype m_next = 0;
};

// page made ready for the next rows of a cursor whose result has columns: replaced as a new
// result, but with intoStore the rows it holds in values stay (a store of another width is
// replaced by an empty one).
void DbStartPage(DbResult& page, const QList<DbColumn>& columns);

// A cursor over a result read whole (a statement that is not a single SELECT).
class DbMemoryCursor final : public DbCursor {
public:
    explicit DbMemoryCursor(DbResult result);
    void Fetch(int n, DbResult& page) override;

private:
    DbResult m_head;   // the result's columns and kind, without rows
    DbRowQueue m_rows;
};

// The text of the error a cursor raises when its engine closed before it had given every row.
QString DbCursorLostText();
// The text of the error a cursor raises when reading its rest failed (error: what was raised).
QString DbCursorUnreadText(const std::exception_ptr& error);
