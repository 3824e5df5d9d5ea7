#pragma once
// Account sets made by an earlier release keep the indexes of their text columns in the order
// texts had then (by code point). Opened by this release, whose text collation puts Chinese in
// pinyin order (rtl/TextOrder.h), such a set has those indexes built again, once: the set then
// says so in its header (PRAGMA user_version).
//
// The earlier order told apart texts that this one takes as equal (width: 'ＰＶＣ1' and 'PVC1').
// A unique index may hold two such texts; built again as it stands it would refuse them, and the
// whole mend with it. Such an index is built in the present order with equal texts side by side
// (each pair in the earlier order's order): every row stays, every look-up through the index
// finds what the order finds, and a new write of a text equal to one it holds is refused, as
// before. The clerk is told which table, index and values clash (UniqueTextClashes).
#include <QStringList>

struct sqlite3;

namespace sqlitedb {

struct TextIndexMend {
    // To run in one write transaction: the rebuild of the text indexes that refuse nothing, and
    // the header's mark; empty when the database is in the present order already.
    QStringList statements;
    // The unique text indexes, for RebuildUniqueTextIndexes in that transaction.
    QStringList unique;
};

// What brings the main database of db to the present order.
TextIndexMend TextIndexMendOf(sqlite3* db);

// Builds the unique indexes again in the present order, equal texts kept side by side; false
// when one could not be built (the caller rolls the transaction back).
bool RebuildUniqueTextIndexes(sqlite3* db, const QStringList& indexes);

// For the clerk, in Chinese: the texts of the unique indexes that the present order takes as
// equal, with their table, index and column, what that means and what to do; empty when none
// are. database: the account set's name.
QString UniqueTextClashes(sqlite3* db, const QStringList& indexes, const QString& database);

} // namespace sqlitedb
