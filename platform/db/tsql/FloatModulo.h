#pragma once
// T-SQL refuses % of a float or a real ("The data types float and int are incompatible in the
// modulo operator"), also where no row is read; the embedded engine would compute it, the server
// reads a number written with an exponent (5.5e0, T-SQL's float) as a decimal.
// Refused before the statement runs, where the statement shows the type: a number with an
// exponent, a CAST or CONVERT to float or real, SQRT, EXP, LOG and T-SQL's other functions of
// floats, and ABS, ROUND, POWER, SUM, MAX, ISNULL ... of such a value, a CASE or COALESCE with
// such a value, + - * / of one. A float or real column, which the text does not show, the
// engines refuse: the embedded engine by the columns the translation names beside each %
// (dpx_mod(a, b, hint), Arithmetic.h), the server as its own operator.
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// Raises EOleException (FloatModuloError) where an operand of a % of t is such a value.
void RefuseFloatModulo(const QVector<Token>& t);

// The refusal, naming the operand's type ("float", "real") as T-SQL does (TsqlMessages.cpp).
QString FloatModuloError(const QString& type);

} // namespace tsql
