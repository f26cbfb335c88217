/*
 * Helpers that run a split on a worker thread for tests and gather what it reports. startSplit
 * puts the source, one item per cut and a listener into a RunningSplit, points the params' list
 * pointers into it and starts a TEncodeWaitThread. The RunningSplit must stay alive as long as the
 * thread runs. runSplit waits, then copies completed names, errors and the listener's records into
 * a plain SplitResult. The listener's vectors are filled from the worker under its mutex. The
 * remaining helpers check tools and decode or probe outputs with ffmpeg and ffprobe.
 */
#include "SplitTestSupport.h"

#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace splittest {

// Keeps the input order; the list is empty when every program is available.
QStringList missingTools(const QStringList& programs)
{
    QStringList missing;
    for (const QString& program : programs) {
        if (!vlktest::toolAvailable(program))
            missing.append(program);
    }
    return missing;
}

bool toolsRequired()
{
    // Only the exact value "1" counts; any other value, or none, means false.
    return qgetenv("VLK_REQUIRE_TOOLS") == "1";
}

void RecordingListener::EncodeProgress(TEncodeWaitThread& AThread)
{
    // Progress is read before the lock is taken. Every call records a percent, but a file is
    // appended only when it differs from the last one, so A,A,B,A becomes A,B,A.
    const TEncodeProgress progress = AThread.Progress();
    const std::lock_guard lock(mutex);
    percents.push_back(progress.Percent);
    if (activeFiles.empty() || activeFiles.back() != progress.ActiveSplitFile)
        activeFiles.push_back(progress.ActiveSplitFile);
}

void RecordingListener::EncodeDone(TEncodeWaitThread& /*AThread*/)
{
    // doneCalls is atomic and runSplit reads it with load(), so no lock is taken here.
    ++doneCalls;
}

TEncodeParams paramsFor(TEncoderMode mode)
{
    TEncodeParams params;
    // Sets a fixed quality for every encoder, so the same params suit any mode; callers then
    // change the encoder path or options.
    params.SplitMode = true;
    params.EncoderMode = mode;
    params.FLACEncodeParams.FLACCompression = 5;
    params.MP3EncodeParams.EncodeInCBR = true;
    params.MP3EncodeParams.CBRPreset = 1;
    params.OggEncodeParams.OggQuality = 3;
    params.MPCEncodeParams.Quality = 2;
    params.WAVPackEncodeParams.Quality = 0;
    params.AACEncodeParams.VBRQuality = 2;
    params.MP4EncodeParams.VBRQuality = 2;
    params.M4AEncodeParams.VBRQuality = 2;
    return params;
}

std::unique_ptr<RunningSplit> startSplit(const QString& source, const std::vector<Cut>& cuts, TEncodeParams params,
                                         const QString& folder)
{
    // The result of mkpath is ignored.
    QDir().mkpath(folder);
    auto running = std::make_unique<RunningSplit>();
    running->files.AddFile(source, -1, false);
    const QString extension = TEncodingHelpers::GetFileExtByType(params.EncoderMode);
    for (size_t i = 0; i < cuts.size(); ++i) {
        auto item = std::make_unique<TSplitCUEItem>();
        item->StartOfs = cuts[i].start;
        item->EndOfs = cuts[i].end;
        // Cut i gets the temporary name "track-i" and the final name "final-i" plus the mode's
        // extension, for example "track-0.flac" and "final-0.flac". tracks and finals keep the cut
        // order.
        item->TempFilename = QDir(folder).filePath(QStringLiteral("track-%1%2").arg(i).arg(extension));
        item->Filename = QDir(folder).filePath(QStringLiteral("final-%1%2").arg(i).arg(extension));
        running->tracks.push_back(item->TempFilename);
        running->finals.push_back(item->Filename);
        running->items.push_back(std::move(item));
    }
    // These pointers refer into *running, which is why the RunningSplit is returned.
    params.FileList = &running->files;
    params.SplitList = &running->items;
    params.SplitSourceFile = source;
    params.SplitLocalFolder = folder;
    running->run = std::make_unique<TEncodeWaitThread>(params, &running->listener);
    running->run->Start();
    return running;
}

SplitResult runSplit(const QString& source, const std::vector<Cut>& cuts, TEncodeParams params, const QString& folder)
{
    const auto running = startSplit(source, cuts, params, folder);
    TEncodeWaitThread& run = *running->run;
    run.WaitFor();
    SplitResult result;
    // tracks lists the final name of every cut, made or not, so tests can index it by cut.
    result.tracks = running->finals;
    for (const TSplitCUEItem& done : run.CompletedTracks())
        result.completed.append(done.Filename);
    for (const auto& error : run.ErrorFileList())
        result.errors.append(QFileInfo(error->Filename).fileName() + QStringLiteral(": ") + error->Error);
    result.errorLines = run.ErrorList();
    {
        // The worker writes these vectors under the same mutex.
        const std::lock_guard lock(running->listener.mutex);
        result.percents = running->listener.percents;
        result.activeFiles = running->listener.activeFiles;
    }
    result.doneCalls = running->listener.doneCalls.load();
    return result;
}

QByteArray decodeRaw(const QString& path, const QString& format)
{
    // Waits up to 300000 before giving up. Any failure returns an empty array, so comparisons fail
    // rather than use partial output.
    const auto result = vlktest::runTool(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                          QStringLiteral("-f"), format, QStringLiteral("-")},
                                         300000);
    return result.exitCode == 0 ? result.out : QByteArray();
}

QString probe(const QString& path, const QString& entry)
{
    // Prints only the value of the chosen field of the first audio stream, without its key.
    const auto result = vlktest::runTool(QStringLiteral("ffprobe"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                          QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=") + entry, QStringLiteral("-of"),
                                          QStringLiteral("default=nw=1:nk=1"), path});
    return QString::fromUtf8(result.out).trimmed();
}

qint64 frameCountOf(const QByteArray& pcm, int bytesPerFrame)
{
    // Integer division drops a partial frame; for example, 176400 bytes at 4 bytes per frame gives
    // 44100 frames.
    return pcm.size() / bytesPerFrame;
}

} // namespace splittest
