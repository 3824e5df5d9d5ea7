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
// It looks at the values of INSERT ... VALUES with its column list and of UPDATE ... SET, in
// the server's text; a bound value ("?") is converted before it is bound (BoundWriteTargets), a
// blank text into an integer column as 0, into a datetime column as 1900-01-01.
#include "PgBatch.h"
#include <QByteArray>
#include <QString>

namespace pgdb {

// pg (the server's text of one statement) with its written values converted as above; typeOf
// gives the server's type of a column of the table written.
QString TsqlWriteTypes(const QString& pg, const ColumnType& typeOf);

// For each "?" mark of pg in its order: 'i' where the mark is the whole value written into an
// integer column, 'd' into a datetime column, 0 where it is anything else. Empty when no mark is
// one.
QByteArray BoundWriteTargets(const QString& pg, const ColumnType& typeOf);

} // namespace pgdb
