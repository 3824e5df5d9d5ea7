#pragma once
// T-SQL gives each column of a UNION, INTERSECT or EXCEPT the type of highest precedence among
// its queries' values: a text literal beside a number converts to the number ('7' beside 1 is
// 7; 'a' fails). Neither engine does so (the embedded engine keeps the text, the server refuses
// the mix), so a compound query whose column holds a text literal (or a CAST to a text type) in
// one query and a number literal or a CAST to a number type in another is refused on both with
// the reason; the server refuses a mix of columns so too. An INSERT's SELECT converts each value
// to its column's type instead.
#include "Tokenizer.h"

namespace tsql {

// Raises EOleException for the first such column of the statement t.
void RefuseMixedUnionColumns(const QVector<Token>& t);

// The refusal, as both engines give it (the server's own for a mix of columns too).
QString MixedUnionColumnRefusal();

} // namespace tsql
