/*
 * Saves a PNG picture of a widget under the build folder's screenshots/app, creating that folder
 * first.
 */
#include "PropertiesTestSupport.h"

#include <QDir>
#include <QImage>

namespace proptest {

void saveScreenshot(QWidget& AWidget, const QString& AName)
{
    const QString folder = QStringLiteral(VLK_BINARY_DIR "/screenshots/app");
    QDir().mkpath(folder);
    AWidget.grab().toImage().save(folder + QLatin1Char('/') + AName + QStringLiteral(".png"));
}

} // namespace proptest
