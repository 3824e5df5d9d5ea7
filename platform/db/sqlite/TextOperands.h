#pragma once
// A text column beside a number: T-SQL converts the column's text to the number's type where
// the value is read (to an int ' 12 ' is 12, a blank text 0, 'x' or '1.5' its conversion
// error; to a decimal the text's own digits), in + - * / %, in a comparison, and among the
// values of a CASE or COALESCE. The engine's own operators would read the text as the number
// it is written as, or compare the number as a text; the translation does not know which
// columns hold texts. Before a statement is prepared (by every path that prepares one), each
// such column is written as dpx_textnum(column, kind[, mark]): kind is the type of the other
// value as the statement declares it (a column's declared type, a literal's own), or "v" with
// the mark ("?N") whose bound value gives it; the marks of a statement so written are numbered.
// A column compared with a mark is converted only where the value bound there is a number,
// which the statement prepared for those values' kinds says: one compared with a text keeps
// its collation and its index.
#include <QByteArrayView>
#include <QString>
#include <QVector>

struct sqlite3;
class Variant;

namespace sqlitedb {

// sql (SQLite text) with those columns converted; sql as it is where there is none. markKinds:
// the kind of the value bound at each mark (MarkKinds), empty where they are not known.
QString WithTextOperands(sqlite3* db, const QString& sql, QByteArrayView markKinds = {});
// The kinds of values bound: "i" an int, "b" a bigint, "d" a double (a number with decimals, as
// the server reads it), "t" a text, 0 anything else (money goes as its text).
QByteArray MarkKinds(const QVector<Variant>& values);

// dpx_textnum(text, kind[, value]); RegisterFunctions calls it.
void RegisterTextOperands(sqlite3* db);

} // namespace sqlitedb
