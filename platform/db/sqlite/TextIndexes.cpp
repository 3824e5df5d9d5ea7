#include "TextIndexes.h"
#include "platform/db/tsql/Tokenizer.h"
#include <QString>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// The header's mark of a database whose text indexes are in pinyin order.
constexpr int kPinyinIndexes = 1;

} // namespace

QStringList TextIndexMend(sqlite3* db)
{
    int version = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA main.user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (version & kPinyinIndexes) return {};
    QStringList out;
    // Every index with a column in the program's text collation.
    st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select distinct m.name from main.sqlite_master m, pragma_index_xinfo(m.name, 'main') x "
                           "where m.type = 'index' and x.coll = 'dpxci'",
                           -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("REINDEX main.") + tsql::QuoteAlways(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    out << QStringLiteral("PRAGMA main.user_version = %1").arg(version | kPinyinIndexes);
    return out;
}

} // namespace sqlitedb
