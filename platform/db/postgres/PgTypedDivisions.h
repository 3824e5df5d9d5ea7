#pragma once
// The translation leaves the types of a statement's columns to the engine that runs it: a
// division of a column ("amount / 3") takes its scale, and ROUND of a value of columns its whole
// digits, from the columns' declared types (tsql/ShownTypes.h). On the server the translation
// writes them as "(select dpx_divscale(hint, typing))" and "(select dpx_typedwhole(hint,
// typing))"; the engine writes the number in their place before the statement goes, found as
// the embedded engine finds it (tsql::ColumnDivisionScale, tsql::TypingType), so that the types
// of T-SQL's arithmetic are computed in one place.
#include <QString>
#include <functional>

namespace pgdb {

// The server's declared type of a column of a table or view ("numeric(18,4)", "integer",
// "smallint"; names in lower case), empty where there is none.
using DeclaredColumnType = std::function<QString(const QString& table, const QString& column)>;

// The declared type of the column ref ("c", "q.c") of a hint ("t1 [alias],t2|refs"): of the
// hint's tables that have it (the one the qualifier names, by its alias or name); empty where
// they do not agree (the server's own division then reads the column its scope names).
QString HintColumnType(const QString& hint, const QString& ref, const DeclaredColumnType& declared);

// pg (the server's text) with each of those subqueries written as its number: a division's
// scale, -1 for a division of integers (the server's FLOOR or ROUND of an integer is a float or
// a decimal, which dpx_coldiv then divides as integers); a NULL integer where no number follows
// (a type not known, a float; ROUND of an integer value).
QString WithTypedDivisions(const QString& pg, const DeclaredColumnType& declared);

// Whether sql may hold a CASE or COALESCE (WithTextChoices has work only there).
bool MayChooseAmongTexts(const QString& sql);
// sql (a translation for the server, before PgDialect: ISNULL is still ifnull, which keeps its
// first value's type) with each text column among the values of a CASE or COALESCE whose other
// values include numbers (number literals, number columns) converted to their type as T-SQL
// converts it where the value is taken (tsql/TextBesideNumbers.h); the server would refuse a
// CASE of a text and a number. Beside a number in an operator the server's own operators
// convert it (PgDialect).
QString WithTextChoices(const QString& sql, const DeclaredColumnType& declared);

} // namespace pgdb
