/*
 * Drives a frameless drop-down list that floats above other windows without taking focus: the
 * owning editor forwards its key messages, and the list answers with selection, scrolling and
 * type-ahead search. Rows come either from an owned string list that reports each change, or, in
 * virtual mode, from an external list plus a count the caller sets. Row objects that are popup
 * item subclasses can take over drawing, mouse and key handling for their row. Height snaps to
 * whole rows, and an optional own scroll bar is kept in step with the top index, which is always
 * clamped to the rows present.
 */
#include "PopupListboxGx.h"
#include "DropDownEditGx.h"
#include "GxLibVCL.h"
#include "ToolCtrlsGxDraw.h"
#include "platform/gui/Canvas.h"
#include "platform/rtl/Replaceable.h"
#include "platform/gui/DrawUtils.h"
#include "platform/gui/ImageList.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>

// ---------------------------------------------------------------------------
// TStringsGx

QObject* TStringsGx::Objects(int index) const
{
    // Texts and objects are kept in two parallel containers that must stay the same length, so
    // every edit below changes both at the same position.
    return index >= 0 && index < Count() ? FObjects[size_t(index)] : nullptr;
}

void TStringsGx::SetString(int index, const QString& text)
{
    if (index < 0 || index >= Count())
        return;
    FTexts[index] = text;
    Changed();
}

void TStringsGx::SetObject(int index, QObject* object)
{
    if (index < 0 || index >= Count())
        return;
    FObjects[size_t(index)] = object;
    Changed();
}

int TStringsGx::Add(const QString& text, QObject* object)
{
    int at = Count();
    if (FSorted) {
        at = 0;
        // Inserts after the last entry that compares less or equal, so equal texts keep their
        // insertion order; for example, adding "b" to ["a","c"] returns 1.
        while (at < Count() && NlsCompareText(FTexts[at], text) <= 0)
            ++at;
    }
    FTexts.insert(at, text);
    FObjects.insert(FObjects.begin() + at, object);
    Changed();
    return at;
}

void TStringsGx::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    FTexts.removeAt(index);
    FObjects.erase(FObjects.begin() + index);
    Changed();
}

void TStringsGx::Clear()
{
    // Clearing an empty list sends no change notice.
    if (FTexts.isEmpty())
        return;
    FTexts.clear();
    FObjects.clear();
    Changed();
}

int TStringsGx::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (FCaseSensitive ? FTexts[i] == text : NlsCompareText(FTexts[i], text) == 0)
            return i;
    return -1;
}

void TStringsGx::SetTexts(const QStringList& texts)
{
    BeginUpdate();
    FTexts.clear();
    FObjects.clear();
    for (const QString& t : texts)
        Add(t);
    // Marked as changed even when the new list is empty and no Add ran, so the final EndUpdate
    // always notifies once.
    FChangedInUpdate = true;
    EndUpdate();
}

void TStringsGx::Assign(const TStringsGx& source)
{
    BeginUpdate();
    FTexts.clear();
    FObjects.clear();
    for (int i = 0; i < source.Count(); ++i)
        Add(source.FTexts[i], source.FObjects[size_t(i)]);
    FChangedInUpdate = true;
    EndUpdate();
}

void TStringsGx::SetSorted(bool value)
{
    if (value == FSorted)
        return;
    FSorted = value;
    // Switching sorting off leaves the order alone, and lists of fewer than two entries need no
    // reordering, so neither case notifies.
    if (!FSorted || Count() < 2)
        return;
    std::vector<std::pair<QString, QObject*>> pairs;
    for (int i = 0; i < Count(); ++i)
        pairs.emplace_back(FTexts[i], FObjects[size_t(i)]);
    // Stable sort keeps the relative order of equal texts, matching what Add does.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return NlsCompareText(a.first, b.first) < 0; });
    for (int i = 0; i < Count(); ++i) {
        FTexts[i] = pairs[size_t(i)].first;
        FObjects[size_t(i)] = pairs[size_t(i)].second;
    }
    Changed();
}

void TStringsGx::EndUpdate()
{
    // Each call undoes one update level; the notice fires only when the count returns to zero and
    // some change was recorded, and calls without an open level do nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        if (OnChange)
            OnChange();
    }
}

void TStringsGx::Changed()
{
    // Inside an update the change is only recorded, so a batch of edits produces one notice at the
    // end.
    if (FUpdateCount > 0) {
        FChangedInUpdate = true;
        return;
    }
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------
// TPopupListboxItemGx

void TPopupListboxItemGx::DrawItem(TPopupListboxGx* Sender, int ItemIndex, const TRect& Rect, TOwnerDrawState State)
{
    Sender->DefaultDrawItem(ItemIndex, Rect, State);
}

void TPopupListboxItemGx::MouseUp(TPopupListboxGx* Sender, int ItemIndex, bool& CloseList, TMouseButton, TShiftState,
                                  const TPoint&)
{
    // Whether clicking this row closes the list is up to CloseOnExecute for that row.
    CloseList = CloseOnExecute(Sender, ItemIndex);
}

// ---------------------------------------------------------------------------
// TPopupListboxGx

DPX_REPLACEABLE qint64 TPopupListboxGx::TickCount()
{
    // Milliseconds since the first call; only differences are used, for the type-ahead search
    // window.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

TPopupListboxGx::TPopupListboxGx(QWidget* Owner)
    : TCustomControl(Owner)
    , FOwner(Owner)
{
    // A desktop-level tool window above the others; it never takes the focus, so the
    // editor keeps it and passes the keys on.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    // Showing the list must not activate it, or the editor would lose the focus while the list is
    // open.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    SetTabStop(false);
    SetColor(clWindow);
    if (Owner)
        new TDropDownActivationGuardGx(this, Owner);
    FSizeGrip = new TSizeGripGx(this);
    FSizeGrip->SetTriangleWindow(true);
    FOwnScrollBar = new QScrollBar(Qt::Vertical, this);
    FOwnScrollBar->setFocusPolicy(Qt::NoFocus);
    FOwnScrollBar->hide();
    // Scrolling with the bar moves the top row; UpdateScrollBar blocks this signal when it sets
    // the value itself, so the two do not feed back.
    QObject::connect(FOwnScrollBar, &QScrollBar::valueChanged, this, [this](int v) { SetTopIndex(v); });
    // Every edit of the owned list recomputes selection, scroll position and painting.
    FItems.OnChange = [this] { ContentChanged(); };
    setMinimumSize(ScrollBarExtent(), ScrollBarExtent());
    resize(100, FrameWidth() * 2 + FItemHeight);
}

TPopupListboxGx::~TPopupListboxGx()
{
    // The owned list outlives this destructor body, so its callback is dropped first to stop a
    // change notice reaching a widget that is being torn down.
    FItems.OnChange = nullptr;
}

void TPopupListboxGx::SetCtl3D(bool value)
{
    if (value == FCtl3D)
        return;
    FCtl3D = value;
    FBorderWidth = value ? 2 : 0;
    UpdateScrollBar();
    Invalidate();
}

int TPopupListboxGx::FrameWidth() const
{
    // A 3D frame is 2 pixels wide (its border width); the flat frame is a 1-pixel line.
    return FBorderWidth + (FCtl3D ? 0 : 1);
}

void TPopupListboxGx::SetItemHeight(int value)
{
    if (value == FItemHeight)
        return;
    FItemHeight = value;
    ContentChanged();
}

int TPopupListboxGx::ItemHeightOrText() const
{
    // A zero or negative item height means one line of the current font.
    return FItemHeight > 0 ? FItemHeight : GetTextHeight();
}

int TPopupListboxGx::GetTextHeight() const
{
    return QFontMetrics(font()).height();
}

void TPopupListboxGx::SetRowCount(int value)
{
    FRowCount = qMax(1, value);
    // For example, 8 rows of 16 pixels with a 2-pixel frame gives a height of 8*16 + 2*2 = 132.
    resize(width(), FRowCount * ItemHeightOrText() + 2 * FrameWidth());
    UpdateScrollBar();
}

void TPopupListboxGx::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    const int frame = 2 * FrameWidth();
    const int ih = ItemHeightOrText();
    // Height is snapped down to whole rows, with at least one: with a 2-pixel frame and 16-pixel
    // rows, 90 gives (90-4)/16 = 5 rows and a height of 84.
    FRowCount = qMax(1, (AHeight - frame) / ih);
    // The flag stops the resize event's SnapHeight from calling back into SetBounds while this
    // geometry change is applied.
    FSnapping = true;
    setGeometry(ALeft, ATop, AWidth, frame + ih * FRowCount);
    FSnapping = false;
    UpdateScrollBar();
}

void TPopupListboxGx::SnapHeight()
{
    if (FSnapping)
        return;
    const QRect g = geometry();
    SetBounds(g.left(), g.top(), g.width(), g.height());
}

void TPopupListboxGx::SetExtItems(TStringsGx* value)
{
    if (value == FExtItems)
        return;
    FExtItems = value;
    // In virtual mode, the row count comes from SetCount and not from the external list's size;
    // clearing the external list also resets that count.
    FStyle = value ? lbVirtualOwnerDrawGx : lbOwnerDrawFixedGx;
    if (!value)
        FCount = 0;
    ContentChanged();
}

int TPopupListboxGx::Count() const
{
    return FStyle == lbVirtualOwnerDrawGx ? FCount : FItems.Count();
}

void TPopupListboxGx::SetCount(int value)
{
    if (FStyle != lbVirtualOwnerDrawGx)
        return;
    FCount = qMax(0, value);
    ContentChanged();
}

QString TPopupListboxGx::ItemText(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    return FStyle == lbVirtualOwnerDrawGx ? (FExtItems ? FExtItems->Strings(index) : QString()) : FItems.Strings(index);
}

QObject* TPopupListboxGx::ItemObject(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return FStyle == lbVirtualOwnerDrawGx ? (FExtItems ? FExtItems->Objects(index) : nullptr) : FItems.Objects(index);
}

TPopupListboxItemGx* TPopupListboxGx::ItemObjectAt(int index) const
{
    if (!FUseItemObjects)
        return nullptr;
    return dynamic_cast<TPopupListboxItemGx*>(ItemObject(index));
}

void TPopupListboxGx::ContentChanged()
{
    // A selection past the new end is dropped, and SetTopIndex clamps the scroll position again.
    if (FItemIndex >= Count())
        FItemIndex = -1;
    SetTopIndex(FTopIndex);
    UpdateScrollBar();
    Invalidate();
}

void TPopupListboxGx::SetItemIndex(int value)
{
    // Any index outside the rows, for example Count() itself, clears the selection.
    if (value < -1 || value >= Count())
        value = -1;
    if (value == FItemIndex)
        return;
    const int old = FItemIndex;
    FItemIndex = value;
    MakeVisible(value);
    InvalidateIndex(old);
    InvalidateIndex(value);
}

void TPopupListboxGx::MakeVisible(int index)
{
    if (index < 0)
        return;
    const int rows = qMax(1, VisibleRows());
    // Scrolls by the least amount needed: with top 0 and 5 visible rows, selecting 7 makes 3 the
    // top row.
    if (index < FTopIndex)
        SetTopIndex(index);
    else if (index >= FTopIndex + rows)
        SetTopIndex(index - rows + 1);
}

void TPopupListboxGx::SetTopIndex(int value)
{
    const int rows = qMax(1, VisibleRows());
    // The top row stays in [0, Count()-rows]; with 10 items and 4 visible rows, the top can be at
    // most 6.
    value = qBound(0, value, qMax(0, Count() - rows));
    if (value == FTopIndex)
        return;
    FTopIndex = value;
    UpdateScrollBar();
    Invalidate();
}

TRect TPopupListboxGx::ItemsRect() const
{
    const int f = FrameWidth();
    TRect r(f, f, width() - f, height() - f);
    // The scroll bar's column is taken from the item area only while it is shown.
    if (FHasOwnScrollBar && FOwnScrollBar->isVisibleTo(const_cast<TPopupListboxGx*>(this)))
        r.Right -= FOwnScrollBar->width();
    return r;
}

int TPopupListboxGx::VisibleRows() const
{
    return ItemsRect().Height() / ItemHeightOrText();
}

TRect TPopupListboxGx::ItemRect(int index) const
{
    // Rows above the top give an empty rect, so InvalidateIndex skips them; rows below the area
    // still get a rect, lying outside the area.
    if (index < FTopIndex)
        return TRect();
    const TRect area = ItemsRect();
    const int ih = ItemHeightOrText();
    const int top = area.Top + (index - FTopIndex) * ih;
    return TRect(area.Left, top, area.Right, top + ih);
}

int TPopupListboxGx::ItemAtPos(const TPoint& pos, bool existing) const
{
    const TRect area = ItemsRect();
    const int ih = ItemHeightOrText();
    if (existing && !PtInRect(area, pos))
        return -1;
    // With existing false, the computed index is returned even past the end, and integer division
    // rounds toward zero for points above the area.
    const int index = FTopIndex + (pos.Y - area.Top) / ih;
    if (existing && (pos.Y < area.Top || index >= Count()))
        return -1;
    return index;
}

void TPopupListboxGx::SetOwnScrollBar(bool value)
{
    FHasOwnScrollBar = value;
    UpdateScrollBar();
}

void TPopupListboxGx::UpdateScrollBar()
{
    const int f = FrameWidth();
    const int ext = ScrollBarExtent();
    const int rows = (height() - 2 * f) / ItemHeightOrText();
    // The bar appears only when it is enabled and there are more rows than fit.
    const bool show = FHasOwnScrollBar && Count() > rows && rows > 0;
    if (show) {
        FOwnScrollBar->setGeometry(width() - f - ext, f, ext, height() - 2 * f);
        // Signals are blocked so that setting the range and value does not call SetTopIndex back.
        QSignalBlocker block(FOwnScrollBar);
        FOwnScrollBar->setRange(0, qMax(0, Count() - rows));
        FOwnScrollBar->setPageStep(rows);
        FOwnScrollBar->setValue(FTopIndex);
    }
    FOwnScrollBar->setVisible(show);
}

void TPopupListboxGx::InvalidateIndex(int AItemIndex)
{
    if (AItemIndex < 0)
        return;
    const TRect r = ItemRect(AItemIndex);
    if (!r.IsEmpty())
        InvalidateRect(r);
}

void TPopupListboxGx::SizeGripChangePosition(TSizeGripChangePosition position)
{
    FSizeGrip->ChangePosition(position);
}

void TPopupListboxGx::MessageReceived(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_SETSIZEGRIPCHANGEPOSITION:
        SizeGripChangePosition(TSizeGripChangePosition(Message.WParam));
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Keys the owner passes on while the list is open.
        WORD key = WORD(Message.WParam);
        KeyDown(key, CurrentShiftState());
        break;
    }
    case WM_CHAR: {
        QChar ch(char16_t(Message.WParam));
        KeyPress(ch);
        // KeyPress may replace the character, and sets it to 0 once the list has used it, so the
        // result tells the sender what remains.
        Message.Result = ch.unicode();
        break;
    }
    default:
        TCustomControl::MessageReceived(Message);
    }
}

// ---- drawing ----------------------------------------------------------------------

void TPopupListboxGx::Paint()
{
    TCanvas* c = Canvas();
    const TRect all(0, 0, width(), height());
    if (FCtl3D) {
        DrawEdge(c, all, EDGE_RAISED, BF_RECT);
    } else {
        c->Brush()->SetColor(clWindowFrame);
        c->FrameRect(all);
    }
    const TRect area = ItemsRect();
    const int ih = ItemHeightOrText();
    int y = area.Top;
    // An empty list just fills its item area with the background.
    if (Count() == 0) {
        c->FillRect(area, Color());
        return;
    }
    for (int i = FTopIndex; i < Count() && y < area.Bottom; ++i, y += ih)
        DrawOneItem(i, TRect(area.Left, y, area.Right, y + ih));
    // Space below the last row is filled with the background.
    if (y < area.Bottom)
        c->FillRect(TRect(area.Left, y, area.Right, area.Bottom), Color());
}

void TPopupListboxGx::DrawOneItem(int index, const TRect& rect)
{
    TCanvas* c = Canvas();
    TOwnerDrawState state = 0;
    // The list draws its selection as focused although it never holds the focus.
    if (index == FItemIndex)
        state |= odSelected | odFocused;
    // Row objects that cannot take focus keep the selection colours but get no focus rectangle.
    if (TPopupListboxItemGx* item = ItemObjectAt(index); item && !item->CanFocus())
        state &= ~odFocused;
    // The clip rect and font are set for this row only; restoring the DC stops them affecting the
    // next row.
    c->SaveDC();
    c->IntersectClipRect(rect);
    c->Font()->Assign(*Font());
    c->Brush()->SetColor(Color());
    if (state & odSelected) {
        c->Brush()->SetColor(clHighlight);
        c->Font()->SetColor(clHighlightText);
    }
    DrawItem(index, rect, state);
    if (state & odFocused) {
        TRect focus = rect;
        // The focus rectangle skips the image column, which is image width + 4 pixels wide, as in
        // DefaultDrawItem.
        if (FImageList)
            focus.Left += FImageList->Width() + 4;
        c->DrawFocusRect(focus);
    }
    c->RestoreDC();
}

void TPopupListboxGx::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State)
{
    if (TPopupListboxItemGx* item = ItemObjectAt(Index))
        item->DrawItem(this, Index, Rect, State);
    else
        DefaultDrawItem(Index, Rect, State);
}

void TPopupListboxGx::DefaultDrawItem(int Index, const TRect& ARect, TOwnerDrawState State)
{
    TCanvas* c = Canvas();
    if (!c)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (!FImageList) {
        // Without images, the whole row is filled with the brush DrawOneItem chose, which is the
        // highlight colour for the selected row, and the text is inset 2 pixels.
        c->FillRect(ARect);
        if (Index < Count()) {
            TRect r = ARect;
            if (rtl)
                r.Right -= 2;
            else
                r.Left += 2;
            DrawText(c, ItemText(Index), r,
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (rtl ? DT_RIGHT | DT_RTLREADING : 0));
        }
        return;
    }
    const int imageWidth = FImageList->Width() + 4;
    TRect imageRect = ARect;
    TRect textRect = ARect;
    if (rtl) {
        imageRect.Left = ARect.Right - imageWidth;
        textRect.Right = imageRect.Left;
    } else {
        imageRect.Right = ARect.Left + imageWidth;
        textRect.Left = imageRect.Right;
    }
    // The image column always gets the control's colour, so only the text part shows the selection
    // highlight.
    c->FillRect(imageRect, Color());
    int imageIndex = Index;
    // By default the image index equals the row index; the handler may change it, and an index
    // outside the image list draws no image.
    if (OnGetImageIndex)
        OnGetImageIndex(FOwner, Index, imageIndex);
    if (imageIndex >= 0 && imageIndex < FImageList->Count())
        DrawImageCentered(c, imageRect, FImageList->Image(imageIndex), State & odSelected);
    const QString text = ItemText(Index);
    if (rtl) {
        const int x = textRect.Right - 2 - c->TextWidth(text);
        c->TextRect(textRect, x, ARect.Top, text);
    } else {
        c->TextRect(textRect, ARect.Left + FImageList->Width() + 5, ARect.Top, text);
    }
}

// ---- size -------------------------------------------------------------------------

void TPopupListboxGx::resizeEvent(QResizeEvent* e)
{
    TCustomControl::resizeEvent(e);
    FSizeGrip->UpdatePosition();
    // Only a real size change after the first layout counts as a resize; the first show, with an
    // invalid old size, does not.
    if (e->oldSize().isValid() && e->oldSize() != e->size())
        FSizeGripResized = true;
    // Snaps the height to whole rows first, then sizes the scroll bar for the snapped height, then
    // clamps the top row to it.
    SnapHeight();
    UpdateScrollBar();
    SetTopIndex(FTopIndex);
}

void TPopupListboxGx::showEvent(QShowEvent* e)
{
    TCustomControl::showEvent(e);
    FSizeGrip->UpdatePosition();
}

// ---- mouse ------------------------------------------------------------------------

void TPopupListboxGx::MouseMove(TShiftState Shift, int X, int Y)
{
    const TPoint pos(X, Y);
    const int index = ItemAtPos(pos, true);
    // Hover selects rows only on real pointer movement with no button held, so a repeated move
    // event at the same spot does not change the selection.
    if (pos != FMousePos && !Shift.contains(ssLeft) && !Shift.contains(ssRight) && !Shift.contains(ssMiddle)) {
        if (index >= 0)
            SetItemIndex(index);
        if (index != FMouseIndex) {
            InvalidateIndex(FMouseIndex);
            InvalidateIndex(index);
            FMouseIndex = index;
        }
    }
    // The row object under the pointer sees every move, held buttons included; a position off the
    // rows gives -1 and no object.
    if (TPopupListboxItemGx* item = ItemObjectAt(index))
        item->MouseMove(this, index, Shift, pos);
    FMousePos = pos;
    TCustomControl::MouseMove(Shift, X, Y);
}

void TPopupListboxGx::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FIsMouseUpCloseListbox = true;
    const int index = ItemAtPos(TPoint(X, Y), true);
    if (Button == mbLeft && index >= 0)
        SetItemIndex(index);
    // Base handlers may close and destroy the list; the guarded pointer turns null in that case,
    // and the row object is not called.
    QPointer<TPopupListboxGx> self(this);
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!self)
        return;
    if (TPopupListboxItemGx* item = ItemObjectAt(index))
        item->MouseDown(this, index, Button, Shift, TPoint(X, Y));
}

void TPopupListboxGx::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Starts out as close-on-release; the row object under the pointer may clear it through its
    // CloseList argument.
    FIsMouseUpCloseListbox = true;
    const int index = ItemAtPos(TPoint(X, Y), true);
    if (TPopupListboxItemGx* item = ItemObjectAt(index))
        item->MouseUp(this, index, FIsMouseUpCloseListbox, Button, Shift, TPoint(X, Y));
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TPopupListboxGx::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // One row per wheel event whatever the delta: a negative delta (wheel toward the user) scrolls
    // down.
    SetTopIndex(FTopIndex + (WheelDelta < 0 ? 1 : -1));
    UpdateScrollBar();
    return true;
}

void TPopupListboxGx::MouseEnter()
{
    InvalidateIndex(FItemIndex);
}

void TPopupListboxGx::MouseLeave()
{
    InvalidateIndex(FItemIndex);
}

// ---- keys -------------------------------------------------------------------------

void TPopupListboxGx::KeyDown(WORD& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    const int rows = qMax(1, VisibleRows());
    const int last = Count() - 1;
    if (last < 0)
        return;
    int to = FItemIndex;
    switch (Key) {
    // With no selection, Up selects row 0 and PageDown selects the last fully visible row.
    case VK_UP: to = FItemIndex < 0 ? 0 : FItemIndex - 1; break;
    case VK_DOWN: to = FItemIndex + 1; break;
    // Page moves go one row less than a page; for example, with 5 visible rows, PageDown from row
    // 2 goes to 6, and the result is clamped to [0, last].
    case VK_PRIOR: to = FItemIndex - (rows - 1); break;
    case VK_NEXT: to = FItemIndex < 0 ? rows - 1 : FItemIndex + (rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    default: return;
    }
    SetItemIndex(qBound(0, to, last));
    // Setting the key to 0 tells the sender that navigation used it.
    Key = 0;
}

void TPopupListboxGx::KeyPress(QChar& Key)
{
    // The selected row's object sees the character before the type-ahead search and may change it.
    if (TPopupListboxItemGx* item = ItemObjectAt(FItemIndex))
        item->KeyPress(this, FItemIndex, Key, CurrentShiftState());
    TCustomControl::KeyPress(Key);
    // Backspace and Escape reset the search text; other control characters are ignored.
    if (Key == QChar(8) || Key == QChar(27)) {
        FSearchText.clear();
        return;
    }
    if (Key.unicode() <= 31)
        return;
    const qint64 now = TickCount();
    // A pause longer than the search window starts a new search; typing "b" and then "r" quickly
    // searches "br".
    if (now - FSearchTickCount > SearchTimeWindowMs)
        FSearchText.clear();
    FSearchTickCount = now;
    if (FSearchText.size() < SearchTextLimit)
        FSearchText += Key;
    for (int i = 0; i < Count(); ++i) {
        // Selects the first row whose prefix of the same length as the search text compares equal
        // to it.
        if (NlsCompareText(ItemText(i).left(FSearchText.size()), FSearchText) == 0) {
            SetItemIndex(i);
            break;
        }
    }
    Key = QChar(0);
}
