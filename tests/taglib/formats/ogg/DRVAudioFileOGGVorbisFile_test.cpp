/*
 * Drives the Ogg Vorbis analyser, the comment writer behind TDRVAudioFileOGGVorbisFile::SaveTag
 * and the TRemoveOggVorbisTagsHelper stripper against files made by external tools. Each OggFiles
 * test starts from a fresh 3 s stereo tone tagged with a title and a comment. It records an MD5 of
 * the audio packets so every rewrite can be shown to leave the audio alone. layoutOf parses the
 * comment page into an OggCommentPage, whose positions, lacing, packet size, vendor and checksum
 * state are compared before and after a write. A writer must either leave a file that ogginfo
 * accepts, or throw (SaveTag) or return false (stripper) and leave the bytes as they were, with no
 * file named by the path plus a tilde left over.
 */
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"

#include "taglib/VorbisTestFiles.h"
#include "taglib/formats/ogg/OggCommentPage.h"
#include "taglib/formats/ogg/RemoveOggVorbisTagsHelper.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace vorbistest;

namespace {

OggCommentPage layoutOf(const QString& path, qint64 firstPage = 0)
{
    FileStream stream(path, FileStream::Mode::Read);
    OggCommentPage layout;
    // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT cannot be used in a function
    // returning a value; a failed Read still returns the layout.
    EXPECT_TRUE(layout.Read(stream, firstPage));
    return layout;
}

QByteArray lacingOf(const OggCommentPage& layout)
{
    // An Ogg page header has 27 fixed bytes before its segment table, so this yields the second
    // page's lacing values.
    return layout.SecondPageHeader.mid(27);
}

void saveComments(const QString& path, const QList<QPair<QString, QString>>& comments)
{
    TDRVAudioFileVorbisCommentTag tag;
    for (const auto& c : comments)
        tag.SetContentByKey(c.first, c.second);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.SaveTag(path, &tag, true);
}

class OggFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools({ "sox", "oggenc", "vorbiscomment", "ogginfo", "ffmpeg" }))
            VLK_SKIP_WITHOUT_TOOL("sox, vorbis-tools or ffmpeg missing");
        path = dir.file("tone.ogg");
        // A 3 s file with a title and a COMMENT field, which the stripper test reads back.
        ASSERT_TRUE(makeOgg(path, 3, { "-t", "Old title", "-c", "COMMENT=old" }));
        audio = audioPacketsMd5(path);
        ASSERT_FALSE(audio.isEmpty());
    }
    vlktest::TempDir dir;
    QString path;
    QByteArray audio;
};

TEST_F(OggFiles, AnalyserReadsTheStreamProperties)
{
    FileStream stream(path, FileStream::Mode::Read);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, path, 0);
    EXPECT_TRUE(ogg.Exists());
    EXPECT_EQ(ogg.FileType(), "OGG");
    EXPECT_TRUE(ogg.IsVBR());
    EXPECT_EQ(ogg.Version(), "Vorbis");
    EXPECT_EQ(ogg.Channels(), 2);
    EXPECT_EQ(ogg.SampleRate(), 44100u);
    EXPECT_EQ(ogg.Samples(), 3 * 44100);
    EXPECT_EQ(ogg.Duration(), 3u);
    // Bitrate is the whole file size over 3 s, rounded to kbit/s.
    EXPECT_EQ(ogg.Bitrate(), quint32(qRound(QFileInfo(path).size() * 8 / 3.0 / 1000)));
    const OggCommentPage layout = layoutOf(path);
    // The comments start 7 bytes into the packet, after the type byte and the word vorbis.
    EXPECT_EQ(ogg.VorbisCommentsOffset(), layout.BodyPos + 7);
    EXPECT_EQ(ogg.Info().SPagePos, layout.SecondPagePos);

    TDRVAudioFileVorbisCommentTag tag;
    tag.LoadFromStream(&stream, path, ogg.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
    EXPECT_EQ(tag.GetContentByKey("TITLE"), "Old title");
    EXPECT_FALSE(tag.ContainsOggSegments());
}

TEST_F(OggFiles, SaveTagRebuildsTheSecondPage)
{
    const OggCommentPage before = layoutOf(path);
    ASSERT_TRUE(before.PacketEndsOnPage);
    // oggenc puts the setup packet on the same page, after the comments.
    ASSERT_GT(lacingOf(before).size(), before.PacketSegments);

    saveComments(path, { { "TITLE", "T" }, { "ARTIST", "A" } });
    EXPECT_EQ(ogginfoProblems(path), QString());
    EXPECT_EQ(vorbisCommentList(path), QStringList({ "TITLE=T", "ARTIST=A" }));
    EXPECT_EQ(audioPacketsMd5(path), audio);
    const OggCommentPage after = layoutOf(path);
    // Lacing values after the comment packet's segments belong to the setup packet and must come
    // through unchanged.
    EXPECT_EQ(lacingOf(after).mid(after.PacketSegments), lacingOf(before).mid(before.PacketSegments));
    EXPECT_EQ(after.Vendor, "Xiph.Org libVorbis I 20020717");
    EXPECT_FALSE(QFile::exists(path + "~"));
}

TEST_F(OggFiles, PacketOfExactly510BytesGetsATerminatingZero)
{
    // Header 7, vendor 4 + 29, count 4, one comment 4 + 461, framing 1: 510 bytes.
    saveComments(path, { { "TITLE", QString(455, 'x') } });
    const OggCommentPage layout = layoutOf(path);
    EXPECT_EQ(layout.PacketSize, 510);
    // A packet of exactly 2 × 255 bytes ends on two 255 lacing values, so Ogg needs a 0 after them
    // to mark the packet's end.
    EXPECT_EQ(lacingOf(layout).left(3), QByteArray("\xff\xff\x00", 3));
    EXPECT_EQ(ogginfoProblems(path), QString());
}

TEST_F(OggFiles, PacketSpanningPagesIsRepaginated)
{
    const QString big = QString(100 * 1024, 'b');
    saveComments(path, { { "TITLE", "T" }, { "DESCRIPTION", big } });
    EXPECT_EQ(ogginfoProblems(path), QString());
    EXPECT_EQ(audioPacketsMd5(path), audio);
    EXPECT_EQ(vorbisCommentList(path), QStringList({ "TITLE=T", "DESCRIPTION=" + big }));
    // A 100 KiB comment cannot fit one page, so the packet continues on the next.
    EXPECT_FALSE(layoutOf(path).PacketEndsOnPage);

    // The facade meets cut comments in such a file and rereads them through the editor.
    FileStream stream(path, FileStream::Mode::Read);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, path, 0);
    TDRVAudioFileVorbisCommentTag tag;
    tag.LoadFromStream(&stream, path, ogg.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
    // Read from the analyser's offset, the comments come out cut at the page boundary;
    // LoadVorbisTagsFromOggFile rereads them whole from the file after the stream is closed.
    EXPECT_TRUE(tag.ContainsOggSegments());
    stream.close();
    tag.LoadVorbisTagsFromOggFile(path);
    EXPECT_EQ(tag.GetContentByKey("DESCRIPTION"), big);

    // From a spanning packet back to a small one.
    saveComments(path, { { "TITLE", "small" } });
    EXPECT_EQ(ogginfoProblems(path), QString());
    EXPECT_EQ(vorbisCommentList(path), QStringList({ "TITLE=small" }));
    EXPECT_EQ(audioPacketsMd5(path), audio);
}

TEST_F(OggFiles, StripperKeepsTheVendorAndAudio)
{
    const QByteArray vendor = layoutOf(path).Vendor;
    TRemoveOggVorbisTagsHelper reader;
    ASSERT_TRUE(reader.ReadFromFile(path));
    EXPECT_EQ(reader.Title(), "Old title");
    EXPECT_EQ(reader.Comment(), "old");
    ASSERT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
    EXPECT_EQ(vorbisCommentList(path), QStringList());
    EXPECT_EQ(ogginfoProblems(path), QString());
    EXPECT_EQ(audioPacketsMd5(path), audio);
    const OggCommentPage layout = layoutOf(path);
    EXPECT_EQ(layout.Vendor, vendor);
    EXPECT_TRUE(layout.Comments.isEmpty());
}

TEST_F(OggFiles, StripperHandlesASpanningPacket)
{
    saveComments(path, { { "DESCRIPTION", QString(80 * 1024, 'd') } });
    ASSERT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
    EXPECT_EQ(vorbisCommentList(path), QStringList());
    EXPECT_EQ(ogginfoProblems(path), QString());
    EXPECT_EQ(layoutOf(path).Vendor, "Xiph.Org libVorbis I 20020717");
    EXPECT_EQ(audioPacketsMd5(path), audio);
}

// The stripper removes every tag: the ID3v2 tag in front of the stream, which players show, too.
TEST_F(OggFiles, LeadingID3v2TagStopsSaveTagAndGoesWithTheStripper)
{
    // A 10-byte ID3v2 header whose size byte is 10, followed by those 10 zero bytes.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + QByteArray(10, '\0');
    const QByteArray framed = id3 + vlktest::readFileBytes(path);
    ASSERT_TRUE(vlktest::writeFileBytes(path, framed));
    // SaveTag refuses a file with a leading ID3v2 tag and leaves it byte for byte as it was.
    EXPECT_THROW(saveComments(path, { { "TITLE", "T" } }), EDRVAudioFile);
    EXPECT_EQ(vlktest::readFileBytes(path), framed);
    EXPECT_FALSE(QFile::exists(path + "~"));

    ASSERT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
    const QByteArray stripped = vlktest::readFileBytes(path);
    EXPECT_TRUE(stripped.startsWith("OggS"));
    EXPECT_TRUE(layoutOf(path).Comments.isEmpty());
    EXPECT_EQ(audioPacketsMd5(path), audio);
}

TEST_F(OggFiles, FileWithoutCommentHeaderIsLeftAlone)
{
    QByteArray bytes = vlktest::readFileBytes(path);
    const OggCommentPage layout = layoutOf(path);
    // Overwrites the packet type byte of the comment header, so no comment header is found.
    bytes[layout.BodyPos] = '\x07';
    ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
    FileStream stream(path, FileStream::Mode::Read);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, path, 0);
    stream.close();
    EXPECT_TRUE(ogg.Exists());
    EXPECT_EQ(ogg.VorbisCommentsOffset(), -1);
    EXPECT_THROW(saveComments(path, { { "TITLE", "T" } }), EDRVAudioFile);
    EXPECT_FALSE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
    EXPECT_EQ(vlktest::readFileBytes(path), bytes);
}

TEST_F(OggFiles, SecondPageFailingItsChecksumIsLeftAlone)
{
    // Readers skip such a page; rebuilding it in place would give damaged header bytes a fresh,
    // valid checksum.
    const QByteArray good = vlktest::readFileBytes(path);
    const OggCommentPage layout = layoutOf(path);
    ASSERT_TRUE(layout.SecondPageIntact);
    // At least 100 bytes of setup packet must follow the comments for the second case to land
    // inside it.
    ASSERT_GT(layout.BodySize - layout.PacketSize, 100);
    // Page header bytes 22 to 25 hold the CRC, so the third case damages the stored checksum
    // rather than the data it covers.
    const struct {
        const char* name;
        qint64 at;
    } cases[] = {
        { "a byte of the vendor", layout.BodyPos + 15 },
        { "a byte of the setup packet", layout.BodyPos + layout.PacketSize + 100 },
        { "the stored checksum", layout.SecondPagePos + 22 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        // Flipping bit 5 of one byte makes the page disagree with its stored CRC.
        bad[c.at] = char(bad.at(c.at) ^ 0x20);
        ASSERT_TRUE(vlktest::writeFileBytes(path, bad));
        EXPECT_FALSE(layoutOf(path).SecondPageIntact);
        EXPECT_THROW(saveComments(path, { { "TITLE", "T" } }), EDRVAudioFile);
        EXPECT_EQ(vlktest::readFileBytes(path), bad);
        EXPECT_FALSE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
        EXPECT_EQ(vlktest::readFileBytes(path), bad);
        EXPECT_FALSE(QFile::exists(path + "~"));
    }
}

TEST_F(OggFiles, ReadOnlyFileIsRewrittenByBothWriters)
{
    // Read-only for owner and group; the writers must still replace the file and leave it writable
    // by the owner.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    saveComments(path, { { "TITLE", "ro" } });
    EXPECT_EQ(vorbisCommentList(path), QStringList({ "TITLE=ro" }));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_TRUE(TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(path));
    EXPECT_EQ(vorbisCommentList(path), QStringList());
}

TEST_F(OggFiles, SampleCountIsTheWholeGranulePosition)
{
    QByteArray bytes = vlktest::readFileBytes(path);
    const qint64 last = bytes.lastIndexOf("OggS");
    // 3 × 2^32 + 44100 needs more than 32 bits; a reader keeping only the low half would get 44100
    // samples.
    const qint64 granule = (qint64(1) << 32) * 3 + 44100;
    // The granule position is the 8 little-endian bytes at offset 6 of the last page's header.
    bytes.replace(last + 6, 8, ByteEncode::uint64LE(quint64(granule)));
    MemoryStream stream(bytes);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, QString(), 0);
    EXPECT_EQ(ogg.Samples(), granule);
    EXPECT_EQ(ogg.Duration(), quint32(qRound64(double(granule) / 44100)));
}

TEST(OggShortStream, HasNoDurationOrBitrate)
{
    if (!haveTools({ "sox", "oggenc" }))
        VLK_SKIP_WITHOUT_TOOL("sox or oggenc missing");
    vlktest::TempDir dir;
    const QString path = dir.file("short.ogg");
    // A 0.3 s stream is expected to give 0 for both duration and bitrate.
    ASSERT_TRUE(makeOgg(path, 0.3));
    FileStream stream(path, FileStream::Mode::Read);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, path, 0);
    EXPECT_TRUE(ogg.Exists());
    EXPECT_EQ(ogg.Duration(), 0u);
    EXPECT_EQ(ogg.Bitrate(), 0u);
}

TEST(OggNotOgg, RandomBytesAreNoStream)
{
    QRandomGenerator random(7);
    // Sizes run from empty, through shorter than one 27-byte page header, to many pages' worth.
    for (int size : { 0, 5, 27, 300, 20000 }) {
        QByteArray bytes(size, '\0');
        for (char& c : bytes)
            c = char(random.bounded(256));
        MemoryStream stream(bytes);
        TDRVAudioFileOGGVorbisFile ogg;
        ogg.LoadFromStream(stream, QString(), 0);
        EXPECT_FALSE(ogg.Exists());
        EXPECT_EQ(ogg.VorbisCommentsOffset(), -1);
    }
}

// Writers given damaged copies either write a whole file or leave it untouched.
TEST_F(OggFiles, DamagedCopiesAreRewrittenWholeOrLeftAlone)
{
    const QByteArray good = vlktest::readFileBytes(path);
    const OggCommentPage layout = layoutOf(path);
    const qint64 headerEnd = layout.BodyPos + layout.BodySize;
    QRandomGenerator random(99);
    const QString damaged = dir.file("damaged.ogg");
    for (int round = 0; round < 12; ++round) {
        QByteArray bad = good;
        // One random bit flipped in the header pages, anywhere from the first page to the end of
        // the comment page's body.
        const qint64 at = random.bounded(int(headerEnd));
        bad[at] = char(bad.at(at) ^ (1 << random.bounded(8)));
        ASSERT_TRUE(vlktest::writeFileBytes(damaged, bad));
        // Either outcome is allowed; only a throw requires the file to be unchanged.
        try {
            saveComments(damaged, { { "TITLE", "T" } });
        } catch (const EDRVAudioFile&) {
            EXPECT_EQ(vlktest::readFileBytes(damaged), bad);
        }
        EXPECT_FALSE(QFile::exists(damaged + "~"));
        // A copy cut 10 bytes before the comment page's end; the stripper's result is not checked,
        // only that it leaves no tilde file.
        ASSERT_TRUE(vlktest::writeFileBytes(damaged, bad.left(headerEnd - 10)));
        TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(damaged);
        EXPECT_FALSE(QFile::exists(damaged + "~"));
    }
}

} // namespace
