#pragma once
// Conditions as statement values: their text with "?" for each value, the values apart. The
// pieces a form puts together into the condition of a list or a query.
#include "platform/db/Statement.h"

// The value that LIKE matches against the texts that begin with code: code's characters taken
// as they are (LIKE's own ones, '%', '_', the bracket and the escape character '!', escaped with
// '!'), then '%'. escaped tells whether something was, and so whether the escape clause is needed.
QString likestartvalue(const QString& code, bool* escaped = nullptr);
// column LIKE the texts that begin with code: " like ?" (with " escape '!'" when code holds
// one of LIKE's own characters) and likestartvalue(code). contains: that hold code anywhere
// (the value begins with '%' too).
DbStatement likestart(const QString& column, const QString& code, bool contains = false);
// likestart(column, code) and, where the text order gives the texts that begin with code a
// range, that range too ("column >= ? and column < ?"): the range an index of the column serves.
DbStatement likestartranged(const QString& column, const QString& code);
