// Statements with their values apart on the server. A T-SQL text with "?" marks is translated
// once, the marks kept; on the server each mark is a parameter ($1, $2, ...) of a statement
// prepared once per session (the pipeline's shapes, PgPipeline.cpp), and each value is bound with
// the type the server gives the literal BoundStatementText writes for it: a whole number an
// integer, any other number numeric, a text (and a date or an exact number, written quoted) of
// no type until its place decides it, NULL a null of no type. So the statement means what its
// text with the values written in means. Whether the translation of that text is the translation
// of the marked text with the values written in (the translation reads some values: a date, a
// text added to a number, LIKE's classes) is found once for every kind of values and remembered;
// where it is not, or the statement is not one the marks can stand in, the written text runs.
// A key list (KeyLists.h) is one parameter, an array of integers: its "in ($n)" reads
// "= any($n)", one prepared statement for every length of list.
#include "PgEngine.h"
#include "PgDialect.h"
#include "PgWriteTypes.h"
#include "platform/db/BoundMarks.h"
#include "platform/db/KeyLists.h"
#include "platform/db/sqlite/SqliteBoundValues.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/rtl/Format.h"
#include <cmath>
#include <limits>

namespace pgdb {

namespace {

constexpr unsigned kInt4 = 23, kInt8 = 20, kNumeric = 1700, kInt4Array = 1007, kInt8Array = 1016;

// A value as the server reads it, its type and what the translation may read of it (its kind);
// false for a value that is bound never (its written text runs).
struct ServerValue {
    QByteArray text;
    unsigned type = 0;
    bool null = false;
    char kind = 0;
};

// The type of a number as written: whole numbers of 32 bits int4, past them int8, others numeric.
unsigned numberType(const QByteArray& digits)
{
    if (digits.contains('.') || digits.contains('e') || digits.contains('E')) return kNumeric;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok);
    if (!ok) return kNumeric;
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max() ? kInt4 : kInt8;
}

// What the translation may read of a text: whether it is shaped as a date, reads as a number,
// ends with "%", is blank (a date to T-SQL): a bit each above '0' (no bit of its own, so that a
// date-shaped text is told from another). A text that holds a class of LIKE or a NUL is never
// bound.
char textKind(const QString& text)
{
    if (text.contains(u'[') || text.contains(QChar(0))) return 0;
    const qsizetype n = text.size();
    return char('0' | (n >= 8 && tsql::IsDateShaped(text) ? 1 : 0) | (sqlitedb::ReadsAsNumber(text) ? 0 : 2)
                | (text.endsWith(u'%') ? 4 : 0) | (text.trimmed().isEmpty() ? 8 : 0));
}

bool boundValue(const Variant& v, ServerValue& out)
{
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null:
        out = {QByteArray(""), 0, true, 'n'};
        return true;
    case VarType::Array:
        // A key list: one array of integers, its kind what the translation may read of it.
        if (!IsKeyList(v)) return false;
        out = {KeyListText(v, '{', '}', "{NULL}"), KeyListFits32(v) ? kInt4Array : kInt8Array, false, KeyListKind(v)};
        return true;
    case VarType::Boolean:
        out = {v.AsBoolRaw() ? QByteArray("1") : QByteArray("0"), kInt4, false, 'b'};
        return true;
    case VarType::Integer: {
        const qint64 i = v.AsIntRaw();
        out.text = QByteArray::number(i);
        out.type = numberType(out.text);
        out.kind = char((i < 0 ? 'i' : 'I') + (out.type == kInt8 ? 2 : 0));
        return true;
    }
    case VarType::Double: {
        const double d = v.AsDoubleRaw();
        if (!std::isfinite(d)) return false;
        char16_t text[kFloatChars];
        out.text = QString(reinterpret_cast<const QChar*>(text), FloatToChars(d, text)).toLatin1();
        out.type = numberType(out.text);
        out.kind = char((std::signbit(d) ? 'p' : 'P') + (out.type == kNumeric ? 0 : out.type == kInt8 ? 4 : 2));
        return true;
    }
    default: {
        // Written quoted, as BoundStatementText writes it.
        const QString text = v.Type() == VarType::String ? v.AsStringRaw() : v.ToString();
        out.kind = textKind(text);
        out.text = text.toUtf8();
        out.type = 0;
        return out.kind != 0;
    }
    }
}

} // namespace

bool ServerStatementOf(const QString& pg, const QVector<Variant>& values, PgBoundStatement& shape)
{
    shape = PgBoundStatement();
    qsizetype copied = 0, marks = 0;
    if (StatementMarks(pg, [&](qsizetype from, qsizetype to) {
            shape.text += QStringView(pg).mid(copied, from - copied);
            shape.text += u'$' + QString::number(++marks);
            copied = to;
        }) != values.size())
        return false;
    shape.text += QStringView(pg).mid(copied);
    bool anyNull = false;
    for (const Variant& value : values) {
        ServerValue v;
        if (!boundValue(value, v)) return false;
        shape.values << std::move(v.text);
        shape.types << v.type;
        shape.nulls << v.null;
        anyNull = anyNull || v.null;
    }
    if (!anyNull) shape.nulls.clear();
    return true;
}

namespace {

// Whether the server's text begins with a statement that reads or writes rows; write: with one that writes.
bool readsOrWrites(const QString& pg, bool& write)
{
    const QStringView t = QStringView(pg).trimmed();
    write = false;
    for (const char* w : {"insert", "update", "delete"})
        if (t.startsWith(QLatin1String(w), Qt::CaseInsensitive)) write = true;
    return write || t.startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

} // namespace

QString PgEngine::serverText(const QString& tsql, bool cached)
{
    const bool master = isMaster(m_current);
    std::shared_ptr<const tsql::Batch> batch;
    try {
        batch = cached ? m_cache.Get(tsql, master)
                       : std::make_shared<const tsql::Batch>(tsql::TranslateBatch(tsql, master, tsql::Target::Server));
    } catch (const Exception&) {
        return QString();   // refused: the written text runs, and is refused as it is
    }
    if (batch->size() != 1) return QString();
    const tsql::Statement& s = batch->first();
    if (s.kind != tsql::StmtKind::Sql || s.mentionsMaster || s.sql.size() != 1) return QString();
    return withWriteTypes(withNullOrder(withTypedDivisions(PgDialect(withTextChoices(s.sql.first())))));
}

const PgEngine::BoundText& PgEngine::boundText(const QString& tsql)
{
    if (auto it = m_bound.constFind(tsql); it != m_bound.constEnd()) return *it;
    if (m_bound.size() >= kBoundTexts) m_bound.clear();
    BoundText e;
    // A mark glued to the word after it ("cost=?where") is a mark all the same.
    e.server = serverText(UngluedMarks(tsql), true);
    e.lockRows = WantsRowLock(tsql);
    // The client's clock is written into the text each time (withClientClock): such a statement runs as text.
    e.bindable = !e.server.isEmpty() && readsOrWrites(e.server, e.write)
              && !e.server.contains(QLatin1String("getdate"), Qt::CaseInsensitive);
    if (e.bindable) {
        // Parameters of any other form than the marks are not the caller's values.
        qsizetype copied = 0, marks = 0;
        const qsizetype counted = StatementMarks(e.server, [&](qsizetype from, qsizetype to) {
            e.shaped += QStringView(e.server).mid(copied, from - copied);
            e.shaped += u'$' + QString::number(++marks);
            copied = to;
        });
        e.shaped += QStringView(e.server).mid(copied);
        e.bindable = counted > 0;
        e.marks = marks;
        if (e.bindable && e.write)
            e.writeMarks = boundWriteMarks(e.server);
    }
    // Kept under a copy of its own: the caller's characters may be changed where they stand.
    return *m_bound.insert(QString(tsql.constData(), tsql.size()), e);
}

bool PgEngine::boundStatement(const QString& tsql, const QVector<Variant>& given, int maxRows, PgBoundStatement& shape,
                          QString& written)
{
    const BoundText& e = boundText(tsql);
    // A mark without a value stays a mark in the written text, which runs (and is refused) as it is.
    if (!e.bindable || e.marks != given.size()) return false;
    // A value written into an integer or a datetime column is converted there as T-SQL converts it.
    const QVector<Variant> cut = boundWriteValues(e.writeMarks, given);
    const QVector<Variant>& values = cut.isEmpty() ? given : cut;
    const qsizetype n = values.size();
    QByteArray kinds(n, Qt::Uninitialized);
    shape.values.resize(n);
    shape.types.resize(n);
    shape.nulls.fill(false, n);
    bool anyNull = false;
    for (qsizetype i = 0; i < n; ++i) {
        ServerValue v;
        if (!boundValue(values[i], v)) return false;
        kinds[i] = v.kind;
        shape.values[i] = std::move(v.text);
        shape.types[i] = v.type;
        shape.nulls[i] = v.null;
        anyNull = anyNull || v.null;
    }
    if (!anyNull) shape.nulls.clear();
    written = BoundStatementText(e.server, values);
    BoundText& entry = m_bound[tsql];
    bool same = false;
    bool known = false;
    QString listed;
    for (const BoundForm& f : std::as_const(entry.forms))
        if (f.kinds == kinds) {
            same = f.same;
            listed = f.listed;
            known = true;
            break;
        }
    if (!known) {
        // First met with values of these kinds: the text with them written in translates to the
        // server's text with them written in, the marks in their places. Key lists are tried
        // short, and each stands as "in (?)": their mark reads the array bound to it.
        const bool lists = HasKeyList(values);
        const QVector<Variant> tried = lists ? WithShortKeyLists(values) : QVector<Variant>();
        const QString translated = serverText(BoundStatementText(tsql, lists ? tried : values), false);
        same = !translated.isEmpty() && tsql::SameTokens(translated, lists ? BoundStatementText(e.server, tried) : written);
        if (same && lists) {
            listed = WithKeyListsIn(entry.shaped, values, [](QStringView mark, bool negated) {
                return (negated ? QStringLiteral("<> all(") : QStringLiteral("= any(")) + mark.toString() + u')';
            });
            same = !listed.isEmpty();
        }
        if (entry.forms.size() >= 32) entry.forms.clear();
        entry.forms.push_back({kinds, same, listed});
    }
    if (!same) return false;
    shape.text = listed.isEmpty() ? entry.shaped : listed;
    // A query for a few rows asks the server for those only; a read with the lock hint locks them.
    if (maxRows > 0) {
        shape.text = tsql::WithRowLimit(shape.text, maxRows);
        written = tsql::WithRowLimit(written, maxRows);
    }
    if (entry.lockRows && shape.text.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
        shape.text += QStringLiteral(" for update");
        written += QStringLiteral(" for update");
    }
    return true;
}

void PgEngine::ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows)
{
    settleCursor();
    PgBoundStatement shape;
    QString written;
    if (!boundStatement(tsql, values, maxRows, shape, written)) {
        if (!executeBoundAdministration(tsql, values, result, maxRows, tsql::Target::Server))
            Execute(BoundStatementText(tsql, writtenIntValues(tsql, values)), result, maxRows);
        return;
    }
    result.Clear();
    m_lockRows = boundText(tsql).lockRows;
    m_boundNext = &shape;
    struct Reset {
        const PgBoundStatement*& p;
        ~Reset() { p = nullptr; }
    } reset{m_boundNext};
    runSqlInTrans(written, result, maxRows);
}

void PgEngine::ExecuteHeldBound(const QString& tsql, const QVector<Variant>& values)
{
    settleCursor();
    PgBoundStatement shape;
    QString written;
    if (!m_inTrans || !boundText(tsql).write || !boundStatement(tsql, values, 0, shape, written)) {
        if (m_inTrans)
            ExecuteHeld(BoundStatementText(tsql, writtenIntValues(tsql, values)));
        else {
            DbResult r;
            ExecuteBound(tsql, values, r);
        }
        return;
    }
    beginPhysical();
    m_held << written;
    m_heldSource << BoundStatementText(tsql, values);
    m_heldBound.push_back(std::move(shape));
}

} // namespace pgdb
