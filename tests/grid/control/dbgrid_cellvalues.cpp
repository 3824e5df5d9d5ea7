// A column's cell values and editing rules over every field type of the dataset
// layer, key and pick lists, check boxes, stepping, lookup columns and the
// permission to edit.
#include "dbgrid_stubgrid.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateTime.h"
#include <gtest/gtest.h>

using namespace gxtest;

namespace {

// One row of the table that drives EveryFieldTypeOfTheDatasetLayer. Each row gives a value for a
// one-record dataset with a single field "v", and the results the column over that field must
// show.
struct TypeCase {
    TFieldType type;
    Variant value;
    // Only the ftBoolean row expects ctCheckboxes. Every other type, including the integers that
    // do report a check state, stays ctCommon.
    TColumnGxType columnType;
    QString display;          // also the edit text
    // Numbers map to a state: 1 and 1.0 are checked, 41, 2.5, 12.5 and 0.25 are unchecked. ftWord
    // 7, texts, dates, large ints and memos are grayed.
    TCheckBoxState checkbox;
    // Numeric types add 1 (2.5 becomes 3.5, 0.25 becomes 1.25), and the boolean flips. Texts,
    // dates, large ints and memos keep their text.
    QString afterStep;        // the field's text after StepFieldValue(1)
    // False only for the two memo types. The loop shows they become editable once the grid's
    // MemoText is set.
    bool canModify;
};

// Built fresh on each call, so every test run starts from the same values.
std::vector<TypeCase> TypeCases()
{
    const TDateTime day = EncodeDate(2026, 12, 10);
    return {
        {ftString, Variant(QStringLiteral("钢筋")), ctCommon, QStringLiteral("钢筋"), cbGrayed,
         QStringLiteral("钢筋"), true},
        {ftSmallint, Variant(41), ctCommon, QStringLiteral("41"), cbUnchecked, QStringLiteral("42"), true},
        {ftInteger, Variant(1), ctCommon, QStringLiteral("1"), cbChecked, QStringLiteral("2"), true},
        {ftWord, Variant(7), ctCommon, QStringLiteral("7"), cbGrayed, QStringLiteral("8"), true},
        {ftBoolean, Variant(true), ctCheckboxes, QStringLiteral("True"), cbChecked, QStringLiteral("False"), true},
        {ftFloat, Variant(2.5), ctCommon, QStringLiteral("2.5"), cbUnchecked, QStringLiteral("3.5"), true},
        {ftCurrency, Variant(1.0), ctCommon, QStringLiteral("1"), cbChecked, QStringLiteral("2"), true},
        {ftBCD, Variant(12.5), ctCommon, QStringLiteral("12.5"), cbUnchecked, QStringLiteral("13.5"), true},
        {ftDate, Variant(day), ctCommon, QStringLiteral("2026-12-10"), cbGrayed, QStringLiteral("2026-12-10"), true},
        {ftDateTime, Variant(day), ctCommon, QStringLiteral("2026-12-10"), cbGrayed, QStringLiteral("2026-12-10"),
         true},
        {ftLargeint, Variant(qint64(5000000000LL)), ctCommon, QStringLiteral("5000000000"), cbGrayed,
         QStringLiteral("5000000000"), true},
        {ftMemo, Variant(QStringLiteral("备注")), ctCommon, QStringLiteral("(MEMO)"), cbGrayed,
         QStringLiteral("(MEMO)"), false},
        {ftFixedChar, Variant(QStringLiteral("ab")), ctCommon, QStringLiteral("ab"), cbGrayed,
         QStringLiteral("ab"), true},
        {ftWideString, Variant(QStringLiteral("宽")), ctCommon, QStringLiteral("宽"), cbGrayed,
         QStringLiteral("宽"), true},
        {ftWideMemo, Variant(QStringLiteral("长文")), ctCommon, QStringLiteral("(MEMO)"), cbGrayed,
         QStringLiteral("(MEMO)"), false},
        {ftFMTBcd, Variant(0.25), ctCommon, QStringLiteral("0.25"), cbUnchecked, QStringLiteral("1.25"), true},
    };
}

} // namespace

TEST(DBGridCellValues, EveryFieldTypeOfTheDatasetLayer)
{
    // Each case builds its own dataset and grid, so nothing one type changes reaches the next.
    for (const TypeCase& k : TypeCases()) {
        // The enum value as an int names the failing row in the trace.
        SCOPED_TRACE(int(k.type));
        TClientDataSet ds;
        // A text's length; a float's size is the scale it is shown at, which these have not.
        const int size = k.type == ftFixedChar ? 2 : k.type == ftFloat || k.type == ftCurrency ? 0 : 20;
        // ftFixedChar gets size 2, which exactly holds "ab". Float and currency get 0, so no fixed
        // scale rounds 2.5 or 1.0.
        ds.FieldDefs().Add(QStringLiteral("v"), k.type, size);
        ds.CreateDataSet();
        // The single record is appended and First puts the cursor on it in browse state, which the
        // checks below rely on.
        ds.AppendRecord({k.value});
        ds.First();
        StubGrid grid;
        grid.SetDataSet(&ds);
        TColumnGx* c = grid.Columns()->Add();
        c->SetFieldName(QStringLiteral("v"));

        EXPECT_EQ(c->GetColumnType(), k.columnType);
        EXPECT_EQ(c->DisplayText(), k.display);
        EXPECT_EQ(c->EditText(), k.display);
        EXPECT_EQ(c->GetCheckboxState(), k.checkbox);
        EXPECT_EQ(c->CanModify(false), k.canModify);
        // Reading the display text, edit text, check state and CanModify(false) must not have
        // moved the dataset out of browse.
        EXPECT_EQ(ds.State(), dsBrowse);
        // Stepping may put the dataset into edit; the field text is read before that edit is
        // undone.
        c->StepFieldValue(1);
        EXPECT_EQ(c->Field()->Text(), k.afterStep);
        if (ds.State() != dsBrowse)
            ds.Cancel();
        // Memo fields show and edit their text when the grid draws memo text.
        if (k.type == ftMemo || k.type == ftWideMemo) {
            // With MemoText on, the memo shows its real text instead of "(MEMO)" and becomes
            // editable.
            grid.MemoText = true;
            EXPECT_EQ(c->DisplayText(), k.value.ToString());
            EXPECT_EQ(c->EditText(), k.value.ToString());
            EXPECT_TRUE(c->CanModify(false));
        }
    }
}

TEST(DBGridCellValues, KeyAndPickLists)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("flag"), ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(1)});
    ds.AppendRecord({Variant(2)});
    ds.First();
    StubGrid grid;
    grid.SetDataSet(&ds);
    TColumnGx* c = grid.Columns()->Add();
    c->SetFieldName(QStringLiteral("flag"));
    // Reading the lists creates them but leaves the column common.
    (void)c->KeyList();
    (void)c->PickList();
    EXPECT_EQ(c->GetColumnType(), ctCommon);
    // Filling both lists turns the column into ctKeyPickList. Key "1" sits at index 1, so record 1
    // (value 1) shows pick text "是".
    c->KeyList() = {QStringLiteral("0"), QStringLiteral("1")};
    c->PickList() = {QStringLiteral("否"), QStringLiteral("是")};
    EXPECT_EQ(c->GetColumnType(), ctKeyPickList);
    EXPECT_EQ(c->DisplayText(), QStringLiteral("是"));
    ds.Next();
    // Record 2 holds 2, which is not a key, so it shows nothing until SetNotInKeyListIndex(0) maps
    // unknown values to "否".
    EXPECT_EQ(c->DisplayText(), QString());
    c->SetNotInKeyListIndex(0);
    EXPECT_EQ(c->DisplayText(), QStringLiteral("否"));
    EXPECT_EQ(c->GetImageIndex(), 0);   // not in the key list: NotInKeyListIndex

    // Stepping walks the key list with wrap-around.
    ds.First();
    // Value 1 is the last key (index 1), so stepping +1 wraps to index 0, key "0", and AsInteger
    // gives 0.
    c->StepFieldValue(1);
    EXPECT_EQ(c->Field()->AsInteger(), 0);   // 1 was the last key
    // The Post keeps 0 in record 1; the editor check below depends on it.
    ds.Post();
    ds.Next();                               // 2: not in the list
    c->StepFieldValue(-1);
    EXPECT_EQ(c->Field()->AsInteger(), 1);   // backward from outside goes to the last
    // Cancel drops the stepped value of record 2, which stays 2.
    ds.Cancel();

    // The editor starts with the pick text; a pick list alone makes a pick-list column.
    ds.First();
    // Record 1 now holds 0, so its editor starts with pick text "否" whatever edit text was set
    // before.
    grid.SetEditText(QString());
    EXPECT_EQ(c->GetCellEditText(), QStringLiteral("否"));
    EXPECT_EQ(grid.EditText(), QStringLiteral("否"));
    // Only the pick list is left, and the column falls back to ctPickList.
    c->SetKeyList(nullptr);
    EXPECT_EQ(c->GetColumnType(), ctPickList);
}

TEST(DBGridCellValues, CheckBoxesOnTextKeys)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("yn"), ftString, 5);
    ds.CreateDataSet();
    for (const char* v : {"y", "Y", "N", "x"})
        ds.AppendRecord({Variant(QString::fromLatin1(v))});
    ds.First();
    StubGrid grid;
    grid.SetDataSet(&ds);
    TColumnGx* c = grid.Columns()->Add();
    c->SetFieldName(QStringLiteral("yn"));
    c->SetCheckboxes(true);
    // "Y;y" lets either text count as the first (checked) entry, and "N" is the second
    // (unchecked). Any other text, like "x", is grayed.
    c->KeyList() = {QStringLiteral("Y;y"), QStringLiteral("N")};
    std::vector<TCheckBoxState> states;
    for (; !ds.Eof(); ds.Next())
        states.push_back(c->GetCheckboxState());
    EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbChecked, cbChecked, cbUnchecked, cbGrayed}));
    EXPECT_EQ(c->GetColumnType(), ctCheckboxes);
    // A check-box column does not open a text editor.
    EXPECT_FALSE(c->TextEditing());

    ds.First();
    ds.Edit();
    // Setting a state writes the first text of the matching entry: unchecked gives "N", checked
    // gives "Y" (not "y"), grayed gives null.
    c->SetCheckboxState(cbUnchecked);
    EXPECT_EQ(c->Field()->AsString(), QStringLiteral("N"));
    c->SetCheckboxState(cbChecked);
    EXPECT_EQ(c->Field()->AsString(), QStringLiteral("Y"));
    c->SetCheckboxState(cbGrayed);
    EXPECT_TRUE(c->Field()->IsNull());
    ds.Cancel();
}

TEST(DBGridCellValues, DisplayFormatsAndNullSteps)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("name"), ftString, 10);
    ds.FieldDefs().Add(QStringLiteral("n"), ftInteger);
    ds.FieldDefs().Add(QStringLiteral("price"), ftBCD);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(QStringLiteral("a")), Variant::Null(), Variant(3.14159)});
    ds.First();
    StubGrid grid;
    grid.SetDataSet(&ds);
    TColumnGx* name = grid.Columns()->Add();
    name->SetFieldName(QStringLiteral("name"));
    TColumnGx* n = grid.Columns()->Add();
    n->SetFieldName(QStringLiteral("n"));
    TColumnGx* price = grid.Columns()->Add();
    price->SetFieldName(QStringLiteral("price"));

    // "0.00" is a number format, so the text field "a" shows unchanged.
    name->SetDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(name->DisplayText(), QStringLiteral("a"));   // a number format leaves a text field's text alone
    price->SetDisplayFormat(QStringLiteral("0.00"));
    // 3.14159 formatted with "0.00" shows as "3.14".
    EXPECT_EQ(price->DisplayText(), QStringLiteral("3.14"));
    // A null integer has no check state, so it is grayed.
    EXPECT_EQ(n->GetCheckboxState(), cbGrayed);
    n->StepFieldValue(1);
    // Null counts as -1, so the first step of 1 gives 0 and the second gives 1.
    EXPECT_EQ(n->Field()->AsInteger(), 0);               // null counts as -step
    n->StepFieldValue(1);
    EXPECT_EQ(n->Field()->AsInteger(), 1);
    ds.Cancel();
}

TEST(DBGridCellValues, PermissionToEdit)
{
    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("qty"), ftInteger);
    ds.CreateDataSet();
    ds.AppendRecord({Variant(5)});
    ds.First();
    StubGrid grid;
    grid.SetDataSet(&ds);
    TColumnGx* c = grid.Columns()->Add();
    c->SetFieldName(QStringLiteral("qty"));

    // Each case switches on one source of read-only; expected is what CanModify(false) must
    // answer.
    struct Case { const char* name; std::function<void()> set; bool expected; };
    const std::vector<Case> cases = {
        {"everything allowed", [] {}, true},
        {"grid read-only", [&] { grid.GridReadOnly = true; }, false},
        {"column read-only", [&] { c->SetReadOnly(true); }, false},
        {"field read-only", [&] { c->Field()->SetReadOnly(true); }, false},
        {"no update allowed", [&] { grid.Allowed.Exclude(alopUpdateGx); }, false},
        {"cell event read-only",
         [&] { c->OnGetCellParams = [](TColumnGx*, bool edit, TColCellParamsGx& p) { if (edit) p.ReadOnly = true; }; },
         false},
    };
    for (const Case& k : cases) {
        // All five switches are reset before each case, so only the one the case sets is in force.
        grid.GridReadOnly = false;
        c->RestoreDefaults();
        c->Field()->SetReadOnly(false);
        grid.Allowed = {alopInsertGx, alopUpdateGx, alopDeleteGx, alopAppendGx};
        c->OnGetCellParams = nullptr;
        k.set();
        EXPECT_EQ(c->CanModify(false), k.expected) << k.name;
        // Tab stops follow only the column's and the field's read-only flags. The grid flag,
        // Allowed and the cell event do not change them.
        EXPECT_EQ(c->IsTabStop(), !c->ReadOnly() && !c->Field()->ReadOnly()) << k.name;
    }
    c->RestoreDefaults();
    c->OnGetCellParams = nullptr;
    c->Field()->SetReadOnly(false);
    grid.Allowed = {alopInsertGx, alopUpdateGx, alopDeleteGx, alopAppendGx};
    // With everything allowed again, CanModify(true) does more than ask: it puts the dataset into
    // edit and marks the data link modified.
    EXPECT_TRUE(c->CanModify(true));
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_TRUE(grid.DataLink()->Modified());
    // Cancel leaves the edit that CanModify(true) opened.
    ds.Cancel();

    // Typing filter: digits and signs for an integer field.
    EXPECT_EQ(c->GetAcceptableEditText(QStringLiteral("1a2-b")), QStringLiteral("12-"));
}

TEST(DBGridCellValues, LookupColumn)
{
    // The lookup source maps uid 1 to "吨" and uid 2 to "米".
    TClientDataSet units;
    units.FieldDefs().Add(QStringLiteral("uid"), ftInteger);
    units.FieldDefs().Add(QStringLiteral("uname"), ftString, 10);
    units.CreateDataSet();
    units.AppendRecord({Variant(1), Variant(QStringLiteral("吨"))});
    units.AppendRecord({Variant(2), Variant(QStringLiteral("米"))});
    units.First();

    TClientDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("unitid"), ftInteger);
    // The lookup field "unit" takes its key from unitid, finds it in units.uid and shows
    // units.uname.
    auto* lookup = ds.AddField<TStringField>(QStringLiteral("unit"), fkLookup, 10);
    lookup->KeyFields = QStringLiteral("unitid");
    lookup->LookupKeyFields = QStringLiteral("uid");
    lookup->LookupResultField = QStringLiteral("uname");
    lookup->LookupDataSet = &units;
    ds.CreateDataSet();
    ds.AppendRecord({Variant(1)});
    ds.First();

    StubGrid grid;
    grid.SetDataSet(&ds);
    TColumnGx* c = grid.Columns()->Add();
    c->SetFieldName(QStringLiteral("unit"));
    EXPECT_EQ(c->GetColumnType(), ctLookupField);
    EXPECT_EQ(c->DisplayText(), QStringLiteral("吨"));
    EXPECT_EQ(c->GetCellEditText(), QStringLiteral("吨"));
    // The editor's key value is the stored key 1, not the shown text.
    EXPECT_EQ(grid.EditKeyValue().ToInt(), 1);
    EXPECT_EQ(c->LookupDisplayFields(), QStringLiteral("uname"));

    // Stepping walks the lookup source's keys: 1 becomes 2, and the next step wraps back to 1.
    c->StepFieldValue(1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("unitid"))->AsInteger(), 2);
    c->StepFieldValue(1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("unitid"))->AsInteger(), 1);   // wraps to the first
    ds.Cancel();

    // A read-only key field: no permission, the dataset stays browsing.
    ds.FieldByName(QStringLiteral("unitid"))->SetReadOnly(true);
    // The lookup column writes through its key field. With that field read-only, CanModify(true)
    // refuses and the dataset stays browsing.
    EXPECT_FALSE(c->CanModify(true));
    EXPECT_EQ(ds.State(), dsBrowse);
}
