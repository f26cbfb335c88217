/*
 * Checks TxmlParserMS, which builds TxmlNode trees from a string or a file, and the accessors on
 * those trees. The tests cover names, the character data an element owns, attributes, 1-based
 * child access, reference handling and error text for input that is not well-formed. They also
 * check that a parse does not pull in other files or grow without bound, and that attributes on a
 * free-standing node can be edited.
 */
#include "foundation/xmlParserMS.h"

#include "foundation/VLKException.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The parser is destroyed on return while the tree is still used, so the trees tested here must
// outlive their parser.
std::unique_ptr<TxmlNode> parse(const QString& text)
{
    TxmlParserMS parser;
    return parser.Parse(text);
}

} // namespace

TEST(xmlParserMS, BuildsElementsWithTheirOwnCharacterDataAndAttributes)
{
    const auto root = parse(QStringLiteral("<a x=\"1\" y=\"\"><b>t</b> <c/></a>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), QStringLiteral("a"));
    // The root's Value holds only its own text, the single space between </b> and <c/>. It does
    // not include the "t" that belongs to child b.
    EXPECT_EQ(root->Value(), QStringLiteral(" "));
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_EQ(root->GetAttributeValue(QStringLiteral("x")), QStringLiteral("1"));
    // Attribute lookup ignores case.
    EXPECT_EQ(root->GetAttributeValue(QStringLiteral("X")), QStringLiteral("1"));
    // An empty attribute is not kept, and reads like a missing one.
    EXPECT_EQ(root->GetAttributesCount(), 1);
    // The variable starts as "stale" to show that a lookup for an absent attribute clears the
    // output rather than leaving it unchanged.
    QString y = QStringLiteral("stale");
    root->GetAttributeValue(QStringLiteral("y"), y);
    EXPECT_EQ(y, QString());
    ASSERT_EQ(root->GetChildrenCount(), 2);
    EXPECT_EQ(root->GetNodeCount(), 2);
    // Children are numbered from 1, so GetChild(1) is the first child, b.
    EXPECT_EQ(root->GetChild(1)->Name(), QStringLiteral("b"));
    EXPECT_EQ(root->GetChild(1)->Value(), QStringLiteral("t"));
    EXPECT_EQ(root->GetChild(1)->Parent(), root.get());
    EXPECT_EQ(root->GetChild(2)->Name(), QStringLiteral("c"));
    EXPECT_EQ(root->GetChild(2)->Value(), QString());
}

TEST(xmlParserMS, ChildPositionsOutsideTheListRaise)
{
    const auto root = parse(QStringLiteral("<a><b/></a>"));
    ASSERT_NE(root, nullptr);
    // Both 0 and count + 1 lie outside 1..count and must throw EVLKException rather than return
    // null.
    EXPECT_THROW(root->GetChild(0), EVLKException);
    EXPECT_THROW(root->GetChild(2), EVLKException);
    EXPECT_NO_THROW(root->GetChild(1));
}

TEST(xmlParserMS, ChildByNameIgnoresAsciiCaseAndTakesTheFirst)
{
    const auto root = parse(QStringLiteral("<r><forms n=\"1\"/><Forms n=\"2\"/><Ärger/></r>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChildByName(QStringLiteral("Forms"))->GetAttributeValue(QStringLiteral("n")),
        QStringLiteral("1"));
    EXPECT_EQ(root->ChildByName(QStringLiteral("FORMS"))->GetAttributeValue(QStringLiteral("n")),
        QStringLiteral("1"));
    EXPECT_NE(root->ChildByName(QStringLiteral("Ärger")), nullptr);
    // Only ASCII letters fold.
    EXPECT_EQ(root->ChildByName(QStringLiteral("ärger")), nullptr);
    // An unmatched name gives null, which callers must check for.
    EXPECT_EQ(root->ChildByName(QStringLiteral("categories")), nullptr);
}

TEST(xmlParserMS, ReferencesAreResolvedAndTheDeclaredEncodingPlaysNoPart)
{
    // The input is already a QString, so the ISO-8859-1 declaration is ignored. Character,
    // predefined and internal entity references are all replaced. CDATA text is kept as written,
    // and CRLF becomes a single LF.
    const auto root
        = parse(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                               "<!DOCTYPE a [<!ENTITY me \"Caf&#233;\">]>"
                               "<a t=\"R&amp;B &#8364;\">\u20ac &lt;&me;&gt;<![CDATA[<raw>]]>\r\n</a>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetAttributeValue(QStringLiteral("t")), QStringLiteral("R&B \u20ac"));
    EXPECT_EQ(root->Value(), QStringLiteral("\u20ac <Caf\u00e9><raw>\n"));
}

TEST(xmlParserMS, PrefixesStayInNamesAndNamespaceDeclarationsAreNotAttributes)
{
    const auto root = parse(QStringLiteral("<x:a xmlns:x=\"urn:x\" x:b=\"1\" c=\"2\"/>"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), QStringLiteral("x:a"));
    // Attr lists "name=value" strings in document order, keeps the x: prefix, and leaves out xmlns
    // declarations.
    EXPECT_EQ(root->Attr(), QStringList({ QStringLiteral("x:b=1"), QStringLiteral("c=2") }));
}

TEST(xmlParserMS, TextsThatAreNotWellFormedGiveNoTreeAndAnErrorText)
{
    QString deep;
    // Opens 2000 <d> elements and closes none, so the text is both deeply nested and cut short.
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("<d>");
    const QString broken[] = {
        QStringLiteral("<a/><b/>"),
        QStringLiteral("<a><b>cut"),
        QStringLiteral("<a x=\"1\" x=\"2\"/>"),
        QString(),
        QStringLiteral("plain text"),
        deep,
    };
    // Each parse gets a new parser so that no error text carries over from the previous case.
    for (const QString& text : broken) {
        TxmlParserMS parser;
        EXPECT_EQ(parser.Parse(text), nullptr) << text.left(40).toStdString();
        EXPECT_TRUE(parser.Error().startsWith(QStringLiteral("Code: ")))
            << text.left(40).toStdString() << ": " << parser.Error().toStdString();
        // The error text must start with "Code: " and then hold "\r\nName: Fatal error\r\nMessage:
        // " further on.
        EXPECT_TRUE(parser.Error().contains(QStringLiteral("\r\nName: Fatal error\r\nMessage: ")))
            << parser.Error().toStdString();
    }
}

TEST(xmlParserMS, OtherFilesAreNeverReadAndExpansionIsBounded)
{
    vlktest::TempDir dir;
    const QString secret = dir.file(QStringLiteral("secret.txt"));
    ASSERT_TRUE(vlktest::writeFileBytes(secret, "top secret"));
    TxmlParserMS parser;
    const auto root = parser.Parse(
        QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"file://%1\">]><a>&x;</a>").arg(secret));
    // Refusing the whole document and returning null also passes; the only requirement is that the
    // file's contents never reach the tree.
    if (root) {
        EXPECT_FALSE(root->Value().contains(QStringLiteral("secret")));
    }

    const QString dtd = dir.file(QStringLiteral("leak.dtd"));
    ASSERT_TRUE(vlktest::writeFileBytes(dtd, "<!ENTITY leak \"top secret\">"));
    // Here the file is reached through a parameter entity that would load an external DTD
    // declaring &leak;.
    const auto viaParameter = parser.Parse(
        QStringLiteral("<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://%1\"> %p;]><a>&leak;</a>").arg(dtd));
    if (viaParameter) {
        EXPECT_FALSE(viaParameter->Value().contains(QStringLiteral("secret")));
    }

    // l0 has 20 characters and each level repeats the one below ten times, so &l10; would expand
    // to 20 × 10^10 characters. The test accepts either no tree or a value under 1<<20 characters.
    QString laughs = QStringLiteral("<!DOCTYPE a [<!ENTITY l0 \"hahahahahahahahahaha\">");
    for (int i = 1; i <= 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    laughs += QStringLiteral("]><a>&l10;</a>");
    const auto bomb = parser.Parse(laughs);
    if (bomb) {
        EXPECT_LT(bomb->Value().size(), 1 << 20);
    }
}

TEST(xmlParserMS, EachParseGivesANewTreeUntilTheReaderIsFreed)
{
    TxmlParserMS parser;
    auto first = parser.Parse(QStringLiteral("<a>1</a>"));
    // A second Parse must not invalidate the first tree, and freeing the first tree must leave the
    // second readable.
    auto second = parser.Parse(QStringLiteral("<b>2</b>"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Value(), QStringLiteral("1"));
    EXPECT_EQ(second->Name(), QStringLiteral("b"));
    first.reset();
    EXPECT_EQ(second->Value(), QStringLiteral("2"));
    parser.FreeDocument();
    // After FreeDocument, this parser returns null for any further Parse.
    EXPECT_EQ(parser.Parse(QStringLiteral("<c/>")), nullptr);
}

TEST(xmlParserMS, ParseURLReadsAFileInItsDeclaredEncoding)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("l.xml"));
    ASSERT_TRUE(
        vlktest::writeFileBytes(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Caf\xE9</a>"));
    TxmlParserMS parser;
    auto root = parser.ParseURL(path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Value(), QStringLiteral("Caf\u00e9"));
    // A missing file gives null rather than an exception.
    EXPECT_EQ(parser.ParseURL(dir.file(QStringLiteral("missing.xml"))), nullptr);
}

TEST(xmlParserMS, AttributesCanBeSetReplacedAndRemoved)
{
    TxmlNode node;
    node.SetAttributeValue(QStringLiteral("Name"), QStringLiteral("a=b"));
    node.SetAttributeValue(QStringLiteral("other"), QStringLiteral("1"));
    // Names match without regard to case. "name" replaces "Name" in its first position and takes
    // the new spelling, and the earlier value containing '=' is dropped.
    node.SetAttributeValue(QStringLiteral("name"), QStringLiteral("c"));
    EXPECT_EQ(node.Attr(), QStringList({ QStringLiteral("name=c"), QStringLiteral("other=1") }));
    node.SetAttributeValue(QStringLiteral("NAME"), QString());
    EXPECT_EQ(node.Attr(), QStringList({ QStringLiteral("other=1") }));
    // Setting an empty value removes the attribute; if the attribute is absent, nothing changes.
    node.SetAttributeValue(QStringLiteral("gone"), QString());
    EXPECT_EQ(node.GetAttributesCount(), 1);
}
