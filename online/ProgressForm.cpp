/*
 * Builds the modal "Downloading, please wait" dialog and runs the installer download under it.
 * Download creates a TDownloadUpdateThread with the temp path and the stored proxy and starts it
 * on a TJobRunner, whose Exec shows the form until the job ends or is cancelled. The thread's
 * progress events reach the dialog through ShowProgress. The caller gets the thread's result, or a
 * cancelled result when the job had not ended.
 */
#include "online/ProgressForm.h"

#include "foundation/VLKGlobal.h"
#include "online/OnlineEndpoints.h"
#include "uikit/JobRunner.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

TProgressForm::TProgressForm(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Downloading, please wait"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    Progressbar = new QProgressBar(this);
    Progressbar->setObjectName(QStringLiteral("Progressbar"));
    Progressbar->setFixedSize(361, 17);
    Progressbar->setRange(0, 100);
    Progressbar->setValue(0);
    Progressbar->setFormat(QStringLiteral("%p%"));
    QFont bold = Progressbar->font();
    bold.setBold(true);
    Progressbar->setFont(bold);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Progressbar, 0, Qt::AlignCenter);
    setFixedSize(400, 72);
}

void TProgressForm::ShowProgress(const TDownloadUpdateEvent& AEvent)
{
    // The maximum first: a position above the old maximum would be refused.
    Progressbar->setMaximum(AEvent.Max);
    // Max 0 gives the range 0..0, which a QProgressBar shows as a busy bar; Max 200 with Current
    // 50 shows 25%.
    Progressbar->setValue(AEvent.Max > 0 ? AEvent.Current : 0);
}

DownloadUpdateResult TProgressForm::Download(QWidget* AMainWindow)
{
    auto download = std::make_shared<TDownloadUpdateThread>(
        VLKGlobal->GetTempPath(), OnlineEndpoints::ProxyFromSettings(*VLKGlobal->Reg()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TProgressForm form(AMainWindow);
    // The callback can fire after this stack dialog is gone, since the shared download outlives a
    // cancel; the guarded pointer is then null and the event is dropped.
    const QPointer<TProgressForm> shown(&form);
    download->SetUpdateEvent([shown](const TDownloadUpdateEvent& AEvent) {
        if (shown)
            shown->ShowProgress(AEvent);
    });
    TJobRunner job;
    job.Start(download);
    job.Exec(form);
    // Restored before either return, so the wait cursor never outlives the dialog.
    QApplication::restoreOverrideCursor();
    // An unfinished job here means Exec came back through cancellation, not through the download's
    // end.
    if (!job.Ended()) {
        // Left to end on its own: it removes its partial file then.
        DownloadUpdateResult stopped;
        stopped.cancelled = true;
        stopped.error = QStringLiteral("The download was cancelled");
        return stopped;
    }
    return download->Result();
}
