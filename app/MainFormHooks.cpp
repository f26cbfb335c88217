#include "app/MainFormHooks.h"

#include "analyserui/MPEGAnalyzeForm.h"
#include "app/AppTexts.h"
#include "app/VLKOptionsForm.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "uikit/UISeams.h"
#include "online/GetVLZForm.h"
#include "online/OnlineEndpoints.h"
#include "online/ProgressForm.h"
#include "online/UpdateCheckForm.h"

#include <QApplication>

TMainFormHooks& MainFormHooks()
{
    static TMainFormHooks hooks;
    return hooks;
}

namespace {

// The download under its progress dialog; what to do with the installer is the window's
// decision, taken only once it has agreed to close.
TMainFormHooks::DownloadResult downloadInstaller(QWidget* AMainWindow)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DownloadUpdateResult result;
    {
        TProgressForm form(AMainWindow);
        TDownloadUpdateWaitThread wait(VLKGlobal->GetTempPath(), OnlineEndpoints::ProxyFromSettings(*VLKGlobal->Reg()),
            &form, [&form](const TDownloadUpdateEvent& e) { form.ShowProgress(e); });
        QObject::connect(&wait, &QThread::finished, &form, [&form] { form.accept(); });
        wait.start();
        form.exec();
        wait.wait();
        result = wait.Result();
    }
    QApplication::restoreOverrideCursor();
    TMainFormHooks::DownloadResult answer;
    answer.Success = result.succeeded;
    answer.Filename = result.filename;
    if (!result.succeeded)
        answer.Reason = QStringLiteral("The update could not be downloaded: %1").arg(result.error);
    return answer;
}

} // namespace

void InstallOnlineHooks()
{
    TMainFormHooks& hooks = MainFormHooks();
    hooks.CheckForUpdates = [](QWidget* AWindow) { return TUpdateCheckForm::CheckForUpdates(AWindow); };
    hooks.DownloadUpdate = downloadInstaller;
    hooks.ShowGetVelkin = [](QWidget* AWindow) { TGetVLZForm::GetVelkin(AWindow); };
}

void AnalyseFileList(QWidget* AOwner, const TToolFileList& AList)
{
    TMPEGAnalyzeForm analyser(AOwner);
    for (int i = 0; i < AList.Count(); ++i)
        analyser.AddFileCallback(AList.GetFilename(i), -1);
    if (analyser.GetFileCount() == 0) {
        vlk::ui::ShowMessageBox(AOwner, QApplication::applicationName(),
            vlk::app::MiscText(9, "None of the files can be analysed: the analyser checks MPEG audio files, and FLAC "
                                  "files when the flac program is installed."),
            QMessageBox::Information);
        return;
    }
    analyser.ScanFiles();
    if (analyser.ScanAborted())
        return;
    analyser.ShowFLACWarning();
    analyser.exec();
}

void InstallAnalyserHooks()
{
    MainFormHooks().AnalyseFileList = AnalyseFileList;
}

void InstallOptionsHooks()
{
    MainFormHooks().ConfigureOptions = [](QWidget*) {
        bool download = false;
        TVLKOptionsForm::ConfigureOptions(&download);
        return download;
    };
}
