/*
 * Implements the helper operations that need widgets: a hint shown in an empty item view,
 * single-line text shortened to fit, a lookup of a tree's last visible column, and painter forms
 * of colour helpers that pass RGB to TDRVClassHelper. The hint is an EmptyListHint owned by the
 * view's viewport and found again by its object name, so each viewport holds at most one. It
 * watches the viewport's paint events and draws a cached picture before the view paints its rows.
 * SetTexts and any change of size or pixel ratio make it render the picture again.
 */
#include "uikit/DRVClassHelperUI.h"

#include "uikit/VLKColors.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

namespace {

// The empty list's hint, kept with the list's viewport and drawn under the rows on each paint.
// The viewport's background is no place for it: a brush there is tiled and moves with scrolling.
class EmptyListHint : public QObject {
public:
    // Owned by the viewport, so the hint is destroyed with it.
    explicit EmptyListHint(QAbstractItemView* AView)
        : QObject(AView->viewport())
        , FView(AView)
        , FViewport(AView->viewport())
    {
        setObjectName(QStringLiteral("EmptyListHint"));
        AView->viewport()->installEventFilter(this);
        // A scroll moves the painted pixels along; the hint is drawn afresh in its place.
        for (QScrollBar* bar : { AView->horizontalScrollBar(), AView->verticalScrollBar() })
            connect(bar, &QScrollBar::valueChanged, this, [this] { FView->viewport()->update(); });
    }

    static EmptyListHint* Of(const QAbstractItemView* AView)
    {
        // PaintEmptyTextInGridEx uses this lookup to reuse an existing hint instead of adding a
        // second one.
        return AView->viewport()->findChild<EmptyListHint*>(QStringLiteral("EmptyListHint"), Qt::FindDirectChildrenOnly);
    }

    void SetTexts(const QString& AHeaderText, const QString& AHintText, const QString& AExtraText, int AYOffset)
    {
        FHeaderText = AHeaderText;
        FHintText = AHintText;
        FExtraText = AExtraText;
        FYOffset = AYOffset;
        // Dropping the cached picture makes the next paint render it with the new texts.
        FPicture = QImage();
        FView->viewport()->update();
    }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        // The viewport is ours to compare with: while the view is being destroyed its viewport
        // still sends events, and the view is no longer a view then.
        QWidget* viewport = FViewport;
        if (AObject == viewport && AEvent->type() == QEvent::Paint) {
            const qreal ratio = viewport->devicePixelRatioF();
            // The picture is kept in device pixels. For example, a 200 x 100 viewport at ratio 2
            // needs a 400 x 200 image; any other size or ratio renders it again.
            if (FPicture.isNull() || FPicture.size() != viewport->size() * ratio || FPicture.devicePixelRatio() != ratio)
                render(viewport->size(), ratio);
            if (!FPicture.isNull()) {
                QPainter p(viewport);
                p.drawImage(QPoint(0, 0), FPicture);
            }
        }
        // Returning false lets the view go on to paint its rows over the hint.
        return false;
    }

private:
    // A 24-bit picture of the list's size in the list's colours and font, at the screen's scale.
    void render(const QSize& ASize, qreal ARatio)
    {
        FPicture = QImage();
        // An empty viewport leaves a null picture, and the filter then draws nothing.
        if (ASize.isEmpty())
            return;
        FPicture = QImage(ASize * ARatio, QImage::Format_RGB888);
        FPicture.setDevicePixelRatio(ARatio);
        const QPalette palette = FView->palette();
        // An opaque picture filled with the Base colour covers the viewport's background
        // completely.
        FPicture.fill(palette.color(QPalette::Base));
        QPainter p(&FPicture);
        p.setPen(palette.color(QPalette::Text));
        QFont font = FView->font();
        const int w = ASize.width();
        font.setBold(true);
        p.setFont(font);
        // Only the header is elided to the width; the hint and extra lines are drawn as they are.
        const QString header = QFontMetrics(font).elidedText(FHeaderText, Qt::ElideRight, w);
        p.drawText(QRect(0, FYOffset, w, 20), Qt::AlignCenter | Qt::TextSingleLine, header);
        font.setBold(false);
        p.setFont(font);
        p.drawText(QRect(0, FYOffset + 20, w, 20), Qt::AlignCenter | Qt::TextSingleLine, FHintText);
        if (!FExtraText.isEmpty())
            p.drawText(QRect(0, FYOffset + 40, w, 40), Qt::AlignCenter | Qt::TextSingleLine, FExtraText);
    }

    QAbstractItemView* FView;
    QWidget* FViewport;
    QString FHeaderText, FHintText, FExtraText;
    int FYOffset = 0;
    QImage FPicture;
};

} // namespace

void TDRVClassHelperUI::PaintEmptyTextInGridEx(QAbstractItemView* AVT, const QString& AHeaderText,
                                               const QString& AHintText, const QString& AExtraText, int AYOffset)
{
    if (!AVT)
        return;
    EmptyListHint* hint = EmptyListHint::Of(AVT);
    // The first call for a view creates the hint; later calls only change its texts.
    if (!hint)
        hint = new EmptyListHint(AVT);
    hint->SetTexts(AHeaderText, AHintText, AExtraText, AYOffset);
}

void TDRVClassHelperUI::ClearEmptyTextInGrid(QAbstractItemView* AVT)
{
    if (!AVT)
        return;
    // Deleting the hint also removes its event filter. When no hint exists, this deletes a null
    // pointer and does nothing.
    delete EmptyListHint::Of(AVT);
    AVT->viewport()->update();
}

void TDRVClassHelperUI::DoDrawText(QPainter& APainter, const QString& AText, const QRect& ARect)
{
    if (AText.isEmpty())
        return;
    const QFontMetrics metrics(APainter.font());
    QString text = AText;
    // Only a text wider than the rect is shortened; the width of "..." is measured in the
    // painter's current font.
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
    // Walks logical indexes from the highest, so the result is a logical index, not a visual
    // position.
    for (int i = header->count() - 1; i >= 0; --i)
        if (!header->isSectionHidden(i))
            return i;
    // A null tree and a tree with no visible column both give 0, the same as when column 0 is the
    // last visible one.
    return 0;
}

bool TDRVClassHelperUI::IsLastVisibleColumn(const QTreeView* ATree, int AColumn)
{
    return AColumn == LastVisibleColumn(ATree);
}

TColor TDRVClassHelperUI::NewColor(QPainter&, TColor clr, int Value)
{
    // The painter is unused: the colour is converted to RGB and passed to the plain form.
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
