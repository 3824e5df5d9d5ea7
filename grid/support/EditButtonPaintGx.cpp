/*
 * Paints the faces of edit buttons: drop-down, ellipsis, up/down, plus, minus, the alternate
 * arrows and the check box. Without theming it uses the window system's classic frame controls;
 * with theming it draws its own gradients. DrawEditButtonFace is the entry point. It fits the face
 * rectangle, splits up/down buttons into two halves and passes each face to DrawFace, which either
 * paints straight onto the canvas or copies a bitmap from a process-wide cache keyed by the face
 * description and its size. A cached face keeps the colours and theming in force when it was first
 * painted, until FlushButtonsBitmapCache empties the cache. InitToolCtrlsGx creates that cache and
 * computes the default flat button width once.
 */
#include "EditButtonPaintGx.h"
#include "ToolCtrlsGxDraw.h"
#include "platform/gui/DrawUtils.h"
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <algorithm>
#include <cmath>

// Eight entries map onto seven styles, because two of them share bcsUpDownGx, so nothing keyed by
// the style can tell those two apart.
const TDrawButtonControlStyleGx EditButtonDrawStyles[8] = {
    bcsDropDownGx, bcsEllipsisGx, bcsUpDownGx, bcsUpDownGx, bcsPlusGx, bcsMinusGx,
    bcsAltDropDownGx, bcsAltUpDownGx,
};

// When false, every face is painted straight onto the target canvas and the framed case clips that
// canvas itself. When true, each distinct face is painted once into a cached bitmap and copied
// from then on.
bool ButtonsBitmapCacheEnabled = true;
// Stays zero until InitToolCtrlsGx sets it; GetDefaultFlatButtonWidth runs that initialisation
// before reading it.
int FlatEditButtonWidth = 0;

namespace {

// ---- classic frame-control faces -------------------------------------------

enum ArrowDir { ArrowDown, ArrowUp };

// A filled triangle of `width` pixels at its base, width div 2 + 1 rows.
void FillArrow(TCanvas* c, int left, int top, int width, ArrowDir dir, TColor color)
{
    // For width 7 there are 4 rows. A down arrow's row 0 spans all 7 pixels and row 3, inset 3, is
    // the single apex pixel.
    const int rows = width / 2 + 1;
    for (int i = 0; i < rows; ++i) {
        const int inset = dir == ArrowDown ? i : rows - 1 - i;
        const int x1 = left + inset;
        const int x2 = left + width - inset;
        // With an even width the last row is empty and is skipped: width 6 gives 4 rows, and inset
        // 3 makes x1 equal x2.
        if (x2 > x1)
            c->FillRect(TRect(x1, top + i, x2, top + i + 1), color);
    }
}

void DrawCheckMark(TCanvas* c, const TRect& box, TColor color)
{
    // A 7 x 7 tick in the middle of the box.
    const int x = box.Left + (box.Width() - 7) / 2;
    const int y = box.Top + (box.Height() - 7) / 2;
    for (int i = 0; i < 7; ++i) {
        // Each of the 7 columns is 3 pixels tall. Its top steps 2, 3, 4 over the first three
        // columns and then 3, 2, 1, 0, which gives a short falling stroke and a long rising one.
        const int ty = y + (i < 3 ? 2 + i : 6 - i);
        c->FillRect(TRect(x + i, ty, x + i + 1, ty + 3), color);
    }
}

// The window system's classic faces: the combo-box and scroll-arrow buttons and
// the check box.
void DrawScrollFace(TCanvas* c, const TRect& r, unsigned kind, bool pushed, bool flat, bool inactive)
{
    // kind is one of the DFCS_SCROLL values; the state flags are ORed onto it before the frame
    // control is drawn.
    unsigned state = kind;
    if (pushed)
        state |= DFCS_PUSHED;
    if (flat)
        state |= DFCS_FLAT;
    if (inactive)
        state |= DFCS_INACTIVE;
    DrawFrameControl(c, r, DFC_SCROLL, state);
}

void DrawCheckFace(TCanvas* c, const TRect& r, TCheckBoxState checkState, bool pushed, bool flat, bool inactive)
{
    unsigned state = DFCS_BUTTONCHECK;
    if (checkState == cbChecked)
        state |= DFCS_CHECKED;
    if (inactive)
        state |= DFCS_INACTIVE;
    if (pushed)
        state |= DFCS_PUSHED;
    if (flat)
        state |= DFCS_FLAT;
    TRect face = r;
    DrawFrameControl(c, face, DFC_BUTTON, state);
    // No value (Null) is no tick, greyed or not: what is stored for it is neither True nor False
    // as the clerk reads a tick. A grey square in the middle of the box, as the themed face has.
    if (checkState == cbGrayed) {
        // The grey square sits in a square box of the smaller side, centred vertically. For 13 x
        // 13 the inset is 4, giving a 5 x 5 square.
        const int side = std::min(r.Width(), r.Height());
        const int inset = std::max(3, side / 3);
        const TRect box(r.Left, r.Top + (r.Height() - side) / 2, r.Left + side, r.Top + (r.Height() - side) / 2 + side);
        // A side of 6 or less leaves no room inside the minimum inset of 3, so no square is drawn.
        if (side > 2 * inset)
            c->FillRect(TRect(box.Left + inset, box.Top + inset, box.Right - inset, box.Bottom - inset),
                        inactive ? clGrayText : clBtnShadow);
    }
}

// ---- library-drawn glyphs --------------------------------------------------

// Fills glyph squares in the glyph colours: classic solid (embossed when disabled),
// themed as gradient rows from top to bottom.
void PaintGlyphRects(TCanvas* c, const std::vector<TRect>& rects, bool themed, bool enabled, bool darkerAtTop)
{
    if (!themed) {
        if (!enabled) {
            // r is a copy, so shifting it one pixel down and right for the highlight leaves the
            // caller's rectangles untouched. The shadow-coloured glyph drawn over it at the
            // original place produces the embossed look.
            for (TRect r : rects) {
                OffsetRect(r, 1, 1);
                c->FillRect(r, clBtnHighlight);
            }
        }
        for (const TRect& r : rects)
            c->FillRect(r, enabled ? clBtnText : clBtnShadow);
        return;
    }
    const TColor dark = enabled ? BlendColors(cl3DDkShadow, clBlack, 30) : clGrayText;
    const TColor light = enabled ? TColor(ColorToRGB(cl3DDkShadow)) : BlendColors(clGrayText, clWhite, 30);
    for (const TRect& r : rects) {
        std::vector<TPoint> pts;
        for (int y = r.Top; y < r.Bottom; ++y) {
            pts.push_back(TPoint(r.Left, y));
            pts.push_back(TPoint(r.Right, y));
        }
        DrawGradientSegments(c, TPoint(0, 0), pts, darkerAtTop ? light : dark, darkerAtTop ? dark : light);
    }
}

void DrawEllipsisGlyph(TCanvas* c, const TRect& face, bool pressed, bool enabled, bool themed)
{
    const int w = face.Width();
    // Faces up to 7 wide get 1-pixel dots. From 8 to 11 they get 2-pixel dots with 1-pixel gaps,
    // and from 12 up 2-pixel gaps. For width 10 the total is 8, so x starts 1 pixel in.
    const int dot = w <= 7 ? 1 : 2;
    const int gap = w < 12 ? 1 : 2;
    const int total = 3 * dot + 2 * gap;
    int x = face.Left + (w - total) / 2;
    int y = face.Top + (face.Height() - dot) / 2;
    // A pressed button shifts its glyph one pixel down and right, as the other glyph painters also
    // do.
    if (pressed) {
        ++x;
        ++y;
    }
    std::vector<TRect> dots;
    for (int i = 0; i < 3; ++i)
        dots.push_back(TRect(x + i * (dot + gap), y, x + i * (dot + gap) + dot, y + dot));
    PaintGlyphRects(c, dots, themed, enabled, true);
}

void DrawPlusMinusGlyph(TCanvas* c, const TRect& face, bool plus, bool flat, bool pressed, bool enabled, bool themed)
{
    const int s = qMin(face.Width(), face.Height());
    int len = qMax(1, s * 4 / 7);
    const int thick = qMax(1, len / 3);
    // The bar length is given the parity of the face side, so that it centres with equal margins.
    // For s = 11 the length 6 becomes 5 when flat and 7 otherwise.
    if ((len & 1) != (s & 1))
        len += flat ? -1 : 1;
    // For a plus, the length is also given the parity of the thickness, so that the vertical bar
    // centres exactly on the horizontal one. For s = 11, not flat, the 7 becomes 8. For s = 14,
    // len 8 and thick 2 already agree.
    if (plus && (len & 1) != (thick & 1))
        len += s < 12 ? 1 : -1;
    len = qMax(1, len);
    int x = face.Left + (face.Width() - len) / 2;
    int y = face.Top + (face.Height() - thick) / 2;
    if (pressed) {
        ++x;
        ++y;
    }
    std::vector<TRect> bars{TRect(x, y, x + len, y + thick)};
    if (plus) {
        // Shifting the vertical bar by (len - thick) / 2 both ways centres it on the horizontal
        // bar: for len 8 and thick 2 it sits 3 to the right and 3 above.
        const int vx = x + (len - thick) / 2;
        const int vy = y - (len - thick) / 2;
        bars.push_back(TRect(vx, vy, vx + thick, vy + len));
    }
    PaintGlyphRects(c, bars, themed, enabled, true);
}

// Odd widths only, so every arrow ends in a one-pixel apex. A side of 16 to 18 gives 7, and 12 to
// 15 gives 5. Themed faces never go below 5.
int ArrowWidth(int smallerSide, bool themed)
{
    if (smallerSide >= 19)
        return 9;
    if (smallerSide >= 16)
        return 7;
    if (smallerSide > 11 || themed)
        return 5;
    return 3;
}

void PaintArrowGlyph(TCanvas* c, const TRect& face, ArrowDir dir, bool pressed, bool enabled, bool themed)
{
    const int width = ArrowWidth(qMin(face.Width(), face.Height()), themed);
    const int rows = width / 2 + 1;
    int x = face.Left + (face.Width() - width) / 2;
    int y = face.Top + (face.Height() - rows) / 2;
    if (pressed) {
        ++x;
        ++y;
    }
    if (!themed) {
        FillArrow(c, x, y, width, dir, enabled ? clWindowText : clGrayText);
        return;
    }
    // Gradient rows, the darker colour at the arrow's base.
    std::vector<TRect> lines;
    // These are the same rows FillArrow would fill, kept as rectangles so that PaintGlyphRects can
    // shade them.
    for (int i = 0; i < rows; ++i) {
        const int inset = dir == ArrowDown ? i : rows - 1 - i;
        lines.push_back(TRect(x + inset, y + i, x + width - inset, y + i + 1));
    }
    PaintGlyphRects(c, lines, true, enabled, dir == ArrowDown);
}

// ---- face painters ---------------------------------------------------------

void PaintClassicButtonFace(TCanvas* c, TRect r, bool pressed, bool flat)
{
    // A flat classic face is only filled; otherwise a raised or sunken edge with a filled middle
    // is drawn.
    if (flat) {
        c->FillRect(r, clBtnFace);
    } else {
        DrawEdge(c, r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

void PaintThemedButtonFace(TCanvas* c, const TRect& r, bool pressed, bool hot, bool enabled, bool flat)
{
    TColor top = clBtnHighlight;
    TColor bottom = clBtnFace;
    // A disabled face is uniform. Pressing reverses the gradient so that it is lighter at the
    // bottom, and hot or flat faces get a highlight tint at the top.
    if (!enabled)
        top = bottom = clBtnFace;
    else if (pressed)
        std::swap(top, bottom);
    else if (hot || flat)
        top = BlendColors(clHighlight, clWindow, 80);
    c->FillRect(r, bottom);
    FillGradientRect(c, r, top, bottom);
    c->Brush()->SetColor(enabled ? clBtnShadow : clGrayText);
    c->FrameRect(r);
}

// Paints the face of every style but the check box into R (the face rectangle).
void PaintStyleFace(TCanvas* c, const TRect& r, TDrawButtonControlStyleGx style, bool flat, bool pressed,
                    bool active, bool enabled, bool downDirect)
{
    const bool themed = IsThemingActive();
    TRect face = r;
    TClipRegion savedClip;
    bool clipped = false;
    const bool classicFlat = flat && !themed;
    if (classicFlat) {
        // The face is painted larger than the rectangle, so that its own border
        // falls outside, and then framed with a thin edge.
        savedClip = c->GetClipRegion();
        TRect inner = r;
        InflateRect(inner, -1, -1);
        c->IntersectClipRect(inner);
        clipped = true;
        // An active button grows by 1 and an inactive one by 2 beyond the rectangle before
        // painting under the clip.
        InflateRect(face, active ? 1 : 2, active ? 1 : 2);
    }

    if (style == bcsDropDownGx || style == bcsUpDownGx) {
        // Drop-down faces always point down. Up/down faces take their direction from downDirect,
        // which DrawEditButtonFace sets per half.
        const ArrowDir dir = style == bcsUpDownGx && !downDirect ? ArrowUp : ArrowDown;
        if (themed) {
            PaintThemedButtonFace(c, face, pressed, active, enabled, false);
            PaintArrowGlyph(c, face, dir, pressed, enabled, true);
        } else {
            // Both painters here receive flat as false, so for these two styles flatness shows
            // only through the classic clip and the thin edge drawn afterwards.
            const unsigned kind = style == bcsDropDownGx ? DFCS_SCROLLCOMBOBOX : dir == ArrowUp ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
            DrawScrollFace(c, face, kind, pressed, false, !enabled);
        }
    } else {
        // The glyph is sized on the face as it shows: inside the raised edge, or for a
        // flat button inside its thin edge (not on the larger face painted under the clip).
        TRect inner = classicFlat ? r : face;
        if (themed) {
            PaintThemedButtonFace(c, face, pressed, active, enabled, flat);
        } else {
            // This branch runs only without theming, so classicFlat equals flat and the argument
            // is always false. The raised or sunken edge is therefore always drawn, and for a flat
            // button the clip hides it.
            PaintClassicButtonFace(c, face, pressed, flat && !classicFlat);
            // The glyph area is 2 pixels inside the 3D edge, or for a flat button 1 pixel inside
            // the thin edge of r.
            InflateRect(inner, classicFlat ? -1 : -2, classicFlat ? -1 : -2);
        }
        switch (style) {
        case bcsEllipsisGx:
            DrawEllipsisGlyph(c, inner, pressed, enabled, themed);
            break;
        case bcsPlusGx:
        case bcsMinusGx:
            DrawPlusMinusGlyph(c, inner, style == bcsPlusGx, flat, pressed, enabled, themed);
            break;
        case bcsAltDropDownGx:
            PaintArrowGlyph(c, inner, ArrowDown, pressed, enabled, themed);
            break;
        case bcsAltUpDownGx:
            PaintArrowGlyph(c, inner, downDirect ? ArrowDown : ArrowUp, pressed, enabled, themed);
            break;
        default:
            break;
        }
    }

    // Once the clip is restored, the thin edge goes onto the true rectangle: sunken when pressed,
    // raised otherwise.
    if (clipped) {
        c->SelectClipRegion(savedClip);
        DrawEdge(c, r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
}

void PaintCheckFace(TCanvas* c, const TRect& r, bool flat, bool pressed, bool active, bool enabled, TCheckBoxState state)
{
    if (IsThemingActive()) {
        TRect box = r;
        c->FillRect(box, enabled ? (pressed ? clBtnFace : active ? BlendColors(clHighlight, clWindow, 85) : clWindow) : clBtnFace);
        c->Brush()->SetColor(enabled ? BlendColors(clHighlight, clBtnShadow, 50) : clGrayText);
        c->FrameRect(box);
        InflateRect(box, -1, -1);
        // After the frame the box is shrunk by 1 pixel and then by 2 more, so the grey square
        // keeps a 3-pixel margin inside the frame.
        if (state == cbGrayed) {
            InflateRect(box, -2, -2);
            c->FillRect(box, enabled ? clBtnShadow : clGrayText);
        } else if (state == cbChecked) {
            DrawCheckMark(c, box, enabled ? clWindowText : clGrayText);
        }
        return;
    }
    DrawCheckFace(c, r, state, pressed, flat, !enabled);
}

// Paints one face of the key, at rectangle R, directly or through the cache.
void PaintFace(TCanvas* c, const TRect& r, const TButtonBitmapInfoGx& info)
{
    // Any type outside the check box and the known styles paints nothing, and a cached bitmap for
    // it stays blank.
    if (info.BitmapType == bcsCheckboxGx)
        PaintCheckFace(c, r, info.Flat, info.Pressed, info.Active, info.Enabled, info.CheckState);
    else if (int(info.BitmapType) >= 0 && int(info.BitmapType) <= int(bcsAltUpDownGx))
        PaintStyleFace(c, r, info.BitmapType, info.Flat, info.Pressed, info.Active, info.Enabled, info.DownDirect);
}

void DrawFace(TCanvas* c, const TRect& r, TButtonBitmapInfoGx info)
{
    // An empty rectangle draws nothing and creates no cache entry.
    if (r.IsEmpty())
        return;
    // The size becomes part of the cache key, so every distinct size gets its own bitmap.
    info.Size = TSize(r.Width(), r.Height());
    if (!ButtonsBitmapCacheEnabled) {
        PaintFace(c, r, info);
        return;
    }
    TBitmap* bmp = ButtonsBitmapCache()->GetButtonBitmap(info);
    if (bmp->Width() == r.Width() && bmp->Height() == r.Height())
        c->Draw(r.Left, r.Top, *bmp);
    else
        c->StretchDraw(r, *bmp);
}

std::unique_ptr<TButtonsBitmapCache>& CacheInstance()
{
    // The cache is created by InitToolCtrlsGx. It lives until program exit, when its destructor
    // deletes every entry.
    static std::unique_ptr<TButtonsBitmapCache> cache;
    return cache;
}

} // namespace

// ---------------------------------------------------------------------------

TButtonsBitmapCache::TButtonsBitmapCache() = default;

TButtonsBitmapCache::~TButtonsBitmapCache()
{
    Clear();
}

TBitmap* TButtonsBitmapCache::GetButtonBitmap(const TButtonBitmapInfoGx& requested)
{
    // Negative sizes are clamped to zero before the lookup, so they share the entry of the zero
    // size.
    TButtonBitmapInfoGx info = requested;
    info.Size.cx = qMax(0, info.Size.cx);
    info.Size.cy = qMax(0, info.Size.cy);
    // The search is linear over every face made so far; entries are never evicted until Clear.
    for (TButtonBitmapInfoBitmapGx* entry : std::as_const(FList))
        if (entry->BitmapInfo == info)
            return entry->Bitmap.get();
    auto* entry = new TButtonBitmapInfoBitmapGx{info, std::make_unique<TBitmap>(info.Size.cx, info.Size.cy)};
    FList.append(entry);
    // A zero-sized entry still gets a bitmap but is never painted.
    if (info.Size.cx > 0 && info.Size.cy > 0) {
        TCanvas* c = entry->Bitmap->Canvas();
        PaintFace(c, TRect(0, 0, info.Size.cx, info.Size.cy), info);
        c->Release();
    }
    return entry->Bitmap.get();
}

void TButtonsBitmapCache::Clear()
{
    // The list owns its entries through raw pointers. After Clear, every bitmap pointer handed out
    // earlier is invalid.
    for (TButtonBitmapInfoBitmapGx* entry : std::as_const(FList))
        delete entry;
    FList.clear();
}

TButtonsBitmapCache* ButtonsBitmapCache()
{
    // This makes sure the cache exists; before InitToolCtrlsGx runs, CacheInstance holds null.
    InitToolCtrlsGx();
    return CacheInstance().get();
}

void FlushButtonsBitmapCache()
{
    ButtonsBitmapCache()->Clear();
}

// For up/down styles a downButton of 1 presses the upper half and 2 the lower half. For every
// other style any non-zero value presses the button.
void DrawEditButtonFace(TCanvas* canvas, const TRect& rect, TColor parentColor,
                        TDrawButtonControlStyleGx style, int downButton, bool flat, bool active,
                        bool enabled, TCheckBoxState checkState)
{
    const bool themed = IsThemingActive();
    TButtonBitmapInfoGx info;
    info.BitmapType = style;
    info.Flat = flat;
    info.Active = active;
    info.Enabled = enabled;
    info.CheckState = checkState;

    if (style == bcsCheckboxGx) {
        // The check box is the largest square centred in rect: a 20 x 14 rect gives a 14-pixel
        // square starting 3 pixels in.
        const int side = qMin(rect.Width(), rect.Height());
        TRect r(rect.Left + (rect.Width() - side) / 2, rect.Top + (rect.Height() - side) / 2, 0, 0);
        r.Right = r.Left + side;
        r.Bottom = r.Top + side;
        if (flat && !themed)
            InflateRect(r, -1, -1);
        info.Pressed = downButton != 0;
        DrawFace(canvas, r, info);
        // A flat check box is framed on its outer pixel ring. Classic and active, it gets a thin
        // sunken edge. Otherwise the ring is drawn in the parent colour, so the box blends into
        // its surroundings.
        if (flat) {
            if (!themed)
                InflateRect(r, 1, 1);
            if (active && !themed) {
                DrawEdge(canvas, r, BDR_SUNKENOUTER, BF_RECT);
                return;
            }
            canvas->Brush()->SetColor(parentColor);
            canvas->FrameRect(r);
        }
        return;
    }

    TRect r = rect;
    // Inactive flat classic buttons are shrunk by a pixel so that a parent-coloured frame can
    // surround them. Only direct painting needs the extra clip, because a cached bitmap is
    // confined by its own size.
    const bool framed = flat && !active && !themed;
    TClipRegion savedClip;
    if (framed) {
        InflateRect(r, -1, -1);
        if (!ButtonsBitmapCacheEnabled) {
            savedClip = canvas->GetClipRegion();
            canvas->IntersectClipRect(r);
        }
    }
    if (style == bcsUpDownGx || style == bcsAltUpDownGx) {
        // Each half is floor(height / 2) tall. A height of 21 gives rows 0 to 10 and 11 to 21,
        // with a 1-row gap. When framed, each half loses one more row: a height of 20 leaves a
        // 2-row gap. The gap is filled with the parent colour.
        const int half = r.Height() / 2;
        TRect upper(r.Left, r.Top, r.Right, r.Top + half);
        TRect lower(r.Left, r.Bottom - half, r.Right, r.Bottom);
        if (framed) {
            upper.Bottom -= 1;
            lower.Top += 1;
        }
        info.Pressed = downButton == 1;
        // DownDirect is part of the cache key, so the upper and lower faces are cached separately.
        info.DownDirect = false;
        DrawFace(canvas, upper, info);
        info.Pressed = downButton == 2;
        info.DownDirect = true;
        DrawFace(canvas, lower, info);
        if (lower.Top > upper.Bottom)
            canvas->FillRect(TRect(r.Left, upper.Bottom, r.Right, lower.Top), parentColor);
    } else {
        info.Pressed = downButton != 0;
        DrawFace(canvas, r, info);
    }
    if (framed) {
        if (!ButtonsBitmapCacheEnabled)
            canvas->SelectClipRegion(savedClip);
        canvas->Brush()->SetColor(parentColor);
        // The frame goes around the original rect, covering the pixel ring freed by shrinking.
        canvas->FrameRect(rect);
    }
}

int CalcFlatEditButtonWidthFor(int textHeight, bool themed, int scrollBarWidth)
{
    // The width is two thirds of the text height, made even when themed and odd when classic, and
    // capped at the scroll-bar width. A height of 16 gives 10.67, rounded to 11; themed, that
    // becomes 12.
    int w = int(std::nearbyint(textHeight * 2.0 / 3.0));
    if (themed) {
        if (w % 2 == 1)
            ++w;
    } else if (w % 2 == 0) {
        ++w;
    }
    return qMin(w, scrollBarWidth);
}

int CalcFlatEditButtonWidth()
{
    const QFontMetrics fm(QApplication::font());
    return CalcFlatEditButtonWidthFor(fm.height(), IsThemingActive(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

int GetDefaultFlatButtonWidth()
{
    InitToolCtrlsGx();
    return FlatEditButtonWidth;
}

int CalcEditButtonHeight(int width, bool flat)
{
    // Flat buttons are 1.5 times as tall as wide, rounded to nearest even: width 11 gives 16.5,
    // which rounds to 16. Other buttons are square.
    return flat ? int(std::nearbyint(width * 3.0 / 2.0)) : width;
}

int DefaultEditButtonHeight(int buttonWidth, bool flat)
{
    return CalcEditButtonHeight(buttonWidth, flat);
}

void InitToolCtrlsGx()
{
    // Later calls return here, so FlatEditButtonWidth is computed only once and does not follow
    // later font or theme changes.
    if (CacheInstance())
        return;
    CacheInstance() = std::make_unique<TButtonsBitmapCache>();
    FlatEditButtonWidth = CalcFlatEditButtonWidth();
}
