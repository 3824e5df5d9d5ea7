// The forms' date picker typed as the Windows date picker: digits overwrite the section under the
// caret and move on, from Home or over the whole selected text; the date is valid at every step.
#include "events_support.h"

#include "DateTimePicker.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

TEST(DateTimePicker, TypedDigitsOverwriteSectionBySection)
{
    enum Start { Home, SelectAll, Day };
    struct Case {
        Start start;
        const char* keys;
        QDate want;
    };
    const Case cases[] = {
        {Home, "20241130", QDate(2024, 11, 30)},
        {SelectAll, "2024-11-30", QDate(2024, 11, 30)},
        {Home, "2024-2-5", QDate(2024, 2, 5)},     // one digit and a dash end a section
        {Home, "24-03-15", QDate(2024, 3, 15)},    // a two-digit year is this century's
        {Home, "20240231", QDate(2024, 2, 29)},    // past the month's end: its last day
        {Home, "202411309", QDate(2024, 11, 9)},   // the last section is typed over again
        {Day, "7", QDate(2026, 12, 7)},            // a day alone, in the day section
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* picker = new TDateTimePicker(&window);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setDate(QDate(2026, 12, 12));
        showActive(&window);
        picker->setFocus();
        QApplication::processEvents();
        switch (c.start) {
        case Home: QTest::keyClick(picker, Qt::Key_Home); break;
        case SelectAll: picker->selectAll(); break;
        case Day:
            QTest::keyClick(picker, Qt::Key_Home);
            picker->setCurrentSectionIndex(2);
            break;
        }
        QTest::keyClicks(picker, QString::fromLatin1(c.keys));
        EXPECT_EQ(picker->date(), c.want) << c.keys;
        EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), c.want.toString(QStringLiteral("yyyy-MM-dd"))) << c.keys;
    }
}
