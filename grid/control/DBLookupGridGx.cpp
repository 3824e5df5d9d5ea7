// The lookup grid: binding of its data field and its list, the key value with
// the special row, keys, incremental search, the mouse, the scroll bar and its
// height in whole rows.
#include "DBLookupGridGx.h"

#include "DBGridGxDataLink.h"
#include "DBGridGxRoutines.h"
#include "GridsGx.h"
#include "grid/support/ToolCtrlsGx.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/Canvas.h"
#include "platform/db/DBTypes.h"
#include "platform/gui/DrawUtils.h"
#include "platform/rtl/Replaceable.h"

#include <QDateTime>
#include <QResizeEvent>
#include <algorithm>

// Returns wall-clock milliseconds from Qt; ProcessSearchKey only uses differences between two
// readings, compared against SearchTimeWindowMs.
DPX_REPLACEABLE qint64 TDBLookupGridGx::TickCount() { return QDateTime::currentMSecsSinceEpoch(); }

namespace {

// The tick of the last printable key of any lookup grid's incremental search.
qint64 LastSearchTick = 0;

// Declared [[noreturn]], so callers rely on it never coming back; in ResolveFields the push_back
// after it runs only for a field that was found.
[[noreturn]] void RaiseDatabaseError(const QString& message)
{
    DatabaseError(message);
}

// Splits a ';' list, trims each piece, skips empty pieces and resolves each name in order. For
// example "Code; Name ;" gives the fields Code and Name. A null dataset or empty names gives an
// empty vector. A name not found raises an error, prefixed with gridName when one is given.
std::vector<TField*> ResolveFields(TDataSet* ds, const QString& names, const QString& gridName)
{
    std::vector<TField*> out;
    if (!ds || names.isEmpty())
        return out;
    for (const QString& part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TField* f = ds->FindField(part.trimmed());
        if (!f)
            RaiseDatabaseError(gridName.isEmpty() ? QStringLiteral("Field '%1' not found").arg(part.trimmed())
                                                  : QStringLiteral("%1: Field '%2' not found").arg(gridName, part.trimmed()));
        out.push_back(f);
    }
    return out;
}

// Builds a ';' list in field order, the reverse of ResolveFields; used for FMasterFieldNames and
// to rewrite FListFieldName after a column move.
QString JoinFieldNames(const std::vector<TField*>& fields)
{
    QStringList names;
    for (TField* f : fields)
        names << f->FieldName();
    return names.join(QLatin1Char(';'));
}

// Key shape used everywhere in the grid: no fields gives Null, one field gives its plain value,
// and several fields give an array in field order. A single-field key therefore compares as a
// scalar, and a two-field key such as (5, "A") compares as a two-item array.
Variant FieldsValue(const std::vector<TField*>& fields)
{
    if (fields.empty())
        return Variant::Null();
    if (fields.size() == 1)
        return fields.front()->Value();
    std::vector<Variant> values;
    for (TField* f : fields)
        values.push_back(f->Value());
    return Variant::Array(values);
}

} // namespace

// ---------------------------------------------------------------- data link

void TLookupGridDataLinkGx::ActiveChanged()
{
    // Activation and layout changes can bind the data field names to different field objects, so
    // both handlers re-resolve them. The null check covers a link with no grid attached.
    if (FDBLookupGrid)
        FDBLookupGrid->UpdateDataFields();
}

void TLookupGridDataLinkGx::LayoutChanged()
{
    if (FDBLookupGrid)
        FDBLookupGrid->UpdateDataFields();
}

// Every record change is forwarded; DataFieldRecordChanged itself ignores fields that are not
// master fields.
void TLookupGridDataLinkGx::RecordChanged(TField* field)
{
    if (FDBLookupGrid)
        FDBLookupGrid->DataFieldRecordChanged(field);
}

void TLookupGridDataLinkGx::FocusControl(TField*& field)
{
    // Handles the request only for this grid's own field and only when the grid can take focus.
    // The pointer passed by reference is cleared before focusing, so the caller gets back null
    // once this grid has taken the request.
    if (FDBLookupGrid && field && field == FDBLookupGrid->Field() && FDBLookupGrid->CanFocus()) {
        field = nullptr;
        FDBLookupGrid->setFocus();
    }
}

// ---------------------------------------------------------------- special-row cell of a column

TGridColumnSpecCellGx::TGridColumnSpecCellGx(TColumnGx* owner) : FOwner(owner)
{
    // Only outside changes mark the font as set. Font() raises FReadingFont while it copies the
    // special row's font, so that inherited copy does not pin the font.
    FFont.OnChange = [this] {
        if (!FReadingFont)
            FFontAssigned = true;
    };
}

TDBLookupGridGx* TGridColumnSpecCellGx::LookupGrid() const
{
    // Resolves the grid only through a lookup-grid column. Any other owner yields null, and the
    // cell then falls back to its own stored values.
    auto* column = dynamic_cast<TDBLookupGridColumnGx*>(FOwner);
    return column ? column->LookupGrid() : nullptr;
}

QString TGridColumnSpecCellGx::Text() const
{
    // A text set explicitly wins. Otherwise the text follows the special row's cell at this
    // column's index; for example, column index 2 reads CellTextAt(2).
    if (FTextAssigned)
        return FText;
    TDBLookupGridGx* grid = LookupGrid();
    return grid ? grid->SpecRow()->CellTextAt(FOwner->Index()) : FText;
}

void TGridColumnSpecCellGx::SetText(const QString& value)
{
    if (FTextAssigned && value == FText)
        return;
    if (!FTextAssigned && value == Text())
        return;
    FText = value;
    FTextAssigned = true;
}

TColor TGridColumnSpecCellGx::Color() const
{
    if (FColorAssigned)
        return FColor;
    TDBLookupGridGx* grid = LookupGrid();
    return grid ? grid->SpecRow()->Color() : FColor;
}

void TGridColumnSpecCellGx::SetColor(TColor value)
{
    // Compares against the effective color, so assigning the inherited color leaves the cell
    // unassigned and still following the special row.
    if (value == Color())
        return;
    FColor = value;
    FColorAssigned = true;
}

TFont* TGridColumnSpecCellGx::Font()
{
    // While no font was set explicitly, each call re-copies the special row's font, so the
    // returned font reflects the row's current font.
    if (!FFontAssigned)
        if (TDBLookupGridGx* grid = LookupGrid()) {
            FReadingFont = true;
            FFont.Assign(*grid->SpecRow()->Font());
            FReadingFont = false;
        }
    return &FFont;
}

void TGridColumnSpecCellGx::Assign(const TGridColumnSpecCellGx& source)
{
    // Text and color go through the setters, so a source value equal to this cell's inherited
    // value stays unassigned here. The font is copied only when the source's font was set
    // explicitly.
    SetText(source.Text());
    SetColor(source.Color());
    if (source.FFontAssigned)
        FFont.Assign(source.FFont);
}

// ---------------------------------------------------------------- column

TDBLookupGridColumnGx::TDBLookupGridColumnGx(TDBGridColumnsGx* collection)
    : TColumnGx(collection), FSpecCell(std::make_unique<TGridColumnSpecCellGx>(this))
{
}

TDBLookupGridGx* TDBLookupGridColumnGx::LookupGrid() const
{
    // Null when the owning grid is not a lookup grid.
    return dynamic_cast<TDBLookupGridGx*>(Grid());
}

void TDBLookupGridColumnGx::SetWidth(int value)
{
    // For a column that is default-stored, the stored flag is raised around the base call and
    // cleared afterwards. The width is applied, and the column stays default-stored.
    if (!IsDefaultStored()) {
        TColumnGx::SetWidth(value);
        return;
    }
    SetStored(true);
    TColumnGx::SetWidth(value);
    SetStored(false);
}

void TDBLookupGridColumnGx::Assign(const TColumnGx& source)
{
    // Copies the special-row cell as well, but only when the source is also a lookup-grid column.
    TColumnGx::Assign(source);
    if (auto* other = dynamic_cast<const TDBLookupGridColumnGx*>(&source))
        FSpecCell->Assign(*other->SpecCell());
}

// ---------------------------------------------------------------- the grid

void TCustomDBGridGx::RecreateColumns()
{
    // Column defaults are built before the column collection. Both come from virtual factories, so
    // the dynamic type at the time of the call picks which kind is built.
    FColumnDefValues = CreateColumnDefValues();
    FColumns = CreateColumns();
}

TDBLookupGridGx::TDBLookupGridGx(QWidget* AOwner)
    : TCustomDBGridGx(AOwner)
    , FDataLink(std::make_unique<TLookupGridDataLinkGx>(this))
    , FLookupSource(std::make_unique<TDataSource>())
    , FSpecRow(std::make_unique<TSpecRowGx>(nullptr))
{
    // Called in the lookup grid's constructor body, where the virtual factories resolve to this
    // class and build lookup-grid columns.
    RecreateColumns();
    // Any change to the special row resizes the grid and re-evaluates the selection through
    // SpecRowChanged.
    FSpecRow->OnChanged = [this](TSpecRowGx*) { SpecRowChanged(); };
    // Replaces the whole base option set with column lines and whole-row selection.
    TCustomDBGridGx::SetOptions({dgColLines, dgRowSelect});
    TDBGridGxOptions gx = OptionsGx();
    gx.Include(dghTraceColSizing);
    SetOptionsGx(gx);
    SetScrollBars(TScrollStyle::ssBoth);
    TCustomDBGridGx::SetFlat(true);
    SetDrawMemoText(true);
    SetTabStop(false);
    SetVTitleMargin(5);
}

TDBLookupGridGx::~TDBLookupGridGx()
{
    // The callback is unhooked first, so special-row changes during teardown do not call back into
    // this grid.
    FSpecRow->OnChanged = nullptr;
    FDataLink->Detach();
    FDataLink->SetDataSource(nullptr);
    // The list link lets go of the grid's own source before that goes.
    if (TCustomDBGridGx::DataSource() == FLookupSource.get())
        TCustomDBGridGx::SetDataSource(nullptr);
    // The list link has let go of the owned source above, so clearing its dataset here leaves
    // nothing pointing at it.
    FLookupSource->SetDataSet(nullptr);
}

std::unique_ptr<TColumnDefValuesGx> TDBLookupGridGx::CreateColumnDefValues()
{
    return std::make_unique<TDBLookupGridColumnDefValuesGx>(this);
}

std::unique_ptr<TDBGridColumnsGx> TDBLookupGridGx::CreateColumns()
{
    return std::make_unique<TDBGridColumnsGx>(this, TDBGridColumnsGx::ColumnClass<TDBLookupGridColumnGx>());
}

// ---------------------------------------------------------------- binding

void TDBLookupGridGx::CheckNotCircular()
{
    // Raises only when the data link is active and both the data link and the list use the same
    // dataset.
    if (FDataLink->Active() && ListDataSet() && FDataLink->DataSet() == ListDataSet())
        RaiseDatabaseError(QString::fromUtf8(DBText::CircularDataLink));
}

void TDBLookupGridGx::CheckNotFixed()
{
    // In lookup mode, the list source and key come from the lookup field, so setting them by hand
    // raises an error. A data source fixed by its container raises as well.
    if (FLookupMode)
        RaiseDatabaseError(QStringLiteral("Property already defined by lookup field"));
    if (FDataLink->DataSourceFixed())
        RaiseDatabaseError(QStringLiteral("Operation not allowed in a DBCtrlGrid"));
}

void TDBLookupGridGx::SetDataSource(TDataSource* Value)
{
    // Unlike the list setters, this returns silently when the source is fixed. It then re-resolves
    // the data fields against the new source.
    if (FDataLink->DataSourceFixed())
        return;
    FDataLink->SetDataSource(Value);
    UpdateDataFields();
}

void TDBLookupGridGx::SetDataField(const QString& Value)
{
    // The same name does nothing; a new name re-resolves the data fields and pushes the current
    // record's key.
    if (Value == FDataFieldName)
        return;
    FDataFieldName = Value;
    UpdateDataFields();
}

void TDBLookupGridGx::SetListSource(TDataSource* Value)
{
    // No equality check: every call rebinds the grid's list and re-resolves the list fields.
    CheckNotFixed();
    TCustomDBGridGx::SetDataSource(Value);
    UpdateListFields();
}

void TDBLookupGridGx::SetKeyField(const QString& Value)
{
    CheckNotFixed();
    if (Value == FKeyFieldName)
        return;
    FKeyFieldName = Value;
    // After re-resolving, FixColumnWidths records the current widths as initial widths and
    // reapplies the height.
    UpdateListFields();
    FixColumnWidths();
}

void TDBLookupGridGx::SetListField(const QString& Value)
{
    CheckNotFixed();
    if (Value == FListFieldName)
        return;
    FListFieldName = Value;
    // Same sequence as SetKeyField: re-resolve the list fields, then fix the widths.
    UpdateListFields();
    FixColumnWidths();
}

void TDBLookupGridGx::SetListFieldIndex(int Value)
{
    if (Value == FListFieldIndex)
        return;
    FListFieldIndex = Value;
    // An index outside the list fields is still stored, but FListField keeps its old value.
    // KeyValueChanged then refreshes FSelectedItem, which for the special row also reads by this
    // index.
    if (FListActive && Value >= 0 && Value < int(FListFields.size()))
        FListField = FListFields[size_t(Value)];
    KeyValueChanged();
}

void TDBLookupGridGx::UpdateDataFields()
{
    // Rebuilds the data-side binding from scratch. A single data field that is a lookup field
    // switches to lookup mode, and its KeyFields become the master fields; otherwise the data
    // fields themselves are the masters. For example, DataField "CustId;Region" gives two masters
    // and an array key of two items.
    FMasterFieldNames.clear();
    FDataFields.clear();
    FMasterFields.clear();
    const bool wasLookup = FLookupMode;
    bool lookup = false;
    TField* lookupField = nullptr;
    if (FDataLink->Active() && !FDataFieldName.isEmpty()) {
        CheckNotCircular();
        FDataFields = ResolveFields(FDataLink->DataSet(), FDataFieldName, QString());
        if (FDataFields.size() == 1 && FDataFields.front()->Lookup()) {
            lookup = true;
            lookupField = FDataFields.front();
            FMasterFields = ResolveFields(FDataLink->DataSet(), lookupField->KeyFields, QString());
        } else {
            FMasterFields = FDataFields;
        }
        FMasterFieldNames = JoinFieldNames(FMasterFields);
    }
    FLookupMode = lookup;
    // Entering lookup mode points the list at the owned source, which wraps the lookup field's
    // dataset, and takes the key names from the lookup field. Leaving lookup mode unbinds the list
    // again. When the mode does not change, the list binding is left alone.
    if (lookup) {
        FLookupSource->SetDataSet(lookupField->LookupDataSet);
        FKeyFieldName = lookupField->LookupKeyFields;
        TCustomDBGridGx::SetDataSource(FLookupSource.get());
        UpdateListFields();
    } else if (wasLookup) {
        TCustomDBGridGx::SetDataSource(nullptr);
        FKeyFieldName.clear();
        FLookupSource->SetDataSet(nullptr);
        UpdateListFields();
    }
    // A null field means the whole record, so the key is re-read from the current record.
    DataFieldRecordChanged(nullptr);
}

void TDBLookupGridGx::DataFieldRecordChanged(TField* Field)
{
    // A named field that is not a master field cannot change the key and is ignored.
    if (Field && std::find(FMasterFields.begin(), FMasterFields.end(), Field) == FMasterFields.end())
        return;
    // Master fields are empty while the data side is bound when the names resolve to nothing, such
    // as a DataField of ";" or a lookup field with no KeyFields; the key is then set to Null.
    if (FMasterFields.empty()) {
        if (FDataLink->Active() && !FDataFieldName.isEmpty())
            SetKeyValue(Variant::Null());
        return;
    }
    SetKeyValue(FieldsValue(FMasterFields));
}

void TDBLookupGridGx::ResolveListFields()
{
    // In lookup mode, the key names are re-read from the lookup field before the key fields are
    // resolved again. The list field is picked by FListFieldIndex when that is in range, otherwise
    // the first list field.
    TDataSet* ds = ListDataSet();
    if (FLookupMode && Field())
        FKeyFieldName = Field()->LookupKeyFields;
    FKeyFields = ResolveFields(ds, FKeyFieldName, QString());
    if (FListFieldIndex >= 0 && FListFieldIndex < int(FListFields.size()))
        FListField = FListFields[size_t(FListFieldIndex)];
    else if (!FListFields.empty())
        FListField = FListFields.front();
}

void TDBLookupGridGx::UpdateListFields()
{
    // Starts with the list inactive and empty. The FinalStep destructor runs on every exit,
    // including the early return and an error raised by ResolveFields. An active list then
    // reselects the key through KeyValueChanged; an inactive one only refreshes the cached
    // position.
    FListActive = false;
    FListField = nullptr;
    FListFields.clear();
    struct FinalStep {
        TDBLookupGridGx* grid;
        ~FinalStep()
        {
            if (grid->FListActive)
                grid->KeyValueChanged();
            else
                grid->UpdateListPosition();
        }
    } finalStep{this};
    TDataSet* ds = ListDataSet();
    // With no active list, no dataset or no key names, the list stays inactive.
    if (!ListLink()->Active() || !ds || FKeyFieldName.isEmpty())
        return;
    CheckNotCircular();
    FKeyFields = ResolveFields(ds, FKeyFieldName, QString());
    FListFields = ResolveFields(ds, FListFieldName, objectName());
    // In lookup mode, the lookup result field must be shown and becomes the list field. If it is
    // missing from the list fields, it is put in front. For example, result Code with ListField
    // "Name;City" gives [Code, Name, City].
    if (FLookupMode && Field()) {
        TField* result = ds->FindField(Field()->LookupResultField);
        if (!result)
            RaiseDatabaseError(QStringLiteral("Field '%1' not found").arg(Field()->LookupResultField));
        if (std::find(FListFields.begin(), FListFields.end(), result) == FListFields.end())
            FListFields.insert(FListFields.begin(), result);
        FListField = result;
    } else {
        // Without list field names, the key fields are shown.
        if (FListFields.empty())
            FListFields = FKeyFields;
        if (FListFieldIndex >= 0 && FListFieldIndex < int(FListFields.size()))
            FListField = FListFields[size_t(FListFieldIndex)];
        else if (!FListFields.empty())
            FListField = FListFields.front();
    }
    FListActive = true;
    ResolveListFields();
    if (FLookupMode && Field())
        FListField = ds->FindField(Field()->LookupResultField);
    // Rebuilds the grid layout for the new list fields.
    LayoutChanged();
}

void TDBLookupGridGx::BuildFieldMap()
{
    TGridDataLinkGx* link = ListLink();
    // Customized columns map their own field names sparsely. Otherwise the list fields are mapped
    // in order.
    if (Columns()->State() == csCustomized) {
        link->SetSparseMap(true);
        for (int i = 0; i < Columns()->Count(); ++i)
            link->AddMapping(Columns()->GetColumn(i)->FieldName());
        return;
    }
    link->SetSparseMap(false);
    for (TField* f : FListFields)
        link->AddMapping(f->FieldName());
}

void TDBLookupGridGx::GetDataSetFields(std::vector<TField*>& List)
{
    // Appends the list fields to List and keeps the items it already holds.
    List.insert(List.end(), FListFields.begin(), FListFields.end());
}

void TDBLookupGridGx::LinkActive(bool Value)
{
    // The base state change comes first, then the list fields are resolved against the new state.
    TCustomDBGridGx::LinkActive(Value);
    UpdateListFields();
}

void TDBLookupGridGx::DataLayoutChanged()
{
    // After the base relayout, the list fields are resolved again, because field objects may have
    // changed.
    TCustomDBGridGx::DataLayoutChanged();
    UpdateListFields();
}

void TDBLookupGridGx::DataChanged()
{
    TCustomDBGridGx::DataChanged();
    // Re-caches the active record, the count and the scroll bar after the base refresh.
    UpdateListPosition();
}

void TDBLookupGridGx::Scroll(int Distance)
{
    // The position cache and scroll bar follow every scroll.
    TCustomDBGridGx::Scroll(Distance);
    UpdateListPosition();
}

// ---------------------------------------------------------------- key value

void TDBLookupGridGx::SetKeyValue(const Variant& Value)
{
    // Both equality and null-ness must match to skip. A switch between Null and a value that
    // VariantsEqual reports as equal still counts as a change.
    if (VariantsEqual(Value, FKeyValue) && Value.IsNull() == FKeyValue.IsNull())
        return;
    FKeyValue = Value;
    KeyValueChanged();
}

// Hook that accepts every key; LocateKey asks it before searching.
bool TDBLookupGridGx::IsKeyValueValid(const std::vector<TField*>&, const Variant&)
{
    return true;
}

bool TDBLookupGridGx::LocateKey()
{
    TDataSet* ds = ListDataSet();
    // A Null key, a missing or inactive dataset, or a key rejected by IsKeyValueValid never
    // searches. An error from Locate counts as not found.
    if (FKeyValue.IsNull() || !ds || !ds->Active() || !IsKeyValueValid(FKeyFields, FKeyValue))
        return false;
    try {
        return ds->Locate(FKeyFieldName, FKeyValue, 0);
    } catch (const std::exception&) {
        return false;
    }
}

void TDBLookupGridGx::KeyValueChanged()
{
    bool found = false;
    // The special row is selected when its value equals the key. If it is not selected, the
    // position is not locked and ShowIfNotInKeyList is set, the key is searched. A key that is
    // found positions the list; a key that is not found selects the special row instead. For
    // example, key 7 missing from the list gives the special row.
    if (FSpecRow->Visible()) {
        FSpecRow->SetSelected(VariantsEqual(FSpecRow->Value(), FKeyValue));
        if (!FSpecRow->Selected() && !FLockPosition && FSpecRow->ShowIfNotInKeyList()) {
            found = LocateKey();
            if (found)
                UpdateListPosition();
            else
                FSpecRow->SetSelected(true);
        }
    } else {
        FSpecRow->SetSelected(false);
    }
    // While SelectCurrent or SelectSpecRow hold FLockPosition, the list is not moved, because the
    // current record is already the chosen one. Otherwise a key that is not found (with the
    // special row not selected) sends the list to its first record.
    if (FListActive && !FLockPosition) {
        found = found || LocateKey();
        if (found || FSpecRow->Selected())
            UpdateListPosition();
        else if (ListDataSet())
            ListDataSet()->First();
    }
    // The display text comes from the special row's cell at FListFieldIndex when the row is
    // selected. Otherwise it comes from the list field of the current record, but only when that
    // record is the key's. It is empty in any other case.
    if (FSpecRow->Visible() && FSpecRow->Selected())
        FSelectedItem = FSpecRow->CellTextAt(FListFieldIndex);
    else if (FListField && (FLockPosition || found))
        FSelectedItem = FListField->DisplayText();
    else
        FSelectedItem.clear();
    Invalidate();
}

void TDBLookupGridGx::SpecRowChanged()
{
    // Visibility of the special row changes the grid's height, so the height is reapplied before
    // the selection is re-evaluated.
    ApplyRowCount();
    KeyValueChanged();
    Invalidate();
}

bool TDBLookupGridGx::CanModifyKeyValue()
{
    // The list must be active and the grid writable. An unbound grid may always change its key; a
    // bound one needs master fields that can all be modified.
    if (!FListActive || ReadOnly())
        return false;
    if (!FDataLink->DataSource())
        return true;
    return !FMasterFields.empty() && AllFieldsCanModify(FMasterFields);
}

void TDBLookupGridGx::SelectKeyValue(const Variant& Value)
{
    // An unbound grid just stores the key. A bound grid writes into the data fields once the link
    // enters edit mode. An array is split item by item across multiple master fields, and a scalar
    // is written to each of them.
    if (FMasterFields.empty()) {
        SetKeyValue(Value);
    } else if (FDataLink->Edit()) {
        if (FMasterFields.size() == 1)
            FMasterFields.front()->SetValue(Value);
        else
            for (size_t i = 0; i < FMasterFields.size(); ++i)
                FMasterFields[i]->SetValue(Value.IsArray() ? Value.ArrayItem(int(i)) : Value);
    }
    UpdateActiveRow();
    Invalidate();
    Click();
}

void TDBLookupGridGx::SelectCurrent()
{
    TDataSet* ds = ListDataSet();
    if (!ds || FKeyFields.empty())
        return;
    // The lock keeps KeyValueChanged from relocating the list, and the Unlock guard clears it on
    // every exit, errors included.
    FLockPosition = true;
    struct Unlock {
        bool& flag;
        ~Unlock() { flag = false; }
    } unlock{FLockPosition};
    const Variant current = FieldsValue(FKeyFields);
    // Re-selects only when the current record's key differs or the special row holds the
    // selection. Clicking the already selected record does nothing.
    if (!VariantsEqual(current, FKeyValue) || FSpecRow->Selected()) {
        FSpecRow->SetSelected(false);
        SelectKeyValue(current);
        KeyValueChanged();
    }
}

void TDBLookupGridGx::SelectSpecRow()
{
    FLockPosition = true;
    struct Unlock {
        bool& flag;
        ~Unlock() { flag = false; }
    } unlock{FLockPosition};
    // The special row's value is written only when it differs from the key, a difference in
    // null-ness included. The row is then marked selected and its text shown directly.
    if (!VariantsEqual(FSpecRow->Value(), FKeyValue) || FKeyValue.IsNull() != FSpecRow->Value().IsNull())
        SelectKeyValue(FSpecRow->Value());
    FSpecRow->SetSelected(true);
    FSelectedItem = FSpecRow->CellTextAt(FListFieldIndex);
    Invalidate();
}

// ---------------------------------------------------------------- list position and the key row

void TDBLookupGridGx::UpdateListPosition()
{
    TDataSet* ds = ListDataSet();
    // Caches the active buffer row and the buffered row count. The key counts as selected unless
    // it is Null and the list is at its beginning.
    if (FListActive && ds) {
        FRecordIndex = ListLink()->ActiveRecord();
        FRecordCount = ListLink()->RecordCount();
        FKeySelected = !(FKeyValue.IsNull() && ds->Bof());
    } else {
        FRecordIndex = 0;
        FRecordCount = 0;
        FKeySelected = false;
    }
    // Without a native handle, only the cache is updated.
    if (HandleAllocated()) {
        UpdateScrollBar();
        UpdateActiveRow();
        Invalidate();
    }
}

int TDBLookupGridGx::FindKeyRow()
{
    // Scans only the buffered rows by moving the link's active record, and restores it afterwards.
    // For example, with 10 buffered rows and the key in the third, the result is 2. A key off
    // screen gives -1.
    if (!ListLink()->Active() || FKeyFields.empty() || FKeyValue.IsNull())
        return -1;
    const int saved = ListLink()->ActiveRecord();
    int found = -1;
    for (int i = 0; i < ListLink()->RecordCount() && found < 0; ++i) {
        ListLink()->SetActiveRecord(i);
        if (VariantsEqual(FieldsValue(FKeyFields), FKeyValue))
            found = i;
    }
    ListLink()->SetActiveRecord(saved);
    return found;
}

void TDBLookupGridGx::UpdateActiveRow()
{
    // True only when the key's record is among the buffered rows. The grid's current row is then
    // moved onto it, offset by the title and special rows, and the editor is hidden unless it is
    // always shown.
    FKeyRowVisible = false;
    if (!ListLink()->Active() || !HandleAllocated())
        return;
    const int row = FindKeyRow();
    if (row < 0)
        return;
    const int gridRow = row + TopDataOffset();
    if (gridRow != Row() && gridRow < GridRowCount()) {
        if (!Options().Contains(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(Col(), gridRow, false, false);
    }
    FKeyRowVisible = true;
}

bool TDBLookupGridGx::HighlightDataCellColor(int, int, const Variant&, TGridDrawState, TColor& AColor, TFont* AFont)
{
    // Compares the key fields as they read at paint time with the key. A Null key, an inactive
    // list or locked updates highlight nothing.
    if (FKeyValue.IsNull() || !ListLink()->Active() || FKeyFields.empty() || UpdateLockCount() > 0)
        return false;
    if (!VariantsEqual(FieldsValue(FKeyFields), FKeyValue))
        return false;
    // Only a cell whose record holds the key gets the highlight colors, and returning true reports
    // that the colors were changed.
    AColor = clHighlight;
    if (AFont)
        AFont->SetColor(clHighlightText);
    return true;
}

int TDBLookupGridGx::MoveList(int Distance)
{
    TDataSet* ds = ListDataSet();
    // Returns the number of records actually moved, which is less at either end. A missing dataset
    // or a zero distance returns 0.
    return ds && Distance != 0 ? ds->MoveBy(Distance) : 0;
}

// ---------------------------------------------------------------- keys

void TDBLookupGridGx::KeyDown(WORD& Key, TShiftState Shift)
{
    TDataSet* ds = ListDataSet();
    // Navigation keys act only on a list that the user may change; all others go to the base grid.
    // Page keys move by the visible row count, with at least 1. Left and Right move like Up and
    // Down only when no horizontal scroll bar is shown; otherwise they scroll.
    if (ds && CanModifyKeyValue()) {
        const bool horzHidden = !ScrollBarVisible(SB_HORZ);
        int delta = 0;
        bool handled = true;
        bool toFirst = false, toLast = false;
        switch (Key) {
        case VK_PRIOR: delta = -std::max(1, FRowCount); break;
        case VK_NEXT: delta = std::max(1, FRowCount); break;
        case VK_END: toLast = true; break;
        case VK_HOME: toFirst = true; break;
        case VK_LEFT: if (horzHidden) delta = -1; else handled = false; break;
        case VK_RIGHT: if (horzHidden) delta = 1; else handled = false; break;
        case VK_UP: delta = -1; break;
        case VK_DOWN: delta = 1; break;
        default: handled = false; break;
        }
        if (handled) {
            UserChangedKey();
            // Navigation ends any incremental search.
            FSearchText.clear();
            const bool specVisible = FSpecRow->Visible();
            // Moving up from the special row, or from the dataset's first record while it sits in
            // the top row, selects the special row. For example, Up on the first record with a
            // visible special row lands on the special row, and the list resets to its first
            // record.
            if (delta < 0 && specVisible && (FSpecRow->Selected() || (ds->Bof() && FindKeyRow() == 0))) {
                SelectSpecRow();
                ds->First();
            } else if ((delta > 0 && specVisible && FSpecRow->Selected()) || toFirst) {
                ds->First();
                SelectCurrent();
            } else if (toLast) {
                ds->Last();
                SelectCurrent();
            } else {
                const int keyRow = FindKeyRow();
                // A key off screen is located again first. The current record is then taken,
                // unless the special row received the selection.
                if (keyRow < 0) {
                    KeyValueChanged();
                    if (!FSpecRow->Selected() || !specVisible)
                        SelectCurrent();
                } else {
                    // Brings the active record onto the key row, then steps. An upward step that
                    // moves nothing at the top falls to the special row when it is visible.
                    MoveList(keyRow - ListLink()->ActiveRecord());
                    const int moved = MoveList(delta);
                    if (moved == 0 && delta < 0 && specVisible && !FSpecRow->Selected())
                        SelectSpecRow();
                    else
                        SelectCurrent();
                }
            }
            // Clearing Key stops the base grid from handling the same key again.
            Key = 0;
            return;
        }
    }
    TCustomDBGridGx::KeyDown(Key, Shift);
}

void TDBLookupGridGx::KeyPress(QChar& Key)
{
    ProcessSearchKey(Key);
    // Printable characters, backspace and escape belong to the incremental search and never reach
    // the base grid.
    if (Key.unicode() >= 32 || Key.unicode() == 8 || Key.unicode() == 27)
        return;
    TCustomDBGridGx::KeyPress(Key);
}

void TDBLookupGridGx::ProcessSearchKey(QChar Key)
{
    TDataSet* ds = ListDataSet();
    if (!FListField || !ds)
        return;
    const TFieldKind kind = FListField->FieldKind();
    const TFieldType type = FListField->DataType();
    // Searches only stored or internally calculated string fields.
    if (!(kind == fkData || kind == fkInternalCalc) || !(type == ftString || type == ftWideString))
        return;
    const ushort c = Key.unicode();
    // Backspace and escape end the search.
    if (c == 8 || c == 27) {
        FSearchText.clear();
        return;
    }
    if (c < 32 || !CanModifyKeyValue())
        return;
    const qint64 now = TickCount();
    // A pause longer than the window starts a new prefix. The tick is shared by every lookup grid.
    // The text stops growing at SearchTextLimit.
    if (now - LastSearchTick > SearchTimeWindowMs)
        FSearchText.clear();
    LastSearchTick = now;
    if (FSearchText.size() >= SearchTextLimit)
        return;
    const QString text = FSearchText + Key;
    try {
        // Searches for a case-insensitive prefix. For example, after "a" was found, typing 'b'
        // searches "ab". A match selects the found record's key and keeps the longer text; a miss
        // keeps the old text, so the next key retries from the same prefix. An error still keeps
        // the new text.
        if (ds->Locate(FListField->FieldName(), Variant(text), loCaseInsensitive | loPartialKey)) {
            UserChangedKey();
            SelectKeyValue(FieldsValue(FKeyFields));
            FSearchText = text;
        }
    } catch (const std::exception&) {
        FSearchText = text;
    }
}

// ---------------------------------------------------------------- mouse

bool TDBLookupGridGx::IsSpecRowAt(int X, int Y)
{
    if (!FSpecRow->Visible())
        return false;
    // The special row sits in row 1 below titles, or in row 0 without them. The hit test checks Y
    // against that row and accepts X anywhere across the widget.
    const int row = HasTitles() ? 1 : 0;
    const TRect r = CellRect(IndicatorOffset(), row);
    return Y >= r.Top && Y < r.Bottom && X >= 0 && X < width();
}

void TDBLookupGridGx::SelectItemAt(int X, int Y)
{
    if (IsSpecRowAt(X, Y)) {
        SelectSpecRow();
        return;
    }
    // Points above the data are ignored. Y is clamped to the last client pixel, so dragging below
    // picks the bottom row. X is clamped to the data's left edge, so the indicator area maps to
    // the first data column.
    const TRect data = DataRect();
    if (Y < data.Top)
        return;
    Y = std::min(Y, ClientHeight() - 1);
    const TGridCoord cell = MouseCoord(std::max(X, data.Left), Y);
    if (cell.Y < TopDataOffset())
        return;
    // Moves by the gap between the row under the mouse and the active record. For example, grid
    // row 4 with TopDataOffset 2 and active record 0 gives MoveList(2).
    MoveList(cell.Y - TopDataOffset() - ListLink()->ActiveRecord());
    SelectCurrent();
}

void TDBLookupGridGx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TGridCoord cell = MouseCoord(X, Y);
    const bool onData = cell.X >= IndicatorOffset() && cell.Y >= TopDataOffset();
    // Titles, the indicator and other areas go to the base grid; only the left button selects.
    if (!(onData || IsSpecRowAt(X, Y))) {
        TCustomDBGridGx::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (Button != mbLeft)
        return;
    FSearchText.clear();
    // A grid that is not a popup must hold the focus before selecting; a popup never takes the
    // focus.
    if (!FPopup) {
        if (!hasFocus() && CanFocus())
            setFocus();
        if (!hasFocus())
            return;
    }
    if (!CanModifyKeyValue())
        return;
    // A double click on the current row raises DblClick instead of selecting.
    if (Shift.contains(ssDouble) && cell.Y == Row()) {
        DblClick();
        return;
    }
    UserChangedKey();
    // Captures the mouse, so moves and the release outside the grid keep tracking the selection.
    SetMouseCapture(true);
    FTracking = true;
    SelectItemAt(X, Y);
}

void TDBLookupGridGx::StopTracking()
{
    // Timer 1 is the auto-scroll timer started by TrackMouseSelection.
    if (!FTracking)
        return;
    FTracking = false;
    SetMouseCapture(false);
    KillTimer(1);
}

void TDBLookupGridGx::MouseMove(TShiftState Shift, int X, int Y)
{
    // While dragging, the item under the pointer is selected and the list auto-scrolls beyond the
    // edges.
    if (FTracking) {
        UserChangedKey();
        SelectItemAt(X, Y);
        TrackMouseSelection(Shift, X, Y);
        return;
    }
    TCustomDBGridGx::MouseMove(Shift, X, Y);
}

void TDBLookupGridGx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (FTracking) {
        // Tracking stops first, then the item under the release point becomes the final choice.
        StopTracking();
        SelectItemAt(X, Y);
        return;
    }
    TCustomDBGridGx::MouseUp(Button, Shift, X, Y);
}

void TDBLookupGridGx::TrackMouseSelection(TShiftState, int, int Y)
{
    TDataSet* ds = ListDataSet();
    if (!ds)
        return;
    // Above the client area, the list steps up one record, or selects the special row at the
    // beginning. Below it, the list steps down one. Inside, the timer stops.
    int beyond = 0;
    if (Y < 0) {
        beyond = -Y;
        if (ds->Bof() && FSpecRow->Visible())
            SelectSpecRow();
        else if (MoveList(-1) != 0)
            SelectCurrent();
    } else if (Y >= ClientHeight()) {
        beyond = Y - ClientHeight() + 1;
        if (MoveList(1) != 0)
            SelectCurrent();
    } else {
        KillTimer(1);
        return;
    }
    // 200 ms less 15 ms per pixel beyond the edge.
    SetTimer(1, GridTimerInterval(std::max(0, 200 - 15 * beyond)));
}

// Keeps scrolling while the pointer is held still outside the grid, by repeating the tracking step
// on each timer tick.
void TDBLookupGridGx::Timer(UINT id)
{
    if (id == 1 && FTracking) {
        const TPoint p = CursorPos();
        TrackMouseSelection(CurrentShiftState(), p.X, p.Y);
        return;
    }
    TCustomDBGridGx::Timer(id);
}

bool TDBLookupGridGx::DoMouseWheel(TShiftState, int WheelDelta, TPoint)
{
    // One wheel notch jumps one record past the buffered rows. For example, with 8 rows and the
    // active record at 3, down moves 5 to the record after the last row, and up moves -4 to the
    // record before the first. The wheel is always consumed.
    if (ListDataSet() && FListActive) {
        if (WheelDelta < 0)
            MoveList(ListLink()->RecordCount() - ListLink()->ActiveRecord());
        else if (WheelDelta > 0)
            MoveList(-(ListLink()->ActiveRecord() + 1));
    }
    return true;
}

// ---------------------------------------------------------------- the vertical scroll bar

void TDBLookupGridGx::ScrollBarMessage(int Bar, int ScrollCode, int Pos)
{
    TDataSet* ds = ListDataSet();
    // Only the vertical bar of an active list is handled here.
    if (Bar != SB_VERT || !FListActive || !ds) {
        TCustomDBGridGx::ScrollBarMessage(Bar, ScrollCode, Pos);
        return;
    }
    FSearchText.clear();
    const int index = ListLink()->ActiveRecord();
    const int count = ListLink()->RecordCount();
    switch (ScrollCode) {
    // Line moves go just past the buffered rows. Page moves go count-1 records beyond them: with
    // 10 rows and the active record at 4, PageUp moves -13 (nine above the top row) and PageDown
    // moves 14 (nine below the last row).
    case SB_LINEUP: MoveList(-(index + 1)); break;
    case SB_LINEDOWN: MoveList(count - index); break;
    case SB_PAGEUP: MoveList(1 - count - index); break;
    case SB_PAGEDOWN: MoveList(2 * count - 2 - index); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // On a sequenced dataset, the buffer's top row gives the position r, counted from 0 by
        // RecNo. Moving up lands the top on Pos. Moving down goes BufferCount-1 past Pos, so that
        // record scrolls to the top; for example, r 10, Pos 15 and 10 rows move 14. An equal
        // position only restores the active record.
        if (ds->IsSequenced()) {
            ListLink()->SetActiveRecord(0);
            const int r = ds->RecNo() - 1;
            if (Pos < r)
                MoveList(Pos - r);
            else if (Pos > r)
                MoveList(ListLink()->BufferCount() + Pos - r - 1);
            else
                ListLink()->SetActiveRecord(index);
        } else if (ScrollCode == SB_THUMBPOSITION) {
            // An unsequenced list uses a five-step thumb: 0 is the first record, 1 is page up, 3
            // is page down, 4 is the last record, and 2 does nothing.
            switch (Pos) {
            case 0: ds->First(); break;
            case 1: MoveList(1 - count - index); break;
            case 3: MoveList(2 * count - 2 - index); break;
            case 4: ds->Last(); break;
            default: break;
            }
        }
        break;
    default: break;
    }
}

void TDBLookupGridGx::UpdateScrollBar()
{
    if (!HandleAllocated())
        return;
    TScrollInfo si;
    si.fMask = SIF_ALL;
    TDataSet* ds = ListDataSet();
    // Without a list, the bar shows a fixed range of 0..2 with the thumb at 0.
    if (!FListActive || !ds || !ListLink()->Active()) {
        si.nMin = 0;
        si.nMax = 2;
        si.nPos = 0;
    } else if (ds->IsSequenced()) {
        si.nMin = 0;
        si.nMax = std::max(0, ds->RecordCount() - 1);
        si.nPage = UINT(std::max(0, ListLink()->RecordCount()));
        const int saved = ListLink()->ActiveRecord();
        ListLink()->SetActiveRecord(0);
        si.nPos = std::max(0, ds->RecNo() - 1);
        ListLink()->SetActiveRecord(saved);
    } else {
        // Otherwise there are three thumb positions: the beginning at 0, the end at 4 and the
        // middle at 2. When all records fit, because the buffer is not full, the range collapses
        // to 0.
        si.nMin = 0;
        si.nMax = 4;
        si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
        if (ListLink()->RecordCount() < ListLink()->BufferCount())
            si.nMax = 0;
    }
    // An unchanged set of values is not sent again, which avoids redundant updates of the bar.
    if (si.nMin == FLastScrollInfo.nMin && si.nMax == FLastScrollInfo.nMax && si.nPage == FLastScrollInfo.nPage &&
        si.nPos == FLastScrollInfo.nPos)
        return;
    FLastScrollInfo = si;
    SetScrollInfo(SB_VERT, si, true);
}

// ---------------------------------------------------------------- focus, cursor, hint

void TDBLookupGridGx::FocusSet()
{
    TCustomDBGridGx::FocusSet();
    // Gaining focus ends any pending search and repaints with the new focus state.
    FSearchText.clear();
    FHasFocus = true;
    Invalidate();
}

void TDBLookupGridGx::FocusKilled()
{
    TCustomDBGridGx::FocusKilled();
    FHasFocus = false;
    Invalidate();
}

TCursor TDBLookupGridGx::CursorAt(int X, int Y)
{
    // Over the special row, the control's own cursor is used instead of the base grid's per-cell
    // cursor.
    if (IsSpecRowAt(X, Y))
        return Cursor();
    return TCustomDBGridGx::CursorAt(X, Y);
}

bool TDBLookupGridGx::HintAt(const TPoint& p, QString& text, TRect& area)
{
    // Skips the base grid's hint handling and uses the plain control's.
    return TCustomControl::HintAt(p, text, area);
}

// ---------------------------------------------------------------- special row

bool TDBLookupGridGx::FilterRowUnderTitle() const
{
    // True only while the special row is visible.
    return FSpecRow && FSpecRow->Visible();
}

bool TDBLookupGridGx::IsCell3D(int ACol, int ARow, TGridDrawState State, const TRect& ARect)
{
    // Special-row cells are always drawn flat.
    if (FSpecRow->Visible() && ARow == (HasTitles() ? 1 : 0))
        return false;
    return TCustomDBGridGx::IsCell3D(ACol, ARow, State, ARect);
}

void TDBLookupGridGx::DrawFilterRowCell(int ACol, int, const TRect& ARect, TGridDrawState)
{
    // Each column's special cell supplies the font, color and text, with the special row's own
    // values for columns of another class. A selected row is drawn in highlight colors.
    const int dataCol = ACol - IndicatorOffset();
    if (dataCol < 0 || dataCol >= Columns()->Count())
        return;
    auto* column = dynamic_cast<TDBLookupGridColumnGx*>(Columns()->GetColumn(dataCol));
    TCanvas* canvas = Canvas();
    TFont font;
    font.Assign(column ? *column->SpecCell()->Font() : *FSpecRow->Font());
    TColor background = column ? column->SpecCell()->Color() : FSpecRow->Color();
    if (FSpecRow->Selected()) {
        background = clHighlight;
        font.SetColor(clHighlightText);
    }
    canvas->Font()->Assign(font);
    canvas->Brush()->SetColor(background);
    canvas->FillRect(ARect);
    const QString text = column ? column->SpecCell()->Text() : FSpecRow->CellTextAt(dataCol);
    TAlignment alignment = column ? column->Alignment() : taLeftJustify;
    // Text follows the column's alignment, inset 2 pixels on each side, on a single centered line.
    const int flags = alignment == taRightJustify ? DT_RIGHT : alignment == taCenter ? DT_CENTER : DT_LEFT;
    TRect textRect = ARect;
    textRect.Left += 2;
    textRect.Right -= 2;
    DrawText(canvas, text, textRect, unsigned(flags) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The focus rectangle is drawn once, while painting the last column. It spans from the first
    // data column's left edge to this cell's right edge, framing the whole row.
    if (FSpecRow->Selected() && dataCol == Columns()->Count() - 1) {
        TRect whole = ARect;
        whole.Left = CellRect(IndicatorOffset(), HasTitles() ? 1 : 0).Left;
        canvas->Brush()->SetColor(clWindow);
        canvas->DrawFocusRect(whole);
    }
}

// ---------------------------------------------------------------- sizes

int TDBLookupGridGx::RowLineWidth()
{
    // Zero when rows have no separating lines, so the height sums below ignore them.
    return Options().Contains(dgRowLines) ? GridLineWidth() : 0;
}

int TDBLookupGridGx::GetLookupRowHeight()
{
    // One list row, line included; SetBounds and resizeEvent divide heights by it.
    return StdDefaultRowHeight() + RowLineWidth();
}

int TDBLookupGridGx::GetSpecRowHeight()
{
    // The special row uses the same formula as a list row.
    return StdDefaultRowHeight() + RowLineWidth();
}

int TDBLookupGridGx::GetBorderSize()
{
    // The frame's vertical size; 0 before a native handle exists.
    return HandleAllocated() ? height() - ClientHeight() : 0;
}

int TDBLookupGridGx::TitleRowsHeight()
{
    // Zero with titles hidden; otherwise the title height plus one line.
    return ShowTitles() ? TitleRowHeight() + RowLineWidth() : 0;
}

void TDBLookupGridGx::SetRowCount(int Value)
{
    // Row count kept within 1..100, then the height is applied.
    FRowCount = std::clamp(Value, 1, 100);
    ApplyRowCount();
}

void TDBLookupGridGx::ApplyRowCount()
{
    FSpecRowHeight = FSpecRow->Visible() ? GetSpecRowHeight() : 0;
    // For example, titles 20+1, an extra line of 1, 5 rows of 18+1, a border of 4 and a special
    // row of 19 give 21+1+95+4+19 = 140.
    const int h = TitleRowsHeight() + RowLineWidth() + FRowCount * StdDefaultRowHeight() + FRowCount * RowLineWidth() +
                  GetBorderSize() + FSpecRowHeight;
    // The flag tells resizeEvent and UpdateRowCount that this resize comes from here.
    FInternalHeightSetting = true;
    resize(width(), h);
    FInternalHeightSetting = false;
}

void TDBLookupGridGx::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FSpecRowHeight = FSpecRow->Visible() ? GetSpecRowHeight() : 0;
    const int rowHeight = std::max(1, GetLookupRowHeight());
    // Snaps the requested height down to whole rows, with at least one. For example, 140 with
    // border 4, titles 21 and special row 19 leaves 96, which is 5 rows of 19; the result is
    // 21+4+95+19+1 = 140.
    const int rows = std::max(1, (AHeight - GetBorderSize() - TitleRowsHeight() - FSpecRowHeight) / rowHeight);
    FRowCount = rows;
    const int h = TitleRowsHeight() + GetBorderSize() + rows * rowHeight + FSpecRowHeight + RowLineWidth();
    FSettingBounds = true;
    setGeometry(ALeft, ATop, AWidth, h);
    FSettingBounds = false;
}

void TDBLookupGridGx::resizeEvent(QResizeEvent* e)
{
    TCustomDBGridGx::resizeEvent(e);
    // Heights set by ApplyRowCount or SetBounds already hold whole rows.
    if (FInternalHeightSetting || FSettingBounds)
        return;
    // A height set from outside keeps whole rows.
    const int rowHeight = std::max(1, GetLookupRowHeight());
    FSpecRowHeight = FSpecRow->Visible() ? GetSpecRowHeight() : 0;
    // Unlike SetBounds, only the row count is recomputed here; the height is not changed.
    FRowCount = std::max(1, (height() - GetBorderSize() - TitleRowsHeight() - FSpecRowHeight) / rowHeight);
}

void TDBLookupGridGx::UpdateRowCount()
{
    TCustomDBGridGx::UpdateRowCount();
    // Positions are refreshed, except during ApplyRowCount's own resize.
    if (!FInternalHeightSetting)
        UpdateListPosition();
}

void TDBLookupGridGx::SetShowTitles(bool Value)
{
    // Toggles the titles option, then reapplies the height, because the title row adds to it.
    if (Value == ShowTitles())
        return;
    TDBGridOptions o = Options();
    if (Value)
        o.Include(dgTitles);
    else
        o.Exclude(dgTitles);
    TCustomDBGridGx::SetOptions(o);
    ApplyRowCount();
}

void TDBLookupGridGx::SetUseMultiTitle(bool Value)
{
    TCustomDBGridGx::SetUseMultiTitle(Value);
    // The title layout changes the title height, so the height is reapplied.
    ApplyRowCount();
}

void TDBLookupGridGx::SetAutoFitColWidths(bool Value)
{
    if (Value == FLGAutoFitColWidths)
        return;
    FLGAutoFitColWidths = Value;
    // Auto-fit sizes the control to its columns, so only a vertical bar is kept.
    if (Value)
        SetScrollBars(TScrollStyle::ssVertical);
    else
        SetScrollBars(TScrollStyle::ssBoth);
    TCustomDBGridGx::SetAutoFitColWidths(Value);
    ApplyRowCount();
    UpdateScrollBar();
    FixColumnWidths();
}

void TDBLookupGridGx::SetLookupOptions(TDBLookupGridGxOptions Value)
{
    // Replaces the whole lookup option set and copies each flag onto its grid option. A missing
    // flag removes the grid option, and line changes reapply the height.
    FOptions = Value;
    TDBGridOptions o = Options();
    auto apply = [&](TDBLookupGridGxOption from, TDBGridOption to) {
        if (Value.Contains(from))
            o.Include(to);
        else
            o.Exclude(to);
    };
    apply(dlgColumnResizeGx, dgColumnResize);
    apply(dlgColLinesGx, dgColLines);
    apply(dlgRowLinesGx, dgRowLines);
    TCustomDBGridGx::SetOptions(o);
    TDBGridGxOptions gx = OptionsGx();
    if (Value.Contains(dlgAutoSortMarkingGx)) gx.Include(dghAutoSortMarking); else gx.Exclude(dghAutoSortMarking);
    if (Value.Contains(dlgMultiSortMarkingGx)) gx.Include(dghMultiSortMarking); else gx.Exclude(dghMultiSortMarking);
    SetOptionsGx(gx);
    ApplyRowCount();
}

int TDBLookupGridGx::GetColumnsWidthToFit()
{
    int width = 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnGx* c = Columns()->GetColumn(i);
        if (!c->Visible())
            continue;
        // Under auto-fit, the recorded initial widths win over current widths. Each visible column
        // adds a line when column lines are on; for example, 100 and 80 with lines of 1 give 182.
        width += FLGAutoFitColWidths && c->InitWidth() > 0 ? c->InitWidth() : c->Width();
        if (Options().Contains(dgColLines))
            width += GridLineWidth();
    }
    return width;
}

TRect TDBLookupGridGx::DataRect()
{
    // Data starts at the special row when it is visible, so clicks on it fall inside. It ends
    // before the footer rows, or else after FRowCount data rows; for example, titles, a special
    // row and 5 rows give rows 1..6.
    const int firstRow = FSpecRow->Visible() ? (HasTitles() ? 1 : 0) : TopDataOffset();
    const int lastCol = std::max(IndicatorOffset(), TCustomGridGx::ColCount() - 1);
    const int lastRow = std::min(GridRowCount() - 1,
                                 FooterRowCount() > 0 ? GridRowCount() - FooterRowCount() - 2
                                                      : TopDataOffset() + FRowCount - 1);
    return BoxRect(IndicatorOffset(), firstRow, lastCol, std::max(firstRow, lastRow));
}

void TDBLookupGridGx::ColWidthsChanged()
{
    TCustomDBGridGx::ColWidthsChanged();
    // Only a user dragging a column edge under auto-fit resizes the control, and the flag stops
    // the resize from re-entering.
    if (!FLGAutoFitColWidths || !HandleAllocated() || GridState() != gsColSizing || FInternalWidthSetting)
        return;
    int width = 0;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnGx* c = Columns()->GetColumn(i);
        width += c->Width() + (Options().Contains(dgColLines) ? GridLineWidth() : 0);
        // The new widths become initial widths, and the control's width becomes their sum plus the
        // frame.
        c->SetInitWidth(c->Width());
    }
    FInternalWidthSetting = true;
    resize(width + (this->width() - ClientWidth()), height());
    FInternalWidthSetting = false;
}

void TDBLookupGridGx::FixColumnWidths()
{
    // Records current widths as initial widths, except during ColWidthsChanged's own resize.
    if (FInternalWidthSetting)
        return;
    for (int i = 0; i < Columns()->Count(); ++i) {
        TColumnGx* c = Columns()->GetColumn(i);
        c->SetInitWidth(c->Width());
    }
    ApplyRowCount();
}

void TDBLookupGridGx::ColumnMoved(int FromIndex, int ToIndex)
{
    // Indexes arrive as grid columns and are converted to data column indexes.
    const int from = FromIndex - IndicatorOffset();
    const int to = ToIndex - IndicatorOffset();
    const int count = Columns()->Count();
    if (from >= 0 && from < count && to >= 0 && to < count && from != to) {
        // The special row's cells move with their columns.
        QStringList cells = FSpecRow->CellsStrings();
        // Cell texts are padded to the column count before the move, so a short cell list still
        // moves correctly.
        while (cells.size() < count)
            cells << QString();
        cells.move(from, to);
        // For default columns on an active list, the field order follows the columns. For example,
        // [A,B,C] moved from 0 to 2 gives [B,C,A], and a list field A moves to index 2.
        // FListFieldName is rewritten to match.
        if (Columns()->State() != csCustomized && ListLink()->Active()) {
            TField* listField = FListField;
            std::vector<TField*> fields = FListFields;
            if (from < int(fields.size()) && to < int(fields.size())) {
                TField* moved = fields[size_t(from)];
                fields.erase(fields.begin() + from);
                fields.insert(fields.begin() + to, moved);
            }
            TCustomDBGridGx::ColumnMoved(FromIndex, ToIndex);
            // The change callback is unhooked around the text update, so it does not resize the
            // grid or reselect.
            FSpecRow->OnChanged = nullptr;
            FSpecRow->SetCellsText(cells.join(QLatin1Char(';')));
            FSpecRow->OnChanged = [this](TSpecRowGx*) { SpecRowChanged(); };
            FListFieldName = JoinFieldNames(fields);
            FListFields = fields;
            const auto it = std::find(fields.begin(), fields.end(), listField);
            FListFieldIndex = it == fields.end() ? 0 : int(it - fields.begin());
            FListField = listField;
            return;
        }
        FSpecRow->OnChanged = nullptr;
        FSpecRow->SetCellsText(cells.join(QLatin1Char(';')));
        FSpecRow->OnChanged = [this](TSpecRowGx*) { SpecRowChanged(); };
    }
    TCustomDBGridGx::ColumnMoved(FromIndex, ToIndex);
}

// ---------------------------------------------------------------- the drop-down data grid

TPopupDataGridGx::TPopupDataGridGx(QWidget* AOwner) : TDBLookupGridGx(AOwner)
{
    // A frameless floating window that is shown without activation and never takes the focus, so
    // the editor that opened it keeps the keyboard.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // Lets MouseDown select without first requiring the focus.
    FPopup = true;
    FSizeGrip = new TSizeGripGx(this);
    FSizeGrip->SetTriangleWindow(true);
    // The grip only records that the user resized the list.
    FSizeGrip->OnParentResized = [this](TSizeGripGx*) { FSizeGripResized = true; };
    SetShowHint(true);
    setMinimumSize(ScrollBarExtent(), ScrollBarExtent());
}

TPopupDataGridGx::~TPopupDataGridGx() = default;

void TPopupDataGridGx::SetCtl3D(bool Value)
{
    // Stores the flag and repaints.
    FCtl3D = Value;
    update();
}

void TPopupDataGridGx::resizeEvent(QResizeEvent* e)
{
    TDBLookupGridGx::resizeEvent(e);
    // The grip is repositioned to the new corner after every resize.
    if (FSizeGrip)
        FSizeGrip->UpdatePosition();
}

void TPopupDataGridGx::SizeGripChangePosition(TSizeGripChangePosition Position)
{
    if (FSizeGrip)
        FSizeGrip->ChangePosition(Position);
}

void TPopupDataGridGx::MessageReceived(TMessage& Message)
{
    // A grip position message moves the grip; all other messages go to the grid.
    if (Message.Msg == CM_SETSIZEGRIPCHANGEPOSITION) {
        SizeGripChangePosition(TSizeGripChangePosition(Message.WParam));
        return;
    }
    TDBLookupGridGx::MessageReceived(Message);
}

void TPopupDataGridGx::KeyValueChanged()
{
    TDBLookupGridGx::KeyValueChanged();
    // Reports only a change flagged as coming from the user, once. The flag is cleared before the
    // handler runs.
    if (FUserKeyValueChanged) {
        FUserKeyValueChanged = false;
        if (OnUserKeyValueChange)
            OnUserKeyValueChange(this);
    }
}

void TPopupDataGridGx::KeyDown(WORD& Key, TShiftState Shift)
{
    TDBLookupGridGx::KeyDown(Key, Shift);
    // A flag still set after keyboard handling is dropped, so a later KeyValueChanged does not
    // report it.
    FUserKeyValueChanged = false;
}

void TPopupDataGridGx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Marks that a press began here; MouseUp closes the list only after such a press.
    FKeySelection = true;
    TDBLookupGridGx::MouseDown(Button, Shift, X, Y);
}

void TPopupDataGridGx::MouseMove(TShiftState Shift, int X, int Y)
{
    const bool buttons = Shift.contains(ssLeft) || Shift.contains(ssRight) || Shift.contains(ssMiddle);
    // With no button held, hovering over data or the special row selects the item under the
    // pointer, and the hover never reaches the base grid.
    if (!buttons && !FTracking && !ReadOnly()) {
        const TGridCoord cell = MouseCoord(X, Y);
        if ((cell.Y >= TopDataOffset() && cell.X >= IndicatorOffset()) || IsSpecRowAt(X, Y)) {
            UserChangedKey();
            SelectItemAt(X, Y);
        }
        return;
    }
    TDBLookupGridGx::MouseMove(Shift, X, Y);
}

void TPopupDataGridGx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The state is read before the base call, so releases ending a column resize or move do not
    // close the list.
    const bool normal = GridState() == gsNormal;
    TDBLookupGridGx::MouseUp(Button, Shift, X, Y);
    if (!normal || !FKeySelection)
        return;
    FKeySelection = false;
    bool accept;
    const TGridCoord cell = MouseCoord(X, Y);
    // A release outside the list closes it without accepting. A release on data or the special row
    // accepts. A release elsewhere, such as on titles, leaves it open.
    if (!rect().contains(X, Y))
        accept = false;
    else if ((cell.X >= IndicatorOffset() && cell.Y >= TopDataOffset()) || IsSpecRowAt(X, Y))
        accept = true;
    else
        return;
    // The owner binds the event before the list shows; a list shown on its own has none.
    if (OnMouseCloseUp)
        OnMouseCloseUp(this, accept);
}

// ---------------------------------------------------------------- a column's list grid

TPopupDataGridGx* TColumnGx::DataList()
{
    // Created on first use with no parent; the column keeps the pointer until DestroyDataList.
    if (!FDataList) {
        FDataList = new TPopupDataGridGx(nullptr);
        FDataList->setObjectName(QStringLiteral("DataList"));
    }
    return FDataList;
}

void TColumnGx::DestroyDataList()
{
    // The pointer is reset, so the next DataList call creates a new list.
    delete FDataList;
    FDataList = nullptr;
}
