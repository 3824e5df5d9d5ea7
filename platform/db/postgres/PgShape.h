#pragma once
// The shape of a server statement: its text with the literal values that a comparison, an
// assignment or a VALUES list gives replaced by parameters ($1, $2, ...), and those values.
// The statements the program composes differ mostly by such values, so the statements of one
// shape share one prepared statement on a session: the server parses and plans the shape once
// instead of every text.
// Each value goes with the type the server gives the literal it replaces (a quoted text is of
// no type until its place decides it, a whole number an integer, any other number numeric),
// so that the statement means what its text meant. A literal elsewhere (a LIMIT, a function's
// argument, an operand of arithmetic, an item of an IN list, a literal with a cast) stays in the
// text, and so does a literal that a GROUP BY, ORDER BY or PARTITION BY repeats (LiteralPlaces).
#include <QByteArray>
#include <QString>
#include <QVector>

namespace pgdb {

struct PgShape {
    QString text;                // the statement with $n for every lifted literal
    QVector<QByteArray> values;  // the lifted literals as the server reads them (UTF-8)
    QVector<unsigned> types;     // the server's type of each (0: decided by its place)
    QVector<bool> nulls;         // which values are NULL (empty: none; only a bound statement's are)
};

// Splits sql into its shape; an empty text when nothing is lifted or the statement is kept
// whole (one that carries parameters already, several statements, the schema's statements).
PgShape ShapeOf(const QString& sql);

// What tells one prepared statement from another: the shape's text and its values' types (one
// text with values of other types, 1 and 1.5, is another statement for the server).
QString ShapeKey(const PgShape& shape);

} // namespace pgdb
