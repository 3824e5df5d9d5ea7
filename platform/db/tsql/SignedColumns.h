#pragma once
// A minus sign before a column (-qty): T-SQL takes it before a number only, and refuses it
// before a text or a datetime ("Operand data type varchar is invalid for minus operator"),
// whatever the text holds. The embedded engine's own minus would read '12' as 12 and a date's
// text as its year: there the sign becomes dpx_neg(column), which refuses such a value while
// the statement runs (the engine's columns tell a text by the value they keep). The server's
// minus of a text or a timestamp refuses it by its own operators (PgDialect, RunTimeFunctions).
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// t (T-SQL tokens) with each minus sign before a column reference as dpx_neg(column).
QVector<Token> WithSignedColumns(const QVector<Token>& t);

// The refusal of a minus sign before a text or a datetime, the same on both engines
// (TsqlMessages.cpp).
QString SignOfValueError();

} // namespace tsql
