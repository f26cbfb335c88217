#include "engine/EncodeThread.h"
#include "engine/SourceCopy.h"
#include "engine/TrackWholeness.h"

#include "engine/OutputFormats.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ProgramOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// A read never goes past the end of the track it belongs to, so the block size only sets how
// often pause and stop are looked at, and how many calls the audio takes on its way.
constexpr qint64 kBlockBytes = 256 * 1024;
// What a read at the end of the source's audio says; a track it ends inside says where instead.
const QString kSourceEnded = QStringLiteral("The source ended before the track");

// Join runs write this much silence between two sources, per block asked for.
constexpr qint64 kSilenceBytes = 176000;

QString quoted(const QString& AText)
{
    return QStringLiteral("\"") + AText + QStringLiteral("\"");
}

// The run's private folder: a run's copies and temporary outputs never lie beside others' files.
QString tempPath()
{
    return TVLKGlobal::GetPrivateTempPath();
}

// A file system with less room than this left is taken as full when a write into it failed.
constexpr qint64 kFullBelowBytes = 1024 * 1024;

// The temporary folder as the user chose it, for a file of the run: the folder the private folder
// was made in, else the file's own folder.
QString temporaryFolderOf(const QString& APath)
{
    const QString privateFolder = tempPath();
    if (APath.startsWith(privateFolder))
        return QFileInfo(QDir::cleanPath(privateFolder)).path();
    return QFileInfo(APath).absolutePath();
}

QString fullFolderText(const QString& APath)
{
    return QStringLiteral("The temporary folder \"%1\" is full: %2")
        .arg(temporaryFolderOf(APath), QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

// Why a write of the run into APath failed when its file system has run out of room (or has less
// than ANeeded bytes for a file the failed write would have made); else empty.
QString fullFolderReason(const QString& APath, qint64 ANeeded = 0)
{
    const QStorageInfo storage(QFileInfo(APath).absolutePath());
    if (!storage.isValid() || storage.bytesTotal() <= 0
        || storage.bytesAvailable() >= std::max(kFullBelowBytes, ANeeded))
        return {};
    return fullFolderText(APath);
}

// Why a file just written into APath may lack writes that failed unseen: its file system has not
// a block left, as after a write that did not fit. Else empty. Stricter than fullFolderReason, as
// it judges writes that reported no failure; a file system that counts no blocks at all (a tmpfs
// without a size limit) is never full.
QString noRoomLeftReason(const QString& APath)
{
    const QStorageInfo storage(QFileInfo(APath).absolutePath());
    if (!storage.isValid() || storage.bytesTotal() <= 0
        || storage.bytesFree() >= std::max(1, storage.blockSize()))
        return {};
    return fullFolderText(APath);
}

// Restores the audio engine's update period however the run ends; while it runs, nothing is
// refilled for playing streams.
class UpdatePeriodPause {
public:
    UpdatePeriodPause() : m_old(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD)) { BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0); }
    ~UpdatePeriodPause() { BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, m_old); }
    UpdatePeriodPause(const UpdatePeriodPause&) = delete;
    UpdatePeriodPause& operator=(const UpdatePeriodPause&) = delete;

private:
    quint32 m_old;
};

// The program when it cannot be found, else empty.
QString missingProgram(const QString& AProgram)
{
    if (AProgram.isEmpty())
        return QStringLiteral("(none)");
    const QString& program = AProgram;
    if (program.contains(u'/'))
        return QFileInfo(program).isExecutable() && QFileInfo(program).isFile() ? QString() : program;
    return QStandardPaths::findExecutable(program).isEmpty() ? program : QString();
}

QString withDetail(const QString& AError, const QString& ADetail)
{
    return ADetail.isEmpty() ? AError : AError + QStringLiteral(": ") + ADetail;
}

// What the audio engine's code says when a source cannot be opened.
QString streamErrorText(int ACode)
{
    switch (ACode) {
    case BASS_ERROR_MEM:
        return QStringLiteral("There is insufficient memory.");
    case BASS_ERROR_FILEOPEN:
        return QStringLiteral("The file could not be opened.");
    case BASS_ERROR_FORMAT:
        return QStringLiteral("The sample format is not supported by the device/drivers.");
    case BASS_ERROR_INIT:
        return QStringLiteral("BASS_Init has not been successfully called.");
    case BASS_ERROR_ILLPARAM:
        return QStringLiteral("The length must be specified when streaming from memory.");
    case BASS_ERROR_NOTAVAIL:
        return QStringLiteral("Only decoding streams (BASS_STREAM_DECODE) are allowed when using the \"no sound\" device.");
    case BASS_ERROR_FILEFORM:
        return QStringLiteral("The file's format is not recognised/supported.");
    case BASS_ERROR_CODEC:
        return QStringLiteral("The file uses a codec that's not available/supported.");
    case BASS_ERROR_UNKNOWN:
        return QStringLiteral("Some other mystery problem!");
    default:
        return {};
    }
}

} // namespace

// One opened source: the decoding stream and the run's copy of the file, both released with it.
struct TEncodeThread::SourceStream {
    quint32 Channel = 0;
    int Rate = 0;
    int Channels = 0;
    qint64 Align = 0; // bytes per frame
    qint64 LengthFrames = 0;
    qint64 Position = 0;
    QString Copy;
    bool CutOff = false; // the file holds less audio than its header promises

    SourceStream() = default;
    SourceStream(const SourceStream&) = delete;
    SourceStream& operator=(const SourceStream&) = delete;
    ~SourceStream()
    {
        if (Channel)
            BASS_StreamFree(Channel);
        if (!Copy.isEmpty())
            QFile::remove(Copy);
    }
};

TEncodeThread::TEncodeThread(const TEncodeParams& AParams) : FEncodeParams(AParams)
{
    if (AParams.FileList)
        FFileList.CopyFrom(*AParams.FileList, false, false);
    if (AParams.SplitList) {
        for (const auto& item : *AParams.SplitList) {
            if (item)
                FSplitItems.push_back(*item);
        }
        // The caller's list stays as it is; the run works on copies in order of start.
        std::stable_sort(FSplitItems.begin(), FSplitItems.end(),
                         [](const TSplitCUEItem& a, const TSplitCUEItem& b) { return a.StartOfs < b.StartOfs; });
    }
    // The record keeps no pointers into the caller's lists past this point.
    FEncodeParams.SplitList = nullptr;
    FEncodeParams.FileList = nullptr;
}

TEncodeThread::~TEncodeThread() = default;

qint64 TEncodeThread::FrameAt(double ASeconds, int ARate)
{
    if (!(ASeconds > 0) || ARate <= 0)
        return 0;
    // The small allowance keeps a decimal half (0.005 s at 44.1 kHz is 220.5) from rounding down
    // through its binary form.
    const double frame = std::floor(ASeconds * ARate + 0.5 + 1e-6);
    // An endless or absurd time is past any source's end.
    if (!(frame < 9.0e18))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(frame);
}

int TEncodeThread::EncoderInputRate(TEncoderMode AMode, int ASourceRate)
{
    const TOutputFormat* format = OutputFormat(AMode);
    const std::span<const int> accepted = format ? format->AcceptedRates : std::span<const int>();
    if (accepted.empty() || ASourceRate <= 0 || std::find(accepted.begin(), accepted.end(), ASourceRate) != accepted.end())
        return ASourceRate;
    // A whole ratio (96 kHz to 48 kHz, 22.05 kHz to 44.1 kHz) converts most cleanly; among rates
    // alike in that, the nearest one loses or invents the least.
    auto wholeRatio = [ASourceRate](int ARate) { return ASourceRate % ARate == 0 || ARate % ASourceRate == 0; };
    auto distance = [ASourceRate](int ARate) { return std::abs(std::log(double(ARate) / ASourceRate)); };
    int best = accepted.front();
    for (const int rate : accepted) {
        if (wholeRatio(rate) != wholeRatio(best)) {
            if (wholeRatio(rate))
                best = rate;
        } else if (distance(rate) < distance(best)) {
            best = rate;
        }
    }
    return best;
}

QString TEncodeThread::DefaultEncoderLocation(const QString& ATool)
{
    const QString beside = TVLKGlobal::GetEncoderPaths() + ATool;
    const QFileInfo info(beside);
    return info.isFile() && info.isExecutable() ? beside : ATool;
}

QStringList TEncodeThread::GetEncoderArguments(const QString& ADestination) const
{
    return EncoderCommand(FEncodeParams, ADestination, FSourceRate);
}

QString TEncodeThread::GetEncoderString(const QString& ADestination) const
{
    const QStringList command = GetEncoderArguments(ADestination);
    if (command.isEmpty())
        return OutputFormat(FEncodeParams.EncoderMode) ? ADestination : QString();
    // For the log only: an argument with a blank shows in quotes.
    QStringList shown;
    for (const QString& part : command)
        shown << (part.isEmpty() || part.contains(u' ') ? quoted(part) : part);
    return shown.join(u' ');
}

void TEncodeThread::Pause()
{
    const std::lock_guard lock(FPauseMutex);
    FIsPaused.store(true);
}

void TEncodeThread::Unpause()
{
    {
        const std::lock_guard lock(FPauseMutex);
        FIsPaused.store(false);
    }
    FPauseChanged.notify_all();
}

void TEncodeThread::Terminate()
{
    {
        const std::lock_guard lock(FPauseMutex);
        FTerminated->store(true);
    }
    FPauseChanged.notify_all();
}

// Blocks while paused; false once the run has been told to stop, which also ends a pause.
bool TEncodeThread::WaitWhilePaused()
{
    std::unique_lock lock(FPauseMutex);
    FPauseChanged.wait(lock, [this] { return !FIsPaused.load() || FTerminated->load(); });
    return !FTerminated->load();
}

void TEncodeThread::SetEncoderOperation(TEncoderOperation AOperation, bool AIsTrackGain)
{
    {
        const std::lock_guard lock(FProgressMutex);
        FProgress.EncoderOperation = AOperation;
        FProgress.IsTrackGain = AIsTrackGain;
    }
    if (FThreadMethod)
        FThreadMethod();
}

TEncodeProgress TEncodeThread::Progress() const
{
    const std::lock_guard lock(FProgressMutex);
    return FProgress;
}

QString TEncodeThread::InternalLocalFolder() const
{
    const std::lock_guard lock(FProgressMutex);
    return FEncodeParams.SplitMode ? QString() : FRunFolder;
}

void TEncodeThread::GetEncodedFileNames(QStringList& AList) const
{
    AList.clear();
    for (int i = 0; i < FFileList.Count(); ++i)
        AList.append(FFileList.GetOldFilename(i));
}

void TEncodeThread::AddToLog(const QString& AText)
{
    FLog.append(AText);
}

void TEncodeThread::AddError(const QString& AFilename, const QString& AError)
{
    FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(AFilename, AError));
    FErrorList.append(AError + QStringLiteral(". File: ") + AFilename);
    AddToLog(QStringLiteral("EncodeError: ") + AError);
}

void TEncodeThread::ReportProgress(const SourceStream& ASource, qint64 AFrame)
{
    const int percent = ASource.LengthFrames > 0
                            ? static_cast<int>(std::lround(static_cast<double>(AFrame) * 100.0 / ASource.LengthFrames))
                            : 0;
    {
        const std::lock_guard lock(FProgressMutex);
        FProgress.Percent = std::clamp(percent, 0, 100);
        FProgress.CurrentPosition =
            TDRVClassHelper::FormatTime(static_cast<qint64>(std::nearbyint(static_cast<double>(AFrame) / ASource.Rate)), false);
    }
    if (percent != FLastPercent) {
        FLastPercent = percent;
        if (FThreadMethod)
            FThreadMethod();
    }
}

bool TEncodeThread::MakeRunFolder()
{
    QByteArray pattern = QFile::encodeName(QDir(tempPath()).filePath(QStringLiteral("vlk-run-XXXXXX")));
    // mkdtemp makes the folder private to this user (mode 0700).
    if (!mkdtemp(pattern.data())) {
        AddError(tempPath(), QStringLiteral("Could not create the run's folder: ") + QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    const std::lock_guard lock(FProgressMutex); // the wait thread reads it when asked to stop
    FRunFolder = QFile::decodeName(pattern) + QStringLiteral("/");
    return true;
}

void TEncodeThread::RemoveRunFolder()
{
    if (!FRunFolder.isEmpty())
        QDir(FRunFolder).removeRecursively();
}

bool TEncodeThread::CopySourceIntoRunFolder(const QString& ASource, QString& ACopy)
{
    ACopy = FRunFolder + TDRVClassHelper::GetNewGUID() + QStringLiteral(".") + QFileInfo(ASource).suffix();
    QString why;
    if (!CopySourceFile(ASource, ACopy, &why)) {
        // A failed copy removes what it wrote: the room it needed tells whether the disc was full.
        const QFileInfo original(ASource);
        const QString full = original.exists() ? fullFolderReason(ACopy, original.size()) : QString();
        AddError(ASource, !full.isEmpty() ? full : QStringLiteral("Could not copy the source %1: %2").arg(ASource, why));
        ACopy.clear();
        return false;
    }
    AddToLog(QStringLiteral("NewSourceName: ") + ACopy);
    return true;
}

bool TEncodeThread::KeepsSourceDepth() const
{
    const TOutputFormat* format = OutputFormat(FEncodeParams.EncoderMode);
    // Lossy encoders take 16 bits; a join moves one encoder between sources, which must agree.
    return !FEncodeParams.JoinMode && format && format->KeepsSourceDepth;
}

bool TEncodeThread::OpenSource(const QString& AOriginal, int ACDTrack, SourceStream& ASource)
{
    const quint32 flags = BASS_UNICODE | BASS_STREAM_DECODE | (KeepsSourceDepth() ? BASS_STREAM_SOURCE_DEPTH : 0);
    if (FEncodeParams.CDRipMode) {
        ASource.Channel = BASS_CD_StreamCreate(static_cast<quint32>(FEncodeParams.CDDriveID),
                                               static_cast<quint32>(ACDTrack), flags);
    } else {
        if (!CopySourceIntoRunFolder(AOriginal, ASource.Copy))
            return false;
        ASource.Channel = BASS_StreamCreateFile(false, ASource.Copy, 0, 0, flags);
    }
    if (!ASource.Channel) {
        AddError(AOriginal, withDetail(QStringLiteral("Unable to create source stream"), streamErrorText(BASS_ErrorGetCode())));
        return false;
    }
    BASS_CHANNELINFO info;
    BASS_ChannelGetInfo(ASource.Channel, &info);
    ASource.Rate = info.freq;
    ASource.Channels = info.chans;
    ASource.Align = static_cast<qint64>(info.chans) * (info.bits / 8);
    const qint64 bytes = BASS_ChannelGetLength(ASource.Channel, BASS_POS_BYTE);
    ASource.LengthFrames = bytes > 0 && ASource.Align > 0 ? bytes / ASource.Align : 0;
    ASource.CutOff = !BASS_ChannelGetDamage(ASource.Channel).isEmpty();
    if (ASource.LengthFrames <= 0 || ASource.Rate <= 0) {
        AddError(AOriginal, QStringLiteral("The source holds no audio"));
        return false;
    }
    FSourceRate = ASource.Rate;
    {
        const std::lock_guard lock(FProgressMutex);
        FProgress.TrackLength = TDRVClassHelper::FormatTime(
            static_cast<qint64>(std::nearbyint(static_cast<double>(ASource.LengthFrames) / ASource.Rate)), false);
    }
    return true;
}

quint32 TEncodeThread::StartEncoder(SourceStream& ASource, const QString& ADestination, QString& AError)
{
    const QString line = GetEncoderString(ADestination);
    AddToLog(QStringLiteral("CmdLine: ") + line);
    const TEncoderMode mode = FEncodeParams.EncoderMode;
    const TOutputFormat* format = OutputFormat(mode);
    if (mode == emToWMA) {
        const TWMAEncodeParams& wma = FEncodeParams.WMAEncodeParams;
        if (!wma.IsCBR) {
            AError = QStringLiteral("Could not start encoder: WMA at a variable bitrate is not available");
            return 0;
        }
        const quint32 encoder = BASS_WMA_EncodeOpenFile(static_cast<quint32>(wma.Frequency),
                                                        static_cast<quint32>(wma.Channels), BASS_UNICODE,
                                                        static_cast<quint32>(wma.CBRBitrate) * 1000, ADestination);
        if (!encoder)
            AError = QStringLiteral("Could not start encoder (error %1)").arg(BASS_ErrorGetCode());
        return encoder;
    }
    if (!format) {
        AError = QStringLiteral("Could not start encoder: no output format");
        return 0;
    }
    quint32 encoder = 0;
    if (*format->Program) {
        const QStringList command = GetEncoderArguments(ADestination);
        const QString missing = missingProgram(command.value(0));
        if (!missing.isEmpty()) {
            AError = QStringLiteral("Could not start encoder: %1 not found").arg(missing);
            return 0;
        }
        const int rate = EncoderInputRate(mode, ASource.Rate);
        if (rate != ASource.Rate)
            AddToLog(QStringLiteral("Sample rate converted from %1 to %2 Hz for the encoder").arg(ASource.Rate).arg(rate));
        encoder = BASS_Encode_Start(ASource.Channel, command, BASS_UNICODE,
                                    rate == ASource.Rate ? 0u : static_cast<quint32>(rate), FTerminated);
    } else {
        encoder = BASS_Encode_Start(ASource.Channel, ADestination, BASS_UNICODE | BASS_ENCODE_PCM, nullptr, nullptr);
    }
    if (!encoder)
        AError = QStringLiteral("Could not start encoder (error %1)").arg(BASS_ErrorGetCode());
    return encoder;
}

bool TEncodeThread::StopEncoder(quint32 AEncoder, QString& AError)
{
    if (FEncodeParams.EncoderMode == emToWMA) {
        if (!BASS_WMA_EncodeClose(AEncoder)) {
            AError = QStringLiteral("The WMA file could not be completed");
            return false;
        }
        return true;
    }
    if (!BASS_Encode_Stop(AEncoder)) {
        AError = withDetail(QStringLiteral("The encoder failed"), BASS_ErrorGetDetail());
        return false;
    }
    return true;
}

// Reads up to AMaxBytes of the source and hands them to the encoder; false, with the reason, when
// the source or the encoder gave out.
bool TEncodeThread::FeedBlock(SourceStream& ASource, quint32 AEncoder, qint64 AMaxBytes, QString& AError)
{
    thread_local std::vector<char> block;
    const qint64 want = std::min(AMaxBytes, std::max(ASource.Align, kBlockBytes / ASource.Align * ASource.Align));
    block.resize(static_cast<size_t>(want));
    const qint32 got = BASS_ChannelGetData(ASource.Channel, block.data(), static_cast<quint32>(want));
    if (got <= 0) {
        AError = kSourceEnded;
        return false;
    }
    ASource.Position += got / ASource.Align;
    if (FEncodeParams.EncoderMode == emToWMA) {
        // Only what was read, at the source's own rate and channel count; the encoder converts it.
        if (!BASS_WMA_EncodeWriteFormat(AEncoder, block.data(), static_cast<quint32>(got),
                                        static_cast<quint32>(ASource.Rate), static_cast<quint32>(ASource.Channels))) {
            AError = QStringLiteral("The WMA encoder took no more audio");
            return false;
        }
    } else if (BASS_Encode_IsActive(AEncoder) == BASS_ACTIVE_STOPPED) {
        AError = QStringLiteral("The encoder stopped taking audio");
        return false;
    }
    return true;
}

bool TEncodeThread::EncodeTrack(SourceStream& ASource, const TSplitCUEItem& AItem, qint64 AFirst, qint64 AEnd)
{
    if (ASource.Position != AFirst) {
        // An exact seek: forward over a gap, or back for a track that overlaps the one before.
        if (!BASS_ChannelSetPosition(ASource.Channel, AFirst * ASource.Align, BASS_POS_BYTE)) {
            AddError(AItem.Filename, kSourceEnded);
            return false;
        }
        ASource.Position = AFirst;
    }
    // A track that failed because its temporary file filled the disc says so, whatever the encoder
    // said. What the encoder left is of no use, and its room goes to the tracks and tags after it.
    auto fail = [this, &AItem](const QString& AError) {
        const QString full = fullFolderReason(AItem.TempFilename);
        AddError(AItem.Filename, full.isEmpty() ? AError : full);
        QFile::remove(AItem.TempFilename);
        return false;
    };
    QString error;
    const quint32 encoder = StartEncoder(ASource, AItem.TempFilename, error);
    if (!encoder)
        return fail(error);
    bool fed = true;
    while (ASource.Position < AEnd) {
        if (!WaitWhilePaused())
            break;
        if (!FeedBlock(ASource, encoder, (AEnd - ASource.Position) * ASource.Align, error)) {
            fed = false;
            break;
        }
        ReportProgress(ASource, ASource.Position);
    }
    QString stopError;
    const bool stopped = StopEncoder(encoder, stopError);
    if (Terminated())
        return false;
    if (!fed) {
        // The audio ran out after some of the track was read: the source was cut inside it.
        if (error == kSourceEnded && ASource.Position > AFirst)
            return fail(TrackWholeness::WhySourceEndsInside(ASource.Position, ASource.Rate));
        // A program that stopped taking audio usually said why before it exited.
        return fail(withDetail(error, stopped ? QString() : BASS_ErrorGetDetail()));
    }
    if (!stopped)
        return fail(stopError);
    const QFileInfo output(AItem.TempFilename);
    if (!output.isFile() || output.size() == 0) {
        return fail(output.isFile() ? QStringLiteral("The encoder wrote an empty file")
                                    : QStringLiteral("The encoder wrote no file"));
    }
    // Some encoders exit as if they had finished when a write failed (the Ogg and Musepack
    // encoders, FFmpeg's MP4 writer): every format's file must decode to the whole track.
    const TOutputFormat* format = OutputFormat(FEncodeParams.EncoderMode);
    const QString cutShort = TrackWholeness::WhyCutShort(
        AItem.TempFilename, AEnd - AFirst, ASource.Rate, format ? format->FramesLostAtEnds : 0);
    if (!cutShort.isEmpty())
        return fail(cutShort);
    if (const QString full = noRoomLeftReason(AItem.TempFilename); !full.isEmpty())
        return fail(full);
    return true;
}

void TEncodeThread::RunSplit()
{
    if (FFileList.Count() == 0 && FEncodeParams.SplitSourceFile.isEmpty()) {
        AddError(QString(), QStringLiteral("The split has no source"));
        return;
    }
    const QString source = FFileList.Count() > 0 ? FFileList.GetFilename(0) : FEncodeParams.SplitSourceFile;
    FOrgSourceName = source;
    AddToLog(QStringLiteral("OrgSourceName: ") + source);
    if (!WaitWhilePaused())
        return;
    SetEncoderOperation(eoTranscoding);
    SourceStream stream;
    if (!OpenSource(source, 0, stream))
        return;
    int active = 0;
    for (const TSplitCUEItem& item : FSplitItems) {
        if (!WaitWhilePaused())
            return;
        const qint64 first = FrameAt(item.StartOfs, stream.Rate);
        const qint64 wantedEnd = FrameAt(item.EndOfs, stream.Rate);
        const qint64 end = std::min(wantedEnd, stream.LengthFrames);
        // A track reaching into the audio a cut-off source lost is not made short in silence.
        if (stream.CutOff && wantedEnd > stream.LengthFrames + 1) {
            AddError(item.Filename,
                first < stream.LengthFrames
                    ? TrackWholeness::WhySourceEndsInside(stream.LengthFrames, stream.Rate)
                    : kSourceEnded);
            continue;
        }
        if (first >= stream.LengthFrames) {
            AddError(item.Filename, QStringLiteral("The track starts at or after the end of the source"));
            continue;
        }
        if (end <= first) {
            AddError(item.Filename, QStringLiteral("The track does not end after its start"));
            continue;
        }
        {
            const std::lock_guard lock(FProgressMutex);
            FProgress.ActiveSplitFile = active++;
        }
        AddToLog(QStringLiteral("ActiveSplitIndex: %1, first frame: %2, end frame: %3").arg(active - 1).arg(first).arg(end));
        if (EncodeTrack(stream, item, first, end))
            FCompletedTracks.push_back(&item);
        if (Terminated())
            return;
    }
    {
        const std::lock_guard lock(FProgressMutex);
        FProgress.Percent = 100;
    }
    if (FLastPercent != 100 && FThreadMethod) {
        FLastPercent = 100;
        FThreadMethod();
    }
}

void TEncodeThread::Execute()
{
    AddToLog(QStringLiteral("Start of encoding"));
    const UpdatePeriodPause quietPlayer;
    if (!MakeRunFolder())
        return;
    if (FEncodeParams.SplitMode) {
        RunSplit();
        // The run's folder only held the source's copy.
        RemoveRunFolder();
        if (!Terminated())
            FinishSplitRun(FCompletedTracks, FEncodeParams.SplitLocalFolder);
        return;
    }
    RunFiles();
    if (!Terminated())
        FinishFileRun(FRunFolder);
}

bool TEncodeThread::EncodeWholeSource(SourceStream& ASource, const QString& ADestination, quint32& AJoinEncoder)
{
    QString error;
    quint32 encoder = AJoinEncoder;
    if (encoder) {
        if (!BASS_Encode_SetChannel(encoder, ASource.Channel)) {
            AddError(FOrgSourceName, QStringLiteral("The source's format differs from the joined output's"));
            return false;
        }
        BASS_Encode_SetPaused(encoder, false);
    }
    if (!encoder) {
        encoder = StartEncoder(ASource, ADestination, error);
        if (!encoder) {
            AddError(FOrgSourceName, error);
            return false;
        }
        if (FEncodeParams.JoinMode)
            AJoinEncoder = encoder;
    }
    bool fed = true;
    while (ASource.Position < ASource.LengthFrames) {
        if (!WaitWhilePaused())
            break;
        if (!FeedBlock(ASource, encoder, (ASource.LengthFrames - ASource.Position) * ASource.Align, error)) {
            // A source whose header promised more than it holds ends here, and that is its end.
            fed = BASS_ChannelIsActive(ASource.Channel) == BASS_ACTIVE_STOPPED && error == kSourceEnded;
            break;
        }
        ReportProgress(ASource, ASource.Position);
    }
    if (FEncodeParams.JoinMode) {
        if (!fed)
            AddError(FOrgSourceName, error);
        return fed && !Terminated();
    }
    QString stopError;
    const bool stopped = StopEncoder(encoder, stopError);
    if (Terminated())
        return false;
    if (!fed || !stopped) {
        const QString full = fullFolderReason(ADestination);
        AddError(FOrgSourceName, !full.isEmpty() ? full
                                 : fed           ? stopError
                                                 : withDetail(error, stopped ? QString() : BASS_ErrorGetDetail()));
        return false;
    }
    if (FEncodeParams.EncoderMode != emToWMA && QFileInfo(ADestination).size() <= 0) {
        AddError(FOrgSourceName, QStringLiteral("The encoder wrote no file"));
        return false;
    }
    return true;
}

void TEncodeThread::RunFiles()
{
    const QString extension = TEncodingHelpers::GetFileExtByType(FEncodeParams.EncoderMode);
    const int count = FFileList.Count();
    quint32 joinEncoder = 0;
    QString joinedFile;
    for (int i = 0; i < count; ++i) {
        AddToLog(QStringLiteral("Processing file: %1").arg(i + 1));
        if (!WaitWhilePaused())
            return;
        TFileListItemEx* item = FFileList.GetItem(i);
        const QString source = item->Filename;
        FOrgSourceName = source;
        {
            const std::lock_guard lock(FProgressMutex);
            FProgress.CurrentFile = i;
        }
        SetEncoderOperation(eoTranscoding);
        QString destination;
        if (FEncodeParams.EncodeToTempFolder) {
            const QString name = FEncodeParams.UseGUIDNames
                                     ? TDRVClassHelper::GetNewGUID() + QStringLiteral(".wav")
                                     : QStringLiteral("track%1.wav").arg(item->DatabaseID, 3, 10, QLatin1Char('0'));
            destination = QDir(tempPath()).filePath(name);
        } else {
            destination = FRunFolder + TDRVClassHelper::GetNewGUID() + extension;
        }
        if (QFileInfo::exists(destination)) {
            const QFileInfo info(destination);
            destination = TDRVClassHelper::GetUniqueFilename(info.path(), info.fileName(),
                                                             QStringLiteral(".") + info.suffix(), QString());
        }
        item->CopyOriginalContents = QStringLiteral(".") + QFileInfo(source).suffix().toLower() == extension;
        FFileList.UpdateFilenames(i, destination, source);
        if (FEncodeParams.JoinMode && joinedFile.isEmpty())
            joinedFile = destination;

        SourceStream stream;
        if (!OpenSource(source, item->DatabaseID, stream))
            continue;
        FLastPercent = -1;
        const bool done = EncodeWholeSource(stream, FEncodeParams.JoinMode ? joinedFile : destination, joinEncoder);
        if (Terminated())
            break;
        if (done) {
            item->Modified = true;
            FCompletedFiles.append(source);
            if (!FEncodeParams.JoinMode && !FEncodeParams.CDRipMode && !FEncodeParams.EncodeToTempFolder)
                TranscodeTagsOfSource(i);
        }
        if (FEncodeParams.JoinMode && joinEncoder && i + 1 < count) {
            const QByteArray silence(static_cast<int>(kSilenceBytes / stream.Align * stream.Align), '\0');
            for (int n = 0; n < FEncodeParams.InsertSilenceBetweenTracks; ++n)
                BASS_Encode_Write(joinEncoder, silence.constData(), static_cast<quint32>(silence.size()));
        }
        // The encoder of a join waits, paused, for the next source's stream.
        if (joinEncoder)
            BASS_Encode_SetPaused(joinEncoder, true);
    }
    if (joinEncoder) {
        QString error;
        if (!StopEncoder(joinEncoder, error) && !Terminated())
            AddError(joinedFile, error);
    }
}
