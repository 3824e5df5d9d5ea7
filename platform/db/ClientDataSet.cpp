/*
 * Turns a client dataset's records and change log into shared packet content and back. Data()
 * walks the records in natural order, copying their values and the log state of changed rows, and
 * maps each record id to its packet row so the log order can be rebuilt; LoadPacket reverses this,
 * placing packet row r at record id StoreSize() + r. Opening goes through LoadData, which loads
 * the packet left pending by SetData, else one from the provider, and loads nothing while
 * CreateDataSet opens. Delta(), MergeChangeLog and CancelUpdates walk LogOrder(); the last two
 * reset each entry and the change counter.
 */
#include "ClientDataSet.h"
#include "Provider.h"
#include <algorithm>

namespace {

// Same value and same kind (Null and a value differ; numbers compare exactly).
bool SameValue(const Variant& a, const Variant& b)
{
    // Types are compared first, so Integer 1 and Double 1.0 differ, and Null never equals a value.
    if (a.Type() != b.Type())
        return false;
    // Two empty or null values of the same type are the same without comparing them.
    return a.IsEmptyOrNull() || a == b;
}

} // namespace

// ---------------------------------------------------------------- TPacketContent

TUpdateStatus TPacketContent::Status(int row) const
{
    const auto it = log.find(row);
    // A row with no log entry is unmodified.
    return it == log.end() ? usUnmodified : it->second.status;
}

void TPacketContent::AddRow(std::vector<Variant>&& rowValues, TUpdateStatus status)
{
    // The log key is taken before the row is added, so it is the index the new row gets;
    // unmodified rows get no entry.
    if (status != usUnmodified)
        log[RowCount()].status = status;
    values.AddRow(std::move(rowValues));
    // The row did not pass through a query's conversion.
    converted = false;
}

std::vector<int> TPacketContent::MatchColumns(const TFieldDefs& source)
{
    std::vector<int> at;
    at.reserve(size_t(Columns()));
    for (int i = 0; i < fieldDefs.Count(); ++i) {
        TFieldDef& d = fieldDefs[i];
        const int s = source.IndexOf(d.Name());
        // at[i] is the source column for field i, or -1.
        at.push_back(s);
        // A text column computed by a SELECT is as wide as its widest value in any of the results.
        if (s >= 0 && source[s].DataType() == d.DataType() && d.Size() > 0)
            d.SetSize(std::max(d.Size(), source[s].Size()));
    }
    return at;
}

// ---------------------------------------------------------------- TDataPacket

const TFieldDefs& TDataPacket::FieldDefs() const
{
    // A static empty set, so the returned reference stays valid for a null packet.
    static const TFieldDefs empty;
    return m_c ? m_c->fieldDefs : empty;
}

int TDataPacket::RecordCount() const
{
    if (!m_c)
        return 0;
    // Every row of a delta counts, deleted rows included.
    if (m_c->isDelta)
        return m_c->RowCount();
    // Five rows, two logged as usDeleted: 3 records.
    return m_c->RowCount() - int(std::count_if(m_c->log.begin(), m_c->log.end(),
                                               [](const auto& r) { return r.second.status == usDeleted; }));
}

// ---------------------------------------------------------------- TClientDataSet

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet()
{
    DestroyingDataSet();
}

void TClientDataSet::LoadData()
{
    // While CreateDataSet opens, nothing is loaded: the dataset opens empty with its field
    // definitions.
    if (m_creating)
        return;
    // A packet set by SetData comes before the provider.
    if (!m_pending.IsNull()) {
        LoadPacket(*m_pending.Content(), m_pending.SoleOwner());
        return;
    }
    if (m_provider) {
        TDataPacket p = m_provider->GetRecords(m_packetRecords);
        if (p.IsNull())
            DatabaseError(QString::fromUtf8(DBText::MissingDataPacket));
        // A packet the provider holds no other copy of gives its values over.
        LoadPacket(*p.Content(), p.SoleOwner());
        return;
    }
    DatabaseError(QString::fromUtf8(DBText::MissingDataPacket));
}

void TClientDataSet::LoadPacket(const TPacketContent& c, bool take)
{
    FieldDefs() = c.fieldDefs;
    // Packet row r becomes record id first + r; every log key and log order entry is shifted by
    // first.
    const TRecordId first = TRecordId(StoreSize());
    const int rows = c.RowCount();
    // The content was made as a modifiable value; a packet that nothing else holds gives its
    // store over, any other is copied.
    auto& own = const_cast<TPacketContent&>(c);
    // take moves the store out of the content; otherwise the values are copied.
    AddLoadedValues(take ? std::move(own.values) : TRowStore(c.values), c.converted);
    // Delta rows are flagged FlagDeltaRow, which Data(), Delta(), MergeChangeLog and CancelUpdates
    // test; they keep only their status, with no changes counted and no originals.
    if (c.isDelta) {
        for (int row = 0; row < rows; ++row)
            Meta(first + row).flags = FlagDeltaRow;
        for (const auto& [row, r] : c.log)
            Meta(first + row).status = r.status;
        return;
    }
    // Iterated through the non-const content so originals can be moved when take is set.
    for (auto& [row, r] : own.log) {
        RecordMeta& m = Meta(first + row);
        m.status = r.status;
        m.changes = r.changes;
        if (r.status == usDeleted)
            m.flags = FlagDeleted;
        // The change counter is the sum of every loaded row's changes.
        ChangeCounter() += m.changes;
        if (!r.original.empty())
            Originals()[first + row] = take ? std::move(r.original) : r.original;
    }
    for (int row : c.logOrder)
        LogOrder().push_back(first + row);
}

void TClientDataSet::CreateDataSet()
{
    CheckInactive();
    // Without field definitions, the data fields already created supply them.
    if (FieldDefs().Count() == 0) {
        for (TField* f : Fields())
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
    }
    if (FieldDefs().Count() == 0)
        DatabaseError(QString::fromUtf8(DBText::NoFieldDefs));
    // A stale pending packet would otherwise be loaded by LoadData.
    m_pending = TDataPacket();
    m_creating = true;
    try {
        Open();
    } catch (...) {
        // m_creating is reset on failure too, so later opens load normally.
        m_creating = false;
        throw;
    }
    m_creating = false;
}

void TClientDataSet::EmptyDataSet()
{
    CheckActive();
    // A pending edit or insert is cancelled before the store it refers to is cleared.
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    ClearStore();
    RebuildView();
    Resync(NoRecord);
}

TDataPacket TClientDataSet::Data() const
{
    if (!Active())
        return {};
    auto c = std::make_shared<TPacketContent>(FieldDefs());
    // rowOf maps record id to packet row; -1 marks records left out.
    std::vector<int> rowOf(size_t(StoreSize()), -1);
    for (TRecordId id : NaturalOrder()) {
        const RecordMeta& m = Meta(id);
        // Dead records are left out unless they are delta rows; deleted but unmerged records stay,
        // with their usDeleted log entry, so reloading keeps them deleted.
        if ((m.flags & FlagDead) && !(m.flags & FlagDeltaRow))
            continue;
        // One delta row makes the whole packet a delta.
        if (m.flags & FlagDeltaRow)
            c->isDelta = true;
        const int row = c->RowCount();
        c->values.AddRowOf(StoreValues(), id);
        const std::vector<Variant>* o = Original(id);
        if (m.status != usUnmodified || m.changes != 0 || o)
            c->log[row] = {m.status, m.changes, o ? *o : std::vector<Variant>()};
        rowOf[size_t(id)] = row;
    }
    // The log order is rebuilt in packet row numbers, leaving out records with no changes or not
    // in the packet.
    for (TRecordId id : LogOrder())
        if (Meta(id).changes > 0 && rowOf[size_t(id)] >= 0)
            c->logOrder.push_back(rowOf[size_t(id)]);
    return TDataPacket(std::move(c));
}

void TClientDataSet::SetData(const TDataPacket& packet)
{
    OpenWith(TDataPacket(packet));
}

void TClientDataSet::SetData(TDataPacket&& packet)
{
    // Moving keeps the caller's copy out of the use count, so SoleOwner can hold and the values
    // move.
    OpenWith(std::move(packet));
}

void TClientDataSet::OpenWith(TDataPacket&& packet)
{
    // A null packet leaves the dataset closed.
    Close();
    if (packet.IsNull())
        return;
    m_pending = std::move(packet);
    try {
        Open();
    } catch (...) {
        // The pending packet is cleared on either path, so a later Open reads from the provider.
        m_pending = TDataPacket();
        throw;
    }
    m_pending = TDataPacket();
}

void TClientDataSet::AppendData(const TDataPacket& packet, bool /*eof*/)
{
    if (packet.IsNull())
        return;
    // A closed dataset loads the packet as a whole.
    if (!Active()) {
        SetData(packet);
        return;
    }
    const TPacketContent& c = *packet.Content();
    // Columns are matched by name; a column the packet lacks stays Null.
    std::vector<int> src;
    for (const TFieldDef& d : FieldDefs())
        src.push_back(c.fieldDefs.IndexOf(d.Name()));
    TRowStore values(int(src.size()));
    for (int row = 0; row < c.RowCount(); ++row) {
        // Deleted rows of a plain packet are skipped; only values are appended, not the packet's
        // change-log state.
        if (!c.isDelta && c.Status(row) == usDeleted)
            continue;
        TRowStore::NewRow to(values);
        for (int s : src) {
            if (s >= 0)
                to.Put(c.Value(row, s));
            else
                to.PutNull();
        }
        to.Done();
    }
    AppendLoadedRecords(std::move(values));
}

int TClientDataSet::ChangeCount() const
{
    return Active() ? ChangeCounter() : 0;
}

TDataPacket TClientDataSet::Delta() const
{
    CheckActive();
    auto c = std::make_shared<TPacketContent>(FieldDefs());
    c->isDelta = true;
    const int cols = DataFieldCount();
    for (TRecordId id : LogOrder()) {
        const RecordMeta& m = Meta(id);
        // Records without changes and loaded delta rows add nothing.
        if (m.changes == 0 || (m.flags & FlagDeltaRow))
            continue;
        const std::vector<Variant>* o = Original(id);
        std::vector<Variant> cur(static_cast<size_t>(cols));
        for (int col = 0; col < cols; ++col)
            cur[size_t(col)] = Cell(id, col);
        switch (m.status) {
        case usModified: {
            std::vector<Variant> after(static_cast<size_t>(cols));   // Unassigned where unchanged
            // Original (1,'a',5) with current (1,'b',5) gives (1,'a',5) usUnmodified, then
            // (Unassigned,'b',Unassigned) usModified.
            for (int col = 0; col < cols; ++col)
                if (!SameValue(cur[size_t(col)], (*o)[size_t(col)]))
                    after[size_t(col)] = cur[size_t(col)];
            c->AddRow(std::vector<Variant>(*o), usUnmodified);
            c->AddRow(std::move(after), usModified);
            break;
        }
        case usInserted:
            c->AddRow(std::move(cur), usInserted);
            break;
        case usDeleted:
            // A deleted record sends its originals when they were kept, else its current values.
            c->AddRow(o ? std::vector<Variant>(*o) : std::move(cur), usDeleted);
            break;
        case usUnmodified:
            break;
        }
    }
    return TDataPacket(std::move(c));
}

void TClientDataSet::MergeChangeLog()
{
    CheckActive();
    for (TRecordId id : LogOrder()) {
        RecordMeta& m = Meta(id);
        if (m.flags & FlagDeltaRow)
            continue;
        // Merged deletes become dead rather than deleted, so Data() drops them.
        if (m.status == usDeleted)
            m.flags = quint8((m.flags & ~FlagDeleted) | FlagDead);
        m.status = usUnmodified;
        m.changes = 0;
        // Dropping the originals makes the current values the baseline.
        Originals().erase(id);
    }
    LogOrder().clear();
    ChangeCounter() = 0;
}

void TClientDataSet::CancelUpdates()
{
    CheckActive();
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    // The current record is kept so the cursor returns to it after the view is rebuilt.
    TRecordId keep = CurrentRecordId();
    const int cols = DataFieldCount();
    for (TRecordId id : LogOrder()) {
        RecordMeta& m = Meta(id);
        if (m.changes == 0 || (m.flags & FlagDeltaRow))
            continue;
        if (m.status == usInserted) {
            // An inserted record is marked dead, so the rebuilt view and Data() drop it.
            m.flags |= FlagDead;
        } else {
            if (const auto* o = Original(id)) {
                // Edited and deleted records get their original values back; clearing FlagDeleted
                // brings a deleted one back.
                for (int col = 0; col < cols; ++col)
                    SetCell(id, col, Variant((*o)[size_t(col)]));
            }
            m.flags = quint8(m.flags & ~FlagDeleted);
        }
        m.status = usUnmodified;
        m.changes = 0;
        Originals().erase(id);
    }
    LogOrder().clear();
    ChangeCounter() = 0;
    RebuildView();
    Resync(keep);
}
