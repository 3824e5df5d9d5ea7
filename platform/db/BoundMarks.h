#pragma once
// The marks of a statement whose values come apart from its text, as the engines read them.
#include <QString>

// tsql with a blank after each "?" outside its strings that a word follows at once ("cost=?where").
// The value written there ends before the word all the same (a number or a string glued to a
// word ends before it, SqlLexer), so the statement is the same; the mark glued to the word would
// be read as part of it.
QString UngluedMarks(const QString& tsql);
