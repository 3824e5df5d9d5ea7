// The editors' field data link, with and without a dataset.
#include "FieldDataLinkGx.h"
#include "dataset_fixture.h"
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace gxtest;

namespace {
// Counts each of the link's four callbacks. Attach overwrites whatever handlers the link had
// before.
struct Events {
    int data = 0, editing = 0, update = 0, active = 0;
    void Attach(TFieldDataLinkGx& link)
    {
        link.OnDataChange = [this](TFieldDataLinkGx*) { ++data; };
        link.OnEditingChange = [this](TFieldDataLinkGx*) { ++editing; };
        link.OnUpdateData = [this](TFieldDataLinkGx*) { ++update; };
        link.OnActiveChange = [this](TFieldDataLinkGx*) { ++active; };
    }
};
} // namespace

TEST(FieldDataLink, CycleWithoutDataset)
{
    // Without a data source the link is independent: it is active and can be modified, its value
    // lives in DataIndependentValue, that value starts as Null, and it has no field.
    TFieldDataLinkGx link;
    Events ev;
    ev.Attach(link);
    EXPECT_TRUE(link.DataIndepended());
    EXPECT_TRUE(link.Active());
    EXPECT_TRUE(link.CanModify());
    EXPECT_TRUE(link.DataIndependentValue.IsNull());
    EXPECT_EQ(link.Field(), nullptr);

    // The first Edit enters editing and fires OnEditingChange. A second Edit while already editing
    // fires nothing.
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(ev.editing, 1);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(ev.editing, 1);
    // SetText and SetValue both write the independent value, and each fires OnDataChange once.
    link.SetText("abc");
    EXPECT_EQ(link.DataIndependentValue.ToString(), QStringLiteral("abc"));
    EXPECT_EQ(ev.data, 1);
    link.SetValue(Variant(12));
    EXPECT_EQ(link.DataIndependentValue.ToInt(), 12);
    EXPECT_EQ(ev.data, 2);

    // Storing pending edits: only a modified value is handed on; editing ends.
    link.UpdateRecord();
    EXPECT_EQ(ev.update, 0);
    EXPECT_FALSE(link.Editing());
    // Marking the value as modified before UpdateRecord makes it fire OnUpdateData once and clears
    // the modified flag.
    link.Edit();
    link.Modified();
    link.UpdateRecord();
    EXPECT_EQ(ev.update, 1);
    EXPECT_FALSE(link.IsModified());

    link.Reset();
    // Reset reloads the value and fires OnDataChange, the third time in this test.
    EXPECT_EQ(ev.data, 3);

    TFieldDataLinkGx readOnly;
    readOnly.SetReadOnly(true);
    // A read-only link refuses Edit even when there is no dataset.
    EXPECT_FALSE(readOnly.Edit());
}

TEST(FieldDataLink, CycleWithDataset)
{
    // A dataset from the fixture with three records. The tests use its name, id and qty fields.
    auto ds = NumberedDataSet(3);
    TDataSource source(ds.get());
    TFieldDataLinkGx link;
    Events ev;
    ev.Attach(link);
    link.SetDataSource(&source);
    // A data source alone makes the link dependent, but it stays inactive until a field name
    // resolves.
    EXPECT_FALSE(link.DataIndepended());
    EXPECT_FALSE(link.Active());          // no field yet
    link.SetFieldName("name");
    ASSERT_NE(link.Field(), nullptr);
    EXPECT_EQ(link.Field()->FieldName(), QStringLiteral("name"));
    EXPECT_TRUE(link.Active());
    EXPECT_TRUE(link.DataSetActive());
    const int dataBefore = ev.data;
    // Setting the same name again does not rebind the field and fires no data change.
    link.SetFieldName("name");            // unchanged: nothing
    EXPECT_EQ(ev.data, dataBefore);

    EXPECT_TRUE(link.Edit());
    // Edit on the link puts the dataset itself into edit state, and SetText then writes straight
    // into the field.
    EXPECT_EQ(ds->State(), dsEdit);
    EXPECT_TRUE(link.Editing());
    link.SetText("changed");
    EXPECT_EQ(ds->FieldByName("name")->AsString(), QStringLiteral("changed"));

    // A change of another field does not concern this link.
    const int data = ev.data;
    ds->FieldByName("qty")->SetAsFloat(5);
    EXPECT_EQ(ev.data, data);
    ds->FieldByName("name")->SetAsString("again");
    EXPECT_EQ(ev.data, data + 1);

    link.Modified();
    ds->Post();
    // Modified followed by Post on the dataset leads to one OnUpdateData and ends editing.
    EXPECT_EQ(ev.update, 1);
    EXPECT_FALSE(link.Editing());

    // Disabled controls empty the field array; enabling rebuilds it.
    ds->DisableControls();
    // A WParam of 0 clears the link's field and makes it inactive. A WParam of 1 resolves the
    // field again.
    link.DataEvent(deDisabledStateChange, 0);
    EXPECT_EQ(link.Field(), nullptr);
    EXPECT_FALSE(link.Active());
    link.DataEvent(deDisabledStateChange, 1);
    ds->EnableControls();
    EXPECT_NE(link.Field(), nullptr);

    // Clearing source and name makes the link independent again, with a Null value.
    link.SetFieldName("");
    link.SetDataSource(nullptr);
    EXPECT_TRUE(link.DataIndepended());
    EXPECT_TRUE(link.DataIndependentValue.IsNull());
}

TEST(FieldDataLink, MultiFieldsAndErrors)
{
    auto ds = NumberedDataSet(2);
    TDataSource source(ds.get());
    TFieldDataLinkGx link;
    link.SetDataSource(&source);
    link.SetMultiFields(true);
    // Names are separated by semicolons. An array value is assigned by position, and Null clears
    // every field in the list.
    link.SetFieldName("id;qty");
    ASSERT_EQ(link.FieldsCount(), 2);
    ds->Edit();
    link.SetValue(VarArrayOf({Variant(7), Variant(2.5)}));
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 7);
    EXPECT_EQ(ds->FieldByName("qty")->AsFloat(), 2.5);
    link.SetValue(Variant::Null());
    EXPECT_TRUE(ds->FieldByName("id")->IsNull());
    EXPECT_TRUE(ds->FieldByName("qty")->IsNull());
    ds->Cancel();

    QLineEdit editor;
    editor.setObjectName("edQty");
    TFieldDataLinkGx bound;
    bound.SetControl(&editor);
    bound.SetDataSource(&source);
    try {
        bound.SetFieldName("nosuch");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // The control's object name starts the error message, followed by the missing field name.
        EXPECT_EQ(e.Message(), QStringLiteral("edQty: 找不到字段“nosuch”"));
    }
    TFieldDataLinkGx multi;
    multi.SetControl(&editor);
    multi.SetDataSource(&source);
    multi.SetMultiFields(true);
    // A list that contains one unknown name also throws, even though id exists.
    EXPECT_THROW(multi.SetFieldName("id;nosuch"), EDatabaseError);
}

TEST(FieldDataLink, FocusControl)
{
    auto ds = NumberedDataSet(1);
    TDataSource source(ds.get());
    QLineEdit editor;
    editor.show();
    TFieldDataLinkGx link;
    link.SetControl(&editor);
    link.SetDataSource(&source);
    link.SetFieldName("name");
    TField* other = ds->FieldByName("qty");
    // deFocusControl passes the address of a TField pointer. For a field the link does not own,
    // the pointer is left untouched.
    link.DataEvent(deFocusControl, qintptr(&other));
    EXPECT_EQ(other, ds->FieldByName("qty"));
    TField* mine = ds->FieldByName("name");
    link.DataEvent(deFocusControl, qintptr(&mine));
    // The link's own field, on an enabled and shown editor, is answered by setting the pointer to
    // nullptr.
    EXPECT_EQ(mine, nullptr);
    editor.setEnabled(false);
    mine = ds->FieldByName("name");
    link.DataEvent(deFocusControl, qintptr(&mine));
    // A disabled editor cannot take focus, so the pointer is left as it was.
    EXPECT_NE(mine, nullptr);
}

TEST(FieldLists, NamesAndValues)
{
    auto ds = NumberedDataSet(2);
    EXPECT_TRUE(IsNumberFieldType(ftBCD));
    EXPECT_TRUE(IsNumberFieldType(ftSmallint));
    // Of these types, BCD and Smallint count as numbers, while AutoInc and Largeint do not.
    EXPECT_FALSE(IsNumberFieldType(ftAutoInc));
    EXPECT_FALSE(IsNumberFieldType(ftLargeint));
    EXPECT_FALSE(IsNumberFieldType(ftString));
    // The fields come back in list order, so qty is first, and a space after the semicolon is
    // accepted.
    const TFieldsArrGx fields = FieldsToArray(ds.get(), nullptr, "qty; id");
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->FieldName(), QStringLiteral("qty"));
    QObject owner;
    owner.setObjectName("grid1");
    try {
        FieldsToArray(ds.get(), &owner, "id;nosuch");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("grid1: 找不到字段“nosuch”"));
    }
    ds->Edit();
    SetFieldsValue(ds.get(), "id;qty", VarArrayOf({Variant(5), Variant(1.5)}));
    // A single value for two fields throws EVariantError and leaves id at the 5 it was given just
    // before.
    EXPECT_THROW(SetFieldsValue(ds.get(), "id;qty", Variant(3)), EVariantError);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 5);
    SetFieldsValue(ds.get(), "id;qty", Variant::Null());
    EXPECT_TRUE(ds->FieldByName("id")->IsNull());
    EXPECT_TRUE(ds->FieldByName("qty")->IsNull());
    ds->Cancel();
}
