#pragma once

#include "online/DownloadUpdate.h"

#include <QDialog>

class QProgressBar;

// "Downloading, please wait": the installer download's modal progress, without a close box. It
// closes when the download has ended, whatever the outcome; Escape cancels the download.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* AOwner = nullptr);

    // Shows the bar over the download; an unknown length (Max 0) shows a busy bar.
    void ShowProgress(const TDownloadUpdateEvent& AEvent);

    // The installer download on the job runner under this dialog, over AMainWindow. Cancel (Escape)
    // and the program's quitting abort the transfer at once and leave nothing on disc. What to do
    // with the installer is the caller's; it is a Windows program and never run here.
    static DownloadUpdateResult Download(QWidget* AMainWindow);

    QProgressBar* Progressbar;
};
