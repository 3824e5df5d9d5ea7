#pragma once
// A value written into a column reaches it as T-SQL converts it to the column's type, where the
// server's own conversion would give another value or none:
//   into an int, smallint or bigint column   a number with decimals is cut toward zero (12.7 is
//                                            12, the server would round it to 13), a blank text
//                                            is 0 (the server has no number for it), a computed
//                                            value is cut by dpx_cut (RunTimeFunctions), a text
//                                            converted there as T-SQL converts it
//   into a datetime or smalldatetime column  a blank text is 1900-01-01 (the server has no date
//                                            for it)
// It looks at the values of INSERT ... VALUES and INSERT ... SELECT (with their column list or
// without it) and of UPDATE ... SET, in the server's text; a text a SELECT writes into an
// integer column goes through dpx_cut too (the server's SELECT gives it no column's type); a
// bound value ("?") is converted before it is bound or written into the text
// (BoundWriteTargets, boundWriteValues): a double into an integer column is cut, a blank text
// is 0 there and 1900-01-01 in a datetime column; a money value goes as its text, refused there
// with decimals as that text is.
#include "PgBatch.h"
#include "platform/db/tsql/WrittenValues.h"
#include <QByteArray>
#include <QString>

namespace pgdb {

// pg (the server's text of one statement) with its written values converted as above; typeOf
// gives the server's type of a column of the table written, columnsOf the columns of a table
// written without its column list.
QString TsqlWriteTypes(const QString& pg, const ColumnType& typeOf, const tsql::TableColumns& columnsOf = {});

// For each "?" mark of pg in its order: 'i' where the mark is the whole value written into an
// integer column, 'd' into a datetime column, 0 where it is anything else. Empty when no mark is
// one.
QByteArray BoundWriteTargets(const QString& pg, const ColumnType& typeOf, const tsql::TableColumns& columnsOf = {});

} // namespace pgdb
