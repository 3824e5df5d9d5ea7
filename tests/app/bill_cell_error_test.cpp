// A value a line's cell cannot store: one message in Chinese, the editor left open over the typed
// text for correcting, and nothing that brings the message back by itself. The message boxes are
// real here (shown, then answered 确定 by the test), so that their taking and giving back the
// focus plays as it does for the clerk.
#include "bill_support.h"

#include "grid/control/DBGridGx.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace {

// Answers every real message box with its first button once it is shown, and counts them. Past
// a few boxes it goes back to scripted dialogs, so that a loop fails the test instead of hanging it.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() { qApp->installEventFilter(this); }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* box = qobject_cast<QMessageBox*>(o);
        if (box && e->type() == QEvent::Show) {
            texts << box->text();
            if (texts.size() >= 3 && !DialogScript::Active())
                DialogScript::Start();
            QPointer<QMessageBox> shown(box);
            QTimer::singleShot(0, box, [shown] {
                if (shown && !shown->buttons().isEmpty())
                    shown->buttons().first()->click();
            });
        }
        return false;
    }
};

} // namespace

TEST_F(BillTest, AValueTheCellCannotStoreIsToldOnceAndLeftToCorrect)
{
    auto bill = OpenBill();
    FillHead(*bill);
    TClientDataSet& d = bill->CDSdetail;
    TDBGridGx* grid = StartLineAtQuantity(*bill);
    auto column = [grid](const char* field) { return ColumnOf(grid, field); };

    DialogScript::Stop();
    BoxAnswerer answerer;
    auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    auto type = [&](const QString& text) {
        QLineEdit* e = editor();
        ASSERT_TRUE(e);
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    };
    // 999999999999 t at 4100 is an amount past what a money field holds.
    type(QStringLiteral("999999999999"));
    ASSERT_EQ(grid->SelectedIndex(), column("sprice"));
    type(QStringLiteral("4100"));
    // The window gets its focus back once the box is gone (the window manager's part, which the
    // offscreen platform leaves out); that and more events bring nothing back.
    QApplication::setActiveWindow(bill.get());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    DialogScript::Stop();
    ASSERT_EQ(answerer.texts.size(), 1) << answerer.texts.join(u'\n').toStdString();
    const QString message = answerer.texts.first();
    EXPECT_TRUE(message.contains(QStringLiteral("4100"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("不能存入"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Floating point"))) << message.toStdString();

    // The editor is open over the price with the typed text selected, and the line keeps what it had.
    QLineEdit* e = editor();
    ASSERT_TRUE(e);
    EXPECT_EQ(e, grid->InplaceEditor());
    EXPECT_EQ(grid->SelectedIndex(), column("sprice"));
    EXPECT_EQ(e->text(), QStringLiteral("4100"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("4100"));
    EXPECT_TRUE(d.FieldByName(QStringLiteral("sprice"))->IsNull());
    EXPECT_EQ(d.FieldByName(QStringLiteral("dprice"))->AsFloat(), 0.0);

    // Leaving the cell and coming back does not write the refused text again.
    bill->DBEdit5->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(bill.get());
    grid->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(answerer.texts.size(), 1) << answerer.texts.join(u'\n').toStdString();

    // Esc shows the last good value; a corrected price is taken.
    grid->SetSelectedIndex(column("sprice"));
    grid->SetEditorMode(true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor());
    QTest::keyClicks(editor(), QStringLiteral("5000"));
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_EQ(grid->InplaceEditor()->text(), QString());
    grid->SetEditorMode(true);
    QCoreApplication::processEvents();
    type(QStringLiteral("4"));
    EXPECT_EQ(answerer.texts.size(), 1) << answerer.texts.join(u'\n').toStdString();
    EXPECT_EQ(Num(d.FieldByName(QStringLiteral("sprice"))), QStringLiteral("4"));
    EXPECT_EQ(d.FieldByName(QStringLiteral("dprice"))->AsFloat(), 3999999999996.0);
    DialogScript::Start();
}
