/*
 * Aggregate items (TDBSum) live in a TDBSumCollection that reports every insert, removal or
 * setting change to its producer, and the producer answers with a full recalculation. The producer
 * places a Hook in each dataset event slot it watches, keeping the handler it found and calling it
 * from its own handler. RecalcAll rebuilds every result in one walk over the records, but only
 * once the hooks are in place (FEventsOverloaded). After that, the edit, insert, post and delete
 * handlers adjust each result using the record's contribution captured in Value and VarValue. In
 * virtual mode the same walk also fills the bookmark list that supplies record numbers.
 */
#include "DBSumLst.h"
#include "GxLibVCL.h"
#include <cmath>

namespace {

// Adds a floating-point value to a Currency as the footer arithmetic does: the sum
// is rounded to four decimals (ties to even) at every addition.
Currency AddFloat(Currency c, double v)
{
    const double raw = std::nearbyint(double(c.Raw()) + v * double(Currency::Scale));
    // The negated test also rejects NaN, which fails both comparisons, so the qint64 cast below
    // only ever sees a value inside its range.
    if (!(raw > -9.2e18 && raw < 9.2e18))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return Currency::FromRaw(qint64(raw));
}

// new raw value = round(old + value - captured), one rounding.
Currency AddFloatLess(Currency c, double v, Currency less)
{
    // The captured contribution is taken off in raw integer units first, so the result is rounded
    // once instead of twice.
    return AddFloat(Currency::FromRaw(c.Raw() - less.Raw()), v);
}

// Divides the raw sum and rounds the raw result, e.g. raw 10 over a count of 4 gives 2.5, rounded
// to 2 under the default ties-to-even mode.
Currency Average(Currency sum, int count)
{
    // No non-null values gives the default Currency, the same value ClearSumValues resets to.
    if (count == 0)
        return Currency();
    return Currency::FromRaw(qint64(std::nearbyint(double(sum.Raw()) / count)));
}

// One count unit carries the raw value Scale, so adding kOne per record keeps counts on the same
// scale as money values.
const Currency kOne = Currency::FromRaw(Currency::Scale);

} // namespace

// ---------------------------------------------------------------------------
// TDBSum

TDBSum::TDBSum(TDBSumCollection* collection)
{
    // A fresh item reads as having no previous non-null value, which the average adjustments test.
    VarValue = Variant::Null();
    // Insert sets FCollection and makes the collection notify its owner.
    if (collection)
        collection->Insert(this);
}

TDBSum::~TDBSum()
{
    // Remove erases the item from the collection's list and notifies the owner. Clear relies on
    // this to shrink its list.
    if (FCollection)
        FCollection->Remove(this);
}

void TDBSum::SetFieldName(const QString& value)
{
    // An unchanged value returns early, so no recalculation is triggered.
    if (value == FFieldName)
        return;
    FFieldName = value;
    // Changed reaches the producer's SumItemsChanged, which starts a full recalculation.
    Changed();
}

void TDBSum::SetGroupOperation(TGroupOperation value)
{
    if (value == FGroupOperation)
        return;
    FGroupOperation = value;
    Changed();
}

void TDBSum::Assign(const TDBSum& source)
{
    // The fields are written directly rather than through the setters, so the whole copy costs a
    // single Changed notification.
    FGroupOperation = source.FGroupOperation;
    FFieldName = source.FFieldName;
    Value = source.Value;
    SumValue = source.SumValue;
    Changed();
}

void TDBSum::Changed()
{
    // A detached item notifies nobody.
    if (FCollection)
        FCollection->Update(this);
}

// ---------------------------------------------------------------------------
// TDBSumCollection

TDBSumCollection::TDBSumCollection(TDBSumListProducer* owner) : FOwner(owner) {}

TDBSumCollection::~TDBSumCollection()
{
    // The owner is cleared first, so deleting the items below cannot call back into a producer
    // that is being torn down.
    FOwner = nullptr;
    Clear();
}

TDBSum* TDBSumCollection::Add()
{
    // The TDBSum constructor registers the item through Insert. The collection deletes it in
    // Clear.
    return new TDBSum(this);
}

void TDBSumCollection::Insert(TDBSum* item)
{
    item->FCollection = this;
    FItems.push_back(item);
    // Update does nothing while BeginUpdate is pending, so batched changes end with one
    // notification.
    Update(nullptr);
}

void TDBSumCollection::Remove(TDBSum* item)
{
    // std::erase removes every occurrence of the pointer.
    std::erase(FItems, item);
    item->FCollection = nullptr;
    Update(nullptr);
}

void TDBSumCollection::Clear()
{
    // An empty list returns before BeginUpdate/EndUpdate, which would otherwise still notify the
    // owner.
    if (FItems.empty())
        return;
    BeginUpdate();
    // Each delete runs ~TDBSum, which calls Remove and pops the item from FItems. That is what
    // makes this loop end.
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

void TDBSumCollection::Assign(const TDBSumCollection& source)
{
    // The outer BeginUpdate keeps Clear's own EndUpdate and each Add from notifying, so the owner
    // hears once, at the final EndUpdate.
    BeginUpdate();
    try {
        Clear();
        for (const TDBSum* item : source.FItems)
            Add()->Assign(*item);
    } catch (...) {
        // The count is restored before rethrowing, otherwise every later change would stay silent.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TDBSumCollection::EndUpdate()
{
    // The positive check keeps the counter from going below zero on an unbalanced call. Only the
    // step that reaches zero notifies.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Update(nullptr);
}

void TDBSumCollection::Update(TDBSum*)
{
    // The item argument is ignored: any change leads to the same owner notification.
    if (FUpdateCount == 0 && FOwner)
        FOwner->SumItemsChanged();
}

TDBSum* TDBSumCollection::GetSumByOpAndFName(TGroupOperation operation, const QString& fieldName) const
{
    // Linear scan that returns the first match, or nullptr when no item matches.
    for (TDBSum* item : FItems)
        if (item->GroupOperation() == operation && NlsCompareText(item->FieldName(), fieldName) == 0)
            return item;
    return nullptr;
}

// ---------------------------------------------------------------------------
// TSLBookmarkListGx

TDataSet* TSLBookmarkListGx::GetDataSet() const
{
    // Read on every call, so the bookmark list follows whatever dataset the producer currently
    // points at.
    return FProducer->DataSet();
}

// ---------------------------------------------------------------------------
// Event hooks. The dataset has one handler slot per event; the producer puts its
// own handler there and keeps the one it found, calling it in turn. A hook that
// is unhooked while another handler has been chained after it stays in that chain
// as a plain pass-through to the handler it had found, so that nothing ever calls
// into a producer that is gone and no later handler is thrown away.

struct TDBSumListProducer::HookLink {
    // Null once the hook is cut loose. The Hook then only forwards to saved.
    TDBSumListProducer* producer;
    HookedEvent event;
    // The handler that occupied the slot when this hook was installed.
    TDataSetEvent saved;
};

struct TDBSumListProducer::Hook {
    // Shared between the copy stored in the dataset's slot and FHooks, so clearing producer
    // through FHooks is seen by the stored hook.
    std::shared_ptr<HookLink> link;
    void operator()(TDataSet* dataSet) const
    {
        // The slot holding this hook may be reassigned while it runs: keep the link.
        const std::shared_ptr<HookLink> keep = link;
        if (keep->producer) {
            // The producer's handler calls the saved handler itself through CallSaved, so this
            // branch does not call it again.
            keep->producer->Dispatch(keep->event, dataSet);
        } else if (keep->saved) {
            // The saved handler is copied before the call because the call may splice the chain
            // and overwrite link->saved.
            const TDataSetEvent saved = keep->saved;
            saved(dataSet);
        }
    }
};

TDBSumListProducer::TDataSetEvent& TDBSumListProducer::Slot(HookedEvent event)
{
    switch (event) {
    case heAfterEdit: return FDataSet->AfterEdit;
    case heAfterInsert: return FDataSet->AfterInsert;
    case heAfterOpen: return FDataSet->AfterOpen;
    case heAfterPost: return FDataSet->AfterPost;
    case heAfterScroll: return FDataSet->AfterScroll;
    case heBeforeDelete: return FDataSet->BeforeDelete;
    case heAfterClose: return FDataSet->AfterClose;
    case heAfterCancel: return FDataSet->AfterCancel;
    // Reached only for heMasterAfterScroll, so FMasterDataset must be non-null whenever that event
    // is installed or spliced.
    default: return FMasterDataset->AfterScroll;
    }
}

void TDBSumListProducer::Install(HookedEvent event)
{
    TDataSetEvent& slot = Slot(event);
    // The current handler is captured as saved before the slot is overwritten. Swapping the two
    // steps would make the hook call itself.
    auto link = std::make_shared<HookLink>(HookLink{this, event, slot});
    slot = Hook{link};
    FHooks[event] = link;
}

void TDBSumListProducer::Uninstall(HookedEvent event)
{
    // The local copy keeps the link alive after FHooks lets go of it.
    const std::shared_ptr<HookLink> link = FHooks[event];
    if (!link)
        return;
    FHooks[event].reset();
    // Cleared before the splice, so if the hook cannot be spliced out it stays behind only as a
    // forwarder.
    link->producer = nullptr;
    // Splice the hook out of the chain where it can be found; otherwise it stays
    // behind as a pass-through.
    TDataSetEvent* current = &Slot(event);
    // Walks from the slot through each Hook's saved handler. For example, if the slot holds
    // another producer's hook whose saved is ours, the second step replaces ours with its own
    // saved handler.
    while (current && *current) {
        Hook* hook = current->target<Hook>();
        // A handler that is not a Hook cannot be looked into, so the walk stops and our hook stays
        // as a pass-through.
        if (!hook)
            break;
        if (hook->link == link) {
            *current = link->saved;
            break;
        }
        current = &hook->link->saved;
    }
}

void TDBSumListProducer::CallSaved(HookedEvent event, TDataSet* dataSet)
{
    const std::shared_ptr<HookLink> link = FHooks[event];
    if (link && link->saved) {
        // The handler is copied so that it can rearrange the slot chain while it runs.
        const TDataSetEvent saved = link->saved;
        saved(dataSet);
    }
}

void TDBSumListProducer::Dispatch(HookedEvent event, TDataSet* dataSet)
{
    switch (event) {
    case heAfterEdit: DataSetAfterEdit(dataSet); break;
    case heAfterInsert: DataSetAfterInsert(dataSet); break;
    case heAfterOpen: DataSetAfterOpen(dataSet); break;
    case heAfterPost: DataSetAfterPost(dataSet); break;
    case heAfterScroll: DataSetAfterScroll(dataSet); break;
    case heBeforeDelete: DataSetBeforeDelete(dataSet); break;
    case heAfterClose: DataSetAfterClose(dataSet); break;
    case heAfterCancel: DataSetAfterCancel(dataSet); break;
    default: MasterDataSetAfterScroll(dataSet); break;
    }
}

// ---------------------------------------------------------------------------
// TDBSumListProducer

TDBSumListProducer::TDBSumListProducer(QObject* owner)
    : FOwner(owner),
      FSumCollection(std::make_unique<TDBSumCollection>(this)),
      FVirtualRecList(std::make_unique<TSLBookmarkListGx>(this))
{
}

TDBSumListProducer::~TDBSumListProducer()
{
    // The events are handed back whatever the owner's state: a hook left behind
    // would call into a freed producer.
    FDestroying = true;
    // Cleared so that no handler still running during teardown adjusts sums.
    FActive = false;
    UnhookDataSetEvents();
    TDataSet* const dataSet = FDataSet;
    // The field is cleared before Watch, because Watch keeps the free notification of any dataset
    // still held in FDataSet or FMasterDataset.
    FDataSet = nullptr;
    Watch(dataSet, nullptr);
}

// The producer learns when a dataset it points at is freed.
void TDBSumListProducer::Watch(TDataSet* old, TDataSet* now)
{
    // Callers must clear or replace the pointer field before calling, or the old dataset stays
    // watched.
    if (old == now)
        return;
    if (old && old != FDataSet && old != FMasterDataset)
        old->RemoveFreeNotification(this);
    if (now)
        now->AddFreeNotification(this, [this](TDataSet* dataSet) { DataSetFreed(dataSet); });
}

void TDBSumListProducer::DataSetFreed(TDataSet* dataSet)
{
    // The event slots go with the dataset: the hooks are only cut loose, never spliced out.
    for (int e = heAfterEdit; e < heCount; ++e) {
        // The master scroll hook belongs to the master dataset, and every other hook belongs to
        // the main dataset. One dataset can be both.
        const bool onIt = e == heMasterAfterScroll ? dataSet == FMasterDataset : dataSet == FDataSet;
        if (onIt && FHooks[e]) {
            // Cutting the producer makes any copy of the hook still chained elsewhere forward
            // only.
            FHooks[e]->producer = nullptr;
            FHooks[e].reset();
        }
    }
    if (dataSet == FMasterDataset)
        FMasterDataset = nullptr;
    // If only the master was freed, the main dataset's hooks stay installed.
    if (dataSet != FDataSet)
        return;
    if (FMasterDataset && FHooks[heMasterAfterScroll])
        Uninstall(heMasterAfterScroll);   // the master stays: its slot is handed back
    TDataSet* const master = FMasterDataset;
    FMasterDataset = nullptr;
    // Called after the field is cleared, so the master's free notification really is removed.
    Watch(master, nullptr);
    FDataSet = nullptr;
    // Cleared so that SetDataSetEvents will hook the next dataset.
    FEventsOverloaded = false;
    FVirtualRecList->Clear();
    // No sums are cleared or announced from within the destructor.
    if (!FDestroying)
        ClearSumValues();
}

void TDBSumListProducer::SumItemsChanged()
{
    // RecalcAll makes its own checks for active state, dataset and hooks.
    if (!FDestroying && !OwnerLoading() && !OwnerDestroying())
        RecalcAll();
}

bool TDBSumListProducer::DataSetIsSequenced() const
{
    return FDataSet && FDataSet->IsSequenced();
}

bool TDBSumListProducer::VirtualMode()
{
    // Bookmarks stand in for record numbers only when the dataset cannot number its records and
    // VirtualRecords is on.
    return FDataSet && !DataSetIsSequenced() && FVirtualRecords;
}

void TDBSumListProducer::SetActive(bool value)
{
    if (value == FActive)
        return;
    if (value)
        Activate(true);
    else
        Deactivate(true);
}

void TDBSumListProducer::Activate(bool recalcAll)
{
    // The flag is set even while suspended, so ActivateAfterLoad can hook and recalculate later.
    FActive = true;
    if (Suspended())
        return;
    SetDataSetEvents();
    if (recalcAll)
        RecalcAll();
}

void TDBSumListProducer::Deactivate(bool clearSumValues)
{
    // Also recorded while suspended, when nothing is unhooked.
    FActive = false;
    if (Suspended())
        return;
    UnhookDataSetEvents();
    if (clearSumValues)
        ClearSumValues();
}

void TDBSumListProducer::ActivateAfterLoad()
{
    if (FDataSet && FActive)
        Activate(true);
}

void TDBSumListProducer::SetDataSet(TDataSet* value)
{
    if (value == FDataSet)
        return;
    TDataSet* const old = FDataSet;
    // While suspended nothing is hooked, so only the pointer and the free notification change.
    if (Suspended()) {
        FDataSet = value;
        Watch(old, value);
        return;
    }
    const bool wasActive = FActive;
    // The hooks are removed while FDataSet still names the old dataset, because Slot finds the
    // slots through FDataSet.
    Deactivate(true);
    FDataSet = value;
    Watch(old, value);
    if (wasActive)
        Activate(true);
}

void TDBSumListProducer::SetExternalRecalc(bool value)
{
    if (value == FExternalRecalc)
        return;
    FExternalRecalc = value;
    // Any change recalculates: turning it on clears the values and skips the pass.
    RecalcAll();
}

void TDBSumListProducer::SetVirtualRecords(bool value)
{
    if (value == FVirtualRecords)
        return;
    FVirtualRecords = value;
    // Only turning it on rebuilds the bookmarks. When off, RecordCount and RecNo go to the dataset
    // directly.
    if (value)
        RecalcAll();
}

void TDBSumListProducer::Assign(const TDBSumListProducer& source)
{
    // The active state and dataset come first, so the collection copy below recalculates against
    // the copied dataset. That copy still fires this producer's own event handlers, which are
    // copied afterwards.
    SetActive(source.FActive);
    SetDataSet(source.FDataSet);
    SetExternalRecalc(source.FExternalRecalc);
    FSumCollection->Assign(*source.FSumCollection);
    SumListChanged = source.SumListChanged;
    SetVirtualRecords(source.FVirtualRecords);
    OnAfterRecalcAll = source.OnAfterRecalcAll;
    OnRecalcAll = source.OnRecalcAll;
}

void TDBSumListProducer::NotifyChanged()
{
    if (SumListChanged)
        SumListChanged(this);
}

void TDBSumListProducer::ClearSumValues()
{
    // Every item is reset, including those that do not count. VarValue is kept.
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        item->SumValue = Currency();
        item->Value = Currency();
        item->FSumValueAsSum = Currency();
        item->FNotNullRecordCount = 0;
    }
    NotifyChanged();
}

int TDBSumListProducer::RecordCount()
{
    if (!FDataSet)
        return 0;
    if (VirtualMode() && FActive)
        return FVirtualRecList->Count();
    return FDataSet->RecordCount();
}

bool TDBSumListProducer::IsSequenced()
{
    if (!FDataSet)
        return false;
    if (DataSetIsSequenced())
        return true;
    if (!FVirtualRecords || !FActive)
        return false;
    // Virtual numbering applies once bookmarks exist, or when the dataset is empty (Bof and Eof
    // both true).
    return FVirtualRecList->Count() > 0 || (FDataSet->Bof() && FDataSet->Eof());
}

int TDBSumListProducer::GetRecNo()
{
    if (!FDataSet)
        return -1;
    if (VirtualMode() && FActive)
        return BookmarkToRecNo(FDataSet->GetBookmark()) + 1;
    return FDataSet->RecNo();
}

void TDBSumListProducer::SetRecNo(int value)
{
    if (!FDataSet)
        return;
    if (VirtualMode() && FActive) {
        // Record numbers outside 1..Count are ignored.
        if (value >= 1 && value <= FVirtualRecList->Count())
            FDataSet->GotoBookmark(FVirtualRecList->GetItem(value - 1));
    } else {
        FDataSet->SetRecNo(value);
    }
}

int TDBSumListProducer::BookmarkToRecNo(const TBookmark& bookmark)
{
    const int count = FVirtualRecList->Count();
    if (count == 0 || bookmark.IsEmpty())
        return -1;
    // The search starts at the last index found, since successive lookups are usually near each
    // other in the ordered list.
    int i = (FOldRecNo < 0 || FOldRecNo >= count) ? 0 : FOldRecNo;
    int direction = 0;   // the walk turns back only when the bookmark is missing
    while (i >= 0 && i < count) {
        const int c = DataSetCompareBookmarks(FDataSet, FVirtualRecList->GetItem(i), bookmark);
        if (c == 0) {
            FOldRecNo = i;
            return i;
        }
        // A positive comparison means the entry lies after the bookmark, so the walk steps back.
        const int step = c > 0 ? -1 : 1;
        // Turning back means the bookmark falls between two neighbouring entries and is not in the
        // list. For example, from 5, entries 5 and 6 compare lower and 7 higher, so the result is
        // -1.
        if (direction != 0 && step != direction)
            return -1;
        direction = step;
        i += step;
    }
    return -1;
}

void TDBSumListProducer::SetDataSetEvents()
{
    // Already hooked, or no dataset: nothing to do, so repeated calls never stack hooks.
    if (!FDataSet || FEventsOverloaded)
        return;
    // The master is found through the dataset's MasterSource property.
    FMasterDataset = GetDataSetFromDataSourceProp(FDataSet, QStringLiteral("MasterSource"));
    Watch(nullptr, FMasterDataset);
    // The main dataset's events run in order up to heAfterCancel. The master's scroll event is
    // handled separately and only when a master exists.
    for (int e = heAfterEdit; e <= heAfterCancel; ++e)
        Install(HookedEvent(e));
    if (FMasterDataset)
        Install(heMasterAfterScroll);
    FEventsOverloaded = true;
}

void TDBSumListProducer::UnhookDataSetEvents()
{
    if (!FEventsOverloaded)
        return;
    for (int e = heAfterEdit; e < heCount; ++e)
        if (FHooks[e] && (e != heMasterAfterScroll || FMasterDataset))
            Uninstall(HookedEvent(e));
    TDataSet* const master = FMasterDataset;
    FMasterDataset = nullptr;
    Watch(master, nullptr);
    FEventsOverloaded = false;
    // Bookmarks would no longer be maintained without the hooks.
    FVirtualRecList->Clear();
}

void TDBSumListProducer::RememberFilter()
{
    FFiltered = FDataSet->Filtered();
    // This snapshot is the baseline DataSetAfterScroll compares against to detect a filter change.
    FFilter = FDataSet->Filter();
}

void TDBSumListProducer::RecalcAll()
{
    // The pass needs the hooks in place, since the later incremental updates come only through
    // them.
    if (Suspended() || !FActive || !FDataSet || !FDataSet->Active() || !FEventsOverloaded)
        return;
    ClearSumValues();
    // Forces the next bookmark search to start at the beginning of the list.
    FOldRecNo = -1;
    if (OnRecalcAll)
        OnRecalcAll(this);

    bool controlsDisabled = false;
    TBookmark remembered;
    // Runs on every exit, including after an exception: it records the filter, clears FChanging
    // and notifies listeners.
    auto leave = [&] {
        RememberFilter();
        FChanging = false;
        NotifyChanged();
    };
    try {
        if (FExternalRecalc) {
            // External recalculation leaves the cleared values as they are and skips the pass and
            // OnAfterRecalcAll.
            leave();
            return;
        }
        // A walk is needed to collect bookmarks in virtual mode or to fill any counting item.
        bool needPass = VirtualMode();
        for (int i = 0; i < FSumCollection->Count() && !needPass; ++i)
            needPass = FSumCollection->Items(i)->Counts();
        if (needPass) {
            std::vector<TField*> fields(size_t(FSumCollection->Count()), nullptr);
            for (int i = 0; i < FSumCollection->Count(); ++i) {
                const TDBSum* item = FSumCollection->Items(i);
                if (!item->FieldName().isEmpty())
                    fields[size_t(i)] = FDataSet->FieldByName(item->FieldName());
            }
            remembered = FDataSet->GetBookmark();
            // Controls are disabled so the walk over all records does not repaint bound controls
            // at each step.
            FDataSet->DisableControls();
            controlsDisabled = true;
            FVirtualRecList->Clear();
            // While set, the scroll handlers fired by First and Next return early instead of
            // recalculating again.
            FChanging = true;
            const bool virtualMode = VirtualMode();

            FDataSet->First();
            while (!FDataSet->Eof()) {
                for (int i = 0; i < FSumCollection->Count(); ++i) {
                    TDBSum* item = FSumCollection->Items(i);
                    TField* field = fields[size_t(i)];
                    switch (item->GroupOperation()) {
                    case goSum:
                        if (field && !field->IsNull())
                            item->SumValue = AddFloat(item->SumValue, field->AsFloat());
                        break;
                    case goAvg:
                        if (field) {
                            if (!field->IsNull())
                                ++item->FNotNullRecordCount;
                            // Nulls add zero and are not counted. For example, 2, null and 4 give
                            // a sum of 6 over 2, so the average is 3.
                            item->FSumValueAsSum = AddFloat(item->FSumValueAsSum, field->IsNull() ? 0.0 : field->AsFloat());
                        }
                        break;
                    case goCount:
                        if (!field || !field->IsNull())
                            item->SumValue += kOne;
                        break;
                    }
                }
                if (virtualMode)
                    FVirtualRecList->AppendItem(FDataSet->GetBookmark());
                FDataSet->Next();
            }

            if (!remembered.IsEmpty())
                FDataSet->GotoBookmark(remembered);
            else
                FDataSet->First();
            for (int i = 0; i < FSumCollection->Count(); ++i) {
                TDBSum* item = FSumCollection->Items(i);
                if (item->GroupOperation() == goAvg)
                    item->SumValue = Average(item->FSumValueAsSum, item->FNotNullRecordCount);
            }
            // Cleared before re-enabling, so a throw from here on does not enable the controls
            // twice.
            controlsDisabled = false;
            FDataSet->EnableControls();
        }
        if (OnAfterRecalcAll)
            OnAfterRecalcAll(this);
    } catch (...) {
        // A failed pass must not leave every control of the dataset frozen: give
        // the controls back and return to the record the pass started from.
        if (controlsDisabled) {
            // Failures while repositioning are swallowed so that EnableControls below still runs.
            try {
                if (!remembered.IsEmpty() && FDataSet->BookmarkValid(remembered))
                    FDataSet->GotoBookmark(remembered);
            } catch (...) {
            }
            FDataSet->EnableControls();
        }
        leave();
        throw;
    }
    leave();
}

Currency TDBSumListProducer::ShownValue(const TDBSum& item)
{
    // The stored result is shown unless hooks are live and the current record is in edit or insert
    // with this item counting.
    if (!FActive || FExternalRecalc || FChanging || !FEventsOverloaded || !FDataSet || !FDataSet->Active()
        || !item.Counts() || (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert))
        return item.SumValue;
    TField* field = item.FieldName().isEmpty() ? nullptr : FDataSet->FindField(item.FieldName());
    // A named field that cannot be found falls back to the stored result.
    if (!item.FieldName().isEmpty() && !field)
        return item.SumValue;
    // Value and VarValue hold what the record counted with before the edit (nothing when inserted).
    const bool isNull = !field || field->IsNull();
    switch (item.GroupOperation()) {
    case goSum:
        // For example, SumValue 10 with a captured 3 and a current field value of 5 shows 12.
        return isNull ? item.SumValue - item.Value : AddFloatLess(item.SumValue, field->AsFloat(), item.Value);
    case goAvg: {
        // The record's old value is taken out of the count only if it was non-null. After an
        // insert VarValue is Null.
        int count = item.FNotNullRecordCount - (item.VarValue.IsNull() ? 0 : 1);
        Currency sum = item.FSumValueAsSum - item.Value;
        if (!isNull) {
            ++count;
            sum = AddFloat(sum, field->AsFloat());
        }
        return Average(sum, count);
    }
    case goCount:
        // A count without a field always contributes one. With a field, it contributes one only
        // when the field is not null.
        return item.SumValue - item.Value + (field && isNull ? Currency() : kOne);
    }
    return item.SumValue;
}

void TDBSumListProducer::CaptureValues()
{
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        // A non-count item counts only with a field name, so FieldByName below always gets a name.
        if (!item->Counts())
            continue;
        if (item->GroupOperation() == goCount) {
            item->Value = kOne;
            // The record contributes one to a count, or zero when its named field is null.
            if (!item->FieldName().isEmpty() && FDataSet->FieldByName(item->FieldName())->IsNull())
                item->Value = Currency();
        } else {
            TField* field = FDataSet->FieldByName(item->FieldName());
            item->VarValue = field->Value();
            // Rounded through AddFloat from zero, the same way the pass rounds, so subtracting it
            // later takes off exactly what was added.
            item->Value = field->IsNull() ? Currency() : AddFloat(Currency(), field->AsFloat());
        }
    }
}

void TDBSumListProducer::DataSetAfterEdit(TDataSet* dataSet)
{
    // The values are captured before anything is typed, so post, delete and ShownValue know the
    // record's old contribution.
    if (FActive)
        CaptureValues();
    CallSaved(heAfterEdit, dataSet);
}

void TDBSumListProducer::DataSetAfterInsert(TDataSet* dataSet)
{
    if (FActive) {
        for (int i = 0; i < FSumCollection->Count(); ++i) {
            TDBSum* item = FSumCollection->Items(i);
            if (!item->Counts())
                continue;
            // A new record has contributed nothing yet.
            item->Value = Currency();
            if (item->GroupOperation() != goCount)
                item->VarValue = Variant::Null();
        }
        if (VirtualMode()) {
            const TBookmark bookmark = FDataSet->GetBookmark();
            // An unposted record may not have a bookmark yet, so its place in the list is found at
            // post instead.
            if (bookmark.IsEmpty())
                FTryedInsert = true;
            else
                FVirtualRecList->AppendItem(bookmark);
        }
    }
    CallSaved(heAfterInsert, dataSet);
}

void TDBSumListProducer::DataSetAfterPost(TDataSet* dataSet)
{
    if (FActive) {
        for (int i = 0; i < FSumCollection->Count(); ++i) {
            TDBSum* item = FSumCollection->Items(i);
            if (!item->Counts())
                continue;
            TField* field = item->FieldName().isEmpty() ? nullptr : FDataSet->FieldByName(item->FieldName());
            const bool isNull = !field || field->IsNull();
            switch (item->GroupOperation()) {
            case goSum:
                // The captured contribution is swapped for the posted value.
                item->SumValue = isNull ? item->SumValue - item->Value
                                        : AddFloatLess(item->SumValue, field->AsFloat(), item->Value);
                break;
            case goAvg:
                if (isNull) {
                    // A value that was non-null and is now null leaves the average's count.
                    if (!item->VarValue.IsNull())
                        --item->FNotNullRecordCount;
                    item->FSumValueAsSum -= item->Value;
                } else {
                    // A value that was null and is now non-null joins the count.
                    if (item->VarValue.IsNull())
                        ++item->FNotNullRecordCount;
                    item->FSumValueAsSum = AddFloatLess(item->FSumValueAsSum, field->AsFloat(), item->Value);
                }
                item->SumValue = Average(item->FSumValueAsSum, item->FNotNullRecordCount);
                break;
            case goCount:
                if (field)
                    item->SumValue = item->SumValue - item->Value + (isNull ? Currency() : kOne);
                else
                    item->SumValue = item->SumValue + kOne - item->Value;
                break;
            }
            // The posted values are the record's contribution from now on.
            item->Value = item->GroupOperation() == goCount ? (isNull && field ? Currency() : kOne)
                          : isNull ? Currency() : AddFloat(Currency(), field->AsFloat());
            if (item->GroupOperation() != goCount)
                item->VarValue = field ? field->Value() : Variant::Null();
        }
        if (VirtualMode() && FTryedInsert) {
            const TBookmark bookmark = FDataSet->GetBookmark();
            const int count = FVirtualRecList->Count();
            int at = (FOldRecNo < 0 || FOldRecNo >= count) ? 0 : FOldRecNo;
            // Moves forward past entries ordered before the new bookmark. For example, with a, c,
            // e and a new d, it stops at index 2.
            while (at < count && DataSetCompareBookmarks(FDataSet, FVirtualRecList->GetItem(at), bookmark) < 0)
                ++at;
            // Moves back while the previous entry is ordered after the bookmark. In the example c
            // is not, so d goes in at index 2.
            while (at > 0 && DataSetCompareBookmarks(FDataSet, FVirtualRecList->GetItem(at - 1), bookmark) > 0)
                --at;
            FVirtualRecList->InsertItem(at, bookmark);
            FTryedInsert = false;
        }
        NotifyChanged();
    }
    CallSaved(heAfterPost, dataSet);
}

void TDBSumListProducer::DataSetBeforeDelete(TDataSet* dataSet)
{
    // The saved handler runs first, while the record is still current.
    CallSaved(heBeforeDelete, dataSet);
    if (!FActive)
        return;
    // A record deleted in the middle of its edit counts in the sums with the values it had when
    // the edit began (CaptureValues), not with what was typed into it since.
    const bool editing = FDataSet->State() == dsEdit;
    for (int i = 0; i < FSumCollection->Count(); ++i) {
        TDBSum* item = FSumCollection->Items(i);
        if (!item->Counts())
            continue;
        TField* field = item->FieldName().isEmpty() ? nullptr : FDataSet->FieldByName(item->FieldName());
        const bool isNull = !field || field->IsNull();
        switch (item->GroupOperation()) {
        case goSum:
            if (editing)
                item->SumValue -= item->Value;
            else if (!isNull)
                item->SumValue = AddFloat(item->SumValue, -field->AsFloat());
            break;
        case goAvg:
            if (editing ? !item->VarValue.IsNull() : !isNull) {
                item->FSumValueAsSum = editing ? item->FSumValueAsSum - item->Value
                                               : AddFloat(item->FSumValueAsSum, -field->AsFloat());
                --item->FNotNullRecordCount;
            }
            // Recomputed even when this record was null, from the current sum and count.
            item->SumValue = Average(item->FSumValueAsSum, item->FNotNullRecordCount);
            break;
        case goCount:
            if (editing)
                item->SumValue -= item->Value;
            else if (!field || !isNull)
                item->SumValue -= kOne;
            break;
        }
    }
    if (VirtualMode()) {
        const int at = BookmarkToRecNo(FDataSet->GetBookmark());
        // A bookmark not found in the list (-1) leaves the list unchanged.
        if (at >= 0)
            FVirtualRecList->DeleteItem(at);
    }
    NotifyChanged();
}

void TDBSumListProducer::DataSetAfterOpen(TDataSet* dataSet)
{
    // The pass runs before the previous handler, so that handler already sees fresh sums.
    if (FActive)
        RecalcAll();
    CallSaved(heAfterOpen, dataSet);
}

void TDBSumListProducer::DataSetAfterClose(TDataSet* dataSet)
{
    if (FActive) {
        ClearSumValues();
        NotifyChanged();
        // Clears a flag that a closed dataset's interrupted pass could have left set.
        FChanging = false;
    }
    // Bookmarks are cleared even when inactive, since they belonged to the closed record set.
    FVirtualRecList->Clear();
    CallSaved(heAfterClose, dataSet);
}

void TDBSumListProducer::DataSetAfterCancel(TDataSet* dataSet)
{
    CallSaved(heAfterCancel, dataSet);
    // A pending insert that is cancelled must not be placed in the bookmark list at the next post.
    FTryedInsert = false;
    // The record's edited values no longer count.
    if (FActive)
        NotifyChanged();
}

void TDBSumListProducer::DataSetAfterScroll(TDataSet* dataSet)
{
    CallSaved(heAfterScroll, dataSet);
    // Scrolls caused by RecalcAll's own walk return here.
    if (!FActive || FChanging || !FDataSet)
        return;
    // The filter text is compared only while filtering is on, and either kind of change triggers a
    // full pass.
    if (FDataSet->Filtered() != FFiltered || (FDataSet->Filtered() && FDataSet->Filter() != FFilter))
        RecalcAll();
}

void TDBSumListProducer::MasterDataSetAfterScroll(TDataSet* dataSet)
{
    CallSaved(heMasterAfterScroll, dataSet);
    // A master move changes the detail records, so the sums are rebuilt unless a pass is already
    // running.
    if (FActive && !FChanging)
        RecalcAll();
}
