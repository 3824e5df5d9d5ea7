#pragma once
// The server's answers to the translation rules: the shared translation writes statements for
// the embedded engine; these functions turn one of them into the server's own text.
#include <QString>
#include <QStringList>

namespace pgdb {

// One translated statement in the server's dialect; empty when the server has nothing to do
// (the embedded engine's normalising triggers: the server's types keep their values natively).
// Names are folded to lower case, so "[IDlist]" and idlist name the same table; CREATE TABLE
// keeps what the server's column types do not say in column comments (ColumnDecl). A bit
// column is a smallint, so that the 1 and 0 the program writes and compares are its values.
QString PgDialect(const QString& sql);

// What the schema declared of a column and the server's own column does not say: the name's
// spelling (the server folds names to lower case), the size of a text column (its
// case-insensitive text type has no length), that a smallint column is a bit, and the T-SQL type
// of a smallint or numeric column that is a tinyint, a money or a smallmoney (a division's type
// follows it). The server keeps it in the column's comment: "FID", "billnum 30", "visibled
// bit", "t tinyint".
struct ColumnDecl {
    QString spelling;
    int size = 0;
    bool bit = false;
    QString type;   // "tinyint", "money", "smallmoney" or empty
};
// The column constraint (" constraint ... check (...)") that keeps a timestamp column standing
// for a datetime (small: smalldatetime) to the dates its T-SQL type holds.
QString DateRangeCheck(const QString& column, bool small);

// The comment for decl; empty when there is nothing to keep (a lower-case name, no size, no bit).
QString ColumnComment(const ColumnDecl& decl);
ColumnDecl ParseColumnComment(const QString& comment);

// True when the T-SQL text asks for exclusive row locks (with(Xlock), UPDLOCK): its SELECT
// then takes the rows FOR UPDATE, so that two clients never read the same counter value.
bool WantsRowLock(const QString& tsql);

// The functions and views every database of the program needs: the object catalogue,
// datediff and friends, case-insensitive text, TsqlTypes.
QStringList DatabaseSetup();

// What gives a value T-SQL's type where the server's would be another, made where a database
// lacks it (one made by an earlier release; where it has it, this only looks):
// dpx_isnull(a, b, hint), ISNULL of a column (the hint names it, tsql::ColumnHint) whose second
// value, a text, takes the column's type.
QString TsqlTypes();

// The functions of what T-SQL does while a statement runs, made where a database lacks them:
// dpx_tonumber(text, type), a text converted to a number where it is the value; and
// dpx_recursion(level, limit), a recursive common table expression's next level, failing with
// the state kRecursionLimitState (its message: the limit) past the limit; and a minus sign
// before a text or a timestamp (-v), failing with the state kSignOfValueState as T-SQL refuses it.
inline constexpr const char* kRecursionLimitState = "DXR01";
inline constexpr const char* kSignOfValueState = "DXS01";
QString RunTimeFunctions();

// The function dpx_fold that LIKE matches by, made where it is missing.
QString LikeFoldFunction();

// T-SQL's + of two texts (dpx_join), made where it is missing: the translation leaves + between
// two values it cannot tell are texts (two columns, a function's value) to the server. With
// them the operators of a text and a number (+ - * / %, the comparisons, dpx_coldiv), which
// convert the text to the number's type as T-SQL does where it is read.
QString TextJoinOperators();

// Mends a database made before nchar and char columns had the program's collation (they compare
// by case there), or before its text columns put Chinese in pinyin order: one server-side block
// that, where such a column is left, gives every such column the collation, taking the views down and putting them up again around it, all or
// nothing. Where nothing is left it only looks.
QString NcharCollationMend();

// Mends a database made before varchar and nvarchar columns were the server's char without a
// length in the program's collation (they kept trailing blanks significant in comparisons,
// GROUP BY and DISTINCT there): as NcharCollationMend, for every such column. The columns take
// the varchar type (the database does not say which of them were nvarchar).
QString VaryingTextMend();

// What the opening of a database does where the database needs it: one row of five columns,
// each true where its block has work there: NcharCollationMend, VaryingTextMend, TsqlTypes,
// LikeFoldFunction, TextJoinOperators. It only reads the catalogue.
QString OpeningWork();

} // namespace pgdb
