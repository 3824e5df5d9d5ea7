#include "Executesql.h"
#include "platform/db/ADOQuery.h"
#include "platform/rtl/Exceptions.h"

Texecsql::Texecsql(TADOQuery* fadoq, const QString& tmpsql) : Fadoquery(fadoq), Fsql(tmpsql) {}

void Texecsql::Execute()
{
    try {
        Fadoquery->Close();
        Fadoquery->SQL().clear();
        Fadoquery->SQL().append(Fsql);
        Fadoquery->ExecSQL();
        if (FexecsqlEvent)
            FexecsqlEvent(this, Fadoquery);
    } catch (const ENotDurable&) {
        // Not a statement's failure to abort silently: the database may not hold its last
        // commit, or takes no more writes, and the user is told so.
        FexecsqlException = std::current_exception();
        throw;
    } catch (...) {
        FexecsqlException = std::current_exception();
        Abort();
    }
}
