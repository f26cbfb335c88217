/*
 * Keeps one hook table for the whole process and the functions that fill parts of it: the online
 * calls, the analyser and the options dialog. A main window reads the table, so the installers
 * have to run before the windows that should use them are made. The analyser hook offers each file
 * of the list, answers a list it accepts none of with a message box, and shows its window only
 * after a scan that was not aborted.
 */
#include "app/MainFormHooks.h"

#include "analyserui/MPEGAnalyzeForm.h"
#include "app/AppTexts.h"
#include "app/VLKOptionsForm.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "online/GetVLZForm.h"
#include "online/ProgressForm.h"
#include "online/UpdateCheckForm.h"
#include "uikit/UISeams.h"

#include <QApplication>

TMainFormHooks& MainFormHooks()
{
    // A function-local static is built on first use and its construction is thread-safe in C++11,
    // so every caller gets the same table.
    static TMainFormHooks hooks;
    return hooks;
}

namespace {

// The download under its progress dialog; what to do with the installer is the window's
// decision, taken only once it has agreed to close.
TMainFormHooks::DownloadResult downloadInstaller(QWidget* AMainWindow)
{
    const DownloadUpdateResult result = TProgressForm::Download(AMainWindow);
    TMainFormHooks::DownloadResult answer;
    answer.Success = result.succeeded;
    answer.Cancelled = result.cancelled;
    answer.Filename = result.filename;
    // Reason is only filled on failure; Cancelled is copied as well, so the caller can tell a
    // cancel, which needs no message, from an error.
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
    // The count holds only the files the analyser took, so a list of unsuitable files reaches zero
    // here even though AList is not empty.
    if (analyser.GetFileCount() == 0) {
        vlk::ui::ShowMessageBox(AOwner, QApplication::applicationName(),
            vlk::app::MiscText(9, "None of the files can be analysed: the analyser checks MPEG audio files, and FLAC "
                                  "files when the flac program is installed."),
            QMessageBox::Information);
        return;
    }
    analyser.ScanFiles();
    // An aborted scan ends here without showing a window.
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
    // The parent widget is ignored; the options form reports the download request through the flag
    // whose address it is given.
    MainFormHooks().ConfigureOptions = [](QWidget*) {
        bool download = false;
        TVLKOptionsForm::ConfigureOptions(&download);
        return download;
    };
}
