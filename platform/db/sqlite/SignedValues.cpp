// dpx_neg(x): T-SQL's minus sign before a column (tsql/SignedColumns.h): the number negated, an
// exact decimal (a blob of its text) as exact; a text, and a datetime, which the engine keeps as
// its text, refused as T-SQL refuses the sign there.
#include "SqliteFunctions.h"
#include "platform/db/tsql/SignedColumns.h"
#include <sqlite3.h>
#include <cstdint>

namespace sqlitedb {

namespace {

void fnNeg(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* v = argv[0];
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (i == INT64_MIN) sqlite3_result_double(ctx, -double(i));
        else sqlite3_result_int64(ctx, -i);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_double(ctx, -sqlite3_value_double(v)); return;
    case SQLITE_BLOB: {
        QByteArray digits(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        digits = digits.trimmed();
        if (digits.startsWith('-')) digits.remove(0, 1);
        else if (digits.startsWith('+')) digits[0] = '-';
        else digits.prepend('-');
        sqlite3_result_blob(ctx, digits.constData(), int(digits.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray message = tsql::SignOfValueError().toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return;
    }
    }
}

} // namespace

void RegisterSignedValues(sqlite3* db)
{
    sqlite3_create_function(db, "dpx_neg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnNeg, nullptr, nullptr);
}

} // namespace sqlitedb
