/*
 * Splits one source recording into the checked rows of the tag editor, making one encoded track
 * per row. SplitActionExecute drives the steps. PrepareSplit checks the rows and output folder and
 * makes a per-job temporary folder. BuildSplitList turns each usable row into a TSplitCUEItem with
 * its times, tag cache files and file names, and collects notes. RunSplit hands the items to a
 * TSplitJob on a TJobRunner under the modal TTranscodeProgressForm. Afterwards the job folder is
 * removed and one summary box is shown. A running split is found through its runner's object name
 * on the main window; the hooks use this to refuse a second split and to stop a running one.
 */
#include "app/SplitAction.h"

#include "app/AppTexts.h"
#include "app/MainFormHooks.h"
#include "app/MainFormSettings.h"
#include "app/TagEditorFrame.h"
#include "app/TagEditorModel.h"
#include "app/VLKMainForm.h"
#include "engine/EncodeThread.h"
#include "engine/EncodeWaitThread.h"
#include "engine/OutputFormats.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using vlk::app::MiscFormat;
using vlk::app::MiscText;

namespace {

QString withSlash(const QString& AFolder)
{
    // Adds the slash only when it is missing: "out" becomes "out/", and "out/" stays as it is.
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

// canonicalFilePath is empty for a file that does not exist yet, so the absolute path stands in.
// That lets a planned output name still be compared with the source.
QString canonical(const QString& APath)
{
    const QString c = QFileInfo(APath).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(APath).absoluteFilePath() : c;
}

// Counts the rows whose check is Checked; this count sizes the overall progress and decides
// whether a split starts at all.
int checkedRows(const TTagEditorFrame& AFrame)
{
    const TTagEditorModel& model = *AFrame.Model();
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        count += model.Node(row).Check == TRowCheck::Checked ? 1 : 0;
    return count;
}

} // namespace

// Builds "<folder>/NN - artist - title" plus the mode's extension. The position is zero-padded to
// two digits: 3 gives "03", while 100 stays "100". Empty artist or title texts become the
// translated "Unknown" texts, and illegal characters become "_".
QString SplitOutputName(const QString& AFolder, int APosition, const QString& AArtist, const QString& ATitleText,
    TEncoderMode AMode, bool* AShortened)
{
    const QString artist = AArtist.isEmpty() ? MiscText(34, "Unknown artist") : AArtist;
    const QString title = ATitleText.isEmpty() ? MiscText(35, "Unknown title") : ATitleText;
    const QString stem = QStringLiteral("%1 - %2 - %3")
                             .arg(APosition, 2, 10, QLatin1Char('0'))
                             .arg(TDRVClassHelper::ReplaceIllegalChars(artist, QStringLiteral("_")),
                                 TDRVClassHelper::ReplaceIllegalChars(title, QStringLiteral("_")));
    const QString ext = TEncodingHelpers::GetFileExtByType(AMode);
    // Room for the " (1)" of a name that is taken, so that a numbered track keeps the same stem.
    const QString name = TDRVClassHelper::FitFilename(stem, ext, QByteArrayView(" (1)").size());
    if (AShortened)
        *AShortened = name.size() < stem.size() + ext.size();
    return withSlash(AFolder) + name;
}

// Only checked rows become items. A skipped row leaves a note and no item. The track number in
// notes and names is the row number plus one, so numbering keeps gaps where rows are unchecked.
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
        // The end text is tested for blank apart from its numeric value. An end equal to its
        // start, 30.0 and 30.0 for example, is skipped as well.
        if (AFrame.GetContent(QStringLiteral("cn_endofs"), row).trimmed().isEmpty() || !(end > start)) {
            build.Notes << QStringLiteral("Track %1: skipped, its end is empty or does not lie after its start.")
                               .arg(track);
            continue;
        }
        auto item = std::make_unique<TSplitCUEItem>();
        // Offset and StartOfs both take the row's start.
        item->Offset = start;
        item->StartOfs = start;
        item->EndOfs = end;
        // Fresh GUID names inside the job folder keep the tag caches of different rows apart, and
        // they are deleted when SplitActionExecute removes that folder.
        item->ID3v2TagFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + QStringLiteral(".ID32");
        item->ID3v1TagFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + QStringLiteral(".ID31");
        // One summary replaces a box per row: the reason comes back instead of being shown.
        QString reason;
        // A row whose tags fail is still split; only a note records it.
        if (!AFrame.CreateCacheFileForNode(row, item->ID3v2TagFilename, item->ID3v1TagFilename, &reason))
            build.Notes << QStringLiteral("Track %1: its tags could not be prepared (%2); the file gets no tags.")
                               .arg(track, reason);
        bool shortened = false;
        QString name = SplitOutputName(AOutputFolder, row + 1, AFrame.GetContent(QStringLiteral("cn_artist"), row),
            TDRVClassHelper::GetTitleString(AFrame.GetContent(QStringLiteral("cn_title"), row),
                AFrame.GetContent(QStringLiteral("cn_subtitle"), row),
                AFrame.GetContent(QStringLiteral("cn_remix"), row)),
            AMode, &shortened);
        // The tags keep the whole title; only the file name is cut.
        if (shortened)
            build.Shortened << QStringLiteral(
                "Track %1: its name is too long for the file system, so it was shortened to %2.")
                                   .arg(track, QFileInfo(name).fileName());
        // Overwriting is allowed for tracks, never for the recording they are cut from.
        if (canonical(name) == source) {
            // The numbered name is chosen in the folder of the clashing name, with the same
            // extension, so the source itself is never overwritten.
            const QFileInfo info(name);
            name = TDRVClassHelper::GetUniqueFilenameAppendNumber(info.absolutePath(), info.fileName(), ext, {});
            build.Notes << QStringLiteral("Track %1: its name is the source file's, so it was saved as %2.")
                               .arg(track, QFileInfo(name).fileName());
        }
        item->Filename = name;
        // The encoder's working file also lives in the job folder under a GUID name, so a
        // cancelled run's partial output goes away with that folder.
        item->TempFilename = build.JobFolder + TVLKGlobal::GetNewGUID() + ext;
        build.Items.push_back(std::move(item));
    }
    return build;
}

void DeleteSplitTempFiles()
{
    // Does nothing when the global object does not exist.
    if (VLKGlobal)
        VLKGlobal->DeletePrivateTempFiles();
}

// Builds the progress dialog. Prepare must be called before ShowProgress, because the "Track x of
// y" text uses the total that Prepare stores.
TTranscodeProgressForm::TTranscodeProgressForm(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("TranscodeProgressForm"));
    setWindowTitle(QStringLiteral("Please wait. Transcoding files."));
    setFixedSize(432, 216);
    setCursor(Qt::WaitCursor);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The progress sits on a light gradient running down from the album list's end colour to its start.
    MainPanel = new TDRVGradientPanel(this);
    MainPanel->SetGradientStyle(gsVertical);
    const TVelkinStyleManager* colours = TVelkinStyleManager::GetInstance();
    MainPanel->SetBeginColor(colours->AlbumPlaylistGradientEnd());
    MainPanel->SetEndColor(colours->AlbumPlaylistGradientStart());
    auto* layout = new QVBoxLayout(MainPanel);
    outer->addWidget(MainPanel, 1);
    auto bold = [this](const QString& AText) {
        auto* label = new QLabel(AText, MainPanel);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        return label;
    };
    Label3 = bold(QStringLiteral("Current file:"));
    Label5 = new QLabel(MainPanel);
    // The fixed width keeps a long file name from widening the fixed-size dialog.
    Label5->setFixedWidth(405);
    ProgressBar2 = new QProgressBar(MainPanel);
    ProgressBar2->setRange(0, 101);
    Label4 = new QLabel(MainPanel);
    Label1 = bold(QStringLiteral("Overall progress"));
    ProgressBar1 = new QProgressBar(MainPanel);
    Label2 = new QLabel(MainPanel);
    // The order of this list is the top-to-bottom order of the widgets on the panel.
    for (QWidget* w : std::initializer_list<QWidget*> { Label3, Label5, ProgressBar2, Label4, Label1, ProgressBar1, Label2 })
        layout->addWidget(w);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    outer->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(9, 6, 9, 6);
    buttons->addStretch();
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    MinimizeButton = new QPushButton(QStringLiteral("Minimize"), this);
    // Stays hidden until Prepare supplies its text.
    MinimizeButton->setVisible(false);
    buttons->addWidget(MinimizeButton);
    buttons->addWidget(CancelButton);
    outer->addLayout(buttons);
    const std::pair<QObject*, const char*> names[] = { { MainPanel, "MainPanel" }, { Label1, "Label1" },
        { Label2, "Label2" }, { Label3, "Label3" }, { Label4, "Label4" }, { Label5, "Label5" },
        { ProgressBar1, "ProgressBar1" }, { ProgressBar2, "ProgressBar2" }, { CancelButton, "CancelButton" },
        { MinimizeButton, "MinimizeButton" } };
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
    TDRVStyleManager::GetInstance()->ApplyStyleToControls(this, hhLeaveAsIs);
}

// The click runs the confirmation that RunSplit connects to CancelButton. That handler closes the
// dialog with done(), which does not come back through reject().
void TTranscodeProgressForm::reject()
{
    // The close box and Escape ask like Cancel; the run must not go on under a vanished dialog.
    CancelButton->click();
}

void TTranscodeProgressForm::Prepare(
    int ATotalFiles, const QString& ACancelText, const QString& AMinimizeText)
{
    // The overall bar counts finished tracks out of the checked rows.
    FTotalFiles = ATotalFiles;
    ProgressBar1->setMaximum(ATotalFiles);
    CancelButton->setText(ACancelText);
    MinimizeButton->setText(AMinimizeText);
    MinimizeButton->setVisible(true);
    setWindowTitle(MiscText(43, "Please wait. Transcoding files."));
}

void TTranscodeProgressForm::ShowProgress(const TEncodeProgress& AProgress, const QString& AFilename)
{
    // Progress from any other operation is ignored, so the labels only show transcoding.
    if (AProgress.EncoderOperation != eoTranscoding)
        return;
    Label3->setText(MiscText(43, "Please wait. Transcoding files."));
    // ActiveSplitFile counts from 0. With ActiveSplitFile 2 and 5 files, the bar stands at 2 of 5
    // while the label reads "Track 3 of 5".
    ProgressBar1->setValue(AProgress.ActiveSplitFile);
    Label2->setText(MiscFormat(44, "Track %d of %d", { AProgress.ActiveSplitFile + 1, FTotalFiles }));
    ProgressBar2->setValue(AProgress.Percent);
    Label5->setText(AFilename);
    Label4->setText(MiscFormat(45, "%s / %s", { AProgress.CurrentPosition, AProgress.TrackLength }));
}

TEncodeParams BuildSplitParams(const TMainFormValues& AValues, TEncoderMode AMode, const QString& ASource,
    const QString& AOutputFolder, const QString& AJobFolder, TSplitCUEItemList& AItems,
    TToolFileList& AFileList)
{
    TEncodeParams params = AValues.EncodeSettings(AMode);
    // Finds a format's encoder program, or with AGainTool its gain tool, from the output format
    // table and resolves it to its default location.
    auto tool = [](TEncoderMode AFormat, bool AGainTool = false) {
        const TOutputFormat& f = *OutputFormat(AFormat);
        return TEncodeThread::DefaultEncoderLocation(QString::fromLatin1(AGainTool ? f.GainTool : f.Program));
    };
    // Custom parameters, when set, become the preset.
    params.MP3EncodeParams.LamePreset = GetLameArguments(AValues.FMP3Settings);
    params.MP3EncodeParams.CustomLameParams.clear();
    params.MP3EncodeParams.LameLocation = tool(emToMP3);
    params.MP3EncodeParams.MP3GainPath = tool(emToMP3, true);
    params.MPCEncodeParams.MPCEncLocation = tool(emToMPC);
    params.OggEncodeParams.OggLocation = tool(emToOgg);
    params.OggEncodeParams.VorbisGainPath = tool(emToOgg, true);
    params.OggEncodeParams.VerboseVorbisGain = false;
    params.FLACEncodeParams.FLACLocation = tool(emToFLAC);
    params.FLACEncodeParams.MetaFlacPath = tool(emToFLAC, true);
    params.WAVPackEncodeParams.WAVPackLocation = tool(emToWAVPack);
    params.WAVPackEncodeParams.WVPackGainPath = tool(emToWAVPack, true);
    // The AAC, MP4 and M4A settings all point to the one AAC encoder program.
    for (TAACEncodeParams* aac :
        { &params.AACEncodeParams, &params.MP4EncodeParams, &params.M4AEncodeParams })
        aac->FAACLocation = tool(emToAAC);
    params.SplitMode = true;
    params.SplitSourceFile = ASource;
    // The list and file list are stored as pointers, so both must outlive every use of these
    // params; TSplitJob keeps them as its own members.
    params.SplitList = &AItems;
    params.SplitLocalFolder = withSlash(AJobFolder);
    params.CustomFolder = withSlash(AOutputFolder);
    params.FileList = &AFileList;
    params.OverwriteExistingFiles = true;
    params.AppendNumberOnExistingFiles = true;
    return params;
}

namespace {

// The runner of a running split is the window's child of this name.
const QString kSplitRunnerName = QStringLiteral("SplitRunner");

} // namespace

// AParams is given the job's own FItems and FFileList, so the pointers BuildSplitParams stores
// refer to storage that lives as long as the job does.
TSplitJob::TSplitJob(TSplitCUEItemList AItems,
    const std::function<TEncodeParams(TSplitCUEItemList& AItems, TToolFileList& AFileList)>& AParams)
    : FItems(std::move(AItems))
    , FRun(AParams(FItems, FFileList), this)
{
}

void TSplitJob::Run(TJobContext& AContext)
{
    // The context is set only while Execute runs, so EncodeProgress posts nothing before or after
    // the run.
    FContext = &AContext;
    FRun.Execute();
    FContext = nullptr;
}

void TSplitJob::EncodeProgress(TEncodeWaitThread& ARun)
{
    if (FContext && FProgressHandler)
        FContext->Post([handler = FProgressHandler, copy = ARun.Progress()] { handler(copy); });
}

TJobRunner* RunningSplit(const QObject* AWindow)
{
    // Only a direct child of the window with the runner's name counts; a null window gives null.
    return AWindow ? AWindow->findChild<TJobRunner*>(kSplitRunnerName, Qt::FindDirectChildrenOnly) : nullptr;
}

namespace {

// What one split works on, as the checks leave it.
struct TSplitPlan {
    QString Source;
    QString OutputFolder;
    QString JobFolder;
    // Stays emUnknown unless PrepareSplit gets through every check.
    TEncoderMode Mode = emUnknown;
    int TotalFiles = 0;
};

// The checks before any work, each with its box, and the job folder made; false: no split.
bool PrepareSplit(TVLKMainForm* AForm, const TMainFormValues& AValues, TSplitPlan& APlan)
{
    const QString caption = QApplication::applicationName();
    APlan.TotalFiles = checkedRows(*AForm->TagEditorFrame());
    if (APlan.TotalFiles == 0) {
        vlk::ui::ShowMessageBox(AForm, caption, MiscText(58, "No track is checked: check the tracks to split."),
            QMessageBox::Critical);
        return false;
    }
    APlan.Source = AForm->SourceFilename();
    // With OutputToSameFolder the tracks go next to the source; otherwise to the trimmed
    // configured folder.
    APlan.OutputFolder = AValues.OutputToSameFolder ? QFileInfo(APlan.Source).absolutePath()
                                                    : AValues.SaveToFolder.trimmed();
    const QString& outputFolder = APlan.OutputFolder;
    // A new user's default output folder may not exist yet.
    if (!outputFolder.isEmpty() && !QFileInfo::exists(outputFolder)) {
        const int answer = vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("The output folder \"%1\" does not exist. Do you want to create it?").arg(outputFolder),
            QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        // A failed mkpath is caught by the isDir check below, which shows its box.
        QDir().mkpath(outputFolder);
    }
    const QFileInfo folderInfo(outputFolder);
    if (outputFolder.isEmpty() || !folderInfo.isDir() || !folderInfo.isWritable()) {
        vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("The output folder \"%1\" does not exist or cannot be written to.").arg(outputFolder),
            QMessageBox::Critical);
        return false;
    }
    const QString privateFolder = VLKGlobal->GetPrivateTempPath();
    APlan.JobFolder = privateFolder + TVLKGlobal::GetNewGUID() + QLatin1Char('/');
    // An empty private path would put the job folder at a bare GUID name, so that case is refused
    // as well.
    if (privateFolder.isEmpty() || !QDir().mkpath(APlan.JobFolder)) {
        vlk::ui::ShowMessageBox(AForm, caption,
            QStringLiteral("The temporary folder \"%1\" could not be made.").arg(APlan.JobFolder),
            QMessageBox::Critical);
        return false;
    }
    APlan.Mode = AValues.EncoderMode();
    return true;
}

// One line per failed track of a run that went to its end: the worker's reason when it gave one,
// else that no file came.
QStringList FailureLines(const TEncodeWaitThread& ARun, const TSplitCUEItemList& AItems)
{
    QStringList lines;
    QStringList reported;
    for (const auto& e : ARun.ErrorFileList()) {
        lines << QStringLiteral("%1: %2").arg(QFileInfo(e->Filename).fileName(), e->Error);
        reported << e->Filename;
    }
    for (const QString& e : ARun.ErrorList())
        if (std::none_of(
                reported.cbegin(), reported.cend(), [&e](const QString& r) { return e.contains(r); }))
            lines << e;
    for (const auto& item : AItems)
        if (!QFileInfo(item->Filename).isFile() && !reported.contains(item->Filename))
            lines << QStringLiteral("%1: no file was made.").arg(QFileInfo(item->Filename).fileName());
    return lines;
}

enum class TSplitEnd { Completed, Stopped, StillRunning };

// Runs the items under the progress dialog until the run ends or is stopped; a run that went to
// its end adds its failures to ASummary. The items go to the job and come back once it has
// ended; a run that did not stop in time keeps them.
TSplitEnd RunSplit(TVLKMainForm* AForm, const TMainFormValues& AValues, const TSplitPlan& APlan,
    TSplitBuild& ABuild, QStringList& ASummary)
{
    // The lambda runs inside TSplitJob's constructor, before make_shared returns, so capturing the
    // plan and values by reference is enough. The source is added to the file list first.
    auto job = std::make_shared<TSplitJob>(
        std::move(ABuild.Items), [&](TSplitCUEItemList& AItems, TToolFileList& AFileList) {
            AFileList.AddFile(APlan.Source, -1, true);
            return BuildSplitParams(
                AValues, APlan.Mode, APlan.Source, APlan.OutputFolder, APlan.JobFolder, AItems, AFileList);
        });
    // The runner is a named child of the main window only for this call, which is what lets
    // RunningSplit and the StopSplit hook find it.
    TJobRunner runner(AForm);
    runner.setObjectName(kSplitRunnerName);
    AForm->SplitAction->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TTranscodeProgressForm dialog(AForm);
    dialog.Prepare(APlan.TotalFiles, AForm->StopThreadAction->text(), AForm->MinimizeAction->text());
    // The QPointer lets progress posted after the dialog is destroyed be dropped rather than reach
    // a deleted widget.
    const QPointer<TTranscodeProgressForm> shown(&dialog);
    job->SetProgressHandler([shown, source = APlan.Source](const TEncodeProgress& AProgress) {
        if (shown)
            shown->ShowProgress(AProgress, source);
    });
    QObject::connect(dialog.CancelButton, &QPushButton::clicked, &dialog, [&runner, &dialog, job] {
        // A click after the run has ended or been cancelled does nothing, so a second Cancel or a
        // close does not ask again.
        if (runner.Ended() || runner.Cancelled())
            return;
        // The job is paused while the question is open and resumed whatever the answer.
        job->Pause();
        const int answer = vlk::ui::ShowMessageBox(&dialog, QApplication::applicationName(),
            MiscText(1, "Do you really want to cancel the transcoding?"), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No);
        job->Unpause();
        if (answer == QMessageBox::Yes) {
            runner.Cancel();
            dialog.done(QDialog::Rejected);
        }
    });
    QObject::connect(
        dialog.MinimizeButton, &QPushButton::clicked, &dialog, [AForm] { AForm->MinimizeAction->trigger(); });
    runner.Start(job);
    runner.Exec(dialog);
    QApplication::restoreOverrideCursor();
    // A run that has not ended keeps its items and its job, so the items are not copied back and
    // nothing is deleted.
    if (!runner.Ended())
        return TSplitEnd::StillRunning;
    ABuild.Items.clear();
    // Each item is copied from the job, so the build holds its own items once the job is gone.
    for (const auto& item : job->Items())
        ABuild.Items.push_back(std::make_unique<TSplitCUEItem>(*item));
    // Quitting ends the dialog too, and stops the run as Cancel does.
    if (runner.Cancelled())
        return TSplitEnd::Stopped;
    // Only a run that went to its end reports failures; a stopped run adds nothing.
    ASummary << FailureLines(job->Results(), ABuild.Items);
    return TSplitEnd::Completed;
}

} // namespace

void SplitActionExecute(TVLKMainForm* AForm)
{
    // The running split's dialog is modal: only a program's call comes here meanwhile.
    if (RunningSplit(AForm))
        return;
    // The values are read once here, so a change of settings during the run does not affect this
    // split.
    const TMainFormValues values = AForm->CurrentValues();
    TSplitPlan plan;
    if (!PrepareSplit(AForm, values, plan))
        return;
    TSplitBuild build
        = BuildSplitList(*AForm->TagEditorFrame(), plan.Source, plan.OutputFolder, plan.Mode, plan.JobFolder);
    QStringList summary = build.Notes;
    TSplitEnd end = TSplitEnd::Completed;
    // When every row was skipped nothing runs, and the end stays Completed; only the notes are
    // shown.
    const bool runs = !build.Items.empty();
    if (runs) {
        AForm->UpdatePlayerState();
        // Playback is stopped before encoding starts.
        if (AForm->IsPlayingOrPaused())
            AForm->StopAction->trigger();
        end = RunSplit(AForm, values, plan, build, summary);
    }
    AForm->UpdateActionStates();
    if (end == TSplitEnd::StillRunning) {
        // Its encoder may still write there: the folder goes with the program's private folder.
        TVLKGlobal::AddToLog(QStringLiteral("The split did not end in time; its temporary files stay."));
        return;
    }
    // Everything this split put in the private folder goes: caches, job folder, a cancelled
    // run's partial tracks. Its worker has ended.
    QDir(plan.JobFolder).removeRecursively();
    // Tracks placed under a shortened name were split: they are told apart from those that were not.
    QStringList parts;
    if (!summary.isEmpty())
        parts << QStringLiteral("Some tracks were not split as asked:\n") + summary.join(QLatin1Char('\n'));
    if (!build.Shortened.isEmpty())
        parts << QStringLiteral("Some track names were shortened to fit the file system:\n")
                + build.Shortened.join(QLatin1Char('\n'));
    // A stopped run shows no summary, not even the notes from building the list.
    if (!parts.isEmpty() && end != TSplitEnd::Stopped)
        vlk::ui::ShowMessageBox(
            AForm, QApplication::applicationName(), parts.join(QStringLiteral("\n\n")), QMessageBox::Warning);
    if (runs && end == TSplitEnd::Completed && values.PostAnalyse && MainFormHooks().AnalyseFileList) {
        TToolFileList outputs;
        // Every item's output name goes to analysis, including a track that failed.
        for (const auto& item : build.Items)
            outputs.AddFile(item->Filename, -1, true);
        MainFormHooks().AnalyseFileList(AForm, outputs);
    }
}

void InstallSplitHooks()
{
    TMainFormHooks& hooks = MainFormHooks();
    // A window that is not the main form is ignored.
    hooks.Split = [](QWidget* AWindow) {
        if (auto* form = qobject_cast<TVLKMainForm*>(AWindow))
            SplitActionExecute(form);
    };
    hooks.DeleteTempFiles = DeleteSplitTempFiles;
    hooks.StopSplit = [](QWidget* AWindow) {
        TJobRunner* runner = RunningSplit(AWindow);
        if (!runner)
            return true;
        runner->Cancel();
        // The dialog closes at once, as after Cancel's Yes.
        if (auto* dialog = AWindow->findChild<TTranscodeProgressForm*>())
            dialog->done(QDialog::Rejected);
        // Returns whether the run ended within the default wait; false means it is still running.
        return runner->WaitEnded(TJobRunner::kDefaultStopWaitMs);
    };
}
