// Mouse messages with capture, clicks and double clicks; focus that a control
// refuses to give up.
#include "events_support.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Fixture form of 200 by 120 holding two recording controls. form is declared before a and b
// because their initialisers take its address, so reordering the members would hand them an
// unconstructed parent.
struct MouseFixture : ::testing::Test {
    TForm form;
    RecordingControl* a = new RecordingControl(&form);
    RecordingControl* b = new RecordingControl(&form);
    void SetUp() override
    {
        form.resize(200, 120);
        a->setGeometry(0, 0, 80, 40);
        // a covers x 0 to 79 and b covers x 100 to 179 of the same row, so b's local point (5,5)
        // is (105,5) in a's coordinates.
        b->setGeometry(100, 0, 80, 40);
        // windowMouse sends through the form's QWindow, which exists only once the form has been
        // shown.
        showActive(&form);
    }
};

TEST_F(MouseFixture, PressCapturesUntilRelease)
{
    windowMouse(a, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(10, 10));
    EXPECT_TRUE(a->MouseCapture());
    // Moving over the other control still reports to the pressed one, in its
    // own coordinates.
    windowMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(5, 5));
    windowMouse(b, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(5, 5));
    EXPECT_FALSE(a->MouseCapture());
    // The L comes from the held left button, and every point is in a's coordinates, including the
    // release outside its 80-pixel width.
    EXPECT_EQ(a->log.filter(QStringLiteral("m")), (QStringList{"mdown 0 L 10,10", "mmove 105,5", "mup 0 105,5"}));
    // No click, because the release at x 105 lies outside a.
    EXPECT_FALSE(a->log.contains(QStringLiteral("click")));
    EXPECT_TRUE(b->log.filter(QStringLiteral("m")).isEmpty());
}

TEST_F(MouseFixture, ClickOnlyWhenReleasedInside)
{
    QTest::mouseClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(a->log.count(QStringLiteral("click")), 1);
    // Click comes before the mouse-up handler.
    EXPECT_LT(a->log.indexOf(QStringLiteral("click")), a->log.indexOf(QStringLiteral("mup 0 10,10")));
    a->log.clear();
    QTest::mouseClick(a, Qt::RightButton, Qt::ShiftModifier, QPoint(3, 4));
    // Button 1 is the right button; S comes from the Shift modifier and R from the pressed button,
    // in the fixed order of shiftText.
    EXPECT_EQ(a->log.filter(QStringLiteral("m")), (QStringList{"mdown 1 SR 3,4", "mup 1 3,4"}));
}

TEST_F(MouseFixture, DoubleClickGivesDblClickThenADoubleMouseDown)
{
    QTest::mouseDClick(a, Qt::LeftButton, Qt::NoModifier, QPoint(7, 8));
    // indexOf gives -1 when no double click was logged, and the assertion then stops before the
    // next entry is read and prints the whole log.
    const int dbl = int(a->log.indexOf(QStringLiteral("dblclick")));
    ASSERT_GE(dbl, 0) << a->log.join(" | ").toStdString();
    // The entry right after dblclick is the second press, marked D for the double state.
    EXPECT_EQ(a->log.value(dbl + 1), QStringLiteral("mdown 0 LD 7,8"));
}

TEST_F(MouseFixture, ExplicitCaptureTakesMovesOverOtherControls)
{
    a->SetMouseCapture(true);
    EXPECT_TRUE(a->MouseCapture());
    windowMouse(b, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(20, 10));
    // Without a held button the control logs a move only while it has capture, so this entry shows
    // that capture routed the move; 120 is b's left edge 100 plus 20.
    EXPECT_TRUE(a->log.contains(QStringLiteral("mmove 120,10"))) << a->log.join(" | ").toStdString();
    EXPECT_TRUE(b->log.filter(QStringLiteral("mmove")).isEmpty());
    a->SetMouseCapture(false);
    EXPECT_FALSE(a->MouseCapture());
}

TEST_F(MouseFixture, CursorFollowsTheControl)
{
    struct SplitControl : RecordingControl {
        using RecordingControl::RecordingControl;
        TCursor CursorAt(int X, int) override { return X < 40 ? crHSplit : crDefault; }
    };
    auto* s = new SplitControl(&form);
    s->setGeometry(0, 60, 80, 40);
    // A child added after the form was shown stays hidden until it is shown itself.
    s->show();
    QTest::mouseMove(s, QPoint(10, 10));
    EXPECT_EQ(s->cursor().shape(), Qt::SplitHCursor);
    // x 60 is not below 40, so CursorAt gives crDefault, which appears as the arrow.
    QTest::mouseMove(s, QPoint(60, 10));
    EXPECT_EQ(s->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MouseFixture, ExitThatRaisesKeepsTheFocus)
{
    TDialogScriptScope script;
    a->SetFocus();
    a->onExit = [] { throw EConvertError(QStringLiteral("“abc”不是有效的整数")); };
    // DoExit logs exit and then onExit raises before the base DoExit runs, so the focus stays on
    // a.
    b->SetFocus();
    EXPECT_TRUE(a->hasFocus());
    ASSERT_EQ(DialogScript::Log().size(), 1);
    EXPECT_EQ(DialogScript::Log()[0].Kind, QStringLiteral("Error"));
    // The shown error text is the exception message with a full stop added.
    EXPECT_EQ(DialogScript::Log()[0].Text, QStringLiteral("“abc”不是有效的整数."));
    // The silent abort refuses without a message.
    a->onExit = [] { Abort(); };
    b->SetFocus();
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(DialogScript::Log().size(), 1);
    // Once the exit succeeds the focus moves and each control saw enter/exit in pairs.
    a->onExit = nullptr;
    b->SetFocus();
    EXPECT_TRUE(b->hasFocus());
    // b entered only once, so the refused moves never reached its DoEnter.
    EXPECT_EQ(b->log.count(QStringLiteral("enter")), 1);
    // Three exits: two refused attempts and the successful one, since DoExit logs before onExit
    // runs.
    EXPECT_EQ(a->log.count(QStringLiteral("exit")), 3);
}

} // namespace
