#include "Executesql.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"

Texecsql::Texecsql(TADOQuery* fadoq, const QString& tmpsql) : Fadoquery(fadoq), Fsql(tmpsql) {}
Texecsql::Texecsql(TADOQuery* fadoq, const DbStatement& statement) : Fadoquery(fadoq), Fsql(statement) {}

void Texecsql::Execute()
{
    try {
        Fadoquery->Close();
        Fadoquery->SetStatement(Fsql);
        Fadoquery->ExecSQL();
        if (FexecsqlEvent)
            FexecsqlEvent(this, Fadoquery);
    } catch (...) {
        // A failing statement ends in the silent abort. What is no statement's failure (the
        // database may not hold its last commit or takes no more writes, its disk is full, its
        // server gone, memory short) is raised on, for the user to be told.
        FexecsqlException = std::current_exception();
        if (IsMachineError(FexecsqlException))
            throw;
        Abort();
    }
}
