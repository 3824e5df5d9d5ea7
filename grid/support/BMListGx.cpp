/*
 * Keeps the selected rows of a dataset as a list of bookmarks sorted by the dataset's own bookmark
 * order. Find locates a bookmark by binary search and remembers its last answer. InsertItem and
 * DeleteItem place or remove entries at the index Find returns, so the order holds, and they clear
 * that remembered answer through ItemChanged. SelectAll, Delete and Refresh move the dataset or
 * check each bookmark with the dataset's display controls disabled, and turn them back on even
 * when a step throws.
 */
#include "BMListGx.h"
#include "GxLibVCL.h"
#include "platform/db/DataSet.h"

TBMListGx::TBMListGx() = default;

TBMListGx::~TBMListGx()
{
    TBMListGx::Clear();
    TBMListGx::ListChanged();
}

void TBMListGx::ForgetCache()
{
    FCache = TBookmark();
    FCacheIndex = -1;
}

bool TBMListGx::Find(const TBookmark& item, int& index)
{
    // The cache holds the last answer; any change of the list forgets it.
    if (FCacheIndex >= 0 && !FCache.IsEmpty() && FCache == item) {
        index = FCacheIndex;
        return FCacheFind;
    }
    TDataSet* ds = GetDataSet();
    bool found = false;
    int lo = 0;
    int hi = Count() - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        const int c = DataSetCompareBookmarks(ds, FList[mid], item);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            // On a match the search keeps going left (hi = mid - 1) with lo parked on the match,
            // so it ends on the first equal entry.
            if (c == 0) {
                lo = mid;
                found = true;
            }
        }
    }
    // When nothing matches, lo is the insertion point: for [A, C, E] and D, mid 1 (C < D) gives lo
    // = 2, then mid 2 (E > D) gives hi = 1, so index is 2.
    index = lo;
    FCache = item;
    FCacheIndex = lo;
    FCacheFind = found;
    return found;
}

int TBMListGx::IndexOf(const TBookmark& item)
{
    int index = -1;
    return Find(item, index) ? index : -1;
}

TBookmark TBMListGx::GetCurrentRow()
{
    if (!FLinkActive)
        RaiseBMListError(QString::fromUtf8(DBText::DataSetClosed));
    return GetDataSet()->GetBookmark();
}

int TBMListGx::CompareWithCurrent(const TBookmark& item)
{
    return DataSetCompareBookmarks(GetDataSet(), item, GetCurrentRow());
}

bool TBMListGx::CurrentRowSelected()
{
    int index = -1;
    return Find(GetCurrentRow(), index);
}

void TBMListGx::SetCurrentRowSelected(bool value)
{
    const TBookmark current = GetCurrentRow();
    int index = -1;
    // Find's index is the match or the insertion point, so inserting or deleting there keeps the
    // list sorted.
    if (Find(current, index) == value)
        return;
    if (value)
        InsertItem(index, current);
    else
        DeleteItem(index);
}

void TBMListGx::InsertItem(int index, const TBookmark& item)
{
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FList.insert(index, item);
    ItemChanged(item);
}

void TBMListGx::DeleteItem(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    const TBookmark removed = FList.takeAt(index);
    ItemChanged(removed);
}

void TBMListGx::Clear()
{
    if (FList.isEmpty())
        return;
    FList.clear();
    ForgetCache();
    ListChanged();
    Invalidate();
}

void TBMListGx::SetLinkActive(bool value)
{
    Clear();
    // Clear returns early on an empty list, so ListChanged is called here as well.
    ListChanged();
    FLinkActive = value;
}

void TBMListGx::RaiseBMListError(const QString& message)
{
    throw Exception(message);
}

void TBMListGx::ItemChanged(const TBookmark&)
{
    ForgetCache();
}

void TBMListGx::SelectAll()
{
    if (!FLinkActive)
        return;
    TDataSet* ds = GetDataSet();
    ds->DisableControls();
    try {
        // The row that was current before the walk, restored afterwards when it is not empty.
        const TBookmark remembered = ds->GetBookmark();
        ds->First();
        while (!ds->Eof()) {
            SetCurrentRowSelected(true);
            ds->Next();
        }
        if (!remembered.IsEmpty())
            ds->GotoBookmark(remembered);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

void TBMListGx::Delete()
{
    TDataSet* ds = GetDataSet();
    ds->DisableControls();
    try {
        // Working from the end keeps the indexes of the entries not yet deleted valid after each
        // DeleteItem.
        for (int i = Count() - 1; i >= 0; --i) {
            ds->GotoBookmark(FList[i]);
            ds->Delete();
            DeleteItem(i);
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
    ListChanged();
}

bool TBMListGx::Refresh()
{
    TDataSet* ds = GetDataSet();
    bool removed = false;
    // Runs on both the normal and the throwing path; Invalidate is called only when some bookmark
    // was dropped.
    auto finish = [&] {
        ListChanged();
        if (removed)
            Invalidate();
    };
    try {
        ds->CheckBrowseMode();
        for (int i = Count() - 1; i >= 0; --i) {
            if (!DataSetBookmarkValid(ds, FList[i])) {
                DeleteItem(i);
                removed = true;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return removed;
}

void TBMListGx::CustomSort(TDataSet* dataSet, const TBMListSortCompare& compare)
{
    if (Count() < 2)
        return;
    // Sorting moves entries, so a remembered index would point to the wrong bookmark.
    ForgetCache();
    QuickSort(0, Count() - 1, dataSet, compare);
}

void TBMListGx::QuickSort(int left, int right, TDataSet* dataSet, const TBMListSortCompare& compare)
{
    do {
        int i = left;
        int j = right;
        int p = (left + right) / 2;
        do {
            while (compare(this, dataSet, i, p) < 0)
                ++i;
            while (compare(this, dataSet, j, p) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    FList.swapItemsAt(i, j);
                    // The compare takes indexes, not values, so when the pivot's entry is swapped,
                    // p follows it to its new place.
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses into the left part and loops on the right part instead of recursing twice.
        if (left < j)
            QuickSort(left, j, dataSet, compare);
        left = i;
    } while (left < right);
}
