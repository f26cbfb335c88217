/*
 * Paints a panel in one of several looks and can let the user drag the panel or its window to a
 * new place. paintPanel is shared by paintEvent and Render. It picks the ribbon, nav bar, search
 * panel, flat fill or styled gradient in that order, then paints over it the rounded corners, the
 * caption and bevels (neither for ribbon or nav bar), the grip and the gradient border. Begin and
 * end colours are stored as RGB. A left press, the moves that follow and the release show a
 * rubber-band outline and move the target when the release ends the drag.
 */
#include "uikit/DRVGradientPanel.h"

#include "uikit/DRVGraphicHelper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <algorithm>
#include <cmath>

namespace {

using namespace vlk::ui;

// a * b / c in 64 bits, rounded half away from zero.
int mulDiv(int a, int b, int c)
{
    // A zero divisor gives -1 rather than a division by zero. The center styles never pass one,
    // because they use the begin colour when their divisor is 0.
    if (c == 0)
        return -1;
    // For example, mulDiv(1, 255, 2) = 127.5, which rounds to 128.
    return int(std::llround(double(qint64(a) * b) / c));
}

TColor step(TColor b, TColor e, int num, int den)
{
    // Each channel moves num/den of the way from b to e, so num equal to den gives e. For example,
    // a channel going from 0 to 255 at step 128 of 255 gives 128.
    return MakeColor(RedOf(b) + mulDiv(num, RedOf(e) - RedOf(b), den),
                     GreenOf(b) + mulDiv(num, GreenOf(e) - GreenOf(b), den),
                     BlueOf(b) + mulDiv(num, BlueOf(e) - BlueOf(b), den));
}

// Percent of the foreground in the top-left corner, rows from the edge inwards.
constexpr int kCornerWeights[4][4] = {{25, 65, 85, 95}, {65, 95, 100, 100}, {85, 100, 100, 100}, {95, 100, 100, 100}};

// The fall-back colours of the classic look; no explorer-bar theme exists to ask.
constexpr TColor kNativeBegin = 0xE7A27B;
constexpr TColor kNativeEnd = 0xD67563;

} // namespace

TDRVGradientPanel::TDRVGradientPanel(QWidget* AParent)
    : QWidget(AParent)
{
    // Qt then does not erase the background before painting, so paintPanel has to cover every
    // pixel; this is why the elliptic and rectangle styles start with a white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TDRVGradientPanel::PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2)
{
    TDRVGraphicHelper::PaintGradient(APainter, ARect, Color1, Color2);
}

void TDRVGradientPanel::SetBeginColor(TColor AValue)
{
    // Stored as RGB, so comparing with the stored value skips a repaint when nothing changed.
    const TColor rgb = ColorToRGB(AValue);
    if (rgb != FBeginColor) {
        FBeginColor = rgb;
        update();
    }
}

void TDRVGradientPanel::SetEndColor(TColor AValue)
{
    const TColor rgb = ColorToRGB(AValue);
    if (rgb != FEndColor) {
        FEndColor = rgb;
        update();
    }
}

void TDRVGradientPanel::SetGradientStyle(TGradientStyle AValue)
{
    if (AValue != FGradientStyle) {
        FGradientStyle = AValue;
        update();
    }
}

void TDRVGradientPanel::SetRoundCorners(bool ALeftTop, bool ARightTop, bool ALeftBottom, bool ARightBottom)
{
    // No repaint is requested here; the new corners appear at the next paint.
    FRoundLeftTopCorner = ALeftTop;
    FRoundRightTopCorner = ARightTop;
    FRoundLeftBottomCorner = ALeftBottom;
    FRoundRightBottomCorner = ARightBottom;
}

void TDRVGradientPanel::SetRoundingColors(TColor AForeground, TColor ABackground)
{
    FRoundingFGColor = AForeground;
    FRoundingBGColor = ABackground;
}

void TDRVGradientPanel::SetIsRibbon(bool AValue)
{
    FIsRibbon = AValue;
    update();
}

void TDRVGradientPanel::SetCaption(const QString& AValue)
{
    FCaption = AValue;
    update();
}

void TDRVGradientPanel::SetBevels(TPanelBevel AOuter, TPanelBevel AInner, int AWidth)
{
    FBevelOuter = AOuter;
    FBevelInner = AInner;
    // The bevel width is kept at least 1.
    FBevelWidth = std::max(AWidth, 1);
    update();
}

void TDRVGradientPanel::FlushColorCache()
{
    // The fixed colours replace the begin and end colours only when native colours are on; the
    // panel repaints either way.
    if (FNativeColors) {
        SetBeginColor(kNativeBegin);
        SetEndColor(kNativeEnd);
    }
    update();
}

void TDRVGradientPanel::showEvent(QShowEvent*)
{
    // The native colours are applied once, at the first show.
    if (FNativeColors && !FNativeColorsApplied) {
        FNativeColorsApplied = true;
        FlushColorCache();
    }
}

QImage TDRVGradientPanel::Render() const
{
    // At least 1 x 1, so a panel that has not been sized yet still gives a valid image.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paintPanel(p);
    return image;
}

void TDRVGradientPanel::paintEvent(QPaintEvent*)
{
    // Straight onto the window's surface: a picture of the whole panel first cost a large
    // allocation, a fill and a copy at every paint, the window's first among them.
    QPainter p(this);
    paintPanel(p);
}

void TDRVGradientPanel::paintPanel(QPainter& p) const
{
    const int W = width(), H = height();
    if (FIsRibbon)
        paintRibbon(p, W, H);
    else if (FIsNavBar)
        paintNavBar(p, W, H);
    else if (FIsSearchPanel)
        paintSearchPanel(p, W, H);
    else if (FBeginColor == FEndColor)
        p.fillRect(0, 0, W, H, ToQColor(FBeginColor));
    else
        paintStyledGradient(p, W, H);
    // The corners are painted after the background, whatever look it has.
    paintCorners(p, W, H);
    if (!FIsRibbon && !FIsNavBar) {
        paintCaption(p, W, H);
        paintBevels(p, W, H);
    }
    if (FPaintGrip)
        paintGrip(p, W, H);
    if (FGradientBorder)
        paintGradientBorder(p, W, H);
}

void TDRVGradientPanel::paintStyledGradient(QPainter& p, int W, int H) const
{
    const TColor b = FBeginColor, e = FEndColor;
    // The elliptic and rectangle styles leave the panel's edges uncovered.
    if (FGradientStyle == gsElliptic || FGradientStyle == gsRectangle)
        p.fillRect(0, 0, W, H, Qt::white);
    switch (FGradientStyle) {
    case gsHorizontal:
        for (int i = 0; i < 256; ++i) {
            // 256 bands with rounded edges. For example, with W 100, band 0 runs from 0 to
            // mulDiv(1, 100, 256) = 0 and is empty. The last band, i = 255, gets exactly e.
            const int x0 = mulDiv(i, W, 256), x1 = mulDiv(i + 1, W, 256);
            p.fillRect(QRect(x0, 0, x1 - x0, H), ToQColor(step(b, e, i, 255)));
        }
        break;
    case gsVertical:
        for (int i = 0; i < 256; ++i) {
            const int y0 = mulDiv(i, H, 256), y1 = mulDiv(i + 1, H, 256);
            p.fillRect(QRect(0, y0, W, y1 - y0), ToQColor(step(b, e, i, 255)));
        }
        break;
    case gsVerticalCenter: {
        // Rows are painted in pairs from both edges toward the middle. For example, with H 5 and h
        // 2, rows 0 and 4 get b, rows 1 and 3 the half step, and row 2 gets e.
        const int h = H / 2;
        for (int i = 0; i <= h; ++i) {
            const QColor c = ToQColor(h ? step(b, e, i, h) : b);
            p.fillRect(QRect(0, i, W, 1), c);
            p.fillRect(QRect(0, H - 1 - i, W, 1), c);
        }
        break;
    }
    case gsHorizontalCenter: {
        const int w = W / 2;
        for (int i = 0; i <= w; ++i) {
            const QColor c = ToQColor(w ? step(b, e, i, w) : b);
            p.fillRect(QRect(i, 0, 1, H), c);
            p.fillRect(QRect(W - 1 - i, 0, 1, H), c);
        }
        break;
    }
    case gsElliptic: {
        p.setPen(Qt::NoPen);
        // The first ellipse reaches a quarter beyond each side. 156 ellipses then shrink by three
        // quarters of the size over 155 steps per side, ending near the centre.
        double l = -W / 4.0, t = -H / 4.0, r = W + W / 4.0, bo = H + H / 4.0;
        const double dx = (W / 4.0 + W / 2.0) / 155, dy = (H / 4.0 + H / 2.0) / 155;
        for (int i = 0; i <= 155; ++i) {
            l += dx, r -= dx, t += dy, bo -= dy;
            p.setBrush(ToQColor(step(b, e, i, 155)));
            p.drawEllipse(QRect(QPoint(int(l), int(t)), QPoint(int(r) - 1, int(bo) - 1)));
        }
        break;
    }
    case gsRectangle: {
        double l = 0, t = 0, r = W, bo = H;
        // 256 nested rects, each already inset by one step. For example, with W 510 the step is 1
        // pixel, so the first rect runs from x 1 to 508.
        const double dx = W / 2.0 / 255, dy = H / 2.0 / 255;
        for (int i = 0; i <= 255; ++i) {
            l += dx, r -= dx, t += dy, bo -= dy;
            p.fillRect(QRect(QPoint(int(l), int(t)), QPoint(int(r) - 1, int(bo) - 1)), ToQColor(step(b, e, i, 255)));
        }
        break;
    }
    }
}

void TDRVGradientPanel::paintNavBar(QPainter& p, int W, int H) const
{
    const int y1 = int(H * 0.5);
    // The second half reaches at least to H. For example, with H 31: y1 = 15 and y2 = max(30, 31)
    // = 31, so the lower band is 16 rows.
    const int y2 = std::max(y1 + int(H * 0.5), H);
    PaintGradient(p, QRect(0, 0, W, y1), 0x090909, 0x272727);
    PaintGradient(p, QRect(0, y1, W, y2 - y1), 0x1F1F1F, 0x353535);
}

void TDRVGradientPanel::paintRibbon(QPainter& p, int W, int H) const
{
    int y = 0;
    auto band = [&](int h, TColor c1, TColor c2) {
        PaintGradient(p, QRect(0, y, W, h), c1, c2);
        y += h;
    };
    // Bands take 5, 10, 60 and 5 percent of H, and the last stretches to reach H. For example,
    // with H 50 the bands are 2, 5, 30 and 2 rows, and the last is max(10, 11) = 11.
    band(int(H * 0.05), 0x363636, 0x5C5C5C);
    band(int(H * 0.1), 0x5C5C5C, 0x5C5C5C);
    band(int(H * 0.6), 0x5C5C5C, 0x393939);
    band(int(H * 0.05), 0x393939, 0x393939);
    band(std::max(int(H * 0.2), H - y), 0x393939, 0x606060);
}

void TDRVGradientPanel::paintSearchPanel(QPainter& p, int W, int H) const
{
    p.fillRect(0, 0, W, H, ToQColor(0xEDEDED));
    p.fillRect(0, 0, W, 1, ToQColor(0x383838));
    p.fillRect(0, 1, W, 1, ToQColor(0x8B8B8B));
    p.fillRect(0, H - 2, W, 1, ToQColor(0x8B8B8B));
    p.fillRect(0, H - 1, W, 1, ToQColor(0x303030));
}

void TDRVGradientPanel::paintCorners(QPainter& p, int W, int H) const
{
    const TColor fg = ColorToRGB(FRoundingFGColor), bg = ColorToRGB(FRoundingBGColor);
    auto blend = [&](int percent) {
        // percent * 2.55 truncated, in integers: floating point would give 254 for 100 %.
        const int w = percent * 255 / 100;
        // For example, w 63 with a foreground channel of 200 over a background of 0 gives 63 * 200
        // / 256 = 49.
        auto ch = [w](int f, int b) { return (w * f + (255 - w) * b) / 256; };
        return ToQColor(MakeColor(ch(RedOf(fg), RedOf(bg)), ch(GreenOf(fg), GreenOf(bg)), ch(BlueOf(fg), BlueOf(bg))));
    };
    auto corner = [&](bool on, bool mirrorX, bool mirrorY) {
        if (!on)
            return;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int px = mirrorX ? W - 1 - x : x, py = mirrorY ? H - 1 - y : y;
                // A panel narrower or lower than 4 pixels only gets the pixels that lie inside it.
                if (px >= 0 && px < W && py >= 0 && py < H)
                    p.fillRect(px, py, 1, 1, blend(kCornerWeights[y][x]));
            }
    };
    corner(FRoundLeftTopCorner, false, false);
    corner(FRoundRightTopCorner, true, false);
    corner(FRoundLeftBottomCorner, false, true);
    corner(FRoundRightBottomCorner, true, true);
}

void TDRVGradientPanel::paintCaption(QPainter& p, int W, int H) const
{
    if (FCaption.isEmpty())
        return;
    // Bevel widths set the inset, unless a positive FCaptionXOffset replaces them.
    int inset = (FBevelOuter != bvNone ? FBevelWidth : 0) + (FBevelInner != bvNone ? FBevelWidth : 0);
    if (FCaptionXOffset > 0)
        inset = FCaptionXOffset;
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(FCaption);
    // The caption is centred vertically; only its horizontal place follows FAlignment.
    const int top = (H - metrics.height()) / 2;
    int left = inset;
    if (FAlignment & Qt::AlignRight)
        left = W - inset - textWidth;
    else if (FAlignment & Qt::AlignHCenter)
        left = (W - textWidth) / 2;
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(left, top, textWidth + 1, metrics.height()), Qt::AlignLeft | Qt::TextSingleLine, FCaption);
}

void TDRVGradientPanel::paintBevels(QPainter& p, int W, int H) const
{
    QRect r(0, 0, W, H);
    auto frame = [&](TPanelBevel bevel) {
        if (bevel == bvNone)
            return;
        const QColor shadow = ToQColor(clBtnShadow), light = ToQColor(clBtnHighlight);
        const QColor topLeft = bevel == bvLowered ? shadow : light;
        const QColor bottomRight = bevel == bvLowered ? light : shadow;
        // Each pass paints one ring and moves inward, so the inner bevel starts inside the outer
        // one. A lowered bevel puts the shadow at the top left.
        for (int i = 0; i < FBevelWidth; ++i) {
            p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    };
    frame(FBevelOuter);
    frame(FBevelInner);
}

void TDRVGradientPanel::paintGrip(QPainter& p, int W, int H) const
{
    if (!FHasDockEdge)
        return;
    // Ten dots 4 pixels apart, centred over 40 pixels: along the top row for a top or bottom dock
    // edge, down the left column otherwise.
    const bool horizontal = FDockEdge == Qt::TopEdge || FDockEdge == Qt::BottomEdge;
    for (int i = 0; i < 10; ++i) {
        const int x = horizontal ? (W - 40) / 2 + 4 * i : 1;
        const int y = horizontal ? 1 : (H - 40) / 2 + 4 * i;
        const QColor dark = ToQColor(FGripDark), middle = ToQColor(FGripMiddle), light = ToQColor(FGripLight);
        // Each dot is a 3 x 3 pattern: dark at the upper right, the middle colour at the centre,
        // light at the lower left.
        for (const QPoint& d : {QPoint(1, 0), QPoint(2, 0), QPoint(2, 1)})
            p.fillRect(x + d.x(), y + d.y(), 1, 1, dark);
        p.fillRect(x + 1, y + 1, 1, 1, middle);
        for (const QPoint& d : {QPoint(0, 1), QPoint(0, 2), QPoint(1, 2)})
            p.fillRect(x + d.x(), y + d.y(), 1, 1, light);
    }
}

void TDRVGradientPanel::paintGradientBorder(QPainter& p, int W, int H) const
{
    // The sides run from the end colour at the top to the begin colour at the bottom, matching the
    // top and bottom rows.
    PaintGradient(p, QRect(0, 0, 1, H), FEndColor, FBeginColor);
    PaintGradient(p, QRect(W - 1, 0, 1, H), FEndColor, FBeginColor);
    p.fillRect(0, 0, W, 1, ToQColor(FEndColor));
    p.fillRect(0, H - 1, W, 1, ToQColor(FBeginColor));
    // A 15-pixel mark of the end colour is centred in the bottom row.
    p.fillRect((W - 16) / 2, H - 1, 15, 1, ToQColor(FEndColor));
}

QWidget* TDRVGradientPanel::moveTarget() const
{
    // For mwParent the target is the top-level window of the parent; without a parent, and for any
    // value other than mwParent or mwSelf, there is no target.
    if (FMoveWho == mwParent)
        return parentWidget() ? parentWidget()->window() : nullptr;
    return FMoveWho == mwSelf ? const_cast<TDRVGradientPanel*>(this) : nullptr;
}

void TDRVGradientPanel::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    // Moving is set even without a target; the release then only ends it.
    FMoving = true;
    FPressPoint = AEvent->position().toPoint();
    if (QWidget* target = moveTarget()) {
        // The outline shows where the target will land; it lives in the target's parent (or on
        // the screen for a window).
        FMoveRect = target->geometry();
        // A window's geometry is in screen coordinates, so its outline has no parent; otherwise
        // the outline shares the target's parent and its coordinates.
        FOutline = new QRubberBand(QRubberBand::Rectangle, target->isWindow() ? nullptr : target->parentWidget());
        FOutline->setGeometry(FMoveRect);
        FOutline->show();
    }
}

void TDRVGradientPanel::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FMoving && FOutline)
        FOutline->setGeometry(FMoveRect.translated(AEvent->position().toPoint() - FPressPoint));
    QWidget::mouseMoveEvent(AEvent);
}

void TDRVGradientPanel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // A release of another button passes through and leaves the drag going.
    if (AEvent->button() != Qt::LeftButton || !FMoving) {
        QWidget::mouseReleaseEvent(AEvent);
        return;
    }
    FMoving = false;
    delete FOutline;
    FOutline = nullptr;
    QWidget* target = moveTarget();
    const QPoint offset = AEvent->position().toPoint() - FPressPoint;
    // A release at the press point leaves the target where it is.
    if (target && !offset.isNull())
        target->move(target->pos() + offset);
}

void TDRVGradientPanel::enterEvent(QEnterEvent*)
{
    emit entered();
}

void TDRVGradientPanel::leaveEvent(QEvent*)
{
    emit left();
}
