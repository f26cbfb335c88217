/*
 * Checks the static helpers of TID3v2TagHelper, one area per test: frame-id vocabulary and the
 * frame list, genre and media translation, undoing unsynchronisation, writing and decoding the
 * four text encodings, choosing an encoding, and splitting at a terminator. Each test feeds fixed
 * inputs and compares them against literal expectations, so the tests share no state and can run
 * in any order. Byte inputs come from id3test::bytes, and written output is captured in a
 * MemoryStream.
 */
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"

#include "id3v2_test_util.h"

#include <gtest/gtest.h>

using id3test::bytes;
using H = TID3v2TagHelper;

TEST(ID3v2TagHelper, FrameIdVocabulary)
{
    // Version 2.2 three-letter ids map to four-letter ids. TCP has no direct counterpart and maps
    // to TXXX, and an id with no mapping, such as TXX, yields an empty string.
    EXPECT_EQ(H::ConvertID3v22Key("TT2"), "TIT2");
    EXPECT_EQ(H::ConvertID3v22Key("TYE"), "TDRC");
    EXPECT_EQ(H::ConvertID3v22Key("TCP"), "TXXX");
    EXPECT_EQ(H::ConvertID3v22Key("PIC"), "APIC");
    EXPECT_EQ(H::ConvertID3v22Key("TXX"), "");
    EXPECT_TRUE(H::IsID3v22TextFrame("TOR"));
    EXPECT_FALSE(H::IsID3v22TextFrame("PIC"));

    // Digits are allowed, as in RVA2, but mixed case, three characters or a trailing space each
    // make a key invalid.
    EXPECT_TRUE(H::IsValidID3v2Key("TIT2"));
    EXPECT_TRUE(H::IsValidID3v2Key("RVA2"));
    EXPECT_FALSE(H::IsValidID3v2Key("TiT2"));
    EXPECT_FALSE(H::IsValidID3v2Key("TIT"));
    EXPECT_FALSE(H::IsValidID3v2Key("TIT2 "));
    EXPECT_TRUE(H::IsExperimentalFrame("XSOP"));
    EXPECT_FALSE(H::IsExperimentalFrame("TSOP"));

    // TCMP counts as a text frame even though it is absent from the frame list below, and TYER is
    // listed but fails this check.
    EXPECT_TRUE(H::IsID3v2TextFrame("TCMP"));
    EXPECT_FALSE(H::IsID3v2TextFrame("TYER"));
    EXPECT_TRUE(H::IsID3v2WebFrame("WOAF"));
    EXPECT_FALSE(H::IsID3v2WebFrame("WXXX"));
    EXPECT_TRUE(H::IsFastloadFrame("GEOB"));
    EXPECT_FALSE(H::IsFastloadFrame("APIC"));

    // The stale entry shows that PopulateFrameList replaces the contents rather than appending:
    // the result is 85 ids, from AENC to WXXX.
    QStringList list { "stale" };
    H::PopulateFrameList(list);
    ASSERT_EQ(list.size(), 85);
    EXPECT_EQ(list.first(), "AENC");
    EXPECT_EQ(list.last(), "WXXX");
    EXPECT_TRUE(list.contains("TYER"));
    EXPECT_FALSE(list.contains("TCMP"));
    EXPECT_FALSE(list.contains("TSO2"));

    // The walk's lookup agrees with the list, ignoring case as the walk always has.
    for (const QString& frame : std::as_const(list)) {
        // Both the listed spelling and its lower-case form must be accepted for every id.
        EXPECT_TRUE(H::IsListedFrameID(frame)) << frame.toStdString();
        EXPECT_TRUE(H::IsListedFrameID(frame.toLower())) << frame.toStdString();
    }
    const std::pair<QString, bool> cases[] = {
        { "TiT2", true }, { "TCMP", false }, { "TIT", false }, { "TIT2 ", false }, { "", false },
        { QString("TIT") + QChar(0), false }, { QString::fromUtf8("T\u00cdT2"), false },
        { QString::fromUtf8("\u0154IT2"), false }, { "XXXX", false },
    };
    for (const auto& [key, listed] : cases)
        EXPECT_EQ(H::IsListedFrameID(key), listed) << key.toStdString();
}

TEST(ID3v2TagHelper, TranslateGenre)
{
    // Parenthesised numbers become names joined by ", ". Text after a number is kept only when it
    // differs from that number's name, so (17)Rock gives Rock but (17)Metal gives Rock, Metal. A
    // number with no name, such as (255), vanishes, and non-numeric text in parentheses is kept as
    // text. A bare number translates only when the whole text is a known reference, so 255, 1984
    // and +13 pass through unchanged. A trailing comma is dropped, and an unclosed parenthesis
    // keeps its text.
    const std::pair<QString, QString> cases[] = {
        { "", "" },
        { "(17)", "Rock" },
        { "(17)(18)", "Rock, Techno" },
        { "(17)Rock", "Rock" },
        { "(17)Metal", "Rock, Metal" },
        { "(255)", "" },
        { "(abc)", "abc" },
        { "(RX)(CR)", "RX, CR" },
        { "Jazz", "Jazz" },
        // A bare number is a reference too; text that only begins with digits is a name.
        { "13", "Pop" },
        { "0", "Blues" },
        { "2 Unlimited", "2 Unlimited" },
        { "255", "255" },
        { "1984", "1984" },
        { "+13", "+13" },
        { "Jazz,", "Jazz" },
        { "(17", "17" },
        { "(17)(18", "Rock, 18" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(H::TranslateGenre(text), expected) << text.toStdString();
}

TEST(ID3v2TagHelper, TranslateMedia)
{
    // Media codes in parentheses expand to their description. Plain text and unknown codes such as
    // (XYZ) come back unchanged, parentheses included.
    EXPECT_EQ(H::TranslateMedia("(CD/A)"), "CD (Analogue transfer from media)");
    EXPECT_EQ(H::TranslateMedia("(tt/45)"), "Turntable records (45 rpm)");
    EXPECT_EQ(H::TranslateMedia("CD"), "CD");
    EXPECT_EQ(H::TranslateMedia("(XYZ)"), "(XYZ)");
    EXPECT_EQ(H::TranslateMedia(""), "");
}

TEST(ID3v2TagHelper, UndoesUnsynchronisation)
{
    // Undoing unsynchronisation drops the first zero after each 0xFF, so FF 00 00 keeps one real
    // zero. A trailing 0xFF is left alone. In the fourth case, two FF 00 pairs shrink five bytes
    // to three.
    const std::pair<QByteArray, QByteArray> cases[] = {
        { bytes({ 0xFF, 0x00, 0xE0 }), bytes({ 0xFF, 0xE0 }) },
        { bytes({ 0xFF, 0x00, 0x00 }), bytes({ 0xFF, 0x00 }) },
        { bytes({ 0x41, 0xFF }), bytes({ 0x41, 0xFF }) },
        { bytes({ 0x00, 0xFF, 0x00, 0xFF, 0x00 }), bytes({ 0x00, 0xFF, 0xFF }) },
        { QByteArray(), QByteArray() },
    };
    for (const auto& [input, expected] : cases) {
        QByteArray data = input;
        // The array is shrunk in place, and the return value is its new size.
        EXPECT_EQ(H::UnsynchronizeData(data), expected.size());
        EXPECT_EQ(data, expected);
    }
}

TEST(ID3v2TagHelper, WritesEncodedStrings)
{
    // Encoding 1 writes a little-endian byte-order mark, UTF-16LE units and a two-byte terminator.
    // Encoding 0 writes Latin-1 and one zero, encoding 3 writes UTF-8, and encoding 2 through the
    // terminated writer writes nothing.
    MemoryStream unicode;
    H::WriteEncodedStringNullterminated(unicode, "AB", 1);
    EXPECT_EQ(unicode.bytes(), bytes({ 0xFF, 0xFE, 0x41, 0, 0x42, 0, 0, 0 }));
    MemoryStream latin;
    H::WriteEncodedStringNullterminated(latin, "AB", 0);
    EXPECT_EQ(latin.bytes(), bytes({ 0x41, 0x42, 0 }));
    MemoryStream utf8;
    H::WriteEncodedString(utf8, QStringLiteral(u"é"), 3);
    EXPECT_EQ(utf8.bytes(), bytes({ 0xC3, 0xA9 }));
    MemoryStream other;
    H::WriteEncodedStringNullterminated(other, "AB", 2);
    EXPECT_TRUE(other.bytes().isEmpty());
    // For AB the count is 2 bytes of mark plus 4 of text plus 2 of terminator, giving 8 with the
    // terminator and 6 without it.
    EXPECT_EQ(H::GetLengthOfUnicodeBOMString("AB", true), 8);
    EXPECT_EQ(H::GetLengthOfUnicodeBOMString("AB", false), 6);
}

TEST(ID3v2TagHelper, DecodesAllFourEncodings)
{
    const QString summer = QStringLiteral(u"Лето");
    EXPECT_EQ(H::DecodeText(bytes({ 0x41, 0xE9 }), 0), QStringLiteral(u"Aé"));
    // The string is four UTF-16 units, hence the 8 bytes appended after the little-endian mark.
    // The next case shows that a big-endian mark is honoured too.
    EXPECT_EQ(H::DecodeText(QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(summer.utf16()), 8), 1), summer);
    EXPECT_EQ(H::DecodeText(bytes({ 0xFE, 0xFF, 0x04, 0x1B, 0x04, 0x35 }), 1), QStringLiteral(u"Ле"));
    // Encoding 2 is read big-endian with no mark, and an unknown encoding such as 7 gives an empty
    // string.
    EXPECT_EQ(H::DecodeText(bytes({ 0x04, 0x1B, 0x04, 0x35 }), 2), QStringLiteral(u"Ле"));
    EXPECT_EQ(H::DecodeText(summer.toUtf8(), 3), summer);
    // Without a mark only the Latin letters of either byte order can be trusted.
    EXPECT_EQ(H::DecodeText(bytes({ 0x00, 0x41, 0x00, 0x42 }), 1), "AB");
    EXPECT_EQ(H::DecodeText(bytes({ 0x41 }), 7), "");
}

TEST(ID3v2TagHelper, ChoosesAnEncodingThatLosesNothing)
{
    // Latin-1 (0) is chosen while every text fits it. Cyrillic text forces UTF-16 (1), and the
    // tmSaveUnicode mode forces 1 even for plain ASCII.
    EXPECT_EQ(H::EncodingForTexts({ "Song", QStringLiteral(u"Café") }, {}), 0);
    EXPECT_EQ(H::EncodingForTexts({ "Song", QStringLiteral(u"Лето") }, {}), 1);
    EXPECT_EQ(H::EncodingForTexts({ "Song" }, { tmSaveUnicode }), 1);
}

TEST(ID3v2TagHelper, SplitsAtTheEncodingsTerminator)
{
    QByteArray rest;
    // The part before the terminator is returned, and rest receives what follows it.
    EXPECT_EQ(H::SplitAtTerminator(QByteArray("ab\0cd", 5), 0, &rest), "ab");
    EXPECT_EQ(rest, "cd");
    // A UTF-16 terminator is two zero bytes on a unit boundary, not the zero half of "A".
    EXPECT_EQ(H::SplitAtTerminator(bytes({ 0x41, 0, 0, 0, 0x42, 0 }), 1, &rest), bytes({ 0x41, 0 }));
    EXPECT_EQ(rest, bytes({ 0x42, 0 }));
    // With no terminator the whole input is returned and rest is emptied.
    EXPECT_EQ(H::SplitAtTerminator("abc", 0, &rest), "abc");
    EXPECT_TRUE(rest.isEmpty());
}
