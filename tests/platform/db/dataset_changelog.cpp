// The client dataset's change log, its delta, merging and cancelling, data packets and the
// provider.
#include "dataset_support.h"

using namespace dstest;

namespace {

// One row of a delta: its update status and one value per field, in field order.
struct DeltaRow {
    TUpdateStatus status;
    std::vector<Variant> values;   // Unassigned where the row holds no value
};

// Reads a delta back the way the change writer does: loaded into a client dataset and walked.
std::vector<DeltaRow> ReadDelta(const TDataPacket& delta)
{
    TClientDataSet d;
    d.SetData(delta);
    std::vector<DeltaRow> rows;
    for (d.First(); !d.Eof(); d.Next()) {
        DeltaRow r{d.UpdateStatus(), {}};
        // NewValue is read so that fields a modified row does not carry come back as Unassigned
        // rather than Null.
        for (TField* f : d.Fields())
            r.values.push_back(f->NewValue());
        rows.push_back(r);
    }
    return rows;
}

// The amount field is BCD and reads back as a Currency value, so expected amounts are built the
// same way.
Variant Cur(double v) { return Variant(Currency::FromDouble(v)); }
const Variant U;   // Unassigned

// One located, edited and posted record, which adds one change to the log. A failed ASSERT leaves
// only this helper; the calling test goes on.
void Modify(TDataSet& ds, int id, const char* field, const Variant& v)
{
    ASSERT_TRUE(ds.Locate("id", id));
    ds.Edit();
    ds.FieldByName(field)->SetValue(v);
    ds.Post();
}

} // namespace

// Each case starts from Numbers(3), whose rows hold id, "r<id>", grp and id/10, as the expected
// rows show. An edit logs an usUnmodified row with the old values, then an usModified row holding
// only the changed fields. Further edits of that record fold into the same pair, while ChangeCount
// still counts every post.
TEST(ChangeLog, EachKindOfChangeGivesItsDeltaRows)
{
    struct Case {
        const char* name;
        std::function<void(TClientDataSet&)> change;
        int changeCount;
        std::vector<DeltaRow> delta;
    };
    const std::vector<Case> cases = {
        {"edit", [](TClientDataSet& ds) { Modify(ds, 2, "name", "two"); }, 1,
         {{usUnmodified, {2, "r2", 2, Cur(0.2)}}, {usModified, {U, "two", U, U}}}},
        {"edit to Null", [](TClientDataSet& ds) { Modify(ds, 2, "amount", Variant::Null()); }, 1,
         {{usUnmodified, {2, "r2", 2, Cur(0.2)}}, {usModified, {U, U, U, Variant::Null()}}}},
        {"two edits of one record", [](TClientDataSet& ds) { Modify(ds, 2, "name", "a"); Modify(ds, 2, "grp", 7); }, 2,
         {{usUnmodified, {2, "r2", 2, Cur(0.2)}}, {usModified, {U, "a", 7, U}}}},
        {"insert", [](TClientDataSet& ds) { ds.AppendRecord({9, "new", 1, Cur(1.5)}); }, 1,
         {{usInserted, {9, "new", 1, Cur(1.5)}}}},
        {"insert then edit", [](TClientDataSet& ds) { ds.AppendRecord({9, "new", 1, Cur(1.5)}); Modify(ds, 9, "name", "newer"); }, 2,
         {{usInserted, {9, "newer", 1, Cur(1.5)}}}},
        {"delete", [](TClientDataSet& ds) { ds.Locate("id", 3); ds.Delete(); }, 1,
         {{usDeleted, {3, "r3", 0, Cur(0.3)}}}},
        {"edit then delete keeps the old values", [](TClientDataSet& ds) { Modify(ds, 3, "name", "x"); ds.Delete(); }, 2,
         {{usDeleted, {3, "r3", 0, Cur(0.3)}}}},
        {"insert then delete leaves nothing", [](TClientDataSet& ds) { ds.AppendRecord({9, "new", 1, Cur(1.5)}); ds.Delete(); }, 0, {}},
        {"edit then cancel leaves nothing", [](TClientDataSet& ds) { ds.Edit(); ds.FieldByName("name")->SetAsString("zz"); ds.Cancel(); }, 0, {}},
        {"changes in the order made", [](TClientDataSet& ds) {
             Modify(ds, 3, "grp", 5);
             ds.Locate("id", 1); ds.Delete();
             ds.AppendRecord({9, "new", 1, Cur(1.5)});
             // Record 3's two edits share one pair, placed where the record was first changed,
             // ahead of the delete and the insert. ChangeCount is still 4, one per post.
             Modify(ds, 3, "name", "c"); }, 4,
         {{usUnmodified, {3, "r3", 0, Cur(0.3)}}, {usModified, {U, "c", 5, U}},
          {usDeleted, {1, "r1", 1, Cur(0.1)}}, {usInserted, {9, "new", 1, Cur(1.5)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = Numbers(3);
        EXPECT_EQ(ds->ChangeCount(), 0);
        c.change(*ds);
        EXPECT_EQ(ds->ChangeCount(), c.changeCount);
        std::vector<DeltaRow> rows = ReadDelta(ds->Delta());
        ASSERT_EQ(rows.size(), c.delta.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].status, c.delta[i].status);
            ASSERT_EQ(rows[i].values.size(), c.delta[i].values.size());
            for (size_t f = 0; f < rows[i].values.size(); ++f) {
                const Variant& got = rows[i].values[f];
                const Variant& want = c.delta[i].values[f];
                // The type is checked on its own so that an expected Unassigned and an expected
                // Null are each tested directly.
                EXPECT_EQ(got.Type(), want.Type()) << "field " << f;
                EXPECT_TRUE(got == want) << "field " << f << ": " << got.ToString().toStdString();
            }
        }
    }
}

// Once loaded as a dataset, the fields a modified row leaves out read as Null.
TEST(ChangeLog, UnchangedFieldsOfAModifiedDeltaRowReadAsNull)
{
    auto ds = Numbers(3);
    Modify(*ds, 1, "grp", 4);
    TClientDataSet d;
    d.SetData(ds->Delta());
    d.First();
    EXPECT_EQ(d.UpdateStatus(), usUnmodified);
    d.Next();
    EXPECT_EQ(d.UpdateStatus(), usModified);
    EXPECT_TRUE(d.FieldByName("id")->IsNull());
    EXPECT_TRUE(d.FieldByName("name")->IsNull());
    EXPECT_EQ(d.FieldByName("grp")->AsInteger(), 4);
}

TEST(ChangeLog, UpdateStatusOfTheCurrentRecord)
{
    auto ds = Numbers(3);
    EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
    Modify(*ds, 2, "grp", 9);
    EXPECT_EQ(ds->UpdateStatus(), usModified);
    // An appended record counts as inserted as soon as it is begun, before it is posted.
    ds->Append();
    EXPECT_EQ(ds->UpdateStatus(), usInserted);
    ds->FieldByName("id")->SetAsInteger(4);
    ds->Post();
    EXPECT_EQ(ds->UpdateStatus(), usInserted);
    EXPECT_TRUE(ds->FieldByName("id")->OldValue().IsNull());   // nothing before an insert
    ds->Locate("id", 2);
    ds->Edit();
    ds->FieldByName("grp")->SetAsInteger(1);
    // While editing, OldValue is record 2's original grp of 2 and NewValue is the pending one.
    // Cancel drops the edit.
    EXPECT_EQ(ds->FieldByName("grp")->OldValue().ToInt(), 2);   // the value before any change
    EXPECT_EQ(ds->FieldByName("grp")->NewValue().ToInt(), 1);
    ds->Cancel();
}

// Merging empties the log but keeps its effects: record 3 stays deleted, and 5 and the new name
// remain.
TEST(ChangeLog, MergeChangeLogAcceptsTheChanges)
{
    auto ds = Numbers(4);
    Modify(*ds, 2, "name", "two");
    ds->Locate("id", 3);
    ds->Delete();
    ds->AppendRecord({5, "five", 2, Cur(0.5)});
    ds->MergeChangeLog();
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_EQ(ds->Delta().RowCount(), 0);
    EXPECT_EQ(Ids(*ds), std::vector<int>({1, 2, 4, 5}));
    ds->Locate("id", 2);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "two");
    EXPECT_EQ(ds->UpdateStatus(), usUnmodified);
    // A new edit logs the merged value as the old one.
    Modify(*ds, 2, "name", "again");
    std::vector<DeltaRow> rows = ReadDelta(ds->Delta());
    ASSERT_EQ(rows.size(), 2u);
    // The first row of the new pair is the usUnmodified one, and its name field holds the merged
    // value.
    EXPECT_EQ(rows[0].values[1].ToString(), "two");
}

TEST(ChangeLog, CancelUpdatesBringsEveryRecordBack)
{
    auto ds = Numbers(4);
    Modify(*ds, 2, "name", "two");
    ds->Locate("id", 3);
    ds->Delete();
    ds->AppendRecord({5, "five", 2, Cur(0.5)});
    ds->Locate("id", 1);
    ds->Edit();
    ds->FieldByName("name")->SetAsString("pending");
    // CancelUpdates also abandons the edit still open on record 1, and the dataset leaves edit
    // state.
    ds->CancelUpdates();
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_EQ(Ids(*ds), std::vector<int>({1, 2, 3, 4}));
    ds->Locate("id", 2);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "r2");
    ds->Locate("id", 1);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "r1");
}

TEST(Packets, RoundTripKeepsRecordsTypesAndChangeLog)
{
    auto ds = Numbers(3);
    Modify(*ds, 1, "name", "one");
    ds->Locate("id", 2);
    ds->Delete();
    // The packet holds the two remaining records, since the deleted one is not among them,
    // together with the two-entry change log.
    TDataPacket p = ds->Data();
    ASSERT_FALSE(p.IsNull());
    EXPECT_EQ(p.RecordCount(), 2);

    TClientDataSet copy;
    copy.SetData(p);
    EXPECT_EQ(copy.FieldDefs(), ds->FieldDefs());
    EXPECT_EQ(Ids(copy), std::vector<int>({1, 3}));
    EXPECT_EQ(copy.ChangeCount(), 2);
    EXPECT_EQ(copy.FieldByName("amount")->DataType(), ftBCD);
    std::vector<DeltaRow> a = ReadDelta(ds->Delta()), b = ReadDelta(copy.Delta());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].status, b[i].status);
        EXPECT_TRUE(a[i].values == b[i].values);
    }
    // The packet is a value: later changes to either dataset do not reach it.
    Modify(copy, 1, "name", "changed");
    TClientDataSet third;
    third.SetData(p);
    third.First();
    EXPECT_EQ(third.FieldByName("name")->AsString(), "one");
    // A null packet closes the dataset.
    third.SetData(TDataPacket());
    EXPECT_FALSE(third.Active());
}

TEST(Packets, APacketHandedOverWholeGivesItsValuesAndASharedOneKeepsThem)
{
    auto ds = Numbers(3);
    Modify(*ds, 2, "name", "two");
    TDataPacket kept = ds->Data();
    TClientDataSet shared;
    // A copy of `kept` is handed over, so the packet content stays shared. The second SetData gets
    // a packet that nothing else holds. Both must show the same records and log.
    shared.SetData(TDataPacket(kept));   // handed over, but still held by `kept`
    TClientDataSet sole;
    sole.SetData(ds->Data());            // nothing else holds this one
    for (TClientDataSet* d : {&shared, &sole}) {
        EXPECT_EQ(Ids(*d), std::vector<int>({1, 2, 3}));
        ASSERT_TRUE(d->Locate("id", 2));
        EXPECT_EQ(d->FieldByName("name")->AsString(), "two");
        EXPECT_EQ(d->ChangeCount(), 1);
    }
    TClientDataSet again;
    again.SetData(kept);
    ASSERT_TRUE(again.Locate("id", 2));
    EXPECT_EQ(again.FieldByName("name")->AsString(), "two");
    EXPECT_EQ(again.FieldByName("amount")->Value(), ds->FieldByName("amount")->Value());

    // Values of another type are still converted to their fields' types.
    TFieldDefs amount;
    amount.Add("amount", ftBCD);
    auto raw = std::make_shared<TPacketContent>(amount);
    // The content holds a plain integer for a BCD field, and loading turns it into Currency 7.
    raw->AddRow({Variant(7)});
    TClientDataSet converted;
    converted.SetData(TDataPacket(std::move(raw)));
    EXPECT_EQ(converted.FieldByName("amount")->Value().Type(), VarType::Currency);
    EXPECT_EQ(converted.FieldByName("amount")->AsFloat(), 7.0);
}

TEST(Packets, AppendDataKeepsTheCurrentRecord)
{
    auto ds = Numbers(5);
    ds->Locate("id", 3);
    TBookmark bm = ds->GetBookmark();
    auto more = Numbers(4);
    // Appended rows join as unchanged data, with their duplicate ids 1..4 allowed. The current
    // record and its bookmark stay where they were.
    ds->AppendData(more->Data());
    EXPECT_EQ(ds->RecordCount(), 9);
    EXPECT_EQ(CurrentId(*ds), 3);
    EXPECT_EQ(ds->GetBookmark(), bm);
    EXPECT_EQ(ds->ChangeCount(), 0);      // appended rows are not changes

    TClientDataSet closed;
    closed.AppendData(more->Data());     // a closed dataset takes the packet as its data
    EXPECT_EQ(closed.RecordCount(), 4);
}

TEST(Packets, ProviderHandsTheFirstRowsOfADataSet)
{
    auto source = Numbers(10);
    source->Last();
    TDataSetProvider provider(source.get());
    // The provider starts from the first row even though its source sits on the last.
    TDataPacket p = provider.GetRecords(4);
    EXPECT_EQ(p.RecordCount(), 4);

    TClientDataSet cds;
    cds.SetProvider(&provider);
    cds.SetPacketRecords(3);
    // A packet size of 3 loads only the first three rows; -1 loads all ten.
    cds.Open();
    EXPECT_EQ(Ids(cds), std::vector<int>({1, 2, 3}));
    cds.Close();
    cds.SetPacketRecords(-1);
    cds.Open();
    EXPECT_EQ(cds.RecordCount(), 10);
    EXPECT_EQ(cds.Data().RecordCount(), 10);
}

// Each call below fails with an EDatabaseError carrying the given message: opening with no
// provider or packet, counting a closed dataset, creating with no fields, editing or appending
// while read-only, and deleting from an empty dataset.
TEST(Packets, ErrorsOfTheClientDataSet)
{
    TClientDataSet cds;
    ExpectError<EDatabaseError>([&] { cds.Open(); }, "缺少数据提供者或数据包");
    ExpectError<EDatabaseError>([&] { (void)cds.RecordCount(); }, "数据集未打开，不能执行此操作");
    ExpectError<EDatabaseError>([&] { cds.CreateDataSet(); }, "没有定义字段，不能创建数据集");
    EXPECT_TRUE(cds.Data().IsNull());
    auto ds = Numbers(2);
    ds->SetReadOnly(true);
    ExpectError<EDatabaseError>([&] { ds->Edit(); }, "数据集是只读的，不能修改");
    ExpectError<EDatabaseError>([&] { ds->Append(); }, "数据集是只读的，不能修改");
    ds->SetReadOnly(false);
    // Emptying removes every record without leaving any change in the log.
    ds->EmptyDataSet();
    ExpectError<EDatabaseError>([&] { ds->Delete(); }, "数据集没有记录，不能执行此操作");
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->ChangeCount(), 0);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof() && ds->Bof());
}

TEST(Packets, RecordsKeepTheirNaturalOrder)
{
    // Appended records, one inserted before another, and records edited while a filter is on
    // (an edited record goes back to its place among the others): the view and the packet list
    // them in the same order.
    auto ds = Numbers(3);
    ds->SetFilter("id <> 0");
    ds->SetFiltered(true);
    Modify(*ds, 1, "name", "one");
    ds->AppendRecord({10, "ten", 1, Cur(1)});
    EXPECT_EQ(Ids(*ds), std::vector<int>({1, 2, 3, 10}));
    ASSERT_TRUE(ds->Locate("id", 2));
    // InsertRecord places the record before the current one, id 2.
    ds->InsertRecord({9, "nine", 1, Cur(1)});
    ds->AppendRecord({11, "eleven", 1, Cur(1)});
    // Records edited while the filter is on keep their places: 9 stays before 2, and 3 before 10.
    Modify(*ds, 9, "name", "nine!");
    Modify(*ds, 3, "name", "three");
    const std::vector<int> order({1, 9, 2, 3, 10, 11});
    EXPECT_EQ(Ids(*ds), order);
    TClientDataSet copy;
    copy.SetData(ds->Data());
    EXPECT_EQ(Ids(copy), order);
}

TEST(Packets, ALoadedViewFollowsEveryChange)
{
    // A packet's records loaded as they are, then changed each way a view changes: the records
    // in view, their numbers, their change status and the packet handed back agree.
    struct Case {
        const char* name;
        std::function<void(TClientDataSet&)> change;
        std::vector<int> ids;   // in view order afterwards
        int changeCount;
    };
    // Deleting goes through Locate, so a missing id fails the case instead of deleting another
    // record.
    const auto remove = [](TClientDataSet& ds, int id) {
        ASSERT_TRUE(ds.Locate("id", id));
        ds.Delete();
    };
    const std::vector<Case> cases = {
        {"as loaded", [](TClientDataSet&) {}, {1, 2, 3, 4, 5, 6}, 0},
        {"appended", [](TClientDataSet& ds) { ds.AppendRecord({7, "r7", 1, Cur(0.7)}); }, {1, 2, 3, 4, 5, 6, 7}, 1},
        {"inserted inside", [](TClientDataSet& ds) { ASSERT_TRUE(ds.Locate("id", 3)); ds.InsertRecord({9, "r9", 0, Cur(0.9)}); },
         {1, 2, 9, 3, 4, 5, 6}, 1},
        {"edited", [](TClientDataSet& ds) { Modify(ds, 4, "name", "four"); }, {1, 2, 3, 4, 5, 6}, 1},
        {"deleted inside", [&](TClientDataSet& ds) { remove(ds, 2); }, {1, 3, 4, 5, 6}, 1},
        {"deleted last, then appended", [&](TClientDataSet& ds) { remove(ds, 6); ds.AppendRecord({8, "r8", 2, Cur(0.8)}); },
         {1, 2, 3, 4, 5, 8}, 2},
        {"deleted, then cancelled", [&](TClientDataSet& ds) { remove(ds, 5); ds.CancelUpdates(); }, {1, 2, 3, 4, 5, 6}, 0},
        {"deleted, then merged", [&](TClientDataSet& ds) { remove(ds, 1); ds.MergeChangeLog(); }, {2, 3, 4, 5, 6}, 0},
        {"sorted", [](TClientDataSet& ds) { ds.SetIndexFieldNames("id DESC"); }, {6, 5, 4, 3, 2, 1}, 0},
        {"sorted and back", [](TClientDataSet& ds) { ds.SetIndexFieldNames("grp;id"); ds.SetIndexFieldNames(""); },
         {1, 2, 3, 4, 5, 6}, 0},
        {"filtered", [](TClientDataSet& ds) { ds.SetFilter("grp = 1"); ds.SetFiltered(true); }, {1, 4}, 0},
        {"more rows appended", [](TClientDataSet& ds) { ds.AppendData(Numbers(2)->Data()); }, {1, 2, 3, 4, 5, 6, 1, 2}, 0},
        {"edited after more rows", [](TClientDataSet& ds) { ds.AppendData(Numbers(8)->Data()); Modify(ds, 8, "name", "eight"); },
         {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 8}, 1},
        {"emptied", [](TClientDataSet& ds) { ds.EmptyDataSet(); ds.AppendRecord({1, "r1", 1, Cur(0.1)}); }, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        ds.SetData(Numbers(6)->Data());
        c.change(ds);
        ASSERT_EQ(Ids(ds), c.ids);
        EXPECT_EQ(ds.RecordCount(), int(c.ids.size()));
        EXPECT_EQ(ds.ChangeCount(), c.changeCount);
        // Each record is found at its number, and has it.
        for (int n = 1; n <= int(c.ids.size()); ++n) {
            ds.SetRecNo(n);
            EXPECT_EQ(CurrentId(ds), c.ids[size_t(n - 1)]) << "record " << n;
            EXPECT_EQ(ds.RecNo(), n);
            // A bookmark taken at record n must bring back the same record number after moving to
            // the first record.
            const TBookmark bm = ds.GetBookmark();
            ds.First();
            ds.GotoBookmark(bm);
            EXPECT_EQ(ds.RecNo(), n);
        }
        // The packet handed back lists the records of the view (unsorted, unfiltered as it is).
        if (ds.IndexFieldNames().isEmpty() && !ds.Filtered()) {
            TClientDataSet copy;
            copy.SetData(ds.Data());
            // The reloaded packet must carry the same change count, so the log travels with the
            // records.
            EXPECT_EQ(Ids(copy), c.ids);
            EXPECT_EQ(copy.ChangeCount(), c.changeCount);
        }
    }
}
