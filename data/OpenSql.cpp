#include "OpenSql.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"

Topensql::Topensql(TADOQuery* Fadoq, const QString& tmpSql) : Fadoquery(Fadoq), Fsql(tmpSql) {}
Topensql::Topensql(TADOQuery* Fadoq, const DbStatement& statement) : Fadoquery(Fadoq), Fsql(statement) {}

void Topensql::Execute()
{
    try {
        Fadoquery->Close();
        Fadoquery->SetStatement(Fsql);
        Fadoquery->Open();
        if (FopensqlEvent)
            FopensqlEvent(this, Fadoquery);
    } catch (...) {
        // A failing statement ends in the silent abort. What is no statement's failure (the
        // database may not hold its last commit or takes no more writes, its disk is full, its
        // server gone, memory short) is raised on, for the user to be told.
        FopensqlException = std::current_exception();
        if (IsMachineError(FopensqlException))
            throw;
        Abort();
    }
}
