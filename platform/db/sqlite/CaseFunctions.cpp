// UPPER and LOWER of every script and width ('ä' and 'Ä', 'ａ' and 'Ａ'), as T-SQL maps case: one
// character to one, by the character's simple mapping. The engine's own functions map ASCII only.
#include "SqliteFunctions.h"
#include <sqlite3.h>
#include <QString>

namespace {

template <bool Upper>
void fnCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QString in = QString::fromUtf8(bytes, sqlite3_value_bytes(argv[0]));
    QString out;
    out.reserve(in.size());
    for (const char32_t c : in.toUcs4()) {
        const char32_t m = Upper ? QChar::toUpper(c) : QChar::toLower(c);
        out.append(QString::fromUcs4(&m, 1));
    }
    const QByteArray utf8 = out.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace sqlitedb {

void RegisterCaseFunctions(sqlite3* db)
{
    // Harmless wherever a schema calls them, as the engine's own upper and lower are.
    const int f = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "upper", 1, f, nullptr, fnCase<true>, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, f, nullptr, fnCase<false>, nullptr, nullptr);
}

} // namespace sqlitedb
