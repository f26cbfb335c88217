/*
 * Drives the APEv2 item fields through memory streams that hold items built by the apetest
 * helpers. Text-field tests cover reading and writing one item, UTF-8 values, flags that are read
 * but not written back, keys that end the item list or drop their value, the rules for existence
 * and for the copy-needed flag, and XML lines. Image-field tests cover splitting a binary item
 * into description and picture, refusing sizes the stream cannot hold, MIME detection from leading
 * bytes, saving to a file and taking an ID3v2 picture. The last test pins the table of picture
 * item names.
 */
#include "taglib/tags/apev2/DRVAPE2TextField.h"

#include "ApeTestBytes.h"
#include "support/test_support.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using apetest::item;

TEST(APE2TextField, ReadsAndWritesATextItem)
{
    // The item is 18 bytes: value size 4, flags 0, the five-byte key, its terminator and the
    // four-byte value. TagLength counts the value alone, while ItemSize counts all 18.
    MemoryStream in(item("Genre", "Rock"));
    TDRVAPE2TextField field;
    field.LoadFromStream(in, false);
    EXPECT_EQ(field.Key(), "Genre");
    EXPECT_EQ(field.Content(), "Rock");
    EXPECT_TRUE(field.Exists());
    EXPECT_FALSE(field.IsImage());
    EXPECT_EQ(field.TagLength(), 4);

    MemoryStream out;
    field.SaveToStream(out);
    EXPECT_EQ(out.bytes(), QByteArray("\x04\0\0\0\0\0\0\0Genre\0Rock", 18));
    EXPECT_EQ(field.ItemSize(), 18);
}

TEST(APE2TextField, ValueIsUTF8AndFlagsAreNotWrittenBack)
{
    // Flags 1 is kept in Flags after the load, yet the saved item carries 0.
    MemoryStream in(item("Title", QStringLiteral("Ça va, 日本").toUtf8(), 0x01));
    TDRVAPE2TextField field;
    field.LoadFromStream(in, false);
    EXPECT_EQ(field.Content(), QStringLiteral("Ça va, 日本"));
    EXPECT_EQ(field.Flags(), 1);
    MemoryStream out;
    field.SaveToStream(out);
    EXPECT_EQ(out.bytes(), item("Title", QStringLiteral("Ça va, 日本").toUtf8(), 0));
}

TEST(APE2TextField, PictureKeysWithFlagsAreHandedToThePictureReader)
{
    // With flags 2 and a key from the picture-name table, matched regardless of case, the field
    // reports itself as an image.
    MemoryStream binary(item("cover art (front)", "front\0data", 2));
    TDRVAPE2TextField field;
    field.LoadFromStream(binary, false);
    EXPECT_TRUE(field.IsImage());

    // Without flags the same key is a text item whose value is the bytes read as UTF-8.
    MemoryStream text(item("Cover Art (Front)", "abc", 0));
    // The same field is loaded again, and the second load replaces what the first left.
    field.LoadFromStream(text, false);
    EXPECT_FALSE(field.IsImage());
    EXPECT_EQ(field.Content(), "abc");
}

TEST(APE2TextField, KeysThatEndTheListOrDropTheValue)
{
    TDRVAPE2TextField field;
    // A key of one character reads as an empty key, which the tag reader treats as the end of its
    // item list (see ItemListEndsAtAnEmptyKey).
    MemoryStream oneChar(item("X", "value"));
    field.LoadFromStream(oneChar, false);
    EXPECT_TRUE(field.Key().isEmpty());

    // Three bytes cannot hold the eight bytes of size and flags.
    MemoryStream cut(QByteArray("\x04\0\0", 3));
    field.LoadFromStream(cut, false);
    EXPECT_TRUE(field.Key().isEmpty()) << "a header cut short";

    // An item keyed IMAGE keeps its key but loses its value. The stream still moves past the
    // value, so the next item starts at the right place.
    MemoryStream image(item("IMAGE", "bytes"));
    field.LoadFromStream(image, false);
    EXPECT_EQ(field.Key(), "IMAGE");
    EXPECT_FALSE(field.Exists()) << "its value is dropped, so it is never written back";
    EXPECT_EQ(image.position(), image.size());
}

TEST(APE2TextField, ZeroMeansAbsentForTheSystemsNumberKeys)
{
    struct Case {
        const char* key;
        const char* value;
        bool exists;
    };
    // "0" marks ReleaseType, Quality and V2_Rating absent, but only in that exact spelling, so
    // lower-case releasetype with "0" exists. For these keys an empty value still counts as
    // present. For other keys such as Genre, empty means absent and "0" is ordinary text.
    const Case cases[] = { { "ReleaseType", "0", false }, { "ReleaseType", "", true }, { "ReleaseType", "2", true },
        { "Quality", "0", false }, { "V2_Rating", "0", false }, { "V2_Rating", "", true },
        { "releasetype", "0", true }, { "Genre", "0", true }, { "Genre", "", false } };
    for (const Case& c : cases) {
        TDRVAPE2TextField field(QString::fromLatin1(c.key));
        field.SetValue(QString::fromLatin1(c.value));
        EXPECT_EQ(field.Exists(), c.exists) << c.key << "=" << c.value;
    }
}

TEST(APE2TextField, CopyNeededForItemsTheCacheDoesNotHold)
{
    // Matching is case-exact: Title, Artist, V2_ISRC and FileOwner need no copy, but title does,
    // and so does any key outside that set, unmapped ones included.
    const std::pair<const char*, bool> cases[] = { { "REPLAYGAIN_TRACK_GAIN", true }, { "MP3GAIN_MINMAX", true },
        { "ISBN", true }, { "isbn", true }, { "Debut Album", true }, { "V2_Subtracks", true },
        { "Unmapped Key", true }, { "Title", false }, { "title", true }, { "Artist", false },
        { "V2_ISRC", false }, { "FileOwner", false } };
    for (const auto& [key, needed] : cases)
        EXPECT_EQ(TDRVAPE2TextField(QString::fromLatin1(key)).IsCopyNeeded(), needed) << key;
}

TEST(APE2TextField, XmlLines)
{
    TDRVAPE2TextField lyrics(QStringLiteral("Lyrics"));
    EXPECT_EQ(lyrics.ToXML(), "");
    // Lyrics lines carry empty language and description attributes. The CR LF becomes a <br/> tag
    // that is then escaped along with the rest.
    lyrics.SetValue(QStringLiteral("a<b\r\nc"));
    EXPECT_EQ(lyrics.ToXML(),
        "  <TagField name=\"LYRICS\" language=\"\" description=\"\" content=\"a&lt;b&lt;br/&gt;c\"/>");

    TDRVAPE2TextField subtracks(QStringLiteral("V2_Subtracks"));
    // The XML declaration is stripped, and the remaining markup is embedded as child content
    // without escaping.
    subtracks.SetValue(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><list/>"));
    EXPECT_EQ(subtracks.ToXML(), "  <TagField name=\"V2_SUBTRACKS\" description=\"\"><list/></TagField>");

    TDRVAPE2TextField genre(QStringLiteral("Genre"));
    genre.SetValue(QStringLiteral("R&B"));
    EXPECT_EQ(genre.ToXML(), "  <TagField name=\"GENRE\" content=\"R&amp;B\"/>");
}

TEST(APE2ImageField, ReadsAPictureItem)
{
    const QByteArray picture = apetest::png(994);
    // The value is the description "front", a terminator and 994 picture bytes, so TagLength is 5
    // + 1 + 994 = 1000. The front-cover key gives picture type 3.
    MemoryStream in(item("Cover Art (Front)", "front" + QByteArray(1, '\0') + picture, 2));
    TDRVAPE2ImageField field;
    field.LoadFromStream(in, false);
    EXPECT_EQ(field.Key(), "Cover Art (Front)");
    EXPECT_EQ(field.PictureType(), 3);
    EXPECT_EQ(field.ImageDescription(), "front");
    EXPECT_EQ(field.TagLength(), 1000);
    EXPECT_EQ(field.PictureSize(), 994u);
    EXPECT_EQ(field.PictureData(), picture);
    EXPECT_TRUE(field.Exists());
    EXPECT_TRUE(field.IsCopyNeeded());
    // Picture items never produce an XML line.
    EXPECT_EQ(field.ToXML(), "");

    // An empty description still needs its terminator, so the value is 1 + 999 bytes, and the
    // back-cover key gives type 4.
    MemoryStream undescribed(item("Cover Art (Back)", QByteArray(1, '\0') + apetest::png(999), 2));
    field.LoadFromStream(undescribed, false);
    EXPECT_EQ(field.PictureType(), 4);
    EXPECT_EQ(field.PictureSize(), 999u);
}

TEST(APE2ImageField, WritesAndReadsBackWithAUTF8Description)
{
    MemoryStream in(item("Other", QStringLiteral("Café").toUtf8() + QByteArray(1, '\0') + apetest::jpeg(), 2));
    TDRVAPE2ImageField field;
    field.LoadFromStream(in, false);
    EXPECT_EQ(field.ImageDescription(), QStringLiteral("Café"));
    MemoryStream out;
    // Saving rebuilds exactly the bytes that were read, description included as UTF-8, and
    // ItemSize equals the number of bytes written.
    field.SaveToStream(out);
    EXPECT_EQ(out.bytes(), in.bytes());
    EXPECT_EQ(field.ItemSize(), out.size());
}

TEST(APE2ImageField, PictureLongerThanTheStreamIsDropped)
{
    // The header declares 5000 value bytes but far fewer follow. The load keeps nothing, leaving
    // an empty key and no picture.
    MemoryStream in(ByteEncode::uint32LE(5000) + ByteEncode::uint32LE(2) + "Other" + QByteArray(1, '\0') + "d"
        + QByteArray(1, '\0') + apetest::png());
    TDRVAPE2ImageField field;
    field.LoadFromStream(in, false);
    EXPECT_TRUE(field.Key().isEmpty());
    EXPECT_EQ(field.PictureSize(), 0u);
    EXPECT_FALSE(field.Exists());

    // A description whose terminator lies beyond the value size.
    MemoryStream overlong(ByteEncode::uint32LE(2) + ByteEncode::uint32LE(2) + "Other" + QByteArray(1, '\0')
        + "a long description" + QByteArray(1, '\0'));
    field.LoadFromStream(overlong, false);
    EXPECT_TRUE(field.Key().isEmpty());
}

TEST(APE2ImageField, MimeFromTheFirstBytes)
{
    struct Case {
        QByteArray data;
        const char* mime;
    };
    // Detection needs the whole leading pattern: three JPEG start bytes with no fourth give
    // Unknown, as do GIF data and an empty picture. The MIME strings start with a capital I.
    const Case cases[] = { { apetest::png(), "Image/png" }, { apetest::jpeg('\xE0'), "Image/jpg" },
        { apetest::jpeg('\xE1'), "Image/jpg" }, { apetest::jpeg('\xDB'), "Image/jpg" },
        { "GIF89a" + QByteArray(30, 'g'), "Unknown" }, { QByteArray("\xFF\xD8\xFF", 3), "Unknown" },
        { QByteArray(), "Unknown" } };
    for (const Case& c : cases) {
        // Each picture has an empty description, so the value is a lone terminator followed by the
        // data.
        MemoryStream in(item("Other", QByteArray(1, '\0') + c.data, 2));
        TDRVAPE2ImageField field;
        field.LoadFromStream(in, false);
        EXPECT_EQ(field.MIME(), QString::fromLatin1(c.mime)) << c.data.left(4).toHex().constData();
    }
}

TEST(APE2ImageField, SavePictureToFilename)
{
    vlktest::TempDir dir;
    auto load = [](const QByteArray& description, const QByteArray& data) {
        auto field = std::make_unique<TDRVAPE2ImageField>();
        MemoryStream in(item("Other", description + QByteArray(1, '\0') + data, 2));
        field->LoadFromStream(in, false);
        return field;
    };

    const auto described = load("a/b\\c?", apetest::png());
    // Slash, backslash and question mark in the description each become an underscore, and the
    // extension follows the detected MIME type.
    const QString path = described->SavePictureToFilename(dir.path(), 0, false, false, QString());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).fileName(), "a_b_c_.png");
    EXPECT_EQ(vlktest::readFileBytes(path), apetest::png());

    const auto anonymous = load("", apetest::jpeg('\xE1'));
    const QString numbered = anonymous->SavePictureToFilename(dir.path(), 2, false, false, QString());
    // The unique-name helper takes the text after the name's last "." for an extension it replaces.
    EXPECT_EQ(QFileInfo(numbered).fileName(), "No Description.jpg");
    // With the fourth argument true, the file name starts with '{' instead of being taken from the
    // description.
    const QString guid = anonymous->SavePictureToFilename(dir.path(), 2, false, true, QString());
    EXPECT_TRUE(QFileInfo(guid).fileName().startsWith('{')) << guid.toStdString();

    const auto gif = load("gif", "GIF89a" + QByteArray(30, 'g'));
    // A picture whose MIME is Unknown is refused: the result is an empty path and the directory's
    // file count stays the same.
    const int before = int(QDir(dir.path()).entryList(QDir::Files).size());
    EXPECT_EQ(gif->SavePictureToFilename(dir.path(), 0, false, false, QString()), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), before);
}

// Builds an ID3v2 picture frame whose MIME type is image/png whatever the data passed in.
std::unique_ptr<TDRVID3v2AttachedPictureField> id3Picture(quint8 AType, const QString& ADescription, const QByteArray& AData)
{
    auto apic = std::make_unique<TDRVID3v2AttachedPictureField>(QStringLiteral("APIC"), true);
    apic->SetMIMEType(QStringLiteral("image/png"));
    apic->SetPictureType(AType);
    apic->SetDescription(ADescription);
    MemoryStream data(AData);
    apic->LoadPictureFromStream(data);
    return apic;
}

TEST(APE2ImageField, TakesAnID3v2Picture)
{
    TDRVAPE2ImageField field;
    // Picture type 3 picks the front-cover key from the name table, and saving yields a binary
    // item with flags 2.
    field.AssignFromAPIC(*id3Picture(3, QStringLiteral("front"), apetest::png(200)));
    EXPECT_EQ(field.Key(), "Cover Art (Front)");
    EXPECT_EQ(field.PictureType(), 3);
    EXPECT_EQ(field.ImageDescription(), "front");
    EXPECT_EQ(field.PictureSize(), 200u);
    EXPECT_EQ(field.PictureData(), apetest::png(200));
    EXPECT_EQ(field.MIME(), "Image/png");

    MemoryStream out;
    field.SaveToStream(out);
    EXPECT_EQ(out.bytes(), item("Cover Art (Front)", "front" + QByteArray(1, '\0') + apetest::png(200), 2));
}

// A type no item name stands for is kept as "Other" instead of failing the whole tag.
TEST(APE2ImageField, UnnamedPictureTypesBecomeOther)
{
    // The name table has 21 entries, indexes 0 to 20. Type 20 is kept, while 21 and 255 fall
    // outside the table and become type 0 with the key at index 0.
    for (const quint8 type : { quint8(20), quint8(21), quint8(255) }) {
        TDRVAPE2ImageField field;
        field.AssignFromAPIC(*id3Picture(type, QString(), apetest::jpeg()));
        const int expected = type == 20 ? 20 : 0;
        EXPECT_EQ(field.PictureType(), expected) << int(type);
        EXPECT_EQ(field.Key(), APEv2PictureNames().at(expected));
    }
}

TEST(APE2PictureNames, LookupIgnoresCase)
{
    EXPECT_EQ(APEv2PictureNames().size(), 21);
    // Lookup ignores case and gives the key's index in the table; a name not in the table gives
    // -1.
    EXPECT_EQ(APEv2PictureTypeOfKey("cover art (front)"), 3);
    EXPECT_EQ(APEv2PictureTypeOfKey("Publisher/Studio logotype"), 20);
    EXPECT_EQ(APEv2PictureTypeOfKey("Cover (front)"), -1);
}

} // namespace
