/*
 * Splits an SQL text into tokens and records the tables it names, so that a column reference can
 * be traced back to the tables it may belong to. The constructor lexes the text first. It numbers
 * each "?" and strips the quotes from names. Then, after each FROM, JOIN, UPDATE or INTO, it reads
 * table names with their optional schema and alias. columnEndingAt and columnStartingAt find how
 * far a dotted reference reaches and hand its qualifier to tablesOf, which filters the recorded
 * tables.
 */
#include "StatementTables.h"

namespace tsql {

namespace {

// Words after a table's name that are no alias of it.
bool endsTableName(const StatementToken& t)
{
    if (t.kind != SqlKind::Word) return false;
    for (const char* w : {"where", "join", "inner", "left", "right", "full", "cross", "outer", "natural", "on", "using", "group",
                          "order", "having", "union", "except", "intersect", "limit", "offset", "set", "values", "select",
                          "default", "indexed", "not", "window", "returning", "for"})
        if (t.isWord(w)) return true;
    return false;
}

} // namespace

int matchParen(const QVector<StatementToken>& t, int open)
{
    // depth counts from the '(' at open, so the first ')' that brings it back to zero is the
    // matching one.
    for (int j = open, depth = 0; j < t.size(); ++j) {
        if (t[j].isOp("(")) ++depth;
        else if (t[j].isOp(")") && --depth == 0) return j;
    }
    return int(t.size());
}

StatementTables::StatementTables(QStringView sql)
{
    SqlLexer lex(sql);
    int params = 0;
    for (SqlToken k = lex.next(); k.kind != SqlKind::End; k = lex.next()) {
        // Returning here leaves the tokens read so far in place, but the table scan below never
        // runs.
        if (k.kind == SqlKind::Unclosed) {
            m_ok = false;
            return;
        }
        StatementToken c;
        c.kind = k.kind;
        c.raw = lex.text(k);
        c.token = k;
        if (k.kind == SqlKind::Parameter) {
            if (c.raw != u"?") {
                m_ok = false;   // parameters of another kind than a shape's
                return;
            }
            c.param = ++params;
        } else if (k.kind == SqlKind::Word) {
            c.name = c.raw;
        } else if (k.isName()) {
            c.name = lex.inner(k);
        }
        m_tokens.push_back(c);
    }
    for (int i = 0; i < m_tokens.size(); ++i) {
        const StatementToken& t = m_tokens[i];
        if (!(t.isWord("from") || t.isWord("join") || t.isWord("update") || t.isWord("into"))) continue;
        // Only FROM takes a comma-separated list; JOIN, UPDATE and INTO name one table each.
        const bool list = t.isWord("from");
        int j = i + 1;
        while (readTable(j) && list && j < m_tokens.size() && m_tokens[j].isOp(",")) ++j;
    }
}

bool StatementTables::readTable(int& j)
{
    const QVector<StatementToken>& t = m_tokens;
    if (j >= t.size() || !t[j].isName() || endsTableName(t[j])) return false;
    NamedTable nt;
    // A name, a '.', and another name form schema.table; the second name is the table.
    if (j + 2 < t.size() && t[j + 1].isOp(".") && t[j + 2].isName()) {
        nt.schema = t[j].name.toString();
        j += 2;
    }
    nt.table = t[j].name.toString();
    nt.at = j;
    ++j;
    // An alias is either "AS name" or a bare name that is not a clause word. For example, "from t
    // x where" gives alias x, while "from t where" gives none.
    if (j + 1 < t.size() && t[j].isWord("as") && t[j + 1].isName()) {
        nt.alias = t[j + 1].name;
        j += 2;
    } else if (j < t.size() && t[j].isName() && !endsTableName(t[j])) {
        nt.alias = t[j].name;
        ++j;
    }
    m_tables.push_back(nt);
    return true;
}

void StatementTables::tablesOf(int from, int to, QVector<const NamedTable*>& out) const
{
    out.clear();
    // The qualifier is the name just before the column. For s.t.c, with from=0 and to=4, that is
    // token 2, "t". A lone column has none, so every table matches.
    const QStringView qualifier = to > from ? m_tokens[to - 2].name : QStringView();
    for (const NamedTable& nt : m_tables)
        if (qualifier.isEmpty() || qualifier.compare(nt.alias, Qt::CaseInsensitive) == 0
            || qualifier.compare(nt.table, Qt::CaseInsensitive) == 0)
            out.push_back(&nt);
}

bool StatementTables::columnEndingAt(int e, int& start, QVector<const NamedTable*>& tables) const
{
    if (e < 0 || e >= m_tokens.size() || !m_tokens[e].isName()) return false;
    start = e;
    while (start >= 2 && start > e - 4 && m_tokens[start - 1].isOp(".") && m_tokens[start - 2].isName()) start -= 2;
    tablesOf(start, e, tables);
    return true;
}

bool StatementTables::columnStartingAt(int s, int& end, QVector<const NamedTable*>& tables) const
{
    if (s < 0 || s >= m_tokens.size() || !m_tokens[s].isName()) return false;
    end = s;
    while (end + 2 < m_tokens.size() && end < s + 4 && m_tokens[end + 1].isOp(".") && m_tokens[end + 2].isName()) end += 2;
    // A following '(' makes it a function name, and a following '.' means more than three parts;
    // either case is rejected.
    if (end + 1 < m_tokens.size() && (m_tokens[end + 1].isOp("(") || m_tokens[end + 1].isOp("."))) return false;
    tablesOf(s, end, tables);
    return true;
}

} // namespace tsql
