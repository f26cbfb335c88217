#include "app/SplitAction.h"

#include "app/AppTexts.h"
#include "app/MainFormHooks.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/VLKMainForm.h"
#include "engine/EncodeRunRelay.h"
#include "engine/EncodeThread.h"
#include "engine/EncodeWaitThread.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using vlk::app::MiscFormat;
using vlk::app::MiscText;

namespace {

// A split still running (a cancelled one ends in the background); a second one waits for it.
bool gSplitRunning = false;
// Set while a split runs: stops it as Cancel's Yes does, without the question.
std::function<void()> gStopSplit;

QString withSlash(const QString& AFolder)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

QString canonical(const QString& APath)
{
    const QString c = QFileInfo(APath).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(APath).absoluteFilePath() : c;
}

int checkedRows(const TTagEditorFrame& AFrame)
{
    const TTagEditorModel& model = *AFrame.Model();
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        count += model.Node(row).Check == TRowCheck::Checked ? 1 : 0;
    return count;
}

} // namespace

QString SplitOutputName(const QString& AFolder, int APosition, const QString& AArtist, const QString& ATitleText,
    TEncoderMode AMode)
{
    const QString artist = AArtist.isEmpty() ? MiscText(34, "Unknown artist") : AArtist;
    const QString title = ATitleText.isEmpty() ? MiscText(35, "Unknown title") : ATitleText;
    return withSlash(AFolder)
        + QStringLiteral("%1 - %2 - %3%4")
              .arg(APosition, 2, 10, QLatin1Char('0'))
              .arg(TDRVClassHelper::ReplaceIllegalChars(artist, QStringLiteral("_")),
                  TDRVClassHelper::ReplaceIllegalChars(title, QStringLiteral("_")),
                  TEncodingHelpers::GetFileExtByType(AMode));
}

TSplitBuild BuildSplitList(TTagEditorFrame& AFrame, const QString& ASourceFile, const QString& AOutputFolder,
    TEncoderMode AMode, const QString& AJobFolder)
{
    TSplitBuild build;
    build.JobFolder = withSlash(AJobFolder);
    const QString ext = TEncodingHelpers::GetFileExtByType(AMode);
    const QString source = canonical(ASourceFile);
    const TTagEditorModel& model = *AFrame.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.Node(row).Check != TRowCheck::Checked)
            continue;
        const QString track = QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'));
        const double start = AFrame.GetContentDouble(QStringLiteral("cn_startofs"), row);
        const double end = AFrame.GetContentDouble(QStringLiteral("cn_endofs"), row);
        if (AFrame.GetContent(QStringLiteral("cn_endofs"), row).trimmed().isEmpty() || !(end > start)) {
            build.Notes << QStringLiteral("Track %1: skipped, its end is empty or does not lie after its start.")
                               .arg(track);
            continue;
        }
        auto item = std::make_unique<TSplitCUEItem>();
        item->Offset = start;
        item->StartOfs = start;
        item->EndOfs = end;
        item->ID3v2TagFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + QStringLiteral(".ID32");
        item->ID3v1TagFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + QStringLiteral(".ID31");
        // The grid reports a failed cache through a box; one summary replaces a box per row.
        QStringList boxes;
        const vlk::ui::MessageBoxHandler old
            = vlk::ui::SetMessageBoxHandler([&boxes](const vlk::ui::MessageBoxRequest& r) {
                  boxes << r.text;
                  return int(QMessageBox::Ok);
              });
        const bool cached = AFrame.CreateCacheFileForNode(row, item->ID3v2TagFilename, item->ID3v1TagFilename);
        vlk::ui::SetMessageBoxHandler(old);
        if (!cached)
            build.Notes << QStringLiteral("Track %1: its tags could not be prepared (%2); the file gets no tags.")
                               .arg(track, boxes.join(QLatin1Char(' ')));
        QString name = SplitOutputName(AOutputFolder, row + 1, AFrame.GetContent(QStringLiteral("cn_artist"), row),
            TDRVClassHelper::GetTitleString(AFrame.GetContent(QStringLiteral("cn_title"), row),
                AFrame.GetContent(QStringLiteral("cn_subtitle"), row),
                AFrame.GetContent(QStringLiteral("cn_remix"), row)),
            AMode);
        // Overwriting is allowed for tracks, never for the recording they are cut from.
        if (canonical(name) == source) {
            const QFileInfo info(name);
            name = TDRVClassHelper::GetUniqueFilenameAppendNumber(info.absolutePath(), info.fileName(), ext, {});
            build.Notes << QStringLiteral("Track %1: its name is the source file's, so it was saved as %2.")
                               .arg(track, QFileInfo(name).fileName());
        }
        item->Filename = name;
        item->TempFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + ext;
        build.Items.push_back(std::move(item));
    }
    return build;
}

void DeleteSplitTempFiles()
{
    if (VLKGlobal)
        VLKGlobal->DeletePrivateTempFiles();
}

TTranscodeProgressForm::TTranscodeProgressForm(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TranscodeProgressForm"));
    setWindowTitle(QStringLiteral("Please wait. Transcoding files."));
    setFixedSize(432, 216);
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    auto bold = [this](const QString& AText) {
        auto* label = new QLabel(AText, this);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    Label3 = bold(QStringLiteral("Current file:"));
    Label5 = new QLabel(this);
    Label5->setFixedWidth(405);
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setRange(0, 101);
    Label4 = new QLabel(this);
    Label1 = bold(QStringLiteral("Overall progress"));
    ProgressBar1 = new QProgressBar(this);
    Label2 = new QLabel(this);
    for (QWidget* w : std::initializer_list<QWidget*> { Label3, Label5, ProgressBar2, Label4, Label1, ProgressBar1, Label2 })
        layout->addWidget(w);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    MinimizeButton = new QPushButton(QStringLiteral("Minimize"), this);
    MinimizeButton->setVisible(false);
    buttons->addWidget(MinimizeButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    const std::pair<QObject*, const char*> names[] = { { Label1, "Label1" }, { Label2, "Label2" }, { Label3, "Label3" },
        { Label4, "Label4" }, { Label5, "Label5" }, { ProgressBar1, "ProgressBar1" }, { ProgressBar2, "ProgressBar2" },
        { CancelButton, "CancelButton" }, { MinimizeButton, "MinimizeButton" } };
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
}

void TTranscodeProgressForm::reject()
{
    // The close box and Escape ask like Cancel; the run must not go on under a vanished dialog.
    CancelButton->click();
}

void SplitActionExecute(TVLKMainForm* AForm)
{
    if (gSplitRunning)
        return;
    TTagEditorFrame& frame = *AForm->TagEditorFrame();
    const QString caption = QApplication::applicationName();
    const int totalFiles = checkedRows(frame);
    if (totalFiles == 0) {
        vlk::ui::ShowMessageBox(AForm, caption, MiscText(58, "No track is checked: check the tracks to split."),
            QMessageBox::Critical);
        return;
    }
    const QString source = AForm->SourceFilename();
    const QString outputFolder = AForm->OutputToSameFolderCheckBox->isChecked()
        ? QFileInfo(source).absolutePath()
        : AForm->SaveToFolderEdit->text().trimmed();
    const QFileInfo folderInfo(outputFolder);
    if (outputFolder.isEmpty() || !folderInfo.isDir() || !folderInfo.isWritable()) {
        vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("The output folder \"%1\" does not exist or cannot be written to.").arg(outputFolder),
            QMessageBox::Critical);
        return;
    }
    const QString privateFolder = VLKGlobal->GetPrivateTempPath();
    const QString jobFolder = privateFolder + TVLKGlobal::GetNewGUID() + QLatin1Char('/');
    if (privateFolder.isEmpty() || !QDir().mkpath(jobFolder)) {
        vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("The temporary folder \"%1\" could not be made.").arg(jobFolder), QMessageBox::Critical);
        return;
    }
    const TEncoderMode mode = AForm->GetSelectedEncoderMode();
    TSplitBuild build = BuildSplitList(frame, source, outputFolder, mode, jobFolder);
    QStringList summary = build.Notes;
    TToolFileList fileList;
    fileList.AddFile(source, -1, true);

    bool aborted = false;
    std::unique_ptr<TEncodeWaitThread> thread;
    if (!build.Items.empty()) {
        AForm->UpdatePlayerState();
        if (AForm->IsPlayingOrPaused())
            AForm->StopAction->trigger();

        const TMainFormValues& v = AForm->Values();
        TEncodeParams params;
        auto tool = [](const char* AName) { return TEncodeThread::DefaultEncoderLocation(QString::fromLatin1(AName)); };
        params.MP3EncodeParams = v.FMP3Settings;
        params.MP3EncodeParams.LamePreset = GetLameArguments(v.FMP3Settings);
        params.MP3EncodeParams.CustomLameParams.clear();
        params.MP3EncodeParams.LameLocation = tool("lame");
        params.MP3EncodeParams.MP3GainPath = tool("mp3gain");
        params.MPCEncodeParams = v.FMPCSettings;
        params.MPCEncodeParams.MPCEncLocation = tool("mpcenc");
        params.OggEncodeParams = v.FOggSettings;
        params.OggEncodeParams.OggLocation = tool("oggenc");
        params.OggEncodeParams.VorbisGainPath = tool("vorbisgain");
        params.OggEncodeParams.VerboseVorbisGain = false;
        params.FLACEncodeParams = v.FFLACSettings;
        params.FLACEncodeParams.FLACLocation = tool("flac");
        params.FLACEncodeParams.MetaFlacPath = tool("metaflac");
        params.WAVPackEncodeParams = v.FWAVPackSettings;
        params.WAVPackEncodeParams.WAVPackLocation = tool("wavpack");
        params.WAVPackEncodeParams.WVPackGainPath = tool("wvgain");
        params.WMAEncodeParams = v.FWMASettings;
        params.AACEncodeParams = v.FAACSettings;
        params.MP4EncodeParams = v.FMP4Settings;
        params.M4AEncodeParams = v.FM4ASettings;
        for (TAACEncodeParams* aac : { &params.AACEncodeParams, &params.MP4EncodeParams, &params.M4AEncodeParams })
            aac->FAACLocation = tool("ffmpeg");
        params.SplitMode = true;
        params.SplitSourceFile = source;
        params.SplitList = &build.Items;
        params.SplitLocalFolder = jobFolder;
        params.CustomFolder = withSlash(outputFolder);
        params.EncoderMode = mode;
        params.FileList = &fileList;
        params.OverwriteExistingFiles = true;
        params.AppendNumberOnExistingFiles = true;

        gSplitRunning = true;
        AForm->SplitAction->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TTranscodeProgressForm dialog(AForm);
        dialog.ProgressBar1->setMaximum(totalFiles);
        dialog.CancelButton->setText(AForm->StopThreadAction->text());
        dialog.MinimizeButton->setText(AForm->MinimizeAction->text());
        dialog.MinimizeButton->setVisible(true);
        const QString working = MiscText(43, "Please wait. Transcoding files.");
        dialog.setWindowTitle(working);

        bool done = false;
        QEventLoop waitForEnd;
        TEncodeRunRelay relay(
            &dialog,
            [&](TEncodeWaitThread& t) {
                if (aborted || t.EncoderOperation() != eoTranscoding)
                    return;
                dialog.Label3->setText(working);
                dialog.ProgressBar1->setValue(t.ActiveSplitFile());
                dialog.Label2->setText(MiscFormat(44, "Track %d of %d", { t.ActiveSplitFile() + 1, totalFiles }));
                dialog.ProgressBar2->setValue(t.Percent());
                dialog.Label5->setText(fileList.GetFilename(t.CurrentFile()));
                dialog.Label4->setText(MiscFormat(45, "%s / %s", { t.CurrentPosition(), t.TrackLength() }));
            },
            [&](TEncodeWaitThread&) {
                done = true;
                if (!aborted)
                    dialog.accept();
                waitForEnd.quit();
            });
        thread = std::make_unique<TEncodeWaitThread>(params, &relay);
        auto stop = [&] {
            if (done || aborted)
                return;
            thread->TerminateThread();
            aborted = true;
            dialog.done(QDialog::Rejected);
        };
        auto cancel = [&] {
            if (done || aborted)
                return;
            thread->PauseThread();
            const int answer = vlk::ui::ShowMessageBox(&dialog, caption,
                MiscText(1, "Do you really want to cancel the transcoding?"), QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No);
            thread->UnpauseThread();
            if (answer == QMessageBox::Yes)
                stop();
        };
        QObject::connect(dialog.CancelButton, &QPushButton::clicked, &dialog, cancel);
        QObject::connect(dialog.MinimizeButton, &QPushButton::clicked, &dialog, [AForm] {
            AForm->MinimizeAction->trigger();
        });
        gStopSplit = stop;
        thread->Start();
        dialog.exec();
        QApplication::restoreOverrideCursor();
        // A cancelled run still ends in the background; its end is awaited here, with events
        // handled, so the relay can deliver it.
        if (!done)
            waitForEnd.exec();
        thread->WaitFor();
        gStopSplit = nullptr;
        gSplitRunning = false;
    }

    if (!aborted && thread) {
        // One line per failed track: the worker's reason when it gave one, else that no file came.
        QStringList reported;
        for (const auto& e : thread->ErrorFileList()) {
            summary << QStringLiteral("%1: %2").arg(QFileInfo(e->Filename).fileName(), e->Error);
            reported << e->Filename;
        }
        for (const QString& e : thread->ErrorList())
            if (std::none_of(reported.cbegin(), reported.cend(), [&e](const QString& r) { return e.contains(r); }))
                summary << e;
        for (const auto& item : build.Items)
            if (!QFileInfo(item->Filename).isFile() && !reported.contains(item->Filename))
                summary << QStringLiteral("%1: no file was made.").arg(QFileInfo(item->Filename).fileName());
    }
    // Everything this split put in the private folder goes: caches, job folder, a cancelled
    // run's partial tracks.
    QDir(jobFolder).removeRecursively();
    AForm->UpdateActionStates();
    if (!summary.isEmpty() && !aborted)
        vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("Some tracks were not split as asked:\n") + summary.join(QLatin1Char('\n')),
            QMessageBox::Warning);

    if (!aborted && thread && AForm->PostAnalyseCheckBox->isChecked() && MainFormHooks().AnalyseFileList) {
        TToolFileList outputs;
        for (const auto& item : build.Items)
            outputs.AddFile(item->Filename, -1, true);
        MainFormHooks().AnalyseFileList(AForm, outputs);
    }
}

void InstallSplitHooks()
{
    TMainFormHooks& hooks = MainFormHooks();
    hooks.Split = [](QWidget* AWindow) {
        if (auto* form = qobject_cast<TVLKMainForm*>(AWindow))
            SplitActionExecute(form);
    };
    hooks.DeleteTempFiles = DeleteSplitTempFiles;
    hooks.StopSplit = [] {
        if (gStopSplit)
            gStopSplit();
        return gSplitRunning;
    };
}
