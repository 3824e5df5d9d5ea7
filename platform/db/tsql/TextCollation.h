#pragma once
// T-SQL compares every text by its collation: a value computed from a text column (UPPER(code),
// ISNULL(code, ''), CASE ... END, a concatenation) and a literal compare, group, order and are
// made distinct as a text column's value does (case and trailing blanks ignored, Chinese by
// pinyin). The embedded engine gives its text columns that comparison (their collation dpxci),
// and an operator takes it from a bare column it compares; anything else compares by its
// bytes there. So the translation for the embedded engine names the collation where no bare
// column gives it:
//   - after the call of a function whose value is a text (UPPER, RTRIM, SUBSTR, ...), and of
//     IFNULL, COALESCE and NULLIF but where an argument is a number literal (their value a number);
//   - after MIN, MAX, + and a CAST (whose value may be a text) in a statement that groups,
//     orders or makes rows distinct, but where they are an argument of another function (of
//     COUNT(DISTINCT ...) they are not) or a window follows;
//   - after CASE ... END but where every value it gives is a number literal or NULL;
//   - after a text literal, but where a bare column stands on the other side of its comparison
//     (its index serves the comparison then: "code = 'A01'"), where it is a whole argument of
//     a function, an item of an IN list (the left side's collation decides there), a LIKE
//     pattern or a value of VALUES; a literal that is compared with nothing only in a statement
//     of UNION, INTERSECT or EXCEPT (whose rows are made distinct).
#include "Tokenizer.h"
#include <QStringView>

namespace tsql {

// The collation of the embedded engine's text columns.
inline constexpr const char* kTextCollation = "dpxci";

// Whether word (any case), followed by "(", is a function whose value the translation gives
// the text collation.
bool IsCollatedFunction(QStringView word);
// Whether word (any case), followed by "(", is a function whose value is always a text.
bool IsTextFunction(QStringView word);

// The tokens of a translated statement for the embedded engine with the text collation named
// as above; statements that define tables, views and indexes as they are.
QVector<Token> WithTextCollation(const QVector<Token>& toks);

} // namespace tsql
