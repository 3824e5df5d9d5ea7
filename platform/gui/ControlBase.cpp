/*
 * Makes a Qt widget behave like a Windows-style control: Qt key codes, modifiers, mouse buttons
 * and cursor shapes are turned into virtual keys, shift states and cursor constants, and event()
 * sends each Qt event to a handler that calls the overridable methods (KeyDown, MouseDown, Paint,
 * Timer and so on) inside Application->Guard. Messages go through WndProc, either at once through
 * Perform or later through PostMessage, whose queue entries are matched to Qt events by serial
 * number. For each bar, the stored TScrollInfo decides what the Qt scroll bar shows, and user
 * actions on the bar come back as WM_HSCROLL or WM_VSCROLL. Painting uses a back buffer and a
 * pending region, so Paint runs only for invalidated parts, while drawing through Canvas() outside
 * a paint goes to an overlay that is flushed later.
 */
#include "ControlBase.h"

#include "Application.h"
#include "Canvas.h"
#include "Form.h"
#include "platform/rtl/Replaceable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Event type of a message posted to a control; it carries the serial number of
// the pending entry, so that a removed entry is recognised and skipped.
const QEvent::Type PostedMessageEvent = QEvent::Type(QEvent::registerEventType());

// Carries only the serial; the message itself stays in m_posted, so PeekMessage and
// RemovePendingMessages can take it out before the event arrives.
class TPostedMessageEvent : public QEvent {
public:
    explicit TPostedMessageEvent(quint64 s) : QEvent(PostedMessageEvent), serial(s) {}
    quint64 serial;
};

// Keys handed to dialog handling (focus move, default or cancel button) in ProcessChildKey unless
// the control claims them.
bool isSpecialKey(WORD key)
{
    switch (key) {
    case VK_TAB: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_RETURN: case VK_ESCAPE: case VK_EXECUTE: case VK_CANCEL:
        return true;
    default:
        return false;
    }
}

// Any button other than right or middle, including extra buttons, is reported as the left button.
TMouseButton buttonOf(Qt::MouseButton b)
{
    if (b == Qt::RightButton) return mbRight;
    if (b == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

} // namespace

// ---------------------------------------------------------------- key codes

WORD VirtualKeyFromQt(int k)
{
    // Letters, digits and F1..F12 are contiguous on both sides, so they map by offset; for example
    // Qt::Key_C gives 'A' + 2 = 'C'. Keys not listed give 0.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return WORD('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return WORD('0' + (k - Qt::Key_0));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return WORD(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    // Shift+Tab arrives as Key_Backtab and folds into VK_TAB; the Shift is carried by the shift
    // state.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Without the keypad modifier the asterisk still gives VK_MULTIPLY, the same code the keypad
    // key gets.
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Period: return VK_OEM_PERIOD;
    case Qt::Key_Slash: return VK_OEM_2;
    case Qt::Key_Semicolon: return VK_OEM_1;
    // Plus and Equal both give VK_OEM_PLUS.
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
    default: return 0;
    }
}

// The key of an event: the numeric pad's operator keys are keys of their own.
static WORD VirtualKeyOfEvent(const QKeyEvent* e)
{
    // For example keypad '+' gives VK_ADD, while '+' on the main keys falls through to
    // VirtualKeyFromQt and gives VK_OEM_PLUS.
    if (e->modifiers() & Qt::KeypadModifier) {
        switch (e->key()) {
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    return VirtualKeyFromQt(e->key());
}

// Maps back only a subset: codes without a case here, such as the OEM and keypad operator keys,
// give 0.
int QtKeyFromVirtualKey(WORD vk)
{
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    default: return 0;
    }
}

// Keyboard modifiers and held mouse buttons go into one set, so key and mouse handlers get the
// same kind of value; for example Ctrl with the left button held gives {ssCtrl, ssLeft}.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons)
{
    TShiftState s;
    if (mods & Qt::ShiftModifier) s << ssShift;
    if (mods & Qt::AltModifier) s << ssAlt;
    if (mods & Qt::ControlModifier) s << ssCtrl;
    if (buttons & Qt::LeftButton) s << ssLeft;
    if (buttons & Qt::RightButton) s << ssRight;
    if (buttons & Qt::MiddleButton) s << ssMiddle;
    return s;
}

TShiftState CurrentShiftState()
{
    // Reads the application's current modifiers and buttons instead of those of an event.
    return ShiftStateFromQt(QApplication::keyboardModifiers(), QApplication::mouseButtons());
}

// Gives the character a key-press handler receives, or 0 for none.
QChar KeyPressCharFromQt(int k, Qt::KeyboardModifiers mods, const QString& text)
{
    switch (k) {
    // Enter, Escape, Backspace and Tab give 13, 27, 8 and 9 whatever modifiers are held.
    case Qt::Key_Return: case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: case Qt::Key_Backtab: return QChar(9);
    default: break;
    }
    if (mods & Qt::ControlModifier) {
        // Ctrl with a letter gives the control characters 1..26; Alt gives none.
        if (mods & Qt::AltModifier) return QChar(0);
        // For example Ctrl+C gives 1 + 2 = 3.
        if (k >= Qt::Key_A && k <= Qt::Key_Z) return QChar(1 + (k - Qt::Key_A));
        return QChar(0);
    }
    if (mods & Qt::AltModifier) return QChar(0);
    // Only printable characters pass: codes below 32 and 127 give 0.
    if (!text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127) return text.at(0);
    return QChar(0);
}

// Answers only for Shift, Ctrl, Alt and the three mouse buttons; any other key reports up.
short GetKeyState(int vk)
{
    // queryKeyboardModifiers asks the platform for the state now rather than the state of the last
    // event.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool down = false;
    switch (vk) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    case VK_LBUTTON: down = buttons & Qt::LeftButton; break;
    case VK_RBUTTON: down = buttons & Qt::RightButton; break;
    case VK_MBUTTON: down = buttons & Qt::MiddleButton; break;
    default: break;
    }
    // A down key gives a negative value, so a caller testing the sign or the high bit sees it
    // pressed; no toggle bit is ever set.
    return down ? short(-128) : short(0);
}

void MessageBeep(UINT) { QApplication::beep(); }

// Screen size comes from Screen and scroll bar sizes from the style; other supported indexes give
// fixed values and unknown ones give 0.
int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return Screen->Width();
    case SM_CYSCREEN: return Screen->Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return TCustomControl::ScrollBarExtent();
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return QApplication::startDragDistance();
    default: return 0;
    }
}

int GetDoubleClickTime() { return QApplication::doubleClickInterval(); }

// Cursors without a case, crDefault among them, show as the arrow.
Qt::CursorShape CursorShapeOf(TCursor c)
{
    switch (c) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: case crSQLWait: return Qt::WaitCursor;
    case crAppStart: return Qt::BusyCursor;
    case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
    case crNoDrop: case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

// ---------------------------------------------------------------- control

TCustomControl::TCustomControl(QWidget* parent) : QWidget(parent), m_color(clWindow)
{
    setFocusPolicy(Qt::TabFocus);
    // Tracking sends MouseMove without a pressed button, which updateCursorAt needs to change the
    // cursor by position.
    setMouseTracking(true);
    // paintEvent draws the whole buffer over its clip region, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TCustomControl::~TCustomControl()
{
    // The grab is released only when this widget still holds it.
    if (m_captured && QWidget::mouseGrabber() == this) releaseMouse();
    delete m_font;
}

TRect TCustomControl::ClientRect() const { return TRect(0, 0, ClientWidth(), ClientHeight()); }

int TCustomControl::ClientWidth() const
{
    // Clamped at 0: a control 10 pixels wide with a 16-pixel vertical bar shown has a client width
    // of 0, not -6.
    return std::max(0, width() - (ScrollBarVisible(SB_VERT) ? ScrollBarExtent() : 0));
}

int TCustomControl::ClientHeight() const
{
    return std::max(0, height() - (ScrollBarVisible(SB_HORZ) ? ScrollBarExtent() : 0));
}

void TCustomControl::SetColor(TColor c)
{
    // A call with the same colour still proceeds while ParentColor is on, so that it is switched
    // off and the control repaints.
    if (c == m_color && !m_parentColor) return;
    m_color = c;
    m_parentColor = false;
    colorChanged();
}

void TCustomControl::SetParentColor(bool v)
{
    if (v == m_parentColor) return;
    m_parentColor = v;
    colorChanged();
}

TColor TCustomControl::ColorOfParent() const
{
    const QWidget* p = parentWidget();
    // A window, or a control without a parent, uses clBtnFace.
    if (!p || isWindow())
        return clBtnFace;
    if (auto* control = qobject_cast<const TCustomControl*>(p))
        return control->Color();
    // A parent that is no TCustomControl gives the colour of its palette's background role.
    return FromQColor(p->palette().color(p->backgroundRole()));
}

// Repaints the control and every control inside it that shows its parent's colour.
void TCustomControl::colorChanged()
{
    Invalidate();
    // findChildren searches all levels, so a nested control that follows its parent's colour
    // repaints even when its direct parent does not follow its own parent.
    const QList<TCustomControl*> inner = findChildren<TCustomControl*>();
    for (TCustomControl* c : inner)
        if (c->m_parentColor)
            c->Invalidate();
}

TFont* TCustomControl::Font()
{
    // Created on first use from the widget's QFont and owned by the control (deleted in the
    // destructor); OnChange pushes each change back to the widget and repaints.
    if (!m_font) {
        m_font = new TFont;
        m_font->AssignQFont(font());
        m_font->OnChange = [this] { setFont(m_font->toQFont()); Invalidate(); };
    }
    return m_font;
}

void TCustomControl::SetTabStop(bool v)
{
    m_tabStop = v;
    // TabFocus lets the control get focus by Tab only; NoFocus removes it from keyboard focus
    // altogether.
    setFocusPolicy(v ? Qt::TabFocus : Qt::NoFocus);
}

void TCustomControl::SetFocus() { setFocus(Qt::OtherFocusReason); }

// Looks only at visibility and enabled state, not at the focus policy.
bool TCustomControl::CanFocus() const { return isVisible() && isEnabled(); }

TForm* TCustomControl::ParentForm() const { return GetParentForm(const_cast<TCustomControl*>(this)); }

// ---- keyboard ---------------------------------------------------------------

void TCustomControl::KeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomControl::KeyPress(QChar& Key)
{
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TCustomControl::KeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

bool TCustomControl::claims(WORD key, TShiftState shift)
{
    // WantSpecialKey is asked first; otherwise the control's dialog code must have the bit for
    // that key: DLGC_WANTTAB for Tab, DLGC_WANTARROWS for arrows, DLGC_WANTALLKEYS for Return,
    // Escape, Execute and Cancel.
    if (WantSpecialKey(key, shift)) return true;
    UINT mask = 0;
    switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    default: mask = DLGC_WANTALLKEYS; break;
    }
    return (GetDlgCode() & mask) != 0;
}

// Order of a key press: the form's preview key-down, then, for a special key
// the control does not claim, the form's preview key-press and the dialog
// handling (focus move, default or cancel button); otherwise the control's
// KeyDown, the form's preview key-press and the control's KeyPress.
void TCustomControl::handleKey(QKeyEvent* e)
{
    WORD key = 0;
    QChar ch;
    // The key and character that reached the control are not needed here.
    ProcessChildKey(e, key, ch);
}

// On return Key holds the key after KeyDown and Ch the character after KeyPress; each stays 0 when
// a step swallowed it, dialog handling took the key, or the control was destroyed.
void TCustomControl::ProcessChildKey(QKeyEvent* e, WORD& Key, QChar& Ch)
{
    // Accepted at once so the key event does not go on to the parent widget.
    e->accept();
    WORD key = VirtualKeyOfEvent(e);
    TShiftState shift = ShiftStateFromQt(e->modifiers(), QApplication::mouseButtons());
    QChar ch = KeyPressCharFromQt(e->key(), e->modifiers(), e->text());
    Key = 0;
    Ch = QChar(0);
    // Any handler may destroy the control, so every step checks self before touching members.
    QPointer<TCustomControl> self(this);
    Application->Guard([&] {
        TForm* form = ParentForm();
        bool preview = form && form->KeyPreview();
        if (preview) {
            form->DoKeyDown(key, shift);
            // A form OnKeyDown that sets the key to 0 swallows it for the control.
            if (!self || key == 0) return;
        }
        bool charPreviewed = false;
        // For example Tab in a control without DLGC_WANTTAB: the previewing form gets character 9,
        // then the focus moves and the control sees nothing.
        if (isSpecialKey(key) && !claims(key, shift)) {
            if (preview && ch != QChar(0)) {
                form->DoKeyPress(ch);
                charPreviewed = true;
                if (!self || ch == QChar(0)) return;
            }
            // The focus step starts at the inner window that has the focus.
            QWidget* from = this;
            if (QWidget* f = QApplication::focusWidget(); f && isAncestorOf(f)) from = f;
            // When dialog handling does not take the key, it falls through to the control's
            // KeyDown.
            if (DispatchDialogKey(from, key, shift)) return;
        }
        KeyDown(key, shift);
        // Set after KeyDown, so it reports any change a handler made to the key.
        Key = key;
        if (!self || ch == QChar(0)) return;
        // charPreviewed keeps the form from seeing the same character twice.
        if (preview && !charPreviewed) {
            form->DoKeyPress(ch);
            if (!self || ch == QChar(0)) return;
        }
        KeyPress(ch);
        Ch = ch;
    });
    // A destroyed control reports nothing reached it.
    if (!self) {
        Key = 0;
        Ch = QChar(0);
    }
}

void TCustomControl::handleKeyRelease(QKeyEvent* e)
{
    e->accept();
    // Qt sends a release for each auto-repeat; skipping them gives one KeyUp per real release.
    if (e->isAutoRepeat()) return;
    WORD key = VirtualKeyOfEvent(e);
    TShiftState shift = ShiftStateFromQt(e->modifiers(), QApplication::mouseButtons());
    QPointer<TCustomControl> self(this);
    Application->Guard([&] {
        TForm* form = ParentForm();
        // As with key-down, the previewing form can swallow the release by setting the key to 0.
        if (form && form->KeyPreview()) {
            form->DoKeyUp(key, shift);
            if (!self || key == 0) return;
        }
        KeyUp(key, shift);
    });
}

// ---- mouse --------------------------------------------------------------------

bool TCustomControl::MouseCapture() const { return m_captured || QWidget::mouseGrabber() == this; }

void TCustomControl::SetMouseCapture(bool v)
{
    if (v) {
        m_captured = true;
        // grabMouse and releaseMouse are called only when the grab state actually changes.
        if (QWidget::mouseGrabber() != this) grabMouse();
    } else {
        m_captured = false;
        if (QWidget::mouseGrabber() == this) releaseMouse();
    }
}

void TCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TCustomControl::MouseMove(TShiftState Shift, int X, int Y)
{
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TCustomControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TCustomControl::Click()
{
    if (OnClick) OnClick(this);
}

void TCustomControl::DblClick()
{
    if (OnDblClick) OnDblClick(this);
}

bool TCustomControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
    if (handled) return true;
    // OnMouseWheel goes first; if it does not handle the wheel, a negative delta scrolls down and
    // a positive one up.
    return WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
}

TPoint TCustomControl::ScreenToClient(const TPoint& p) const
{
    // Converts between TPoint and QPoint around Qt's global mapping.
    QPoint q = mapFromGlobal(p.toQPoint());
    return {q.x(), q.y()};
}

TPoint TCustomControl::ClientToScreen(const TPoint& p) const
{
    QPoint q = mapToGlobal(p.toQPoint());
    return {q.x(), q.y()};
}

// Global cursor position; each cursor position query in this file goes through it.
DPX_REPLACEABLE QPoint TCustomControl::ScreenCursorPos() { return QCursor::pos(); }

TPoint TCustomControl::CursorPos() const
{
    const QPoint p = ScreenCursorPos();
    return ScreenToClient(TPoint(p.x(), p.y()));
}

void TCustomControl::handleMouse(QMouseEvent* e)
{
    e->accept();
    // Qt positions are fractional; they are rounded to whole pixels.
    const int x = qRound(e->position().x());
    const int y = qRound(e->position().y());
    TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
    QPointer<TCustomControl> self(this);
    Application->Guard([&] {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            TMouseButton b = buttonOf(e->button());
            // With capture-on-press the control counts as capturing from the press until all
            // buttons are up.
            if (m_captureOnPress) m_captured = true;
            // A left press arms a click only when the control produces click events.
            if (b == mbLeft) m_clicked = m_clickEvents;
            MouseDown(b, shift, x, y);
            break;
        }
        case QEvent::MouseButtonDblClick: {
            TMouseButton b = buttonOf(e->button());
            if (m_captureOnPress) m_captured = true;
            // A double press gives DblClick first, then MouseDown with ssDouble added.
            if (b == mbLeft && m_clickEvents) DblClick();
            if (self) MouseDown(b, shift << ssDouble, x, y);
            break;
        }
        case QEvent::MouseButtonRelease: {
            TMouseButton b = buttonOf(e->button());
            // Capture ends only when the last button is released.
            if (e->buttons() == Qt::NoButton) SetMouseCapture(false);
            if (b == mbLeft && m_clicked) {
                m_clicked = false;
                // A release outside the client area, for example over a scroll bar or after
                // dragging out, gives no Click.
                if (PtInRect(ClientRect(), TPoint(x, y))) Click();
            }
            if (self) MouseUp(b, shift, x, y);
            break;
        }
        case QEvent::MouseMove:
            // The cursor is updated before MouseMove, so the handler sees the cursor that fits the
            // position.
            updateCursorAt(QPoint(x, y));
            MouseMove(shift, x, y);
            break;
        default:
            break;
        }
    });
}

void TCustomControl::updateCursorAt(const QPoint& p)
{
    TCursor c = CursorAt(p.x(), p.y());
    // setCursor sets WA_SetCursor and unsetCursor clears it; comparing it too lets a cursor
    // changed from elsewhere be put right even when CursorAt gives the same value.
    if (c == m_shownCursor && testAttribute(Qt::WA_SetCursor) == (c != crDefault)) return;
    m_shownCursor = c;
    if (c == crDefault)
        unsetCursor();
    else
        QWidget::setCursor(CursorShapeOf(c));
}

void TCustomControl::SetCursor(TCursor c)
{
    m_cursor = c;
    // Applies the new cursor at once at the current mouse position instead of waiting for the next
    // move.
    updateCursorAt(mapFromGlobal(ScreenCursorPos()));
}

bool TCustomControl::HintAt(const TPoint&, QString& text, TRect& area)
{
    if (!m_showHint || m_hint.isEmpty()) return false;
    text = m_hint;
    // Qt hides the tip when the mouse leaves this area.
    area = ClientRect();
    return true;
}

void TCustomControl::handleToolTip(QHelpEvent* e)
{
    QString text;
    TRect area;
    bool ok = false;
    Application->Guard([&] { ok = HintAt(TPoint(e->pos().x(), e->pos().y()), text, area); });
    // An empty or missing hint hides any tip already shown.
    if (ok && !text.isEmpty())
        QToolTip::showText(e->globalPos(), text, this, area.toQRect());
    else
        QToolTip::hideText();
}

// ---- focus ----------------------------------------------------------------------

void TCustomControl::DoEnter()
{
    if (OnEnter) OnEnter(this);
}

void TCustomControl::DoExit()
{
    if (OnExit) OnExit(this);
}

static bool windowSwitch(Qt::FocusReason r)
{
    // Focus lost because another window or a popup became active is not an exit from the control.
    return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
}

void TCustomControl::handleFocusIn(QFocusEvent* e)
{
    Application->Guard([&] {
        // FocusSet runs on every focus gain, DoEnter only on the first of a stay.
        FocusSet();
        // Entered once per stay: coming back from another window is no new entry.
        if (!m_entered) {
            m_entered = true;
            DoEnter();
        }
    });
    Invalidate();
}

void TCustomControl::handleFocusOut(QFocusEvent* e)
{
    QPointer<TCustomControl> self(this);
    Application->Guard([&] { FocusKilled(); });
    if (!self) return;
    // Losing focus ends a drag in progress, and the control is told by WM_CANCELMODE.
    if (MouseCapture()) {
        SetMouseCapture(false);
        Application->Guard([&] { Perform(WM_CANCELMODE); });
    }
    if (!self || windowSwitch(e->reason()) || !m_entered) return;
    m_entered = false;
    // Leaving may be refused: an exception out of DoExit takes the focus back
    // before it is shown (EAbort silently).
    std::exception_ptr failure;
    try {
        DoExit();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) return;
    if (failure) {
        // Marked entered again so the focus coming back does not fire DoEnter a second time.
        m_entered = true;
        setFocus(Qt::OtherFocusReason);
        Application->HandleException(failure, this);
    }
    Invalidate();
}

// ---- timers -----------------------------------------------------------------------

void TCustomControl::SetTimer(UINT id, int ms)
{
    // Setting an id that is already running restarts it; a negative delay is treated as 0.
    KillTimer(id);
    int qid = startTimer(std::max(0, ms), Qt::PreciseTimer);
    // startTimer returns 0 when it fails; the old timer is already gone then and nothing is
    // recorded.
    if (qid == 0) return;
    // Qt's timer ids differ from the caller's, so both directions are kept.
    m_timers[id] = qid;
    m_timerIds[qid] = id;
}

void TCustomControl::KillTimer(UINT id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    killTimer(it->second);
    m_timerIds.erase(it->second);
    m_timers.erase(it);
}

void TCustomControl::timerEvent(QTimerEvent* e)
{
    auto it = m_timerIds.find(e->timerId());
    if (it == m_timerIds.end()) {
        // Timers this control did not start through SetTimer go on to QWidget.
        QWidget::timerEvent(e);
        return;
    }
    UINT id = it->second;
    Application->Guard([&] { Perform(WM_TIMER, id); });
}

// ---- messages ---------------------------------------------------------------------

LRESULT TCustomControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Result starts at 0, which callers get when the message is not handled.
    TMessage m{Msg, WParam, LParam, 0};
    WndProc(m);
    return m.Result;
}

void TCustomControl::PostMessage(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    // Serials only increase, so each posted event matches at most one queue entry.
    quint64 serial = m_nextSerial++;
    m_posted.push_back({serial, TMessage{Msg, WParam, LParam, 0}});
    QCoreApplication::postEvent(this, new TPostedMessageEvent(serial));
}

bool TCustomControl::PeekMessage(TMessage& out, UINT msgMin, UINT msgMax, bool remove)
{
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        UINT m = it->msg.Msg;
        // msgMin and msgMax both 0 match any message; the first match in post order is returned.
        if ((msgMin == 0 && msgMax == 0) || (m >= msgMin && m <= msgMax)) {
            out = it->msg;
            // A removed entry's event later finds no match in handlePosted and is dropped; an
            // entry left in place is still delivered.
            if (remove) m_posted.erase(it);
            return true;
        }
    }
    return false;
}

int TCustomControl::RemovePendingMessages(UINT Msg)
{
    int n = 0;
    for (auto it = m_posted.begin(); it != m_posted.end();) {
        if (it->msg.Msg == Msg) {
            it = m_posted.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

void TCustomControl::handlePosted(quint64 serial)
{
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (it->serial == serial) {
            TMessage m = it->msg;
            // Erased before WndProc, so a handler that peeks or posts does not see this message
            // again.
            m_posted.erase(it);
            Application->Guard([&] { WndProc(m); });
            return;
        }
    }
}

void TCustomControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_TIMER:
        Timer(UINT(m.WParam));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The low 16 bits of WParam are the scroll code and LParam the position, as barAction and
        // barReleased send them.
        ScrollBarMessage(m.Msg == WM_HSCROLL ? SB_HORZ : SB_VERT, int(m.WParam & 0xFFFF), int(m.LParam));
        break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        CancelMode();
        break;
    case WM_GETDLGCODE:
        m.Result = LRESULT(GetDlgCode());
        break;
    case CM_WANTSPECIALKEY:
        // The message carries only the key, so the current shift state is used.
        m.Result = WantSpecialKey(WORD(m.WParam), CurrentShiftState()) ? 1 : 0;
        break;
    default:
        // Messages not handled here go to MessageReceived.
        MessageReceived(m);
        break;
    }
}

// ---- scroll bars -------------------------------------------------------------------

int TCustomControl::ScrollBarExtent()
{
    // One extent from the style serves as both the vertical bar's width and the horizontal bar's
    // height.
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TCustomControl::SetScrollBars(TScrollStyle s)
{
    if (s == m_scrollBars) return;
    m_scrollBars = s;
    // Both bars are applied again, so a bar the new style forbids is hidden.
    applyBar(SB_HORZ);
    applyBar(SB_VERT);
}

static bool barAllowed(TScrollStyle s, int bar)
{
    if (bar == SB_HORZ) return s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth;
    return s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth;
}

// Largest position of a bar: nMax - max(nPage - 1, 0).
static int maxPos(const TScrollInfo& si)
{
    int page = int(si.nPage);
    // For example nMin 0, nMax 99 and nPage 10 give 99 - 9 = 90; the result never falls below
    // nMin.
    return std::max(si.nMin, si.nMax - std::max(page - 1, 0));
}

static bool hasRange(const TScrollInfo& si)
{
    // For example nMin 0 and nMax 99: a page of 100 gives no range, a page of 50 or 0 does.
    if (si.nMax <= si.nMin) return false;
    return si.nPage == 0 || int(si.nPage) <= si.nMax - si.nMin;
}

bool TCustomControl::ScrollBarVisible(int bar) const
{
    const QScrollBar* b = bar == SB_HORZ ? m_hbar : m_vbar;
    return b && !b->isHidden();
}

QScrollBar* TCustomControl::ensureBar(int bar)
{
    QScrollBar*& b = bar == SB_HORZ ? m_hbar : m_vbar;
    // Created on first need, hidden and without focus; user actions come through actionTriggered
    // and the end of a drag through sliderReleased.
    if (!b) {
        b = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setTracking(false);
        b->hide();
        connect(b, &QAbstractSlider::actionTriggered, this, [this, bar](int a) { barAction(bar, a); });
        connect(b, &QAbstractSlider::sliderReleased, this, [this, bar] { barReleased(bar); });
    }
    return b;
}

void TCustomControl::applyBar(int bar)
{
    const TScrollInfo& si = m_bars[bar].info;
    // A bar set with SIF_DISABLENOSCROLL stays on screen, disabled, when it cannot scroll.
    const bool scrollable = hasRange(si);
    bool show = barAllowed(m_scrollBars, bar) && (scrollable || m_bars[bar].disableNoScroll);
    // A bar is created only when it must show; one that already exists is updated even when
    // hidden.
    QScrollBar* b = (show || (bar == SB_HORZ ? m_hbar : m_vbar)) ? ensureBar(bar) : nullptr;
    if (!b) return;
    b->setEnabled(scrollable);
    {
        // Signals are blocked so these settings do not come back as user actions through
        // barAction.
        QSignalBlocker block(b);
        b->setRange(si.nMin, maxPos(si));
        b->setPageStep(std::max(1, int(si.nPage)));
        b->setSingleStep(1);
        // While the thumb is dragged the stored position is not pushed, so the thumb stays under
        // the mouse.
        if (!m_bars[bar].dragging) {
            b->setValue(si.nPos);
            b->setSliderPosition(si.nPos);
        }
    }
    // Layout and resize handling happen only when visibility changes.
    if (show == b->isHidden()) {
        b->setVisible(show);
        layoutBars();
    }
}

void TCustomControl::layoutBars()
{
    const int ext = ScrollBarExtent();
    const bool h = ScrollBarVisible(SB_HORZ), v = ScrollBarVisible(SB_VERT);
    // When both bars show, each is shortened by the extent, leaving the bottom-right square that
    // paintEvent fills.
    if (h) m_hbar->setGeometry(0, height() - ext, width() - (v ? ext : 0), ext);
    if (v) m_vbar->setGeometry(width() - ext, 0, ext, height() - (h ? ext : 0));
    QSize client(ClientWidth(), ClientHeight());
    // Compared with the last size, so repeated layouts without a change do not repaint or call
    // Resize again.
    if (client != m_lastClientSize) {
        m_lastClientSize = client;
        Invalidate();
        QPointer<TCustomControl> self(this);
        Application->Guard([&] {
            Resize();
            if (self && OnResize) OnResize(this);
        });
    }
}

int TCustomControl::SetScrollInfo(int bar, const TScrollInfo& in, bool)
{
    if (bar != SB_HORZ && bar != SB_VERT) return 0;
    TScrollInfo& si = m_bars[bar].info;
    // Only fields named in fMask change.
    if (in.fMask & SIF_RANGE) {
        si.nMin = in.nMin;
        si.nMax = in.nMax;
    }
    // The page is clamped to the range size: nMin 0, nMax 9 and nPage 20 keep a page of 10.
    if (in.fMask & SIF_PAGE) si.nPage = std::min<UINT>(in.nPage, UINT(std::max(0, si.nMax - si.nMin + 1)));
    if (in.fMask & SIF_POS) si.nPos = in.nPos;
    // Taken from each call's mask, so a call without SIF_DISABLENOSCROLL clears it.
    m_bars[bar].disableNoScroll = (in.fMask & SIF_DISABLENOSCROLL) != 0;
    // The position is clamped after every change, so changing the range alone can move it; the
    // clamped position is returned.
    si.nPos = std::clamp(si.nPos, si.nMin, maxPos(si));
    if (!m_bars[bar].dragging) si.nTrackPos = si.nPos;
    applyBar(bar);
    return si.nPos;
}

bool TCustomControl::GetScrollInfo(int bar, TScrollInfo& out) const
{
    if (bar != SB_HORZ && bar != SB_VERT) return false;
    const TScrollInfo& si = m_bars[bar].info;
    // Only the fields requested in the caller's fMask are filled in.
    UINT mask = out.fMask;
    if (mask & SIF_RANGE) { out.nMin = si.nMin; out.nMax = si.nMax; }
    if (mask & SIF_PAGE) out.nPage = si.nPage;
    if (mask & SIF_POS) out.nPos = si.nPos;
    if (mask & SIF_TRACKPOS) out.nTrackPos = si.nTrackPos;
    return true;
}

int TCustomControl::GetScrollPos(int bar) const
{
    return bar == SB_HORZ || bar == SB_VERT ? m_bars[bar].info.nPos : 0;
}

int TCustomControl::SetScrollPos(int bar, int pos, bool redraw)
{
    // Returns the position before the change; the new one may be clamped.
    int old = GetScrollPos(bar);
    TScrollInfo si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(bar, si, redraw);
    return old;
}

void TCustomControl::SetScrollRange(int bar, int min, int max, bool redraw)
{
    TScrollInfo si;
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    SetScrollInfo(bar, si, redraw);
}

// A Qt scroll bar moves by itself; a Windows one reports the request and
// waits for the control to set the new position. So the bar is put back to
// the stored position and the control gets the scroll code.
void TCustomControl::barAction(int bar, int action)
{
    QScrollBar* b = bar == SB_HORZ ? m_hbar : m_vbar;
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    // The position Qt moved the slider to, sent as the scroll message's position.
    int pos = b->sliderPosition();
    if (code == SB_THUMBTRACK) {
        // Dragging stays true while the thumb is held, so applyBar does not snap it back; the
        // track position is kept for SIF_TRACKPOS.
        m_bars[bar].dragging = b->isSliderDown();
        m_bars[bar].info.nTrackPos = pos;
    } else {
        QSignalBlocker block(b);
        // For line, page and end actions the thumb goes back to the stored position until the
        // control sets a new one.
        b->setSliderPosition(m_bars[bar].info.nPos);
    }
    Application->Guard([&] { Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, WPARAM(code), pos); });
    // Each action other than a drag is followed at once by SB_ENDSCROLL; a drag ends in
    // barReleased.
    if (code != SB_THUMBTRACK)
        Application->Guard([&] { Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, WPARAM(SB_ENDSCROLL), 0); });
}

void TCustomControl::barReleased(int bar)
{
    QScrollBar* b = bar == SB_HORZ ? m_hbar : m_vbar;
    // SB_THUMBPOSITION with the release position, then SB_ENDSCROLL, as a Windows bar ends a drag.
    int pos = b->sliderPosition();
    m_bars[bar].dragging = false;
    m_bars[bar].info.nTrackPos = pos;
    Application->Guard([&] { Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, WPARAM(SB_THUMBPOSITION), pos); });
    Application->Guard([&] { Perform(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, WPARAM(SB_ENDSCROLL), 0); });
    // Whatever the control decided is what the bar shows.
    QSignalBlocker block(b);
    b->setValue(m_bars[bar].info.nPos);
    b->setSliderPosition(m_bars[bar].info.nPos);
}

void TCustomControl::ScrollWindow(int dx, int dy, const TRect* rect)
{
    QRect r = rect ? rect->toQRect() : ClientRect().toQRect();
    // Limited to the client area, so the scroll bars are never moved.
    r &= ClientRect().toQRect();
    if (r.isEmpty()) return;
    // A shift as large as the area, or no buffer yet, leaves nothing to move, so the area is just
    // painted again.
    if (std::abs(dx) >= r.width() || std::abs(dy) >= r.height() || m_buffer.isNull()) {
        InvalidateRect(TRect(r));
        return;
    }
    // Moves the pixels in the back buffer; what is uncovered is painted again.
    const QRect src = r.translated(-dx, -dy) & r;
    const QImage moved = m_buffer.copy(src);
    {
        QPainter p(&m_buffer);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(src.topLeft() + QPoint(dx, dy), moved);
    }
    // Pending parts inside the area move with the pixels, since those pixels are still outdated at
    // their new place.
    QRegion pendingInside = m_pending & QRegion(r);
    m_pending -= QRegion(r);
    m_pending += pendingInside.translated(dx, dy) & QRegion(r);
    QRegion uncovered(r);
    uncovered -= QRegion(src.translated(dx, dy));
    m_pending += uncovered;
    // Only schedules the screen update; Paint runs for the pending parts in paintEvent.
    update(r);
}

// ---- painting -----------------------------------------------------------------------

void TCustomControl::Invalidate()
{
    // The whole widget, bar area included, becomes pending.
    m_pending += rect();
    update();
}

void TCustomControl::InvalidateRect(const TRect& r)
{
    QRect q = r.toQRect();
    if (q.isEmpty()) return;
    m_pending += q;
    update(q);
}

void TCustomControl::Update()
{
    // Overlay drawing is shown first, then the pending parts are painted at once rather than
    // waiting for Qt.
    flushOverlay();
    if (m_pending.isEmpty() || !isVisible()) return;
    QRegion r = m_pending;
    repaint(r);
}

void TCustomControl::Repaint()
{
    m_pending += rect();
    repaint();
}

void TCustomControl::Paint() {}

TCanvas* TCustomControl::Canvas()
{
    // During Paint the painting canvas is returned; otherwise drawing goes to an overlay the size
    // of the widget.
    if (m_inPaint) return m_canvas;
    m_overlay.SetSize(width(), height());
    // Only one flush is queued for a batch of drawing calls.
    if (!m_flushQueued) {
        // Shown once the drawing code is done.
        m_flushQueued = true;
        QMetaObject::invokeMethod(this, [this] { flushOverlay(); }, Qt::QueuedConnection);
    }
    return m_overlay.Canvas();
}

void TCustomControl::flushOverlay()
{
    m_flushQueued = false;
    m_overlay.Flush(this);
}

// The control paints into its back buffer: the invalidated part of the
// requested area through Paint, then shows the buffer.
void TCustomControl::paintEvent(QPaintEvent* e)
{
    // A size change discards the buffer, fills it with the control's colour and marks all of it
    // pending.
    if (m_buffer.size() != size()) {
        m_buffer = QImage(size(), QImage::Format_RGB32);
        m_buffer.fill(ToQColor(Color()));
        m_pending = QRegion(rect());
    }
    const QRegion client(ClientRect().toQRect());
    // Only parts both requested by Qt and invalidated by the control are painted; an expose after
    // another window covered the control needs no Paint, since the buffer still holds the pixels.
    const QRegion toPaint = e->region() & m_pending & client;
    // The whole requested region leaves the pending set, parts outside the client area too.
    m_pending -= e->region();
    if (!toPaint.isEmpty()) {
        QPainter painter(&m_buffer);
        painter.setClipRegion(toPaint);
        TCanvas canvas(&painter);
        canvas.Font()->Assign(*Font());
        canvas.Brush()->SetColor(Color());
        // Set so that Canvas() called from Paint returns this canvas.
        m_canvas = &canvas;
        m_inPaint = true;
        Application->Guard([&] { Paint(); });
        m_inPaint = false;
        m_canvas = nullptr;
        canvas.Release();
    }
    QPainter screen(this);
    screen.setClipRegion(e->region());
    if (m_overlay.IsEmpty()) {
        screen.drawImage(0, 0, m_buffer);
    } else {
        // The overlay is drawn on a copy, so the buffer itself never holds overlay drawing.
        QImage frame = m_buffer;
        {
            QPainter p(&frame);
            m_overlay.Apply(&p);
        }
        screen.drawImage(0, 0, frame);
    }
    if (ScrollBarVisible(SB_HORZ) && ScrollBarVisible(SB_VERT)) {
        const int ext = ScrollBarExtent();
        screen.fillRect(width() - ext, height() - ext, ext, ext, palette().window());
    }
}

void TCustomControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Laying out the bars also runs the resize handling when the client size changed.
    layoutBars();
}

void TCustomControl::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange && m_font) {
        // The handler is set aside so that the update does not fire OnChange, which would call
        // setFont back on the widget.
        auto handler = std::move(m_font->OnChange);
        m_font->AssignQFont(font());
        m_font->OnChange = std::move(handler);
    } else if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) && m_parentColor) {
        // The parent's background may be another colour now.
        colorChanged();
    } else if (e->type() == QEvent::ActivationChange && !isActiveWindow() && MouseCapture()) {
        SetMouseCapture(false);
        Application->Guard([&] { Perform(WM_CANCELMODE); });
    }
}

bool TCustomControl::event(QEvent* e)
{
    // Handled event types return true, so QWidget's own handling of them does not run.
    switch (e->type()) {
    case QEvent::KeyPress:
        handleKey(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::KeyRelease:
        handleKeyRelease(static_cast<QKeyEvent*>(e));
        return true;
    case QEvent::ShortcutOverride: {
        // Keys the control claims are not taken by shortcuts of the window.
        auto* k = static_cast<QKeyEvent*>(e);
        WORD key = VirtualKeyOfEvent(k);
        // Only the modifiers are passed, no mouse buttons.
        TShiftState shift = ShiftStateFromQt(k->modifiers());
        bool claim = false;
        Application->Guard([&] {
            if (isSpecialKey(key))
                claim = claims(key, shift);
            else if (!k->text().isEmpty() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                claim = (GetDlgCode() & DLGC_WANTCHARS) != 0;
        });
        // Accepting ShortcutOverride makes Qt deliver the key as a key press instead of firing the
        // window's shortcut.
        if (claim) e->accept();
        return claim;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        handleMouse(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(e);
        // Only the vertical delta is used; a purely horizontal wheel goes to QWidget.
        int delta = w->angleDelta().y();
        if (delta == 0) return QWidget::event(e);
        QPoint g = w->globalPosition().toPoint();
        TShiftState shift = ShiftStateFromQt(w->modifiers(), w->buttons());
        bool handled = false;
        Application->Guard([&] { handled = DoMouseWheel(shift, delta, TPoint(g.x(), g.y())); });
        // An unhandled wheel stays unaccepted, so Qt passes it on to the parent.
        w->setAccepted(handled);
        return true;
    }
    case QEvent::Enter:
        Application->Guard([&] { MouseEnter(); });
        // The cursor is set on entry, before any move arrives.
        updateCursorAt(mapFromGlobal(ScreenCursorPos()));
        return QWidget::event(e);
    case QEvent::Leave:
        Application->Guard([&] { MouseLeave(); });
        return QWidget::event(e);
    case QEvent::FocusIn:
        handleFocusIn(static_cast<QFocusEvent*>(e));
        return true;
    case QEvent::FocusOut:
        handleFocusOut(static_cast<QFocusEvent*>(e));
        return true;
    case QEvent::ToolTip:
        handleToolTip(static_cast<QHelpEvent*>(e));
        return true;
    default:
        // This event type is registered at run time, so it cannot be a case label.
        if (e->type() == PostedMessageEvent) {
            handlePosted(static_cast<TPostedMessageEvent*>(e)->serial);
            return true;
        }
        return QWidget::event(e);
    }
}
