// The data grid's layout pass: columns, grid columns and rows, metrics,
// auto-fitting and titles; the reactions that lead to it.
#include "DBGridGx.h"
#include "DBGridGxInputSelection.h"
#include "DBGridGxMetrics.h"
#include "DBGridGxParts.h"
#include "DBGridGxPaintScrollBar.h"
#include "grid/support/EditButtonPaintGx.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include <algorithm>

namespace {

// Runs a closure when the scope ends, also when an exception passes.
template <class F> struct Finally {
    // The closure is held by value and run from the destructor, so a local Finally performs its
    // closing call (UnlockPaint, EndUpdate, EndLayoutGx and so on) whether the block returns
    // normally or throws. Several Finally objects in one block run in reverse order of
    // declaration.
    F f;
    ~Finally() { f(); }
};
// This deduction guide lets `Finally name{[...]{...}}` take F from the lambda's own type, so
// callers never have to spell that type out.
template <class F> Finally(F) -> Finally<F>;

// Text metrics the pass reads (the device's TEXTMETRIC in the original sense).
struct TTextMetricGx {
    int Height = 0, ExternalLeading = 0, InternalLeading = 0;
};

TTextMetricGx TextMetricsOf(const TFont& font)
{
    TCanvas canvas;
    canvas.SetFont(font);
    TTextMetricGx tm;
    tm.Height = canvas.FontHeight();
    tm.ExternalLeading = canvas.FontExternalLeading();
    // A negative font height is the em height in pixels, so the internal leading is the line
    // height minus that em. For example, a line height of 16 and a font height of -13 give an
    // internal leading of 3. A positive font height makes em equal to the line height, which gives
    // a leading of 0, and the result is clamped so it never goes below 0.
    const int em = font.Height() < 0 ? -font.Height() : tm.Height;
    tm.InternalLeading = std::max(0, tm.Height - em);
    return tm;
}

// Each call measures on a fresh canvas. Callers pass "Wg" so that both ascender and descender are
// counted.
int TextHeightOf(const TFont& font, const QString& text)
{
    TCanvas canvas;
    canvas.SetFont(font);
    return canvas.TextHeight(text);
}

} // namespace

// ---------------------------------------------------------------- requests

void TCustomDBGridGx::LayoutChanged()
{
    // Requests that arrive during destruction are dropped. All others go to FLocks, which decides
    // when PerformLayout runs.
    if (FDestroying)
        return;
    FLocks.LayoutChanged();
}

bool TCustomDBGridGx::HasIndicator() const
{
    // Either option creates the leading indicator column, so both feed FIndicatorOffset.
    return FOptions.Contains(dgIndicator) || FOptionsGx.Contains(dghShowRecNo);
}

bool TCustomDBGridGx::HasTitles() const
{
    return FOptions.Contains(dgTitles);
}

bool TCustomDBGridGx::FilterRowUnderTitle() const
{
    return FSTFilter && FSTFilter->Visible() && FSTFilter->Location() == stflUnderTitleFilterGx;
}

int TCustomDBGridGx::TopDataOffset() const
{
    // Counts the fixed rows above the first data row. With titles on and the filter row placed
    // under them, the result is 2.
    return (HasTitles() ? 1 : 0) + (FilterRowUnderTitle() ? 1 : 0);
}

bool TCustomDBGridGx::IsUseMultiTitle() const
{
    // An active row panel always switches multi-line titles off, even when FUseMultiTitle is set.
    return FUseMultiTitle && !RowPanelActive();
}

// ---------------------------------------------------------------- the pass

void TCustomDBGridGx::PerformLayout()
{
    // Nothing before the grid is complete (a request from the constructor) or while it goes.
    if (FDestroying || !FColumns || !FDataLink || !FSTFilter || !FGridRowPanel)
        return;
    ++FLayoutPassCount;
    FSizeChanged = false;   // the pass answers a waiting size change

    // 1. The pass answers a queued deferred request too.
    if (HandleAllocated())
        FLocks.DiscardDeferred();
    // The pass starts with this flag clear. CalcRowMetrics sets it again when the row panel
    // supplies the row height.
    FColWidthsChanged = false;
    // Painting stays locked for the whole pass, and the Finally below releases the lock even if a
    // step throws.
    LockPaint();
    Finally unlockPaint{[this] { UnlockPaint(); }};

    // 2. Run-time columns go once stored ones follow them.
    for (int i = 1; i < FColumns->Count(); ++i)
        if (FColumns->GetColumn(i)->Stored() && !FColumns->GetColumn(i - 1)->Stored()) {
            for (int k = FColumns->Count() - 1; k >= 0; --k)
                if (!FColumns->GetColumn(k)->Stored())
                    delete FColumns->GetColumn(k);
            break;
        }

    // 3.
    FIndicatorOffset = HasIndicator() ? 1 : 0;

    // 4.
    FDataLink->ClearMapping();
    if (FDataLink->Active())
        BuildFieldMap();

    // 5.
    BindColumns();

    // 6.
    FVisibleColumns.Clear();
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->GetColumn(i)->Visible())
            FVisibleColumns.Add(FColumns->GetColumn(i));
    // The count must come from the full column list, because it counts invisible columns inside
    // and right after the frozen zone.
    const int hidden = CountHiddenLeading();

    // 7. The places of the row panel's cells; in row-panel mode the columns follow their places.
    if (HandleAllocated()) {
        // The visible list is rebuilt after sorting, because sorting reorders FColumns.
        FColumns->RelayoutCellsInRowPanel();
        if (RowPanelActive()) {
            SortColumnsByRowPanelPlacement();
            FVisibleColumns.Clear();
            for (int i = 0; i < FColumns->Count(); ++i)
                if (FColumns->GetColumn(i)->Visible())
                    FVisibleColumns.Add(FColumns->GetColumn(i));
        }
    }

    // 8. Grid columns.
    const bool activeOrCustomized = FDataLink->Active() || FColumns->State() == csCustomized;
    const TFixedColsGx fixed = CalcFixedColsGx(FFrozenCols, FIndicatorOffset, FVisibleColumns.Count(),
                                               FColumns->Count(), FContraColCount, activeOrCustomized, hidden);
    // Only what changes is given to the base grid (a changed fixed count resets its current cell).
    const int newCount = std::max(1, fixed.ColCount);
    const int newFixed = std::max(0, std::min(fixed.FixedCols, newCount - 1));
    const int newFrozen = std::max(0, std::min(fixed.FrozenCount, newFixed));
    // The contra count is zeroed before the column count changes and then applied against the new
    // count. This only happens when either value differs.
    if (TCustomGridGx::ColCount() != newCount || TCustomGridGx::ContraColCount() != fixed.ContraCols) {
        TCustomGridGx::SetContraColCount(0);
        TCustomGridGx::SetColCount(newCount);
        TCustomGridGx::SetContraColCount(fixed.ContraCols);
    }
    // The frozen count is lowered first, so it never exceeds the fixed count while SetFixedCols
    // runs. For example, with frozen 3 and a new fixed count of 1, the calls set frozen 1, then
    // fixed 1, then frozen to its final value.
    TCustomGridGx::SetFrozenColCount(std::min(FrozenColCount(), newFixed));
    TCustomGridGx::SetFixedCols(newFixed);
    TCustomGridGx::SetFrozenColCount(newFrozen);

    // 9. Row metrics.
    CalcRowMetrics();

    // 10. Scroll bars: the horizontal one belongs to the base grid unless the
    // columns fit the width; the grid drives the vertical one itself.
    const bool horz = !FAutoFitColWidths && FHorzScrollBar->Visible() &&
                      !FHorzScrollBar->ExtScrollBar();
    // The window always has room for the vertical bar; the grid fills it (UpdateScrollBar).
    const TScrollStyle style = horz ? TScrollStyle::ssBoth : TScrollStyle::ssVertical;
    // The style and the scroll bar are updated only when the style actually changes.
    if (style != ScrollBarsStyle()) {
        SetScrollBarsStyle(style);
        UpdateScrollBar();
    }

    // 11.
    SetColWidthsFromColumns();

    // 12.
    if (FAutoFitColWidths && HandleAllocated()) {
        UpdateScrollBar();
        AutoFitColumns();
    }

    // 13.
    CalcTitleMetrics();

    // 14.
    SetColWidthsFromColumns();

    // 15.
    {
        // With row select on, the Finally restores the left column after UpdateRowCount, but only
        // if that column is still a scrollable grid column.
        const int leftCol = LeftCol();
        const bool rowSelect = FOptions.Contains(dgRowSelect);
        Finally restore{[this, leftCol, rowSelect] {
            if (rowSelect && leftCol >= FixedCols() && leftCol < TCustomGridGx::ColCount())
                SetLeftCol(leftCol);
        }};
        UpdateRowCount();
    }

    // 16.
    if (FRowDetailPanel->Active())
        UpdateRowDetailPanel();
    UpdateActiveRow();
    InvalidateWholeGrid();
    if (FSelection && FSelection->SelectionType() == gstColumns)
        FSelection->Refresh();
    if (FFilterEditMode)
        LeaveFilterEditMode();

    // 17.
    UpdateGridLineColors();
}

void TCustomDBGridGx::BindColumns()
{
    TDBGridColumnsGx* columns = FColumns.get();
    // Customized columns keep their own list and only drop their field references. No column is
    // deleted or added.
    if (columns->State() == csCustomized) {
        for (int i = 0; i < columns->Count(); ++i)
            columns->GetColumn(i)->ForgetField();
        return;
    }
    TDataSet* ds = DataSet();
    const bool active = FDataLink->Active();
    columns->BeginUpdate();
    Finally end{[columns] { columns->EndUpdate(); }};
    // With an active link or persistent fields, each column whose field is not among the mapped
    // fields is deleted, walking from the end. Otherwise every column goes.
    if (active || (ds && !ds->DefaultFields())) {
        for (int k = columns->Count() - 1; k >= 0; --k) {
            TColumnGx* column = columns->GetColumn(k);
            TField* field = column->Field();
            bool mapped = false;
            if (field)
                for (int m = 0; m < FDataLink->FieldCount() && !mapped; ++m)
                    mapped = FDataLink->GetMappedField(m) == field;
            if (!mapped)
                delete column;
        }
    } else {
        columns->Clear();
    }
    // There is one position per mapped field. When there are no fields and no columns, one
    // position remains, so a single default column without a field is created.
    const int positions = std::max(FDataLink->FieldCount(), columns->Count() == 0 ? 1 : 0);
    // Position j takes the column bound to field j, searching only from j onward because earlier
    // positions are already placed. A missing column is appended and moved to j, so columns follow
    // map order and unmatched columns end up last.
    for (int j = 0; j < positions; ++j) {
        TField* field = j < FDataLink->FieldCount() ? FDataLink->GetMappedField(j) : nullptr;
        int found = -1;
        if (field)
            for (int k = j; k < columns->Count() && found < 0; ++k)
                if (columns->GetColumn(k)->Field() == field)
                    found = k;
        if (found < 0) {
            TColumnGx* column = columns->AddDefaultColumn();
            if (field)
                column->SetField(field);
            found = columns->Count() - 1;
        }
        if (found != j)
            columns->Move(found, j);
    }
}

// The first loop widens its bound by each invisible column it meets, so the zone covers
// FFrozenCols visible columns. With 2 frozen and visibility V,H,V,H,H,V, the first loop counts 1
// and stops at index 3. The second loop then adds indexes 3 and 4, which returns 3.
int TCustomDBGridGx::CountHiddenLeading() const
{
    int hidden = 0;
    const int count = FColumns->Count();
    for (int i = 0; i < count && i < FFrozenCols + hidden; ++i)
        if (!FColumns->GetColumn(i)->Visible())
            ++hidden;
    // Invisible columns directly after the zone belong to it.
    for (int i = FFrozenCols + hidden; i < count && !FColumns->GetColumn(i)->Visible(); ++i)
        ++hidden;
    return hidden;
}

void TCustomDBGridGx::CalcRowMetrics()
{
    const TFont& font = *TCustomControl::Font();
    const int line = FOptions.Contains(dgRowLines) ? GridLineWidth() : 0;
    // The padding is 1 for a flat grid or 3 otherwise, plus the row line width when row lines are
    // on. Not flat, a line width of 1 and a text height of 16 give a row height of 20.
    const int P = (Flat() ? 1 : 3) + line;
    const int TH = TextHeightOf(font, QStringLiteral("Wg"));
    const TTextMetricGx tm = TextMetricsOf(font);
    // An explicit height or line count replaces the padded text height. With FNewRowHeight 0, two
    // lines, Height 16 and ExternalLeading 0, the result is 32.
    if (FNewRowHeight > 0 || FRowLines > 0)
        FStdDefaultRowHeight = FNewRowHeight + (tm.ExternalLeading + tm.Height) * FRowLines;
    else
        FStdDefaultRowHeight = P + TH;
    if (FOptionsGx.Contains(dghFitRowHeightToText))
        FStdDefaultRowHeight = FitRowHeightToTextGx(FStdDefaultRowHeight, P, TH, FRowLines, FNewRowHeight);
    // The row panel's master cell height overrides every other rule. The widths are then flagged
    // as changed too.
    if (RowPanelActive() && FGridMasterCellHeight > 0) {
        FStdDefaultRowHeight = FGridMasterCellHeight;
        FColWidthsChanged = true;
    }
    // For a row no taller than 1.5 button widths, the edit button takes the whole row height. With
    // a button width of 16 the threshold is 24, so a row of 20 gives a button height of 20.
    if (FStdDefaultRowHeight <= qRound(FInplaceEditorButtonWidth * 1.5))
        FInplaceEditorButtonHeight = FStdDefaultRowHeight;
    else
        FInplaceEditorButtonHeight = DefaultEditButtonHeight(FInplaceEditorButtonWidth, Flat());
    // Word wrap is allowed only when one full line of text, including both leadings and the
    // interlinear gap, is shorter than the row.
    FAllowWordWrap = tm.ExternalLeading + tm.Height + tm.InternalLeading + FInterlinear < FStdDefaultRowHeight;
    if (FOptions.Contains(dgTitles) && !IsUseMultiTitle()) {
        int height = 0;
        for (int i = 0; i < FColumns->Count(); ++i)
            height = std::max(height, TextHeightOf(*FColumns->GetColumn(i)->Title()->Font(), QStringLiteral("Wg")) +
                                          FInterlinear);
        // The loop only yields 0 when no column contributes height, for example when there are no
        // columns. The grid's own title font then sets the height.
        if (height == 0)
            height = TextHeightOf(FTitleFont, QStringLiteral("Wg")) + FInterlinear;
        FTitleRowHeight = height;
    }
}

void TCustomDBGridGx::AutoFitColumns()
{
    const int clientWidth = ClientWidth();
    const int indicatorWidth = FIndicatorOffset > 0 ? TCustomGridGx::ColWidths(0) : 0;
    if (RowPanelActive()) {
        // The panel's cells scale with the panel to the room there is.
        const int avail = clientWidth - indicatorWidth - (FOptions.Contains(dgColLines) ? 1 : 0);
        const int from = FGridMasterCellWidth + GridLineWidth();
        if (from > 0 && avail > 0 && from != avail)
            FColumns->ScaleWidths(from, avail);
        return;
    }
    // fit[i] and cols[i] describe the same column. AutoFitColumnWidthsGx rewrites Width and
    // NotInWidthRange in fit.
    std::vector<TAutoFitColumnGx> fit;
    std::vector<TColumnGx*> cols;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        TAutoFitColumnGx a;
        a.Visible = c->Visible();
        a.AutoFit = c->AutoFitColWidth();
        a.InitWidth = c->InitWidth();
        a.Width = c->Width();
        a.MinWidth = c->MinWidth();
        a.MaxWidth = c->MaxWidth();
        fit.push_back(a);
        cols.push_back(c);
    }
    AutoFitColumnWidthsGx(fit, clientWidth, FMinAutoFitWidth, indicatorWidth, FOptions.Contains(dgColLines),
                          FIndicatorOffset > 0, FExtraFirstColumnWidth);
    FColumns->BeginUpdate();
    Finally end{[this] { FColumns->EndUpdate(); }};
    // Only visible auto-fit columns receive a fitted width. The column update is batched until the
    // Finally ends it.
    for (size_t i = 0; i < cols.size(); ++i)
        if (fit[i].Visible && fit[i].AutoFit) {
            const int init = cols[i]->InitWidth();
            cols[i]->SetWidth(fit[i].Width);
            cols[i]->SetInitWidth(init);   // setting a width keeps the fitting's start
            cols[i]->SetNotInWidthRange(fit[i].NotInWidthRange);
        }
}

void TCustomDBGridGx::CalcTitleMetrics()
{
    if (!FOptions.Contains(dgTitles))
        return;
    // An explicit title height or line count sizes the title from the tallest column title font. A
    // tie keeps the first font found, and FTitleFont is used when there are no columns.
    if (FTitleHeight != 0 || FTitleLines != 0) {
        TFont* tallest = &FTitleFont;
        int tallestHeight = -1;
        for (int i = 0; i < FColumns->Count(); ++i) {
            TFont* f = FColumns->GetColumn(i)->Title()->Font();
            const int h = TextMetricsOf(*f).Height;
            if (h > tallestHeight) {
                tallestHeight = h;
                tallest = f;
            }
        }
        const TTextMetricGx tm = TextMetricsOf(*tallest);
        FTitleHeightFull = TitleHeightFullGx(FTitleLines, tm.Height, tm.ExternalLeading, FTitleHeight,
                                             FOptions.Contains(dgRowLines));
        FTitleRowHeight = FTitleHeightFull;
    }
    // The leaf array gets one entry per column before the tree is built. The title row height then
    // comes from the tree, minus 1 for a 3D fixed look or 3 otherwise.
    if (IsUseMultiTitle()) {
        FLeafFieldArr.assign(size_t(FColumns->Count()), LeafCol{});
        CreateFieldTree(FHeadTree.get(), FColumns.get(), FTitleRowHeight, FOptions.Contains(dgColLines),
                        FLeafFieldArr);
        FTitleRowHeight = CalcHeadTreeHeight(FHeadTree.get()) - (FOptionsGx.Contains(dghFixed3D) ? 1 : 3);
    }
    // The row panel's master cell height overrides the title height too.
    if (RowPanelActive() && FGridMasterCellHeight > 0)
        FTitleRowHeight = FGridMasterCellHeight;
}

int TCustomDBGridGx::CalcHeadTreeHeight(THeadTreeNode* Node)
{
    TCanvas canvas;
    canvas.SetFont(FTitleFont);
    return ::CalcHeadTreeHeight(Node, FVTitleMargin, HeadTextHeightOnCanvas(&canvas, &FTitleFont, FVTitleMargin));
}

void TCustomDBGridGx::SetColWidthsFromColumns()
{
    // Each active group level adds 18 pixels to the first visible column, so two levels add 36.
    FExtraFirstColumnWidth = FDataGrouping->Active() ? 18 * FDataGrouping->ActiveGroupLevelsCount() : 0;
    const bool colLines = FOptions.Contains(dgColLines);
    // In row-panel mode the first data grid column spans the master cell width. The others
    // collapse to -1 with column lines or to 0 without them, the same way hidden columns do below.
    if (RowPanelActive()) {
        if (FIndicatorOffset < TCustomGridGx::ColCount())
            TCustomGridGx::SetColWidths(FIndicatorOffset, FGridMasterCellWidth);
        for (int i = FIndicatorOffset + 1; i < FullColCount(); ++i)
            TCustomGridGx::SetColWidths(i, colLines ? -1 : 0);
    } else {
        bool first = true;
        for (int i = 0; i < FColumns->Count(); ++i) {
            const int col = i + FIndicatorOffset;
            if (col >= FullColCount())
                break;
            TColumnGx* c = FColumns->GetColumn(i);
            const bool visible = c->Visible();
            TField* f = FDataLink->Active() ? c->Field() : nullptr;
            // A tab stop is set only on a visible, writable column whose field is not calculated.
            // Without an active link every data column loses its tab stop.
            SetTabStops(col, visible && !c->ReadOnly() && f && !f->Calculated());
            int w = visible ? c->Width() : (colLines ? -1 : 0);
            if (visible && first) {
                w += FExtraFirstColumnWidth;
                first = false;
            }
            // Only widths that differ are written to the base grid.
            if (TCustomGridGx::ColWidths(col) != w)
                TCustomGridGx::SetColWidths(col, w);
        }
    }
    if (FIndicatorOffset > 0 && HandleAllocated())
        TCustomGridGx::SetColWidths(0, CalcIndicatorColWidth());
    // The field ends up holding the last grid column with a positive width, or -1 when there is
    // none. Collapsed columns are skipped.
    FLastVisibleCol = -1;
    for (int i = FullColCount() - 1; i >= 0; --i)
        if (TCustomGridGx::ColWidths(i) > 0) {
            FLastVisibleCol = i;
            break;
        }
}

int TCustomDBGridGx::CalcIndicatorColWidth()
{
    TDataSet* ds = DataSet();
    // The record count is read only with an active link and a dataset. Otherwise the width is
    // computed from 0.
    const int count = FDataLink && FDataLink->Active() && ds ? ds->RecordCount() : 0;
    TCanvas canvas;
    return CalcIndicatorColWidthGx(&canvas, *TCustomControl::Font(), FOptions.Contains(dgIndicator),
                                   FOptionsGx.Contains(dghShowRecNo), ds != nullptr, count);
}

void TCustomDBGridGx::UpdateGridLineColors()
{
    TGridLineColorsGx* colors = GridLineColors();
    if (!colors)
        return;
    TColor dark;
    if (Flat())
        dark = clGray;
    else
        dark = clBlack;   // visual themes are not drawn by this program
    colors->SetDarkColor(dark);
    // The contra vertical lines take the dark color when the footer is drawn in 3D or its color
    // differs from clWindow. Otherwise they take the bright color.
    const bool darkContra = FOptionsGx.Contains(dghFooter3D) || FFooterColor != clWindow;
    colors->SetVertAreaContraVertColor(darkContra ? colors->GetDarkColor() : colors->GetBrightColor());
}

void TCustomDBGridGx::BuildFieldMap()
{
    TDataSet* ds = DataSet();
    // Customized columns produce a sparse map with one entry per column in column order, visible
    // or not. Otherwise only visible dataset fields are mapped, in dataset order.
    if (FColumns->State() == csCustomized) {
        FDataLink->SetSparseMap(true);
        for (int i = 0; i < FColumns->Count(); ++i)
            FDataLink->AddMapping(FColumns->GetColumn(i)->FieldName());
    } else if (ds) {
        FDataLink->SetSparseMap(false);
        for (TField* f : ds->Fields())
            if (f->Visible())
                FDataLink->AddMapping(f->FieldName());
    }
}

// ---------------------------------------------------------------- reactions

void TCustomDBGridGx::ColWidthsChanged()
{
    // Before the link and the columns exist, only the base grid's reaction runs.
    if (!FDataLink || !FColumns) {
        TCustomGridGx::ColWidthsChanged();
        return;
    }
    // The filter editor follows its cell once the bracket below has ended.
    Finally placeFilterEdit{[this] {
        if (FFilterEditMode)
            UpdateFilterEdit(false);
    }};
    if (FSTFilter)
        FSTFilter->BeginUpdate();
    // The Finally objects unwind in reverse order, so the filter's EndUpdate runs before the
    // filter editor is placed.
    Finally endFilter{[this] {
        if (FSTFilter)
            FSTFilter->EndUpdate();
    }};
    bool locked = false;
    // Widths are clamped and copied back only when the layout bracket can be taken. Otherwise only
    // the base grid reacts, and no width reaches the columns.
    if ((FDataLink->Active() || FColumns->State() == csCustomized) && TryBeginLayoutGx()) {
        locked = true;
        Finally endLayout{[this] { EndLayoutGx(); }};
        TCustomGridGx::ColWidthsChanged();
        bool firstVisible = true;
        for (int i = FIndicatorOffset; i < FullColCount(); ++i) {
            const int dataCol = i - FIndicatorOffset;
            if (dataCol >= FColumns->Count())
                break;
            TColumnGx* c = FColumns->GetColumn(dataCol);
            const int extra = (c->Visible() && firstVisible) ? FExtraFirstColumnWidth : 0;
            if (c->Visible())
                firstVisible = false;
            // The added first-column width is left out of the clamp. A grid width of 120 with 36
            // added gives 84, and a maximum of 80 sets the grid column to 116.
            int w = TCustomGridGx::ColWidths(i) - extra;
            if (c->MaxWidth() > 0 && w > c->MaxWidth())
                w = c->MaxWidth();
            if (c->MinWidth() > 0 && w < c->MinWidth())
                w = c->MinWidth();
            if (TCustomGridGx::ColWidths(i) != w + extra)
                TCustomGridGx::SetColWidths(i, w + extra);
        }
        firstVisible = true;
        for (int i = 0; i < FColumns->Count(); ++i) {
            TColumnGx* c = FColumns->GetColumn(i);
            if (!c->Visible())
                continue;
            const int col = i + FIndicatorOffset;
            const int extra = firstVisible ? FExtraFirstColumnWidth : 0;
            firstVisible = false;
            if (col >= FullColCount())
                break;
            const int newWidth = TCustomGridGx::ColWidths(col) - extra;
            // Without auto-fit, the new width simply becomes the column's width.
            if (!FAutoFitColWidths) {
                c->SetWidth(newWidth);
                continue;
            }
            const int oldWidth = c->Width();
            if (newWidth == oldWidth)
                continue;
            if (FOptionsGx.Contains(dghResizeWholeRightPart)) {
                // The rounding helper returns -1 for a zero divisor, so the max(1, ...) below
                // gives such right columns an InitWidth of 1.
                auto mulDivRound = [](int a, int b, int d) { return d == 0 ? -1 : MulDiv(a, b, d); };
                // A column sized from nothing has no proportion to keep: it takes the width given.
                if (c->AutoFitColWidth())
                    c->SetInitWidth(oldWidth == 0 ? std::max(1, TCustomGridGx::ColWidths(col))
                                                  : mulDivRound(TCustomGridGx::ColWidths(col), c->InitWidth(), oldWidth));
                else
                    c->SetWidth(newWidth);
                // D sums the widths of the visible auto-fit columns to the right. Each of their
                // start widths is then scaled by (D + old - new) / D. With D 200, old 100 and new
                // 150, each is scaled by 150/200.
                int D = 0;
                for (int k = i + 1; k < FColumns->Count(); ++k) {
                    TColumnGx* r = FColumns->GetColumn(k);
                    if (r->Visible() && r->AutoFitColWidth())
                        D += r->Width();
                }
                for (int k = i + 1; k < FColumns->Count(); ++k) {
                    TColumnGx* r = FColumns->GetColumn(k);
                    if (r->Visible() && r->AutoFitColWidth())
                        r->SetInitWidth(std::max(1, mulDivRound(D + oldWidth - newWidth, r->InitWidth(), D)));
                }
            } else if (c->AutoFitColWidth()) {
                // The start width is scaled by new/old, and the next visible column gives up the
                // difference, floored at 0. Start 100, old 100 and new 130 give 130, and the
                // neighbour loses 30.
                const int oldInit = c->InitWidth();
                const int newInit = oldWidth == 0 ? oldInit : MulDiv(oldInit, newWidth, oldWidth);
                c->SetInitWidth(newInit);
                for (int k = i + 1; k < FColumns->Count(); ++k) {
                    TColumnGx* r = FColumns->GetColumn(k);
                    if (r->Visible()) {
                        r->SetInitWidth(std::max(0, r->InitWidth() + oldInit - newInit));
                        break;
                    }
                }
            } else {
                c->SetWidth(newWidth);
            }
        }
    } else {
        TCustomGridGx::ColWidthsChanged();
    }
    // Cached editor positions are reset because cell positions may have moved.
    FInplaceRow = -1;
    FInplaceColInRowPanel = -1;
    // Row heights are recomputed at once only with an active link, a memory table and the bracket
    // taken. Otherwise the flag leaves them to a later pass.
    if (!FDataLink->Active() || !HasMemTable() || !locked)
        FColWidthsChanged = true;
    else {
        BeginLayoutGx();
        Finally endLayout{[this] { EndLayoutGx(); }};
        UpdateAllDataRowHeights();
    }
    if (OnColWidthsChanged)
        OnColWidthsChanged(this);
    UpdateExtHorzScrollBar();
}

void TCustomDBGridGx::ColumnMoved(int FromIndex, int ToIndex)
{
    // The filter editor follows its cell once the bracket below has ended.
    Finally placeFilterEdit{[this] {
        if (FFilterEditMode)
            UpdateFilterEdit(false);
    }};
    if (FSTFilter)
        FSTFilter->BeginUpdate();
    Finally endFilter{[this] {
        if (FSTFilter)
            FSTFilter->EndUpdate();
    }};
    // Grid indexes become data column indexes. The column moves only when both are in range, but
    // the event receives the converted values as they are.
    const int from = RawToDataColumn(FromIndex);
    const int to = RawToDataColumn(ToIndex);
    if (from >= 0 && from < FColumns->Count() && to >= 0 && to < FColumns->Count())
        FColumns->GetColumn(from)->SetIndex(to);
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
    FFilterCol = SelectedIndex();
}

void TCustomDBGridGx::DataChanged()
{
    // Nothing happens without a window or while the sum list is being recalculated.
    if (!HandleAllocated() || FSumListRecalcing)
        return;
    if (FRowDetailPanel->Visible() && FDataLink->Active()) {
        TDataSet* ds = DataSet();
        // The detail panel closes once the dataset's current bookmark no longer matches the link's
        // last one.
        if (ds && ds->GetBookmark() != FDataLink->LastBookmark())
            FRowDetailPanel->SetVisible(false);
    }
    // An unchanged indicator width needs only a row count update. A new width, such as one from a
    // record count that gains a digit, requests a full layout with the size flag set.
    const int width = CalcIndicatorColWidth();
    if (width == FRecNoTextWidth)
        UpdateRowCount();
    else {
        FRecNoTextWidth = width;
        FSizeChanged = true;
        LayoutChanged();
    }
    const bool wasVisible = FVertScrollBar->IsScrollBarVisible();
    UpdateScrollBar();
    // Under auto-fit, a vertical bar that appears or disappears changes the client width, so a
    // deferred layout is requested.
    if (wasVisible != FVertScrollBar->IsScrollBarVisible() && FAutoFitColWidths) {
        BeginLayoutGx();
        DeferLayoutGx();
    }
    UpdateActiveRow();
    FInplaceRow = -1;
    FInplaceColInRowPanel = -1;
    InvalidateWholeGrid();
}

void TCustomDBGridGx::RowHeightsChanged()
{
    // A dragged row height becomes the grid's explicit height, unless row heights are computed or
    // supplied by a handler. The first data row that differs from the standard height sets it.
    if (!FOptionsGx.Contains(dghAutoFitRowHeight) && !OnGetRowHeight && FDefaultRowChanged) {
        FDefaultRowChanged = false;
        for (int r = HasTitles() ? 1 : 0; r < RowCount(); ++r)
            if (RowHeights(r) != FStdDefaultRowHeight) {
                // The dragged height is read before SetRowLines(0) requests a layout. Zeroing the
                // line count keeps it from adding line heights to the new explicit height.
                const int dragged = RowHeights(r);
                SetRowLines(0);
                SetRowHeight(dragged);
                UpdateScrollBar();
                break;
            }
    }
    TCustomGridGx::RowHeightsChanged();
}

void TCustomDBGridGx::Loaded()
{
    ReconcileColumnOptions(FOptions, FOptionsGx, false);
    FDataGrouping->ResolveColumnNames();
    if (FColumns->Count() > 0) {
        // The base grid starts with one column per loaded column. Under auto-fit, each start width
        // is taken from the stored width.
        TCustomGridGx::SetColCount(FColumns->Count());
        if (FAutoFitColWidths) {
            FColumns->BeginUpdate();
            for (int i = 0; i < FColumns->Count(); ++i)
                FColumns->GetColumn(i)->SetInitWidth(FColumns->GetColumn(i)->Width());
            FColumns->EndUpdate();
            SetScrollBarsStyle(TScrollStyle::ssVertical);
        }
    }
    SetSortMarkedColumns();
    LayoutChanged();
    // A layout is requested at once and is also queued as a deferred request.
    BeginLayoutGx();
    DeferLayoutGx();
}

void TCustomDBGridGx::ChangeScale(int M, int D)
{
    // Equal factors change nothing, and a zero divisor is refused.
    if (M == D || D == 0)
        return;
    if (!FParentFont) {
        FSelfChangingTitleFont = true;
        // The title font size is derived from the control's font size. The footer font is scaled
        // from its own size, and each font change is bracketed by its own flag.
        FTitleFont.SetSize(MulDiv(TCustomControl::Font()->Size(), M, D));
        FSelfChangingTitleFont = false;
        FSelfChangingFooterFont = true;
        FFooterFont.SetSize(MulDiv(FFooterFont.Size(), M, D));
        FSelfChangingFooterFont = false;
    }
    FColumns->BeginUpdate();
    Finally end{[this] { FColumns->EndUpdate(); }};
    int sum = 0, scaledBefore = 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        // Column, title and footer fonts are scaled only when they carry their own assigned value.
        if (c->AssignedValues().Contains(cvFont))
            c->Font()->SetSize(MulDiv(c->Font()->Size(), M, D));
        if (c->AssignedValues().Contains(cvTitleFont))
            c->Title()->Font()->SetSize(MulDiv(c->Title()->Font()->Size(), M, D));
        if (c->Footer()->AssignedValues().Contains(cvFooterFont))
            c->Footer()->Font()->SetSize(MulDiv(c->Footer()->Font()->Size(), M, D));
        for (int k = 0; k < c->Footers()->Count(); ++k)
            if (c->Footers()->Items(k)->AssignedValues().Contains(cvFooterFont))
                c->Footers()->Items(k)->Font()->SetSize(MulDiv(c->Footers()->Items(k)->Font()->Size(), M, D));
        // Widths are scaled on running sums, so rounding never accumulates. Widths 5, 5, 5 scaled
        // by 2/3 give sums 3, 7 and 10, which makes widths 3, 4 and 3, totalling exactly 10.
        sum += c->Width();
        const int scaled = MulDiv(sum, M, D);
        c->SetWidth(scaled - scaledBefore);
        scaledBefore = scaled;
    }
}

void TCustomDBGridGx::Paint()
{
    // The list of drawn groups is cleared on every paint. The flat border is drawn after the base
    // grid's cells.
    FDrawnGroupList.clear();
    CheckBufferedPaint();
    TCustomGridGx::Paint();
    PaintFlatBorder();
}

void TCustomDBGridGx::CheckDrawCellBorder(int ACol, int ARow, TCellBorderTypeGx BorderType, bool& IsDraw,
                                          TColor& BorderColor, bool& IsExtent)
{
    // With multi-line titles set, left and right borders of title-row data cells are not drawn.
    // The check reads FUseMultiTitle directly, not IsUseMultiTitle.
    if (FUseMultiTitle && ARow == 0 && HasTitles() && ACol >= FIndicatorOffset &&
        (BorderType == cbtLeftGx || BorderType == cbtRightGx)) {
        IsDraw = false;
        return;
    }
    TCustomGridGx::CheckDrawCellBorder(ACol, ARow, BorderType, IsDraw, BorderColor, IsExtent);
}

void TCustomDBGridGx::Resize()
{
    TCustomGridGx::Resize();
    // Under a lock the size change waits for the release of the last lock.
    if (FLocks.UpdateLock() > 0) {
        FSizeChanged = true;
        return;
    }
    UpdateAfterResize();
}

void TCustomDBGridGx::UpdateAfterResize()
{
    // The pending flag is cleared before any work, even during destruction.
    FSizeChanged = false;
    if (FDestroying)
        return;
    // Auto-fit, or an indicator width that no longer matches, needs a full layout. Otherwise only
    // the row count and scroll bar are updated.
    const bool indicatorChanged = FIndicatorOffset > 0 && TCustomGridGx::ColWidths(0) != CalcIndicatorColWidth();
    if (FAutoFitColWidths || indicatorChanged) {
        LayoutChanged();
        if (InplaceEditorVisible())
            InvalidateEditor();
    } else {
        UpdateRowCount();
        UpdateScrollBar();
    }
}
