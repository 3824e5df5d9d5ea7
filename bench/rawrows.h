#pragma once
// The rows a piece of work writes into an embedded database, caught as SQLite writes them, and
// SQLite itself writing the same rows again with prepared statements: the baseline of "the
// engine writing the same rows" with none of the program's own work in it.
//   RowRecorder: on a connection, every row its statements insert, update or delete in the
//                main database (not the rows its triggers write: the triggers write them again
//                when the rows are written again), grouped as the caller asks (one group a
//                transaction): an insert with all its values, an update with the values of the
//                columns it changes, a delete with nothing but the row.
//   RowWriter:   writes such groups on a connection of its own, each group in one transaction
//                (BEGIN IMMEDIATE ... COMMIT), every row by one prepared statement (prepared
//                once, before the timing: INSERT INTO t (columns) VALUES (?...), UPDATE t SET
//                c = ?... WHERE rowid = ?, DELETE FROM t WHERE rowid = ?), values bound. A row
//                inserted into a table with an identity column takes the table's next number,
//                as the program's own inserts do (the identity is not written); a later update
//                or delete of that row in the same write finds it by the number it got.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

#ifndef SQLITE_ENABLE_PREUPDATE_HOOK
#error "define SQLITE_ENABLE_PREUPDATE_HOOK before sqlite3.h is first included: the hook is declared only then"
#endif

namespace rawrows {

struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    QByteArray bytes;

    static Value of(sqlite3_value* v)
    {
        Value r;
        r.type = sqlite3_value_type(v);
        switch (r.type) {
        case SQLITE_INTEGER: r.i = sqlite3_value_int64(v); break;
        case SQLITE_FLOAT: r.d = sqlite3_value_double(v); break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            r.bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
            break;
        default: break;
        }
        return r;
    }
    bool operator==(const Value& o) const { return type == o.type && i == o.i && d == o.d && bytes == o.bytes; }
    void bind(sqlite3_stmt* st, int at) const
    {
        switch (type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, at, i); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, at, d); break;
        case SQLITE_TEXT: sqlite3_bind_text(st, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC); break;
        case SQLITE_BLOB: sqlite3_bind_blob(st, at, bytes.constData(), int(bytes.size()), SQLITE_STATIC); break;
        default: sqlite3_bind_null(st, at); break;
        }
    }
};

struct Change {
    int op = 0;   // SQLITE_INSERT, SQLITE_UPDATE or SQLITE_DELETE
    QByteArray table;
    sqlite3_int64 rowid = 0;   // the row's id when it was written (after an insert, before else)
    QVector<int> columns;      // by their place in the table: all of an insert's, an update's changed ones
    QVector<Value> values;
};
using Group = QList<Change>;

// A table's columns as SQLite holds them, with its identity column and its row id column.
struct Table {
    QList<QByteArray> names;
    int identity = -1;   // the identity column (the row id, numbered by the table), or -1
    int rowidKey = -1;   // the INTEGER PRIMARY KEY, which is the row id, or -1
    int key = -1;        // the primary key when it is one column (the row id or another), or -1
};

inline Table tableOf(sqlite3* db, const QByteArray& name)
{
    Table t;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "PRAGMA table_info(\"" + name + "\")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    int keys = 0, integerKey = -1;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        if (sqlite3_column_int(st, 5) > 0) {
            ++keys;
            t.key = int(t.names.size());
            if (QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toUpper() == "INTEGER")
                integerKey = int(t.names.size());
        }
        t.names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    t.rowidKey = keys == 1 ? integerKey : -1;
    if (keys != 1)
        t.key = -1;
    for (int k = 0; k < t.names.size(); ++k) {
        int notNull = 0, key = 0, autoincrement = 0;
        if (sqlite3_table_column_metadata(db, "main", name.constData(), t.names[k].constData(), nullptr, nullptr,
                                          &notNull, &key, &autoincrement) == SQLITE_OK && key && autoincrement)
            t.identity = k;
    }
    return t;
}

class RowRecorder {
public:
    explicit RowRecorder(sqlite3* db) : m_db(db) { sqlite3_preupdate_hook(m_db, &RowRecorder::hook, this); }
    ~RowRecorder() { sqlite3_preupdate_hook(m_db, nullptr, nullptr); }
    RowRecorder(const RowRecorder&) = delete;
    RowRecorder& operator=(const RowRecorder&) = delete;

    // The rows written from now on go into a new group.
    void startGroup() { groups.append(Group()); }
    QList<Group> groups;

private:
    static void hook(void* self, sqlite3* db, int op, const char* dbName, const char* table, sqlite3_int64 oldKey,
                     sqlite3_int64 newKey)
    {
        auto* r = static_cast<RowRecorder*>(self);
        if (std::strcmp(dbName, "main") != 0 || sqlite3_preupdate_depth(db) > 0 || r->groups.isEmpty())
            return;
        Change c;
        c.op = op;
        c.table = table;
        c.rowid = op == SQLITE_INSERT ? newKey : oldKey;
        const int n = sqlite3_preupdate_count(db);
        for (int k = 0; k < n && op != SQLITE_DELETE; ++k) {
            sqlite3_value* now = nullptr;
            sqlite3_value* was = nullptr;
            sqlite3_preupdate_new(db, k, &now);
            if (op == SQLITE_UPDATE) {
                sqlite3_preupdate_old(db, k, &was);
                if (Value::of(was) == Value::of(now))
                    continue;
            }
            c.columns << k;
            c.values << Value::of(now);
        }
        r->groups.last() << c;
    }

    sqlite3* m_db;
};

class RowWriter {
public:
    explicit RowWriter(sqlite3* db) : m_db(db)
    {
        m_begin = prepare("BEGIN IMMEDIATE");
        m_commit = prepare("COMMIT");
    }
    ~RowWriter()
    {
        for (sqlite3_stmt* st : std::as_const(m_statements))
            sqlite3_finalize(st);
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Prepares the statements of the groups; write() then writes them.
    void load(const QList<Group>& groups)
    {
        m_groups.clear();
        for (const Group& g : groups) {
            QList<Step> steps;
            for (const Change& c : g)
                steps << stepOf(c);
            m_groups << steps;
        }
    }

    // Every group in its own transaction, in order.
    void write()
    {
        m_newIds.clear();
        for (const QList<Step>& steps : std::as_const(m_groups)) {
            run(m_begin);
            for (const Step& s : steps) {
                const Change& c = *s.change;
                int at = 1;
                for (int k = 0; k < c.columns.size(); ++k) {
                    if (c.columns[k] == s.skipped)
                        continue;
                    if (c.columns[k] == s.rowidKey && c.values[k].type == SQLITE_NULL)
                        sqlite3_bind_int64(s.statement, at++, c.rowid);
                    else
                        c.values[k].bind(s.statement, at++);
                }
                if (c.op != SQLITE_INSERT)
                    sqlite3_bind_int64(s.statement, at, m_newIds.value({c.table, c.rowid}, c.rowid));
                run(s.statement);
                if (c.op == SQLITE_INSERT)
                    m_newIds.insert({c.table, c.rowid}, sqlite3_last_insert_rowid(m_db));
            }
            run(m_commit);
        }
    }

private:
    struct Step {
        const Change* change;
        sqlite3_stmt* statement;
        int skipped;   // the column not written (the row id's), or -1
        int rowidKey;  // the column that is the row id: a value not caught is the row's id
    };

    sqlite3_stmt* prepare(const QByteArray& sql)
    {
        sqlite3_stmt*& st = m_statements[sql];
        if (!st && sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw rows: %s: %s\n", sql.constData(), sqlite3_errmsg(m_db));
            std::abort();
        }
        return st;
    }
    void run(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "raw rows: %s: %s\n", sqlite3_sql(st), sqlite3_errmsg(m_db));
            std::abort();
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
    const Table& table(const QByteArray& name)
    {
        auto it = m_tables.find(name);
        return it != m_tables.end() ? *it : *m_tables.insert(name, tableOf(m_db, name));
    }
    Step stepOf(const Change& c)
    {
        const Table& t = table(c.table);
        QByteArray sql;
        int skipped = -1;
        if (c.op == SQLITE_INSERT) {
            QByteArray names, marks;
            for (int k : c.columns) {
                if (k == t.identity) {
                    skipped = k;
                    continue;
                }
                names += (names.isEmpty() ? "\"" : ",\"") + t.names.value(k) + "\"";
                marks += marks.isEmpty() ? "?" : ",?";
            }
            sql = "INSERT INTO \"" + c.table + "\" (" + names + ") VALUES (" + marks + ")";
        } else if (c.op == SQLITE_UPDATE) {
            QByteArray sets;
            for (int k : c.columns)
                sets += (sets.isEmpty() ? "\"" : ",\"") + t.names.value(k) + "\"=?";
            sql = sets.isEmpty() ? "UPDATE \"" + c.table + "\" SET rowid=rowid WHERE rowid=?"
                                 : "UPDATE \"" + c.table + "\" SET " + sets + " WHERE rowid=?";
        } else {
            sql = "DELETE FROM \"" + c.table + "\" WHERE rowid=?";
        }
        return {&c, prepare(sql), skipped, t.rowidKey};
    }

    sqlite3* m_db;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
    QHash<QByteArray, Table> m_tables;
    QList<QList<Step>> m_groups;
    QHash<QPair<QByteArray, sqlite3_int64>, sqlite3_int64> m_newIds;   // (table, recorded id) -> id written
};

} // namespace rawrows
