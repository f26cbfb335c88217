/*
 * Exercises the static TDRVAudioFileHelper routines with GoogleTest. These cover track and
 * featured-artist text, strings read from a Stream, size fields, dates, ratings, file-name
 * escaping and the checks made before saving. Stream reads run on a MemoryStream built from
 * literal bytes, so each case can also check where the position ends. The save checks work on real
 * files in a vlktest::TempDir. Any user question goes through ScriptedQuestions, which must exist
 * before the helper asks and removes its handler on destruction, so no handler outlives its test.
 * Table-driven tests stream the input into the failure message to name the failing row.
 */
#include "taglib/model/DRVAudioFileHelper.h"

#include "support/test_support.h"
#include "taglib/model/Stream.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Lets results be compared with plain char literals in EXPECT_EQ and printed as std::string on
// failure.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Installs a question handler for one test, records what was asked and answers from a script.
class ScriptedQuestions {
public:
    // The lambda keeps a pointer to this object, so the object must stay where it was built for as
    // long as the handler is installed. Every question is recorded in asked and answered with the
    // same fixed answer.
    explicit ScriptedQuestions(ModalResult answer)
    {
        TDRVAudioFileHelper::SetUserQuestionHandler([this, answer](const UserQuestion& q) {
            asked.append(q);
            return answer;
        });
    }
    // Installing an empty handler leaves later code with no one to answer, and the last disc-space
    // check depends on that.
    ~ScriptedQuestions() { TDRVAudioFileHelper::SetUserQuestionHandler({}); }
    // Questions in the order they were asked.
    QList<UserQuestion> asked;
};

// A part that does not read as a plain number becomes -1 on its own, so "x/9" still keeps 9 as the
// total. "3/12/5" keeps 3 but loses the total, and " 3" fails because of the leading space.
TEST(TrackNumbers, SplitReadsEachPartOrMinusOne)
{
    const struct {
        const char* text;
        int current, total;
    } cases[] = { { "", -1, -1 }, { "7", 7, -1 }, { "7/", 7, -1 }, { "/9", -1, 9 }, { "x/9", -1, 9 },
        { "3/12", 3, 12 }, { "-1/12", -1, 12 }, { "3/12/5", 3, -1 }, { " 3", -1, -1 } };
    for (const auto& c : cases) {
        const TDRVAudioFileTrackRecord t
            = TDRVAudioFileHelper::SplitTrackIntoParts(QString::fromLatin1(c.text));
        EXPECT_EQ(t.Current, c.current) << c.text;
        EXPECT_EQ(t.Total, c.total) << c.text;
    }
}

// A missing current (-1 or 0) with a real total is written as -1, so the total survives the round
// trip and "-1/9" reads back below. A total of 0 or -1 is left out, and a missing current with no
// total gives an empty string.
TEST(TrackNumbers, ToStringAndBackKeepsATotalWithoutCurrent)
{
    const struct {
        int current, total;
        const char* text;
    } cases[] = { { 3, 12, "3/12" }, { 3, -1, "3" }, { 3, 0, "3" }, { -1, 9, "-1/9" }, { 0, 9, "-1/9" },
        { 0, 0, "" }, { -1, -1, "" } };
    for (const auto& c : cases) {
        const QString text = TDRVAudioFileHelper::TrackItemToString({ c.current, c.total });
        EXPECT_EQ(str(text), c.text) << c.current << "/" << c.total;
    }
    EXPECT_EQ(TDRVAudioFileHelper::SplitTrackIntoParts(QStringLiteral("-1/9")),
        (TDRVAudioFileTrackRecord { -1, 9 }));
    EXPECT_TRUE(TDRVAudioFileHelper::GetIsTrackEmpty({ 1, 1 }));
    EXPECT_FALSE(TDRVAudioFileHelper::GetIsTrackEmpty({ 1, -1 }));
}

// A name without a bar gets the default "feat." command. Otherwise the text is split at the first
// bar only, so "A|B" stays whole, and an empty artist empties the command too. Compacting joins
// the two with a bar and yields nothing when the artist is empty.
TEST(FeaturedArtist, SplitAndCompact)
{
    QString command, artist;
    TDRVAudioFileHelper::SpiltFeaturedArtistString(QStringLiteral("Someone"), command, artist);
    EXPECT_EQ(str(command), "feat.");
    EXPECT_EQ(str(artist), "Someone");
    TDRVAudioFileHelper::SpiltFeaturedArtistString(QStringLiteral("with|A|B"), command, artist);
    EXPECT_EQ(str(command), "with");
    EXPECT_EQ(str(artist), "A|B");
    TDRVAudioFileHelper::SpiltFeaturedArtistString(QStringLiteral("with|"), command, artist);
    EXPECT_TRUE(command.isEmpty());
    EXPECT_TRUE(artist.isEmpty());

    EXPECT_EQ(str(TDRVAudioFileHelper::CompactFeaturedArtistString(
                  { QStringLiteral("feat."), QStringLiteral("X") })),
        "feat.|X");
    EXPECT_TRUE(
        TDRVAudioFileHelper::CompactFeaturedArtistString({ QStringLiteral("feat."), QString() }).isEmpty());
}

// The eight bytes hold "ab", a space and 0x01, a zero, then "cd" and 0xE9. The first read stops
// after the zero at position 5, and the expected "ab" shows the space and control byte trimmed.
// The second read runs to the end with no terminator and reads 0xE9 as é. A third read at the end
// gives an empty string.
TEST(StreamStrings, ZeroTerminatedTextStopsAtZeroOrTheEnd)
{
    MemoryStream s(QByteArray("ab \x01\0cd\xE9", 8));
    EXPECT_EQ(str(TDRVAudioFileHelper::GetNullTerminatedString(s)), "ab");
    EXPECT_EQ(s.position(), 5);
    EXPECT_EQ(TDRVAudioFileHelper::GetNullTerminatedString(s), QString::fromUtf8("cd\u00E9"));
    EXPECT_EQ(s.position(), 8);
    EXPECT_TRUE(TDRVAudioFileHelper::GetNullTerminatedString(s).isEmpty());

    // A little-endian mark starts the text, so the later FE FF pair is read as the character
    // U+FFFE rather than as a new mark. The space before the zero unit is dropped, and reading
    // stops after that zero at 12, leaving "Z" unread.
    MemoryStream u(QByteArray("\xFF\xFE"
                              "A\0\xFE\xFF"
                              "B\0 \0\0\0Z\0",
        14));
    EXPECT_EQ(TDRVAudioFileHelper::GetNullTerminatedStringUnicode(u), QString::fromUtf8("A\uFFFEB"));
    EXPECT_EQ(u.position(), 12);

    MemoryStream marks(QByteArray("\xFF\xFE"
                                  "A\0\xFF\xFE"
                                  "B\0",
        8));
    // This variant drops a repeated FF FE mark inside the text instead of keeping it as a
    // character.
    EXPECT_EQ(str(TDRVAudioFileHelper::GetNullTerminatedUnicodeString(marks)), "AB");

    // A truncated unit at the end is dropped, not read beyond.
    MemoryStream odd(QByteArray("\xFF\xFE"
                                "A\0B",
        5));
    EXPECT_EQ(str(TDRVAudioFileHelper::GetNullTerminatedStringUnicode(odd)), "A");
}

TEST(StreamStrings, FixedSizeReadsNeverPassTheEnd)
{
    MemoryStream s(QByteArray("ab\0c", 4));
    // A fixed-size read keeps an embedded zero as a character instead of stopping there.
    EXPECT_EQ(TDRVAudioFileHelper::GetFixedSizeString(s, 3), QString::fromLatin1("ab\0", 3));
    s.setPosition(0);
    // A count far past the end yields only the four bytes that are there.
    EXPECT_EQ(TDRVAudioFileHelper::GetFixedSizeStringUTF8(s, 1 << 30), QByteArray("ab\0c", 4));
    s.setPosition(0);
    // A negative count reads nothing and leaves the position unchanged.
    EXPECT_TRUE(TDRVAudioFileHelper::GetFixedSizeString(s, -5).isEmpty());
    EXPECT_EQ(s.position(), 0);
}

// One row holds the stream bytes, the length and tag-size arguments, the expected text, and where
// the position must end.
struct Utf16Case {
    const char* name;
    QByteArray bytes;
    int length;
    int tagSize;
    QString expected;
    qint64 endPosition;
};

class FixedSizeUnicode : public ::testing::TestWithParam<Utf16Case> { };

TEST_P(FixedSizeUnicode, ReadsByTheMark)
{
    const Utf16Case& c = GetParam();
    MemoryStream s(c.bytes);
    EXPECT_EQ(TDRVAudioFileHelper::GetFixedSizeUnicodeString(s, c.length, c.tagSize), c.expected);
    EXPECT_EQ(s.position(), c.endPosition);
}

// With no mark the first two bytes are still consumed and nothing is returned (position 2), and a
// one-byte stream reads that byte and stops. In big-endian text the trailing spaces and zero unit
// are dropped, while the little-endian case keeps its trailing space. An odd length leaves the
// last half unit unread (position 4 of 5), and an oversized length stops at the end of the bytes.
INSTANTIATE_TEST_SUITE_P(Marks, FixedSizeUnicode,
    ::testing::Values(
        Utf16Case { "BigEndian", QByteArray::fromHex("FEFF00410042"), 6, 0, QStringLiteral("AB"), 6 },
        Utf16Case { "LittleEndian", QByteArray::fromHex("FFFE41004200"), 6, 0, QStringLiteral("AB"), 6 },
        Utf16Case { "NoMark", QByteArray::fromHex("41424344"), 4, 0, QString(), 2 },
        // Every non-Latin character must survive in big-endian text, not just its low byte.
        Utf16Case { "BigEndianKeepsWholeUnits", QByteArray::fromHex("FEFF041F04400438002000200000"), 14, 0,
            QString::fromUtf8("\u041F\u0440\u0438"), 14 },
        Utf16Case {
            "LittleEndianUntrimmed", QByteArray::fromHex("FFFE41002000"), 6, 0, QStringLiteral("A "), 6 },
        Utf16Case { "LittleEndianCutAtTagSize", QByteArray::fromHex("FFFE4100FF004200"), 8, 8,
            QStringLiteral("A"), 8 },
        Utf16Case {
            "LittleEndianOddLength", QByteArray::fromHex("FFFE410042"), 5, 0, QStringLiteral("A"), 4 },
        Utf16Case { "LengthPastTheEnd", QByteArray::fromHex("FFFE4100"), 1 << 30, 0, QStringLiteral("A"), 4 },
        Utf16Case { "TooShortForAMark", QByteArray::fromHex("FF"), 6, 0, QString(), 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamStrings, UnicodeWithChosenOrderAndTheNullTest)
{
    MemoryStream le(QByteArray::fromHex("4100420020000000AA"));
    // Here the byte order comes from an argument instead of a mark, and the expected text is "B",
    // not "AB". The position after the eight-byte field leaves the final AA byte unread.
    EXPECT_EQ(str(TDRVAudioFileHelper::GetFixedSizeUnicodeString(le, 8, true, false)), "B");
    EXPECT_EQ(le.position(), 8) << "little-endian reads end after the whole field";

    MemoryStream be(QByteArray::fromHex("00410042"));
    // The last argument alone decides between "B" and nothing for the same big-endian bytes.
    EXPECT_EQ(str(TDRVAudioFileHelper::GetFixedSizeUnicodeString(be, 4, false, true)), "B");
    MemoryStream none(QByteArray::fromHex("00410042"));
    EXPECT_TRUE(TDRVAudioFileHelper::GetFixedSizeUnicodeString(none, 4, false, false).isEmpty());

    MemoryStream empty(QByteArray::fromHex("FFFE0000"));
    // IsUnicodeNULL looks ahead without consuming: the position goes back to where it started.
    // That holds for a true answer and also for false, which comes when only three bytes are left.
    EXPECT_TRUE(TDRVAudioFileHelper::IsUnicodeNULL(empty));
    EXPECT_EQ(empty.position(), 0);
    MemoryStream shortOne(QByteArray::fromHex("0011FFFE00"));
    shortOne.setPosition(2);
    EXPECT_FALSE(TDRVAudioFileHelper::IsUnicodeNULL(shortOne));
    EXPECT_EQ(shortOne.position(), 2);
}

TEST(TextShapes, CleaningAndLengths)
{
    // The count includes one terminator, and a string holding only a zero counts the same as an
    // empty one.
    EXPECT_EQ(TDRVAudioFileHelper::GetZeroStringLength(QString()), 1);
    EXPECT_EQ(TDRVAudioFileHelper::GetZeroStringLength(QString(QChar(0))), 1);
    EXPECT_EQ(TDRVAudioFileHelper::GetZeroStringLength(QStringLiteral("ab")), 3);

    // A tab makes the whole string invalid and empty, while a space passes.
    EXPECT_TRUE(TDRVAudioFileHelper::ValidateString(QStringLiteral("a\tb")).isEmpty());
    EXPECT_EQ(str(TDRVAudioFileHelper::ValidateString(QStringLiteral("a b"))), "a b");

    EXPECT_EQ(
        TDRVAudioFileHelper::ReplaceNullCharacters(QString::fromUtf8("a\u00F9\u00FA") + QChar(0) + u'\u4E00'),
        QString::fromUtf8("a\u00F9"));

    const QString list = QStringLiteral("a") + QChar(0) + QChar(0) + QStringLiteral("b") + QChar(0);
    // Each zero between items becomes CR LF, so the doubled zero leaves an empty line and the
    // trailing zero adds nothing.
    EXPECT_EQ(str(TDRVAudioFileHelper::SplitNullSeparatedList(list)), "a\r\n\r\nb");

    // The byte-array overload pads its length, 3, to five digits. A number wider than the width is
    // never cut, and a sign goes before the padding zeros.
    EXPECT_EQ(str(TDRVAudioFileHelper::ZeroPadString(QByteArray("abc"), 5)), "00003");
    EXPECT_EQ(str(TDRVAudioFileHelper::ZeroPadString(123456, 3)), "123456");
    EXPECT_EQ(str(TDRVAudioFileHelper::ZeroPadString(-7, 3)), "-007");
}

TEST(SizeFields, ReadAndWrite)
{
    std::array<bool, 8> bits {};
    // 0x81 sets both the lowest and the highest bit, so entries 0 and 7 are true and entry 1 is
    // false.
    TDRVAudioFileHelper::GetBits(0x81, bits);
    EXPECT_TRUE(bits[0]);
    EXPECT_TRUE(bits[7]);
    EXPECT_FALSE(bits[1]);

    // Seven bits per byte: 0x02 * 128 + 0x01 = 257.
    EXPECT_EQ(TDRVAudioFileHelper::CovertToSyncSafeInteger(QByteArray::fromHex("00000201")), 257);
    // Unmasked: a set top bit inflates the value instead of being dropped.
    EXPECT_EQ(TDRVAudioFileHelper::CovertToSyncSafeInteger(QByteArray::fromHex("00000080")), 128);
    // A single byte is taken as the first of four, so 1 is shifted by 3 * 7 = 21 bits.
    EXPECT_EQ(TDRVAudioFileHelper::CovertToSyncSafeInteger(QByteArray::fromHex("01")), 1 << 21);
    // All four 0xFF bytes come back as 0xFFFFFFFF in a 64-bit value.
    EXPECT_EQ(TDRVAudioFileHelper::GetSyncSafeSize(QByteArray::fromHex("FFFFFFFF")), 0xFFFFFFFFLL);

    // Fields are read back to back from one stream: four plain bytes, four sync-safe bytes, three
    // for ID3v2.2, then a four-byte read with only AB left.
    MemoryStream s(QByteArray::fromHex("FFFFFFFE00000201"
                                       "010203"
                                       "AB"));
    EXPECT_EQ(TDRVAudioFileHelper::GetID3v2SizeFromStream(s), 0xFFFFFFFELL) << "never negative";
    QByteArray raw;
    EXPECT_EQ(TDRVAudioFileHelper::GetID3v2SyncSafeSizeFromStream(s, raw), 257);
    EXPECT_EQ(raw, QByteArray::fromHex("00000201"));
    // Three bytes big-endian: 0x01 << 16 | 0x02 << 8 | 0x03.
    EXPECT_EQ(TDRVAudioFileHelper::GetID3v22SizeFromStream(s), 0x010203);
    // Cut off after one byte: the missing bytes count as zero.
    EXPECT_EQ(TDRVAudioFileHelper::GetID3v2SizeFromStream(s, raw), 0xAB000000LL);
    EXPECT_EQ(raw, QByteArray::fromHex("AB"));
    // At the end of the stream nothing is read and the size is 0.
    EXPECT_EQ(TDRVAudioFileHelper::GetID3v2SizeFromStream(s), 0);

    // WriteSizeSmall keeps the low 16 bits, so -2 is written as FF FE, and the terminator is a
    // single zero byte.
    MemoryStream out;
    TDRVAudioFileHelper::WriteSyncSafeInteger(out, 257);
    TDRVAudioFileHelper::WriteSize(out, 0x01020304);
    TDRVAudioFileHelper::WriteSizeSmall(out, -2);
    TDRVAudioFileHelper::WriteNullTermination(out);
    EXPECT_EQ(out.bytes(),
        QByteArray::fromHex("00000201"
                            "01020304"
                            "FFFE"
                            "00"));
}

// Text is cut by position, so "12.05.2009" gives an unreadable year and month and a day of "09",
// which is 9. "05-12" fills month and day only, and a trailing Z is accepted. Missing parts are
// -1.
TEST(Dates, ReadFromTagText)
{
    const struct {
        const char* text;
        TDRVAudioFileDateRecord expected;
    } cases[] = { { "2009-05-12T20:15:00", { 2009, 5, 12, 20, 15, 0 } },
        { "2009-05-12T20:15:00Z", { 2009, 5, 12, 20, 15, 0 } }, { "05-12", { -1, 5, 12, -1, -1, -1 } },
        { "2009", { 2009, -1, -1, -1, -1, -1 } }, { "12.05.2009", { -1, -1, 9, -1, -1, -1 } },
        { "", { -1, -1, -1, -1, -1, -1 } } };
    for (const auto& c : cases)
        EXPECT_EQ(TDRVAudioFileHelper::GetDateItem(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(Dates, TextForSavingByPrecision)
{
    // A month without a day is written as the year only, as is a month of 0, and a zero hour here
    // writes the date alone. A year of 0 writes nothing, and year 33 is padded to four digits.
    const struct {
        TDRVAudioFileDateRecord date;
        const char* text;
    } cases[] = { { { 2009, 5, 3, 14, 5, 9 }, "2009-05-03T14:05:09" },
        { { 2009, 5, 3, -1, -1, -1 }, "2009-05-03" }, { { 2009, 5, -1, -1, -1, -1 }, "2009" },
        { { 2009, 5, 3, 0, 15, 0 }, "2009-05-03" }, { { 2009, 0, 3, -1, -1, -1 }, "2009" },
        { { 0, 5, 3, 14, 5, 9 }, "" }, { { 33, 1, 2, -1, -1, -1 }, "0033-01-02" },
        // A time after a bare year would not read back; only the year is written.
        { { 2009, -1, -1, 14, 5, 9 }, "2009" } };
    for (const auto& c : cases) {
        EXPECT_EQ(str(TDRVAudioFileHelper::GetDateTimeStringForSave(c.date)), c.text) << c.text;
        // Each written text must read back the same year, or -1 when the year was not positive and
        // nothing was written.
        EXPECT_EQ(TDRVAudioFileHelper::GetDateItem(QString::fromLatin1(c.text)).Year,
            c.date.Year > 0 ? c.date.Year : -1);
    }
}

TEST(Dates, EmptinessAndDisplayForms)
{
    // Zero and -1 both count as missing in year, month and day. The hour alone does not make the
    // date non-empty, though it does make the date-time non-empty.
    EXPECT_TRUE(TDRVAudioFileHelper::GetDateIsEmpty({ 0, -1, 0, 12, 0, 0 }));
    EXPECT_FALSE(TDRVAudioFileHelper::GetDateIsEmpty({ -1, -1, 3, -1, -1, -1 }));
    EXPECT_FALSE(TDRVAudioFileHelper::GetDateTimeIsEmpty({ 0, -1, 0, 12, 0, 0 }));
    // Zero hour, minute and second still count as a time, but a minute of -1 does not.
    EXPECT_TRUE(TDRVAudioFileHelper::GetDateContainsTime({ 2009, 1, 1, 0, 0, 0 }));
    EXPECT_FALSE(TDRVAudioFileHelper::GetDateContainsTime({ 2009, 1, 1, 0, -1, 0 }));
    EXPECT_TRUE(TDRVAudioFileHelper::GetDateContainsMonthOrDay({ 2009, -1, 0, -1, -1, -1 }));

    // With the flag, the time follows the date after a space even when the hour is 0. Without it,
    // a date that is only a year prints just the year.
    EXPECT_EQ(
        str(TDRVAudioFileHelper::GetDateTimeString({ 2009, 5, 3, 0, 5, 9 }, true)), "2009-05-03 00:05:09");
    EXPECT_EQ(str(TDRVAudioFileHelper::GetDateTimeString({ 2009, -1, -1, 1, 2, 3 }, false)), "2009");
    // Zeros are written as given, and a negative year gives empty text.
    EXPECT_EQ(str(TDRVAudioFileHelper::GetDateStringByParams(2009, 0, 0, 0, 0, 0)), "2009-00-00T00:00:00");
    EXPECT_EQ(str(TDRVAudioFileHelper::GetDateStringByParams(-1, 1, 1, 1, 1, 1)), "");
    // Day 39945 is 2009-05-12, and the fraction 0.75 of a day is 18:00. The flag decides whether
    // the time is written.
    EXPECT_EQ(str(TDRVAudioFileHelper::GetDateTimeStringFromDateTime(39945.75, true)), "2009-05-12T18:00:00");
    EXPECT_EQ(str(TDRVAudioFileHelper::GetDateTimeStringFromDateTime(39945.75, false)), "2009-05-12");
}

TEST(Ratings, UpsizeKeepsOnlyTheLowByteOfText)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = { { "1", "51" }, { "5", "255" }, { "257", "51" }, { "0", "0" }, { "6", "0" }, { "x", "0" } };
    // Text ratings 1 to 5 scale by 51, so 5 gives 255. "257" keeps only its low byte, 257 & 0xFF =
    // 1, and becomes 51. Out-of-range or unreadable text gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(str(TDRVAudioFileHelper::UpsizeSmallRating(QString::fromLatin1(c.text))), c.expected)
            << c.text;
    // The integer overload does not mask: 257 gives 0, and 3 gives 3 * 51 = 153.
    EXPECT_EQ(TDRVAudioFileHelper::UpsizeSmallRating(257), 0);
    EXPECT_EQ(TDRVAudioFileHelper::UpsizeSmallRating(3), 153);
}

TEST(FileNames, CdataAndCleaning)
{
    // Backslashes are doubled and single quotes escaped before the text is wrapped in a CDATA
    // section.
    EXPECT_EQ(str(TDRVAudioFileHelper::FixFilenameForJavaScript(QStringLiteral("C:\\it's"))),
        "<![CDATA[C:\\\\it\\'s]]>");
    // A "]]>" in a name must not end the section early.
    EXPECT_EQ(
        str(TDRVAudioFileHelper::AttribToCDATA(QStringLiteral("a]]>b"))), "<![CDATA[a]]]]><![CDATA[>b]]>");
    // The folder's é is kept. In the name, ?, * and é each become an underscore, Ā is kept and CR
    // LF vanish.
    EXPECT_EQ(TDRVAudioFileHelper::RenameFileRemoveIllegalChars(
                  QString::fromUtf8("/m\u00E9/x?*\u00E9\u0100\r\n.jpg")),
        QString::fromUtf8("/m\u00E9/x___\u0100.jpg"));
    EXPECT_TRUE(TDRVAudioFileHelper::GetTempPath().endsWith(u'/'));
    // The match is case-sensitive.
    EXPECT_TRUE(TDRVAudioFileHelper::IsVelkinTXXX(QStringLiteral("#Velkin Rating")));
    EXPECT_FALSE(TDRVAudioFileHelper::IsVelkinTXXX(QStringLiteral("#velkin rating")));
}

TEST(SaveChecks, FileSizeOfAMissingFileRaises)
{
    vlktest::TempDir dir;
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("a")), "12345"));
    EXPECT_EQ(TDRVAudioFileHelper::GetFileSize(dir.file(QStringLiteral("a"))), 5);
    // Asking the size of a file that does not exist throws EDRVAudioFile rather than returning a
    // number.
    EXPECT_THROW(TDRVAudioFileHelper::GetFileSize(dir.file(QStringLiteral("none"))), EDRVAudioFile);
}

TEST(SaveChecks, WriteProtectionIsLiftedAndPutBack)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.mp3"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, "x"));
    const QByteArray native = QFile::encodeName(path);
    // Mode 0444 makes the file read-only for everyone.
    ASSERT_EQ(::chmod(native.constData(), 0444), 0);

    ScriptedQuestions questions(ModalResult::Ok);
    bool changed = false, hidden = true;
    // Only the owner's write bit is added, turning 0444 into 0644, and hidden is set false.
    ASSERT_TRUE(TDRVAudioFileHelper::RemoveReadOnlyAttribute(path, changed, hidden));
    EXPECT_TRUE(changed);
    EXPECT_FALSE(hidden) << "Linux files have no hidden attribute";
    struct stat info { };
    ASSERT_EQ(::stat(native.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // Passing true puts the 0444 mode back.
    TDRVAudioFileHelper::RestoreReadOnlyAttribute(path, true);
    ASSERT_EQ(::stat(native.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);

    // A writable file is left as it is.
    ASSERT_EQ(::chmod(native.constData(), 0664), 0);
    ASSERT_TRUE(TDRVAudioFileHelper::RemoveReadOnlyAttribute(path, changed, hidden));
    EXPECT_FALSE(changed);
    // Neither call asked a question, so the scripted answer was never used.
    EXPECT_TRUE(questions.asked.isEmpty());
}

TEST(SaveChecks, AFileThatCannotBeUnprotectedIsReported)
{
    ScriptedQuestions questions(ModalResult::Ok);
    bool changed = true, hidden = true;
    EXPECT_FALSE(
        TDRVAudioFileHelper::RemoveReadOnlyAttribute(QStringLiteral("/nonexistent/a.mp3"), changed, hidden));
    EXPECT_FALSE(changed);
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_EQ(str(questions.asked[0].Text),
        "Couldn't save file:\r\r/nonexistent/a.mp3\r\rThie file is write protected.\r\r"
        "Possible reasons for this is that the file might be placed on an CD-ROM");
    EXPECT_EQ(questions.asked[0].Buttons, QList<ModalResult> { ModalResult::Ok });
}

TEST(SaveChecks, DiscSpaceAsksWhenTooLittleIsFree)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.mp3"));
    {
        ScriptedQuestions questions(ModalResult::Retry);
        // Requiring one byte passes, and an empty path passes even when the maximum is required;
        // neither asks.
        EXPECT_EQ(TDRVAudioFileHelper::CheckDiscSpace(path, 1), ModalResult::Ok);
        EXPECT_EQ(TDRVAudioFileHelper::CheckDiscSpace(QString(), std::numeric_limits<qint64>::max()),
            ModalResult::Ok);
        EXPECT_TRUE(questions.asked.isEmpty());

        // When the space cannot suffice, the user is asked with Cancel, Abort and Retry, and the
        // scripted Retry is returned as it is.
        EXPECT_EQ(TDRVAudioFileHelper::CheckDiscSpace(path, std::numeric_limits<qint64>::max()),
            ModalResult::Retry);
        ASSERT_EQ(questions.asked.size(), 1);
        EXPECT_TRUE(questions.asked[0].Text.startsWith(
            QStringLiteral("There is to few bytes free available on Volume ")));
        EXPECT_TRUE(questions.asked[0].Text.contains(
            QStringLiteral("and at least %1 bytes was required.").arg(std::numeric_limits<qint64>::max())));
        EXPECT_EQ(questions.asked[0].Buttons,
            (QList<ModalResult> { ModalResult::Cancel, ModalResult::Abort, ModalResult::Retry }));
    }
    // Without a window nobody can answer: the save gives up instead of retrying forever.
    EXPECT_EQ(
        TDRVAudioFileHelper::CheckDiscSpace(path, std::numeric_limits<qint64>::max()), ModalResult::Abort);
}

} // namespace
