#pragma once
// The values a write gives its columns, read from the text of an INSERT ... VALUES (every row
// of values) or INSERT ... SELECT (every SELECT of a UNION, EXCEPT or INTERSECT), with its
// column list or without it, or of an UPDATE ... SET: where each stands in the text and what it
// is as written. Both engines convert what is written into an integer or a datetime
// column as T-SQL converts it there, where their own conversion would give another value.
#include "platform/rtl/Variant.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <functional>
#include <vector>

namespace tsql {

struct WrittenValue {
    enum Form {
        Expression,   // anything computed, a column
        Whole,        // a whole number (signed or not)
        Decimal,      // a number with a point and no exponent
        Exponent,     // a number with an exponent
        Text,         // a string that is not blank
        Blank,        // a string of blanks only
        Mark,         // a "?" or "$n"
        Null,         // NULL or DEFAULT
    };
    qsizetype from = 0, to = 0;   // the value in the text
    qsizetype numberFrom = 0;     // Whole, Decimal, Exponent: where its digits begin (after a sign)
    char target = 0;              // of the column: as the caller's targetOf gives it
    Form form = Expression;
    bool selected = false;        // a value of a SELECT's list (its alias not included)
};

// What the caller converts into a column of the table: a character of its own, 0 for none.
using WriteTarget = std::function<char(const QString& table, const QString& column)>;
// The columns of a table in their order (names in lower case); none for a table it does not know.
using TableColumns = std::function<QStringList(const QString& table)>;

// The values sql (one statement, names as plain words) writes into columns targetOf gives a
// target, in the order they stand; none for any other statement, a column named otherwise than
// by a plain word, an INSERT without its column list where columnsOf is not given or the
// values are not one a column, and a SELECT's list from a "*" on. Tables and columns go to
// targetOf and columnsOf in lower case.
std::vector<WrittenValue> WrittenValues(QStringView sql, const WriteTarget& targetOf, const TableColumns& columnsOf = {});

// Whether sql is an INSERT without its column list (INSERT INTO t VALUES …, or … SELECT of a
// list without "*") whose rows give a number of values other than the table's columns (columnsOf;
// false for a table it does not know). T-SQL refuses it; the server would fill the columns left
// with their defaults.
bool InsertValueCountDiffers(QStringView sql, const TableColumns& columnsOf);

// sql with each "*" (or "alias.*") that is the whole list of a SELECT of an INSERT ... SELECT
// written as the columns of the one table the SELECT reads (columnsOf; "select * from u where
// ..." is "select k, n, c from u where ..."), so that WrittenValues reads its values one by
// one; sql as it is where it has none, or where the SELECT reads a join, a subquery or a table
// columnsOf does not know.
QString WithStarsListed(const QString& sql, const TableColumns& columnsOf);

// An INSERT ... SELECT whose SELECT lists a "*" that WithStarsListed does not list (of a join,
// of a subquery: its columns are known only when it runs): where its SELECT stands in sql, and
// the target of each column it writes, in their order. No targets for any other statement, or
// where no column written has one.
struct StarSelect {
    qsizetype from = 0, to = 0;
    QVector<char> targets;
};
StarSelect StarSelectWritten(QStringView sql, const WriteTarget& targetOf, const TableColumns& columnsOf = {});

// For each "?" mark of sql in its order: target where the mark is the whole value written into a
// column of that target (values: WrittenValues of sql; a target of 0: a column of any target,
// marked with its own), 0 where it is anything else. Empty when no mark is one.
QByteArray WrittenMarks(QStringView sql, const std::vector<WrittenValue>& values, char target);

// values with each double at a mark marks holds 'i' for (a whole value written into an integer
// column) that has decimals cut toward zero, as T-SQL converts its written number there; empty
// where none is. A money value is written quoted, a text to T-SQL: with decimals it is the
// conversion error there, as its text is.
QVector<Variant> CutForIntMarks(const QByteArray& marks, const QVector<Variant>& values);

// Whether sql begins with INSERT or UPDATE (the only statements WrittenValues reads).
bool BeginsWithWrite(QStringView sql);

} // namespace tsql
