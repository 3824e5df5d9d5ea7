// The bill's date typed as in the Windows date picker: each digit overwrites its place and the
// caret passes the separators, from Home or over the whole selected text.
#include "bill_support.h"

#include "grid/support/DBCtrlsGxDateTime.h"

#include <QLineEdit>

TEST_F(BillTest, TheBillDateIsTypedOverItsPlaces)
{
    struct Case {
        bool selectAll;
        const char* keys;
    };
    const Case cases[] = {{false, "20241130"}, {true, "2024-11-30"}};
    for (const Case& c : cases) {
        auto bill = OpenBill();
        DialogScript::ClearLog();
        TDBDateTimeEditGx* date = bill->DBDateTimeEditGx1;
        QLineEdit* keys = date->EditWindow();
        QApplication::setActiveWindow(bill.get());
        date->SetFocus();
        QApplication::processEvents();
        if (c.selectAll)
            keys->selectAll();
        else
            QTest::keyClick(keys, Qt::Key_Home);
        QTest::keyClicks(keys, QString::fromLatin1(c.keys));
        EXPECT_EQ(keys->text(), QStringLiteral("2024-11-30")) << c.keys;
        // Leaving writes the date.
        bill->DBEdit5->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(bill->cdsmaster.FieldByName(QStringLiteral("bdate"))->AsDateTime(), EncodeDate(2024, 11, 30))
            << c.keys;
        EXPECT_TRUE(Texts().isEmpty()) << Texts().join(u'\n').toStdString();
    }
}
