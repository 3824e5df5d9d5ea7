#pragma once
// The texts a statement compares with number and datetime columns. SQLite compares a number
// with a text that reads as no number by their kinds (every number before every text), so
// "qty > 'abc'" would find no row and "qty < 'abc'" every row; T-SQL converts the text to the
// column's type and fails. The engine reads, once per prepared statement, which texts stand
// against such a column (by the column's declared type), and refuses a text that is no number,
// or no date, before the statement runs: with the message the server's conversion gives.
//
// Read: a column (c, t.c, alias.c) against a text literal or a "?" of the statement's shape, on
// either side of =, <>, !=, <, >, <=, >=, in an IN list and as a bound of BETWEEN. Expressions
// (qty * 2 = 'x') and assignments (SET, VALUES) are not read; a view's column is read by the
// declared type of the column it shows.
#include <QString>
#include <QStringView>
#include <QVector>

struct sqlite3;

namespace sqlitedb {

struct BoundStatement;

class TextComparisons {
public:
    TextComparisons() = default;
    // The comparisons of sql (SQLite text) with the columns' declared types on db.
    TextComparisons(sqlite3* db, QStringView sql);

    // Raises EOleException when a text of the statement, or a text value of shape bound to one
    // of its "?", is no number against a number column or no date against a datetime column.
    void Check(const BoundStatement& shape) const;
    bool IsEmpty() const { return m_texts.isEmpty(); }

    enum class Want : unsigned char { Number, Date };

private:
    struct Text {
        Want want;
        int param;         // the "?" it stands at (1 the first); 0 for a literal
        QString literal;   // the literal's value
    };
    QVector<Text> m_texts;
};

} // namespace sqlitedb
