// Keyboard and mouse of the base grid: cell navigation, range selection with
// the auto-scroll timer, sizing and moving of lines, hot tracking, cell clicks
// and the cursor.
#include "GridsGx.h"
#include "platform/rtl/Replaceable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>

// Turns keystrokes and mouse gestures into changes of the current cell, the top-left scroll
// position, the selection anchor, line sizes and line order. FGridState drives mouse gestures:
// MouseDown enters selecting, sizing or moving; MouseMove and timer 1 advance the gesture; MouseUp
// commits it and CancelMode drops it, both erasing the feedback and returning to gsNormal. Most
// handlers take one CalcGridLayout snapshot and pass it down, so helpers such as AxisSizingTest,
// NewSizeAtMouseUp and MoveAndScroll measure client pixels against the same geometry. The sizing
// line and the row-move marker are drawn by inversion, so every draw must be followed by a second
// draw at the same place to erase it. GridMessageTime gives a millisecond stamp from a clock
// started on first use, stored as the in-place editor's click time.
DPX_REPLACEABLE int GridMessageTime()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return int(clock.elapsed() & 0x3FFFFFFF) + 1;
}

// Timer delay in milliseconds while a dragged column is held past the data area's edge: the nearer
// the pointer is to the edge, the slower the scroll. Example, left side, EdgeX 500, RoomX 0:
// maxDist is 200; pointer at 490 gives dist 10, d 1 and 60 + 300 = 360; pointer at 310 gives dist
// 190, d 180 and 60 + 1 = 61.
int ColMoveScrollInterval(int EdgeX, int RoomX, int MouseX, bool LeftSide)
{
    // Room between the data area's edge and the monitor's work area on that side.
    const int s = LeftSide ? EdgeX - RoomX : RoomX - EdgeX;
    // Distances beyond 200 pixels count as 200, and with no room at all the fastest rate, 60, is
    // used.
    const int maxDist = std::min(s, 200);
    if (maxDist <= 0) return 60;
    const int dist = std::min(maxDist, LeftSide ? EdgeX - MouseX : MouseX - EdgeX);
    // The first 10 pixels past the edge all map to d = 1, which avoids dividing by zero and gives
    // the slowest rate.
    const int d = dist > 10 ? dist - 10 : 1;
    return std::max(60, 60 + int(double(maxDist) / d * 1.5));
}

// ---- keyboard -----------------------------------------------------------------------------

UINT TCustomGridGx::GetDlgCode()
{
    // Arrows are always wanted; Tab and characters only when a single cell, not a whole row, is
    // current.
    UINT code = DLGC_WANTARROWS;
    if (!HasOption(goRowSelect)) {
        if (HasOption(goTabs)) code |= DLGC_WANTTAB;
        if (HasOption(goEditing)) code |= DLGC_WANTCHARS;
    }
    return code;
}

bool TCustomGridGx::WantSpecialKey(WORD Key, TShiftState Shift)
{
    // Enter is claimed only when editing is on, so DoGridKeyPress can toggle the editor with it.
    return Key == VK_RETURN && HasOption(goEditing);
}

void TCustomGridGx::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    // A vetoed key is zeroed so the caller treats it as consumed and nothing below runs.
    if (!CanGridAcceptKey(Key, Shift)) Key = 0;
    if (Key == 0) return;
    const TGridLayoutGx L = CalcGridLayout();
    // A page is the number of whole lines visible past the top-left, at least 1 so paging always
    // moves; e.g. LastWholeLine 12 and top row 3 give 9.
    const int pageWidth = std::max(1, L.Horz.LastWholeLine - FTopLeft.X);
    const int pageHeight = std::max(1, L.Vert.LastWholeLine - FTopLeft.Y);
    TGridCoord nc = FCurrent, ntl = FTopLeft;
    bool backTab = false;
    const bool rowSelect = HasOption(goRowSelect);
    // With Ctrl, Left/Right shift both the current column and the scroll position by a page, while
    // Up/Down only scroll and leave the current cell alone.
    if (Shift.contains(ssCtrl)) {
        switch (Key) {
        case VK_PRIOR: nc.Y = FTopLeft.Y; break;
        case VK_NEXT: nc.Y = L.Vert.LastWholeLine; break;
        case VK_END: nc = {FColCount - 1, FRowCount - 1}; break;
        case VK_HOME: nc = {FFixedCols, FFixedRows}; break;
        case VK_LEFT:
            if (!rowSelect) {
                nc.X -= pageWidth;
                ntl.X -= pageWidth;
            }
            break;
        case VK_RIGHT:
            if (!rowSelect) {
                nc.X += pageWidth;
                ntl.X += pageWidth;
            }
            break;
        case VK_UP: ntl.Y -= 1; break;
        case VK_DOWN: ntl.Y += 1; break;
        default: break;
        }
    } else {
        switch (Key) {
        case VK_TAB:
            if (!Shift.contains(ssAlt)) {
                // Shift with Tab only picks the direction.
                const bool back = Shift.contains(ssShift);
                backTab = back;
                // One round over the scrolling columns at most: from a frozen column the walk never meets the
                // current column again, so without a tab stop it stays where it is.
                const int columns = std::max(1, FColCount - FFixedCols);
                // Counts steps so the walk can give up after one round.
                int walked = 0;
                do {
                    if (!back) {
                        // Forward tabbing wraps from the last column to the first scrolling column
                        // of the next row, and from the last row back to the first scrolling row.
                        if (++nc.X >= FColCount) {
                            nc.X = FFixedCols;
                            if (++nc.Y >= FRowCount) nc.Y = FFixedRows;
                        }
                    } else {
                        if (--nc.X < FFixedCols) {
                            nc.X = FColCount - 1;
                            if (--nc.Y < FFixedRows) nc.Y = FRowCount - 1;
                        }
                    }
                } while (!TabStops(nc.X) && nc.X != FCurrent.X && ++walked <= columns);
                // No tab stop found: the current cell stays unchanged.
                if (walked > columns) nc = FCurrent;
            }
            break;
        case VK_PRIOR:
            nc.Y -= pageHeight;
            ntl.Y -= pageHeight;
            break;
        case VK_NEXT:
            nc.Y += pageHeight;
            ntl.Y += pageHeight;
            break;
        case VK_END:
            // In row-select mode Home and End move between first and last scrolling row instead of
            // column.
            if (rowSelect) nc.Y = FRowCount - 1; else nc.X = FColCount - 1;
            break;
        case VK_HOME:
            if (rowSelect) nc.Y = FFixedRows; else nc.X = FFixedCols;
            break;
        case VK_LEFT:
        case VK_RIGHT:
            if (rowSelect) {
                // In row-select mode Left/Right scroll by pixels and return at once, skipping the
                // clamping and focusing below.
                ScrollDataPixels(Key == VK_LEFT ? -HorzLineScrollStep() : HorzLineScrollStep(), 0);
                return;
            }
            nc.X += Key == VK_LEFT ? -1 : 1;
            break;
        case VK_UP: nc.Y -= 1; break;
        case VK_DOWN: nc.Y += 1; break;
        // F2 only opens the editor; nc is unchanged, so no cell is focused.
        case VK_F2: SetEditorMode(true); break;
        default: break;
        }
    }
    // LastTopLeft is the largest top-left that still shows the last cell; the max keeps the range
    // valid when everything fits and that value is below the fixed count.
    const TGridCoord last = LastTopLeft({FColCount - 1, FRowCount - 1}, L);
    ntl.X = std::clamp(ntl.X, FFixedCols, std::max(FFixedCols, last.X));
    ntl.Y = std::clamp(ntl.Y, FFixedRows, std::max(FFixedRows, last.Y));
    if (!(ntl == FTopLeft)) SetTopLeftCell(ntl.X, ntl.Y);
    // The lower bound lets the current cell reach frozen lines but not the truly fixed ones: 3
    // fixed columns with 2 frozen give a minimum of 1.
    nc.X = std::clamp(nc.X, std::max(0, FFixedCols - FFrozenColCount), FColCount - 1);
    nc.Y = std::clamp(nc.Y, std::max(0, FFixedRows - FFrozenRowCount), FRowCount - 1);
    // Shift+Tab passes true like an unshifted key, since Shift there only chose the direction.
    if (!(nc == FCurrent)) FocusCell(nc.X, nc.Y, !Shift.contains(ssShift) || backTab);
}

void TCustomGridGx::KeyPress(QChar& Key)
{
    // Typing on the grid starts editing: the character goes to the editor.
    if (HasOption(goEditing) && (Key.unicode() == 8 || Key.unicode() >= 32)) {
        ShowEditorChar(Key);
        Key = QChar(0);
        return;
    }
    DoGridKeyPress(Key);
}

void TCustomGridGx::DoGridKeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    // Enter (13) toggles the editor, except when it is always shown.
    if (!HasOption(goAlwaysShowEditor) && Key.unicode() == 13) {
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = QChar(0);
    }
}

void TCustomGridGx::DoExit()
{
    TCustomControl::DoExit();
    // The focus going to the grid's own editor does not leave the grid.
    QWidget* to = QApplication::focusWidget();
    if (to && isAncestorOf(to)) return;
    // With an always-shown editor, leaving the grid keeps it visible.
    if (!HasOption(goAlwaysShowEditor)) HideEditor();
}

void TCustomGridGx::FocusSet()
{
    // The selection is repainted on focus gain as on focus loss.
    InvalidateGridRect(Selection());
    // The flag is consumed once: focus coming back from the editor skips UpdateEdit.
    const bool fromEditor = FFocusFromEditor;
    FFocusFromEditor = false;
    if (!fromEditor) UpdateEdit();
}

void TCustomGridGx::FocusKilled()
{
    InvalidateGridRect(Selection());
    QWidget* to = QApplication::focusWidget();
    // The in-place editor stays open only when focus moved into it.
    if (!FInplaceEdit || to != FInplaceEdit) CloseInplaceEditor();
}

// ---- mouse --------------------------------------------------------------------------------

void TCustomGridGx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Any press closes the in-place editor first.
    CloseInplaceEditor();
    // If taking focus does not make the grid the active control, capture is released and the press
    // is ignored.
    if (CanFocus() || !ParentForm()) {
        if (!hasFocus()) SetFocus();
        if (!IsActiveControl()) {
            SetMouseCapture(false);
            return;
        }
    }
    const TPoint pt(X, Y);
    // On a double-click the cell click fires only when it hits the cell recorded by the previous
    // press; the gesture state machine is skipped.
    if (Button == mbLeft && Shift.contains(ssDouble)) {
        if (CanCellMouseClick(X, Y)) {
            const TGridCoord cell = MouseCoord(X, Y);
            if (cell == FMouseDownCell) {
                const TRect cr = CellRect(cell.X, cell.Y);
                CellMouseClick(cell, Button, Shift, X - cr.Left, Y - cr.Top);
            }
        }
        DblClick();
        TCustomControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (Button == mbLeft) {
        const TGridLayoutGx L = CalcGridLayout();
        TGridState state = gsNormal;
        int index = -1, pos = 0, ofs = 0;
        // The sizing test runs first, so a press on a line edge sizes instead of selecting.
        CalcSizingState(X, Y, state, index, pos, ofs, L);
        if (state != gsNormal) {
            FGridState = state;
            FSizingIndex = index;
            FSizingPos = pos;
            FSizingOfs = ofs;
            // First XOR draw of the sizing line; MouseMove redraws it, MouseUp or CancelMode erase
            // it.
            DrawSizingLine(L);
        } else {
            const TGridCoord cell = CellAtPoint(X, Y, L);
            // Frozen lines count as data here: only fixed lines that are not frozen are outside.
            const int trueFixedCols = FFixedCols - FFrozenColCount, trueFixedRows = FFixedRows - FFrozenRowCount;
            const bool outside = cell.X < trueFixedCols || cell.Y < trueFixedRows || cell.X >= FColCount || cell.Y >= FRowCount;
            if (outside) {
                // Row moving starts from a truly fixed column in a scrolling row, column moving
                // from a truly fixed row in a scrolling column.
                if (HasOption(goRowMoving) && cell.X >= 0 && cell.X < trueFixedCols && cell.Y >= FFixedRows && cell.Y < FRowCount) {
                    FMoveIndex = FMovePos = cell.Y;
                    // BeginRowDrag can refuse; on success pending paint is flushed before the
                    // marker is inverted, and the timer drives auto-scroll.
                    if (BeginRowDrag(FMoveIndex, FMovePos, pt)) {
                        FGridState = gsRowMoving;
                        Update();
                        DrawMove(L);
                        StartGridTimer(60);
                    }
                } else if (HasOption(goColMoving) && cell.Y >= 0 && cell.Y < trueFixedRows && cell.X >= FFixedCols &&
                           cell.X < FColCount) {
                    FMoveIndex = FMovePos = cell.X;
                    FMovePosRightSite = false;
                    if (BeginColumnDrag(FMoveIndex, FMovePos, pt)) {
                        FGridState = gsColMoving;
                        Update();
                        DrawMove(L);
                        StartGridTimer(60);
                    }
                }
            } else if (HasOption(goEditing)) {
                // With editing on, a click opens the editor on the current cell or moves to
                // another cell, but never starts a drag selection.
                if (cell == FCurrent) {
                    ShowEditor();
                } else {
                    SetCurrentCell(cell.X, cell.Y, true, true, true);
                    UpdateEdit();
                }
                Click();
            } else {
                // Drag selection: Shift moves only the anchor, extending from the current cell.
                FGridState = gsSelecting;
                StartGridTimer(60);
                if (Shift.contains(ssShift))
                    SetAnchorCell(cell, true);
                else
                    SetCurrentCell(cell.X, cell.Y, true, true, true);
            }
        }
    }
    try {
        TCustomControl::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // If the base handler throws during a move, the move line and timer are cleared before
        // rethrowing so no gesture is left half open.
        if (FGridState == gsColMoving || FGridState == gsRowMoving) {
            HideMoveLine();
            KillTimer(1);
            FGridState = gsNormal;
        }
        throw;
    }
    if (FInplaceEdit) FInplaceEdit->FClickTime = GridMessageTime();
    // Kept for the double-click and MouseUp checks that a click starts and ends on one cell.
    FMouseDownCell = MouseCoord(X, Y);
}

void TCustomGridGx::MouseMove(TShiftState Shift, int X, int Y)
{
    const TGridLayoutGx L = CalcGridLayout();
    switch (FGridState) {
    case gsRowSizing:
    case gsColSizing:
        // Erase at the old position, move, draw again: the XOR pair leaves one line on screen.
        DrawSizingLine(L);
        // FSizingOfs keeps the pointer's offset from the edge as it was at press time, so the line
        // does not jump.
        FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
        DrawSizingLine(L);
        break;
    case gsNormal:
        UpdateHotTrackCell(X, Y);
        break;
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
        TGridCoord cell = CellAtPoint(X, Y, L);
        // Accepts cells up to one past the last whole line, covering a partly visible line, but
        // never past the last line.
        const bool inX = cell.X >= FFixedCols - FFrozenColCount && cell.X <= std::min(L.Horz.LastWholeLine + 1, FColCount - 1);
        const bool inY = cell.Y >= FFixedRows - FFrozenRowCount && cell.Y <= std::min(L.Vert.LastWholeLine + 1, FRowCount - 1);
        if (FGridState == gsSelecting) {
            if (inX && inY && !(cell == FAnchor)) SetAnchorCell(cell, true);
        } else if (FGridState == gsRowMoving) {
            // Out-of-range positions pass -1, which lets MoveAndScroll fall back to its edge
            // handling.
            MoveAndScroll(Y, inY ? cell.Y : -1, TPoint(X, Y), true, L.Vert, L);
        } else {
            MoveAndScroll(X, inX ? cell.X : -1, TPoint(X, Y), false, L.Horz, L);
        }
        break;
    }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

// New size of the line at FSizingIndex from the final sizing position minus the line's start, with
// the start summed by region: truly fixed lines from NearIndent, frozen ones from FrozenStart,
// data lines from DataStart at FirstDataLine. Example: DataStart 100, FirstDataLine 5, Index 7,
// sizes 20, lw 1 give start 142; a release at 180 gives 38.
int TCustomGridGx::NewSizeAtMouseUp(const TAxisLayoutGx& A, int Index) const
{
    const int lw = A.LineWidth;
    // Lines past LineCount sit after ContraStart and are measured from their far end: ContraStart
    // 400, lw 1, one line of 50 gives end 450, and a release at 430 gives 20.
    if (Index >= A.LineCount) {
        int end = A.ContraStart - lw;
        for (int i = A.LineCount; i <= Index; ++i) end += A.SizeOf(i) + lw;
        return end - FSizingPos;
    }
    int start;
    if (Index < A.FixedCount - A.FrozenCount) {
        start = A.NearIndent;
        for (int i = 0; i < Index; ++i) start += A.SizeOf(i) + lw;
    } else if (Index < A.FixedCount) {
        start = A.FrozenStart;
        for (int i = A.FixedCount - A.FrozenCount; i < Index; ++i) start += A.SizeOf(i) + lw;
    } else {
        start = A.DataStart;
        for (int i = A.FirstDataLine; i < Index; ++i) start += A.SizeOf(i) + lw;
    }
    return FSizingPos - start;
}

void TCustomGridGx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // CanCellMouseClick is checked before the state is reset, so releases ending a selection,
    // sizing or move never count as cell clicks.
    if (CanCellMouseClick(X, Y)) {
        const TGridCoord cell = MouseCoord(X, Y);
        if (cell == FMouseDownCell && cell.X >= 0) {
            const TRect cr = CellRect(cell.X, cell.Y);
            CellMouseClick(cell, Button, Shift, X - cr.Left, Y - cr.Top);
        }
    }
    const TPoint pt(X, Y);
    const TGridState state = FGridState;
    switch (state) {
    case gsSelecting:
        // A last MouseMove puts the anchor at the release point before the timer stops.
        MouseMove(Shift, X, Y);
        KillTimer(1);
        FGridState = gsNormal;
        UpdateEdit();
        Click();
        break;
    case gsRowSizing:
    case gsColSizing: {
        const TGridLayoutGx L = CalcGridLayout();
        // Erases the sizing line; the state is reset before the size is applied.
        DrawSizingLine(L);
        FGridState = gsNormal;
        const int size = NewSizeAtMouseUp(state == gsColSizing ? L.Horz : L.Vert, FSizingIndex);
        // Results of 1 pixel or less are dropped and the line keeps its size.
        if (size > 1) {
            if (state == gsColSizing)
                SetColWidths(FSizingIndex, size);
            else
                SetRowHeights(FSizingIndex, size);
        }
        break;
    }
    case gsRowMoving: {
        DrawMove(CalcGridLayout());
        KillTimer(1);
        FGridState = gsNormal;
        int from = FMoveIndex, to = FMovePos;
        // EndRowDrag may adjust both indexes or refuse; nothing moves when they end up equal.
        if (EndRowDrag(from, to, pt) && from != to) MoveRowLine(from, to);
        UpdateEdit();
        break;
    }
    case gsColMoving: {
        HideMoveLine();
        KillTimer(1);
        FGridState = gsNormal;
        int from = FMoveIndex, to = FMovePos;
        if (EndColumnDrag(from, to, pt) && from != to) MoveColumnLine(from, to);
        UpdateEdit();
        break;
    }
    case gsNormal:
        UpdateEdit();
        break;
    }
    // Whatever state was active, the grid is idle after the release.
    FGridState = gsNormal;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGridGx::CancelMode()
{
    // Undoes each gesture's feedback like MouseUp, but commits nothing.
    switch (FGridState) {
    case gsSelecting:
        KillTimer(1);
        break;
    case gsRowSizing:
    case gsColSizing:
        DrawSizingLine(CalcGridLayout());
        break;
    case gsRowMoving:
        DrawMove(CalcGridLayout());
        KillTimer(1);
        break;
    case gsColMoving:
        HideMoveLine();
        KillTimer(1);
        break;
    case gsNormal:
        break;
    }
    FGridState = gsNormal;
}

bool TCustomGridGx::EndColumnDrag(int& Origin, int& Destination, const TPoint& MousePt)
{
    // Moving right with the marker on the target's left edge means dropping before it, so the
    // destination is one less: from 2 to 5 becomes 4.
    if (Origin < Destination && !FMovePosRightSite) --Destination;
    return true;
}

void TCustomGridGx::Timer(UINT id)
{
    // Only timer 1 is the grid's gesture timer.
    if (id != 1) return;
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving) return;
    const TPoint pt = CursorPos();
    const TGridLayoutGx L = CalcGridLayout();
    const TGridCoord cell = CellAtPoint(pt.X, pt.Y, L);
    if (FGridState == gsSelecting) {
        int dirs = 0;
        // Each tick while selecting moves the anchor one step toward every side the pointer is
        // outside of, so diagonals combine.
        if (pt.X < L.Horz.FixedEnd) dirs |= gmdLeftGx;
        else if (pt.X > L.Horz.LastWholeEnd) dirs |= gmdRightGx;
        if (pt.Y < L.Vert.FixedEnd) dirs |= gmdUpGx;
        else if (pt.Y > L.Vert.LastWholeEnd) dirs |= gmdDownGx;
        if (dirs) MoveAnchorBy(dirs);
        return;
    }
    if (FGridState == gsRowMoving) {
        MoveAndScroll(pt.Y, cell.Y, pt, true, L.Vert, L);
        return;
    }
    // Reset so this tick can tell whether MoveAndScroll actually scrolled.
    FMoveScrolled = false;
    MoveAndScroll(pt.X, cell.X, pt, false, L.Horz, L);
    if (FGridState != gsColMoving) return;
    const TGridLayoutGx L2 = CalcGridLayout();
    int interval = 60;
    // Without a screen the work area is an empty rectangle.
    const QRect work = screen() ? screen()->availableGeometry() : QRect();
    const int mouseX = ClientToScreen(pt).X;
    // A marker on a fixed column uses the base rate; past either data edge the rate depends on the
    // room to the monitor's work-area edge; inside, 360 after a scroll slows the next step.
    if (FMovePos < FFixedCols) {
        interval = 60;
    } else if (pt.X < L2.Horz.FixedEnd) {
        interval = ColMoveScrollInterval(ClientToScreen({L2.Horz.FixedEnd, 0}).X, work.left(), mouseX, true);
    } else if (pt.X > L2.Horz.DataLimit) {
        interval = ColMoveScrollInterval(ClientToScreen({L2.Horz.DataLimit, 0}).X, work.left() + work.width(), mouseX, false);
    } else {
        interval = FMoveScrolled ? 360 : 60;
    }
    StartGridTimer(interval);
}

bool TCustomGridGx::CalcMoveRightSite(int Pos, int Target, const TGridLayoutGx& Layout) const
{
    // By default the marker sits on the target's right edge when the target lies after the origin.
    bool rs = FMoveIndex < Target;
    // Dragging a hidden column onto the first visible column after it: a pointer in that column's
    // left half puts the marker on its left edge.
    if (FGridState == gsColMoving && ColWidths(FMoveIndex) < 1) {
        int first = FMoveIndex + 1;
        while (first < FColCount && ColWidths(first) < 1) ++first;
        if (Target == first) {
            const int start = LineStart(Layout.Horz, Target);
            if (Pos < start + ColWidths(Target) / 2) rs = false;
        }
    }
    return rs;
}

void TCustomGridGx::MoveAndScroll(int Pos, int CellIndex, const TPoint& MousePt, bool IsRow, const TAxisLayoutGx& Axis,
                                  const TGridLayoutGx& Layout)
{
    const int lastLine = Axis.LineCount - 1;
    // Already at the first scrolling line and fully scrolled back: nothing to do.
    if (Axis.PixelOffset == 0 && FMovePos == Axis.FixedCount && Pos < Axis.FixedEnd && CellIndex < 0) return;
    if (FMovePos == lastLine && Pos > Axis.DataEnd) return;
    TGridLayoutGx L = Layout;
    int target = CellIndex;
    const int bar = IsRow ? SB_VERT : SB_HORZ;
    bool scrolled = false;
    // Over the fixed area the axis scrolls one line back when possible, and the target becomes the
    // new top-left line.
    if (Pos < Axis.FixedEnd) {
        if (FMovePos > Axis.FixedCount || Axis.PixelOffset != 0) {
            HandleScrollBar(bar, SB_LINEUP, 0);
            Update();
            L = CalcGridLayout();
            scrolled = true;
        }
        target = IsRow ? FTopLeft.Y : FTopLeft.X;
    } else if (Pos >= Axis.LastWholeEnd) {
        // Scrolls forward only when the marker is already on the last whole line and more lines
        // follow; FMoveScrolled is set only if the top-left really advanced.
        if (FMovePos == Axis.LastWholeLine && FMovePos != lastLine) {
            const int old = IsRow ? FTopLeft.Y : FTopLeft.X;
            HandleScrollBar(bar, SB_LINEDOWN, 0);
            Update();
            L = CalcGridLayout();
            scrolled = true;
            if ((IsRow ? FTopLeft.Y : FTopLeft.X) > old) FMoveScrolled = true;
        }
        target = IsRow ? L.Vert.LastWholeLine : L.Horz.LastWholeLine;
    } else if (target < 0) {
        target = FMovePos;
    }
    const bool rightSite = IsRow ? FMoveIndex < target : CalcMoveRightSite(Pos, target, L);
    // Nothing changed, so the marker is left as drawn.
    if (!scrolled && target == FMovePos && rightSite == FMovePosRightSite) return;
    if (IsRow) DrawMove(L);  // erases the inverted marker
    int origin = FMoveIndex;
    // CheckRowDrag or CheckColumnDrag may reject the target; the marker is redrawn either way, at
    // the old place on rejection.
    const bool ok = IsRow ? CheckRowDrag(origin, target, MousePt) : CheckColumnDrag(origin, target, MousePt);
    if (ok) {
        FMovePos = target;
        FMovePosRightSite = rightSite;
    }
    DrawMove(L);
}

void TCustomGridGx::DrawMove(const TGridLayoutGx& Layout)
{
    if (FGridState == gsRowMoving) {
        const int top = LineStart(Layout.Vert, FMovePos);
        // The row marker goes below the target row when moving down and above it when moving up,
        // as a 5-pixel inverted band.
        const int y = FMoveIndex < FMovePos ? top + RowHeights(FMovePos) : top;
        Canvas()->InvertRect(TRect(0, y - 2, ClientWidth(), y + 3));
        Overlay()->Flush(this);
    } else if (FGridState == gsColMoving) {
        const int left = LineStart(Layout.Horz, FMovePos);
        // The column line goes at the target's right edge, or one pixel left of its start.
        const int x = FMovePosRightSite ? left + ColWidths(FMovePos) : left - 1;
        const TPoint p(x, Layout.Vert.NearIndent);
        TGridMoveLineGx* ml = GridMoveLine();
        if (ml->isVisible())
            ml->MoveToFor(this, p);
        else
            ml->StartShow(this, p, Layout.Vert.AreaEnd - Layout.Vert.NearIndent, true);
    }
}

void TCustomGridGx::HideMoveLine()
{
    if (GridMoveLineExists()) GridMoveLine()->hide();
}

void TCustomGridGx::StartColumnMove(int AMoveIndex, int X, int Y, const TGridLayoutGx& Layout)
{
    FMoveIndex = AMoveIndex;
    // The position never starts before the top-left column.
    FMovePos = std::max(CellAtPoint(X, Y, Layout).X, FTopLeft.X);
    // CalcMoveRightSite checks hidden columns only in gsColMoving, so the state is set just for
    // that call and reset before BeginColumnDrag.
    FGridState = gsColMoving;
    FMovePosRightSite = CalcMoveRightSite(X, FMovePos, Layout);
    FGridState = gsNormal;
    if (BeginColumnDrag(FMoveIndex, FMovePos, TPoint(X, Y))) {
        FGridState = gsColMoving;
        Update();
        DrawMove(Layout);
        StartGridTimer(60);
    }
}

// ---- sizing -------------------------------------------------------------------------------

namespace {

// The line whose far edge lies in the sizing hot zone around P; -1 when none.
bool AxisSizingTest(const TAxisLayoutGx& A, int P, int& Index, int& SizingPos)
{
    // The hot zone is at least 7 pixels; for thin lines it starts (7 - lw) / 2 pixels before the
    // edge, so lw 1 gives P in [end - 3, end + 4).
    const int lw = A.LineWidth;
    const int zone = std::max(lw, 7);
    const int before = lw <= 6 ? (7 - lw) / 2 : 0;
    auto hit = [&](int linePos) { return P >= linePos - before && P < linePos - before + zone; };
    int pos = A.FrozenStart;
    // Only frozen lines of the fixed area are tested; the truly fixed lines before them cannot be
    // sized here.
    for (int i = A.FixedCount - A.FrozenCount; i < A.FixedCount && pos <= A.DataEnd; ++i) {
        const int end = pos + A.SizeOf(i);
        if (A.SizeOf(i) > 0 && hit(end)) {
            Index = i;
            SizingPos = end;
            return true;
        }
        pos = end + lw;
    }
    pos = A.DataStart;
    // Data lines stop at the first one crossing DataEnd; empty lines and edges left of FixedEnd
    // are skipped.
    for (int i = A.FirstDataLine; i < A.LineCount && pos <= A.DataEnd; ++i) {
        const int end = pos + A.SizeOf(i);
        if (end > A.DataEnd) break;
        if (A.SizeOf(i) > 0 && end >= A.FixedEnd && hit(end)) {
            Index = i;
            SizingPos = end;
            return true;
        }
        pos = end + lw;
    }
    // When data fills the area, its last zone pixels size the partly visible line after the last
    // whole one, or the last whole line if none lies past the fixed area, clamped to the last
    // line.
    if (A.DataEnd == A.DataLimit && P >= A.DataLimit - zone && P <= A.DataLimit) {
        Index = A.LastWholeEnd == A.FixedEnd ? A.LastWholeLine : A.LastWholeLine + 1;
        if (Index >= A.LineCount) Index = A.LineCount - 1;
        SizingPos = A.DataLimit;
        return true;
    }
    // With lines after ContraStart, the gap up to DataLimit sizes index LineCount, the first of
    // them.
    if (A.ContraCount > 0 && P >= A.ContraStart && P <= A.DataLimit + before) {
        Index = A.LineCount;
        SizingPos = A.DataLimit;
        return true;
    }
    pos = A.ContraStart + lw;
    // Among those lines, an edge hit sizes the line after it.
    for (int i = A.LineCount; i < A.FullCount - 1 && pos <= A.AreaEnd; ++i) {
        const int end = pos + A.SizeOf(i);
        if (hit(end)) {
            Index = i + 1;
            SizingPos = end;
            return true;
        }
        pos = end + lw;
    }
    return false;
}

} // namespace

void TCustomGridGx::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                    const TGridLayoutGx& Layout)
{
    State = gsNormal;
    Index = -1;
    if (!HasOption(goRowSizing) && !HasOption(goColSizing)) return;
    // Column edges are tested only in the header band, between NearIndent and the frozen rows'
    // start; row edges only left of the frozen columns' start. A column test failing in the header
    // never falls back to rows.
    if (X > Layout.Horz.FrozenStart && HasOption(goColSizing)) {
        if (Y >= Layout.Vert.NearIndent && Y < Layout.Vert.FrozenStart && AxisSizingTest(Layout.Horz, X, Index, SizingPos)) {
            State = gsColSizing;
            SizingOfs = SizingPos - X;
        }
    } else if (Y > Layout.Vert.FrozenStart && HasOption(goRowSizing) && X < Layout.Horz.FrozenStart) {
        if (AxisSizingTest(Layout.Vert, Y, Index, SizingPos)) {
            State = gsRowSizing;
            SizingOfs = SizingPos - Y;
        }
    }
    // Callers rely on -1 meaning no edge was hit.
    if (State == gsNormal) Index = -1;
}

void TCustomGridGx::CalcSizingLine(const TGridLayoutGx& Layout, int& StartPos, int& EndPos)
{
    if (FGridState == gsColSizing) {
        StartPos = Layout.Vert.NearIndent;
        EndPos = Layout.Vert.AreaEnd;
    } else {
        StartPos = Layout.Horz.NearIndent;
        EndPos = Layout.Horz.AreaEnd;
    }
}

void TCustomGridGx::DrawSizingLine(const TGridLayoutGx& Layout)
{
    TCanvas* c = Canvas();
    // The pen is saved and restored so painting code keeps its own pen.
    const TPen saved = *c->Pen();
    c->Pen()->SetStyle(psDot);
    // A white XOR dotted line disappears when drawn again at the same place.
    c->Pen()->SetMode(pmXor);
    c->Pen()->SetColor(clWhite);
    c->Pen()->SetWidth(1);
    int start = 0, end = 0;
    CalcSizingLine(Layout, start, end);
    if (FGridState == gsColSizing) {
        c->MoveTo(FSizingPos, start);
        c->LineTo(FSizingPos, end);
    } else {
        c->MoveTo(start, FSizingPos);
        c->LineTo(end, FSizingPos);
    }
    c->SetPen(saved);
    Overlay()->Flush(this);
}

TCursor TCustomGridGx::CursorAt(int X, int Y)
{
    // Stores the hit point in FHitTest; during a gesture its own cursor is kept, and when idle a
    // sizable edge shows a split cursor.
    FHitTest = TPoint(X, Y);
    TGridState state = FGridState;
    if (state == gsNormal) {
        int index = -1, pos = 0, ofs = 0;
        CalcSizingState(X, Y, state, index, pos, ofs, CalcGridLayout());
    }
    if (state == gsRowSizing) return crVSplit;
    if (state == gsColSizing) return crHSplit;
    return TCustomControl::CursorAt(X, Y);
}

// ---- hot tracking and clicks --------------------------------------------------------------

void TCustomGridGx::UpdateHotTrackCell(int X, int Y)
{
    const TGridCoord cell = MouseCoord(X, Y);
    if (CanHotTrackCell(cell.X, cell.Y)) {
        // On a change both the old and the new hot cell are repainted.
        if (!(cell == FHotTrackCell)) {
            if (FHotTrackCell.X >= 0 && FHotTrackCell.Y >= 0) InvalidateGridCell(FHotTrackCell.X, FHotTrackCell.Y);
            FHotTrackCell = cell;
            InvalidateGridCell(cell.X, cell.Y);
        }
    } else if (FHotTrackCell.X >= 0 || FHotTrackCell.Y >= 0) {
        InvalidateGridCell(FHotTrackCell.X, FHotTrackCell.Y);
        FHotTrackCell = {-1, -1};
    }
    if (FHotTrackCell.X >= 0 && FHotTrackCell.Y >= 0) {
        const TRect r = CellRect(FHotTrackCell.X, FHotTrackCell.Y);
        // The pointer's offset inside the hot cell, relative to its top-left corner.
        FHotTrackInCellPos = {X - r.Left, Y - r.Top};
    }
}

void TCustomGridGx::MouseLeave()
{
    TCustomControl::MouseLeave();
    // Rechecks hot tracking at the cursor's current position instead of the last move event.
    const TPoint p = CursorPos();
    UpdateHotTrackCell(p.X, p.Y);
}

bool TCustomGridGx::CanCellMouseClick(int X, int Y)
{
    // Only idle, non-negative positions count as clicks.
    return FGridState == gsNormal && X >= 0 && Y >= 0;
}

void TCustomGridGx::CellMouseClick(const TGridCoord& Cell, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // An assigned handler replaces the default click handling entirely.
    if (OnCellMouseClick)
        OnCellMouseClick(this, Cell, Button, Shift, X, Y);
    else
        DefaultCellMouseClick(Cell, Button, Shift, X, Y);
}
