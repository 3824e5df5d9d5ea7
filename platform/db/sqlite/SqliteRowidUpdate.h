#pragma once
// An UPDATE that finds its rows by a WHERE clause, on a table with triggers: SQLite first
// gathers the rows into a temporary table of its own (while triggers fire it cannot update the
// rows as it finds them), which costs as much as the update itself. The program's writes find
// one row each (a material's stock, a batch by the line that made it). For such a statement
// this finds the row's id first, by the same clause, and updates the row by its id: the same
// row, the same values, the same triggers, without the temporary table. A clause that finds
// more rows runs the statement as written; one that finds none changes nothing, as the
// statement would.
#include "SqliteBoundValues.h"
#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlitedb {

class RowidUpdate {
public:
    // For the prepared statement text (a statement of the engine's dialect, its values as "?"),
    // when it is such an UPDATE of one table and SQLite gathers its rows first; null otherwise.
    static std::unique_ptr<RowidUpdate> For(sqlite3* db, const QString& text);
    ~RowidUpdate();
    RowidUpdate(const RowidUpdate&) = delete;
    RowidUpdate& operator=(const RowidUpdate&) = delete;

    enum class Outcome { Done, Failed, AsWritten };
    // The update with the statement's values (shape's, in their order). Done: the row was
    // updated, or no row was found (changes tells); Failed: the update failed (the connection's
    // error says why, nothing of it stays); AsWritten: the clause finds more than one row.
    Outcome Run(const BoundStatement& shape, qint64& changes);

private:
    RowidUpdate() = default;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_find = nullptr;     // SELECT rowid FROM t WHERE ... LIMIT 2
    sqlite3_stmt* m_update = nullptr;   // UPDATE t SET ... WHERE rowid=?
    int m_setValues = 0;                // the values of the SET clause; those of WHERE follow
};

} // namespace sqlitedb
