/*
 * Fuzzes the MPEG analyser and the ID3v1 and Lyrics3v2 readers with 200 generated files, requiring
 * each pass to stay consistent and finish within 2 s. randomFile fills up to 40000 random bytes.
 * Then, by coin flips from the same generator, it plants frame headers, VBR markers, an ID3v1
 * marker and Lyrics3 footers or whole tags. The fixed seed makes every run see the same files.
 */
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include "support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <random>

namespace {

// Random bytes, sometimes salted with the markers the readers look for, so that the deeper paths
// (frame checks, VBR probes, trailers with lying sizes) see hostile data too.
QByteArray randomFile(std::mt19937& rng)
{
    std::uniform_int_distribution<int> lengthOf(0, 40000);
    std::uniform_int_distribution<int> byte(0, 255);
    QByteArray bytes(lengthOf(rng), '\0');
    for (char& c : bytes)
        c = char(byte(rng));
    // An empty file returns here, before anywhere would be built with the range 0 to -1.
    if (bytes.isEmpty())
        return bytes;
    // Markers that would start before the file or run past its end are dropped, not clipped.
    const auto plant = [&](const QByteArray& marker, qint64 at) {
        if (at >= 0 && at + marker.size() <= bytes.size())
            bytes.replace(at, marker.size(), marker);
    };
    std::uniform_int_distribution<qint64> anywhere(0, bytes.size() - 1);
    for (int i = byte(rng) % 40; i > 0; --i)
        plant(QByteArray("\xFF\xFB\x90\x64", 4), anywhere(rng));
    // Two headers 417 bytes apart, the length of an unpadded 128 kbit/s 44100 Hz frame. Then six
    // zero bytes just after the first header and a Xing tag at offset 36, where the frame builder
    // also puts it.
    if (byte(rng) % 2) {
        const qint64 at = anywhere(rng);
        plant(QByteArray("\xFF\xFB\x90\x64", 4), at);
        plant(QByteArray("\xFF\xFB\x90\x64", 4), at + 417);
        plant(QByteArray(6, '\0'), at + 4 + byte(rng) % 2);
        plant("Xing", at + 36);
    }
    if (byte(rng) % 2)
        plant("Xing", anywhere(rng));
    if (byte(rng) % 2)
        plant("VBRI", anywhere(rng));
    if (byte(rng) % 2)
        plant("LAME3.99", bytes.size() - 8 - byte(rng));
    if (byte(rng) % 2)
        plant("TAG", bytes.size() - 128);
    if (byte(rng) % 2) {
        // The footer ends either at the file's end or just before a 128-byte ID3v1 area; its six
        // digits plus LYRICS200 make the 15 bytes subtracted.
        const qint64 end = bytes.size() - (byte(rng) % 2 ? 128 : 0);
        plant(QByteArray::number(anywhere(rng) % 1000000).rightJustified(6, '0') + "LYRICS200", end - 15);
        plant("LYRICSBEGIN", anywhere(rng));
        plant("ETT99999", anywhere(rng));
    } else if (byte(rng) % 2) {
        // A whole tag whose walk meets random field sizes.
        QByteArray tag = "LYRICSBEGIN";
        for (int f = byte(rng) % 6; f > 0; --f)
            tag += "EAR" + QByteArray::number(byte(rng) * byte(rng) % 100000).rightJustified(5, '0') + "xyz";
        // The footer carries the tag's true size, so only the field sizes lie.
        tag += QByteArray::number(tag.size()).rightJustified(6, '0') + "LYRICS200";
        plant(tag, bytes.size() - tag.size());
    }
    return bytes;
}

// Two hundred files of random bytes with ".mp3" names: each loads or is found untagged and
// without a stream, quickly.
TEST(RandomFiles, LoadOrFailCleanly)
{
    std::mt19937 rng(20240611);
    vlktest::TempDir dir;
    QElapsedTimer slowest;
    qint64 worstMs = 0;
    for (int i = 0; i < 200; ++i) {
        const QString path = dir.file(QStringLiteral("random%1.mp3").arg(i));
        ASSERT_TRUE(vlktest::writeFileBytes(path, randomFile(rng)));
        slowest.start();
        FileStream stream(path, FileStream::Mode::Read);
        ASSERT_TRUE(stream.isOpen());

        TDRVAudioFileMPEGFile analyser;
        analyser.LoadFromStream(stream, path, 0);
        // A second load into the same analyser, at an offset that can lie past the file's end.
        analyser.LoadFromStream(stream, path, i * 97);
        if (analyser.Exists()) {
            EXPECT_FALSE(analyser.Version().isEmpty());
            EXPECT_GT(analyser.SampleRate(), 0u);
        }

        TDRVID3v1Tag id3v1;
        id3v1.LoadFromStream(&stream, path, -128, TSeekOrigin::soEnd);
        TDRVLyrics3v2Tag lyrics;
        // Lyrics3v2 is first looked for just before the ID3v1 tag's size from the end, then at the
        // very end.
        lyrics.LoadFromStream(&stream, path, -id3v1.GetSize(), TSeekOrigin::soEnd);
        lyrics.LoadFromStream(&stream, path, 0, TSeekOrigin::soEnd);
        if (lyrics.Exists()) {
            EXPECT_LE(qint64(lyrics.GetSize()), stream.size());
        }
        // The timer spans opening the stream and all readers for one file, not the writing of it.
        worstMs = std::max(worstMs, slowest.elapsed());
    }
    EXPECT_LT(worstMs, 2000) << "one file took too long";
}

} // namespace
