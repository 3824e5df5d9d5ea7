/*
 * Implements a data-aware combo box on top of TCustomDBEditGx with two modes. Text mode is used
 * while FKeyItems is empty: the edit text is free and is matched against FItems. Key mode
 * (FKeyBased) pairs each caption in FItems with the key at the same index in FKeyItems; the field
 * holds the key, and the text shows only captions. ItemsChanged recomputes the mode and
 * FItemsCount whenever either list changes. Reads go DataChanged →
 * InternalSetValue/InternalSetText, writes go InternalUpdatePostData, and typing, arrows, wheel
 * and the lazily built popup list all move the current item through SetItemIndexValue or
 * LocateItem.
 */
#include "DBCtrlsGxComboBox.h"
#include "DropDownEditGx.h"
#include "GxLibVCL.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/ImageList.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>

// Copies the alignment, auto-drop flag, row count, sizability and width of Source's drop-down.
void TDropDownBoxGx::Assign(const TDropDownBoxGx& Source)
{
    FAlign = Source.FAlign;
    FAutoDrop = Source.FAutoDrop;
    FRows = Source.FRows;
    FSizable = Source.FSizable;
    FWidth = Source.FWidth;
}

// ---------------------------------------------------------------------------
// Construction and the two modes

TCustomDBComboBoxGx::TCustomDBComboBoxGx(QWidget* parent) : TCustomDBEditGx(parent)
{
    // The base made its invisible button; the combo box shows its drop-down button.
    RecreateEditButton();
    // A caption change only re-derives the current item; a key change passes true so ItemsChanged
    // also re-reads the field, whose key must be looked up again.
    FItems.OnChange = [this] { ItemsChanged(false); };
    // Keys are compared with case, so a field value "a" does not find a key "A".
    FKeyItems.SetCaseSensitive(true);
    FKeyItems.OnChange = [this] { ItemsChanged(true); };
    FDropDownBox = CreateDropDownBox();
}

// The change callbacks go first, so member lists torn down later cannot call ItemsChanged on a
// half-destroyed combo box.
TCustomDBComboBoxGx::~TCustomDBComboBoxGx()
{
    FItems.OnChange = nullptr;
    FKeyItems.OnChange = nullptr;
    // The list (a child window) outlives the items it shows by a moment.
    if (FPopupListbox) {
        // The list was handed a pointer to FItems by DropDown and its callbacks capture this, so
        // all three are cleared while the list may still be alive.
        FPopupListbox->SetExtItems(nullptr);
        FPopupListbox->OnMouseUp = nullptr;
        FPopupListbox->OnGetImageIndex = nullptr;
    }
}

std::unique_ptr<TDropDownBoxGx> TCustomDBComboBoxGx::CreateDropDownBox() { return std::make_unique<TDropDownBoxGx>(); }

std::unique_ptr<TEditButtonGx> TCustomDBComboBoxGx::CreateEditButton()
{
    return std::make_unique<TVisibleEditButtonGx>(this);
}

// FItemsCount counts only usable items: in key mode a caption needs a key, so 5 captions with 3
// keys give 3 items, and IndexOf hits at 3 or 4 count as no item.
void TCustomDBComboBoxGx::ItemsChanged(bool KeyItemsChanged)
{
    const bool wasKeyBased = FKeyBased;
    FKeyBased = FKeyItems.Count() > 0;
    FItemsCount = FKeyBased ? qMin(FItems.Count(), FKeyItems.Count()) : FItems.Count();
    // On entering key mode the free text is dropped, since it has no key; the field is re-read
    // below or later.
    if (FKeyBased && !wasKeyBased)
        TCustomDBEditGx::InternalSetText(QString());
    UpdateReadOnly();
    // The text cannot be selected with the mouse in list-only mode.
    EditWindow()->setCursor(FKeyBased ? Qt::ArrowCursor : Qt::IBeamCursor);
    // The shown text may now name a different item, or none, so the index and image are derived
    // again.
    ItemIndexFromText();
    if (FListVisible)
        FPopupListbox->SetCount(FItemsCount);
    ResetMaxLength();
    // Only a key change needs the field re-read, through DataChanged, to find its key among the
    // new keys.
    if (KeyItemsChanged)
        DataChanged();
}

// Takes the first item whose caption equals the shown text; a caption beyond FItemsCount, such as
// one without a key, counts as no item (-1).
void TCustomDBComboBoxGx::ItemIndexFromText()
{
    int index = FItems.IndexOf(EditText());
    if (index >= FItemsCount)
        index = -1;
    FItemIndex = index;
    UpdateImageIndex();
    if (FListVisible)
        FPopupListbox->SetItemIndex(FItemIndex);
}

// ---------------------------------------------------------------------------
// Item index and value

void TCustomDBComboBoxGx::SetItemIndex(int Value)
{
    // A change from code writes at once: the dataset goes into edit state, the item is set, and
    // UpdateData posts it; a failing write resets the link so the field's value shows again, then
    // the error goes on.
    if (!IsDataIndependent() && DataSource() && DataSource()->DataSet())
        DataSource()->DataSet()->Edit();
    SetItemIndexValue(Value);
    try {
        UpdateData();
    } catch (...) {
        DataLink()->Reset();
        throw;
    }
}

void TCustomDBComboBoxGx::SetItemIndexValue(int Index)
{
    // The same index leaves the text untouched, so a selection inside it survives.
    if (Index == FItemIndex)
        return;
    // Lets OnGetItemsList fill an empty list before the index is checked against FItemsCount.
    GetItemsCount();
    SetCurrentItem(Index);
    // Through the base, so the key-mode InternalSetText does not look the caption up again; -1
    // empties the text.
    TCustomDBEditGx::InternalSetText(FItemIndex >= 0 ? FItems.Strings(FItemIndex) : QString());
}

// The item (or none) becomes current: index, key, image and the open list's row.
void TCustomDBComboBoxGx::SetCurrentItem(int Index)
{
    // -1 and any index past the usable items both mean no item, and the key becomes Null.
    if (Index < 0 || Index >= FItemsCount) {
        FItemIndex = -1;
        FVarValue = Variant::Null();
    } else {
        FItemIndex = Index;
        // In text mode FVarValue is left alone: the value there is the text, reported by the base.
        if (FKeyBased)
            FVarValue = Variant(FKeyItems.Strings(Index));
    }
    UpdateImageIndex();
    if (FListVisible)
        FPopupListbox->SetItemIndex(FItemIndex);
}

// Fills the list through OnGetItemsList only when FItems is empty; a filled list is never asked
// for again.
void TCustomDBComboBoxGx::GetItemsCount()
{
    if (FItems.Count() == 0 && OnGetItemsList)
        OnGetItemsList(this);
}

void TCustomDBComboBoxGx::Clear()
{
    // Key mode empties both key and caption through a Null value; text mode clears only the text.
    if (FKeyBased)
        SetValue(Variant::Null());
    else
        TCustomDBEditGx::Clear();
}

void TCustomDBComboBoxGx::GetVariantValue(Variant& Value)
{
    // Key mode reports the key, not the caption shown.
    if (FKeyBased)
        Value = FVarValue;
    else
        TCustomDBEditGx::GetVariantValue(Value);
}

bool TCustomDBComboBoxGx::IsValidChar(QChar Key)
{
    // In key mode typed characters search the captions rather than enter the field, so the field's
    // character rules do not apply.
    return FKeyBased || TCustomDBEditGx::IsValidChar(Key);
}

TAlignment TCustomDBComboBoxGx::GetDefaultAlignment()
{
    // Captions are not field values, so key mode ignores the field's alignment.
    return FKeyBased ? taLeftJustify : TCustomDBEditGx::GetDefaultAlignment();
}

void TCustomDBComboBoxGx::ResetMaxLength()
{
    // A key field's size must not limit the captions, so key mode keeps no maximum length; the
    // setter is called only when one is set.
    if (FKeyBased) {
        if (MaxLength() > 0)
            SetMaxLength(0);
        return;
    }
    TCustomDBEditGx::ResetMaxLength();
}

void TCustomDBComboBoxGx::UpdateReadOnly()
{
    // Unlike the base, which may leave the window writable for OnUpdateData while the dataset is
    // in edit state, a link that is not editing always locks it here.
    TCustomDBEditGx::UpdateReadOnly();
    // Keys of the list-only mode are handled by the combo box itself.
    if (FKeyBased || ReadOnly() || !DataLink()->Editing())
        SetEditWindowReadOnly(true);
}

void TCustomDBComboBoxGx::UpdateImageIndex()
{
    // The image index starts as the current item; OnGetItemImageIndex may change it before the
    // base picks the image.
    FDefaultItemIndex = FItemIndex;
    if (OnGetItemImageIndex)
        OnGetItemImageIndex(this, FItemIndex, FDefaultItemIndex);
    TCustomDBEditGx::UpdateImageIndex();
}

QString TCustomDBComboBoxGx::GetDisplayTextForPaintCopy()
{
    // When painting a copy in key mode, the field's text is the key, so its caption is shown; an
    // unknown key or a key without a caption shows nothing.
    if (FKeyBased && PaintingCopy() && Field()) {
        const int index = FKeyItems.IndexOf(Field()->Text());
        return index >= 0 && index < FItemsCount ? FItems.Strings(index) : QString();
    }
    return TCustomDBEditGx::GetDisplayTextForPaintCopy();
}

void TCustomDBComboBoxGx::InternalSetValue(const Variant& Value)
{
    if (!FKeyBased) {
        TCustomDBEditGx::InternalSetValue(Value);
        return;
    }
    // The key is kept even when no key matches: keys {"1","2"} and captions {"One","Two"} with
    // value 2 give index 1 and text "Two"; value 7 gives index -1, an empty text, and FVarValue
    // still 7.
    FVarValue = Value;
    if (Value.IsEmptyOrNull()) {
        TCustomDBEditGx::InternalSetText(QString());
        FItemIndex = -1;
    } else {
        const int index = FKeyItems.IndexOf(VarToStr(Value));
        FItemIndex = index >= 0 && index < FItemsCount ? index : -1;
        TCustomDBEditGx::InternalSetText(FItemIndex >= 0 ? FItems.Strings(FItemIndex) : QString());
    }
    UpdateImageIndex();
    if (FListVisible)
        FPopupListbox->SetItemIndex(FItemIndex);
}

void TCustomDBComboBoxGx::InternalSetText(const QString& Text)
{
    // Text mode shows any text and then finds the item it names, if any.
    if (!FKeyBased) {
        TCustomDBEditGx::InternalSetText(Text);
        ItemIndexFromText();
        return;
    }
    // While DataChanged runs the base, the field's key text arrives here; it must not be shown as
    // a caption.
    if (FReadingField)
        return;   // the key is read through InternalSetValue
    // Key mode shows only captions: a text that names no usable item is ignored and the current
    // item stays.
    const int index = FItems.IndexOf(Text);
    if (index < 0 || index >= FItemsCount)
        return;
    SetCurrentItem(index);
    TCustomDBEditGx::InternalSetText(Text);
}

void TCustomDBComboBoxGx::InternalUpdatePostData()
{
    // Key mode with no item posts Null; bound editors and key mode otherwise post the text of
    // Value(), which in key mode is the key; a data-independent text-mode editor posts the shown
    // text.
    if (FKeyBased && FVarValue.IsEmptyOrNull())
        DataLink()->SetValue(Variant::Null());   // no item: the field is emptied
    else if (!IsDataIndependent() || FKeyBased)
        DataLink()->SetText(VarToStr(Value()));
    else
        DataLink()->SetText(EditText());
}

void TCustomDBComboBoxGx::DataChanged()
{
    // The base sets a string field's size as maximum length; in key mode the length from before is
    // put back after it.
    const int maxLength = MaxLength();
    {
        // FReadingField makes the key-mode InternalSetText ignore the key text the base shows.
        const QScopedValueRollback<bool> reading(FReadingField, true);
        TCustomDBEditGx::DataChanged();
    }
    if (FKeyBased && MaxLength() != maxLength)
        SetMaxLength(maxLength);   // a string field's size does not limit the shown item texts
    // Key mode always reads the field's text as a key; text mode re-reads the edit text only when
    // focused and modifiable, otherwise the base's display text stays.
    if (TField* f = Field()) {
        if (FKeyBased || (Focused() && DataLink()->CanModify()))
            InternalSetValue(Variant(f->Text()));
    } else if (FKeyBased) {
        // No field in key mode: a data-independent editor shows its own value, others show no
        // item.
        InternalSetValue(IsDataIndependent() ? DataLink()->DataIndependentValue : Variant::Null());
    }
    UpdateReadOnly();
    // InternalSetValue above rewrote the window text, so the text is marked unmodified again.
    SetModified(false);
}

void TCustomDBComboBoxGx::UpdateData()
{
    // When no item is current, OnNotInList is told the shown text before the write goes ahead.
    if (OnNotInList && FItemIndex == -1) {
        bool recheck = false;
        OnNotInList(this, EditText(), recheck);
    }
    TCustomDBEditGx::UpdateData();
}

// ---------------------------------------------------------------------------
// Searching and stepping

bool TCustomDBComboBoxGx::LocateItem(const QString& Text, bool PartialKey)
{
    // EditCanModify tries to start the edit; when it cannot, nothing is searched.
    if (!EditCanModify())
        return false;
    const int old = FItemIndex;
    try {
        int found = -1;
        // Linear search for the first item whose whole caption, or its first Text.size()
        // characters when PartialKey is set, compares equal by NlsCompareText.
        for (int i = 0; i < FItemsCount && found < 0; ++i) {
            const QString item = FItems.Strings(i);
            if (NlsCompareText(PartialKey ? item.left(Text.size()) : item, Text) == 0)
                found = i;
        }
        if (found >= 0) {
            SetItemIndexValue(found);
            // SetItemIndexValue leaves the text alone when the index is unchanged, so the full
            // caption is put in here.
            if (PartialKey && EditText() != FItems.Strings(found))
                TCustomDBEditGx::InternalSetText(FItems.Strings(found));
            // The completion: the rest of the item stays selected, the caret at the end.
            const int length = EditText().size();
            // E.g. items "Apple" and "Apricot" with Text "Ap": "Apple" is found, the text becomes
            // "Apple", and "ple" (start 2, length 3) is selected.
            EditWindow()->setSelection(Text.size(), length - Text.size());
        } else if (!FKeyBased) {
            // Not in the list: the typed text stays and no item is current.
            SetCurrentItem(-1);
        }
    } catch (...) {
        // On an exception the old item comes back (not its text) and the error goes on.
        SetCurrentItem(old);
        throw;
    }
    // True only when the current item changed.
    return FItemIndex != old;
}

bool TCustomDBComboBoxGx::SelectItemByTyping(const QString& Text)
{
    // Needs a field or data independence, and an edit that can start.
    if (!(IsDataIndependent() || Field()) || !EditCanModify())
        return false;
    if (Text == QString(QChar(8))) {
        // Backspace shortens the typed prefix: the selection starts one character earlier.
        const int length = EditText().size();
        // With "Apple" and "ple" selected (start 2) the selection becomes "pple" from 1; with all
        // of it selected only the last character stays selected; the start never goes below 0.
        int start = SelLength() == length ? length - 1 : SelStart() - 1;
        start = qMax(0, start);
        EditWindow()->setSelection(start, length - start);
        return false;
    }
    GetItemsCount();
    // The search prefix is the text before the selection plus the typed text: "Ap" with "ple"
    // selected and "r" typed searches "Apr".
    return LocateItem(EditText().left(SelStart()) + Text, true);
}

void TCustomDBComboBoxGx::SelectNextValue(bool IsPrior)
{
    if (!EditCanModify())
        return;
    GetItemsCount();
    // No wrap-around: prior at the first item and next at the last stay put; from no item prior
    // goes to the last item and next to the first, and an empty list stays at -1.
    int index = FItemIndex;
    if (IsPrior) {
        if (index > 0)
            --index;
        else if (index == -1)
            index = FItemsCount - 1;
    } else if (index < FItemsCount - 1) {
        ++index;
    }
    // Unchanged index returns before the text and selection are touched.
    if (index == FItemIndex)
        return;
    SetItemIndexValue(index);
    SelectAll();
}

// ---------------------------------------------------------------------------
// Keys, mouse and focus

bool TCustomDBComboBoxGx::WantSpecialKey(WORD Key, TShiftState Shift)
{
    // While the list is open Enter and Escape are claimed, so DropDownKey can close it with them.
    if (FListVisible && (Key == VK_RETURN || Key == VK_ESCAPE))
        return true;
    return TCustomDBEditGx::WantSpecialKey(Key, Shift);
}

bool TCustomDBComboBoxGx::DropDownKey(WORD Key, TShiftState Shift)
{
    if (!FListVisible)
        return TCustomDBEditGx::DropDownKey(Key, Shift);
    // Enter accepts the list's item, Escape closes without taking it.
    if (Key == VK_RETURN || Key == VK_ESCAPE) {
        CloseUp(Key == VK_RETURN);
        return true;
    }
    // Only paging, arrows and Ctrl+Home/End move in the list; any other key goes on to the edit
    // window (false).
    const bool listKey = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                         ((Key == VK_HOME || Key == VK_END) && Shift.contains(ssCtrl));
    if (!listKey)
        return false;
    // A button's shortcut (Alt+Down closes the list again) stays with the editor.
    if (ButtonOfShortCut(Key, Shift) >= 0)
        return false;
    // The key goes to the list, which moves its own selection; the item is taken only on CloseUp.
    SendKeyToWindow(FPopupListbox, Key, Shift);
    return true;
}

void TCustomDBComboBoxGx::KeyDown(WORD& Key, TShiftState Shift)
{
    // The base and an in-place host see the key first; a key they zero ends here.
    TCustomDBEditGx::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    // Up/Down without Alt step through the items while the list is closed and the editor is
    // writable; with word wrap only when the whole text is selected, otherwise the arrows stay
    // with the text.
    if ((Key == VK_UP || Key == VK_DOWN) && !Shift.contains(ssAlt) && !ReadOnly() && !FListVisible &&
        (!WordWrap() || SelLength() == EditText().size())) {
        SelectNextValue(Key == VK_UP);
        Key = 0;
    } else if (Key == VK_DELETE && FKeyBased) {
        TField* f = Field();
        if ((IsDataIndependent() || (f && !f->Required())) && EditCanModify())
            InternalSetValue(Variant::Null());
        Key = 0;
    }
}

void TCustomDBComboBoxGx::KeyPress(QChar& Key)
{
    FTypedKey = QChar();
    // Starting the edit re-reads the field; the typed prefix (the text before the
    // selection) must survive it.
    const QString text = EditText();
    const int selStart = SelStart();
    const int selLength = SelLength();
    TCustomDBEditGx::KeyPress(Key);
    const ushort c = Key.unicode();
    if (c == 0)
        return;
    // Starting the edit may rewrite the text through the field; when the text came back the same,
    // the saved selection is put back so the typed prefix stays.
    if (FKeyBased && EditText() == text)
        EditWindow()->setSelection(selStart, selLength);
    // Printable characters (above 31) open the list first when auto-drop is on.
    if (c > 31 && FDropDownBox->AutoDrop() && !FListVisible)
        DropDown();
    if (FKeyBased) {
        // Backspace (8) and printable characters search the captions; the key is zeroed so the
        // window never inserts it.
        if (c == 8 || c > 31) {
            SelectItemByTyping(QString(Key));
            Key = QChar(0);
        } else if (c == 22) {
            // Pasted text searches the items as if typed.
            SelectItemByTyping(QApplication::clipboard()->text());
            Key = QChar(0);
        }
        return;
    }
    // Text mode lets the window insert the character and remembers it, unless it is '.' or typed
    // with Ctrl, for UpdateMRUListOnChange to complete afterwards.
    if (Key != QLatin1Char('.') && !CurrentShiftState().contains(ssCtrl) && (c == 8 || c > 31))
        FTypedKey = Key;
}

void TCustomDBComboBoxGx::UpdateMRUListOnChange()
{
    TCustomDBEditGx::UpdateMRUListOnChange();
    // The edit window has taken the typed character: complete the text, or find it.
    const QChar typed = FTypedKey;
    FTypedKey = QChar();
    if (FKeyBased || typed.isNull())
        return;
    const QString text = EditText();
    const int caret = EditWindow()->cursorPosition();
    // Only a character typed at the end with no selection completes the text as a prefix ("Ap" →
    // "Apple", "ple" selected); backspace or typing inside the text only looks for an exact
    // caption, so deleting the completion does not bring it back.
    if (typed != QChar(8) && caret == text.size() && !EditWindow()->hasSelectedText())
        LocateItem(text.left(caret), true);
    else
        LocateItem(text, false);
}

bool TCustomDBComboBoxGx::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    // The open list gets the wheel first, then the base; only then, and only without shift keys on
    // a writable editor, does the wheel step items, a positive delta to the prior one.
    if (FListVisible && FPopupListbox->DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    if (TCustomDBEditGx::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    if (!NoShiftKeysGx(Shift) || ReadOnly() || !EditCanModify())
        return false;
    SelectNextValue(WheelDelta > 0);
    return true;
}

void TCustomDBComboBoxGx::ButtonDropDown(bool TopButton)
{
    if (IsUpDownButtonGx(EditButton())) {
        // The upper half steps to the next item, the lower half to the previous one.
        SelectNextValue(!TopButton);
        return;
    }
    // Any other button kind drops down through the base.
    TCustomDBEditGx::ButtonDropDown(TopButton);
}

bool TCustomDBComboBoxGx::EditWindowMouseAllowed(QMouseEvent* e)
{
    if (!FKeyBased)
        return TCustomDBEditGx::EditWindowMouseAllowed(e);
    // In key mode the text cannot be selected: press and double click return false, so the edit
    // window never places a caret or selection.
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // A press on the text of a bound list-only editor opens the list; the next one closes it.
        if (e->button() == Qt::LeftButton && IsDataBound()) {
            if (!Focused() && CanFocus())
                SetFocus();
            if (FListVisible)
                CloseUp(false);
            else
                DropDown();
        }
        return false;
    case QEvent::MouseButtonDblClick:
        return false;
    case QEvent::MouseButtonRelease:
        // The window does not see the release, so a right release asks the combo box itself for
        // its context menu.
        if (e->button() == Qt::RightButton) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, e->position().toPoint(), e->globalPosition().toPoint());
            QCoreApplication::sendEvent(this, &menu);
        }
        return false;
    default:
        return TCustomDBEditGx::EditWindowMouseAllowed(e);
    }
}

void TCustomDBComboBoxGx::EditButtonMouseMove(QObject* Sender, TShiftState Shift, int X, int Y)
{
    TCustomDBEditGx::EditButtonMouseMove(Sender, Shift, X, Y);
    auto* control = qobject_cast<TCustomControl*>(Sender);
    if (!FListVisible || !control || !Shift.contains(ssLeft) || !(control->MouseCapture() || MouseCapture()))
        return;
    // Pressed on the button and dragged into the list: the list takes over the press.
    const QPoint inList = FPopupListbox->mapFromGlobal(control->mapToGlobal(QPoint(X, Y)));
    if (!PtInRect(FPopupListbox->ItemsRect(), TPoint(inList.x(), inList.y())))
        return;
    // Both captures are released before the list takes it, so the rest of the drag and the release
    // go to the list, whose ListMouseUp then closes it.
    control->SetMouseCapture(false);
    SetMouseCapture(false);
    FPopupListbox->SetMouseCapture(true);
    FPopupListbox->MouseDown(mbLeft, Shift, inList.x(), inList.y());
}

void TCustomDBComboBoxGx::FocusKilled()
{
    TCustomDBEditGx::FocusKilled();
    // The list closes on focus loss unless DropDownHoldsFocusGx reports that the list holds it.
    if (!FListVisible)
        return;
    // A click may make the list the active window (it hands the activation back).
    if (!DropDownHoldsFocusGx(FPopupListbox))
        CloseUp(false);
}

void TCustomDBComboBoxGx::CMCancelMode(QWidget* Sender)
{
    TCustomDBEditGx::CMCancelMode(Sender);
    if (!FListVisible)
        return;
    // A cancel from the editor itself or from its list keeps the list open; any other sender
    // closes it without taking the item.
    if (!IsEditorOrDropDownGx(this, FPopupListbox, Sender))
        CloseUp(false);
}

// ---------------------------------------------------------------------------
// The drop-down list

TPopupListboxGx* TCustomDBComboBoxGx::PopupListbox()
{
    if (!FPopupListbox) {
        // The list is made once, on first use, by PopupListboxClass when set; it stays hidden
        // until DropDown shows it.
        FPopupListbox = PopupListboxClass ? PopupListboxClass(this) : new TPopupListboxGx(this);
        FPopupListbox->hide();
        FPopupListbox->SetCtl3D(true);
        FPopupListbox->OnMouseUp = [this](QObject*, TMouseButton Button, TShiftState, int X, int Y) {
            ListMouseUp(Button, X, Y);
        };
        // Per-row images come from the same OnGetItemImageIndex handler as the editor's image.
        FPopupListbox->OnGetImageIndex = [this](QObject*, int Index, int& ImageIndex) {
            if (OnGetItemImageIndex)
                OnGetItemImageIndex(this, Index, ImageIndex);
        };
    }
    return FPopupListbox;
}

void TCustomDBComboBoxGx::ListMouseUp(TMouseButton Button, int X, int Y)
{
    if (Button != mbLeft)
        return;
    // A left release closes the list; the item is taken only when the release is inside the list
    // and the list reports that such a release closes it.
    const bool inside = X >= 0 && Y >= 0 && X < FPopupListbox->width() && Y < FPopupListbox->height();
    CloseUp(inside && FPopupListbox->IsMouseUpCloseListbox());
}

void TCustomDBComboBoxGx::DropDown()
{
    // Order matters: the base, then OnDropDown, which may fill the items, then GetItemsCount, and
    // only then is the list sized from FItemsCount.
    if (FListVisible)
        return;
    TCustomDBEditGx::DropDown();
    if (OnDropDown)
        OnDropDown(this);
    TPopupListboxGx* list = PopupListbox();
    GetItemsCount();
    list->SetColor(Color());
    list->Font()->Assign(*Font());
    TImageList* images = Images();
    list->SetImageList(images);
    int itemHeight = list->GetTextHeight();
    // With images and UseImageHeight the rows are at least as high as the images.
    if (images && EditImage()->UseImageHeight())
        itemHeight = qMax(itemHeight, images->Height());
    list->SetItemHeight(itemHeight);
    list->SetExtItems(&FItems);
    list->SetCount(FItemsCount);
    // The rows first: selecting an item scrolls it into a list of that many rows.
    list->SetRowCount(qMax(1, qMin(FDropDownBox->Rows(), FItemsCount)));
    list->SetItemIndex(FItemIndex);

    int width = FDropDownBox->Width();
    // Width -1 fits the widest caption: widest 80, no images and frame 1 give 80 + 5 + 2 = 87,
    // plus a scroll bar when there are more items than rows.
    if (width == -1) {
        const QFontMetrics fm(list->font());
        int widest = 0;
        for (int i = 0; i < FItemsCount; ++i)
            widest = qMax(widest, fm.horizontalAdvance(FItems.Strings(i)));
        width = widest + 5 + (images ? images->Width() + 4 : 0) + 2 * list->FrameWidth();
        if (FItemsCount > list->RowCount())
            width += ScrollBarExtent();
    } else if (width < 1) {
        width = this->width();
    }
    // The list is never narrower than the editor.
    list->resize(qMax(width, this->width()), list->height());

    // 0 aligns left, 1 right, 2 centres; right-to-left layout swaps left and right.
    int align = FDropDownBox->Align() == TDropDownAlign::daRight ? 1 : FDropDownBox->Align() == TDropDownAlign::daCenter ? 2 : 0;
    if (UseRightToLeftAlignment() && align != 2)
        align = 1 - align;
    const TPoint at = PlaceDropDownAtEdit(this, list, align);
    list->move(at.X, at.Y);
    list->SizeGrip()->SetGripVisible(FDropDownBox->Sizable());
    list->show();
    FListVisible = true;
    FDroppedDown = true;
    // The grip flag is cleared after showing, so only a resize by the user counts in CloseUp.
    list->SetSizeGripResized(false);
}

void TCustomDBComboBoxGx::CloseUp(bool Accept)
{
    if (!FListVisible)
        return;
    CancelMouseCaptureGx();
    HideDropDownGx(FPopupListbox, this);
    // A size the user set with the grip is kept, so the next drop-down opens with those rows and
    // that width.
    if (FPopupListbox->SizeGripResized()) {
        FDropDownBox->SetRows(FPopupListbox->RowCount());
        FDropDownBox->SetWidth(FPopupListbox->width());
    }
    // The flags clear before the base and the callbacks, so they see a closed list.
    FListVisible = false;
    FDroppedDown = false;
    TCustomDBEditGx::CloseUp(Accept);
    if (OnClosingUp)
        OnClosingUp(this, Accept);
    // Accepting only moves the current item to the list's row; nothing is posted here.
    if (Accept && !ReadOnly() && EditCanModify()) {
        SetItemIndexValue(FPopupListbox->ItemIndex());
        if (Focused())
            SelectAll();
    }
    if (OnCloseUp)
        OnCloseUp(this, Accept);
}

void TCustomDBComboBoxGx::DoEnter()
{
    TCustomDBEditGx::DoEnter();
    // The base may unlock the window on entry; key mode locks it again.
    if (FKeyBased)
        SetEditWindowReadOnly(true);
}
