#pragma once
// What the server's SQL says otherwise than T-SQL of bits: a CAST to bit (the server's bit is a
// string of binary digits: 2 would be 0, 'true' no value) and the operator ^ (the server's
// power). For the server's translation: each CAST(x AS bit) as T-SQL's bit of x (NULL, 0 for 0
// and for a text 'false' or blank, 1 for any other number and for 'true', a text of no number
// T-SQL's conversion error); each a ^ b as the server's exclusive or of its operands, read in
// T-SQL's order of operators (^ beside + and -, left to right).
#include "Tokenizer.h"

namespace tsql {

QVector<Token> WithServerBits(const QVector<Token>& t);

} // namespace tsql
