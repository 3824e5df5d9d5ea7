// Statements with key lists (KeyLists.h) on the embedded engine. The T-SQL text is translated
// once, its marks kept; each key list's "in (?)" becomes "in (select value from json_each(?))"
// and the list is bound as one JSON array of its keys, so that one prepared statement serves
// every length of list, and the index of the column still finds the rows key by key. Whether the
// translation of the marked text is the translation of the text with the values written in is
// found once for every kind of values (a key list's: with or without keys, with a negative one)
// and remembered; where it is not, or the statement is not one the marks can stand in, the
// text with the values written in runs.
#include "SqliteEngine.h"
#include "platform/db/KeyLists.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/db/tsql/SqlLexer.h"
#include <cmath>

namespace sqlitedb {

namespace {

constexpr qsizetype kKeyListTexts = 256;
constexpr qsizetype kKeyListForms = 32;

// What the translation may read of values: a number's sign, a text whole, a key list's kind.
// False for a value that is bound never (Null, a number SQLite reads otherwise than written).
bool keyListKinds(const QVector<Variant>& values, QByteArray& kinds)
{
    for (const Variant& v : values) {
        switch (v.Type()) {
        case VarType::Integer: kinds += v.AsIntRaw() < 0 ? '-' : '+'; break;
        case VarType::Double: kinds += std::signbit(v.AsDoubleRaw()) ? 'd' : 'D'; break;
        case VarType::String: {
            const QByteArray text = v.AsStringRaw().toUtf8();
            kinds += 't' + QByteArray::number(text.size()) + ':' + text;
            break;
        }
        case VarType::Array:
            if (!IsKeyList(v)) return false;
            kinds += KeyListKind(v);
            break;
        default: return false;
        }
    }
    return true;
}

// The one SQLite statement the translation gives tsql; empty where it gives another batch.
QString translated(const tsql::Batch& batch)
{
    if (batch.size() != 1) return QString();
    const tsql::Statement& s = batch.first();
    if (s.kind != tsql::StmtKind::Sql || s.mentionsMaster || s.sql.size() != 1 || !s.into.isEmpty() || ChangesSchema(s.sql.first())) return QString();
    return s.sql.first();
}

} // namespace

QString SqliteEngine::keyListsFromJson(const QString& sql, const QVector<Variant>& values)
{
    return WithKeyListsIn(sql, values, [](QStringView mark, bool negated) {
        return (negated ? QStringLiteral("not in (select value from json_each(") : QStringLiteral("in (select value from json_each("))
             + mark.toString() + QStringLiteral("))");
    });
}

bool SqliteEngine::executeKeyLists(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows)
{
    QByteArray kinds;
    if (!keyListKinds(values, kinds)) return false;
    const bool master = isMaster(m_current);
    auto it = m_keyListTexts.find(tsql);
    if (it == m_keyListTexts.end() || it->master != master) {
        if (m_keyListTexts.size() >= kKeyListTexts) m_keyListTexts.clear();
        KeyListEntry e;
        e.master = master;
        try {
            e.sql = translated(*m_cache.Get(tsql, master));
        } catch (const Exception&) {
            e.sql.clear();   // refused: the text with the values written in is refused as it is
        }
        it = m_keyListTexts.insert(tsql, e);
    }
    KeyListEntry& entry = *it;
    if (entry.sql.isEmpty()) return false;
    const KeyListForm* form = nullptr;
    for (const KeyListForm& f : std::as_const(entry.forms))
        if (f.kinds == kinds) form = &f;
    if (!form) {
        // First met with values of these kinds: the text with them written in translates to the
        // translation with them written in, each key list's mark standing as "in (?)".
        KeyListForm f{kinds, QString()};
        const QVector<Variant> tried = WithShortKeyLists(values);
        QString written;
        try {
            written = translated(tsql::TranslateBatch(BoundStatementText(tsql, tried), master));
        } catch (const Exception&) {
            written.clear();
        }
        if (!written.isEmpty() && tsql::SameTokens(written, BoundStatementText(entry.sql, tried)))
            f.sql = keyListsFromJson(entry.sql, values);
        if (entry.forms.size() >= kKeyListForms) entry.forms.clear();
        entry.forms.push_back(f);
        form = &entry.forms.back();
    }
    if (form->sql.isEmpty()) return false;
    settleCursor();
    result.Clear();
    // The values as a statement binds them (a number as written and read again, a key list as
    // its JSON array).
    BoundStatement shape;
    if (!BoundStatementOf(maxRows > 0 ? tsql::WithRowLimit(form->sql, maxRows) : form->sql, values, shape)) return false;
    // Where SQLite does not take the statement, its translation runs with the values written in.
    const QString text = maxRows > 0 ? tsql::WithRowLimit(entry.sql, maxRows) : entry.sql;
    runBound(text, std::move(shape), result, maxRows, false, &values);
    return true;
}

} // namespace sqlitedb
