/*
 * Tests for the code-page layer. ansiToUnicode and unicodeToAnsi map Windows ANSI bytes to Unicode
 * and back. windowsCodePageOfLanguage picks a Windows page from a locale name, and
 * codePageToUnicode decodes strictly under a named page and reports failure. textOfUnknownEncoding
 * guesses the encoding of a byte string from byte-order marks, content and the user's language.
 * The tests share no state, and each table row streams its name or language into the failure
 * message so a failing row can be told apart.
 */
#include "foundation/AnsiCodePage.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, EveryByteRoundTrips)
{
    // All 256 byte values are converted together to show the mapping is one-to-one: each byte must
    // give exactly one character (size 256) and converting back must give the same bytes.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = ansiToUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(unicodeToAnsi(text), all);
    // Spot checks inside the page: 0x80 and 0x96 map to the euro sign and en dash, while 0x81,
    // which the page leaves undefined, passes through as U+0081 rather than being dropped, which
    // is what lets the round trip above hold.
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0x96), QChar(0x2013));
    EXPECT_EQ(text.at(0x81), QChar(0x81));
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
}

TEST(AnsiCodePage, MissingCharactersBecomeQuestionMarks)
{
    // Each character the page lacks becomes '?': the euro sign is in the page and comes back as
    // 0x80, Ж gives one '?', and the emoji, two UTF-16 code units, gives two, so replacement
    // counts code units rather than code points.
    EXPECT_EQ(unicodeToAnsi(QString::fromUtf8("a€Жb😀")), QByteArray("a\x80?b??"));
}

TEST(AnsiCodePage, LanguagesGiveTheirWindowsCodePage)
{
    // Only the language part of the locale decides the page, apart from Chinese, where the
    // territory splits zh_CN (GB18030) from zh_TW (CP950); codeset suffixes such as .UTF-8,
    // .ISO-8859-2 or .eucJP and the @latin modifier change nothing, and C, POSIX, the empty name
    // and unlisted languages fall back to CP1252.
    const struct {
        const char* language;
        const char* codePage;
    } cases[] = {
        { "ru_RU.UTF-8", "CP1251" }, { "uk_UA", "CP1251" }, { "sr_RS@latin", "CP1251" },
        { "pl_PL.ISO-8859-2", "CP1250" }, { "ro", "CP1250" }, { "el_GR", "CP1253" }, { "tr_TR", "CP1254" },
        { "he_IL", "CP1255" }, { "fa_IR", "CP1256" }, { "et_EE", "CP1257" }, { "vi_VN", "CP1258" },
        { "th_TH", "CP874" }, { "ja_JP.eucJP", "CP932" }, { "ko_KR", "CP949" }, { "zh_CN.UTF-8", "GB18030" },
        { "zh_TW.UTF-8", "CP950" }, { "en_US.UTF-8", "CP1252" }, { "de_DE", "CP1252" }, { "C", "CP1252" },
        { "POSIX", "CP1252" }, { "", "CP1252" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsCodePageOfLanguage(QString::fromLatin1(c.language)), QLatin1String(c.codePage))
            << c.language;
}

TEST(AnsiCodePage, StrictConversionRejectsWhatThePageLacks)
{
    QString text;
    // On success the call returns true and writes the decoded text through the pointer.
    EXPECT_TRUE(codePageToUnicode(QByteArray("\xCA\xE8\xED\xEE"), QStringLiteral("CP1251"), &text));
    EXPECT_EQ(text, QString::fromUtf8("Кино"));
    // A lead byte without its second byte, and one followed by a byte that cannot trail it.
    EXPECT_FALSE(codePageToUnicode(QByteArray("abc\x82"), QStringLiteral("CP932"), &text));
    EXPECT_FALSE(codePageToUnicode(QByteArray("Caf\xE9\""), QStringLiteral("CP932"), &text));
    // An unknown page name fails outright instead of falling back to a default page.
    EXPECT_FALSE(codePageToUnicode(QByteArray("a"), QStringLiteral("NO-SUCH-PAGE"), &text));
}

// Writes each UTF-16 code unit as two bytes in the chosen order with no byte-order mark, so rows
// can prepend a mark or leave it off; for example 'T' (0x0054) becomes 54 00 little-endian and 00
// 54 big-endian.
QByteArray utf16Bytes(const QString& text, bool littleEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

TEST(AnsiCodePage, TextOfUnknownEncodingFindsIt)
{
    // The ö keeps the UTF-8 and UTF-16 rows from passing by reading plain ASCII, and the expected
    // text keeps the CRLF, so line endings must come through unchanged.
    const QString line = QString::fromUtf8("TITLE \"Björk\"\r\n");
    // A mark decides the encoding whatever the locale (UTF-8 with mark under ru_RU), unmarked
    // UTF-8 and UTF-16 of either byte order are still found, and 8-bit text is read first with the
    // locale's Windows page; when that page's strict decode fails, as CP932 does on "Caf\xE9\"",
    // CP1252 takes over, and its undefined byte 0x81 survives as U+0081.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* language;
        QString expected;
    } cases[] = {
        { "UTF-8 with mark", "\xEF\xBB\xBF" + line.toUtf8(), "ru_RU", line },
        { "UTF-8 without mark", line.toUtf8(), "ja_JP", line },
        { "UTF-16 LE with mark", "\xFF\xFE" + utf16Bytes(line, true), "en_US", line },
        { "UTF-16 BE with mark", QByteArray("\xFE\xFF", 2) + utf16Bytes(line, false), "en_US", line },
        { "UTF-16 LE without mark", utf16Bytes(line, true), "en_US", line },
        { "UTF-16 BE without mark", utf16Bytes(line, false), "en_US", line },
        { "CP1252 under en_US", "TITLE \"Bj\xF6rk\"", "en_US.UTF-8", QString::fromUtf8("TITLE \"Björk\"") },
        { "CP1251 under ru_RU", "TITLE \"\xCA\xE8\xED\xEE\"", "ru_RU.UTF-8",
            QString::fromUtf8("TITLE \"Кино\"") },
        { "CP932 under ja_JP", "TITLE \"\x92\xC5\x96\xBC\x97\xD1\x8C\xE7\"", "ja_JP.UTF-8",
            QString::fromUtf8("TITLE \"椎名林檎\"") },
        { "CP932 rejects, CP1252 takes it", "TITLE \"Caf\xE9\"", "ja_JP",
            QString::fromUtf8("TITLE \"Café\"") },
        { "undefined CP1252 byte", "A\x81", "en_US", QString::fromUtf8("A\u0081") },
        // Short text: each page's reading is weighed, the user's own page first.
        { "short CP1251 under C", "TITLE \"\xC7\xE2\xE5\xE7\xE4\xE0\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Звезда\"") },
        { "short CP1252 under ru_RU", "TITLE \"Caf\xE9\"", "ru_RU.UTF-8",
            QString::fromUtf8("TITLE \"Café\"") },
        { "short GB18030 under C", "TITLE \"\xCD\xF5\xB7\xC6\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"王菲\"") },
        // Other pages' readings of short text that look like words at first sight: half-width
        // katakana, box drawing, superscripts for letters, capitals in mid-word, Han alone in Korean.
        { "short GB18030 not as half-width katakana", "TITLE \"\xB3\xAA\xD3\xCE\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"唱游\"") },
        { "short EUC-KR not as box drawing", "TITLE \"\xBE\xC6\xC0\xCC\xC0\xAF\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"아이유\"") },
        { "short CP1250 not as superscripts", "TITLE \"W\xB9sy\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Wąsy\"") },
        { "short CP1253 not as Cyrillic", "TITLE \"\xC2\xDF\xEA\xF5\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Βίκυ\"") },
        { "short KOI8-R", "TITLE \"\xEC\xC0\xC2\xDC\"", "C.UTF-8", QString::fromUtf8("TITLE \"Любэ\"") },
        { "short GB18030 not as Korean Han", "TITLE \"\xCE\xD2\xD4\xB8\xD2\xE2\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"我愿意\"") },
        // Too many bytes to skip the detector, too few for it to name a page.
        { "GB18030 the detector cannot name under C",
            "PERFORMER \"\xCD\xF5\xB7\xC6\"\nTITLE \"\xB3\xAA\xD3\xCE\"\nTITLE \"\xBA\xEC\xB6\xB9\"\n"
            "TITLE \"\xCE\xD2\xD4\xB8\xD2\xE2\"\n",
            "C.UTF-8",
            QString::fromUtf8("PERFORMER \"王菲\"\nTITLE \"唱游\"\nTITLE \"红豆\"\nTITLE \"我愿意\"\n") },
        // Enough bytes for the detector, whose answer is another page's reading: signs and case
        // changes in CP1252, rare Han from the Korean syllables' bytes in GB18030.
        { "EUC-KR sheet the detector calls Western under C",
            "PERFORMER \"\xC0\xCC\xB9\xAE\xBC\xBC\"\nTITLE \"\xB1\xA4\xC8\xAD\xB9\xAE\"\nFILE \"a.wav\" "
            "WAVE\n"
            "  TRACK 01 AUDIO\n    TITLE \"\xBF\xBE\xBB\xE7\xB6\xFB\"\n",
            "C.UTF-8",
            QString::fromUtf8(
                "PERFORMER \"이문세\"\nTITLE \"광화문\"\nFILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n"
                "    TITLE \"옛사랑\"\n") },
        { "EUC-KR sheet the detector calls Chinese under C",
            "PERFORMER \"\xC0\xE5\xB9\xFC\xC1\xD8\"\nTITLE \"\xC8\xE7\xB5\xE9\xB8\xAE\xB4\xC2 "
            "\xB2\xC9\xB5\xE9 "
            "\xBC\xD3\xBF\xA1\xBC\xAD\"\n  TRACK 01 AUDIO\n    TITLE \"\xBA\xA2\xB2\xC9 \xBF\xA3\xB5\xF9\"\n",
            "C.UTF-8",
            QString::fromUtf8("PERFORMER \"장범준\"\nTITLE \"흔들리는 꽃들 속에서\"\n  TRACK 01 AUDIO\n"
                              "    TITLE \"벚꽃 엔딩\"\n") },
        { "short EUC-KR not as GB18030 under en_US",
            "TITLE \"\xC0\xCC\xBC\xD2\xB6\xF3 \xB9\xD9\xB6\xF7\xC0\xCC \xBA\xD0\xB4\xD9\"", "en_US.UTF-8",
            QString::fromUtf8("TITLE \"이소라 바람이 분다\"") },
        { "short GB18030 not as EUC-KR syllables", "TITLE \"\xB7\xD6\xBF\xAA\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"分开\"") },
        // Central European letters that a Western page turns into accents no one language
        // uses together, or uses elsewhere in a word.
        { "short CP1250 Czech", "PERFORMER \"Dvo\xF8\xE1k\"\nTITLE \"M\xECs\xED\xE8ku\"\n", "C.UTF-8",
            QString::fromUtf8("PERFORMER \"Dvořák\"\nTITLE \"Měsíčku\"\n") },
        { "short CP1250 Czech, a letter mid-word", "TITLE \"\xC8\x65\x63homor: Prom\xECny\"", "en_US.UTF-8",
            QString::fromUtf8("TITLE \"Čechomor: Proměny\"") },
        { "short CP1250 Hungarian", "TITLE \"H\xF5s\xF6k\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Hősök\"") },
        { "short CP1250 Hungarian, one letter", "TITLE \"Sz\xF5ke\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Szőke\"") },
        { "short CP1250 Polish", "TITLE \"Dziwny jest ten \x9Cwiat\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Dziwny jest ten świat\"") },
        { "short CP1250 Slovak", "TITLE \"Hrdza: \xCF\x61leko\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Hrdza: Ďaleko\"") },
        { "short CP1250 Slovak under sk_SK", "TITLE \"M\xE1ria \xC8\xEDrov\xE1\"", "sk_SK.UTF-8",
            QString::fromUtf8("TITLE \"Mária Čírová\"") },
        { "short CP1250 Polish under pl_PL", "TITLE \"B\xF3g si\xEA rodzi\"", "pl_PL.UTF-8",
            QString::fromUtf8("TITLE \"Bóg się rodzi\"") },
        // Western text keeps its page.
        { "short CP1252 Portuguese", "TITLE \"Can\xE7\xF5\x65s\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Canções\"") },
        { "short CP1252 Italian", "TITLE \"Cos\xEC \xE8 la vita, pi\xF9 o meno\"", "C.UTF-8",
            QString::fromUtf8("TITLE \"Così è la vita, più o meno\"") },
        { "short CP1252 French",
            "TITLE \"C\x9Cur na\xEF"
            "f\"",
            "C.UTF-8", QString::fromUtf8("TITLE \"Cœur naïf\"") },
        { "short CP1252 inside a word under ja_JP", "Pok\xE9mon", "ja_JP.UTF-8",
            QString::fromUtf8("Pokémon") },
        // Quotes alone read alike in every Windows page: no reading stands out, the user's page reads them.
        { "signs only under ru_RU", "TITLE \"\x93Hi\x94\"", "ru_RU.UTF-8",
            QString::fromUtf8("TITLE \"“Hi”\"") },
        { "empty", QByteArray(), "en_US", QString() },
    };
    // Empty input must give an empty QString, so the guesser has to cope with no bytes to weigh.
    for (const auto& c : cases)
        EXPECT_EQ(textOfUnknownEncoding(c.bytes, QString::fromLatin1(c.language)), c.expected) << c.name;
}
