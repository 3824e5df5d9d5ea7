// The data-aware edit and memo stop typing at the length of their text field, so that what the
// clerk sees is what the column can hold; a value that a field's change handlers compute past its
// range is named in the refusal of the typed text, not blamed on the field typed into.
#include "events_support.h"

#include "DBControls.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Types text key by key, as a keyboard or an input method hands it over one character at a time.
void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == u'\n') {
            QTest::keyClick(w, Qt::Key_Return);
            continue;
        }
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

struct DBTextLimits : ::testing::Test {
    TClientDataSet items;
    TDataSource itemsSource;
    TForm form;
    QLineEdit* other = new QLineEdit(&form);

    void SetUp() override
    {
        items.FieldDefs().Add("name", ftWideString, 6);
        items.FieldDefs().Add("code", ftString, 4);
        items.FieldDefs().Add("qty", ftBCD);
        items.FieldDefs().Add("amount", ftBCD);
        items.CreateDataSet();
        items.AppendRecord({Variant(QStringLiteral("钢筋")), Variant(QStringLiteral("A1")), Variant::Null(), Variant::Null()});
        items.First();
        itemsSource.SetDataSet(&items);
        other->move(0, 200);
    }
    void TearDown() override
    {
        if (items.State() != dsBrowse)
            items.Cancel();
    }
};

TEST_F(DBTextLimits, EditAndMemoStopTypingAtTheFieldsLength)
{
    const struct {
        const char* field;
        bool memo;
        QString typed;
        QString kept;
    } cases[] = {
        {"name", false, QStringLiteral("螺纹钢HRB400"), QStringLiteral("钢筋螺纹钢H")},
        {"code", false, QStringLiteral("2345"), QStringLiteral("A123")},
        {"name", true, QStringLiteral("螺纹钢HRB400"), QStringLiteral("钢筋螺纹钢H")},
        {"code", true, QStringLiteral("23\n45"), QStringLiteral("A123")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.memo ? " memo" : " edit"));
        QWidget* w = nullptr;
        std::function<QString()> text;
        if (c.memo) {
            auto* m = new TDBMemo(&form);
            m->SetDataSource(&itemsSource);
            m->SetDataField(QString::fromLatin1(c.field));
            text = [m] { return m->Text(); };
            w = m;
        } else {
            auto* e = new TDBEdit(&form);
            e->SetDataSource(&itemsSource);
            e->SetDataField(QString::fromLatin1(c.field));
            text = [e] { return e->Text(); };
            w = e;
        }
        w->show();
        showActive(&form);
        w->setFocus();
        if (auto* m = qobject_cast<TDBMemo*>(w))
            m->moveCursor(QTextCursor::End);
        else
            static_cast<TDBEdit*>(w)->end(false);
        type(w, c.typed);
        EXPECT_EQ(text(), c.kept);
        other->setFocus();
        EXPECT_EQ(items.FieldByName(QString::fromLatin1(c.field))->AsString(), c.kept);
        items.Cancel();
        delete w;
    }
}

// A paste or an input method's commit into a memo stops at the field's length, as typing does,
// counting a character of two UTF-16 units as one.
TEST_F(DBTextLimits, APasteOrACommitIntoAMemoStopsAtTheFieldsLength)
{
    auto* memo = new TDBMemo(&form);
    memo->SetDataSource(&itemsSource);
    memo->SetDataField(QStringLiteral("name"));
    showActive(&form);
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("螺纹"));
    memo->paste();
    EXPECT_EQ(memo->Text(), QStringLiteral("钢筋螺纹"));
    const char32_t wide[] = {U'\U00020000', U'\U00020001', U'\U00020002'};
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUcs4(wide, 3));
    QApplication::sendEvent(memo, &commit);
    EXPECT_EQ(memo->Text(), QStringLiteral("钢筋螺纹") + QString::fromUcs4(wide, 2));
    memo->paste();   // full: nothing more
    EXPECT_EQ(memo->Text(), QStringLiteral("钢筋螺纹") + QString::fromUcs4(wide, 2));
    other->setFocus();
    EXPECT_EQ(items.FieldByName("name")->AsString(), QStringLiteral("钢筋螺纹") + QString::fromUcs4(wide, 2));
}

// A quantity whose amount overflows is refused naming the amount, the field that overflowed; a
// quantity that overflows itself is still refused as its own. Either names the column's limit of
// integer digits, in a box captioned as the program's messages are.
TEST_F(DBTextLimits, TheRefusalNamesTheFieldThatOverflowed)
{
    TDialogScriptScope script;
    items.FieldByName("amount")->SetDisplayLabel(QStringLiteral("复价"));
    items.FieldByName("qty")->OnChange = [this](TField* qty) {
        if (qty->IsNull())
            items.FieldByName("amount")->Clear();
        else
            items.FieldByName("amount")->SetAsFloat(qty->AsFloat() * 4180);
    };
    auto* edit = new TDBEdit(&form);
    edit->SetDataSource(&itemsSource);
    edit->SetDataField(QStringLiteral("qty"));
    showActive(&form);
    const struct {
        QString typed;
        QString told;
    } cases[] = {
        {QStringLiteral("999999999999"),
         QStringLiteral("“999999999999”不能存入“qty”：由它算出的“复价”数值溢出：超出能存的范围（整数部分最多 14 位）")},
        {QStringLiteral("99999999999999999999"),
         QStringLiteral("“99999999999999999999”不能存入“qty”：数值溢出：99999999999999999999 超出能存的范围（整数部分最多 14 位）")},
        // Within the program's money type, past the column's 14 digits.
        {QStringLiteral("123456789012345"),
         QStringLiteral("“123456789012345”不能存入“qty”：数值溢出：123456789012345 超出能存的范围（整数部分最多 14 位）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        DialogScript::ClearLog();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        other->setFocus();
        ASSERT_EQ(DialogScript::Texts().size(), 1);
        EXPECT_EQ(DialogScript::Texts().first(), c.told);
        EXPECT_EQ(DialogScript::Log().first().Caption, QStringLiteral("提示"));
        EXPECT_TRUE(items.FieldByName("qty")->IsNull());
        EXPECT_TRUE(items.FieldByName("amount")->IsNull());
        QTest::keyClick(edit, Qt::Key_Escape);
        other->setFocus();
    }
}

} // namespace
