// The data-aware edit's look: border, image, the mark of an empty required
// field, text alignment, height and text rectangle, the tooltip for cut-off
// text, the border activity, and the in-place mode under a host control.
#include "DBCtrlsGx.h"
#include "GxLibVCLGui.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DrawUtils.h"
#include "platform/gui/ImageList.h"
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QToolTip>
#include <cmath>

// ---------------------------------------------------------------------------
// TEditImageGx

void TEditImageGx::Assign(const TEditImageGx& Source)
{
    // Copies the image list, index, visibility and width, then sends a single change notification
    // so the owning edit re-lays out once rather than once per field.
    FImages = Source.FImages;
    FImageIndex = Source.FImageIndex;
    FVisible = Source.FVisible;
    FWidth = Source.FWidth;
    Changed();
}

void TEditImageGx::SetImages(TImageList* Value)
{
    if (Value == FImages)
        return;
    FImages = Value;
    Changed();
}

void TEditImageGx::SetImageIndex(int Value)
{
    if (Value == FImageIndex)
        return;
    // The index does not change the image column's width, so a repaint is enough here and no
    // change notification is sent.
    FImageIndex = Value;
    if (FEditControl)
        FEditControl->Invalidate();
}

void TEditImageGx::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    Changed();
}

void TEditImageGx::SetWidth(int Value)
{
    if (Value == FWidth)
        return;
    FWidth = Value;
    Changed();
}

void TEditImageGx::SetUseImageHeight(bool Value)
{
    if (Value == FUseImageHeight)
        return;
    FUseImageHeight = Value;
    Changed();
}

void TEditImageGx::Changed()
{
    // Setters that affect the image column's size or presence go through here. They send
    // CM_CLOSEUPREQUESTGX to the owning edit. With no edit control attached, the new value is only
    // stored.
    if (FEditControl)
        FEditControl->Perform(CM_CLOSEUPREQUESTGX);
}

// ---------------------------------------------------------------------------
// Geometry

int TCustomDBEditGx::BorderWidth() const
{
    if (!FBorderSingle)
        return 0;
    // Two pixels for the sunken 3D edge and one for a flat or plain frame. These match the
    // DrawEdge and FrameRect branches in PaintEditor.
    return FCtl3D && !FFlat ? 2 : 1;
}

TRect TCustomDBEditGx::InnerRect() const
{
    const int b = BorderWidth();
    // The max keeps a tiny control from producing an inverted rectangle. With width 3 and border
    // 2, Right is max(2, 1) = 2, which gives an empty column instead of a negative width.
    return TRect(b, b, std::max(b, width() - b), std::max(b, height() - b));
}

void TCustomDBEditGx::CalcEditTextRect(TRect& Rect)
{
    // The button column is taken from the trailing side and the image column from the leading
    // side, mirrored under right-to-left. For example, width 100, border 2, buttons 20 and image
    // 20 give Left 22 and Right 78.
    Rect = InnerRect();
    const bool rtl = UseRightToLeftAlignment();
    if (rtl)
        Rect.Left += FButtonWidth;
    else
        Rect.Right -= FButtonWidth;
    if (FEditImage && FEditImage->Showing()) {
        if (rtl)
            Rect.Right -= FImageWidth;
        else
            Rect.Left += FImageWidth;
    }
    // Clamping leaves an empty rectangle, never a negative width, when the columns are wider than
    // the control.
    if (Rect.Right < Rect.Left)
        Rect.Right = Rect.Left;
}

void TCustomDBEditGx::UpdateTextRect()
{
    TRect r;
    CalcEditTextRect(r);
    // The child line edit covers only the text rectangle. The border, image and buttons around it
    // are painted by the control itself.
    FEditWindow->setGeometry(r.toQRect());
}

void TCustomDBEditGx::UpdateImageWidth()
{
    // The image takes its explicit Width, or else the list's image width, plus 4 for the 2-pixel
    // inset on each side used in PaintEditor. A 16-pixel list gives 20. This needs Images() set
    // whenever the image is showing with a non-positive Width.
    if (FEditImage->Showing())
        FImageWidth = (FEditImage->Width() > 0 ? FEditImage->Width() : FEditImage->Images()->Width()) + 4;
    else
        FImageWidth = 0;
}

void TCustomDBEditGx::UpdateHeight()
{
    // The border allowance is 8, 6 or 4 border units: 3D adds two and flat removes two. With
    // SM_CYBORDER 1, a 3D non-flat edit whose font line height is 16 gets 8 + 16 = 24.
    int allowance = ((FCtl3D ? 8 : 6) - (FFlat ? 2 : 0)) * GetSystemMetrics(SM_CYBORDER);
    int content = QFontMetrics(font()).height();
    if (FEditImage && FEditImage->Images() && FEditImage->UseImageHeight() &&
        FEditImage->Images()->Height() > content)
        content = FEditImage->Images()->Height();
    // setFixedHeight pins both the minimum and maximum. The other branch resizes once and leaves
    // the height free to change later.
    if (FAutoSize && FBorderSingle)
        setFixedHeight(allowance + content);   // held: a height set later is kept to it
    else
        resize(width(), allowance + content);
}

void TCustomDBEditGx::UpdateHeightStyle()
{
    if (FAutoSize && FBorderSingle) {
        UpdateHeight();
    } else {
        // Without autosize, the limits a previous fixed height left behind are lifted again.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TCustomDBEditGx::SetAutoSize(bool Value)
{
    if (Value == FAutoSize)
        return;
    FAutoSize = Value;
    UpdateHeightStyle();
}

// What a recreated window of the class library would apply again: height,
// border activity, buttons, image, alignment, password echo and text rectangle.
void TCustomDBEditGx::RecreateWnd()
{
    // Until every sub-object exists this does nothing, so setters called during construction are
    // harmless.
    if (!FEditButton || !FEditButtons || !FEditImage || !FMRUList)
        return;
    UpdateHeightStyle();
    UpdateBorderActive();
    LayoutEditButtons();
    UpdateEditButtonsState();
    // The image width must be updated before UpdateTextRect, because CalcEditTextRect reads
    // FImageWidth.
    UpdateImageWidth();
    UpdateImageIndex();
    ApplyWindowAlignment();
    ApplyPasswordChar();
    SyncWindowPalette();
    UpdateTextRect();
    Invalidate();
}

void TCustomDBEditGx::Resize()
{
    // Buttons are laid out before the text rectangle is recomputed from them.
    LayoutEditButtons();
    UpdateTextRect();
}

void TCustomDBEditGx::changeEvent(QEvent* e)
{
    TCustomControl::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
        // Only an autosized, bordered edit follows the font's height. The text rectangle is
        // refreshed in every case.
        if (FAutoSize && FBorderSingle)
            UpdateHeight();
        UpdateTextRect();
        break;
    case QEvent::EnabledChange:
        UpdateEditButtonsState();
        SyncWindowPalette();
        break;
    case QEvent::LayoutDirectionChange:
        // A direction change swaps the sides of the image and button columns, so everything is
        // reapplied.
        RecreateWnd();
        break;
    case QEvent::PaletteChange:
        // New system colours: the buttons are painted afresh.
        FlushButtonsBitmapCache();
        Invalidate();
        break;
    default:
        break;
    }
}

void TCustomDBEditGx::ApplyWindowAlignment()
{
    if (!FEditWindow)
        return;
    TAlignment a = Alignment();
    // While the editor is focused and not word-wrapping, its text is left-justified whatever
    // Alignment says. The vertical alignment is always centred.
    if (FFocused && !FWordWrap)
        a = taLeftJustify;
    Qt::Alignment qa = Qt::AlignVCenter;
    switch (a) {
    case taRightJustify: qa |= Qt::AlignRight; break;
    case taCenter: qa |= Qt::AlignHCenter; break;
    default: qa |= Qt::AlignLeft; break;
    }
    FEditWindow->setAlignment(qa);
    Invalidate();
}

void TCustomDBEditGx::SyncWindowPalette()
{
    QPalette pal = FEditWindow->palette();
    const QColor back = ToQColor(Color());
    // Base and Window both take the control's colour, and disabled text turns grey over the same
    // background.
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Window, back);
    pal.setColor(QPalette::Text, ToQColor(Font()->Color()));
    pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
    pal.setColor(QPalette::Disabled, QPalette::Base, back);
    FEditWindow->setPalette(pal);
    // FWindowColor remembers the colour that was applied, so PaintEditor can resync lazily when
    // Color() changes.
    FWindowColor = Color();
}

// ---------------------------------------------------------------------------
// Look setters

void TCustomDBEditGx::SetAlwaysShowBorder(bool Value)
{
    // There is no early return here, because UpdateBorderActive itself does nothing when the
    // outcome is unchanged.
    FAlwaysShowBorder = Value;
    UpdateBorderActive();
}

void TCustomDBEditGx::SetBorderStyleSingle(bool Value)
{
    if (Value == FBorderSingle)
        return;
    FBorderSingle = Value;
    // The border style changes the border width, height and text rectangle, so the full reapply is
    // needed.
    RecreateWnd();
}

void TCustomDBEditGx::SetCtl3D(bool Value)
{
    if (Value == FCtl3D)
        return;
    FCtl3D = Value;
    RecreateWnd();
}

void TCustomDBEditGx::SetFlat(bool Value)
{
    if (Value == FFlat)
        return;
    FFlat = Value;
    RecreateWnd();
}

void TCustomDBEditGx::SetWordWrap(bool Value)
{
    if (Value == FWordWrap)
        return;
    FWordWrap = Value;
    RecreateWnd();
}

void TCustomDBEditGx::SetPasswordChar(QChar Value)
{
    if (Value == FPasswordChar)
        return;
    FPasswordChar = Value;
    RecreateWnd();
}

namespace {

// The edit window's style with the editor's password character.
class TPasswordStyleGx : public QProxyStyle {
public:
    explicit TPasswordStyleGx(QChar ch) : FChar(ch) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only the password-character hint is overridden; every other hint comes from the base
        // style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return FChar.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar FChar;
};

} // namespace

void TCustomDBEditGx::ApplyPasswordChar()
{
    // A null character means normal echo. The proxy style is left in place but is unused in that
    // mode.
    if (FPasswordChar.isNull()) {
        FEditWindow->setEchoMode(QLineEdit::Normal);
        return;
    }
    // The new style is parented to the edit window, so it is destroyed with the window. The
    // previous style is deleted only when it was also parented there, so a shared application
    // style is never deleted.
    auto* style = new TPasswordStyleGx(FPasswordChar);
    style->setParent(FEditWindow);
    QStyle* old = FEditWindow->style();
    FEditWindow->setStyle(style);
    if (old && old->parent() == FEditWindow)
        delete old;
    FEditWindow->setEchoMode(QLineEdit::Password);
}

void TCustomDBEditGx::SetHighlightRequired(bool Value)
{
    if (Value == FHighlightRequired)
        return;
    FHighlightRequired = Value;
    Invalidate();
    // Both are repainted because the required mark is drawn in PaintEditor and again over the edit
    // window's own painting.
    FEditWindow->update();
}

void TCustomDBEditGx::SetShowHint(bool Value)
{
    FShowHint = Value;
    UpdateShowHint();
}

void TCustomDBEditGx::SetTooltips(bool Value)
{
    FTooltips = Value;
    UpdateShowHint();
}

// The control's hint flag is on if either source is enabled; HintAt then chooses which text to
// show.
void TCustomDBEditGx::UpdateShowHint() { TCustomControl::SetShowHint(FTooltips || FShowHint); }

void TCustomDBEditGx::SetOnGetImageIndex(const TGetImageIndexEventGx& Value)
{
    OnGetImageIndex = Value;
    UpdateImageIndex();
}

void TCustomDBEditGx::SetImages(TImageList* Value)
{
    FEditImage->SetImages(Value);
    // Assigning an image list also makes the image visible.
    FEditImage->SetVisible(true);
}

void TCustomDBEditGx::UpdateImageIndex()
{
    if (!FEditImage || !FEditImage->Showing())
        return;
    // The lookup by value is only the default. A numeric field value replaces it, rounded half
    // away from zero, so 2.5 gives 3 and -0.5 gives -1. OnGetImageIndex may then change it again.
    int index = GetImageIndexByValue();
    const Variant v = Value();
    if (v.Type() == VarType::Integer || v.Type() == VarType::Double || v.Type() == VarType::Currency)
        index = int(std::lround(v.ToDouble()));
    if (OnGetImageIndex)
        OnGetImageIndex(this, index);
    FEditImage->SetImageIndex(index);
}

// ---------------------------------------------------------------------------
// Border activity, mouse and cursor

void TCustomDBEditGx::UpdateBorderActive()
{
    // The border is active while the control is focused, hovered, or set to always show its
    // border. The buttons and the repaint are updated only on a change.
    const bool active = Focused() || FMouseAboveControl || FAlwaysShowBorder;
    if (active == FBorderActive)
        return;
    FBorderActive = active;
    UpdateEditButtonsState();
    Invalidate();
}

void TCustomDBEditGx::MouseEnter()
{
    FMouseAboveControl = true;
    UpdateBorderActive();
}

void TCustomDBEditGx::MouseLeave()
{
    FMouseAboveControl = false;
    UpdateBorderActive();
}

TCursor TCustomDBEditGx::CursorAt(int X, int Y)
{
    TRect text;
    CalcEditTextRect(text);
    const TRect inner = InnerRect();
    // The image and button columns inside the border show an arrow. The text area and the border
    // itself use the control's normal cursor.
    if (PtInRect(inner, TPoint(X, Y)) && !PtInRect(text, TPoint(X, Y)))
        return crArrow;
    return TCustomControl::CursorAt(X, Y);
}

bool TCustomDBEditGx::EditWindowMouseAllowed(QMouseEvent*) { return true; }

bool TCustomDBEditGx::IsInplaceDoubleClick(QMouseEvent* e)
{
    if (!FInplaceMode || !FIntfInplaceEditHolder || e->type() != QEvent::MouseButtonPress ||
        e->button() != Qt::LeftButton)
        return false;
    TPoint pos;
    int time = 0;
    FIntfInplaceEditHolder->GetMouseDownInfo(pos, time);
    const QPoint g = e->globalPosition().toPoint();
    // The host reports the press that activated the editor; a time of 0 means none was recorded.
    // This press counts as a double click if it falls within the double-click time and distance of
    // that press.
    return time != 0 && IsWithinDoubleClick(pos, TPoint(g.x(), g.y()), int(e->timestamp()) - time);
}

void TCustomDBEditGx::EditWindowMouse(QMouseEvent* e)
{
    // Coordinates are mapped into the control so handlers see the same positions as for the
    // control's own mouse events.
    const QPoint p = FEditWindow->mapTo(this, e->position().toPoint());
    const TShiftState shift = ShiftStateFromQt(e->modifiers(), e->buttons());
    const TMouseButton b = e->button() == Qt::RightButton    ? mbRight
                           : e->button() == Qt::MiddleButton ? mbMiddle
                                                             : mbLeft;
    // A DblClick or Click handler may destroy the control. The guard pointer skips the following
    // MouseDown or MouseUp when that happens.
    QPointer<TCustomDBEditGx> self(this);
    Application->Guard([&] {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            MouseDown(b, shift, p.x(), p.y());
            break;
        case QEvent::MouseButtonDblClick:
            if (b == mbLeft)
                DblClick();
            if (self)
                MouseDown(b, shift + TShiftState(ssDouble), p.x(), p.y());
            break;
        case QEvent::MouseButtonRelease:
            // Click fires only when the left button is released inside the client area.
            if (b == mbLeft && PtInRect(ClientRect(), TPoint(p.x(), p.y())))
                Click();
            if (self)
                MouseUp(b, shift, p.x(), p.y());
            break;
        case QEvent::MouseMove:
            MouseMove(shift, p.x(), p.y());
            break;
        default:
            break;
        }
    });
}

// ---------------------------------------------------------------------------
// Painting

void TCustomDBEditGx::Paint() { PaintEditor(Canvas()); }

void TCustomDBEditGx::PaintEditor(TCanvas* c)
{
    // A colour set since the last sync is applied to the edit window before painting.
    if (FWindowColor != Color())
        SyncWindowPalette();
    const TRect bounds(0, 0, width(), height());
    c->FillRect(bounds, Color());
    if (FBorderSingle) {
        if (FCtl3D && !FFlat) {
            DrawEdge(c, bounds, EDGE_SUNKEN, BF_RECT);
        } else {
            // A non-flat plain border uses the window frame colour. A flat one is drawn in shadow
            // colour when active and face colour when inactive, so it nearly vanishes until hover
            // or focus.
            c->Brush()->SetColor(!FFlat ? TColor(clWindowFrame) : FBorderActive ? TColor(clBtnShadow) : TColor(clBtnFace));
            c->FrameRect(bounds);
        }
    }
    // The image, centred in its column.
    if (FEditImage->Showing() && FEditImage->ImageIndex() >= 0 && FImageWidth > 0) {
        const TRect inner = InnerRect();
        TRect r = inner;
        if (UseRightToLeftAlignment())
            r.Left = r.Right - FImageWidth;
        else
            r.Right = r.Left + FImageWidth;
        // The 2-by-1 inset makes room for the padding counted in UpdateImageWidth. A 20-pixel
        // column at inner left 2 becomes 4 to 20, so a 16-pixel image is drawn at x = 4.
        InflateRect(r, -2, -1);
        TImageList* images = FEditImage->Images();
        const int x = r.Left + (r.Width() - images->Width()) / 2;
        const int y = r.Top + (r.Height() - images->Height()) / 2;
        // Passing isEnabled() draws the image in its disabled form when the control is disabled.
        images->Draw(c, x, y, FEditImage->ImageIndex(), isEnabled());
    }
    CheckDrawRequiredState(c);
}

void TCustomDBEditGx::EditWindowPainted(QPainter* Painter)
{
    // The mark lies on the edit window: it is drawn over the window's own text.
    Painter->translate(-FEditWindow->x(), -FEditWindow->y());
    // After the translation, CheckDrawRequiredState can use the same control coordinates it uses
    // in PaintEditor.
    TCanvas canvas(Painter);
    CheckDrawRequiredState(&canvas);
    canvas.Release();
}

void TCustomDBEditGx::CheckDrawRequiredState(TCanvas* Canvas)
{
    bool draw = false;
    // A data-independent editor is marked when its value is null or its text is empty. A bound
    // editor is marked only while the dataset is editing or inserting and the required field is
    // null. OnCheckDrawRequiredState can overrule either way.
    if (FHighlightRequired && FDataLink->Active()) {
        if (IsDataIndependent()) {
            draw = FDataLink->DataIndependentValue.IsNull() || EditText().isEmpty();
        } else if (TField* f = Field()) {
            const TDataSet* ds = FDataLink->DataSet();
            draw = ds && (ds->State() == dsEdit || ds->State() == dsInsert) && f->Required() && f->IsNull();
        }
    }
    if (OnCheckDrawRequiredState)
        OnCheckDrawRequiredState(this, draw);
    if (!draw)
        return;
    TRect text;
    CalcEditTextRect(text);
    // A dotted line is drawn one pixel above the inner bottom, under the text rectangle, inset 2
    // on the left and 3 on the right. The pen style is reset to solid afterwards.
    const int y = InnerRect().Bottom - 1;
    Canvas->Pen()->SetColor(TColor(255));
    Canvas->Pen()->SetStyle(psDot);
    Canvas->Pen()->SetWidth(1);
    Canvas->MoveTo(text.Left + 2, y);
    Canvas->LineTo(text.Right - 3, y);
    Canvas->Pen()->SetStyle(psSolid);
}

// ---------------------------------------------------------------------------
// Tooltips

bool TCustomDBEditGx::TextFits()
{
    TRect r;
    CalcEditTextRect(r);
    const QFontMetrics fm(font());
    const QString t = Text();
    // Two pixels of the width are kept as margin. Wrapped text is measured against a very tall
    // box, and it fits only if the resulting block fits the rectangle in both directions.
    if (FWordWrap) {
        // max(1, ...) keeps the measuring width positive when the text rectangle has collapsed.
        const QRect need = fm.boundingRect(QRect(0, 0, std::max(1, r.Width() - 2), 100000), Qt::TextWordWrap, t);
        return need.width() <= r.Width() - 2 && need.height() <= r.Height();
    }
    return fm.horizontalAdvance(t) <= r.Width() - 2 && fm.height() <= r.Height();
}

bool TCustomDBEditGx::HintAt(const TPoint& p, QString& text, TRect& area)
{
    // A password editor never shows its text in a tooltip.
    if (FTooltips && FPasswordChar.isNull() && !TextFits()) {
        text = Text();
        area = ClientRect();
        return true;
    }
    if (!FShowHint)
        return false;
    return TCustomControl::HintAt(p, text, area);
}

void TCustomDBEditGx::ShowHintFor(const QPoint& Pos, const QPoint& GlobalPos)
{
    QString text;
    TRect area;
    bool cutOff = false;
    bool ok = false;
    Application->Guard([&] {
        ok = HintAt(TPoint(Pos.x(), Pos.y()), text, area);
        // This recomputes whether the text came from the cut-off branch, which decides the styled
        // placement below.
        cutOff = ok && FTooltips && FPasswordChar.isNull() && text == Text() && !TextFits();
    });
    if (!ok || text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    if (!cutOff) {
        QToolTip::showText(GlobalPos, text, this, area.toQRect());
        return;
    }
    // Cut-off text shows at the editor's bottom-left corner, in the editor's font.
    const QFont f = font();
    // white-space:pre keeps runs of spaces. Escaping makes any markup in the value appear
    // literally.
    const QString styled = QStringLiteral("<span style=\"font-family:'%1'; font-size:%2pt; white-space:pre\">%3</span>")
                               .arg(f.family())
                               .arg(f.pointSizeF())
                               .arg(text.toHtmlEscaped());
    QToolTip::showText(mapToGlobal(QPoint(0, height())), styled, this, area.toQRect());
}

bool TCustomDBEditGx::event(QEvent* e)
{
    // Tooltip events are consumed here, so the base control never shows a hint of its own.
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        ShowHintFor(h->pos(), h->globalPos());
        return true;
    }
    return TCustomControl::event(e);
}

// ---------------------------------------------------------------------------
// In-place mode

void TCustomDBEditGx::SetInplaceEditHolder(QWidget* Holder)
{
    // Nothing happens when the holder and the mode already match. A non-interface holder throws
    // before any state changes.
    if (Holder == FInplaceEditHolder.data() && (Holder != nullptr) == FInplaceMode)
        return;
    if (!Holder) {
        FInplaceEditHolder = nullptr;
        FIntfInplaceEditHolder = nullptr;
        FInplaceMode = false;
        UpdateReadOnly();
        return;
    }
    auto* intf = dynamic_cast<IInplaceEditHolderGx*>(Holder);
    if (!intf)
        throw Exception(QStringLiteral("InplaceEditHolder have to support IInplaceEditHolderGx interface"));
    FInplaceEditHolder = Holder;
    FIntfInplaceEditHolder = intf;
    FInplaceMode = true;
    UpdateReadOnly();
}

// Move always repaints. UpdateLoc repaints only if the editor was hidden.
void TCustomDBEditGx::Move(const TRect& Rect) { InplaceMove(Rect, true); }

void TCustomDBEditGx::UpdateLoc(const TRect& Rect) { InplaceMove(Rect, false); }

// In place: closes an open MRU list (cancel mode from the host), shows the
// editor at the rectangle and gives it the focus when the host has it.
void TCustomDBEditGx::InplaceMove(const TRect& Rect, bool Repaint)
{
    if (!FInplaceMode) {
        setGeometry(Rect.toQRect());
        return;
    }
    if (Rect.IsEmpty()) {
        Hide();
        return;
    }
    // The host is passed with CM_CANCELMODE before the editor is moved.
    Perform(CM_CANCELMODE, 0, LPARAM(static_cast<QWidget*>(FInplaceEditHolder.data())));
    const bool wasHidden = !isVisible();
    setGeometry(Rect.toQRect());
    show();
    if (Repaint || wasHidden)
        Invalidate();
    // Focus moves into the edit window only when the host currently holds it.
    if (FInplaceEditHolder && FInplaceEditHolder->hasFocus())
        FEditWindow->setFocus(Qt::OtherFocusReason);
}

void TCustomDBEditGx::Hide()
{
    if (!FInplaceMode) {
        setVisible(false);
        return;
    }
    if (!isVisible())
        return;
    // Focus is read before hiding, because hiding takes it away.
    const bool hadFocus = hasFocus();
    Invalidate();
    setVisible(false);
    // The zero geometry ensures a later InplaceMove sets the full rectangle afresh.
    setGeometry(0, 0, 0, 0);
    if (hadFocus && FInplaceEditHolder)
        FInplaceEditHolder->setFocus(Qt::OtherFocusReason);
}

// Outside in-place mode, a control explicitly shown still counts as visible while its parent is
// hidden.
bool TCustomDBEditGx::GetVisible() const { return isVisible() || (!FInplaceMode && !isHidden()); }

void TCustomDBEditGx::SetVisible(bool Value)
{
    // In-place hiding goes through Hide, so focus returns to the host.
    if (FInplaceMode && !Value)
        Hide();
    else
        setVisible(Value);
}
