#pragma once
// LIKE as the text columns' collation matches: a character of the pattern matches one of the
// value that is the same but for case (of any script) and width ('ＰＶＣ' LIKE 'pvc%'); accents
// count. Blanks are matched as they stand: the translation hands LIKE a value that T-SQL
// matches without its trailing blanks (a char or varchar column's, or a value computed as one)
// without them, by dpx_likeval. % and _ and an ESCAPE character as SQLite's LIKE has them; the
// character classes of T-SQL's LIKE arrive as REGEXP.
struct sqlite3;

namespace sqlitedb {

// Replaces the engine's like(pattern, value[, escape]) on db.
void RegisterLike(sqlite3* db);

} // namespace sqlitedb
