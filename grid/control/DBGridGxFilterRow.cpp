// The grid's filter row: painting its cells, the filter editor's life cycle and
// keys, the filter drop-down lists (under the editor and inside the titles), and
// applying and clearing the filter.
#include "DBGridGx.h"
#include "DBGridGxColumnFilter.h"
#include "DBGridGxFilterEdit.h"
#include "DBGridGxFilterItems.h"
#include "DBGridGxParts.h"
#include "DBGridGxStyle.h"
#include "grid/support/DropDownEditGx.h"
#include "grid/support/EditButtonPaintGx.h"
#include "grid/support/SizeGripGx.h"
#include "grid/support/ToolCtrlsGxDraw.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/Graphics.h"
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>

namespace {

// Nonzero result of IsTitleFilterButtonHit when the point lies on the in-title filter button.
constexpr int kFilterButtonPart = 8;

// clWindow moved 8/255 of the way towards the fixed colour.
TColor FilterCellColor(TColor fixed)
{
    // The colours are resolved to RGB first, so system colours mix by their real components.
    const TColor a = ColorToRGB(clWindow), b = ColorToRGB(fixed);
    // Integer division truncates. For example, a 255 and b 0 give 255 - 8 = 247, while a 255 and b
    // 240 give 255 + (-120/255) = 255.
    const int r = std::clamp(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * 8 / 255, 0, 255);
    const int g = std::clamp(GetGValue(a) + (GetGValue(b) - GetGValue(a)) * 8 / 255, 0, 255);
    const int bl = std::clamp(GetBValue(a) + (GetBValue(b) - GetBValue(a)) * 8 / 255, 0, 255);
    return RGB(r, g, bl);
}

// External items, when set, take precedence over the list's own items.
TStringsGx* ListItemsOf(TPopupListboxGx* list) { return list->ExtItems() ? list->ExtItems() : list->Items(); }

} // namespace

// ---------------------------------------------------------------- cells

bool TCustomDBGridGx::IsFilterCellShown(int DataCol)
{
    // Any index out of range, including the -1 that FFilterCol uses for none, gives false, so
    // callers need no separate check.
    return DataCol >= 0 && DataCol < FColumns->Count() && FColumns->GetColumn(DataCol)->Visible() &&
           FColumns->GetColumn(DataCol)->STFilter()->Visible() && FSTFilter->Location() == stflUnderTitleFilterGx;
}

bool TCustomDBGridGx::IsFilterRow(int ARow) const
{
    // The filter row is the last fixed row, directly above the first data row.
    return FilterRowUnderTitle() && ARow == TopDataOffset() - 1;
}

// The cast relies on FFilterEdit holding the TInplaceFilterEditGx that ShowFilterEdit stores from
// CreateFilterEditor.
TInplaceFilterEditGx* TCustomDBGridGx::FilterEditor() const { return static_cast<TInplaceFilterEditGx*>(FFilterEdit); }

bool TCustomDBGridGx::FilterEditorVisible() const { return FFilterEdit && FilterEditor()->GetVisible(); }

void TCustomDBGridGx::SetFilterEditorText(const QString& Text)
{
    if (FFilterEdit)
        FilterEditor()->SetEditText(Text);
}

// Paints one cell of the filter row: cells that show no filter get the title colour, and filter
// cells get text plus a drop-down button.
void TCustomDBGridGx::DrawFilterRowCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    TCanvas* canvas = Canvas();
    const int dataCol = RawToDataColumn(ACol);
    // Non-filter cells are filled with the column title colour, or the fixed colour when no column
    // exists; themed 3D cells are left to the theme.
    if (!IsFilterRow(ARow) || (HasIndicator() && ACol < FIndicatorOffset) || !IsFilterCellShown(dataCol)) {
        TColumnGx* column = dataCol >= 0 && dataCol < FColumns->Count() ? FColumns->GetColumn(dataCol) : nullptr;
        TColor color = column ? column->Title()->Color() : FixedColor();
        FFilterCellHighlighted =
            CalcHighlightColorsGx(IsCellSelected(ACol, ARow, TBookmark(), dataCol), false, color, nullptr);
        canvas->Brush()->SetColor(color);
        if (!IsThemedCell(IsCell3D(ACol, ARow, AState, ARect)))
            canvas->FillRect(ARect);
        return;
    }
    TColumnGx* column = FColumns->GetColumn(dataCol);
    TRect r = ARect;
    // The flat width or the system scroll-bar width; a flat button also reserves one more pixel
    // for the gap.
    const int buttonWidth = Flat() ? GetDefaultFlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    // Removes the button and the gap from the text area, e.g. a 100-pixel cell with a 16-pixel
    // flat button leaves 83 pixels of text.
    r.Right -= buttonWidth + (Flat() ? 1 : 0);
    canvas->SetFont(*Font());
    canvas->Font()->SetColor(clBlue);
    TColor background = FilterCellColor(FixedColor());
    FFilterCellHighlighted =
        CalcHighlightColorsGx(IsCellSelected(ACol, ARow, TBookmark(), dataCol), false, background, canvas->Font());
    canvas->Brush()->SetColor(background);
    if (!r.IsEmpty()) {
        // Columns without a field name show no condition text.
        const QString text = column->FieldName().isEmpty() ? QString() : column->STFilter()->ExpressionStr();
        WriteCellText(column, r, true, 2, 2, text, taLeftJustify, column->Layout(), false, false, 0, 0);
    }
    // A flat button keeps one pixel of background between text and button.
    const int buttonLeft = r.Right + (Flat() ? 1 : 0);
    // The button is no taller than FInplaceEditorButtonHeight, e.g. a 20-pixel cell with 16-pixel
    // buttons leaves a 4-pixel strip below.
    TRect b(buttonLeft, ARect.Top, buttonLeft + buttonWidth,
            std::min(ARect.Bottom, ARect.Top + FInplaceEditorButtonHeight));
    // Transparency is 0 while editing the filter row, 30 for a hot-tracked cell and 80 otherwise.
    int transparency = 80;
    if (FFilterEditMode)
        transparency = 0;
    else if (AState.contains(gdHotTrack))
        transparency = 30;
    PaintCellButton(column, canvas, ebsDropDownGx, b, ARect, false, false, Flat(), true, background, nullptr,
                    transparency);
    if (Flat())
        canvas->FillRect(TRect(r.Right, ARect.Top, r.Right + 1, ARect.Bottom), background);
    // Fills the strip under a button shorter than the cell.
    if (b.Bottom < ARect.Bottom)
        canvas->FillRect(TRect(b.Left, b.Bottom, ARect.Right, ARect.Bottom), background);
}

// ---------------------------------------------------------------- the editor

TInplaceFilterEditGx* TCustomDBGridGx::CreateFilterEditor() { return new TInplaceFilterEditGx(this); }

// Opens the filter editor on one data column of the filter row.
void TCustomDBGridGx::ShowFilterEdit(int DataCol)
{
    // Does nothing unless the grid filter is visible, located under the titles and shown for this
    // column.
    if (!FSTFilter->Visible() || !IsFilterCellShown(DataCol) || FSTFilter->Location() != stflUnderTitleFilterGx)
        return;
    // The dataset's browse-mode check runs before the grid's own editor is hidden.
    if (FDataLink->Active() && DataSet())
        DataSet()->CheckBrowseMode();
    // The editor is created once, hidden and styled like the filter cells, and then reused for
    // every column.
    if (!FFilterEdit) {
        TInplaceFilterEditGx* e = CreateFilterEditor();
        FFilterEdit = e;
        e->hide();
        e->SetFlat(Flat());
        e->Font()->Assign(*Font());
        e->Font()->SetColor(clBlue);
        e->SetColor(FilterCellColor(FixedColor()));
        e->SetInplaceEditHolder(this);
        e->OnKeyPress = [this](QObject*, QChar& Key) { FilterEditorKeyPress(Key); };
        e->FilterList();
    }
    // An editor still shown on another column is hidden first, which stores that column's text.
    if (FilterEditorVisible() && FFilterCol != DataCol)
        HideFilterEdit();
    FFilterCol = DataCol;
    FFilterEditMode = true;
    HideEditor();
    BeginUpdateGx();
    // The update bracket is closed even if scrolling or selecting throws.
    try {
        const int rawCol = DataToRawColumn(DataCol);
        // With row select the grid only scrolls when the column is out of view; otherwise the
        // column is selected.
        if (FOptions.Contains(dgRowSelect)) {
            if (rawCol < LeftCol() || rawCol >= LeftCol() + VisibleColCount())
                SetLeftCol(std::max(FixedCols(), rawCol));
        } else {
            SelectColumnIndex(DataCol, 0, false);
        }
        InvalidateCell(rawCol, TopDataOffset() - 1);
    } catch (...) {
        EndUpdateGx();
        throw;
    }
    EndUpdateGx();
    InvalidateRow(TopDataOffset() - 1);
    // Moves, loads and focuses the editor now that FFilterCol and the mode are set.
    UpdateFilterEdit(true);
}

// Turning the mode on opens the editor on the selected column.
void TCustomDBGridGx::SetFilterEditMode(bool Value)
{
    if (Value)
        ShowFilterEdit(SelectedIndex());
    else
        LeaveFilterEditMode();
}

void TCustomDBGridGx::UpdateFilterEdit(bool Reload)
{
    // Nothing is done while the grid filter is in an update bracket.
    if (FSTFilter->UpdateCount() >= 1)
        return;
    // Leaves edit mode whenever the filter row or the current column's filter cell is no longer
    // shown.
    if (!FilterRowUnderTitle() || !IsFilterCellShown(FFilterCol) || !FFilterEditMode) {
        SetFilterEditMode(false);
        return;
    }
    if (!FFilterEdit)
        return;
    TInplaceFilterEditGx* e = FilterEditor();
    TRect r = CellRect(DataToRawColumn(FFilterCol), TopDataOffset() - 1);
    // While a list entry executes only the position is updated, so the editor's text and list are
    // not reloaded underneath it.
    if (FColumns->GetColumn(FFilterCol)->STFilter()->FInFilterListBox) {
        e->Move(r);
        return;
    }
    r.Left += 1;
    if (!FilterEditActive()) {
        HideFilterEdit();
        return;
    }
    // Reloading moves the editor to an empty rect before showing it, then loads the column and
    // selects all text.
    if (Reload) {
        e->Move(TRect());
        e->SetVisible(true);
        InitFilterEditor(FFilterCol);
        e->SelectAllText();
    }
    e->Move(r);
    // Focus is taken only when the grid, nothing, or a child of the grid holds it, so other
    // windows keep their focus.
    if (Reload && (hasFocus() || !QApplication::focusWidget() || isAncestorOf(QApplication::focusWidget())))
        e->setFocus();
}

// Loads the editor for one column: its handlers, its value and text, and the drop-down size.
void TCustomDBGridGx::InitFilterEditor(int DataCol)
{
    TInplaceFilterEditGx* e = FilterEditor();
    TColumnGx* column = FColumns->GetColumn(DataCol);
    TSTColumnFilterGx* f = column->STFilter();
    e->SetColumn(column);
    e->Items()->Clear();
    // The handlers are set again on each load, bound to this grid.
    e->OnCloseUp = [this](QObject*, bool Accept) {
        if (Accept && FCenter && FCenter->FilterEditCloseUpApplyFilter)
            ApplyFilter();
    };
    e->OnClosingUp = [this](QObject*, bool& Accept) { FilterEditorClosingUp(Accept); };
    e->OnGetItemsList = [this](QObject*) { FilterEditorGetItems(); };
    e->Reset();
    e->SetValue(Variant::Null());
    e->OnButtonClick = nullptr;
    e->EditButton()->SetVisible(true);
    e->DropDownBox()->SetSizable(true);
    // Columns with a key field load key values together with the text; the others load the
    // expression text only.
    if (!f->CurrentKeyField().isEmpty())
        SetFilterEditorValueAndText(e, f->KeyValues(), f->ExpressionStr());
    else
        e->SetEditText(f->ExpressionStr());
    // Stored sizes of zero or less fall back to 100 pixels and 17 rows.
    e->DropDownBox()->SetWidth(f->DropDownListWidth() <= 0 ? 100 : f->DropDownListWidth());
    e->DropDownBox()->SetRows(f->DropDownListRows() <= 0 ? 17 : f->DropDownListRows());
}

// Parses the editor's text into the column's filter; invalid indexes and columns without a field
// name are ignored.
void TCustomDBGridGx::StoreFilterEditText(int DataCol)
{
    if (!FFilterEdit || DataCol < 0 || DataCol >= FColumns->Count())
        return;
    TColumnGx* column = FColumns->GetColumn(DataCol);
    if (!column->FieldName().isEmpty())
        column->STFilter()->ParseExpressionStr(FilterEditor()->EditText());
}

void TCustomDBGridGx::StoreCurrentFilterText()
{
    if (FFilterCol >= 0)
        StoreFilterEditText(FFilterCol);
}

// Hides the editor, returns the focus to the grid if the editor had it, and stores the text it
// held.
void TCustomDBGridGx::HideFilterEdit()
{
    if (!FilterEditorVisible())
        return;
    TInplaceFilterEditGx* e = FilterEditor();
    // FFilterEditGivesFocus is true only while the grid takes the focus back from the editor.
    if (isVisible() && focusPolicy() != Qt::NoFocus && (e->hasFocus() || e->isAncestorOf(QApplication::focusWidget()))) {
        FFilterEditGivesFocus = true;
        setFocus();
        FFilterEditGivesFocus = false;
    }
    // The editor's text is kept after hiding, so the store below still reads it.
    e->SetVisible(false);
    e->SetColumn(nullptr);
    if (FFilterCol >= 0 && FFilterCol < FColumns->Count()) {
        const int col = FFilterCol;
        InvalidateCell(DataToRawColumn(col), TopDataOffset() - 1);
        // Stores by the saved column index, since the editor's column has just been cleared.
        StoreFilterEditText(col);
    }
}

// Closes the filter editor and ends filter edit mode, then shows or hides the cell editor.
void TCustomDBGridGx::LeaveFilterEditMode()
{
    // Nothing is done while the grid filter is in an update bracket.
    if (FSTFilter->UpdateCount() > 0)
        return;
    HideFilterEdit();
    if (FFilterEditMode) {
        FFilterEditMode = false;
        if (FilterRowUnderTitle())
            InvalidateRow(TopDataOffset() - 1);
    }
    // The normal cell editor comes back when the grid always shows it.
    if (FOptions.Contains(dgAlwaysShowEditor) && !FFilterEditMode)
        ShowEditor();
    else
        HideEditor();
}

// ---------------------------------------------------------------- editor events

void TCustomDBGridGx::FilterEditorClosingUp(bool& Accept)
{
    // Runs as the editor's drop-down closes; saves its size and lets a selected entry act in place
    // of the plain accept.
    TInplaceFilterEditGx* e = FilterEditor();
    TColumnGx* column = e->Column();
    if (!column)
        return;
    TSTColumnFilterGx* f = column->STFilter();
    f->FPopupListboxDownIndex = -1;
    // The size is saved only while the editor is shown.
    if (e->GetVisible()) {
        f->SetDropDownListWidth(e->DropDownBox()->Width());
        f->SetDropDownListRows(e->DropDownBox()->Rows());
    }
    // A cancelled close-up changes nothing more.
    if (!Accept)
        return;
    TPopupListboxGx* list = e->FilterList();
    const int index = list->ItemIndex();
    TStringsGx* items = ListItemsOf(list);
    // An entry with an item object executes itself and turns Accept off, so the editor does not
    // put the entry's text into the field.
    if (index >= 0 && index < items->Count())
        if (auto* item = dynamic_cast<TPopupListboxItemGx*>(items->Objects(index))) {
            Accept = false;
            item->Execute(list, index, TPoint(), CurrentShiftState());
        }
    // The next click in the list starts a single choice again.
    f->FEnterNotClearData = false;
}

// Fills the editor's list when it drops down, lets the width grow for long command texts, and
// ticks the values that match the current condition.
void TCustomDBGridGx::FilterEditorGetItems()
{
    TInplaceFilterEditGx* e = FilterEditor();
    TColumnGx* column = e->Column();
    if (!column)
        return;
    int width = e->DropDownBox()->Width();
    FillSTFilterListValues(column->STFilter(), *e->Items(), width, e->FilterList());
    e->DropDownBox()->SetWidth(width);
    column->STFilter()->CheckListValuesFromExpression(e->Items());
}

// Handles keys typed in the filter editor: Enter applies, and Ctrl+Space acts on the current list
// entry.
void TCustomDBGridGx::FilterEditorKeyPress(QChar& Key)
{
    TInplaceFilterEditGx* e = FilterEditor();
    // Enter is consumed and applies the filter.
    if (Key == QChar(13)) {
        Key = QChar(0);
        ApplyFilter();
        return;
    }
    // Ctrl+Space works only while the list is open and the editor has a column.
    if (Key == QChar(u' ') && CurrentShiftState().contains(ssCtrl) && e->ListVisible() && e->Column()) {
        TPopupListboxGx* list = e->FilterList();
        const int index = list->ItemIndex();
        TStringsGx* items = ListItemsOf(list);
        if (index < 0 || index >= items->Count())
            return;
        auto* item = dynamic_cast<TPopupListboxItemGx*>(items->Objects(index));
        if (!item)
            return;
        TSTColumnFilterGx* f = e->Column()->STFilter();
        // Entries that close on execute close the list first without accepting, so the close-up
        // handler does not execute them a second time.
        if (item->CloseOnExecute(list, index)) {
            e->CloseUp(false);
            item->Execute(list, index, TPoint(), CurrentShiftState());
        } else {
            item->Execute(list, index, TPoint(), CurrentShiftState());
        }
        // Later clicks in the still-open list add to the ticks, and the current entry is restored
        // after execute.
        f->FEnterNotClearData = true;
        list->SetItemIndex(index);
        Key = QChar(0);
    }
}

// ---------------------------------------------------------------- lists

void TCustomDBGridGx::DefaultFillSTFilterListValues(TColumnGx* Column, TStringsGx& Items)
{
    // Command entries come first, then the data values.
    DefaultFillSTFilterListCommandValues(Column, Items);
    DefaultFillSTFilterListDataValues(Column, Items);
}

void TCustomDBGridGx::DefaultFillSTFilterListCommandValues(TColumnGx* Column, TStringsGx& Items)
{
    if (FCenter)
        FCenter->DefaultFillSTFilterListCommandValues(this, Column, Items);
}

void TCustomDBGridGx::DefaultFillSTFilterListDataValues(TColumnGx* Column, TStringsGx& Items)
{
    if (FCenter)
        FCenter->DefaultFillSTFilterListDataValues(this, Column, Items);
}

// Fills a filter list: handlers first, then the defaults, then widens the list, marks value
// entries and resets the ticks.
void TCustomDBGridGx::FillSTFilterListValues(TSTColumnFilterGx* Filter, TStringsGx& Items, int& ListWidth,
                                             TPopupListboxGx* ListControl)
{
    TColumnGx* column = Filter->Column();
    bool processed = false;
    // Grid, column and center handlers run in that order and share the processed flag; each sees
    // the flag left by the ones before.
    if (OnFillSTFilterListValues)
        OnFillSTFilterListValues(this, column, Items, processed);
    if (column->OnFillSTFilterListValues)
        column->OnFillSTFilterListValues(this, column, Items, processed);
    if (FCenter && FCenter->OnFillSTFilterListValues)
        FCenter->OnFillSTFilterListValues(this, column, Items, processed);
    // The defaults run only if no handler set the flag.
    if (!processed)
        DefaultFillSTFilterListValues(column, Items);

    // The width is measured with the list's font when a list control is given, otherwise with the
    // grid's font.
    const QFontMetrics fm(ListControl ? ListControl->font() : font());
    const int extra = CheckBoxGlyphSize().cx + GetSystemMetrics(SM_CXVSCROLL) +
                      2 * (ListControl ? ListControl->BorderWidth() : 0) + 4;
    // Only entries whose item object is not the value entry count, e.g. an 80-pixel text with a
    // 13-pixel glyph, a 17-pixel scroll bar and a 1-pixel border needs 80+13+17+2+4 = 116.
    for (int i = 0; i < Items.Count(); ++i)
        if (Items.Objects(i) && Items.Objects(i) != FilterListDataItemGx())
            ListWidth = std::max(ListWidth, fm.horizontalAdvance(Items.Strings(i)) + extra);

    Filter->FPopupListboxDownIndex = -1;
    Items.BeginUpdate();
    // Any entry still without an item object becomes a value entry.
    for (int i = 0; i < Items.Count(); ++i)
        if (!Items.Objects(i))
            Items.SetObject(i, FilterListDataItemGx());
    Items.EndUpdate();
    // Every tick starts cleared, one per entry, commands included.
    Filter->FListValuesCheckingState.assign(size_t(Items.Count()), false);
}

// Adds the default command entries: the sort pair and a separator when sort marking is automatic
// and the title acts as a button, then clear, apply, custom, all, not empties and empties.
void TDBGridGxCenter::DefaultFillSTFilterListCommandValues(IDBGridGx* grid, TColumnGx* column, TStringsGx& items)
{
    auto* g = dynamic_cast<TCustomDBGridGx*>(grid);
    items.BeginUpdate();
    if (grid->OptionsGx().Contains(dghAutoSortMarking) && column->Title()->TitleButton()) {
        items.Add(QString::fromUtf8(FilterListText::SortDesc), FilterListSortItemGx(smUpGx));
        items.Add(QString::fromUtf8(FilterListText::SortAsc), FilterListSortItemGx(smDownGx));
        items.Add(QStringLiteral("-"), FilterListLineItemGx());
    }
    items.Add(QString::fromUtf8(FilterListText::ClearFilter), FilterListSpecItemGx(ptFilterSpecItemClearFilter));
    // The apply entry appears only for a grid of this class whose filter does not apply instantly.
    if (g && !g->STFilter()->InstantApply())
        items.Add(QString::fromUtf8(FilterListText::ApplyFilter), FilterListSpecItemGx(ptFilterApply));
    items.Add(QString::fromUtf8(FilterListText::Custom), FilterListSpecItemGx(ptFilterSpecItemDialog));
    items.Add(QString::fromUtf8(FilterListText::All), FilterListSpecItemGx(ptFilterSpecItemAll));
    items.Add(QString::fromUtf8(FilterListText::NotEmpties), FilterListSpecItemGx(ptFilterSpecItemNotEmties));
    items.Add(QString::fromUtf8(FilterListText::Empties), FilterListSpecItemGx(ptFilterSpecItemEmpties));
    items.EndUpdate();
}

// A dataset with registered features supplies the values itself; otherwise the standard list is
// used.
void TDBGridGxCenter::DefaultFillSTFilterListDataValues(IDBGridGx* grid, TColumnGx* column, TStringsGx& items)
{
    // These values are added without an item object; FillSTFilterListValues later makes them value
    // entries.
    if (TDataSetFeatureProviderGx* f = FindDataSetFeatures(grid->DataSet())) {
        QStringList values;
        f->FillDataSetFilterValues(grid, column, values);
        for (const QString& v : values)
            items.Add(v);
        return;
    }
    StandardFillSTFilterListDataValues(grid, column, items);
}

void TDBGridGxCenter::StandardFillSTFilterListDataValues(IDBGridGx* grid, TColumnGx* column, TStringsGx& items)
{
    // Fills the values from the column filter's value list and maps keys to pick texts.
    TSTColumnFilterGx* filter = column->STFilter();
    // Values come from the column filter's list source; datasets of this system
    // offer no memory-table value lists of their own.
    if (!filter->FieldValueList() && filter->ListSource())
        filter->SetFieldValueList(filter->GetFieldValueList());
    items.BeginUpdate();
    // With no value list the only change is the key mapping below.
    if (IMemTableDataFieldValueListGxPtr list = filter->FieldValueList()) {
        if (auto* g = dynamic_cast<TCustomDBGridGx*>(grid)) {
            // The other columns' conditions narrow the values; this column's own does not.
            TSTFilterExpressionGx saved = filter->Expression();
            // Turns off only this column's condition, so the text built below narrows the values
            // by the other columns alone.
            TSTFilterExpressionGx off = saved;
            off.Operator1 = foNon;
            off.Relation = foNon;
            filter->SetExpressionSilently(off);
            QString text;
            try {
                BuildGridSTFilterText(g, {}, {}, text, true, false);
            } catch (...) {
                filter->SetExpressionSilently(saved);
                throw;
            }
            // The saved condition is restored on both the normal and the exception path.
            filter->SetExpressionSilently(saved);
            list->SetFilter(text);
        }
        for (const QString& v : list->GetValues())
            items.Add(v, FilterListDataItemGx());
    }
    // Each entry equal to a key is replaced by the pick text at the same position, e.g. keys
    // ["1","2"] and pick ["One","Two"] turn "2" into "Two".
    if (column->HasKeyItems() && column->HasPickItems()) {
        const QStringList& keys = column->KeyList();
        const QStringList& pick = column->PickList();
        for (int i = 0; i < items.Count(); ++i) {
            // Every entry in the list is looked up, including command entries added earlier.
            const int k = keys.indexOf(items.Strings(i));
            if (k >= 0 && k < pick.size())
                items.SetString(i, pick[k]);
        }
    }
    items.EndUpdate();
}

// ---------------------------------------------------------------- in-title list

int TCustomDBGridGx::IsTitleFilterButtonHit(TGridCoord Cell, TPoint MousePt, TRect& ButtonRect)
{
    // ButtonRect is empty on every early return.
    ButtonRect = TRect();
    int dataCol = -1, dataRow = -1;
    // Only the in-title filter location with titles shown has buttons.
    if (!FOptions.Contains(dgTitles) || !FSTFilter->Visible() || FSTFilter->Location() != stflInTitleFilterGx)
        return 0;
    if (Cell.X < 0 || Cell.Y < 0 || Cell.X >= TCustomGridGx::ColCount())
        return 0;
    const TCellKindGx kind = GetCellType(Cell.X, Cell.Y, dataCol, dataRow);
    // Only data cells of the title row 0 qualify.
    if (kind.RowKind != crkTitleGx || kind.ColumnKind != cckDataGx || Cell.Y != 0)
        return 0;
    TRect c = CellRect(Cell.X, Cell.Y);
    // With multi-line titles the button sits in the leaf part, so the top moves down to the leaf's
    // height.
    if (IsUseMultiTitle() && dataCol < int(FLeafFieldArr.size()) && FLeafFieldArr[size_t(dataCol)].FLeaf)
        c.Top = c.Bottom - FLeafFieldArr[size_t(dataCol)].FLeaf->Height + 1;
    // 3D fixed cells lose one pixel on each side.
    if (FOptionsGx.Contains(dghFixed3D))
        InflateRect(c, -1, -1);
    int w = Flat() ? GetDefaultFlatButtonWidth() + (IsThemingActive() ? 0 : 1) : GetSystemMetrics(SM_CXVSCROLL);
    // The button takes at most half the cell, e.g. 17 pixels in a 30-pixel cell becomes 15.
    w = std::min(w, c.Width() / 2);
    TRect b(c.Right - w, c.Top, c.Right, c.Bottom);
    // A shorter button height is centred, e.g. a 30-pixel cell and 18-pixel buttons start 6 pixels
    // down.
    if (FInplaceEditorButtonHeight > 0 && FInplaceEditorButtonHeight < c.Height()) {
        b.Top = c.Top + (c.Height() - FInplaceEditorButtonHeight) / 2;
        b.Bottom = b.Top + FInplaceEditorButtonHeight;
    }
    // The rect is reported even when the point misses it.
    ButtonRect = b;
    return MousePt.X >= b.Left && MousePt.X < b.Right && MousePt.Y >= b.Top && MousePt.Y < b.Bottom
               ? kFilterButtonPart
               : 0;
}

// Opens the filter list under the title of the given column.
void TCustomDBGridGx::ShowInTitleFilterListbox(TColumnGx* Column)
{
    // An open list is closed first without executing anything.
    if (FInTitleFilterListboxVisible)
        HideInTitleFilterListbox(false);
    if (!Column)
        return;
    // The list is created once; its mouse-up handler closes it and executes the current entry only
    // if the button was released inside it.
    if (!FInTitleFilterListbox) {
        auto* list = new TPopupListboxGx(this);
        list->SetUseItemObjects(true);
        list->hide();
        list->SetCtl3D(true);
        // Only a left-button release closes the list, and only when the list says a mouse-up
        // should close it.
        list->OnMouseUp = [this](QObject*, TMouseButton Button, TShiftState, int X, int Y) {
            if (Button != mbLeft || !FInTitleFilterListbox->IsMouseUpCloseListbox())
                return;
            const bool inside = X >= 0 && Y >= 0 && X < FInTitleFilterListbox->width() &&
                                Y < FInTitleFilterListbox->height();
            HideInTitleFilterListbox(inside);
        };
        FInTitleFilterListbox = list;
    }
    TPopupListboxGx* list = FInTitleFilterListbox;
    TSTColumnFilterGx* f = Column->STFilter();
    TRect r = CellRect(DataToRawColumn(Column->Index()), 0);
    int width = f->DropDownListWidth();
    f->FEnterNotClearData = false;
    list->Items()->Clear();
    list->SetExtItems(nullptr);
    FInTitleFilterListboxColumn = Column;
    FillSTFilterListValues(f, *list->Items(), width, list);
    // The list is never narrower than the column.
    width = std::max(width, Column->Width());
    f->CheckListValuesFromExpression(list->Items());
    list->SetColor(Color());
    list->Font()->Assign(*Font());
    list->SetItemHeight(list->GetTextHeight());
    // Rows default to 15 and are clamped between 1 and the item count, e.g. 4 items and no stored
    // rows give 4.
    list->SetRowCount(std::max(1, std::min(f->DropDownListRows() <= 0 ? 15 : f->DropDownListRows(),
                                           list->Items()->Count())));
    list->resize(width, list->height());
    // The title cell is converted to screen coordinates so the list drops down below it.
    const QPoint topLeft = mapToGlobal(QPoint(r.Left, r.Top));
    const TRect screen(topLeft.x(), topLeft.y(), topLeft.x() + r.Width(), topLeft.y() + r.Height());
    const TPoint at = PlaceDropDownAtRect(screen, list, 0);
    list->move(at.X, at.Y);
    list->SizeGrip()->SetGripVisible(true);
    list->show();
    FInTitleFilterListboxVisible = true;
    // Reset after showing, so only later resizing by the user is saved on hide.
    list->SetSizeGripResized(false);
    InvalidateTitle();
}

// Closes the in-title list, saves a resized size and, if asked, executes the current entry.
void TCustomDBGridGx::HideInTitleFilterListbox(bool Execute)
{
    TColumnGx* column = FInTitleFilterListboxColumn;
    // While an entry is executing the list stays open.
    if (column && column->STFilter()->FInFilterListBox)
        return;
    if (FInTitleFilterListboxVisible && FInTitleFilterListbox) {
        TPopupListboxGx* list = FInTitleFilterListbox;
        CancelMouseCaptureGx();
        list->hide();
        // Size is saved only if the user dragged the size grip.
        if (list->SizeGripResized() && column) {
            column->STFilter()->SetDropDownListRows(list->RowCount());
            column->STFilter()->SetDropDownListWidth(list->width());
        }
        FInTitleFilterListboxVisible = false;
        FTrackingStateRect = TRect();
        InvalidateTitle();
        // The entry runs after the list is hidden and the title repainted.
        if (Execute && column) {
            const int index = list->ItemIndex();
            if (index >= 0 && index < list->Items()->Count())
                if (auto* item = dynamic_cast<TPopupListboxItemGx*>(list->Items()->Objects(index)))
                    item->Execute(list, index, TPoint(), CurrentShiftState());
        }
    }
    // The group level is cleared on every call, even when the list was already hidden.
    FInTitleFilterListboxGroupLevel = nullptr;
}

// Keys for the open in-title list; returns true whenever the list is shown, so the grid does not
// handle the key itself.
bool TCustomDBGridGx::InTitleListboxKeyDown(WORD Key, TShiftState Shift)
{
    if (!FInTitleFilterListboxVisible || !FInTitleFilterListbox)
        return false;
    if (Key == VK_ESCAPE) {
        HideInTitleFilterListbox(false);
        return true;
    }
    if (Key == VK_RETURN) {
        HideInTitleFilterListbox(true);
        return true;
    }
    // A copy is passed because KeyDown may change the key.
    WORD k = Key;
    FInTitleFilterListbox->KeyDown(k, Shift);
    return true;
}

// Space toggles the current entry; other characters go to the list.
void TCustomDBGridGx::InTitleListboxKeyPress(QChar& Key)
{
    TPopupListboxGx* list = FInTitleFilterListbox;
    // The dereference assumes the list has been created.
    if (Key != QChar(u' ')) {
        list->KeyPress(Key);
        return;
    }
    Key = QChar(0);
    const int index = list->ItemIndex();
    if (index < 0 || index >= list->Items()->Count() || !FInTitleFilterListboxColumn)
        return;
    auto* item = dynamic_cast<TPopupListboxItemGx*>(list->Items()->Objects(index));
    if (!item)
        return;
    // Space keeps the other ticks, as a click does.
    FInTitleFilterListboxColumn->STFilter()->FEnterNotClearData = true;
    // Entries that close on execute close the list and run through HideInTitleFilterListbox; the
    // others run in place.
    if (item->CloseOnExecute(list, index))
        HideInTitleFilterListbox(true);
    else
        item->Execute(list, index, TPoint(), CurrentShiftState());
}

// ---------------------------------------------------------------- keys of the filter editor

bool TCustomDBGridGx::GetMouseDownInfo(TPoint& Pos, int& Time)
{
    // Reports the last mouse-down position in screen coordinates.
    const QPoint p = mapToGlobal(QPoint(FDownMousePos.X, FDownMousePos.Y));
    Pos = TPoint(p.x(), p.y());
    Time = FDownMouseMessageTime;
    // The time is handed out once and then zeroed; the result is false in every case.
    FDownMouseMessageTime = 0;
    return false;
}

// Scans from From in steps of Direction, From included, and returns the first column with a shown
// filter cell or -1, e.g. shown 1 and 3 with From 4 and step -1 give 3.
int TCustomDBGridGx::NextFilterColumn(int From, int Direction)
{
    for (int i = From; i >= 0 && i < FColumns->Count(); i += Direction)
        if (IsFilterCellShown(i))
            return i;
    return -1;
}

// -1 and the current column are ignored.
void TCustomDBGridGx::MoveToFilterColumn(int DataCol)
{
    if (DataCol >= 0 && DataCol != FFilterCol)
        ShowFilterEdit(DataCol);
}

// Navigation keys of the filter editor, moving between filter columns or down into the data; keys
// it uses are set to 0.
void TCustomDBGridGx::InplaceEditKeyDown(QWidget* Control, WORD& Key, TShiftState Shift)
{
    if (!FFilterEdit || Control != FFilterEdit)
        return;
    TInplaceFilterEditGx* e = FilterEditor();
    // While the list is open the keys belong to the list.
    if (e->ListVisible())
        return;
    const bool ctrl = Shift.contains(ssCtrl);
    const bool shift = Shift.contains(ssShift);
    const bool alt = Shift.contains(ssAlt);
    const int len = e->EditText().size();
    const bool atStart = e->SelStart() == 0 && e->SelLength() == 0;
    const bool atEnd = e->SelStart() == len && e->SelLength() == 0;
    const int count = FColumns->Count();
    switch (Key) {
    // Tab wraps: with 5 columns, filters shown in 1 and 3 and the editor in 4, the search from 5
    // fails and restarts at 0, giving 1.
    case VK_TAB: {
        if (!FOptions.Contains(dgTabs))
            return;
        const int dir = shift ? -1 : 1;
        int to = NextFilterColumn(FFilterCol + dir, dir);
        // Restarts from the last column when going backwards.
        if (to < 0)
            to = NextFilterColumn(dir > 0 ? 0 : count - 1, dir);
        MoveToFilterColumn(to);
        Key = 0;
        return;
    }
    // The end columns themselves are reachable.
    case VK_END:
        // End moves columns only with Ctrl or when the caret is already at the end of the text.
        if (ctrl || atEnd) {
            MoveToFilterColumn(NextFilterColumn(count - 1, -1));
            Key = 0;
        }
        return;
    case VK_HOME:
        if (ctrl || atStart) {
            MoveToFilterColumn(NextFilterColumn(0, 1));
            Key = 0;
        }
        return;
    case VK_LEFT:
        if (ctrl || atStart) {
            MoveToFilterColumn(ctrl ? NextFilterColumn(0, 1) : NextFilterColumn(FFilterCol - 1, -1));
            Key = 0;
        }
        return;
    case VK_RIGHT:
        if (ctrl || atEnd) {
            MoveToFilterColumn(ctrl ? NextFilterColumn(count - 1, -1) : NextFilterColumn(FFilterCol + 1, 1));
            Key = 0;
        }
        return;
    case VK_UP:
        // Plain Up is consumed and does nothing.
        if (!shift && !ctrl && !alt)
            Key = 0;
        return;
    case VK_DOWN:
        // Plain or Ctrl+Down leaves the filter row for the data when the data link is active.
        if (((!shift && !ctrl && !alt) || (ctrl && !shift && !alt)) && FDataLink->Active()) {
            const int col = FFilterCol;
            StoreFilterEditText(col);
            // Plain Down first moves to the first buffered record; Ctrl+Down keeps the current
            // record.
            if (!ctrl && DataSet())
                FDataLink->MoveBy(-FDataLink->ActiveRecord());
            LeaveFilterEditMode();
            SetSelectedIndex(col);
            Key = 0;
        }
        return;
    case VK_F2:
        // F2 puts the caret at the end of the text.
        e->SetSelStart(len);
        e->SetSelLength(0);
        Key = 0;
        return;
    default:
        return;
    }
}

// The tab character is dropped, since Tab has already been handled in InplaceEditKeyDown.
void TCustomDBGridGx::InplaceEditKeyPress(QWidget* Control, QChar& Key)
{
    if (FFilterEdit && Control == FFilterEdit && Key == QChar(9))
        Key = QChar(0);
}

void TCustomDBGridGx::FilterEditorTakeFocus() { FilterEditor()->setFocus(); }

// Called with a column that is going away; if the editor belongs to it, the editor is detached and
// the mode ends without storing text.
void TCustomDBGridGx::FilterColumnGoes(TColumnGx* Column)
{
    if (!FFilterEdit || FilterEditor()->Column() != Column)
        return;
    FilterEditor()->SetColumn(nullptr);
    FilterEditor()->SetVisible(false);
    FFilterEditMode = false;
    FFilterCol = -1;
}

// Passes a typed character from the grid to the filter editor, opening the editor if needed;
// returns false if it was not taken.
bool TCustomDBGridGx::ForwardKeyToFilterEditor(QChar Key)
{
    // Only printable characters and backspace are forwarded.
    if (!FFilterEditMode || !FFilterEdit || !(Key.isPrint() || Key == QChar(8)))
        return false;
    TInplaceFilterEditGx* e = FilterEditor();
    // A hidden editor is reloaded first; if it still stays hidden the key is refused.
    if (!e->GetVisible())
        UpdateFilterEdit(true);
    if (!e->GetVisible())
        return false;
    e->setFocus();
    // The character goes to the editor's window that holds the focus.
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != e && !e->isAncestorOf(target)))
        target = e;
    // Backspace carries its key code; other characters carry only their text.
    const int qtKey = Key == QChar(8) ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
    // Posted events are delivered later from the event loop, after this returns.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, Qt::NoModifier, QString(Key)));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, Qt::NoModifier, QString(Key)));
    return true;
}

// Opens the filter editor when moving up from the data: on the selected column, or with row select
// on a shown filter column.
void TCustomDBGridGx::EnterFilterRowFromAbove()
{
    int col = SelectedIndex();
    // With row select the search starts at the last filter column, or at the left visible column
    // if that one is scrolled out.
    if (FOptions.Contains(dgRowSelect)) {
        col = NextFilterColumn(std::max(FFilterCol, 0), 1);
        if (col < 0 || DataToRawColumn(col) < LeftCol())
            col = NextFilterColumn(RawToDataColumn(LeftCol()), 1);
    }
    ShowFilterEdit(col);
}

// ---------------------------------------------------------------- applying

void TCustomDBGridGx::ApplyFilter()
{
    // Typed text is stored first so the apply sees it.
    if (FilterEditorVisible() && FFilterCol >= 0)
        StoreFilterEditText(FFilterCol);
    const int left = LeftCol();
    // Runs after the apply whether or not it throws: it restores the left column if it still
    // exists, reloads the editor, recalculates sums and repaints.
    auto after = [&] {
        if (left < TCustomGridGx::ColCount())
            SetLeftCol(left);
        UpdateFilterEdit(true);
        if (FSumList && FSumList->Active())
            FSumList->RecalcAll();
        Invalidate();
    };
    // A grid apply handler replaces the default apply.
    try {
        if (OnApplyFilter)
            OnApplyFilter(this);
        else
            DefaultApplyFilter();
    } catch (...) {
        after();
        throw;
    }
    after();
}

// Has the center apply the filter inside an update bracket that closes even on exceptions; without
// a center nothing happens.
void TCustomDBGridGx::DefaultApplyFilter()
{
    if (!FCenter)
        return;
    BeginUpdateGx();
    try {
        FCenter->ApplyFilter(this);
    } catch (...) {
        EndUpdateGx();
        throw;
    }
    EndUpdateGx();
}

void TCustomDBGridGx::ClearFilter()
{
    // The editor's text goes too: a half-typed condition must not stop the clearing.
    if (FilterEditorVisible())
        FilterEditor()->SetEditText(QString());
    // Leaving edit mode stores the now empty text before every column's filter is cleared.
    LeaveFilterEditMode();
    for (int i = 0; i < FColumns->Count(); ++i)
        FColumns->GetColumn(i)->STFilter()->Clear();
    Invalidate();
}

// ---------------------------------------------------------------- grid-wide settings

void TSTDBGridGxFilter::SetVisible(bool value)
{
    // Setting the same value has no effect.
    if (value == FVisible)
        return;
    FVisible = value;
    if (!FGrid)
        return;
    // Hiding the filter ends filter edit mode before the layout changes.
    if (!value)
        FGrid->LeaveFilterEditMode();
    FGrid->LayoutChanged();
    if (FGrid->EditorMode())
        FGrid->InvalidateEditor();
}

void TSTDBGridGxFilter::SetLocation(TSTFilterLocationGx value)
{
    // Setting the same location has no effect.
    if (value == FLocation)
        return;
    FLocation = value;
    if (FGrid)
        FGrid->LayoutChanged();
}

// The count never drops below zero.
void TSTDBGridGxFilter::EndUpdate()
{
    if (FUpdateCount > 0)
        --FUpdateCount;
}

// Visibility goes through SetVisible so the grid updates; FLocal is copied directly.
void TSTDBGridGxFilter::Assign(const TSTDBGridGxFilter& source)
{
    // SetVisible changes nothing when the value is the same.
    SetVisible(source.FVisible);
    FLocal = source.FLocal;
}
