/*
 * Checks the single M4A item classes against exact byte layouts and behaviour. Each field is built
 * and set in code, saved through `saved` into a memory stream, and compared byte for byte with an
 * expected item assembled from the shared byte helpers. `loaded` does the reverse: it positions a
 * stream just past an item's eight-byte header and lets the field read its children. Further tests
 * cover values of odd widths, truncated or overstated sizes, how the picture list treats bad
 * children, the examiner and XML export texts, and writing pictures to files.
 */
#include "taglib/tags/mp4/DRVM4ATextField.h"

#include "taglib/M4ATestFiles.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace m4atest;

namespace {

// The title key is U+00A9 followed by "nam", four characters in all, shared so every test spells
// it the same way.
const QString Nam = QString::fromUtf8("\u00A9nam");

// Saves the field into an empty memory stream and returns exactly the bytes it wrote, header
// included, so tests can compare whole items.
QByteArray saved(TDRVAbstractTagField& field)
{
    MemoryStream s;
    field.SaveToStream(s);
    return s.bytes();
}

// Loads an item the way the tag does: Size from the header, stream just past it.
template <typename Field> std::unique_ptr<Field> loaded(const QByteArray& item)
{
    // The key comes from bytes 4 to 7 of the item and the size from its first four bytes read
    // big-endian. An item built as atom("tmpo", ...) therefore gives a field named tmpo that is
    // told the whole item length, header included.
    auto field = std::make_unique<Field>(TM4AHelper::AtomNameFromBytes(item.mid(4, 4)), true);
    field->SetSize(int(ByteView(item).uint32BE(0)));
    MemoryStream s(item);
    // Offset 8 is the first child atom: the four bytes of size and the four of name are skipped.
    s.seek(8, TSeekOrigin::soBeginning);
    field->LoadFromStream(s, false);
    return field;
}

QByteArray jfif(int size)
{
    // The eleven header bytes are sized explicitly because they contain zero bytes, which would
    // otherwise end the literal early.
    QByteArray bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    // Pads with 'j' up to the requested total, so jfif(100) is exactly 100 bytes; every caller
    // here asks for more than 11.
    bytes.append(QByteArray(size - bytes.size(), 'j'));
    return bytes;
}

// Each case pairs a field factory with the exact item bytes it must produce; the factory is a
// function so every case starts from a fresh field.
TEST(M4AItems, SavedLayouts)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<TDRVAbstractTagField>()> make;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "title with a two-byte character",
            [] {
                auto f = std::make_unique<TDRVM4ATextField>(Nam, true);
                // "Café" has four characters but five UTF-8 bytes, so the data atom is 8 + 4 + 4 +
                // 5 = 21 and the item 29; the lengths count bytes, not characters.
                f->SetContent(QString::fromUtf8("Caf\u00E9"));
                return f;
            },
            be32(29) + c("nam") + be32(21) + "data" + be32(1) + be32(0) + "Caf\xC3\xA9" },
        { "subtitle gets data type 0",
            [] {
                auto f = std::make_unique<TDRVM4ATextField>("tit3", true);
                // This is the same text as the title case, yet the data atom's type word is 0
                // rather than 1, so the type word depends on the key.
                f->SetContent(QString::fromUtf8("Caf\u00E9"));
                return f;
            },
            be32(29) + "tit3" + be32(21) + "data" + be32(0) + be32(0) + "Caf\xC3\xA9" },
        { "tempo 120",
            [] {
                auto f = std::make_unique<TDRVM4AInt16Field>("tmpo", true);
                // A two-byte payload gives a data atom of 8 + 8 + 2 = 18 and an item of 26, with
                // 21 in the type word.
                f->SetContent(120);
                return f;
            },
            be32(26) + "tmpo" + be32(18) + "data" + be32(21) + be32(0) + be16(120) },
        { "genre number 18",
            [] {
                auto f = std::make_unique<TDRVM4AInt16Field>("gnre", true);
                // The size matches tempo, but the genre number writes 0 as its type word, another
                // type chosen by key.
                f->SetContent(18);
                return f;
            },
            be32(26) + "gnre" + be32(18) + "data" + be32(0) + be32(0) + be16(18) },
        { "track 3 of 12",
            [] {
                auto f = std::make_unique<TDRVM4ATrackNumberField>("trkn", true);
                // trkn carries eight payload bytes: two zero bytes, current 3, total 12 as 0x000C,
                // then two zero bytes. So 16 + 8 gives a data size of 24 (0x18) and an item of 32
                // (0x20).
                f->SetCurrent(3);
                f->SetTotal(12);
                return f;
            },
            QByteArray("\x00\x00\x00\x20trkn\x00\x00\x00\x18" "data", 16) + QByteArray(8, '\0')
                + QByteArray("\x00\x00\x00\x03\x00\x0C\x00\x00", 8) },
        { "disc 1 of 2",
            [] {
                auto f = std::make_unique<TDRVM4ATrackNumberField>("disk", true);
                // disk stops after the total. Its six payload bytes make the data atom 22 and the
                // item 30, two bytes less than trkn.
                f->SetCurrent(1);
                f->SetTotal(2);
                return f;
            },
            be32(30) + "disk" + be32(22) + "data" + be32(0) + be32(0) + be16(0) + be16(1) + be16(2) },
        { "negative track number",
            [] {
                auto f = std::make_unique<TDRVM4ATrackNumberField>("trkn", true);
                // A current of -1 is written as 0, while the total 10 is written as given.
                f->SetCurrent(-1);
                f->SetTotal(10);
                return f;
            },
            be32(32) + "trkn" + be32(24) + "data" + be32(0) + be32(0) + be16(0) + be16(0) + be16(10) + be16(0) },
        { "compilation flag",
            [] {
                auto f = std::make_unique<TDRVM4ABooleanField>("cpil", true);
                // One payload byte of 1 with type 21 gives a data atom of 17 and an item of 25.
                f->SetValue(true);
                return f;
            },
            be32(25) + "cpil" + be32(17) + "data" + be32(21) + be32(0) + QByteArray(1, '\1') },
        { "free-form item",
            [] {
                auto f = std::make_unique<TDRVM4ACustomField>("----", true);
                // The sizes add up as 8 + mean 28 (8 header, 4 zero bytes, 16 namespace) + name 32
                // (8, 4, 20) + data 52 (8, 8, 36) = 120. The mean and name atoms carry four zero
                // bytes instead of a type and locale.
                f->SetNamespace("com.apple.iTunes");
                f->SetDescription("MusicBrainz Track Id");
                f->SetContent("0123456789abcdef0123456789abcdef0123");
                return f;
            },
            be32(120) + "----" + be32(28) + "mean" + be32(0) + "com.apple.iTunes" + be32(32) + "name" + be32(0)
                + "MusicBrainz Track Id" + be32(52) + "data" + be32(1) + be32(0)
                + "0123456789abcdef0123456789abcdef0123" },
    };
    for (const Case& c : cases) {
        auto field = c.make();
        // Comparing spaced hex makes a failure show the byte that differs.
        EXPECT_EQ(saved(*field).toHex(' '), c.bytes.toHex(' ')) << c.what;
        // FrameSize is computed without writing and must equal the saved length in every case.
        EXPECT_EQ(field->FrameSize(), c.bytes.size()) << c.what;
    }
}

// Round trips: each kind is saved and read back through `loaded`, so its writer and reader must
// agree on the layout.
TEST(M4AItems, EachKindReadsBackWhatItWrote)
{
    TDRVM4ATextField text(Nam, true);
    // Six Cyrillic letters take twelve UTF-8 bytes, so the text length must be handled in bytes
    // for the value to survive.
    text.SetContent(QString::fromUtf8("\u041F\u0440\u0438\u0432\u0435\u0442"));
    EXPECT_EQ(loaded<TDRVM4ATextField>(saved(text))->Content(), text.Content());

    TDRVM4AInt16Field number("tmpo", true);
    // 65000 is above the signed 16-bit maximum, so it reads back unchanged only if the two bytes
    // are taken as unsigned.
    number.SetContent(65000);
    EXPECT_EQ(loaded<TDRVM4AInt16Field>(saved(number))->Content(), 65000);

    TDRVM4ATrackNumberField track("disk", true);
    track.SetCurrent(2);
    track.SetTotal(3);
    auto trackBack = loaded<TDRVM4ATrackNumberField>(saved(track));
    EXPECT_EQ(trackBack->Current(), 2);
    EXPECT_EQ(trackBack->Total(), 3);

    TDRVM4ACustomField custom("----", true);
    custom.SetNamespace("com.apple.iTunes");
    // A non-ASCII description makes the name atom round-trip multi-byte text.
    custom.SetDescription(QString::fromUtf8("d\u00E9sc"));
    custom.SetContent("value");
    auto customBack = loaded<TDRVM4ACustomField>(saved(custom));
    EXPECT_EQ(customBack->Namespace(), QStringLiteral("com.apple.iTunes"));
    EXPECT_EQ(customBack->Description(), custom.Description());
    EXPECT_EQ(customBack->Content(), QStringLiteral("value"));

    // An item with an unrecognised name carries 32 body bytes behind an 8-byte header.
    const QByteArray odd = atom("xid ", QByteArray(32, 'q'));
    auto unknown = loaded<TDRVM4AUnkownField>(odd);
    // GetAtomSize counts only the 32 body bytes, while ToString below reports 40, the size
    // including the header.
    EXPECT_EQ(unknown->GetAtomSize(), 32);
    EXPECT_EQ(saved(*unknown), odd) << "an unknown item is written back byte for byte";
    EXPECT_EQ(unknown->ToString(), QStringLiteral("DRVM4AUnknownAtom. Size: 40"));
}

TEST(M4AItems, FlagIsTrueOnlyForTheByteOne)
{
    // Only the byte 1 reads as true; 0 and 2 both read as false.
    for (const auto& [byte, value] : { std::pair { 1, true }, std::pair { 0, false }, std::pair { 2, false } }) {
        const QByteArray item = atom("cpil", data(21, QByteArray(1, char(byte))));
        EXPECT_EQ(loaded<TDRVM4ABooleanField>(item)->Value(), value) << byte;
    }
}

TEST(M4AItems, IntegerValuesOfOtherWidths)
{
    // Tempo payloads of one, four and eight bytes are all read as integers, and an empty payload
    // yields 0.
    EXPECT_EQ(loaded<TDRVM4AInt16Field>(atom("tmpo", data(21, QByteArray(1, char(90)))))->Content(), 90);
    EXPECT_EQ(loaded<TDRVM4AInt16Field>(atom("tmpo", data(21, be32(128))))->Content(), 128);
    EXPECT_EQ(loaded<TDRVM4AInt16Field>(atom("tmpo", data(21, be64(7))))->Content(), 7);
    EXPECT_EQ(loaded<TDRVM4AInt16Field>(atom("tmpo", data(21, QByteArray())))->Content(), 0);
}

TEST(M4AItems, TextOfAnItemWithSeveralValuesIsTheFirstValue)
{
    // The item holds two data atoms; only the first value becomes the content.
    const QByteArray item = atom(c("ART"), data(1, "One") + data(1, "Two"));
    EXPECT_EQ(loaded<TDRVM4ATextField>(item)->Content(), QStringLiteral("One"));
}

TEST(M4AItems, SizesBeyondTheBytesAreNotBelieved)
{
    // The item claims 1000 bytes, its data atom 500; the stream holds 30.
    const QByteArray item = be32(1000) + c("nam") + be32(500) + "data" + be32(1) + be32(0) + "short!";
    // Both sizes are cut to the stream: the reader stops at its end and keeps the six text bytes
    // it has.
    EXPECT_EQ(loaded<TDRVM4ATextField>(item)->Content(), QStringLiteral("short!"));

    // The mean atom is complete at 28 bytes, but the name atom claims 900 bytes while only "cut"
    // follows its zero word.
    const QByteArray custom = be32(200) + "----" + be32(28) + "mean" + be32(0) + "com.apple.iTunes" + be32(900)
        + "name" + be32(0) + "cut";
    auto field = loaded<TDRVM4ACustomField>(custom);
    EXPECT_EQ(field->Namespace(), QStringLiteral("com.apple.iTunes"));
    // A name that cannot be read whole gives an empty description and no content, while the
    // namespace already read is kept.
    EXPECT_EQ(field->Description(), QString());
    EXPECT_EQ(field->Content(), QString());

    // Only four payload bytes are present: the leading zero word, then 4 as the current value. The
    // total would need two more bytes.
    auto track = loaded<TDRVM4ATrackNumberField>(atom("trkn", data(0, be16(0) + be16(4))));
    EXPECT_EQ(track->Current(), 4);
    EXPECT_EQ(track->Total(), 0) << "the missing bytes read as 0";
}

TEST(M4AItems, PictureListKeepsDataAtomsAndStopsAtImpossibleSizes)
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(40, 'p');
    struct Case {
        const char* what;
        QByteArray body;
        QList<quint32> types;
    };
    // Each case lists the type words of the pictures kept, in order. In the second case a picture
    // declared as type 14 is reported as 13, so the picture bytes decide the type. In the last
    // case a 12-byte data atom is dropped because the type and locale words alone need 16.
    const Case cases[] = {
        { "two pictures", data(13, jfif(100)) + data(14, png), { 13, 14 } },
        { "a JFIF picture stored as PNG", data(14, jfif(64)), { 13 } },
        { "a child that is not data is dropped", atom("name", "x") + data(14, png), { 14 } },
        // Four bytes of size and type only: without the guard the loop never moves on.
        { "a child smaller than a header", data(14, png) + be32(4) + "abcd" + data(13, jfif(64)), { 14 } },
        { "a child running past the item", data(14, png) + be32(5000) + "data" + be32(13), { 14 } },
        { "a data atom too small for its type and locale", be32(12) + "data" + be32(13) + data(14, png), { 14 } },
    };
    for (const Case& c : cases) {
        // GetAtomSize stays at 8 plus the body in every case, so dropped children still count
        // toward the item's own size.
        auto covr = loaded<TDRVM4APictureContainerAtom>(atom("covr", c.body));
        QList<quint32> types;
        for (int i = 0; i < covr->PictureCount(); ++i)
            types << covr->GetPicture(i)->PictureType();
        EXPECT_EQ(types, c.types) << c.what;
        EXPECT_EQ(covr->GetAtomSize(), 8 + c.body.size()) << c.what;
    }

    auto covr = loaded<TDRVM4APictureContainerAtom>(atom("covr", data(13, jfif(100)) + data(14, png)));
    // For jfif(100) inside a data atom, PictureSize counts the 100 image bytes, not the 116-byte
    // atom.
    EXPECT_EQ(covr->GetPicture(0)->PictureSize(), 100);
    EXPECT_EQ(covr->GetPicture(0)->PictureTypeString(), QStringLiteral("JPEG"));
    EXPECT_EQ(covr->GetPicture(1)->PictureTypeString(), QStringLiteral("PNG"));
    // Index 2 is past the two pictures and yields a null pointer.
    EXPECT_EQ(covr->GetPicture(2), nullptr);
    EXPECT_EQ(covr->ToString(), QStringLiteral("2 pictures in list"));
    // Saving writes the two data atoms back exactly as they were loaded.
    EXPECT_EQ(saved(*covr), atom("covr", data(13, jfif(100)) + data(14, png)));
    // 8 is the covr header, 16 + 100 the JPEG data atom, and 16 + 48 the PNG data atom, whose
    // bytes are an 8-byte header plus 40 filler.
    EXPECT_EQ(covr->FrameSize(), 8 + 116 + 64);

    // A covr atom with no children does not count as existing.
    EXPECT_FALSE(loaded<TDRVM4APictureContainerAtom>(atom("covr", ""))->Exists());
}

TEST(M4AItems, ExaminerTexts)
{
    // The text field with one letter is 8 + 16 + 1 = 25.
    TDRVM4ATextField text(Nam, true);
    text.SetContent("T");
    EXPECT_EQ(text.ToString(), QString::fromUtf8("Key: \u00A9nam, Content: T, Exists: 1, Size: 25"));
    // This one is 8 + mean (12 + 1) + name (12 + 1) + empty data 16 = 50, and Exists prints 0
    // while the content is empty, unlike the text field above.
    TDRVM4ACustomField custom("----", true);
    custom.SetNamespace("n");
    custom.SetDescription("d");
    EXPECT_EQ(custom.ToString(), QStringLiteral("Key: ----, Namespace: n, Desc: d, Content: , Exists: 0, Size: 50"));
    TDRVM4ATrackNumberField track("trkn", true);
    track.SetCurrent(3);
    track.SetTotal(9);
    // The track text reports the same 32 bytes as the saved trkn layout, then the current and
    // total values.
    EXPECT_EQ(track.ToString(), QStringLiteral("DRVM4ATrackNumber, Size: 32, c: 3, t: 9"));
    // The boolean field's text names only its kind, with no value or size.
    EXPECT_EQ(TDRVM4ABooleanField("cpil", true).ToString(), QStringLiteral("DRVM4ABoolean"));
}

TEST(M4AItems, ExportLines)
{
    TDRVM4ATextField title(Nam, true);
    title.SetContent("A & B");
    // Keys are upper-cased with the leading sign written as &#169;, and the content is
    // XML-escaped.
    EXPECT_EQ(title.ToXML(), QStringLiteral("  <TagField name=\"&#169;NAM\" content=\"A &amp; B\"/>"));

    TDRVM4ATextField subtracks("sutr", true);
    subtracks.SetContent("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><list><t/></list>");
    // Subtracks content is already XML: its declaration is dropped and the list is embedded
    // unescaped inside the element.
    EXPECT_EQ(subtracks.ToXML(), QStringLiteral("  <TagField name=\"SUTR\" description=\"\"><list><t/></list></TagField>"));

    TDRVM4ATextField lyrics(QString::fromUtf8("\u00A9lyr"), true);
    EXPECT_EQ(lyrics.ToXML(), QString()) << "empty lyrics give no line";
    // The CR LF pair becomes one escaped <br/> tag, keeping the lyrics on one export line beside
    // empty language and description attributes.
    lyrics.SetContent("one\r\ntwo");
    EXPECT_EQ(lyrics.ToXML(),
        QStringLiteral("  <TagField name=\"&#169;LYR\" language=\"\" description=\"\" content=\"one&lt;br/&gt;two\"/>"));

    TDRVM4ATrackNumberField disc("disk", true);
    disc.SetCurrent(1);
    disc.SetTotal(2);
    EXPECT_EQ(disc.ToXML(), QStringLiteral("  <TagField name=\"DISK\" content=\"1/2\"/>"));
    TDRVM4ABooleanField flag("cpil", true);
    flag.SetValue(true);
    EXPECT_EQ(flag.ToXML(), QStringLiteral("  <TagField name=\"CPIL\" content=\"1\"/>"));

    TDRVM4ACustomField custom("----", true);
    custom.SetContent("x");
    EXPECT_EQ(custom.ToXML(), QStringLiteral("  <TagField name=\"----\" content=\"x\"/>"));
    // An unknown item exports nothing at all.
    EXPECT_EQ(loaded<TDRVM4AUnkownField>(atom("xid ", "abc"))->ToXML(), QString());
}

TEST(M4AItems, PictureExportWritesNoFileOfItsOwn)
{
    // The container's ToXML lists its pictures without writing any image file. The temp directory
    // listing must stay unchanged after two calls, and the filename stays empty until a caller
    // saves the picture itself.
    vlktest::TempDir dir;
    auto covr = loaded<TDRVM4APictureContainerAtom>(atom("covr", data(13, jfif(80))));
    TPictureDataAtom* picture = covr->GetPicture(0);
    const QStringList before = QDir(QDir::tempPath()).entryList(QDir::Files);
    const QString line = covr->ToXML();
    covr->ToXML();
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::Files), before) << "exporting twice wrote files";
    EXPECT_EQ(line,
        QStringLiteral("  <TagField name=\"COVR\" picture_type=\"Other\" mime_type=\"image/jpeg\" "
                       "picture_type_byte=\"13\" description=\"iTunes image\" filename=\"\"><![CDATA[]]></TagField>"));

    // The saved file sits in the given folder, starts with the given prefix and an opening brace,
    // and takes its extension from the picture type.
    const QString file = picture->SavePictureToFilename(dir.path(), true, QStringLiteral("pic_"));
    EXPECT_TRUE(file.startsWith(dir.path() + QStringLiteral("/pic_{")));
    EXPECT_TRUE(file.endsWith(QStringLiteral("}.jpg")));
    EXPECT_EQ(vlktest::readFileBytes(file), picture->Picture());
    // Once saved, the picture's own export names that file.
    EXPECT_TRUE(picture->ToXML().contains(QStringLiteral("filename=\"%1\"").arg(file)))
        << "the export names the file the caller asked for";
    // Exactly one file exists, because the earlier ToXML calls added none.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(M4AItems, PictureFileNamesAndLoading)
{
    vlktest::TempDir dir;
    // A bare picture has no data and does not exist until bytes are loaded.
    TPictureDataAtom picture;
    EXPECT_FALSE(picture.Exists());
    MemoryStream source(QByteArray("\x89PNG-bytes", 10));
    // Loading takes the whole 10-byte stream as the picture.
    picture.LoadPictureFromStream(source);
    EXPECT_EQ(picture.PictureSize(), 10);
    picture.SetPictureType(TPictureDataAtom::PictureTypePNG);
    // A trailing slash on the folder is accepted.
    EXPECT_TRUE(picture.SavePictureToFilename(dir.path() + u'/', false, QString()).endsWith(QStringLiteral("}.png")));
    // Type 27 has no extension, so the name ends in a bare dot, and its type text is Unknown.
    picture.SetPictureType(27);
    EXPECT_TRUE(picture.SavePictureToFilename(dir.path(), false, QString()).endsWith(QStringLiteral("}.")));
    // Writing into a folder that does not exist returns an empty name.
    EXPECT_EQ(picture.SavePictureToFilename(dir.file(QStringLiteral("missing/folder")), false, QString()), QString())
        << "a file that cannot be written gives no name";
    EXPECT_EQ(picture.PictureTypeString(), QStringLiteral("Unknown"));
}

} // namespace
