#pragma once
// T-SQL's arithmetic on the embedded engine. SQLite's own operators add two texts as numbers
// ('A1' + 'B2' is 0), read '12abc' as 12, give NULL for a division by zero, add a number to a
// date's text as to a number and compute decimals as binary fractions. The translation for the
// embedded engine hands each of + - * / % and CAST to a function of the engine
// (SqliteFunctions) that does what T-SQL does with the values it meets: dpx_add, dpx_sub,
// dpx_mul, dpx_div, dpx_mod, dpx_cast.
#include "Tokenizer.h"
#include <QStringList>

namespace tsql {

// Whether word (any case) names one of those functions.
bool IsArithmeticFunction(QStringView word);

// The translated tokens of a statement with every binary + - * / % as a call of its function
// ("a + b * c" as "dpx_add(a, dpx_mul(b, c))") and each CAST(x AS type) as dpx_cast(x, 'type').
// A CAST to a type of no such meaning is refused.
QVector<Token> WithTsqlArithmetic(const QVector<Token>& toks);

// The argument that tells the engine's function the tables of a statement and the columns an
// operand reads (the embedded engine looks up their declared types, SqliteFunctions): written
// first with a mark for the tables, which WithTableHints fills in from the whole statement.
Token ColumnHint(const QStringList& refs);
// The hint of the columns the value of the tokens [from, to) of t (translated for the embedded
// engine) reads, as a division's operands get it.
Token OperandHint(const QVector<Token>& t, int from, int to);
// Columns of a derived table the statement names stand in the hint as the columns their
// expressions read ("(select sum(amount) as total from lines) x": x.total as amount).
void WithTableHints(QVector<Token>& toks);

// The tokens t of selectText (a view's definition, "create view v as select ...") and the index
// of its first SELECT; -1 where it has none or is no text of tokens.
int FirstSelect(const QString& selectText, QVector<Token>& t);

// The hint of the column named column of the select list of selectText (a view's definition):
// the tables it reads and the columns its expression reads ("~" alone for an expression that is
// a text whatever it reads: UPPER(code), a CAST to varchar); an empty text when the select list
// shows no column of that name.
QString ShownColumnHint(const QString& selectText, const QString& column);

} // namespace tsql
