// Drawing routines and edit-button faces, checked by pixel probes.
#include "EditButtonPaintGx.h"
#include "ToolCtrlsGxDraw.h"
#include <gtest/gtest.h>
#include <QSet>
#include <algorithm>

namespace {

// kParent fills the surfaces and is passed as the parent colour, so any pixel a face leaves
// untouched still reads kParent.
constexpr TColor kParent = RGB(10, 200, 30);   // a colour no face uses

// A bitmap filled with one colour. At releases the canvas before reading the image. CountOf
// tallies the pixels in a half-open rectangle that equal the colour turned into RGB, so system
// colours such as clBtnShadow can match.
struct Surface {
    TBitmap bmp;
    Surface(int w, int h, TColor fill = clWhite) : bmp(w, h)
    {
        bmp.Canvas()->FillRect(TRect(0, 0, w, h), fill);
    }
    TCanvas* c() { return bmp.Canvas(); }
    TColor At(int x, int y)
    {
        bmp.Canvas()->Release();
        return FromQColor(bmp.Image().pixelColor(x, y));
    }
    int CountOf(TColor color, const TRect& r)
    {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += At(x, y) == ColorToRGB(color);
        return n;
    }
};

// A system colour constant must go through ColorToRGB before it can equal a pixel read back.
TColor Rgb(TColor c) { return ColorToRGB(c); }

} // namespace

TEST(Drawing, BlendColors)
{
    const TColor t = Rgb(clBtnText);
    const TColor dark = RGB(int(std::nearbyint(GetRValue(t) * 0.7)), int(std::nearbyint(GetGValue(t) * 0.7)),
                            int(std::nearbyint(GetBValue(t) * 0.7)));
    // The percentage is the share taken from the second colour. 30 toward black keeps 0.7 of each
    // channel, 0 gives the first colour as RGB, and 100 gives the second.
    EXPECT_EQ(BlendColors(clBtnText, clBlack, 30), dark);
    EXPECT_EQ(BlendColors(clBtnFace, clBlack, 0), Rgb(clBtnFace));
    EXPECT_EQ(BlendColors(clRed, clBlue, 100), clBlue);
    // Halves go to the even neighbour.
    EXPECT_EQ(BlendColors(RGB(0, 0, 0), RGB(255, 101, 3), 50), RGB(128, 50, 2));   // 127.5 -> 128, 50.5 -> 50, 1.5 -> 2
}

TEST(Drawing, GradientRows)
{
    Surface s(4, 6);
    // A one-row rectangle is left unpainted.
    FillGradientRect(s.c(), TRect(0, 0, 4, 1), clBlack, clBlack);
    EXPECT_EQ(s.At(0, 0), clWhite);
    // Over two rows, the first row gets the start colour and the last row gets the end colour.
    FillGradientRect(s.c(), TRect(0, 0, 4, 2), RGB(0, 0, 0), RGB(200, 100, 50));
    EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(3, 1), RGB(200, 100, 50));
    // Row 2 of five is halfway, 100 50 20, and column 1 outside the rectangle stays white.
    FillGradientRect(s.c(), TRect(0, 0, 1, 5), RGB(0, 0, 0), RGB(200, 100, 40));
    EXPECT_EQ(s.At(0, 2), RGB(100, 50, 20));
    EXPECT_EQ(s.At(1, 2), clWhite);
}

TEST(Drawing, GradientSegments)
{
    Surface s(6, 4);
    // The points are segment pairs shifted by the origin (1, 0). The first segment gets the second
    // colour, the last gets the first, and the middle one lies halfway between.
    DrawGradientSegments(s.c(), TPoint(1, 0), {TPoint(0, 0), TPoint(3, 0), TPoint(0, 1), TPoint(3, 1), TPoint(0, 2), TPoint(3, 2)},
                         RGB(200, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(2, 1), RGB(100, 0, 0));
    EXPECT_EQ(s.At(3, 2), RGB(200, 0, 0));
    EXPECT_EQ(s.At(4, 2), clWhite);   // line ends exclude their last pixel
}

TEST(Drawing, DottedLines)
{
    Surface s(12, 3);
    s.c()->Pen()->SetColor(clBlack);
    // Dots fall on every other pixel starting at x 0, and the gaps stay white.
    DrawDottedLine(s.c(), TPoint(0, 0), 7, false, true);
    EXPECT_EQ(s.CountOf(clBlack, TRect(0, 0, 12, 1)), 4);   // 7 div 2 + 1
    EXPECT_EQ(s.At(0, 0), clBlack);
    EXPECT_EQ(s.At(1, 0), clWhite);
    // Starting off the grid moves the first dot one pixel on.
    DrawDottedLine(s.c(), TPoint(0, 1), 6, false, true);
    EXPECT_EQ(s.At(0, 1), clWhite);
    EXPECT_EQ(s.At(1, 1), clBlack);
    // From (0, 1), six pixels give three dots, the first at x 1.
    EXPECT_EQ(s.CountOf(clBlack, TRect(0, 1, 12, 2)), 3);
}

TEST(Drawing, TreeElements)
{
    // For each kind, the table says whether a line runs up, down or right of the box, and whether
    // the box shows a plus. In every listed kind the box frame and the bar through the centre are
    // drawn.
    struct Case { int kind; bool up, down, right, plus; };
    const Case cases[] = {
        {0, true, true, true, false}, {3, false, false, false, false}, {4, true, true, true, true},
        {6, false, true, true, true}, {7, false, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        Surface s(19, 19);
        DrawTreeElement(s.c(), TRect(0, 0, 19, 19), k.kind, false, 1, 1, false);
        const TColor line = Rgb(clBtnShadow);
        // Box from 5 to 13 around the centre (9, 9).
        EXPECT_EQ(s.At(5, 5), line);
        EXPECT_EQ(s.At(13, 13), line);
        EXPECT_EQ(s.At(9, 9), Rgb(clWindowText));
        EXPECT_EQ(s.At(9, 7) == Rgb(clWindowText), k.plus);
        EXPECT_EQ(s.CountOf(clBtnShadow, TRect(9, 0, 10, 5)) > 0, k.up);
        EXPECT_EQ(s.CountOf(clBtnShadow, TRect(9, 14, 10, 19)) > 0, k.down);
        EXPECT_EQ(s.CountOf(clBtnShadow, TRect(14, 9, 19, 10)) > 0, k.right);
    }
    // For kind 9 a line comes down to the centre and runs right, with nothing below it.
    Surface lines(19, 19);
    DrawTreeElement(lines.c(), TRect(0, 0, 19, 19), 9, false, 1, 1, false);
    EXPECT_GT(lines.CountOf(clBtnShadow, TRect(9, 0, 10, 9)), 0);
    EXPECT_EQ(lines.CountOf(clBtnShadow, TRect(9, 11, 10, 19)), 0);
    EXPECT_GT(lines.CountOf(clBtnShadow, TRect(11, 9, 19, 10)), 0);
}

TEST(Drawing, CheckBoxPlacement)
{
    struct Case { TRect cell; int align, layout; TRect box; };
    // The glyph is 13 square. Align 0 with layout 0 puts it top-left, 1 with 2 puts it
    // bottom-right, and 2 with 1 centres it. A cell smaller than 13 is returned as it is.
    const Case cases[] = {
        {TRect(0, 0, 10, 8), 2, 1, TRect(0, 0, 10, 8)},           // smaller than the glyph
        {TRect(10, 20, 40, 40), 0, 0, TRect(10, 20, 23, 33)},
        {TRect(10, 20, 40, 40), 1, 2, TRect(27, 27, 40, 40)},
        {TRect(10, 20, 40, 40), 2, 1, TRect(19, 24, 32, 37)},      // 30/2 - 13/2 = 9, 20/2 - 13/2 = 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBoxRectInRect(c.cell, c.align, c.layout), c.box);
}

TEST(Drawing, CenteredImages)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    Surface s(10, 10);
    // A 4 x 4 image centred in a 10 x 10 rectangle covers 3 to 6.
    DrawImageCentered(s.c(), TRect(0, 0, 10, 10), img, false);
    EXPECT_EQ(s.At(3, 3), clRed);
    EXPECT_EQ(s.At(2, 3), clWhite);
    QImage big(8, 8, QImage::Format_RGB32);
    big.fill(Qt::blue);
    Surface t(10, 10);
    // An 8 x 8 image in a 4 x 4 rectangle covers the rectangle but nothing outside it.
    DrawImageCentered(t.c(), TRect(2, 2, 6, 6), big, false);
    EXPECT_EQ(t.At(2, 2), clBlue);
    EXPECT_EQ(t.At(1, 1), clWhite);   // clipped to the rectangle
    t.c()->FillRect(TRect(0, 0, 1, 1), clBlack);
    EXPECT_EQ(t.At(0, 0), clBlack);   // the clip was given back
}

class ButtonFaces : public ::testing::Test {
protected:
    // Each test starts from an empty face cache, so the counts below start at 0.
    void SetUp() override { FlushButtonsBitmapCache(); }
};

TEST_F(ButtonFaces, CacheSharesEqualFaces)
{
    Surface s(60, 20, kParent);
    // Two faces with equal style, state, size and colours share one cache entry. The active face
    // drawn next differs in one flag and adds a second entry.
    DrawEditButtonFace(s.c(), TRect(0, 0, 17, 20), kParent, bcsEllipsisGx, 0, false, false, true);
    DrawEditButtonFace(s.c(), TRect(20, 0, 37, 20), kParent, bcsEllipsisGx, 0, false, false, true);
    EXPECT_EQ(ButtonsBitmapCache()->Count(), 1);
    DrawEditButtonFace(s.c(), TRect(40, 0, 57, 20), kParent, bcsEllipsisGx, 0, false, true, true);
    EXPECT_EQ(ButtonsBitmapCache()->Count(), 2);
    // The copies look like a direct paint.
    ButtonsBitmapCacheEnabled = false;
    Surface d(17, 20, kParent);
    DrawEditButtonFace(d.c(), TRect(0, 0, 17, 20), kParent, bcsEllipsisGx, 0, false, false, true);
    ButtonsBitmapCacheEnabled = true;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 17; ++x)
            ASSERT_EQ(s.At(20 + x, y), d.At(x, y)) << x << "," << y;
    FlushButtonsBitmapCache();
    EXPECT_EQ(ButtonsBitmapCache()->Count(), 0);
}

TEST_F(ButtonFaces, EllipsisDots)
{
    Surface s(17, 21, kParent);
    DrawEditButtonFace(s.c(), TRect(0, 0, 17, 21), kParent, bcsEllipsisGx, 0, false, false, true);
    // Inner face 13 wide: dots of 2 spaced 2, centred: x 2+1.., y (17-2)/2+2.
    const TRect inner(2, 2, 15, 19);
    // Twelve text-colour pixels make three 2 x 2 dots.
    EXPECT_EQ(s.CountOf(clBtnText, inner), 12);
    Surface p(17, 21, kParent);
    // State 1 is the pressed face.
    DrawEditButtonFace(p.c(), TRect(0, 0, 17, 21), kParent, bcsEllipsisGx, 1, false, false, true);
    // Pressed: the dots move one pixel right and down.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (s.At(x, y) == Rgb(clBtnText)) {
                EXPECT_EQ(p.At(x + 1, y + 1), Rgb(clBtnText)) << x << "," << y;
            }
        }
    }
    Surface off(17, 21, kParent);
    // Disabled, the dots are drawn in the shadow colour and none in the text colour.
    DrawEditButtonFace(off.c(), TRect(0, 0, 17, 21), kParent, bcsEllipsisGx, 0, false, false, false);
    EXPECT_EQ(off.CountOf(clBtnText, inner), 0);
    EXPECT_EQ(off.CountOf(clBtnShadow, inner) >= 12, true);
}

TEST_F(ButtonFaces, UpDownOddHeightKeepsTheMiddleRow)
{
    Surface s(17, 21, kParent);
    // With the odd height of 21, row 10 stays in the parent colour between the two halves, and
    // both halves paint around x 8.
    DrawEditButtonFace(s.c(), TRect(0, 0, 17, 21), kParent, bcsUpDownGx, 0, false, false, true);
    for (int x = 0; x < 17; ++x)
        EXPECT_EQ(s.At(x, 10), kParent) << x;
    EXPECT_NE(s.At(8, 5), kParent);
    EXPECT_NE(s.At(8, 15), kParent);
    // The upper arrow points up, the lower one down: the arrow's widest row is at its base.
    auto rowCount = [&](int y) { return s.CountOf(clWindowText, TRect(0, y, 17, y + 1)); };
    // Scans the upper half for its first and last rows with arrow pixels. An upward arrow is
    // narrower at its top row.
    int firstUp = -1, lastUp = -1;
    for (int y = 0; y < 10; ++y)
        if (rowCount(y) > 0) {
            if (firstUp < 0) firstUp = y;
            lastUp = y;
        }
    ASSERT_GE(firstUp, 0);
    EXPECT_LT(rowCount(firstUp), rowCount(lastUp));
}

TEST_F(ButtonFaces, FlatFrames)
{
    // Flat and inactive: framed in the parent colour.
    Surface s(17, 20, clWhite);
    // Flat and inactive, all four edges are painted in the parent colour over the white surface.
    DrawEditButtonFace(s.c(), TRect(0, 0, 17, 20), kParent, bcsDropDownGx, 0, true, false, true);
    for (int x = 0; x < 17; ++x) {
        EXPECT_EQ(s.At(x, 0), kParent);
        EXPECT_EQ(s.At(x, 19), kParent);
    }
    EXPECT_EQ(s.At(0, 10), kParent);
    EXPECT_EQ(s.At(16, 10), kParent);
    // Active: an edge instead.
    const TColor back = RGB(1, 2, 3);
    // A background colour distinct from kParent shows that the edge is really painted.
    Surface a(17, 20, back);
    DrawEditButtonFace(a.c(), TRect(0, 0, 17, 20), kParent, bcsDropDownGx, 0, true, true, true);
    EXPECT_NE(a.At(0, 10), kParent);
    EXPECT_NE(a.At(0, 10), back);
    EXPECT_NE(a.At(16, 10), a.At(0, 10));   // light left, dark right
    EXPECT_GT(a.CountOf(clWindowText, TRect(0, 0, 17, 20)), 0);
}

TEST_F(ButtonFaces, CheckBoxes)
{
    // A grayed or disabled mark is drawn in a gray: neither the box's white nor the text colour.
    constexpr TColor kGrayMark = -1;
    struct Case { TCheckBoxState state; bool enabled; TColor centre; };
    const Case cases[] = {
        {cbUnchecked, true, clWindow}, {cbChecked, true, clWindowText}, {cbGrayed, true, kGrayMark},
        {cbChecked, false, kGrayMark},
    };
    for (const Case& k : cases) {
        Surface s(30, 20, kParent);
        DrawEditButtonFace(s.c(), TRect(0, 0, 30, 20), kParent, bcsCheckboxGx, 0, false, false, k.enabled, k.state);
        // A square of 20 centred horizontally: 5 .. 25.
        EXPECT_EQ(s.At(4, 10), kParent);
        EXPECT_NE(s.At(5, 10), kParent);
        EXPECT_EQ(s.At(25, 10), kParent);
        const TColor centre = s.At(15, 10);
        if (k.centre == kGrayMark) {
            EXPECT_NE(centre, Rgb(clWindow));
            EXPECT_NE(centre, Rgb(clWindowText));
            // A gray has equal red, green and blue.
            EXPECT_EQ(GetRValue(centre), GetGValue(centre));
            EXPECT_EQ(GetGValue(centre), GetBValue(centre));
        } else {
            EXPECT_EQ(centre, Rgb(k.centre)) << k.state << k.enabled;
        }
    }
}

// A check box without a value (Null) shows no tick, not even a grey one: where the checked face
// has its tick, the Null face has one solid mark with no tick's shape in it, in a colour that is
// neither the tick's nor the empty box's.
TEST_F(ButtonFaces, ANullCheckBoxShowsNoTick)
{
    Surface unchecked(30, 20, kParent), checked(30, 20, kParent), null(30, 20, kParent);
    const std::pair<Surface*, TCheckBoxState> faces[] = {{&unchecked, cbUnchecked}, {&checked, cbChecked}, {&null, cbGrayed}};
    for (const auto& [s, state] : faces)
        DrawEditButtonFace(s->c(), TRect(0, 0, 30, 20), kParent, bcsCheckboxGx, 0, false, false, true, state);
    // The rectangle starts inverted, so the min and max below grow it to the bounding box of every
    // pixel where the checked face differs from the unchecked one.
    TRect tick(30, 20, 0, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (checked.At(x, y) != unchecked.At(x, y))
                tick = TRect(std::min(tick.Left, x), std::min(tick.Top, y), std::max(tick.Right, x + 1), std::max(tick.Bottom, y + 1));
    ASSERT_GT(tick.Width(), 3);
    QSet<TColor> marks;
    for (int y = tick.Top; y < tick.Bottom; ++y)
        for (int x = tick.Left; x < tick.Right; ++x)
            marks.insert(null.At(x, y));
    // One colour over the whole tick area means no tick shape is drawn in it.
    ASSERT_EQ(marks.size(), 1) << "the Null face draws a tick's shape";
    EXPECT_NE(*marks.begin(), unchecked.At(15, 10));
    EXPECT_NE(*marks.begin(), checked.At(15, 10));
}

TEST_F(ButtonFaces, PlusMinusAndArrows)
{
    Surface plus(17, 17, kParent);
    DrawEditButtonFace(plus.c(), TRect(0, 0, 17, 17), kParent, bcsPlusGx, 0, false, false, true);
    EXPECT_EQ(plus.At(8, 8), Rgb(clBtnText));
    EXPECT_EQ(plus.At(8, 6), Rgb(clBtnText));   // the vertical bar
    Surface minus(17, 17, kParent);
    DrawEditButtonFace(minus.c(), TRect(0, 0, 17, 17), kParent, bcsMinusGx, 0, false, false, true);
    EXPECT_EQ(minus.At(8, 8), Rgb(clBtnText));
    // The minus has no vertical bar above the centre.
    EXPECT_NE(minus.At(8, 6), Rgb(clBtnText));
    Surface alt(17, 20, kParent);
    // 5 + 3 + 1 counts the arrow's rows, from its base to its tip.
    DrawEditButtonFace(alt.c(), TRect(0, 0, 17, 20), kParent, bcsAltDropDownGx, 0, false, false, true);
    // Inner smaller side 13: an arrow 5 wide and 3 rows high.
    EXPECT_EQ(alt.CountOf(clWindowText, TRect(0, 0, 17, 20)), 5 + 3 + 1);
}

TEST(ButtonWidths, FlatWidthAndHeight)
{
    // The flat width for 16 is 11, or 12 with the flag, and 30 gives the 17 of the last argument.
    EXPECT_EQ(CalcFlatEditButtonWidthFor(16, false, 17), 11);
    EXPECT_EQ(CalcFlatEditButtonWidthFor(16, true, 17), 12);
    EXPECT_EQ(CalcFlatEditButtonWidthFor(30, true, 17), 17);
    // With the flag, the height is scaled by 1.5 and halves go to the even neighbour. Without it,
    // the height is returned as given.
    EXPECT_EQ(CalcEditButtonHeight(11, true), 16);   // 16.5 -> 16
    EXPECT_EQ(CalcEditButtonHeight(13, true), 20);   // 19.5 -> 20
    EXPECT_EQ(CalcEditButtonHeight(13, false), 13);
    EXPECT_GT(GetDefaultFlatButtonWidth(), 0);
    // EditButtonDrawStyles maps each edit-button style to the draw style its face is painted with.
    EXPECT_EQ(EditButtonDrawStyles[ebsUpDownGx], bcsUpDownGx);
    EXPECT_EQ(EditButtonDrawStyles[ebsAltDropDownGx], bcsAltDropDownGx);
}
