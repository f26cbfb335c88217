/*
 * Checks TDRVXMLHelper's text conversions by feeding fixed inputs and comparing the results with
 * expected strings. It covers XML escaping and its reverse, UTF-8 encoding and decoding, element
 * and JSON line builders, reading files by byte order mark, HTML flattening and search
 * expressions. The escape rules run as a parameterised table, and each row names its own test. One
 * test writes escaped text into a file and has xmllint parse it back, skipping when the tool is
 * absent. The tests share no state, and file tests write only inside a vlktest::TempDir.
 */
#include "foundation/DRVXMLHelper.h"

#include "foundation/ConvertError.h"
#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Above 0xFFFF, QString::fromUcs4 yields a surrogate pair, which the astral cases rely on to get
// two UTF-16 units.
QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Maps each byte to the code point of equal value, so raw UTF-8 bytes reach DecodeUTF8 as
// undecoded 8-bit characters.
QString bytesAsText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// The name field becomes the test-name suffix through the generator lambda, so each row needs a
// unique name made of characters gtest accepts.
struct EscapeCase {
    const char* name;
    QString input;
    bool convertSlash;
    bool decodeUTF8;
    bool convertSpace;
    QString expected;
};

class PrepareXMLStringTest : public ::testing::TestWithParam<EscapeCase> { };

TEST_P(PrepareXMLStringTest, Escapes)
{
    const EscapeCase& c = GetParam();
    EXPECT_EQ(
        TDRVXMLHelper::PrepareXMLString(c.input, c.convertSlash, c.decodeUTF8, c.convertSpace), c.expected);
}

// The rows fix the rules. Markup characters, quotes and @ become entities, and an existing
// reference has its & escaped again. Tab, CR, LF and NUL are dropped. Characters above 127 become
// one decimal reference per code point, so U+1F600 gives &#128512;. Broken surrogates and U+FFFF
// become &#65533;. DEL passes through unchanged, while U+0085 is referenced.
INSTANTIATE_TEST_SUITE_P(Cases, PrepareXMLStringTest,
    ::testing::Values(
        EscapeCase { "markup", "Tom & Jerry <live>", false, false, false, "Tom &amp; Jerry &lt;live&gt;" },
        EscapeCase {
            "quotes_and_at", "'a' \"b\" c@d", false, false, false, "&apos;a&apos; &quot;b&quot; c&#64;d" },
        EscapeCase { "references_not_escaped_twice", "&#64;", false, false, false, "&amp;#64;" },
        EscapeCase { "controls_dropped", QString("a\tb\r\nc") + QChar(0) + "d", false, false, false, "abcd" },
        EscapeCase { "latin_and_euro", QString::fromUtf8("é€"), false, false, false, "&#233;&#8364;" },
        EscapeCase { "astral_one_reference", fromUcs4(0x1F600) + "!", false, false, false, "&#128512;!" },
        EscapeCase { "lone_high_surrogate", QString(QChar(0xD83D)) + "x", false, false, false, "&#65533;x" },
        EscapeCase { "lone_low_surrogate", QString(QChar(0xDE00)), false, false, false, "&#65533;" },
        EscapeCase { "non_character", QString(QChar(0xFFFF)), false, false, false, "&#65533;" },
        EscapeCase { "c1_control_and_del", QString(QChar(0x85)) + QChar(0x7F), false, false, false,
            QString("&#133;") + QChar(0x7F) },
        EscapeCase { "convert_space", "a b", false, false, true, "a&#32;b" },
        EscapeCase { "convert_slash", "C:\\x", true, false, false, "C:\\\\x" },
        EscapeCase { "slash_kept_without_option", "C:\\x", false, false, false, "C:\\x" },
        EscapeCase { "decode_utf8_first", bytesAsText("caf\xC3\xA9 & \xE2\x82\xAC"), false, true, false,
            "caf&#233; &amp; &#8364;" }),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds every BMP unit, including lone surrogates, plus U+10FFFF with all options on, and requires
// each output unit to lie in 32..127.
TEST(PrepareXMLString, OutputIsSevenBitForEveryCharacter)
{
    QString all;
    for (char32_t c = 0; c < 0x10000; ++c)
        all += QChar(char16_t(c));
    all += fromUcs4(0x10FFFF);
    const QString escaped = TDRVXMLHelper::PrepareXMLString(all, true, false, true);
    for (const QChar c : escaped)
        ASSERT_TRUE(c.unicode() >= 32 && c.unicode() <= 127) << int(c.unicode());
}

// The byte overload must widen through the ANSI code page; this expects 0xE9, 0x80 and 0x96 to
// match é, € and the en dash.
TEST(PrepareXMLString, EightBitTextIsWidenedFromTheAnsiCodePage)
{
    const QByteArray ansi("image/j\xE9pg \x80 \x96 <x>");
    EXPECT_EQ(TDRVXMLHelper::PrepareXMLString(ansi),
        TDRVXMLHelper::PrepareXMLString(QString::fromUtf8("image/jépg € – <x>")));
    // The byte overload also honours the slash flag, so one backslash becomes two.
    EXPECT_EQ(TDRVXMLHelper::PrepareXMLString(QByteArray("a\\b"), true), "a\\\\b");
}

// The escaped text must stand in any XML document the system writes, and an XML parser must
// read back exactly the text that went in (less the dropped control characters).
TEST(PrepareXMLString, XmlParserReadsTheEscapedTextBack)
{
    // Ends the test here when xmllint is missing, so nothing below runs without the tool.
    if (!vlktest::toolAvailable("xmllint"))
        VLK_SKIP_WITHOUT_TOOL("xmllint not installed");
    // Strides of 7 and 5 sample both BMP ranges outside the surrogates while keeping the document
    // small, and stopping below 0xFFFE keeps replaced non-characters out of the comparison.
    QString original;
    for (char32_t c = 32; c < 0xD800; c += 7)
        original += fromUcs4(c);
    for (char32_t c = 0xE000; c < 0xFFFE; c += 5)
        original += fromUcs4(c);
    original += fromUcs4(0x1F600) + fromUcs4(0x10000) + fromUcs4(0x10FFFF) + QString::fromUtf8("é€@&<>'\"");
    // Tab and CR LF are added only around the text because escaping drops them, so the parsed
    // result is compared with original, not withControls.
    const QString withControls = QString("\t") + original + "\r\n";

    const QString escaped = TDRVXMLHelper::PrepareXMLString(withControls);
    // The same escaped text goes into an attribute and into element content, so both contexts must
    // parse.
    const QString document
        = TDRVXMLHelper::GetXMLProcessingInstruction() + "\n<r a=\"" + escaped + "\">" + escaped + "</r>\n";
    vlktest::TempDir dir;
    const QString path = dir.file("doc.xml");
    // toLatin1 loses nothing here because the escaped output is limited to 7-bit characters by the
    // rule tested above.
    ASSERT_TRUE(vlktest::writeFileBytes(path, document.toLatin1()));

    // --noout only checks that the file is well-formed; the two --xpath runs print the element
    // text and the attribute value.
    auto r = vlktest::runTool("xmllint", { "--noout", path });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = vlktest::runTool("xmllint", { "--xpath", "string(/r)", path });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out).chopped(1), original); // xmllint ends with a line break
    r = vlktest::runTool("xmllint", { "--xpath", "string(/r/@a)", path });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out).chopped(1), original); // xmllint ends with a line break
}

// A CR LF pair becomes an escaped <br/> tag, a lone CR or LF stays as it is, and tab is dropped.
TEST(PrepareXMLStringWithBR, KeepsLineBreaksAndMarksPairs)
{
    EXPECT_EQ(
        TDRVXMLHelper::PrepareXMLStringWithBR("first <1>\r\nsecond"), "first &lt;1&gt;&lt;br/&gt;second");
    EXPECT_EQ(TDRVXMLHelper::PrepareXMLStringWithBR("a\rb\nc\td"), "a\rb\ncd");
    EXPECT_EQ(TDRVXMLHelper::PrepareXMLStringWithBR(QString::fromUtf8("é\r\n") + fromUcs4(0x1F600)),
        "&#233;&lt;br/&gt;&#128512;");
}

// Every character from 32 to 255 must survive escaping and unescaping; backslash is kept out of
// the loop and added once, before x.
TEST(UnPrepareXMLString, ReversesEscapingOfEightBitText)
{
    QString all;
    for (char16_t c = 32; c <= 255; ++c) {
        if (c != u'\\')
            all += QChar(c);
    }
    all += "\\x";
    EXPECT_EQ(TDRVXMLHelper::UnPrepareXMLString(TDRVXMLHelper::PrepareXMLString(all)), all);
}

// Only &amp;, &quot;, &apos;, &gt; and decimal references up to 255 without leading zeros are
// decoded, and &amp;lt; is decoded just once. &#10;, &#13; and &#32; stay as text while 9, 0 and
// 31 decode. An unterminated &# stays, and a doubled backslash collapses to one.
TEST(UnPrepareXMLString, DecodesOnlyItsOwnReferences)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        { "&amp;lt;", "&lt;" },
        { "&#8364; &#128512;", "&#8364; &#128512;" },
        { "&#10;&#13;&#32;", "&#10;&#13;&#32;" },
        { "&#9;&#0;&#31;", QString("\t") + QChar(0) + QChar(31) },
        { "&#233;&#0233;&#128;&#255;&#256;",
            QString(QChar(233)) + "&#0233;" + QChar(128) + QChar(255) + "&#256;" },
        { "&#64;&quot;&apos;&gt;", "@\"'>" },
        { "C:\\\\x", "C:\\x" },
        { "&#", "&#" },
        { "&#12", "&#12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDRVXMLHelper::UnPrepareXMLString(c.in), c.out) << c.in.toStdString();
}

// Keeps only what precedes the first invalid or truncated sequence; for example, "A", C3, "A"
// gives "A" because C3 needs a continuation byte.
TEST(DecodeUTF8, StopsAtTheFirstBrokenSequence)
{
    const struct {
        QByteArray in;
        QString out;
    } cases[] = {
        { "\xC3\xA9", QString::fromUtf8("é") },
        { "\xC3", "" },
        { "A\xC3"
          "A",
            "A" },
        { "x\xE2\x82\xAC"
          "y",
            QString::fromUtf8("x€y") },
        { "\xE2\x82", "" },
        { "ok\xE2"
          "A\xAC",
            "ok" },
        { "plain", "plain" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDRVXMLHelper::DecodeUTF8(bytesAsText(c.in)), c.out) << c.in.toHex().toStdString();
}

// Plain element lines escape their value, and the true flag wraps it in CDATA instead; the
// NoPreserve variant turns CR LF into an escaped <br/>.
TEST(XMLLines, ElementAndJsonLines)
{
    QStringList lines;
    TDRVXMLHelper::AddStringToList(lines, "t", "a<b", false);
    TDRVXMLHelper::AddStringToList(lines, "t", "a<b", true);
    TDRVXMLHelper::AddStringToListNoPreserve(lines, "c", "1\r\n2");
    TDRVXMLHelper::AddIntToList(lines, "n", -42);
    TDRVXMLHelper::AddBoolToList(lines, "b", true);
    EXPECT_EQ(lines,
        QStringList({ "<t>a&lt;b</t>", "<t><![CDATA[a<b]]></t>", "<c>1&lt;br/&gt;2</c>", "<n>-42</n>",
            "<b>true</b>" }));

    // JSON values are quoted even for bool and int, and the inner quote is not escaped; only the
    // int line, called with true, lacks the trailing comma.
    QStringList json;
    TDRVXMLHelper::AddStringToListJSON(json, "s", "x\"y", false, false);
    TDRVXMLHelper::AddBoolToListJSON(json, "b", false, false);
    TDRVXMLHelper::AddIntToListJSON(json, "i", 7, true);
    EXPECT_EQ(json, QStringList({ "\"s\":\"x\"y\",", "\"b\":\"false\",", "\"i\":\"7\"" }));
}

TEST(EncodeUTF8, EncodesCodePoints)
{
    EXPECT_EQ(TDRVXMLHelper::EncodeUTF8(QString::fromUtf8("aé€")), bytesAsText("a\xC3\xA9\xE2\x82\xAC"));
    EXPECT_EQ(TDRVXMLHelper::EncodeUTF8(fromUcs4(0x1F600)), bytesAsText("\xF0\x9F\x98\x80"));
    // A lone surrogate encodes as the three bytes of U+FFFD.
    EXPECT_EQ(TDRVXMLHelper::EncodeUTF8(QString(QChar(0xD800))), bytesAsText("\xEF\xBF\xBD"));
    EXPECT_EQ(TDRVXMLHelper::DecodeUTF8(TDRVXMLHelper::EncodeUTF8(QString::fromUtf8("Zoë ß €"))),
        QString::fromUtf8("Zoë ß €"));

    // With true, a space becomes +; with false, it becomes %20. Reserved characters and each UTF-8
    // byte become upper-case %XX, while & is kept in the true case.
    EXPECT_EQ(
        TDRVXMLHelper::EncodeUTF8URL(QString::fromUtf8("a b#%*+<>&é"), true), "a+b%23%25%2A%2B%3C%3E&%C3%A9");
    EXPECT_EQ(TDRVXMLHelper::EncodeUTF8URL(QString("a b") + fromUcs4(0x1F600), false), "a%20b%F0%9F%98%80");
}

// A BOM selects UTF-8, UTF-16LE or UTF-16BE, and no BOM means ANSI. Every line, the last one too,
// ends in CR LF. A lone CR and a CR LF each count as one line end, so "\r\r\n" gives two.
TEST(ReadUTF8Doc, ReadsByByteOrderMarkAndEndsEveryLineWithCrLf)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        { "utf8",
            "\xEF\xBB\xBF"
            "caf\xC3\xA9\nx",
            QString::fromUtf8("café\r\nx\r\n") },
        { "utf16le",
            QByteArray("\xFF\xFE"
                       "a\0\r\0\n\0\xAC\x20",
                10),
            QString::fromUtf8("a\r\n€\r\n") },
        { "utf16be", QByteArray("\xFE\xFF\0a\0\r\0b", 8), "a\r\nb\r\n" },
        { "ansi", "caf\xE9\r\r\n", QString::fromUtf8("café\r\n\r\n") },
        { "empty", "", "" },
    };
    vlktest::TempDir dir;
    for (const auto& c : cases) {
        const QString path = dir.file(c.name);
        ASSERT_TRUE(vlktest::writeFileBytes(path, c.bytes));
        EXPECT_EQ(TDRVXMLHelper::ReadUTF8Doc(path), c.text) << c.name;
    }
    // A missing file throws instead of returning empty text.
    EXPECT_THROW(TDRVXMLHelper::ReadUTF8Doc(dir.file("missing")), EVLKException);
}

TEST(HTMLTexts, ConversionsOfTheReportHelpers)
{
    // StringToUTF8XML writes NUL as &#0;, keeps CR LF, drops tab and leaves é as it is; with true,
    // line breaks are removed.
    EXPECT_EQ(TDRVXMLHelper::StringToUTF8XML(
                  QString("a") + QChar(0) + "<&@>\t\r\n" + QString::fromUtf8("é"), false),
        QString::fromUtf8("a&#0;&lt;&amp;&#64;&gt;\r\né"));
    EXPECT_EQ(TDRVXMLHelper::StringToUTF8XML("x\r\ny", true), "xy");

    EXPECT_EQ(TDRVXMLHelper::WSToHTML(""), "");
    // Character 26 becomes a space and 150 becomes '-'. Characters above 255, astral ones
    // included, become decimal references, while 0xFF and 0xFE stay in either order.
    EXPECT_EQ(TDRVXMLHelper::WSToHTML(QString("a") + QChar(26) + "b"), "a b");
    EXPECT_EQ(
        TDRVXMLHelper::WSToHTML(QString(QChar(0xFF)) + QChar(0xFE) + QChar(150) + QChar(0x20AC) + QChar(233)),
        QString(QChar(0xFF)) + QChar(0xFE) + "-&#8364;" + QChar(233));
    EXPECT_EQ(TDRVXMLHelper::WSToHTML(QString(QChar(0xFE)) + QChar(0xFF) + fromUcs4(0x1F600)),
        QString(QChar(0xFE)) + QChar(0xFF) + "&#128512;");
    // WSToHTMLEx writes space and each character above 127 as % plus the hex code point, so €
    // gives %20AC.
    EXPECT_EQ(TDRVXMLHelper::WSToHTMLEx(QString::fromUtf8("a é€")), "a %E9%20AC");

    // Without the flag only lower-case b and i tags go; with it, upper-case A and U go as well.
    QStringList doc { "<b>bold</b> <A>link</A>", "<i>x</i><U>y</U>" };
    TDRVXMLHelper::FlattenHTMLDoc(doc, false);
    EXPECT_EQ(doc, QStringList({ "bold <A>link</A>", "x<U>y</U>" }));
    TDRVXMLHelper::FlattenHTMLDoc(doc, true);
    EXPECT_EQ(doc.first(), "bold link");
}

// GetSearchExpression lists code units in decimal, separated by commas, and parsing reverses this
// and adds % at both ends. A non-number throws EConvertError, while an empty item and 70000 only
// need EVLKException.
TEST(SearchExpression, RoundTripsAndRejectsNonNumbers)
{
    EXPECT_EQ(TDRVXMLHelper::GetSearchExpression("Ab,"), "65,98,44");
    EXPECT_EQ(TDRVXMLHelper::GetSearchExpression(""), "");
    EXPECT_EQ(TDRVXMLHelper::ParseSearchExpression("%65,98,44%"), "%Ab,%");
    EXPECT_EQ(
        TDRVXMLHelper::ParseSearchExpression(TDRVXMLHelper::GetSearchExpression(QString::fromUtf8("é€"))),
        QString::fromUtf8("%é€%"));
    EXPECT_EQ(TDRVXMLHelper::ParseSearchExpression(""), "%%");
    EXPECT_THROW(TDRVXMLHelper::ParseSearchExpression("65,x"), EConvertError);
    EXPECT_THROW(TDRVXMLHelper::ParseSearchExpression("65,,66"), EVLKException);
    EXPECT_THROW(TDRVXMLHelper::ParseSearchExpression("70000"), EVLKException);
}

} // namespace
