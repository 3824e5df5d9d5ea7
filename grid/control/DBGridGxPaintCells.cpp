// The data grid's cell dispatch and the painting of data cells: parameters and
// events in their order, odd and even rows, highlight colours, check boxes,
// images, hidden duplicates, edit buttons, the required-field mark, the
// incremental-search highlight and the focus rectangle.
#include "DBGridGx.h"
#include "DBGridGxGrouping.h"
#include "DBGridGxParts.h"
#include "DBGridGxPaintText.h"
#include "DBGridGxStyle.h"
#include "DBGridGxTextRoutines.h"
#include "DBGridGxUnit.h"
#include "grid/support/EditButtonPaintGx.h"
#include "grid/support/ToolCtrlsGxDraw.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/DrawUtils.h"
#include "platform/gui/ImageList.h"
#include <QApplication>
#include <algorithm>

// ---------------------------------------------------------------- dispatch

void TCustomDBGridGx::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    // GetCellType turns the raw grid coordinates into a row kind and a column kind, and fills
    // dataCol and dataRow with data-relative indices; a negative value means the coordinate lies
    // outside the data area.
    int dataCol = 0, dataRow = 0;
    const TCellKindGx kind = GetCellType(ACol, ARow, dataCol, dataRow);
    TRect rect = ARect;
    // The current row with its detail panel open: the record's part is the top of the cell.
    if (FRowDetailPanel->Visible() && ARow == Row() && kind.RowKind == crkDataGx) {
        // The cell is taller than the record's own data height, so the extra strip below it takes
        // the grid colour. For example, a 60-pixel cell with a data height of 20 leaves a 40-pixel
        // strip. Only the cell of the first visible column paints the detail signs, so they appear
        // once per row. The rectangle is then cut back so that all later painting stays inside the
        // record's part.
        const int dataHeight = GetDataRowHeight(dataRow);
        if (dataHeight < rect.Height()) {
            Canvas()->Brush()->SetColor(Color());
            const TRect strip(rect.Left, rect.Top + dataHeight, rect.Right, rect.Bottom);
            Canvas()->FillRect(strip);
            if (kind.ColumnKind != cckIndicatorGx && !RowPanelActive() && FVisibleColumns.Count() > 0 &&
                dataCol >= 0 && dataCol < FColumns->Count() && FColumns->GetColumn(dataCol) == FVisibleColumns.GetColumn(0))
                PaintDetailStripSigns(dataRow, strip);
            rect.Bottom = rect.Top + dataHeight;
        }
    }
    // Indicator cells have their own painter and skip the whole data path below, including the
    // row-panel and grouping branches.
    if (kind.ColumnKind == cckIndicatorGx) {
        DrawIndicatorCell(ACol, ARow, rect, AState);
        return;
    }
    // In row-panel mode every non-indicator cell goes to the row-panel painters, and grouping
    // nodes are never consulted.
    if (RowPanelActive()) {
        if (kind.RowKind == crkFooterGx)
            DrawRowPanelFooterCell(ACol, ARow, rect, AState);
        else if (kind.RowKind == crkDataGx)
            DrawRowPanelDataCell(ACol, ARow, rect, AState);
        else
            DrawRowPanelTitleCell(ACol, ARow, rect, AState);
        return;
    }
    switch (kind.RowKind) {
    case crkFooterGx: DrawFooterCell(dataCol, dataRow, rect, AState); break;
    case crkDataGx: {
        // A group node of data-group kind paints its whole row itself. Any other node only adds
        // the extra indent area in the first visible column.
        if (TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(dataRow)) {
            if (node->NodeType() == dntDataGroupGx) {
                DrawGroupDataRow(ACol, ARow, rect, AState);
                return;
            }
            if (FExtraFirstColumnWidth > 0 && FVisibleColumns.Count() > 0 && dataCol >= 0 &&
                dataCol < FColumns->Count() && FColumns->GetColumn(dataCol) == FVisibleColumns.GetColumn(0)) {
                DrawGroupExtraColumn(ACol, ARow, rect);
                // The first cell ends a pixel higher, level with the indent's bottom line.
                TRect rest = rect;
                // The data part starts after the indent. For example, a cell starting at x=100
                // with an extra width of 16 is painted from x=116.
                rest.Left += FExtraFirstColumnWidth;
                rest.Bottom -= 1;
                // The state must be set before the call, because DrawDataCellArea rebuilds its
                // TGridDrawState from Params.State.
                FColCellParamsGx.State = ToGridDrawStateGx(AState);
                DrawDataCellArea({ACol, ARow}, {dataCol, dataRow}, FColumns->GetColumn(dataCol), rest,
                                 FColCellParamsGx);
                return;
            }
        }
        // A column index outside the column list paints nothing at all, not even the background.
        if (dataCol < 0 || dataCol >= FColumns->Count())
            return;
        FColCellParamsGx.State = ToGridDrawStateGx(AState);
        DrawDataCellArea({ACol, ARow}, {dataCol, dataRow}, FColumns->GetColumn(dataCol), rect, FColCellParamsGx);
        break;
    }
    default: DrawTitleCell(ACol, ARow, rect, AState); break;
    }
}

// ---------------------------------------------------------------- data cells

static TGridDrawState FromGridDrawStateGx(TGridDrawStateGx bits)
{
    // Rebuilds a TGridDrawState from the five flag bits tested here. Any other bits in the value
    // are not carried over.
    TGridDrawState state;
    if (bits & gdsSelected) state << gdSelected;
    if (bits & gdsFocused) state << gdFocused;
    if (bits & gdsFixed) state << gdFixed;
    if (bits & gdsHotTrack) state << gdHotTrack;
    if (bits & gdsCurrent) state << gdCurrent;
    return state;
}

// Paints one data cell from the shared parameter block: it selects the record, fills Params, runs
// the parameter events, lets the grid's or the column's custom-draw event take over, falls back to
// DefaultDrawColumnDataCell, and finally adds the focus rectangle. Cell holds raw grid
// coordinates; AreaCell holds data column and data row.
void TCustomDBGridGx::DrawDataCellArea(TGridCoord Cell, TGridCoord AreaCell, TColumnGx* Column, const TRect& AreaRect,
                                       TColCellParamsGx& Params)
{
    TCanvas* canvas = Canvas();
    const TGridDrawState state = FromGridDrawStateGx(Params.State);
    // Font and brush are set before the early exit, so an empty or inactive cell is still filled
    // in the column's colour.
    canvas->SetFont(*Column->Font());
    canvas->Brush()->SetColor(Column->Color());
    const int dataRow = AreaCell.Y;
    // When the link is inactive, the row is negative, or the row lies past the drawn records while
    // the active record is still below the record count, the cell is only filled.
    if (!FDataLink->Active() || dataRow < 0 ||
        (dataRow >= DrawRecordCount() && FDataLink->ActiveRecord() < FDataLink->RecordCount())) {
        canvas->FillRect(AreaRect);
        return;
    }
    TRect rect = AreaRect;
    // SelectDrawRecord makes dataRow the record that the column's field reads. The Restore guard
    // calls RestoreDrawRecord on every exit path, including a throw from any of the events below.
    SelectDrawRecord(dataRow);
    struct Restore {
        TCustomDBGridGx* g;
        ~Restore() { g->RestoreDrawRecord(); }
    } restore{this};

    // The text is read only after the record is selected, so it belongs to this row.
    const QString text = Column->DisplayText();
    // Odd and even rows, numbered by the footer producer.
    if (Column->Color() == Color() && OddRowColor() != EvenRowColor() && FDataLink->Active() &&
        (DataSet()->IsSequenced() || FSumList->VirtualRecords())) {
        const int recNo = FSumList->RecNo();
        canvas->Brush()->SetColor((recNo % 2) != 0 ? OddRowColor() : EvenRowColor());
    }
    // Every field is rewritten for each cell, because the same parameter block is reused from cell
    // to cell and values from the previous cell would otherwise carry over.
    Params.State = ToGridDrawStateGx(state);
    Params.Font = canvas->Font();
    Params.Alignment = Column->Alignment();
    Params.Background = canvas->Brush()->Color();
    Params.SuppressActiveCellColor = false;
    Params.Text = text;
    Params.ImageIndex = Column->GetImageIndex();
    Params.CheckboxState = Column->GetCheckboxState();
    Params.BlankCell = false;
    Params.ReadOnly = !Column->CanModify(false);
    Params.Col = Cell.X;
    Params.CellRect = rect;
    Params.Row = Cell.Y;
    Params.TextEditing = Column->TextEditing();

    // The grid's OnGetCellParams runs first and may change the canvas font and Params.Background
    // through references; the column's GetColCellParams then adjusts the whole block.
    GetCellParams(Column, canvas->Font(), Params.Background, state);
    Column->GetColCellParams(false, Params);
    // The default comes from the panel's Active flag, and the event may change it for this one row
    // before the first-column signs are painted.
    bool rowHasDetailPanel = FRowDetailPanel->Active();
    if (OnCheckRowHaveDetailPanel)
        OnCheckRowHaveDetailPanel(this, rowHasDetailPanel);
    PaintFirstColumnSigns(Column, dataRow, state, rowHasDetailPanel, rect);

    // The grid's event runs before the column's. Either one can set processed, and once it is set,
    // the later handlers and the default drawing are skipped.
    bool processed = false;
    if (OnAdvDrawDataCell)
        OnAdvDrawDataCell(this, Cell, AreaCell, Column, rect, Params, processed);
    if (!processed && Column->OnAdvDrawDataCell)
        Column->OnAdvDrawDataCell(Column, Cell, AreaCell, rect, Params, processed);
    if (!processed)
        DefaultDrawColumnDataCell(Cell, AreaCell, Column, rect, Params);

    // The focus rectangle goes on last, over everything else. It is drawn only for the focused
    // cell of a focused, active, unlocked grid without row select, and only when a style object
    // exists and asks for it.
    if (FDefaultDrawing && state.contains(gdFocused) && IsGridFocused() &&
        !FOptions.Contains(dgRowSelect) && FLocks.UpdateLock() == 0 && IsActiveControl() && FStyle &&
        FStyle->IsDrawFocusRect()) {
        // The brush takes the background the cell finally ended with, as left by the events and
        // the highlight, before the rectangle is drawn.
        canvas->Brush()->SetColor(Params.Background);
        canvas->DrawFocusRect(AreaRect);
    }
}

bool TCustomDBGridGx::EditButtonsShownForCell(TColumnGx* Column, TGridCoord Cell)
{
    // Every option below can only hide the buttons. They show only when all the selected
    // conditions hold and the column has a positive button width. Cell is compared with Col() and
    // Row(), so it must hold raw grid coordinates.
    if (!Column->AlwaysShowEditButton())
        return false;
    const TEditButtonsShowOptionsGx o = FEditButtonsShowOptions;
    if (o.Contains(sebShowOnlyForCurCellGx) && !(Cell.X == Col() && Cell.Y == Row()))
        return false;
    if (o.Contains(sebShowOnlyForCurRowGx) && Cell.Y != Row())
        return false;
    if (o.Contains(sebShowOnlyWhenGridActiveGx) && !IsGridFocused())
        return false;
    if (o.Contains(sebShowOnlyWhenDataEditingGx)) {
        TDataSet* ds = DataSet();
        // With the data-editing option, a missing dataset or any state other than edit or insert
        // hides the buttons.
        if (!ds || (ds->State() != dsEdit && ds->State() != dsInsert))
            return false;
    }
    return Column->EditButtonsWidth() > 0;
}

// The neighbouring record's text of the column as the cell-parameter events
// leave it; false when there is no such record.
bool TCustomDBGridGx::NeighbourCellText(TColumnGx* Column, int DataRow, int Delta, QString& Text)
{
    // For example, DataRow 0 with Delta -1 gives -1, so there is no record above and the function
    // returns false without moving the active record.
    const int other = DataRow + Delta;
    if (other < 0 || other >= DrawRecordCount())
        return false;
    // The Back guard puts the data link's active record back on every exit, so the row being
    // painted is left as it was.
    const int saved = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(other);
    struct Back {
        TGridDataLinkGx* l;
        int r;
        ~Back() { l->SetActiveRecord(r); }
    } back{FDataLink.get(), saved};
    // A scratch block and a private copy of the column font let the events change them without
    // touching the canvas font or the shared FColCellParamsGx.
    TColCellParamsGx scratch;
    TFont font;
    font.Assign(*Column->Font());
    scratch.Font = &font;
    scratch.Background = Column->Color();
    scratch.Alignment = Column->Alignment();
    scratch.Text = Column->DisplayText();
    scratch.ImageIndex = Column->GetImageIndex();
    scratch.CheckboxState = Column->GetCheckboxState();
    scratch.Col = DataToRawColumn(Column->Index());
    scratch.Row = other + TopDataOffset();
    // An empty draw state is passed, so for the neighbour the events see neither selection nor
    // focus.
    GetCellParams(Column, &font, scratch.Background, TGridDrawState());
    Column->GetColCellParams(false, scratch);
    // Only the text is kept, so duplicates are judged by what the events would display, not by the
    // raw field value.
    Text = scratch.Text;
    return true;
}

void TCustomDBGridGx::DefaultDrawColumnDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnGx* Column,
                                                const TRect& AreaRect, TColCellParamsGx& Params)
{
    TCanvas* canvas = Canvas();
    TGridDrawState state = FromGridDrawStateGx(Params.State);
    bool is3D = IsCell3D(Cell.X, Cell.Y, state, AreaRect);
    // With dghFixed3D, blank cells are always drawn in the 3D style.
    if (Params.BlankCell && !is3D && FOptionsGx.Contains(dghFixed3D))
        is3D = true;
    const bool themed = IsThemedCell(is3D);
    const TRect frameRect = AreaRect;
    TRect area = AreaRect;
    // Normal cells inset the text by 2 pixels and 3D cells by 1, after Adjust3DPaintRect has
    // adjusted the area. Flat grids lower the top inset by one more, so a flat 3D cell puts its
    // text at the top edge.
    int textOffset = 2;
    if (is3D) {
        textOffset = 1;
        Adjust3DPaintRect(area, themed);
    }
    const int topOffset = Flat() ? textOffset - 1 : textOffset;

    // Edit buttons take space from the right of the area. For example, a cell spanning 0..100 with
    // buttons 20 wide keeps 0..80 for content, and the buttons start at x=80.
    const bool buttons = !Params.BlankCell && EditButtonsShownForCell(Column, Cell);
    const int buttonsWidth = buttons ? Column->EditButtonsWidth() : 0;
    if (buttons)
        area.Right -= buttonsWidth;

    // Blank cells take the fixed colour unless the parameters asked to keep the active-cell
    // colour.
    if (Params.BlankCell && !Params.SuppressActiveCellColor)
        Params.Background = FixedColor();
    // Under dgRowSelect every cell of the current row counts as the current cell.
    const bool currentCell = Cell.Y == Row() && (Cell.X == Col() || FOptions.Contains(dgRowSelect));
    bool highlighted = false;
    // The highlight is skipped only for the current cell when SuppressActiveCellColor is set. A
    // highlight may replace the background and the font colour, and it adds gdSelected so that the
    // events called later see the cell as selected.
    if (!(Params.SuppressActiveCellColor && currentCell)) {
        Variant value;
        if (TField* f = Column->Field())
            value = f->Value();
        if (HighlightDataCellColor(AreaCell.X, AreaCell.Y, value, state, Params.Background, canvas->Font())) {
            highlighted = true;
            state << gdSelected;
        }
    }
    Params.State = ToGridDrawStateGx(state);
    canvas->Brush()->SetColor(Params.Background);
    // Tree data: the first column's value keeps a pixel clear of the tree lines.
    if (IsTreeMode() && FVisibleColumns.Count() > 0 && Column == FVisibleColumns.GetColumn(0) && !area.IsEmpty()) {
        // One pixel at the left is filled in the grid colour, and the content moves right by that
        // pixel.
        canvas->FillRect(TRect(area.Left, area.Top, area.Left + 1, area.Bottom), Color());
        area.Left += 1;
    }

    // Hidden duplicates: the value of the row above shows through this one.
    bool lineAbove = false, lineBelow = false;
    // Each cell is compared with its neighbours. A match below only marks the bottom line; a match
    // above blanks the text and image and marks the top line. For example, rows A, A, B: row 0
    // shows A with lineBelow, row 1 is blank with lineAbove, and row 2 is unchanged.
    if (Column->HideDuplicates() && !Params.BlankCell) {
        QString other;
        if (NeighbourCellText(Column, AreaCell.Y, 1, other) && other == Params.Text)
            lineBelow = true;
        if (NeighbourCellText(Column, AreaCell.Y, -1, other) && other == Params.Text) {
            Params.Text.clear();
            Params.ImageIndex = -1;
            lineAbove = true;
        }
    }

    // CheckFillDataCell may already have painted a gradient or themed background. When it has, the
    // fills below are skipped so that the background is not painted over.
    if (!Params.BlankCell && FDefaultDrawing && !area.IsEmpty()) {
        const bool filled = CheckFillDataCell(Cell, AreaCell, Column, area, Params);
        TRect textArea = area;
        const TColumnGxType type = Column->GetColumnType();
        if (Column->ImageList() && Column->ShowImageAndText() && type != ctKeyImageList) {
            // The image strip is the image width plus 4 pixels, and the text begins one pixel past
            // it. For example, a 16-pixel image list gives a 20-pixel strip, and text starts at
            // area.Left + 21.
            const TRect strip(area.Left, area.Top, area.Left + Column->ImageList()->Width() + 4, area.Bottom);
            if (!filled)
                canvas->FillRect(strip);
            PaintCellImage(Column->ImageList(), nullptr, canvas, strip, Params.ImageIndex, 0, taCenter);
            textArea.Left = strip.Right + 1;
        }
        if (type == ctKeyImageList) {
            if (!filled)
                canvas->FillRect(area);
            PaintCellImage(Column->ImageList(), nullptr, canvas, area, Params.ImageIndex, 0, taCenter);
        } else if (type == ctCheckboxes) {
            if (!filled)
                canvas->FillRect(area);
            PaintCheckBoxInCell(area, Params.CheckboxState);
        } else if (type == ctGraphicData) {
            DrawColumnDataText(Cell, AreaCell, Column, area, Params);
        } else {
            // Text wraps only when the column allows word wrap and CurLineWordWrap accepts the
            // height of the whole cell.
            const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(AreaRect.Height());
            // Themed 3D cells place their text in the full frame rectangle. All other cells use
            // the text area that is left after the image strip.
            WriteCellText(Column, themed && is3D ? frameRect : textArea, !filled, textOffset, topOffset, Params.Text,
                          Params.Alignment, Column->Layout(), wrap, Column->EndEllipsis(), 0, 0);
        }
    }

    // The buttons are painted in the strip that was cut from the area, with the cell rectangle
    // passed for clipping.
    if (buttons)
        PaintCellEditButtons(Column, Cell, AreaRect, area, is3D, Params.Background);

    // The mark of a required field left empty while the record is edited.
    if (!Params.BlankCell && Column->HighlightRequired() && IsDrawRecordCurrent(AreaCell.Y)) {
        TDataSet* ds = DataSet();
        TField* f = Column->Field();
        bool mark = ds && (ds->State() == dsEdit || ds->State() == dsInsert) && f && f->Required() && f->IsNull();
        if (mark && Column->OnCheckDrawRequiredState)
            Column->OnCheckDrawRequiredState(Column, mark);
        if (mark) {
            TPen saved;
            saved.Assign(*canvas->Pen());
            canvas->Pen()->SetColor(TColor(255));
            canvas->Pen()->SetStyle(psDot);
            canvas->Pen()->SetWidth(1);
            canvas->MoveTo(AreaRect.Left + 2, AreaRect.Bottom - 2);
            canvas->LineTo(AreaRect.Right - 3, AreaRect.Bottom - 2);
            canvas->SetPen(saved);
        }
    }

    // OnDrawDataCell fires only while the column collection is in its default state, but
    // OnDrawColumnCell always fires. Both receive the content area and the state that includes any
    // highlight.
    if (FColumns->State() == csDefault)
        DrawDataCellEvent(area, Column->Field(), state);
    DrawColumnCell(area, AreaCell.X, Column, state);

    // Incremental search: the text found so far over the start of the value.
    if (!Params.BlankCell && state.contains(gdFocused) && AreaCell.X == SelectedIndex() &&
        AreaCell.Y == FOldActiveRecord && FInplaceSearching &&
        (IsGridFocused() || FOptions.Contains(dgAlwaysShowSelection)) &&
        FLocks.UpdateLock() == 0 && IsActiveControl() && !FInplaceSearchText.isEmpty())
        PaintIncSearchText(Column, area, Params, textOffset, topOffset);

    // With row lines on, the line between two duplicate cells is painted over in the column
    // colour, so the pair reads as one block. The line above sits at Top-1 and the line below at
    // Bottom.
    if (FOptions.Contains(dgRowLines) && (lineAbove || lineBelow)) {
        canvas->Pen()->SetColor(Column->Color());
        canvas->Pen()->SetStyle(psSolid);
        if (lineAbove) {
            canvas->MoveTo(AreaRect.Left, AreaRect.Top - 1);
            canvas->LineTo(AreaRect.Right, AreaRect.Top - 1);
        }
        if (lineBelow) {
            canvas->MoveTo(AreaRect.Left, AreaRect.Bottom);
            canvas->LineTo(AreaRect.Right, AreaRect.Bottom);
        }
    }

    // Blank cells get only their background, painted at the very end over the full frame
    // rectangle.
    if (Params.BlankCell) {
        canvas->Brush()->SetColor(Params.Background);
        PaintCellBackground(themed, frameRect, is3D, nullptr, false, false);
    }
    // Only unthemed 3D cells get a drawn frame, and that frame shows the highlighted state.
    if (is3D && !themed)
        DrawCellFrame(canvas, frameRect, !(Flat() && IsThemingActive()), true, highlighted, false);
}

void TCustomDBGridGx::PaintCheckBoxInCell(const TRect& Area, TCheckBoxState CheckState)
{
    TCanvas* canvas = Canvas();
    const TSize glyph = CheckBoxGlyphSize();
    // The box comes from CheckBoxRectInRect with margins of 2 and 1. If the area is narrower or
    // shorter than the glyph, the box takes the area's full extent on that axis instead.
    TRect box = CheckBoxRectInRect(Area, 2, 1);
    if (Area.Width() < glyph.cx) {
        box.Left = Area.Left;
        box.Right = Area.Right;
    }
    if (Area.Height() < glyph.cy) {
        box.Top = Area.Top;
        box.Bottom = Area.Bottom;
    }
    DrawEditButtonFace(canvas, box, canvas->Brush()->Color(), bcsCheckboxGx, 0, Flat(), false, true, CheckState);
}

void TCustomDBGridGx::PaintIncSearchText(TColumnGx* Column, const TRect& Area, const TColCellParamsGx& Params,
                                         int TextOffset, int TopOffset)
{
    TCanvas* canvas = Canvas();
    // The highlighted part is the prefix of the displayed text with the length of the search text,
    // so it keeps the case as displayed. For example, text "Berlin" with search "ber" gives "Ber".
    const QString found = Params.Text.left(FInplaceSearchText.size());
    if (found.isEmpty())
        return;
    const TColor brush = canvas->Brush()->Color(), fontColor = canvas->Font()->Color();
    const int full = canvas->TextWidth(Params.Text), part = canvas->TextWidth(found);
    TRect r = Area;
    switch (Params.Alignment) {
    // The start follows the cell alignment; the width is the prefix width, clamped to the area.
    // For example, with an area of 10..110, a full width of 60, a prefix width of 20 and centred
    // text: Left = 10 + 50 - 30 = 30 and Right = 50.
    case taRightJustify: r.Left = Area.Right - 3 - full; break;
    case taCenter: r.Left = Area.Left + Area.Width() / 2 - full / 2; break;
    default: r.Left = Area.Left + TextOffset; break;
    }
    r.Right = std::min(Area.Right, r.Left + part);
    r.Top = Area.Top + TopOffset;
    r.Left = std::max(r.Left, Area.Left);
    if (r.IsEmpty())
        return;
    // The brush and font colours are switched only for this overlay and are restored from the
    // saved values at the end.
    canvas->Brush()->SetColor(IncSearchBackColor);
    canvas->Font()->SetColor(IncSearchTextColor);
    canvas->FillRect(r);
    TRect tr = r;
    // The wrap test uses the height plus 2.
    const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(Area.Height() + 2);
    DrawText(canvas, found, tr, CellTextFlagsGx[taLeftJustify] | (wrap ? unsigned(DT_WORDBREAK) : 0u));
    canvas->Brush()->SetColor(brush);
    canvas->Font()->SetColor(fontColor);
}

void TCustomDBGridGx::PaintCellEditButtons(TColumnGx* Column, TGridCoord Cell, const TRect& CellRect,
                                           const TRect& Area, bool Is3D, TColor Background)
{
    TCanvas* canvas = Canvas();
    int transparency;
    // Buttons are opaque in the current cell, or anywhere in the current row under
    // dghRowHighlight, except while the filter editor is active. They are 30 percent transparent
    // in the hot-tracked cell and 80 percent everywhere else.
    if (!FilterEditActive() &&
        (Cell == TGridCoord{Col(), Row()} || (FOptionsGx.Contains(dghRowHighlight) && Cell.Y == Row())))
        transparency = 0;
    else if (FHotTrackCell.X == Cell.X && FHotTrackCell.Y == Cell.Y)
        transparency = 30;
    else
        transparency = 80;
    const bool flat = Flat();
    // A positive FInplaceEditorButtonWidth wins. Otherwise flat grids use the flat default and
    // other grids use the system scroll-bar width.
    const int defaultWidth = FInplaceEditorButtonWidth > 0
                                 ? FInplaceEditorButtonWidth
                                 : (flat ? GetDefaultFlatButtonWidth() : GetSystemMetrics(SM_CXVSCROLL));
    // Button height is capped at the cell height when the rectangle is built, and any gap below a
    // shorter button is filled in the background colour.
    const int height = FInplaceEditorButtonHeight > 0 ? FInplaceEditorButtonHeight : CellRect.Height();
    int x = Area.Right;
    // Buttons are placed left to right starting at the area's right edge, with x advancing by each
    // width. In 3D cells each button is shifted 1 pixel right and 1 pixel up.
    auto paintOne = [&](int width, TEditButtonStyleGx style, TBitmap* glyph, bool enabled) {
        TRect b(x, CellRect.Top, x + width, std::min(CellRect.Bottom, CellRect.Top + height));
        if (Is3D)
            OffsetRect(b, 1, -1);
        if (flat && Is3D && !IsThemingActive())
            canvas->FillRect(TRect(b.Left - 1, b.Top, b.Left, b.Bottom), Background);
        PaintCellButton(Column, canvas, style, b, CellRect, false, FHotTrackCell.X == Cell.X &&
                        FHotTrackCell.Y == Cell.Y, flat, enabled, Background, glyph, transparency);
        if (b.Bottom < CellRect.Bottom)
            canvas->FillRect(TRect(b.Left, b.Bottom, b.Right, CellRect.Bottom), Background);
        x += width;
    };
    if (Column->HasDefaultEditButton()) {
        TEditButtonStyleGx style = ebsDropDownGx;
        switch (Column->ButtonStyle()) {
        case cbsEllipsis: style = ebsEllipsisGx; break;
        case cbsUpDown: style = ebsUpDownGx; break;
        case cbsAltUpDown: style = ebsAltUpDownGx; break;
        case cbsAltDropDown: style = ebsAltDropDownGx; break;
        default: style = ebsDropDownGx; break;
        }
        // Flat unthemed grids add one pixel to each button for the separator column that
        // PaintCellButton draws on its left edge.
        paintOne(defaultWidth + (flat && !IsThemingActive() ? 1 : 0), style, nullptr, true);
    }
    TEditButtonsGx* extra = Column->EditButtons();
    // Invisible extra buttons are skipped and take no space; a zero width falls back to the
    // default width.
    for (int i = 0; i < extra->Count(); ++i) {
        TEditButtonGx* button = extra->ButtonAt(i);
        if (!button->Visible())
            continue;
        const int w = (button->Width() > 0 ? button->Width() : defaultWidth) + (flat && !IsThemingActive() ? 1 : 0);
        paintOne(w, button->Style(), button->Glyph(), button->Enabled());
    }
}

void TCustomDBGridGx::PaintCellButton(TColumnGx*, TCanvas* ACanvas, TEditButtonStyleGx Style,
                                      const TRect& ButtonRect, const TRect& CellRect, bool DroppedDown, bool Hot,
                                      bool AFlat, bool Enabled, TColor AColor, TBitmap* Glyph, int Transparency)
{
    // Only the part of the button inside the cell is painted. A button lying wholly outside the
    // cell is skipped.
    const TRect inCell = TRect(std::max(ButtonRect.Left, CellRect.Left), std::max(ButtonRect.Top, CellRect.Top),
                               std::min(ButtonRect.Right, CellRect.Right),
                               std::min(ButtonRect.Bottom, CellRect.Bottom));
    if (inCell.IsEmpty())
        return;
    TRect b = ButtonRect;
    // A half-transparent button is painted apart and blended over the cell.
    QImage apart;
    std::unique_ptr<TCanvas> apartCanvas;
    TCanvas* target = ACanvas;
    // For a transparent button, the visible part of the cell is first filled in the background
    // colour. The button is then painted at the origin of a transparent off-screen image, which is
    // blended in at the end.
    if (Transparency > 0) {
        ACanvas->FillRect(inCell, AColor);
        apart = QImage(b.Width(), b.Height(), QImage::Format_ARGB32_Premultiplied);
        apart.fill(Qt::transparent);
        apartCanvas = std::make_unique<TCanvas>(&apart);
        target = apartCanvas.get();
        b = TRect(0, 0, b.Width(), b.Height());
    }
    // The clip is needed only when painting directly and the button reaches past the cell. The
    // previous clip region is restored after the face is drawn.
    const bool clip = Transparency == 0 && !(ButtonRect.Left >= CellRect.Left && ButtonRect.Right <= CellRect.Right &&
                                             ButtonRect.Top >= CellRect.Top && ButtonRect.Bottom <= CellRect.Bottom);
    TClipRegion saved;
    if (clip) {
        saved = target->GetClipRegion();
        target->IntersectClipRect(CellRect);
    }
    // Flat unthemed buttons start with a one-pixel separator column, in button-face colour when
    // hot and in the cell colour otherwise.
    if (AFlat && !IsThemingActive()) {
        target->FillRect(TRect(b.Left, b.Top, b.Left + 1, b.Bottom), Hot ? clBtnFace : AColor);
        b.Left += 1;
    }
    // Glyph buttons draw their own face: a raised edge inset by 2 on non-flat or themed grids, or
    // a frame with a button-face fill inset by 1 on flat unthemed grids. The glyph is centred
    // inside.
    if (Style == ebsGlyphGx) {
        if (!AFlat || IsThemingActive()) {
            target->Brush()->SetColor(clBtnFace);
            DrawEdge(target, b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            InflateRect(b, -2, -2);
        } else {
            target->Brush()->SetColor(AColor);
            target->FrameRect(b);
            InflateRect(b, -1, -1);
            target->FillRect(b, clBtnFace);
        }
        if (Glyph && !Glyph->Empty())
            target->Draw(b.Left + (b.Width() - Glyph->Width()) / 2, b.Top + (b.Height() - Glyph->Height()) / 2,
                         *Glyph);
    } else {
        DrawEditButtonFace(target, b, AColor, EditButtonDrawStyles[Style], DroppedDown ? 1 : 0, AFlat, Hot, Enabled);
    }
    if (clip)
        target->SelectClipRegion(saved);
    // The image is blended at the button's real position, clipped to the cell. Opacity is int((100
    // - T) * 2.55) / 255: for example, T=30 gives 178/255, about 0.70, and T=80 gives 51/255,
    // 0.20. Without a painter nothing is blended.
    if (Transparency > 0) {
        apartCanvas->Release();
        QPainter* p = ACanvas->Painter();
        if (!p)
            return;
        const TClipRegion cellClip = ACanvas->GetClipRegion();
        ACanvas->IntersectClipRect(CellRect);
        p->save();
        p->setOpacity(int((100 - Transparency) * 2.55) / 255.0);
        p->drawImage(QPoint(ButtonRect.Left, ButtonRect.Top), apart);
        p->restore();
        ACanvas->SelectClipRegion(cellClip);
    }
}

bool TCustomDBGridGx::CheckFillDataCell(TGridCoord Cell, TGridCoord AreaCell, TColumnGx*, const TRect& AreaRect,
                                        TColCellParamsGx& Params)
{
    // Returns true when it has painted the background itself, so the caller skips its own fill.
    TCanvas* canvas = Canvas();
    const TGridDrawState state = FromGridDrawStateGx(Params.State);
    const bool hotCell = FHotTrackCell.X == Cell.X && FHotTrackCell.Y == Cell.Y;
    const bool hotRow = FHotTrackCell.Y == Cell.Y;
    const bool currentCell = Cell.X == Col() && Cell.Y == Row();
    // On a themed grid, row-highlight cells other than the current cell, the hot cell, and the hot
    // row under row highlight are filled solid when focused. Otherwise they get a gradient from a
    // mix of the brush colour and clBtnHighlight (weight 85) down to the brush colour.
    if (IsThemingActive() &&
        ((FOptionsGx.Contains(dghRowHighlight) && Cell.Y == Row() && !currentCell) || hotCell ||
         (FOptionsGx.Contains(dghRowHighlight) && hotRow))) {
        if (state.contains(gdFocused))
            canvas->FillRect(AreaRect);
        else
            FillGradientRect(canvas, AreaRect, MixColorBy255(canvas->Brush()->Color(), clBtnHighlight, 85),
                             canvas->Brush()->Color());
        return true;
    }
    const bool is3D = IsCell3D(Cell.X, Cell.Y, state, AreaRect);
    // Unselected 3D cells with themed or flat-themed painting get the themed background.
    if (is3D && !state.contains(gdSelected) && (IsThemedCell(true) || (Flat() && IsThemingActive()))) {
        PaintCellBackground(IsThemedCell(true), AreaRect, true, nullptr, false, false);
        return true;
    }
    (void)AreaCell;
    return false;
}

void TCustomDBGridGx::PaintCellBackground(bool Themed, const TRect& ARect, bool Is3D, const TRect* Clip,
                                          bool Pressed, bool Down)
{
    TCanvas* canvas = Canvas();
    // Themed 3D cells get either a flat gradient with a clear brush afterwards, or a fill plus a
    // raised edge that is sunken when pressed or down, optionally clipped to Clip.
    if (Themed && Is3D) {
        if (Flat()) {
            FillGradientRect(canvas, ARect, MixColorBy255(clBtnFace, clWhite, 25),
                             MixColorBy255(clBtnFace, clBlack, 13));
            canvas->Brush()->SetStyle(bsClear);
        } else {
            canvas->FillRect(ARect);
            // The toolbar split-button look: a raised or pressed face.
            TClipRegion saved;
            if (Clip) {
                saved = canvas->GetClipRegion();
                canvas->IntersectClipRect(*Clip);
            }
            DrawEdge(canvas, ARect, (Pressed || Down) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            if (Clip)
                canvas->SelectClipRegion(saved);
        }
        return;
    }
    // Flat themed 3D cells fade from clBtnHighlight to the brush colour; every other cell is a
    // plain fill in the current brush.
    if (Flat() && IsThemingActive() && Is3D)
        FillGradientRect(canvas, ARect, clBtnHighlight, canvas->Brush()->Color());
    else
        canvas->FillRect(ARect);
}

bool TCustomDBGridGx::HighlightDataCellColor(int DataCol, int DataRow, const Variant&, TGridDrawState AState,
                                             TColor& AColor, TFont* AFont)
{
    const bool linkActive = FDataLink->Active();
    const TDBGridGxSelectionType type = SelectionType();
    bool selected = false;
    // Selection is looked up only when a selection type is set and the link is active, using the
    // bookmark of the record currently selected for drawing.
    if (type != gstNon && linkActive) {
        TDataSet* ds = DataSet();
        selected = IsCellSelected(DataToRawColumn(DataCol), DataRow + TopDataOffset(), ds->GetBookmark(), DataCol);
    }
    const int gridRow = DataRow + TopDataOffset();
    const int gridCol = DataToRawColumn(DataCol);
    const bool currentRow = IsDrawRecordCurrent(DataRow);
    const bool currentCol = DataCol == SelectedIndex();
    TGridDrawStateGx bits = ToGridDrawStateGx(AState);
    // When a style object exists, it receives a snapshot of the cell's selection, focus, hot-track
    // and lock state and decides the colours alone.
    if (FStyle) {
        THighlightCellStateGx cell;
        cell.LinkActive = linkActive;
        cell.SelectionType = type;
        cell.CellInSelection = selected;
        cell.GridFocused = IsGridFocused();
        cell.CurrentRow = currentRow;
        cell.CurrentCol = currentCol;
        cell.HotTrackRow = FHotTrackCell.Y == gridRow;
        cell.HotTrackCell = FHotTrackCell.Y == gridRow && FHotTrackCell.X == gridCol;
        cell.HotTrackAccepted = CanHotTrackCell(FHotTrackCell.X, FHotTrackCell.Y) && FHotTrackCell.X >= FIndicatorOffset;
        cell.UpdateLocked = FLocks.UpdateLock() > 0;
        cell.Options = FOptions;
        cell.OptionsGx = FOptionsGx;
        return FStyle->HighlightDataCellColor(cell, AColor, AFont, bits);
    }
    // Without a style object.
    const bool rowSelect = FOptions.Contains(dgRowSelect);
    bool highlightFocus = false;
    // Without a style object the cell is highlighted when it is selected, or when it is in the
    // current row under row select. It also needs always-show-selection, a focused
    // dghHighlightFocus grid, or real selection, and it must be unlocked unless row select is on.
    bool isSelected = selected || AState.contains(gdSelected);
    if (!selected) {
        highlightFocus = IsGridFocused() && FOptionsGx.Contains(dghHighlightFocus);
        // With dghRowHighlight and no selection type, the current row's cells other than the
        // current column count as selected.
        if (FOptionsGx.Contains(dghRowHighlight) && currentRow && !currentCol && type == gstNon)
            isSelected = true;
    }
    const bool highlighted = (isSelected || (currentRow && rowSelect)) &&
                             (FOptions.Contains(dgAlwaysShowSelection) || highlightFocus || selected) &&
                             (FLocks.UpdateLock() == 0 || rowSelect);
    if (!highlighted)
        return false;
    // A focused grid uses the system highlight colours. An unfocused grid shades the current cell
    // or row in clBtnShadow, and any other highlighted cell becomes clBtnFace with the font left
    // unchanged.
    if (IsGridFocused()) {
        AColor = clHighlight;
        if (AFont)
            AFont->SetColor(clHighlightText);
    } else if (currentRow && (currentCol || rowSelect) &&
               (highlightFocus || FOptions.Contains(dgAlwaysShowSelection))) {
        AColor = clBtnShadow;
        if (AFont)
            AFont->SetColor(clHighlightText);
    } else {
        AColor = clBtnFace;
    }
    return true;
}

bool TCustomDBGridGx::CalcHighlightColorsGx(bool Selected, bool DarkKind, TColor& AColor, TFont* AFont)
{
    // The style object decides whenever it exists. Otherwise an unselected cell keeps its colours
    // and the function returns false.
    if (FStyle)
        return FStyle->HighlightFixedCellColor(Selected, DarkKind, IsGridFocused(), AColor, AFont);
    if (!Selected)
        return false;
    if (DarkKind) {
        AColor = TColor(0x404040);
        if (AFont)
            AFont->SetColor(clWhite);
    } else if (IsGridFocused()) {
        AColor = clHighlight;
        if (AFont)
            AFont->SetColor(clHighlightText);
    } else {
        AColor = clBtnFace;
    }
    return true;
}

void TCustomDBGridGx::CalcHighlightColors(int DataCol, int DataRow, TGridDrawState AState, TColor& AColor,
                                          TFont* AFont)
{
    // Indicator cells and the title cells of data columns are the dark kind.
    const bool darkKind = DataCol < 0 || DataRow < 0;
    CalcHighlightColorsGx(AState.contains(gdSelected), darkKind, AColor, AFont);
}

void TCustomDBGridGx::WriteCellText(TColumnGx* Column, const TRect& ARect, bool FillRect, int DX, int DY,
                                    const QString& Text, TAlignment Alignment, TTextLayoutGx Layout,
                                    bool MultiLine, bool EndEllipsis, int LeftMarg, int RightMarg)
{
    // Right-to-left reading is not offered by this grid: cell rectangles need no
    // mirroring and alignments keep their sides.
    (void)Column;
    // The call forwards to PaintCellText with false as its final argument.
    PaintCellText(Canvas(), ARect, FillRect, DX, DY, Text, Alignment, Layout, MultiLine, EndEllipsis, LeftMarg,
                  RightMarg, false);
}

void TCustomDBGridGx::DefaultDrawColumnCell(TRect& Rect, int DataCol, TColumnGx* Column, TGridDrawState State)
{
    TCanvas* canvas = Canvas();
    int offset = 2;
    // With dghFooter3D the rectangle shrinks by one pixel on each side, and the text inset drops
    // from 2 to 1. Rect is changed in place for the caller.
    if (FOptionsGx.Contains(dghFooter3D)) {
        InflateRect(Rect, -1, -1);
        offset = 1;
    }
    const int topOffset = Flat() ? offset - 1 : offset;
    (void)DataCol;
    (void)State;
    switch (Column->GetColumnType()) {
    case ctKeyImageList: {
        canvas->FillRect(Rect);
        // The image index is the field text's position in KeyList, and a missing field keeps the
        // shared parameter index. For example, a field text not in the list gives -1, which falls
        // back to NotInKeyListIndex.
        int index = FColCellParamsGx.ImageIndex;
        if (TField* f = Column->Field())
            index = Column->KeyList().indexOf(f->Text());
        if (index < 0)
            index = Column->NotInKeyListIndex();
        PaintCellImage(Column->ImageList(), nullptr, canvas, Rect, index, 0, taCenter);
        break;
    }
    case ctCheckboxes:
        canvas->FillRect(Rect);
        PaintCheckBoxInCell(Rect, Column->GetCheckboxState());
        break;
    case ctGraphicData: {
        // A copy is passed so that the graphic painter cannot alter the shared parameter block.
        TColCellParamsGx params = FColCellParamsGx;
        DrawColumnDataText({-1, -1}, {DataCol, -1}, Column, Rect, params);
        break;
    }
    default: {
        // Word wrap is judged against the default row height, not the height of this rectangle.
        const bool wrap = Column->WordWrap() && Column->CurLineWordWrap(DefaultRowHeight());
        WriteCellText(Column, Rect, true, offset, topOffset, Column->DisplayText(), Column->Alignment(),
                      Column->Layout(), wrap, Column->EndEllipsis(), 0, 0);
        break;
    }
    }
}

void TCustomDBGridGx::DefaultDrawDataCell(TRect& Rect, TField* Field, TGridDrawState)
{
    // A null field paints empty, left-aligned text with an inset of 2 on both axes.
    const QString text = Field ? Field->DisplayText() : QString();
    PaintCellTextSimple(Canvas(), Rect, 2, 2, text, Field ? Field->Alignment() : taLeftJustify);
}

void TCustomDBGridGx::DrawColumnCell(const TRect& Rect, int DataCol, TColumnGx* Column, TGridDrawState State)
{
    // The event fires only when a handler is assigned; otherwise nothing happens.
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TCustomDBGridGx::DrawDataCellEvent(const TRect& Rect, TField* Field, TGridDrawState State)
{
    // The event fires only when a handler is assigned; otherwise nothing happens.
    if (OnDrawDataCell)
        OnDrawDataCell(this, Rect, Field, State);
}

void TCustomDBGridGx::GetCellParams(TColumnGx* Column, TFont* AFont, TColor& Background, TGridDrawState State)
{
    // The handler may change the font and, through the reference, the background; without a
    // handler both are left unchanged.
    if (OnGetCellParams)
        OnGetCellParams(this, Column, AFont, Background, State);
}
