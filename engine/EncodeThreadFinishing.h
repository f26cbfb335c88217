#pragma once

// The finishing steps of an encode run: tags from the tracks' cache files, the moves of the
// encoded files to their final names, the ReplayGain tools and the clean-up of the work folders.
// They run on the worker thread after its last source; each reports into one TFinishingReport,
// whose errors the worker hands over as the run's per-file errors.

#include "engine/EncoderUnitTypesUnit.h"
#include "engine/OutputFormats.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One failed file of the finishing steps: the file the user knows (the source or the final name)
// and why.
struct TFinishingError {
    QString Filename;
    QString Error;
};

// The worker's in-memory step log and the errors of the finishing steps.
class TFinishingReport {
public:
    // Appends one line to the step log. The log is never written to a file, but the logs folder is
    // made ready, as every step of the worker does.
    void AddToEncodeLog(const QString& AText);
    // The worker logs each error as it takes it over.
    void AddError(const QString& AFilename, const QString& AError);

    const QStringList& Log() const { return FLog; }
    const QList<TFinishingError>& Errors() const { return FErrors; }

private:
    QStringList FLog;
    QList<TFinishingError> FErrors;
};

// What to do when a final name is taken.
struct TExistingFilePolicy {
    bool OverwriteExistingFiles = false;
    bool AppendNumberOnExistingFiles = false;
};

// One output track of a split as the finishing steps see it.
struct TSplitTrackFiles {
    QString Filename; // final name
    QString TempFilename; // the encoded track in the job folder
    QString ID3v2TagFilename;
    QString ID3v1TagFilename;
    // The worker recorded this track's encode as complete; other tracks are neither tagged nor moved.
    bool Completed = false;
};

// One encoded file of another run kind: OldFilename is the encoded file (its destination after
// the move), Filename the source it was made from.
struct TEncodedFile {
    QString OldFilename;
    QString Filename;
    // The worker recorded this source's encode as complete; other files are not moved.
    bool Completed = true;
};

namespace EncodeFinishing {

// Moves a file to a final name, replacing a file of that name in one step. The target's folder is
// created with its parents. Across file systems the file is copied beside the target under its "~"
// name, synced and renamed over it before the source is deleted. On failure the source is where it
// was and AError (when given) says why.
bool MoveFileReplacing(const QString& ASource, const QString& ATarget, QString* AError = nullptr);

// The final name for AWanted: a taken name is replaced (overwrite), numbered (append number) or
// kept (neither, and the move will fail); a name that is the run's own source is always numbered.
QString ChooseTargetName(
    const QString& AWanted, const TExistingFilePolicy& APolicy, const QString& ARunSource);

// Writes each completed track's tag caches into its encoded file. A failed save becomes an error
// of that track; the track is still moved.
void ApplySplitTagCaches(const QList<TSplitTrackFiles>& ATracks, TFinishingReport& AReport);

// Where encoded files that could not reach their final names are kept: "Kept" in the user's data
// folder, which neither a run's clean-up nor the program's removes.
QString KeptFilesFolder();

// Moves an encoded file that could not reach AFinalName into the kept folder, under AFinalName's
// file name (shortened when too long, numbered when taken), and answers where it now is. Empty,
// with AError saying why, when it could not be moved there either: it then goes with the run's
// folder.
QString KeepEncodedFile(const QString& AEncoded, const QString& AFinalName, QString* AError = nullptr);

// What the moves left where: the encoded files that could not be moved (kept out of the work
// folder when they could be) and the files now under their final names. Both must survive the
// clean-up of the work folder.
struct TMoveResult {
    QStringList Kept;
    QStringList Placed;
};

// Moves each completed track to its final name.
TMoveResult RenameSplitFiles(const QList<TSplitTrackFiles>& ATracks, const TExistingFilePolicy& APolicy,
    const QString& ASplitSourceFile, TFinishingReport& AReport);

// Deletes the files in AFolder, except those in AKeep, and then the folder when it is empty.
void ClearLocalFolder(const QString& AFolder, const QStringList& AKeep = {});

using ::TReplayGainFormat;

struct TReplayGainSettings {
    TReplayGainFormat Format = TReplayGainFormat::MP3;
    // The tool as the encoder settings name it; empty or a bare name is looked up like the encoders.
    QString ToolPath;
    // Per track (true) or once for the album; FLAC is always per track.
    bool TrackGain = true;
};

// One run of a ReplayGain tool and the encoded files it works on.
struct TToolRun {
    QString Program;
    QStringList Arguments;
    QStringList Files;
};

// The ReplayGain step a run asks for by its output format; false when it asks for none.
bool ReplayGainSettingsFor(const TEncodeParams& AParams, TReplayGainSettings& ASettings);

// The tool runs for the encoded files, without starting anything. Album gain runs the tool once over
// the files of the first file's folder that match the format's extension (sorted); with no match
// there is no run.
QList<TToolRun> ReplayGainRuns(
    const TReplayGainSettings& ASettings, const QString& AProgram, const QStringList& AFiles);

// The program file of a tool: an executable path as given, else the name in the encoders folder,
// else on the search path; empty when there is none.
QString LocateTool(const QString& AToolPath, const QString& ADefaultName);

// Progress of the ReplayGain step: percent of the files done and the file index.
using TGainProgress = std::function<void(int APercent, int AFileIndex)>;

// Runs the ReplayGain tool over the encoded files and waits for it. A missing tool or a failed run
// is an error naming the tool for each file concerned; the files stay without gain.
void ApplyReplayGain(const TReplayGainSettings& ASettings, const QStringList& AFiles,
    const TGainProgress& AProgress, TFinishingReport& AReport);

// The destination of an encoded file of a plain run: beside its source, or in ACustomFolder.
QString EncodedFileDestination(const TEncodedFile& AItem, const QString& ACustomFolder, bool AReplaceWS,
    const QString& ACurrentSourceFile);

// Moves every completed encoded file to its destination and updates OldFilename; then clears
// AFolder, keeping what the moves left there.
TMoveResult MoveEncodedFiles(QList<TEncodedFile>& AItems, const QString& AFolder,
    const QString& ACustomFolder, bool AReplaceWS, const QString& ACurrentSourceFile,
    const TExistingFilePolicy& APolicy, TFinishingReport& AReport);

// Copies the source's tags onto its encoded file. The tag transcoder does not exist yet, so every
// file with both ends present is reported as not supported; the run goes on either way.
void TranscodeTagsOfFile(const TEncodedFile& AItem, TFinishingReport& AReport);

} // namespace EncodeFinishing

// Names of transcoded copies of catalogue entries; this system keeps no such cache.
class TTranscodeLookupUnit {
public:
    TTranscodeLookupUnit() = delete;
    static QString GetTranscodedFilename(int ADetailID, int AFormat, int ABitrate, int ABitrateMode);
    static bool TranscodedFileExists(
        int ADetailID, int AFormat, int ABitrate, int ABitrateMode, QString& ACacheFilename);
};
