#include "online/ProgressForm.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"
#include "online/OnlineEndpoints.h"
#include "online/OnlineForms.h"
#include "uikit/DesktopOpen.h"
#include "uikit/JobRunner.h"

#include <QApplication>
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
    Progressbar->setValue(AEvent.Max > 0 ? AEvent.Current : 0);
}

void TProgressForm::reject()
{
    // Neither Escape nor anything else closes the dialog before the download has ended.
    if (m_finished)
        QDialog::reject();
}

bool TProgressForm::DownloadUpdate(QWidget* AMainWindow)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DownloadUpdateResult result;
    {
        TProgressForm form(AMainWindow);
        TDownloadUpdateThread download(
            VLKGlobal->GetTempPath(), OnlineEndpoints::ProxyFromSettings(*VLKGlobal->Reg()));
        TJobRunner job;
        // Progress arrives as copies on the runner's thread; the download never waits for the window.
        download.SetUpdateEvent(&job, [&form](const TDownloadUpdateEvent& e) { form.ShowProgress(e); });
        connect(&job, &TJobRunner::finished, &form, [&form] { form.m_finished = true; });
        job.Start([&download] { download.Execute(); }, [&download] { download.Cancel(); });
        job.Exec(form);
        result = download.Result();
    }
    QApplication::restoreOverrideCursor();
    if (!result.succeeded) {
        onlineforms::message(AMainWindow,
            QStringLiteral("The update could not be downloaded: %1").arg(result.error),
            QMessageBox::Critical);
        return false;
    }
    // The folder, never the file: a desktop may run a file it is asked to open.
    vlk::ui::ExploreFolder(AMainWindow, result.folder);
    VLKGlobal->SetNeedsRestart(true);
    return true;
}
