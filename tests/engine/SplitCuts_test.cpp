/*
 * Cuts sources into tracks through runSplit and checks each made track against the exact frame
 * slice computed with the engine's own TEncodeThread::FrameAt. Cases cover out-of-order, gapped,
 * overlapping, past-the-end and empty cuts, a 48 kHz mono source, lossless halves that must rejoin
 * into the source, lossy tracks within per-format frame tolerances, WMA conversion, the rate each
 * encoder is handed and 24-bit depth. runSplit gives one track path per cut, in the cuts' order,
 * plus the completed tracks and error texts, so a cut index finds its track even when that track
 * failed.
 */
#include "AudioTestFiles.h"
#include "SplitTestSupport.h"

#include "engine/EncodeThread.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QtMath>

#include <gtest/gtest.h>

using namespace splittest;

namespace {

// Expected frames use the same conversion as the engine, so both sides round seconds alike; rate
// defaults to 44.1 kHz.
qint64 frameAt(double seconds, int rate = 44100)
{
    return TEncodeThread::FrameAt(seconds, rate);
}

// Each case cuts the 120 s indexed source; every track that is made must be exactly its slice.
TEST(SplitCuts, EveryTrackIsExactlyItsSliceOfTheSource)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"), QStringLiteral("flac"));
    struct Case {
        const char* name;
        std::vector<Cut> cuts;
        // Every cut not listed here is expected to produce its file.
        std::vector<int> failed; // indexes of the cuts that get no file
    };
    // Ends at 130 s or HUGE_VAL run past the 120 s source and are clamped; starting at 125 s,
    // ending at the start (50–50) or before it (40–39) gives no track, while 5–6 is still made.
    // The odd starts fall between frames.
    const Case cases[] = {
        {"out of order", {{60, 75}, {10, 30}}, {}},
        {"gap", {{0, 60}, {90, 120}}, {}},
        {"overlap", {{0, 70}, {60, 120}}, {}},
        {"one item from 30 s", {{30, 40}}, {}},
        {"end past the end", {{110, 130}, {115, HUGE_VAL}}, {}},
        {"start past the end and zero length", {{125, 130}, {50, 50}, {40, 39}, {5, 6}}, {0, 1, 2}},
        {"odd starts", {{12.3456, 13}, {0.125, 1}, {0.005, 0.5}}, {}},
    };
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    ASSERT_FALSE(source.isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no track from an earlier case can be found.
        vlktest::TempDir folder;
        const SplitResult result = runSplit(source, c.cuts, paramsFor(emToWAVE), folder.path());
        // One error per cut that makes no file.
        EXPECT_EQ(result.errors.size(), static_cast<int>(c.failed.size())) << result.errors.join(u'\n').toStdString();
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            const bool fails = std::find(c.failed.begin(), c.failed.end(), static_cast<int>(i)) != c.failed.end();
            EXPECT_EQ(QFile::exists(result.tracks[i]), !fails) << i;
            EXPECT_EQ(result.completed.contains(result.tracks[i]), !fails) << i;
            if (fails)
                continue;
            const qint64 first = frameAt(c.cuts[i].start);
            // The end is clamped to the source: for 110–130 s, first is 4,851,000 and end is
            // 5,292,000, giving 441,000 frames, 10 s.
            const qint64 end = std::min(frameAt(c.cuts[i].end), audiotest::kSourceFrames);
            const QByteArray track = decodeRaw(result.tracks[i]);
            // Decoded PCM has four bytes per frame.
            EXPECT_EQ(track.size() / 4, end - first) << i;
            // indexedPcm regenerates the source's samples for those frames, so the track must hold
            // exactly them.
            EXPECT_TRUE(track == audiotest::indexedPcm(first, end - first)) << i;
        }
    }
}

TEST(SplitCuts, ErrorsNameTheTrackAndSayWhy)
{
    const QString source = audiotest::sourceFile(QStringLiteral("wav"));
    vlktest::TempDir folder;
    // Both cuts fail: one starts after the 120 s end, one has zero length.
    const SplitResult result = runSplit(source, {{125, 130}, {50, 50}}, paramsFor(emToWAVE), folder.path());
    // In order of start, as the tracks are made.
    EXPECT_EQ(result.errors, QStringList({QStringLiteral("final-1.wav: The track does not end after its start"),
                                          QStringLiteral("final-0.wav: The track starts at or after the end of the source")}));
    ASSERT_EQ(result.errorLines.size(), 2);
    // Each error line ends with the track's file name.
    EXPECT_TRUE(result.errorLines[0].endsWith(QStringLiteral("final-1.wav")));
}

TEST(SplitCuts, A48kMonoSourceIsCutAtItsOwnRate)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    const int rate = 48000;
    const qint64 frames = 5 * rate;
    QByteArray pcm(static_cast<int>(frames * 2), '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    // i * 7 taken modulo 65536 gives each frame a predictable 16-bit value; mono has two bytes per
    // frame.
    for (qint64 i = 0; i < frames; ++i)
        samples[i] = static_cast<qint16>(static_cast<quint16>(i * 7));
    vlktest::TempDir folder;
    const QString source = folder.file(QStringLiteral("mono48k.wav"));
    ASSERT_TRUE(vlktest::writeFileBytes(source, makeWavHeader(rate, 1, static_cast<quint32>(pcm.size())) + pcm));
    // 0.005 s and 1.3333 s fall between frames at 48 kHz; the second cut starts where the first
    // ends.
    const std::vector<Cut> cuts = {{0.005, 1.3333}, {1.3333, 5}};
    const SplitResult result = runSplit(source, cuts, paramsFor(emToFLAC), folder.file(QStringLiteral("out")));
    ASSERT_EQ(result.completed.size(), 2) << result.errors.join(u'\n').toStdString();
    for (size_t i = 0; i < cuts.size(); ++i) {
        const qint64 first = frameAt(cuts[i].start, rate);
        const qint64 end = std::min(frameAt(cuts[i].end, rate), frames);
        // probe gives the asked-for fields one per line, rate first.
        EXPECT_EQ(probe(result.tracks[i], QStringLiteral("sample_rate,channels")), QStringLiteral("48000\n1"));
        EXPECT_TRUE(decodeRaw(result.tracks[i]) == pcm.mid(static_cast<int>(first * 2), static_cast<int>((end - first) * 2)));
    }
}

// Two halves of two minutes in each lossless format: exactly 2,646,000 frames each, and joined
// they are the source.
TEST(SplitCuts, HalvesOfTwoMinutesInLosslessFormatsJoinToTheSource)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("flac"),
                         QStringLiteral("metaflac"), QStringLiteral("wavpack"), QStringLiteral("soxi"));
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    const QByteArray whole = audiotest::indexedPcm(0, audiotest::kSourceFrames);
    for (const TEncoderMode mode : {emToWAVE, emToFLAC, emToWAVPack}) {
        SCOPED_TRACE(TEncodingHelpers::GetFileExtByType(mode).toStdString());
        vlktest::TempDir folder;
        const SplitResult result = runSplit(source, {{0, 60}, {60, 120}}, paramsFor(mode), folder.path());
        ASSERT_EQ(result.completed.size(), 2) << result.errors.join(u'\n').toStdString();
        QByteArray joined;
        for (const QString& track : result.tracks) {
            QString frames;
            // Each format's frames are counted with a different tool: soxi for Wave, metaflac for
            // FLAC, ffprobe's duration_ts for WAVPack.
            if (mode == emToWAVE)
                frames = QString::fromUtf8(vlktest::runTool(QStringLiteral("soxi"), {QStringLiteral("-s"), track}).out).trimmed();
            else if (mode == emToFLAC)
                frames = QString::fromUtf8(vlktest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--show-total-samples"), track}).out).trimmed();
            else
                frames = probe(track, QStringLiteral("duration_ts"));
            // 60 s at 44.1 kHz is 2,646,000 frames.
            EXPECT_EQ(frames, QStringLiteral("2646000"));
            joined += decodeRaw(track);
        }
        // The joined halves equal the whole source, so no frame is lost or repeated at the cut.
        EXPECT_TRUE(joined == whole);
    }
}

// Lossy tracks: n is the track's frames. Formats with gapless information decode to exactly n.
TEST(SplitCuts, LossyTracksKeepTheirLength)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("lame"),
                         QStringLiteral("oggenc"), QStringLiteral("mpcenc"));
    struct Case {
        const char* name;
        TEncoderMode mode;
        const char* custom;
        bool cbr;
        qint64 decodeLow;  // allowed decoded frames beyond n, below and above
        qint64 decodeHigh;
        bool durationTs;   // ffprobe's duration_ts is n
    };
    // MP3 and Ogg must decode to exactly n; M4A and MP4 may add up to 1023 frames, AAC up to 2048,
    // and MPC may fall 1152 short or add 2304.
    const Case cases[] = {
        {"mp3 cbr", emToMP3, "", true, 0, 0, false},
        {"mp3 vbr", emToMP3, "", false, 0, 0, false},
        {"mp3 custom", emToMP3, "-V 2", false, 0, 0, false},
        {"ogg", emToOgg, "", false, 0, 0, true},
        {"m4a", emToM4A, "", false, 0, 1023, true},
        {"mp4", emToMP4, "", false, 0, 1023, true},
        {"aac", emToAAC, "", false, 0, 2048, false},
        {"mpc", emToMPC, "", false, -1152, 2 * 1152, false},
    };
    const QString source = audiotest::sourceFile(QStringLiteral("wav"));
    // n is 176,400 − 44,100 = 132,300 frames for the first cut and 330,750 − 176,400 = 154,350 for
    // the second.
    const std::vector<Cut> cuts = {{1.0, 4.0}, {4.0, 7.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEncodeParams params = paramsFor(c.mode);
        // Only the MP3 cases read these two fields; the custom text is empty except in "mp3
        // custom".
        params.MP3EncodeParams.EncodeInCBR = c.cbr;
        params.MP3EncodeParams.CustomLameParams = QString::fromUtf8(c.custom);
        vlktest::TempDir folder;
        const SplitResult result = runSplit(source, cuts, params, folder.path());
        ASSERT_EQ(result.completed.size(), 2) << result.errors.join(u'\n').toStdString();
        for (size_t i = 0; i < cuts.size(); ++i) {
            const qint64 n = frameAt(cuts[i].end) - frameAt(cuts[i].start);
            const qint64 decoded = decodeRaw(result.tracks[i]).size() / 4;
            EXPECT_GE(decoded, n + c.decodeLow) << i;
            EXPECT_LE(decoded, n + c.decodeHigh) << i;
            if (c.durationTs) {
                // Where ffprobe's duration_ts holds n, the stored length must be exact, not just
                // the decoded length.
                EXPECT_EQ(probe(result.tracks[i], QStringLiteral("duration_ts")), QString::number(n)) << i;
            }
        }
    }
}

// WMA takes 16-bit audio at the source's rate and channel count and converts it; a 48 kHz mono
// tone becomes 44.1 kHz stereo at the same pitch.
TEST(SplitCuts, WmaFromA48kMonoSourceKeepsThePitch)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"));
    const int rate = 48000;
    const qint64 frames = 4 * rate;
    QByteArray pcm(static_cast<int>(frames * 2), '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qint64 i = 0; i < frames; ++i)
        samples[i] = static_cast<qint16>(16000 * qSin(2 * M_PI * 1000.0 * static_cast<double>(i) / rate));
    vlktest::TempDir folder;
    const QString source = folder.file(QStringLiteral("tone48k.wav"));
    ASSERT_TRUE(vlktest::writeFileBytes(source, makeWavHeader(rate, 1, static_cast<quint32>(pcm.size())) + pcm));
    TEncodeParams params = paramsFor(emToWMA);
    // The third field is IsCBR, cleared below; the probe expects 44.1 kHz stereo.
    params.WMAEncodeParams = {44100, 2, true, 128, 0};
    const SplitResult result = runSplit(source, {{0.5, 3.0}}, params, folder.file(QStringLiteral("out")));
    ASSERT_EQ(result.completed.size(), 1) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(probe(result.tracks[0], QStringLiteral("sample_rate,channels")), QStringLiteral("44100\n2"));
    const QByteArray decoded = decodeRaw(result.tracks[0]);
    const qint64 n = 110250; // 2.5 s at 44.1 kHz
    // The decoded length may differ from 110,250 by at most 3 × 2048 frames.
    EXPECT_NEAR(static_cast<double>(decoded.size() / 4), static_cast<double>(n), 3 * 2048.0);
    // 1 kHz crosses zero 2000 times a second on the left side.
    const auto* left = reinterpret_cast<const qint16*>(decoded.constData());
    int crossings = 0;
    // Skips 4096 frames, then counts over one second; left samples sit at even indexes of the
    // interleaved pair. A 48 kHz tone played as 44.1 kHz would sound at 918.75 Hz and give about
    // 1838 crossings, outside the 10 allowed.
    for (qint64 i = 4096 + 1; i < 4096 + 44100; ++i)
        crossings += (left[2 * (i - 1)] < 0) != (left[2 * i] < 0);
    EXPECT_NEAR(crossings, 2000, 10);

    // Variable bit rate is refused: no track, one error naming it.
    params.WMAEncodeParams.IsCBR = false;
    const SplitResult vbr = runSplit(source, {{0.5, 3.0}}, params, folder.file(QStringLiteral("vbr")));
    EXPECT_TRUE(vbr.completed.isEmpty());
    ASSERT_EQ(vbr.errors.size(), 1);
    EXPECT_TRUE(vbr.errors[0].contains(QStringLiteral("variable bitrate")));
}

// The rate each encoder is handed: the source's own unless the encoder refuses it, then the one it
// takes of a whole ratio, nearest first; rates no whole ratio reaches go to the nearest.
TEST(SplitCuts, EncodersThatRefuseARateAreHandedOneTheyTake)
{
    const struct {
        TEncoderMode mode;
        int source;
        int expected;
    } cases[] = {
        {emToMPC, 44100, 44100}, {emToMPC, 48000, 48000}, {emToMPC, 32000, 32000},
        {emToMPC, 88200, 44100}, {emToMPC, 96000, 48000}, {emToMPC, 176400, 44100}, {emToMPC, 192000, 48000},
        {emToMPC, 22050, 44100}, {emToMPC, 11025, 44100}, {emToMPC, 8000, 32000}, {emToMPC, 16000, 32000},
        {emToMPC, 24000, 48000}, {emToMPC, 50000, 48000}, {emToMPC, 36000, 37800},
        {emToOgg, 96000, 96000}, {emToFLAC, 192000, 192000}, {emToMP3, 96000, 96000}, {emToWAVE, 8000, 8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TEncodeThread::EncoderInputRate(c.mode, c.source), c.expected)
            << TEncodingHelpers::GetFileExtByType(c.mode).toStdString() << " from " << c.source;
}

// A 24-bit source keeps its 24 bits in lossless tracks, which join to the source's samples.
TEST(SplitCuts, Deep96kSourceKeepsItsDepthInLosslessTracks)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("flac"),
                         QStringLiteral("wavpack"), QStringLiteral("lame"));
    vlktest::TempDir folder;
    const QString source = folder.file(QStringLiteral("deep96k.flac"));
    // ffmpeg makes 5 s of 96 kHz stereo pink noise as FLAC with 32-bit sample storage.
    const auto made = vlktest::runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("anoisesrc=r=96000:d=5:a=0.3:c=pink,aformat=channel_layouts=stereo"), QStringLiteral("-sample_fmt"),
         QStringLiteral("s32"), QStringLiteral("-c:a"), QStringLiteral("flac"), source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The source must hold 24 significant bits, or the depth checks below would prove nothing.
    ASSERT_EQ(probe(source, QStringLiteral("bits_per_raw_sample")), QStringLiteral("24"));
    // Decoded at three bytes per sample, so the 24 bits are compared as they are.
    const QByteArray whole = decodeRaw(source, QStringLiteral("s24le"));
    for (const TEncoderMode mode : {emToFLAC, emToWAVE, emToWAVPack}) {
        SCOPED_TRACE(TEncodingHelpers::GetFileExtByType(mode).toStdString());
        // Each format writes into its own folder, named by the extension without the dot.
        const SplitResult result = runSplit(source, {{0, 2.5}, {2.5, 5}}, paramsFor(mode),
                                            folder.file(TEncodingHelpers::GetFileExtByType(mode).mid(1)));
        ASSERT_EQ(result.completed.size(), 2) << result.errors.join(u'\n').toStdString();
        QByteArray joined;
        for (const QString& track : result.tracks) {
            // Each format shows 24 bits its own way: FLAC as 32-bit samples holding 24 raw bits,
            // WAVPack as 24 raw bits, Wave as 24-bit PCM.
            if (mode == emToFLAC)
                EXPECT_EQ(probe(track, QStringLiteral("sample_fmt,bits_per_raw_sample")), QStringLiteral("s32\n24"));
            else if (mode == emToWAVPack)
                EXPECT_EQ(probe(track, QStringLiteral("bits_per_raw_sample")), QStringLiteral("24"));
            else
                EXPECT_EQ(probe(track, QStringLiteral("codec_name")), QStringLiteral("pcm_s24le"));
            joined += decodeRaw(track, QStringLiteral("s24le"));
        }
        EXPECT_EQ(joined.size(), whole.size());
        // Equal joined bytes mean both halves kept every 24-bit sample and the cut lost none.
        EXPECT_TRUE(joined == whole);
    }
    // Lossy encoders are given 16 bits.
    const SplitResult mp3 = runSplit(source, {{0, 1}}, paramsFor(emToMP3), folder.file(QStringLiteral("mp3")));
    // The single MP3 track has to be made from the 24-bit source.
    EXPECT_EQ(mp3.completed.size(), 1) << mp3.errors.join(u'\n').toStdString();
}

} // namespace
