// The mouse cursor of the GUI tests. Synthetic mouse events (QTest) leave the window system's
// cursor where it is, while the controls' timers read the cursor: the grid's auto-scroll while a
// record, a column or a selection is dragged, the lookup list's auto-scroll, the hot-tracked
// cell. The cursor of these tests is where their last mouse event was, so a timer that fires
// between two events, however late, finds the test's mouse: synthetic_cursor.cpp gives the
// controls' ScreenCursorPos() in place of the window system's (platform/rtl/Replaceable.h).
#pragma once

#include "platform/gui/ControlBase.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>

class SyntheticCursor : public QObject {
public:
    SyntheticCursor() { qApp->installEventFilter(this); }
    ~SyntheticCursor() override { qApp->removeEventFilter(this); }
    // Puts the cursor at a screen position without an event, as a hand resting the mouse does.
    void MoveTo(QPoint global) { m_pos = global; }
    QPoint Pos() const { return m_pos; }

    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            m_pos = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
            break;
        default:
            break;
        }
        return false;
    }

    // The one cursor of the running test program.
    static SyntheticCursor* Instance();

private:
    QPoint m_pos = QCursor::pos();
};
