#pragma once
// A comparison with every or some value of a subquery (`k > all (select …)`, `k = any (…)`,
// SOME), which the embedded engine's SQL does not have, written as what it means there, with
// T-SQL's answer for NULLs and an empty subquery: ALL of no values is true, ANY of none false; a
// NULL among the values (or on the left) makes a comparison that no value decides unknown.
//   = ANY, = SOME:  k in (subquery);   <> ALL:  k not in (subquery)
//   any other:      by the subquery's count of values and of NULLs, and its least or greatest
//                   value compared with k (k > ALL: greater than the greatest; k > ANY: greater
//                   than the least; = ALL: equal to both; <> ANY: other than either).
#include "Tokenizer.h"

namespace tsql {

// The table expression that names the one column of a subquery that lists `*` there; the engine
// refuses one of several columns naming it ("table dpx_star has 2 values for 1 columns").
inline constexpr const char* kStarTable = "dpx_star";

// t with each such comparison so written (a mark, "?", numbered by its place: the value it
// stands for may be written more than once); t itself where it holds none.
QVector<Token> WithQuantifiedComparisons(const QVector<Token>& t);

} // namespace tsql
