/*
 * Tests a single Vorbis comment field and the FLAC picture block. A field reads one
 * length-prefixed KEY=value comment from a stream, normalising the key and rescaling small
 * V2_RATING values, and writes the same form back with Size() matching its bytes; it also
 * classifies keys for writers and exports XML lines. TFLACPicture tests round-trip the picture
 * block, reject lengths that run past the data, build a picture from an ID3v2 picture frame with
 * its size decoded from the image bytes, and save the picture data to a file named after its
 * description.
 */
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"

#include "taglib/VorbisTestFiles.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

namespace {

// Frames text as one comment: a 32-bit little-endian byte count followed by the bytes, so "TITLE="
// becomes a length of 6 and then its six bytes.
QByteArray comment(const QByteArray& text)
{
    return ByteEncode::uint32LE(quint32(text.size())) + text;
}

struct ReadCase {
    const char* raw;
    const char* key;
    const char* value;
};

class CommentReading : public ::testing::TestWithParam<ReadCase> { };

TEST_P(CommentReading, SplitsKeyAndValue)
{
    const ReadCase& c = GetParam();
    MemoryStream stream(comment(QByteArray(c.raw)));
    TDRVVorbisCommentField field(QString(), false);
    field.LoadFromStream(stream, false);
    EXPECT_EQ(field.Key(), QString::fromUtf8(c.key));
    EXPECT_EQ(field.Content(), QString::fromUtf8(c.value));
    // Reading consumes exactly the length prefix and the comment bytes, leaving the stream at its
    // end.
    EXPECT_EQ(stream.position(), stream.size());
}

// The key is trimmed and uppercased and splits at the first "=", so "a=b=c" keeps "b=c"; with no
// "=" the whole text is the content. V2_RATING values 1 and 3 are scaled by 51 (1 → 51, 3 → 153),
// while 200, 261 and plain RATING values are kept as read.
INSTANTIATE_TEST_SUITE_P(Cases, CommentReading,
    ::testing::Values(ReadCase { " artist =Anna", "ARTIST", "Anna" }, ReadCase { "a=b=c", "A", "b=c" },
        ReadCase { "no equals sign", "", "no equals sign" }, ReadCase { "TITLE=", "TITLE", "" },
        ReadCase { "Title=\xc3\x84rger \xe2\x82\xac", "TITLE", "\u00c4rger \u20ac" },
        ReadCase { "V2_RATING=3", "V2_RATING", "153" }, ReadCase { "v2_rating=1", "V2_RATING", "51" },
        ReadCase { "V2_RATING=200", "V2_RATING", "200" }, ReadCase { "V2_RATING=261", "V2_RATING", "261" },
        ReadCase { "RATING=3", "RATING", "3" }));

TEST(CommentReadingLimits, LengthBeyondTheStreamLeavesTheFieldEmpty)
{
    // Each length claims more than the 11 bytes that follow, including values at or above 2^31
    // that turn negative as signed 32-bit numbers.
    const QByteArray lengths[] = { ByteEncode::uint32LE(100), ByteEncode::uint32LE(0xFFFFFFFF),
        ByteEncode::uint32LE(0x80000000) };
    for (const QByteArray& length : lengths) {
        MemoryStream stream(length + "TITLE=short");
        TDRVVorbisCommentField field(QString(), false);
        field.LoadFromStream(stream, false);
        EXPECT_TRUE(field.Key().isEmpty());
        EXPECT_FALSE(field.Exists());
        // The stream is not advanced past the comment.
        EXPECT_EQ(stream.position(), 4);
    }
    // Only two bytes, too few even for the four-byte length.
    MemoryStream truncated(QByteArray("\x05\x00", 2));
    TDRVVorbisCommentField field(QString(), false);
    field.LoadFromStream(truncated, false);
    EXPECT_FALSE(field.Exists());
}

TEST(CommentReadingLimits, NotesAnOggPageHeaderInTheText)
{
    // The text holds the Ogg capture pattern "OggS", which the field reports through ContainsOggS.
    MemoryStream stream(comment("COMMENT=abcOggS\x00\x02xyz"));
    TDRVVorbisCommentField field(QString(), false);
    field.LoadFromStream(stream, false);
    EXPECT_TRUE(field.ContainsOggS());
}

TEST(CommentWriting, SizeMatchesTheBytesWrittenAndReadsBack)
{
    TDRVVorbisCommentField field(QString(), false);
    // Characters of two, three and four UTF-8 bytes check that Size() counts encoded bytes.
    field.SetData(QStringLiteral("TITLE"), QStringLiteral("\u00c4pfel \u20ac \U0001F600"));
    MemoryStream stream;
    field.SaveToStream(stream);
    EXPECT_EQ(stream.size(), qint64(field.Size()));
    // The length prefix counts everything after its own four bytes.
    EXPECT_EQ(ByteView(stream.bytes()).uint32LE(0), quint32(stream.size() - 4));

    stream.setPosition(0);
    TDRVVorbisCommentField back(QString(), false);
    back.LoadFromStream(stream, false);
    EXPECT_EQ(back.Key(), field.Key());
    EXPECT_EQ(back.Content(), field.Content());
}

struct KeyCase {
    const char* key;
    bool known;
    bool replayGain;
    bool copyNeeded;
};

class KeyKinds : public ::testing::TestWithParam<KeyCase> { };

TEST_P(KeyKinds, AnswerWhatTheWritersAsk)
{
    const KeyCase& c = GetParam();
    // The key comes in through the constructor; the last three columns of each case give the
    // answers a writer gets.
    TDRVVorbisCommentField field(QString::fromLatin1(c.key), true);
    EXPECT_EQ(field.KnowField(), c.known);
    EXPECT_EQ(field.IsReplayGainField(), c.replayGain);
    EXPECT_EQ(field.IsCopyNeeded(), c.copyNeeded);
}

// Matching ignores case, as both MUSICIP_PUID spellings show. REPLAYGAIN_REFERENCE_LOUDNESS is a
// replay gain key but not a known one; unknown keys, V2_SUBTRACKS and replay gain keys need
// copying, while TITLE and MUSICIP_PUID do not.
INSTANTIATE_TEST_SUITE_P(Cases, KeyKinds,
    ::testing::Values(KeyCase { "musicip_puid", true, false, false }, KeyCase { "MUSICIP_PUID", true, false, false },
        KeyCase { "title", true, false, false }, KeyCase { "V2_SUBTRACKS", true, false, true },
        KeyCase { "REPLAYGAIN_TRACK_GAIN", true, true, true },
        KeyCase { "REPLAYGAIN_REFERENCE_LOUDNESS", false, true, true }, KeyCase { "WHATEVER", false, false, true }));

TEST(FLACPicture, BlockRoundTripsWithItsLength)
{
    TFLACPicture picture;
    picture.SetPicture(3, QStringLiteral("image/png"), QString(), QByteArray(1000, 'p'), 16, 8, 24, 0);
    // 1000 data bytes plus 41 of fixed fields: type 4, MIME length 4, "image/png" 9, description
    // length 4, empty description, width, height, depth and colour count 16, and data length 4.
    EXPECT_EQ(picture.GetFrameSize(), 1041);
    MemoryStream stream;
    picture.SaveToStream(stream);
    const ByteView block(stream.bytes());
    // Block type 6 marks a FLAC picture block, followed by the 24-bit big-endian length 1041.
    EXPECT_EQ(block.at(0), 6);
    EXPECT_EQ(block.uint24BE(1), 1041u);
    EXPECT_EQ(stream.size(), 4 + 1041);

    TFLACPicture back;
    // The offset 4 skips the block header written above; loading leaves the stream at its end and
    // records that offset.
    back.LoadFromStream(stream, qint64(4));
    EXPECT_EQ(stream.position(), stream.size());
    EXPECT_EQ(back.PictureType(), 3u);
    EXPECT_EQ(back.MIME(), QStringLiteral("image/png"));
    EXPECT_EQ(back.MIMESize(), 9u);
    EXPECT_EQ(back.Width(), 16u);
    EXPECT_EQ(back.Height(), 8u);
    EXPECT_EQ(back.ColorDepth(), 24u);
    EXPECT_EQ(back.PictureData(), QByteArray(1000, 'p'));
    EXPECT_EQ(back.Offset(), 4);
    EXPECT_TRUE(back.Exists());
}

TEST(FLACPicture, DescriptionIsUtf8)
{
    TFLACPicture picture;
    picture.SetPicture(0, QStringLiteral("image/jpeg"), QStringLiteral("Caf\u00e9"), QByteArray(10, 'j'));
    // "Café" is four characters but five UTF-8 bytes.
    EXPECT_EQ(picture.DescriptionSize(), 5u);
    MemoryStream stream;
    picture.SaveToStream(stream);
    TFLACPicture back;
    back.LoadFromStream(stream, qint64(4));
    EXPECT_EQ(back.Description(), QStringLiteral("Caf\u00e9"));
}

TEST(FLACPicture, LengthsPastTheEndRaise)
{
    TFLACPicture picture;
    picture.SetPicture(3, QStringLiteral("image/png"), QStringLiteral("d"), QByteArray(100, 'p'));
    MemoryStream stream;
    picture.SaveToStream(stream);
    const QByteArray body = stream.bytes().mid(4);
    // Cut in every field, and lengths that lie about what follows.
    for (int cut = 0; cut < body.size(); cut += 7) {
        MemoryStream truncated(body.left(cut));
        TFLACPicture back;
        EXPECT_THROW(back.LoadFromStream(truncated, qint64(0)), EDRVAudioFile) << "cut at " << cut;
    }
    // Offsets of the MIME length (after the 4-byte type), the description length (4 + 4 + 9 = 17)
    // and the data length (17 + 4 + 1 for "d" + 16 for the four size fields = 38); each is
    // overwritten with a huge length.
    for (int at : { 4, 4 + 4 + 9, 4 + 4 + 9 + 4 + 1 + 16 }) {
        QByteArray lying = body;
        lying.replace(at, 4, ByteEncode::uint32BE(0xFFFFFFF0));
        MemoryStream stream2(lying);
        TFLACPicture back;
        EXPECT_THROW(back.LoadFromStream(stream2, qint64(0)), EDRVAudioFile) << "length at " << at;
    }
}

} // namespace

namespace {

struct XmlCase {
    const char* key;
    const char* value;
    const char* line;
};

class CommentXml : public ::testing::TestWithParam<XmlCase> { };

TEST_P(CommentXml, ExportLine)
{
    const XmlCase& c = GetParam();
    TDRVVorbisCommentField field(QString(), false);
    field.SetData(QString::fromLatin1(c.key), QString::fromUtf8(c.value));
    EXPECT_EQ(field.ToXML(), QString::fromUtf8(c.line));
}

// Empty content exports as an empty line; "<" is escaped; LYRICS adds language and description
// attributes and turns the line break into an escaped "<br/>"; V2_SUBTRACKS drops the XML
// declaration and embeds its element unescaped.
INSTANTIATE_TEST_SUITE_P(Cases, CommentXml,
    ::testing::Values(XmlCase { "TITLE", "a<b", "  <TagField name=\"TITLE\" content=\"a&lt;b\"/>" },
        XmlCase { "TITLE", "", "" },
        XmlCase { "LYRICS", "one\r\ntwo", "  <TagField name=\"LYRICS\" language=\"\" description=\"\" content=\"one&lt;br/&gt;two\"/>" },
        XmlCase { "LYRICS", "", "" },
        XmlCase { "V2_SUBTRACKS", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><st n=\"1\"/>",
            "  <TagField name=\"V2_SUBTRACKS\" description=\"\"><st n=\"1\"/></TagField>" }));

} // namespace

#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace {

// Encodes a blue image of the given size and Qt format into memory, giving real image bytes whose
// size the picture code can decode.
QByteArray encodedImage(const char* format, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TEST(FLACPictureFromID3v2, TakesTheFrameAndDecodesItsSize)
{
    TDRVID3v2AttachedPictureField frame(QStringLiteral("APIC"), true);
    frame.SetMIMEType(QStringLiteral("image/jpg"));
    frame.SetPictureType(3);
    frame.SetDescription(QStringLiteral("Caf\u00e9"));
    MemoryStream jpeg(encodedImage("JPEG", 40, 30));
    frame.LoadPictureFromStream(jpeg);

    TFLACPicture picture;
    picture.AssignFromAPIC(frame);
    // "image/jpg" comes back as "image/jpeg", so MIMESize is 10 rather than 9.
    EXPECT_EQ(picture.MIME(), QStringLiteral("image/jpeg"));
    EXPECT_EQ(picture.MIMESize(), 10u);
    EXPECT_EQ(picture.Description(), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(picture.DescriptionSize(), 5u);
    EXPECT_EQ(picture.PictureData(), jpeg.bytes());
    EXPECT_EQ(picture.PictureSize(), quint32(jpeg.size()));
    // Width, height and a depth of 24 are decoded from the JPEG bytes, not taken from the frame.
    EXPECT_EQ(picture.Width(), 40u);
    EXPECT_EQ(picture.Height(), 30u);
    EXPECT_EQ(picture.ColorDepth(), 24u);
    EXPECT_EQ(picture.PictureTypeDisplay(), QStringLiteral("Cover (front)"));

    frame.SetMIMEType(QStringLiteral("image/png"));
    MemoryStream png(encodedImage("PNG", 7, 5));
    frame.LoadPictureFromStream(png);
    picture.AssignFromAPIC(frame);
    EXPECT_EQ(picture.Width(), 7u);
    EXPECT_EQ(picture.Height(), 5u);

    // Damaged bytes and unknown kinds keep zeros.
    frame.SetMIMEType(QStringLiteral("image/gif"));
    // A GIF MIME type, and below that JPEG bytes that cannot be decoded, both leave the width at
    // 0.
    picture.AssignFromAPIC(frame);
    EXPECT_EQ(picture.Width(), 0u);
    frame.SetMIMEType(QStringLiteral("image/jpeg"));
    MemoryStream junk(QByteArray(100, '\xff'));
    frame.LoadPictureFromStream(junk);
    picture.AssignFromAPIC(frame);
    EXPECT_EQ(picture.Width(), 0u);
}

TEST(FLACPictureFromID3v2, TypeNamesBeyondTheTableAreOther)
{
    TFLACPicture picture;
    picture.SetPicture(300, QStringLiteral("image/png"), QString(), QByteArray(1, 'x'));
    // Picture type 300 lies past the names table and displays as "Other".
    EXPECT_EQ(picture.PictureTypeDisplay(), QStringLiteral("Other"));
}

struct ExportCase {
    const char* description;
    const char* mime;
    bool guidName;
    const char* expectedName;
};

class PictureExport : public ::testing::TestWithParam<ExportCase> { };

TEST_P(PictureExport, NamesTheFileAfterTheDescription)
{
    const ExportCase& c = GetParam();
    vlktest::TempDir dir;
    TFLACPicture picture;
    picture.SetPicture(3, QString::fromLatin1(c.mime), QString::fromUtf8(c.description), QByteArray(70, 'p'));
    // Passes index 0; a file without description is named "(Index 1)", one more than the index.
    const QString file = picture.SavePictureToFilename(dir.path() + "/", 0, false, c.guidName, QString());
    EXPECT_EQ(vlktest::readFileBytes(file), QByteArray(70, 'p'));
    if (c.expectedName)
        EXPECT_EQ(QFileInfo(file).fileName(), QString::fromUtf8(c.expectedName));
    else
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith('{')) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(dir.path()).absolutePath());
}

// With no description the name comes from the index; "/" and ":" become "_"; the GUID option
// yields a name starting with "{"; an unknown MIME type leaves an empty extension after the dot.
INSTANTIATE_TEST_SUITE_P(Cases, PictureExport,
    ::testing::Values(ExportCase { "", "image/png", false, "No Description. (Index 1).png" },
        ExportCase { "a/b:c", "image/jpeg", false, "a_b_c.jpg" }, ExportCase { "", "image/png", true, nullptr },
        ExportCase { "front", "application/x-what", false, "front." }));

} // namespace
