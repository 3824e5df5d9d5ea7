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
    enum Kind : char { Int = 'i', Bigint = 'b', Decimal = 'd', Float = 'f', Mark = 'v', Untyped = 'u' };
    int to = 0;
    char kind = 0;
    int mark = 0;
};

// The declared type of a column of a table the statement names (T-SQL's name of it or the
// server's); empty where the table has no such column.
using DeclaredType = std::function<QString(const NamedTable& table, const QString& column)>;

// The text columns of st to convert, by their first token: an operand of dpx_add, dpx_sub,
// dpx_mul, dpx_div, dpx_mod or dpx_coldiv beside a number literal, a mark or a number column
// (the mark's kind read while the statement runs), Untyped beside any other value of those but
// dpx_coldiv (its kind, where it is a number, is not known); a column compared with a number literal, a
// number column, or a mark whose kind markKinds gives (Int, Bigint, Decimal; 0 any other), and
// before IN with a list of such numbers or BETWEEN two of them;
// and a value of a CASE or COALESCE whose other values include number literals or number
// columns, converted to the one of highest precedence among them. choicesOnly: the CASE and
// COALESCE values alone (the server converts the others by its operators).
QMap<int, TextOperand> TextOperands(const StatementTables& st, const DeclaredType& declared, QByteArrayView markKinds,
                                    bool choicesOnly);

} // namespace tsql
