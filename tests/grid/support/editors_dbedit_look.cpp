// The data-aware edit's look and its in-place mode: the required mark, the image,
// height, border activity, the tooltip for cut-off text, and a host that sees the
// editor's keys first.
#include "DBCtrlsGx.h"
#include "dataset_fixture.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/ImageList.h"
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Red pixels of the bottom row inside the border, across the text rectangle.
int RedMarkPixels(TCustomDBEditGx* edit)
{
    // Grabbing renders the whole editor offscreen, so the test needs no visible window.
    const QImage img = edit->grab().toImage();
    TRect text;
    edit->CalcEditTextRect(text);
    // The bottom row just inside the border is where the required mark is drawn.
    const int y = edit->InnerRect().Bottom - 1;
    int red = 0;
    // Only the text rectangle is scanned, so red pixels in the strip or image column are not
    // counted.
    for (int x = text.Left; x < text.Right; ++x)
        if (img.pixelColor(x, y) == QColor(255, 0, 0))
            ++red;
    return red;
}

std::unique_ptr<TClientDataSet> RequiredDataSet()
{
    auto ds = std::make_unique<TClientDataSet>();
    // The fourth argument marks code as required; note is left optional.
    ds->FieldDefs().Add(QStringLiteral("code"), ftString, 10, true);
    ds->FieldDefs().Add(QStringLiteral("note"), ftString, 10);
    ds->CreateDataSet();
    // One record with code A1 and a null note, so browsing starts on a filled required field.
    ds->AppendRecord({Variant(QStringLiteral("A1")), Variant::Null()});
    ds->First();
    return ds;
}

// A host that records and may swallow the editor's keys.
class Host : public QWidget, public IInplaceEditHolderGx {
public:
    // Returned to the editor when it asks whether editing is allowed; tests set it false to force
    // read-only.
    bool canModify = true;
    // A key-down with this code is set to 0 so the editor ignores it.
    WORD swallowDown = 0;
    // A character equal to this one is replaced by a null character.
    QChar swallowPress;
    // Log of every key the host sees, in the order it sees them.
    QStringList seen;
    TPoint downPos;
    int downTime = 0;

    bool InplaceEditCanModify(QWidget*) override { return canModify; }
    // Hands out the recorded host press and resets downTime to 0, so each recorded press is used
    // for one editor press only.
    bool GetMouseDownInfo(TPoint& Pos, int& Time) override
    {
        Pos = downPos;
        Time = downTime;
        downTime = 0;
        return false;
    }
    void InplaceEditWndProc(QWidget*, TMessage&) override {}
    void InplaceEditKeyDown(QWidget*, WORD& Key, TShiftState) override
    {
        // Logged before any swallowing, so swallowed keys still appear in seen.
        seen << QStringLiteral("down %1").arg(Key);
        if (Key == swallowDown)
            Key = 0;
    }
    void InplaceEditKeyPress(QWidget*, QChar& Key) override
    {
        seen << QStringLiteral("press %1").arg(Key);
        if (Key == swallowPress)
            Key = QChar(0);
    }
    void InplaceEditKeyUp(QWidget*, WORD&, TShiftState) override {}
};

} // namespace

TEST(DBEditGxLook, RequiredMarkForAnEmptyRequiredFieldWhileEditing)
{
    auto ds = RequiredDataSet();
    TDataSource src;
    src.SetDataSet(ds.get());
    TDBEditGx edit;
    edit.resize(120, edit.height());
    edit.SetDataSource(&src);
    edit.SetDataField(QStringLiteral("code"));
    edit.SetHighlightRequired(true);
    edit.show();
    // Each step changes the record and is checked right after it; the mark is wanted only while a
    // record is being inserted and code is empty.
    struct Step { const char* what; std::function<void()> act; bool mark; } steps[] = {
        {"browse with a value", [] {}, false},
        {"insert, empty", [&] { ds->Append(); }, true},
        {"insert, filled", [&] { ds->FieldByName(QStringLiteral("code"))->SetAsString(QStringLiteral("B")); }, false},
        {"insert, cleared", [&] { ds->FieldByName(QStringLiteral("code"))->Clear(); }, true},
        {"cancelled", [&] { ds->Cancel(); }, false},
    };
    for (const Step& s : steps) {
        s.act();
        // More than 10 red pixels in the row counts as the mark.
        EXPECT_EQ(RedMarkPixels(&edit) > 10, s.mark) << s.what;
    }
    // Not required: no mark; switched off: no mark; the event decides last.
    ds->Append();
    edit.SetDataField(QStringLiteral("note"));
    EXPECT_EQ(RedMarkPixels(&edit), 0);
    // The event has the last word, so setting draw to true marks even a field that is not
    // required.
    edit.OnCheckDrawRequiredState = [](QObject*, bool& draw) { draw = true; };
    EXPECT_GT(RedMarkPixels(&edit), 10);
    edit.SetHighlightRequired(false);
    edit.OnCheckDrawRequiredState = nullptr;
    edit.SetDataField(QStringLiteral("code"));
    // With HighlightRequired off and the event cleared, the required code field gets no mark
    // either.
    EXPECT_EQ(RedMarkPixels(&edit), 0);
    // The open insert is cancelled so the dataset returns to browsing.
    ds->Cancel();
}

TEST(DBEditGxLook, RequiredMarkOfAnEditorWithItsOwnValue)
{
    TDBEditGx edit;
    edit.SetHighlightRequired(true);
    edit.show();
    // An unbound editor starts with a null value, which counts as empty.
    EXPECT_GT(RedMarkPixels(&edit), 10);   // Null value
    edit.SetText(QStringLiteral("x"));
    EXPECT_EQ(RedMarkPixels(&edit), 0);
    edit.SetText(QString());
    EXPECT_GT(RedMarkPixels(&edit), 10);   // empty text
    // The mark is the canvas's dotted line (three on, three off) from left + 2 to right - 3.
    const QImage img = edit.grab().toImage();
    TRect text;
    edit.CalcEditTextRect(text);
    const int y = edit.InnerRect().Bottom - 1;
    const QColor red(255, 0, 0);
    // The pixel at left + 1 is outside the mark, which starts at left + 2.
    EXPECT_NE(img.pixelColor(text.Left + 1, y), red);
    for (int i = 0; i < 3; ++i) {
        // Each period is three red pixels (left + 2 to left + 4) followed by three gaps (left + 5
        // to left + 7).
        EXPECT_EQ(img.pixelColor(text.Left + 2 + i, y), red) << i;
        EXPECT_NE(img.pixelColor(text.Left + 5 + i, y), red) << i;
    }
    // The line stops short of right - 3, so that pixel is not red.
    EXPECT_NE(img.pixelColor(text.Right - 3, y), red);
}

TEST(DBEditGxLook, ImageTakesItsColumnAndFollowsTheEvent)
{
    TImageList images(16, 16);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 255));
    // Index 0 is red and index 1 is blue, so the colour at the column centre shows which index was
    // drawn.
    images.AddImage(red);
    images.AddImage(blue);
    TDBEditGx edit;
    edit.resize(120, 30);
    // AutoSize is off so the height stays at 30 and the centre y of 15 lies inside the image.
    edit.SetAutoSize(false);
    // Read before images are set, so it is the left edge of the image column.
    const int inner = edit.InnerRect().Left;
    edit.SetImages(&images);
    EXPECT_TRUE(edit.EditImage()->Visible());
    // The image column is the image width plus 4.
    EXPECT_EQ(edit.ImageWidth(), 16 + 4);
    EXPECT_EQ(edit.EditWindow()->x(), inner + 20);   // the text starts after the image
    edit.SetOnGetImageIndex([](QObject* sender, int& index) {
        // The event picks index 1 when the text is "b" and index 0 otherwise, and it is asked
        // again when the text changes.
        index = static_cast<TCustomDBEditGx*>(sender)->Text() == QStringLiteral("b") ? 1 : 0;
    });
    edit.show();
    const QPoint centre(inner + 10, 15);
    EXPECT_EQ(edit.grab().toImage().pixelColor(centre), QColor(255, 0, 0));
    edit.SetText(QStringLiteral("b"));
    EXPECT_EQ(edit.EditImage()->ImageIndex(), 1);
    EXPECT_EQ(edit.grab().toImage().pixelColor(centre), QColor(0, 0, 255));
    // An explicit width.
    edit.EditImage()->SetWidth(30);
    // An explicit width of 30 plus the same 4 gives 34.
    EXPECT_EQ(edit.ImageWidth(), 34);
    EXPECT_EQ(edit.EditWindow()->x(), inner + 34);
    edit.EditImage()->SetVisible(false);
    EXPECT_EQ(edit.ImageWidth(), 0);
    // A hidden image takes no column, so the text starts at the inner left edge.
    EXPECT_EQ(edit.EditWindow()->x(), inner);
}

TEST(DBEditGxLook, HeightFollowsFontBorderAndImages)
{
    TDBEditGx edit;
    const int text = QFontMetrics(edit.font()).height();
    // The allowance over the font height depends on the border: 8 for a raised border that is not
    // flat, 6 for either a flat raised border or a plain border that is not flat, and 4 for a flat
    // plain border.
    struct Case { bool ctl3d; bool flat; int allowance; } cases[] = {
        {true, false, 8}, {false, false, 6}, {true, true, 6}, {false, true, 4},
    };
    for (const Case& c : cases) {
        edit.SetCtl3D(c.ctl3d);
        edit.SetFlat(c.flat);
        EXPECT_EQ(edit.height(), text + c.allowance) << c.ctl3d << c.flat;
    }
    TImageList tall(16, 40);
    edit.SetImages(&tall);
    // The last case left the editor flat with a plain border, so the 40-pixel image plus 4 sets
    // the height, which is more than the text needs.
    EXPECT_EQ(edit.height(), 40 + 4);
    edit.EditImage()->SetUseImageHeight(false);
    // With the image height ignored, the height falls back to the text plus the 4 of the current
    // border.
    EXPECT_EQ(edit.height(), text + 4);
    // Without AutoSize the height stays as set.
    edit.SetAutoSize(false);
    edit.resize(edit.width(), 50);
    edit.SetFlat(false);
    // Without AutoSize, changing the border keeps the height that was set.
    EXPECT_EQ(edit.height(), 50);
}

TEST(DBEditGxLook, AutoSizeHoldsTheHeight)
{
    QWidget form;
    auto* edit = new TDBEditGx(&form);
    const int text = QFontMetrics(edit->font()).height();
    const int automatic = text + 8;
    // A new editor starts with AutoSize on, a raised border and no flat style, so it is text + 8.
    ASSERT_EQ(edit->height(), automatic);
    // Heights set from code or by a layout give way to the automatic height.
    for (int asked : {0, 5, automatic + 30}) {
        edit->setGeometry(10, 10, 120, asked);
        EXPECT_EQ(edit->height(), automatic) << asked;
        EXPECT_EQ(edit->width(), 120);
    }
    // A bigger font gives a new automatic height, held again.
    QFont big = edit->font();
    big.setPixelSize(30);
    edit->setFont(big);
    // The automatic height follows the font: the new font height plus the same 8.
    const int bigger = QFontMetrics(big).height() + 8;
    EXPECT_EQ(edit->height(), bigger);
    edit->resize(120, 0);
    EXPECT_EQ(edit->height(), bigger);
    // Without AutoSize, or without a border, the height is free.
    edit->SetAutoSize(false);
    edit->resize(120, 0);
    // Without AutoSize even a height of 0 is kept.
    EXPECT_EQ(edit->height(), 0);
    edit->SetAutoSize(true);
    // Turning AutoSize back on restores the automatic height at once.
    EXPECT_EQ(edit->height(), bigger);
    edit->SetBorderStyleSingle(false);
    edit->resize(120, 60);
    // Without a single border the height is not held, even with AutoSize on.
    EXPECT_EQ(edit->height(), 60);
}

TEST(DBEditGxLook, BorderActivity)
{
    QWidget window;
    auto* edit = new TDBEditGx(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->EditButton()->SetVisible(true);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    // Neither focused nor hovered and not forced, so the border and button are inactive.
    EXPECT_FALSE(edit->BorderActive());
    EXPECT_FALSE(edit->EditButtonControlAt(0).EditButtonControl->Active());
    edit->SetAlwaysShowBorder(true);
    EXPECT_TRUE(edit->BorderActive());
    // The button's active state follows the border's.
    EXPECT_TRUE(edit->EditButtonControlAt(0).EditButtonControl->Active());
    edit->SetAlwaysShowBorder(false);
    EXPECT_FALSE(edit->BorderActive());
    edit->SetFocus();
    EXPECT_TRUE(edit->BorderActive());
    other->setFocus();
    EXPECT_FALSE(edit->BorderActive());
    // An Enter event is sent directly to simulate hovering without moving the real cursor.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(edit, &enter);
    EXPECT_TRUE(edit->BorderActive());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);
    EXPECT_FALSE(edit->BorderActive());
}

TEST(DBEditGxLook, TooltipForCutOffTextButNotForPasswords)
{
    TDBEditGx edit;
    // At 60 pixels wide the long text cannot fit, while "ab" can.
    edit.resize(60, edit.height());
    edit.SetTooltips(true);
    const QString longText = QStringLiteral("材料编码很长很长的一段文字");
    struct Case { const char* what; QString text; QChar password; bool showHint; bool hint; QString expected; } cases[] = {
        {"fits", QStringLiteral("ab"), QChar(), false, false, QString()},
        {"cut off", longText, QChar(), false, true, longText},
        {"password, cut off", longText, QLatin1Char('*'), false, false, QString()},
        {"password with its hint", longText, QLatin1Char('*'), true, true, QStringLiteral("密码")},
        {"fits, with its hint", QStringLiteral("ab"), QChar(), true, true, QStringLiteral("密码")},
    };
    // One hint for all cases; whether it is used depends on ShowHint in each case.
    edit.SetHint(QStringLiteral("密码"));
    for (const Case& c : cases) {
        edit.SetText(c.text);
        edit.SetPasswordChar(c.password);
        edit.SetShowHint(c.showHint);
        QString text;
        TRect area;
        // HintAt reports whether a hint applies at the point and fills in the text; the cases
        // expect the editor's Hint whenever ShowHint is on, even when the text fits, and the
        // cut-off text only when ShowHint is off and there is no password character.
        EXPECT_EQ(edit.HintAt(TPoint(5, 5), text, area), c.hint) << c.what;
        if (c.hint) {
            EXPECT_EQ(text, c.expected) << c.what;
        }
    }
    // A help event over the edit window shows the text at the editor's bottom-left corner.
    edit.SetPasswordChar(QChar());
    edit.SetShowHint(false);
    edit.SetText(longText);
    edit.show();
    // The help event is aimed at the text window, which is where the tooltip is handled.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), edit.EditWindow()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit.EditWindow(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(longText));
    // The tooltip names the editor's font family, so the text is shown in the editor's font.
    EXPECT_TRUE(QToolTip::text().contains(edit.font().family()));   // in the editor's font
    QToolTip::hideText();
    // The tooltip hides asynchronously, so the test waits for it before the password check.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 60000));
    edit.SetPasswordChar(QLatin1Char('*'));
    QApplication::sendEvent(edit.EditWindow(), &help);
    // With a password character, cut-off text never shows as a tooltip.
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(DBEditGxLook, PasswordCharacterHidesTheText)
{
    TDBEditGx edit;
    edit.SetText(QStringLiteral("秘密1"));
    edit.SetPasswordChar(QLatin1Char('*'));
    // One mask character for each of the three characters; Text keeps the real value.
    EXPECT_EQ(edit.EditWindow()->displayText(), QStringLiteral("***"));
    EXPECT_EQ(edit.Text(), QStringLiteral("秘密1"));
    edit.SetPasswordChar(QLatin1Char('#'));
    EXPECT_EQ(edit.EditWindow()->displayText(), QStringLiteral("###"));
    edit.SetPasswordChar(QChar());
    EXPECT_EQ(edit.EditWindow()->displayText(), QStringLiteral("秘密1"));
}

TEST(DBEditGxLook, HostMustImplementTheHolderInterface)
{
    TDBEditGx edit;
    QWidget plain;
    try {
        // A holder that lacks the interface is rejected with an exception, and in-place mode stays
        // off.
        edit.SetInplaceEditHolder(&plain);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("InplaceEditHolder have to support IInplaceEditHolderGx interface"));
    }
    EXPECT_FALSE(edit.InplaceMode());
    Host host;
    edit.SetInplaceEditHolder(&host);
    EXPECT_TRUE(edit.InplaceMode());
    // Clearing the holder ends in-place mode.
    edit.SetInplaceEditHolder(nullptr);
    EXPECT_FALSE(edit.InplaceMode());
}

TEST(DBEditGxLook, InplaceHostSeesKeysFirst)
{
    Host host;
    host.setFocusPolicy(Qt::StrongFocus);
    host.resize(200, 100);
    auto* edit = new TDBEditGx(&host);
    edit->SetInplaceEditHolder(&host);
    QStringList events;
    edit->OnKeyDown = [&](QObject*, WORD& key, TShiftState) { events << QStringLiteral("down %1").arg(key); };
    edit->OnKeyPress = [&](QObject*, QChar& key) { events << QStringLiteral("press %1").arg(key); };
    host.show();
    QApplication::setActiveWindow(&host);
    // TRect takes right and bottom edges, so (10,10,110,32) becomes a 100 by 22 QRect.
    edit->Move(TRect(10, 10, 110, 32));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->geometry(), QRect(10, 10, 100, 22));
    edit->SetFocus();
    QTest::keyClick(edit->EditWindow(), Qt::Key_A);
    // The host sees each key-down and character before the editor's own events.
    EXPECT_EQ(host.seen, QStringList({QStringLiteral("down 65"), QStringLiteral("press a")}));
    EXPECT_EQ(events, QStringList({QStringLiteral("down 65"), QStringLiteral("press a")}));
    EXPECT_EQ(edit->Text(), QStringLiteral("a"));
    // A key the host consumes reaches neither the events nor the text.
    host.swallowDown = 'B';
    host.swallowPress = QLatin1Char('c');
    host.seen.clear();
    events.clear();
    QTest::keyClick(edit->EditWindow(), Qt::Key_B);
    QTest::keyClick(edit->EditWindow(), Qt::Key_C);
    // The swallowed key-down still brings its character; the swallowed character goes nowhere.
    EXPECT_EQ(events, QStringList({QStringLiteral("press b"), QStringLiteral("down 67")}));
    EXPECT_EQ(edit->Text(), QStringLiteral("ab"));
    // In place the editor keeps Enter; the host decides about modifying.
    EXPECT_TRUE(edit->WantSpecialKey(VK_RETURN, TShiftState()));
    host.canModify = false;
    edit->SetReadOnly(false);
    // The host's refusal overrides SetReadOnly(false), so the text window stays read-only.
    EXPECT_TRUE(edit->EditWindow()->isReadOnly());
    // An empty rectangle hides it, and the focus goes back to the host.
    edit->Move(TRect(0, 0, 0, 0));
    EXPECT_FALSE(edit->GetVisible());
    EXPECT_TRUE(host.hasFocus());
}

TEST(DBEditGxLook, InplacePressCompletingTheHostsPressIsADoubleClick)
{
    Host host;
    host.resize(200, 100);
    auto* edit = new TDBEditGx(&host);
    edit->SetInplaceEditHolder(&host);
    int doubleClicks = 0;
    edit->OnDblClick = [&](QObject*) { ++doubleClicks; };
    host.show();
    edit->Move(TRect(10, 10, 190, 32));
    edit->SetText(QStringLiteral("hello world"));
    QWidget* window = edit->EditWindow();
    const QPoint at(8, window->height() / 2);
    const QPoint global = window->mapToGlobal(at);
    // A double click needs a host press within the double-click interval and at the same global
    // point; the cases test a late press, a point 40 pixels away, and a host time of 0, which
    // counts as no press.
    struct Case { int hostTime; int pressTime; QPoint hostPos; bool dbl; } cases[] = {
        {1000, 1100, global, true},
        {1000, 1000 + QApplication::doubleClickInterval() + 50, global, false},   // too late
        {1000, 1100, global + QPoint(40, 0), false},                              // too far
        {0, 1100, global, false},                                                 // no host press
    };
    for (const Case& c : cases) {
        doubleClicks = 0;
        // The selection is cleared so the word selection check sees only this case's result.
        edit->Deselect();
        host.downPos = TPoint(c.hostPos.x(), c.hostPos.y());
        host.downTime = c.hostTime;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Setting the press timestamp lets the test control how much time has passed since the
        // host press.
        press.setTimestamp(ulong(c.pressTime));
        QApplication::sendEvent(window, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(global), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &release);
        EXPECT_EQ(doubleClicks, c.dbl ? 1 : 0) << c.pressTime;
        // A double click selects the word under x = 8, which is "hello".
        EXPECT_EQ(edit->SelText() == QStringLiteral("hello"), c.dbl) << c.pressTime;   // a word is selected
    }
}
