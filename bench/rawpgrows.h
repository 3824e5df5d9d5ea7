#pragma once
// The rows a piece of work writes, caught on an embedded account set (rawrows.h: RowRecorder),
// written with libpq into a server account set made alike: the server baseline of "the engine
// writing the same rows" with none of the program's own work in it.
//   PgRowWriter: writes the groups on a libpq connection of its own, each group in one
//                transaction (BEGIN ... COMMIT), every row by one prepared statement (PQprepare
//                once, before the timing; executed with the values bound as text): a row at a
//                time (PQexecPrepared, one round trip a row) or in libpq's pipeline mode
//                (PQsendQueryPrepared: a group's rows sent without waiting, their answers read
//                at the group's end, every 500 rows, or when a row needs the number an insert
//                was given).
//                The server's tables are the embedded ones with their names in lower case; a
//                row is found by the table's one-column primary key: the embedded row id (an
//                identity or an integer primary key), or else the key's value, read from the
//                embedded set when the writer is made (or taken from the row's insert, for a
//                row the groups insert). A row inserted into a table with an identity column
//                takes the server's next number (INSERT ... RETURNING the key), as the
//                program's own inserts do, and a later update or delete of that row finds it by
//                that number. Every update and delete must touch exactly one row: a key that
//                finds nothing on the server aborts, so the writes cannot quietly miss.
//   sameRows:    the difference between the rows of some tables in an embedded and a server
//                account set (empty when they hold the same rows, key for key, value for value,
//                all rows or those up to given keys): the check that the rows caught on the one
//                are the rows the other writes.
#include "rawrows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QVarLengthArray>
#include <QVector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace rawpgrows {

inline QByteArray serverName(const QByteArray& name)
{
    return "\"" + name.toLower() + "\"";
}

// A table's key column on the server; aborts when it has no one-column primary key.
inline QByteArray keyOf(const rawrows::Table& t, const QByteArray& table)
{
    if (t.key < 0) {
        std::fprintf(stderr, "raw server rows: table %s has no one-column key to find its rows by\n", table.constData());
        std::abort();
    }
    return serverName(t.names[t.key]);
}

class PgRowWriter {
public:
    // recordedIn: the embedded database the groups were caught in (its tables' columns and keys);
    // the groups must outlive the writer.
    PgRowWriter(PGconn* c, sqlite3* recordedIn, const QList<rawrows::Group>& groups) : m_c(c)
    {
        QHash<QByteArray, rawrows::Table> tables;
        for (const rawrows::Group& g : groups) {
            QList<Step> steps;
            for (const rawrows::Change& c : g) {
                auto t = tables.find(c.table);
                if (t == tables.end())
                    t = tables.insert(c.table, rawrows::tableOf(recordedIn, c.table));
                steps << stepOf(c, *t);
                if (t->key != t->rowidKey)
                    findKey(recordedIn, c, *t, steps.last());
            }
            m_groups << steps;
        }
    }
    PgRowWriter(const PgRowWriter&) = delete;
    PgRowWriter& operator=(const PgRowWriter&) = delete;

    // Every group in its own transaction, in order: a row at a time, each statement waiting for
    // its answer, or pipelined: a group's statements sent without waiting, their answers read
    // at its end (or first, when a statement needs the number an insert of the group was given).
    void write(bool pipelined = false)
    {
        m_newIds.clear();
        if (pipelined && !PQenterPipelineMode(m_c))
            fail("pipeline mode", PQerrorMessage(m_c));
        for (const QList<Step>& steps : std::as_const(m_groups)) {
            issue({nullptr, "BEGIN"}, pipelined);
            for (const Step& s : steps) {
                if (pipelined && (m_sent.size() >= kMostUnanswered ||
                                  (s.change->op != SQLITE_INSERT && m_unanswered.contains({s.change->table, s.change->rowid}))))
                    drain();
                issue({&s, nullptr}, pipelined);
            }
            issue({nullptr, "COMMIT"}, pipelined);
            if (pipelined)
                drain();
        }
        if (pipelined)
            PQexitPipelineMode(m_c);
    }

    // The round trips of the pipelined writes so far: the syncs that waited for answers.
    qint64 pipelineSyncs() const { return m_syncs; }

private:
    struct Param {
        QByteArray text;
        bool null = false;
    };
    struct Step {
        const rawrows::Change* change;
        QByteArray name, sql;
        QList<Param> params;   // an update's or delete's key follows them
        bool returnsKey = false;
        QByteArray key;        // the key of a row found by a key that is not its row id
    };

    // The key value of a row whose key is not its row id: from its insert, or else from the
    // embedded set, which holds the rows the groups did not insert.
    void findKey(sqlite3* recordedIn, const rawrows::Change& c, const rawrows::Table& t, Step& s)
    {
        const QPair<QByteArray, sqlite3_int64> row{c.table, c.rowid};
        if (c.op == SQLITE_INSERT) {
            const int at = int(c.columns.indexOf(t.key));
            if (at < 0 || c.values[at].type == SQLITE_NULL) {
                std::fprintf(stderr, "raw server rows: a row of %s inserted without its key\n", c.table.constData());
                std::abort();
            }
            m_keys.insert(row, paramOf(c.values[at]).text);
            return;
        }
        s.key = m_keys.value(row);
        if (!s.key.isEmpty())
            return;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT \"" + t.names[t.key] + "\" FROM \"" + c.table + "\" WHERE rowid=?";
        if (sqlite3_prepare_v2(recordedIn, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, c.rowid);
            if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
                s.key = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (s.key.isEmpty()) {
            std::fprintf(stderr, "raw server rows: row %lld of %s is gone\n", static_cast<long long>(c.rowid), c.table.constData());
            std::abort();
        }
        m_keys.insert(row, s.key);
    }

    static Param paramOf(const rawrows::Value& v)
    {
        switch (v.type) {
        case SQLITE_INTEGER: return {QByteArray::number(v.i)};
        case SQLITE_FLOAT: return {QByteArray::number(v.d, 'g', 17)};
        case SQLITE_TEXT: return {v.bytes};
        case SQLITE_NULL: return {QByteArray(), true};
        default:
            std::fprintf(stderr, "raw server rows: a blob value is not written\n");
            std::abort();
        }
    }

    // The statements sent before their answers are read: the server stops reading statements
    // while it cannot write its answers, and this many answers (some 100 bytes each) fit in the
    // sockets' buffers, so that the server never waits for a client that waits for it.
    static constexpr qsizetype kMostUnanswered = 500;

    // A statement of a group: a row's (step) or the transaction's (sql).
    struct Sent {
        const Step* step;
        const char* sql;
    };

    [[noreturn]] static void fail(const QByteArray& what, const char* error)
    {
        std::fprintf(stderr, "raw server rows: %s: %s\n", what.constData(), error);
        std::abort();
    }

    void issue(const Sent& sent, bool pipelined)
    {
        if (!sent.step) {
            if (!pipelined)
                answer(sent, PQexec(m_c, sent.sql));
            else if (!PQsendQueryParams(m_c, sent.sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
                fail(sent.sql, PQerrorMessage(m_c));
            else
                m_sent << sent;
            return;
        }
        const Step& s = *sent.step;
        QVarLengthArray<const char*, 32> values;
        for (const Param& p : s.params)
            values << (p.null ? nullptr : p.text.constData());
        QByteArray key;
        if (s.change->op != SQLITE_INSERT) {
            key = !s.key.isEmpty() ? s.key
                                   : QByteArray::number(m_newIds.value({s.change->table, s.change->rowid}, s.change->rowid));
            values << key.constData();
        }
        if (!pipelined) {
            answer(sent, PQexecPrepared(m_c, s.name.constData(), int(values.size()), values.constData(), nullptr, nullptr, 0));
            return;
        }
        if (!PQsendQueryPrepared(m_c, s.name.constData(), int(values.size()), values.constData(), nullptr, nullptr, 0))
            fail(s.sql, PQerrorMessage(m_c));
        m_sent << sent;
        if (s.returnsKey)
            m_unanswered.insert({s.change->table, s.change->rowid});
    }

    // A statement's answer: a row's statement must have written exactly one row.
    void answer(const Sent& sent, PGresult* r)
    {
        const ExecStatusType status = PQresultStatus(r);
        if ((status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ||
            (sent.step && std::strcmp(PQcmdTuples(r), "1") != 0)) {
            const QByteArray what = sent.step ? sent.step->sql + " (row " + QByteArray::number(sent.step->change->rowid) +
                                                    ", " + PQcmdTuples(r) + " rows written)"
                                              : QByteArray(sent.sql);
            fail(what, PQresultErrorMessage(r));
        }
        if (sent.step && sent.step->returnsKey) {
            const QPair<QByteArray, sqlite3_int64> row{sent.step->change->table, sent.step->change->rowid};
            m_newIds.insert(row, std::atoll(PQgetvalue(r, 0, 0)));
            m_unanswered.remove(row);
        }
        PQclear(r);
    }

    // The answers of the statements sent in the pipeline, in order.
    void drain()
    {
        if (!PQpipelineSync(m_c))
            fail("pipeline sync", PQerrorMessage(m_c));
        ++m_syncs;
        for (const Sent& sent : std::as_const(m_sent)) {
            answer(sent, PQgetResult(m_c));
            if (PGresult* more = PQgetResult(m_c))   // each statement's answers end with none
                fail("pipeline", PQresultErrorMessage(more));
        }
        m_sent.clear();
        PGresult* sync = PQgetResult(m_c);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC)
            fail("pipeline sync", PQresultErrorMessage(sync));
        PQclear(sync);
    }

    // The statement of a change, prepared once for every change of its shape.
    Step stepOf(const rawrows::Change& c, const rawrows::Table& t)
    {
        Step s{&c, {}, {}, {}, false, {}};
        const QByteArray table = serverName(c.table), key = keyOf(t, c.table);
        int marks = 0;
        const auto mark = [&] { return "$" + QByteArray::number(++marks); };
        if (c.op == SQLITE_INSERT) {
            QByteArray names, places;
            for (int k = 0; k < c.columns.size(); ++k) {
                if (c.columns[k] == t.identity)
                    continue;
                names += (names.isEmpty() ? "" : ",") + serverName(t.names.value(c.columns[k]));
                places += (places.isEmpty() ? "" : ",") + mark();
                // A key column left to the embedded engine took the row id.
                s.params << (c.columns[k] == t.rowidKey && c.values[k].type == SQLITE_NULL
                                 ? Param{QByteArray::number(c.rowid)}
                                 : paramOf(c.values[k]));
            }
            s.returnsKey = t.identity >= 0;
            s.sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + places + ")" +
                    (s.returnsKey ? " RETURNING " + key : QByteArray());
        } else if (c.op == SQLITE_UPDATE) {
            QByteArray sets;
            for (int k = 0; k < c.columns.size(); ++k) {
                sets += (sets.isEmpty() ? "" : ",") + serverName(t.names.value(c.columns[k])) + "=" + mark();
                s.params << paramOf(c.values[k]);
            }
            s.sql = "UPDATE " + table + " SET " + (sets.isEmpty() ? key + "=" + key : sets) + " WHERE " + key + "=" + mark();
        } else {
            s.sql = "DELETE FROM " + table + " WHERE " + key + "=" + mark();
        }
        QByteArray& name = m_prepared[s.sql];
        if (name.isEmpty()) {
            name = "raw" + QByteArray::number(m_prepared.size());
            PGresult* r = PQprepare(m_c, name.constData(), s.sql.constData(), marks, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "raw server rows: %s: %s\n", s.sql.constData(), PQresultErrorMessage(r));
                std::abort();
            }
            PQclear(r);
        }
        s.name = name;
        return s;
    }

    PGconn* m_c;
    QHash<QByteArray, QByteArray> m_prepared;   // statement -> its prepared name
    QList<QList<Step>> m_groups;
    QHash<QPair<QByteArray, sqlite3_int64>, qint64> m_newIds;   // (table, recorded id) -> id written
    QHash<QPair<QByteArray, sqlite3_int64>, QByteArray> m_keys;  // (table, recorded id) -> key, not a row id
    QList<Sent> m_sent;                                          // sent in the pipeline, not yet answered
    QSet<QPair<QByteArray, sqlite3_int64>> m_unanswered;         // inserts sent whose number is not yet known
    qint64 m_syncs = 0;
};

// One value as text, alike on both engines: a number by its value, a time without a zero fraction.
inline QString comparable(const QByteArray& text)
{
    bool number = false;
    const double d = text.toDouble(&number);
    if (number)
        return QString::number(d, 'g', 12);
    static const QRegularExpression time(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d)(?:[ T](\\d\\d:\\d\\d:\\d\\d)(?:\\.0*)?)?$"));
    const QString s = QString::fromUtf8(text);
    const auto m = time.match(s);
    if (m.hasMatch())
        return m.captured(1) + u' ' + (m.capturedLength(2) ? m.captured(2) : QStringLiteral("00:00:00"));
    return s;
}

// The highest key of each table in an embedded account set.
inline QHash<QByteArray, qint64> highestKeys(sqlite3* embedded, const QList<QByteArray>& tables)
{
    QHash<QByteArray, qint64> highest;
    for (const QByteArray& table : tables) {
        const rawrows::Table t = rawrows::tableOf(embedded, table);
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "SELECT max(\"" + t.names.value(t.key) + "\") FROM \"" + table + "\"";
        if (t.key >= 0 && sqlite3_prepare_v2(embedded, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            highest.insert(table, sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    return highest;
}

// The rows of the tables in both account sets, by key (with upTo, only those whose key is at
// most the table's number there); empty when they are the same.
inline QString sameRows(sqlite3* embedded, PGconn* server, const QList<QByteArray>& tables,
                        const QHash<QByteArray, qint64>& upTo = {})
{
    for (const QByteArray& table : tables) {
        const rawrows::Table t = rawrows::tableOf(embedded, table);
        QByteArray embeddedColumns, serverColumns;
        for (const QByteArray& n : t.names) {
            embeddedColumns += (embeddedColumns.isEmpty() ? "\"" : ",\"") + n + "\"";
            serverColumns += (serverColumns.isEmpty() ? "" : ",") + serverName(n);
        }
        const QByteArray order = (upTo.contains(table) ? " WHERE " + keyOf(t, table) + "<=" + QByteArray::number(upTo[table])
                                                       : QByteArray()) +
                                 " ORDER BY " + keyOf(t, table);
        QList<QStringList> rows[2];
        sqlite3_stmt* st = nullptr;
        const QByteArray select = "SELECT " + embeddedColumns + " FROM \"" + table + "\"" + order;
        if (sqlite3_prepare_v2(embedded, select.constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("%1: %2").arg(QString::fromUtf8(select), QString::fromUtf8(sqlite3_errmsg(embedded)));
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int k = 0; k < t.names.size(); ++k)
                row << (sqlite3_column_type(st, k) == SQLITE_NULL
                            ? QStringLiteral("NULL")
                            : comparable(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, k)))));
            rows[0] << row;
        }
        sqlite3_finalize(st);
        PGresult* r = PQexec(server, ("SELECT " + serverColumns + " FROM " + serverName(table) + order).constData());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString error = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            return error;
        }
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            for (int k = 0; k < t.names.size(); ++k)
                row << (PQgetisnull(r, i, k) ? QStringLiteral("NULL") : comparable(QByteArray(PQgetvalue(r, i, k))));
            rows[1] << row;
        }
        PQclear(r);
        for (int i = 0; i < std::max(rows[0].size(), rows[1].size()); ++i)
            if (rows[0].value(i) != rows[1].value(i))
                return QStringLiteral("%1, row %2: embedded (%3), server (%4)")
                    .arg(QString::fromUtf8(table))
                    .arg(i + 1)
                    .arg(rows[0].value(i).join(u','), rows[1].value(i).join(u','));
    }
    return QString();
}

} // namespace rawpgrows
