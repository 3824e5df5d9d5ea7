/*
 * Links an editor to one or more dataset fields. With neither a data source nor a field name, it
 * instead keeps its own value in DataIndependentValue. UpdateField rebuilds the field list
 * whenever activity, layout, field name, multi-field mode or the disabled state changes. SetFields
 * then refreshes the editing state, reports a data change and repaints right-to-left controls.
 * Edit, SetText, SetValue and UpdateData branch on the independent mode. In that mode the editing
 * and modified flags are managed here and the callbacks are fired directly; otherwise values are
 * written into the fields.
 */
#include "FieldDataLinkGx.h"
#include "platform/db/DataSet.h"
#include "GxLibVCLGui.h"
#include <QWidget>
#include <algorithm>

TFieldDataLinkGx::TFieldDataLinkGx()
{
    SetVisualControl(true);
    DataIndependentValue = Variant::Null();
}

TFieldDataLinkGx::~TFieldDataLinkGx() = default;

bool TFieldDataLinkGx::Active() const
{
    // The independent mode counts as active even though no dataset is involved.
    return FDataIndepended || (TDataLink::Active() && Field() != nullptr);
}

bool TFieldDataLinkGx::DataSetActive() const
{
    return DataSource() && DataSource()->DataSet() && DataSource()->DataSet()->Active();
}

bool TFieldDataLinkGx::CanModify() const
{
    if (Field() && Field()->CanModify())
        return true;
    // In the independent mode this is always true; ReadOnly is checked in Edit instead.
    return FDataIndepended;
}

TField* TFieldDataLinkGx::Fields(int index) const
{
    // An out-of-range index yields nullptr rather than an error.
    return index >= 0 && index < FieldsCount() ? FFields[size_t(index)] : nullptr;
}

bool TFieldDataLinkGx::IsLinkField(const TField* field) const
{
    return std::find(FFields.begin(), FFields.end(), field) != FFields.end();
}

void TFieldDataLinkGx::SetDataSource(TDataSource* value)
{
    if (value == DataSource())
        return;
    TDataLink::SetDataSource(value);
    UpdateDataIndepended();
}

void TFieldDataLinkGx::SetFieldName(const QString& value)
{
    if (value == FFieldName)
        return;
    FFieldName = value;
    // The field list is rebuilt first. If the mode then switches, UpdateDataIndepended triggers
    // LayoutChanged, which rebuilds the list once more.
    UpdateField();
    UpdateDataIndepended();
}

void TFieldDataLinkGx::SetMultiFields(bool value)
{
    if (value == FMultiFields)
        return;
    FMultiFields = value;
    UpdateField();
}

bool TFieldDataLinkGx::Edit()
{
    if (FDataIndepended) {
        // In the independent mode, entering editing clears the modified flag and notifies once;
        // repeated calls change nothing.
        if (!FEditing && !ReadOnly()) {
            FEditing = true;
            FModified = false;
            if (OnEditingChange)
                OnEditingChange(this);
        }
    } else if (CanModify()) {
        TDataLink::Edit();
    }
    return FEditing;
}

void TFieldDataLinkGx::SetText(const QString& text)
{
    if (FDataIndepended) {
        // RecordChanged(nullptr) reports the new value through OnDataChange and clears the
        // modified flag.
        DataIndependentValue = Variant(text);
        RecordChanged(nullptr);
        return;
    }
    TField* field = Field();
    if (!field)
        return;
    // Memo fields take the raw string; every other type goes through the field's SetText.
    if (field->DataType() == ftMemo || field->DataType() == ftWideMemo)
        field->SetAsString(text);
    else
        field->SetText(text);
}

void TFieldDataLinkGx::SetValue(const Variant& value)
{
    if (FDataIndepended) {
        DataIndependentValue = value;
        RecordChanged(nullptr);
    } else if (FieldsCount() > 1) {
        // Null clears every linked field. Any other value must be an array with one item per
        // field, read from its low bound: with bounds 0 to 2, three fields get items 0, 1 and 2.
        if (value.IsNull()) {
            for (TField* f : FFields)
                f->SetValue(Variant::Null());
            return;
        }
        for (int i = 0; i < FieldsCount(); ++i)
            FFields[size_t(i)]->SetValue(value.ArrayItem(value.ArrayLowBound() + i));
    } else if (TField* field = Field()) {
        field->SetValue(value);
    }
}

void TFieldDataLinkGx::Reset()
{
    RecordChanged(nullptr);
}

bool TFieldDataLinkGx::IsDataIndepended() const
{
    // Only the absence of both a data source and a field name makes the link independent; a field
    // name alone, with no source, does not.
    return DataSource() == nullptr && FFieldName.isEmpty();
}

void TFieldDataLinkGx::UpdateDataIndepended()
{
    const bool independent = IsDataIndepended();
    if (independent == FDataIndepended)
        return;
    FDataIndepended = independent;
    // Switching modes resets the own value to Null. Entering the independent mode reports that
    // Null as a data change.
    DataIndependentValue = Variant::Null();
    LayoutChanged();
    if (independent)
        RecordChanged(nullptr);
}

void TFieldDataLinkGx::UpdateField()
{
    TFieldsArrGx fields;
    // An inactive link or an empty name leaves the list empty, but SetFields still runs so that
    // listeners learn of the change.
    if (TDataLink::Active() && !FFieldName.isEmpty()) {
        TDataSet* ds = DataSet();
        if (FMultiFields) {
            if (FControl)
                GetFieldsByNames(&fields, ds, FControl, FFieldName);
            else
                fields = ds->GetFieldList(FFieldName);
        } else if (FControl) {
            // Only when a control is linked is a missing field turned into a database error
            // prefixed with the control's object name.
            TField* field = ds->FindField(FFieldName);
            if (!field) {
                QString message = QString::fromUtf8(DBText::FieldNotFound).arg(FFieldName);
                if (!FControl->objectName().isEmpty())
                    message = FControl->objectName() + QStringLiteral(": ") + message;
                throw EDatabaseError(message);
            }
            fields.push_back(field);
        } else {
            fields.push_back(ds->FieldByName(FFieldName));
        }
    }
    SetFields(fields);
}

void TFieldDataLinkGx::SetFields(const TFieldsArrGx& fields)
{
    FFields = fields;
    EditingChanged();
    RecordChanged(nullptr);
    UpdateRightToLeft();
}

void TFieldDataLinkGx::UpdateRightToLeft()
{
    // Our editors take their alignment from the field on every paint, so a change
    // of direction needs no recreated window.
    if (FControl && FControl->layoutDirection() == Qt::RightToLeft)
        WinInvalidateRect(FControl, nullptr, false);
}

void TFieldDataLinkGx::SetEditing(bool value)
{
    if (FEditing == value)
        return;
    FEditing = value;
    FModified = false;
    if (OnEditingChange)
        OnEditingChange(this);
}

void TFieldDataLinkGx::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange(this);
}

void TFieldDataLinkGx::LayoutChanged()
{
    UpdateField();
}

void TFieldDataLinkGx::EditingChanged()
{
    SetEditing(TDataLink::Editing() && CanModify());
}

void TFieldDataLinkGx::RecordChanged(TField* field)
{
    // A change to a field the link does not hold is ignored; nullptr stands for the whole record.
    if (field && !IsLinkField(field))
        return;
    if (OnDataChange)
        OnDataChange(this);
    FModified = false;
}

void TFieldDataLinkGx::DataEvent(TDataEvent event, qintptr info)
{
    TDataLink::DataEvent(event, info);
    // A non-zero info rebuilds the field list. Zero drops it without the notifications that
    // SetFields would send.
    if (event == deDisabledStateChange) {
        if (info != 0)
            UpdateField();
        else
            FFields.clear();
    }
}

void TFieldDataLinkGx::UpdateData()
{
    if (FDataIndepended) {
        // The own value is handed out only if it was modified. Editing ends either way, and the
        // modified flag is always cleared.
        if (FModified && OnUpdateData)
            OnUpdateData(this);
        FEditing = false;
    } else if (FModified && Field() && OnUpdateData) {
        OnUpdateData(this);
    }
    FModified = false;
}

void TFieldDataLinkGx::FocusControl(TField*& field)
{
    if (!field || !IsLinkField(field) || !FControl)
        return;
    // Clearing field tells the caller that the focus request was handled; a control that cannot
    // take focus leaves it set.
    if (FControl->isEnabled() && FControl->isVisible() && FControl->focusPolicy() != Qt::NoFocus) {
        field = nullptr;
        FControl->setFocus();
    }
}
