// The data grid's option sets and its property setters.
#include "DBGridGx.h"
#include "DBGridGxCells.h"
#include "DBGridGxInputSelection.h"
#include "DBGridGxPaintIndicatorTitle.h"
#include "DBGridGxParts.h"
#include "DBGridGxStyle.h"
#include "DBGridGxUnit.h"
#include "platform/gui/ImageList.h"

void TCustomDBGridGx::SetBaseOption(TGridOptions Option, bool On)
{
    const TGridOptions current = BaseOptions();
    // Only one flag is set or cleared, and SetBaseOptions runs only when the set actually changes.
    const TGridOptions next = On ? (current | Option) : (current & ~Option);
    if (next != current)
        SetBaseOptions(next);
}

// ---------------------------------------------------------------- option sets

void TCustomDBGridGx::SetOptions(TDBGridOptions Value)
{
    if (Value == FOptions)
        return;
    TGridOptionsStateGx s;
    s.Options = FOptions;
    s.OptionsGx = FOptionsGx;
    s.RowSizingAllowed = FRowSizingAllowed;
    TranslateOptionsGx(s, Value);
    TGridOptions base = 0;
    // The base options are rebuilt from nothing. Extended vertical lines come from FOptionsGx, row
    // sizing from its own field, and the rest from the translation of the new value.
    if (FOptionsGx.Contains(dghExtendVertLines)) base |= goExtendVertLines;
    if (FRowSizingAllowed) base |= goRowSizing;
    if (s.Base.FixedVertLine) base |= goFixedVertLine;
    if (s.Base.VertLine) base |= goVertLine;
    if (s.Base.FixedHorzLine) base |= goFixedHorzLine;
    if (s.Base.HorzLine) base |= goHorzLine;
    if (s.Base.Tabs) base |= goTabs;
    if (s.Base.RowSelect) base |= goRowSelect;
    if (s.Base.Editing) base |= goEditing;
    if (s.Base.AlwaysShowEditor) base |= goAlwaysShowEditor;
    // Column sizing and moving stay as the reconciliation left them.
    base |= BaseOptions() & (goColSizing | goColMoving);
    SetBaseOptions(base);

    // Switching multi-select off clears both the bookmarks and the current selection.
    if (FOptions.Contains(dgMultiSelect) && !Value.Contains(dgMultiSelect)) {
        if (FBookmarks)
            FBookmarks->Clear();
        if (FSelection)
            FSelection->Clear();
    }
    ReconcileColumnOptions(Value, FOptionsGx, false);
    const TDBGridOptions old = FOptions;
    // The reconciliation may have changed dgColumnResize of the stored set only
    // when the value did not change it.
    TDBGridOptions stored = StoredOptionsGx(Value);
    // For example, when the value keeps dgColumnResize as it was, the stored set takes the bit the
    // reconciliation produced.
    if (old.Contains(dgColumnResize) == Value.Contains(dgColumnResize))
        stored.Set(dgColumnResize, FOptions.Contains(dgColumnResize));
    FOptions = stored;
    // A layout is requested only when the change of options calls for one. An open editor is
    // repainted either way.
    if (OptionsChangeNeedsLayoutGx(old, FOptions))
        LayoutChanged();
    if (InplaceEditorVisible())
        InvalidateEditor();
}

void TCustomDBGridGx::SetOptionsGx(TDBGridGxOptions Value)
{
    if (Value == FOptionsGx)
        return;
    if (FOptionsGx.Contains(dghMultiSortMarking) && !Value.Contains(dghMultiSortMarking)) {
        // a changed marker rebuilds the list: walk a copy
        std::vector<TColumnGx*> marked;
        // Index 0 is skipped, so the first entry of the sort list keeps its marker.
        for (int i = 1; i < FSortMarkedColumns.Count(); ++i)
            marked.push_back(FSortMarkedColumns[i]);
        for (TColumnGx* c : marked)
            if (c)
                c->Title()->SetSortMarker(smNoneGx);
    }
    // With FromOptionsGx true the reconciliation leaves FOptionsGx alone. The new value is stored
    // a few steps later.
    ReconcileColumnOptions(FOptions, Value, true);
    SetBaseOption(goExtendVertLines, Value.Contains(dghExtendVertLines));
    const bool autoFitRowHeightChanged =
        FOptionsGx.Contains(dghAutoFitRowHeight) != Value.Contains(dghAutoFitRowHeight);
    FOptionsGx = Value;
    // Row heights are recalculated only when auto-fit row height is toggled. A layout is requested
    // on every change.
    if (autoFitRowHeightChanged)
        UpdateAllDataRowHeights();
    LayoutChanged();
}

void TCustomDBGridGx::ReconcileColumnOptions(TDBGridOptions O, TDBGridGxOptions E, bool FromOptionsGx)
{
    // The reconciliation works on a snapshot. FOptions always takes the result, FOptionsGx only
    // when the call did not come from SetOptionsGx, and column sizing and moving then follow it.
    TGridOptionsStateGx s;
    s.Options = FOptions;
    s.OptionsGx = FOptionsGx;
    s.RowSizingAllowed = FRowSizingAllowed;
    ReconcileColumnOptionsGx(s, O, E, FromOptionsGx);
    FOptions = s.Options;
    if (!FromOptionsGx)
        FOptionsGx = s.OptionsGx;
    SetBaseOption(goColSizing, s.Base.ColSizing);
    SetBaseOption(goColMoving, s.Base.ColMoving);
}

void TCustomDBGridGx::SetRowSizingAllowed(bool Value)
{
    if (Value == FRowSizingAllowed)
        return;
    FRowSizingAllowed = Value;
    SetBaseOption(goRowSizing, Value);
}

bool TCustomDBGridGx::IsSelectionTypeAllowed(TDBGridGxSelectionType SelectionType) const
{
    // No selection is always allowed. Otherwise multi-select and the allowed set are both
    // required, and under row select only record bookmarks and select-all remain.
    if (SelectionType == gstNon)
        return true;
    if (!FOptions.Contains(dgMultiSelect) || !FAllowedSelections.Contains(SelectionType))
        return false;
    if (SelectionType == gstRecordBookmarks || SelectionType == gstAll)
        return true;
    return !FOptions.Contains(dgRowSelect);
}

void TCustomDBGridGx::SetAllowedSelections(TDBGridGxAllowedSelections Value)
{
    if (Value == FAllowedSelections)
        return;
    FAllowedSelections = Value;
    // A current selection whose type is no longer allowed is cleared.
    if (FSelection && FSelection->SelectionType() != gstNon && !Value.Contains(FSelection->SelectionType()))
        FSelection->Clear();
}

// ---------------------------------------------------------------- metric setters

void TCustomDBGridGx::SetTitleHeight(int Value)
{
    // This and the following plain metric setters request a layout on every call, even when the
    // value is unchanged.
    FTitleHeight = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetTitleLines(int Value)
{
    FTitleLines = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetVTitleMargin(int Value)
{
    FVTitleMargin = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetMinAutoFitWidth(int Value)
{
    FMinAutoFitWidth = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetUseMultiTitle(bool Value)
{
    FUseMultiTitle = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetFrozenCols(int Value)
{
    // Negative or unchanged values are ignored.
    if (Value == FFrozenCols || Value < 0)
        return;
    FFrozenCols = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetFooterRowCount(int Value)
{
    if (Value == FFooterRowCount || Value < 0)
        return;
    // The memory table is acquired before the footer count changes.
    AcquireMemTable();
    FFooterRowCount = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetRowHeight(int Value)
{
    // Negative values become 0, and the layout is requested before the row heights are
    // recalculated.
    if (Value < 0)
        Value = 0;
    if (Value == FNewRowHeight)
        return;
    FNewRowHeight = Value;
    LayoutChanged();
    UpdateAllDataRowHeights();
}

void TCustomDBGridGx::SetRowLines(int Value)
{
    if (Value < 0)
        Value = 0;
    if (Value == FRowLines)
        return;
    FRowLines = Value;
    LayoutChanged();
    UpdateAllDataRowHeights();
}

void TCustomDBGridGx::SetTitleFont(const TFont& Value)
{
    FSelfChangingTitleFont = true;
    FTitleFont.Assign(Value);
    FSelfChangingTitleFont = false;
    // The layout is requested only while titles are shown.
    if (FOptions.Contains(dgTitles))
        LayoutChanged();
}

void TCustomDBGridGx::SetFooterFont(const TFont& Value)
{
    FSelfChangingFooterFont = true;
    FFooterFont.Assign(Value);
    FSelfChangingFooterFont = false;
    if (FFooterRowCount > 0)
        LayoutChanged();
}

void TCustomDBGridGx::SetFooterColor(TColor Value)
{
    // Parent color is switched off even when the footer color is unchanged.
    TCustomControl::SetParentColor(false);
    FFooterColor = Value;
    if (FFooterRowCount > 0)
        InvalidateWholeGrid();
}

void TCustomDBGridGx::SetAutoFitColWidths(bool Value)
{
    if (Value == FAutoFitColWidths)
        return;
    FAutoFitColWidths = Value;
    // Switching auto-fit on seeds each start width from the current width. Switching it off
    // restores widths from the start widths, so the widths from before fitting return.
    if (Value) {
        for (int i = 0; i < FColumns->Count(); ++i)
            FColumns->GetColumn(i)->SetInitWidth(FColumns->GetColumn(i)->Width());
        SetScrollBarsStyle(TScrollStyle::ssVertical);
    } else {
        FColumns->BeginUpdate();
        for (int i = 0; i < FColumns->Count(); ++i)
            FColumns->GetColumn(i)->SetWidth(FColumns->GetColumn(i)->InitWidth());
        FColumns->EndUpdate();
        SetScrollBarsStyle(TScrollStyle::ssBoth);
    }
    // Under auto-fit the view returns to the first scrollable column.
    if (Value && FixedCols() < TCustomGridGx::ColCount())
        SetLeftCol(FixedCols());
    LayoutChanged();
}

void TCustomDBGridGx::SetInterlinear(int Value)
{
    FInterlinear = Value;
    LayoutChanged();
}

void TCustomDBGridGx::BorderStyleChanged()
{
    CreateWnd();
    InvalidateWholeGrid();
}

void TCustomDBGridGx::FlatChanged()
{
    // A flat grid gets an interlinear gap of 2 and any other gets 4. The window is recreated and a
    // layout requested.
    FInterlinear = Flat() ? 2 : 4;
    CreateWnd();
    LayoutChanged();
}

// ---------------------------------------------------------------- small setters

void TCustomDBGridGx::SetColor(TColor Value)
{
    TCustomControl::SetColor(Value);
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetDrawMemoText(bool Value)
{
    FDrawMemoText = Value;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetDrawGraphicData(bool Value)
{
    FDrawGraphicData = Value;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetEditButtonsShowOptions(TEditButtonsShowOptionsGx Value)
{
    if (Value == FEditButtonsShowOptions)
        return;
    FEditButtonsShowOptions = Value;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    FReadOnly = Value;
    InvalidateWholeGrid();
    // SetColWidthsFromColumns is re-run, which also reapplies tab stops.
    SetColWidthsFromColumns();
}

void TCustomDBGridGx::SetContraColCount(int Value)
{
    // A negative count raises an error before the equality check.
    if (Value < 0)
        ::RaiseGridError(QStringLiteral("FContraColCount can not be negative."));
    if (Value == FContraColCount)
        return;
    FContraColCount = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetEvenRowColor(TColor Value)
{
    // The stored flag is set even when the color does not change.
    FEvenRowColorStored = true;
    if (Value == FEvenRowColor)
        return;
    FEvenRowColor = Value;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetOddRowColor(TColor Value)
{
    FOddRowColorStored = true;
    if (Value == FOddRowColor)
        return;
    FOddRowColor = Value;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::SetTitleImages(TImageList* Value)
{
    if (Value == FTitleImages)
        return;
    FTitleImages = Value;
    LayoutChanged();
}

void TCustomDBGridGx::SetHorzScrollBar(const TDBGridGxScrollBar& Value) { FHorzScrollBar->Assign(Value); }
void TCustomDBGridGx::SetVertScrollBar(const TDBGridGxScrollBar& Value) { FVertScrollBar->Assign(Value); }
void TCustomDBGridGx::SetSumList(const TDBGridGxSumList& Value)
{
    // Only the sum collection and the active state are copied.
    FSumList->SetSumCollection(*Value.SumCollection());
    FSumList->SetActive(Value.Active());
}
void TCustomDBGridGx::SetDataGrouping(const TDBGridGxDataGroupsGx& Value) { FDataGrouping->Assign(Value); }
void TCustomDBGridGx::SetIndicatorTitle(const TDBGridGxIndicatorTitle& Value) { FIndicatorTitle->Assign(Value); }
void TCustomDBGridGx::SetRowDetailPanel(const TRowDetailPanelGx& Value) { FRowDetailPanel->Assign(Value); }
void TCustomDBGridGx::SetRowPanel(const TGridRowPanelGx& Value) { FGridRowPanel->Assign(Value); }
void TCustomDBGridGx::SetSTFilter(const TSTDBGridGxFilter& Value) { FSTFilter->Assign(Value); }

void TCustomDBGridGx::SetColumns(const TDBGridColumnsGx& Value)
{
    FColumns->Assign(Value);
}

void TCustomDBGridGx::SetTryUseMemTableInt(bool Value)
{
    if (Value == FTryUseMemTableInt)
        return;
    FTryUseMemTableInt = Value;
    AcquireMemTable();
}

// ---------------------------------------------------------------- sort marking

void TCustomDBGridGx::SetSortMarkedColumns()
{
    // A column with sort index n goes into slot n - 1, and the list grows to the largest index.
    // With indexes 2 and 1, the list has two slots. When two columns share an index, the later one
    // wins.
    FSortMarkedColumns.Clear();
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        const int index = c->Title()->SortIndex();
        if (index > 0) {
            if (FSortMarkedColumns.Count() < index)
                FSortMarkedColumns.SetCount(index);
            FSortMarkedColumns.SetColumn(index - 1, c);
        }
    }
}

void TCustomDBGridGx::SortMarkingChanged()
{
    // Nothing happens without automatic sort marking. A handler, when set, replaces the default
    // sorting.
    if (!FOptionsGx.Contains(dghAutoSortMarking))
        return;
    if (OnSortMarkingChanged)
        OnSortMarkingChanged(this);
    else
        DefaultApplySorting();
}

void TCustomDBGridGx::KeyUp(WORD& Key, TShiftState Shift)
{
    // Releasing Ctrl ends a marking gesture and applies the sorting once. The base KeyUp always
    // runs afterward.
    if (FSortMarking && Key == VK_CONTROL) {
        FSortMarking = false;
        SortMarkingChanged();
    }
    TCustomGridGx::KeyUp(Key, Shift);
}
