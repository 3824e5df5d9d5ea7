#pragma once
// Topensql: opens one statement as a result set on a query owned by the caller. An error of
// the statement is kept in the runner and turned into the silent abort (EAbort); one that is no
// statement's (see IsMachineError) is kept and raised again, to be told.
#include "platform/db/Statement.h"
#include <QString>
#include <exception>
#include <functional>

class TADOQuery;
class Topensql;

using TopensqlEvent = std::function<void(Topensql* Sender, TADOQuery* query)>;

class Topensql {
public:
    Topensql(TADOQuery* Fadoq, const QString& tmpSql);
    // A statement with its values apart (TADOQuery::SetStatement).
    Topensql(TADOQuery* Fadoq, const DbStatement& statement);
    virtual ~Topensql() = default;
    void Execute();
    const TopensqlEvent& opensqlEvent() const { return FopensqlEvent; }
    void SetopensqlEvent(TopensqlEvent e) { FopensqlEvent = std::move(e); }
    std::exception_ptr LastException() const { return FopensqlException; }

private:
    TADOQuery* Fadoquery;
    DbStatement Fsql;
    std::exception_ptr FopensqlException;
    TopensqlEvent FopensqlEvent;
};
