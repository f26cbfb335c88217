#include "AudioTestFiles.h"

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace audiotest;

namespace {

struct Format {
    const char* kind;
    bool lossless;
};

std::string formatName(const testing::TestParamInfo<Format>& info)
{
    std::string name = info.param.kind;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// What a decode from the start gives: the source itself for lossless files, FFmpeg's decode of the
// same file for lossy ones.
QByteArray expectedPcm(const Format& format, const QString& path)
{
    if (format.lossless)
        return indexedPcm(0, kSourceFrames);
    return ffmpegDecode(path);
}

class SampleAccuracy : public testing::TestWithParam<Format> {};

// Seek targets in frames, visited in this order so that seeks go forward, backward, short and far.
const qint64 kSeekFrames[] = {
    0,           1,           1151,        1152,       1153,          4095,        44100,
    2646000,     1323001,     13,          2646000 - 1, 5291999,       5290000,     2000000,
    2003000,     5000003,     576,         88199,      4000000 - 7,   3154876,     3110592 + 5,
    // Where packets of one Ogg page repeat each other in this periodic source.
    3934339,     1976936,     3952099};

TEST_P(SampleAccuracy, EverySeekGivesTheSamplesOfADecodeFromTheStart)
{
    const QString path = sourceFile(QString::fromLatin1(GetParam().kind));
    if (path.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("encoder missing");
    const QByteArray expected = expectedPcm(GetParam(), path);
    ASSERT_FALSE(expected.isEmpty());

    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE), expected.size());

    QByteArray block(kBlockBytes, '\0');
    for (const qint64 frame : kSeekFrames) {
        SCOPED_TRACE(frame);
        const qint64 position = frame * 4;
        ASSERT_TRUE(BASS_ChannelSetPosition(channel, position, BASS_POS_BYTE)) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), position);
        const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
        const qint64 wanted = std::min<qint64>(kBlockBytes, expected.size() - position);
        ASSERT_EQ(got, wanted);
        EXPECT_TRUE(block.left(got) == expected.mid(position, got)) << "samples differ after the seek";
        EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), position + got);
    }
    BASS_StreamFree(channel);
}

INSTANTIATE_TEST_SUITE_P(Sources, SampleAccuracy,
                         testing::Values(Format{"wav", true}, Format{"flac", true}, Format{"wv", true},
                                         Format{"mp3", false}, Format{"ogg", false}, Format{"m4a", false},
                                         // 24-bit sources come out as FFmpeg's own conversion to 16 bits.
                                         Format{"flac24", false}),
                         formatName);

class ExactLength : public testing::TestWithParam<Format> {};

// The length is known before decoding and equals what decoding gives, and the channel turns
// inactive right after its last block, so a reader never needs an empty read to find the end.
TEST_P(ExactLength, LengthIsWhatADecodeGivesAndActivityEndsWithTheLastBlock)
{
    const QString path = sourceFile(QString::fromLatin1(GetParam().kind));
    if (path.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("encoder missing");
    const qint64 ffmpegBytes = ffmpegDecode(path).size();

    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u) << BASS_ErrorGetCode();
    const qint64 length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    EXPECT_EQ(length, ffmpegBytes);
    EXPECT_EQ(BASS_ChannelGetDamage(channel), QString()) << "a whole file is not called damaged";

    qint64 total = 0;
    QByteArray block(kBlockBytes, '\0');
    while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING) {
        const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
        ASSERT_GT(got, 0) << "an active channel had nothing to read";
        total += got;
    }
    EXPECT_EQ(total, length);
    EXPECT_EQ(BASS_ChannelGetData(channel, block.data(), kBlockBytes), -1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    BASS_StreamFree(channel);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExactLength,
                         testing::Values(Format{"wav", true}, Format{"flac", true}, Format{"wv", true},
                                         Format{"mp3", false}, Format{"mp3-notag", false}, Format{"ogg", false},
                                         Format{"m4a", false}, Format{"aac", false}, Format{"mpc", false},
                                         Format{"wma", false}, Format{"mp2", false}, Format{"wav24", false}),
                         formatName);

// Formats whose seek table is built while decoding: reads and seeks made before the length is
// ever asked for (so before the table reaches the end) give the samples of a decode from the
// start, the end padding included, and the length asked last is still exact.
TEST(DecodeStream, ReadsAndSeeksBeforeTheTableIsCompleteAreExact)
{
    // MP2 is left out: FFmpeg's fixed-point MP2 decoder carries a rounding state across all frames,
    // so after any seek its output may differ by one step from a decode from the start.
    for (const char* kind : {"mp3", "mp3-notag", "m4a", "aac", "ogg"}) {
        SCOPED_TRACE(kind);
        const QString path = sourceFile(QString::fromLatin1(kind));
        if (path.isEmpty())
            continue;
        const QByteArray expected = ffmpegDecode(path);
        ASSERT_FALSE(expected.isEmpty());

        const quint32 whole = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(whole, 0u);
        EXPECT_TRUE(readToEnd(whole) == expected) << "a decode from the start differs";
        EXPECT_EQ(BASS_ChannelGetLength(whole, BASS_POS_BYTE), expected.size());
        BASS_StreamFree(whole);

        const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
        ASSERT_NE(channel, 0u);
        QByteArray block(kBlockBytes, '\0');
        // Far ahead first, then back, then to the last block and past the end.
        const qint64 lastBlock = (expected.size() - kBlockBytes / 2) / 4 * 4;
        for (const qint64 position : {qint64(3000000) * 4, qint64(44100) * 4, qint64(4500000) * 4, lastBlock}) {
            SCOPED_TRACE(position);
            ASSERT_TRUE(BASS_ChannelSetPosition(channel, position, BASS_POS_BYTE)) << BASS_ErrorGetCode();
            const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
            ASSERT_EQ(got, std::min<qint64>(kBlockBytes, expected.size() - position));
            EXPECT_TRUE(block.left(got) == expected.mid(position, got)) << "samples differ after the seek";
        }
        EXPECT_FALSE(BASS_ChannelSetPosition(channel, expected.size() + 4, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE), expected.size());
        BASS_StreamFree(channel);
    }
}

TEST(DecodeStream, FilesItCannotReadGiveTheirReasons)
{
    const QString text = scratchPath(QStringLiteral("notes.mp3"));
    writeFile(text, QByteArray("These are not the samples you are looking for.\n").repeated(50));
    const QString playlist = scratchPath(QStringLiteral("list.m3u"));
    writeFile(playlist, "#EXTM3U\n" + QFile::encodeName(sourceFile(QStringLiteral("wav"))) + "\n");
    const QString empty = scratchPath(QStringLiteral("empty.wav"));
    writeFile(empty, QByteArray());

    const struct {
        QString path;
        int error;
    } cases[] = {
        {scratchPath(QStringLiteral("missing.flac")), BASS_ERROR_FILEOPEN},
        {scratchPath(QString()), BASS_ERROR_FILEOPEN}, // a folder
        {text, BASS_ERROR_FILEFORM},
        {playlist, BASS_ERROR_FILEFORM}, // a list pointing at a playable file is not followed
        {empty, BASS_ERROR_FILEFORM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(BASS_StreamCreateFile(false, c.path, 0, 0, BASS_STREAM_DECODE), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
}

// A header that promises more audio than the file holds: the length the channel ends with is
// what really decodes, and nothing reads past the end of the file.
TEST(DecodeStream, WavWhoseDataSizeLiesEndsWhereItsDataDoes)
{
    const QByteArray pcm = indexedPcm(0, 10000);
    QByteArray lying = makeWavHeader(44100, 2, 4000000) + pcm;
    const QString path = scratchPath(QStringLiteral("lying-size.wav"));
    writeFile(path, lying);

    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u);
    const QByteArray decoded = readToEnd(channel);
    EXPECT_TRUE(decoded == pcm);
    EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE), pcm.size());
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    BASS_StreamFree(channel);
}

// Cut and damaged files never crash, hang or read beyond themselves; whatever decodes is
// consistent with the channel's length, and seeks still land where asked.
TEST(DecodeStream, TruncatedAndDamagedFilesStayConsistent)
{
    QRandomGenerator random(20240611);
    for (const char* kind : {"flac", "mp3", "ogg", "m4a", "wv", "mpc", "wma"}) {
        const QString source = sourceFile(QString::fromLatin1(kind));
        if (source.isEmpty())
            continue;
        const QByteArray whole = vlktest::readFileBytes(source);
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(std::string(kind) + " variant " + std::to_string(variant));
            QByteArray damaged = whole.left(variant % 2 == 0 ? whole.size() / (variant + 2) : whole.size());
            if (variant >= 1) {
                // Bytes overwritten past the headers.
                for (int i = 0; i < 40; ++i) {
                    const int at = damaged.size() / 4 + static_cast<int>(random.bounded(damaged.size() * 3 / 4));
                    damaged[at] = static_cast<char>(random.bounded(256));
                }
            }
            const QString path = scratchPath(QStringLiteral("damaged.") + QString::fromLatin1(kind).section(u'-', 0, 0));
            writeFile(path, damaged);
            const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
            if (channel == 0)
                continue; // refusing a damaged file is fine
            // A file placed by its frames' own sample numbers and only cut off knows its real
            // length when opened, and says it is damaged.
            const bool cutOnly
                = variant == 0 && (QLatin1String(kind) == "flac" || QLatin1String(kind) == "wv");
            const qint64 atOpen = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
            if (cutOnly) {
                EXPECT_TRUE(BASS_ChannelGetDamage(channel).startsWith(
                    QStringLiteral("The file \"%1\" is damaged: ").arg(path)));
            }
            const qint64 middle = BASS_ChannelGetLength(channel, BASS_POS_BYTE) / 8 * 4;
            if (BASS_ChannelSetPosition(channel, middle, BASS_POS_BYTE)) {
                EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), middle);
            }
            ASSERT_TRUE(BASS_ChannelSetPosition(channel, 0, BASS_POS_BYTE));
            const QByteArray decoded = readToEnd(channel);
            EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE), decoded.size());
            if (cutOnly) {
                EXPECT_EQ(atOpen, decoded.size());
            }
            EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
            BASS_StreamFree(channel);
        }
    }
}

// Positions are 64-bit: a file of more than 2 GB of audio (sparse, so it costs no disk) is read
// at its far end.
TEST(DecodeStream, PositionsBeyondTwoGigabytesAreReached)
{
    const QString path = scratchPath(QStringLiteral("long.wav"));
    const qint64 dataBytes = 0xC0000000LL; // 3 GB of silence, about 5 hours at 44.1 kHz stereo
    const qint64 markFrame = dataBytes / 4 - 1000;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(makeWavHeader(44100, 2, static_cast<quint32>(dataBytes)));
        ASSERT_TRUE(file.resize(44 + dataBytes));
        ASSERT_TRUE(file.seek(44 + markFrame * 4));
        file.write(indexedPcm(markFrame, 10));
    }
    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(channel, BASS_POS_BYTE), dataBytes);
    ASSERT_TRUE(BASS_ChannelSetPosition(channel, markFrame * 4, BASS_POS_BYTE));
    QByteArray block(40, '\0');
    ASSERT_EQ(BASS_ChannelGetData(channel, block.data(), 40), 40);
    EXPECT_TRUE(block == indexedPcm(markFrame, 10));
    EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), markFrame * 4 + 40);
    BASS_StreamFree(channel);
}

} // namespace

// Decoding channels run lossless decoders on several threads; that changes how far the decoder
// runs ahead of its packets, never the PCM: a whole decode gives the bytes of a single-threaded
// one (and of FFmpeg's own with one thread), and seeks land on the same samples.
TEST(DecodeStream, FrameThreadsGiveTheSamePcmAndExactSeeks)
{
    for (const auto& [kind, keepDepth] : {std::pair{"flac", false}, std::pair{"flac24", true}, std::pair{"wv", false}}) {
        SCOPED_TRACE(kind);
        const QString path = sourceFile(QString::fromLatin1(kind));
        if (path.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("encoder missing");
        AudioDecoder::OpenError error = AudioDecoder::OpenError::None;
        const auto single = AudioDecoder::open(path, &error, keepDepth, false);
        const auto threaded = AudioDecoder::open(path, &error, keepDepth, true);
        ASSERT_TRUE(single && threaded);
        EXPECT_FALSE(single->frameThreaded());
        if (QString::fromLatin1(kind).startsWith(QLatin1String("flac"))) {
            EXPECT_TRUE(threaded->frameThreaded()) << "FLAC decodes on one thread";
        }

        bool threadsToTheEnd = true;
        auto decodeAll = [&threadsToTheEnd](AudioDecoder& decoder) {
            QCryptographicHash md5(QCryptographicHash::Md5);
            std::vector<char> block(4096 * static_cast<size_t>(decoder.channels() * decoder.bytesPerSample()));
            qint64 got = 0;
            while ((got = decoder.read(block.data(), 4096)) > 0) {
                md5.addData(QByteArrayView(block.data(), got * decoder.channels() * decoder.bytesPerSample()));
                // The last packet decodes on one thread; frame threads read a few packets ahead.
                if (decoder.position() + 10 * kRate < kSourceFrames)
                    threadsToTheEnd = threadsToTheEnd && decoder.frameThreaded();
            }
            return md5.result().toHex();
        };
        const QByteArray singleMd5 = decodeAll(*single);
        const bool startsThreaded = threaded->frameThreaded();
        threadsToTheEnd = true;
        EXPECT_EQ(decodeAll(*threaded), singleMd5);
        if (startsThreaded) {
            EXPECT_TRUE(threadsToTheEnd) << "an intact file left its frame threads before its end";
        }
        if (!keepDepth) {
            EXPECT_EQ(QCryptographicHash::hash(ffmpegDecode(path), QCryptographicHash::Md5).toHex(), singleMd5);
        }

        const int frameBytes = threaded->channels() * threaded->bytesPerSample();
        std::vector<char> a(1000 * static_cast<size_t>(frameBytes)), b(a.size());
        for (const qint64 frame : {qint64(3000000), qint64(7), qint64(4096 * 3 - 1), qint64(5000003), qint64(4607)}) {
            SCOPED_TRACE(frame);
            ASSERT_TRUE(single->seek(frame));
            ASSERT_TRUE(threaded->seek(frame));
            ASSERT_EQ(threaded->read(a.data(), 1000), single->read(b.data(), 1000));
            EXPECT_TRUE(a == b) << "samples differ after a seek";
            EXPECT_EQ(threaded->position(), frame + 1000);
            if (QString::fromLatin1(kind).startsWith(QLatin1String("flac"))) {
                EXPECT_TRUE(threaded->frameThreaded()) << "a seek did not take the frame threads up again";
            }
        }
    }
}

// Damage in the middle of the audio (runs of junk, some of them sync codes) leaves packets that
// hold more than one frame, which FFmpeg's frame threads decode otherwise than one thread does; junk
// between two blocks stops the demuxer, which, asked again, reads on past it. A decoding channel (a
// split's reader, on frame threads) still gives the PCM of a decode on one thread, which is
// FFmpeg's own on one thread, whatever the machine's cores.
TEST(DecodeStream, DamagedAudioGivesThePcmOfOneThread)
{
    for (const char* kind : {"flac", "wv"}) {
        SCOPED_TRACE(kind);
        const QString source = sourceFile(QString::fromLatin1(kind));
        if (source.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("encoder missing");
        const QByteArray whole = vlktest::readFileBytes(source);
        QRandomGenerator random(20261213);
        for (int variant = 0; variant < 5; ++variant) {
            SCOPED_TRACE(variant);
            QByteArray damaged = whole;
            if (variant == 4) {
                // (A FLAC parser finds the next frame past junk and loses nothing.)
                if (kind != QLatin1String("wv"))
                    continue;
                damaged.insert(static_cast<int>(damaged.indexOf("wvpk", damaged.size() / 2)), QByteArray(32, '\x01'));
            }
            if (variant < 4)
                damaged = withDamage(damaged, random, variant >= 2);
            const QString path = scratchPath(QStringLiteral("damaged-%1.%2").arg(variant).arg(QLatin1String(kind)));
            ASSERT_TRUE(writeFile(path, damaged));

            AudioDecoder::OpenError error = AudioDecoder::OpenError::None;
            const auto single = AudioDecoder::open(path, &error, false, false);
            ASSERT_TRUE(single);
            QByteArray singlePcm(static_cast<int>(kSourceFrames * 4), '\0');
            singlePcm.truncate(static_cast<int>(single->read(singlePcm.data(), kSourceFrames) * 4));
            ASSERT_LT(singlePcm.size(), kSourceFrames * 4) << "the damage lost no audio";
            EXPECT_EQ(ffmpegDecode(path, 1), singlePcm) << "FFmpeg on one thread decodes otherwise";

            const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
            ASSERT_NE(channel, 0u);
            const QByteArray channelPcm = readToEnd(channel);
            EXPECT_EQ(channelPcm.size(), singlePcm.size());
            EXPECT_TRUE(channelPcm == singlePcm) << "the channel's PCM differs from a decode on one thread";
            BASS_StreamFree(channel);
        }
    }
}
