#pragma once
// LIKE as the text columns' collation matches: a character of the pattern matches one of the
// value that is the same but for case (of any script) and width ('ＰＶＣ' LIKE 'pvc%'); accents
// count. Blanks are matched as they stand, but for a value that T-SQL matches without its
// trailing blanks: a varchar column's (the translation gives it by dpx_likeval) and a char or
// varchar value made by CAST or ISNULL, which those mark (kLikeDropsBlanks). % and _ and an
// ESCAPE character as SQLite's LIKE has them; the character classes of T-SQL's LIKE arrive as
// REGEXP.
#include <QString>

struct sqlite3;

namespace sqlitedb {

// Replaces the engine's like(pattern, value[, escape]) on db.
void RegisterLike(sqlite3* db);

// The subtype of a text value of a char or varchar type, whose trailing blanks LIKE drops.
constexpr unsigned kLikeDropsBlanks = 'C';
// Whether type (as CAST and the columns declare it) is char or varchar, not a national type.
inline bool DropsBlanksInLike(const QString& type)
{
    return type.startsWith(QLatin1String("char"), Qt::CaseInsensitive) || type.startsWith(QLatin1String("varchar"), Qt::CaseInsensitive)
           || type.startsWith(QLatin1String("text"), Qt::CaseInsensitive);
}

} // namespace sqlitedb
