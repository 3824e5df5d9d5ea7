#pragma once
// T-SQL groups by the columns of the tables a query reads, never by an alias of its select list:
// "select k as z from t group by z" is an invalid column name z. Both engines read a name GROUP
// BY gives that no table of the query has as the list's alias, and would answer it. A name that
// is a column keeps meaning the column on every engine ("select n as k from t group by k" groups
// by the column k; n is then not grouped).
#include "StatementTables.h"
#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

namespace tsql {

// The columns of a table or view the statement names; none where that is not known (no such
// table: a common table expression's name).
using TableColumnNames = std::function<std::optional<QStringList>(const NamedTable& table)>;

// The first name that a GROUP BY of sql (an engine's text) gives alone and unqualified, that
// is the alias of a value of its SELECT's list and a column of none of the tables that SELECT
// reads (tables and views by columnsOf; derived tables, common table expressions and their *
// by what they list, also of joins in brackets); empty where there is none, or where that
// SELECT reads a source whose columns are not known (a table of no such name, a function).
QString GroupedAliasNoColumn(QStringView sql, const TableColumnNames& columnsOf);

// What the checks of grouped queries share (GroupedAliases.cpp, KeyGroupings.cpp).
// A SELECT with a GROUP BY, at depth (in brackets): the tokens of its SELECT, FROM, the first
// item after GROUP BY, the end of its grouping (HAVING, ORDER BY ... or end) and of the SELECT.
struct GroupedSelect {
    int select, depth, from, group, groupEnd, end;
};
// Whether sql holds the words GROUP BY (anywhere: a cheap look before it is read).
bool HasGroupBy(QStringView sql);
// A statement's SELECTs that group (FROM before GROUP BY), read once; nothing read where the
// text holds no GROUP BY.
struct GroupedQueries {
    explicit GroupedQueries(QStringView sql);
    StatementTables st;
    QVector<int> depth;   // each token's depth in brackets (a bracket's own: the depth outside it)
    QVector<GroupedSelect> selects;
    QHash<QString, std::optional<QStringList>> withs;   // CommonTableColumns
};
// The words the checks of grouped queries read as no column where they stand unquoted, each
// marked with the texts it is no column in: SQL's words that end or join values (either
// engine's text: no alias either), the server's words of its expressions (KeyGroupings.cpp
// reads the server's text) and SQLite's (the embedded engine's BareColumns).
enum GroupingWordUse : unsigned { ClauseWord = 1, ServerWord = 2, EmbeddedWord = 4 };
// The marks of the word t (GroupingWordUse); 0 for any other token.
unsigned GroupingWordUses(const StatementToken& t);
// Words that end or join values: no alias, no column.
inline bool GroupingKeyword(const StatementToken& t) { return GroupingWordUses(t) & ClauseWord; }
// Whether the token ends a value, so that a name right after it is its alias.
bool GroupingValueEnds(const StatementToken& t);
// The items [from, to) of a list at depth d, split at its ','.
QVector<std::pair<int, int>> GroupingItems(const QVector<StatementToken>& t, const QVector<int>& depth, int from, int to, int d);
// The common table expressions of the statement, by their names (lower case): their columns
// (those of the tables a * of theirs stands for by columnsOf, where given), none where they are
// not known.
QHash<QString, std::optional<QStringList>> CommonTableColumns(const StatementTables& st, const QVector<int>& depth,
                                                              const TableColumnNames* columnsOf = nullptr);

} // namespace tsql
