/*
 * Runs whole encode jobs through TEncodeWaitThread on WAV files written for each test, then
 * decodes the outputs and compares them with the samples that were written. runFiles builds the
 * file list, starts the run, waits for it and only then reads destinations, completed sources and
 * errors. The fixture writes three 44.1 kHz stereo sources whose samples start at different
 * indexes, so a swapped or repeated source shows up as a mismatch. Tests cover transcoding with
 * one failing source, joining with silence, naming outputs in the private temporary folder, and
 * ripping from a disc image presented as a drive.
 */
#include "AudioTestFiles.h"
#include "SplitTestSupport.h"
#include "foundation/VLKGlobal.h"

#include "platform/audio/CdAudio.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace splittest;

namespace {

// localFolder is the folder of the first destination, one place the run may have written to.
struct FileRun {
    QStringList dest;
    QStringList completed;
    QStringList errors;
    QString localFolder;
};

// params is taken by value so that setting SplitMode and FileList leaves the caller's record as it
// was.
FileRun runFiles(const QStringList& sources, TEncodeParams params)
{
    TToolFileList files;
    for (const QString& source : sources)
        files.AddFile(source, -1, false);
    params.SplitMode = false;
    // files is declared before run, so it outlives the run that points at it.
    params.FileList = &files;
    TEncodeWaitThread run(params, nullptr);
    run.Start();
    // Results are read only after WaitFor returns, when the run has stopped.
    run.WaitFor();
    FileRun result;
    result.dest = run.DestList();
    result.completed = run.CompletedFiles();
    for (const auto& error : run.ErrorFileList())
        result.errors.append(QFileInfo(error->Filename).fileName() + QStringLiteral(": ") + error->Error);
    if (!result.dest.isEmpty())
        result.localFolder = QFileInfo(result.dest.first()).path();
    return result;
}

class RunKinds : public testing::Test {
protected:
    void SetUp() override
    {
        // Different start indexes keep the three sources apart; 44100, 30001 and 12345 frames are
        // one second and two odd lengths.
        a = audiotest::indexedPcm(0, 44100);
        b = audiotest::indexedPcm(500000, 30001);
        c = audiotest::indexedPcm(900000, 12345);
        for (const auto& [name, pcm] : {std::pair{"a.wav", &a}, std::pair{"b.wav", &b}, std::pair{"c.wav", &c}}) {
            const QString path = folder.file(QString::fromLatin1(name));
            // An ASSERT failing in SetUp stops this test before its body runs.
            ASSERT_TRUE(vlktest::writeFileBytes(path, makeWavHeader(44100, 2, static_cast<quint32>(pcm->size())) + *pcm));
            sources.append(path);
        }
    }
    void TearDown() override
    {
        // Removes the run's private folder when a test recorded it; after a successful run it is
        // already gone, and then this removes nothing.
        if (!localFolder.isEmpty())
            QDir(localFolder).removeRecursively();
    }

    vlktest::TempDir folder;
    QStringList sources;
    QByteArray a, b, c;
    QString localFolder;
};

// Each source becomes its own output beside it; a source that fails is reported and the others are
// still made, each carrying its source's tags.
TEST_F(RunKinds, TranscodingEncodesEachSourceAndGoesOnAfterAFailure)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"), QStringLiteral("ffmpeg"));
    // The middle entry names a file that does not exist.
    const QStringList list = {sources[0], folder.file(QStringLiteral("missing.wav")), sources[2]};
    const FileRun result = runFiles(list, paramsFor(emToFLAC));
    // A destination is listed for each source, the failed one included.
    ASSERT_EQ(result.dest.size(), 3);
    // The failed source's destination was never moved out of the run's private folder, so its path
    // names that folder for TearDown.
    localFolder = QFileInfo(result.dest[1]).path();
    EXPECT_EQ(result.completed, QStringList({sources[0], sources[2]}));
    ASSERT_EQ(result.errors.size(), 1) << qPrintable(result.errors.join('\n'));
    // The failure is expected at the first step, copying the source.
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("missing.wav: Could not copy the source")));
    // Outputs land beside their sources, with the format's extension in place of .wav.
    EXPECT_EQ(result.dest[0], folder.file(QStringLiteral("a.flac")));
    EXPECT_EQ(result.dest[2], folder.file(QStringLiteral("c.flac")));
    EXPECT_TRUE(decodeRaw(result.dest[0]) == a);
    EXPECT_TRUE(decodeRaw(result.dest[2]) == c);
    // The run's private folder goes once its outputs have moved.
    EXPECT_FALSE(QFileInfo::exists(localFolder));
}

// A join writes every source into one output, with the asked-for silence between two sources and
// none after the last.
TEST_F(RunKinds, JoinWritesAllSourcesIntoOneOutputWithSilenceBetween)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    TEncodeParams params = paramsFor(emToWAVE);
    params.JoinMode = true;
    // Seconds of silence, placed between two sources.
    params.InsertSilenceBetweenTracks = 2;
    params.JoinedFilename = folder.file(QStringLiteral("joined.wav"));
    const FileRun result = runFiles(sources, params);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(result.completed.size(), 3);
    ASSERT_FALSE(result.dest.isEmpty());
    EXPECT_EQ(result.dest[0], params.JoinedFilename);
    const QByteArray silence(2 * 176000, '\0');
    // Order a, b, c as listed; silence after a and after b only.
    EXPECT_TRUE(decodeRaw(result.dest[0]) == a + silence + b + silence + c);
}

// Outputs kept in the run's private temporary folder take GUID names there when asked, else the
// track number.
TEST_F(RunKinds, EncodingToTheTemporaryFolderNamesTheOutputs)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    TEncodeParams params = paramsFor(emToWAVE);
    params.EncodeToTempFolder = true;
    params.UseGUIDNames = true;
    const FileRun result = runFiles({sources[0], sources[1]}, params);
    ASSERT_EQ(result.dest.size(), 2);
    for (const QString& output : result.dest) {
        // GetPrivateTempPath ends in a slash, so one is added to the folder for the comparison.
        EXPECT_EQ(QFileInfo(output).absolutePath() + u'/', TVLKGlobal::GetPrivateTempPath());
        EXPECT_TRUE(QFileInfo(output).fileName().startsWith(u'{'));
        EXPECT_TRUE(output.endsWith(QStringLiteral("}.wav")));
    }
    // The second output holds b, so outputs keep the list's order.
    EXPECT_TRUE(decodeRaw(result.dest[1]) == b);
    // These outputs lie outside the fixture's folder and are removed here.
    for (const QString& output : result.dest)
        QFile::remove(output);
}

// A disc image that libcdio reads as a drive stands in for an audio CD: a rip of two of its tracks
// gives each track's own PCM, sample for sample.
TEST_F(RunKinds, CDRipEncodesEachChosenTrackAsTheDriveReadsIt)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"), QStringLiteral("ffmpeg"));
    // Audio frames per CD sector; 75 sectors make a second, so 150 sectors are 2 s.
    constexpr qint64 kSector = CdDisc::kSectorFrames;
    // Tracks of 150, 162 and 163 sectors: 2 s, then lengths that are no whole second.
    const qint64 starts[] = { 0, 150 * kSector, 312 * kSector, 475 * kSector };
    // The disc image is raw PCM at four bytes per frame, as the slicing below uses.
    const QByteArray disc = audiotest::indexedPcm(0, starts[3]);
    ASSERT_TRUE(vlktest::writeFileBytes(folder.file(QStringLiteral("disc.bin")), disc));
    const QString cue = folder.file(QStringLiteral("disc.cue"));
    // INDEX times are minutes, seconds and sectors: 00:02:00 is sector 150 and 00:04:12 is 4 × 75
    // + 12 = 312, matching starts.
    ASSERT_TRUE(vlktest::writeFileBytes(cue,
        "FILE \"disc.bin\" BINARY\n"
        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
        "  TRACK 03 AUDIO\n    INDEX 01 00:04:12\n"));
    // The cue file becomes the only drive; ForgetDrive clears that list when the test leaves, even
    // through a failed ASSERT.
    setCdDriveDevicesForTesting({ cue.toLocal8Bit() });
    struct ForgetDrive {
        ~ForgetDrive() { setCdDriveDevicesForTesting({}); }
    } forget;

    TToolFileList files;
    files.AddFile(folder.file(QStringLiteral("Track01.cda")), 0, false);
    files.AddFile(folder.file(QStringLiteral("Track03.cda")), 2, false);
    TEncodeParams params = paramsFor(emToFLAC);
    params.SplitMode = false;
    params.CDRipMode = true;
    // Drive 0 is the single device set above.
    params.CDDriveID = 0;
    params.FileList = &files;
    TEncodeWaitThread run(params, nullptr);
    run.Start();
    run.WaitFor();

    QStringList errors;
    for (const auto& error : run.ErrorFileList())
        errors << error->Filename + QStringLiteral(": ") + error->Error;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QStringList dest = run.DestList();
    // Each track ends beside the name the list gives it.
    ASSERT_EQ(dest, QStringList({ folder.file(QStringLiteral("Track01.flac")), folder.file(QStringLiteral("Track03.flac")) }));
    // Frame ranges of tracks 1 and 3: frames 0 to 150 sectors and 312 to 475 sectors.
    const std::pair<qint64, qint64> tracks[] = { { starts[0], starts[1] }, { starts[2], starts[3] } };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(dest[i].toStdString());
        // Frame offsets times four give byte offsets into the image.
        const QByteArray expected = disc.mid(tracks[i].first * 4, (tracks[i].second - tracks[i].first) * 4);
        const QByteArray ripped = decodeRaw(dest[i]);
        EXPECT_EQ(ripped.size(), expected.size());
        EXPECT_TRUE(ripped == expected);
    }
}

} // namespace
