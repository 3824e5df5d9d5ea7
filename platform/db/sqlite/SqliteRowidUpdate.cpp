#include "SqliteRowidUpdate.h"
#include "platform/db/tsql/SqlLexer.h"
#include <sqlite3.h>
#include <cstring>
#include <vector>

namespace sqlitedb {

namespace {

using tsql::SameWord;
using tsql::SqlKind;
using tsql::SqlToken;

sqlite3_stmt* prepare(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// Whether SQLite gathers the rows of the statement into a temporary table before it writes them.
bool gathersRows(sqlite3* db, const QString& text)
{
    sqlite3_stmt* st = prepare(db, QStringLiteral("EXPLAIN ") + text);
    if (!st) return false;
    bool gathers = false;
    while (!gathers && sqlite3_step(st) == SQLITE_ROW) {
        const char* op = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        gathers = op && std::strcmp(op, "OpenEphemeral") == 0;
    }
    sqlite3_finalize(st);
    return gathers;
}

// The table's name as SQLite reads the name token.
QString nameOf(const tsql::SqlLexer& lex, const SqlToken& t)
{
    if (t.kind == SqlKind::Word) return lex.text(t).toString();
    QString name = lex.inner(t).toString();
    const QChar close = lex.text(t).back();
    if (t.doubled) name.replace(QString(2, close), QString(close));
    return name;
}

// Whether the table has a column of its own named rowid, which would hide the row id.
bool hidesRowid(sqlite3* db, const QString& table)
{
    sqlite3_stmt* st = prepare(db, QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = 'rowid' COLLATE NOCASE"));
    if (!st) return true;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const bool hides = sqlite3_step(st) != SQLITE_DONE;
    sqlite3_finalize(st);
    return hides;
}

int bind(sqlite3_stmt* st, int at, const BoundValue& v)
{
    switch (v.kind) {
    case BoundValue::Integer: return sqlite3_bind_int64(st, at, v.i);
    case BoundValue::Real: return sqlite3_bind_double(st, at, v.d);
    case BoundValue::Text: return sqlite3_bind_text(st, at, v.text.constData(), int(v.text.size()), SQLITE_STATIC);
    case BoundValue::Null: return sqlite3_bind_null(st, at);
    }
    return SQLITE_MISUSE;
}

// Leaves st ready for its next run. Its values may refer to texts that go after the run: no
// run reads them, as every run binds all of its values first.
void settle(sqlite3_stmt* st)
{
    sqlite3_reset(st);
}

} // namespace

std::unique_ptr<RowidUpdate> RowidUpdate::For(sqlite3* db, const QString& text)
{
    // UPDATE name SET ... WHERE ...: one table named by one name, its values as "?", no FROM,
    // ORDER BY, LIMIT or RETURNING, one statement.
    tsql::SqlLexer lex(text);
    std::vector<SqlToken> tokens;
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        if (t.kind == SqlKind::Unclosed) return nullptr;
        tokens.push_back(t);
    }
    if (tokens.size() < 6 || tokens[0].kind != SqlKind::Word || !SameWord(lex.text(tokens[0]), "update")
        || !tokens[1].isName() || tokens[2].kind != SqlKind::Word || !SameWord(lex.text(tokens[2]), "set"))
        return nullptr;
    qsizetype where = -1;
    int depth = 0, setValues = 0, values = 0;
    for (qsizetype k = 3; k < qsizetype(tokens.size()); ++k) {
        const SqlToken& t = tokens[size_t(k)];
        const QStringView s = lex.text(t);
        if (t.kind == SqlKind::Op && s == u"(") ++depth;
        else if (t.kind == SqlKind::Op && s == u")") --depth;
        else if (t.kind == SqlKind::Parameter) {
            if (s != u"?") return nullptr;
            ++values;
            if (where < 0) ++setValues;
        } else if (depth == 0 && t.kind == SqlKind::Op && s == u";") {
            return nullptr;
        } else if (depth == 0 && t.kind == SqlKind::Word) {
            if (SameWord(s, "from") || SameWord(s, "order") || SameWord(s, "limit") || SameWord(s, "returning"))
                return nullptr;
            if (SameWord(s, "where") && where < 0) where = k;
        }
    }
    if (where < 0 || depth != 0 || !gathersRows(db, text)) return nullptr;
    const QString table = text.mid(tokens[1].from, tokens[1].to - tokens[1].from);
    if (hidesRowid(db, nameOf(lex, tokens[1]))) return nullptr;
    const SqlToken& set = tokens[2];
    const SqlToken& clause = tokens[size_t(where)];
    const QString assignments = text.mid(set.to, clause.from - set.to);
    const QString condition = text.mid(clause.to);

    std::unique_ptr<RowidUpdate> u(new RowidUpdate);
    u->m_db = db;
    u->m_setValues = setValues;
    u->m_find = prepare(db, QStringLiteral("SELECT rowid FROM ") + table + QStringLiteral(" WHERE") + condition
                                + QStringLiteral(" LIMIT 2"));
    u->m_update = prepare(db, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET") + assignments
                                  + QStringLiteral(" WHERE rowid = ?"));
    if (!u->m_find || !u->m_update || sqlite3_column_count(u->m_find) != 1
        || sqlite3_bind_parameter_count(u->m_find) != values - setValues
        || sqlite3_bind_parameter_count(u->m_update) != setValues + 1)
        return nullptr;
    return u;
}

RowidUpdate::~RowidUpdate()
{
    sqlite3_finalize(m_find);
    sqlite3_finalize(m_update);
}

RowidUpdate::Outcome RowidUpdate::Run(const BoundStatement& shape, qint64& changes)
{
    const int n = int(shape.values.size());
    if (n != m_setValues + sqlite3_bind_parameter_count(m_find)) return Outcome::AsWritten;
    for (int k = m_setValues; k < n; ++k)
        if (bind(m_find, k - m_setValues + 1, shape.values[k]) != SQLITE_OK) {
            settle(m_find);
            return Outcome::AsWritten;
        }
    int found = 0, rc;
    sqlite3_int64 id = 0;
    while ((rc = sqlite3_step(m_find)) == SQLITE_ROW && ++found == 1)
        id = sqlite3_column_int64(m_find, 0);
    settle(m_find);
    // A clause that cannot be read here is read by the statement itself, which says why.
    if ((rc != SQLITE_ROW && rc != SQLITE_DONE) || found > 1) return Outcome::AsWritten;
    if (found == 0) {
        changes = 0;
        return Outcome::Done;
    }
    for (int k = 0; k < m_setValues; ++k)
        if (bind(m_update, k + 1, shape.values[k]) != SQLITE_OK) {
            settle(m_update);
            return Outcome::AsWritten;
        }
    sqlite3_bind_int64(m_update, m_setValues + 1, id);
    if (sqlite3_step(m_update) != SQLITE_DONE) {
        // The error stays the connection's after the reset.
        settle(m_update);
        return Outcome::Failed;
    }
    changes = sqlite3_changes64(m_db);
    settle(m_update);
    return Outcome::Done;
}

} // namespace sqlitedb
