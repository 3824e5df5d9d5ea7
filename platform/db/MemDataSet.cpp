#include "MemDataSet.h"
#include "platform/rtl/TextOrder.h"
#include <algorithm>
#include <numeric>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The type of value a field's conversion leaves as it is (the engine hands most columns in
// their own types, so that the conversion can be left out); -1 for a type whose conversion
// makes every value anew.
int keptType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftFixedChar: return int(VarType::String);   // kept whole, whatever its length
    case ftInteger: return int(VarType::Integer);     // within the field's range
    case ftLargeint: return int(VarType::Integer);
    case ftBCD: return int(VarType::Currency);
    default: return -1;
    }
}

bool inIntegerRange(qint64 n)
{
    return n >= -2147483648LL && n <= 2147483647LL;
}

bool inIntegerRange(const Variant& v)
{
    return inIntegerRange(v.AsIntRaw());
}

// Whether a loaded value is already what its field's conversion makes of it, so that the
// conversion can be left out. The same for a field of a definition, as TField::Create makes it
// (no range of its own).
bool converted(TFieldType type, const Variant& v)
{
    return int(v.Type()) == keptType(type) && (type != ftInteger || inIntegerRange(v));
}

// An integer field with limits of its own converts (and checks) every value.
bool hasLimits(const TField& f)
{
    if (f.DataType() != ftInteger)
        return false;
    const auto& i = static_cast<const TIntegerField&>(f);
    return i.MinValue() != 0 || i.MaxValue() != 0;
}

bool converted(const TField& f, const Variant& v)
{
    return !hasLimits(f) && converted(f.DataType(), v);
}

void convert(const TField& f, Variant& v)
{
    if (!v.IsEmptyOrNull() && !converted(f, v))
        v = f.ConvertValue(v);
}

// Values of a load after which the heap's free memory is handed back to the system: a million
// (some 30 MiB of them); smaller loads leave it for the next one.
constexpr qsizetype LargeLoadValues = 1 << 20;

void giveBackFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

[[noreturn]] void inconsistentValues()
{
    DatabaseError(QStringLiteral("记录的值与字段定义不一致"));
}

} // namespace

const TMemDataSet::RecordMeta TMemDataSet::LoadedMeta{};

TMemDataSet::TMemDataSet() = default;

TMemDataSet::~TMemDataSet()
{
    DestroyingDataSet();
}

// ---------------------------------------------------------------- loading

TMemDataSet::TValueConverters TMemDataSet::ValueConverters(const TFieldDefs& defs)
{
    TValueConverters converters;
    for (const TFieldDef& d : defs) {
        auto f = TField::Create(d.DataType());
        f->SetFieldName(d.Name());
        f->SetSize(d.Size());
        converters.push_back(std::move(f));
    }
    return converters;
}

void TMemDataSet::ConvertValue(const TField& converter, Variant& value)
{
    convert(converter, value);
}

void TMemDataSet::ConvertRows(const TValueConverters& converters, TRowStore& values, qsizetype from, qsizetype to)
{
    // Each column's kept type is read once: the type of value its conversion leaves as it is
    // (none for a field that converts every value), so that most values take one comparison.
    struct Column {
        int kept;          // a VarType, or -1
        bool integer;      // kept only within the field's range
    };
    QVarLengthArray<Column, 16> columns;   // a page's worth of rows is converted at a time
    for (const auto& f : converters) {
        columns.push_back({hasLimits(*f) ? -1 : keptType(f->DataType()), f->DataType() == ftInteger});
    }
    // The rows' types are read from their cells; only a value converted is made and put back.
    for (qsizetype r = from; r < to; ++r) {
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const VarType type = values.TypeAt(r, int(c));
            if (int(type) == columns[c].kept && (!columns[c].integer || inIntegerRange(values.IntegerAt(r, int(c)))))
                continue;
            if (type == VarType::Unassigned) {
                values.Set(r, int(c), Variant::Null());
            } else if (type != VarType::Null) {
                Variant v = values.Value(r, int(c));
                convert(*converters[size_t(c)], v);
                values.Set(r, int(c), std::move(v));
            }
        }
    }
}

void TMemDataSet::ConvertLoaded(Variant& v, const TFieldDef& d, int col)
{
    // The converter fields are made only for a value that needs one: the engine hands most
    // columns in their own types (a one-row lookup then makes none).
    if (v.IsEmptyOrNull() || converted(d.DataType(), v))
        return;
    if (int(m_converters.size()) != FieldDefs().Count())
        m_converters = ValueConverters(FieldDefs());
    ConvertValue(*m_converters[size_t(col)], v);
}

void TMemDataSet::AddLoadedValues(TRowStore&& values, bool asConverted)
{
    m_columns = FieldDefs().Count();
    if (values.Columns() != m_columns)
        inconsistentValues();
    const qsizetype first = m_values.Rows();
    if (first == 0)
        m_values = std::move(values);   // taken whole (a closed dataset's store may have had other columns)
    else
        m_values.Append(std::move(values));
    const TFieldDefs& defs = FieldDefs();
    for (qsizetype id = asConverted ? m_values.Rows() : first; id < m_values.Rows(); ++id) {
        for (int c = 0; c < m_columns; ++c) {
            const VarType type = m_values.TypeAt(id, c);
            if (type == VarType::Null || type == VarType::Unassigned
                || (int(type) == keptType(defs[c].DataType()) && defs[c].DataType() != ftInteger))
                continue;
            Variant v = m_values.Value(id, c);
            if (!converted(defs[c].DataType(), v)) {
                ConvertLoaded(v, FieldDefs()[c], c);
                m_values.Set(id, c, std::move(v));
            }
        }
    }
    // The records added have a loaded record's bookkeeping without it being listed (Meta).
    if (!m_orderById) {
        m_order.reserve(size_t(m_values.Rows()));
        for (qsizetype id = first; id < m_values.Rows(); ++id)
            m_order.push_back(TRecordId(id));
    }
    // What a large load used on its way (the engine's pages, the texts it read from) goes back
    // to the system instead of waiting in the heap.
    if ((m_values.Rows() - first) * m_columns >= LargeLoadValues)
        giveBackFreeMemory();
}

void TMemDataSet::AppendLoadedRecords(TRowStore&& values)
{
    CheckActive();
    CheckBrowseMode();
    TRecordId keep = CurrentRecordId();
    AddLoadedValues(std::move(values));
    RebuildView();
    Resync(keep);
}

TRecordId TMemDataSet::NewStoreRecord(std::vector<Variant>&& values, TUpdateStatus status, quint8 flags)
{
    m_values.AddRow(std::move(values));
    listMeta();
    RecordMeta& m = m_meta.back();
    m.status = status;
    m.flags = flags;
    return TRecordId(StoreSize() - 1);
}

void TMemDataSet::ClearStore()
{
    // A store without records (a dataset that never opened) stays as it is.
    if (m_values.Rows() != 0 || m_values.Columns() != m_columns)
        m_values = TRowStore(m_columns);
    m_meta.clear();
    if (!m_original.empty())
        m_original.clear();
    m_order.clear();
    m_orderById = true;
    m_view.clear();
    m_viewById = true;
    m_viewCount = 0;
    m_logOrder.clear();
    m_changeCount = 0;
}

void TMemDataSet::InternalOpen()
{
    ClearStore();
    m_converters.clear();
    LoadData();
    m_columns = FieldDefs().Count();
    if (m_values.Rows() == 0)
        m_values = TRowStore(m_columns);   // the store of the records inserted from now on
    if (m_values.Columns() != m_columns || m_meta.size() > StoreSize())
        inconsistentValues();
    m_converters.clear();
}

void TMemDataSet::InternalClose()
{
    ClearStore();
}

qint64 TMemDataSet::RecordMemoryBytes() const
{
    qint64 bytes = qint64(m_values.MemoryBytes() + m_meta.capacity() * sizeof(RecordMeta)
                          + m_order.capacity() * sizeof(TRecordId) + m_view.capacity() * sizeof(TRecordId)
                          + m_logOrder.capacity() * sizeof(TRecordId));
    for (const auto& [id, vals] : m_original)
        bytes += qint64(vals.capacity() * sizeof(Variant)) + 32;
    return bytes;
}

// ---------------------------------------------------------------- view

const std::vector<TRecordId>& TMemDataSet::NaturalOrder() const
{
    if (m_orderById) {
        // The records by id, listed for the reader (the order itself stays kept by id).
        m_order.resize(size_t(StoreSize()));
        std::iota(m_order.begin(), m_order.end(), TRecordId(0));
    }
    return m_order;
}

qsizetype TMemDataSet::orderPos(TRecordId id) const
{
    if (m_orderById)
        return qsizetype(id);
    return qsizetype(std::find(m_order.begin(), m_order.end(), id) - m_order.begin());
}

void TMemDataSet::listOrder()
{
    if (!m_orderById)
        return;
    NaturalOrder();
    m_orderById = false;
}

bool TMemDataSet::IsLive(TRecordId id) const
{
    const RecordMeta& m = Meta(id);
    if (m.flags & FlagDeltaRow)
        return true;
    return (m.flags & (FlagDeleted | FlagDead)) == 0;
}

int TMemDataSet::ViewPos(TRecordId id) const
{
    if (id < 0 || id >= StoreSize())
        return -1;
    if (m_viewById)
        return id < m_viewCount ? int(id) : -1;
    return Meta(id).viewPos;
}

bool TMemDataSet::RecordExists(TRecordId id) const
{
    return id >= 0 && id < StoreSize() && IsLive(id);
}

Variant TMemDataSet::StoredValue(TRecordId id, int fieldNo) const
{
    return Cell(id, fieldNo - 1);
}

const std::vector<Variant>* TMemDataSet::Original(TRecordId id) const
{
    auto it = m_original.find(id);
    return it == m_original.end() ? nullptr : &it->second;
}

Variant TMemDataSet::OriginalValue(TRecordId id, int fieldNo) const
{
    if (const auto* o = Original(id))
        return (*o)[size_t(fieldNo - 1)];
    if (Meta(id).status == usInserted && !(Meta(id).flags & FlagDeltaRow))
        return Variant::Null();
    return Cell(id, fieldNo - 1);
}

Variant TMemDataSet::DeltaNewValue(TRecordId id, int fieldNo) const
{
    return Cell(id, fieldNo - 1);
}

void TMemDataSet::SetIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames)
        return;
    if (Active())
        CheckBrowseMode();
    m_indexFieldNames = names;
    if (Active()) {
        TRecordId keep = CurrentRecordId();
        RebuildView();
        Resync(keep);
    }
}

void TMemDataSet::ParseIndex()
{
    m_sortKeys.clear();
    if (m_indexFieldNames.isEmpty()) return;
    for (const QString& part : m_indexFieldNames.split(u';', Qt::SkipEmptyParts)) {
        QStringList words = part.simplified().split(u' ');
        if (words.isEmpty() || words[0].isEmpty())
            continue;
        bool desc = false;
        if (words.size() > 1) {
            QString dir = words[1].toUpper();
            if (dir == QLatin1String("DESC") || dir == QLatin1String("DESCENDING"))
                desc = true;
            else if (dir != QLatin1String("ASC") && dir != QLatin1String("ASCENDING"))
                DatabaseErrorFmt(DBText::FieldNotFound, part.trimmed());
        }
        int col = FieldDefs().IndexOf(words[0]);
        if (col < 0)
            DatabaseErrorFmt(DBText::FieldNotFound, words[0]);
        m_sortKeys.push_back({col, desc});
    }
}

int TMemDataSet::CompareKeys(const Variant& x, const Variant& y)
{
    // Texts in the order the databases give their text columns (Chinese by pinyin).
    return x.Type() == VarType::String && y.Type() == VarType::String ? rtl::CompareTexts(x.AsStringView(), y.AsStringView())
                                                                      : Variant::Compare(x, y, true);
}

bool TMemDataSet::Less(TRecordId a, TRecordId b) const
{
    for (const SortKey& k : m_sortKeys) {
        const int c = CompareKeys(Cell(a, k.col), Cell(b, k.col));
        if (c != 0)
            return k.desc ? c > 0 : c < 0;
    }
    return false;
}

void TMemDataSet::SortView()
{
    // Each record's keys are made from the store once, not at each comparison.
    const size_t k = m_sortKeys.size();
    std::vector<Variant> keys(size_t(m_view.size()) * k);
    for (size_t i = 0; i < size_t(m_view.size()); ++i)
        for (size_t j = 0; j < k; ++j)
            keys[i * k + j] = Cell(m_view[qsizetype(i)], m_sortKeys[j].col);
    std::vector<qsizetype> order(size_t(m_view.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        for (size_t j = 0; j < k; ++j) {
            const int c = CompareKeys(keys[size_t(a) * k + j], keys[size_t(b) * k + j]);
            if (c != 0)
                return m_sortKeys[j].desc ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<TRecordId> sorted;
    sorted.reserve(order.size());
    for (const qsizetype i : order)
        sorted.push_back(m_view[i]);
    std::copy(sorted.begin(), sorted.end(), m_view.begin());   // in the view's own memory
}

int TMemDataSet::SortedInsertPos(TRecordId id) const
{
    auto it = std::upper_bound(m_view.begin(), m_view.end(), id,
                               [this](TRecordId x, TRecordId y) { return Less(x, y); });
    return int(it - m_view.begin());
}

void TMemDataSet::listMeta()
{
    if (m_meta.size() < StoreSize())
        m_meta.resize(StoreSize());
}

void TMemDataSet::listView()
{
    if (!m_viewById)
        return;
    listMeta();
    m_view.resize(m_viewCount);
    std::iota(m_view.begin(), m_view.end(), TRecordId(0));
    for (qsizetype id = 0, n = StoreSize(); id < n; ++id)
        m_meta[id].viewPos = id < m_viewCount ? int(id) : -1;
    m_viewById = false;
}

void TMemDataSet::RebuildPositions(size_t from)
{
    listMeta();
    for (qsizetype i = qsizetype(from); i < m_view.size(); ++i)
        m_meta[qsizetype(m_view[i])].viewPos = int(i);
}

void TMemDataSet::RebuildView()
{
    ParseIndex();
    m_view.clear();
    bool filtering = FilterActive();
    if (m_orderById && m_sortKeys.empty() && !filtering) {
        // The view is the live records by id (a load's view): when all of them are live (those
        // without listed bookkeeping are), it is kept by id, without a list.
        bool allLive = true;
        for (qsizetype id = 0; allLive && id < m_meta.size(); ++id)
            allLive = IsLive(TRecordId(id));
        m_viewCount = StoreSize();
        m_viewById = allLive;
        if (allLive)
            return;
        // Else each record's place is set as it is listed, in one pass over the records.
        listMeta();
        m_view.reserve(orderSize());
        for (qsizetype id = 0, n = StoreSize(); id < n; ++id) {
            const bool live = IsLive(TRecordId(id));
            m_meta[id].viewPos = live ? int(m_view.size()) : -1;
            if (live)
                m_view.push_back(TRecordId(id));
        }
        return;
    }
    m_viewById = false;
    listMeta();
    m_view.reserve(orderSize());
    for (RecordMeta& m : m_meta)
        m.viewPos = -1;
    for (qsizetype i = 0, n = orderSize(); i < n; ++i) {
        const TRecordId id = orderAt(i);
        if (IsLive(id) && (!filtering || RecordPassesFilter(id)))
            m_view.push_back(id);
    }
    if (!m_sortKeys.empty())
        SortView();
    RebuildPositions(0);
}

void TMemDataSet::RemoveFromView(TRecordId id)
{
    int pos = ViewPos(id);
    if (pos < 0)
        return;
    listView();
    m_view.erase(m_view.begin() + pos);
    m_meta[qsizetype(id)].viewPos = -1;
    RebuildPositions(size_t(pos));
}

void TMemDataSet::PlaceInView(TRecordId id, TRecordId before)
{
    if (FilterActive() && !RecordPassesFilter(id))
        return;
    // A record added after the last of a view by id keeps the view by id.
    if (m_viewById && m_sortKeys.empty() && id == TRecordId(m_viewCount) && (before == NoRecord || ViewPos(before) < 0)) {
        ++m_viewCount;
        return;
    }
    listView();
    int pos;
    if (!m_sortKeys.empty())
        pos = SortedInsertPos(id);
    else if (before != NoRecord && ViewPos(before) >= 0)
        pos = ViewPos(before);
    else
        pos = int(m_view.size());
    m_view.insert(m_view.begin() + pos, id);
    RebuildPositions(size_t(pos));
}

// ---------------------------------------------------------------- writing

TRecordId TMemDataSet::StoreRecord(TRecordId id, std::vector<Variant>&& values, bool inserting,
                                   TRecordId insertBefore)
{
    if (inserting) {
        if (insertBefore != NoRecord)
            listOrder();   // the records there are, before the new one is stored
        TRecordId nid = NewStoreRecord(std::move(values), m_logChanges ? usInserted : usUnmodified, 0);
        if (insertBefore == NoRecord) {
            if (!m_orderById)
                m_order.push_back(nid);   // by id, the new record is last already
        } else {
            auto it = std::find(m_order.begin(), m_order.end(), insertBefore);
            m_order.insert(it, nid);
        }
        if (m_logChanges) {
            Meta(nid).changes = 1;
            ++m_changeCount;
            m_logOrder.push_back(nid);
        }
        PlaceInView(nid, insertBefore);
        return nid;
    }
    RecordMeta& m = Meta(id);
    if (m_logChanges && !(m.flags & FlagDeltaRow)) {
        if (m.status == usUnmodified) {
            std::vector<Variant> old(static_cast<size_t>(m_columns));
            for (int c = 0; c < m_columns; ++c)
                old[size_t(c)] = Cell(id, c);
            m_original[id] = std::move(old);
            m.status = usModified;
        }
        if (m.changes == 0)
            m_logOrder.push_back(id);
        ++m.changes;
        ++m_changeCount;
    }
    for (int c = 0; c < m_columns; ++c)
        m_values.Set(id, c, std::move(values[size_t(c)]));
    bool reposition = !m_sortKeys.empty() || FilterActive();
    if (reposition) {
        RemoveFromView(id);
        // Keep an unsorted record where it was: place it before its successor in natural order.
        TRecordId before = NoRecord;
        if (m_sortKeys.empty()) {
            for (qsizetype i = orderPos(id) + 1, n = orderSize(); i < n; ++i)
                if (ViewPos(orderAt(i)) >= 0) {
                    before = orderAt(i);
                    break;
                }
        }
        PlaceInView(id, before);
    }
    return id;
}

void TMemDataSet::RemoveRecord(TRecordId id)
{
    RecordMeta& m = Meta(id);
    if (m_logChanges && !(m.flags & FlagDeltaRow)) {
        if (m.status == usInserted) {
            m_changeCount -= m.changes;
            m.changes = 0;
            m.status = usUnmodified;
            m.flags |= FlagDead;
        } else {
            if (m.changes == 0)
                m_logOrder.push_back(id);
            ++m.changes;
            ++m_changeCount;
            m.status = usDeleted;
            m.flags |= FlagDeleted;
        }
    } else {
        m.flags = quint8((m.flags & ~FlagDeltaRow) | FlagDead);
    }
    RemoveFromView(id);
}

TUpdateStatus TMemDataSet::UpdateStatus() const
{
    if (!Active())
        return usUnmodified;
    if (State() == dsInsert)
        return usInserted;
    TRecordId id = CurrentRecordId();
    return id == NoRecord ? usUnmodified : Meta(id).status;
}
