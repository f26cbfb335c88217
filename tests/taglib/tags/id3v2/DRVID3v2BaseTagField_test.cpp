/*
 * Tests the ID3v2 frame field classes behind TDRVID3v2BaseTagField: text, user text and URL,
 * comment, lyrics, popularimeter, play counter, URL, unique identifier and unknown frames. Some
 * tests build a frame body by hand and read it the way the tag loader does, through a header and
 * then LoadFromStream. Others fill a field through setters, write it with SaveToStream under
 * chosen tag modes, and check the members or the raw bytes. roundTrip joins the two directions: it
 * checks that the written size equals TotalFrameSize, then reparses the bytes with a fresh object
 * of the same class. A write can change the field itself, for example its key or its tempo text,
 * so several tests inspect the object after writing.
 */
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include "id3v2_test_util.h"

#include <gtest/gtest.h>

#include <memory>

using id3test::bytes;

namespace {

// Reads one frame of a 2.3 tag (2.4 with tmTrueID3v24) the way the tag loader does.
template <typename Field>
std::unique_ptr<Field> readFrame(const char* key, const QByteArray& data, bool unsynchronised = false)
{
    MemoryStream stream(id3test::frame(key, data));
    TID3v2FrameHeader header;
    header.LoadFromStream(stream, {});
    auto field = std::make_unique<Field>(header, QString());
    field->LoadFromStream(stream, unsynchronised);
    return field;
}

// Returns the whole frame with its header, so the body starts at offset 10.
QByteArray written(TDRVID3v2BaseTagField& field, TID3v2TagModes modes = {})
{
    MemoryStream out;
    field.SaveToStream(out, modes);
    return out.bytes();
}

// Writes a frame and reads it back through a fresh object of the same class.
template <typename Field>
std::unique_ptr<Field> roundTrip(Field& field, TID3v2TagModes modes = {})
{
    const QByteArray bytes = written(field, modes);
    EXPECT_EQ(bytes.size(), field.TotalFrameSize());
    MemoryStream stream(bytes);
    TID3v2FrameHeader header;
    // A 2.4 frame stores its size sync-safe, so the header must be read with tmTrueID3v24 to get
    // the right body length.
    header.LoadFromStream(stream, modes.contains(tmSaveID3v24) ? TID3v2TagModes { tmTrueID3v24 } : TID3v2TagModes {});
    auto copy = std::make_unique<Field>(header, QString());
    copy->LoadFromStream(stream, false);
    return copy;
}

QByteArray utf16le(const QString& text)
{
    // Gives the text's code units as raw bytes, with no byte-order mark and no terminator.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

TEST(ID3v2TextField, ReadsEveryEncoding)
{
    struct Case {
        const char* key;
        QByteArray data;
        QString expected;
    };
    // The first byte is the encoding: 0 is Latin-1, 1 is UTF-16 with a mark (FF FE little-endian,
    // FE FF big-endian), 2 is big-endian UTF-16 without a mark, and 3 is UTF-8. A zero inside TIT2
    // is dropped, while TPE1 keeps it between values. Outer spaces are trimmed, and encoding 9 or
    // an empty body gives an empty string.
    const Case cases[] = {
        { "TIT2", bytes({ 0, 'A', 'B', 'C' }), "ABC" },
        { "TIT2", bytes({ 0, 'A', 0, 'B' }), "AB" },
        { "TPE1", bytes({ 0, 'A', 0, 'B' }), QStringLiteral("A") + QChar(0) + "B" },
        { "TIT2", bytes({ 1, 0xFF, 0xFE, 'A', 0 }), "A" },
        { "TIT2", bytes({ 1, 0xFE, 0xFF, 0, 'A' }), "A" },
        { "TIT2", bytes({ 1, 0xFE, 0xFF, 0x04, 0x1B, 0x04, 0x35 }), QStringLiteral(u"Ле") },
        { "TIT2", QByteArray(1, 1) + QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral(u"Лето")) + bytes({ 0, 0 }),
          QStringLiteral(u"Лето") },
        { "TIT2", bytes({ 2, 0x04, 0x1B, 0x04, 0x35 }), QStringLiteral(u"Ле") },
        { "TIT2", QByteArray(1, 3) + QStringLiteral(u"Лето").toUtf8(), QStringLiteral(u"Лето") },
        { "TIT2", bytes({ 0, ' ', 'A', ' ', 0 }), "A" },
        { "TIT2", bytes({ 9, 'A', 'B' }), "" },
        { "TIT2", QByteArray(), "" },
        // An indicator and unsynchronised UTF-16 that the flags do not announce.
        { "TIT2", bytes({ 0, 0, 0, 0x7F, 0x01, 0xFF, 0x00, 0xFE, 'H', 0, 'i', 0 }), "Hi" },
    };
    for (const Case& c : cases) {
        const auto field = readFrame<TDRVID3v2TextField>(c.key, c.data);
        EXPECT_EQ(field->Content(), c.expected) << c.data.toHex().constData();
    }
}

TEST(ID3v2TextField, TempoRules)
{
    // On reading, 12800 becomes 128, 128.5 is cut to 128, non-numeric text becomes 000, and 96 and
    // 0.5 stay as stored.
    const std::pair<const char*, const char*> cases[] = {
        { "12800", "128" }, { "128.5", "128" }, { "abc", "000" }, { "96", "96" }, { "0.5", "0.5" },
    };
    for (const auto& [stored, expected] : cases) {
        const auto field = readFrame<TDRVID3v2TextField>("TBPM", QByteArray(1, '\0') + stored);
        EXPECT_EQ(field->Content(), expected) << stored;
    }
    // When bad tempo text turns into 000, the field also counts as absent.
    EXPECT_FALSE(readFrame<TDRVID3v2TextField>("TBPM", QByteArray(1, '\0') + "abc")->Exists());

    TDRVID3v2TextField tempo("TBPM", true);
    tempo.SetContent("128");
    // tmSavePCDJBPM writes 128 as 12800, a factor of 100, and the field keeps 12800 as its content
    // after the write.
    EXPECT_EQ(written(tempo, { tmSavePCDJBPM }), id3test::frame("TBPM", QByteArray(1, '\0') + "12800"));
    EXPECT_EQ(tempo.Content(), "12800");
}

TEST(ID3v2TextField, KeysChangeForOlderVersionsAndStaySo)
{
    TDRVID3v2TextField date("TDRC", true);
    date.SetContent("2009");
    // Saving without tmSaveID3v24 writes the 2.3 key TYER and renames the field itself.
    EXPECT_EQ(written(date), id3test::frame("TYER", QByteArray(1, '\0') + "2009"));
    EXPECT_EQ(date.Key(), "TYER");

    TDRVID3v2TextField kept("TDRC", true);
    kept.SetContent("2009");
    // With tmSaveID3v24 the key stays TDRC, and the expected frame is built as version 4.
    EXPECT_EQ(written(kept, { tmSaveID3v24 }), id3test::frame("TDRC", QByteArray(1, '\0') + "2009", 4));

    TDRVID3v2TextField people("TIPL", true);
    people.SetContent("x");
    // For TIPL, tmCompatible takes precedence over tmSaveID3v24: the write renames the field to
    // IPLS.
    written(people, { tmSaveID3v24, tmCompatible });
    EXPECT_EQ(people.Key(), "IPLS");
}

TEST(ID3v2TextField, WrittenSizesArePlainIn23AndSyncSafeIn24)
{
    TDRVID3v2TextField title("TIT2", true);
    // 299 characters plus the encoding byte make a 300-byte body.
    title.SetContent(QString(299, QLatin1Char('x')));
    const QByteArray plain = written(title);
    // In 2.3 the size 300 is stored as a plain 32-bit big-endian value at offset 4.
    EXPECT_EQ(ByteView(plain).uint32BE(4), 300u);
    const QByteArray syncSafe = written(title, { tmSaveID3v24 });
    // Sync-safe sizes use seven bits per byte: 300 = 2 × 128 + 44, so the bytes are 0, 0, 2 and
    // 0x2C.
    EXPECT_EQ(syncSafe.mid(4, 4), bytes({ 0, 0, 2, 0x2C }));
    EXPECT_EQ(roundTrip(title, { tmSaveID3v24 })->Content(), title.Content());
    EXPECT_EQ(roundTrip(title)->Content(), title.Content());
}

TEST(ID3v2TextField, TextOutsideLatin1IsWrittenAsUtf16)
{
    TDRVID3v2TextField title("TIT2", true);
    title.SetContent(QStringLiteral(u"Лето"));
    const QByteArray bytes = written(title);
    // Encoding 1 with the FF FE mark and no terminator follows the header.
    EXPECT_EQ(bytes.mid(10), QByteArray(1, 1) + QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral(u"Лето")));
    EXPECT_EQ(roundTrip(title)->Content(), QStringLiteral(u"Лето"));

    TDRVID3v2TextField latin("TIT2", true);
    latin.SetContent(QStringLiteral(u"Café"));
    // é fits Latin-1, so encoding 0 and the single byte E9 are written.
    EXPECT_EQ(written(latin).mid(10), QByteArray(1, 0) + QByteArray("Caf\xE9"));
    // tmSaveUnicode forces UTF-16 with the little-endian mark even for text that fits Latin-1.
    EXPECT_EQ(written(latin, { tmSaveUnicode }).mid(10, 3), QByteArray("\x01\xFF\xFE", 3));
}

TEST(ID3v2TextField, SurvivesMutagenAsA23Tag)
{
    if (!id3test::mutagenAvailable())
        VLK_SKIP_WITHOUT_TOOL("python3-mutagen is missing");
    TDRVID3v2TextField title("TIT2", true);
    title.SetContent(QStringLiteral(u"Лето"));
    const QByteArray frame = written(title);
    vlktest::TempDir dir;
    const QString path = dir.file("title.id3");
    // id3test::tag(3, ...) wraps the frame in a 2.3 tag; the script prints the minor version and
    // the title, so the UTF-16 frame must parse outside this code too.
    ASSERT_TRUE(vlktest::writeFileBytes(path, id3test::tag(3, frame)));
    EXPECT_EQ(id3test::mutagen(path, "t = ID3(path)\nprint(t.version[1], t['TIT2'].text[0])"),
              QStringLiteral(u"3 Лето"));
}

TEST(ID3v2UserTextField, ReadsDescriptionAndValue)
{
    // 13 bytes follow the encoding byte 0: "Comment", its terminator, then "Hello".
    const auto field = readFrame<TDRVID3v2TXXXWXXXField>("TXXX", QByteArray(1, 0) + QByteArray("Comment\0Hello", 13));
    EXPECT_EQ(field->Description(), "Comment");
    EXPECT_EQ(field->Content(), "Hello");
    written(*field);
    // 1 encoding byte + 8 for "Comment" and its terminator + 5 for "Hello" = 14, checked after a
    // write.
    EXPECT_EQ(field->FrameSize(), 14);

    const auto utf8 = readFrame<TDRVID3v2TXXXWXXXField>("TXXX", QByteArray(1, 3) + QStringLiteral(u"Рок").toUtf8()
                                                            + QByteArray(1, 0) + QStringLiteral(u"Лето").toUtf8());
    EXPECT_EQ(utf8->Description(), QStringLiteral(u"Рок"));
    EXPECT_EQ(utf8->Content(), QStringLiteral(u"Лето"));

    const auto bigEndian = readFrame<TDRVID3v2TXXXWXXXField>(
        "TXXX", bytes({ 1, 0xFE, 0xFF, 0, 'D', 0, 0, 0xFE, 0xFF, 0x04, 0x1B, 0, 0 }));
    EXPECT_EQ(bigEndian->Description(), "D");
    EXPECT_EQ(bigEndian->Content(), QStringLiteral(u"Л"));
}

TEST(ID3v2UserTextField, ExistenceRules)
{
    const auto make = [](const char* key, const char* description, const char* content) {
        auto field = std::make_unique<TDRVID3v2TXXXWXXXField>(key, true);
        field->SetDescription(description);
        field->SetContent(content);
        return field;
    };
    // Whether a field exists depends on its description and value: ReleaseType 0 and a #Velkin
    // Rating of 0 count as absent, #Velkin2 AlbumID is absent even with a value, TXXX without a
    // description is absent, and WXXX needs a URL but no description.
    EXPECT_FALSE(make("TXXX", "ReleaseType", "0")->Exists());
    EXPECT_TRUE(make("TXXX", "ReleaseType", "3")->Exists());
    EXPECT_FALSE(make("TXXX", "#Velkin Rating", "0")->Exists());
    EXPECT_FALSE(make("TXXX", "#Velkin2 AlbumID", "abc")->Exists());
    EXPECT_FALSE(make("TXXX", "", "abc")->Exists());
    EXPECT_FALSE(make("WXXX", "home", "")->Exists());
    EXPECT_TRUE(make("WXXX", "", "http://x")->Exists());

    auto unicode = make("TXXX", "Комментарий", "Лето");
    // A Cyrillic description and value must come back unchanged after the write and the reparse.
    const auto copy = roundTrip(*unicode);
    EXPECT_EQ(copy->Description(), QStringLiteral(u"Комментарий"));
    EXPECT_EQ(copy->Content(), QStringLiteral(u"Лето"));
}

TEST(ID3v2CommentField, ReadsLanguageDescriptionAndText)
{
    // Body layout: encoding, the three-byte language eng, the description, its terminator, then
    // the text.
    const auto full = readFrame<TDRVID3v2CommentField>("COMM", QByteArray("\0engDesc\0Text", 13));
    EXPECT_EQ(full->Language(), "eng");
    EXPECT_EQ(full->Description(), "Desc");
    EXPECT_EQ(full->Content(), "Text");

    // A zero second byte is read as a frame without a language; here both the description and the
    // text come out as "Text".
    const auto noLanguage = readFrame<TDRVID3v2CommentField>("COMM", QByteArray("\0\0Text\0", 7));
    EXPECT_EQ(noLanguage->Language(), "");
    EXPECT_EQ(noLanguage->Description(), "Text");
    EXPECT_EQ(noLanguage->Content(), "Text");

    // A zero second byte that belongs to an odd language, not to a frame without one: read with
    // the shift, the text would start with a terminator.
    struct Case {
        const char* name;
        QByteArray data;
        const char* language;
        const char* description;
        const char* content;
    };
    const Case zeroSecondByte[] = {
        { "without language", QByteArray("\0\0Text\0\0\0", 9), "", "Text", "Text" },
        { "without language or terminator", QByteArray("\0\0Text", 6), "", "Text", "Text" },
        { "odd language", QByteArray("\0\0e\0\0Odd", 9), "e", "", "Odd" },
        { "language of zeros", QByteArray("\0\0\0\0\0Zero", 10), "", "", "Zero" },
        { "language of zeros and a description", QByteArray("\0\0\0\0Desc\0Zero", 14), "", "Desc", "Zero" },
        // A UTF-16 description starts with its byte-order mark: one right after the three language
        // bytes places the description there, however odd the language.
        { "odd language in UTF-16, empty description",
            QByteArray("\x01\0e\0", 4) + bytes({ 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'H', 0 }), "e", "", "H" },
        { "odd language in UTF-16, described",
            QByteArray("\x01\0e\0", 4) + bytes({ 0xFF, 0xFE, 'D', 0, 0, 0, 0xFF, 0xFE, 'H', 0 }), "e", "D",
            "H" },
        { "odd language in big-endian UTF-16",
            QByteArray("\x01\0e\0", 4) + bytes({ 0xFE, 0xFF, 0, 0, 0xFE, 0xFF, 0, 'H' }), "e", "", "H" },
        // A mark there that ends no description belongs to the text of a frame without language.
        { "without language, marked text only", QByteArray("\x01\0\0\0", 4) + bytes({ 0xFF, 0xFE, 'H', 0 }),
            "", "", "H" },
    };
    for (const Case& c : zeroSecondByte) {
        const auto field = readFrame<TDRVID3v2CommentField>("COMM", c.data);
        EXPECT_EQ(field->Language(), c.language) << c.name;
        EXPECT_EQ(field->Description(), c.description) << c.name;
        EXPECT_EQ(field->Content(), c.content) << c.name;
    }

    // é in the description reads as an underscore, while é in the text is kept.
    const auto accented = readFrame<TDRVID3v2CommentField>("COMM", QByteArray("\0engd\xE9\0t\xE9", 9));
    EXPECT_EQ(accented->Description(), "d_");
    EXPECT_EQ(accented->Content(), QStringLiteral(u"té"));

    // An empty description with a little-endian mark is followed by text with its own big-endian
    // mark, so each string is decoded with its own mark.
    const auto unicode = readFrame<TDRVID3v2CommentField>(
        "COMM", QByteArray("\x01" "eng", 4) + bytes({ 0xFF, 0xFE, 0, 0 }) + QByteArray("\xFE\xFF", 2) + bytes({ 0x04, 0x1B }));
    EXPECT_EQ(unicode->Description(), "");
    EXPECT_EQ(unicode->Content(), QStringLiteral(u"Л"));
}

TEST(ID3v2CommentField, UnsynchronisedFrameKeepsItsLayout)
{
    // "\xFF\x00" is how unsynchronisation stores the byte FF followed by anything.
    const auto field = readFrame<TDRVID3v2CommentField>("COMM", QByteArray("\0engD\0A\xFF\x00\xFE", 10), true);
    EXPECT_EQ(field->Language(), "eng");
    EXPECT_EQ(field->Description(), "D");
    EXPECT_EQ(field->Content(), QStringLiteral(u"A\u00FF\u00FE"));
}

TEST(ID3v2CommentField, WritesEnglishForAMissingLanguage)
{
    TDRVID3v2CommentField comment("COMM", false);
    comment.SetContent("c");
    // With no language set, ENG is written.
    EXPECT_EQ(written(comment).mid(10), QByteArray("\0ENG\0c", 6));
    comment.SetLanguage("de");
    // The two-letter "de" is written as d, e and a zero, filling the three language bytes.
    EXPECT_EQ(written(comment).mid(10, 4), QByteArray("\0de\0", 4));
    comment.SetDescription(QStringLiteral(u"Примечание"));
    const auto copy = roundTrip(comment);
    EXPECT_EQ(copy->Description(), QStringLiteral(u"Примечание"));
    // The Cyrillic description must not disturb the ASCII text, which reads back as "c".
    EXPECT_EQ(copy->Content(), "c");
}

TEST(ID3v2CommentField, KindsOfComment)
{
    TDRVID3v2CommentField comment("COMM", false);
    // The kind of a comment follows from its description; of the descriptions tried here, only the
    // empty one counts as native.
    comment.SetDescription("MusicMatch_Mood");
    EXPECT_TRUE(comment.IsMusicMatchFrame());
    EXPECT_FALSE(comment.IsNative());
    comment.SetDescription("Songs-DB_Custom1");
    // The Songs-DB_ check also needs the language in capitals: eng fails and ENG passes.
    comment.SetLanguage("eng");
    EXPECT_FALSE(comment.IsMediaMonkeyFrame());
    comment.SetLanguage("ENG");
    EXPECT_TRUE(comment.IsMediaMonkeyFrame());
    comment.SetDescription("Catalog Number");
    EXPECT_FALSE(comment.IsNative());
    comment.SetDescription("");
    EXPECT_TRUE(comment.IsNative());
}

TEST(ID3v2LyricsField, LineBreaksAndEncodings)
{
    const auto latin = readFrame<TDRVID3v2USLTField>("USLT", QByteArray("\0eng\0a\nb", 8));
    // A lone LF in the stored lyrics comes back as CR LF.
    EXPECT_EQ(latin->Content(), "a\r\nb");
    const auto utf8 = readFrame<TDRVID3v2USLTField>("USLT", QByteArray("\x03" "eng\0", 5) + QStringLiteral(u"Лето").toUtf8());
    EXPECT_EQ(utf8->Content(), QStringLiteral(u"Лето"));

    TDRVID3v2USLTField lyrics("USLT", true);
    lyrics.SetContent(QStringLiteral(u"Лето\r\nЗима"));
    // Written without a language, the lyrics read back with ENG and with the CR LF intact.
    const auto copy = roundTrip(lyrics);
    EXPECT_EQ(copy->Language(), "ENG");
    EXPECT_EQ(copy->Content(), QStringLiteral(u"Лето\r\nЗима"));
}

TEST(ID3v2PopularimeterField, OwnerRatingAndCounter)
{
    const auto field
        = readFrame<TDRVID3v2POPMField>("POPM", QByteArray("Velkin Archivist\0", 17) + bytes({ 204, 0, 0, 0, 5 }));
    // This owner is reported as Default rather than as stored.
    EXPECT_EQ(field->EMail(), "Default");
    EXPECT_EQ(field->Rating(), 204);
    EXPECT_EQ(field->CounterLength(), 4);
    written(*field);
    // Written as "Default" and its terminator (8), the rating (1) and the counter (4), for 13
    // bytes.
    EXPECT_EQ(field->FrameSize(), 13);

    TDRVID3v2POPMField padded("POPM", false);
    padded.SetEMail("  me ");
    padded.SetRating(51);
    // The address is trimmed to "me"; rating 51 is 0x33, and with no counter set nothing follows
    // the rating.
    EXPECT_EQ(written(padded).mid(10), QByteArray("me\0\x33", 4));
}

TEST(ID3v2PlayCounterField, CounterIsBigEndian)
{
    EXPECT_EQ(readFrame<TDRVID3v2PCNTField>("PCNT", bytes({ 0, 0, 0, 5 }))->Counter(), 5u);
    // Counters longer than four bytes are accepted: 00 00 01 00 00 is 65536, while 1 followed by
    // four zeros, which is 2^32, is clamped to 0xFFFFFFFF.
    EXPECT_EQ(readFrame<TDRVID3v2PCNTField>("PCNT", bytes({ 0, 0, 1, 0, 0 }))->Counter(), 65536u);
    EXPECT_EQ(readFrame<TDRVID3v2PCNTField>("PCNT", bytes({ 1, 0, 0, 0, 0 }))->Counter(), 0xFFFFFFFFu);
    TDRVID3v2PCNTField counter("PCNT", true);
    counter.SetCounter(258);
    // 258 is 0x0102, written as four bytes.
    EXPECT_EQ(written(counter), id3test::frame("PCNT", bytes({ 0, 0, 1, 2 })));
}

TEST(ID3v2OtherFields, UrlIdentifierAndUnknownFramesRoundTrip)
{
    // A URL frame has no encoding byte, so the whole body, space included, is the URL and is
    // written back unchanged.
    const auto url = readFrame<TDRVID3v2WebField>("WOAR", "http://a.example/ b");
    EXPECT_EQ(url->URL(), "http://a.example/ b");
    EXPECT_EQ(written(*url), id3test::frame("WOAR", "http://a.example/ b"));

    // The owner runs up to the first zero and the identifier follows it, 30 bytes in all.
    const auto ufid = readFrame<TDRVID3v2UFIDField>("UFID", QByteArray("http://musicbrainz.org\0abc-123", 30));
    EXPECT_EQ(ufid->OwnerID(), "http://musicbrainz.org");
    EXPECT_EQ(ufid->Content(), "abc-123");
    EXPECT_EQ(written(*ufid), id3test::frame("UFID", QByteArray("http://musicbrainz.org\0abc-123", 30)));

    const QByteArray raw = bytes({ 0, 1, 2, 0xFF, 0, 3 });
    const auto unknown = readFrame<TDRVID3v2UndefinedField>("GEOB", raw);
    // Unknown frames keep their raw bytes, FF 00 included, and are written unchanged into a 2.4
    // frame.
    EXPECT_EQ(written(*unknown, { tmSaveID3v24 }), id3test::frame("GEOB", raw, 4));
}

TEST(ID3v2Fields, FrameReadersStayInsideTheirFrame)
{
    // A frame whose size says more than the stream holds reads only what is there.
    MemoryStream stream(QByteArray("TXXX") + ByteEncode::uint32BE(1000) + QByteArray(2, '\0') + QByteArray("\0d\0v", 4));
    TID3v2FrameHeader header;
    header.LoadFromStream(stream, {});
    TDRVID3v2TXXXWXXXField field(header, QString());
    field.LoadFromStream(stream, false);
    EXPECT_EQ(field.Description(), "d");
    EXPECT_EQ(field.Content(), "v");
    // The reader stops at the end of the stream instead of reading past it.
    EXPECT_EQ(stream.position(), stream.size());
}

TEST(ID3v2Fields, ExportLines)
{
    const auto text = [](const char* key, const QString& value) {
        auto field = std::make_unique<TDRVID3v2TextField>(key, true);
        field->SetContent(value);
        return field;
    };
    // Numeric TCON references export as genre names, track -1/12 exports as 0/12, TMED codes are
    // expanded, markup characters are escaped, and an empty field exports nothing.
    EXPECT_EQ(text("TCON", "(17)(18)")->ToXML(), "  <TagField name=\"TCON\" content=\"Rock, Techno\"/>");
    EXPECT_EQ(text("TRCK", "-1/12")->ToXML(), "  <TagField name=\"TRCK\" content=\"0/12\"/>");
    EXPECT_EQ(text("TMED", "(CD/A)")->ToXML(), "  <TagField name=\"TMED\" content=\"CD (Analogue transfer from media)\"/>");
    EXPECT_EQ(text("TIT2", "a<b")->ToXML(), "  <TagField name=\"TIT2\" content=\"a&lt;b\"/>");
    EXPECT_EQ(text("TIT2", "")->ToXML(), "");

    TDRVID3v2TXXXWXXXField rating("TXXX", true);
    rating.SetDescription("#Velkin2 Rating");
    rating.SetContent("3");
    // Descriptions export in capitals, #Velkin2 Rating exports as #VELKIN RATING, and the value 3
    // exports as 153.
    EXPECT_EQ(rating.ToXML(), "  <TagField name=\"TXXX\" description=\"#VELKIN RATING\" content=\"153\"/>");
    TDRVID3v2TXXXWXXXField mix("TXXX", true);
    mix.SetDescription("#Velkin2 MixTag");
    mix.SetContent("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mix/>");
    // A value holding an XML document is embedded as child elements, with its declaration removed.
    EXPECT_EQ(mix.ToXML(), "  <TagField name=\"TXXX\" description=\"#VELKIN2 MIXTAG\"><mix/></TagField>");

    TDRVID3v2CommentField comment("COMM", false);
    comment.SetDescription("note");
    comment.SetContent("a\r\nb");
    // Line breaks in a comment export as an escaped <br/>.
    EXPECT_EQ(comment.ToXML(), "  <TagField name=\"COMM\" description=\"NOTE\" content=\"a&lt;br/&gt;b\"/>");

    TDRVID3v2PCNTField counter("PCNT", true);
    counter.SetCounter(7);
    EXPECT_EQ(counter.ToXML(), "  <TagField name=\"PCNT\" counter=\"7\"/>");
    TDRVID3v2POPMField popm("POPM", false);
    popm.SetRating(1);
    // Rating 1 with no address and no counter exports only the frame name.
    EXPECT_EQ(popm.ToXML(), "  <TagField name=\"POPM\"/>");
}
