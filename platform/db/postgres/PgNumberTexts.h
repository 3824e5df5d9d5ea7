#pragma once
// The server's functions behind a CAST to a text (tsql/TextCasts.h, WithServerTextCasts):
// dpx_totext(value, source, type) writes a number as T-SQL writes its type (source: the type the
// statement shows, "column" the value's own, "money" two decimals), a datetime as T-SQL writes
// one, a text as it is, its blanks kept; too long for the type's length it is T-SQL's "*" (an
// int into a char or varchar) or overflow; a number whose type is not known fails with
// kNumberTextState.
// dpx_textsource(hint, source): source, or "money" where it is "column" and the hint's column is
// a money column (its comment says so).
#include <QString>

namespace pgdb {

inline constexpr const char* kNumberTextState = "DXT01";

// The statements of a server-side block (inside RunTimeFunctions' DO) that make these functions
// where the database lacks them.
QString NumberTextFunctions();

} // namespace pgdb
