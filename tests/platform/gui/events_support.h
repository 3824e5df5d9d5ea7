/*
 * Provides a custom control that turns most of the hooks it overrides into short text lines in its
 * log, plus helpers that show a form and deliver mouse events through its window. Tests steer the
 * control through dlgCode, claimKey and onExit, then compare log entries such as "mdown 0 L
 * 10,10". windowMouse maps a point from the target control into the top-level window and sends the
 * event to that window's QWindow. Qt's own routing, including the grab of a pressed button and any
 * capture, then chooses the receiving widget. The form has to be shown, as showActive does, before
 * windowMouse can be used.
 */
#pragma once
// Helpers of the event, dialog and form tests: a custom control that records
// every event it gets, and a shown form to put it on.
#include "Application.h"
#include "ControlBase.h"
#include "Dialogs.h"
#include "Form.h"
#include "testmain/qstringprint.h"

#include <QApplication>
#include <QStringList>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <ostream>

class RecordingControl : public TCustomControl {
public:
    // dlgCode defaults to 0, and the resize gives an 80 by 40 size before any test sets the
    // geometry.
    explicit RecordingControl(QWidget* parent, UINT dlgCode = 0) : TCustomControl(parent), dlgCode(dlgCode)
    {
        resize(80, 40);
    }
    UINT dlgCode;
    WORD claimKey = 0;             // a special key claimed through WantSpecialKey
    QStringList log;
    std::function<void()> onExit;  // runs in DoExit (may raise)

    UINT GetDlgCode() override { return dlgCode; }
    // A claimKey of 0 claims nothing, because the && test fails before any key is compared.
    bool WantSpecialKey(WORD Key, TShiftState) override { return claimKey && Key == claimKey; }
    // Letters come in a fixed order, so Shift with the right button gives "SR". An empty state
    // gives an empty string, which leaves two spaces in a mouse-down entry.
    static QString shiftText(TShiftState s)
    {
        QString t;
        if (s.contains(ssShift)) t += QLatin1Char('S');
        if (s.contains(ssCtrl)) t += QLatin1Char('C');
        if (s.contains(ssAlt)) t += QLatin1Char('A');
        if (s.contains(ssLeft)) t += QLatin1Char('L');
        if (s.contains(ssRight)) t += QLatin1Char('R');
        if (s.contains(ssDouble)) t += QLatin1Char('D');
        return t;
    }
    // The entry is logged before the base call, so it holds the key as received even if the base
    // handler changes the reference.
    void KeyDown(WORD& Key, TShiftState Shift) override
    {
        log << QStringLiteral("down %1 %2").arg(Key).arg(shiftText(Shift));
        TCustomControl::KeyDown(Key, Shift);
    }
    void KeyPress(QChar& Key) override
    {
        log << QStringLiteral("press %1").arg(Key.unicode());
        TCustomControl::KeyPress(Key);
    }
    void KeyUp(WORD& Key, TShiftState Shift) override
    {
        log << QStringLiteral("up %1").arg(Key);
        TCustomControl::KeyUp(Key, Shift);
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
    {
        log << QStringLiteral("mdown %1 %2 %3,%4").arg(int(b)).arg(shiftText(s)).arg(x).arg(y);
        TCustomControl::MouseDown(b, s, x, y);
    }
    // Hover moves with no left button and no capture are not logged, which keeps tests that filter
    // on "m" free of stray moves.
    void MouseMove(TShiftState s, int x, int y) override
    {
        if (s.contains(ssLeft) || MouseCapture()) log << QStringLiteral("mmove %1,%2").arg(x).arg(y);
        TCustomControl::MouseMove(s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override
    {
        log << QStringLiteral("mup %1 %2,%3").arg(int(b)).arg(x).arg(y);
        TCustomControl::MouseUp(b, s, x, y);
    }
    void Click() override { log << QStringLiteral("click"); TCustomControl::Click(); }
    void DblClick() override { log << QStringLiteral("dblclick"); TCustomControl::DblClick(); }
    void DoEnter() override { log << QStringLiteral("enter"); TCustomControl::DoEnter(); }
    // The exit entry is written before onExit, so a raising onExit still leaves it in the log and
    // skips the base DoExit.
    void DoExit() override
    {
        log << QStringLiteral("exit");
        if (onExit) onExit();
        TCustomControl::DoExit();
    }
    // Unlike the hooks above, this one and the four below only log and do not call the base class.
    void Timer(UINT id) override { log << QStringLiteral("timer %1").arg(id); }
    void MessageReceived(TMessage& m) override { log << QStringLiteral("msg %1 %2").arg(m.Msg).arg(m.WParam); }
    void ScrollBarMessage(int bar, int code, int pos) override
    {
        log << QStringLiteral("scroll %1 %2 %3").arg(bar).arg(code).arg(pos);
    }
    void CancelMode() override { log << QStringLiteral("cancelmode"); }
    void Resize() override { log << QStringLiteral("resize %1x%2").arg(ClientWidth()).arg(ClientHeight()); }
};


// Sends a mouse event the way the window system does: to the window, which
// picks the receiving widget (implicit grab of a pressed button, capture).
inline void windowMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                        QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* window = target->window();
    // The point is mapped into window coordinates, and the global position is derived from that
    // same point, so the two agree.
    const QPoint inWindow = target->mapTo(window, pos);
    QMouseEvent e(type, QPointF(inWindow), QPointF(window->mapToGlobal(inWindow)), button, buttons, mods);
    // target only fixes the coordinates, while the window chooses the receiving widget.
    // windowHandle() is null until the window has been created, which showing does.
    QApplication::sendEvent(window->windowHandle(), &e);
}

// Shows a form and waits until it is the active window.
inline void showActive(QWidget* w)
{
    w->show();
    // Activation is requested here, and the wait that follows ends either when the form is active
    // or at its timeout; its result is not checked.
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w);
}
