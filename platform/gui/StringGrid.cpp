/*
 * Implements a grid of text cells drawn on a custom control. Column widths and row heights are
 * kept in per-index vectors. Cell texts are kept in a vector of rows sized to the row count, and a
 * row's cells are created only when one of them is written. Four positions drive everything: the
 * fixed counts, m_topLeft (the first scrollable column and row shown), and m_current and m_anchor,
 * whose bounding box is the selection. Pixel geometry is derived from these by shared helpers used
 * by painting, mouse hit-testing, scrolling and the in-place QLineEdit editor. The setters keep
 * the positions clamped, resync the scroll bars and repaint.
 */
#include "StringGrid.h"

#include "Application.h"
#include "Canvas.h"
#include "DrawUtils.h"

#include "platform/rtl/Exceptions.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// A press from edge−3 to edge+3 pixels, both inclusive, picks the column.
constexpr int SizingZone = 3;   // pixels either side of a column line that start sizing
}

TStringGrid::TStringGrid(QWidget* parent) : TCustomControl(parent), m_fixedColor(clBtnFace)
{
    SetScrollBars(TScrollStyle::ssBoth);
    // The geometry helpers index these vectors without checks, so they must hold one entry per
    // column and per row before any other call.
    m_colWidths = QVector<int>(m_colCount, m_defaultColWidth);
    m_rowHeights = QVector<int>(m_rowCount, m_defaultRowHeight);
    ensureCells();
    resize(320, 120);
}

TStringGrid::~TStringGrid() = default;

// ---------------------------------------------------------------- structure

void TStringGrid::ensureCells()
{
    // A row gets its cells when one is written (SetCells, SetRowCells): a long grid is not
    // given a row of empty cells for each of its rows at once.
    m_cells.resize(size_t(m_rowCount));
}

void TStringGrid::SetColCount(int n)
{
    // Counts below 1 become 1.
    n = std::max(n, 1);
    if (n == m_colCount) return;
    // The fixed count is kept below the total, so at least one column stays scrollable.
    if (m_fixedCols >= n) m_fixedCols = n - 1;
    const int old = m_colCount;
    m_colCount = n;
    m_colWidths.resize(n);
    // Shrinking drops the widths of removed columns; growing gives new columns the default width.
    for (int i = old; i < n; ++i) m_colWidths[i] = m_defaultColWidth;
    ensureCells();
    // The upper bound is never below the lower one, as std::clamp requires: with 2 fixed columns
    // and n = 3 the range is [2, 2].
    m_topLeft.X = std::clamp(m_topLeft.X, m_fixedCols, std::max(m_fixedCols, n - 1));
    m_current.X = std::clamp(m_current.X, m_fixedCols, std::max(m_fixedCols, n - 1));
    m_anchor.X = std::clamp(m_anchor.X, m_fixedCols, std::max(m_fixedCols, n - 1));
    syncScrollBars();
    // A count changed by a cell-drawing handler during Paint does not schedule another repaint.
    if (!m_inPaint) Invalidate();
}

void TStringGrid::SetRowCount(int n)
{
    n = std::max(n, 1);
    if (n == m_rowCount) return;
    if (m_fixedRows >= n) m_fixedRows = n - 1;
    int old = m_rowCount;
    m_rowCount = n;
    m_rowHeights.resize(n);
    for (int i = old; i < n; ++i) m_rowHeights[i] = m_defaultRowHeight;
    ensureCells();
    m_topLeft.Y = std::clamp(m_topLeft.Y, m_fixedRows, std::max(m_fixedRows, n - 1));
    m_current.Y = std::clamp(m_current.Y, m_fixedRows, std::max(m_fixedRows, n - 1));
    m_anchor.Y = std::clamp(m_anchor.Y, m_fixedRows, std::max(m_fixedRows, n - 1));
    syncScrollBars();
    if (!m_inPaint) Invalidate();
}

void TStringGrid::SetFixedCols(int n)
{
    if (n < 0 || n >= m_colCount) throw EInvalidOperation(QStringLiteral("Fixed column count must be less than column count"));
    // A new fixed count starts the view, the current cell and the anchor over at the first
    // scrollable column, as a freshly initialised grid would.
    m_fixedCols = n;
    m_topLeft.X = n;
    m_current.X = n;
    m_anchor.X = n;
    syncScrollBars();
    Invalidate();
}

void TStringGrid::SetFixedRows(int n)
{
    // The same rule and the same reset as SetFixedCols, applied to rows.
    if (n < 0 || n >= m_rowCount) throw EInvalidOperation(QStringLiteral("Fixed row count must be less than row count"));
    m_fixedRows = n;
    m_topLeft.Y = n;
    m_current.Y = n;
    m_anchor.Y = n;
    syncScrollBars();
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int w)
{
    m_defaultColWidth = w;
    // Every column is reset, not only those added later.
    m_colWidths.fill(w);
    syncScrollBars();
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int h)
{
    m_defaultRowHeight = h;
    // Every row is reset to the new height.
    m_rowHeights.fill(h);
    syncScrollBars();
    Invalidate();
}

// An out-of-range index yields the default width rather than failing.
int TStringGrid::ColWidths(int c) const { return c >= 0 && c < m_colCount ? m_colWidths[c] : m_defaultColWidth; }

void TStringGrid::SetColWidths(int c, int w)
{
    // An unchanged width returns early, with no rescroll and no repaint.
    if (c < 0 || c >= m_colCount || m_colWidths[c] == w) return;
    m_colWidths[c] = w;
    syncScrollBars();
    if (!m_inPaint) Invalidate();
    // Moves an open editor to the cell's new rectangle.
    placeEditor();
}

int TStringGrid::RowHeights(int r) const { return r >= 0 && r < m_rowCount ? m_rowHeights[r] : m_defaultRowHeight; }

void TStringGrid::SetRowHeights(int r, int h)
{
    if (r < 0 || r >= m_rowCount || m_rowHeights[r] == h) return;
    m_rowHeights[r] = h;
    syncScrollBars();
    if (!m_inPaint) Invalidate();
    placeEditor();
}

void TStringGrid::SetGridLineWidth(int w)
{
    // Negative values become 0; with 0 the painter draws no line bands.
    m_lineWidth = std::max(0, w);
    syncScrollBars();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions o)
{
    m_options = o;
    // Turning editing off commits any open editor's text into its cell.
    if (!(o & goEditing)) hideEditor(true);
    // With rows selected whole, the anchor sits on the last column and the current cell on the
    // first scrollable one, so Selection() spans the row.
    if (o & goRowSelect) {
        m_anchor = {m_colCount - 1, m_current.Y};
        m_current.X = m_fixedCols;
    }
    Invalidate();
}

// ---------------------------------------------------------------- contents

QString TStringGrid::Cells(int c, int r) const
{
    // Rows never written, and columns past a row's stored cells, read as an empty string.
    if (r < 0 || r >= int(m_cells.size()) || c < 0 || c >= m_cells[size_t(r)].size()) return QString();
    return m_cells[size_t(r)][c];
}

void TStringGrid::SetCells(int c, int r, const QString& s)
{
    // Writes outside the grid are ignored without an error.
    if (r < 0 || c < 0 || r >= m_rowCount || c >= m_colCount) return;
    // Only the written row is looked at: a long report writes many cells into many rows.
    if (size_t(r) >= m_cells.size()) ensureCells();
    QVector<QString>& row = m_cells[size_t(r)];
    // A row's cells are widened to the full column count on its first write.
    if (row.size() < m_colCount) row.resize(m_colCount);
    // Writing the same text causes no repaint.
    if (row[c] == s) return;
    row[c] = s;
    invalidateCells(c, c + 1, r);
}

void TStringGrid::SetRowCells(int c, int r, std::span<const QString> texts)
{
    if (r < 0 || c < 0 || r >= m_rowCount || c >= m_colCount) return;
    if (size_t(r) >= m_cells.size()) ensureCells();
    QVector<QString>& row = m_cells[size_t(r)];
    if (row.size() < m_colCount) row.resize(m_colCount);
    // Texts past the last column are dropped: with c = 3, 5 texts and 6 columns, columns 3 to 5
    // are written and 2 texts are left out.
    const int last = std::min(m_colCount, c + int(texts.size()));
    for (int i = c; i < last; ++i)
        row[i] = texts[size_t(i - c)];
    invalidateCells(c, last, r);
}

void TStringGrid::SetRow(int r, QVector<QString>&& cells)
{
    if (r < 0 || r >= m_rowCount) return;
    if (size_t(r) >= m_cells.size()) ensureCells();
    // The moved-in vector is padded or truncated to the column count.
    cells.resize(m_colCount);
    m_cells[size_t(r)] = std::move(cells);
    invalidateCells(0, m_colCount, r);
}

void TStringGrid::invalidateCells(int first, int last, int r)
{
    // The bound `last` is exclusive, and nothing is invalidated while painting.
    if (m_inPaint || last <= first) return;
    // A hidden grid (a report's page not shown, a form not yet shown) is painted whole when it
    // shows: no cell's place is worked out for it.
    if (!isVisible()) {
        Invalidate();
        return;
    }
    for (int i = first; i < last; ++i)
        InvalidateRect(CellRect(i, r));
}

QStringList TStringGrid::Rows(int r) const
{
    QStringList out;
    // Always gives m_colCount strings, with empty ones for unwritten cells.
    for (int c = 0; c < m_colCount; ++c) out.append(Cells(c, r));
    return out;
}

QStringList TStringGrid::Cols(int c) const
{
    QStringList out;
    for (int r = 0; r < m_rowCount; ++r) out.append(Cells(c, r));
    return out;
}

// ---------------------------------------------------------------- geometry

int TStringGrid::colStart(int c) const
{
    int x = 0;
    // Fixed columns keep their place from the left edge whatever the scroll position.
    if (c < m_fixedCols) {
        for (int i = 0; i < c; ++i) x += m_colWidths[i] + m_lineWidth;
        return x;
    }
    // Scrollable columns left of the view, and indexes past the end, give −1.
    if (c < m_topLeft.X || c >= m_colCount) return -1;
    for (int i = 0; i < m_fixedCols; ++i) x += m_colWidths[i] + m_lineWidth;
    const int width = ClientWidth();
    // The walk stops once it passes the client width: with 1 fixed column, widths 64, line width 1
    // and topLeft 3, column 5 starts at 65 + 65 + 65 = 195.
    for (int i = m_topLeft.X; i < c && x < width; ++i) x += m_colWidths[i] + m_lineWidth;
    return x < width ? x : -1;
}

int TStringGrid::rowStart(int r) const
{
    int y = 0;
    // Fixed rows keep their place from the top edge, as fixed columns do.
    if (r < m_fixedRows) {
        for (int i = 0; i < r; ++i) y += m_rowHeights[i] + m_lineWidth;
        return y;
    }
    // Scrollable rows above the view, and indexes past the end, give −1.
    if (r < m_topLeft.Y || r >= m_rowCount) return -1;
    for (int i = 0; i < m_fixedRows; ++i) y += m_rowHeights[i] + m_lineWidth;
    // Rows far below the view are not walked to: once past the client area the row is hidden.
    const int height = ClientHeight();
    for (int i = m_topLeft.Y; i < r && y < height; ++i) y += m_rowHeights[i] + m_lineWidth;
    return y < height ? y : -1;
}

TRect TStringGrid::CellRect(int c, int r) const
{
    if (c < 0 || r < 0 || c >= m_colCount || r >= m_rowCount) return TRect();
    int x = colStart(c), y = rowStart(r);
    if (x < 0 || y < 0) return TRect();
    // The rectangle leaves out the grid lines to its right and below it.
    return TRect(x, y, x + m_colWidths[c], y + m_rowHeights[r]);
}

int TStringGrid::VisibleColCount() const
{
    int x = 0;
    for (int i = 0; i < m_fixedCols; ++i) x += m_colWidths[i] + m_lineWidth;
    int n = 0;
    for (int c = m_topLeft.X; c < m_colCount; ++c) {
        x += m_colWidths[c];
        if (x > ClientWidth()) break;
        x += m_lineWidth;
        ++n;
    }
    return n;
}

int TStringGrid::VisibleRowCount() const
{
    int y = 0;
    for (int i = 0; i < m_fixedRows; ++i) y += m_rowHeights[i] + m_lineWidth;
    int n = 0;
    // Counts only wholly visible rows, in the same way as VisibleColCount.
    for (int r = m_topLeft.Y; r < m_rowCount; ++r) {
        y += m_rowHeights[r];
        if (y > ClientHeight()) break;
        y += m_lineWidth;
        ++n;
    }
    return n;
}

int TStringGrid::lastTopLeftCol() const
{
    int room = ClientWidth();
    for (int i = 0; i < m_fixedCols; ++i) room -= m_colWidths[i] + m_lineWidth;
    int c = m_colCount - 1;
    int used = m_colWidths.value(c) + m_lineWidth;
    while (c > m_fixedCols && used + m_colWidths[c - 1] + m_lineWidth <= room) {
        --c;
        used += m_colWidths[c] + m_lineWidth;
    }
    // Never returns less than the first scrollable column.
    return std::max(m_fixedCols, c);
}

int TStringGrid::lastTopLeftRow() const
{
    int room = ClientHeight();
    for (int i = 0; i < m_fixedRows; ++i) room -= m_rowHeights[i] + m_lineWidth;
    // The walk starts from the last row and goes back while the previous row still fits, as
    // lastTopLeftCol does.
    int r = m_rowCount - 1;
    int used = m_rowHeights.value(r) + m_lineWidth;
    while (r > m_fixedRows && used + m_rowHeights[r - 1] + m_lineWidth <= room) {
        --r;
        used += m_rowHeights[r] + m_lineWidth;
    }
    // Never returns less than the first scrollable row.
    return std::max(m_fixedRows, r);
}

void TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const
{
    TGridCoord g = MouseCoord(X, Y);
    ACol = g.X;
    ARow = g.Y;
}

TGridCoord TStringGrid::MouseCoord(int X, int Y) const
{
    TGridCoord g{-1, -1};
    // Each cell's hit band includes its trailing grid line, so a click on a line picks the cell to
    // its left or above it. Positions past the last shown cell give −1.
    auto find = [](int pos, int fixed, int first, int count, const QVector<int>& sizes, int lw, int limit) {
        if (pos < 0 || pos >= limit) return -1;
        int p = 0;
        for (int i = 0; i < fixed; ++i) {
            if (pos < p + sizes[i] + lw) return i;
            p += sizes[i] + lw;
        }
        for (int i = first; i < count; ++i) {
            if (pos < p + sizes[i] + lw) return i;
            p += sizes[i] + lw;
            if (p >= limit) break;
        }
        return -1;
    };
    g.X = find(X, m_fixedCols, m_topLeft.X, m_colCount, m_colWidths, m_lineWidth, ClientWidth());
    g.Y = find(Y, m_fixedRows, m_topLeft.Y, m_rowCount, m_rowHeights, m_lineWidth, ClientHeight());
    // A miss on either axis makes both coordinates −1.
    if (g.X < 0 || g.Y < 0) g = {-1, -1};
    return g;
}

// ---------------------------------------------------------------- view

void TStringGrid::setTopLeft(int c, int r)
{
    // The view is kept between the first scrollable cell and the last top-left position that still
    // fills the client area.
    c = std::clamp(c, m_fixedCols, std::max(m_fixedCols, lastTopLeftCol()));
    r = std::clamp(r, m_fixedRows, std::max(m_fixedRows, lastTopLeftRow()));
    if (c == m_topLeft.X && r == m_topLeft.Y) return;
    m_topLeft = {c, r};
    syncScrollBars();
    Invalidate();
    placeEditor();
    // The handler runs only when the view actually moves.
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TStringGrid::SetLeftCol(int c) { setTopLeft(c, m_topLeft.Y); }
void TStringGrid::SetTopRow(int r) { setTopLeft(m_topLeft.X, r); }

void TStringGrid::syncScrollBars()
{
    TScrollInfo si;
    // Scroll positions count scrollable cells from 0: with 1 fixed column, lastTopLeftCol 7 and
    // topLeft 3, the range is 0–6 and the position is 2.
    si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
    si.nMin = 0;
    si.nPage = 0;
    si.nMax = std::max(0, lastTopLeftCol() - m_fixedCols);
    si.nPos = m_topLeft.X - m_fixedCols;
    SetScrollInfo(SB_HORZ, si);
    si.nMax = std::max(0, lastTopLeftRow() - m_fixedRows);
    si.nPos = m_topLeft.Y - m_fixedRows;
    SetScrollInfo(SB_VERT, si);
}

void TStringGrid::Resize()
{
    syncScrollBars();
    // A larger window may show the last lines from an earlier top-left cell.
    setTopLeft(m_topLeft.X, m_topLeft.Y);
}

void TStringGrid::ScrollBarMessage(int bar, int code, int pos)
{
    const bool horz = bar == SB_HORZ;
    int cur = horz ? m_topLeft.X : m_topLeft.Y;
    const int fixed = horz ? m_fixedCols : m_fixedRows;
    // At least 1, so a page step always moves.
    const int page = std::max(1, horz ? VisibleColCount() : VisibleRowCount());
    const int last = horz ? lastTopLeftCol() : lastTopLeftRow();
    int next = cur;
    switch (code) {
    case SB_LINEUP: next = cur - 1; break;
    case SB_LINEDOWN: next = cur + 1; break;
    case SB_PAGEUP: next = cur - page; break;
    case SB_PAGEDOWN: next = cur + page; break;
    case SB_THUMBTRACK:
        // Thumb dragging scrolls live only with goThumbTracking; otherwise the view moves at
        // SB_THUMBPOSITION.
        if (!(m_options & goThumbTracking)) return;
        // The bar's position is turned back into a cell index by adding the fixed count.
        next = fixed + pos;
        break;
    case SB_THUMBPOSITION: next = fixed + pos; break;
    case SB_TOP: next = fixed; break;
    case SB_BOTTOM: next = last; break;
    default: return;
    }
    // setTopLeft clamps out-of-range targets, such as a line-up from the first scrollable cell.
    if (horz)
        setTopLeft(next, m_topLeft.Y);
    else
        setTopLeft(m_topLeft.X, next);
}

void TStringGrid::scrollInView(int c, int r)
{
    int left = m_topLeft.X, top = m_topLeft.Y;
    // Fixed cells never make the view scroll.
    if (c >= m_fixedCols) {
        if (c < left) left = c;
        else if (c >= left + VisibleColCount()) {
            // Advance until the column is wholly visible.
            int room = ClientWidth();
            for (int i = 0; i < m_fixedCols; ++i) room -= m_colWidths[i] + m_lineWidth;
            int used = m_colWidths[c] + m_lineWidth;
            left = c;
            // Picks the left column that makes c the rightmost wholly visible column.
            while (left > m_fixedCols && used + m_colWidths[left - 1] + m_lineWidth <= room) {
                --left;
                used += m_colWidths[left] + m_lineWidth;
            }
        }
    }
    if (r >= m_fixedRows) {
        if (r < top) top = r;
        else if (r >= top + VisibleRowCount()) {
            int room = ClientHeight();
            for (int i = 0; i < m_fixedRows; ++i) room -= m_rowHeights[i] + m_lineWidth;
            int used = m_rowHeights[r] + m_lineWidth;
            top = r;
            // Picks the top row that makes r the lowest wholly visible row.
            while (top > m_fixedRows && used + m_rowHeights[top - 1] + m_lineWidth <= room) {
                --top;
                used += m_rowHeights[top] + m_lineWidth;
            }
        }
    }
    setTopLeft(left, top);
}

// ---------------------------------------------------------------- current cell

bool TStringGrid::SelectCell(int c, int r)
{
    bool can = true;
    // The handler may set `can` to false to refuse the move.
    if (OnSelectCell) OnSelectCell(this, c, r, can);
    return can;
}

void TStringGrid::moveCurrent(int c, int r, bool moveAnchor, bool show)
{
    c = std::clamp(c, m_fixedCols, std::max(m_fixedCols, m_colCount - 1));
    r = std::clamp(r, m_fixedRows, std::max(m_fixedRows, m_rowCount - 1));
    // With rows selected whole, the current column is pinned to the first scrollable one.
    if (m_options & goRowSelect) c = m_fixedCols;
    // The handler is asked only when the cell changes. A refusal leaves the cell, the selection
    // and the editor untouched.
    if ((c != m_current.X || r != m_current.Y) && !SelectCell(c, r)) return;
    // The editor commits before the move, so its text goes into the cell it was opened on.
    hideEditor(true);
    m_current = {c, r};
    // The anchor stays put only for a range-select extension, such as Shift with arrow keys or a
    // Shift-click.
    if (moveAnchor || !(m_options & goRangeSelect)) m_anchor = m_current;
    if (m_options & goRowSelect) m_anchor = {m_colCount - 1, r};
    if (show) scrollInView(c, r);
    Invalidate();
    if (m_options & goAlwaysShowEditor) showEditor();
}

void TStringGrid::SetCol(int c)
{
    // Click fires only when the column changes.
    if (c != m_current.X) {
        moveCurrent(c, m_current.Y, true, true);
        Click();
    }
}

void TStringGrid::SetRow(int r)
{
    if (r != m_current.Y) {
        moveCurrent(m_current.X, r, true, true);
        Click();
    }
}

TGridRect TStringGrid::Selection() const
{
    // Normalised, so Left ≤ Right and Top ≤ Bottom whichever way the range was dragged.
    return {std::min(m_current.X, m_anchor.X), std::min(m_current.Y, m_anchor.Y),
            std::max(m_current.X, m_anchor.X), std::max(m_current.Y, m_anchor.Y)};
}

void TStringGrid::SetSelection(const TGridRect& r)
{
    // The rectangle is stored without clamping, without asking OnSelectCell and without scrolling.
    m_current = {r.Left, r.Top};
    m_anchor = {r.Right, r.Bottom};
    Invalidate();
}

// ---------------------------------------------------------------- painting

void TStringGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state)
{
    TCanvas* cv = Canvas();
    if (m_defaultDrawing) {
        // The text starts 2 pixels in from the cell's corner and is clipped to the cell. The
        // handler then draws over it.
        TRect textRect = rect;
        cv->TextRect(textRect, rect.Left + 2, rect.Top + 2, Cells(c, r));
    }
    if (OnDrawCell) OnDrawCell(this, c, r, rect, state);
}

void TStringGrid::Paint()
{
    TCanvas* cv = Canvas();
    // While set, setters called from draw handlers do not invalidate again.
    m_inPaint = true;
    const TRect client = ClientRect();
    const TGridRect sel = Selection();
    const bool focused = hasFocus();
    const int cw = client.Width(), ch = client.Height();

    // Visible columns and rows, each with its start.
    std::vector<std::pair<int, int>> cols, rows;
    int x = 0;
    // Holds each shown column's index and left edge. A partly visible last column is included,
    // since only its start is tested.
    for (int c = 0; c < m_fixedCols && x < cw; ++c) { cols.push_back({c, x}); x += m_colWidths[c] + m_lineWidth; }
    const int fixedRight = x;
    for (int c = m_topLeft.X; c < m_colCount && x < cw; ++c) { cols.push_back({c, x}); x += m_colWidths[c] + m_lineWidth; }
    const int gridRight = x;
    int y = 0;
    for (int r = 0; r < m_fixedRows && y < ch; ++r) { rows.push_back({r, y}); y += m_rowHeights[r] + m_lineWidth; }
    const int fixedBottom = y;
    for (int r = m_topLeft.Y; r < m_rowCount && y < ch; ++r) { rows.push_back({r, y}); y += m_rowHeights[r] + m_lineWidth; }
    const int gridBottom = y;

    // Space after the last line.
    cv->Brush()->SetColor(Color());
    // Fills the client area to the right of and below the last grid line with the control colour.
    if (gridRight < cw) cv->FillRect(TRect(gridRight, 0, cw, ch));
    if (gridBottom < ch) cv->FillRect(TRect(0, gridBottom, std::min(gridRight, cw), ch));

    // Grid lines first, so that the cell painters may draw over them.
    if (m_lineWidth > 0) {
        for (const auto& [c, cx] : cols) {
            const bool fixedCol = c < m_fixedCols;
            for (const auto& [r, ry] : rows) {
                const bool fixedCell = fixedCol || r < m_fixedRows;
                // Each cell paints its own right and bottom line band. When a line is switched
                // off, that band is painted in the background colour instead.
                const bool vert = m_options & (fixedCell ? goFixedVertLine : goVertLine);
                const bool horz = m_options & (fixedCell ? goFixedHorzLine : goHorzLine);
                const TColor line = fixedCell ? clBlack : clSilver;
                const TColor back = fixedCell ? m_fixedColor : Color();
                const int w = m_colWidths[c], h = m_rowHeights[r];
                cv->FillRect(TRect(cx + w, ry, cx + w + m_lineWidth, ry + h + m_lineWidth), vert ? line : back);
                cv->FillRect(TRect(cx, ry + h, cx + w + m_lineWidth, ry + h + m_lineWidth), horz ? line : back);
            }
        }
    }
    Q_UNUSED(fixedRight);
    Q_UNUSED(fixedBottom);

    for (const auto& [r, ry] : rows) {
        for (const auto& [c, cx] : cols) {
            // A cell-drawing handler may change the grid's size while it paints (the report
            // header painters set the column count): cells that left the grid are not drawn.
            if (c >= m_colCount || r >= m_rowCount) continue;
            TRect rect(cx, ry, cx + m_colWidths[c], ry + m_rowHeights[r]);
            // Cells outside the clip region are skipped.
            if (!cv->RectVisible(rect)) continue;
            TGridDrawState state;
            const bool fixedCell = c < m_fixedCols || r < m_fixedRows;
            if (fixedCell) state << gdFixed;
            const bool current = c == m_current.X && r == m_current.Y;
            if (current && focused) state << gdFocused;
            if (!fixedCell && c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom) state << gdSelected;
            if (m_defaultDrawing) {
                cv->Font()->Assign(*Font());
                // Selected scrollable cells are highlighted. The focused current cell is
                // highlighted only with goDrawFocusSelected or goRowSelect; otherwise it keeps its
                // plain background and gets the focus rectangle.
                const bool highlight = state.contains(gdSelected)
                    && (!state.contains(gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect)));
                if (highlight) {
                    cv->Brush()->SetColor(clHighlight);
                    cv->Font()->SetColor(clHighlightText);
                } else {
                    cv->Brush()->SetColor(fixedCell ? m_fixedColor : Color());
                }
                cv->FillRect(rect);
            }
            DrawCell(c, r, rect, state);
            // The bevel is drawn after DrawCell, so it lies over any handler output in fixed
            // cells.
            if (m_defaultDrawing && fixedCell) {
                TRect edge = rect;
                DrawEdge(cv, edge, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
                DrawEdge(cv, edge, BDR_RAISEDINNER, BF_TOPLEFT);
            }
            // There is no focus rectangle when rows are selected whole or when the editor is
            // always open.
            if (m_defaultDrawing && state.contains(gdFocused) && !(m_options & goRowSelect)
                && !((m_options & goEditing) && (m_options & goAlwaysShowEditor)))
                cv->DrawFocusRect(rect);
        }
    }
    m_inPaint = false;
}

// ---------------------------------------------------------------- keyboard

UINT TStringGrid::GetDlgCode()
{
    UINT code = DLGC_WANTARROWS;
    // Tab and character keys go to the grid only when rows are not selected whole.
    if (!(m_options & goRowSelect)) {
        if (m_options & goTabs) code |= DLGC_WANTTAB;
        if (m_options & goEditing) code |= DLGC_WANTCHARS;
    }
    return code;
}

bool TStringGrid::WantSpecialKey(WORD Key, TShiftState)
{
    // Enter reaches the grid only when editing is allowed, so KeyPress can see character 13.
    return Key == VK_RETURN && (m_options & goEditing) && !(m_options & goRowSelect);
}

void TStringGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const int pageRows = std::max(1, VisibleRowCount());
    const int pageCols = std::max(1, VisibleColCount());
    int c = m_current.X, r = m_current.Y;
    const bool ctrl = Shift.contains(ssCtrl);
    // Shift extends the selection only with goRangeSelect; otherwise the anchor follows the
    // current cell.
    const bool keepAnchor = Shift.contains(ssShift) && (m_options & goRangeSelect);
    switch (Key) {
    // Ctrl with Up or Down scrolls the view by one row without moving the current cell.
    case VK_UP: if (ctrl) { SetTopRow(m_topLeft.Y - 1); return; } --r; break;
    case VK_DOWN: if (ctrl) { SetTopRow(m_topLeft.Y + 1); return; } ++r; break;
    case VK_LEFT:
        // With rows selected whole, Left and Right scroll horizontally instead of moving the
        // current cell.
        if (m_options & goRowSelect) { SetLeftCol(m_topLeft.X - 1); return; }
        c = ctrl ? c - pageCols : c - 1;
        break;
    case VK_RIGHT:
        if (m_options & goRowSelect) { SetLeftCol(m_topLeft.X + 1); return; }
        c = ctrl ? c + pageCols : c + 1;
        break;
    case VK_PRIOR: r = ctrl ? m_topLeft.Y : r - pageRows; break;
    // Ctrl+PageDown goes to the last row of the page: with topLeft 5 and 10 visible rows, that is
    // row 14.
    case VK_NEXT: r = ctrl ? m_topLeft.Y + pageRows - 1 : r + pageRows; break;
    case VK_HOME:
        if (ctrl) { c = m_fixedCols; r = m_fixedRows; }
        else if (m_options & goRowSelect) r = m_fixedRows;
        else c = m_fixedCols;
        break;
    case VK_END:
        if (ctrl) { c = m_colCount - 1; r = m_rowCount - 1; }
        else if (m_options & goRowSelect) r = m_rowCount - 1;
        else c = m_colCount - 1;
        break;
    case VK_TAB:
        if (Shift.contains(ssShift)) {
            // Wraps to the last column of the previous row, and from the first scrollable row to
            // the last row: with 1 fixed column and 5 columns, (1,3) becomes (4,2).
            if (--c < m_fixedCols) { c = m_colCount - 1; if (--r < m_fixedRows) r = m_rowCount - 1; }
        } else if (++c >= m_colCount) {
            c = m_fixedCols;
            if (++r >= m_rowCount) r = m_fixedRows;
        }
        break;
    case VK_F2:
        if (m_options & goEditing) showEditor();
        return;
    default:
        return;
    }
    // moveCurrent clamps out-of-range targets, so a PageDown past the end lands on the last row.
    if (c != m_current.X || r != m_current.Y) {
        moveCurrent(c, r, !keepAnchor, true);
        Click();
    }
}

void TStringGrid::KeyPress(QChar& Key)
{
    TCustomControl::KeyPress(Key);
    if (!(m_options & goEditing)) return;
    // Enter opens or closes the editor unless the editor is always shown. Zeroing Key stops the
    // character from going further.
    if (Key == QChar(13)) {
        if (!(m_options & goAlwaysShowEditor)) {
            if (EditorMode()) hideEditor(true); else showEditor();
        }
        Key = QChar(0);
        return;
    }
    // Printable keys and Backspace open the editor. showEditor selects all of its text, so the
    // typed character replaces it and Backspace clears it.
    if (Key.unicode() >= 32 || Key == QChar(8)) {
        showEditor();
        if (m_editor) {
            if (Key == QChar(8)) m_editor->backspace();
            else m_editor->setText(QString(Key));
        }
        Key = QChar(0);
    }
}

// ---------------------------------------------------------------- editor

void TStringGrid::showEditor()
{
    if (!(m_options & goEditing) || (m_options & goRowSelect)) return;
    // Created once, as a Qt child of the grid. The event filter catches Escape and Enter inside
    // it.
    if (!m_editor) {
        m_editor = new QLineEdit(this);
        m_editor->setFrame(false);
        m_editor->installEventFilter(this);
    }
    QString text = Cells(m_current.X, m_current.Y);
    // The handler may give the editor a text other than the cell's own.
    if (OnGetEditText) OnGetEditText(this, m_current.X, m_current.Y, text);
    m_editor->setText(text);
    // This must be set before placeEditor, which does nothing while it is false.
    m_editorShown = true;
    placeEditor();
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

void TStringGrid::placeEditor()
{
    if (!m_editor || !m_editorShown) return;
    TRect r = CellRect(m_current.X, m_current.Y);
    // A current cell scrolled out of view hides the editor but keeps m_editorShown set, so the
    // editor comes back when the cell is scrolled into view again.
    if (r.IsEmpty()) {
        m_editor->hide();
        return;
    }
    m_editor->setGeometry(r.toQRect());
    m_editor->show();
}

void TStringGrid::hideEditor(bool accept)
{
    if (!m_editor || !m_editorShown) return;
    // Cleared before committing, so a re-entrant call returns at the guard above.
    m_editorShown = false;
    if (accept) {
        const QString text = m_editor->text();
        // Only changed text is written and reported.
        if (text != Cells(m_current.X, m_current.Y)) {
            SetCells(m_current.X, m_current.Y, text);
            if (OnSetEditText) OnSetEditText(this, m_current.X, m_current.Y, text);
        }
    }
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    // Gives focus back to the grid when the editor had it, so keyboard navigation goes on.
    if (hadFocus) setFocus();
}

void TStringGrid::SetEditorMode(bool v)
{
    if (v) showEditor();
    else hideEditor(true);
}

void TStringGrid::DoExit()
{
    // Focus moving into the grid's own editor does not close it, since showEditor focuses the
    // editor.
    if (!(m_options & goAlwaysShowEditor) && !(m_editor && m_editor->hasFocus())) hideEditor(true);
    TCustomControl::DoExit();
}

bool TStringGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_editor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Escape discards the edit; the event is consumed, so the line edit does not act on it.
        if (k->key() == Qt::Key_Escape) {
            hideEditor(false);
            return true;
        }
        // Enter commits the edit and gives focus back to the grid; the event is consumed, so the
        // line edit does not act on it.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Application->Guard([&] { hideEditor(true); });
            setFocus();
            return true;
        }
    }
    return TCustomControl::eventFilter(o, e);
}

// ---------------------------------------------------------------- mouse

int TStringGrid::sizingColAt(int X, int Y) const
{
    if (!(m_options & goColSizing)) return -1;
    int fixedBottom = 0;
    for (int i = 0; i < m_fixedRows; ++i) fixedBottom += m_rowHeights[i] + m_lineWidth;
    // Sizing starts only in the band of fixed rows; with no fixed rows that band is empty.
    if (Y >= fixedBottom) return -1;
    for (int c = 0; c < m_colCount; ++c) {
        int x = colStart(c);
        if (x < 0) continue;
        int edge = x + m_colWidths[c];
        // With SizingZone 3, a column whose right edge is at 64 is picked for X from 61 to 67.
        if (std::abs(X - edge) <= SizingZone) return c;
    }
    return -1;
}

TCursor TStringGrid::CursorAt(int X, int Y)
{
    // The split cursor shows both while dragging and while hovering over a column edge.
    if (m_sizingCol >= 0 || sizingColAt(X, Y) >= 0) return crHSplit;
    return TCustomControl::CursorAt(X, Y);
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Any press commits an open editor first.
    hideEditor(true);
    if (CanFocus()) SetFocus();
    if (Button == mbLeft && !Shift.contains(ssDouble)) {
        int s = sizingColAt(X, Y);
        if (s >= 0) {
            m_sizingCol = s;
            // The column's left edge, so MouseMove turns X straight into a width.
            m_sizingOrigin = colStart(s);
        } else {
            TGridCoord g = MouseCoord(X, Y);
            if (g.X >= m_fixedCols && g.Y >= m_fixedRows) {
                // Clicking the current cell while editing opens the editor instead of moving.
                if ((m_options & goEditing) && g.X == m_current.X && g.Y == m_current.Y) {
                    showEditor();
                } else {
                    moveCurrent(g.X, g.Y, !(Shift.contains(ssShift) && (m_options & goRangeSelect)), true);
                    // Drag selection starts only with goRangeSelect.
                    m_selecting = (m_options & goRangeSelect) != 0;
                }
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    if (m_sizingCol >= 0) {
        // The width never goes below 1 pixel, even when the pointer is dragged left of the column.
        SetColWidths(m_sizingCol, std::max(1, X - m_sizingOrigin));
    } else if (m_selecting) {
        TGridCoord g = MouseCoord(X, Y);
        // Dragging moves the anchor; the current cell stays where the press put it.
        if (g.X >= m_fixedCols && g.Y >= m_fixedRows && !(g == m_anchor)) {
            m_anchor = (m_options & goRowSelect) ? TGridCoord{m_colCount - 1, g.Y} : g;
            Invalidate();
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Release ends both column sizing and drag selection.
    m_sizingCol = -1;
    m_selecting = false;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TStringGrid::DoMouseWheelDown(TShiftState, TPoint)
{
    // The wheel moves the current row by one rather than scrolling, and always reports the event
    // as handled.
    if (m_current.Y < m_rowCount - 1) SetRow(m_current.Y + 1);
    return true;
}

bool TStringGrid::DoMouseWheelUp(TShiftState, TPoint)
{
    if (m_current.Y > m_fixedRows) SetRow(m_current.Y - 1);
    return true;
}
