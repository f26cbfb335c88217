/*
 * Paints toolbar, menu and dockable-panel parts in fixed colours for widgets marked with
 * kPaintedProperty, in place of the skin's colour table. ItemInfoFromOption turns a Qt style
 * option into a TSpTBXMenuItemInfo, and DrawButtonItem picks a single highlight from that info.
 * The two helpers in the anonymous namespace draw every highlight as a gradient with one or two
 * rounded frames. Each Draw method reports through PaintDefault whether the caller should still
 * paint its own look, and draws only in the pre-paint stage. Nothing is kept between calls.
 */
#include "uikit/VLZ2010Painter.h"

#include "uikit/DRVGraphicHelper.h"

#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

using namespace vlk::ui;

// The rounded frames of a highlight: a 4 x 4 corner ellipse, no fill.
void roundFrame(QPainter& p, const QRect& r, TColor c)
{
    // save and restore keep the caller's pen, brush and hints; with antialiasing off, the
    // one-pixel frame falls on whole pixels.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(ToQColor(c));
    // Shrinking by one pixel on the right and bottom keeps the stroke inside r: a 20 x 10 rect is
    // framed from 0,0 to 19,9.
    p.drawRoundedRect(QRectF(r).adjusted(0, 0, -1, -1), 2, 2);
    p.restore();
}

// Fills r less its outer pixel with a gradient from the top colour to the bottom colour. It then
// frames the inset rect in innerColor when inner is set, and the full rect in outerColor, so the
// outer frame lands on the ring the gradient left bare.
void highlight(QPainter& p, const QRect& r, TColor top, TColor bottom, bool inner, TColor innerColor = 0xFBF8EE,
               TColor outerColor = 0xEBBEA0)
{
    const QRect shrunk = r.adjusted(1, 1, -1, -1);
    TDRVGraphicHelper::PaintGradient(p, shrunk, top, bottom);
    if (inner)
        roundFrame(p, shrunk, innerColor);
    roundFrame(p, r, outerColor);
}

} // namespace

// Hover and selection both count as hot, sunken as pushed, and State_On as checked. A menu item
// then replaces these from its own fields, while a tool button only adds whether it has a menu.
TSpTBXMenuItemInfo TVLZ2010Painter::ItemInfoFromOption(const QStyleOption* AOption, const QWidget* AWidget)
{
    TSpTBXMenuItemInfo info;
    const QStyle::State s = AOption->state;
    info.Enabled = s & QStyle::State_Enabled;
    info.HotTrack = s & (QStyle::State_MouseOver | QStyle::State_Selected);
    info.Pushed = s & QStyle::State_Sunken;
    info.Checked = s & QStyle::State_On;
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(AOption)) {
        info.IsOnMenuBar = qobject_cast<const QMenuBar*>(AWidget) != nullptr;
        // Every menu item that is not on a menu bar counts as vertical, and that gives
        // DrawButtonItem its fixed 22-pixel check area.
        info.IsVertical = !info.IsOnMenuBar;
        // For menu items the check state comes from checkType and checked rather than State_On, so
        // a non-checkable item never shows as checked.
        info.Checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
        info.IsRadio = item->checkType == QStyleOptionMenuItem::Exclusive;
        info.HasArrow = item->menuItemType == QStyleOptionMenuItem::SubMenu;
        // The gutter is the popup's icon column. A negative maxIconWidth counts as none, and
        // menu-bar items have none.
        info.GutterSize = info.IsOnMenuBar ? 0 : std::max(item->maxIconWidth, 0);
        // A menu bar item is "pushed" while its menu is open.
        if (info.IsOnMenuBar && (s & QStyle::State_Sunken))
            info.Pushed = true;
    } else if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(AOption)) {
        info.HasArrow = tool->features & QStyleOptionToolButton::HasMenu;
        info.Checked = s & QStyle::State_On;
    }
    return info;
}

void TVLZ2010Painter::DrawButtonItem(QPainter& APainter, const QRect& ARect, const TSpTBXMenuItemInfo& AInfo,
                                     TSpTBXPaintStage AStage, bool& PaintDefault, const QStyle* AStyle)
{
    // Post-paint is left wholly to the caller.
    if (AStage == pstPostPaint) {
        PaintDefault = true;
        return;
    }
    QPainter& p = APainter;
    const TSpTBXMenuItemInfo& i = AInfo;
    // A vertical item always has a gutter, so when it is checked only its check area gets the
    // checked highlight.
    const bool withGutter = i.GutterSize > 0 || i.IsVertical;
    const QRect checkArea(ARect.left(), ARect.top(), i.IsVertical ? 22 : i.GutterSize, ARect.height());
    const bool inner = !i.IsOnMenuBar;
    bool highlighted = true;
    PaintDefault = false;
    // The branches are tested in priority order. A disabled item gets a grey highlight only when
    // it is hot or checked. A plain disabled item returns with PaintDefault false, so neither this
    // step nor the caller draws anything for it.
    if (!i.Enabled && (i.HotTrack || i.Checked)) {
        highlight(p, ARect, 0xFAFAFB, 0xE5E5E5, inner, 0xF0F0F0, 0xD9D9D9);
    } else if (!i.Enabled) {
        return;
    } else if (i.Checked && withGutter && i.HotTrack) {
        highlight(p, ARect, 0xFBF5E1, 0xFBDABE, inner);
        highlight(p, checkArea, 0xFBDABE, 0xF0D1B6, false);
    } else if (i.Checked && withGutter) {
        highlight(p, checkArea, 0xFBE8D1, 0xFBDABE, false);
    } else if (i.Checked && i.HotTrack) {
        highlight(p, ARect, 0xFBF5E1, 0xFBDABE, false);
    } else if (i.Checked) {
        highlight(p, ARect, 0xFBE8D1, 0xFBDABE, false);
    } else if (i.Pushed && i.HotTrack) {
        highlight(p, ARect, 0xFBDABE, 0xF0D1B6, inner);
    } else if (i.Pushed) {
        highlight(p, ARect, 0xFBE8D1, 0xFBDABE, inner);
    } else if (i.HotTrack) {
        highlight(p, ARect, 0xFBF5E1, 0xFBDABE, inner);
    } else {
        // A normal enabled item draws nothing here and asks the caller for its default look.
        highlighted = false;
        PaintDefault = true;
    }
    // The check or radio mark goes through AStyle's drawPrimitive, so a skin passed as AStyle gets
    // to paint it. With no style, no mark is drawn.
    if (highlighted && i.IsVertical && i.Checked && AStyle) {
        QStyleOption mark;
        mark.rect = checkArea;
        mark.state = QStyle::State_On | (i.Enabled ? QStyle::State_Enabled : QStyle::State_None);
        AStyle->drawPrimitive(i.IsRadio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorMenuCheckMark, &mark, &p);
        PaintDefault = false;
    }
    // Only the left part of a split item has its own combo highlight. The checks below run in the
    // same order as above but use ComboState where it is set.
    if (i.ComboPart != cpSplitLeft)
        return;
    const QRect part = i.ComboRect;
    const TSpTBXItemState& cs = i.ComboState;
    if (cs.Checked)
        highlight(p, QRect(part.left(), part.top(), i.GutterSize, part.height()), 0xFBE8D1, 0xFBDABE, false);
    else if (cs.Pushed)
        highlight(p, part, cs.HotTrack ? 0xFBDABE : 0xFBE8D1, cs.HotTrack ? 0xF0D1B6 : 0xFBDABE, !i.Checked);
    else if (i.Pushed)
        highlight(p, part, 0xFBE8D1, 0xFBDABE, !i.Checked);
    else if (i.HotTrack)
        highlight(p, part, 0xFBF5E1, 0xFBDABE, !i.Checked);
    else {
        PaintDefault = true;
        return;
    }
    if (i.HasArrow) {
        // This is the centre of part, nudged one pixel right when the caption is sunken. For
        // part.left 0 and part.right 19: x = 20 / 2 - 1 = 9.
        const int x = (part.left() + part.right() + 1) / 2 - 1 + (i.IsSunkenCaption ? 1 : 0);
        const int y = (part.top() + part.bottom() + 1) / 2 - 1;
        const QColor c = ToQColor(clWindowText);
        // Three rows of width 5, 3 and 1, each one pixel lower and one pixel further right, form a
        // downward triangle. For x = 9 the rows span 7 to 11, 8 to 10 and 9.
        for (int row = 0; row <= 2; ++row)
            p.fillRect(QRect(x - 2 + row, y - 1 + row, 5 - 2 * row, 1), c);
    }
    PaintDefault = false;
}

void TVLZ2010Painter::DrawToolbarBackground(QPainter& APainter, const QRect& ARect, int ATag,
                                            TSpTBXPaintStage AStage, bool& PaintDefault)
{
    // This step never asks for the caller's default, and it paints only in pre-paint.
    PaintDefault = false;
    if (AStage != pstPrePaint)
        return;
    QPainter& p = APainter;
    // A base gradient covers the whole rect. Tags 1 to 3 then paint over it; any other tag keeps
    // only this.
    TDRVGraphicHelper::PaintIrregularGradient(p, ARect, 0xFCFCFC, 0xE3DDDA, false);
    const int L = ARect.left(), T = ARect.top(), R = ARect.right(), B = ARect.bottom();
    auto px = [&](int x, int y, TColor c) { p.fillRect(QRect(x, y, 1, 1), ToQColor(c)); };
    // Sets the three pixels at each corner, plus one pixel two in from each bottom corner. swap
    // exchanges the top and bottom corner shades, which is all tag 3 changes from tag 1.
    auto corners = [&](bool swap) {
        const TColor topCorner = swap ? 0xF3F3F3 : 0xF5F5F5, topNext = swap ? 0xF0F0F0 : 0xF4F4F4;
        const TColor bottomCorner = swap ? 0xF5F5F5 : 0xF3F3F3, bottomNext = swap ? 0xF4F4F4 : 0xF0F0F0;
        px(L, T, topCorner), px(L + 1, T, topNext), px(L, T + 1, topNext);
        px(R, T, topCorner), px(R - 1, T, topNext), px(R, T + 1, topNext);
        px(L, B, bottomCorner), px(L + 1, B, bottomNext), px(L, B - 1, bottomNext), px(L + 2, B - 2, 0xE4E4E4);
        px(R, B, bottomCorner), px(R - 1, B, bottomNext), px(R, B - 1, bottomNext), px(R - 2, B - 2, 0xE4E4E4);
    };
    switch (ATag) {
    case 1:
    case 3:
        TDRVGraphicHelper::PaintGradient(p, ARect, 0xFFFFFF, 0xDADADA);
        corners(ATag == 3);
        break;
    case 2:
        // Tag 2 draws two-pixel strips down both sides, one row in from the top and bottom. It
        // then draws one-pixel lines along the top and bottom edges and a second line just inside
        // each.
        TDRVGraphicHelper::PaintIrregularGradient(p, QRect(L, T + 1, 2, ARect.height() - 2), 0xFDFDFD, 0xDADADA, false);
        TDRVGraphicHelper::PaintIrregularGradient(p, QRect(R - 1, T + 1, 2, ARect.height() - 2), 0xFDFDFD, 0xDADADA,
                                                  false);
        p.fillRect(QRect(L, T, ARect.width(), 1), ToQColor(0xD4D4D4));
        p.fillRect(QRect(L, B, ARect.width(), 1), ToQColor(0xD4D4D4));
        p.fillRect(QRect(L, T + 1, ARect.width(), 1), ToQColor(0xFEFEFE));
        p.fillRect(QRect(L, B - 1, ARect.width(), 1), ToQColor(0xF4F4F4));
        break;
    default:
        break;
    }
}

void TVLZ2010Painter::DrawDockablePanel(QPainter& APainter, const QRect& ARect, int ATag, const QString& ACaption,
                                        const QString& AHint, TSpTBXPaintStage AStage, bool& PaintDefault)
{
    if (AStage == pstPostPaint) {
        PaintDefault = true;
        return;
    }
    struct Row {
        TColor top, bottom, c1, c2, c3;
    };
    // Rows are indexed by tag minus one. top and bottom feed the gradient; c1 to c3 colour the
    // corner pixels.
    static constexpr Row kRows[6] = {
        {0x66511A, 0x4D3801, 0xFFFFFF, 0xACA083, 0x705D2B}, {0xB79744, 0x9E7E2B, 0xFFFFFF, 0xD8C89D, 0xBEA257},
        {0x6343A2, 0x4C298A, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0x8C782B, 0x755E12, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {0xFDFDFD, 0xDADADA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, {0xFDFDFD, 0xDADADA, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
    };
    // No panel of ours has another tag; the light rows serve any other value.
    const Row& row = kRows[(ATag >= 1 && ATag <= 6) ? ATag - 1 : 4];
    QPainter& p = APainter;
    // One row stays free at the top and at the bottom, and a tag-1 panel also loses two columns on
    // the right.
    QRect r = ARect.adjusted(0, 1, ATag == 1 ? -2 : 0, -1);
    TDRVGraphicHelper::PaintGradient(p, r, row.top, row.bottom);
    auto px = [&](int x, int y, TColor c) { p.fillRect(QRect(x, y, 1, 1), ToQColor(c)); };
    // Tags 1 and 2 round the left or right corners of r. The corner pixel takes c1, its two
    // neighbours c2, and the next pixel along each edge c3, mirrored between top and bottom.
    if (ATag == 1 || ATag == 2) {
        const int x = ATag == 1 ? r.left() : r.right();
        const int dx = ATag == 1 ? 1 : -1;
        for (int y : {r.top(), r.bottom()}) {
            const int dy = y == r.top() ? 1 : -1;
            px(x, y, row.c1);
            px(x + dx, y, row.c2), px(x, y + dy, row.c2);
            px(x + 2 * dx, y, row.c3), px(x, y + 2 * dy, row.c3);
        }
    }
    // The bottom row of ARect, outside r, is always drawn white.
    p.fillRect(QRect(ARect.left(), ARect.bottom(), ARect.width(), 1), Qt::white);
    // The hint is drawn as the title only when there is no caption. This is how a dock widget
    // whose caption was moved into its tool tip still shows text.
    if (ACaption.isEmpty() && !AHint.isEmpty()) {
        QFont font(QStringLiteral("Segoe UI"));
        font.setPointSize(9);
        p.save();
        p.setFont(font);
        p.setPen(Qt::white);
        // The text stays 16 pixels clear of the right edge and is elided to fit.
        const QRect textRect = ARect.adjusted(std::abs(ARect.left()) + 3, 0, -16, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(font).elidedText(AHint, Qt::ElideRight, textRect.width()));
        p.restore();
    }
    PaintDefault = false;
}
