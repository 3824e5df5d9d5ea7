// dpx_onerow(): the aggregate a subquery used as a value counts its rows by
// (tsql/SingleRowSubqueries.h). Its second row fails the statement with T-SQL's reason, as the
// server's subquery of several rows does; over one row or none it gives 1.
#include "SqliteFunctions.h"
#include "platform/db/tsql/ColumnRefusals.h"

namespace sqlitedb {

namespace {

void oneRowStep(sqlite3_context* ctx, int, sqlite3_value**)
{
    auto* rows = static_cast<int*>(sqlite3_aggregate_context(ctx, sizeof(int)));
    if (!rows) return;
    if (++*rows < 2) return;
    const QByteArray message = tsql::SubqueryRowsError().toUtf8();
    sqlite3_result_error(ctx, message.constData(), int(message.size()));
}

void oneRowFinal(sqlite3_context* ctx) { sqlite3_result_int(ctx, 1); }

} // namespace

void RegisterSingleRows(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_onerow", 0, SQLITE_UTF8, nullptr, nullptr, oneRowStep, oneRowFinal);
}

} // namespace sqlitedb
