#pragma once
// The server's errors as the engine's files read them (ServerErrorText, in PgEngine.h, gives the
// message the engine raises).
#include "PgEngine.h"
#include <QByteArray>
#include <QString>

namespace pgdb {

// Whether the server may have refused an empty text as a date ('' written into a datetime
// column, which the program's server reads as 1900-01-01): it refused a text as a date, by its
// SQLSTATE whatever language it speaks. Which text, only the statement tells (EmptyDateAt).
bool EmptyDateRefused(const pg_result* r);

// Where in sql, which begins at start in the text the server read, stands the empty (or blank)
// text the server refused as a date; -1 when the server names no such place.
qsizetype EmptyDateAt(const pg_result* r, const QString& sql, qsizetype start);
// sql with the blank text that stands at at (EmptyDateAt) written as 1900-01-01.
QString WithBlankDate(const QString& sql, qsizetype at);

// The clerk's text of an error the server reported with SQLSTATE state, classed by the state: a
// lost session, a full disk, memory short, a read-only database, a second row under a key or a
// unique index (table: the table the server names, keyDetail: its detail "Key (a, b)=(...)"), a
// table the statement names that the database lacks. message (the server's primary message)
// only gives the name the text repeats: a message worded otherwise keeps its class. Empty for
// an error of any other class.
QString ServerFailureText(const char* state, const QString& message, const QString& table = QString(),
                          const QString& keyDetail = QString());
// The same with its class; an empty text and no class for an error of any other class.
EngineFailure ServerClassedFailure(const char* state, const QString& message, const QString& table = QString(),
                                   const QString& keyDetail = QString());

// A statement's error as the server reports it: its SQLSTATE, its primary message (in the
// language the server speaks), the server's function that raised it, and the constraint, table
// and column it names (any may be empty).
struct ServerReport {
    QByteArray state;
    QString message;
    QString function;
    QString constraint;
    QString table;
    QString column;
    QString near;   // the name the server points at in the statement, where the statement is known
};

// The failure of result r of the statements sent as text sent (the failed one beginning at start
// there), as ServerFailure (PgEngine.h) gives it; the statement tells which of the names the
// message quotes is the one the server points at.
EngineFailure ServerFailure(pg_conn* c, const pg_result* r, const QString& sent, qsizetype start);

// T-SQL's text (in Chinese) of a statement's error the server reported, read by its SQLSTATE
// (and, where one state holds several errors, the function that raised it); the message gives
// only the names it quotes, so a server that speaks Chinese or another language is read as one
// that speaks English. Empty for an error of another state.
QString ServerStatementText(const ServerReport& report);

// The client library's reason for a failed connection to address, in the clerk's words where it
// is one of the usual ones.
QString ConnectFailureText(const PgAddress& address, const QString& reason);

} // namespace pgdb
