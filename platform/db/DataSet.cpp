/*
 * Implements a record set that shows an ordered view of records through a sliding window of rows,
 * reads and edits field values, and reports changes to attached data sources. The view (ViewCount,
 * ViewRecord, ViewPos) maps positions to record ids. The window starts at view position m_firstPos
 * and holds m_recordCount rows; m_activeRecord is the current row, and during an insert
 * m_insertRow is an extra row that has not been saved. GetFieldValue reads from one of three
 * places: a temporary record (dsFilter or dsCalcFields), the edit buffer m_editValues, or the
 * stored record of the active row. Edits begin with Edit, Insert or Append and end in Post or
 * Cancel, after which Resync rebuilds the window; changes are reported through NotifyLinks, which
 * DisableControls can hold back.
 */
#include "DataSet.h"
#include "DataSource.h"
#include "FilterExpr.h"
#include <algorithm>

namespace {

// True only for the two states in which m_editValues holds the record being changed.
bool InEditModes(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}

// Runs a dataset event handler when one is assigned.
void Fire(const TDataSet::TDataSetNotifyEvent& ev, TDataSet* ds)
{
    // A handler that is not assigned is skipped, so callers need no check of their own.
    if (ev)
        ev(ds);
}

bool IsTextField(const TField* f)
{
    // Names the types that FindRecord compares as text, so that options such as loPartialKey and
    // loCaseInsensitive can apply to them.
    switch (f->DataType()) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar:
    case ftMemo: case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Puts the dataset in a temporary reading state for one record and restores it afterwards.
class TempRecord {
public:
    // Saves the state, record id and value vector, installs the given ones for as long as the
    // object lives, and puts the saved ones back in its destructor, even when an exception is
    // thrown. GetFieldValue reads m_tempId and m_tempValues only in dsFilter and dsCalcFields, so
    // TField::Value() then reads the chosen record instead of the active row.
    TempRecord(TDataSetState& state, TRecordId& id, const std::vector<Variant>*& values,
               TDataSetState tempState, TRecordId newId, const std::vector<Variant>* newValues)
        : m_state(state), m_id(id), m_values(values),
          m_oldState(state), m_oldId(id), m_oldValues(values)
    {
        // The new state is set directly, not through SetState, so links are not told and
        // m_modified keeps its value.
        state = tempState;
        id = newId;
        values = newValues;
    }
    ~TempRecord()
    {
        m_state = m_oldState;
        m_id = m_oldId;
        m_values = m_oldValues;
    }
private:
    TDataSetState& m_state;
    TRecordId& m_id;
    const std::vector<Variant>*& m_values;
    // The saved copies are taken in the initializer list before the body overwrites the referenced
    // members.
    TDataSetState m_oldState;
    TRecordId m_oldId;
    const std::vector<Variant>* m_oldValues;
};

// Key stored in m_calcId when the cached calculated values belong to the edit buffer instead of a
// stored record.
constexpr TRecordId EditCalcId = -2;

} // namespace

// ---------------------------------------------------------------- life cycle

TDataSet::TDataSet()
{
    // The field list keeps a back pointer to its dataset.
    m_fields.m_dataSet = this;
}

TDataSet::~TDataSet()
{
    // Closes links, notifications and owned fields before the members are destroyed.
    DestroyingDataSet();
}

void TDataSet::DestroyingDataSet()
{
    // A dataset that is closed, told nobody and shown nowhere (or already went through this)
    // has nothing to do.
    if (m_freeNotifications.empty() && m_state == dsInactive && m_dataSources.empty() && m_defaultFieldsOwned == 0)
        return;
    // The list is moved out first, so a handler that adds or removes notifications does not change
    // the vector being iterated; clear() then leaves the moved-from member empty.
    const auto notifications = std::move(m_freeNotifications);
    m_freeNotifications.clear();
    for (const auto& n : notifications)
        if (n.second)
            n.second(this);
    if (m_state != dsInactive) {
        // The state is set directly rather than through Close: no Before/After events fire and
        // InternalClose is not called during destruction, and links still get one deUpdateState.
        m_state = dsInactive;
        m_editValues.clear();
        m_insertRow = -1;
        m_recordCount = 0;
        NotifyLinks(deUpdateState, 0);
    }
    // The loop runs over a copy, so each SetDataSet call may change m_dataSources without breaking
    // it.
    for (TDataSource* ds : std::vector<TDataSource*>(m_dataSources))
        ds->SetDataSet(nullptr);
    m_dataSources.clear();
    if (m_defaultFieldsOwned != 0)
        DestroyFields();
}

void TDataSet::AddFreeNotification(const void* owner, TDataSetNotifyEvent event)
{
    // Keeps at most one entry per owner; registering the same owner again replaces its handler.
    RemoveFreeNotification(owner);
    m_freeNotifications.emplace_back(owner, std::move(event));
}

void TDataSet::RemoveFreeNotification(const void* owner)
{
    std::erase_if(m_freeNotifications, [owner](const auto& n) { return n.first == owner; });
}

void TDataSet::CheckActive() const
{
    // Most read and navigation methods start with this check, so a closed dataset raises
    // DataSetClosed instead of reading an empty window.
    if (m_state == dsInactive)
        DatabaseError(QString::fromUtf8(DBText::DataSetClosed));
}

void TDataSet::CheckInactive() const
{
    if (m_state != dsInactive)
        DatabaseError(QString::fromUtf8(DBText::DataSetOpen));
}

void TDataSet::CheckCanModify() const
{
    if (!CanModify())
        DatabaseError(QString::fromUtf8(DBText::DataSetReadOnly));
}

void TDataSet::Open()
{
    if (m_state != dsInactive)
        return;
    Fire(BeforeOpen, this);
    // dsOpening is not dsInactive, so code run by InternalOpen or the field creation already sees
    // the dataset as active.
    m_state = dsOpening;
    try {
        InternalOpen();
        CreateFieldsFromDefs();
        RebuildView();
    } catch (...) {
        // On failure the dataset is made inactive again, the provider is closed with any second
        // error ignored, and default fields are freed, so a later Open starts from a clean state.
        m_state = dsInactive;
        try { InternalClose(); } catch (...) {}
        DestroyFields();
        throw;
    }
    // The state goes back to dsInactive for a moment so that SetState(dsBrowse) sees a change and
    // sends deUpdateState to the links.
    m_state = dsInactive;
    m_bof = true;
    m_insertRow = -1;
    m_activeRecord = 0;
    // Shows the first m_bufferCount records, starting at view position 0, with the first row
    // active.
    FillWindow(0);
    m_eof = ViewCount() == 0;
    m_modified = false;
    SetState(dsBrowse);
    Fire(AfterOpen, this);
    // AfterScroll fires only when there is a current record to scroll to.
    if (!IsEmpty())
        Fire(AfterScroll, this);
}

void TDataSet::Close()
{
    if (m_state == dsInactive)
        return;
    Fire(BeforeClose, this);
    // Any pending edit or insert is dropped without being posted; callers that want to keep it
    // must Post first.
    m_editValues.clear();
    m_editId = NoRecord;
    m_editRow = -1;
    m_insertRow = -1;
    m_modified = false;
    m_calcId = NoRecord;
    // Links are told the dataset is inactive before the provider closes, so they stop reading
    // records while InternalClose runs.
    SetState(dsInactive);
    InternalClose();
    m_recordCount = 0;
    m_firstPos = 0;
    m_activeRecord = 0;
    m_bof = m_eof = true;
    DestroyFields();
    Fire(AfterClose, this);
}

void TDataSet::SetState(TDataSetState s)
{
    // Calls that do not change the state send nothing and keep m_modified.
    if (m_state == s)
        return;
    m_state = s;
    // A change of state always clears the modified flag; the edit methods set it again only when a
    // field value is written.
    m_modified = false;
    NotifyLinks(deUpdateState, 0);
}

// ---------------------------------------------------------------- fields

TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    // Persistent fields may be added only while the dataset is closed, and their names must be
    // unique among the fields already listed.
    CheckInactive();
    if (m_fields.FindField(field->FieldName()))
        DatabaseErrorFmt(DBText::DuplicateFieldName, field->FieldName());
    TField* f = field.get();
    f->m_dataSet = this;
    f->m_persistent = true;
    // The dataset takes ownership through m_persistentFields; m_fields holds only raw pointers.
    m_persistentFields.push_back(std::move(field));
    m_fields.Add(f);
    return f;
}

void TDataSet::CreateFieldsFromDefs()
{
    // When at least one persistent field is a data field, only persistent fields are used;
    // otherwise one default field is made for each field definition.
    bool persistentData = std::any_of(m_persistentFields.begin(), m_persistentFields.end(),
                                      [](const auto& f) { return f->FieldKind() == fkData; });
    m_defaultFields = !persistentData;
    if (m_defaultFieldsOwned != 0)
        DestroyFields();   // a close that failed half-way left the last open's fields
    m_fields.Clear();
    if (m_defaultFields) {
        for (const TFieldDef& d : m_fieldDefs) {
            std::unique_ptr<TField> f = TField::Create(d.DataType());
            f->SetFieldName(d.Name());
            f->SetSize(d.Size());
            f->SetRequired(d.Required());
            f->SetReadOnly(d.ReadOnly());
            // The string types get their exact type set again after Create, so fixed-width and
            // wide types stay distinct from plain ftString.
            if (d.DataType() == ftFixedChar || d.DataType() == ftFixedWideChar || d.DataType() == ftString
                || d.DataType() == ftWideString)
                f->SetDataTypeInternal(d.DataType());
            f->m_fieldNo = d.FieldNo();
            f->m_dataSet = this;
            m_fields.Add(f.get());
            // Ownership moves to m_fields, and m_defaultFieldsOwned counts these fields so that
            // DestroyFields knows there are some to delete.
            f.release();   // DestroyFields deletes it
            ++m_defaultFieldsOwned;
        }
    }
    m_hasCalcFields = false;
    for (const auto& f : m_persistentFields) {
        if (f->FieldKind() == fkData) {
            // A persistent data field is tied to its definition by name and takes that
            // definition's column number; a field without a matching definition makes Open fail.
            const TFieldDef* d = m_fieldDefs.Find(f->FieldName());
            if (!d)
                DatabaseErrorFmt(DBText::FieldNotFound, f->FieldName());
            f->m_fieldNo = d->FieldNo();
        } else {
            // Fields that are not data fields have no stored column, so FieldNo 0 marks them as
            // calculated or lookup.
            f->m_fieldNo = 0;
            if (f->Calculated())
                m_hasCalcFields = true;
        }
        m_fields.Add(f.get());
    }
    // The calculated values of a record are made when one of them is first read (m_calcId).
    m_calcValues.clear();
    // Clearing the cache here means values calculated under the old field layout are never read by
    // index under the new one.
    m_calcId = NoRecord;
}

void TDataSet::DestroyFields()
{
    if (m_defaultFieldsOwned != 0) {
        // Only default fields are deleted; persistent fields are owned by m_persistentFields and
        // survive every close.
        for (TField* f : m_fields)
            if (!f->m_persistent)
                delete f;
        m_defaultFieldsOwned = 0;
    }
    // After this the list holds only persistent fields, so FieldByName on a closed dataset finds
    // just those.
    m_fields.Clear();
    for (const auto& f : m_persistentFields)
        m_fields.Add(f.get());
}

TField* TDataSet::FieldByName(const QString& name) const
{
    return m_fields.FieldByName(name);
}

void TDataSet::GetFieldNames(QStringList& list) const
{
    list.clear();
    // While no fields exist, the names come from the field definitions instead, so the call works
    // before the first Open.
    if (m_fields.Count() > 0) {
        for (TField* f : m_fields)
            list << f->FieldName();
    } else {
        list = m_fieldDefs.Names();
    }
}

QStringList TDataSet::FieldNames() const
{
    QStringList l;
    GetFieldNames(l);
    return l;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> r;
    // Parses a semicolon-separated list such as "Code; Name", trimming blanks and skipping empty
    // parts, and returns the fields in the same order.
    for (const QString& n : names.split(u';')) {
        QString t = n.trimmed();
        if (!t.isEmpty())
            r.push_back(FieldByName(t));
    }
    return r;
}

void TDataSet::ClearFields()
{
    // Allowed only in edit or insert; it sets every column of the edit buffer to Null, read-only
    // columns included, and marks the record modified.
    if (!InEditModes(m_state))
        DatabaseError(QString::fromUtf8(DBText::NotEditing));
    for (Variant& v : m_editValues)
        v = Variant::Null();
    m_modified = true;
    m_calcId = NoRecord;
    NotifyLinks(deRecordChange, 0);
}

// ---------------------------------------------------------------- field values

TRecordId TDataSet::BufferRecord(int index) const
{
    // Maps a window row to a record id. Example: with m_firstPos 10 and m_insertRow 2, rows 0, 1,
    // 2 and 3 give the records at view positions 10, 11, none and 12.
    if (index < 0 || index >= m_recordCount)
        return NoRecord;
    int pos;
    if (m_insertRow >= 0) {
        // The insert row has no stored record yet, and rows below it move up by one to skip it.
        if (index == m_insertRow)
            return NoRecord;
        pos = m_firstPos + (index > m_insertRow ? index - 1 : index);
    } else {
        pos = m_firstPos + index;
    }
    return pos >= 0 && pos < ViewCount() ? ViewRecord(pos) : NoRecord;
}

TRecordId TDataSet::CurrentRecordId() const
{
    // The record of the active window row; a data link painting another row moves it.
    return m_state == dsInactive ? NoRecord : BufferRecord(m_activeRecord);
}

bool TDataSet::IsEditRow() const
{
    // Reads use the edit buffer only when the active row is the row being edited, so a link
    // painting another row while editing sees stored values.
    return InEditModes(m_state) && m_activeRecord == m_editRow;
}

Variant TDataSet::ReadField(const TField* field, TRecordId id, const std::vector<Variant>* values)
{
    if (field->FieldKind() == fkData) {
        // FieldNo counts from 1, so column n is element n-1 of the value vector.
        if (values)
            return (*values)[size_t(field->FieldNo() - 1)];
        return id == NoRecord ? Variant::Null() : StoredValue(id, field->FieldNo());
    }
    if (field->FieldKind() == fkLookup) {
        if (!field->LookupDataSet || !field->LookupDataSet->Active())
            return Variant::Null();
        // A lookup field takes its key values from this dataset's fields; if any key is empty or
        // null the result is Null, and the other dataset is not searched.
        std::vector<TField*> keys = GetFieldList(field->KeyFields);
        std::vector<Variant> kv;
        for (TField* k : keys) {
            Variant v = ReadField(k, id, values);
            if (v.IsEmptyOrNull())
                return Variant::Null();
            kv.push_back(v);
        }
        return field->LookupDataSet->Lookup(field->LookupKeyFields, kv, field->LookupResultField);
    }
    return CalcFieldValue(field, id, values);
}

Variant TDataSet::CalcFieldValue(const TField* field, TRecordId id, const std::vector<Variant>* values)
{
    size_t idx = size_t(field->Index());
    if (m_state == dsCalcFields)
        return idx < m_calcValues.size() ? m_calcValues[idx] : Variant::Null();
    // The edit buffer gets its own cache key, so calculated values of an unsaved edit never mix
    // with those of the stored record.
    TRecordId key = values == &m_editValues ? EditCalcId : id;
    if (key == NoRecord)
        return Variant::Null();
    // Calculated values are made once per record and kept until m_calcId changes; the edit methods
    // reset it to NoRecord whenever a value changes.
    if (m_calcId != key) {
        std::vector<Variant> calc(size_t(m_fields.Count()), Variant::Null());
        {
            // While OnCalcFields runs, the dataset is in dsCalcFields on the target record, so the
            // handler reads that record and writes calculated fields into m_calcValues.
            TempRecord t(m_state, m_tempId, m_tempValues, dsCalcFields, id, values);
            // The handler fills a fresh vector of nulls. On failure the old cache is swapped back,
            // and on success the new values are installed only after TempRecord has restored the
            // state.
            m_calcValues.swap(calc);
            try {
                Fire(OnCalcFields, this);
            } catch (...) {
                m_calcValues.swap(calc);
                throw;
            }
            m_calcValues.swap(calc);
        }
        // This swap, which leaves the new values in m_calcValues and the old ones in the local
        // vector, is the one that installs the results.
        m_calcValues.swap(calc);
        m_calcId = key;
    }
    return idx < m_calcValues.size() ? m_calcValues[idx] : Variant::Null();
}

void TDataSet::BeginViewRead(int pos)
{
    // Starts reading the record at a view position through the normal field accessors; calls may
    // nest, and each must be matched by EndViewRead.
    CheckActive();
    if (pos < 0 || pos >= ViewCount())
        DatabaseError(QString::fromUtf8(DBText::RecordNotFound));
    // The previous temporary read is pushed on a stack, so nested reads are undone in reverse
    // order.
    m_viewReads.push_back({m_state, m_tempId, m_tempValues});
    m_state = dsFilter;
    m_tempId = ViewRecord(pos);
    m_tempValues = nullptr;
}

void TDataSet::EndViewRead()
{
    // Extra calls with nothing pushed do nothing.
    if (m_viewReads.empty())
        return;
    const SavedRead r = m_viewReads.back();
    m_viewReads.pop_back();
    m_state = r.state;
    m_tempId = r.id;
    m_tempValues = r.values;
}

Variant TDataSet::GetFieldValue(const TField* field) const
{
    CheckActive();
    auto* self = const_cast<TDataSet*>(this);
    // Order matters: a temporary record from filtering, searching or calculation comes first, then
    // the edit buffer, then the stored record of the active row.
    if (m_state == dsFilter || m_state == dsCalcFields)
        return self->ReadField(field, m_tempId, m_tempValues);
    if (IsEditRow())
        return self->ReadField(field, m_editId, &m_editValues);
    return self->ReadField(field, BufferRecord(m_activeRecord), nullptr);
}

void TDataSet::SetFieldValueFrom(TField* field, const Variant& converted)
{
    CheckActive();
    // Inside OnCalcFields only calculated fields may be written, and the value goes straight into
    // the cache being filled.
    if (m_state == dsCalcFields) {
        if (!field->Calculated())
            DatabaseErrorFmt(DBText::FieldReadOnly, field->DisplayName());
        size_t idx = size_t(field->Index());
        if (idx < m_calcValues.size())
            m_calcValues[idx] = converted;
        return;
    }
    if (!InEditModes(m_state))
        DatabaseError(QString::fromUtf8(DBText::NotEditing));
    if (field->ReadOnly() || field->FieldKind() != fkData)
        DatabaseErrorFmt(DBText::FieldReadOnly, field->DisplayName());
    int saveActive = m_activeRecord;
    // The edit row is made active during validation, so OnValidate reads the new value through
    // IsEditRow even if a link has moved the active row.
    m_activeRecord = m_editRow;
    Variant& slot = m_editValues[size_t(field->FieldNo() - 1)];
    Variant old = slot;
    slot = converted;
    // The cache is reset before validation so calculated fields read during OnValidate use the new
    // value.
    m_calcId = NoRecord;
    if (field->OnValidate) {
        try {
            field->OnValidate(field);
        } catch (...) {
            // If the validator throws, the old value is put back and the record's modified flag is
            // left as it was.
            slot = old;
            m_activeRecord = saveActive;
            throw;
        }
    }
    m_modified = true;
    m_activeRecord = saveActive;
    if (field->OnChange)
        field->OnChange(field);
    // Links receive the field pointer as the event's info value.
    NotifyLinks(deFieldChange, reinterpret_cast<qintptr>(field));
}

Variant TDataSet::GetOldFieldValue(const TField* field) const
{
    CheckActive();
    if (field->FieldKind() != fkData)
        return GetFieldValue(field);
    // A record being inserted has no original values, so every data field reads Null.
    if (m_state == dsInsert)
        return Variant::Null();
    TRecordId id = IsEditRow() ? m_editId : BufferRecord(m_activeRecord);
    if (m_state == dsFilter || m_state == dsCalcFields)
        id = m_tempId;
    // OriginalValue returns the value as it was before any unsaved change, even in dsFilter and
    // dsCalcFields, where the temporary record is used.
    return id == NoRecord ? Variant::Null() : OriginalValue(id, field->FieldNo());
}

Variant TDataSet::GetNewFieldValue(const TField* field) const
{
    CheckActive();
    // In every other case the new value is simply the current one; only a browsed stored record
    // asks the stored changes through DeltaNewValue.
    if (field->FieldKind() != fkData || IsEditRow() || m_state == dsFilter || m_state == dsCalcFields)
        return GetFieldValue(field);
    TRecordId id = BufferRecord(m_activeRecord);
    // Without a record, the result is a default-constructed Variant instead of Null.
    return id == NoRecord ? Variant() : DeltaNewValue(id, field->FieldNo());
}

// ---------------------------------------------------------------- window

int TDataSet::ClampFirst(int first) const
{
    // Keeps the window inside the view. Example: 12 records and 5 buffer rows give a first
    // position from 0 to 7.
    int maxFirst = std::max(0, ViewCount() - m_bufferCount);
    return std::clamp(first, 0, maxFirst);
}

void TDataSet::FillWindow(int firstPos)
{
    m_firstPos = firstPos;
    // The window holds the records from firstPos on, at most m_bufferCount of them; with 3 records
    // left and 5 rows it holds 3.
    m_recordCount = std::clamp(ViewCount() - firstPos, 0, m_bufferCount);
    if (m_activeRecord >= m_recordCount)
        m_activeRecord = std::max(0, m_recordCount - 1);
}

void TDataSet::JumpTo(int pos, int mode)
{
    // Mode 1 puts pos on the top row, mode 2 on the bottom row, and any other mode in the middle.
    // Example: pos 20, 5 rows, mode 0 gives first 18 and row 2.
    int first = mode == 1 ? pos : mode == 2 ? pos - m_bufferCount + 1 : pos - (m_bufferCount - 1) / 2;
    first = ClampFirst(first);
    m_activeRecord = pos - first;
    FillWindow(first);
    // Clamping again covers the case where ClampFirst moved the window near either end of the
    // view.
    m_activeRecord = std::clamp(pos - first, 0, std::max(0, m_recordCount - 1));
}

void TDataSet::Resync(TRecordId keep, bool center)
{
    // Calculated values are reset because the active record may now be a different one.
    m_calcId = NoRecord;
    int n = ViewCount();
    if (n == 0) {
        m_firstPos = 0;
        m_recordCount = 0;
        m_activeRecord = 0;
        m_bof = m_eof = true;
        NotifyLinks(deDataSetChange, 0);
        return;
    }
    // The record to keep is found again by id; if it has left the view, the old absolute position
    // is used, clamped to the new end of the view.
    int pos = keep != NoRecord ? ViewPos(keep) : -1;
    if (pos < 0)
        pos = std::clamp(m_firstPos + m_activeRecord, 0, n - 1);
    // The kept record stays on the same screen row when possible. Example: row 3, record now at
    // position 40, 5 rows gives first 37.
    int row = std::clamp(m_activeRecord, 0, m_bufferCount - 1);
    int first = ClampFirst(center ? pos - (m_bufferCount - 1) / 2 : pos - row);
    FillWindow(first);
    m_activeRecord = pos - first;
    m_bof = m_eof = false;
    NotifyLinks(deDataSetChange, 0);
}

void TDataSet::UpdateBufferCount()
{
    // The window is as tall as the largest buffer any attached data source asks for, and never
    // less than one row.
    int b = 1;
    for (TDataSource* ds : m_dataSources)
        b = std::max(b, ds->MaxBufferCount());
    if (b == m_bufferCount)
        return;
    m_bufferCount = b;
    if (m_state == dsInactive)
        return;
    // During an insert the window holds the insert row as well, so it is one longer than the
    // stored rows shown.
    if (m_state == dsInsert) {
        m_recordCount = std::min(m_bufferCount, ViewCount() - m_firstPos + 1);
        if (m_insertRow >= m_recordCount) {
            // If the smaller window would cut off the insert row, the window slides down until
            // that row is the last one. Example: insert row 6 with 4 rows gives shift 3, so the
            // insert row becomes row 3.
            int shift = m_insertRow - (m_recordCount - 1);
            m_firstPos += shift;
            m_insertRow -= shift;
            m_activeRecord = m_editRow = m_insertRow;
            m_recordCount = std::min(m_bufferCount, ViewCount() - m_firstPos + 1);
        }
        NotifyLinks(deDataSetChange, 0);
        return;
    }
    int pos = m_firstPos + m_activeRecord;
    int first = m_firstPos;
    // The active record stays visible; if it falls below the new window, the window moves down to
    // put it on the last row.
    if (pos >= first + m_bufferCount)
        first = pos - m_bufferCount + 1;
    first = ClampFirst(first);
    FillWindow(first);
    m_activeRecord = std::max(0, pos - first);
    // An edit keeps the edited row in step with the active row after the move.
    if (m_state == dsEdit)
        m_editRow = m_activeRecord;
    NotifyLinks(deDataSetChange, 0);
}

// ---------------------------------------------------------------- navigation

bool TDataSet::IsEmpty() const
{
    if (m_state == dsInactive)
        return true;
    // A dataset with no records but an insert in progress counts as having one record.
    return ViewCount() == 0 && m_state != dsInsert;
}

int TDataSet::RecordCount() const
{
    CheckActive();
    return ViewCount();
}

int TDataSet::RecNo() const
{
    CheckActive();
    // RecNo counts from 1 in view order; it is -1 during an insert and when the window is empty.
    if (m_state == dsInsert || m_recordCount == 0)
        return -1;
    return m_firstPos + m_activeRecord + 1;
}

void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    int n = ViewCount();
    if (n == 0)
        return;
    // Out-of-range numbers are clamped: with 40 records, 0 goes to record 1 and 100 to record 40.
    int pos = std::clamp(recNo, 1, n) - 1;
    // When the record is already current, no scroll events fire.
    if (pos == m_firstPos + m_activeRecord)
        return;
    Fire(BeforeScroll, this);
    JumpTo(pos, 0);
    m_bof = m_eof = false;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterScroll, this);
}

void TDataSet::First()
{
    CheckBrowseMode();
    Fire(BeforeScroll, this);
    JumpTo(0, 1);
    // BOF is set by moving to the first record, and EOF is also set when the view is empty.
    m_bof = true;
    m_eof = ViewCount() == 0;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterScroll, this);
}

void TDataSet::Last()
{
    CheckBrowseMode();
    Fire(BeforeScroll, this);
    int n = ViewCount();
    // The last record goes on the bottom row, so the window shows the records before it.
    JumpTo(std::max(0, n - 1), 2);
    m_eof = true;
    m_bof = n == 0;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterScroll, this);
}

int TDataSet::MoveBy(int distance)
{
    // Any pending edit is posted or cancelled before moving; a distance of 0 does nothing and
    // fires no events.
    CheckBrowseMode();
    if (distance == 0)
        return 0;
    Fire(BeforeScroll, this);
    int n = ViewCount();
    int moved = 0;
    if (n == 0) {
        m_bof = m_eof = true;
    } else {
        int cur = m_firstPos + m_activeRecord;
        // The target is clamped to the view, and BOF or EOF is set when the full distance could
        // not be moved. Example: at 5 of 8 records, MoveBy(10) moves 2 and sets EOF.
        int target = std::clamp(cur + distance, 0, n - 1);
        moved = target - cur;
        if (distance > 0) {
            m_eof = moved < distance;
            m_bof = false;
        } else {
            m_bof = moved > distance;
            m_eof = false;
        }
        if (moved != 0) {
            int first = m_firstPos;
            // The window moves only when the target leaves it, and only as far as needed, so
            // nearby moves usually keep it still.
            if (target >= first + m_recordCount)
                first = target - m_bufferCount + 1;
            else if (target < first)
                first = target;
            first = ClampFirst(first);
            int shift = first - m_firstPos;
            FillWindow(first);
            m_activeRecord = target - first;
            // The scroll event carries how many rows the window moved, so a grid can shift its
            // rows instead of repainting them.
            NotifyLinks(deDataSetScroll, shift);
        }
    }
    Fire(AfterScroll, this);
    return moved;
}

// ---------------------------------------------------------------- editing

void TDataSet::Edit()
{
    CheckActive();
    // Calling Edit again while editing or inserting does nothing.
    if (InEditModes(m_state))
        return;
    if (ViewCount() == 0) {
        // Editing an empty dataset starts an append instead.
        Append();
        return;
    }
    CheckCanModify();
    Fire(BeforeEdit, this);
    m_editId = BufferRecord(m_activeRecord);
    m_editRow = m_activeRecord;
    int cols = m_fieldDefs.Count();
    // The edit buffer is a copy of every defined column of the active record; unassigned stored
    // values become Null so later checks see one empty marker.
    m_editValues.resize(size_t(cols));
    for (int c = 0; c < cols; ++c) {
        Variant v = StoredValue(m_editId, c + 1);
        m_editValues[size_t(c)] = v.IsUnassigned() ? Variant::Null() : v;
    }
    m_calcId = NoRecord;
    SetState(dsEdit);
    NotifyLinks(deRecordChange, 0);
    Fire(AfterEdit, this);
}

void TDataSet::Insert()
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert, this);
    Fire(BeforeScroll, this);
    int n = ViewCount();
    // With an empty view or window the insert row becomes the only row of the window; otherwise it
    // goes in above the active record, which moves down one row.
    if (n == 0 || m_recordCount == 0) {
        m_firstPos = std::min(m_firstPos, n);
        m_insertBefore = NoRecord;
        m_insertRow = 0;
        m_recordCount = 1;
    } else {
        m_insertBefore = BufferRecord(m_activeRecord);
        m_insertRow = m_activeRecord;
        // The window grows by one row for the insert row, up to m_bufferCount rows.
        m_recordCount = std::min(m_bufferCount, n - m_firstPos + 1);
    }
    m_activeRecord = m_editRow = m_insertRow;
    m_bof = m_eof = false;
    // Clears any earlier edit buffer and the calculated-value cache before the new blank record is
    // built.
    EndEdit();  // resets the edit buffer
    m_editValues.assign(size_t(m_fieldDefs.Count()), Variant::Null());
    SetState(dsInsert);
    if (OnNewRecord) {
        try {
            OnNewRecord(this);
        } catch (...) {
            // If OnNewRecord throws, the insert is undone before the error is passed on.
            Cancel();
            throw;
        }
    }
    // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels the new record
    // unless something else writes to it.
    m_modified = false;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterInsert, this);
    Fire(AfterScroll, this);
}

void TDataSet::Append()
{
    CheckBrowseMode();
    CheckCanModify();
    Fire(BeforeInsert, this);
    Fire(BeforeScroll, this);
    int n = ViewCount();
    // The window shows the last m_bufferCount-1 records with the new row below them. Example: 20
    // records and 5 rows give first 16 and insert row 4; with 2 records, first 0 and insert row 2.
    int first = std::max(0, n - (m_bufferCount - 1));
    m_firstPos = first;
    m_insertRow = n - first;
    m_recordCount = m_insertRow + 1;
    m_insertBefore = NoRecord;
    m_activeRecord = m_editRow = m_insertRow;
    m_bof = false;
    m_eof = true;
    EndEdit();
    m_editValues.assign(size_t(m_fieldDefs.Count()), Variant::Null());
    SetState(dsInsert);
    if (OnNewRecord) {
        try {
            OnNewRecord(this);
        } catch (...) {
            Cancel();
            throw;
        }
    }
    m_modified = false;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterInsert, this);
    Fire(AfterScroll, this);
}

void TDataSet::EndEdit()
{
    m_editValues.clear();
    m_editId = NoRecord;
    m_calcId = NoRecord;
}

void TDataSet::UpdateRecord()
{
    // Raises NotEditing outside edit and insert; otherwise deUpdateRecord asks every link to store
    // edits its controls still hold.
    if (!InEditModes(m_state))
        DatabaseError(QString::fromUtf8(DBText::NotEditing));
    NotifyLinks(deUpdateRecord, 0);
}

void TDataSet::Post()
{
    CheckActive();
    // Control edits are stored before anything is checked, so a value still in a control is not
    // lost.
    UpdateRecord();
    NotifyLinks(deCheckBrowseMode, 0);
    Fire(BeforePost, this);
    // A handler reacting to the events above may already have ended the edit, so the state is
    // checked again and nothing more is done if the edit is over.
    if (!InEditModes(m_state))
        return;
    for (TField* f : m_fields) {
        // Required fields are checked only for writable data fields; the first empty one gets
        // focus and the post fails with FieldRequired.
        if (f->FieldKind() == fkData && f->Required() && !f->ReadOnly()
            && m_editValues[size_t(f->FieldNo() - 1)].IsEmptyOrNull()) {
            f->FocusControl();
            DatabaseErrorFmt(DBText::FieldRequired, f->DisplayName());
        }
    }
    bool inserting = m_state == dsInsert;
    std::vector<Variant> values = std::move(m_editValues);
    TRecordId id;
    try {
        // StoreRecord receives the values, whether this is an insert, and the record to insert
        // before; it returns the id the record now has.
        id = StoreRecord(m_editId, std::move(values), inserting, m_insertBefore);
    } catch (...) {
        if (m_editValues.empty())
            m_editValues = std::vector<Variant>(size_t(m_fieldDefs.Count()), Variant::Null());
        throw;
    }
    EndEdit();
    m_insertRow = -1;
    m_editRow = -1;
    m_insertBefore = NoRecord;
    SetState(dsBrowse);
    // The window is rebuilt around the saved record, which keeps its screen row when possible.
    Resync(id);
    Fire(AfterPost, this);
}

void TDataSet::Cancel()
{
    CheckActive();
    if (!InEditModes(m_state))
        return;
    NotifyLinks(deCheckBrowseMode, 0);
    Fire(BeforeCancel, this);
    bool wasInsert = m_state == dsInsert;
    // After a cancelled insert the record it was placed before becomes current again; for an
    // append that is the last record of the view.
    TRecordId keep = wasInsert ? m_insertBefore : m_editId;
    int n = ViewCount();
    if (wasInsert && keep == NoRecord && n > 0)
        keep = ViewRecord(n - 1);
    EndEdit();
    if (wasInsert) {
        // When the insert row lay above the active row, that row moves up one to account for the
        // row being removed.
        if (m_insertRow >= 0 && m_activeRecord > m_insertRow && m_activeRecord > 0)
            --m_activeRecord;
        m_insertRow = -1;
    }
    m_editRow = -1;
    m_insertBefore = NoRecord;
    SetState(dsBrowse);
    Resync(keep);
    Fire(AfterCancel, this);
    if (wasInsert)
        Fire(AfterScroll, this);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting the record being inserted only cancels the insert.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (ViewCount() == 0)
        DatabaseError(QString::fromUtf8(DBText::DataSetEmpty));
    CheckCanModify();
    NotifyLinks(deCheckBrowseMode, 0);
    Fire(BeforeDelete, this);
    Fire(BeforeScroll, this);
    // In edit mode the edited record is removed even if a link moved the active row, and the edit
    // row is made active again first.
    TRecordId id = m_state == dsEdit ? m_editId : BufferRecord(m_activeRecord);
    if (m_state == dsEdit)
        m_activeRecord = m_editRow;
    RemoveRecord(id);
    EndEdit();
    m_editRow = -1;
    m_calcId = NoRecord;
    SetState(dsBrowse);
    // With no record to keep, the window stays at the same position, so the record after the
    // deleted one becomes current, or the new last record.
    Resync(NoRecord);
    // Landing on the last record after a delete does not count as having moved past the end.
    if (ViewCount() > 0 && m_firstPos + m_activeRecord == ViewCount() - 1)
        m_eof = false;
    Fire(AfterDelete, this);
    Fire(AfterScroll, this);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    NotifyLinks(deCheckBrowseMode, 0);
    // Leaving edit mode posts the record if any field was written and cancels it otherwise.
    if (InEditModes(m_state)) {
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::InsertRecord(const std::vector<Variant>& values)
{
    Insert();
    // Values are written in field order by index; unassigned values leave the field as it is, and
    // values past the last field are ignored.
    for (size_t i = 0; i < values.size() && int(i) < m_fields.Count(); ++i)
        if (!values[i].IsUnassigned())
            m_fields.Fields(int(i))->SetValue(values[i]);
    Post();
}

void TDataSet::AppendRecord(const std::vector<Variant>& values)
{
    Append();
    for (size_t i = 0; i < values.size() && int(i) < m_fields.Count(); ++i)
        if (!values[i].IsUnassigned())
            m_fields.Fields(int(i))->SetValue(values[i]);
    Post();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Fire(BeforeRefresh, this);
    // The current record is kept by id, so after a refresh the same record is current again if it
    // still exists and is in the view.
    TRecordId keep = CurrentRecordId();
    DoRefresh();
    m_calcId = NoRecord;
    RebuildView();
    Resync(keep);
    Fire(AfterRefresh, this);
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    // The insert row has no stored record, so the bookmark taken on it is empty, as on a closed
    // dataset.
    if (m_state == dsInactive)
        return {};
    TRecordId id = CurrentRecordId();
    return id == NoRecord ? TBookmark() : TBookmark(id);
}

bool TDataSet::BookmarkValid(const TBookmark& bm) const
{
    // A bookmark is valid only while its record exists and is in the current view, so a record
    // hidden by a filter fails the test.
    return m_state != dsInactive && !bm.IsEmpty() && RecordExists(bm.Id()) && ViewPos(bm.Id()) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
    if (a == b)
        return 0;
    int pa = ViewPos(a.Id()), pb = ViewPos(b.Id());
    if (pa != pb)
        return pa < pb ? -1 : 1;
    return a.Id() < b.Id() ? -1 : 1;
}

void TDataSet::GotoBookmark(const TBookmark& bm)
{
    CheckBrowseMode();
    // An empty bookmark, or one whose record is not in the view, raises RecordNotFound.
    int pos = bm.IsEmpty() ? -1 : ViewPos(bm.Id());
    if (pos < 0)
        DatabaseError(QString::fromUtf8(DBText::RecordNotFound));
    Fire(BeforeScroll, this);
    JumpTo(pos, 0);
    m_bof = m_eof = false;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterScroll, this);
}

// ---------------------------------------------------------------- searching

bool TDataSet::FindRecord(const std::vector<TField*>& fields, const std::vector<Variant>& keys,
                          TLocateOptions options, TRecordId& found)
{
    // Keys are prepared once before the scan: null keys stay null, keys for text fields become
    // strings, and other keys are converted by their field.
    if (fields.size() != keys.size())
        DatabaseError(QStringLiteral("字段个数与键值个数不一致"));
    std::vector<Variant> conv(keys.size());
    std::vector<bool> asText(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        asText[i] = IsTextField(fields[i]);
        if (keys[i].IsEmptyOrNull()) {
            conv[i] = Variant::Null();
        } else if (asText[i]) {
            conv[i] = Variant(keys[i].ToString());
        } else {
            try {
                conv[i] = fields[i]->ConvertValue(keys[i]);
            } catch (const Exception&) {
                return false;   // a key that the field cannot hold matches nothing
            }
        }
    }
    // The case and partial options apply only to text fields; other fields must compare equal as
    // values.
    Qt::CaseSensitivity cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int n = ViewCount();
    // Records are scanned in view order, and the first that matches every key is returned, so
    // filtered-out records are never found.
    for (int pos = 0; pos < n; ++pos) {
        TRecordId id = ViewRecord(pos);
        bool match = true;
        // Each record is read as a temporary record, so the fields' normal Value() accessor reads
        // it and the active row does not move.
        TempRecord t(m_state, m_tempId, m_tempValues, dsFilter, id, nullptr);
        for (size_t i = 0; i < fields.size() && match; ++i) {
            Variant v = fields[i]->Value();
            // A null key matches only a null value, and a null value matches no key that is not
            // null.
            if (conv[i].IsNull()) {
                match = v.IsNull();
            } else if (v.IsNull()) {
                match = false;
            } else if (asText[i]) {
                // A text is compared where it is, any other value as its text.
                const bool isText = v.Type() == VarType::String;
                const QString written = isText ? QString() : v.ToString();
                const QStringView s = isText ? v.AsStringView() : QStringView(written);
                const QStringView k = conv[i].AsStringView();
                // With loPartialKey the key is matched as a prefix, so "ab" matches "abc"; without
                // it the whole text must be equal.
                match = (options & loPartialKey) ? s.startsWith(k, cs) : s.compare(k, cs) == 0;
            } else {
                match = Variant::Compare(v, conv[i]) == 0;
            }
        }
        if (match) {
            found = id;
            return true;
        }
    }
    return false;
}

bool TDataSet::Locate(const QString& keyFields, const Variant& keyValue, TLocateOptions options)
{
    return Locate(keyFields, std::vector<Variant>{keyValue}, options);
}

bool TDataSet::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    TRecordId id = NoRecord;
    if (!FindRecord(GetFieldList(keyFields), keyValues, options, id))
        return false;
    Fire(BeforeScroll, this);
    // A found record is shown in the middle of the window.
    JumpTo(ViewPos(id), 0);
    m_bof = m_eof = false;
    NotifyLinks(deDataSetChange, 0);
    Fire(AfterScroll, this);
    return true;
}

Variant TDataSet::Lookup(const QString& keyFields, const Variant& keyValue, const QString& resultField)
{
    return Lookup(keyFields, std::vector<Variant>{keyValue}, resultField);
}

Variant TDataSet::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField)
{
    std::vector<Variant> r = LookupValues(keyFields, keyValues, resultField);
    return r.empty() ? Variant::Null() : r.front();
}

std::vector<Variant> TDataSet::LookupValues(const QString& keyFields, const std::vector<Variant>& keyValues,
                                            const QString& resultFields)
{
    CheckActive();
    std::vector<TField*> results = GetFieldList(resultFields);
    TRecordId id = NoRecord;
    // Lookups always match exactly and with case; when nothing is found, each result field gives
    // Null, and the active record does not move.
    if (!FindRecord(GetFieldList(keyFields), keyValues, 0, id))
        return std::vector<Variant>(results.size(), Variant::Null());
    TempRecord t(m_state, m_tempId, m_tempValues, dsFilter, id, nullptr);
    std::vector<Variant> r;
    // The result fields are read from the found record while it is the temporary record.
    for (TField* f : results)
        r.push_back(f->Value());
    return r;
}

// ---------------------------------------------------------------- filtering

bool TDataSet::RecordPassesFilter(TRecordId id)
{
    // With no filter active every record passes.
    if (!FilterActive())
        return true;
    TempRecord t(m_state, m_tempId, m_tempValues, dsFilter, id, nullptr);
    // The parsed expression is checked first; a record it rejects never reaches OnFilterRecord.
    if (m_filterExpr && !m_filterExpr->Matches(this, m_filterOptions))
        return false;
    if (OnFilterRecord) {
        // A handler that does not change accept lets the record pass.
        bool accept = true;
        OnFilterRecord(this, accept);
        return accept;
    }
    return true;
}

void TDataSet::SetFilter(const QString& text)
{
    if (text == m_filterText)
        return;
    std::shared_ptr<TFilterExpr> expr;
    // The text is parsed before anything changes, so a syntax error leaves the old filter in
    // force.
    if (!text.trimmed().isEmpty())
        expr = TFilterExpr::Parse(text);
    if (Active() && m_filtered)
        CheckBrowseMode();
    m_filterText = text;
    m_filterExpr = expr;
    // The view is rebuilt only while filtering is on, and the dataset then moves to its first
    // record.
    if (Active() && m_filtered) {
        RebuildView();
        First();
    }
}

void TDataSet::SetFiltered(bool v)
{
    // Turning filtering on again is not skipped while OnFilterRecord is set, so the view is built
    // again from the handler's current logic.
    if (v == m_filtered && !(v && OnFilterRecord))
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = v;
    if (Active()) {
        RebuildView();
        First();
    }
}

void TDataSet::SetFilterOptions(TFilterOptions v)
{
    if (v == m_filterOptions)
        return;
    if (Active() && m_filtered)
        CheckBrowseMode();
    m_filterOptions = v;
    if (Active() && m_filtered) {
        RebuildView();
        First();
    }
}

// ---------------------------------------------------------------- controls and links

void TDataSet::DisableControls()
{
    // Calls nest; the state at the first disable is saved so EnableControls can tell whether it
    // changed in between.
    if (m_disableCount == 0) {
        m_disableState = m_state;
        m_enableEvent = deDataSetChange;
    }
    ++m_disableCount;
    // Links are told only on the first of the nested calls.
    if (m_disableCount == 1)
        NotifyLinks(deDisabledStateChange, 0);
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Links hear of the end only when the last nested call is undone; deUpdateState follows if the
    // state changed, then one deDataSetChange or deLayoutChange as held while disabled.
    NotifyLinks(deDisabledStateChange, 1);
    if (m_disableState != m_state)
        NotifyLinks(deUpdateState, 0);
    if (m_disableState != dsInactive && m_state != dsInactive)
        NotifyLinks(m_enableEvent, 0);
}

void TDataSet::DataEvent(TDataEvent event, qintptr info)
{
    if (event == deLayoutChange)
        m_calcId = NoRecord;   // calculated values are kept by field position
    NotifyLinks(event, info);
}

void TDataSet::NotifyLinks(TDataEvent event, qintptr info)
{
    if (m_dataSources.empty())
        return;
    if (m_disableCount > 0) {
        // While controls are disabled, only events that ask controls for their data or focus pass;
        // a layout change is remembered for EnableControls, and every other event is dropped.
        switch (event) {
        case deUpdateRecord:
        case deCheckBrowseMode:
        case deFocusControl:
        case deDisabledStateChange:
            break;
        case deLayoutChange:
            m_enableEvent = deLayoutChange;
            return;
        default:
            return;
        }
    }
    // Events go to a copy of the list, so a data source may detach while it handles an event.
    for (TDataSource* ds : std::vector<TDataSource*>(m_dataSources))
        ds->DataEvent(event, info);
}

void TDataSet::AttachDataSource(TDataSource* ds)
{
    // Each data source is listed once, and the window height is worked out again from all of them.
    if (std::find(m_dataSources.begin(), m_dataSources.end(), ds) == m_dataSources.end())
        m_dataSources.push_back(ds);
    UpdateBufferCount();
}

void TDataSet::DetachDataSource(TDataSource* ds)
{
    m_dataSources.erase(std::remove(m_dataSources.begin(), m_dataSources.end(), ds), m_dataSources.end());
    UpdateBufferCount();
}
