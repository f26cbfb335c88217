/*
 * Tests the XML layer reached through TMSXMLHelper: its factories, loading from files and text,
 * encodings, white space, error reporting, XPath queries, node lifetime, saving, and XSLT. A
 * stylesheet document goes into a template through setStylesheet. The template hands out a
 * processor, and the processor transforms whatever input document is set on it. Several tests
 * check that entity expansion and stylesheets neither read nor write files beyond the input.
 */
#include "foundation/MSXMLHelper.h"

#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Loads text into a new document and records any failure along with the parser's reason. It
// returns the document either way, so the calling test carries on.
std::unique_ptr<XmlDocument> parsed(const QString& text)
{
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    EXPECT_TRUE(doc->loadXML(text)) << doc->parseError().toStdString();
    return doc;
}

} // namespace

TEST(MSXMLHelper, EveryFactoryServesAWorkingObjectWhateverVersionIsAsked)
{
    EXPECT_TRUE(TMSXMLHelper::FunctionsAvailable());
    // Both values of the version flag must yield a document that parses.
    for (bool forceV40 : { false, true }) {
        auto doc = TMSXMLHelper::NewXMLDoc(forceV40);
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->loadXML(QStringLiteral("<a/>")));
    }
    auto threaded = TMSXMLHelper::NewFreeThreadedDoc();
    ASSERT_NE(threaded, nullptr);
    EXPECT_TRUE(threaded->isEmpty());
    EXPECT_NE(TMSXMLHelper::NewXSLTemplate(), nullptr);
}

TEST(MSXMLHelper, FileIsReadInTheEncodingItsDeclarationNames)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("latin1.xml"));
    // The file declares Latin-1 and holds a raw non-ASCII byte, an entity and two character
    // references, one beyond the 16-bit range. This checks decoding and reference expansion
    // together.
    ASSERT_TRUE(vlktest::writeFileBytes(path,
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"
                   "  <item name=\"Caf\xE9\" type=\"1\">R&amp;B &#8364; &#128512;</item>\r\n</items>\r\n")));
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    ASSERT_TRUE(doc->load(path)) << doc->parseError().toStdString();
    const XmlNode root = doc->documentElement();
    EXPECT_EQ(root.nodeName(), QStringLiteral("items"));
    // White space between elements is dropped unless asked for.
    ASSERT_EQ(root.childNodes().size(), 1);
    const XmlNode item = root.firstChild();
    EXPECT_EQ(item.attribute(QStringLiteral("name")), QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(item.text(), QStringLiteral("R&B \u20ac ") + QString::fromUcs4(U"\U0001F600"));
    EXPECT_TRUE(item.hasAttribute(QStringLiteral("type")));
    // Attribute names match case-sensitively, and a missing attribute gives a null string.
    EXPECT_FALSE(item.hasAttribute(QStringLiteral("Type")));
    EXPECT_EQ(item.attribute(QStringLiteral("missing")), QString());
}

TEST(MSXMLHelper, FileLoadsWholeAcrossReadPiecesAndALargerOneIsRefused)
{
    vlktest::TempDir dir;
    // Three and a half mebibytes of text, so that the document ends past several read pieces.
    const QString path = dir.file(QStringLiteral("large.xml"));
    const QByteArray filler(3 * 1024 * 1024 + 512 * 1024, 'x');
    ASSERT_TRUE(vlktest::writeFileBytes(path, "<a><b>" + filler + "</b><last>end</last></a>"));
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    ASSERT_TRUE(doc->load(path)) << doc->parseError().toStdString();
    EXPECT_EQ(doc->selectSingleNode(QStringLiteral("/a/last")).text(), QStringLiteral("end"));
    // Comparing lengths shows that none of the filler was lost at the boundaries between read
    // pieces.
    EXPECT_EQ(doc->selectSingleNode(QStringLiteral("/a/b")).text().size(), filler.size());

    const QString huge = dir.file(QStringLiteral("huge.xml"));
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing makes a file one byte over 64 MiB without writing any content, and loading it must
    // fail.
    ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1));
    file.close();
    EXPECT_FALSE(doc->load(huge));
    // A refused load also discards the document that was loaded successfully just before.
    EXPECT_TRUE(doc->documentElement().isNull());
}

TEST(MSXMLHelper, TextInputIgnoresTheDeclaredEncodingAndWhiteSpaceCanBeKept)
{
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    doc->setPreserveWhiteSpace(true);
    ASSERT_TRUE(
        doc->loadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u20ac<b/> </a>")));
    const QList<XmlNode> children = doc->documentElement().childNodes();
    // With white space preserved, the trailing space becomes a third child: a text node named
    // "#text".
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[0].nodeType(), XmlNode::Text);
    EXPECT_EQ(children[0].text(), QStringLiteral("\u20ac"));
    EXPECT_EQ(children[1].nodeName(), QStringLiteral("b"));
    EXPECT_EQ(children[2].nodeName(), QStringLiteral("#text"));
}

TEST(MSXMLHelper, BrokenInputLeavesAnEmptyDocumentAndSaysWhy)
{
    const QString inputs[] = {
        QStringLiteral("<a><b></a>"),
        QStringLiteral("<a>cut off"),
        QStringLiteral("<a/><b/>"),
        QString(),
        QStringLiteral("<?xml version=\"1.0\"?>"),
    };
    for (const QString& input : inputs) {
        auto doc = TMSXMLHelper::NewXMLDoc(false);
        // A successful load comes first, so the checks below show that a failure clears earlier
        // content rather than merely leaving a fresh document empty.
        ASSERT_TRUE(doc->loadXML(QStringLiteral("<ok/>")));
        EXPECT_FALSE(doc->loadXML(input)) << input.toStdString();
        EXPECT_TRUE(doc->isEmpty());
        EXPECT_TRUE(doc->documentElement().isNull());
        EXPECT_FALSE(doc->parseError().isEmpty());
        EXPECT_TRUE(doc->selectNodes(QStringLiteral("//*")).isEmpty());
    }
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    EXPECT_FALSE(doc->load(QStringLiteral("/nonexistent/file.xml")));
}

TEST(MSXMLHelper, DocumentsCannotReachOtherFilesOrExplode)
{
    vlktest::TempDir dir;
    const QString secret = dir.file(QStringLiteral("secret.txt"));
    ASSERT_TRUE(vlktest::writeFileBytes(secret, "top secret"));
    auto doc = TMSXMLHelper::NewXMLDoc(false);
    // The result of this load is not checked. Failing, or loading without the file's text, both
    // pass, as long as the external entity does not bring in the file's content.
    doc->loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"file://%1\">]><a>&x;</a>").arg(secret));
    EXPECT_FALSE(doc->documentElement().text().contains(QStringLiteral("secret")));

    const QString dtd = dir.file(QStringLiteral("leak.dtd"));
    ASSERT_TRUE(vlktest::writeFileBytes(dtd, "<!ENTITY leak \"top secret\">"));
    // The same check, this time through a parameter entity that would read an external DTD
    // defining the entity used in the body.
    if (doc->loadXML(
            QStringLiteral("<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://%1\"> %p;]><a>&leak;</a>").arg(dtd))) {
        EXPECT_FALSE(doc->documentElement().text().contains(QStringLiteral("secret")));
    }

    // Each of ten levels refers to the previous one ten times, so full expansion would reach 20 ×
    // 10^10 characters. A successful load must stay under 1 MiB of text, and the whole load must
    // finish within ten seconds.
    QString laughs = QStringLiteral("<!DOCTYPE a [<!ENTITY l0 \"hahahahahahahahahaha\">");
    for (int i = 1; i <= 10; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    laughs += QStringLiteral("]><a>&l10;</a>");
    QElapsedTimer timer;
    timer.start();
    if (doc->loadXML(laughs)) {
        EXPECT_LT(doc->documentElement().text().size(), 1 << 20);
    }
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(MSXMLHelper, XPathSelectsFromTheDocumentOrFromANode)
{
    auto doc = parsed(
        QStringLiteral("<r><item name=\"a\" type=\"1\">x</item><g><item name=\"b\" type=\"2\">y</item>"
                       "<item name=\"c\" type=\"2\">z</item></g></r>"));
    const QList<XmlNode> typed = doc->selectNodes(QStringLiteral("//item[@type='2']"));
    ASSERT_EQ(typed.size(), 2);
    EXPECT_EQ(typed[0].text(), QStringLiteral("y"));
    EXPECT_EQ(typed[1].attribute(QStringLiteral("name")), QStringLiteral("c"));

    const XmlNode group = doc->selectSingleNode(QStringLiteral("/r/g"));
    EXPECT_EQ(group.selectNodes(QStringLiteral("item")).size(), 2);
    // A relative path is evaluated from the node, so ".//item/@name" yields the first descendant
    // item's name attribute, "b".
    EXPECT_EQ(group.selectSingleNode(QStringLiteral(".//item/@name")).text(), QStringLiteral("b"));
    EXPECT_EQ(group.selectSingleNode(QStringLiteral("item")).parentNode().nodeName(), QStringLiteral("g"));
    EXPECT_TRUE(doc->documentElement().parentNode().isNull());

    // A malformed expression and an expression that yields a number rather than nodes both give
    // empty results.
    EXPECT_TRUE(doc->selectNodes(QStringLiteral("//item[")).isEmpty());
    EXPECT_TRUE(doc->selectSingleNode(QStringLiteral("count(//item)")).isNull());
}

TEST(MSXMLHelper, NodesOutliveTheDocumentObject)
{
    // The node must keep the parsed data readable after the owning document object is destroyed at
    // the closing brace.
    XmlNode kept;
    {
        auto doc = parsed(QStringLiteral("<a><b>still here</b></a>"));
        kept = doc->documentElement().firstChild();
    }
    EXPECT_EQ(kept.text(), QStringLiteral("still here"));
}

TEST(MSXMLHelper, SaveWritesTheDeclaredEncodingInOneStep)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("out.xml"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, "old content"));
    // This document is parsed from text and so keeps no declared encoding. The file load below
    // replaces it with content that does keep its Latin-1 declaration.
    auto doc = parsed(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Caf\u00e9</a>"));
    // A text keeps no declared encoding; a loaded file does.
    ASSERT_TRUE(vlktest::writeFileBytes(
        dir.file(QStringLiteral("in.xml")), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Caf\xE9</a>"));
    ASSERT_TRUE(doc->load(dir.file(QStringLiteral("in.xml"))));
    ASSERT_TRUE(doc->save(path));
    const QByteArray bytes = vlktest::readFileBytes(path);
    // The saved file holds the single Latin-1 byte again, while xml() returns decoded text.
    EXPECT_TRUE(bytes.contains("<a>Caf\xE9</a>")) << bytes.constData();
    EXPECT_FALSE(QFile::exists(path + QLatin1Char('~')));
    EXPECT_TRUE(doc->xml().contains(QStringLiteral("<a>Caf\u00e9</a>")));

    EXPECT_FALSE(doc->save(dir.file(QStringLiteral("no/such/folder/out.xml"))));
    // Saving fails when the folder is missing and when the document holds nothing.
    EXPECT_FALSE(TMSXMLHelper::NewXMLDoc(false)->save(path));
}

TEST(MSXMLHelper, StylesheetTransformsAndIncludesItsNeighbours)
{
    vlktest::TempDir dir;
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("labels.xsl")),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xsl:stylesheet "
        "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
        "version=\"1.0\"><xsl:variable name=\"T_001\">Bitrate "
        "\xE2\x82\xAC</xsl:variable></xsl:stylesheet>\n"));
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("report.xsl")),
        "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">"
        "<xsl:include href=\"labels.xsl\"/><xsl:output method=\"html\" encoding=\"UTF-8\"/>"
        "<xsl:template match=\"/\"><p><xsl:value-of select=\"$T_001\"/>: <xsl:value-of "
        "select=\"/r/@kbps\"/></p>"
        "</xsl:template></xsl:stylesheet>"));
    // The stylesheet is loaded from its file, so the include of labels.xsl is resolved beside it,
    // and the variable defined there is visible in the template.
    auto sheet = TMSXMLHelper::NewFreeThreadedDoc();
    ASSERT_TRUE(sheet->load(dir.file(QStringLiteral("report.xsl"))));
    auto xslt = TMSXMLHelper::NewXSLTemplate();
    ASSERT_TRUE(xslt->setStylesheet(*sheet)) << xslt->errorText().toStdString();
    auto processor = xslt->createProcessor();
    ASSERT_NE(processor, nullptr);
    auto report = parsed(QStringLiteral("<r kbps=\"192\"/>"));
    processor->setInput(*report);
    ASSERT_TRUE(processor->transform()) << processor->errorText().toStdString();
    EXPECT_TRUE(processor->output().contains(QStringLiteral("<p>Bitrate \u20ac: 192</p>")))
        << processor->output().toStdString();
}

TEST(MSXMLHelper, BadStylesheetsAndInputsFailWithoutAProcessorOrAResult)
{
    auto xslt = TMSXMLHelper::NewXSLTemplate();
    // Until a stylesheet is accepted, the template hands out no processor.
    EXPECT_EQ(xslt->createProcessor(), nullptr);
    EXPECT_FALSE(xslt->setStylesheet(*TMSXMLHelper::NewFreeThreadedDoc()));
    auto notSheet
        = parsed(QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                                "version=\"1.0\"><xsl:template match=\"/\"><xsl:value-of select=\"((\"/>"
                                "</xsl:template></xsl:stylesheet>"));
    // A stylesheet whose XPath does not compile is refused with error text and still leaves no
    // processor.
    EXPECT_FALSE(xslt->setStylesheet(*notSheet));
    EXPECT_FALSE(xslt->errorText().isEmpty());
    EXPECT_EQ(xslt->createProcessor(), nullptr);

    auto identity = parsed(
        QStringLiteral("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                       "version=\"1.0\"><xsl:template match=\"/\">x</xsl:template></xsl:stylesheet>"));
    ASSERT_TRUE(xslt->setStylesheet(*identity));
    auto processor = xslt->createProcessor();
    // The processor fails while it has no input, and fails again when its input document is empty.
    EXPECT_FALSE(processor->transform());
    processor->setInput(*TMSXMLHelper::NewXMLDoc(false));
    EXPECT_FALSE(processor->transform());
}

TEST(MSXMLHelper, StylesheetsCannotWriteFiles)
{
    vlktest::TempDir dir;
    const QString target = dir.file(QStringLiteral("written.txt"));
    // One writer uses the EXSLT document element and the other the XSLT 1.1 one; each would write
    // "boom" to the target file.
    const QString writers[] = {
        QStringLiteral(
            "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
            "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\" version=\"1.0\">"
            "<xsl:template match=\"/\">ok<exsl:document href=\"%1\" method=\"text\">boom</exsl:document>"
            "</xsl:template></xsl:stylesheet>"),
        QStringLiteral(
            "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.1\">"
            "<xsl:template match=\"/\">ok<xsl:document href=\"%1\" method=\"text\">boom</xsl:document>"
            "</xsl:template></xsl:stylesheet>"),
    };
    for (const QString& writer : writers) {
        auto xslt = TMSXMLHelper::NewXSLTemplate();
        ASSERT_TRUE(xslt->setStylesheet(*parsed(writer.arg(target)))) << xslt->errorText().toStdString();
        auto processor = xslt->createProcessor();
        processor->setInput(*parsed(QStringLiteral("<r/>")));
        // The transform must fail and leave no file behind.
        EXPECT_FALSE(processor->transform());
        EXPECT_FALSE(QFile::exists(target));
    }
}
