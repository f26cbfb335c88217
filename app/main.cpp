#include "analyserui/MPEGAnalyzeForm.h"
#include "app/BrowseForFolderForm.h"
#include "app/FilePropertiesForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "online/PluginController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>

#include <cstdio>

namespace {

// Tests run the program without a display; nobody could close a box there.
bool canShowWindows()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velkin Audio Diradudo"));
    QApplication::setApplicationVersion(QStringLiteral(VLK_VERSION));
    std::printf("Velkin Audio Diradudo %s\n", VLK_VERSION);
    std::fflush(stdout);
    TVLKGlobal::SetUrlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    TPluginController::InstallAsContextHost();
    // The analyser window lives in a library below the app; it reaches these dialogs through its seams.
    TMPEGAnalyzeForm::SetPropertiesHandler([](const QString& f) { TFilePropertiesForm::DisplayProperties(f, false); });
    TMPEGAnalyzeForm::SetFolderPicker(
        [](QString& folder) { return TBrowseForFolderForm::SelectFolder(QString(), folder, true, false); });

    try {
        ApplicationLifetime run;
        // The main window is not built yet: say where the run left its files and stop.
        if (canShowWindows()) {
            QMessageBox::information(nullptr, QApplication::applicationName(),
                QStringLiteral("Velkin Audio Diradudo %1 has started and stopped.\n\n"
                               "Settings: %2\nLogs: %3")
                    .arg(QApplication::applicationVersion(), TVLKGlobal::OptionsFilename(),
                        TVLKGlobal::GetLogsFolder()));
        }
        return 0;
    } catch (const EVLKException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (canShowWindows())
            QMessageBox::critical(nullptr, QApplication::applicationName(), e.message());
        return 1;
    }
}
