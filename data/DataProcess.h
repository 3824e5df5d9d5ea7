#pragma once
// Shared routines of the data services and the forms: the SQL literal of a value, price
// rounding, the numeric-text test, date truncation, the program's sub-folders, the screen
// point below a control, and the fixed stock-detail query text.
#include "platform/db/Statement.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Variant.h"
#include <QList>
#include <QPoint>
#include <QString>

class QWidget;

// SQL literal: NULL; a date in the default date-time text, quoted; text trimmed of blanks and
// control characters, quoted; Boolean 1 / 0; anything else converted to text, trimmed and
// quoted. Quoting doubles every single quote.
QString vartosqlvalue(const Variant& value);
// The value a statement with "?" binds in place of the literal vartosqlvalue writes: the same
// statement (BoundStatementText writes that literal for it). Null stays Null, a Boolean stays a
// Boolean (1 / 0), every other value becomes the text the literal quotes.
Variant sqlvalue(const Variant& value);
// The quantity of a bill line (aliased c) not yet given back, as a SQL expression: its own
// quantity and the (negative) quantities of the saved return lines that name it (stock-in:
// ibdetail.idid, stock-out: ebdetail.edid). What both return pickers offer.
QString returnableqty(bool stockin);
// What a receipt return may take of receipt line c, as a SQL expression: what is left of the line
// (returnableqty), no more than its batch holds nor than the stock of its material, as stored.
QString receiptreturnableqty();
// Alike, what is left of the line's amount column (dprice, rdprice): its own and the (negative)
// amounts of the saved return lines that name it. The last part returned gives back exactly this.
QString returnableamount(bool stockin, const QString& column);
// What goes back of a line's amount with rest of its quantity qty: the whole amount when all of
// it goes back, otherwise its share, rounded to digits decimals.
double returnedamount(double amount, double rest, double qty, int digits);
// The prefix condition for a code with its pattern and range bound: "column like ?" (with the
// escape clause when the code holds one of LIKE's own characters) and, with ranged, a range on
// the column that holds every row the LIKE matches ("and column >= ? and column < ?"), so that an
// engine whose LIKE cannot use an index on the column's case-blind collation still reads the rows
// from one; the LIKE keeps the result exact. The values in that order.
DbStatement prefixstatement(const QString& column, const QString& code, bool ranged);
// Trims blanks and control characters at both ends.
QString trimtext(const QString& text);
// The same trimming, as a view of text.
QStringView trimmedtext(QStringView text);

// A value read from the database as a number: Null (and Unassigned) read as 0.
// An integer within the range of int (most of them: keys, counts) is taken as it is held.
inline int intvalue(const Variant& v)
{
    if (v.Type() == VarType::Integer && v.AsIntRaw() == qint64(int(v.AsIntRaw())))
        return int(v.AsIntRaw());
    return v.IsEmptyOrNull() ? 0 : v.ToInt();
}
inline double doublevalue(const Variant& v)
{
    if (v.Type() == VarType::Double)
        return v.AsDoubleRaw();
    return v.IsEmptyOrNull() ? 0.0 : v.ToDouble();
}

// x rounded half away from zero to n decimals (n < 0 rounds to tens, hundreds, ...). The
// division and the addition run in extended precision on the double value.
double roundtodigits(qint8 n, double x);

// True when every character is a digit or a point and at most one point occurs (also for
// the empty text).
bool isnumstr(const QString& text);

// The calendar date of a date-time, at 00:00; datetoday gives today at 00:00.
TDateTime dateofdatetime(TDateTime value);
TDateTime datetoday();

// The program folder's sub-folder name, ending with a separator; created (one level) when
// missing. A failure to create it is not reported.
QString getappsubdir(const QString& name);

// Screen position of the control's bottom-left corner, where a drop-down picker opens.
QPoint getcontrolbottomleft(const QWidget* control);

// The price-batch SELECT of the stock-detail query; the caller appends its condition.
QString getsrgdetailsql();
