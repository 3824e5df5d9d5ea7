// Data-aware controls bound to a client dataset: an edit writes its field when
// left, a check box posts its texts, a lookup combo box writes the key, a memo
// writes its lines.
#include "events_support.h"

#include "DBControls.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exceptions.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Two client datasets back the tests: items is bound to the controls under test, and depts is the
// list a lookup combo box reads its keys and names from. Each test starts with items in browse
// state on its first record.
struct DBFixture : ::testing::Test {
    TClientDataSet items;
    TDataSource itemsSource;
    TClientDataSet depts;
    TDataSource deptsSource;
    TForm form;
    // A plain editor on the same form. Moving focus to it is how the tests make a data-aware
    // control lose focus and write its field. The form is its parent and owns it.
    QLineEdit* other = new QLineEdit(&form);

    void SetUp() override
    {
        // The size 20 given here is what the first test reads back as the edit's maxLength.
        items.FieldDefs().Add("name", ftWideString, 20);
        items.FieldDefs().Add("qty", ftInteger);
        items.FieldDefs().Add("flag", ftString, 5);
        items.FieldDefs().Add("audited", ftBoolean);
        items.FieldDefs().Add("dptid", ftInteger);
        items.FieldDefs().Add("remark", ftWideString, 200);
        items.CreateDataSet();
        // The first record holds the values the tests start from: qty 5, flag as the text "False",
        // audited false, dptid 1 and a one-line remark.
        items.AppendRecord({Variant(QStringLiteral("钢筋")), Variant(qint64(5)), Variant(QStringLiteral("False")),
                            Variant(false), Variant(qint64(1)), Variant(QStringLiteral("第一行"))});
        // The second record leaves flag, audited and remark null, so the check box test sees a
        // null field there as grayed.
        items.AppendRecord({Variant(QStringLiteral("水泥")), Variant(qint64(7)), Variant::Null(), Variant::Null(),
                            Variant(qint64(2)), Variant::Null()});
        // The controls show the current record, and the tests expect that to be the first one.
        items.First();
        itemsSource.SetDataSet(&items);

        depts.FieldDefs().Add("fid", ftInteger);
        depts.FieldDefs().Add("dptname", ftWideString, 20);
        depts.CreateDataSet();
        // Keys 1 to 3 are appended in order, so the combo's index 1 stands for key 2 and index 2
        // for key 3.
        depts.AppendRecord({Variant(qint64(1)), Variant(QStringLiteral("财务部"))});
        depts.AppendRecord({Variant(qint64(2)), Variant(QStringLiteral("工程部"))});
        depts.AppendRecord({Variant(qint64(3)), Variant(QStringLiteral("材料部"))});
        // The lookup test checks that filling the combo's list leaves depts on this first record.
        depts.First();
        deptsSource.SetDataSet(&depts);
        // Moving the editor down keeps it off the controls at the form's top, so clicks at a
        // control's centre reach that control.
        other->move(0, 200);
    }
    void focusOther()
    {
        other->setFocus();
        // A failed ASSERT here only returns from this helper, so callers still run the checks that
        // follow. Reaching this line means the data control let the focus go.
        ASSERT_TRUE(other->hasFocus());
    }
};

TEST_F(DBFixture, EditWritesTheFieldWhenLeft)
{
    auto* edit = new TDBEdit(&form);
    edit->SetDataSource(&itemsSource);
    // The field is named in upper case while its definition is lower case, and the edit still
    // finds it.
    edit->SetDataField(QStringLiteral("NAME"));
    showActive(&form);
    EXPECT_EQ(edit->text(), QStringLiteral("钢筋"));
    EXPECT_EQ(edit->maxLength(), 20);

    edit->setFocus();
    // This puts the cursor after "钢筋" without selecting it, so typing appends to it and leaving
    // gives "钢筋HRB钢".
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("HRB"));
    // Text committed by an input method arrives as its own event and must join the keyed text.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("钢"));
    QApplication::sendEvent(edit, &ime);
    // The first keystroke puts the dataset into edit state, but the field keeps its old value
    // until the edit loses focus.
    EXPECT_EQ(items.State(), dsEdit);
    EXPECT_EQ(items.FieldByName("name")->AsString(), QStringLiteral("钢筋")) << "written only on exit";
    focusOther();
    EXPECT_EQ(items.FieldByName("name")->AsString(), QStringLiteral("钢筋HRB钢"));
    items.Post();
    EXPECT_EQ(items.FieldByName("name")->AsString(), QStringLiteral("钢筋HRB钢"));

    // Moving to another record shows its value.
    items.Next();
    // After the post the dataset is browsing again, so moving to the next record shows its name.
    EXPECT_EQ(edit->text(), QStringLiteral("水泥"));

    // Esc after typing brings the field's value back.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("xx"));
    // Esc puts the field's value back in the editor, so leaving it writes "水泥" unchanged. The
    // typing has already put the dataset in edit state, hence the Cancel.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("水泥"));
    focusOther();
    EXPECT_EQ(items.FieldByName("name")->AsString(), QStringLiteral("水泥"));
    items.Cancel();
}

TEST_F(DBFixture, EditThatCannotWriteKeepsTheFocus)
{
    TDialogScriptScope script;
    auto* edit = new TDBEdit(&form);
    edit->SetDataSource(&itemsSource);
    edit->SetDataField(QStringLiteral("qty"));
    showActive(&form);
    edit->setFocus();
    edit->selectAll();
    // Because the text was selected, the typed "abc" replaces "5" in the integer field qty.
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // Focus is moved without focusOther because the refused text is expected to keep it in the
    // edit.
    other->setFocus();
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(DialogScript::Log().size(), 1);
    EXPECT_EQ(DialogScript::Log()[0].Kind, QStringLiteral("Error"));
    // The refused text is not written, and the field keeps 5.
    EXPECT_EQ(items.FieldByName("qty")->AsInteger(), 5);
    // A number is accepted and the focus moves.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12"));
    focusOther();
    EXPECT_EQ(items.FieldByName("qty")->AsInteger(), 12);
    items.Post();
}

// The refusal is told once, in Chinese, naming the value and what the field takes; leaving the
// unchanged text again brings no second message and shows the field's value; Esc does the same.
TEST_F(DBFixture, ARefusedTextIsToldOnceAndNotWrittenAgainByItself)
{
    TDialogScriptScope script;
    auto* edit = new TDBEdit(&form);
    edit->SetDataSource(&itemsSource);
    edit->SetDataField(QStringLiteral("qty"));
    showActive(&form);
    // The dataset is put in edit state first, so the refusal is checked in a record that is
    // already being edited.
    items.Edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12.5"));
    other->setFocus();
    ASSERT_EQ(DialogScript::Texts().size(), 1);
    EXPECT_EQ(DialogScript::Texts().first(),
              QStringLiteral("“12.5”不能存入“qty”：“12.5”不是有效的整数，应为不带小数的数字，如 12 或 -3。"
                             "允许的值：-2147483648 至 2147483647 的整数"));
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("12.5"));
    // The refused text stays and is selected, so the next keys replace it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.5"));
    // The first leave with the same refused text shows no message, puts the field's "5" back and
    // lets focus go. The second leave shows that nothing further happens.
    focusOther();
    focusOther();
    EXPECT_EQ(DialogScript::Texts().size(), 1);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    EXPECT_EQ(items.FieldByName("qty")->AsInteger(), 5);
    // Esc over a refused text shows the field's value and stays in the editor.
    edit->setFocus();
    edit->selectAll();
    // This is beyond 2147483647, the integer range named in the first message, so it is refused as
    // well.
    QTest::keyClicks(edit, QStringLiteral("9999999999"));
    other->setFocus();
    ASSERT_EQ(DialogScript::Texts().size(), 2);
    EXPECT_TRUE(edit->hasFocus());
    // Esc shows "5" while focus stays, and the later leave adds no message.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    focusOther();
    EXPECT_EQ(DialogScript::Texts().size(), 2);
    items.Cancel();
}

TEST_F(DBFixture, ReadOnlyEditDropsKeys)
{
    auto* edit = new TDBEdit(&form);
    edit->SetDataSource(&itemsSource);
    edit->SetDataField(QStringLiteral("name"));
    // Keys are dropped, so the dataset never leaves browse state.
    edit->SetReadOnly(true);
    showActive(&form);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("zz"));
    EXPECT_EQ(edit->text(), QStringLiteral("钢筋"));
    EXPECT_EQ(items.State(), dsBrowse);
}

TEST_F(DBFixture, CheckBoxPostsTrueAndFalse)
{
    auto* box = new TDBCheckBox(&form);
    box->SetCaption(QStringLiteral("已审核"));
    box->SetDataSource(&itemsSource);
    box->SetDataField(QStringLiteral("flag"));
    auto* boolBox = new TDBCheckBox(&form);
    // It is moved below the first box so that a click at each box's centre hits only that box.
    boolBox->move(0, 30);
    boolBox->SetDataSource(&itemsSource);
    boolBox->SetDataField(QStringLiteral("audited"));
    showActive(&form);
    // The text "False" in flag matches the unchecked value, as the written texts "True" and
    // "False" show further down.
    EXPECT_EQ(box->State(), cbUnchecked);

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(box->State(), cbChecked);
    EXPECT_EQ(items.State(), dsEdit);
    QTest::mouseClick(boolBox, Qt::LeftButton);
    items.Post();
    EXPECT_EQ(items.FieldByName("flag")->AsString(), QStringLiteral("True"));
    EXPECT_TRUE(items.FieldByName("audited")->AsBoolean());

    QTest::mouseClick(box, Qt::LeftButton);
    focusOther();   // leaving writes the field as well
    EXPECT_EQ(items.FieldByName("flag")->AsString(), QStringLiteral("False"));
    items.Post();

    // Null shows grayed; other texts per ValueChecked / ValueUnchecked.
    items.Next();
    EXPECT_EQ(box->State(), cbGrayed);
    // Each property lists texts separated by semicolons. The field value "y" matches "Y" as
    // checked, and unchecking writes the first unchecked text, "否".
    box->SetValueChecked(QStringLiteral("是;Y"));
    box->SetValueUnchecked(QStringLiteral("否;N"));
    items.Edit();
    items.FieldByName("flag")->SetAsString(QStringLiteral("y"));
    EXPECT_EQ(box->State(), cbChecked);
    QTest::mouseClick(box, Qt::LeftButton);
    items.Post();
    EXPECT_EQ(items.FieldByName("flag")->AsString(), QStringLiteral("否"));
}

TEST_F(DBFixture, LookupComboBoxWritesTheKey)
{
    auto* combo = new TDBLookupComboBox(&form);
    combo->SetListSource(&deptsSource);
    combo->SetKeyField(QStringLiteral("fid"));
    combo->SetListField(QStringLiteral("dptname"));
    combo->SetDataSource(&itemsSource);
    combo->SetDataField(QStringLiteral("dptid"));
    showActive(&form);
    // The list holds one item for each of the three depts rows.
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->Text(), QStringLiteral("财务部"));
    EXPECT_EQ(depts.RecNo(), 1) << "the list dataset keeps its record";

    combo->setFocus();
    // Unlike the edit, the combo writes the key as soon as the selection moves. Here it moves from
    // index 0 to 1, which is key 2.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(items.State(), dsEdit);
    EXPECT_EQ(items.FieldByName("dptid")->AsInteger(), 2);
    combo->SelectIndex(2);
    EXPECT_EQ(items.FieldByName("dptid")->AsInteger(), 3);
    items.Post();

    items.Next();
    // The second record's dptid of 2 is shown by its name from the list.
    EXPECT_EQ(combo->Text(), QStringLiteral("工程部"));
    EXPECT_EQ(combo->KeyValue(), Variant(qint64(2)));
    // A key that is not in the list shows nothing.
    items.Edit();
    // Key 9 has no list entry, so no item is current.
    items.FieldByName("dptid")->SetAsInteger(9);
    EXPECT_EQ(combo->currentIndex(), -1);
    items.Cancel();
    // The list follows its dataset.
    depts.AppendRecord({Variant(qint64(4)), Variant(QStringLiteral("设备部"))});
    EXPECT_EQ(combo->count(), 4);
}

TEST_F(DBFixture, MemoWritesItsLinesWhenLeft)
{
    auto* memo = new TDBMemo(&form);
    memo->SetDataSource(&itemsSource);
    memo->SetDataField(QStringLiteral("remark"));
    showActive(&form);
    EXPECT_EQ(memo->Text(), QStringLiteral("第一行"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // Return starts a new line, so the field receives the two lines joined by "\n".
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("line 2"));
    // As with the edit, the field changes only when the memo loses focus.
    EXPECT_EQ(items.FieldByName("remark")->AsString(), QStringLiteral("第一行"));
    focusOther();
    EXPECT_EQ(items.FieldByName("remark")->AsString(), QStringLiteral("第一行\nline 2"));
    items.Post();
}

} // namespace
