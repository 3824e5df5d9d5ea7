#pragma once
// T-SQL's SUM of int values (int, smallint, tinyint columns, integer literals) is an int: a sum
// past int's 32 bits is its arithmetic overflow error. Both engines sum them as 64-bit integers
// (the server's SUM of an int is a bigint); each SUM is handed to a function that keeps T-SQL's
// type:
//  - the server: dpx_sumint(sum(x) [over (...)]), an int where the sum is a bigint (the server's
//    sum of int and smallint values), failing past int's range; any other sum as it is;
//  - the embedded engine: dpx_sumint(sum(x) [over (...)], hint), the hint naming the columns the
//    summed value reads (Arithmetic.h, ColumnHint): an integer sum past int's range fails where
//    every one of them is an int, smallint or tinyint column.
#include "Translator.h"

namespace tsql {

// t (translated tokens) with each SUM(...) [OVER (...)] so wrapped for target.
QVector<Token> WithIntSums(const QVector<Token>& t, Target target);

} // namespace tsql
