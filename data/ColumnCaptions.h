#pragma once
// The names the clerk knows the tables and columns of an account set by: the bill forms' labels
// and column titles and the list forms' field descriptions. The data module's messages about a
// value of one column (a text too long for it, a number past its range) name it so.
#include <QString>

// "入库单" for ibmaster; empty for a table the forms show under no name of its own.
QString tablecaption(const QString& table);

// "备注" for the remark of any table, "单位名称" for prtname of dptlist; the column's own name
// when the forms give it none. Both names ignore case.
QString columncaption(const QString& table, const QString& column);
