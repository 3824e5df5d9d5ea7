// The data grid's group rows and grouping panel: painting of group rows and of the
// indentation of grouped rows, the colours of a selected group row, and the panel
// above the titles with its level boxes, clicks and dragging.
#include "DBGridGx.h"
#include "DBGridGxGroups.h"
#include "DBGridGxParts.h"
#include "DBGridGxStyle.h"
#include "DBGridGxTextRoutines.h"
#include "grid/support/ToolCtrlsGxDraw.h"
#include "platform/gui/DrawUtils.h"

#include <QApplication>
#include <algorithm>

namespace {

// Paints the group rows of a grouped data grid and the grouping panel above its titles, and turns
// presses, drags and drops on that panel into changes of the group levels. DrawGroupDataRow paints
// a whole group row in one pass across the visible width, draws outer levels through
// PaintGroupIndent, and records the node in FDrawnGroupList so the row's other cells skip it.
// CalcGroupLevelRects lays the level boxes out into each level's GroupPanelRect, and painting, hit
// testing and drop placement each recompute and then read those rects. Panel mouse handling runs
// as a small state machine in FDBGridGxState. A press sets dgsGroupPanelTitleDown, and moving more
// than 3 pixels switches to dgsGroupPanelTitleMoving. The release either clicks the box, which
// toggles its sort order, or drops it, which reorders the levels or removes a level whose box was
// dragged out among the columns. Each indentation step is GroupLevelIndent pixels wide.
constexpr int GroupLevelIndent = 18;
const char* const SDragColumnToGroup = "Drag a column header here to group by that column";

// Whether the node after Index in the flat list lies outside the group of Level
// (the group closes at this row).
bool GroupEndsAt(TGridGroupDataTreeGx* tree, int Index, int Level)
{
    // A null next node counts as the end of the list, so the last visible row closes every level
    // that is still open.
    TGroupDataTreeNodeGx* next = tree->FlatVisibleNode(Index + 1);
    return !next || next->Level() <= Level;
}

} // namespace

// ---------------------------------------------------------------- group rows

TColor TCustomDBGridGx::GroupLineColor()
{
    // Group borders take the grid's horizontal data line colour, so they match the cell borders.
    return GridLineColors()->DataHorzColor();
}

// Only ARect.Left, Top and Bottom are used: Levels blocks of GroupLevelIndent pixels are laid from
// Left, one per outer level, and each is filled with that level's colour. For example, Left 0 with
// Levels 2 gives blocks 0–18 and 18–36. Each block gets a right separator. It gets a bottom line
// only where its group closes after row Index.
void TCustomDBGridGx::PaintGroupIndent(int Index, TGroupDataTreeNodeGx* Node, const TRect& ARect, int Levels)
{
    TCanvas* canvas = Canvas();
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    const TColor line = GroupLineColor();
    // Innermost outer level first, right to left.
    TGroupDataTreeNodeGx* owner = Node->ParentNode();
    for (int level = Levels; level >= 1; --level) {
        while (owner && owner->Level() > level)
            owner = owner->ParentNode();
        // Levels are 1-based here and ActiveGroupLevel is 0-based, so level 1 reads index 0. A
        // null level falls back to the grid colour.
        TGridDataGroupLevelGx* groupLevel = FDataGrouping->ActiveGroupLevel(level - 1);
        const TRect block(ARect.Left + (level - 1) * GroupLevelIndent, ARect.Top,
                          ARect.Left + level * GroupLevelIndent, ARect.Bottom);
        canvas->Brush()->SetColor(groupLevel ? groupLevel->Color() : Color());
        canvas->FillRect(block);
        canvas->Pen()->SetColor(line);
        canvas->MoveTo(block.Right - 1, block.Top);
        canvas->LineTo(block.Right - 1, block.Bottom);
        // For example, a row followed by one of level 2 gets the bottom line in block 2 (2 <= 2)
        // but not in block 1 (2 <= 1 is false), so only the inner group visibly closes.
        if (GroupEndsAt(tree, Index, level)) {
            canvas->MoveTo(block.Left, block.Bottom - 1);
            canvas->LineTo(block.Right, block.Bottom - 1);
        }
    }
}

// This runs for each cell of a group row but paints the whole row once. Later cells of the same
// node find it in FDrawnGroupList and return at once.
void TCustomDBGridGx::DrawGroupDataRow(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    const int dataRow = ARow - TopDataOffset();
    TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(dataRow);
    if (!node || std::find(FDrawnGroupList.begin(), FDrawnGroupList.end(), node) != FDrawnGroupList.end())
        return;
    // A null DataGroup means the node has no group level to draw from, so the row is not painted.
    auto* level = static_cast<TDBGridGxDataGroupLevelGx*>(node->DataGroup());
    if (!level)
        return;
    TCanvas* canvas = Canvas();
    const QString text = level->GetGroupRowText(node);
    // The current row is painted as focused when focus highlighting is on, even if the cell being
    // drawn is not the focused one.
    if (ShowFocusHighlight() && ARow == Row())
        AState << gdFocused;

    // The whole visible width: back over the scrollable columns left of this one.
    TRect rect = ARect;
    const TGridLayoutGx L = CalcGridLayout();
    // The row is extended left over the scrollable columns back to LeftCol, but not from a fixed
    // column. For example, ACol 5 with LeftCol 3 subtracts the widths of columns 4 and 3 plus one
    // grid line each.
    if (ACol >= FixedCols())
        for (int c = ACol - 1; c >= LeftCol(); --c)
            rect.Left -= ColWidths(c) + L.Horz.LineWidth;
    int right = ARect.Right;
    // The right edge grows up to one column past the last wholly visible line, then is clipped to
    // the data area's limit.
    for (int c = ACol + 1; c < TCustomGridGx::ColCount() && c <= L.Horz.LastWholeLine + 1; ++c)
        right += ColWidths(c) + L.Horz.LineWidth;
    rect.Right = std::min(right, L.Horz.DataLimit);

    const int depth = node->Level();
    // Outer levels are painted as indentation first. A zero-width rect is enough because
    // PaintGroupIndent reads only Left. A level 3 node gets two blocks and moves rect.Left right
    // by 36.
    if (depth > 1) {
        PaintGroupIndent(dataRow, node, TRect(rect.Left, rect.Top, rect.Left, rect.Bottom), depth - 1);
        rect.Left += (depth - 1) * GroupLevelIndent;
    }
    canvas->SetFont(*level->Font());
    TColor back = level->Color();
    // The highlight may replace both back and the font colour when this row is current or
    // selected. The column and value arguments are unused there.
    HighlightGroupDataCellColor(-1, dataRow, Variant(), AState, back, canvas->Font());
    canvas->Brush()->SetColor(back);

    // The sign box.
    const TRect box(rect.Left, rect.Top, rect.Left + GroupLevelIndent, rect.Bottom);
    canvas->FillRect(box);
    // The expand or collapse sign is chosen by Expanded and drawn one pixel short of the bottom,
    // so the line drawn below it stays visible.
    DrawTreeElement(canvas, TRect(box.Left, box.Top, box.Right, box.Bottom - 1), node->Expanded() ? 3 : 7, false, 1.0,
                    1.0, false);
    // An expanded group draws the line under its box in the level colour, and a collapsed one
    // draws it in the grid line colour.
    canvas->Pen()->SetColor(node->Expanded() ? level->Color() : GroupLineColor());
    canvas->MoveTo(box.Left, box.Bottom - 1);
    canvas->LineTo(box.Right, box.Bottom - 1);

    // The text, cut at the fixed boundary so that it scrolls with the grid.
    TRect area(box.Right, rect.Top, rect.Right, rect.Bottom);
    int shift = 0;
    // In a scrollable column the text area is clipped at the fixed columns' end, and the text
    // origin is moved left by the same amount. For example, area.Left 40 with FixedEnd 100 gives
    // shift 60. The text then starts at x 40 but shows only from 100, so it appears to scroll
    // under the fixed part.
    if (area.Left < L.Horz.FixedEnd && ACol >= FixedCols()) {
        shift = L.Horz.FixedEnd - area.Left;
        area.Left = L.Horz.FixedEnd;
    }
    canvas->Brush()->SetColor(back);
    canvas->FillRect(TRect(area.Left, area.Top, area.Right, area.Bottom - 1));
    const int vMargin = Flat() ? 1 : 2;
    const int hMargin = shift > 0 ? 0 : 2;
    TRect textRect(area.Left + hMargin - shift, area.Top + vMargin, area.Right, area.Bottom);
    // A clear brush keeps TextRect from repainting the background filled above. The solid brush is
    // restored right after for later fills.
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextRect(TRect(area.Left, area.Top, area.Right, area.Bottom - 1), textRect.Left, textRect.Top, text);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Pen()->SetColor(GroupLineColor());
    canvas->MoveTo(area.Left, area.Bottom - 1);
    canvas->LineTo(area.Right, area.Bottom - 1);

    // The focus rectangle runs from the sign box to the row's right edge. It is drawn only when
    // the row is focused, rows are not whole-row selected, painting is not locked, the grid has
    // focus and the style asks for it.
    if (AState.contains(gdFocused) && !FOptions.Contains(dgRowSelect) && FLocks.UpdateLock() == 0 &&
        IsGridFocused() && FStyle && FStyle->IsDrawFocusRect())
        canvas->DrawFocusRect(TRect(box.Left, rect.Top, rect.Right, rect.Bottom - 1));
    FDrawnGroupList.push_back(node);
}

// Fills the leading indentation column of any tree row with the grid colour and a bottom line,
// then lays the level blocks over it. A negative Levels means all active levels.
void TCustomDBGridGx::DrawGroupExtraColumn(int, int ARow, const TRect& ARect, int Levels)
{
    const int dataRow = ARow - TopDataOffset();
    TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(dataRow);
    if (!node)
        return;
    TCanvas* canvas = Canvas();
    const int levels = Levels < 0 ? FDataGrouping->ActiveGroupLevelsCount() : Levels;
    const TRect area(ARect.Left, ARect.Top, ARect.Left + levels * GroupLevelIndent, ARect.Bottom);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(area);
    canvas->Pen()->SetColor(GroupLineColor());
    canvas->MoveTo(area.Left, area.Bottom - 1);
    canvas->LineTo(area.Right, area.Bottom - 1);
    PaintGroupIndent(dataRow, node, area, levels);
}

// Returns whether the row is painted highlighted, and if so sets AColor and possibly the font
// colour. The current row always qualifies. Another selected row qualifies only with
// dgAlwaysShowSelection, or with a focused grid and dghHighlightFocus. Nothing qualifies under an
// update lock. When the grid is not focused, the current row gets clBtnShadow and other rows get
// clBtnFace with their font left as it is.
bool TCustomDBGridGx::HighlightGroupDataCellColor(int, int DataRow, const Variant&, TGridDrawState AState,
                                                  TColor& AColor, TFont* AFont)
{
    const bool current = DataRow + TopDataOffset() == Row();
    const bool selected = current || AState.contains(gdSelected);
    const bool highlighted =
        selected &&
        (FOptions.Contains(dgAlwaysShowSelection) || current || (IsGridFocused() && FOptionsGx.Contains(dghHighlightFocus))) &&
        FLocks.UpdateLock() == 0;
    if (!highlighted)
        return false;
    if (IsGridFocused()) {
        AColor = clHighlight;
        AFont->SetColor(clHighlightText);
    } else if (current) {
        AColor = clBtnShadow;
        AFont->SetColor(clHighlightText);
    } else {
        AColor = clBtnFace;
    }
    return true;
}

// Hit-tests the sign box of a group row. With CheckOnly it only reports the hit; otherwise it
// moves to the node first and then toggles its expansion. For example, a first data column at x 12
// and a level 2 node put the box at x 30–47.
bool TCustomDBGridGx::GroupNodeMouseDown(int X, int Y, bool CheckOnly)
{
    const TGridCoord cell = MouseCoord(X, Y);
    // Rows above TopDataOffset are title or filter rows, not tree rows.
    if (cell.Y < TopDataOffset())
        return false;
    TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(cell.Y - TopDataOffset());
    if (!node || node->NodeType() != dntDataGroupGx)
        return false;
    // The sign box sits after the indentation of the outer levels in the first data column.
    const TRect first = CellRect(FIndicatorOffset, cell.Y);
    int left = first.Left;
    // When the grid is scrolled and the click is in the scrollable part, the row starts at
    // LeftCol's cell, matching how DrawGroupDataRow extends the row left.
    if (LeftCol() > FIndicatorOffset && cell.X >= FixedCols())
        left = CellRect(LeftCol(), cell.Y).Left;
    left += (node->Level() - 1) * GroupLevelIndent;
    if (X < left || X >= left + GroupLevelIndent)
        return false;
    if (!CheckOnly) {
        GotoGroupNode(node, false);
        node->SetExpanded(!node->Expanded());
    }
    return true;
}

// ---------------------------------------------------------------- grouping panel

void TCustomDBGridGx::CalcGroupLevelRects()
{
    // The boxes form a staircase measured in w, the width of "o" in the grid font. The first box
    // sits at (w, 2w/3). Each next box starts 2w/3 right of the previous one and half the previous
    // box's height lower. For example, with w 6 and boxes 20 high, the tops are 4, 14, 24.
    TCanvas canvas;
    canvas.SetFont(*Font());
    const int w = canvas.TextWidth(QStringLiteral("o"));
    int x = w;
    int y = 2 * w / 3;
    for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount(); ++i) {
        TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(i);
        TColumnGx* column = level->Column();
        canvas.SetFont(*column->Title()->Font());
        // The width is the caption width plus spacing, 16 pixels for the sort marker area and the
        // width of any filter button area.
        const int width = canvas.TextWidth(column->Title()->Caption()) + FInterlinear + 3 + 16 +
                          column->Title()->GetFilterButtonAreaWidth();
        const int height = canvas.TextHeight(QStringLiteral("Wg")) + FInterlinear + 3;
        level->GroupPanelRect = TRect(x, y, x + width, y + height);
        x = level->GroupPanelRect.Right + 2 * w / 3;
        y += height / 2;
    }
}

void TCustomDBGridGx::UpdateGroupPanelTopIndent()
{
    // A hidden panel takes no height. An empty one is 30 pixels high, otherwise it reaches 5
    // pixels below the lowest box. LayoutChanged then lays the grid out again below the new top
    // indent.
    int indent = 0;
    if (FDataGrouping->GroupPanelVisible()) {
        CalcGroupLevelRects();
        const int count = FDataGrouping->ActiveGroupLevelsCount();
        indent = count == 0 ? 30 : FDataGrouping->ActiveGroupLevel(count - 1)->GroupPanelRect.Bottom + 5;
    }
    OutBoundaryData()->SetTopIndent(indent);
    LayoutChanged();
}

void TCustomDBGridGx::DrawOutBoundaryArea(const TRect& ARect)
{
    // Only the strip starting at the top with exactly the panel's height is painted as the panel.
    // Any other out-boundary area goes to the base class.
    if (ARect.Top != 0 || !FDataGrouping->GroupPanelVisible() || ARect.Bottom != OutBoundaryData()->TopIndent()) {
        TCustomGridGx::DrawOutBoundaryArea(ARect);
        return;
    }
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(MixColorBy255(FixedColor(), GroupLineColor(), 85));
    canvas->FillRect(ARect);
    canvas->Pen()->SetColor(GroupLineColor());
    canvas->MoveTo(ARect.Left, ARect.Bottom - 1);
    canvas->LineTo(ARect.Right, ARect.Bottom - 1);
    // The rects are recomputed before drawing, so the boxes drawn are the ones later hit tests
    // will find.
    CalcGroupLevelRects();
    const int count = FDataGrouping->ActiveGroupLevelsCount();
    if (count == 0) {
        canvas->SetFont(*Font());
        canvas->Font()->SetColor(cl3DDkShadow);
        canvas->Brush()->SetStyle(bsClear);
        // The hint is inset by a sixth of the strip height, so the 30-pixel empty panel places it
        // at (5, 5).
        const int at = ARect.Height() / 6;
        canvas->TextOut(at, at, QString::fromUtf8(SDragColumnToGroup));
        canvas->Brush()->SetStyle(bsSolid);
        return;
    }
    TCanvas measure;
    measure.SetFont(*Font());
    const int w = measure.TextWidth(QStringLiteral("o"));
    for (int i = 0; i < count; ++i) {
        const TRect box = FDataGrouping->ActiveGroupLevel(i)->GroupPanelRect;
        DrawGroupLevelTitle(i, box);
        // Consecutive boxes are joined by an elbow that drops from w left of a box's right edge to
        // 2w/3 below it. It then runs right to box.Right + 2w/3, which is where
        // CalcGroupLevelRects starts the next box.
        if (i + 1 < count) {
            canvas->Pen()->SetColor(clBlack);
            const int x = box.Right - w;
            canvas->MoveTo(x, box.Bottom);
            canvas->LineTo(x, box.Bottom + 2 * w / 3);
            canvas->LineTo(box.Right + 2 * w / 3, box.Bottom + 2 * w / 3);
        }
    }
}

// The box is drawn as a framed rectangle, with the column title painted one pixel inside using the
// title's caption, colour and font. The box looks pressed only while the press belongs to this
// level and the pointer is still over it (FPressed). Hot tracking needs the mouse inside and
// dghHotTrack.
void TCustomDBGridGx::DrawGroupLevelTitle(int LevelIndex, const TRect& ARect)
{
    TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(LevelIndex);
    if (!level || !level->Column())
        return;
    TColumnGx* column = level->Column();
    TCanvas* canvas = Canvas();
    canvas->Pen()->SetColor(GroupLineColor());
    canvas->Brush()->SetColor(Color());
    canvas->Rectangle(ARect);
    TDBGirdDrawTitleStateGx ds;
    ds.Caption = column->Title()->Caption();
    ds.BackColor = column->Title()->Color();
    ds.Down = FDBGridGxState == dgsGroupPanelTitleDown && FPressedDataGroupLevelIdx == LevelIndex && FPressed;
    ds.DrawFilterButton = FilterButtonsInTitle();
    ds.SortMarker = level->SortOrder() == soAscGx ? smDownGx : smUpGx;
    ds.The3DRect = true;
    ds.Highlight = IsMouseInRect(ARect) && FOptionsGx.Contains(dghHotTrack);
    const TFont* f = column->Title()->Font();
    ds.FontCharset = f->Charset();
    ds.FontColor = f->Color();
    ds.FontSize = f->Size();
    ds.FontName = f->Name();
    ds.FontStyle = f->Style();
    TRect inner = ARect;
    InflateRect(inner, -1, -1);
    PaintColumnTitle(column, inner, ds);
}

// Each box is shrunk by one pixel, so its frame does not count as a hit. The first box containing
// the point wins, and -1 means none. This reads GroupPanelRect as last computed.
int TCustomDBGridGx::GroupPanelLevelAt(int X, int Y)
{
    for (int i = 0; i < FDataGrouping->ActiveGroupLevelsCount(); ++i) {
        TRect r = FDataGrouping->ActiveGroupLevel(i)->GroupPanelRect;
        InflateRect(r, -1, -1);
        if (PointInRect(TPoint(X, Y), r))
            return i;
    }
    return -1;
}

// Only a plain single left press inside the panel is taken. If CheckTitleButton reports that the
// title does not act as a button, the press starts moving the box at once. Otherwise the press
// waits in the down state with the mouse captured until it becomes a click or a drag.
bool TCustomDBGridGx::GroupPanelMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Shift.contains(ssDouble) || Button != mbLeft || !FDataGrouping->GroupPanelVisible() ||
        Y >= OutBoundaryData()->TopIndent())
        return false;
    CalcGroupLevelRects();
    const int index = GroupPanelLevelAt(X, Y);
    if (index < 0)
        return false;
    TColumnGx* column = FDataGrouping->ActiveGroupLevel(index)->Column();
    bool enabled = true;
    CheckTitleButton(column->Index() + FIndicatorOffset, enabled);
    FPressedDataGroupLevelIdx = index;
    if (!enabled) {
        StartGroupPanelTitleMoving(index, X, Y);
    } else {
        SetMouseCapture(true);
        FDBGridGxState = dgsGroupPanelTitleDown;
        FPressed = true;
        OutBoundaryData()->InvalidateOutBoundary(cbtTopGx);
    }
    return true;
}

// DropIndex is the first box whose horizontal centre lies right of X, or the count when there is
// none. For example, with centres 40 and 100, X 70 gives 1. The marker goes w/2 left of that box,
// or w/2 right of the last box. With no boxes it goes at w/2, with a height computed the way
// CalcGroupLevelRects sizes a box.
void TCustomDBGridGx::GroupPanelDropPosition(int X, int& DropIndex, int& BoxHeight, int& LinePos)
{
    TCanvas measure;
    measure.SetFont(*Font());
    const int w = measure.TextWidth(QStringLiteral("o"));
    CalcGroupLevelRects();
    const int count = FDataGrouping->ActiveGroupLevelsCount();
    DropIndex = 0;
    while (DropIndex < count) {
        const TRect r = FDataGrouping->ActiveGroupLevel(DropIndex)->GroupPanelRect;
        if ((r.Left + r.Right) / 2 > X)
            break;
        ++DropIndex;
    }
    if (count == 0) {
        BoxHeight = measure.TextHeight(QStringLiteral("Wg")) + FInterlinear + 3;
        LinePos = w / 2;
    } else if (DropIndex < count) {
        const TRect r = FDataGrouping->ActiveGroupLevel(DropIndex)->GroupPanelRect;
        BoxHeight = r.Height();
        LinePos = r.Left - w / 2;
    } else {
        const TRect r = FDataGrouping->ActiveGroupLevel(count - 1)->GroupPanelRect;
        BoxHeight = r.Height();
        LinePos = r.Right + w / 2;
    }
}

void TCustomDBGridGx::ShowGroupPanelMoveLine(int X)
{
    int drop = 0, height = 0, pos = 0;
    GroupPanelDropPosition(X, drop, height, pos);
    // The marker's top follows the target box, or the last box when dropping after all of them, or
    // 2 in an empty panel.
    const int top = drop < FDataGrouping->ActiveGroupLevelsCount()
                        ? FDataGrouping->ActiveGroupLevel(drop)->GroupPanelRect.Top
                        : (drop > 0 ? FDataGrouping->ActiveGroupLevel(drop - 1)->GroupPanelRect.Top : 2);
    ShowMoveLineAt(TPoint(pos, top), height);
}

bool TCustomDBGridGx::OverGroupPanel(const TPoint& P)
{
    // The panel band includes the border width above the top indent and spans the client width.
    return FDataGrouping->GroupPanelVisible() && P.Y >= 0 && P.Y < FBorderWidth + OutBoundaryData()->TopIndent() && P.X >= 0 &&
           P.X < ClientWidth();
}

void TCustomDBGridGx::ShowMoveLineAt(const TPoint& P, int Height)
{
    // The line is shared with the grid's column moving, which shows it as high as the grid.
    TGridMoveLineGx* line = GridMoveLine();
    // A line that is already visible, vertical and Height + 8 tall is only moved. Any other line,
    // such as a grid-high one left from column moving, is set up again with this height.
    if (line->isVisible() && line->IsVert() && line->height() == Height + 8)
        line->MoveToFor(this, P);
    else
        line->StartShow(this, P, Height, true);
}

void TCustomDBGridGx::StartGroupPanelTitleMoving(int LevelIndex, int X, int Y)
{
    // Any mouse operation in progress is ended first, so the grid is not in two drag states at
    // once.
    EndMouseOperation(X, Y, false);
    FGroupDataMovingIndex = LevelIndex;
    FDBGridGxState = dgsGroupPanelTitleMoving;
    SetMouseCapture(true);
    ShowGroupPanelMoveLine(X);
}

void TCustomDBGridGx::GroupPanelTitleMoving(TShiftState, int X, int Y)
{
    // While the pointer stays in the panel, only the drop marker follows it.
    if (Y < OutBoundaryData()->TopIndent()) {
        ShowGroupPanelMoveLine(X);
        return;
    }
    // Below the panel the level's column goes back among the columns as it moves.
    HideMoveLine();
    FDBGridGxState = dgsNormal;
    const int level = FGroupDataMovingIndex;
    TGridDataGroupLevelGx* moving = FDataGrouping->ActiveGroupLevel(level);
    if (!moving || !moving->Column())
        return;
    const int col = moving->Column()->Index() + FIndicatorOffset;
    // FGroupDataMovingIndex stays set through the column move, so EndColumnDrag can tell that a
    // level box was dragged out of the panel.
    StartColumnMove(col, X, Y, CalcGridLayout());
    if (GridState() != gsColMoving) {
        // A hidden column cannot be dragged: it is dropped back at once.
        FGroupDataMovingIndex = -1;
        TColumnGx* column = moving->Column();
        FDataGrouping->GroupLevels()->Delete(moving->Index());
        column->SetVisible(true);
        SetMouseCapture(false);
    }
}

void TCustomDBGridGx::EndGroupPanelTitleMoving(bool Accept, int X, int)
{
    HideMoveLine();
    FDBGridGxState = dgsNormal;
    SetMouseCapture(false);
    // The moving state is always cleared, even when the drop is rejected or nothing was moving.
    const int moving = FGroupDataMovingIndex;
    FGroupDataMovingIndex = -1;
    if (!Accept || moving < 0)
        return;
    int drop = 0, height = 0, pos = 0;
    GroupPanelDropPosition(X, drop, height, pos);
    TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(moving);
    if (!level)
        return;
    // The moved box no longer occupies its old slot, so drops after it shift down by one. For
    // example, with A, B, C, moving A past B's centre gives drop 2, then 1. The target is B, and A
    // takes B's index, giving B, A, C.
    if (drop > moving)
        --drop;
    TGridDataGroupLevelGx* target = FDataGrouping->ActiveGroupLevel(drop);
    // Active levels are mapped to collection indices through the target's Index. Dropping after
    // all active levels moves the level to the end of the collection.
    const int to = target ? target->Index() : FDataGrouping->GroupLevels()->Count() - 1;
    level->SetIndex(to);
}

// The new level is appended and then moved before the active level at the drop point, or left at
// the end. BeginUpdate and EndUpdate make the add and the move one change. The column is then
// hidden, since it now shows as a box.
void TCustomDBGridGx::AddGroupLevelForColumn(TColumnGx* Column, int X)
{
    int drop = 0, height = 0, pos = 0;
    GroupPanelDropPosition(X, drop, height, pos);
    TGridDataGroupLevelsGx* levels = FDataGrouping->GroupLevels();
    TGridDataGroupLevelGx* before = FDataGrouping->ActiveGroupLevel(drop);
    const int at = before ? before->Index() : levels->Count();
    levels->BeginUpdate();
    TGridDataGroupLevelGx* level = levels->Add();
    level->SetColumn(Column);
    levels->Move(levels->Count() - 1, at);
    levels->EndUpdate();
    Column->SetVisible(false);
}

void TCustomDBGridGx::GroupPanelTitleClick()
{
    SetMouseCapture(false);
    // The press state is always reset and the panel repainted before deciding whether this was a
    // click.
    const int index = FPressedDataGroupLevelIdx;
    const bool wasDown = FDBGridGxState == dgsGroupPanelTitleDown;
    FDBGridGxState = dgsNormal;
    FPressedInBox = FPressed;
    FPressed = false;
    FPressedDataGroupLevelIdx = -1;
    TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(index);
    OutBoundaryData()->InvalidateOutBoundary(cbtTopGx);
    // A click needs the press to have been in the down state, the level to still exist, and the
    // release to be over its box. It then raises the title click, flips the level's sort order and
    // shows the current group node again.
    if (!wasDown || !level || !FPressedInBox)
        return;
    TitleBtnClick(level->Column()->Index() + FIndicatorOffset, level->Column());
    level->SetSortOrder(level->SortOrder() == soAscGx ? soDescGx : soAscGx);
    if (FCurGroupDataNode)
        GotoVisibleGroupNode(FCurGroupDataNode, false);
}

bool TCustomDBGridGx::GroupPanelMouseMove(TShiftState Shift, int X, int Y)
{
    if (FDBGridGxState == dgsGroupPanelTitleMoving) {
        GroupPanelTitleMoving(Shift, X, Y);
        return true;
    }
    // A press that stays within 3 pixels of FDownMousePos only updates whether the pointer is
    // still over the box, which drives the pressed look.
    if (FDBGridGxState == dgsGroupPanelTitleDown) {
        // A press that moves more than 3 pixels drags the box.
        if (std::abs(X - FDownMousePos.X) > 3 || std::abs(Y - FDownMousePos.Y) > 3) {
            StartGroupPanelTitleMoving(FPressedDataGroupLevelIdx, X, Y);
        } else if (TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(FPressedDataGroupLevelIdx)) {
            FPressed = PointInRect(TPoint(X, Y), level->GroupPanelRect);
            OutBoundaryData()->InvalidateOutBoundary(cbtTopGx);
        }
        return true;
    }
    return false;
}

bool TCustomDBGridGx::GroupPanelMouseUp(int X, int Y)
{
    // FPressed is refreshed from the release point before GroupPanelTitleClick reads it.
    if (FDBGridGxState == dgsGroupPanelTitleDown)
        if (TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(FPressedDataGroupLevelIdx))
            FPressed = PointInRect(TPoint(X, Y), level->GroupPanelRect);
    if (FDBGridGxState == dgsGroupPanelTitleMoving) {
        // A move is accepted only when the button is released inside the panel.
        EndGroupPanelTitleMoving(Y < OutBoundaryData()->TopIndent(), X, Y);
        return true;
    }
    if (FDBGridGxState == dgsGroupPanelTitleDown) {
        GroupPanelTitleClick();
        return true;
    }
    return false;
}

// The base class first ends the drag and decides Origin and Destination.
bool TCustomDBGridGx::EndColumnDrag(int& Origin, int& Destination, const TPoint& MousePt)
{
    const bool result = TCustomGridGx::EndColumnDrag(Origin, Destination, MousePt);
    if (FGroupDataMovingIndex >= 0) {
        // A level box dragged out of the panel: the level goes, its column comes back.
        const int index = FGroupDataMovingIndex;
        FGroupDataMovingIndex = -1;
        // A level box dragged out into the columns loses its level, and its column is shown again.
        if (TGridDataGroupLevelGx* level = FDataGrouping->ActiveGroupLevel(index)) {
            TColumnGx* column = level->Column();
            FDataGrouping->GroupLevels()->Delete(level->Index());
            if (column)
                column->SetVisible(true);
        }
        return result;
    }
    // A column title dropped on the grouping panel groups by that column.
    if (FDataGrouping->GroupPanelVisible() && MousePt.Y >= 0 && MousePt.Y < OutBoundaryData()->TopIndent()) {
        if (TColumnGx* column = ColumnAtRaw(Origin))
            AddGroupLevelForColumn(column, MousePt.X);
        return false;
    }
    return result;
}

// A click on a sign box toggles it. A click elsewhere on a tree row posts any pending edit, moves
// to the row's node and, for a record row, selects the clicked column. It returns false when
// grouping is off or the row has no node.
bool TCustomDBGridGx::GroupRowMouseDown(int X, int Y, int DataCol)
{
    if (!FDataGrouping->IsGroupingWorks())
        return false;
    if (GroupNodeMouseDown(X, Y, false))
        return true;
    const TGridCoord cell = MouseCoord(X, Y);
    TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(cell.Y - TopDataOffset());
    if (!node)
        return false;
    FDataLink->UpdateRecord();
    GotoGroupNode(node, false);
    if (node->NodeType() == dntDataSetRecordGx && DataCol >= 0 && DataCol < FColumns->Count())
        SelectColumnIndex(DataCol, 0, false);
    return true;
}
