#pragma once
// What T-SQL means by the constructs whose meaning the engines' own SQL gives otherwise: a
// date literal, + with a text, LIKE's character classes, the functions the layer cannot give
// the same meaning (refused, never run with another). The translation (Translator.cpp) and the
// check that a statement runs as written (PlainCheck) both ask here.
#include <QString>
#include <QStringView>

namespace tsql {

// Whether a text literal has the shape of a date: "20240315" (yyyymmdd, the one spelling T-SQL
// never reads another way) or "2024-03-15", "2024/3/15", "2024.03.15", with or without a time.
bool IsDateShaped(QStringView text);

// Whether a text in the shape of a date (IsDateShaped) names a day that is (and a time of day).
bool IsDayOfCalendar(QStringView text);

// Whether a text literal reads as a number ("12", "-1.5", " 3 "), as T-SQL converts it when it
// meets a number.
bool LooksNumeric(QStringView text);

// The T-SQL function named by word (any case) that the layer cannot run with T-SQL's meaning,
// in capitals ("LEFT"); empty when it is no such function.
QString RefusedFunction(QStringView word);

// Whether word (any case), followed by "(", is a function the translation reads itself: a
// refused one or CONVERT.
bool IsTranslatedFunction(QStringView word);

// The unit of DATEADD/DATEDIFF named by word (any case: "dd", "mm", "yy", "wk", "qq", "ss",
// "ms", "mi", "n", ...) by its full name as both engines' functions read it ("day", "month",
// "year", "week", "quarter", "second", "millisecond", "minute"); dayofyear and weekday count as
// days there. Empty for a unit the layer does not give T-SQL's meaning (microsecond, ...).
QString DateUnitName(QStringView word);

// Raises the refusal of a construct: a Chinese message that names it; the statement does not run.
[[noreturn]] void Refuse(const QString& construct);
QString RefusalText(const QString& construct);

// T-SQL's errors, the same on both engines: a division by zero, a value past the range of its
// type (a column's, or an integer computed), a text that is no number converted to one.
QString ZeroDivideError();
QString OverflowError();
// T-SQL's int computed past its 32 bits (two ints added, multiplied, ...), or a value cast to
// int past them.
QString IntOverflowError();
QString ConversionError(const QString& text);
// The server's refusal of a blank text where a date is needed (written into a datetime column,
// compared with one): T-SQL reads it as 1900-01-01, the server's conversion has no date for it.
QString BlankDateRefusal();

// The error T-SQL gives for a number literal it cannot read (a precision past 38: its whole
// digits and every decimal, "0.000…01" with 40 decimals; a float past its range: "1e400");
// empty for any other literal.
QString NumberLiteralError(QStringView literal);

// The refusal of a statement text that holds a NUL character, and of an expression nested more
// deeply than kMaxNesting parentheses (the engines' parsers give up there in their own words).
inline constexpr int kMaxNesting = 64;
QString NulError();
QString NestingError();

// The refusals of a statement the scanner cannot read to its end: a text whose closing quote is
// missing (partial: what follows its opening quote), a comment without its "*/", a quoted
// name without its closing mark; and of a character that is no part of SQL outside a literal
// or a name (a full-width comma, a byte that is no character).
QString UnclosedStringError(const QString& partial);
QString UnclosedCommentError();
QString UnclosedNameError(const QString& partial);
QString UnknownCharacterError(const QString& character);
// The refusal of a statement that is no statement of SQL near the words near (a word or sign
// the statement holds there); near empty: the statement ends before it is whole ("select").
QString SyntaxError(const QString& near);

// The refusals of a statement the engine could not run as written, the same on both engines,
// each naming what it names (a name or a construct in “”):
// a column its tables lack (table: the table it was named with, may be empty);
QString UnknownColumnError(const QString& column, const QString& table = QString());
// a column name two of its tables have, written without its table;
QString AmbiguousColumnError(const QString& column);
// an INSERT of another number of values than the columns it names (or the table has);
QString InsertValuesError();
// no value (NULL) for a column that takes none (column: "table.column" or the column);
QString NotNullError(const QString& column);
// a UNION (op: UNION, INTERSECT, EXCEPT) of queries of different numbers of columns;
QString CompoundColumnsError(const QString& op);
// a UNION of more queries than the engine joins in one statement;
QString CompoundTermsError();
// a text or a value larger than the engine holds;
QString TooBigError();
// a column of a grouped query that is neither grouped by nor in an aggregate;
QString GroupByError(const QString& column);
// an aggregate where T-SQL takes none (in WHERE, GROUP BY, a join's ON, another aggregate's
// argument): clause is that part of the statement ("WHERE"), empty where the engine does not
// say; function the aggregate ("count"), empty where the engine does not say;
QString AggregatePlaceError(const QString& clause, const QString& function = QString());
// an aggregate within the argument of another;
QString NestedAggregateError();
// a window's frame whose start is after its end (ROWS BETWEEN 1 FOLLOWING AND 1 PRECEDING);
QString WindowFrameError();
// a column by its place (ORDER BY 3) past the query's columns (clause: "ORDER BY", "GROUP BY");
QString ColumnPlaceError(const QString& clause);
// a table, view or index made under a name the database has already;
QString NameTakenError(const QString& name);
// one table name or alias given twice in one FROM;
QString DuplicateAliasError(const QString& name);
// a number of more digits than a decimal column of the embedded engine holds exactly (its
// whole digits and its decimals together past 18);
QString ExactColumnRangeError(const QString& number);
// two values the engine cannot compare or compute with op (left, right: their kinds in Chinese);
QString OperandsError(const QString& left, const QString& op, const QString& right);
// a statement cancelled while it ran (by the program's request or the server's time-out);
QString CancelledError();
// a statement whose translation the server would take too long to even plan;
QString StatementTooLargeError();
// a text too long for its column (column may be empty; detail: the engine's words, for whoever
// looks into it, may be empty).
QString LengthError(const QString& column, const QString& detail = QString());

// Whether a LIKE pattern has a character class ("[a-c]", "[^a]"); escape: the character of its
// ESCAPE clause (none: QChar()), which makes the character after it itself.
bool HasLikeClass(QStringView pattern, QChar escape = QChar());

// A LIKE pattern with character classes ("[a-c]%", "[^a]_") as the regular expression that
// matches the same texts, anchored at both ends ("^[a-c].*$"): % any text, _ any character,
// [..] and [^..] classes, the escape character's next character and every other one itself.
QString LikeToRegex(QStringView pattern, QChar escape = QChar());

} // namespace tsql
