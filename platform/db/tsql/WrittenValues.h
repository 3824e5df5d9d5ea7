#pragma once
// The values a write gives its columns, read from the text of an INSERT ... VALUES with its
// column list (every row of values) or of an UPDATE ... SET: where each stands in the text and
// what it is as written. Both engines convert what is written into an integer or a datetime
// column as T-SQL converts it there, where their own conversion would give another value.
#include <QString>
#include <QStringView>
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
};

// What the caller converts into a column of the table: a character of its own, 0 for none.
using WriteTarget = std::function<char(const QString& table, const QString& column)>;

// The values sql (one statement, names as plain words) writes into columns targetOf gives a
// target, in the order they stand; none for any other statement, an INSERT without its column
// list or from a SELECT, or a column named otherwise than by a plain word. Tables and columns
// go to targetOf in lower case.
std::vector<WrittenValue> WrittenValues(QStringView sql, const WriteTarget& targetOf);

// Whether sql begins with INSERT or UPDATE (the only statements WrittenValues reads).
bool BeginsWithWrite(QStringView sql);

} // namespace tsql
