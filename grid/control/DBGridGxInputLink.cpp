// The data grid's current cell and its reactions to the data link: the link
// opening and closing, the dataset scrolling, records changing, the edit commit
// of the in-place editor's text, the row count and the current column.
#include "DBGridGx.h"
#include "DBGridGxInputSelection.h"
#include "DBGridGxParts.h"
#include "platform/db/DataSet.h"

namespace {

bool IsMemoType(TField* field)
{
    return field->DataType() == ftMemo || field->DataType() == ftWideMemo;
}

QString CrLf(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace

// ---------------------------------------------------------------- link opened or closed

void TCustomDBGridGx::SetDataSource(TDataSource* Value)
{
    // Giving the same source again returns here, so the selection and the sum list stay as they
    // are.
    if (Value == FDataLink->DataSource())
        return;
    // The selection is cleared before the link changes, while it still refers to the records of
    // the old source.
    ClearSelection();
    FDataLink->SetDataSource(Value);
    LinkActive(FDataLink->Active());
    // This runs after LinkActive, so it overrides what LinkActive set. The sum list keeps the new
    // source's data set even when the link is not active.
    FSumList->SetDataSet(Value ? Value->DataSet() : nullptr);
}

void TCustomDBGridGx::LinkActive(bool Value)
{
    if (!Value && FRowDetailPanel->Visible())
        FRowDetailPanel->SetVisible(false);
    // AcquireMemTable runs here and again at the end, after the layout, the editor and the scroll
    // bar are updated.
    AcquireMemTable();
    if (!Value)
        HideEditor();
    if (FSelection)
        FSelection->LinkActive(Value);
    FSumList->SetDataSet(Value ? DataSet() : nullptr);
    if (FIntMemTable) {
        if (FDataGrouping->IsGroupingWorks())
            SortMarkingChanged();
        MemTableDataEvent(-1, 4, 0);
        UpdateRowCount();
    }
    // While the grid is being destroyed, only the link-level work above runs: no layout, editor or
    // scroll bar update.
    if (FDestroying)
        return;
    LayoutChanged();
    if (Value) {
        // The current row follows the reopened data set's current record before an editor is
        // shown over it, so that the editor shows the value of the row it stands on.
        if (!FIntMemTable && FDataLink->ActiveRecord() >= RowCount() - TopDataOffset())
            UpdateRowCount();
        UpdateActiveRow();
    }
    if (Value && AlwaysShowEditorActive())
        ShowEditor();
    UpdateScrollBar();
    AcquireMemTable();
    FColumns->ActiveChanged();
}

// ---------------------------------------------------------------- dataset scrolled

void TCustomDBGridGx::Scroll(int Distance)
{
    if (FRowDetailPanel->Visible())
        FRowDetailPanel->SetVisible(false);
    if (FIntMemTable) {
        MemTableUpdateActiveRow(Distance);
        return;
    }
    if (!HandleAllocated())
        return;
    // The last column is never below FIndicatorOffset, so the row boxes still span the indicator
    // when there are few columns.
    const int lastCol = std::max(FIndicatorOffset, TCustomGridGx::ColCount() - 1);
    // The old row's box is taken before the row moves, so both the row left and the row reached
    // are repainted.
    const TRect oldRect = BoxRect(0, Row(), lastCol, Row());
    if (FDataLink->ActiveRecord() >= RowCount() - TopDataOffset())
        UpdateRowCount();
    UpdateScrollBar();
    UpdateActiveRow();
    const TRect newRect = BoxRect(0, Row(), lastCol, Row());
    InvalidateRect(oldRect);
    InvalidateRect(newRect);
    if (Distance != 0) {
        // The destructor runs when this block is left, by normal exit or by an exception. It
        // brings the editor back after the HideEditor below whenever dgAlwaysShowEditor is set.
        struct ShowAgain {
            TCustomDBGridGx* grid;
            ~ShowAgain()
            {
                if (grid->FOptions.Contains(dgAlwaysShowEditor))
                    grid->ShowEditor();
            }
        } again{this};
        HideEditor();
        const int visible = VisibleDataRowCount();
        // A jump of more rows than are visible repaints the whole grid, for example Distance 12
        // with 10 visible rows. Shorter moves shift the pixels already drawn.
        if (std::abs(Distance) > visible) {
            InvalidateWholeGrid();
        } else {
            // The data area is shifted by -h*Distance pixels. For example, a row height of 18 with
            // a 1-pixel row line and Distance 2 gives -38.
            const int h = FStdDefaultRowHeight + (FOptions.Contains(dgRowLines) ? GridLineWidth() : 0);
            // The indicator of the old selected row is repainted before the shift, and the
            // indicator of the new current row after it.
            if (HasIndicator() && FSelRow >= TopDataOffset() && FSelRow < RowCount())
                InvalidateCell(0, FSelRow);
            const TRect data = BoxRect(0, TopDataOffset(), lastCol, RowCount() - 1);
            ScrollWindow(0, -h * Distance, &data);
            if (HasIndicator())
                InvalidateCell(0, Row());
            if (FOptionsGx.Contains(dghHotTrack))
                UpdateHotTrackCell(CursorPos().X, CursorPos().Y);
            // The top data row is repainted in full, but only when some column hides duplicates.
            if (AnyColumnHidesDuplicates())
                InvalidateRow(TopDataOffset());
        }
    }
    InvalidateFooter();
    // An immediate repaint happens only when no update lock is held.
    if (FLocks.UpdateLock() == 0)
        Update();
}

void TCustomDBGridGx::UpdateActiveRow()
{
    if (FIntMemTable) {
        MemTableUpdateActiveRow(0);
        return;
    }
    // A search that is itself moving the record keeps running; any other row change ends it.
    if (!FInplaceSearchingInProcess)
        StopInplaceSearch();
    if (!FDataLink->Active() || !HandleAllocated())
        return;
    // The data set's active record maps to grid rows past the fixed ones: ActiveRecord 3 with
    // TopDataOffset 1 is row 4. A row at or beyond RowCount is not moved to.
    const int row = FDataLink->ActiveRecord() + TopDataOffset();
    if (row != Row() && row < RowCount()) {
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        MoveColRow(Col(), row, false, false);
        InvalidateEditor();
    }
    // Even when the row did not move, the editor is refreshed if the field's text no longer
    // matches the pending edit text.
    if (TField* field = SelectedField())
        if (field->Text() != FEditText)
            InvalidateEditor();
}

// ---------------------------------------------------------------- record changed

void TCustomDBGridGx::RecordChanged(TField* Field)
{
    if (!HandleAllocated())
        return;
    if (Field) {
        // The current row is invalidated once for each column bound to the field.
        for (int i = 0; i < FColumns->Count(); ++i)
            if (FColumns->GetColumn(i)->Field() == Field)
                InvalidateRow(Row());
        // The footers count the record being edited with its present values.
        if (FooterRowCount() > 0)
            InvalidateFooter();
    } else {
        // A null field means the whole record changed, so the whole grid is repainted.
        Invalidate();
    }
    TColumnGx* column = CurrentColumnGx();
    TField* current = column ? column->Field() : nullptr;
    // The editor's text is compared in the form the editor would show: memo text with CRLF line
    // ends, the display text of a key pick list, or else the field's Text.
    if (current && (!Field || Field == current)) {
        QString text;
        if (FDrawMemoText && IsMemoType(current))
            text = CrLf(current->AsString());
        else if (column->GetColumnType() == ctKeyPickList)
            text = column->DisplayText();
        else
            text = current->Text();
        if (text != FEditText) {
            InvalidateEditor();
            if (InplaceEditor())
                InplaceEditor()->Deselect();
        }
    }
}

// A change of edit state repaints only the indicator row.
void TCustomDBGridGx::EditingChanged()
{
    InvalidateIndicatorRow();
}

// ---------------------------------------------------------------- edit commit

void TCustomDBGridGx::UpdateData()
{
    TColumnGx* column = CurrentColumnGx();
    if (!column)
        return;
    // A text the field refused is not written again by itself: only a new edit is.
    if (FRejectedText.Holds(FEditText))
        return;
    FRejectedText.Clear();
    TField* field = column->Field();
    // The typed text is copied because writing, and showing the editor, can replace FEditText.
    const QString typed = FEditText;
    try {
        // A field the change handlers computed is named by its column's title too.
        const auto captionOf = [this](const TField* f) {
            for (int i = 0; i < FColumns->Count(); ++i)
                if (FColumns->GetColumn(i)->Field() == f)
                    return FColumns->GetColumn(i)->Title()->Caption();
            return QString();
        };
        WriteTypedText(field, column->Title()->Caption(), typed, [&] { WriteEditText(column, field); }, captionOf);
    } catch (const EFieldInputError&) {
        // The field and what its handlers computed are back as they were; the editor stays over
        // the cell with the typed text selected for correcting.
        // (Showing the editor loads the cell, which forgets a refused text: it is kept after.)
        if (TInplaceEdit* editor = InplaceEditor(); editor && CanEditShow()) {
            // The editor is shown again only when it is hidden or stands over another cell.
            if (!editor->isVisible() || FInplaceCol != Col() || FInplaceRow != Row())
                ShowEditor();
            editor->setText(typed);
            editor->SelectAll();
        }
        // FEditText and the rejected text are set after ShowEditor has loaded the cell. The
        // exception then goes on to the caller.
        FEditText = typed;
        FRejectedText.Set(typed);
        throw;
    }
}

void TCustomDBGridGx::WriteEditText(TColumnGx* column, TField* field)
{
    // A column without a field writes the text itself, with a null key.
    if (!field) {
        column->WriteFieldValue(FEditText, Variant(), true);
        return;
    }
    switch (column->GetColumnType()) {
    case ctPickList: {
        // OnNotInList is told of a text missing from the pick list, but its accept flag is not
        // read: the text is written either way.
        if (column->OnNotInList && !column->PickList().contains(FEditText)) {
            bool accept = false;
            column->OnNotInList(column, FEditText, accept);
        }
        column->WriteFieldValue(FEditText, Variant(), true);
        return;
    }
    case ctKeyPickList: {
        const QStringList& picks = column->PickList();
        const QStringList& keys = column->KeyList();
        // Example: picks ["Red","Blue"] with keys ["1"]. "Blue" has index 1, which keys lacks, so
        // it falls through with i = -1.
        int i = int(picks.indexOf(FEditText));
        if (i >= 0) {
            // A text in the pick list whose position the key list lacks counts
            // as not in the list: it never takes the key of an earlier edit.
            if (i < keys.size())
                FEditKeyValue = Variant(keys.at(i));
            else
                i = -1;
        }
        if (i < 0) {
            Variant key = Variant::Null();
            // An empty text, or a column without a handler, stores a null key.
            if (!FEditText.isEmpty() && column->OnNotInList) {
                bool accept = false;
                column->OnNotInList(column, FEditText, accept);
                if (accept) {
                    // Both lists are searched again because the handler may have added the text to
                    // them.
                    const int again = int(column->PickList().indexOf(FEditText));
                    if (again >= 0 && again < column->KeyList().size())
                        key = Variant(column->KeyList().at(again));
                }
            }
            FEditKeyValue = key;
        }
        column->WriteFieldValue(FEditText, FEditKeyValue, false);
        return;
    }
    default:
        break;
    }
    // For lookup fields, a missing key is found by locating the text, case-insensitively, in the
    // lookup data set. OnNotInList is asked only when that fails, and the key is read after a
    // second locate succeeds.
    if (field->Lookup() && !field->KeyFields.isEmpty()) {
        TDataSet* lookup = field->LookupDataSet;
        if (FEditKeyValue.IsNull() && !FEditText.isEmpty() && column->OnNotInList && lookup) {
            if (!lookup->Locate(field->LookupResultField, Variant(FEditText), loCaseInsensitive)) {
                bool accept = false;
                column->OnNotInList(column, FEditText, accept);
                if (accept && lookup->Locate(field->LookupResultField, Variant(FEditText), loCaseInsensitive))
                    FEditKeyValue = lookup->FieldValue(field->LookupKeyFields);
            }
        }
        // The key is written only when there are key fields and each one can be modified. An empty
        // key list writes nothing through the column.
        std::vector<TField*> keys = field->DataSet()->GetFieldList(field->KeyFields);
        bool all = !keys.empty();
        for (TField* k : keys)
            all = all && k->CanModify();
        if (all) {
            field->DataSet()->Edit();
            column->WriteFieldValue(FEditText, FEditKeyValue, false);
        }
        // The field's own text is set whether or not the key was written.
        if (FDrawMemoText && IsMemoType(field))
            field->SetAsString(FEditText);
        else
            field->SetText(FEditText);
        return;
    }
    column->WriteFieldValue(FEditText, Variant(), true);
}

void TCustomDBGridGx::SetEditText(int, int, const QString& Value)
{
    // Only the text is kept here; the column and row are ignored, and the value reaches the field
    // in UpdateData.
    FEditText = Value;
}

// ---------------------------------------------------------------- rows and the record buffer

void TCustomDBGridGx::UpdateRowCount()
{
    // Without a data link there is nothing to count.
    if (!FDataLink)
        return;
    if (FIntMemTable) {
        MemTableUpdateRowCount();
        return;
    }
    const int old = RowCount();
    const int first = TopDataOffset();
    const int line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
    // The row count is raised first so that the fixed rows set next leave at least one row.
    if (first >= RowCount())
        TCustomGridGx::SetRowCount(first + 1);
    TCustomGridGx::SetFixedRows(first);
    int used = 0;
    if (HasTitles())
        used += FTitleRowHeight + line;
    for (int r = HasTitles() ? 1 : 0; r < first; ++r)
        used += FStdDefaultRowHeight + line;
    if (FFooterRowCount > 0)
        used += (FStdDefaultRowHeight + line) * FFooterRowCount + line;
    TCustomGridGx::SetDefaultRowHeight(FStdDefaultRowHeight);
    if (HasTitles())
        TCustomGridGx::SetRowHeights(0, FTitleRowHeight);
    TDataSet* ds = DataSet();
    if (FDataLink->Active() && ds && ds->RecordCount() > 0 && HandleAllocated()) {
        // The buffer holds as many records as fit below used, at least one. Continuing the
        // example, a client height of 245 gives 200/19 = 10 records.
        FDataLink->SetBufferCount(std::max(1, (ClientHeight() - used) / (FStdDefaultRowHeight + line)));
        SetGridRowCount(FDataLink->RecordCount() + first);
        TCustomGridGx::SetContraRowCount(FFooterRowCount);
        UpdateActiveRow();
    } else {
        // An inactive link, an empty data set or a missing handle leaves one empty data row.
        SetGridRowCount(first + 1);
        TCustomGridGx::SetContraRowCount(FFooterRowCount);
    }
    if (RowCount() != old)
        Invalidate();
}

void TCustomDBGridGx::SetGridRowCount(int Value)
{
    // The current row is moved inside the new count before shrinking: Row 8 with Value 5 moves to
    // row 4. Value 0 skips the move.
    if (Row() >= Value && Value > 0)
        MoveColRow(Col(), Value - 1, false, false);
    TCustomGridGx::SetRowCount(Value);
}

int TCustomDBGridGx::VisibleDataRowCount()
{
    // The smaller of the visible rows and the buffered records (1 when inactive), never below 1.
    return std::max(1, std::min(VisibleRowCount(), FDataLink->Active() ? FDataLink->BufferCount() : 1));
}

void TCustomDBGridGx::MoveAnchorBy(int Directions)
{
    if (!FDataLink->Active())
        return;
    // Vertical moves go through the data set and leave the buffer. With ActiveRecord 2, up moves
    // by -3. With 10 buffered records, down moves by +8.
    if (Directions & gmdUpGx)
        MoveBy(-(FDataLink->ActiveRecord() + 1));
    if (Directions & gmdDownGx)
        MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    const int horz = Directions & (gmdLeftGx | gmdRightGx);
    // Only the left and right bits reach the base grid.
    if (horz)
        TCustomGridGx::MoveAnchorBy(horz);
}

// ---------------------------------------------------------------- current column

void TCustomDBGridGx::SelectColumnIndex(int Index, int Direction, bool ExtendRect)
{
    TDataSet* ds = DataSet();
    const bool rect = ExtendRect && !FOptions.Contains(dgRowSelect) && IsSelectionTypeAllowed(gstRectangle) &&
                      FDataLink->Active() && ds && !ds->IsEmpty();
    // Starting a rectangle anchors it at the current column and record before the column changes.
    if (rect && FSelection->SelectionType() != gstRectangle) {
        FSelection->Rect().Clear();
        FSelection->Rect().Select(SelectedIndex(), ds->GetBookmark(), false);
    }
    FDataLink->UpdateRecord();
    const int count = FColumns->Count();
    if (count == 0)
        return;
    // The index is clamped. With a direction, hidden columns are skipped: with count 5 and
    // FContraColCount 1, hidden index 2 with Direction 1 goes to 3. Landing at 4 or beyond the
    // ends returns with no change.
    Index = std::clamp(Index, 0, count - 1);
    if (Direction != 0) {
        while (Index >= 0 && Index < count && !FColumns->GetColumn(Index)->Visible())
            Index += Direction;
        if (Index < 0 || Index >= count - FContraColCount)
            return;
    }
    if (Index != SelectedIndex()) {
        // FInColExit keeps a nested call from running ColExit again and is reset if ColExit
        // throws. If ColExit moved the selection itself, this call stops.
        if (!FInColExit) {
            FInColExit = true;
            const int before = SelectedIndex();
            try {
                ColExit();
            } catch (...) {
                FInColExit = false;
                throw;
            }
            FInColExit = false;
            if (SelectedIndex() != before)
                return;
        }
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        // On the row panel, only the panel's column changes; the grid's own column stays.
        if (RowPanelActive()) {
            FInRowPanelCol = Index;
            InvalidateEditor();
        } else if (!FOptions.Contains(dgRowSelect)) {
            const int raw = DataToRawColumn(Index);
            if (raw >= 0 && raw < TCustomGridGx::ColCount())
                MoveColRow(raw, Row(), true, true);
        }
        TColumnGx* column = FColumns->GetColumn(Index);
        const TColumnGxType t = column->GetColumnType();
        // The editor is not shown over image-list or checkbox columns, or while filter editing.
        if (t != ctKeyImageList && t != ctCheckboxes && FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode)
            ShowEditor();
        ColEnter();
    }
    // The rectangle is extended to the newly selected column on the current record.
    if (rect)
        FSelection->Rect().Select(SelectedIndex(), ds->GetBookmark(), true);
    StopInplaceSearch();
    if (SelectedIndex() >= 0 && SelectedIndex() < count)
        FColumns->SetUpDownBaseColumn(FColumns->GetColumn(SelectedIndex()));
}

void TCustomDBGridGx::SetSelectedField(TField* Value)
{
    if (!Value)
        return;
    // Each column bound to the field is selected in turn, so the last match is the one left
    // selected.
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->GetColumn(i)->Field() == Value)
            SelectColumnIndex(i, 0, false);
}

// ---------------------------------------------------------------- input method

void TCustomDBGridGx::UpdateColumnIme()
{
    // The grid's original settings are restored first; a column overrides only the values it has
    // assigned.
    FImeName = FOriginalImeName;
    FImeMode = FOriginalImeMode;
    if (TColumnGx* column = CurrentColumnGx()) {
        if (column->AssignedValues().Contains(cvImeName))
            FImeName = column->ImeName();
        if (column->AssignedValues().Contains(cvImeMode))
            FImeMode = column->ImeMode();
    }
}

void TCustomDBGridGx::ApplyColumnIme()
{
    UpdateColumnIme();
    // The input method follows the focused widget; a disabled one switches it off.
    setAttribute(Qt::WA_InputMethodEnabled, FImeMode != imDisable && FImeMode != imClose);
    if (InplaceEditor())
        InplaceEditor()->setAttribute(Qt::WA_InputMethodEnabled, FImeMode != imDisable && FImeMode != imClose);
}

bool TCustomDBGridGx::AnyColumnHidesDuplicates()
{
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->GetColumn(i)->HideDuplicates())
            return true;
    return false;
}

bool TCustomDBGridGx::ValidFieldIndex(int FieldIndex)
{
    // The index must lie within the field map, and the map must give it a non-negative field
    // index.
    return FieldIndex >= 0 && FieldIndex < FDataLink->FieldMapSize() && FDataLink->GetMappedFieldIndex(FieldIndex) >= 0;
}
