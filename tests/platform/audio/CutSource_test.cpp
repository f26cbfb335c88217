#include "../../foundation/QtPrinters.h"
#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// 42.5 s of the indexed source, of which a cut file keeps 17.0 s.
constexpr qint64 kPromisedFrames = 425LL * kRate / 10;
constexpr qint64 kKeptFrames = 17LL * kRate;

QString cutText(const QString& APath)
{
    return QStringLiteral(
        "The file \"%1\" is damaged: its audio ends after 17.0 s, 25.5 s before the 42.5 s its "
        "header promises; the rest is missing.")
        .arg(APath);
}

struct Opened {
    qint64 lengthAtOpen = -1;
    qint64 promised = -1;
    QString damage;
    QByteArray decoded;
};

Opened openAndDecode(const QString& APath)
{
    Opened result;
    const quint32 channel = BASS_StreamCreateFile(false, APath, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (channel == 0)
        return result;
    result.lengthAtOpen = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    result.damage = BASS_ChannelGetDamage(channel);
    result.promised = BASS_ChannelGetPromisedLength(channel, BASS_POS_BYTE);
    result.decoded = readToEnd(channel);
    BASS_StreamFree(channel);
    return result;
}

// The 42.5 s as a PCM container, and the offset of its audio.
struct Container {
    QByteArray bytes;
    qint64 audioAt = -1;
};

Container container(const char* AKind)
{
    const QByteArray wav = wavFile(kRate, 2, indexedPcm(0, kPromisedFrames));
    if (QLatin1String(AKind) == "wav")
        return { wav, 44 };
    const QString from = scratchPath(QStringLiteral("container-source.wav"));
    const QString to = scratchPath(QStringLiteral("container.") + QLatin1String(AKind));
    writeFile(from, wav);
    const auto made = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), from,
            QStringLiteral("-c:a"),
            QLatin1String(AKind) == "aiff" ? QStringLiteral("pcm_s16be") : QStringLiteral("pcm_s16le"), to });
    if (made.exitCode != 0)
        return {};
    Container result { vlktest::readFileBytes(to), -1 };
    if (QLatin1String(AKind) == "aiff")
        result.audioAt = result.bytes.indexOf("SSND") + 16; // after the offset and block size fields
    else
        result.audioAt = result.bytes.indexOf(QByteArray("data\xF3\xAC\xD3\x11", 8)) + 24;
    return result;
}

// A PCM file cut short keeps the header that states its whole size: it opens with the whole
// frames it holds, says what is missing, and a cut inside a frame gives what the cut on the frame
// before gives.
TEST(CutSource, PcmContainersCutShortSayWhereTheirAudioEnds)
{
    VLK_REQUIRE_TOOL(QStringLiteral("ffmpeg"));
    const QByteArray kept = indexedPcm(0, kKeptFrames);
    for (const char* kind : { "wav", "w64", "aiff" }) {
        SCOPED_TRACE(kind);
        const Container whole = container(kind);
        ASSERT_GT(whole.audioAt, 0);
        const struct {
            const char* name;
            qint64 bytes;
            bool damaged;
        } cases[] = {
            { "whole", whole.bytes.size(), false },
            { "cut after a whole frame", whole.audioAt + kKeptFrames * 4, true },
            { "cut 3 bytes into a frame", whole.audioAt + kKeptFrames * 4 + 3, true },
            { "cut 1 byte into a frame", whole.audioAt + kKeptFrames * 4 + 1, true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString path = scratchPath(QStringLiteral("cut.") + QLatin1String(kind));
            writeFile(path, whole.bytes.left(c.bytes));
            const Opened opened = openAndDecode(path);
            if (!c.damaged) {
                EXPECT_EQ(opened.damage, QString());
                EXPECT_EQ(opened.promised, -1);
                EXPECT_EQ(opened.lengthAtOpen, kPromisedFrames * 4);
                EXPECT_EQ(opened.decoded.size(), kPromisedFrames * 4);
                continue;
            }
            EXPECT_EQ(opened.damage, cutText(path));
            EXPECT_EQ(opened.promised, kPromisedFrames * 4);
            EXPECT_EQ(opened.lengthAtOpen, kKeptFrames * 4) << "a partial frame is not audio";
            EXPECT_TRUE(opened.decoded == kept) << opened.decoded.size();
        }
    }
}

// A WAV header written before its length was known states none: the file is not damaged, and it
// holds the whole frames there are. One that promises audio and holds none is refused in words.
TEST(CutSource, WavWithoutAStatedSizeOrWithoutAudio)
{
    const QByteArray pcm = indexedPcm(0, kKeptFrames);
    for (const quint32 stated : { 0u, 0xFFFFFFFFu }) {
        SCOPED_TRACE(stated);
        const QString path = scratchPath(QStringLiteral("streamed.wav"));
        writeFile(path, makeWavHeader(kRate, 2, stated) + pcm + QByteArray(3, '\x7F'));
        const Opened opened = openAndDecode(path);
        EXPECT_EQ(opened.damage, QString());
        EXPECT_EQ(opened.lengthAtOpen, pcm.size());
        EXPECT_TRUE(opened.decoded == pcm) << opened.decoded.size();
    }

    const QString empty = scratchPath(QStringLiteral("header only.wav"));
    writeFile(empty, makeWavHeader(kRate, 2, quint32(kPromisedFrames * 4)));
    EXPECT_EQ(BASS_StreamCreateFile(false, empty, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(BASS_ErrorGetDetail(),
        QStringLiteral(
            "The file \"%1\" is damaged: its header promises 42.5 s of audio, but no audio follows it.")
            .arg(empty));
}

// A FLAC file cut anywhere knows at opening the length a decode from the start gives and says it
// is damaged; a whole one with a tag after its last frame is not.
TEST(CutSource, FlacCutAnywhereKnowsItsLengthAtOpening)
{
    for (const char* kind : { "flac", "flac24" }) {
        SCOPED_TRACE(kind);
        const QString source = sourceFile(QString::fromLatin1(kind));
        if (source.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("encoder missing");
        const QByteArray whole = vlktest::readFileBytes(source);
        const QString path = scratchPath(QStringLiteral("cut-%1.flac").arg(QLatin1String(kind)));
        const QByteArray id3v1 = QByteArray("TAG") + QByteArray(125, ' ');
        writeFile(path, whole + id3v1);
        Opened opened = openAndDecode(path);
        EXPECT_EQ(opened.damage, QString());
        EXPECT_EQ(opened.promised, -1);
        EXPECT_EQ(opened.lengthAtOpen, kSourceFrames * 4);

        for (const double share : { 0.05, 0.4, 0.6, 0.97, 0.9995 }) {
            SCOPED_TRACE(share);
            writeFile(path, whole.left(qsizetype(whole.size() * share)));
            opened = openAndDecode(path);
            EXPECT_TRUE(opened.damage.startsWith(
                QStringLiteral("The file \"%1\" is damaged: its audio ends after ").arg(path)))
                << opened.damage.toStdString();
            EXPECT_EQ(opened.lengthAtOpen, opened.decoded.size());
            EXPECT_EQ(opened.promised, kSourceFrames * 4);
            EXPECT_LT(opened.decoded.size(), kSourceFrames * 4);
            if (QLatin1String(kind) == "flac") {
                EXPECT_TRUE(opened.decoded == indexedPcm(0, opened.decoded.size() / 4));
            }
        }
    }
}

} // namespace
