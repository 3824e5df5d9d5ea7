#pragma once
// A common table expression that reads itself (a recursive WITH), answered as T-SQL answers it:
// its anchor members, then its recursive members level by level, ending with T-SQL's error at
// its 100th level, or at the level OPTION (MAXRECURSION n) names (0: none).
#include "Tokenizer.h"

namespace tsql {

// The level past which T-SQL ends a recursive common table expression without OPTION (MAXRECURSION n).
inline constexpr int kDefaultMaxRecursion = 100;

// t with each recursive common table expression of its WITH counting its levels: under a name of
// its own (the expression's name, dpx_rec_ before it) with the column dpx_level beside its own,
// 0 in its anchor members and dpx_recursion(dpx_level, limit) in its recursive ones (the
// engines' function, which fails past the limit), and the expression's name standing for its
// own columns of it; WITH becomes WITH RECURSIVE. OPTION (MAXRECURSION n) at the end of the
// statement is taken away (any other OPTION is refused). A recursive expression whose members
// are not joined by UNION ALL, or whose columns have no names, is refused with T-SQL's reason.
QVector<Token> WithRecursionLimit(const QVector<Token>& t);

} // namespace tsql
