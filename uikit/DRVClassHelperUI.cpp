#include "uikit/DRVClassHelperUI.h"

#include "uikit/VLKColors.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTreeView>

void TDRVClassHelperUI::PaintEmptyTextInGridEx(QAbstractItemView* AVT, const QRect& ARect,
                                               const QString& AHeaderText, const QString& AHintText,
                                               const QString& AExtraText, int AYOffset)
{
    if (!AVT || ARect.width() <= 0 || ARect.height() <= 0)
        return;
    QImage picture(ARect.size(), QImage::Format_RGB888);
    const QPalette palette = AVT->palette();
    picture.fill(palette.color(QPalette::Base));
    {
        QPainter p(&picture);
        p.setPen(palette.color(QPalette::Text));
        QFont font = AVT->font();
        const int w = picture.width();
        font.setBold(true);
        p.setFont(font);
        const QString header = QFontMetrics(font).elidedText(AHeaderText, Qt::ElideRight, w);
        p.drawText(QRect(0, AYOffset, w, 20), Qt::AlignCenter | Qt::TextSingleLine, header);
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(0, AYOffset + 20, w, 20), Qt::AlignCenter | Qt::TextSingleLine, AHintText);
        if (!AExtraText.isEmpty())
            p.drawText(QRect(0, AYOffset + 40, w, 40), Qt::AlignCenter | Qt::TextSingleLine, AExtraText);
    }
    // The viewport paints its Base brush behind the rows; a texture there shows behind empty rows.
    QPalette withPicture = AVT->viewport()->palette();
    withPicture.setBrush(QPalette::Base, QBrush(QPixmap::fromImage(picture)));
    AVT->viewport()->setPalette(withPicture);
    AVT->viewport()->setAutoFillBackground(true);
    AVT->viewport()->update();
}

void TDRVClassHelperUI::DoDrawText(QPainter& APainter, const QString& AText, const QRect& ARect)
{
    if (AText.isEmpty())
        return;
    const QFontMetrics metrics(APainter.font());
    QString text = AText;
    if (metrics.horizontalAdvance(text) > ARect.width())
        text = TDRVClassHelper::ShortenString([&](const QString& s) { return metrics.horizontalAdvance(s); }, AText,
                                              ARect.width(), false, metrics.horizontalAdvance(QStringLiteral("...")));
    APainter.drawText(ARect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

int TDRVClassHelperUI::LastVisibleColumn(const QTreeView* ATree)
{
    if (!ATree)
        return 0;
    const QHeaderView* header = ATree->header();
    for (int i = header->count() - 1; i >= 0; --i)
        if (!header->isSectionHidden(i))
            return i;
    return 0;
}

bool TDRVClassHelperUI::IsLastVisibleColumn(const QTreeView* ATree, int AColumn)
{
    return AColumn == LastVisibleColumn(ATree);
}

TColor TDRVClassHelperUI::NewColor(QPainter&, TColor clr, int Value)
{
    return TDRVClassHelper::NewColor(vlk::ui::ColorToRGB(clr), Value);
}

TColor TDRVClassHelperUI::GetShadeColor(QPainter&, TColor clr, int Value)
{
    return TDRVClassHelper::GetShadeColor(vlk::ui::ColorToRGB(clr), Value);
}

TColor TDRVClassHelperUI::GrayColor(QPainter&, TColor clr, int Value)
{
    return TDRVClassHelper::GrayColor(vlk::ui::ColorToRGB(clr), Value);
}
