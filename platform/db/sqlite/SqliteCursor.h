#pragma once
// The embedded engine's cursor: the query's prepared statement, stepped in place as the rows
// are asked for. Outside a transaction the statement keeps its read snapshot until it ends, so
// the pages of one cursor are one consistent result.
#include "SqliteValues.h"
#include "platform/db/CursorSide.h"
#include "platform/db/EngineMessages.h"

struct sqlite3_stmt;

namespace sqlitedb {

class SqliteEngine;

class SqliteCursor final : public DbCursorSide {
public:
    // Takes the statement over; the engine registers the cursor as its open one.
    SqliteCursor(SqliteEngine& engine, sqlite3_stmt* stmt);
    ~SqliteCursor() override;

    void Fetch(int n, DbResult& page) override;
    void Drop() noexcept override;
    void Settle() noexcept override;
    void Abandon() noexcept override;

private:
    // Steps at most n rows (n < 0: to the end) onto the rows of rows; ends the statement at its
    // end or at an error (whose text it returns; empty otherwise).
    EngineFailure step(int n, DbResult& rows);
    // Finalizes the statement and lets go of the engine.
    void end() noexcept;

    SqliteEngine* m_engine;
    sqlite3_stmt* m_stmt;
    ColumnReader m_reader;
    DbRowQueue m_rest;        // read by Settle
    EngineFailure m_error;    // of a read that failed in Settle, raised after m_rest
    bool m_lost = false;      // the engine closed before the end
};

} // namespace sqlitedb
