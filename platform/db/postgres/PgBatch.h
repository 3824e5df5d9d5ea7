#pragma once
// Held writes in groups: the writes a posting holds until its next read are mostly the same few
// shapes, one row each (a ledger row inserted per line, a stock row updated per line). Writes of
// one shape go to the server as one statement for the whole group, so that it runs one
// statement where it ran one per row:
//   insert into t (a,b) values ($1,$2)         several rows of one VALUES list
//   update t set a=$1,b=$2 where k=$3          one update joined to the rows' values, unnested
//                                              from one array per column; it fails when one
//                                              of its writes matched no row
//   delete from t where k=$1                   k = any of an array
// The group's effect is that of its writes one by one in their order:
// - a write joins a group only when no write between them names the group's table (and all of
//   them are writes of one table, by values only: they read no other table);
// - an update group's rows have different keys (whole numbers), none of its columns is a key,
//   and each value reaches its column as its literal would (a number as a number, numeric when
//   the rows' literals differ in type; a text cast to its column's type), so each row takes the
//   values its own write gave it;
// - inserts keep their order (keys from the table's counter come as they would);
// - an update of a row the group already updates, of the same shape, takes the place of the
//   earlier write (it sets every column the earlier one set, from values alone): each row is
//   written once per flush, not once per write (the server keeps every version of a row until
//   the transaction ends, and a lookup of the row walks them all).
// Which write of a group fails is not known: the caller runs the writes again one by one to
// name it (everything since the first of them is undone either way). An update group that
// fails because one of its writes matched no row goes again one by one too: such a write alone
// is refused when a value does not fit its column, which the group cannot see.
#include "PgBoundStatement.h"
#include <QStringList>
#include <functional>
#include <vector>

namespace pgdb {

struct PgBatchWrite {
    PgBoundStatement shape;         // the statement that goes to the server (text empty: sent as it is)
    QString text;          // the write as it stands, for a write sent alone
    QVector<int> members;  // the held writes it carries, by their index
};

// The server's type of a column of a table without its length or precision ("character
// varying", "bpchar", "timestamp without time zone"), empty when not known. A text cast to it
// reaches the column as the literal would: the column's own length and precision apply as in
// the write alone (a cast to "character varying(50)" would cut a longer text the write refuses).
using ColumnType = std::function<QString(const QString& table, const QString& column)>;

// The held writes (server text) in groups, in the order they go to the server. A write that
// joins no group goes alone, as its shape. shapes: of each write, the statement it came as with
// its values apart (a bound statement), taken as its shape; a write without one (beyond the list,
// or its text empty) goes alone as its text. A write with a NULL among its values goes alone.
// typeOf is asked for the columns an update gives a text (a value of no type takes its column's
// type).
std::vector<PgBatchWrite> BatchWrites(const QStringList& writes, const std::vector<PgBoundStatement>& shapes,
                                      const ColumnType& typeOf);

} // namespace pgdb
