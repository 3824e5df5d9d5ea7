#pragma once
// A statement as the program sends it: its T-SQL text, in which each value stands as a "?"
// outside the strings, and the values in their order. Names (tables, columns) are part of the
// text, checked where it is composed; a value the program writes never is: it reaches the engine
// apart from the text, the way the engine binds it.
#include "EngineBound.h"
#include <utility>

struct DbStatement {
    QString text;
    QVector<Variant> values;

    DbStatement() = default;
    // A text without values (a constant statement, one made of names only).
    DbStatement(QString t) : text(std::move(t)) {}
    DbStatement(QString t, QVector<Variant> v) : text(std::move(t)), values(std::move(v)) {}

    // The text with the values written in (BoundStatementText): what the trace and the clerk
    // are shown, and what an engine that takes texts only runs.
    QString display() const { return values.isEmpty() ? text : BoundStatementText(text, values); }
};

// a's text followed by b's, and a's values followed by b's: a statement composed of parts, each
// part's values with it.
inline DbStatement& operator+=(DbStatement& a, const DbStatement& b)
{
    a.text += b.text;
    a.values += b.values;
    return a;
}
inline DbStatement operator+(DbStatement a, const DbStatement& b)
{
    return a += b;
}

// Runs s on engine with its values bound where the engine takes them apart (DbBoundStatements),
// else as its display text: the same rows, effect and error either way.
void ExecuteStatement(DbEngine& engine, const DbStatement& s, DbResult& result, int maxRows = 0);

// DbEngine::OpenCursor over s, its values bound where the engine takes them apart, else over its
// display text.
std::unique_ptr<DbCursor> OpenStatementCursor(DbEngine& engine, const DbStatement& s, int firstRows);
