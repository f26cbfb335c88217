/*
 * Checks the attached-picture frame field from both ends. Frames are built with id3test helpers
 * and read by loading a frame header and then calling LoadFromStream. Frames are also written with
 * SaveToStream, and the tests compare either the raw bytes or the parsed members. Pictures come
 * from QImage encoded in memory, or from hand-made byte runs that only begin like a JPEG, GIF,
 * WebP or bitmap. Further tests cover ReadPictureGeometry across several formats, the 2.2 PIC
 * frame, loading from and saving to files, Base64ToStr, and the XML export, which writes the
 * picture to a file named in the exported line.
 */
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include "id3v2_test_util.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

using id3test::bytes;

namespace {

// Wraps the body in an APIC frame and loads the header first, so the stream sits at the start of
// the body before the field reads it; unsynchronised is passed straight to the field's reader.
std::unique_ptr<TDRVID3v2AttachedPictureField> readPicture(const QByteArray& data, bool unsynchronised = false)
{
    MemoryStream stream(id3test::frame("APIC", data));
    TID3v2FrameHeader header;
    header.LoadFromStream(stream, {});
    auto picture = std::make_unique<TDRVID3v2AttachedPictureField>(header, QString());
    picture->LoadFromStream(stream, unsynchronised);
    return picture;
}

// Encodes a solid width-by-height image in memory with the writer named by kind; the result is
// empty when Qt has no writer for that kind, and the geometry test reports that as a failure.
QByteArray encodedImage(QImage::Format format, const char* kind, int width = 40, int height = 30)
{
    QImage image(width, height, format);
    // An indexed image needs its colour table before fill, and fill(2) then points every pixel at
    // palette entry 2.
    if (format == QImage::Format_Indexed8) {
        image.setColorCount(4);
        for (int i = 0; i < 4; ++i)
            image.setColor(i, qRgb(i * 60, 10, 200 - i * 40));
        image.fill(2);
    } else {
        image.fill(QColor(10, 120, 200, 128));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind);
    return bytes;
}

QByteArray fakeJpeg(int size)
{
    // Begins with the JPEG start marker and a JFIF APP0 header, then pads with 0x11 up to size
    // bytes; nothing after that header describes the image, so ReadPictureGeometry finds no size
    // in it.
    QByteArray data = bytes({ 0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10 }) + "JFIF";
    data.resize(size, '\x11');
    return data;
}

} // namespace

TEST(ID3v2AttachedPicture, PngRoundTripsByteForByteWithItsGeometry)
{
    const QByteArray png = encodedImage(QImage::Format_RGB888, "PNG");
    // The picture must be larger than 64 bytes, because the field counts a picture as present only
    // from 65 bytes on.
    ASSERT_GT(png.size(), 64);
    // A new field holds no data; the MIME type, picture type and description set before the load
    // must survive it, because the expected frame carries them.
    TDRVID3v2AttachedPictureField picture("APIC", true);
    picture.SetMIMEType("image/png");
    picture.SetPictureType(3);
    picture.SetDescription("Front");
    MemoryStream source(png);
    picture.LoadPictureFromStream(source);

    MemoryStream out;
    picture.SaveToStream(out, {});
    // Expected body: encoding byte 0, the MIME type and its terminator, type byte 3, the
    // description and its terminator, then the PNG unchanged.
    const QByteArray expectedData = QByteArray(1, 0) + "image/png" + QByteArray(1, 0) + QByteArray(1, 3) + "Front"
        + QByteArray(1, 0) + png;
    EXPECT_EQ(out.bytes(), id3test::frame("APIC", expectedData));

    const auto copy = readPicture(expectedData);
    EXPECT_TRUE(copy->Exists());
    EXPECT_EQ(copy->PictureData(), png);
    EXPECT_EQ(copy->MIMEType(), "image/png");
    EXPECT_EQ(copy->Description(), "Front");
    EXPECT_EQ(copy->PictureTypeDisplay(), "Cover (front)");
    EXPECT_EQ(copy->GetFileExtension(), "png");
    // A 40 by 30 RGB888 image reports depth 24, three 8-bit channels.
    EXPECT_EQ(copy->GetPictureGeometry(), (TPictureGeometry { 40, 30, 24 }));
}

TEST(ID3v2AttachedPicture, GeometryOfEachPictureKind)
{
    struct Case {
        QImage::Format format;
        const char* kind;
        const char* extension;
        quint32 depth;
    };
    // Depth follows the pixel format, not the container: ARGB32 PNG gives 32, while indexed or
    // greyscale PNG and greyscale JPG give 8.
    const Case cases[] = {
        { QImage::Format_ARGB32, "PNG", "png", 32 },
        { QImage::Format_Indexed8, "PNG", "png", 8 },
        { QImage::Format_Grayscale8, "PNG", "png", 8 },
        { QImage::Format_RGB888, "JPG", "jpg", 24 },
        { QImage::Format_Grayscale8, "JPG", "jpg", 8 },
        { QImage::Format_RGB888, "BMP", "bmp", 24 },
    };
    for (const Case& c : cases) {
        const QByteArray data = encodedImage(c.format, c.kind, 17, 9);
        if (data.isEmpty()) {
            ADD_FAILURE() << "no writer for " << c.kind;
            continue;
        }
        EXPECT_EQ(ReadPictureGeometry(data, c.extension), (TPictureGeometry { 17, 9, c.depth })) << c.kind;
    }
    // Each of these returns an empty TPictureGeometry: a PNG cut to 20 bytes, a JPEG-like run
    // without image data, a three-byte bitmap, and real PNG bytes passed with the extension gif.
    EXPECT_EQ(ReadPictureGeometry(encodedImage(QImage::Format_RGB888, "PNG").left(20), "png"), TPictureGeometry());
    EXPECT_EQ(ReadPictureGeometry(fakeJpeg(100), "jpg"), TPictureGeometry());
    EXPECT_EQ(ReadPictureGeometry(bytes({ 'B', 'M', 1 }), "bmp"), TPictureGeometry());
    EXPECT_EQ(ReadPictureGeometry(encodedImage(QImage::Format_RGB888, "PNG"), "gif"), TPictureGeometry());
}

TEST(ID3v2AttachedPicture, ReadsAJpegFrame)
{
    // The 19 header bytes are encoding 0, "image/jpeg" and its zero (11), type 3, and "Front" and
    // its zero (6); the picture is the 5000 bytes after them.
    const auto picture = readPicture(QByteArray("\0image/jpeg\0\x03" "Front\0", 19) + fakeJpeg(5000));
    EXPECT_EQ(picture->PictureSize(), 5000);
    EXPECT_EQ(picture->PictureTypeDisplay(), "Cover (front)");
    EXPECT_EQ(picture->GetFileExtension(), "jpg");
    EXPECT_EQ(picture->Description(), "Front");
}

TEST(ID3v2AttachedPicture, DescriptionEndsAtItsFirstTerminator)
{
    // A GIF holds zero bytes early on; none of it may be taken for the description.
    QByteArray gif = QByteArray("GIF89a", 6) + bytes({ 1, 0, 1, 0, 0x80, 0, 0 });
    gif.resize(120, '\x22');
    // Type byte 0 is followed by the description "Logo", which ends at its first zero; the zero
    // bytes inside the GIF must stay in the picture.
    const auto picture = readPicture(QByteArray("\0image/gif\0\x00" "Logo\0", 17) + gif);
    EXPECT_EQ(picture->Description(), "Logo");
    EXPECT_EQ(picture->PictureData(), gif);

    QByteArray webp = QByteArray("RIFF", 4) + bytes({ 0x40, 0, 0, 0 }) + "WEBPVP8 ";
    webp.resize(100, '\0');
    // The terminator right after the type byte gives an empty description; the zero padding at the
    // end of the WebP must come back whole.
    EXPECT_EQ(readPicture(QByteArray("\0image/webp\0\x00\0", 14) + webp)->PictureData(), webp);
}

TEST(ID3v2AttachedPicture, DescriptionsInEveryEncoding)
{
    const QByteArray jpeg = fakeJpeg(200);
    const QString summer = QStringLiteral(u"Лето");
    // Encoding 3 is UTF-8, so four Cyrillic letters take eight bytes and end with a single zero.
    const auto utf8 = readPicture(QByteArray("\x03image/jpeg\0\x03", 13) + summer.toUtf8() + QByteArray(1, 0) + jpeg);
    EXPECT_EQ(utf8->Description(), summer);
    EXPECT_EQ(utf8->PictureData(), jpeg);

    const auto bigEndian
        = readPicture(QByteArray("\x01image/jpeg\0\x03", 13) + bytes({ 0xFE, 0xFF, 0x04, 0x1B, 0, 0 }) + jpeg);
    EXPECT_EQ(bigEndian->Description(), QStringLiteral(u"Л"));
    EXPECT_EQ(bigEndian->PictureData(), jpeg);

    TDRVID3v2AttachedPictureField picture("APIC", true);
    picture.SetMIMEType("image/jpeg");
    picture.SetDescription(summer);
    MemoryStream source(jpeg);
    picture.LoadPictureFromStream(source);
    MemoryStream out;
    picture.SaveToStream(out, {});
    // Byte 10 follows the ten-byte frame header; a value of 1 shows that the writer chose UTF-16,
    // because the description lies outside Latin-1.
    EXPECT_EQ(out.bytes().at(10), '\x01');
    // mid(10) strips the header, because readPicture builds its own.
    const auto copy = readPicture(out.bytes().mid(10));
    EXPECT_EQ(copy->Description(), summer);
    EXPECT_EQ(copy->PictureData(), jpeg);
}

TEST(ID3v2AttachedPicture, RepairsAndOddFrames)
{
    // The terminator of the description is missing: the JPEG begins right after the type byte.
    const QByteArray jpeg = fakeJpeg(300);
    // PictureData must equal the whole JPEG, so no JPEG byte up to its first zero may be taken as
    // the description.
    EXPECT_EQ(readPicture(QByteArray("\0image/jpeg\0\x03", 13) + jpeg)->PictureData(), jpeg);
    // Type bytes beyond the list read as "Other".
    EXPECT_EQ(readPicture(QByteArray("\0image/jpeg\0\x19\0", 14) + jpeg)->PictureType(), 0);
    EXPECT_EQ(TDRVID3v2AttachedPictureField::GetPictureTypeDisplay(21), "Other");
    // A link holds no picture.
    EXPECT_FALSE(readPicture(QByteArray("\0-->\0\x03\0http://x/y.jpg", 20))->Exists());
    // A bitmap labelled as JPEG is relabelled.
    QByteArray bitmap = QByteArray("BM");
    bitmap.resize(100, '\x01');
    // The data starts with BM, and the declared image/jpeg is replaced by image/bitmap.
    EXPECT_EQ(readPicture(QByteArray("\0image/jpeg\0\x03\0", 14) + bitmap)->MIMEType(), "image/bitmap");
    // Four stray bytes in front of the MIME type; the picture of such a frame is unsynchronised.
    const auto damaged = readPicture(QByteArray("\0\0\0\0\x0Aimage/png\0\x03\0", 17) + bytes({ 0x89, 'P', 'N', 'G', 0xFF, 0, 0xE0 })
                                     + QByteArray(80, '\x33'));
    EXPECT_EQ(damaged->MIMEType(), "image/png");
    // 86 bytes: the zero after FF is removed as unsynchronisation even though readPicture passed
    // false, which leaves the four signature bytes, FF, E0 and the 80 filler bytes.
    EXPECT_EQ(damaged->PictureSize(), 4 + 2 + 80);
}

TEST(ID3v2AttachedPicture, ExistsFrom65Bytes)
{
    TDRVID3v2AttachedPictureField picture("APIC", true);
    picture.SetMIMEType("image/png");
    // 64 bytes is one short of the size at which a picture counts as present.
    MemoryStream small(QByteArray(64, 'x'));
    picture.LoadPictureFromStream(small);
    EXPECT_FALSE(picture.Exists());
    MemoryStream enough(QByteArray(65, 'x'));
    picture.LoadPictureFromStream(enough);
    EXPECT_TRUE(picture.Exists());
    // Clear empties the data and resets the type to 255, not to 0.
    picture.Clear();
    EXPECT_FALSE(picture.Exists());
    EXPECT_EQ(picture.PictureType(), 255);
}

TEST(ID3v2AttachedPicture, ReadsVersion22PictureFrames)
{
    const QByteArray png = encodedImage(QImage::Format_RGB888, "PNG");
    // 2.2 layout: encoding 0, the three-letter format PNG instead of a MIME string, type 4, then
    // "Back" and its zero, so 1 + 3 + 1 + 5 = 10 bytes come before the image.
    const QByteArray data = QByteArray("\0PNG\x04" "Back\0", 10) + png;
    MemoryStream stream(id3test::frame22("PIC", data));
    TID3v22FrameHeader header;
    header.LoadFromStream(stream);
    TDRVID3v2AttachedPictureField picture(header, QString());
    // A 2.2 body needs LoadFromStreamID3v22; after reading, the field is keyed APIC and carries a
    // full MIME type.
    picture.LoadFromStreamID3v22(stream);
    EXPECT_EQ(picture.Key(), "APIC");
    EXPECT_EQ(picture.MIMEType(), "image/png");
    EXPECT_EQ(picture.PictureType(), 4);
    EXPECT_EQ(picture.Description(), "Back");
    EXPECT_EQ(picture.PictureData(), png);
    EXPECT_FALSE(picture.ID().isEmpty());
}

TEST(ID3v2AttachedPicture, FilesInAndOut)
{
    vlktest::TempDir dir;
    TDRVID3v2AttachedPictureField picture("APIC", true);
    const QByteArray png = encodedImage(QImage::Format_RGB888, "PNG");
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file("cover.PNG"), png));
    // The upper-case extension .PNG still yields image/png.
    picture.LoadPictureFromFile(dir.file("cover.PNG"));
    EXPECT_EQ(picture.MIMEType(), "image/png");
    EXPECT_EQ(picture.PictureData(), png);

    picture.SetDescription("n/a");
    // Index 2 appears as "Index 3" in the name, and the description n/a is treated as no
    // description.
    const QString unnamed = picture.SavePictureToFilename(dir.path(), 2, false, false, QString());
    EXPECT_EQ(QFileInfo(unnamed).fileName(), "No Description. (Index 3).png");
    EXPECT_EQ(vlktest::readFileBytes(unnamed), png);

    picture.SetDescription("a/b:c?d\r\nsecond line");
    // The slash, colon and question mark become underscores, and everything from the line break on
    // is dropped from the name.
    EXPECT_EQ(QFileInfo(picture.SavePictureToFilename(dir.path(), 0, false, false, QString())).fileName(), "a_b_c_d.png");
    // The same name again gets a name of its own.
    EXPECT_NE(QFileInfo(picture.SavePictureToFilename(dir.path(), 0, false, false, QString())).fileName(), "a_b_c_d.png");

    // A missing file leaves the picture empty rather than keeping the earlier PNG.
    picture.LoadPictureFromFile(dir.file("missing.png"));
    EXPECT_EQ(picture.PictureSize(), 0);
}

TEST(ID3v2AttachedPicture, Base64Decoding)
{
    EXPECT_EQ(Base64ToStr("QUJD"), "ABC");
    EXPECT_EQ(Base64ToStr("QUI="), "AB");
    EXPECT_EQ(Base64ToStr("QQ=="), "A");
    // Six characters do not make whole four-character groups, and empty input is refused too; both
    // throw EDRVAudioFile.
    EXPECT_THROW(Base64ToStr("QUJDRE"), EDRVAudioFile);
    EXPECT_THROW(Base64ToStr(""), EDRVAudioFile);
}

TEST(ID3v2AttachedPicture, ExportSavesThePicture)
{
    TDRVID3v2AttachedPictureField picture("APIC", true);
    // With no picture, ToXML returns an empty string.
    EXPECT_EQ(picture.ToXML(), "");
    picture.SetMIMEType("image/jpeg");
    picture.SetPictureType(3);
    picture.SetDescription("Front & back");
    MemoryStream data(fakeJpeg(100));
    picture.LoadPictureFromStream(data);
    const QString line = picture.ToXML();
    // 10 is the length of filename=" ; the path runs to the next quote, and &amp; is turned back
    // into & so the path matches the file on disk.
    const qsizetype start = line.indexOf("filename=\"") + 10;
    const QString file = line.mid(start, line.indexOf('"', start) - start).replace("&amp;", "&");
    EXPECT_TRUE(line.startsWith("  <TagField name=\"APIC\" picture_type=\"Cover (front)\" mime_type=\"image/jpeg\" "
                                "picture_type_byte=\"3\" description=\"Front &amp; back\" filename=\""))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith("]]></TagField>")) << line.toStdString();
    EXPECT_TRUE(file.endsWith(".jpg"));
    // The file named in the line holds exactly the loaded bytes; it is removed afterwards so the
    // test leaves no file behind.
    EXPECT_EQ(vlktest::readFileBytes(file), fakeJpeg(100));
    QFile::remove(file);
}
