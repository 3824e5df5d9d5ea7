// The data grid's cell classification, editing rules and small services.
#include "DBGridGx.h"
#include "DBGridGxCells.h"
#include "DBGridGxInputSelection.h"
#include "DBGridGxParts.h"
#include "DBGridGxStyle.h"
#include "DBGridGxUnit.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "grid/support/MemTableGx.h"
#include "platform/gui/Dialogs.h"
#include <QApplication>
#include <QMenu>

// ---------------------------------------------------------------- cell classification

TCellKindGx TCustomDBGridGx::GetCellType(int ACol, int ARow, int& DataCol, int& DataRow)
{
    const TGridRect box = DataBox();
    TCellGeometryGx g;
    g.IndicatorOffset = FIndicatorOffset;
    g.HasTitles = HasTitles();
    g.FilterRowUnderTitle = FilterRowUnderTitle();
    g.DataBoxLeft = box.Left;
    g.DataBoxTop = box.Top;
    g.DataBoxBottom = box.Bottom;
    g.RowCount = RowCount();
    g.FooterRowCount = FFooterRowCount;
    g.FrozenCols = FFrozenCols;
    // The geometry is packed into one record, and GetCellTypeGx both classifies the cell and fills
    // DataCol and DataRow.
    return GetCellTypeGx(g, ACol, ARow, DataCol, DataRow);
}

bool TCustomDBGridGx::IsCell3D(int ACol, int ARow, TGridDrawState State, const TRect&)
{
    TCellGeometryGx g;
    g.IndicatorOffset = FIndicatorOffset;
    g.HasTitles = HasTitles();
    g.FilterRowUnderTitle = FilterRowUnderTitle();
    // Unlike GetCellType, the row count here is FullRowCount and the data box fields are not set.
    g.RowCount = FullRowCount();
    g.FooterRowCount = FFooterRowCount;
    g.FrozenCols = FFrozenCols;
    const int dc = ACol - FIndicatorOffset;
    bool filterCell = false;
    // A cell counts as a filter cell only when the filter row sits under the titles and both the
    // column and its filter are visible. Indexes outside the columns count as no filter cell.
    if (g.FilterRowUnderTitle && dc >= 0 && dc < FColumns->Count()) {
        TColumnGx* c = FColumns->GetColumn(dc);
        filterCell = c->Visible() && c->STFilter()->Visible();
    }
    return IsCell3DGx(g, FOptionsGx, ACol, ARow, State.contains(gdFixed), filterCell);
}

TColumnGx* TCustomDBGridGx::FindFieldColumn(const QString& FieldName)
{
    return ::FindFieldColumn(FColumns.get(), FieldName);
}

TColumnGx* TCustomDBGridGx::ColumnByFieldName(const QString& FieldName)
{
    return ::ColumnByFieldName(this, FieldName);
}

bool TCustomDBGridGx::IsCellSelected(int ACol, int ARow, const TBookmark& Bookmark, int DataCol)
{
    const TDBGridGxSelectionType type = SelectionType();
    // With everything selected, every cell counts, titles and footers included.
    if (type == gstAll)
        return true;
    const TGridRect box = DataBox();
    const bool dataRow = ARow >= box.Top && ARow <= box.Bottom;
    // Indicator cells are selected only in data rows, and only under record-bookmark selection
    // when the record's bookmark is in the list.
    if (ACol < box.Left) {
        if (!dataRow)
            return false;
        return type == gstRecordBookmarks && FBookmarks->IndexOf(Bookmark) >= 0;
    }
    if (dataRow)
        return FSelection->DataCellSelected(DataCol, Bookmark);
    // Outside the data rows, such as titles and footers, only column selection marks a cell: the
    // cell is selected when its column is in the selected list.
    if (type != gstColumns || DataCol < 0 || DataCol >= FColumns->Count())
        return false;
    return FSelection->Columns().IndexOf(FColumns->GetColumn(DataCol)) >= 0;
}

bool TCustomDBGridGx::ShowFocusHighlight()
{
    // The row highlight needs all three: row select, default drawing and keyboard focus.
    return FOptions.Contains(dgRowSelect) && FDefaultDrawing && IsGridFocused();
}

bool TCustomDBGridGx::IsGridFocused() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Focus counts as the grid's when the grid itself or its in-place editor has it. Other child
    // widgets, such as the filter edit, do not count.
    return focus == this || (InplaceEditor() && focus == InplaceEditor());
}

void TCustomDBGridGx::InvalidateGridRect(const TGridRect& AGridRect)
{
    // Before the window handle exists there is nothing to repaint, so the call is dropped.
    if (HandleAllocated())
        TCustomGridGx::InvalidateGridRect(AGridRect);
}

void TCustomDBGridGx::InvalidateSelection()
{
    const TDBGridGxSelectionType type = SelectionType();
    if (type == gstAll)
        InvalidateWholeGrid();
    else if (type != gstNon)
        InvalidateGridRect(FSelection->SelectionToGridRect());
    // The current row is always repainted, even with no selection. FSelectionActive records
    // whether the grid had focus at this repaint.
    InvalidateCurrentRow();
    FSelectionActive = IsGridFocused();
}

void TCustomDBGridGx::InvalidateCurrentRow()
{
    if (HandleAllocated())
        TCustomGridGx::InvalidateRow(Row());
}

std::unique_ptr<TDBGridGxScrollBar> TCustomDBGridGx::CreateScrollBar(TScrollBarKindGx Kind)
{
    if (Kind == sbVerticalGx)
        return std::make_unique<TVertDBGridGxScrollBar>(this);
    // Any kind other than vertical gets a horizontal bar.
    return std::make_unique<THorzDBGridGxScrollBar>(this);
}

std::unique_ptr<TColumnDefValuesGx> TCustomDBGridGx::CreateColumnDefValues()
{
    return std::make_unique<TDBGridGxColumnDefValuesGx>(this);
}

std::unique_ptr<TDBGridColumnsGx> TCustomDBGridGx::CreateColumns()
{
    return std::make_unique<TDBGridColumnsGx>(this, TDBGridColumnsGx::ColumnClass<TDBGridColumnGx>());
}

void TCustomDBGridGx::GetDataSetFields(std::vector<TField*>& List)
{
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    // Fields are appended in dataset order, and the list is not cleared first.
    for (TField* f : ds->Fields())
        List.push_back(f);
}

// ---------------------------------------------------------------- style and centre

void TCustomDBGridGx::SetStyle(TDBGridGxStyle* Value)
{
    if (Value == FStyle)
        return;
    // Passing null switches the grid to the global style instead of leaving it without one.
    if (!Value) {
        UseGlobalStyle();
        return;
    }
    // The old style stops notifying this grid before the new one is registered.
    if (FStyle)
        FStyle->RemoveChangeNotification(this);
    FStyle = Value;
    FStyle->AddChangeNotification(this);
}

void TCustomDBGridGx::UseGlobalStyle()
{
    TDBGridGxStyle* global = DBGridGxGlobalStyle();
    if (global != FStyle) {
        if (FStyle)
            FStyle->RemoveChangeNotification(this);
        FStyle = global;
    }
    // With no global style the grid keeps no style and relays out at once.
    if (FStyle)
        FStyle->AddChangeNotification(this);
    else
        LayoutChanged();
}

void TCustomDBGridGx::SetCenter(TDBGridGxCenter* Value)
{
    if (Value == FCenter)
        return;
    // FCenterRegistered records whether this grid registered with the current centre, so it is
    // unregistered only then.
    if (FCenter && FCenterRegistered)
        FCenter->RemoveChangeNotification(this);
    FCenter = Value;
    FCenterRegistered = FCenter != nullptr;
    if (FCenter)
        FCenter->AddChangeNotification(this);
}

// ---------------------------------------------------------------- memory-table services

void TCustomDBGridGx::AcquireMemTable()
{
    IMemTableGx* table = nullptr;
    TDataSet* ds = DataSet();
    // A memory table is used only when the option is on, the link is active and the dataset
    // implements IMemTableGx. Otherwise null is attached.
    if (FTryUseMemTableInt && FDataLink && FDataLink->Active() && ds)
        table = dynamic_cast<IMemTableGx*>(ds);
    AttachMemTable(table);
}

bool TCustomDBGridGx::UsesMemTableScrolling() const
{
    // Extended scrolling needs a memory table and a centre that asks for it.
    return HasMemTable() && FCenter && FCenter->UseExtendedScrollingForMemTable;
}

// ---------------------------------------------------------------- leaving the grid, previous value, find

void TCustomDBGridGx::DoExit()
{
    // The focus going to the grid's own editor does not leave the grid: a row just appended
    // stays for the key or the click that opened the editor on it.
    QWidget* to = QApplication::focusWidget();
    if (to && to != this && isAncestorOf(to)) {
        TCustomGridGx::DoExit();
        return;
    }
    if (FDataLink->Active()) {
        try {
            TDataSet* ds = DataSet();
            // An inserted record that nobody changed is cancelled on exit when dgCancelOnExit is
            // set. Any other state posts the pending edits.
            if (FOptions.Contains(dgCancelOnExit) && ds && ds->State() == dsInsert && !ds->Modified() &&
                !FDataLink->Modified())
                ds->Cancel();
            else
                FDataLink->UpdateRecord();
        } catch (...) {
            // When posting fails, focus goes back to the grid and the error is rethrown, so the
            // base exit handling does not run.
            SetFocus();
            throw;
        }
    }
    TCustomGridGx::DoExit();
}

void TCustomDBGridGx::SetValueFromPrevRecord()
{
    if (!FDataLink->Active())
        return;
    const int record = FDataLink->ActiveRecord();
    const int index = SelectedIndex();
    // A record at buffer position 0 has no previous record in the buffer to copy from.
    if (record <= 0 || index < 0 || index >= FColumns->Count())
        return;
    TColumnGx* column = FColumns->GetColumn(index);
    if (!column->CanModify(true))
        return;
    TField* field = column->Field();
    if (!field)
        return;
    Variant value;
    QString text;
    // The link is moved to the previous record only to read from it, and it is restored on both
    // the normal path and the error path before anything is written.
    FDataLink->SetActiveRecord(record - 1);
    try {
        // A lookup field copies its key value, so the written value selects the same lookup entry.
        value = field->Lookup() ? column->LookupKeyValue() : field->Value();
        text = field->AsString();
    } catch (...) {
        FDataLink->SetActiveRecord(record);
        throw;
    }
    FDataLink->SetActiveRecord(record);
    if (FSelection)
        FSelection->Clear();
    // The selection is cleared before writing, and the editor is then shown with all its text
    // selected.
    column->WriteFieldValue(text, value, false);
    ShowEditor();
    if (InplaceEditorVisible())
        InplaceEditor()->SelectAll();
}

bool TCustomDBGridGx::IsFindDialogShowAsModal()
{
    return true;
}

void TCustomDBGridGx::ExecuteFindDialog(const QString& Text, const QString&, bool Modal)
{
    // The centre's dialog takes precedence over the global procedure. The second argument is not
    // used, and an empty string is passed on in its place.
    if (FCenter)
        FCenter->ExecuteFindDialog(this, Text, Modal);
    else if (ExecuteDBGridGxFindDialogProc)
        ExecuteDBGridGxFindDialogProc(this, Text, QString(), Modal);
}

void TCustomDBGridGx::DefaultApplySorting()
{
    if (FCenter)
        FCenter->ApplySorting(this);
}

// ---------------------------------------------------------------- editing rules

bool TCustomDBGridGx::CanEditAcceptKey(QChar Key)
{
    const int index = SelectedIndex();
    TColumnGx* column = index >= 0 && index < FColumns->Count() ? FColumns->GetColumn(index) : nullptr;
    if (!FDataLink->Active() || !column || !column->Field())
        return false;
    // A column with key items accepts any key.
    if (column->HasKeyItems())
        return true;
    return column->CanEditAcceptKey(Key);
}

bool TCustomDBGridGx::CanEditModify()
{
    const int index = SelectedIndex();
    TColumnGx* column = index >= 0 && index < FColumns->Count() ? FColumns->GetColumn(index) : nullptr;
    if (!column || FInplaceSearching)
        return false;
    // Checkbox columns are never edited as text.
    if (column->GetColumnType() == ctCheckboxes)
        return false;
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly())
        return false;
    return column->CanModify(true);
}

bool TCustomDBGridGx::CanEditShow()
{
    // Any layout lock, or a refusal from the base grid, rules out the editor before the dataset is
    // checked.
    if (FLocks.LayoutLock() > 0 || !TCustomGridGx::CanEditShow())
        return false;
    // No editor over a closed dataset: it would read the fields of no record.
    if (!DataLink()->Active()) {
        HideEditor();
        return false;
    }
    const int index = SelectedIndex();
    bool result = index >= 0 && index < FColumns->Count();
    if (result) {
        TColumnGx* column = FColumns->GetColumn(index);
        // The column's cell parameters are gathered into the shared FColCellParamsGx with a dummy
        // font, and GetColCellParams may turn TextEditing off.
        TColCellParamsGx& params = FColCellParamsGx;
        params.Font = &FDummiFont;
        params.TextEditing = column->TextEditing();
        params.ReadOnly = column->ReadOnly();
        column->GetColCellParams(true, params);
        result = params.TextEditing;
    }
    // A rectangle selection with dghClearSelection keeps the editor hidden while any selection
    // exists.
    if (result && SelectionType() != gstNon && FOptionsGx.Contains(dghClearSelection) &&
        FAllowedSelections.Contains(gstRectangle))
        result = false;
    if (result && FInplaceSearching)
        result = false;
    // Every false result also hides an editor that is open.
    if (!result)
        HideEditor();
    return result;
}

bool TCustomDBGridGx::AlwaysShowEditorActive()
{
    return FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode;
}

bool TCustomDBGridGx::FilterEditActive()
{
    return FFilterEditMode && SelectionType() == gstNon;
}

int TCustomDBGridGx::GetEditLimit()
{
    const int index = SelectedIndex();
    // Key-item columns and non-text fields return 0.
    if (index >= 0 && index < FColumns->Count() && FColumns->GetColumn(index)->HasKeyItems())
        return 0;
    // A text field stops typing at its column's length, whatever kind of text it holds.
    TField* field = SelectedField();
    if (!field)
        return 0;
    switch (field->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
        return field->Size();
    default:
        return 0;
    }
}

QString TCustomDBGridGx::GetEditMask(int ACol, int)
{
    // The raw grid column is turned into a data column; the row is ignored, since the text comes
    // from the current record.
    const int dc = RawToDataColumn(ACol);
    if (dc < 0 || dc >= FColumns->Count())
        return QString();
    return FColumns->GetColumn(dc)->GetEditMaskText();
}

QString TCustomDBGridGx::GetEditText(int ACol, int)
{
    if (!FDataLink->Active())
        return QString();
    const int dc = RawToDataColumn(ACol);
    if (dc < 0 || dc >= FColumns->Count())
        return QString();
    return FColumns->GetColumn(dc)->GetCellEditText();
}

bool TCustomDBGridGx::AcquireFocus()
{
    bool result = true;
    // When focus is not asked for, or the grid cannot take it, the result is true.
    if (FAcquireFocus && CanFocus()) {
        SetFocus();
        result = IsGridFocused();
    }
    if (result)
        return true;
    // A failed focus attempt still counts as success when the filter edit holds the focus.
    return FFilterEdit != nullptr && QApplication::focusWidget() == reinterpret_cast<QWidget*>(FFilterEdit);
}

bool TCustomDBGridGx::ConfirmDelete()
{
    // The plural question is used only when two or more bookmarks are selected.
    const QString question = FBookmarks->Count() < 2 ? QStringLiteral("Delete record?")
                                                     : QStringLiteral("Delete all selected records?");
    if (!FOptions.Contains(dgConfirmDelete))
        return true;
    QWidget* focused = QApplication::focusWidget();
    const int answer = MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0);
    // Focus is given back to the widget that had it before the dialog.
    if (focused && QApplication::focusWidget() != focused)
        focused->setFocus();
    // Any answer other than Cancel counts as yes.
    return answer != mrCancel;
}

int TCustomDBGridGx::EditButtonAtPos(int ACol, int ARow, int X, int Y, TColumnGx* Column)
{
    if (!Column)
        return -1;
    // In the title row the buttons belong to the filter row, so no editor button is reported
    // there.
    if (ARow == 0 && HasTitles())
        return -1;   // the in-title filter button belongs to the filter row
    const TRect cell = CellRect(ACol, ARow);
    const int area = Column->EditButtonsWidth();
    // Only the top FInplaceEditorButtonHeight pixels of the rightmost button area are hit. The
    // result is 0 for the default button, i+1 for custom button i (hidden buttons still count in
    // i), and -1 for none.
    if (Y - cell.Top >= FInplaceEditorButtonHeight || X < cell.Right - area)
        return -1;
    int left = cell.Right - area;
    const int flat = Flat() ? 1 : 0;
    if (Column->HasDefaultEditButton()) {
        left += FInplaceEditorButtonWidth + flat;
        if (X < left)
            return 0;
    }
    TEditButtonsGx* buttons = Column->EditButtons();
    for (int i = 0; buttons && i < buttons->Count(); ++i) {
        TEditButtonGx* b = buttons->ButtonAt(i);
        if (!b->Visible())
            continue;
        // Buttons are laid out left to right from the start of the area. Example: cell right 200,
        // area 40, button width 16, flat 1: the default button covers 160-176, and a custom button
        // of width 0 covers 177-193, so X=180 returns 1.
        left += (b->Width() > 0 ? b->Width() + flat : FInplaceEditorButtonWidth) + flat;
        if (X < left)
            return i + 1;
    }
    return -1;
}

bool TCustomDBGridGx::CanHotTrackCell(int ACol, int ARow)
{
    // With dghHotTrack set, every cell with non-negative coordinates can be hot-tracked.
    if (FOptionsGx.Contains(dghHotTrack))
        return ACol >= 0 && ARow >= 0;
    // The title row is hot-tracked when filter buttons are drawn in it.
    if (FilterButtonsInTitle() && HasTitles() && ARow == 0)
        return true;
    return TCustomGridGx::CanHotTrackCell(ACol, ARow);
}

void TCustomDBGridGx::CellClick(TColumnGx* Column)
{
    if (OnCellClick)
        OnCellClick(Column);
}

void TCustomDBGridGx::ColEnter()
{
    // The column's input method is applied before the handler runs.
    ApplyColumnIme();
    if (OnColEnter)
        OnColEnter(this);
}

void TCustomDBGridGx::ColExit()
{
    if (OnColExit)
        OnColExit(this);
}

void TCustomDBGridGx::EditButtonClick()
{
    if (OnEditButtonClick)
        OnEditButtonClick(this);
}

bool TCustomDBGridGx::IsGridIdle() const
{
    // The grid is idle only when both the base grid and the data grid are in their normal states.
    return GridState() == gsNormal && FDBGridGxState == dgsNormal;
}

bool TCustomDBGridGx::IsThemedFixedCells() const
{
    return false;   // visual themes are not drawn by this program
}

bool TCustomDBGridGx::IsThemedCell(bool)
{
    return false;
}

void TCustomDBGridGx::InvalidateIndicatorRow()
{
    // Only the indicator cell of the selected row is repainted, and only when the indicator is
    // shown.
    if (FOptions.Contains(dgIndicator))
        InvalidateCell(0, FSelRow);
}

bool TCustomDBGridGx::IsDataCellSelected(int DataCol, const TBookmark& Bookmark)
{
    return FSelection->DataCellSelected(DataCol, Bookmark);
}

void TCustomDBGridGx::RefreshEditorPlacement()
{
    // Resetting the recorded editor position forces the next UpdateEdit to reload the editor.
    FInplaceRow = -1;
    FInplaceColInRowPanel = -1;
    if (InplaceEditorVisible())
        InvalidateEditor();
}

bool TCustomDBGridGx::PopupColumnMenu(int X, int Y)
{
    const TGridCoord cell = MouseCoord(X, Y);
    // Clicks on the indicator or outside any row get no menu.
    if (cell.X < FIndicatorOffset || cell.Y < 0)
        return false;
    // In row-panel mode the menu is taken from the current panel column, not from the column under
    // the pointer.
    const int dc = RowPanelActive() ? FInRowPanelCol : cell.X - FIndicatorOffset;
    if (dc < 0 || dc >= FColumns->Count())
        return false;
    QMenu* menu = FColumns->GetColumn(dc)->PopupMenu();
    if (!menu)
        return false;
    // Any mouse mode in progress is cancelled before the menu opens at the click point in screen
    // coordinates.
    CancelMode();
    menu->popup(mapToGlobal(QPoint(X, Y)));
    return true;
}
