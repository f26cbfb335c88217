/*
 * Gives the tree views' column headers their own section background. PrepareColumns sets the
 * header's font, text colours and fixed height and installs a proxy style on the header. That
 * style's CE_Header drawing calls AdvancedHeaderDraw for the gradient and separator, then lets the
 * base style draw the caption and sort arrow on top, bold when AdvancedHeaderDraw returns true.
 */
#include "uikit/VSTHeaderPainter.h"

#include "uikit/DRVGraphicHelper.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTreeView>

using namespace vlk::ui;

namespace {

// Draws every section's background of one header, also of columns added later (a window loads
// its column layout after the tree was made); lives as long as the header.
class HeaderStyle : public QProxyStyle {
public:
    // Parented to the header, so the style is deleted together with it.
    explicit HeaderStyle(QObject* AParent) { setParent(AParent); }

    void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(AOption);
        // Only whole header sections are taken over; every other element, and a header element
        // without header options, goes to the base style.
        if (AElement != CE_Header || !header) {
            QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
            return;
        }
        const bool sorted = header->sortIndicator != QStyleOptionHeader::None;
        // Saved and restored around the section so the bold font does not carry over into later
        // drawing.
        APainter->save();
        const bool bold = TVSTHeaderPainter::AdvancedHeaderDraw(*APainter, header->rect, sorted);
        QFont font = APainter->font();
        font.setBold(bold);
        APainter->setFont(font);
        QStyleOptionHeader label = *header;
        // Label and arrow go into the sub-rectangles the style reports for them inside the
        // section.
        label.rect = subElementRect(SE_HeaderLabel, header, AWidget);
        QProxyStyle::drawControl(CE_HeaderLabel, &label, APainter, AWidget);
        if (sorted) {
            QStyleOptionHeader arrow = *header;
            arrow.rect = subElementRect(SE_HeaderArrow, header, AWidget);
            proxy()->drawPrimitive(PE_IndicatorHeaderArrow, &arrow, APainter, AWidget);
        }
        APainter->restore();
    }
};

} // namespace

void TVSTHeaderPainter::PrepareColumns(QTreeView* ATree)
{
    if (!ATree)
        return;
    QHeaderView* header = ATree->header();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    header->setFont(font);
    for (QWidget* w : {static_cast<QWidget*>(header), static_cast<QWidget*>(ATree)}) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::ButtonText, ToQColor(clWindowText));
        palette.setColor(QPalette::Text, ToQColor(clWindowText));
        w->setPalette(palette);
    }
    header->setFixedHeight(20);
    // Set on the header only, so the tree's cells keep the application's style.
    header->setStyle(new HeaderStyle(header));
}

bool TVSTHeaderPainter::AdvancedHeaderDraw(QPainter& APainter, const QRect& ARect, bool AShowSortGlyph)
{
    if (AShowSortGlyph)
        PaintGradient(APainter, ARect.adjusted(0, 1, 0, -1), 0xEAEAEA, 0xB1B1B1);
    else
        PaintGradient(APainter, ARect, 0xFFFFFF, 0xDFDFDF);
    // A one-pixel-wide column from one pixel below the top to one above the bottom; for a section
    // at x 0 and 100 wide, the two translations put it at x 98 and x 99, the section's two
    // rightmost columns.
    const QRect rows(ARect.left(), ARect.top() + 1, 1, ARect.height() - 2);
    PaintGradient(APainter, rows.translated(ARect.width() - 2, 0), 0xFFFFFF, 0xE8E8E8);
    PaintGradient(APainter, rows.translated(ARect.width() - 1, 0), 0xC5C5C5, 0xAEAEAE);
    return AShowSortGlyph;
}

// The separator flag is not used; the separator is drawn in every case.
void TVSTHeaderPainter::PaintThumbnailColumn(QPainter& APainter, const QRect& ARect, bool, bool ASortColumn)
{
    AdvancedHeaderDraw(APainter, ARect, ASortColumn);
}

void TVSTHeaderPainter::PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2)
{
    TDRVGraphicHelper::PaintGradient(APainter, ARect, Color1, Color2);
}
