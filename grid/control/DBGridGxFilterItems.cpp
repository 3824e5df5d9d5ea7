/*
 * Supplies the entries of the column filter drop-down lists: how each one draws itself, reacts to
 * the mouse and acts when chosen. There are four kinds: a separator line, two sort entries, six
 * command entries and one value entry. Each kind has static shared instances, so a list stores
 * only pointers to them as item objects, and other code tells value entries apart by comparing
 * against FilterListDataItemGx(). Sort, command and value entries find their grid and column
 * through the list's owner, which is either the grid (list inside a title) or a filter editor
 * (list under the editor). Value entries keep their tick marks and pressed index in the column's
 * filter, and Execute toggles a tick and passes the ticked set to ApplyCheckedListValues.
 */
#include "DBGridGxFilterItems.h"
#include "DBGridGx.h"
#include "DBGridGxColumnFilter.h"
#include "DBGridGxFilter.h"
#include "DBGridGxFilterDialog.h"
#include "DBGridGxFilterEdit.h"
#include "DBGridGxStyle.h"
#include "DBGridGxUnit.h"
#include "grid/support/EditButtonPaintGx.h"
#include "grid/support/ToolCtrlsGxDraw.h"
#include "platform/gui/ImageList.h"
#include <QPointer>
#include <memory>

// ---------------------------------------------------------------- shared objects

TPopupListboxItemGxLine* FilterListLineItemGx()
{
    // One instance serves every separator in every list, so it must hold no per-list state.
    static TPopupListboxItemGxLine item;
    return &item;
}

TPopupListboxItemGxSort* FilterListSortItemGx(TSortMarkerGx state)
{
    // Any state other than smUpGx yields the down instance.
    static TPopupListboxItemGxSort down(smDownGx), up(smUpGx);
    return state == smUpGx ? &up : &down;
}

TPopupListboxItemGxSpec* FilterListSpecItemGx(TPopupListboxItemGxSpecType type)
{
    // The type value is used directly as the array index, so it must fall within these six
    // entries, which are listed in index order.
    static TPopupListboxItemGxSpec items[] = {
        TPopupListboxItemGxSpec(ptFilterSpecItemClearFilter), TPopupListboxItemGxSpec(ptFilterSpecItemAll),
        TPopupListboxItemGxSpec(ptFilterSpecItemEmpties), TPopupListboxItemGxSpec(ptFilterSpecItemNotEmties),
        TPopupListboxItemGxSpec(ptFilterSpecItemDialog), TPopupListboxItemGxSpec(ptFilterApply)};
    return &items[type];
}

TPopupListboxItemGxData* FilterListDataItemGx()
{
    // Its address identifies value entries: FillSTFilterListValues compares item objects against
    // this pointer.
    static TPopupListboxItemGxData item;
    return &item;
}

// ---------------------------------------------------------------- common

TCustomDBGridGx* TDBGridFilterPopupListboxItemGx::ListGrid(TPopupListboxGx* Sender)
{
    // Owner is the grid when the list is the in-title drop-down.
    if (auto* grid = dynamic_cast<TCustomDBGridGx*>(Sender->Owner()))
        return grid;
    // Owner is a filter editor when the list drops down under the filter row; the editor names its
    // grid.
    if (auto* edit = dynamic_cast<TInplaceFilterEditGx*>(Sender->Owner()))
        return edit->Grid();
    return nullptr;
}

TColumnGx* TDBGridFilterPopupListboxItemGx::FilteredColumn(TPopupListboxGx* Sender)
{
    // For the in-title list the column is the one the grid recorded when it opened the list.
    if (auto* grid = dynamic_cast<TCustomDBGridGx*>(Sender->Owner()))
        return grid->InTitleFilterListboxColumn();
    if (auto* edit = dynamic_cast<TInplaceFilterEditGx*>(Sender->Owner()))
        return edit->Column();
    return nullptr;
}

namespace {

// Two pixels wider than the check box glyph, so the text starts clear of the glyph.
int GlyphBoxWidth() { return CheckBoxGlyphSize().cx + 2; }

bool RightToLeft(TPopupListboxGx* list) { return list->layoutDirection() == Qt::RightToLeft; }

// The entry's rectangle less the glyph box, and the glyph box.
void SplitEntry(TPopupListboxGx* list, const TRect& rect, TRect& box, TRect& text)
{
    // In right-to-left layout the glyph box sits at the right edge; otherwise it sits at the left.
    // For example, with a rect from 0 to 100 and w 15, the box spans 0..15 and the text spans
    // 15..100.
    const int w = GlyphBoxWidth();
    box = text = rect;
    if (RightToLeft(list)) {
        box.Left = rect.Right - w;
        text.Right -= w;
    } else {
        box.Right = rect.Left + w;
        text.Left += w;
    }
}

// The external list, when one is set, takes precedence over the list's own items.
TStringsGx* ListItems(TPopupListboxGx* list) { return list->ExtItems() ? list->ExtItems() : list->Items(); }

// The entry's text W + 2 pixels in and the glyph box in the list's colour; the box.
TRect DrawEntryText(TPopupListboxGx* list, int index, const TRect& rect, TOwnerDrawState state)
{
    TRect box, text;
    SplitEntry(list, rect, box, text);
    // The default drawing paints only the text part, so the glyph box is filled separately with
    // the list colour.
    list->DefaultDrawItem(index, text, state);
    list->Canvas()->FillRect(box, list->Color());
    return box;
}

} // namespace

// ---------------------------------------------------------------- sort item

void TPopupListboxItemGxSort::DrawItem(TPopupListboxGx* Sender, int ItemIndex, const TRect& Rect,
                                       TOwnerDrawState State)
{
    // DrawEntryText has already painted the text and cleared the box; only the sort glyph is drawn
    // here.
    const TRect box = DrawEntryText(Sender, ItemIndex, Rect, State);
    TCanvas* c = Sender->Canvas();
    TImageList* glyphs = SortMarkerGlyphList();
    // Image 3 is used for the down marker and image 4 for any other state; nothing is drawn if the
    // list has fewer images.
    const int index = FSortState == smDownGx ? 3 : 4;
    // The glyph is centred in the box, e.g. a 15-pixel box and an 11-pixel glyph give an offset of
    // 2.
    if (glyphs && index < glyphs->Count())
        glyphs->Draw(c, box.Left + (box.Width() - glyphs->Width()) / 2, box.Top + (box.Height() - glyphs->Height()) / 2,
                     index, true);
}

// Sets the column title's sort marker to this entry's state, then lets the grid react to the
// changed marking.
void TPopupListboxItemGxSort::Execute(TPopupListboxGx* Sender, int, const TPoint&, TShiftState)
{
    TCustomDBGridGx* grid = ListGrid(Sender);
    TColumnGx* column = FilteredColumn(Sender);
    // Without both a grid and a column the entry does nothing.
    if (!grid || !column)
        return;
    column->Title()->SetSortMarker(FSortState);
    grid->SortMarkingChanged();
}

// ---------------------------------------------------------------- line item

void TPopupListboxItemGxLine::DrawItem(TPopupListboxGx* Sender, int, const TRect& Rect, TOwnerDrawState)
{
    // Clears the whole entry and draws a single horizontal line at its vertical middle, e.g. top
    // 10 and height 7 give y 13.
    TCanvas* c = Sender->Canvas();
    c->FillRect(Rect, Sender->Color());
    c->Pen()->SetColor(TColor(12632256));
    const int y = Rect.Top + Rect.Height() / 2;
    c->MoveTo(Rect.Left, y);
    c->LineTo(Rect.Right, y);
}

// ---------------------------------------------------------------- special item

void TPopupListboxItemGxSpec::DrawItem(TPopupListboxGx* Sender, int ItemIndex, const TRect& Rect,
                                       TOwnerDrawState State)
{
    // Command entries show their text next to an empty glyph box.
    DrawEntryText(Sender, ItemIndex, Rect, State);
}

// Runs the command on the owning grid, then decides whether the filter is applied.
void TPopupListboxItemGxSpec::Execute(TPopupListboxGx* Sender, int, const TPoint&, TShiftState)
{
    TCustomDBGridGx* grid = ListGrid(Sender);
    TColumnGx* column = FilteredColumn(Sender);
    if (!grid || !column)
        return;
    // ClearFilter, the dialog and ApplyFilter can run arbitrary code; the QPointer turns null if
    // the grid is deleted meanwhile, and the grid is not touched after that.
    QPointer<TCustomDBGridGx> guard(grid);
    switch (FType) {
    case ptFilterSpecItemClearFilter:
        grid->ClearFilter();
        break;
    case ptFilterSpecItemAll:
        column->STFilter()->SetExpressionStr(QString());
        break;
    case ptFilterSpecItemEmpties:
        column->STFilter()->SetExpressionStr(QStringLiteral("=Null"));
        break;
    case ptFilterSpecItemNotEmties:
        column->STFilter()->SetExpressionStr(QStringLiteral("<>Null"));
        break;
    case ptFilterSpecItemDialog:
        // Text typed in the open filter editor is stored first, so the dialog starts from the
        // current condition.
        if (grid->FilterEditorVisible() && grid->FilterCol() >= 0)
            grid->StoreFilterEditText(grid->FilterCol());
        // After the dialog, the filter is applied only when the dialog returned true, the grid
        // still exists and the grid filter applies instantly.
        if (ShowCustomFilterDialog(column) && guard && grid->STFilter()->InstantApply())
            grid->ApplyFilter();
        // The dialog case returns here and skips the common apply rule below.
        return;
    case ptFilterApply:
        grid->ApplyFilter();
        break;
    }
    // The grid may have been deleted by the command; nothing more is done then.
    if (!guard)
        return;
    // Clearing always applies. Other commands apply when the center asks for applying on close-up
    // or when the grid filter applies instantly.
    if (FType == ptFilterSpecItemClearFilter || (grid->Center() && grid->Center()->FilterEditCloseUpApplyFilter) ||
        grid->STFilter()->InstantApply())
        grid->ApplyFilter();
}

// ---------------------------------------------------------------- value item

void TPopupListboxItemGxData::DrawItem(TPopupListboxGx* Sender, int ItemIndex, const TRect& Rect,
                                       TOwnerDrawState State)
{
    const TRect box = DrawEntryText(Sender, ItemIndex, Rect, State);
    TCanvas* c = Sender->Canvas();
    TColumnGx* column = FilteredColumn(Sender);
    TSTColumnFilterGx* f = column ? column->STFilter() : nullptr;
    // The entry is ticked only if the check-state vector reaches this index, so a short vector
    // draws unticked.
    const bool ticked = f && ItemIndex < int(f->FListValuesCheckingState.size()) &&
                        f->FListValuesCheckingState[size_t(ItemIndex)];
    // Pressed while the mouse button went down on this entry and has not yet left it.
    const bool pressed = f && f->FPopupListboxDownIndex == ItemIndex;
    const QPoint mouse = Sender->mapFromGlobal(TCustomControl::ScreenCursorPos());
    // Hot only while no widget grabs the mouse and the cursor is over this very entry.
    const bool hot = !QWidget::mouseGrabber() && Sender->ItemAtPos(TPoint(mouse.x(), mouse.y()), true) == ItemIndex;
    // The glyph takes the glyph width at the leading edge of the two-pixel-wider box.
    const int w = CheckBoxGlyphSize().cx;
    TRect glyph = box;
    if (RightToLeft(Sender))
        glyph.Left = box.Right - w;
    else
        glyph.Right = box.Left + w;
    // Draws a check box face whose pressed, hot and ticked states come from the values above.
    DrawEditButtonFace(c, glyph, Sender->Color(), bcsCheckboxGx, pressed ? 1 : 0, true, hot, true,
                       ticked ? cbChecked : cbUnchecked);
}

// Records which entry the button went down on, so MouseUp executes only when released on the same
// entry.
void TPopupListboxItemGxData::MouseDown(TPopupListboxGx* Sender, int ItemIndex, TMouseButton, TShiftState,
                                        const TPoint&)
{
    TColumnGx* column = FilteredColumn(Sender);
    if (!column)
        return;
    // The pressed index lives in the column's filter and is shared by both list kinds of that
    // column.
    column->STFilter()->FPopupListboxDownIndex = ItemIndex;
    Sender->InvalidateIndex(ItemIndex);
}

// Moving off the pressed entry cancels the press and repaints the entry that had been pressed.
void TPopupListboxItemGxData::MouseMove(TPopupListboxGx* Sender, int ItemIndex, TShiftState, const TPoint&)
{
    TColumnGx* column = FilteredColumn(Sender);
    if (!column)
        return;
    TSTColumnFilterGx* f = column->STFilter();
    // Below zero means no press is pending.
    if (f->FPopupListboxDownIndex >= 0 && f->FPopupListboxDownIndex != ItemIndex) {
        Sender->InvalidateIndex(f->FPopupListboxDownIndex);
        f->FPopupListboxDownIndex = -1;
    }
}

// Releasing on the entry that was pressed toggles its tick without closing the list.
void TPopupListboxItemGxData::MouseUp(TPopupListboxGx* Sender, int ItemIndex, bool& CloseList, TMouseButton,
                                      TShiftState Shift, const TPoint& Pos)
{
    // The list stays open so several values can be ticked in one visit.
    CloseList = false;
    TColumnGx* column = FilteredColumn(Sender);
    if (!column)
        return;
    TSTColumnFilterGx* f = column->STFilter();
    // A release on another entry only cancels the press.
    if (f->FPopupListboxDownIndex == ItemIndex) {
        // Keeps the other ticks: Execute then adds to the selection instead of replacing it.
        f->FEnterNotClearData = true;
        const TRect r = Sender->ItemRect(ItemIndex);
        // The position is passed relative to the entry's rectangle.
        Execute(Sender, ItemIndex, TPoint(Pos.X - r.Left, Pos.Y - r.Top), Shift);
        // The entry under the cursor becomes the current one.
        const int over = Sender->ItemAtPos(Pos, true);
        if (over >= 0)
            Sender->SetItemIndex(over);
    }
    // Always cleared, so the next press starts fresh.
    f->FPopupListboxDownIndex = -1;
    Sender->InvalidateIndex(ItemIndex);
}

// Toggles the tick of one value and hands the whole ticked set to the column filter.
void TPopupListboxItemGxData::Execute(TPopupListboxGx* Sender, int ItemIndex, const TPoint&, TShiftState)
{
    TColumnGx* column = FilteredColumn(Sender);
    if (!column)
        return;
    TSTColumnFilterGx* f = column->STFilter();
    TStringsGx* items = ListItems(Sender);
    // Set while the entry runs; UpdateFilterEdit and HideInTitleFilterListbox check it and so do
    // not reload the editor or close the list underneath.
    f->FInFilterListBox = true;
    // The destructor clears the flag on every return path, exceptions included.
    struct Reset {
        TSTColumnFilterGx* f;
        ~Reset() { f->FInFilterListBox = false; }
    } reset{f};
    // The vector grows to the item count with new entries unticked; it is never shrunk here.
    if (f->FListValuesCheckingState.size() < size_t(items->Count()))
        f->FListValuesCheckingState.resize(size_t(items->Count()), false);
    // An out-of-range index leaves the ticks unchanged.
    if (ItemIndex < 0 || ItemIndex >= items->Count())
        return;
    // Without the keep flag the click is a single choice. For example, ticks [F,T,F,F] and index 2
    // give [F,F,T,F]; with the flag set they give [F,T,T,F].
    if (!f->FEnterNotClearData)
        std::fill(f->FListValuesCheckingState.begin(), f->FListValuesCheckingState.end(), false);
    f->FListValuesCheckingState[size_t(ItemIndex)] = !f->FListValuesCheckingState[size_t(ItemIndex)];
    // Builds the column's condition from the ticked items.
    f->ApplyCheckedListValues(items);
    Sender->InvalidateIndex(ItemIndex);
}
