#include "TranslatedShapes.h"
#include "platform/db/tsql/SqlLexer.h"

namespace sqlitedb {

namespace {

constexpr qsizetype kLiftedWholeDigits = 9;

// The skeleton of tsql into key and its numbers into values (a text without numbers is its own
// skeleton); false when it holds a control character (the marks of the numbers are such
// characters) or an unclosed string or name.
bool translatedSkeleton(const QString& tsql, QString& key, QVector<ShapeValue>& values)
{
    bool digits = false;
    for (const QChar c : tsql) {
        if (c.unicode() < 0x09) return false;
        digits |= unsigned(c.unicode()) - u'0' < 10u;
    }
    // Every number begins with a digit or a point before one: a text without digits is its own
    // skeleton. (One the lexer finds unclosed is not translated either, and so never learnt.)
    if (!digits) {
        key = tsql;
        return true;
    }
    tsql::SqlLexer lex(tsql);
    qsizetype copied = 0;
    for (;;) {
        const tsql::SqlToken t = lex.next();
        if (t.kind == tsql::SqlKind::End) break;
        if (t.kind == tsql::SqlKind::Unclosed) return false;
        if (t.kind != tsql::SqlKind::Number || t.exponent) continue;
        const QStringView raw = lex.text(t);
        ShapeValue v;
        if (!ShapeNumber(raw, v)) continue;   // ".5", an exponent: in the key as written
        const qsizetype point = raw.indexOf(u'.');
        const qsizetype whole = point < 0 ? raw.size() : point;
        // A number of more digits may pass the range of a type the translation reads it as:
        // it stays in the key as written.
        if (whole > kLiftedWholeDigits || raw.size() - whole > kLiftedWholeDigits + 1) continue;
        if (values.isEmpty()) key.reserve(tsql.size());
        key.append(QStringView(tsql).mid(copied, t.from - copied));
        key.append(QChar(0x01));
        key.append(QChar(char16_t(whole + 1)));
        key.append(QChar(char16_t(point < 0 ? 1 : raw.size() - point + 1)));
        copied = t.to;
        values.push_back(std::move(v));
    }
    if (values.isEmpty()) key = tsql;
    else key.append(QStringView(tsql).mid(copied));
    return true;
}

// translatedSkeleton, from the literals of the text's skeleton: its numbers are the lexer's
// numbers (none with an exponent, none glued to a word or a point), its strings the lexer's.
bool skeletonNumbers(const QString& tsql, const SkeletonSeen& seen, QString& key, QVector<ShapeValue>& values)
{
    if (seen.controlInString) return false;
    const QStringView text(tsql);
    qsizetype copied = 0;
    values.reserve(seen.literals.size());
    for (const SkeletonLiteral& l : seen.literals) {
        if (l.string) continue;
        const QStringView raw = text.mid(l.from, l.to - l.from);
        const qsizetype point = l.real ? raw.indexOf(u'.') : raw.size();
        if (point > kLiftedWholeDigits || raw.size() - point > kLiftedWholeDigits + 1) continue;
        ShapeValue v;
        if (!ShapeNumber(raw, v)) continue;
        if (values.isEmpty()) key.reserve(tsql.size());
        key.append(text.mid(copied, l.from - copied));
        const char16_t marks[] = {0x01, char16_t(point + 1), char16_t(l.real ? raw.size() - point + 1 : 1)};
        key.append(reinterpret_cast<const QChar*>(marks), 3);
        copied = l.to;
        values.push_back(std::move(v));
    }
    if (values.isEmpty()) key = tsql;
    else key.append(text.mid(copied));
    return true;
}

bool sameValue(const ShapeValue& a, const ShapeValue& b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ShapeValue::Integer: return a.i == b.i;
    case ShapeValue::Real: return a.d == b.d;
    case ShapeValue::Text: return a.text == b.text;
    }
    return false;
}

// A value with bytes of its own (a shape's texts refer to the shape's storage).
ShapeValue detached(const ShapeValue& v)
{
    ShapeValue out = v;
    out.text = QByteArray(v.text.constData(), v.text.size());
    return out;
}

} // namespace

bool TranslatedShapes::Skeleton(const QString& tsql, const SkeletonSeen* seen, QString& key, QVector<ShapeValue>& values)
{
    return seen && seen->found ? skeletonNumbers(tsql, *seen, key, values) : translatedSkeleton(tsql, key, values);
}

TranslatedShapes::Found TranslatedShapes::Find(const QString& tsql, bool master, Numbers& numbers, StatementShape& shape,
                                               const SkeletonSeen* seen)
{
    if (!Skeleton(tsql, seen, numbers.key, numbers.values)) return Found::Never;
    const auto it = m_entries[master ? 1 : 0].constFind(numbers.key);
    numbers.learn = true;
    if (it == m_entries[master ? 1 : 0].cend()) return Found::Translate;
    const Entry& e = *it;
    if (e.refused) {
        numbers.learn = false;
        return Found::Never;
    }
    for (qsizetype k = 0; k < numbers.values.size(); ++k)
        if (!e.proven[k] && !sameValue(numbers.values[k], e.sample[k])) return Found::Translate;
    shape = compose(e, numbers.values);
    numbers.prepared = const_cast<Prepared*>(&e.prepared);
    return Found::Shape;
}

void TranslatedShapes::Learn(const Numbers& numbers, bool master, const tsql::Batch& batch)
{
    if (!numbers.learn) return;
    QHash<QString, Entry>& entries = m_entries[master ? 1 : 0];
    const auto refuse = [&] {
        if (entries.size() >= kMostSkeletons && !entries.contains(numbers.key)) entries.clear();
        Entry e;
        e.refused = true;
        entries.insert(numbers.key, std::move(e));
    };
    // One SQLite statement of the data: a batch, the statements of a table with its triggers,
    // those that name master or change the schema are left to the translation.
    if (batch.size() != 1 || batch.first().kind != tsql::StmtKind::Sql || batch.first().sql.size() != 1 ||
        batch.first().mentionsMaster || ChangesSchema(batch.first().sql.first())) {
        refuse();
        return;
    }
    const StatementShape shape = ShapeOf(batch.first().sql.first());
    const auto it = entries.find(numbers.key);
    if (it == entries.end()) {
        Entry e;
        e.text = shape.text;
        QVector<int> uses(numbers.values.size(), 0);
        for (const ShapeValue& v : shape.values) {
            Place p;
            int found = 0;
            for (qsizetype k = 0; k < numbers.values.size(); ++k)
                if (sameValue(numbers.values[k], v)) {
                    p.number = int(k);
                    ++found;
                }
            if (found > 1) return;   // which number it is, another statement tells
            if (found == 1) ++uses[p.number];
            else p.constant = detached(v);
            e.places.push_back(std::move(p));
        }
        for (const int u : uses)
            if (u != 1) {
                refuse();
                return;
            }
        for (const ShapeValue& v : numbers.values) e.sample.push_back(detached(v));
        e.proven.fill(false, numbers.values.size());
        if (entries.size() >= kMostSkeletons) entries.clear();
        entries.insert(numbers.key, std::move(e));
        return;
    }
    Entry& e = *it;
    if (e.refused) return;
    const StatementShape learnt = compose(e, numbers.values);
    bool same = learnt.text == shape.text && learnt.values.size() == shape.values.size();
    for (qsizetype j = 0; same && j < shape.values.size(); ++j) same = sameValue(learnt.values[j], shape.values[j]);
    if (!same) {
        refuse();
        return;
    }
    for (qsizetype k = 0; k < numbers.values.size(); ++k)
        if (!sameValue(numbers.values[k], e.sample[k])) e.proven[k] = true;
}

StatementShape TranslatedShapes::compose(const Entry& e, const QVector<ShapeValue>& values)
{
    StatementShape shape;
    shape.text = e.text;
    shape.values.reserve(e.places.size());
    for (const Place& p : e.places) shape.values.push_back(p.number >= 0 ? values[p.number] : p.constant);
    return shape;
}

} // namespace sqlitedb
