// The month calendar and its drop-down form: which clicks pick a date, keys, the wheel, views.
#include "PopupMonthCalendarGx.h"
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include "testmain/testclock.h"

namespace editors_calendar_test {
// Records the Accept flag of every CloseUp call in order, so a test can compare the whole
// sequence, e.g. {true, false} after Return and then Escape.
struct FakeOwner : QObject, IPopupOwnerGx {
    std::vector<bool> closes;
    void CloseUp(bool Accept) override { closes.push_back(Accept); }
};

// Integer midpoint of a rectangle, used as the click point for a cell or button.
QPoint Centre(const TRect& r) { return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

struct FixedClock {
    // Pins the test clock to noon of 2026-12-10, which is the date the today link and an
    // unselected calendar fall back to; the destructor passes an empty function to clear it.
    FixedClock() { dpxtest::SetClock([] { return TDateTime(EncodeDate(2026, 12, 10).Value + 0.5); }); }
    ~FixedClock() { dpxtest::SetClock({}); }
};

class PopupCalendar : public ::testing::Test {
protected:
    // Declared before cal, so the clock is set before the calendar is built and cleared only after
    // it is destroyed (members are destroyed in reverse order).
    FixedClock clock;
    FakeOwner owner;
    // owner is declared above, so it outlives the calendar that holds its address.
    TPopupMonthCalendarGx cal{&owner};
    void SetUp() override
    {
        cal.SetSelectedDate(QDate(2024, 5, 15));
        cal.show();
    }
    void Click(const QPoint& p) { QTest::mouseClick(&cal, Qt::LeftButton, Qt::NoModifier, p); }
};
} // namespace editors_calendar_test
using namespace editors_calendar_test;

// Every kind of click in the month view, and what it does to the date, the view and the owner.
TEST_F(PopupCalendar, ClicksTable)
{
    using Target = std::function<QPoint(TPopupMonthCalendarGx&)>;
    // closes is the expected list of CloseUp flags, date the selection after the click, and view
    // the view after the click.
    struct Case {
        const char* name;
        Target at;
        std::vector<bool> closes;
        QDate date;
        TMonthCalendarViewGx view;
    };
    // accepted means exactly one accepting close; none means the owner was never called.
    const std::vector<bool> accepted{true};
    const std::vector<bool> none;
    const Case cases[] = {
        {"a day", [](auto& c) { return Centre(c.DateRect(QDate(2024, 5, 20))); }, accepted, QDate(2024, 5, 20), mcvMonthGx},
        {"a grey day of the month before", [](auto& c) { return Centre(c.DateRect(QDate(2024, 4, 30))); }, accepted,
         QDate(2024, 4, 30), mcvMonthGx},
        {"a grey day of the month after", [](auto& c) { return Centre(c.DateRect(QDate(2024, 6, 1))); }, accepted,
         QDate(2024, 6, 1), mcvMonthGx},
        {"the today link", [](auto& c) { return Centre(c.TodayLinkRect()); }, accepted, QDate(2026, 12, 10), mcvMonthGx},
        {"the next-month button", [](auto& c) { return Centre(c.NextButtonRect()); }, none, QDate(2024, 6, 15), mcvMonthGx},
        {"the previous-month button", [](auto& c) { return Centre(c.PrevButtonRect()); }, none, QDate(2024, 4, 15),
         mcvMonthGx},
        {"the day-of-week header", [](auto& c) { return Centre(c.DateRect(QDate(2024, 4, 28))) - QPoint(0, 20); }, none,
         QDate(2024, 5, 15), mcvMonthGx},
        // The month name pages through the views; it must not pick a date.
        {"the month in the title", [](auto& c) { return Centre(c.TitleMonthRect()); }, none, QDate(2024, 5, 15), mcvYearGx},
        {"the year in the title", [](auto& c) { return Centre(c.TitleYearRect()); }, none, QDate(2024, 5, 15), mcvYearGx},
    };
    // Each case clears the recorded closes and resets the view and date, so no case depends on
    // what an earlier click paged to.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner.closes.clear();
        cal.SetView(mcvMonthGx);
        cal.SetSelectedDate(QDate(2024, 5, 15));
        // The point is taken after the reset, so the rectangle belongs to the May 2024 month
        // layout.
        const QPoint p = c.at(cal);
        // For the header case, the test first asserts that HitTest reports mchtCalendarDayGx at
        // the point 20 pixels above the 2024-04-28 cell, then expects neither a close nor a date
        // change.
        if (QString::fromLatin1(c.name).contains(QLatin1String("header"))) {
            ASSERT_EQ(cal.HitTest(TPoint(p.x(), p.y())).Hit, mchtCalendarDayGx);
        }
        Click(p);
        EXPECT_EQ(owner.closes, c.closes);
        EXPECT_EQ(cal.SelectedDate(), c.date);
        EXPECT_EQ(cal.View(), c.view);
    }
}

TEST_F(PopupCalendar, PickingAMonthInTheYearViewKeepsItOpenUntilADayIsClicked)
{
    Click(Centre(cal.TitleMonthRect()));
    ASSERT_EQ(cal.View(), mcvYearGx);
    Click(Centre(cal.DateRect(QDate(2024, 8, 1))));   // the cell of August
    EXPECT_TRUE(owner.closes.empty());
    EXPECT_EQ(cal.View(), mcvMonthGx);
    // Picking August keeps the selected day: 2024-05-15 becomes 2024-08-15.
    EXPECT_EQ(cal.SelectedDate(), QDate(2024, 8, 15));

    // Out to the century and back in: decade 2030s, year 2032, then a month and a day.
    Click(Centre(cal.TitleYearRect()));
    // Each title-year click widens the view: year, then decade, then century.
    Click(Centre(cal.TitleYearRect()));
    Click(Centre(cal.TitleYearRect()));
    ASSERT_EQ(cal.View(), mcvCenturyGx);
    Click(Centre(cal.TitleYearRect()));                // nothing above the century
    EXPECT_EQ(cal.View(), mcvCenturyGx);
    // Going back in: the cell holding 2034 opens its decade, 2032 opens its year, and February
    // opens its month without closing.
    Click(Centre(cal.DateRect(QDate(2034, 8, 15))));
    EXPECT_EQ(cal.View(), mcvDecadeGx);
    Click(Centre(cal.DateRect(QDate(2032, 8, 15))));
    EXPECT_EQ(cal.View(), mcvYearGx);
    Click(Centre(cal.DateRect(QDate(2032, 2, 1))));
    EXPECT_EQ(cal.View(), mcvMonthGx);
    EXPECT_TRUE(owner.closes.empty());
    // 2032 is a leap year, so February 29 is a real day, and clicking it accepts.
    Click(Centre(cal.DateRect(QDate(2032, 2, 29))));
    EXPECT_EQ(owner.closes, std::vector<bool>{true});
    EXPECT_EQ(cal.Date(), EncodeDate(2032, 2, 29));
}

TEST_F(PopupCalendar, KeysAndWheel)
{
    // The cases run in sequence on one calendar, each starting from the previous result: 15, 16,
    // 15, 22, 15, June 15, Ctrl+Prior one year back to 2023-06-15, End to the 30th, Home to the
    // 1st.
    struct Case {
        WORD key;
        TShiftState shift;
        QDate date;
    };
    const Case cases[] = {
        {VK_RIGHT, {}, QDate(2024, 5, 16)}, {VK_LEFT, {}, QDate(2024, 5, 15)},  {VK_DOWN, {}, QDate(2024, 5, 22)},
        {VK_UP, {}, QDate(2024, 5, 15)},    {VK_NEXT, {}, QDate(2024, 6, 15)},  {VK_PRIOR, ssCtrl, QDate(2023, 6, 15)},
        {VK_END, {}, QDate(2023, 6, 30)},   {VK_HOME, {}, QDate(2023, 6, 1)},
    };
    for (const Case& c : cases) {
        WORD key = c.key;
        cal.KeyDown(key, c.shift);
        // KeyDown zeroes the key it handles.
        EXPECT_EQ(key, 0);
        EXPECT_EQ(cal.SelectedDate(), c.date) << c.key;
    }
    QTest::keyClick(&cal, Qt::Key_Return);
    QTest::keyClick(&cal, Qt::Key_Escape);
    EXPECT_EQ(owner.closes, (std::vector<bool>{true, false}));

    // One day per notch: down is later, up earlier.
    cal.SetSelectedDate(QDate(2024, 2, 28));
    // A wheel delta of -120 is one notch down, moving 2024-02-28 to the leap day 2024-02-29.
    QWheelEvent down(QPointF(20, 60), cal.mapToGlobal(QPointF(20, 60)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&cal, &down);
    EXPECT_EQ(cal.SelectedDate(), QDate(2024, 2, 29));
    EXPECT_TRUE(down.isAccepted());
    QWheelEvent up(QPointF(20, 60), cal.mapToGlobal(QPointF(20, 60)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&cal, &up);
    // Two notches up: 29 to 27.
    QApplication::sendEvent(&cal, &up);
    EXPECT_EQ(cal.SelectedDate(), QDate(2024, 2, 27));
    // The wheel never closes; the two entries come from Return and Escape.
    EXPECT_EQ(owner.closes.size(), 2);
}

TEST_F(PopupCalendar, ClosingWithoutAccepting)
{
    // A press outside the calendar (it holds the mouse) and the posted close-up request.
    QTest::mousePress(&cal, Qt::LeftButton, Qt::NoModifier, QPoint(cal.width() + 30, 10));
    QTest::mouseRelease(&cal, Qt::LeftButton, Qt::NoModifier, QPoint(cal.width() + 30, 10));
    // A press and release outside the widget's rectangle closes once without accepting.
    EXPECT_EQ(owner.closes, std::vector<bool>{false});
    cal.PostMessage(CM_CLOSEUPREQUESTGX);
    EXPECT_EQ(owner.closes.size(), 1);   // posted: not before the running event ends
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.closes, (std::vector<bool>{false, false}));
    EXPECT_EQ(cal.SelectedDate(), QDate(2024, 5, 15));

    // Without the owner interface nothing closes.
    QObject plain;
    // The parent does not implement IPopupOwnerGx; Return and a click must still work, and the
    // selection still moves.
    TPopupMonthCalendarGx orphan(&plain);
    orphan.show();
    QTest::keyClick(&orphan, Qt::Key_Return);
    QTest::mouseClick(&orphan, Qt::LeftButton, Qt::NoModifier, Centre(orphan.DateRect(QDate(2026, 12, 3))));
    // With no date set and the clock fixed, the calendar shows December 2026, so this cell is
    // clickable.
    EXPECT_EQ(orphan.SelectedDate(), QDate(2026, 12, 3));
}

TEST_F(PopupCalendar, SizeFrameAndWeekNumbers)
{
    EXPECT_FALSE(cal.hasFocus());
    // The popup never takes focus, which keeps the keyboard with whoever opened it.
    EXPECT_TRUE(cal.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    const TSize min = cal.MinReqSize();
    EXPECT_EQ(cal.BorderWidth(), 2);
    // A border width of 2 on each side adds 4 to the minimum size.
    EXPECT_EQ(cal.width(), min.cx + 4);
    EXPECT_EQ(cal.height(), min.cy + 4);
    cal.SetCtl3D(false);
    EXPECT_EQ(cal.BorderWidth(), 0);
    EXPECT_EQ(cal.width(), min.cx + 2);   // a plain one-pixel border

    // The week-number column picks a date like a day does (the week's Sunday).
    cal.SetWeekNumbers(true);
    const TRect day = cal.DateRect(QDate(2024, 5, 12));
    // Five pixels left of the cell for 2024-05-12 lies in the week-number column.
    const QPoint weekNum(day.Left - 5, (day.Top + day.Bottom) / 2);
    ASSERT_EQ(cal.HitTest(TPoint(weekNum.x(), weekNum.y())).Hit, mchtCalendarWeekNumGx);
    Click(weekNum);
    // The week-number click closes with an accepting flag, just as a day click does.
    EXPECT_EQ(owner.closes, std::vector<bool>{true});
}

TEST_F(PopupCalendar, Screenshot)
{
    cal.SetSelectedDate(QDate(2026, 12, 18));
    // Lets the pending repaint run before grab() so the picture shows the new date.
    QApplication::processEvents();
    // Creates the artifacts directory if it is missing, so save() has a place to write.
    QDir().mkpath(QStringLiteral(DPX_TEST_ARTIFACTS));
    EXPECT_TRUE(cal.grab().toImage().save(QStringLiteral(DPX_TEST_ARTIFACTS "/popup_calendar.png")));
    cal.SetView(mcvDecadeGx);
    QApplication::processEvents();
    EXPECT_TRUE(cal.grab().toImage().save(QStringLiteral(DPX_TEST_ARTIFACTS "/popup_calendar_decade.png")));
}
