#pragma once
// A text column beside a number: T-SQL converts the column's text to the number's type where
// the value is read (to an int ' 12 ' is 12, a blank text 0, 'x' or '1.5' its conversion
// error; to a decimal the text's own digits, to a float its number), in + - * / % (the
// embedded engine's functions), in a comparison, and among the values of a CASE or COALESCE.
// The translation does not know which columns hold texts: the engines find them by the
// columns' declared types before a statement goes, and convert each such column.
#include "StatementTables.h"
#include <QByteArrayView>
#include <QMap>
#include <functional>

namespace tsql {

// A text column to convert: its last token, the kind of number it converts to, or Mark and the
// mark ("?", by its number) whose bound value gives it.
struct TextOperand {
    enum Kind : char { Int = 'i', Bigint = 'b', Decimal = 'd', Float = 'f', Mark = 'v', Untyped = 'u', Text = 't' };
    int to = 0;
    char kind = 0;
    int mark = 0;
};

// The declared type of a column of a table the statement names (T-SQL's name of it or the
// server's); empty where the table has no such column.
using DeclaredType = std::function<QString(const NamedTable& table, const QString& column)>;

// Whether declared (a column's declared type, T-SQL's name or the server's) is a text type.
bool IsTextTypeName(const QString& declared);

// The text columns of st to convert, by their first token: an operand of dpx_add, dpx_sub,
// dpx_mul, dpx_div, dpx_mod or dpx_coldiv, or of the engine's fold of a longer chain of them
// ("x match dpx_steps(...)", applied from the left), beside a number literal, a mark or a
// number column (the mark's kind read while the statement runs) or a value computed of parts
// whose types the statement shows (`n * 2`, `abs(amount)`: ShownTypes.h, a mark there by the
// kind markKinds gives), Untyped beside any other value of those but dpx_coldiv (its kind,
// where it is a number, is not known); a column compared with such a number (a mark by the
// kind markKinds gives: Int, Bigint, Decimal, Text; 0 any other), and before IN with a list
// of such numbers or BETWEEN two of them; and a value of a CASE or COALESCE whose other values
// include such numbers, converted to the one of highest precedence among them (beside a mark
// alone, to the kind of the value bound there). A CASE or COALESCE of texts alone (text
// literals, text columns, texts bound) is converted as a text column is. choicesOnly: the
// CASE and COALESCE values alone (the server converts the others by its operators).
QMap<int, TextOperand> TextOperands(const StatementTables& st, const DeclaredType& declared, QByteArrayView markKinds,
                                    bool choicesOnly);

} // namespace tsql
