#pragma once
// What an engine offers for a statement whose values come apart from its text: it runs the
// statement the text with the values written in stands for, without writing them into a text
// and reading them out of it again. An engine without it takes the text (BoundStatementText).
#include "platform/db/Engine.h"
#include <functional>

class DbBoundStatements {
public:
    virtual ~DbBoundStatements() = default;

    // Runs one statement whose values stand in tsql as "?" marks, each given in values in their
    // order: the statement BoundStatementText(tsql, values) is, with its effect, its answer and
    // its errors. maxRows as Execute's.
    virtual void ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result,
                              int maxRows = 0) = 0;

    // DbEngine::OpenCursor over the statement tsql with values stands for, its values bound as
    // ExecuteBound binds them: the same rows, pages and refusals.
    virtual std::unique_ptr<DbCursor> OpenBoundCursor(const QString& tsql, const QVector<Variant>& values,
                                                      int firstRows) = 0;
};

// tsql with each "?" outside its strings replaced by the next of values: a number as written
// (an integer in decimal, a floating-point value as FloatToChars writes it), a text as a quoted
// string of exactly its characters (its quotes doubled), Null as NULL, an array (a key list,
// KeyLists.h) as its items separated by commas, NULL when it has none.
QString BoundStatementText(const QString& tsql, const QVector<Variant>& values);

// The "?" marks of sql (an engine's own SQL text) outside its strings and comments: their number,
// each mark's place (from, to) handed to each in order; -1 where sql holds a parameter of another
// form or an unclosed string.
qsizetype StatementMarks(const QString& sql, const std::function<void(qsizetype from, qsizetype to)>& each = {});
