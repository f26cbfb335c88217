#pragma once

#include "online/DownloadUpdate.h"

#include <QDialog>

class QProgressBar;

// "Downloading, please wait": the installer download's modal progress, without a close box.
// It closes when the download has ended, whatever the outcome.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* AOwner = nullptr);

    // Shows the bar over the download; an unknown length (Max 0) shows a busy bar.
    void ShowProgress(const TDownloadUpdateEvent& AEvent);

    // The owner's side of the download: runs it under this dialog, then opens the folder that
    // holds the installer on the desktop, marks the context for a restart and returns true.
    // On failure it says why, opens nothing and returns false. The installer is a Windows
    // program: it is never run here.
    static bool DownloadUpdate(QWidget* AMainWindow);

    QProgressBar* Progressbar;

protected:
    void reject() override;

private:
    bool m_finished = false;
};
