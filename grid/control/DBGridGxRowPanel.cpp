// Row-panel mode: the settings object, the placement of the columns inside the
// record's panel, the column order, the hit tests inside a panel, the panel
// painters of titles, data and footers, horizontal scrolling to a column and
// the in-place editor over a panel column.
#include "DBGridGxRowPanel.h"
#include "DBGridGx.h"
#include "DBGridGxParts.h"
#include "platform/gui/Canvas.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- settings

void TGridRowPanelGx::SetActive(bool value)
{
    // Returning early when the value is unchanged avoids a column reset and a full relayout on a
    // repeated assignment.
    if (FActive == value)
        return;
    FActive = value;
    // Turning the mode on puts the current column on the first data column, the one just after the
    // indicator offset. SetOriginCol calls the base-class SetCol by qualified name, so any SetCol
    // override in the data grid is bypassed.
    if (value)
        FGrid->SetOriginCol(FGrid->IndicatorOffset());
    // The relayout runs both when the mode is turned on and when it is turned off.
    FGrid->LayoutChanged();
}

void TGridRowPanelGx::Assign(const TGridRowPanelGx& source)
{
    // Only the active flag is copied, and it goes through the setter so the target grid gets its
    // column move and relayout.
    SetActive(source.FActive);
}

void TCustomDBGridGx::SetOriginCol(int Value)
{
    TCustomGridGx::SetCol(Value);
}

// ---------------------------------------------------------------- placement

void TColumnGx::SetInRowLinePos(int value)
{
    if (FRowLine == value)
        return;
    FRowLine = value;
    // The column reports a change only when the line position actually differs.
    Changed(true);
}

void TColumnGx::SetInRowLineHeight(int value)
{
    if (FHeight == value)
        return;
    FHeight = value;
    // Same rule as the line position: an unchanged line count raises no change.
    Changed(true);
}

int TCustomDBGridGx::InRowPanelLineHeight()
{
    TCanvas canvas;
    canvas.SetFont(*TCustomControl::Font());
    // The line height is the font's text height plus 4 pixels of padding, plus 1 more unless the
    // grid is flat. For example, a text height of 13 gives 18, or 17 when flat.
    return canvas.TextHeight(QStringLiteral("Wg")) + 4 + (Flat() ? 0 : 1);
}

void TDBGridColumnsGx::RelayoutCellsInRowPanel()
{
    // Nothing happens when the owning grid is not a TCustomDBGridGx.
    if (auto* grid = dynamic_cast<TCustomDBGridGx*>(FGrid))
        grid->RelayoutCellsInRowPanel();
}

void TCustomDBGridGx::RelayoutCellsInRowPanel()
{
    const int h = InRowPanelLineHeight();
    const int g = GridLineWidth();
    std::vector<int> edges;   // right edge of each panel line so far
    int masterWidth = 0, masterHeight = 0;
    bool anyVisible = false;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        const int pos = c->InRowLinePos();
        const int lines = c->InRowLineHeight();
        // New lines are added with a right edge of 0, so a column that is first on a line starts
        // at the panel's left.
        if (int(edges.size()) < pos + lines)
            edges.resize(size_t(pos + lines), 0);
        int x = 0;
        for (int l = pos; l < pos + lines; ++l)
            x = std::max(x, edges[size_t(l)]);
        const bool visible = c->Visible();
        TColumnGx::TInRowPanelPlacement& p = c->RowPlacement();
        p.Left = x;
        p.Top = pos * (g + h);
        // A hidden column keeps a position but has zero width, and it leaves the edges of its
        // lines where they were, so it pushes nothing to the right.
        p.Width = visible ? c->Width() : 0;
        p.Height = lines * (g + h) - 1;
        p.DataCellLeft = p.Left;
        p.DataCellWidth = p.Width;
        // A column touching the panel's left edge widens its title area by FExtraFirstColumnWidth.
        // Its data cell is shifted right by the same amount and keeps the column's own width.
        if (p.Left == 0) {
            p.Width += FExtraFirstColumnWidth;
            p.DataCellLeft += FExtraFirstColumnWidth;
        }
        for (int l = pos; l < pos + lines; ++l)
            edges[size_t(l)] = visible ? x + p.Width + g : x;
        if (visible) {
            anyVisible = true;
            // The master width uses the column's own width, not p.Width, so the extra first-column
            // width is not counted in it.
            masterWidth = std::max(masterWidth, p.Left + c->Width());
            masterHeight = std::max(masterHeight, p.Top + p.Height);
        }
    }
    FGridMasterCellWidth = anyVisible ? masterWidth : 0;
    // The master cell is always at least one panel line high, even when every column is hidden.
    FGridMasterCellHeight = std::max(masterHeight, h);
}

void TDBGridColumnsGx::ScaleWidths(int Divisor, int Denominator)
{
    auto* grid = dynamic_cast<TCustomDBGridGx*>(FGrid);
    // The Divisor check keeps the division below from dividing by zero.
    if (!grid || Divisor == 0)
        return;
    const int g = grid->GridLineWidth();
    // Round half to even, as the placement's widths are rounded.
    auto round = [](double v) { return int(std::nearbyint(v)); };
    BeginUpdate();
    for (TColumnGx* c : FItems) {
        const int left = c->RowPlacement().Left;
        // The right edge (left + width + line) and the left edge are scaled and rounded
        // separately, and the width is their difference, so neighbouring columns stay flush after
        // rounding. Example: Divisor 96, Denominator 144, left 101, width 50, g 1 gives round(228)
        // - round(151.5 -> 152) - 1 = 75.
        const int width = round(double(c->Width() + left + g) / Divisor * Denominator) -
                          round(double(Denominator) * left / Divisor) - g;
        c->SetWidth(width);
    }
    EndUpdate();
    // The scaled edges were read from the old placement, so the placement is rebuilt from the new
    // widths only after every column has been scaled.
    grid->RelayoutCellsInRowPanel();
}

void TCustomDBGridGx::SortColumnsByRowPanelPlacement()
{
    if (!RowPanelActive())
        return;
    std::vector<TColumnGx*> sorted;
    for (int i = 0; i < FColumns->Count(); ++i)
        sorted.push_back(FColumns->GetColumn(i));
    // Columns are ordered by Left, then by Top, with a hidden column placed before a visible one
    // at the same spot. The stable sort keeps index order for full ties.
    std::stable_sort(sorted.begin(), sorted.end(), [](TColumnGx* a, TColumnGx* b) {
        const auto& pa = a->RowPlacement();
        const auto& pb = b->RowPlacement();
        if (pa.Left != pb.Left)
            return pa.Left < pb.Left;
        if (pa.Top != pb.Top)
            return pa.Top < pb.Top;
        return !a->Visible() && b->Visible();
    });
    // Only columns whose index differs are moved, and all the moves happen inside one update of
    // the column collection.
    FColumns->BeginUpdate();
    for (int i = 0; i < int(sorted.size()); ++i)
        if (sorted[size_t(i)]->Index() != i)
            sorted[size_t(i)]->SetIndex(i);
    FColumns->EndUpdate();
}

// ---------------------------------------------------------------- hit tests

TColumnGx* TCustomDBGridGx::GetColumnInRowPanelAtPos(const TPoint& InCellPos, bool IsTitleTypeCell)
{
    // Title cells are tested against the full placement, which includes the extra first-column
    // width; data cells are tested against the data-cell area. When grid lines are shown, the
    // rectangle grows by the line width, so the line pixel belongs to the column to its left or
    // above. The first match in index order wins; nullptr means the point lies in a gap.
    const int g = GridLineWidth();
    const int addRight = FOptions.Contains(dgColLines) ? g : 0;
    const int addBottom = FOptions.Contains(dgRowLines) ? g : 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        const auto& p = c->RowPlacement();
        const int left = IsTitleTypeCell ? p.Left : p.DataCellLeft;
        const int width = IsTitleTypeCell ? p.Width : p.DataCellWidth;
        const TRect r(left, p.Top, left + width + addRight, p.Top + p.Height + addBottom);
        if (InCellPos.X >= r.Left && InCellPos.X < r.Right && InCellPos.Y >= r.Top && InCellPos.Y < r.Bottom)
            return c;
    }
    return nullptr;
}

TColumnGx* TCustomDBGridGx::GetCellRectInRowPanelAtPos(const TPoint& InCellPos, TRect& ACellRect, bool IncludeLines)
{
    // This test always uses the title geometry, and it adds the lines only when asked. ACellRect
    // is left untouched when no column is hit.
    const int g = GridLineWidth();
    const int addRight = IncludeLines && FOptions.Contains(dgColLines) ? g : 0;
    const int addBottom = IncludeLines && FOptions.Contains(dgRowLines) ? g : 0;
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        const auto& p = c->RowPlacement();
        const TRect r(p.Left, p.Top, p.Left + p.Width + addRight, p.Top + p.Height + addBottom);
        if (InCellPos.X >= r.Left && InCellPos.X < r.Right && InCellPos.Y >= r.Top && InCellPos.Y < r.Bottom) {
            ACellRect = r;
            return c;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- painters

TRect TCustomDBGridGx::RowPanelColumnRect(TColumnGx* Column, const TRect& Cell, bool DataCell) const
{
    // The placement is offset by the cell's top-left corner, with no clipping to the cell.
    const auto& p = Column->RowPlacement();
    const int left = DataCell ? p.DataCellLeft : p.Left;
    const int width = DataCell ? p.DataCellWidth : p.Width;
    return TRect(Cell.Left + left, Cell.Top + p.Top, Cell.Left + left + width, Cell.Top + p.Top + p.Height);
}

void TCustomDBGridGx::PaintRowPanel(TRowPanelKindGx Kind, int ACol, int ARow, const TRect& ARect,
                                    TGridDrawState AState)
{
    TCanvas* canvas = Canvas();
    // Footer panels use the grid's own colour, the same as data panels.
    canvas->Brush()->SetColor(Kind == rpkTitleGx ? FColumnDefValues->Title()->Color() : Color());
    canvas->FillRect(ARect);
    TGridLineColorsGx* lines = GridLineColors();
    // Silver is used for the lines when the grid has no line-colour object. Footers take the
    // VertAreaContra colours.
    TColor horz = clSilver, vert = clSilver;
    if (lines) {
        horz = Kind == rpkTitleGx ? lines->GetFixedHorzColor()
               : Kind == rpkDataGx ? lines->GetDataHorzColor()
                                   : lines->GetVertAreaContraHorzColor();
        vert = Kind == rpkTitleGx ? lines->GetFixedVertColor()
               : Kind == rpkDataGx ? lines->GetDataVertColor()
                                   : lines->GetVertAreaContraVertColor();
    }
    int dataCol = 0, dataRow = 0;
    GetCellType(ACol, ARow, dataCol, dataRow);
    const bool currentRow = ARow == Row();
    for (int i = 0; i < FColumns->Count(); ++i) {
        TColumnGx* c = FColumns->GetColumn(i);
        if (!c->Visible())
            continue;
        const TRect r = RowPanelColumnRect(c, ARect, Kind == rpkDataGx);
        // A separator is drawn only where the column ends inside the cell, not at the cell's
        // bottom or right border.
        if (r.Bottom < ARect.Bottom) {
            canvas->Pen()->SetColor(horz);
            canvas->MoveTo(r.Left, r.Bottom);
            // The horizontal line reaches one pixel past r.Right, so it meets the vertical
            // separator at the corner.
            canvas->LineTo(r.Right + 1, r.Bottom);
        }
        if (r.Right < ARect.Right) {
            canvas->Pen()->SetColor(vert);
            canvas->MoveTo(r.Right, r.Top);
            canvas->LineTo(r.Right, r.Bottom + 1);
        }
        TGridDrawState state = AState;
        // The whole-cell selection, focus and hot-track flags are cleared and then set again per
        // column. Selection and focus apply only in the current data row: the selected column is
        // marked selected, and it is focused when the grid has focus (or every column is focused
        // under row select).
        state >> gdSelected >> gdFocused >> gdHotTrack;
        if (currentRow && Kind == rpkDataGx) {
            const bool selectedCol = i == SelectedIndex();
            if (IsGridFocused() && (selectedCol || FOptions.Contains(dgRowSelect)))
                state << gdFocused;
            if (selectedCol)
                state << gdSelected;
        }
        if (HotTrackCell().X == ACol && HotTrackCell().Y == ARow && FHotTrackRowPanelColumn == c)
            state << gdHotTrack;
        // Titles get the raw grid column, footers get the data index and the data row from
        // GetCellType, and data cells get both.
        const int col = FIndicatorOffset + i;
        switch (Kind) {
        case rpkTitleGx: DrawTitleCell(col, ARow, r, state); break;
        case rpkFooterGx: DrawFooterCell(i, dataRow, r, state); break;
        case rpkDataGx:
            FColCellParamsGx.State = ToGridDrawStateGx(state);
            DrawDataCellArea({col, ARow}, {i, dataRow}, c, r, FColCellParamsGx);
            break;
        }
    }
}

void TCustomDBGridGx::DrawRowPanelTitleCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    PaintRowPanel(rpkTitleGx, ACol, ARow, ARect, AState);
}

void TCustomDBGridGx::DrawRowPanelDataCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    PaintRowPanel(rpkDataGx, ACol, ARow, ARect, AState);
}

void TCustomDBGridGx::DrawRowPanelFooterCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    PaintRowPanel(rpkFooterGx, ACol, ARow, ARect, AState);
}

// ---------------------------------------------------------------- scrolling and the current panel column

void TCustomDBGridGx::ScrollToRowPanelColumn(int Index)
{
    // An out-of-range index is ignored.
    if (Index < 0 || Index >= FColumns->Count())
        return;
    const auto& p = FColumns->GetColumn(Index)->RowPlacement();
    const int c = p.DataCellLeft;
    const int w = p.DataCellWidth;
    const TAxisLayoutGx h = CalcGridLayout().Horz;
    const int page = h.DataLimit - h.FixedEnd;
    const int g = FOptions.Contains(dgColLines) ? GridLineWidth() : 0;
    int s = SmoothPos().X;
    // The overflow test uses the client width, but the scroll amount uses the data page (DataLimit
    // - FixedEnd). A column wider than the page is scrolled so its left edge is at the scroll
    // origin. Otherwise its right edge plus one line lands at the page end: page 300, s 0, c 250,
    // w 100, g 1 scrolls by 51.
    if (c + w > ClientWidth() + s) {
        const int by = w > page ? c - s : (c + w - page + g) - s;
        ScrollDataPixels(by, 0);
        // The offset is read again so the left-edge test works from the position actually reached.
        s = SmoothPos().X;
    }
    if (c < s)
        ScrollDataPixels(c - s, 0);
}

void TCustomDBGridGx::SetInRowPanelCol(int Index)
{
    if (Index == FInRowPanelCol)
        return;
    // Scrolling happens before the new column is stored. The editor is then reloaded for the new
    // column, and the row is repainted.
    ScrollToRowPanelColumn(Index);
    FInRowPanelCol = Index;
    UpdateEdit();
    InvalidateCurrentRow();
}

bool TCustomDBGridGx::IsSmoothHorzScroll()
{
    if (!FHorzScrollBar)
        return TCustomGridGx::IsSmoothHorzScroll();
    // The row panel always scrolls horizontally by pixels when a horizontal bar object exists,
    // whatever the bar's step setting.
    return FHorzScrollBar->SmoothStep() || RowPanelActive();
}

bool TCustomDBGridGx::IsSmoothVertScroll()
{
    // Unlike the horizontal case, there is no fallback to the base grid when there is no vertical
    // bar; the result is simply false.
    return FVertScrollBar && FVertScrollBar->SmoothStep();
}

void TCustomDBGridGx::FocusCell(int ACol, int ARow, bool MoveAnchor)
{
    if (!RowPanelActive()) {
        TCustomGridGx::FocusCell(ACol, ARow, MoveAnchor);
        return;
    }
    // The current cell moves without being shown; the panel scrolls to the current column.
    const bool locked = FLockAutoShowCurCell;
    FLockAutoShowCurCell = true;
    MoveColRow(ACol, ARow, MoveAnchor, false);
    FLockAutoShowCurCell = locked;
    // The panel scrolls to the selected column instead of to the grid cell that MoveColRow would
    // have shown.
    ScrollToRowPanelColumn(SelectedIndex());
    UpdateEdit();
    Click();
}

// ---------------------------------------------------------------- the editor over a panel column

void TCustomDBGridGx::ShowEditor()
{
    // The filter editor is left first, so only one editor is open at a time.
    if (FFilterEditMode)
        LeaveFilterEditMode();
    if (RowPanelActive())
        ScrollToRowPanelColumn(FInRowPanelCol);
    TCustomGridGx::ShowEditor();
}

void TCustomDBGridGx::HideEditor()
{
    TCustomGridGx::HideEditor();
    if (RowPanelActive()) {
        InvalidateCell(Col(), Row());
        // Resetting the recorded editor column and row makes the next UpdateEdit reload the
        // editor, and makes UpdateText write nothing.
        FInplaceColInRowPanel = -1;
        FInplaceRow = -1;
    }
}

void TCustomDBGridGx::UpdateEdit()
{
    if (!RowPanelActive()) {
        TCustomGridGx::UpdateEdit();
        return;
    }
    if (!CanEditShow())
        return;
    const bool created = EnsureInplaceEdit();
    // The editor is reloaded when it was just created, or when the panel column or row differs
    // from the one it was loaded for. An existing editor is closed before it is reloaded.
    if (created || FInplaceColInRowPanel != FInRowPanelCol || FInplaceRow != Row()) {
        if (!created)
            CloseInplaceEditor();
        LoadInplaceEditor();
        FInplaceColInRowPanel = FInRowPanelCol;
    }
    // CanEditShow is asked again because it hides the editor whenever it returns false.
    if (CanEditShow()) {
        TRect r;
        CalcEditRect(Col(), Row(), r);
        InplaceEditor()->Move(r);
    }
}

void TCustomDBGridGx::UpdateText()
{
    if (!RowPanelActive()) {
        TCustomGridGx::UpdateText();
        return;
    }
    if (InplaceEditor() && FInplaceColInRowPanel >= 0 && FInplaceRow >= 0)
        SetEditText(FInplaceColInRowPanel + FIndicatorOffset, FInplaceRow, InplaceEditor()->text());
}

TRect TCustomDBGridGx::RowPanelEditRect()
{
    // An out-of-range panel column yields an empty rectangle.
    if (FInRowPanelCol < 0 || FInRowPanelCol >= FColumns->Count())
        return TRect();
    TColumnGx* column = FColumns->GetColumn(FInRowPanelCol);
    TRect r = RowPanelColumnRect(column, CellRect(Col(), Row()), true);
    // CellRect already leaves out the scrolled-away part of the panel.
    if (FRowDetailPanel->Active() && FVisibleColumns.Count() > 0 && column == FVisibleColumns.GetColumn(0))
        r.Left += 18;
    return r;
}
