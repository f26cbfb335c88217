/*
 * Wraps TVLKGlobal's document and folder opening. When TVLKGlobal reports failure, a warning box
 * names what could not be opened, with the parent window's title as caption or else the
 * application name, and false is returned.
 */
#include "uikit/DesktopOpen.h"

#include "foundation/VLKGlobal.h"
#include "uikit/UISeams.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace vlk::ui {

namespace {

void tellNothingStarted(QWidget* AParent, const QString& AText)
{
    // A null parent or a window without a title falls back to the application name.
    const QWidget* window = AParent ? AParent->window() : nullptr;
    const QString caption
        = window && !window->windowTitle().isEmpty() ? window->windowTitle() : QApplication::applicationName();
    ShowMessageBox(AParent, caption, AText, QMessageBox::Warning);
}

bool isWebAddress(const QString& AText)
{
    const QString lower = AText.trimmed().toLower();
    return lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"));
}

} // namespace

bool ExecuteDocument(QWidget* AParent, const QString& AFilename, const QString& AParams)
{
    if (TVLKGlobal::ExecuteDocument(AFilename, AParams))
        return true;
    // A web address is shown as given; a file path is shown with native separators, so "C:/a/b"
    // reads "C:\a\b" on Windows.
    tellNothingStarted(AParent,
        isWebAddress(AFilename)
            ? QStringLiteral("No web browser could be started to open %1").arg(AFilename)
            : QStringLiteral("No program could be started to open %1").arg(QDir::toNativeSeparators(AFilename)));
    return false;
}

bool ExploreFolder(QWidget* AParent, const QString& AFolder)
{
    if (TVLKGlobal::ExploreFolder(AFolder))
        return true;
    tellNothingStarted(AParent,
        QStringLiteral("No file manager could be started to show the folder %1").arg(QDir::toNativeSeparators(AFolder)));
    return false;
}

} // namespace vlk::ui
