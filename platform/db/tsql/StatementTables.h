#pragma once
// The tables a statement names and the table a column of it belongs to, as far as the text
// tells: what the engines need to look up a column's declared type (the embedded engine) or
// whether it holds NULLs (the server). The statement is read once into its tokens.
#include "SqlLexer.h"
#include <QString>
#include <QVector>

namespace tsql {

struct StatementToken {
    SqlKind kind = SqlKind::End;
    QStringView raw;    // as written
    QStringView name;   // a name without its quotes
    int param = 0;      // a "?": its number (1 the first)
    SqlToken token;     // as the scanner gave it

    bool isName() const
    {
        return kind == SqlKind::Word || kind == SqlKind::Bracketed || kind == SqlKind::Quoted || kind == SqlKind::Backquoted;
    }
    bool isWord(const char* lower) const { return kind == SqlKind::Word && SameWord(raw, QLatin1String(lower)); }
    bool isOp(const char* op) const { return kind == SqlKind::Op && raw == QLatin1String(op); }
};

// The index of the ')' that closes the '(' at open; the end of t where none does (the engine
// refuses such a text itself).
int matchParen(const QVector<StatementToken>& t, int open);

struct NamedTable {
    QString schema;   // empty: as the connection finds the table
    QString table;
    QStringView alias;
    int at = 0;       // the token of its name
};

class StatementTables {
public:
    // The tokens of sql; ok false for a text that ends inside a string or a name, or that
    // holds parameters other than "?".
    explicit StatementTables(QStringView sql);
    bool ok() const { return m_ok; }
    const QVector<StatementToken>& tokens() const { return m_tokens; }

    // The tables named after FROM, JOIN, UPDATE and INTO, with their aliases.
    const QVector<NamedTable>& tables() const { return m_tables; }

    // The column reference (c, t.c, s.t.c) that ends at token e: its first token (start), the
    // tables it may be of (the one its qualifier names, or every table of the statement), and
    // its name; false where no column reference ends there.
    bool columnEndingAt(int e, int& start, QVector<const NamedTable*>& tables) const;
    // The same for the column reference that begins at token s (not a function's name); end: its last token.
    bool columnStartingAt(int s, int& end, QVector<const NamedTable*>& tables) const;

private:
    bool readTable(int& j);
    void tablesOf(int from, int to, QVector<const NamedTable*>& out) const;

    QVector<StatementToken> m_tokens;
    QVector<NamedTable> m_tables;
    bool m_ok = true;
};

} // namespace tsql
