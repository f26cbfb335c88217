#include "analyserui/MPEGAnalyzeForm.h"
#include "app/BrowseForFolderForm.h"
#include "app/CrashReporter.h"
#include "app/EncoderSettingsDialogs.h"
#include "app/FilePropertiesForm.h"
#include "app/MainFormHooks.h"
#include "app/SplitAction.h"
#include "app/TerminationSignals.h"
#include "app/TrackDialogs.h"
#include "app/VLKMainForm.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKException.h"
#include "foundation/VLKGlobal.h"
#include "online/PluginController.h"
#include "platform/audio/ProgramOutput.h"
#include "uikit/UISeams.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

// Without a display nobody could close the window: such a run ends once the window is shown.
bool canShowWindows()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal");
}

} // namespace

int main(int argc, char** argv)
{
    TVLKApplication app(argc, argv);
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
        vlk::crash::InstallFatalHandlers();
        TranslateEncoderTexts(*VLKGlobal->TM());
        InstallOnlineHooks();
        InstallAnalyserHooks();
        InstallOptionsHooks();
        InstallSplitHooks();
        InstallTrackDialogHooks();
        InstallEncoderSettingsHooks();
        int code = 0;
        {
            // What the first picture does not show is built once it has been drawn.
            TVLKMainForm form(nullptr, TPanelBuild::AfterFirstPaint);
            // A logout or a kill ends the program as closing its window does, without a question.
            vlk::app::EndOnTerminationSignals(form);
            if (!canShowWindows())
                QTimer::singleShot(0, &form, [&form] { form.close(); });
            form.show();
            code = app.exec();
        }
        // A job that did not stop in time may still run an encoder program: it ends with us.
        ProgramOutput::endAll();
        run.setExitCode(code);
        return code;
    } catch (const EVLKException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        if (canShowWindows())
            vlk::ui::ShowMessageBox(nullptr, QApplication::applicationName(), e.message(), QMessageBox::Critical);
        return 1;
    }
}
