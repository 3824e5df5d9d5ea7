#pragma once
// What the T-SQL types of the values a statement shows (number literals, CASTs) decide:
// - the type of a CASE or COALESCE whose values are texts and numbers: the number type of
//   highest precedence among its values (int < decimal < float), each text value converted to
//   that type only where it is the value. A text that is no number then fails as T-SQL's
//   conversion fails, and only where that value is taken;
// - the type of a CASE or COALESCE whose values are texts and columns: the columns' type (a
//   number type before a text), to which each text converts where it is the value taken;
// - a division of decimals has T-SQL's scale: max(6, s1 + p2 + 1) decimals (fewer past a
//   precision of 38), the quotient cut there (1.0 / 3 is 0.333333, a decimal(7,6));
// - ROUND of a decimal keeps its type: a rounded value its type cannot hold (99.5 of a
//   decimal(3,1) rounded to 100.0) is an arithmetic overflow.
#include "Translator.h"
#include <functional>

namespace tsql {

// t with each text literal among the values of a CASE or COALESCE whose other values are
// numbers (number literals, CASTs to a number type) written as a conversion to their type that
// runs only where the value is taken. A text that is no number among values whose type the
// statement does not show (a column, an expression) is refused: T-SQL's conversion there
// follows the column's type. Where the other values are columns alone and no number literal or
// CAST, each text literal is dpx_astype(typing, text, hint), the engines' function that converts
// it to the columns' type (typing: a CASE of the columns that is never taken, which has the
// type the server gives them; hint: the columns, whose declared types the embedded engine reads).
QVector<Token> WithCaseValueTypes(const QVector<Token>& t, Target target);

// For the embedded engine, t with each text literal compared with a value surely computed as a
// number (SUM, AVG, * / or %: `n * 2 > 'x'`) written as a conversion to a number, as T-SQL
// converts it there (a text that is no number its conversion error, a whole number's text that
// number); a blank text or one of a number with decimals, whose value would follow the number's
// type, is refused. Compared with an int whatever it reads (DATEDIFF, COUNT) a text converts to
// an int, a blank one 0. Compared with a number computed from columns by -, + of a number
// literal, ABS and the like (`n + 1 = '20'`), a text converts to those columns' type
// (dpx_astype). The engine itself would compare a number with a text as unequal.
// The server converts such a text by the other operand's type, but has no int for a blank text:
// one compared with DATEDIFF or COUNT is written as 0.
QVector<Token> WithComparedTexts(const QVector<Token>& t, Target target);

// t with the second value of each ISNULL whose first value's type the statement shows (a number
// literal, a CAST to a number type) converted to that type, as T-SQL gives ISNULL the type of
// its first value: a text literal where it is the value taken (converted, as a CASE's), any
// other value by a CAST to the type. ISNULL of a column and a literal is the engines'
// (typedIsNull); of a column and any other value (a column, an expression, a value bound apart;
// of MAX or MIN of a column and a value bound apart too) dpx_isnull(column, value, hint), the
// engines' function that converts the value to the column's declared type where it is taken. ISNULL of a computed value whose type the statement
// does not show and a value whose type the statement does not show either is refused.
QVector<Token> WithIsNullTypes(const QVector<Token>& t, Target target);

// t with each division of two operands whose types the statement shows (number literals, CASTs
// to a number type, such a division), one of them a decimal, as the quotient at T-SQL's scale:
// on the embedded engine dpx_decdiv(a, (b), scale), the engine's exact division; on the server
// trunc((a + 0.000…) / (b), scale), the dividend given a decimal more than scale.
QVector<Token> WithDecimalDivisions(const QVector<Token>& t, Target target);

// Where an operand of such a division is a column or SUM of a column (`amount / 3`, `sum(amount)
// / 7.0`, `n / amount`), the other a column, a number literal or a CAST, the engines look up the
// column's declared type: dpx_coldiv(a, (b), hint, typing) on the embedded engine, dpx_coldiv(a,
// (b), (select dpx_divscale(hint, typing))) on the server, whose engine writes the scale there
// before the statement goes (postgres/PgTypedDivisions.h); typing is each operand's type ("i"
// and an integer literal's digits, "d" and a decimal's "p,s", "c" or "s" and a column's ref),
// joined by ";".
// The scale of T-SQL's quotient of a decimal(p1,s1) by a decimal(p2,s2) (an integer type a
// decimal of its digits).
int DivisionScale(int p1, int s1, int p2, int s2);
// The scale of the quotient of dpx_coldiv's operands (typing as above), each column's declared
// type ("numeric(18, 4)", "int") given by declared (empty where it is not known): -1 where both
// are integers (an integer division), -2 where a type is not known or is no integer or decimal
// type (float, money, a text: the engine's division of the values).
int ColumnDivisionScale(const QString& typing, const std::function<QString(const QString&)>& declared);
// The type of a value whose parts the typing of one operand gives ("ca d2,1 +"), each column's
// declared type given by declared: its precision and scale, and whether it is an integer type;
// false where a type is not known or is no integer or decimal type. A text column among the
// values of a CASE takes the others' type (T-SQL converts it to theirs).
bool TypingType(const QString& rpn, const std::function<QString(const QString&)>& declared, int& precision, int& scale, bool& integer);

// The typing (as a division's operand's above, in postfix) of each value [from, to) of values
// of t, a statement translated for either engine (its operators and CASTs as the embedded
// engine's functions too); a column a derived table or a common table expression computes is
// read as what it computes.
// Empty for a value whose type its parts do not give.
QStringList ValueTypings(const QVector<Token>& t, const QVector<std::pair<int, int>>& values);

// The type T-SQL gives the column named column that the select list of selectText (a view's
// definition) computes of values typed as such a division's operands are (`abs(amount) as a`,
// `n * 2.5 as x`), each column's declared type given by declared (a ref of the statement's
// tables): "numeric(p,s)", "int" or "bigint"; empty where it is not known or the column is a
// column alone (the engine knows its type).
QString ShownColumnType(const QString& selectText, const QString& column, const std::function<QString(const QString&)>& declared);

// t with each ROUND(value, places) of a decimal literal or a CAST to a decimal type as the
// rounded value CAST to the value's type (which fails where the type cannot hold it), and each
// ROUND(column, places) as dpx_keeptype(ROUND(column, places), hint): the engine's function
// (the embedded engine's and the server's) looks up the column's declared type and fails as
// T-SQL's ROUND fails where the rounded value is past it (an int column's: past int's range; a
// numeric(p,s) column's: p - s whole digits). ROUND of a value computed of columns, literals and
// CASTs whose typing the division's operands have (above) keeps its decimal type as well:
// dpx_keeptype(ROUND(value, places), hint, typing) on the embedded engine, dpx_keepwhole(ROUND(
// value, places), (select dpx_typedwhole(hint, typing))) on the server (its engine writes the
// whole digits in, as the scale above); of literals and CASTs
// alone, the rounded value CAST to its type. A CAST of a blank text literal to an integer type
// or a float is a CAST of 0, as T-SQL reads it.
QVector<Token> WithRoundTypes(const QVector<Token>& t, Target target);

} // namespace tsql
