/*
 * Handles the steps after encoding: writing cached tags onto split tracks, running the ReplayGain
 * tools, moving outputs from the run's folder to their final names, keeping outputs that cannot be
 * placed in a Kept folder, and clearing the job or work folder. The EncodeFinishing functions work
 * on plain file records and a TFinishingReport, which gathers log lines and per-file errors
 * without touching the worker. FinishSplitRun, FinishFileRun and TranscodeTagsOfSource build those
 * records from the run's split items or file list, call the functions, and pass the report to the
 * worker through TakeFinishingReport. Every move goes through ChooseTargetName and
 * MoveFileReplacing. A move that fails falls back to KeepEncodedFile.
 */
#include "engine/EncodeThreadFinishing.h"

#include "engine/EncodeThread.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/facade/TagTranscoder.h"
#include "foundation/VLKException.h"
#include "foundation/FileRewrite.h"
#include "platform/audio/ProgramOutput.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

using EncodeFinishing::TReplayGainFormat;

namespace {

// A ReplayGain tool that has not finished after this long is taken as hung.
constexpr int ToolTimeoutMs = 30 * 60 * 1000;

// Compares canonical paths, which resolve links and relative parts. A path that does not exist has
// an empty canonical form, so a missing A never matches anything.
bool sameFile(const QString& A, const QString& B)
{
    const QString a = QFileInfo(A).canonicalFilePath();
    return !a.isEmpty() && a == QFileInfo(B).canonicalFilePath();
}

// Splits the path into its folder, file name and dotted suffix (empty when there is none), and
// leaves the choice of a free name to the helper.
QString numberedName(const QString& APath)
{
    const QFileInfo info(APath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return TDRVClassHelper::GetUniqueFilenameAppendNumber(
        info.absolutePath(), info.fileName(), suffix, QString());
}

// Across file systems: a complete, synced copy replaces the target in one step before the source goes.
bool copyReplacing(const QString& ASource, const QString& ATarget, QString* AError)
{
    QFile source(ASource);
    if (!source.open(QIODevice::ReadOnly)) {
        if (AError)
            *AError = QStringLiteral("Cannot open \"%1\": %2").arg(ASource, source.errorString());
        return false;
    }
    FileRewrite::Plan plan;
    // The producer streams the source into the sink in 1 MiB blocks. A read of 0 means the end,
    // and a negative read is reported through AWhy. A sink that refuses a block ends the copy with
    // false.
    plan.Produce([&source](const FileRewrite::Sink& AOut, QString& AWhy) {
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 got = source.read(block.data(), block.size());
            if (got == 0)
                return true;
            if (got < 0) {
                AWhy = QStringLiteral("Cannot read \"%1\": %2").arg(source.fileName(), source.errorString());
                return false;
            }
            if (!AOut(block.constData(), got))
                return false;
        }
    });
    QString why;
    if (!FileRewrite::Apply(ATarget, plan, {}, &why)) {
        if (AError)
            *AError = QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(ASource, ATarget, why);
        return false;
    }
    // The source is closed before it is removed. The result of the removal is not checked, so a
    // failure there still counts as a successful copy.
    source.close();
    // The target is complete; a job copy left behind only costs space and goes with the job folder.
    QFile::remove(ASource);
    return true;
}

// Keeps an encoded file that missed its final name and ends the error text with where it is now.
QString keepAndSay(const QString& AEncoded, const QString& AFinalName, const QString& AWhat, QStringList& AKept)
{
    // Only a successful keep adds its path to AKept. Callers can tell from the list's size whether
    // this call kept the file.
    QString why;
    const QString kept = EncodeFinishing::KeepEncodedFile(AEncoded, AFinalName, &why);
    if (kept.isEmpty())
        return QStringLiteral("The %1 could not be kept either: %2").arg(AWhat, why);
    AKept.append(kept);
    return QStringLiteral("The %1 is kept as \"%2\"").arg(AWhat, kept);
}

// Holds what one format's ReplayGain tool needs: its default program name, the extension whose
// files make up an album, and the arguments for each mode.
struct ToolKind {
    QString DefaultName;
    QString Extension; // without the dot, as the album mask takes it
    QStringList TrackArguments;
    QStringList AlbumArguments; // empty: the tool has no album mode
};

ToolKind toolKind(TReplayGainFormat AFormat)
{
    ToolKind kind;
    // Takes the name and extension from the first output format whose gain tool is of this kind.
    // *f.GainTool is false for an empty tool name, and mid(1) drops the dot, so ".mp3" gives
    // "mp3".
    for (const TOutputFormat& f : OutputFormats())
        if (*f.GainTool && f.GainFormat == AFormat) {
            kind.DefaultName = QString::fromLatin1(f.GainTool);
            kind.Extension = QString::fromLatin1(f.Extension).mid(1);
            break;
        }
    // FLAC gets no album arguments, so it always runs per file. Ogg and WavPack get no track
    // arguments, so a track run passes only the file name.
    switch (AFormat) {
    case TReplayGainFormat::MP3:
        // -c: never ask before clipping; -r / -a: apply the track or album gain to the frames.
        kind.TrackArguments = { QStringLiteral("-r"), QStringLiteral("-c") };
        kind.AlbumArguments = { QStringLiteral("-a"), QStringLiteral("-c") };
        break;
    case TReplayGainFormat::FLAC:
        kind.TrackArguments = { QStringLiteral("--add-replay-gain") };
        break;
    case TReplayGainFormat::Ogg:
    case TReplayGainFormat::WavPack:
        kind.AlbumArguments = { QStringLiteral("-a") };
        break;
    }
    return kind;
}

} // namespace

// Lines gathered here reach the worker's log only when TakeFinishingReport copies them.
void TFinishingReport::AddToEncodeLog(const QString& AText)
{
    FLog.append(AText);
    TVLKGlobal::GetLogsFolder();
}

void TFinishingReport::AddError(const QString& AFilename, const QString& AError)
{
    FErrors.append({ AFilename, AError });
}

namespace EncodeFinishing {

// Creates the target's folder first, then tries a rename. Only a cross-device failure (EXDEV)
// falls back to copying. Any other errno becomes the error text.
bool MoveFileReplacing(const QString& ASource, const QString& ATarget, QString* AError)
{
    const QString folder = QFileInfo(ATarget).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (AError)
            *AError = QStringLiteral("Cannot create the folder \"%1\"").arg(folder);
        return false;
    }
    // rename() replaces an existing target in one step; QFile::rename would refuse it.
    if (std::rename(QFile::encodeName(ASource).constData(), QFile::encodeName(ATarget).constData()) == 0)
        return true;
    // errno is read at once, before another call can change it.
    const int error = errno;
    if (error == EXDEV)
        return copyReplacing(ASource, ATarget, AError);
    if (AError)
        *AError = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

// The order of checks matters. A target that is the run's source is always renumbered, even when
// overwriting is allowed. With neither policy set, an existing name comes back unchanged; callers
// then see that it still exists and refuse the move. Example: wanted a.mp3 exists and is not the
// source, Overwrite is false and Append is true, so the result is the helper's numbered name.
QString ChooseTargetName(
    const QString& AWanted, const TExistingFilePolicy& APolicy, const QString& ARunSource)
{
    if (!QFileInfo::exists(AWanted))
        return AWanted;
    // Replacing the file the run reads from would destroy the user's original.
    if (!ARunSource.isEmpty() && sameFile(AWanted, ARunSource))
        return numberedName(AWanted);
    if (APolicy.OverwriteExistingFiles)
        return AWanted;
    if (APolicy.AppendNumberOnExistingFiles)
        return numberedName(AWanted);
    return AWanted;
}

// The user base path is used as it comes, with "Kept/" appended directly.
QString KeptFilesFolder()
{
    return TVLKGlobal::GetUserBasePath() + QStringLiteral("Kept/");
}

// The kept file takes the final name's file name when one is given, else its current one.
// FitFilename gets the stem and the suffix apart: "/m/Song.mp3" gives "Song" and ".mp3". Returns
// the new path, or an empty string with AError set when the move fails.
QString KeepEncodedFile(const QString& AEncoded, const QString& AFinalName, QString* AError)
{
    const QFileInfo named(AFinalName.isEmpty() ? AEncoded : AFinalName);
    // A final name that was too long for its folder is too long here as well.
    const QString ext = named.suffix().isEmpty() ? QString() : QLatin1Char('.') + named.suffix();
    const QString name = TDRVClassHelper::FitFilename(named.fileName().chopped(ext.size()), ext);
    QString target = KeptFilesFolder() + name;
    // An existing file in the Kept folder is never replaced; a numbered name is taken instead.
    if (QFileInfo::exists(target))
        target = numberedName(target);
    if (!MoveFileReplacing(AEncoded, target, AError))
        return QString();
    TVLKGlobal::AddToLog(QStringLiteral("Encoded file kept as: ") + target);
    return target;
}

void ApplySplitTagCaches(const QList<TSplitTrackFiles>& ATracks, TFinishingReport& AReport)
{
    // Tags are written into the temporary track file, so this must run before RenameSplitFiles
    // moves it. Each error from the tag writer becomes one report error filed under the track's
    // final name.
    for (const TSplitTrackFiles& track : ATracks) {
        // A track without any cache has nothing to write; its file is moved as it is.
        const bool hasCache = (!track.ID3v2TagFilename.isEmpty() && QFileInfo::exists(track.ID3v2TagFilename))
            || (!track.ID3v1TagFilename.isEmpty() && QFileInfo::exists(track.ID3v1TagFilename));
        if (!track.Completed || !hasCache)
            continue;
        TSaveErrorList errors;
        TThrededTagUpdateManager::ApplyCachedTags(track.TempFilename, track.ID3v2TagFilename,
            track.ID3v1TagFilename, QString(), -1, false, true, false, true, &errors);
        for (const TSaveErrorItem& error : errors)
            AReport.AddError(track.Filename,
                QStringLiteral("The tags could not be written: %1").arg(error.ExceptionMessage));
    }
}

// For each completed track: a missing temporary file is only reported, and a track without a final
// name is kept. A temporary file that already is the final file counts as placed. Any other track
// moves to the name ChooseTargetName picks, with the split source protected from being replaced.
TMoveResult RenameSplitFiles(const QList<TSplitTrackFiles>& ATracks, const TExistingFilePolicy& APolicy,
    const QString& ASplitSourceFile, TFinishingReport& AReport)
{
    TMoveResult result;
    for (int i = 0; i < ATracks.size(); ++i) {
        const TSplitTrackFiles& track = ATracks.at(i);
        if (!track.Completed)
            continue;
        if (!QFileInfo::exists(track.TempFilename)) {
            qDebug().noquote() << QStringLiteral("File: %1 does not exist").arg(track.TempFilename);
            AReport.AddError(track.Filename,
                QStringLiteral("The encoded track \"%1\" is missing").arg(track.TempFilename));
            continue;
        }
        if (track.Filename.isEmpty()) {
            AReport.AddError(track.TempFilename,
                QStringLiteral("The track has no final name. ")
                    + keepAndSay(track.TempFilename, QString(), QStringLiteral("encoded track"), result.Kept));
            continue;
        }
        if (sameFile(track.TempFilename, track.Filename)) {
            result.Placed.append(track.Filename);
            continue;
        }
        const QString target = ChooseTargetName(track.Filename, APolicy, ASplitSourceFile);
        qDebug().noquote()
            << QStringLiteral("Rename: %1 to %2, index: %3").arg(track.TempFilename, target).arg(i);
        QString reason;
        // A target that still exists here is refused unless overwriting is on. ChooseTargetName
        // returns an existing name unchanged when neither policy applies, while a numbered name
        // does not exist yet.
        const bool taken = QFileInfo::exists(target) && !APolicy.OverwriteExistingFiles;
        if (taken)
            reason = QStringLiteral("the file exists");
        // On any failure the temporary file goes to the Kept folder, and the error text says where
        // it went.
        if (taken || !MoveFileReplacing(track.TempFilename, target, &reason)) {
            TVLKGlobal::AddToLog(QStringLiteral("Unable to rename file: ") + target);
            AReport.AddError(track.Filename,
                QStringLiteral("Unable to rename file: %1 (%2). ").arg(target, reason)
                    + keepAndSay(track.TempFilename, target, QStringLiteral("encoded track"), result.Kept));
            continue;
        }
        result.Placed.append(target);
    }
    return result;
}

void ClearLocalFolder(const QString& AFolder, const QStringList& AKeep)
{
    // An empty path returns at once, because a QDir built from an empty path is the current
    // directory. Keep paths are compared as absolute paths. Only plain, hidden and system files
    // are removed; subfolders are left in place.
    if (AFolder.isEmpty())
        return;
    QDir folder(AFolder);
    QStringList keep;
    for (const QString& file : AKeep)
        keep.append(QFileInfo(file).absoluteFilePath());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!keep.contains(entry.absoluteFilePath()))
            QFile::remove(entry.absoluteFilePath());
    }
    // Fails, as it should, while something is left in it.
    QDir().rmdir(folder.absolutePath());
}

// Search order: first the given path, when it is an executable file. Next, the encoder folder,
// holding the default name when no path is given or else the given path's file name. Last, PATH.
// An empty result means the tool was not found, which ApplyReplayGain reports.
QString LocateTool(const QString& AToolPath, const QString& ADefaultName)
{
    const QFileInfo given(AToolPath);
    if (!AToolPath.isEmpty() && given.isFile() && given.isExecutable())
        return given.absoluteFilePath();
    const QString name = AToolPath.isEmpty() ? ADefaultName : given.fileName();
    const QFileInfo bundled(TVLKGlobal::GetEncoderPaths() + name);
    if (bundled.isFile() && bundled.isExecutable())
        return bundled.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

// Returns false when the format has no gain tool. Otherwise ASettings is filled even when the
// request says not to use ReplayGain, and the request's Use flag is returned.
bool ReplayGainSettingsFor(const TEncodeParams& AParams, TReplayGainSettings& ASettings)
{
    const TOutputFormat* format = OutputFormat(AParams.EncoderMode);
    if (!format || !*format->GainTool)
        return false;
    const TReplayGainRequest request = format->ReplayGain(AParams);
    ASettings = { format->GainFormat, request.ToolPath, request.TrackGain };
    return request.Use;
}

QList<TToolRun> ReplayGainRuns(
    const TReplayGainSettings& ASettings, const QString& AProgram, const QStringList& AFiles)
{
    const ToolKind kind = toolKind(ASettings.Format);
    QList<TToolRun> runs;
    if (AFiles.isEmpty())
        return runs;
    // Track gain, or a tool without an album mode, gives one run per file: the track arguments
    // followed by that file.
    if (ASettings.TrackGain || kind.AlbumArguments.isEmpty()) {
        for (const QString& file : AFiles)
            runs.append({ AProgram, kind.TrackArguments + QStringList { file }, { file } });
        return runs;
    }
    // The album is every file of the format in the first file's folder, as the tool's mask would give.
    const QDir folder = QFileInfo(AFiles.first()).absoluteDir();
    QStringList album;
    for (const QFileInfo& entry : folder.entryInfoList(
             { QStringLiteral("*.") + kind.Extension }, QDir::Files, QDir::Name | QDir::IgnoreCase))
        album.append(entry.absoluteFilePath());
    // The album run lists every matching file of that folder, sorted by name without regard to
    // case, and this may include files not in AFiles. For example, /w/1.mp3 and /w/2.mp3 give the
    // single run "-a -c /w/1.mp3 /w/2.mp3". No match gives no run.
    if (!album.isEmpty())
        runs.append({ AProgram, kind.AlbumArguments + album, album });
    return runs;
}

void ApplyReplayGain(const TReplayGainSettings& ASettings, const QStringList& AFiles,
    const TGainProgress& AProgress, TFinishingReport& AReport)
{
    const ToolKind kind = toolKind(ASettings.Format);
    const QString program = LocateTool(ASettings.ToolPath, kind.DefaultName);
    const QList<TToolRun> runs = ReplayGainRuns(ASettings, program, AFiles);
    for (int i = 0; i < runs.size(); ++i) {
        const TToolRun& run = runs.at(i);
        // Progress is reported before each run, together with the run's index. An album run
        // reports 100 at once. Per-file runs report the rounded share done: 3 runs give 33, 67 and
        // 100.
        if (AProgress) {
            const bool album = !ASettings.TrackGain && !kind.AlbumArguments.isEmpty();
            AProgress(album ? 100 : int(std::nearbyint((i + 1) * 100.0 / runs.size())), i);
        }
        QString failure;
        // A missing program makes each run fail with the same message, without starting a process.
        if (program.isEmpty()) {
            failure = QStringLiteral("The ReplayGain tool %1 was not found").arg(kind.DefaultName);
        } else {
            QProcess process;
            process.setProcessChannelMode(QProcess::SeparateChannels);
            process.start(run.Program, run.Arguments);
            if (!process.waitForStarted()) {
                failure = QStringLiteral("The ReplayGain tool %1 could not be started: %2")
                              .arg(kind.DefaultName, process.errorString());
            } else if (!process.waitForFinished(ToolTimeoutMs)) {
                process.kill();
                process.waitForFinished();
                failure = QStringLiteral("The ReplayGain tool %1 did not finish").arg(kind.DefaultName);
            } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
                const QString output
                    = withoutTerminalCodes(QString::fromLocal8Bit(process.readAllStandardError())).trimmed();
                failure = QStringLiteral("The ReplayGain tool %1 failed (exit code %2)%3")
                              .arg(kind.DefaultName)
                              .arg(process.exitCode())
                              .arg(output.isEmpty() ? QString() : QStringLiteral(": ") + output.right(500));
            }
        }
        // The command line is logged for every run, failed or not. A failure is reported for each
        // file the run covered, so an album failure marks every file of that album.
        AReport.AddToEncodeLog(
            QStringLiteral("%1 %2").arg(run.Program, run.Arguments.join(QLatin1Char(' '))));
        if (!failure.isEmpty())
            for (const QString& file : run.Files)
                AReport.AddError(file, failure);
    }
}

// The extension always comes from the encoded file (OldFilename). Without a custom folder the
// result sits beside the source: source /m/a.b.flac and encoded x.mp3 give /m/a.b.mp3.
QString EncodedFileDestination(const TEncodedFile& AItem, const QString& ACustomFolder, bool AReplaceWS,
    const QString& ACurrentSourceFile)
{
    const QString encodedSuffix = QLatin1Char('.') + QFileInfo(AItem.OldFilename).suffix();
    if (ACustomFolder.isEmpty()) {
        const QFileInfo source(AItem.Filename);
        return source.absolutePath() + QLatin1Char('/') + source.completeBaseName() + encodedSuffix;
    }
    // In a custom folder the source's file name is used, with '&' replaced when asked. Then the
    // first ".suffix" of the current source, and of the item's source, is each removed once,
    // matching case. For example, "song.flac" with suffix flac gives "song", and the encoded
    // suffix is added after it.
    QString name = QFileInfo(AItem.Filename).fileName();
    if (AReplaceWS)
        name.replace(QLatin1Char('&'), QLatin1Char('_'));
    for (const QString& path : { ACurrentSourceFile, AItem.Filename }) {
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.isEmpty())
            continue;
        const qsizetype at = name.indexOf(QLatin1Char('.') + suffix);
        if (at >= 0)
            name.remove(at, suffix.size() + 1);
    }
    const QString folder
        = ACustomFolder.endsWith(QLatin1Char('/')) ? ACustomFolder : ACustomFolder + QLatin1Char('/');
    return folder + name + encodedSuffix;
}

// Moves each completed item and rewrites its OldFilename to where the file now is, either the
// destination or the Kept path, so the caller can update its file list. An item whose keep also
// fails holds its old path. The item's own source is the protected run source for
// ChooseTargetName.
TMoveResult MoveEncodedFiles(QList<TEncodedFile>& AItems, const QString& AFolder,
    const QString& ACustomFolder, bool AReplaceWS, const QString& ACurrentSourceFile,
    const TExistingFilePolicy& APolicy, TFinishingReport& AReport)
{
    TMoveResult result;
    for (TEncodedFile& item : AItems) {
        if (!item.Completed)
            continue;
        const QString wanted = EncodedFileDestination(item, ACustomFolder, AReplaceWS, ACurrentSourceFile);
        // DestFile(5) marks a custom-folder destination and DestFile(6) one beside the source.
        AReport.AddToEncodeLog(
            QLatin1String(ACustomFolder.isEmpty() ? "DestFile(6): " : "DestFile(5): ") + wanted);
        AReport.AddToEncodeLog(QStringLiteral("SourceFile: ") + item.OldFilename);
        const QString destination = ChooseTargetName(wanted, APolicy, item.Filename);
        QString reason;
        const bool taken = QFileInfo::exists(destination) && !APolicy.OverwriteExistingFiles;
        if (taken)
            reason = QStringLiteral("the file exists");
        if (taken || !MoveFileReplacing(item.OldFilename, destination, &reason)) {
            TVLKGlobal::AddToLog(QStringLiteral("Unable to rename file: ") + item.OldFilename);
            // Comparing the Kept count before and after shows whether this item's keep succeeded.
            const int keptBefore = result.Kept.size();
            AReport.AddError(item.Filename,
                QStringLiteral("Unable to rename file: %1 to %2 (%3). ").arg(item.OldFilename, destination, reason)
                    + keepAndSay(item.OldFilename, destination, QStringLiteral("encoded file"), result.Kept));
            if (result.Kept.size() > keptBefore)
                item.OldFilename = result.Kept.last();
            continue;
        }
        TVLKGlobal::AddToLog(QStringLiteral("File renamed to: ") + destination);
        AReport.AddToEncodeLog(QStringLiteral("File renamed to: ") + destination);
        item.OldFilename = destination;
        result.Placed.append(destination);
    }
    ClearLocalFolder(AFolder, result.Kept + result.Placed);
    return result;
}

void TranscodeTagsOfFile(const TEncodedFile& AItem, TFinishingReport& AReport)
{
    // Does nothing unless both the source and the encoded file exist.
    if (!QFileInfo::exists(AItem.Filename) || !QFileInfo::exists(AItem.OldFilename))
        return;
    try {
        TTagTranscoder::TranscodeTags(AItem.Filename, AItem.OldFilename);
    } catch (const std::exception& error) {
        // The encoded file stays; the run reports the tags it could not carry over.
        const auto* own = dynamic_cast<const EVLKException*>(&error);
        // An EVLKException's own message is preferred over what().
        AReport.AddError(AItem.Filename, own ? own->message() : QString::fromLocal8Bit(error.what()));
    }
}

} // namespace EncodeFinishing

QString TTranscodeLookupUnit::GetTranscodedFilename(int, int, int, int)
{
    return QString();
}

// True only when the lookup gives a non-empty name and that file exists. ACacheFilename receives
// the name in either case.
bool TTranscodeLookupUnit::TranscodedFileExists(
    int ADetailID, int AFormat, int ABitrate, int ABitrateMode, QString& ACacheFilename)
{
    ACacheFilename = GetTranscodedFilename(ADetailID, AFormat, ABitrate, ABitrateMode);
    return !ACacheFilename.isEmpty() && QFileInfo::exists(ACacheFilename);
}

// ---- the worker's finishing steps

namespace {

TExistingFilePolicy policyOf(const TEncodeParams& AParams)
{
    // Same field order as the { true, false } the join move passes: overwrite first, then append.
    return { AParams.OverwriteExistingFiles, AParams.AppendNumberOnExistingFiles };
}

} // namespace

void TEncodeThread::FinishSplitRun(
    const std::vector<const TSplitCUEItem*>& ACompletedTracks, const QString& AJobFolder)
{
    QList<TSplitTrackFiles> tracks;
    for (const TSplitCUEItem& item : FSplitItems) {
        TSplitTrackFiles track;
        track.Filename = item.Filename;
        track.TempFilename = item.TempFilename;
        track.ID3v2TagFilename = item.ID3v2TagFilename;
        track.ID3v1TagFilename = item.ID3v1TagFilename;
        // Completion is found by address. ACompletedTracks must point into FSplitItems itself,
        // because pointers to copies would never compare equal.
        track.Completed
            = std::find(ACompletedTracks.begin(), ACompletedTracks.end(), &item) != ACompletedTracks.end();
        tracks.append(track);
    }
    TFinishingReport report;
    EncodeFinishing::ApplySplitTagCaches(tracks, report);
    const EncodeFinishing::TMoveResult moved = EncodeFinishing::RenameSplitFiles(
        tracks, policyOf(FEncodeParams), FEncodeParams.SplitSourceFile, report);
    // What the moves left and the user's source may sit in the job folder; they must stay.
    EncodeFinishing::ClearLocalFolder(
        AJobFolder, moved.Kept + moved.Placed + QStringList { FEncodeParams.SplitSourceFile });
    TakeFinishingReport(report);
}

void TEncodeThread::FinishFileRun(const QString& AWorkFolder)
{
    TFinishingReport report;
    QList<TEncodedFile> items;
    // Each file list entry becomes a record built from its encoded name, its source name and its
    // Modified flag, in list order. Index i here therefore matches index i in FFileList for
    // UpdateFilenames.
    for (int i = 0; i < FFileList.Count(); ++i) {
        const TFileListItemEx* item = FFileList.GetItem(i);
        items.append({ item->OldFilename, item->Filename, item->Modified });
    }

    EncodeFinishing::TReplayGainSettings gain;
    if (EncodeFinishing::ReplayGainSettingsFor(FEncodeParams, gain)) {
        // In join mode every completed entry names the one joined output, the first entry's
        // OldFilename, and removeDuplicates leaves it only once. ReplayGain runs while the outputs
        // are still in the work folder.
        QStringList encoded;
        for (const TEncodedFile& item : items)
            if (item.Completed)
                encoded.append(FEncodeParams.JoinMode ? items.first().OldFilename : item.OldFilename);
        encoded.removeDuplicates();
        SetEncoderOperation(eoNormalizing, gain.TrackGain);
        EncodeFinishing::ApplyReplayGain(
            gain, encoded,
            [this](int APercent, int AFileIndex) {
                {
                    // The fields are set under the lock, and the thread method is called only
                    // after the lock is released, so the callback never runs while the mutex is
                    // held.
                    const std::lock_guard lock(FProgressMutex);
                    FProgress.Percent = APercent;
                    FProgress.CurrentFile = AFileIndex;
                }
                if (FThreadMethod)
                    FThreadMethod();
            },
            report);
    }

    EncodeFinishing::TMoveResult moved;
    if (FEncodeParams.EncodeToTempFolder) {
        // The outputs stay in the temporary folder, where the caller takes them from.
    } else if (FEncodeParams.JoinMode) {
        const QString joined = items.isEmpty() ? QString() : items.first().OldFilename;
        QString reason;
        if (joined.isEmpty() || !QFileInfo::exists(joined)) {
            // Nothing was joined: every source failed and says so already.
        } else if (FEncodeParams.JoinedFilename.isEmpty()) {
            report.AddError(joined,
                QStringLiteral("The joined file has no final name. ")
                    + keepAndSay(joined, QString(), QStringLiteral("joined file"), moved.Kept));
        } else {
            QString target = FEncodeParams.JoinedFilename;
            // Each source is checked in turn with overwriting on. A joined name equal to any
            // source is renumbered, while an unrelated existing file is replaced by the move.
            // Example: if /m/a.mp3 is the second source, the joined file gets the helper's
            // numbered name instead.
            for (const TEncodedFile& item : items)
                target = EncodeFinishing::ChooseTargetName(target, { true, false }, item.Filename);
            if (EncodeFinishing::MoveFileReplacing(joined, target, &reason)) {
                moved.Placed.append(target);
                // Only the first list entry carries the joined file; its encoded name becomes
                // where the file landed.
                FFileList.UpdateFilenames(0, target, items.first().Filename);
            } else {
                report.AddError(FEncodeParams.JoinedFilename,
                    QStringLiteral("Unable to rename file: %1 (%2). ").arg(target, reason)
                        + keepAndSay(joined, target, QStringLiteral("joined file"), moved.Kept));
                // moved.Kept was empty before this keep, so any entry in it is the joined file's
                // kept path.
                if (!moved.Kept.isEmpty())
                    FFileList.UpdateFilenames(0, moved.Kept.last(), items.first().Filename);
            }
        }
    } else {
        // The custom-folder names keep '&' (AReplaceWS is false). Afterwards every list entry
        // takes its item's current encoded path, kept ones included.
        moved = EncodeFinishing::MoveEncodedFiles(items, AWorkFolder, FEncodeParams.CustomFolder, false,
            FOrgSourceName, policyOf(FEncodeParams), report);
        for (int i = 0; i < items.size(); ++i)
            FFileList.UpdateFilenames(i, items[i].OldFilename, items[i].Filename);
    }
    EncodeFinishing::ClearLocalFolder(AWorkFolder, moved.Kept + moved.Placed);
    TakeFinishingReport(report);
}

void TEncodeThread::TranscodeTagsOfSource(int AIndex)
{
    // Returns without touching tags when the run is terminated or the pause wait returns false.
    // Otherwise it reports the tag phase and copies the tags of entry AIndex's source onto its
    // encoded file.
    if (Terminated() || !WaitWhilePaused())
        return;
    SetEncoderOperation(eoTranscodingTags);
    const TFileListItemEx* item = FFileList.GetItem(AIndex);
    TFinishingReport report;
    EncodeFinishing::TranscodeTagsOfFile({ item->OldFilename, item->Filename }, report);
    TakeFinishingReport(report);
}

void TEncodeThread::TakeFinishingReport(const TFinishingReport& AReport)
{
    // Log lines are copied before errors, each through the worker's own AddToLog and AddError.
    for (const QString& line : AReport.Log())
        AddToLog(line);
    for (const TFinishingError& error : AReport.Errors())
        AddError(error.Filename, error.Error);
}
