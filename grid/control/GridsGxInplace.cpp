// The in-place editor of the base grid and the grid operations that create,
// load, show, move, hide and write it back.
#include "GridsGx.h"

#include "grid/support/DBCtrlsGx.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

// ---- the editor ---------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TCustomGridGx* Owner) : QLineEdit(Owner), FGrid(Owner)
{
    setFrame(false);
    // Qt::ClickFocus lets the editor take focus from a click or from the setFocus calls below, but
    // not from Tab.
    setFocusPolicy(Qt::ClickFocus);
    hide();
    // textEdited fires only on user edits, not on setText, so loading a cell never writes its text
    // back. Each keystroke that changes the text stores it in the cell at once through UpdateText.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (FGrid) Application->Guard([&] { FGrid->UpdateText(); });
    });
    // textChanged also fires on setText, so the limit is fitted again whenever the text is
    // replaced.
    connect(this, &QLineEdit::textChanged, this, [this] { fitMaxLength(); });
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::SetMaxLength(int Value)
{
    FMaxLength = Value;
    fitMaxLength();
}

void TInplaceEdit::fitMaxLength()
{
    // The limit never cuts text that is already there: with FMaxLength 5 and an 8-character text
    // the limit becomes 8. A value of 0 or less gives 32767.
    const int length = FMaxLength > 0 ? std::max(FMaxLength, int(text().size())) : 32767;
    if (maxLength() != length)
        setMaxLength(length);
}

void TInplaceEdit::SetEditMask(const QString& Value)
{
    if (Value == FEditMask) return;
    FEditMask = Value;
    // An empty edit mask clears the input mask; any other mask is translated by
    // EditMaskToInputMask.
    setInputMask(Value.isEmpty() ? QString() : EditMaskToInputMask(Value));
}

bool TInplaceEdit::EditCanModify()
{
    return FGrid && FGrid->CanEditModify();
}

void TInplaceEdit::Deselect()
{
    deselect();
    setCursorPosition(int(text().size()));
}

void TInplaceEdit::Invalidate()
{
    update();
    // The grid's area under the editor is invalidated too, so the cell beneath is repainted.
    if (FGrid) FGrid->InvalidateRect(TRect(geometry()));
}

void TInplaceEdit::Hide()
{
    if (!isVisible()) return;
    Invalidate();
    // Focus is read before hiding, because a hidden widget loses focus; it is then handed back to
    // the grid so the keyboard stays with it.
    const bool hadFocus = hasFocus();
    hide();
    if (hadFocus && FGrid) FGrid->setFocus();
}

bool TInplaceEdit::PosEqual(const TRect& Rect) const
{
    return TRect(geometry()) == Rect;
}

void TInplaceEdit::InternalMove(const TRect& Loc, bool Redraw)
{
    if (Loc.IsEmpty()) {
        Hide();
        return;
    }
    Redraw = Redraw || !isVisible();
    // The old area is invalidated before the move, so the place the editor leaves is repainted.
    Invalidate();
    setGeometry(Loc.toQRect());
    show();
    TextBoundsChanged();
    if (Redraw) Invalidate();
    // The editor takes focus only when the grid has it.
    if (FGrid && FGrid->hasFocus()) setFocus();
}

void TInplaceEdit::SetFocus()
{
    if (isVisible()) setFocus();
}

void TInplaceEdit::TextBoundsChanged()
{
    // The line edit keeps its caret in view by itself.
    setTextMargins(2, 2, 2, 0);
}

void TInplaceEdit::LoadCellContents()
{
    SetMaxLength(0);   // the last cell's limit does not cut this cell's text
    // The text is cleared before the new mask is set, so the new mask is not applied to the
    // previous cell's text.
    setText(QString());
    SetEditMask(FGrid->GetEditMask(FGrid->Col(), FGrid->Row()));
    setText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
    // The limit is set last, after the text, so fitMaxLength can raise it to the text's length.
    SetMaxLength(FGrid->GetEditLimit());
}

bool TInplaceEdit::CaretAtLeftEnd() const
{
    const int len = int(text().size());
    // A selection of the whole text also counts as being at the left end, so Home or Left can
    // leave a freshly selected cell.
    return cursorPosition() == 0 && (!hasSelectedText() || (selectionStart() == 0 && (selectionEnd() == 0 || selectionEnd() == len)));
}

bool TInplaceEdit::CaretAtRightEnd() const
{
    const int len = int(text().size());
    return cursorPosition() == len && (!hasSelectedText() || (selectionStart() == 0 && selectionEnd() == len));
}

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    if (!FGrid) return;
    // Home, End, Left and Right reach the grid only with goAlwaysShowEditor. Otherwise they move
    // the caret.
    const bool forward = FGrid->HasOption(goAlwaysShowEditor);
    auto sendToGrid = [&] {
        FGrid->KeyDown(Key, Shift);
        // A Key of 0 marks the key as taken. handleKey then drops its character and does not pass
        // it to the line edit.
        Key = 0;
    };
    auto gridEvent = [&] {
        if (FGrid->OnKeyDown) FGrid->OnKeyDown(FGrid, Key, Shift);
    };
    // Only Shift, Alt and Ctrl are kept, so the Insert test below ignores any other flags in
    // Shift.
    const TShiftState modifiers = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    switch (Key) {
    case VK_TAB:
        // Alt+Tab is left to the line edit.
        if (!Shift.contains(ssAlt)) sendToGrid();
        break;
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        sendToGrid();
        break;
    case VK_HOME:
    case VK_LEFT:
        if (forward && (Shift.contains(ssCtrl) || CaretAtLeftEnd())) sendToGrid();
        break;
    case VK_END:
    case VK_RIGHT:
        if (forward && (Shift.contains(ssCtrl) || CaretAtRightEnd())) sendToGrid();
        break;
    case VK_INSERT:
        // Plain Insert goes to the grid. Shift+Insert, the paste key, is swallowed when the cell
        // can't be modified.
        if (modifiers.empty())
            sendToGrid();
        else if (modifiers == TShiftState(ssShift) && !EditCanModify())
            Key = 0;
        break;
    case VK_DELETE:
        // Ctrl+Delete goes to the grid. Plain Delete is swallowed when the cell can't be modified.
        if (Shift.contains(ssCtrl))
            sendToGrid();
        else if (!EditCanModify())
            Key = 0;
        break;
    case VK_F2:
        // The grid's OnKeyDown sees F2 first. If it leaves Key at VK_F2, the editor drops the
        // selection, puts the caret at the end and stops there.
        gridEvent();
        if (Key == VK_F2) {
            Deselect();
            Key = 0;
            return;
        }
        break;
    default:
        break;
    }
    // Keys that were sent to the grid are 0 here and are not reported again.
    if (Key != 0) gridEvent();
}

void TInplaceEdit::KeyPress(QChar& Key)
{
    if (!FGrid) return;
    // The grid's key-press handler sees the character first and may change or zero it.
    FGrid->DoGridKeyPress(Key);
    EditKeyPress(Key);
}

void TInplaceEdit::EditKeyPress(QChar& Key)
{
    const ushort k = Key.unicode();
    if (k == 0) return;
    // Printable characters the grid refuses give a beep and are dropped.
    if (k >= 32 && !FGrid->CanEditAcceptKey(Key)) {
        Key = QChar(0);
        MessageBeep(0);
        return;
    }
    // Backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters are dropped when the cell
    // can't be modified. Tab and Escape are dropped always, since they already went to the grid as
    // keys.
    if ((k == 8 || k == 22 || k == 24 || k >= 32) && !EditCanModify()) {
        Key = QChar(0);
    } else if (k == 9 || k == 27) {
        Key = QChar(0);
    } else if (k == 13) {
        // Enter toggles between selecting the whole text and a caret at the end.
        if (hasSelectedText() && selectionStart() == 0 && selectedText().size() == text().size())
            Deselect();
        else
            selectAll();
        Key = QChar(0);
    }
}

void TInplaceEdit::KeyUp(WORD& Key, TShiftState Shift)
{
    if (FGrid) FGrid->KeyUp(Key, Shift);
}

void TInplaceEdit::handleKey(QKeyEvent* e)
{
    WORD key = VirtualKeyFromQt(e->key());
    const TShiftState shift = ShiftStateFromQt(e->modifiers());
    QChar original = KeyPressCharFromQt(e->key(), e->modifiers(), e->text());
    // Ctrl+Enter types a line feed, as plain Enter types a carriage return.
    if (original.unicode() == 13 && (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier))
        original = QChar(10);
    QChar ch = original;
    // The QPointer notices if a grid handler destroys the editor while the key is being handled.
    QPointer<TInplaceEdit> self(this);
    Application->Guard([&] {
        if (key != 0) KeyDown(key, shift);
        if (!self) return;
        // A key taken by the grid or refused delivers no character.
        if (key == 0 && VirtualKeyFromQt(e->key()) != 0) ch = QChar(0);
        if (ch != QChar(0)) KeyPress(ch);
    });
    if (!self) return;
    // A key with a character is forwarded if the character survived; a key without one is
    // forwarded if the key survived. For example, Up is set to 0 by sendToGrid and is not
    // forwarded.
    const bool forward = original != QChar(0) ? ch != QChar(0) : key != 0;
    if (!forward) return;
    // A printable character that a handler changed replaces the event's text. Anything else passes
    // the original event on.
    if (ch != original && ch.unicode() >= 32) {
        QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat());
        QLineEdit::keyPressEvent(&changed);
    } else {
        QLineEdit::keyPressEvent(e);
    }
}

bool TInplaceEdit::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        handleKey(static_cast<QKeyEvent*>(e));
        // Key presses are always accepted here, so they never propagate to the grid as its own key
        // events.
        e->accept();
        return true;
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        WORD key = VirtualKeyFromQt(k->key());
        const TShiftState shift = ShiftStateFromQt(k->modifiers());
        // Auto-repeat releases are skipped, so KeyUp fires once per physical release.
        if (!k->isAutoRepeat()) Application->Guard([&] { KeyUp(key, shift); });
        return QLineEdit::event(e);
    }
    case QEvent::ShortcutOverride:
        // Accepting the override keeps application shortcuts from taking keys, so every key
        // arrives as a KeyPress.
        e->accept();
        return true;
    case QEvent::InputMethod:
        // Input-method text is refused on a cell that can't be modified, just as typed characters
        // are.
        if (!EditCanModify()) {
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    default:
        return QLineEdit::event(e);
    }
}

void TInplaceEdit::mousePressEvent(QMouseEvent* e)
{
    // A press that follows the grid's press within the double-click time is a
    // double click, though the editor appeared in between.
    if (e->button() == Qt::LeftButton && FGrid && FClickTime != 0 && GridMessageTime() - FClickTime < GetDoubleClickTime()) {
        // Clearing the stored time means a third quick click is not taken as a second double
        // click.
        FClickTime = 0;
        mouseDoubleClickEvent(e);
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    // The grid's DblClick runs after the line edit's own double-click handling.
    if (FGrid) Application->Guard([&] { FGrid->DblClick(); });
}

void TInplaceEdit::wheelEvent(QWheelEvent* e)
{
    // Wheel events go to the grid, so scrolling works while the pointer is over the editor.
    if (FGrid)
        QCoreApplication::sendEvent(FGrid, e);
    else
        QLineEdit::wheelEvent(e);
}

void TInplaceEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // Cut, paste and clear from the menu would bypass the grid's modify check.
    e->accept();
}

void TInplaceEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
}

void TInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    // The grid records that it got its focus from the editor.
    if (FGrid && QApplication::focusWidget() == FGrid) FGrid->FFocusFromEditor = true;
    // The edit keeps its selection while it has no focus.
    const int start = selectionStart(), length = int(selectedText().size()), caret = cursorPosition();
    QLineEdit::focusOutEvent(e);
    // The selection is restored with the caret on the same side: if the caret was at the start, a
    // negative length selects backwards.
    if (start >= 0 && length > 0) {
        if (caret == start)
            setSelection(start + length, -length);
        else
            setSelection(start, length);
    }
}

// ---- the grid's side ----------------------------------------------------------------------

TInplaceEdit* TCustomGridGx::CreateEditor()
{
    return new TInplaceEdit(this);
}

bool TCustomGridGx::EnsureInplaceEdit()
{
    // The return value is true only when the editor is created here, which tells UpdateEdit to
    // load the cell.
    if (FInplaceEdit) return false;
    FInplaceEdit = CreateEditor();
    FInplaceEdit->SetGrid(this);
    // An overridden CreateEditor may build the editor with another parent, so it is reparented to
    // the grid here.
    if (FInplaceEdit->parentWidget() != this) FInplaceEdit->setParent(this);
    FInplaceEdit->setFont(font());
    return true;
}

bool TCustomGridGx::CanEditShow()
{
    return HasOption(goEditing) && !HasOption(goRowSelect) && FEditorMode && testAttribute(Qt::WA_WState_Created) &&
           (HasOption(goAlwaysShowEditor) || IsActiveControl());
}

void TCustomGridGx::ShowEditor()
{
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGridGx::HideEditor()
{
    FEditorMode = false;
    CloseInplaceEditor();
}

void TCustomGridGx::SetEditorMode(bool Value)
{
    if (Value) {
        ShowEditor();
        // After ShowEditor has selected the whole text, Deselect leaves only a caret at the end.
        if (FInplaceEdit) FInplaceEdit->Deselect();
    } else {
        HideEditor();
    }
}

void TCustomGridGx::ShowEditorChar(QChar Ch)
{
    ShowEditor();
    // ShowEditor shows nothing when CanEditShow fails, and then the character is dropped.
    if (!FInplaceEdit || !FInplaceEdit->isVisible()) return;
    int key = Qt::Key_unknown;
    if (Ch.unicode() == 8)
        key = Qt::Key_Backspace;
    else if (Ch.toUpper() >= QChar('A') && Ch.toUpper() <= QChar('Z'))
        key = Qt::Key_A + (Ch.toUpper().unicode() - 'A');
    else if (Ch >= QChar('0') && Ch <= QChar('9'))
        key = Qt::Key_0 + (Ch.unicode() - '0');
    else if (Ch == QChar(' '))
        key = Qt::Key_Space;
    // The character is posted, so it arrives later through handleKey like a typed key. Letters,
    // digits, space and backspace get matching key codes ('b' becomes Key_B); other characters go
    // as Key_unknown with their text.
    QCoreApplication::postEvent(FInplaceEdit, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(Ch)));
}

void TCustomGridGx::UpdateEdit()
{
    if (!CanEditShow()) return;
    if (EnsureInplaceEdit()) {
        LoadInplaceEditor();
    } else if (FCurrent.X != FInplaceCol || FCurrent.Y != FInplaceRow) {
        CloseInplaceEditor();
        LoadInplaceEditor();
    }
    // The condition is tested again because loading and closing call into the grid's text methods.
    if (CanEditShow()) {
        TRect r;
        CalcEditRect(FCurrent.X, FCurrent.Y, r);
        FInplaceEdit->Move(r);
    }
}

void TCustomGridGx::LoadInplaceEditor()
{
    FInplaceCol = FCurrent.X;
    FInplaceRow = FCurrent.Y;
    FInplaceEdit->LoadCellContents();
    // FCanEditModify is false exactly when MaxLength() reports -1.
    FCanEditModify = FInplaceEdit->MaxLength() != -1;
    FInplaceEdit->SelectAll();
}

void TCustomGridGx::CloseInplaceEditor()
{
    if (!FInplaceEdit) return;
    // The editor is detached and hidden even if writing the text back throws; the exception is
    // then rethrown.
    try {
        UpdateText();
    } catch (...) {
        FInplaceCol = -1;
        FInplaceRow = -1;
        FInplaceEdit->Hide();
        throw;
    }
    FInplaceCol = -1;
    FInplaceRow = -1;
    FInplaceEdit->Hide();
}

void TCustomGridGx::InvalidateEditor()
{
    // Neither index can be -1 in FCurrent, so UpdateEdit reloads the editor from the cell.
    FInplaceCol = -1;
    FInplaceRow = -1;
    UpdateEdit();
}

void TCustomGridGx::UpdateText()
{
    // Column and row set to -1 mean no cell is loaded, so nothing is written.
    if (FInplaceEdit && FInplaceCol != -1 && FInplaceRow != -1) SetEditText(FInplaceCol, FInplaceRow, FInplaceEdit->text());
}

void TCustomGridGx::FontChanged()
{
    if (FInplaceEdit) FInplaceEdit->setFont(font());
}

void TCustomGridGx::changeEvent(QEvent* e)
{
    TCustomControl::changeEvent(e);
    // A font change on the grid is passed on to the editor.
    if (e->type() == QEvent::FontChange) FontChanged();
}
