#pragma once
// Account sets made by an earlier release keep the indexes of their text columns in the order
// texts had then (by code point). Opened by this release, whose text collation puts Chinese in
// pinyin order (rtl/TextOrder.h), such a set has those indexes built again, once: the set then
// says so in its header (PRAGMA user_version).
#include <QStringList>

struct sqlite3;

namespace sqlitedb {

// The statements that bring the main database of db to the present order, to run in one write
// transaction; empty when it is there already.
QStringList TextIndexMend(sqlite3* db);

} // namespace sqlitedb
