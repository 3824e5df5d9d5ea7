#include "PostingLookups.h"
#include "DataProcess.h"
#include "platform/rtl/Replaceable.h"
#include <algorithm>
#include <cstring>
#include <iterator>

DPX_REPLACEABLE bool PostingsKeepLookups() { return true; }

namespace {

// The columns by which a kept row is also found when a write names its rows: the keys the
// posting's writes are made by.
const QString kRowKeys[] = {QStringLiteral("fid"), QStringLiteral("iid"), QStringLiteral("eid"), QStringLiteral("mid")};

bool isascii(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t asciilower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// An ASCII word equals lower (lower case) but for the case of its letters.
bool asciiequal(QStringView word, QStringView lower)
{
    if (word.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (asciilower(word[i].unicode()) != lower[i].unicode())
            return false;
    return true;
}

// A place among n for a caller's text, by where it is: texts laid out one after the other in the
// program's constants spread over all the places.
size_t placeof(quint64 at, size_t n)
{
    return size_t((at * 0x9e3779b97f4a7c15ULL) >> 40) % n;
}

// Two texts are the same, character for character.
bool sametext(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size()) * sizeof(QChar)) == 0;
}

// Whether name, as given (ascii: it is ASCII; lower: its lower case otherwise), is the
// table interned as known (lower case).
bool sametable(QStringView name, bool ascii, const QString& lower, const QString& known)
{
    return ascii ? asciiequal(name, known) : lower == known;
}

} // namespace

const Variant* PostingRows::value(QStringView column) const
{
    if (!columns || !row)
        return nullptr;
    const qsizetype n = std::min(columns->size(), row->size());
    if (columns->ascii) {
        using Found = PostingColumns::Found;
        constexpr size_t places = PostingColumns::kPlaces;
        const size_t home = placeof(quintptr(column.data()), places);
        Found* free = nullptr;
        for (size_t k = 0; k < PostingColumns::kProbe; ++k) {
            Found& found = columns->found[(home + k) & (places - 1)];
            if (!found.at) {
                free = &found;
                break;
            }
            // The text there still names the column found for it.
            if (found.at == column.data() && found.size == column.size()
                && std::equal(found.name, found.name + found.size, column.utf16()))
                return found.index >= 0 && found.index < n ? &row->at(found.index) : nullptr;
        }
        if (isascii(column)) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < columns->size() && at < 0; ++i)
                if (asciiequal(column, columns->name(i)))
                    at = i;
            if (column.size() <= qsizetype(std::size(Found{}.name))) {
                Found& found = free ? *free : columns->found[home];
                found.at = column.data();
                found.index = int(at);
                found.size = int(column.size());
                std::copy(column.utf16(), column.utf16() + column.size(), found.name);
            }
            return at >= 0 && at < n ? &row->at(at) : nullptr;
        }
    }
    for (qsizetype i = 0; i < n; ++i)
        if (column.compare(columns->name(i), Qt::CaseInsensitive) == 0)
            return &row->at(i);
    return nullptr;
}

int PostingLookups::knowntable(QStringView name) const
{
    const bool ascii = isascii(name);
    const QString lower = ascii ? QString() : name.toString().toLower();
    // Mostly the table the caller has just named.
    if (!m_expected.empty() && sametable(name, ascii, lower, m_tables[m_expected.front().first]))
        return m_expected.front().first;
    for (qsizetype id = 0; id < m_tables.size(); ++id)
        if (sametable(name, ascii, lower, m_tables[id]))
            return int(id);
    return -1;
}

int PostingLookups::tableid(QStringView name)
{
    const int known = knowntable(name);
    if (known >= 0)
        return known;
    m_tables.append(name.toString().toLower());
    m_bytable.resize(m_tables.size());
    return int(m_tables.size() - 1);
}

PostingLookups::Resolved PostingLookups::resolve(const QString& table, const QString* fields, qsizetype n)
{
    if (n < 1 || n > 2)
        return Resolved{tableid(table), -1, false};
    const QString& second = n == 2 ? fields[1] : table;
    const QChar* const at[3] = {table.constData(), fields[0].constData(), second.constData()};
    const size_t place = placeof(quintptr(at[0]) ^ quintptr(at[1]) * 3 ^ quintptr(at[2]) * 5 ^ quintptr(n), kRecent);
    Recent& recent = m_recent[place];
    if (recent.used && std::equal(at, at + 3, recent.at) && recent.spelling.two == (n == 2)
        && sametext(recent.spelling.table, table) && sametext(recent.spelling.first, fields[0])
        && (n == 1 || sametext(recent.spelling.second, second)))
        return recent.resolved;
    const Resolved r = resolvespelling(table, fields, n);
    // Kept with copies of the texts of their own: the caller's may change in place.
    const auto own = [](const QString& s) { return QString(s.constData(), s.size()); };
    recent = Recent{{at[0], at[1], at[2]}, Spelling{own(table), own(fields[0]), n == 2 ? own(second) : QString(), n == 2}, r, true};
    return r;
}

PostingLookups::Resolved PostingLookups::resolvespelling(const QString& table, const QString* fields, qsizetype n)
{
    const Spelling given{table, fields[0], n == 2 ? fields[1] : QString(), n == 2};
    if (const auto found = m_spellings.constFind(given); found != m_spellings.cend())
        return *found;
    // A spelling not seen before, kept as a copy of its text: the caller's may change or be
    // freed after the call (a string's toLower() may give back the same text, not a copy).
    const auto own = [](const QString& s) { return QStringView(s).toString(); };
    const Spelling spelling{own(table), own(fields[0]), n == 2 ? own(fields[1]) : QString(), n == 2};
    Resolved r;
    r.table = tableid(table);
    r.swap = n == 2 && spelling.second.compare(spelling.first, Qt::CaseInsensitive) < 0;
    const QString key = n == 1 ? spelling.first.toLower()
                        : r.swap ? spelling.second.toLower() + u',' + spelling.first.toLower()
                                 : spelling.first.toLower() + u',' + spelling.second.toLower();
    for (size_t i = 0; i < m_specs.size() && r.spec < 0; ++i)
        if (m_specs[i].table == r.table && m_specs[i].fields == key)
            r.spec = int(i);
    if (r.spec < 0) {
        r.spec = int(m_specs.size());
        m_specs.push_back({r.table, key});
        m_empty.resize(m_specs.size());
    }
    m_spellings.insert(spelling, r);
    return r;
}

void PostingLookups::take(const QString& table, Names keyfields, const QList<int>& keys, DbResult result)
{
    const qsizetype n = qsizetype(keyfields.size());
    if (n < 1 || n > 2)
        return;
    PostingColumns columns;
    columns.ends.reserve(result.columns.size());
    qsizetype chars = 0;
    for (const DbColumn& c : std::as_const(result.columns)) {
        chars += c.name.size();
        columns.ascii = columns.ascii && isascii(c.name);
    }
    if (columns.ascii) {
        // Written in place, without a lower-case string for each name.
        columns.text.resize(chars);
        char16_t* out = reinterpret_cast<char16_t*>(columns.text.data());
        for (const DbColumn& c : std::as_const(result.columns)) {
            out = std::transform(c.name.utf16(), c.name.utf16() + c.name.size(), out, asciilower);
            columns.ends.append(out - reinterpret_cast<const char16_t*>(columns.text.constData()));
        }
    } else {
        for (const DbColumn& c : std::as_const(result.columns)) {
            columns.text += c.name.toLower();
            columns.ends.append(columns.text.size());
        }
    }
    const QList<DbRow>& rows = std::as_const(result.rows);
    const Resolved spec = resolve(table, keyfields);
    // The kept rows are found by these columns too (but for the key itself: a write naming a
    // kept row by it forgets that row as it is).
    QList<QPair<qsizetype, int>> rowkeys;   // column, spec
    for (const QString& key : kRowKeys)
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (sametext(columns.name(i), key)) {
                const int rowspec = resolve(table, {key}).spec;
                if (n > 1 || i > 0 || rowspec != spec.spec)
                    rowkeys.append({i, rowspec});
                break;
            }
    QList<int> parts;
    for (const auto part : QStringView(table).tokenize(u'+'))
        parts.append(tableid(part));
    // Each key of the result: the row holding it (1 + its index), -1 for several.
    KeyTable<qsizetype> rowof;
    rowof.reserve(rows.size());
    bool added;
    for (qsizetype at = 0; at < rows.size(); ++at) {
        const DbRow& r = rows[at];
        if (r.size() < columns.size())
            return;
        if (r[0].IsEmptyOrNull())
            continue;
        const int a = intvalue(r[0]);
        if (n == 2 && r[1].IsEmptyOrNull())
            continue;
        qsizetype& slot = rowof.get(make(spec, a, n == 2 ? intvalue(r[1]) : 0), added);
        slot = slot == 0 ? at + 1 : -1;
    }
    const Taken& taken = m_taken.emplace_back(Taken{std::move(columns), std::move(result)});
    m_entries.reserve(m_entries.size() + keys.size() / n);
    m_byrow.reserve(m_byrow.size() + taken.result.rows.size() * rowkeys.size());
    // A posting takes a row at a time thousands of times (the rows it has just written): the
    // links grow by doubling, not by exactly what each take adds, which would copy them all each
    // time.
    const size_t links = m_links.size() + size_t(taken.result.rows.size() * rowkeys.size());
    if (links > m_links.capacity())
        m_links.reserve(std::max(links, 2 * m_links.capacity()));
    for (qsizetype at = 0; at + n <= keys.size(); at += n) {
        const Key k = make(spec, keys[at], n == 2 ? keys[at + 1] : 0);
        // Which of several rows a SELECT reads first is the engine's to say.
        const qsizetype* found = rowof.find(k);
        const qsizetype slot = found ? *found : 0;
        if (slot < 0)
            continue;
        Rows& e = m_entries.get(k, added);
        if (!added && e.count >= 0)
            continue;
        ++m_live;
        if (slot > 0) {
            const DbRow& row = taken.result.rows.at(slot - 1);
            e = Rows{1, &taken.columns, &row};
            for (const auto& [column, rowspec] : std::as_const(rowkeys)) {
                if (row[column].IsEmptyOrNull())
                    continue;
                int& head = m_byrow.get(Key{rowspec, intvalue(row[column]), 0}, added);
                m_links.push_back({k, head - 1});
                head = int(m_links.size());
            }
        } else {
            e = Rows{};
            m_empty[k.spec].push_back(k);
        }
        for (int part : std::as_const(parts))
            m_bytable[part].push_back(k);
    }
}

const PostingLookups::Rows* PostingLookups::find(const QString& table, Names keyfields, Values keys)
{
    if (m_live == 0)
        return nullptr;
    const Key k = keyof(resolve(table, keyfields), keyfields, keys);
    if (k.spec < 0)
        return nullptr;
    const Rows* kept = m_entries.find(k);
    return kept && kept->count >= 0 ? kept : nullptr;
}

void PostingLookups::expect(const QString& table, Names keyfields, Values keys)
{
    const Resolved r = resolve(table, keyfields);
    m_expected.emplace_back(r.table, keyof(r, keyfields, keys));
}

void PostingLookups::restart()
{
    m_taken.clear();
    m_entries.clear();
    m_live = 0;
    m_byrow.clear();
    m_links.clear();
    for (std::vector<Key>& empty : m_empty)
        empty.clear();
    for (std::vector<Key>& kept : m_bytable)
        kept.clear();
    m_expected.clear();
    m_haswritten = false;
}

void PostingLookups::forgettable(int table)
{
    for (const Key& k : m_bytable[table])
        forget(k);
    m_bytable[table].clear();
}

void PostingLookups::forgetall()
{
    m_haswritten = false;
    if (m_live == 0) {
        m_expected.clear();
        return;
    }
    forgetwritten(false, -1, false);
}

void PostingLookups::write(Verb verb, const QString& table)
{
    m_haswritten = false;
    if (m_live == 0) {
        m_expected.clear();
        return;
    }
    forgetwritten(verb == Verb::Insert, knowntable(table), true);
}

void PostingLookups::forgetwritten(bool insert, int table, bool tablename)
{
    if (!tablename) {
        // Not a write of one table that can be told: nothing read stays.
        m_entries.clear();
        m_live = 0;
        for (auto& kept : m_bytable)
            kept.clear();
        m_expected.clear();
        return;
    }
    // A table no posting call has named holds nothing kept (table is -1).
    bool named = false;   // the write names its rows
    bool whole = false;   // one of them by more key fields than are kept
    for (const auto& [t, k] : m_expected)
        if (t == table) {
            named = true;
            whole = whole || k.spec < 0;
        }
    if (table < 0 || !named || whole) {
        m_expected.clear();
        if (table >= 0)
            forgettable(table);
        return;
    }
    for (const auto& [t, k] : m_expected) {
        if (t != table)
            continue;
        forget(k);
        if (const int* head = m_byrow.find(k))
            for (int link = *head - 1; link >= 0; link = m_links[link].next)
                forget(m_links[link].entry);
    }
    if (insert) {
        // A new row may hold any value in the columns the statement leaves to the table (an
        // identity key): what is known to have no row by those is forgotten.
        for (size_t spec = 0; spec < m_specs.size(); ++spec) {
            std::vector<Key>& empty = m_empty[spec];
            if (empty.empty() || m_specs[spec].table != table)
                continue;
            const bool own = std::any_of(m_expected.cbegin(), m_expected.cend(),
                                         [&](const auto& e) { return e.first == table && e.second.spec == int(spec); });
            if (own)
                continue;
            for (const Key& k : empty)
                forget(k);
            empty.clear();
        }
    }
    m_expected.clear();
}
