/*
 * Checks TDRVClassHelper's text helpers: counting, padding, splitting, stripping and cutting
 * strings, markup and quote escaping, URL and parameter encodings, reading program arguments by
 * name, and the reversible password scrambler. Most checks compare one call with its exact
 * expected text; the argument check runs a separate probe program so that its command line can be
 * chosen.
 */
#include "foundation/DRVClassHelper.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(ClassHelperTextOperations, CountingCuttingAndPadding)
{
    EXPECT_EQ(TDRVClassHelper::RemoveTrailingComma("a,b,"), "a,b");
    EXPECT_EQ(TDRVClassHelper::RemoveTrailingComma("a,b"), "a,b");
    EXPECT_EQ(TDRVClassHelper::RemoveTrailingComma(""), "");
    // Every comma counts, those around an empty field included.
    EXPECT_EQ(TDRVClassHelper::CountOccurances("a,b,,c", ','), 3);

    const struct {
        const char* text;
        int count;
    } cuts[] = { { "a,b,c", 2 }, { "a,bcd", 2 }, { ",,,", 2 }, { "abc", 0 }, { "", 0 }, { "a,", 1 } };
    for (const auto& c : cuts)
        EXPECT_EQ(TDRVClassHelper::CountCharMatches(',', c.text), c.count) << c.text;

    // Only ASCII letters are lowered; 0xC4 stays as it is.
    EXPECT_EQ(TDRVClassHelper::LowCase('Q'), QChar('q'));
    EXPECT_EQ(TDRVClassHelper::LowCase(QChar(0xC4)), QChar(0xC4));
    // A width of 0 still pads, to eight characters here.
    EXPECT_EQ(TDRVClassHelper::ReportPadString("42", 0), "42      ");
    EXPECT_EQ(TDRVClassHelper::ReportPadStringLeft("42", 5), "   42");
    // Text longer than the width is kept whole.
    EXPECT_EQ(TDRVClassHelper::ReportPadStringLeft("123456", 3), "123456");

    QStringList parts { "stale" };
    // The list is cleared first, each part trimmed and empty parts kept; the separator may be
    // longer than one character, and an empty one leaves the whole text as a single part.
    TDRVClassHelper::SeparateStrings(" a ; b;;c ", ";", parts);
    EXPECT_EQ(parts, QStringList({ "a", "b", "", "c" }));
    TDRVClassHelper::SeparateStrings("a, b, c", ", ", parts);
    EXPECT_EQ(parts, QStringList({ "a", "b", "c" }));
    TDRVClassHelper::SeparateStrings("a;b", "", parts);
    EXPECT_EQ(parts, QStringList({ "a;b" }));

    const struct {
        const char* text;
        const char* chrs;
        const char* result;
    } strips[] = { { "Song (live) (remix)", "()", "Song" }, { "Song [x] tail", "[]", "Song  tail" },
        { "Song) (x", "()", "Song) x" }, { " Song (x) ", "(", "Song (x)" } };
    // Each bracketed part is removed with its brackets and the result trimmed; an opening
    // character with no closing one after it goes alone, and a single character gives no pair, so
    // only trimming happens.
    for (const auto& c : strips)
        EXPECT_EQ(TDRVClassHelper::StripString(c.text, c.chrs), c.result) << c.text;

    // The result runs from the start marker through the end marker; a missing start, or an end
    // only before the start, gives empty text.
    EXPECT_EQ(TDRVClassHelper::CutString("say [start] hi [end] bye", "[start]", "[end]"), "[start] hi [end]");
    EXPECT_EQ(TDRVClassHelper::CutString("[end] [start] hi", "[start]", "[end]"), "");
    EXPECT_EQ(TDRVClassHelper::CutString("no start [end]", "[start]", "[end]"), "");
    // Only characters beyond the Latin-1 range count: the euro sign does, é does not.
    EXPECT_TRUE(TDRVClassHelper::ContainsUnicode(QString::fromUtf8("a€")));
    EXPECT_FALSE(TDRVClassHelper::ContainsUnicode(QString::fromUtf8("aé")));
    // Matching ignores case and returns the first matching index.
    EXPECT_EQ(TDRVClassHelper::FindItemInStringList("ROCK", { "pop", "Rock", "rock" }), 1);
    EXPECT_EQ(TDRVClassHelper::FindItemInStringList("jazz", { "pop" }), -1);
}

TEST(ClassHelperTextOperations, EscapesAndValueTexts)
{
    // Besides the usual markup characters, blanks and the at sign are also written as numeric
    // references.
    EXPECT_EQ(TDRVClassHelper::ConvStr("a<b"), "a&lt;b");
    EXPECT_EQ(
        TDRVClassHelper::ConvStr("a & 'b' \"c\"@"), "a&#32;&amp;&#32;&apos;b&apos;&#32;&quot;c&quot;&#64;");
    // Tabs become references and line breaks are kept; of the three high characters 0xB3 is kept
    // while 0xB4 and 0xFF are escaped.
    EXPECT_EQ(TDRVClassHelper::ConvStrExt(QString("x\ty\r\n") + QChar(0xB3) + QChar(0xB4) + QChar(0xFF)),
        QString("x&#9;y\r\n") + QChar(0xB3) + "&#180;&#255;");
    // Wraps the text in single quotes and escapes inner ones with a backslash.
    EXPECT_EQ(TDRVClassHelper::EscapeQuotation("it's"), "'it\\'s'");
    // <P> becomes two line breaks and both forms of <br> one each, every break being CR LF.
    EXPECT_EQ(TDRVClassHelper::br2nl("a<P>b<BR />c<br>d"), "a\r\n\r\nb\r\nc\r\nd");
    EXPECT_TRUE(TDRVClassHelper::XMLToBool("yes"));
    // Only yes counts as true; true itself does not.
    EXPECT_FALSE(TDRVClassHelper::XMLToBool("true"));
    EXPECT_EQ(TDRVClassHelper::BoolToXML(true), "Yes");
    EXPECT_EQ(TDRVClassHelper::BoolToXML(false), "No");
    EXPECT_EQ(TDRVClassHelper::NullString(true), "1");
    EXPECT_EQ(TDRVClassHelper::NullString(false), "NULL");
}

TEST(ClassHelperTextOperations, UrlAndParameterEncodings)
{
    // The text is lowered before encoding, so Ä comes out as the UTF-8 bytes of ä; blanks take the
    // given replacement and punctuation is percent-encoded.
    EXPECT_EQ(TDRVClassHelper::PrepareURLValue(QString::fromUtf8("Ärzte & Co, 'live'! über"), "+"),
        "%C3%A4rzte+%26+Co%2C+%27live%27%21+%C3%BCber");
    EXPECT_EQ(TDRVClassHelper::URLEncode("a b"), "a%20b");
    // Latin-1 letters pass through, while a character above that range is written as % and four
    // hex digits of its code, the euro sign as %20AC; other symbols take two digits.
    EXPECT_EQ(TDRVClassHelper::URLEncode(QString::fromUtf8("é€#%*+<>\t")),
        QString::fromUtf8("é%20AC%23%25%2A%2B%3C%3E%09"));
    // With true, & is encoded twice, %26 and then its percent as %25, while + stays and a lone %
    // is encoded once.
    EXPECT_EQ(TDRVClassHelper::ParamsEncode("rock & roll", true), "rock+%2526+roll");
    EXPECT_EQ(TDRVClassHelper::ParamsEncode("a+b%c", true), "a+b%25c");
    // With false, blanks and hyphens are encoded and é becomes its single Latin-1 byte.
    EXPECT_EQ(TDRVClassHelper::ParamsEncode(QString::fromUtf8("a b-é"), false), "a%20b%2D%E9");
    // The byte-array encoders work on UTF-8 bytes; the Ex form turns a blank into an encoded plus
    // and double-encodes &.
    EXPECT_EQ(TDRVClassHelper::LastFMParamsEncode(QString::fromUtf8("a é&").toUtf8()), "a%20%C3%A9%26");
    EXPECT_EQ(TDRVClassHelper::LastFMParamsEncodeEx(QByteArray("a b&c")), "a%2Bb%2526c");
    // The watch address of the host in the first case becomes its /v/ form with the rest of the
    // query kept; another host gives empty text.
    EXPECT_EQ(TDRVClassHelper::ExtractVideoURL("http://www.youtube.com/watch?v=abc123&x=1"),
        "http://www.youtube.com/v/abc123&x=1");
    EXPECT_EQ(TDRVClassHelper::ExtractVideoURL("http://example.org/watch?v=abc"), "");
}

TEST(ClassHelperTextOperations, ProgramParametersByName)
{
    // The test program itself has no such argument, so the answer is empty.
    EXPECT_EQ(TDRVClassHelper::GetParamValue("mode"), "");
    // The probe is run so its arguments can be set; the expected output shows that letter case and
    // a leading slash in the name do not matter, the value is lowered, only the first = splits,
    // and a bare word has no value.
    const auto r = vlktest::runTool(QStringLiteral(VLK_BINARY_DIR "/tests/vlk_param_probe"),
                                    { "/Lang=DE", "mode=Fast=Yes", "missing" });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(r.out, "LANG[de]\nmode[fast=yes]\nmissing[]\n");
}

TEST(ClassHelperTextOperations, PasswordScrambler)
{
    const QString password = QString::fromUtf8("s3cret pässword");
    // Applying the scrambler twice gives the original back.
    const QString scrambled = TDRVClassHelper::EncryptDecryptPassword(password);
    EXPECT_NE(scrambled, password);
    EXPECT_EQ(TDRVClassHelper::EncryptDecryptPassword(scrambled), password);

    // The Ex form's encoded text has ;-separated parts with no trailing separator and decodes with
    // false; empty text stays empty both ways.
    const QString encoded = TDRVClassHelper::EncryptDecryptPasswordEx(password, true);
    EXPECT_TRUE(encoded.contains(';'));
    EXPECT_FALSE(encoded.endsWith(';'));
    EXPECT_EQ(TDRVClassHelper::EncryptDecryptPasswordEx(encoded, false), password);
    EXPECT_EQ(TDRVClassHelper::EncryptDecryptPasswordEx("", true), "");
    EXPECT_EQ(TDRVClassHelper::EncryptDecryptPasswordEx("", false), "");

    // 300 characters still round-trip.
    const QString longPassword(300, 'p');
    EXPECT_EQ(TDRVClassHelper::EncryptDecryptPassword(TDRVClassHelper::EncryptDecryptPassword(longPassword)),
        longPassword);
}

} // namespace
