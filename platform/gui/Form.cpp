/*
 * Implements TForm as a QDialog that raises its own show, hide, activate, close and key events,
 * plus TButton, which hands its modal result to its form. ShowModal either answers from
 * DialogScript without showing anything modal, or runs a local QEventLoop until a modal result is
 * set. A non-none result from SetModalResult queues checkModalClose, which runs CloseQuery and
 * OnClose and quits that loop. The first form constructed installs one application-wide key
 * filter, so the form's OnKeyDown, OnKeyPress and OnKeyUp run before ordinary focused Qt widgets
 * get a key. DialogKey gives Tab, the arrows, Enter and Esc their dialog meaning.
 */
#include "Form.h"

#include "Application.h"
#include "Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>

namespace {

// Next (previous) widget in tab order within a window, or null.
QWidget* focusStep(QWidget* window, QWidget* cur, bool forward)
{
    // With no current widget the walk starts at the window itself.
    QWidget* w = cur ? cur : window;
    // The guard caps the walk in case the focus chain never leads back to its start.
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Getting back to cur means a full circle with no candidate found.
        if (!w || w == cur) return nullptr;
        // A focus proxy is skipped because the widget it forwards to is itself in the chain.
        if (w->window() == window && w != window && w->isVisibleTo(window) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
            return w;
        // When the walk started at the window, reaching the window again is the full circle.
        if (!cur && w == window) return nullptr;
    }
    return nullptr;
}

// Buttons of nested windows are excluded, so only this window's visible, enabled default button is
// clicked.
QPushButton* defaultButton(QWidget* window)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->window() == window && b->isVisibleTo(window) && b->isEnabled()) return b;
    return nullptr;
}

// Key preview for focused widgets that are not our custom controls (those
// call the form themselves, in their own order).
class KeyPreviewFilter : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* w = qobject_cast<QWidget*>(o);
        // Only the focused widget's event is previewed, once. Custom controls call the form
        // themselves, and a replacement event being resent must not be previewed a second time.
        if (!w || w != QApplication::focusWidget() || dynamic_cast<TCustomControl*>(w) || m_resending)
            return false;
        TForm* form = GetParentForm(w);
        if (!form || !form->KeyPreview()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        WORD key = VirtualKeyFromQt(k->key());
        TShiftState shift = ShiftStateFromQt(k->modifiers(), QApplication::mouseButtons());
        bool consumed = false;
        QChar changed;
        const auto preview = [&] {
            if (e->type() == QEvent::KeyRelease) {
                // Auto-repeat releases are not previewed. A handler that sets the key to 0
                // swallows the release.
                if (k->isAutoRepeat()) return;
                form->DoKeyUp(key, shift);
                consumed = key == 0;
                return;
            }
            // Setting the key to 0 in OnKeyDown consumes it, and OnKeyPress is then not run.
            form->DoKeyDown(key, shift);
            if (key == 0) {
                consumed = true;
                return;
            }
            QChar ch = KeyPressCharFromQt(k->key(), k->modifiers(), k->text());
            // A key that produces no character gets no OnKeyPress.
            if (ch == QChar(0)) return;
            QChar orig = ch;
            form->DoKeyPress(ch);
            // Setting 0 swallows the key. A replacement is resent only when it is printable (code
            // 32 or above).
            if (ch == QChar(0))
                consumed = true;
            else if (ch != orig && ch.unicode() >= 32)
                changed = ch;
        };
        // A key whose handler raised has been dealt with (the error shown): the control does
        // not get it as well.
        bool raised = true;
        // raised is cleared only when preview ran to its end, so a key whose handling stopped
        // early is eaten.
        Application->Guard([&] {
            preview();
            raised = false;
        });
        if (raised) return true;
        if (!changed.isNull() && !consumed) {
            // The handler replaced the character: the control gets the new one.
            QKeyEvent repl(QEvent::KeyPress, 0, k->modifiers() & Qt::ShiftModifier, QString(changed));
            // The flag lets the resent event through the filter untouched.
            m_resending = true;
            QApplication::sendEvent(w, &repl);
            m_resending = false;
            return true;
        }
        return consumed;
    }
private:
    bool m_resending = false;
};

void installKeyPreview()
{
    // The static pointer installs the filter once per process. It is parented to qApp so it goes
    // with it, and nothing is installed before a QApplication exists.
    static KeyPreviewFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new KeyPreviewFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

// The search stops at the first window, so a widget in a separate top-level window never reaches
// its owner's form.
TForm* GetParentForm(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* f = dynamic_cast<TForm*>(p)) return f;
        if (p->isWindow()) break;
    }
    return nullptr;
}

// Inside a TForm the form's DialogKey decides; plain Qt windows get the generic Tab, Enter and Esc
// handling below.
bool DispatchDialogKey(QWidget* from, WORD key, TShiftState shift)
{
    if (!from) return false;
    if (TForm* f = GetParentForm(from)) return f->DialogKey(key, shift);
    QWidget* window = from->window();
    switch (key) {
    case VK_TAB:
        // Ctrl+Tab and Alt+Tab are left to the widget.
        if (shift.contains(ssCtrl) || shift.contains(ssAlt)) return false;
        if (QWidget* n = focusStep(window, from, !shift.contains(ssShift))) {
            n->setFocus(shift.contains(ssShift) ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return true;
        }
        return false;
    case VK_RETURN:
        if (QPushButton* b = defaultButton(window)) {
            b->click();
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (auto* d = qobject_cast<QDialog*>(window)) {
            d->reject();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- form

TForm::TForm(QWidget* AOwner) : QDialog(AOwner)
{
    installKeyPreview();
    setSizeGripEnabled(false);
}

// Quitting the loop lets a ShowModal still running on this form return; its QPointer is then null,
// so it returns mrCancel without touching members.
TForm::~TForm()
{
    if (OnDestroy) Application->Guard([&] { OnDestroy(this); });
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    if (m_loop) m_loop->quit();
}

// The check is queued so the current handler, such as a button's OnClick, finishes before
// CloseQuery and OnClose run.
void TForm::SetModalResult(TModalResult r)
{
    m_modalResult = r;
    if (r != mrNone && Modal())
        QMetaObject::invokeMethod(this, [this] { checkModalClose(); }, Qt::QueuedConnection);
}

void TForm::checkModalClose()
{
    // By the time the queued call runs, the result may have been reset or the form may no longer
    // be modal.
    if (m_modalResult == mrNone || !Modal()) return;
    bool ok = false;
    Application->Guard([&] { ok = CloseQuery(); });
    if (ok) {
        TCloseAction action = caHide;
        Application->Guard([&] {
            if (OnClose) OnClose(this, action);
        });
        if (action == caNone) ok = false;
    }
    if (!ok) {
        // A veto puts the result back to mrNone so the modal loop keeps running.
        m_modalResult = mrNone;
        return;
    }
    if (m_loop) m_loop->quit();
}

TModalResult TForm::ShowModal()
{
    m_modalResult = mrNone;
    QPointer<TForm> self(this);
    if (DialogScript::Active()) {
        // Scripted mode logs the form by title, with its object name (else its class name) as text
        // and mrCancel as the default result.
        TShownDialog d{QStringLiteral("ShowModal"), windowTitle(),
                       objectName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : objectName(),
                       -1, {}, mrCancel, QString(), false, {}};
        m_scriptedModal = true;
        const int entry = DialogScript::Record(d);
        // The form is shown so that an Actor can work on its widgets.
        show();
        TScriptedAnswer a;
        TModalResult result = mrCancel;
        // With no answer left the result stays mrCancel and the entry is marked unanswered.
        if (!DialogScript::Take(a)) {
            d.Unanswered = true;
        } else if (a.Actor) {
            TModalResult r = mrNone;
            Application->Guard([&] { r = a.Actor(*this); });
            // Processing events lets queued work, such as a close check or a deferred delete, run
            // before the result is read.
            Application->ProcessMessages();
            // The Actor may have destroyed the form, so its result is returned without touching
            // members.
            if (!self) return r;
            // A result the form set itself, for example through a button, wins over the Actor's
            // return value.
            result = m_modalResult != mrNone ? m_modalResult : r;
        } else {
            result = a.Result;
        }
        DialogScript::SetResult(entry, result, d.Unanswered);
        m_scriptedModal = false;
        m_modalResult = result;
        hide();
        return result;
    }
    // The focused widget is remembered so focus can go back to it after the form closes.
    QWidget* previousFocus = QApplication::focusWidget();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    m_loop = &loop;
    show();
    raise();
    activateWindow();
    while (self && m_modalResult == mrNone && isVisible()) loop.exec(QEventLoop::DialogExec);
    if (!self) return mrCancel;
    m_loop = nullptr;
    // A form hidden without a result counts as cancelled.
    if (m_modalResult == mrNone) m_modalResult = mrCancel;
    hide();
    setWindowModality(Qt::NonModal);
    if (previousFocus) previousFocus->setFocus(Qt::ActiveWindowFocusReason);
    return m_modalResult;
}

void TForm::Show()
{
    show();
    raise();
    activateWindow();
}

void TForm::Close() { close(); }

// QDialog's accept and reject arrive here. Rejected becomes mrCancel, and any other code is used
// as the modal result unchanged.
void TForm::done(int r) { SetModalResult(r == QDialog::Rejected ? mrCancel : r); }

bool TForm::CloseQuery()
{
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TForm::closeEvent(QCloseEvent* e)
{
    // Closing a modal form, for instance from its title bar, becomes mrCancel, so CloseQuery and
    // OnClose run only once, through checkModalClose.
    if (Modal()) {
        e->ignore();
        SetModalResult(mrCancel);
        return;
    }
    bool ok = false;
    Application->Guard([&] { ok = CloseQuery(); });
    TCloseAction action = caHide;
    if (ok) Application->Guard([&] {
        if (OnClose) OnClose(this, action);
    });
    if (!ok || action == caNone) {
        e->ignore();
        return;
    }
    e->accept();
    // caFree deletes the form later, and closing the main form ends the application.
    if (action == caFree) deleteLater();
    if (Application->MainForm() == this) Application->Terminate();
}

void TForm::placeOnScreen()
{
    // The form is placed on its first show only.
    if (m_placed) return;
    m_placed = true;
    QRect area;
    switch (m_position) {
    case poScreenCenter:
    case poDesktopCenter:
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) area = s->availableGeometry();
        break;
    case poMainFormCenter:
        if (Application->MainForm() && Application->MainForm() != this)
            area = Application->MainForm()->frameGeometry();
        break;
    case poOwnerFormCenter:
        if (parentWidget()) area = parentWidget()->window()->frameGeometry();
        break;
    default:
        break;
    }
    // When no area was found (another position, or the form is the main form) the form stays where
    // it is.
    if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::DoShow()
{
    if (OnShow) OnShow(this);
}

void TForm::DoHide()
{
    if (OnHide) OnHide(this);
}

void TForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // OnShow and OnHide fire only for shows and hides the program caused, not for spontaneous ones
    // from the window system.
    if (e->spontaneous()) return;
    placeOnScreen();
    Application->Guard([&] { DoShow(); });
}

void TForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (e->spontaneous()) return;
    Application->Guard([&] { DoHide(); });
}

void TForm::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        Application->Guard([&] {
            if (isActiveWindow()) {
                if (OnActivate) OnActivate(this);
            } else if (OnDeactivate) {
                OnDeactivate(this);
            }
        });
    }
}

// Keys that reach the form itself: those its controls left unhandled.
// Enter and Esc work through the default and cancel buttons only; a form
// without a cancel button stays open on Esc.
void TForm::keyPressEvent(QKeyEvent* e)
{
    WORD key = VirtualKeyFromQt(e->key());
    if ((key == VK_RETURN || key == VK_ESCAPE)) {
        bool used = false;
        Application->Guard([&] { used = DialogKey(key, ShiftStateFromQt(e->modifiers())); });
        if (used) {
            e->accept();
            return;
        }
    }
    // Ignored keys propagate on to the parent widget.
    e->ignore();
}

bool TForm::DialogKey(WORD key, TShiftState shift)
{
    // Alt and Ctrl combinations are left to the controls.
    if (shift.contains(ssAlt) || shift.contains(ssCtrl)) return false;
    switch (key) {
    case VK_TAB:
        SelectNext(!shift.contains(ssShift));
        return true;
    case VK_LEFT:
    case VK_UP:
        SelectNext(false);
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        SelectNext(true);
        return true;
    case VK_RETURN: {
        // Enter with any modifier other than Shift alone is not handled.
        if (!shift.empty() && !(shift == TShiftState(ssShift))) return false;
        // A focused button is clicked before the default button.
        auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
        if (focused && focused->window() == this && focused->isEnabled()) {
            focused->click();
            return true;
        }
        if (QPushButton* b = defaultButton(this)) {
            b->click();
            return true;
        }
        return false;
    }
    case VK_ESCAPE:
        // The first visible, enabled Cancel button of this window, in findChildren order, is
        // clicked.
        for (TButton* b : findChildren<TButton*>()) {
            if (b->Cancel() && b->window() == this && b->isVisibleTo(this) && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        return false;
    default:
        return false;
    }
}

void TForm::DoKeyDown(WORD& Key, TShiftState Shift)
{
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TForm::DoKeyPress(QChar& Key)
{
    if (OnKeyPress) OnKeyPress(this, Key);
}

void TForm::DoKeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

QList<QObject*> TForm::Components() const
{
    QList<QObject*> out;
    for (QObject* o : findChildren<QObject*>()) {
        const QString n = o->objectName();
        // Qt's internal objects, named "qt_…", are not treated as components.
        if (!n.isEmpty() && !n.startsWith(QLatin1String("qt_"))) out.append(o);
    }
    return out;
}

QObject* TForm::FindComponent(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    // Matching ignores case; the first match in findChildren order is returned.
    for (QObject* o : findChildren<QObject*>())
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
}

QWidget* TForm::ActiveControl() const
{
    QWidget* f = QApplication::focusWidget();
    // When focus is elsewhere, this falls back to the widget that gets focus when this window is
    // activated.
    if (f && f->window() == this) return f;
    QWidget* own = focusWidget();
    return own && own != this ? own : nullptr;
}

void TForm::SetActiveControl(QWidget* w)
{
    if (w) w->setFocus(Qt::OtherFocusReason);
}

void TForm::SelectNext(bool forward)
{
    QWidget* cur = ActiveControl();
    if (QWidget* n = focusStep(this, cur, forward))
        n->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

LRESULT TForm::Perform(UINT Msg, WPARAM WParam, LPARAM LParam)
{
    switch (Msg) {
    case WM_NEXTDLGCTL:
        // A nonzero LParam means WParam is the widget to focus. Otherwise WParam 0 moves forward
        // and any other value moves backward.
        if (LParam) {
            if (auto* w = reinterpret_cast<QWidget*>(WParam)) SetActiveControl(w);
        } else {
            SelectNext(WParam == 0);
        }
        return 0;
    case WM_CLOSE:
        Close();
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- button

TButton::TButton(QWidget* parent) : TButton(QString(), parent) {}

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // Focus never makes the button the default; Enter is handled through DialogKey.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        QPointer<TButton> self(this);
        TForm* form = GetParentForm(this);
        Application->Guard([&] {
            // The modal result is set before OnClick, and the close check is queued, so OnClick
            // still runs and may change the result.
            if (form && m_modalResult != mrNone) form->SetModalResult(m_modalResult);
            if (OnClick) OnClick(this);
        });
    });
}

void TButton::Click() { click(); }
