// Most-recently-used lists: adding, trimming, filtering by prefix.
#include "MRUListGx.h"
#include <QApplication>
#include <QWheelEvent>
#include <gtest/gtest.h>

// A new list starts inactive, adds entries by itself, ignores letter case, keeps at most 100
// entries, shows 7 rows and gives up filtering when a key is waiting.
TEST(MRUList, Defaults)
{
    TMRUListGx list;
    EXPECT_FALSE(list.Active());
    EXPECT_TRUE(list.AutoAdd());
    EXPECT_FALSE(list.CaseSensitive());
    EXPECT_EQ(list.Limit(), 100);
    EXPECT_EQ(list.Rows(), 7);
    EXPECT_TRUE(list.CancelIfKeyInQueue());
}

// The newest entry is at the end and the oldest at the front. Re-adding "t5" moves it to the end
// without growing the list. "new" then pushes out "t0", leaving t1..t4, t6..t99, t5, new.
TEST(MRUList, AddingMovesAndTrims)
{
    TMRUListGx list;
    for (int i = 0; i < 100; ++i)
        list.Add(QStringLiteral("t%1").arg(i));
    list.Add(QStringLiteral("t5"));
    EXPECT_EQ(list.Items().size(), 100);
    EXPECT_EQ(list.Items().last(), QStringLiteral("t5"));
    EXPECT_EQ(list.Items().first(), QStringLiteral("t0"));
    list.Add(QStringLiteral("new"));
    EXPECT_EQ(list.Items().size(), 100);
    EXPECT_EQ(list.Items().first(), QStringLiteral("t1"));   // the oldest went
    // Text of blanks only is not taken, so "new" stays the newest entry.
    list.Add(QStringLiteral("   "));
    EXPECT_EQ(list.Items().last(), QStringLiteral("new"));
    // Lowering the limit keeps the newest ten. That is t92..t99 (eight entries), then t5 and new,
    // so "t92" comes first.
    list.SetLimit(10);
    EXPECT_EQ(list.Items().size(), 10);
    EXPECT_EQ(list.Items().last(), QStringLiteral("new"));
    EXPECT_EQ(list.Items().first(), QStringLiteral("t92"));
}

// Without case sensitivity, "ALPHA" matches "Alpha" and moves it to the newest place. Once case
// sensitivity is on, the same text is a separate entry.
TEST(MRUList, LetterCase)
{
    TMRUListGx list;
    list.Add(QStringLiteral("Alpha"));
    list.Add(QStringLiteral("beta"));
    list.Add(QStringLiteral("ALPHA"));
    EXPECT_EQ(list.Items(), QStringList({"beta", "Alpha"}));   // the old spelling stays
    list.SetCaseSensitive(true);
    list.Add(QStringLiteral("ALPHA"));
    EXPECT_EQ(list.Items(), QStringList({"beta", "Alpha", "ALPHA"}));
}

// The output list is cleared before filling: "stale" is gone, and an empty prefix copies all five
// entries. Prefixes match regardless of case until case sensitivity is on. Non-Latin prefixes work
// the same way.
TEST(MRUList, Filtering)
{
    TMRUListGx list;
    list.SetItems({"材料A", "apple", "Apricot", "banana", "材料B"});
    QStringList out{"stale"};
    EXPECT_TRUE(list.FilterItemsTo(out, QString()));
    EXPECT_EQ(out.size(), 5);
    EXPECT_TRUE(list.FilterItemsTo(out, QStringLiteral("ap")));
    EXPECT_EQ(out, QStringList({"apple", "Apricot"}));
    EXPECT_TRUE(list.FilterItemsTo(out, QStringLiteral("材料")));
    EXPECT_EQ(out, QStringList({"材料A", "材料B"}));
    list.SetCaseSensitive(true);
    EXPECT_TRUE(list.FilterItemsTo(out, QStringLiteral("ap")));
    EXPECT_EQ(out, QStringList({"apple"}));
    // A filter handler decides on its own. "banana" does not start with "ap" yet is taken, and the
    // "ap" entries are dropped.
    list.OnFilterItem = [](TMRUListGx*, const QString& item, bool& accept) { accept = item.startsWith(u'b'); };
    EXPECT_TRUE(list.FilterItemsTo(out, QStringLiteral("ap")));
    EXPECT_EQ(out, QStringList({"banana"}));
}

// The probe answers true on its second call, so filtering stops and returns false. The output
// keeps the entries gathered so far.
TEST(MRUList, FilteringStopsForAWaitingKey)
{
    TMRUListGx list;
    QStringList items;
    for (int i = 0; i < 250; ++i)
        items << QStringLiteral("x%1").arg(i);
    list.SetItems(items);
    int probes = 0;
    // KeyInQueue is static and so shared by every list. It is reset at the end so later tests are
    // not stopped.
    TMRUListGx::KeyInQueue = [&] { return ++probes == 2; };
    QStringList out;
    EXPECT_FALSE(list.FilterItemsTo(out, QStringLiteral("x")));
    EXPECT_EQ(out.size(), 101);   // entries 0 to 100 were seen
    // With cancelling off the probe is not heeded, and all 250 entries pass.
    list.SetCancelIfKeyInQueue(false);
    EXPECT_TRUE(list.FilterItemsTo(out, QStringLiteral("x")));
    EXPECT_EQ(out.size(), 250);
    TMRUListGx::KeyInQueue = nullptr;
}

// Assign copies the active state, the items, the limit, the rows and case sensitivity. It does not
// copy AutoAdd or Width, which keep b's own values. It fires b's OnActiveChanged once.
TEST(MRUList, AssignAndEvents)
{
    TMRUListGx a, b;
    int activeChanges = 0;
    b.OnActiveChanged = [&](TMRUListGx*) { ++activeChanges; };
    a.SetActive(true);
    // Setting the limit to 2 afterwards trims the oldest entry, so b receives {"2", "3"}.
    a.SetItems({"1", "2", "3"});
    a.SetLimit(2);
    a.SetRows(3);
    a.SetCaseSensitive(true);
    a.SetAutoAdd(false);
    a.SetWidth(120);
    b.Assign(a);
    EXPECT_TRUE(b.Active());
    EXPECT_EQ(activeChanges, 1);
    EXPECT_EQ(b.Items(), QStringList({"2", "3"}));
    EXPECT_EQ(b.Limit(), 2);
    EXPECT_EQ(b.Rows(), 3);
    EXPECT_TRUE(b.CaseSensitive());
    EXPECT_TRUE(b.AutoAdd());
    EXPECT_EQ(b.Width(), 0);

    int drops = 0;
    bool closedWith = false;
    // DropDown and CloseUp each call their handler, and CloseUp hands its accept flag through.
    b.OnSetDropDown = [&](TMRUListGx*) { ++drops; };
    b.OnSetCloseUp = [&](TMRUListGx*, bool accept) { closedWith = accept; };
    b.DropDown();
    b.CloseUp(true);
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(closedWith);
}

// ---- the drop-down ----------------------------------------------------------------

#include <QScrollBar>
#include <QTest>

namespace mrulist_test {
// The list box is a child of owner, so it goes when the fixture goes. Show may be called again; it
// replaces the texts with "entry 00" upward, one text line per item, seven rows, 160 pixels wide.
struct MRUBoxFixture : ::testing::Test {
    QWidget owner;
    TMRUListboxGx* box = new TMRUListboxGx(&owner);
    void Show(int items)
    {
        QStringList texts;
        for (int i = 0; i < items; ++i)
            texts << QStringLiteral("entry %1").arg(i, 2, 10, QLatin1Char('0'));
        box->Items()->SetTexts(texts);
        box->SetItemHeight(box->GetTextHeight());
        box->SetRowCount(7);
        box->resize(160, box->height());
        box->show();
    }
};
} // namespace mrulist_test
using namespace mrulist_test;

TEST_F(MRUBoxFixture, ScrollBarOnlyWhenTheEntriesDoNotFit)
{
    // Five entries fit in seven rows, so no bar is shown and the grip is drawn as a triangle.
    Show(5);
    EXPECT_FALSE(box->ScrollBar()->isVisible());
    EXPECT_FALSE(box->OwnScrollBar()->isVisible());   // the list box's own bar is never used
    EXPECT_TRUE(box->SizeGrip()->TriangleWindow());

    Show(20);
    QScrollBar* bar = box->ScrollBar();
    ASSERT_TRUE(bar->isVisible());
    // The page is the seven visible rows. The maximum 13 is the top index that shows the last
    // entry.
    EXPECT_EQ(bar->pageStep(), 7);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 20 - 7);
    EXPECT_FALSE(box->SizeGrip()->TriangleWindow());   // a full square next to the bar
    const TRect client = box->ItemsRect();
    const int grip = box->SizeGrip()->height();
    // With the grip at the bottom right the bar ends above it, at the right edge.
    EXPECT_EQ(bar->geometry(), QRect(client.Right - bar->width(), client.Top, bar->width(), client.Height() - grip));

    // The grip in a top corner on the right: the bar starts below it.
    box->SizeGripChangePosition(sgcpToTop);
    // Moving the grip to the top keeps it on the right side.
    EXPECT_EQ(box->SizeGrip()->Position(), sgpTopRight);
    EXPECT_EQ(bar->geometry().top(), client.Top + grip);
    // In a left corner: the full height, and the grip is a triangle again.
    box->SizeGripChangePosition(sgcpToLeft);
    EXPECT_EQ(bar->geometry().height(), client.Height());
    EXPECT_TRUE(box->SizeGrip()->TriangleWindow());
}

// The bar and the list share one top index.
TEST_F(MRUBoxFixture, BarAndListScrollTogether)
{
    Show(20);
    QScrollBar* bar = box->ScrollBar();
    bar->setValue(5);
    EXPECT_EQ(box->TopIndex(), 5);
    // Selecting the last entry scrolls just far enough to show it on the bottom row: 19 - 7 + 1 =
    // 13.
    box->SetItemIndex(19);
    EXPECT_EQ(box->TopIndex(), 13);
    EXPECT_EQ(bar->value(), 13);
    const QPoint at(20, 10);
    // A delta of 120 is one wheel notch upward, which scrolls the list by one row.
    QWheelEvent up(at, box->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &up);
    EXPECT_EQ(box->TopIndex(), 12);
    EXPECT_EQ(bar->value(), 12);

    // A move of the bar from outside is undone.
    const QRect placed = bar->geometry();
    // The box puts its bar back into place after an outside move.
    bar->move(0, 0);
    EXPECT_EQ(bar->geometry(), placed);
}

TEST_F(MRUBoxFixture, SortedEntries)
{
    // A sorted box places each new entry in order as it is added.
    box->SetSorted(true);
    box->Items()->Add(QStringLiteral("pear"));
    box->Items()->Add(QStringLiteral("Apple"));
    box->Items()->Add(QStringLiteral("banana"));
    EXPECT_EQ(box->Items()->Texts(), QStringList({"Apple", "banana", "pear"}));
}
