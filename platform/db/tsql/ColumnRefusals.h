#pragma once
// Statements T-SQL refuses for what their lists of columns and values say, refused on both
// engines with T-SQL's reason in Chinese: a derived table, common table expression or view that
// names a column twice; a column assigned twice by an INSERT's list or an UPDATE's SET; an
// ORDER BY of a SELECT DISTINCT, or of a UNION, by what the query does not list; a subquery of
// several columns where one value is needed (or of several rows, on the server); a function
// given a number of arguments T-SQL's does not take; and what T-SQL reads as no statement or
// refuses outright where one engine would answer (RefuseMalformed). The engines' own words for
// them are read by ColumnListMessage (the embedded engine) and PgErrors (the server).
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// The messages, as the refusals give them (their texts in TsqlMessages.cpp with the others).
QString DuplicateColumnError(const QString& column, const QString& owner);   // owner: the derived table, CTE or view
QString AssignedTwiceError(const QString& column);
QString DistinctOrderError();
QString CompoundOrderError();
QString SubqueryColumnsError();
// function: its name as written; the refusal gives it in capitals with the count T-SQL takes,
// where it is one of T-SQL's functions.
QString TableColumnTwiceError(const QString& column, const QString& table);   // table: empty where not known
QString SubqueryRowsError();
QString TopCountError(bool negative);   // a negative count, or one with decimals
QString ConditionError();               // a value where a condition is needed
QString UnknownTypeError(const QString& type);
QString TypeLengthError(const QString& type);
QString OverRequiredError(const QString& function);
QString SignOfTextError(const QString& sign);
QString ArgumentCountError(const QString& function);
// ... where the function is one of T-SQL's and count is a number of arguments it does not take;
// empty where not.
QString ArgumentCountRefusal(const QString& function, int count);

// The T-SQL message for the embedded engine's own words on such a statement; empty for any other.
QString ColumnListMessage(const QString& engineMessage);

// Raises EOleException with the reason for the first column a derived table, a common table
// expression or a view of the statement t names twice.
void RefuseDuplicateColumns(const QVector<Token>& t);
// ... for the first ORDER BY item of a SELECT DISTINCT that its list does not hold.
void RefuseDistinctOrder(const QVector<Token>& t);

// ... for the first ISNULL, COALESCE or NULLIF given a number of values T-SQL's does not take
// (which one engine would answer).
void RefuseArgumentCounts(const QVector<Token>& t);

// ... for the first of what T-SQL reads as no statement or refuses outright, which one engine
// would answer: TOP of a negative count or one with decimals, an empty IN (), a derived table
// without its name, a table created with a column twice, a text type of length 0, a ranking
// function without OVER, IS followed by anything but [NOT] NULL, a sign before a text.
void RefuseMalformed(const QVector<Token>& t);

// For the embedded engine's text sql, run as it is written: the first column that an INSERT's
// list or an UPDATE's SET assigns twice, and the first MAX or MIN given several values (the
// engine's own scalar functions, which T-SQL does not have): raised as EOleException.
void RefuseEngineText(QStringView sql);

} // namespace tsql
