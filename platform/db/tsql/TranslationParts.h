#pragma once
// What the files of the translation (Translator.h) share: the token lists they read and write,
// the words that begin a statement and the words the rules of ordinary statements rewrite, the
// tokens they make, a parenthesis matched, a name read; and the entry of each kind of statement's
// translation, each in a file of its own.
#include "Translator.h"
#include <string_view>

namespace tsql::translation {

using Toks = QVector<Token>;

// Whether the word w (any case) is one of words.
template <size_t N>
bool IsOneOf(QStringView w, const std::string_view (&words)[N])
{
    for (const std::string_view& r : words)
        if (SameWord(w, QLatin1String(r.data(), qsizetype(r.size())))) return true;
    return false;
}

// The words that begin a statement of their own: a batch is split before each of them ("set"
// only at a statement's start: inside UPDATE it is part of the statement).
inline constexpr std::string_view kStatementWords[] = {"use",    "restore", "backup", "alter", "drop", "create",
                                                       "insert", "update",  "delete", "if",    "set",  "go"};

// The rules of ordinary statements, each named by the word it rewrites. A rule is reached only
// through this table, so that the words that make a statement need translation are the
// table's (see kRuleWords).
enum class Rule { None, Dbo, Master, TableHints, Top, Delete, IsNull, DateUnit, SysObjects, ObjectProperty, Sum };
struct WordRule {
    std::string_view word;
    Rule rule;
    bool anyName;   // also as [word] or "word" (a name's owner or database)
};
inline constexpr WordRule kWordRules[] = {
    {"dbo", Rule::Dbo, true},          {"master", Rule::Master, true},         {"with", Rule::TableHints, false},
    {"top", Rule::Top, false},         {"delete", Rule::Delete, false},        {"isnull", Rule::IsNull, false},
    {"datediff", Rule::DateUnit, false}, {"dateadd", Rule::DateUnit, false},   {"datepart", Rule::DateUnit, false},
    {"sysobjects", Rule::SysObjects, false}, {"objectproperty", Rule::ObjectProperty, false},
    {"sum", Rule::Sum, false},   // T-SQL's type of the sum (IntSums.h), after the rules
};

// The error of text the translation cannot read, near the token at i (the end when past it).
[[noreturn]] void syntaxError(const Toks& t, int i);

// A token made by the translation: a word (a blank before it unless space is false), an
// operator, a text literal.
Token word(const QString& w, bool space = true);
Token op(const QString& o, bool space = false);
Token str(const QString& s);

// Whether t is one of the words (any case).
bool oneOf(const Token& t, std::initializer_list<const char*> words);

// Index of the ')' matching the '(' at i: a syntax error where none does; with none, that
// where none does.
int matchParen(const Toks& t, int i);
int matchParen(const Toks& t, int i, int none);
// Index of the '(' matching the ')' at i; -1 where none does.
int matchParenBack(const Toks& t, int i);
// Index of the END of the CASE at i, counting the CASEs within; -1 where none does before limit
// (the end of t where limit is negative).
int caseEnd(const Toks& t, int i, int limit = -1);
// Index of the CASE whose END is at k; -1 where none does after limit.
int caseStart(const Toks& t, int k, int limit = -1);

// Whether t names a T-SQL function whose value is a float (SQRT, EXP, LOG, SIN, PI, RAND ...).
bool isFloatFunction(const Token& t);
// Whether t is an operator of comparison (=, <>, <, ...).
bool isComparison(const Token& t);
// Words that end or join expressions: never a column's name.
bool isClauseWord(const Token& t);
bool isColumnPart(const Token& t);

// Name at i, skipping owner prefixes: "dbo.t", "[dbo].[t]", "master..t" (kept as master.t),
// "master.dbo.t". Returns the index after the name; fills the parts.
struct QualName { QString db; QString name; };
int readName(const Toks& t, int i, QualName& out);
// The name as the embedded engine names it (the plain t for master..t when master is current).
QString renderName(const QualName& n, bool currentIsMaster);

// Translates an ordinary statement (SELECT, INSERT, UPDATE, DELETE, DROP TABLE, ...)
// (StatementRules.cpp).
// marks: what the statement's marks stand for (values: null where the marks are read as marks alone;
// before: the marks of the batch ahead of the statement).
struct MarksRead {
    const MarkValues* values = nullptr;
    int before = 0;
};
Toks translateTokens(const Toks& input, bool currentIsMaster, Target target = Target::Embedded, MarksRead marks = {});

// CREATE TABLE, INDEX or VIEW; ALTER TABLE ... ADD CONSTRAINT (CreateStatements.cpp).
QStringList translateCreate(const Toks& t, bool currentIsMaster, Target target);
QStringList translateAlterTable(const Toks& t, bool currentIsMaster);

} // namespace tsql::translation
