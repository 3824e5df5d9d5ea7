#pragma once
// A number CAST (or CONVERT) to a text: T-SQL writes it by its type, which the value alone does
// not carry on the embedded engine (a whole value of a numeric(18,4) column is kept as an
// integer): an int's digits, a decimal's with all the decimals of its scale ('12.5000'), money's
// with two, a float's in six significant digits ('1.23457e+006'). The translation names the
// type where the statement shows it, or the column whose declared type it is; the engine's
// function (sqlite/NumberTexts.cpp, the server's dpx_totext) writes the text.
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// Whether type (lower case, as a CAST names it) is char, varchar, nchar or nvarchar, with or
// without a length (not max).
bool IsTextCastType(const QString& type);

// The T-SQL type of the value of the tokens [from, to) (a CAST's operand, CASTs already
// dpx_cast(x, 'type')): "int", "bigint", "float", "money", "decimal(p,s)", "datetime" (a CAST to
// a datetime type, GETDATE, DATEADD, and COALESCE or CASE with such a value among its values:
// 'Jan  2 2024 12:00AM'); "column" where it is the one column (or MAX, MIN or SUM of it, or
// ISNULL of it and another value, or a subquery that selects one) whose declared type the hint
// names; "int?" where it
// is computed of columns and integer literals by + - * / %, MIN, MAX, ABS and COUNT (an int where
// those columns are of integer types); empty where the statement does not show it.
// "datetime?" (kMaybeDatetime) where it is a CASE with such a column among its values: a datetime
// where one of the columns the hint names is one (T-SQL gives the CASE the type of highest
// precedence among its values), not known otherwise.
inline constexpr QLatin1StringView kMaybeDatetime("datetime?");
QString CastSourceType(const QVector<Token>& t, int from, int to);

// The refusal of a number or date CAST to a text whose T-SQL type the statement does not show.
QString UnknownNumberTypeRefusal();

// For the server, t (translated) with each CAST of a value (not a text literal, NULL or a value
// bound apart) to a text type as cast(dpx_totext(value, (select dpx_textsource(hint, 'source')),
// 'type') as type(n)): the server's function writes a number by the type CastSourceType names
// (a money column, which the server keeps as a numeric(18,4), by its column's comment), a text
// as it is, blanks and all; a length left out is T-SQL's 30.
QVector<Token> WithServerTextCasts(const QVector<Token>& t);

// The text of a number literal (digits, a point, an exponent) as T-SQL types it.
QString LiteralType(const QString& literal);

} // namespace tsql
