#pragma once
// The server engine's cursor: DECLARE ... NO SCROLL CURSOR and FETCH. It runs in the caller's
// transaction or, outside one, in a transaction of its own that ends with it. The first
// exchange reads the first page and one row more (a short result ends there), and the same text
// asks for the first read-ahead: the first page is handed out while the server goes on to the
// next rows, with no wait for the client to ask for them. Later ones read ahead kChunk rows at a time;
// the server produces no more rows than the result has, so a short result costs it no more than
// its rows, and a long one takes few round trips (100,000 rows take about fifteen). A round
// trip the client waits for costs it more than the rows it brings whenever the server is not at
// once at work (a busy machine, a network): the read-ahead does not grow from small chunks, each
// a wait of its own, but asks for a whole chunk at once. Each read-ahead is asked for as soon as
// the rows before it have arrived, before they are converted and handed out: the server reads
// the next chunk while the client takes in the last one, and neither waits for the other. The
// engine's next other use of the connection first takes the answer in flight (Settle).
#include "platform/db/CursorSide.h"
#include "platform/db/EngineMessages.h"

struct pg_result;

namespace pgdb {

class PgEngine;
struct PgBoundStatement;

class PgCursor final : public DbCursorSide {
public:
    static constexpr int kChunk = 8192;

    // Declares the cursor for pg (the server's text of a plain SELECT) and reads its first rows.
    // bound: pg's shape, the values apart from the text, that the cursor is declared with.
    static std::unique_ptr<DbCursor> Open(PgEngine& engine, const QString& pg, int firstRows,
                                          const PgBoundStatement* bound = nullptr);

    void Fetch(int n, DbResult& page) override;
    void Drop() noexcept override;
    void Settle() noexcept override;
    void Abandon() noexcept override;

    PgCursor(PgEngine& engine, const QString& pg, bool ownTransaction);

private:
    enum class State {
        Open,     // the server's cursor is open
        Ending,   // its transaction's commit is sent; the answer is read at the engine's next use
        Ended,
    };
    // Sends text, whose last statement is a FETCH, and queues the rows it gives; asked: the
    // rows the FETCH asks for (< 0: all), fewer ending the cursor. aheadSent: text ends with a
    // second FETCH of kChunk rows, the read-ahead, whose answer is left in flight. Returns the
    // error of a failing statement, after undoing it; an empty text when all went well.
    EngineFailure exchange(const QString& text, int asked, bool aheadSent = false);
    // Takes the answers to what was sent and queues their rows; asked, aheadSent as for
    // exchange; ahead: the next read-ahead may be sent before the rows are converted.
    EngineFailure collect(int asked, bool ahead, bool aheadSent = false);
    // Whether the columns of r are named without a word with the server.
    bool declared(const pg_result* r) const;
    // Asks for the next chunk without waiting for it (m_pending).
    void sendAhead() noexcept;
    // Takes and drops the answer to a read-ahead in flight.
    void dropAhead() noexcept;
    static QString fetchText(int count);
    // At the end of the rows: the server's side ends; wait: at once, not at the next use.
    void end(bool wait) noexcept;
    // After a failing statement: the cursor's transaction, or the caller's statement, undone.
    void undo() noexcept;
    void letGo() noexcept;   // the engine no longer holds this cursor as its open one

    PgEngine* m_engine;
    QString m_sql;
    bool m_own;
    State m_state = State::Open;
    int m_pending = 0;             // the rows a read-ahead in flight asks for (0: none)
    QList<DbColumn> m_columns;
    DbRowQueue m_rows;             // read ahead, not yet given
    EngineFailure m_error;         // of a read that failed in Settle, raised after m_rows
    bool m_lost = false;           // the engine closed before the end
};

} // namespace pgdb
