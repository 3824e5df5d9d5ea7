// The data-aware edit's buttons: layout of the strip, shortcuts, clicks, the
// drop-down protocol that the descendants use, and the MRU drop-down.
#include "DBCtrlsGx.h"
#include "PopupListboxGx.h"
#include "ToolCtrlsGxDraw.h"
#include "platform/gui/Application.h"
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include "MRUListGx.h"
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Declared here rather than taken from a header; the layout test turns theming off and on because
// a flat strip is expected to get different widths in each case.
void SetThemingActiveGx(bool value);

namespace {

// A descendant with a drop-down of its own, as the date-time and combo editors have.
class DropEdit : public TDBEditGx {
public:
    using TDBEditGx::TDBEditGx;
    // Counts calls that reach DropDown, including those made directly by tests, so each test can
    // check how many times a press opened the drop-down.
    int drops = 0;
    // Counts only real closings, because CloseUp returns early when nothing is open.
    int closes = 0;
    // Keeps the Accept argument of the most recent real closing so tests can tell a cancel from an
    // accept.
    bool lastAccept = true;
    // One entry for each ButtonDropDown call, holding its TopButton argument.
    std::vector<bool> dropArgs;
    void DropDown() override
    {
        // The base runs first and FDroppedDown is set afterwards, so the editor reports open only
        // after the base drop-down work has finished.
        TDBEditGx::DropDown();
        ++drops;
        FDroppedDown = true;
    }
    void CloseUp(bool Accept) override
    {
        // A CloseUp on a closed editor changes nothing, so a repeated close neither counts twice
        // nor overwrites lastAccept.
        if (!FDroppedDown)
            return;
        // Cleared before the base call, so anything the base triggers already sees the editor as
        // closed.
        FDroppedDown = false;
        ++closes;
        lastAccept = Accept;
        TDBEditGx::CloseUp(Accept);
    }
    void ButtonDropDown(bool TopButton) override
    {
        // Recorded before the base call, so the argument is logged even if the base call does not
        // go on to drop down.
        dropArgs.push_back(TopButton);
        TDBEditGx::ButtonDropDown(TopButton);
    }
};

// A top-level window holding a second line edit, placed at y 60 below the editor, so a test can
// move focus away from the editor or start without focus on it.
struct Window {
    QWidget window;
    QLineEdit* other = new QLineEdit(&window);
    Window()
    {
        other->move(0, 60);
        window.resize(300, 120);
    }
    void Show(QWidget* focus)
    {
        // The window must be shown and active before focus can land on a widget inside it.
        window.show();
        QApplication::setActiveWindow(&window);
        focus->setFocus();
        // Delivers the pending show, activation and focus events so the first simulated press or
        // key already sees settled focus.
        QApplication::processEvents();
    }
};

// Centre of the widget in its own coordinates; press and release there count as a full click on
// that widget.
QPoint Centre(QWidget* w) { return QPoint(w->width() / 2, w->height() / 2); }

// Press and Release are sent separately so tests can release at another point and simulate
// dragging off.
void Press(QWidget* w, QPoint at) { QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at); }
void Release(QWidget* w, QPoint at) { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at); }

} // namespace

TEST(DBEditGxButtons, StripIsPackedAgainstTheRightEdge)
{
    // With theming off, a non-flat main button is expected to be as wide as a vertical scroll bar.
    SetThemingActiveGx(false);
    TDBEditGx edit;
    edit.resize(200, edit.height());
    edit.EditButton()->SetVisible(true);
    edit.EditButtons()->Add()->SetWidth(20);
    // The hidden extra stays in the collection, so it still owns a control that has zero width.
    TEditButtonGx* hidden = edit.EditButtons()->Add();
    hidden->SetVisible(false);
    edit.EditButtons()->Add()->SetWidth(25);
    // The main button plus three extras gives four controls, the hidden one included.
    ASSERT_EQ(edit.EditButtonControlCount(), 4);
    const TRect inner = edit.InnerRect();
    const int sb = GetSystemMetrics(SM_CXVSCROLL);
    // The hidden button adds 0, so the strip is sb + 45 wide.
    EXPECT_EQ(edit.ButtonWidth(), sb + 20 + 0 + 25);
    // The strip is packed from inner.Right leftwards: the 25-wide button ends at Right, so it
    // starts at Right - 25; the hidden one sits at that same left edge with width 0; the 20-wide
    // one starts at Right - 45; the main one starts at Right - 45 - sb.
    struct Expect { int left; int width; bool visible; } expected[] = {
        {inner.Right - 45 - sb, sb, true},
        {inner.Right - 45, 20, true},
        {inner.Right - 25, 0, false},
        {inner.Right - 25, 25, true},
    };
    for (int i = 0; i < 4; ++i) {
        TEditButtonControlGx* c = edit.EditButtonControlAt(i).EditButtonControl;
        EXPECT_EQ(c->x(), expected[i].left) << i;
        EXPECT_EQ(c->width(), expected[i].width) << i;
        EXPECT_EQ(c->isVisibleTo(&edit), expected[i].visible) << i;
        EXPECT_EQ(c->y(), inner.Top) << i;
        EXPECT_EQ(c->height(), edit.ButtonHeight()) << i;
        // A non-flat strip has no separator lines, so every line control is zero wide.
        EXPECT_EQ(edit.EditButtonControlAt(i).ButtonLine->width(), 0) << i;
    }
    // The text window ends exactly where the strip begins, so a wider strip narrows the text.
    EXPECT_EQ(edit.EditWindow()->geometry().right() + 1, inner.Right - edit.ButtonWidth());
    // Flat without themes: a one-pixel line after each visible button; with themes none.
    edit.SetFlat(true);
    const int flatWidth = GetDefaultFlatButtonWidth();
    // Flat without themes: flatWidth + 20 + 25 plus one pixel of line after each of the three
    // visible buttons.
    EXPECT_EQ(edit.ButtonWidth(), flatWidth + 20 + 25 + 3);
    EXPECT_EQ(edit.EditButtonControlAt(0).ButtonLine->width(), 1);
    // Index 2 is the hidden button, which gets no line.
    EXPECT_EQ(edit.EditButtonControlAt(2).ButtonLine->width(), 0);
    SetThemingActiveGx(true);
    // Flat is switched off and back on so the layout is recomputed under the new theming state.
    edit.SetFlat(false);
    edit.SetFlat(true);
    EXPECT_EQ(edit.ButtonWidth(), flatWidth + 20 + 25);
    // Theming is reset because the setting outlives this test.
    SetThemingActiveGx(false);
    // Removing buttons frees their controls.
    edit.EditButtons()->Clear();
    // Only the main button's control remains, since the main button is not part of the extras
    // collection.
    EXPECT_EQ(edit.EditButtonControlCount(), 1);
}

TEST(DBEditGxButtons, ShortCutsPressTheFirstMatchingButton)
{
    Window w;
    auto* edit = new TDBEditGx(&w.window);
    QStringList clicks;
    // The main button and the first extra share this shortcut so the test can show that only the
    // first match fires.
    const TShortCut ctrlK = 0x4000 | 'K';
    edit->EditButton()->SetShortCut(ctrlK);
    // For the main button, its own OnClick fires first and the editor's OnButtonClick fires after
    // it.
    edit->EditButton()->OnClick = [&](QObject*, bool&) { clicks << QStringLiteral("main"); };
    edit->OnButtonClick = [&](QObject*, bool&) { clicks << QStringLiteral("editor"); };
    for (int i = 0; i < 2; ++i) {
        TEditButtonGx* b = edit->EditButtons()->Add();
        // Extra 0 repeats ctrlK and extra 1 takes F4.
        b->SetShortCut(i == 0 ? ctrlK : TShortCut(VK_F4));
        b->OnClick = [&, i](QObject*, bool&) { clicks << QStringLiteral("extra %1").arg(i); };
    }
    int keyDowns = 0;
    // The Control key press is left out, so the expected count of 2 covers K and F4.
    edit->OnKeyDown = [&](QObject*, WORD& key, TShiftState) { keyDowns += key != VK_CONTROL; };
    w.Show(edit);
    QTest::keyClick(edit->EditWindow(), Qt::Key_K, Qt::ControlModifier);
    // Extra 0 also matches Ctrl+K but is not clicked, because the main button matched first.
    EXPECT_EQ(clicks, QStringList({QStringLiteral("main"), QStringLiteral("editor")}));
    clicks.clear();
    QTest::keyClick(edit->EditWindow(), Qt::Key_F4);
    EXPECT_EQ(clicks, QStringList({QStringLiteral("extra 1")}));
    EXPECT_EQ(keyDowns, 2);   // OnKeyDown still sees them
    // Keys used as shortcuts insert no text.
    EXPECT_EQ(edit->Text(), QString());
}

TEST(DBEditGxButtons, PressOpensSecondPressClosesWithoutAccepting)
{
    Window w;
    auto* edit = new DropEdit(&w.window);
    edit->EditButton()->SetVisible(true);
    // Focus starts on the other widget so the test can show that pressing the button moves focus
    // to the editor.
    w.Show(w.other);
    TEditButtonControlGx* button = edit->EditButtonControlAt(0).EditButtonControl;
    const QPoint c = Centre(button);
    Press(button, c);
    EXPECT_TRUE(edit->Focused());      // the press takes the focus
    EXPECT_EQ(edit->drops, 1);
    // While dropped down, the button stays drawn as pressed even after the mouse is released.
    EXPECT_TRUE(button->AlwaysDown());
    // The click that ends the opening press must not close the drop-down it just opened.
    Release(button, c);                // the click of the same press keeps it open
    EXPECT_TRUE(edit->DroppedDown());
    // Press, drag off and release: still open.
    Press(button, c);
    // A release outside the button is not a click, so the drop-down stays open and no second
    // drop-down happens.
    Release(button, QPoint(-20, c.y()));
    EXPECT_TRUE(edit->DroppedDown());
    EXPECT_EQ(edit->drops, 1);
    // A full press on the button closes without accepting.
    Press(button, c);
    Release(button, c);
    EXPECT_FALSE(edit->DroppedDown());
    EXPECT_EQ(edit->closes, 1);
    // Closing by the button cancels, so Accept is false.
    EXPECT_FALSE(edit->lastAccept);
    EXPECT_FALSE(button->AlwaysDown());
    // A single button counts as the top one.
    EXPECT_EQ(edit->dropArgs.front(), true);
}

TEST(DBEditGxButtons, WhatKeepsTheDropDownClosed)
{
    // Each case lists a setup that may stop the main button from dropping down; only the plain
    // drop-down style is expected to open.
    struct Case { const char* what; std::function<void(DropEdit*)> setup; bool drops; } cases[] = {
        {"drop-down style", [](DropEdit*) {}, true},
        {"up-down style", [](DropEdit* e) { e->EditButton()->SetStyle(ebsUpDownGx); }, false},
        {"alternative up-down style", [](DropEdit* e) { e->EditButton()->SetStyle(ebsAltUpDownGx); }, false},
        {"OnButtonDown handles it",
         [](DropEdit* e) { e->OnButtonDown = [](QObject*, bool, bool&, bool& handled) { handled = true; }; }, false},
        {"an action", [](DropEdit* e) { e->EditButton()->SetAction(new TCustomActionGx); }, false},
    };
    for (const Case& c : cases) {
        // A fresh window and editor for each case, so focus and drop-down state from one case
        // cannot affect the next.
        Window w;
        auto* edit = new DropEdit(&w.window);
        edit->EditButton()->SetVisible(true);
        c.setup(edit);
        w.Show(w.other);
        TEditButtonControlGx* button = edit->EditButtonControlAt(0).EditButtonControl;
        // Press and release at the same point near the top of the button form one full click.
        Press(button, QPoint(button->width() / 2, 2));
        Release(button, QPoint(button->width() / 2, 2));
        EXPECT_EQ(edit->drops == 1, c.drops) << c.what;
        // Frees the action set by its case; for the other cases Action() gives nullptr, and
        // deleting a null pointer does nothing.
        delete edit->EditButton()->Action();
    }
}

TEST(DBEditGxButtons, ExtraButtonsClickAndNeverDropDown)
{
    Window w;
    auto* edit = new DropEdit(&w.window);
    // The extra gets index 1 among the controls, after the main button at index 0.
    TEditButtonGx* extra = edit->EditButtons()->Add();
    int downs = 0, clicks = 0, editorClicks = 0;
    extra->OnDown = [&](QObject*, bool, bool&, bool&) { ++downs; };
    extra->OnClick = [&](QObject*, bool&) { ++clicks; };
    edit->OnButtonClick = [&](QObject*, bool&) { ++editorClicks; };
    w.Show(w.other);
    TEditButtonControlGx* button = edit->EditButtonControlAt(1).EditButtonControl;
    Press(button, Centre(button));
    Release(button, Centre(button));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(clicks, 1);
    // The editor's OnButtonClick is not raised for an extra button.
    EXPECT_EQ(editorClicks, 0);
    // An extra button never calls DropDown.
    EXPECT_EQ(edit->drops, 0);
    // With a drop-down menu the press pops the menu up under the button.
    QMenu menu;
    // The menu needs at least one action to have a size and be shown.
    menu.addAction(QStringLiteral("一"));
    extra->SetDropdownMenu(&menu);
    Press(button, Centre(button));
    EXPECT_TRUE(menu.isVisible());
    // The menu's top edge is at the button's bottom edge in global coordinates.
    EXPECT_EQ(menu.pos().y(), button->mapToGlobal(QPoint(0, button->height())).y());
    // The popup is closed before the release so it does not take the release event.
    menu.hide();
    Release(button, Centre(button));
}

TEST(DBEditGxButtons, DisabledEditorDisablesItsButtons)
{
    TDBEditGx edit;
    edit.EditButton()->SetVisible(true);
    edit.EditButtons()->Add()->SetEnabled(false);
    // The main button is enabled while the editor is enabled; the extra disabled on its own stays
    // disabled.
    EXPECT_TRUE(edit.EditButtonControlAt(0).EditButtonControl->isEnabled());
    EXPECT_FALSE(edit.EditButtonControlAt(1).EditButtonControl->isEnabled());
    edit.setEnabled(false);
    // Disabling the editor disables the main button too, and enabling it again restores the
    // button.
    EXPECT_FALSE(edit.EditButtonControlAt(0).EditButtonControl->isEnabled());
    edit.setEnabled(true);
    EXPECT_TRUE(edit.EditButtonControlAt(0).EditButtonControl->isEnabled());
}

namespace {

// An editor with an active MRU list holding ABC, abd and xyz, shown with focus on the editor so
// typed keys reach it.
struct MRUEdit {
    Window w;
    DropEdit* edit = new DropEdit(&w.window);
    explicit MRUEdit(bool caseSensitive = false)
    {
        // The width is fixed so the list width can be compared with the text width.
        edit->resize(200, edit->height());
        edit->MRUList()->SetActive(true);
        edit->MRUList()->SetCaseSensitive(caseSensitive);
        edit->MRUList()->SetItems({QStringLiteral("ABC"), QStringLiteral("abd"), QStringLiteral("xyz")});
        w.Show(edit);
    }
    QWidget* Keys() { return edit->EditWindow(); }
    // Both conditions are checked: the list's own state and the visibility of its popup control.
    bool Open() { return edit->MRUList()->DroppedDown() && edit->MRUListControl()->isVisible(); }
    // The texts currently in the popup, after filtering by the typed prefix.
    QStringList Shown() { return edit->MRUListControl()->Items()->Texts(); }
};

} // namespace

TEST(DBEditGxButtons, MRUListShowsTheItemsBeginningWithTheText)
{
    // Case-insensitive "ab" matches both ABC and abd; case-sensitive "ab" matches only abd.
    struct Case { bool caseSensitive; const char* typed; QStringList shown; } cases[] = {
        {false, "a", {QStringLiteral("ABC"), QStringLiteral("abd")}},
        {false, "ab", {QStringLiteral("ABC"), QStringLiteral("abd")}},
        {true, "ab", {QStringLiteral("abd")}},
        {false, "x", {QStringLiteral("xyz")}},
        {false, "abx", {}},   // typing on until nothing matches closes the list
        {false, "q", {}},
    };
    for (const Case& c : cases) {
        MRUEdit m(c.caseSensitive);
        QTest::keyClicks(m.Keys(), QString::fromLatin1(c.typed));
        EXPECT_EQ(m.Open(), !c.shown.isEmpty()) << c.typed;
        // Items are compared only when the list is open, since a closed list's contents are not
        // part of the expectation.
        if (m.Open()) {
            EXPECT_EQ(m.Shown(), c.shown) << c.typed;
        }
    }
    // The list opens under the text, as wide as the text.
    MRUEdit m;
    QTest::keyClicks(m.Keys(), QStringLiteral("a"));
    TPopupListboxGx* list = m.edit->MRUListControl();
    const QPoint below = m.Keys()->mapToGlobal(QPoint(0, m.Keys()->height()));
    // The popup's top-left corner is the text window's bottom-left corner in global coordinates.
    EXPECT_EQ(list->pos(), below);
    EXPECT_EQ(list->width(), m.Keys()->width());
    // One row for each match, ABC and abd.
    EXPECT_EQ(list->RowCount(), 2);
    // Clearing the text closes it.
    QTest::keyClick(m.Keys(), Qt::Key_Backspace);
    EXPECT_FALSE(m.Open());
    // Backspace in the empty editor opens it with every item.
    QTest::keyClick(m.Keys(), Qt::Key_Backspace);
    // A Backspace with nothing to delete opens the list unfiltered, so all three items show.
    EXPECT_TRUE(m.Open());
    EXPECT_EQ(m.Shown().size(), 3);
}

TEST(DBEditGxButtons, MRUListKeysMouseAndFocus)
{
    {
        MRUEdit m;
        QTest::keyClicks(m.Keys(), QStringLiteral("a"));
        // The first Down moves into the list and the second moves on to index 1, which is abd.
        QTest::keyClick(m.Keys(), Qt::Key_Down);   // goes to the list
        QTest::keyClick(m.Keys(), Qt::Key_Down);
        EXPECT_EQ(m.edit->MRUListControl()->ItemIndex(), 1);
        // While the list is open the editor asks for Return, so the key reaches the list and is
        // not handled by the host.
        EXPECT_TRUE(m.edit->WantSpecialKey(VK_RETURN, TShiftState()));
        QTest::keyClick(m.Keys(), Qt::Key_Return);
        EXPECT_FALSE(m.Open());
        EXPECT_EQ(m.edit->Text(), QStringLiteral("abd"));
        // The accepted item becomes the text and is fully selected.
        EXPECT_EQ(m.edit->SelText(), QStringLiteral("abd"));
    }
    {
        MRUEdit m;
        QTest::keyClicks(m.Keys(), QStringLiteral("a"));
        QTest::keyClick(m.Keys(), Qt::Key_Down);
        QTest::keyClick(m.Keys(), Qt::Key_Escape);
        EXPECT_FALSE(m.Open());
        // Escape closes the list and keeps the typed text.
        EXPECT_EQ(m.edit->Text(), QStringLiteral("a"));
    }
    {
        // A release inside the list accepts the item under the mouse, outside it does not.
        MRUEdit m;
        QTest::keyClicks(m.Keys(), QStringLiteral("a"));
        TPopupListboxGx* list = m.edit->MRUListControl();
        // Centre of the first row, ABC, in the list's own coordinates.
        const QPoint first = list->ItemRect(0).toQRect().center();
        QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, first);
        QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, first);
        EXPECT_FALSE(m.Open());
        EXPECT_EQ(m.edit->Text(), QStringLiteral("ABC"));
        QTest::keyClick(m.Keys(), Qt::Key_End);
        // End then Backspace turns ABC into AB, which matches ABC and abd again, so the list
        // reopens.
        QTest::keyClick(m.Keys(), Qt::Key_Backspace);
        EXPECT_TRUE(m.Open());
        QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, first);
        // The press is on a row but the release is outside the list, so nothing is taken and the
        // text stays AB.
        QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
        EXPECT_FALSE(m.Open());
        EXPECT_EQ(m.edit->Text(), QStringLiteral("AB"));
    }
    {
        // Leaving the editor or dropping down the editor's own popup closes it.
        MRUEdit m;
        QTest::keyClicks(m.Keys(), QStringLiteral("a"));
        // Focus moving to another widget closes the list.
        m.w.other->setFocus();
        EXPECT_FALSE(m.Open());
        m.edit->SetFocus();
        QTest::keyClick(m.Keys(), Qt::Key_End);
        // Typing "b" at the end makes "ab" and reopens the list.
        QTest::keyClicks(m.Keys(), QStringLiteral("b"));
        EXPECT_TRUE(m.Open());
        // The main button gets the Alt+Down shortcut, so the next key drops down the editor's own
        // popup.
        m.edit->EditButton()->SetShortCut(kAltDownShortCut);
        QTest::keyClick(m.Keys(), Qt::Key_Down, Qt::AltModifier);
        EXPECT_EQ(m.edit->drops, 1);
        // Opening the editor's own drop-down closes the MRU list.
        EXPECT_FALSE(m.Open());
    }
}

TEST(DBEditGxButtons, MRUListTakesTheWrittenText)
{
    MRUEdit m;
    QTest::keyClicks(m.Keys(), QStringLiteral("new"));
    // The text is written when the editor loses focus, which adds it to the end of the list.
    m.w.other->setFocus();   // leaving writes the text
    EXPECT_EQ(m.edit->MRUList()->Items().last(), QStringLiteral("new"));
    m.edit->MRUList()->SetAutoAdd(false);
    m.edit->SetText(QStringLiteral("other"));
    // With AutoAdd off, a text set afterwards is not added, so the last item is still "new".
    EXPECT_EQ(m.edit->MRUList()->Items().last(), QStringLiteral("new"));
    // A size chosen with the grip is kept for the next opening.
    m.edit->SetFocus();
    // The text is cleared so that typing "a" filters the list from scratch.
    m.edit->SetText(QString());
    QTest::keyClicks(m.Keys(), QStringLiteral("a"));
    TPopupListboxGx* list = m.edit->MRUListControl();
    ASSERT_TRUE(m.Open());
    list->resize(150, list->height());
    // The grip's handler is called directly, just as a resize of the popup would trigger it.
    list->SizeGrip()->OnParentResized(list->SizeGrip());
    // The list stores the new width, so the next opening uses 150.
    EXPECT_EQ(m.edit->MRUList()->Width(), 150);
}

TEST(DBEditGxButtons, MRUListScrollsWhenItHasMoreItemsThanRows)
{
    MRUEdit m;
    QStringList items;
    for (int i = 0; i < 20; ++i)
        items << QStringLiteral("item %1").arg(i, 2, 10, QLatin1Char('0'));
    m.edit->MRUList()->SetItems(items);
    QTest::keyClicks(m.Keys(), QStringLiteral("item"));
    ASSERT_TRUE(m.Open());
    TMRUListboxGx* list = m.edit->MRUListControl();
    // Twenty matches exceed the row limit, so 7 rows show and the rest scroll.
    EXPECT_EQ(list->RowCount(), 7);
    EXPECT_TRUE(list->ScrollBar()->isVisible());
    // One page of the scroll bar is the number of visible rows.
    EXPECT_EQ(list->ScrollBar()->pageStep(), 7);
    // Refiltering an open list to fewer items than rows drops the scroll bar.
    QTest::keyClicks(m.Keys(), QStringLiteral(" 1"));
    ASSERT_TRUE(m.Open());
    EXPECT_EQ(m.Shown().size(), 10);
    QTest::keyClicks(m.Keys(), QStringLiteral("5"));
    EXPECT_EQ(m.Shown(), QStringList({QStringLiteral("item 15")}));
    // One match gives one row and no scroll bar.
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_FALSE(list->ScrollBar()->isVisible());
}

TEST(DBEditGxButtons, MainButtonShowsItsHeldDownLook)
{
    Window w;
    auto* edit = new DropEdit(&w.window);
    edit->EditButton()->SetVisible(true);
    w.Show(w.other);
    TEditButtonControlGx* button = edit->EditButtonControlAt(0).EditButtonControl;
    const QImage up = button->grab().toImage();
    // DropDown is called directly, without a press, to show that the held-down look follows the
    // drop-down state and not the mouse.
    edit->DropDown();
    const QImage down = button->grab().toImage();
    EXPECT_NE(up, down);
    edit->CloseUp(false);
    // After a cancelled close the button looks exactly as it did before.
    EXPECT_EQ(button->grab().toImage(), up);
}
