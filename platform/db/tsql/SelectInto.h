#pragma once
// SELECT … INTO t: a new table t made of the query's columns, its rows the query's. The server
// runs it as it is written; the embedded engine's SQL has no such statement: the translation
// gives the query apart from the new table's name (Statement::into), and the engine makes the
// table of the query's columns' types and writes the rows into it, as one statement.
#include "Tokenizer.h"
#include <QString>

namespace tsql {

// Where SELECT … INTO t stands in t: the index of INTO (in the list of the statement's first
// SELECT, at its depth) and the name after it; -1 where t is no such statement. end: the index
// after the name. Raises T-SQL's refusal of a column of the list without a name (a new table's
// column needs one).
int SelectIntoAt(const QVector<Token>& t, QString& name, int& end);

// T-SQL's refusal of the column-th column (from 1) of SELECT … INTO without a name.
QString SelectIntoNameError(int column);

} // namespace tsql
