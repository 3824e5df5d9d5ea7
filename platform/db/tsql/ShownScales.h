#pragma once
// The decimals a result column shows where T-SQL gives it a decimal type whose scale the
// translation knows: a division of decimals at T-SQL's scale (WithDecimalDivisions: 10.0 / 4 is
// a decimal(7,6), shown as 2.500000), a SUM of a decimal (a decimal(38,s)), + - * and % of
// decimals (amount * 2 of a numeric(18,4) column has 4 decimals), MAX, MIN, ROUND, ABS and POWER
// of a decimal (its scale) and a subquery of one value, such a value inside another (10.0 / 4 + 1
// is 3.500000), a column of a UNION (the type of highest precedence among its lists'), a column
// that a derived table, a common table expression or a view computes. The engines' values stay
// numbers; the scale goes with the column to the fields that show them.
#include "SelectList.h"
#include <QString>
#include <QVector>

namespace tsql {

// How the scale of one result column is known: scale (0 to 38), or, for a value that reads
// columns, the hint and typing (ShownTypes.h: its type's parts in postfix, "camount S", "ca cb /")
// the engine reads their declared types by (scale -2); scale -1 for any other column.
struct ShownScale {
    int scale = -1;
    QString hint;
    QString typing;
};

// For each column of the select list of sql, a statement as translated for an engine (its
// outermost SELECT, or the lists of its UNION): its scale. Empty where no column is such a
// decimal.
QVector<ShownScale> ShownScales(const QString& sql);

// What the outermost select list of a statement says of its result's columns, read from one
// reading of its text: each item's kind (empty where sql is no SELECT, or WITH ... SELECT, or an
// item of its list is empty) and the scales ShownScales gives.
struct SelectShape {
    QVector<SelectItem::Kind> kinds;
    QVector<ShownScale> scales;
    bool longNumbers = false;   // a number literal of more digits than a double keeps (PastDoubleDigits)
};
SelectShape ReadSelectShape(const QString& sql);

// T-SQL names no result column of an expression without an alias (the server names one by its
// function, a CAST by its column, a CASE "case"): such a place of a result of columns columns
// whose select list has kinds is true. A `*` or `t.*` stands for columns whose count the list
// does not say: the places after it are counted from the result's end. Empty where the list
// cannot be matched with the result's columns.
QVector<bool> UnnamedColumns(const QVector<SelectItem::Kind>& kinds, int columns);

} // namespace tsql
