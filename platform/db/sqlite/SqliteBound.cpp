// Statements with their values apart (DbBoundStatements::ExecuteBound) on the embedded engine. The
// values go to the prepared statement of the text as they are, never written into a text and
// lifted out of it again. Where the text runs as it stands (no translation), its own prepared
// statement takes them; where it needs the translation, the text with its marks is translated
// once and the translation's prepared statement takes them. Whether the statement with its
// values written in runs as that text, or translates to that translation, depends on what the
// plain check and the translation read of each value: it is found once for every kind of values
// and remembered. A statement whose written text runs otherwise runs as that text.
#include "SqliteEngine.h"
#include "SqliteFunctions.h"
#include "SqliteBoundValues.h"
#include "TextOperands.h"
#include "platform/db/BoundMarks.h"
#include "platform/db/KeyLists.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/PlainCheck.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Format.h"
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace sqlitedb {

namespace {

// The statement texts remembered at most, and the kinds of values remembered for each.
constexpr qsizetype kBoundTexts = 256;
constexpr qsizetype kFormsPerText = 32;

// The smallest whole number of more digits than a double keeps exactly.
constexpr qint64 pastDouble()
{
    qint64 n = 1;
    for (int d = 0; d < tsql::kDoubleWholeDigits; ++d) n *= 10;
    return n;
}
constexpr qint64 kPastDouble = pastDouble();

// A number's kind for the plain check and the translation: its sign (a minus the shape lifts
// with the number), whether it is written with a point, and whether it is past the whole digits
// a double keeps (which the translation keeps an exact decimal).
char numberKind(const BoundValue& v)
{
    const bool negative = v.kind == BoundValue::Integer ? v.i < 0 : std::signbit(v.d);
    const bool real = v.kind == BoundValue::Real;
    const bool past = v.kind == BoundValue::Integer ? (v.i >= kPastDouble || v.i <= -kPastDouble)
                                                    : std::fabs(v.d) >= double(kPastDouble);
    return char('0' | (negative ? 1 : 0) | (real ? 2 : 0) | (past ? 4 : 0));
}

// numberKind of a floating-point value, written with an exponent or without.
char doubleKind(const BoundValue& v, bool exponent)
{
    return char(numberKind(v) | (exponent ? 8 : 0));
}

// Whether UTF-8 bytes hold a "[" or a NUL (neither is part of another character's bytes).
bool textHasClassOrNul(const QByteArray& utf8)
{
    const size_t bytes = size_t(utf8.size());
    return bytes > 0 && (std::memchr(utf8.constData(), '[', bytes) || std::memchr(utf8.constData(), 0, bytes));
}

// What the plain check reads of a text value: whether it is shaped as a date, reads as a
// number, ends with "%", is blank (a date against a datetime column): a bit each above '`'
// (no bit of its own, so that a date-shaped text is told from another).
char textKind(QStringView value)
{
    const qsizetype n = value.size();
    // Blank: no character but spaces (most texts end the look at their first character).
    const bool blank = std::all_of(value.begin(), value.end(), [](QChar c) { return c.isSpace(); });
    return char('`' | (n >= 8 && tsql::IsDateShaped(value) ? 1 : 0) | (ReadsAsNumber(value) ? 0 : 2)
                | (n > 0 && value[n - 1] == u'%' ? 4 : 0) | (blank ? 8 : 0));
}

// Whether a number token of written (its minus read before it, where it has one) gives v.
bool writtenNumber(const tsql::SqlLexer& lex, const tsql::SqlToken& t, bool negative, const BoundValue& v)
{
    if (t.kind != tsql::SqlKind::Number || lex.glued(t) || t.real != (v.kind == BoundValue::Real)) return false;
    const QStringView digits = lex.text(t);
    bool ok = false;
    if (v.kind == BoundValue::Real) {
        const double d = digits.toDouble(&ok);
        return ok && (negative ? -d : d) == v.d;
    }
    const quint64 n = digits.toULongLong(&ok);
    if (!ok || (v.i < 0) != negative) return false;
    return n == (v.i < 0 ? quint64(0) - quint64(v.i) : quint64(v.i));
}

// Whether written, the statement marks stands for with shape's values written in, runs as it
// stands, and is marks with those values in place of its marks: every other token the same,
// each mark one value as shape binds it (a negative number with its minus before it, a null as
// NULL).
bool writtenAsMarks(const QString& marks, const QString& written, const BoundStatement& shape)
{
    using tsql::SqlKind;
    tsql::SqlLexer a(marks), b(written);
    tsql::PlainCheck check;
    tsql::SqlToken y;
    const auto nextWritten = [&] {
        y = b.next();
        return check.take(b, y);
    };
    qsizetype k = 0;
    for (tsql::SqlToken x = a.next();; x = a.next()) {
        if (!nextWritten()) return false;
        if (x.kind != SqlKind::Parameter) {
            if (x.kind != y.kind || x.national != y.national || a.text(x) != b.text(y)) return false;
            if (x.kind == SqlKind::End) break;
            if (x.kind == SqlKind::Unclosed) return false;
            if (x.kind == SqlKind::Word && (b.text(y)[0] == u'@' || b.text(y)[0] == u'#' || b.after(y) == u'\''))
                return false;   // a variable, a temporary table, a blob
            if (x.kind == SqlKind::Number && b.glued(y)) return false;
            if (x.kind == SqlKind::Op && (b.text(y) == u"$" || b.text(y) == u":")) return false;
            continue;
        }
        if (a.text(x) != u"?" || k >= shape.values.size()) return false;
        const BoundValue& v = shape.values[k++];
        switch (v.kind) {
        case BoundValue::Null:
            if (y.kind != SqlKind::Word || !tsql::SameWord(b.text(y), "null")) return false;
            break;
        case BoundValue::Text:
            if (y.kind != SqlKind::String || y.national || tsql::StringValue(b, y).toUtf8() != v.text) return false;
            break;
        case BoundValue::Integer:
        case BoundValue::Real: {
            const bool negative = y.kind == SqlKind::Op && b.text(y) == u"-";
            if (negative && !nextWritten()) return false;
            if (!writtenNumber(b, y, negative, v)) return false;
            break;
        }
        }
    }
    return check.plain() && k == shape.values.size();
}

// The bytes of texts ExecuteBound's shape keeps room for between calls, at most.
constexpr qsizetype kKeptRoom = qsizetype(1) << 20;

// The one SQLite statement of a translation that reads or writes rows of the current database
// (another than master); empty for any other.
QString oneStatement(const tsql::Batch& batch)
{
    if (batch.size() != 1) return QString();
    const tsql::Statement& s = batch.first();
    if (s.kind != tsql::StmtKind::Sql || s.mentionsMaster || s.sql.size() != 1 || !s.into.isEmpty() || ChangesSchema(s.sql.first()))
        return QString();
    return s.sql.first();
}

} // namespace

std::optional<QChar> SqliteEngine::likeEscape(BoundText& entry)
{
    if (!entry.escapeKnown) {
        entry.escapeKnown = true;
        entry.escape = QChar();
        tsql::SqlLexer lex(entry.text);
        bool afterEscape = false;
        for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End && t.kind != tsql::SqlKind::Unclosed; t = lex.next()) {
            if (afterEscape) {
                const QString c = t.kind == tsql::SqlKind::String ? tsql::StringValue(lex, t) : QString();
                // Another than a literal character, or a second one: the values with "[" go as written.
                if (c.size() != 1 || (!entry.escape->isNull() && *entry.escape != c[0])) {
                    entry.escape.reset();
                    break;
                }
                entry.escape = c[0];
            }
            afterEscape = t.kind == tsql::SqlKind::Word && tsql::SameWord(lex.text(t), "escape");
        }
    }
    return entry.escape;
}

QString SqliteEngine::markTranslation(const QString& text, const QVector<Variant>& values, bool master)
{
    tsql::MarkValues read;
    read.reserve(values.size());
    for (const Variant& v : values)
        read.push_back(v.Type() == VarType::String ? std::optional<QString>(v.AsStringRaw()) : std::nullopt);
    try {
        return oneStatement(tsql::TranslateReadingMarks(text, read, master, tsql::Target::Embedded));
    } catch (const Exception&) {
        return QString();
    }
}

SqliteEngine::BoundText& SqliteEngine::boundText(const QString& tsql)
{
    // The characters are compared, not only their place: the caller's text may have been changed
    // where it stands, or another text put where a freed one stood.
    BoundSeen& seen = m_boundSeen[(quintptr(tsql.constData()) >> 4) % kBoundSeen];
    if (seen.at == tsql.constData() && seen.entry->tsql.size() == tsql.size()
        && std::memcmp(tsql.constData(), seen.entry->tsql.constData(), size_t(tsql.size()) * sizeof(QChar)) == 0)
        return *seen.entry;
    if (BoundText* e = m_boundByText.value(tsql)) {
        seen = BoundSeen{tsql.constData(), e};
        return *e;
    }
    if (qsizetype(m_boundTexts.size()) >= kBoundTexts) {
        m_boundSeen.fill(BoundSeen{});
        m_boundByText.clear();
        m_boundTexts.clear();
    }
    m_boundTexts.push_back(std::make_unique<BoundText>());
    BoundText* e = m_boundTexts.back().get();
    // A copy of its own: the caller's characters may be changed where they stand (a text over
    // characters it does not own).
    e->tsql = QString(tsql.constData(), tsql.size());
    e->text = UngluedMarks(e->tsql);
    m_boundByText.insert(e->tsql, e);
    seen = BoundSeen{tsql.constData(), e};
    return *e;
}

const QString& SqliteEngine::boundTranslation(BoundText& entry)
{
    if (entry.translatedKnown) return entry.translated;
    entry.translatedKnown = true;
    QString sql;
    try {
        const int cached = m_cache.Size();
        sql = oneStatement(*m_cache.Get(entry.text, false));
        if (m_cache.Size() != cached) ++m_translations;
    } catch (const Exception&) {
        return entry.translated;   // refused: the written text runs, and is refused as it is
    }
    if (!sql.isEmpty() && StatementMarks(sql) == StatementMarks(entry.text)) entry.translated = sql;
    return entry.translated;
}

SqliteEngine::BoundRoute SqliteEngine::boundRoute(BoundText& entry, const QVector<Variant>& values, BoundStatement& shape,
                                                  const BoundForm** form)
{
    *form = nullptr;
    const qsizetype count = values.size();
    QVarLengthArray<char, 32> kinds(count);
    qsizetype chars = 0;
    // A money value goes as the text it is written as (at most 20 digits, a sign and a point).
    for (const Variant& v : values)
        if (v.Type() == VarType::String) chars += v.AsStringView().size();
        else if (v.Type() == VarType::Currency) chars += 24;
    if (!shape.text.isSharedWith(entry.text)) shape.text = entry.text;   // the same text as the last time, mostly
    shape.values.resize(count);
    // Room for three bytes a character; a large text's room is not kept for the small ones after it.
    const qsizetype room = 3 * chars;
    if (shape.storage.size() < room || shape.storage.size() > std::max<qsizetype>(room, kKeptRoom))
        shape.storage = QByteArray(room, Qt::Uninitialized);
    qsizetype stored = 0;
    BoundValue* const out = shape.values.data();
    for (qsizetype k = 0; k < count; ++k) {
        const Variant& v = values[k];
        BoundValue& s = out[k];
        switch (v.Type()) {
        case VarType::Integer:
            s.kind = BoundValue::Integer;
            s.i = v.AsIntRaw();
            kinds[k] = numberKind(s);
            break;
        case VarType::Boolean:
            // Written as 1 or 0.
            s.kind = BoundValue::Integer;
            s.i = v.AsBoolRaw() ? 1 : 0;
            kinds[k] = numberKind(s);
            break;
        case VarType::Double: {
            // The number the text would give: the value as written, read again.
            bool exponent = false;
            if (!WrittenDouble(v.AsDoubleRaw(), s, &exponent)) return BoundRoute::Written;
            kinds[k] = doubleKind(s, exponent);
            break;
        }
        case VarType::Unassigned:
        case VarType::Null:
            s.kind = BoundValue::Null;
            kinds[k] = 'n';
            break;
        case VarType::Currency: {
            // Written quoted, as its text: where an integer column takes it or is compared with
            // it, one with decimals is refused as that text is (dpx_int, TextComparisons).
            const QString text = v.ToString();
            s.kind = BoundValue::Text;
            s.text = StoredText(shape, stored, text);
            kinds[k] = textKind(text);
            break;
        }
        case VarType::String: {
            const QStringView value = v.AsStringView();
            s.kind = BoundValue::Text;
            // ASCII as it is; any other text by the general conversion.
            const char16_t* const p = reinterpret_cast<const char16_t*>(value.data());
            const qsizetype n = value.size();
            char* const d = shape.storage.data() + stored;
            // One pass over every character (no early end, so that it runs on whole words).
            unsigned all = 0;
            bool odd = false;   // a "[" or a NUL
            for (qsizetype j = 0; j < n; ++j) {
                const char16_t u = p[j];
                all |= u;
                odd |= (u == u'[') | (u == 0);
                d[j] = char(u);
            }
            if (all < 0x80) {
                s.text = QByteArray::fromRawData(d, n);
                stored += n;
            } else {
                s.text = StoredText(shape, stored, value);
                odd = textHasClassOrNul(s.text);
            }
            kinds[k] = textKind(value);
            if (odd) {
                // A NUL the shape keeps in the text. A "[" may open a class of LIKE, which the
                // translation reads: whether it does, under no escape and under the text's own
                // escape character, is part of the value's kind.
                const std::optional<QChar> escape = likeEscape(entry);
                if (!escape || value.contains(QChar(0))) return BoundRoute::Written;
                kinds[k] = char(kinds[k] | (tsql::HasLikeClass(value) ? 0x10 : 0)
                                | (!escape->isNull() && tsql::HasLikeClass(value, *escape) ? 0x80 : 0));
            }
            break;
        }
        default: return BoundRoute::Written;
        }
    }
    const QByteArrayView kind(kinds.constData(), kinds.size());
    for (const BoundForm& f : std::as_const(entry.forms))
        if (QByteArrayView(f.kinds) == kind) {
            *form = &f;
            return f.route;
        }
    // First met with values of these kinds: the written text must run as it stands, and be this
    // text with exactly these values in place of its marks; where a blank was put after a value,
    // the statement as the caller wrote it must be the same tokens.
    const QString& text = entry.text;
    const QString writtenText = BoundStatementText(text, values);
    bool plain = writtenAsMarks(text, writtenText, shape);
    if (plain && text != entry.tsql) plain = tsql::SameTokens(BoundStatementText(entry.tsql, values), writtenText);
    BoundRoute route = plain ? BoundRoute::Plain : BoundRoute::Written;
    QString formTranslation;
    // Else the written text must translate to the translation of the text with the values
    // written into its marks: the text's own translation, or, where a value is a text the
    // translation reads (a date against a column), the one that reads its mark so.
    if (!plain && !boundTranslation(entry).isEmpty() && StatementMarks(text) == values.size()) {
        try {
            // The statement as the caller wrote it (without the blanks put after its marks).
            const QString translated = oneStatement(tsql::TranslateBatch(BoundStatementText(entry.tsql, values), false));
            if (!translated.isEmpty() && tsql::SameTokens(translated, BoundStatementText(entry.translated, values)))
                route = BoundRoute::Translated;
            bool reads = false;   // a date-shaped or blank text
            for (qsizetype k = 0; k < values.size(); ++k)
                reads = reads || (values[k].Type() == VarType::String && (kind[k] & (1 | 8)));
            if (route != BoundRoute::Translated && reads && !translated.isEmpty()) {
                formTranslation = markTranslation(text, values, false);
                if (!formTranslation.isEmpty() && StatementMarks(formTranslation) == values.size()
                    && tsql::SameTokens(translated, BoundStatementText(formTranslation, values)))
                    route = BoundRoute::Translated;
                else
                    formTranslation.clear();
            }
        } catch (const Exception&) {
        }
    }
    // A number bound where a text column is compared with it converts the column (TextOperands.h):
    // the text prepared for values of these kinds says so, the values stay bound.
    if (route != BoundRoute::Written) {
        const QByteArray numbers = MarkKinds(values);
        if (std::any_of(numbers.begin(), numbers.end(), [](char c) { return c != 0; })) {
            const QString& prepared = route == BoundRoute::Plain ? text : formTranslation.isEmpty() ? entry.translated : formTranslation;
            if (QString typed = WithTextOperands(m_db, prepared, numbers); typed != prepared) {
                route = BoundRoute::Translated;
                formTranslation = std::move(typed);
            }
        }
    }
    if (entry.forms.size() >= kFormsPerText) entry.forms.clear();
    entry.forms.push_back(BoundForm{kind.toByteArray(), route, formTranslation});
    *form = &entry.forms.back();
    return route;
}

void SqliteEngine::ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows)
{
    if (HasKeyList(values)) {
        if (!executeKeyLists(tsql, values, result, maxRows)) {
            ++m_boundAsWritten;
            Execute(BoundStatementText(tsql, values), result, maxRows);
        }
        return;
    }
    BoundText& entry = boundText(tsql);
    StatementRoom::Taken taken(m_boundRoom);
    BoundStatement& shape = taken.statement();
    const BoundForm* form = nullptr;
    const BoundRoute route = boundRoute(entry, values, shape, &form);
    // A translation for another database than master: in master the written text runs.
    if (route == BoundRoute::Written || (route == BoundRoute::Translated && isMaster(m_current))) {
        if (route == BoundRoute::Written && executeBoundAdministration(tsql, values, result, maxRows, tsql::Target::Embedded))
            return;
        ++m_boundAsWritten;
        Execute(BoundStatementText(tsql, values), result, maxRows);
        return;
    }
    settleCursor();
    // A result nothing was put in yet (the caller's fresh one) is empty already.
    if (result.hasResultSet || result.rowsAffected != -1 || !result.columns.isEmpty() || !result.rows.isEmpty()
        || result.values.Columns() != 0 || result.values.Rows() != 0)
        result.Clear();
    const bool translated = route == BoundRoute::Translated;
    if (translated && form && !form->translated.isEmpty()) {
        // A translation of the values' form: its prepared statement by its text.
        shape.text = form->translated;
        const QString text = shape.text;
        runBound(text, shape, result, maxRows, false, &values);
        return;
    }
    if (translated) shape.text = entry.translated;
    Cached*& stmt = translated ? entry.translatedStmt : entry.stmt;
    quint64& stmtGeneration = translated ? entry.translatedGeneration : entry.stmtGeneration;
    if (stmt && stmtGeneration == m_stmtsGeneration && runTaken(stmt, shape, result, maxRows)) return;
    // The text the values go into (runBound writes them into it when SQLite does not take the shape).
    const QString text = shape.text;
    stmt = nullptr;
    const quint64 generation = m_stmtsGeneration;
    runBound(text, shape, result, maxRows, false, &values);
    // The statement it prepared stands for the text until one is let go or a shape refused.
    if (generation == m_stmtsGeneration && !m_refusedTexts.contains(text)) {
        stmt = markedStatement(text);
        stmtGeneration = generation;
    }
}

} // namespace sqlitedb
