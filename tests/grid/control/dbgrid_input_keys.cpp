// The data grid's keyboard on an account set's material list: record steps,
// appending and cancelling new records, Tab, Esc, delete with its question,
// F2, Insert and the value of the record above.
#include "dbgrid_input_fixture.h"

using namespace gxinput;

using GridInputKeys = GridTest;

// The cursor starts on the last record. Down there appends a new record instead of moving, so the
// state turns to insert at Eof.
TEST_F(GridInputKeys, DownAppendsAtTheEndAndUpCancelsTheUntouchedRecord)
{
    const int count = cds.RecordCount();
    GoTo(count);
    Key(Qt::Key_Down);
    EXPECT_EQ(cds.State(), dsInsert);
    EXPECT_TRUE(cds.Eof());
    // Down on the untouched new record does nothing.
    Key(Qt::Key_Down);
    EXPECT_EQ(cds.State(), dsInsert);
    // The unposted record is not counted yet, so the count stays the same while in insert.
    EXPECT_EQ(cds.RecordCount(), count);
    // Up drops it and the last record is current again.
    Key(Qt::Key_Up);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(cds.RecordCount(), count);
    EXPECT_EQ(Rec(), count);
    // F02 is the code of the last record, which shows the cursor went back to it.
    EXPECT_EQ(Field("code"), QStringLiteral("F02"));
}

TEST_F(GridInputKeys, KeyTable)
{
    struct Case {
        const char* name;
        int startRec;
        const char* startField;
        int key;
        Qt::KeyboardModifiers mods;
        int rec;
        const char* field;
        TDataSetState state;
    };
    // From the cases, the five columns run FID, code, mname, munit, mtype. Ctrl+End lands on
    // record 12, the last one.
    const std::vector<Case> cases = {
        {"down", 1, "code", Qt::Key_Down, Qt::NoModifier, 2, "code", dsBrowse},
        {"up", 3, "code", Qt::Key_Up, Qt::NoModifier, 2, "code", dsBrowse},
        {"up at the first record", 1, "code", Qt::Key_Up, Qt::NoModifier, 1, "code", dsBrowse},
        {"right", 2, "code", Qt::Key_Right, Qt::NoModifier, 2, "mname", dsBrowse},
        {"left", 2, "mname", Qt::Key_Left, Qt::NoModifier, 2, "code", dsBrowse},
        {"end: last column", 2, "code", Qt::Key_End, Qt::NoModifier, 2, "mtype", dsBrowse},
        {"home: first column", 2, "mtype", Qt::Key_Home, Qt::NoModifier, 2, "FID", dsBrowse},
        {"ctrl+end: last record", 2, "code", Qt::Key_End, Qt::ControlModifier, 12, "code", dsBrowse},
        {"ctrl+home: first record", 9, "code", Qt::Key_Home, Qt::ControlModifier, 1, "code", dsBrowse},
        {"tab: next column", 2, "code", Qt::Key_Tab, Qt::NoModifier, 2, "mname", dsBrowse},
        {"tab in the last column: next record", 2, "mtype", Qt::Key_Tab, Qt::NoModifier, 3, "FID", dsBrowse},
        {"shift+tab in the first column: record above", 3, "FID", Qt::Key_Backtab, Qt::ShiftModifier, 2, "mtype",
         dsBrowse},
        {"tab in the last column of the last record appends", 12, "mtype", Qt::Key_Tab, Qt::NoModifier, 12, "FID",
         dsInsert},
        {"insert inserts", 4, "code", Qt::Key_Insert, Qt::NoModifier, 4, "code", dsInsert},
    };
    ASSERT_EQ(grid->Columns()->Count(), 5);
    for (const Case& c : cases) {
        // A case that ended in insert, such as the append or Insert cases, is cancelled. The next
        // case then starts from the same records.
        if (cds.State() != dsBrowse)
            cds.Cancel();
        GoTo(c.startRec, c.startField);
        grid->setFocus();
        Key(c.key, c.mods);
        // Only browse cases check the record number. An inserted record's number is not asserted.
        if (c.state == dsBrowse) {
            EXPECT_EQ(Rec(), c.rec) << c.name;
        }
        EXPECT_EQ(grid->SelectedIndex(), ColumnOf(c.field)) << c.name;
        EXPECT_EQ(cds.State(), c.state) << c.name;
    }
    // This drops the record left in insert by the last case, Insert on record 4.
    cds.Cancel();
}

TEST_F(GridInputKeys, PageDownMovesAWindowOfRecords)
{
    GoTo(1, "code");
    const int page = grid->VisibleRowCount();
    ASSERT_GT(page, 1);
    Key(Qt::Key_PageDown);
    // Page Down moves by one window of rows, capped at the last record. With a window of 5, for
    // example, record 1 goes to record 6.
    EXPECT_EQ(Rec(), std::min(1 + page, cds.RecordCount()));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Rec(), 1);
}

TEST_F(GridInputKeys, CtrlDeleteAsksThroughTheDialogService)
{
    const int count = cds.RecordCount();
    GoTo(3, "code");
    // Cancel keeps the record; B01 is the code of record 3, which stays current.
    DialogScript::Answer(mrCancel);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(DialogScript::Log().size(), 1);
    EXPECT_EQ(DialogScript::Log().last().Text, QStringLiteral("Delete record?"));
    EXPECT_EQ(cds.RecordCount(), count);
    EXPECT_EQ(Field("code"), QStringLiteral("B01"));

    DialogScript::Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cds.RecordCount(), count - 1);
    // Locate returning false shows that B01 is gone from the table, not just moved past.
    EXPECT_FALSE(cds.Locate(QStringLiteral("code"), Variant(QStringLiteral("B01"))));
}

TEST_F(GridInputKeys, CtrlDeleteOfSeveralSelectedRecordsAsksTheSeveralRecordsQuestion)
{
    grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
    grid->SetAllowedSelections(TDBGridGxAllowedSelections{gstRecordBookmarks, gstAll});
    const int count = cds.RecordCount();
    GoTo(2, "code");
    // Shift+Down twice from record 2 selects records 2, 3 and 4, which makes three bookmarks.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(grid->SelectedRows()->Count(), 3);
    DialogScript::Answer(mrCancel);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(DialogScript::Log().size(), 1);
    // With more than one record selected, the question is the several-records one, not Delete
    // record?.
    EXPECT_EQ(DialogScript::Log().last().Text, QStringLiteral("Delete all selected records?"));
    EXPECT_EQ(cds.RecordCount(), count);
    DialogScript::Answer(mrOk);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(cds.RecordCount(), count - 3);
    // After the delete, the bookmarks of the removed records are dropped from the selection.
    EXPECT_EQ(grid->SelectedRows()->Count(), 0);
}

TEST_F(GridInputKeys, F2OpensTheEditorAndEscCancelsTheEdit)
{
    GoTo(2, "mname");
    EXPECT_FALSE(grid->InplaceEditorVisible());
    Key(Qt::Key_F2);
    ASSERT_TRUE(grid->InplaceEditorVisible());
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->InplaceEditorText(), QStringLiteral("水泥 cement"));
    // Typing in the editor puts the record into edit before anything is posted.
    Type(QStringLiteral("砖"));
    EXPECT_EQ(cds.State(), dsEdit);
    // Two Escapes are sent. After both, the record is back in browse with its old name, and the
    // form is still shown, so Esc did not close it.
    Key(Qt::Key_Escape);
    Key(Qt::Key_Escape);
    EXPECT_EQ(cds.State(), dsBrowse);
    EXPECT_EQ(Field("mname"), QStringLiteral("水泥 cement"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(GridInputKeys, CtrlQuoteCopiesTheValueOfTheRecordAbove)
{
    GoTo(5, "munit");
    // Ctrl+' copies munit from record 4 into record 5. Record 5 is left in edit, and the cursor
    // does not move.
    Key(Qt::Key_Apostrophe, Qt::ControlModifier);
    EXPECT_EQ(cds.State(), dsEdit);
    EXPECT_EQ(Field("munit"), QStringLiteral("张"));
    EXPECT_EQ(Rec(), 5);
}

TEST_F(GridInputKeys, EnterAsTabMovesToTheNextColumnAlsoFromTheEditor)
{
    grid->SetOptionsGx(grid->OptionsGx() + TDBGridGxOptions{dghEnterAsTab});
    GoTo(2, "code");
    // With dghEnterAsTab, Return in browse moves to the next column, from code to mname.
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), ColumnOf("mname"));
    Type(QStringLiteral("y"));
    ASSERT_TRUE(grid->InplaceEditorVisible());
    // Return in the open editor writes y into mname before moving on to munit. The record does not
    // change.
    Key(Qt::Key_Return);
    EXPECT_EQ(grid->SelectedIndex(), ColumnOf("munit"));
    EXPECT_EQ(Field("mname"), QStringLiteral("y"));
    EXPECT_EQ(Rec(), 2);
}

// Tab past the last column appends a record; the first key typed then starts its editor, and a
// click on it keeps it: the editor taking the focus does not leave the grid, so the untouched
// record is not dropped under the key or the click, and the record before keeps its value.
TEST_F(GridInputKeys, TheRecordTabAppendsTakesTheFirstKeyAndTheFirstClick)
{
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "a click" : "a key");
        const int count = cds.RecordCount();
        GoTo(count);
        // The last column of the last record is selected, so the next Tab appends a record and
        // goes back to column 0.
        grid->SetSelectedIndex(grid->Columns()->Count() - 1);
        Key(Qt::Key_Tab);
        ASSERT_EQ(cds.State(), dsInsert);
        ASSERT_EQ(grid->SelectedIndex(), 0);
        if (click) {
            // The click lands on the first data column of the new record's row. It must not drop
            // the untouched insert.
            Click(grid->FixedCols(), grid->Row());
            EXPECT_EQ(cds.State(), dsInsert);
        }
        // Each pass types a different FID, 90 or 91, so the check on the previous record also
        // tells the two passes apart.
        const QString key = QString::number(click ? 91 : 90);
        Type(key);
        EXPECT_EQ(cds.State(), dsInsert);
        Key(Qt::Key_Tab);
        EXPECT_EQ(Field("FID"), key);
        Type(QStringLiteral("Z9"));
        Key(Qt::Key_Tab);
        EXPECT_EQ(Field("code"), QStringLiteral("Z9"));
        cds.Post();
        EXPECT_EQ(cds.RecordCount(), count + 1);
        // Record `count` is the last record from before the append. Its FID must differ from the
        // one typed into the new record.
        cds.SetRecNo(count);
        EXPECT_NE(Field("FID"), key);
    }
}
