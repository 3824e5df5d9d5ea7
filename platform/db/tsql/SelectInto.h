#pragma once
// SELECT … INTO t: a new table t made of the query's columns, its rows the query's. The server
// runs it as it is written; the embedded engine's SQL has no such statement: the translation
// gives the query apart from the new table's name (Statement::into), and the engine makes the
// table of the query's columns' types and writes the rows into it, as one statement.
#include "Tokenizer.h"
#include <QString>
#include <QStringList>

namespace tsql {

// Where SELECT … INTO t stands in t: the index of INTO (in the list of the statement's first
// SELECT, at its depth) and the name after it; -1 where t is no such statement. end: the index
// after the name. Raises T-SQL's refusal of a column of the list without a name (a new table's
// column needs one).
int SelectIntoAt(const QVector<Token>& t, QString& name, int& end);

// The T-SQL types of the columns of the list of SELECT … INTO (into: SelectIntoAt's index), one
// for each item, where the statement shows it by the value's form: a text literal a varchar or
// nvarchar of its length ('abc' varchar(3)), a number literal its int, decimal(p,s) or float
// (1.5 decimal(2,1)), NULL an int, a CAST its type (varchar without a length varchar(30)),
// GETDATE and DATEADD a datetime; empty for any other item (a column, a computed value). None
// where the list holds a "*".
QStringList SelectIntoTypes(const QVector<Token>& t, int into);

// T-SQL's refusal of the column-th column (from 1) of SELECT … INTO without a name.
QString SelectIntoNameError(int column);

} // namespace tsql
