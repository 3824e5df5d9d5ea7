// A receipt of the sample account set, as a clerk edits it: the remark's editor and the line's
// remark cell stop typing at the column's length, and a remark longer than its column is refused
// at the save, whole, with the field and its length named: nothing is stored, nothing cut, and
// the form keeps the text for shortening. A quantity whose amount overflows is refused naming the
// amount.
#include "bill_support.h"

#include <QInputMethodEvent>
#include <QLineEdit>

namespace {

// Types Chinese text as the input method hands it over: one committed character at a time.
void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QInputMethodEvent e;
        e.setCommitString(QString(ch));
        QApplication::sendEvent(w, &e);
    }
    QApplication::processEvents();
}

} // namespace

class SampleReceipt : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(MakeAccountSet(QStringLiteral("acct"), QStringLiteral("华北建设"), QString(), dpxtest::sampleFile()))
            << lastCreation.toStdString() << Texts().join(u'\n').toStdString();
        ASSERT_TRUE(Login(QStringLiteral("acct"), QStringLiteral("admin"), QStringLiteral("tulip")))
            << Texts().join(u'\n').toStdString();
        DialogScript::ClearLog();
    }

    QStringList Q(const QString& sql) { return Rows(QStringLiteral("acct"), sql); }

    // The sample's receipt that waits for its audit (10 t at 4180), open in 修改.
    std::unique_ptr<Tfrmbasicimbill> OpenSavedReceipt()
    {
        const QStringList unposted = Q(QStringLiteral("select fid from ibmaster where brecorded=0"));
        EXPECT_EQ(unposted.size(), 1);
        auto bill = std::make_unique<Tfrmbasicimbill>();
        apptest::showActive(bill.get());
        bill->showbill(unposted.value(0).toInt());
        bill->acEditExecute();
        EXPECT_EQ(bill->btnState(), 2);
        return bill;
    }

    static QString Remark(int n) { return QString(n, u'注'); }
    static int ColumnOf(TDBGridGx* grid, const char* field)
    {
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (grid->Columns()->Items(i)->FieldName() == QLatin1String(field))
                return i;
        return -1;
    }
};

TEST_F(SampleReceipt, ARemarkLongerThanItsColumnIsRefusedWholeAtTheSave)
{
    auto bill = OpenSavedReceipt();
    const int id = bill->billid();
    const QStringList before = Q(QStringLiteral("select remark from ibmaster where fid=%1").arg(id));
    TField* remark = bill->cdsmaster.FieldByName(QStringLiteral("remark"));

    // Typed, the remark stops at the column's 50 characters.
    bill->DBEdit5->setFocus();
    bill->DBEdit5->selectAll();
    type(bill->DBEdit5, Remark(120));
    EXPECT_EQ(bill->DBEdit5->text(), Remark(50));

    // 120 characters in the field, as a paste or a program puts them: the save is refused with the
    // field and its length, and nothing of the bill is stored.
    bill->DBGridGx1->setFocus();
    QApplication::processEvents();
    remark->SetAsString(Remark(120));
    EXPECT_EQ(remark->AsString(), Remark(120));   // kept whole, not cut
    EXPECT_EQ(bill->DBEdit5->text(), Remark(120));   // and shown whole
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("入库单的“备注”最多能存 50 个字符，这里有 120 个（将截断字符串或二进制数据），"
                                                  "本次没有保存！请删减到 50 个字符以内再保存。")});
    EXPECT_EQ(DialogScript::Log().last().Caption, QStringLiteral("错误"));
    EXPECT_EQ(Q(QStringLiteral("select remark from ibmaster where fid=%1").arg(id)), before);
    // The clerk still edits the bill with the whole text, and shortens it in the editor.
    EXPECT_EQ(bill->btnState(), 2);
    EXPECT_EQ(remark->AsString(), Remark(120));
    bill->DBEdit5->setFocus();
    bill->DBEdit5->end(false);
    for (int i = 0; i < 70; ++i)
        QTest::keyClick(bill->DBEdit5, Qt::Key_Backspace);
    type(bill->DBEdit5, QStringLiteral("多"));   // full again: no more typing
    EXPECT_EQ(bill->DBEdit5->text(), Remark(50));
    bill->DBGridGx1->setFocus();
    QApplication::processEvents();
    DialogScript::ClearLog();
    bill->acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("哈哈，保存成功！")});
    EXPECT_EQ(Q(QStringLiteral("select remark from ibmaster where fid=%1").arg(id)), QStringList{Remark(50)});
}

// A line's remark typed in the grid stops at its column's length; a quantity whose amount is past
// what the amount can hold is refused naming the amount.
TEST_F(SampleReceipt, TheGridsCellsStopAtTheColumnAndNameTheFieldThatOverflows)
{
    auto bill = OpenSavedReceipt();
    TDBGridGx* grid = bill->DBGridGx1;
    auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    QApplication::setActiveWindow(bill.get());
    grid->setFocus();
    grid->SetSelectedIndex(ColumnOf(grid, "remark"));
    grid->SetEditorMode(true);
    QApplication::processEvents();
    ASSERT_TRUE(editor());
    type(editor(), Remark(60));
    EXPECT_EQ(editor()->text(), Remark(50));
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(bill->CDSdetail.FieldByName(QStringLiteral("remark"))->AsString(), Remark(50));

    DialogScript::ClearLog();
    grid->SetSelectedIndex(ColumnOf(grid, "qty"));
    grid->SetEditorMode(true);
    QApplication::processEvents();
    ASSERT_TRUE(editor());
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("999999999999"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    const QString told = Texts().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("“999999999999”不能存入“数量”：由它算出的“"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("复价”数值溢出"))) << told.toStdString();
    EXPECT_EQ(bill->CDSdetail.FieldByName(QStringLiteral("qty"))->AsFloat(), 10.0);
    DialogScript::Answer(mrNo);
    bill->Close();
}
