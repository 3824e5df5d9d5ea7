#pragma once
// The collations and functions that make SQLite behave as the program expects of its server:
//  - collation dpxci: text compares ignoring case, width and trailing blanks, in the program's
//    order (Chinese by pinyin: rtl/TextOrder.h); like() matches by it too (SqliteLike.h);
//  - collation dpxdate: datetime texts compare as instants ('2024/1/5' = '2024-01-05');
//  - dpx_num(x, scale): x rounded to scale decimals (numeric columns hold exact decimals);
//    dpx_int(x): x as an integer column keeps it (a text that is no number refused);
//  - dpx_dt(x): the canonical text of a datetime ('yyyy-mm-dd', then ' hh:nn:ss' when the time
//    is not midnight, then '.zzz' when there are milliseconds); '' is 1900-01-01;
//  - dpx_pad(x, n): fixed-width text padded with blanks;
//  - datediff(unit, a, b), dateadd(unit, n, d), getdate(), object_id(name);
//  - dpx_add, dpx_sub, dpx_mul, dpx_div, dpx_mod (a, b) and dpx_cast(x, type): T-SQL's operators
//    and CAST (tsql/Arithmetic.h);
//  - dpx_div(a, b, hint): a / b as decimals where the hint names a decimal column (a whole value
//    of a numeric column is kept as an integer); dpx_likeval(x, hint): the value LIKE matches
//    (tsql/Arithmetic.h, ColumnHint); dpx_decdiv(a, b, scale) and dpx_coldiv(a, b, hint, typing):
//    a division of decimals at T-SQL's scale, the columns' by their declared types (tsql/ShownTypes.h);
//  - dpx_steps(ops, v...) and match(steps, x): a long chain of operators as a fold, "x MATCH
//    dpx_steps('+-', a, b)" (tsql/Arithmetic.cpp);
//  - upper(x), lower(x) of every script and width, one character to one;
//  - round(x[, n]) as T-SQL rounds, to tens and hundreds where n is negative; dpx_keeptype(x,
//    hint): ROUND of a column kept to the column's type;
//  - sum() and total() exact for values with up to 4 decimals; dpx_sumint(sum, hint): an int
//    column's SUM past int's range an overflow, as T-SQL's (tsql/IntSums.h).
// Both the engine and anything else that opens an account-set file register them. The
// registration also switches off the library's Bloom filter for joins, which does not compare
// texts by these collations (RegisterFunctions).
#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace sqlitedb {

void RegisterFunctions(sqlite3* db);
// upper(x) and lower(x) of every script and width (CaseFunctions.cpp); RegisterFunctions calls it.
void RegisterCaseFunctions(sqlite3* db);
// dpx_int(x): the value an integer column keeps of x; dpx_sumint(sum, hint): a SUM of int
// columns past int's range as T-SQL's overflow (IntValues.cpp); RegisterFunctions calls it.
void RegisterIntValues(sqlite3* db);
// sql (SQLite text of one statement) with each text, bound value and computed value it writes
// into an integer column as dpx_int of it: the column's type would turn a text of a number with
// decimals into that number before dpx_int sees it (T-SQL: the conversion error).
QString WithIntWrites(sqlite3* db, const QString& sql);
// dpx_keeptype(value, hint): ROUND of a column past the column's type as T-SQL's overflow
// (KeptTypes.cpp); RegisterFunctions calls it.
void RegisterKeptTypes(sqlite3* db);
// dpx_cast(x, hint, source, type): a CAST to a text, a number written as T-SQL writes its type
// (NumberTexts.cpp, tsql/TextCasts.h); RegisterFunctions calls it.
void RegisterNumberTexts(sqlite3* db);
// dpx_cmp(a, b): a and b compared as exact numbers (ExactComparisons.cpp,
// tsql/ExactComparisons.h); RegisterFunctions calls it.
void RegisterExactComparisons(sqlite3* db);
// dpx_neg(x): a minus sign before a column, a text or a datetime refused as T-SQL refuses it
// (SignedValues.cpp, tsql/SignedColumns.h); RegisterFunctions calls it.
void RegisterSignedValues(sqlite3* db);
// dpx_onerow(): a subquery's rows counted, its second refused (SingleRows.cpp,
// tsql/SingleRowSubqueries.h); RegisterFunctions calls it.
void RegisterSingleRows(sqlite3* db);

// The subtype of a text column's text beside a value whose type, where it is a number, the
// statement does not show (dpx_textnum, TextOperands.h): + - * / % of it and a number convert a
// whole number's text and fail for a text that is no number, as T-SQL does whatever the
// number's type; a blank text or one with decimals, whose value would follow it, is refused.
constexpr unsigned kUntypedTextSubtype = 'U';
// The subtype of a datetime's text that a CAST, DATEADD, GETDATE or a datetime's arithmetic
// gives: a CAST of it to a number type reads its days since 1900-01-01 (a text of a date is no
// number to T-SQL's CAST), a CAST to a text writes it as T-SQL writes a datetime.
constexpr unsigned kDateSubtype = 'D';

// The declared types ("numeric(18,4)", lower case; empty where not known) of the column refs a
// hint names (tsql/Arithmetic.h, ColumnHint), each in every table of the hint that has it.
QVector<QByteArray> HintColumnTypes(sqlite3* db, const QString& hint);
// The result of ctx: v converted to the T-SQL type as CAST converts it (a number to a text as
// its text; with datetime, a datetime's text to a number as its days since 1900-01-01).
void ResultConverted(sqlite3_context* ctx, sqlite3_value* v, const QString& type, bool datetime = false);
// dpx_astype(columns, text, hint): a text among the values of a CASE or COALESCE of columns,
// converted to their type (KeptTypes.cpp); RegisterFunctions calls RegisterKeptTypes.

// The scale of T-SQL's quotient of dpx_coldiv(a, b, hint, typing) by the declared types of the
// columns the hint names (tsql::ColumnDivisionScale: -1 an integer division, -2 a type not known).
int ColumnDivisionScale(sqlite3* db, const QString& hint, const QString& typing);
// The scale of T-SQL's decimal type of a value whose parts typing gives (tsql/ShownScales.h), by
// the declared types of the columns the hint names; -1 where it is an integer type or a type is
// not known.
int TypedScale(sqlite3* db, const QString& hint, const QString& typing);
// The T-SQL type of such a value ("int", "bigint", "numeric(p,s)"); empty where a type is not
// known.
QString TypedType(sqlite3* db, const QString& hint, const QString& typing);

// The hint of a column a view of db computes: the tables its definition reads and the columns
// the column's expression reads (tsql::ShownColumnHint); empty where it has no such column.
QString ViewColumnHint(sqlite3* db, const QString& schema, const QString& view, const QString& column);

// The declared type of a column of a table or view of db ("numeric(18,4)"; empty for a view's
// column computed by an expression); false when there is no such column. schema: empty for the
// table the connection finds by its name.
bool ColumnDeclaredType(sqlite3* db, const QString& schema, const QString& table, const QString& column, QByteArray& type);

// Datetime text parsing shared with the engine's value conversion. Accepts "2024-01-05",
// "2024/1/5", "2024-1-5 8:30", "2024-01-05 08:30:00.123", "2024-01-05T08:30:00", "20240105".
// Gives milliseconds since 1970-01-01 00:00 (proleptic Gregorian calendar), the text's own clock
// time taken as it is, with no time zone.
bool ParseDateTime(const char* s, int len, qint64& msecs);
bool ParseDateTime(const QString& s, qint64& msecs);
// Canonical text of an instant; the second form writes it into buf (at least 40 bytes) and gives
// its length.
QString CanonicalDateTime(qint64 msecs);
int CanonicalDateTime(qint64 msecs, char* buf);
// The class library's day count (days since 1899-12-30, time as fraction) of an instant, and back.
double MsecsToDays(qint64 msecs);
qint64 DaysToMsecs(double days);

} // namespace sqlitedb
