/*
 * Tests the ASF attribute reader and writer on fixture files. read collects the attributes of each
 * header object that holds them into one list, including derived values such as Duration and
 * Bitrate; the list is edited with addAttribute, removeAttributes and clear, and write rebuilds
 * the header object and copies everything after it. Picture and user-text values are parsed from
 * an attribute's bytes. Files that are not ASF raise EAsfFileError on both read and write, damaged
 * headers are read as far as they go but never rewritten, and no input may crash the code.
 */
#include "taglib/tags/wma/ASFAttributeFile.h"

#include "taglib/WmaTestFiles.h"
#include "taglib/model/ByteView.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using wmatest::copyFixture;

// One line per attribute as name:type=text, the type shown as its integer value, so lists compare
// in order.
QStringList describe(const AsfAttributeFile& AFile)
{
    QStringList lines;
    for (const AsfAttribute& a : AFile.attributes())
        lines << QStringLiteral("%1:%2=%3").arg(a.name).arg(int(a.type)).arg(a.text());
    return lines;
}

// Returns the ANth attribute named AName, counting from 0, or nullptr; ANth is decremented only on
// name matches.
const AsfAttribute* find(const AsfAttributeFile& AFile, const QString& AName, int ANth = 0)
{
    for (const AsfAttribute& a : AFile.attributes()) {
        if (a.name == AName && ANth-- == 0)
            return &a;
    }
    return nullptr;
}

TEST(AsfGuid, TextFormRoundTrip)
{
    const QByteArray bytes = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
    // The first three groups are stored little-endian, so bytes 30 26 B2 75 read as 75B22630,
    // while the last eight bytes keep their order.
    EXPECT_EQ(asfGuidText(ByteView(bytes), 0), QStringLiteral("75B22630-668E-11CF-A6D9-00AA0062CE6C"));
    EXPECT_EQ(asfGuidBytes(QStringLiteral("75B22630-668E-11CF-A6D9-00AA0062CE6C")), bytes);
    // Fewer than 16 bytes give no text, and isAt likewise fails when the GUID would run past the
    // end.
    EXPECT_TRUE(asfGuidText(ByteView(bytes.left(15)), 0).isEmpty());

    // The prefix "x" moves the GUID to offset 1, where isAt still finds it.
    EXPECT_TRUE(AsfGuids::HeaderObject.isAt(ByteView(QByteArray("x") + bytes), 1));
    EXPECT_FALSE(AsfGuids::HeaderObject.isAt(ByteView(bytes.left(15)), 0));
    EXPECT_FALSE(AsfGuids::FilePropertiesObject.isAt(ByteView(bytes), 0));
}

// The bytes made from the text when compiling agree with those made from it when running.
TEST(AsfGuid, CompiledGuidsAgreeWithTheirTextForm)
{
    const struct {
        AsfGuid guid;
        const char* text;
    } cases[] = {
        { AsfGuids::HeaderObject, "75B22630-668E-11CF-A6D9-00AA0062CE6C" },
        { AsfGuids::FilePropertiesObject, "8CABDCA1-A947-11CF-8EE4-00C00C205365" },
        { AsfGuids::StreamPropertiesObject, "B7DC0791-A9B7-11CF-8EE6-00C00C205365" },
        { AsfGuids::AudioMedia, "F8699E40-5B4D-11CF-A8FD-00805F5C442B" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.guid.bytes(), asfGuidBytes(QLatin1String(c.text))) << c.text;
        EXPECT_EQ(asfGuidText(ByteView(c.guid.bytes().toByteArray()), 0), QLatin1String(c.text));
    }
}

TEST(AsfAttributeFile, ReadsEveryObjectThatHoldsAttributes)
{
    vlktest::TempDir dir;
    AsfAttributeFile file;
    file.read(copyFixture(dir, QStringLiteral("attributes-everywhere.wma")));
    EXPECT_EQ(describe(file),
        QStringList({ QStringLiteral("Duration:4=2284000000"), QStringLiteral("Bitrate:0=128000"),
            QStringLiteral("Title:1=Title"), QStringLiteral("Author:1=A"), QStringLiteral("Copyright:1=(c)"),
            QStringLiteral("WMFSDKVersion:1=12.0.7601.17514"), QStringLiteral("IsVBR:3=True"),
            QStringLiteral("WM/TrackNumber:0=7"), QStringLiteral("WM/SharedUserRating:0=99"),
            QStringLiteral("WM/Picture:2="), QStringLiteral("WM/Text:2="),
            QStringLiteral("Is_Protected:3=False"), QStringLiteral("Unknown/Blob:2="),
            QStringLiteral("Author:1=B"), QStringLiteral("WM/Picture:2="), QStringLiteral("WM/Year:0=1999"),
            QStringLiteral("WM/Guid:6=03020100-0504-0706-0809-0A0B0C0D0E0F") }));
    // Duration is flagged as derived, unlike the stored attributes.
    EXPECT_TRUE(find(file, QStringLiteral("Duration"))->derived);

    AsfPicture front;
    // The first WM/Picture holds a 206-byte JPEG with type 3 and description "front".
    ASSERT_TRUE(AsfPicture::parse(find(file, QStringLiteral("WM/Picture"))->bytes, front));
    EXPECT_EQ(front.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(front.description, QStringLiteral("front"));
    EXPECT_EQ(front.pictureType, 3);
    EXPECT_EQ(front.data.size(), 206);
    EXPECT_TRUE(front.data.startsWith("\xff\xd8"));
    AsfUserText text;
    ASSERT_TRUE(AsfUserText::parse(find(file, QStringLiteral("WM/Text"))->bytes, text));
    EXPECT_EQ(text.description, QStringLiteral("Mood"));
    EXPECT_EQ(text.text, QStringLiteral("calm"));
}

TEST(AsfAttributeFile, RecordsThatRunPastTheirObjectEndTheObject)
{
    vlktest::TempDir dir;
    AsfAttributeFile file;
    file.read(copyFixture(dir, QStringLiteral("attribute-lengths-past-object.wma")));
    // Only these four values are read; records whose lengths run past their object are dropped
    // with the rest of that object.
    EXPECT_EQ(describe(file),
        QStringList({ QStringLiteral("Duration:4=2284000000"), QStringLiteral("Bitrate:0=128000"),
            QStringLiteral("Title:1=Kept"), QStringLiteral("WM/Genre:1=Pop") }));
}

TEST(AsfAttributeFile, PictureValuesThatDoNotHold)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The MIME text "i/" in UTF-16 little-endian, with its two-byte terminator.
    const QByteArray mime = QByteArray("i\0/\0\0\0", 6);
    // Each case ends a picture value too early: a type byte followed by a partial length, strings
    // without their UTF-16 terminator, or a data length of 16 with only three bytes behind it.
    const Case cases[] = {
        { "too short", QByteArray("\x03\x01\0", 3) },
        { "no end of the MIME type", QByteArray("\x03\x00\0\0\0i\0/\0", 9) },
        { "no end of the description", QByteArray("\x03\x00\0\0\0", 5) + mime + QByteArray("d\0", 2) },
        { "data length past the end", QByteArray("\x03\x10\0\0\0", 5) + mime + QByteArray("\0\0abc", 5) },
    };
    for (const Case& c : cases) {
        AsfPicture picture;
        EXPECT_FALSE(AsfPicture::parse(c.bytes, picture)) << c.name;
    }
    AsfPicture picture;
    picture.mimeType = QStringLiteral("image/png");
    picture.pictureType = 4;
    picture.description = QString::fromUtf8("r\u00fcck");
    // 70000 bytes, more than a 16-bit length can hold, must round-trip.
    picture.data = QByteArray(70000, 'p');
    AsfPicture back;
    ASSERT_TRUE(AsfPicture::parse(picture.encode(), back));
    EXPECT_EQ(back.mimeType, picture.mimeType);
    EXPECT_EQ(back.description, picture.description);
    EXPECT_EQ(back.pictureType, 4);
    EXPECT_EQ(back.data, picture.data);
}

TEST(AsfAttributeFile, FilesThatAreNoAsfFilesRaise)
{
    vlktest::TempDir dir;
    const QString text = dir.file(QStringLiteral("a.wma"));
    vlktest::writeFileBytes(text, "plain text, no header");
    QByteArray lying
        = vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("asf/two-minutes-forty-eight.wma")));
    // Bytes 16 to 23 hold the header object size after its 16-byte GUID; one past the file size
    // makes the header impossible.
    lying.replace(16, 8, ByteEncode::uint64LE(quint64(lying.size()) + 1));
    const QString tooBig = dir.file(QStringLiteral("b.wma"));
    vlktest::writeFileBytes(tooBig, lying);
    AsfAttributeFile file;
    for (const QString& path : { text, tooBig, dir.file(QStringLiteral("missing.wma")) }) {
        // A failed read leaves the list empty, and write on the same path raises too.
        EXPECT_THROW(file.read(path), EAsfFileError) << path.toStdString();
        EXPECT_TRUE(file.attributes().isEmpty());
        EXPECT_THROW(file.write(path), EAsfFileError) << path.toStdString();
    }
    // The failed write left the file untouched.
    EXPECT_EQ(vlktest::readFileBytes(tooBig), lying);
}

TEST(AsfAttributeFile, DamagedHeaderIsReadAsFarAsItGoesButNeverRewritten)
{
    vlktest::TempDir dir;
    for (const char* name : { "object-past-header.wma", "object-smaller-than-header.wma" }) {
        const QString path = copyFixture(dir, QLatin1String(name));
        const QByteArray before = vlktest::readFileBytes(path);
        AsfAttributeFile file;
        file.read(path);
        ASSERT_NE(find(file, QStringLiteral("Duration")), nullptr) << name;
        // Adding an attribute gives write something to change, so the refusal is tested with real
        // work pending.
        file.addAttribute(AsfAttribute::fromString(QStringLiteral("Title"), QStringLiteral("x")));
        EXPECT_THROW(file.write(path), EAsfFileError) << name;
        EXPECT_EQ(vlktest::readFileBytes(path), before) << name;
        EXPECT_FALSE(QFile::exists(path + QLatin1Char('~'))) << name;
    }
}

TEST(AsfAttributeFile, WriteRebuildsTheHeaderAndKeepsTheRest)
{
    vlktest::TempDir dir;
    const QString path = copyFixture(dir, QStringLiteral("attributes-everywhere.wma"));
    const QByteArray before = vlktest::readFileBytes(path);
    // The header object size at byte 16 marks where the data after the header begins.
    const qint64 oldHeader = ByteView(before).uint64LE(16);

    AsfAttributeFile file;
    file.read(path);
    // Matching ignores case: "author" removes both Author values before the two new ones are
    // added.
    file.removeAttributes(QStringLiteral("author"));
    file.addAttribute(AsfAttribute::fromString(QStringLiteral("Author"), QStringLiteral("First")));
    file.addAttribute(AsfAttribute::fromString(QStringLiteral("Author"), QStringLiteral("Second")));
    AsfPicture big;
    big.mimeType = QStringLiteral("image/jpeg");
    big.pictureType = 3;
    big.description = QStringLiteral("large");
    big.data = QByteArray(100000, 'j');
    file.addAttribute(AsfAttribute::fromBinary(QStringLiteral("WM/Picture"), big.encode()));
    file.write(path);

    const QByteArray after = vlktest::readFileBytes(path);
    const qint64 newHeader = ByteView(after).uint64LE(16);
    EXPECT_EQ(after.mid(newHeader), before.mid(oldHeader))
        << "everything after the header is copied as it was";
    // The file size sits at offset 40 of the File Properties object, after 16 GUID bytes, 8 size
    // bytes and a 16-byte file ID, and must equal the new file length.
    const qint64 fileProperties
        = after.indexOf(asfGuidBytes(QStringLiteral("8CABDCA1-A947-11CF-8EE4-00C00C205365")));
    EXPECT_EQ(ByteView(after).uint64LE(fileProperties + 40), quint64(after.size()));

    AsfAttributeFile again;
    again.read(path);
    // Derived values are left out and both lists sorted, so only the stored values are compared,
    // not their order.
    QStringList expected = describe(file);
    expected.removeIf([](const QString& line) {
        return line.startsWith(QLatin1String("Duration")) || line.startsWith(QLatin1String("Bitrate"));
    });
    QStringList reread = describe(again);
    reread.removeIf([](const QString& line) {
        return line.startsWith(QLatin1String("Duration")) || line.startsWith(QLatin1String("Bitrate"));
    });
    std::sort(expected.begin(), expected.end());
    std::sort(reread.begin(), reread.end());
    EXPECT_EQ(reread, expected);

    // The remaining checks read the file with mutagen as an independent reader.
    if (!wmatest::mutagenAvailable())
        VLK_SKIP_WITHOUT_TOOL("mutagen is needed for the outside check");
    EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("[str(v) for v in f.tags['Author']]")),
        QStringLiteral("['First', 'Second']"));
    // The new picture encodes to 100039 bytes: 100000 of data, 1 type byte, a 4-byte length,
    // "image/jpeg" as 11 UTF-16 units (22 bytes) and "large" as 6 units (12 bytes).
    EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("sorted(len(v.value) for v in f.tags['WM/Picture'])")),
        QStringLiteral("[139, 245, 100039]"));
    EXPECT_EQ(wmatest::mutagen(
                  path, QStringLiteral("(f.tags['WM/Guid'][0].value.hex(), f.tags['IsVBR'][0].value)")),
        QStringLiteral("('000102030405060708090a0b0c0d0e0f', True)"));
}

TEST(AsfAttributeFile, SeveralValuesGetAHeaderExtensionWhenThereIsNone)
{
    vlktest::TempDir dir;
    const QString path = copyFixture(dir, QStringLiteral("two-minutes-forty-eight.wma"));
    AsfAttributeFile file;
    file.read(path);
    // Two values under one name need the header extension, which this fixture lacks and write must
    // add.
    file.addAttribute(AsfAttribute::fromString(QStringLiteral("WM/Genre"), QStringLiteral("Rock")));
    file.addAttribute(AsfAttribute::fromString(QStringLiteral("WM/Genre"), QStringLiteral("Pop")));
    file.write(path);
    AsfAttributeFile again;
    again.read(path);
    // The first two entries are the derived values, skipped by mid(2).
    EXPECT_EQ(describe(again).mid(2),
        QStringList({ QStringLiteral("WM/Genre:1=Rock"), QStringLiteral("WM/Genre:1=Pop") }));
    if (wmatest::mutagenAvailable()) {
        EXPECT_EQ(wmatest::mutagen(path, QStringLiteral("[str(v) for v in f.tags['WM/Genre']]")),
            QStringLiteral("['Rock', 'Pop']"));
    }

    // Clearing and writing removes every stored value.
    again.clear();
    again.write(path);
    AsfAttributeFile empty;
    empty.read(path);
    EXPECT_EQ(describe(empty).size(), 2) << "only the derived values are left";
}

// A value stored twice (the fixed texts in both description objects, a name in two cases) is one
// value; values that differ in anything, even the stream or the type, all stay.
TEST(AsfAttributeFile, RepeatedValuesAreReadOnce)
{
    vlktest::TempDir dir;
    const QString path = copyFixture(dir, QStringLiteral("two-minutes-forty-eight.wma"));
    AsfAttributeFile file;
    file.read(path);
    auto text = [](const char* name, const char* value) {
        return AsfAttribute::fromString(QString::fromLatin1(name), QString::fromLatin1(value));
    };
    // Seven values are added and five read back: the repeated Title and the lower-case wm/genre
    // copy each collapse, while "rock", the stream 1 value and the binary value stay apart.
    file.addAttribute(text("Title", "Same"));
    file.addAttribute(text("Title", "Same"));
    file.addAttribute(text("WM/Genre", "Rock"));
    file.addAttribute(text("wm/genre", "Rock"));
    file.addAttribute(text("WM/Genre", "rock"));
    AsfAttribute forStream = text("WM/Genre", "Rock");
    forStream.stream = 1;
    file.addAttribute(forStream);
    AsfAttribute binary = AsfAttribute::fromBinary(QStringLiteral("WM/Genre"), QByteArray("Rock"));
    file.addAttribute(binary);
    file.write(path);

    AsfAttributeFile again;
    again.read(path);
    QStringList read = describe(again).mid(2);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read,
        QStringList({ QStringLiteral("Title:1=Same"), QStringLiteral("WM/Genre:1=Rock"), QStringLiteral("WM/Genre:1=Rock"),
            QStringLiteral("WM/Genre:1=rock"), QStringLiteral("WM/Genre:2=") }));
    int streams = 0;
    for (const AsfAttribute& a : again.attributes())
        streams += a.stream;
    EXPECT_EQ(streams, 1) << "the value for stream 1 is kept beside the one for the whole file";
}

TEST(AsfAttributeFile, CutOrScrambledHeadersNeverCrash)
{
    vlktest::TempDir dir;
    const QByteArray whole
        = vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("asf/attributes-everywhere.wma")));
    const QString path = dir.file(QStringLiteral("cut.wma"));
    QList<QByteArray> variants;
    // Prefixes of the file, cut every 7 bytes.
    for (qint64 length = 0; length < whole.size(); length += 7)
        variants << whole.left(length);
    quint32 seed = 12345;
    for (int round = 0; round < 300; ++round) {
        QByteArray scrambled = whole;
        for (int flip = 0; flip < 4; ++flip) {
            // A fixed-seed linear congruential generator picks four positions per round and
            // overwrites each with the seed's top byte, so the 300 scrambled variants are the same
            // on every run.
            seed = seed * 1103515245u + 12345u;
            scrambled[qsizetype((seed >> 8) % quint32(scrambled.size()))] = char(seed >> 24);
        }
        variants << scrambled;
    }
    for (const QByteArray& bytes : std::as_const(variants)) {
        ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
        AsfAttributeFile file;
        try {
            file.read(path);
            AsfPicture picture;
            AsfUserText text;
            for (const AsfAttribute& attribute : file.attributes()) {
                // Parse results are ignored; only a crash or an exception other than EAsfFileError
                // fails the test.
                AsfPicture::parse(attribute.bytes, picture);
                AsfUserText::parse(attribute.bytes, text);
            }
            file.write(path);
        } catch (const EAsfFileError&) {
        }
    }
}

} // namespace
