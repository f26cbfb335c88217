#pragma once

#include "foundation/QtPrinters.h"
#include "uikit/VLKColors.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QString>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

#include <functional>

namespace uitest {

// "#RRGGBB" of one pixel, so a failing comparison shows a colour a person can read.
inline QString hexAt(const QImage& AImage, int x, int y)
{
    return AImage.pixelColor(x, y).name(QColor::HexRgb).toUpper();
}

inline QString hexOf(TColor AColor)
{
    return vlk::ui::ToQColor(AColor).name(QColor::HexRgb).toUpper();
}

// A white image the size given, painted by the callback.
inline QImage paintInto(int w, int h, const std::function<void(QPainter&)>& APaint)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    APaint(p);
    p.end();
    return image;
}

// Writes a picture for a person to look at into <build>/screenshots/uikit/.
inline void saveScreenshot(const QImage& AImage, const QString& AName)
{
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/uikit");
    QDir().mkpath(folder);
    AImage.save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

inline QImage grabbed(QWidget& AWidget, const QString& AScreenshotName = {})
{
    const QImage image = AWidget.grab().toImage();
    if (!AScreenshotName.isEmpty())
        saveScreenshot(image, AScreenshotName);
    return image;
}

// Where a line edit clips its text: inside its frame, as QLineEdit works it out.
inline QRect lineEditTextClip(const QLineEdit& AEdit)
{
    QStyleOptionFrame option;
    option.initFrom(&AEdit);
    option.rect = AEdit.rect();
    option.lineWidth = AEdit.hasFrame() ? AEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &AEdit) : 0;
    option.state |= QStyle::State_Sunken;
    return AEdit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &AEdit);
}

} // namespace uitest
