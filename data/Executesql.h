#pragma once
// Texecsql: runs one statement without a result set on a query owned by the caller. An error
// of the statement is kept in the runner and turned into the silent abort (EAbort), so the
// database's message is never shown; callers that need a result catch the abort. An error that
// is no statement's (see IsMachineError) is kept and raised again, to be told.
#include "platform/db/Statement.h"
#include <QString>
#include <exception>
#include <functional>

class TADOQuery;
class Texecsql;

// Why the last statement that the data module's execsql ran failed, in the words a clerk is
// shown (see ClerkErrorText); empty after a success.
const QString& lastexecsqlerror();

using TexecsqlEvent = std::function<void(Texecsql* Sender, TADOQuery* query)>;

class Texecsql {
public:
    Texecsql(TADOQuery* fadoq, const QString& tmpsql);
    // A statement with its values apart (TADOQuery::SetStatement).
    Texecsql(TADOQuery* fadoq, const DbStatement& statement);
    virtual ~Texecsql() = default;
    void Execute();
    const TexecsqlEvent& ExecsqlEvent() const { return FexecsqlEvent; }
    void SetExecsqlEvent(TexecsqlEvent e) { FexecsqlEvent = std::move(e); }
    // The error caught by the last Execute (nothing reads it but diagnostics and tests).
    std::exception_ptr LastException() const { return FexecsqlException; }

private:
    TADOQuery* Fadoquery;
    DbStatement Fsql;
    std::exception_ptr FexecsqlException;
    TexecsqlEvent FexecsqlEvent;
};
