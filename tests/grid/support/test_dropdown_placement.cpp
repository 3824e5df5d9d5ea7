// Drop-down placement as a function of rectangle, size and work area; the size grip.
#include "SizeGripGx.h"
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include "support_sources.h"

namespace {
// Work area for the placement table and for the tests that stub the work area. Judging by the
// expected bounds, TRect takes left, top, right, bottom, and the right and bottom edges lie just
// past the last pixel. For example, a height of 150 from top 120 gives bottom 270.
const TRect kWork(0, 0, 1000, 700);

// Turns a side into text so that a failing row shows a readable word. Any value other than the
// three named sides, including sgcpToBottom, gives "bottom".
const char* Side(TSizeGripChangePosition p)
{
    switch (p) {
    case sgcpToLeft: return "left";
    case sgcpToRight: return "right";
    case sgcpToTop: return "top";
    default: return "bottom";
    }
}
} // namespace

TEST(DropDownPlacement, Table)
{
    // One row of the table: the editor rectangle the drop-down hangs from, the wanted size, an
    // alignment of 0, 1 or 2, and the bounds and sides expected back.
    struct Case {
        const char* name;
        TRect editor;
        TSize size;
        int alignment;
        TRect bounds;
        const char* vertical;
        const char* horizontal;
    };
    // Traces: below 120 + 150 = 270 fits into 700, so the drop-down opens below at left 100; from
    // bottom 620 it would reach 770, so it opens above at 600 - 150 = 450. Alignment 1 keeps the
    // right edge at 300 and opens left to 50, alignment 2 centres 100 pixels on 200, and 900 + 200
    // overflows 1000, so it shifts back to 800. In the last two rows the room below is 380 against
    // 300 above, and 280 against 400 above.
    const Case cases[] = {
        {"room below", TRect(100, 100, 300, 120), TSize(200, 150), 0, TRect(100, 120, 300, 270), "bottom", "right"},
        {"near the bottom", TRect(100, 600, 300, 620), TSize(200, 150), 0, TRect(100, 450, 300, 600), "top", "right"},
        {"right aligned", TRect(100, 100, 300, 120), TSize(250, 150), 1, TRect(50, 120, 300, 270), "bottom", "left"},
        {"centred", TRect(100, 100, 300, 120), TSize(100, 50), 2, TRect(150, 120, 250, 170), "bottom", "right"},
        {"off the right edge", TRect(900, 100, 990, 120), TSize(200, 50), 0, TRect(800, 120, 1000, 170), "bottom", "left"},
        {"off the left edge", TRect(10, 100, 90, 120), TSize(200, 50), 1, TRect(0, 120, 200, 170), "bottom", "right"},
        {"wider than the work area", TRect(10, 100, 90, 120), TSize(1500, 50), 0, TRect(0, 120, 1000, 170), "bottom", "left"},
        // Little room either way: the larger side, shortened to fit.
        {"more room below", TRect(100, 300, 300, 320), TSize(200, 500), 0, TRect(100, 320, 300, 700), "bottom", "right"},
        {"more room above", TRect(100, 400, 300, 420), TSize(200, 500), 0, TRect(100, 0, 300, 400), "top", "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The work area is passed in directly, so this pure calculation does not depend on the
        // work-area stub.
        const TDropDownPlacementGx p = CalcDropDownPlacement(c.editor, c.size, kWork, c.alignment);
        EXPECT_EQ(p.Bounds, c.bounds);
        EXPECT_STREQ(Side(p.Vertical), c.vertical);
        EXPECT_STREQ(Side(p.Horizontal), c.horizontal);
    }
}

namespace {
// Takes the side notifications from placement through the target interface and passes each one to
// its own grip.
class DropDown : public QWidget, public ISizeGripChangeTargetGx {
public:
    // The grip is a child of the widget and starts in its bottom-right corner. 200x300 is the size
    // that placement works with.
    DropDown() : grip(new TSizeGripGx(this)) { resize(200, 300); }
    TSizeGripGx* grip;
    void SizeGripChangePosition(TSizeGripChangePosition p) override { grip->ChangePosition(p); }
};
} // namespace

TEST(DropDownPlacement, PlacingAWidgetMovesItsGrip)
{
    // The stub ignores the rectangle it is given and always reports kWork. It is cleared with
    // nullptr at the end of each test that sets it.
    dpxtest::SetWorkArea([](const TRect&) { return kWork; });
    DropDown d;
    EXPECT_EQ(d.grip->Position(), sgpBottomRight);
    // 620 + 300 = 920 passes the bottom at 700, so the widget goes above the editor: top 600 - 300
    // = 300, left 100.
    const TPoint at = PlaceDropDownAtRect(TRect(100, 600, 300, 620), &d, 0);
    EXPECT_EQ(at, TPoint(100, 300));
    EXPECT_EQ(d.grip->Position(), sgpTopRight);
    // An upper grip sits at y 0 and stays flush with the right edge.
    EXPECT_EQ(d.grip->pos(), QPoint(d.width() - d.grip->width(), 0));
    d.resize(200, 500);
    PlaceDropDownAtRect(TRect(100, 300, 300, 320), &d, 1);   // cut, below, to the left
    // Room below is 700 - 320 = 380 and room above is 300, so the widget opens below and its 500
    // pixels are cut to 380.
    EXPECT_EQ(d.height(), 380);
    EXPECT_EQ(d.grip->Position(), sgpBottomLeft);
    dpxtest::SetWorkArea(nullptr);
}

TEST(SizeGrip, CornersAndSnapping)
{
    QWidget parent;
    parent.resize(200, 150);
    // A new grip goes to the parent's bottom-right corner: parent size minus grip size.
    TSizeGripGx grip(&parent);
    parent.show();
    const int w = grip.width();
    const int h = grip.height();
    EXPECT_EQ(grip.pos(), QPoint(200 - w, 150 - h));
    struct Step { TSizeGripChangePosition change; TSizeGripPostion result; };
    // Each change moves the grip on one axis only and keeps the other. Asking for the side it
    // already has leaves it where it is.
    const Step steps[] = {
        {sgcpToTop, sgpTopRight}, {sgcpToTop, sgpTopRight}, {sgcpToLeft, sgpTopLeft},
        {sgcpToBottom, sgpBottomLeft}, {sgcpToRight, sgpBottomRight},
    };
    for (const Step& s : steps) {
        grip.ChangePosition(s.change);
        EXPECT_EQ(grip.Position(), s.result);
    }
    grip.SetPosition(sgpTopLeft);
    EXPECT_EQ(grip.pos(), QPoint(0, 0));
    // Moved from outside: back into its corner.
    grip.move(50, 50);
    // The grip is moved from outside to (50, 50) and snaps back to the corner that matches its
    // position.
    EXPECT_EQ(grip.pos(), QPoint(0, 0));
    // The triangle mask for a top-left grip covers its own corner at (0, 0) but not the opposite
    // corner.
    EXPECT_FALSE(grip.mask().isEmpty());
    EXPECT_TRUE(grip.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(grip.mask().contains(QPoint(w - 1, h - 1)));
    grip.SetTriangleWindow(false);
    EXPECT_TRUE(grip.mask().isEmpty());
}

TEST(SizeGrip, DraggingStopsAtTheWorkArea)
{
    dpxtest::SetWorkArea([](const TRect&) { return TRect(0, 0, 400, 300); });
    QWidget parent(nullptr, Qt::FramelessWindowHint);
    // The parent's right edge is at 300 and its bottom edge at 250. The start point 295,245 lies
    // just inside that corner.
    parent.setGeometry(100, 100, 200, 150);
    TSizeGripGx grip(&parent);
    int resized = 0;
    grip.OnParentResized = [&](TSizeGripGx*) { ++resized; };
    const QPoint start(295, 245);
    grip.GripMouseDown(start);
    grip.GripMouseMove(start + QPoint(30, 20));
    // A move of (30, 20) grows the parent from 200x150 to 230x170 and calls OnParentResized once.
    EXPECT_EQ(parent.width(), 230);
    EXPECT_EQ(parent.height(), 170);
    EXPECT_EQ(resized, 1);
    grip.GripMouseMove(start + QPoint(30, 20));   // same point: nothing
    EXPECT_EQ(resized, 1);
    grip.GripMouseMove(start + QPoint(500, 500));
    // QRect right() and bottom() are inclusive, hence the +1. The large move stops at the 400x300
    // work area.
    EXPECT_EQ(parent.geometry().right() + 1, 400);
    EXPECT_EQ(parent.geometry().bottom() + 1, 300);
    EXPECT_EQ(grip.pos(), QPoint(parent.width() - grip.width(), parent.height() - grip.height()));

    // A grip on the left grows the parent to the left and keeps its right edge.
    grip.SetPosition(sgpBottomLeft);
    const int right = parent.geometry().right();
    grip.GripMouseDown(QPoint(100, 250));
    // Moving 40 pixels left takes x from 100 to 60. The right edge stays put, and the move to -300
    // stops at the work area's left edge 0.
    grip.GripMouseMove(QPoint(60, 250));
    EXPECT_EQ(parent.geometry().right(), right);
    EXPECT_EQ(parent.x(), 60);
    grip.GripMouseMove(QPoint(-300, 250));
    EXPECT_EQ(parent.x(), 0);
    EXPECT_EQ(parent.geometry().right(), right);
    dpxtest::SetWorkArea(nullptr);
}

TEST(SizeGrip, DraggedWithTheMouse)
{
    // The work area is large enough that nothing clamps the 25 by 15 pixel drag.
    dpxtest::SetWorkArea([](const TRect&) { return TRect(0, 0, 2000, 2000); });
    QWidget parent(nullptr, Qt::FramelessWindowHint);
    parent.setGeometry(100, 100, 200, 150);
    TSizeGripGx grip(&parent);
    parent.show();
    const QPoint local(grip.width() - 2, grip.height() - 2);
    QTest::mousePress(&grip, Qt::LeftButton, {}, local);
    const QPoint to = local + QPoint(25, 15);
    // The move event is built by hand so that it carries the left button as held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(grip.mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&grip, &move);
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, to);
    EXPECT_EQ(parent.size(), QSize(225, 165));
    EXPECT_EQ(grip.pos(), QPoint(225 - grip.width(), 165 - grip.height()));
    dpxtest::SetWorkArea(nullptr);
}

namespace {
// A drop-down of our control base hears the sides as a message.
class MessageDropDown : public TCustomControl {
public:
    // Keeps the WParam of each side message in the order it arrives.
    QList<WPARAM> sides;
    void MessageReceived(TMessage& m) override
    {
        if (m.Msg == CM_SETSIZEGRIPCHANGEPOSITION)
            sides << m.WParam;
    }
};
} // namespace

TEST(DropDownPlacement, ControlsHearTheSidesAsAMessage)
{
    dpxtest::SetWorkArea([](const TRect&) { return kWork; });
    MessageDropDown d;
    d.resize(200, 100);
    // The widget is 100 high. Room below 680 is only 20 and room above 650 is 650, so it opens
    // above; alignment 1 makes it open to the left. The two sides come as two messages, vertical
    // first.
    PlaceDropDownAtRect(TRect(100, 650, 300, 680), &d, 1);
    EXPECT_EQ(d.sides, QList<WPARAM>({WPARAM(sgcpToTop), WPARAM(sgcpToLeft)}));
    dpxtest::SetWorkArea(nullptr);
}
