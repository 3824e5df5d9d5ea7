// What a clerk types into a line's cell on the receipt, the stock-out and the return bill: 放弃
// with the cell's editor open drops the typing without a word, and a number with more integer
// digits than its column takes is refused in the program's own box, naming the column's limit,
// the cell keeping its value.
#include "exbill_support.h"

#include "grid/control/DBGridGx.h"

#include <QToolBar>

namespace bill_cell_typing_test {

class CellTyping : public ExBillTest {
protected:
    // The three bills a clerk types lines into, each new with its head filled.
    struct Kind {
        const char* name;
        std::function<std::unique_ptr<Tfrmbasicbill>(CellTyping&)> open;
    };
    static const std::vector<Kind>& kinds()
    {
        static const std::vector<Kind> all{
            {"receipt",
             [](CellTyping& t) -> std::unique_ptr<Tfrmbasicbill> {
                 auto bill = t.OpenBill();
                 FillHead(*bill);
                 return bill;
             }},
            {"stock-out",
             [](CellTyping& t) -> std::unique_ptr<Tfrmbasicbill> {
                 auto bill = t.OpenExBill();
                 FillExHead(*bill);
                 return bill;
             }},
            {"return",
             [](CellTyping&) -> std::unique_ptr<Tfrmbasicbill> {
                 auto bill = std::make_unique<Tfrmbasicrebill>();
                 apptest::showActive(bill.get());
                 bill->newbill();
                 FillExHead(*bill);
                 return bill;
             }},
        };
        return all;
    }

    // A new line of 圆钢 with the cell of field open in the grid's editor; the editor.
    static QLineEdit* OpenCell(Tfrmbasicbill& bill, const char* field)
    {
        StartLineAt(bill, field)->SetEditorMode(true);
        QApplication::processEvents();
        return qobject_cast<QLineEdit*>(QApplication::focusWidget());
    }

    // For each of the three bills, new with a line whose cell of field is open in the editor:
    // body(kind, bill, editor).
    void ForEachOpenCell(const char* field, const std::function<void(const Kind&, Tfrmbasicbill&, QLineEdit*)>& body)
    {
        for (const Kind& k : kinds()) {
            SCOPED_TRACE(k.name);
            auto bill = k.open(*this);
            QLineEdit* editor = OpenCell(*bill, field);
            ASSERT_TRUE(editor);
            body(k, *bill, editor);
        }
    }
};

} // namespace bill_cell_typing_test
using namespace bill_cell_typing_test;

// 放弃 clicked while the remark's editor holds typing: no message, the bill back as it was
// (a new bill has no line), the editor not holding the typing.
TEST_F(CellTyping, CancelWithACellEditorOpenDropsTheTypingSilently)
{
    ForEachOpenCell("remark", [](const Kind& k, Tfrmbasicbill& bill, QLineEdit* editor) {
        QTest::keyClicks(editor, QStringLiteral("half typed"));
        ASSERT_EQ(editor->text(), QStringLiteral("half typed"));
        const bool pictured = std::string(k.name) == "stock-out";
        if (pictured) {
            EXPECT_TRUE(bill.grab().save(apptest::artifact(QStringLiteral("bill_cancel_cell_editor_open.png"))));
        }
        DialogScript::ClearLog();
        QTest::mouseClick(bill.ToolBar1->widgetForAction(bill.acCancel), Qt::LeftButton);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(DialogScript::Texts(), QStringList());
        EXPECT_EQ(bill.btnState(), 4);
        EXPECT_EQ(bill.CDSdetail.RecordCount(), 0);
        TDBGridGx* grid = bill.DBGridGx1;
        EXPECT_FALSE(grid->InplaceEditorVisible() && grid->InplaceEditorText() == QStringLiteral("half typed"));
        if (pictured) {
            EXPECT_TRUE(bill.grab().save(apptest::artifact(QStringLiteral("bill_cancel_cell_editor_dropped.png"))));
        }
    });
}

// A quantity of 15 integer digits (the columns take 14) is refused in one box captioned as the
// program's messages are, naming the limit, not the money type's range; the cell keeps its value.
TEST_F(CellTyping, ANumberPastTheColumnsDigitsIsRefusedWithItsLimit)
{
    ForEachOpenCell("qty", [](const Kind& k, Tfrmbasicbill& bill, QLineEdit* editor) {
        DialogScript::ClearLog();
        QTest::keyClicks(editor, QStringLiteral("123456789012345"));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        const QList<TShownDialog> shown = DialogScript::Log();
        ASSERT_EQ(shown.size(), 1) << DialogScript::Texts().join(u'\n').toStdString();
        EXPECT_EQ(shown[0].Caption, QStringLiteral("提示"));
        EXPECT_TRUE(shown[0].Text.contains(QStringLiteral("整数部分最多 14 位"))) << shown[0].Text.toStdString();
        EXPECT_FALSE(shown[0].Text.contains(QStringLiteral("922337203685477"))) << shown[0].Text.toStdString();
        EXPECT_TRUE(bill.CDSdetail.FieldByName(QStringLiteral("qty"))->IsNull());
        EXPECT_FALSE(bill.DBGridGx1->GetFooterValue(0, bill.DBGridGx1->Columns()->Items(ColumnOf(bill.DBGridGx1, "qty")))
                         .contains(QStringLiteral("0000000000000")));
        // 14 digits are taken (a stock-out line without a batch has no stock to draw them from).
        if (std::string(k.name) != "receipt") {
            bill.CDSdetail.Cancel();
            return;
        }
        bill.DBGridGx1->SetEditorMode(true);
        QApplication::processEvents();
        ASSERT_TRUE(bill.DBGridGx1->InplaceEditor());
        bill.DBGridGx1->InplaceEditor()->selectAll();
        DialogScript::ClearLog();
        QTest::keyClicks(bill.DBGridGx1->InplaceEditor(), QStringLiteral("12345678901234"));
        QTest::keyClick(bill.DBGridGx1->InplaceEditor(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(DialogScript::Texts(), QStringList());
        EXPECT_EQ(bill.CDSdetail.FieldByName(QStringLiteral("qty"))->AsString(), QStringLiteral("12345678901234"));
        bill.CDSdetail.Cancel();
    });
}
