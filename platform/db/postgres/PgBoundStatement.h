#pragma once
// A server statement with its values bound: its text with parameters ($1, $2, ...) where its values
// stand, and those values apart. A statement whose values come bound (ExecuteBound) goes as its
// bound statement: the statements of one text share one prepared statement on a session, which the server
// parses and plans once instead of every time.
// Each value goes with the type the server gives the literal it stands for (a quoted text is of
// no type until its place decides it, a whole number an integer, any other number numeric), so
// that the statement means what its text with the values written in means.
#include <QByteArray>
#include <QString>
#include <QVector>

class Variant;

namespace pgdb {

struct PgBoundStatement {
    QString text;                // the statement with $n for every value
    QVector<QByteArray> values;  // the values as the server reads them (UTF-8)
    QVector<unsigned> types;     // the server's type of each (0: decided by its place)
    QVector<bool> nulls;         // which values are NULL (empty: none)
};

// The bound statement of pg (a server text whose values stand as "?" marks) with values bound as
// ExecuteBound binds them; false where the marks are not the values' or a value is bound never.
bool ServerStatementOf(const QString& pg, const QVector<Variant>& values, PgBoundStatement& statement);

// Whether a value of the statement is a blank text of no type (its place decides it): a date to
// T-SQL where the server needs one (1900-01-01), no date to the server.
bool HasBlankText(const PgBoundStatement& statement);

// What tells one prepared statement from another: the statement's text and its values' types (one
// text with values of other types, 1 and 1.5, is another statement for the server).
QString PreparedKey(const PgBoundStatement& statement);

} // namespace pgdb
