// The XML document of a loaded file: well-formed whatever its values hold, one element per tag
// kind, written in the encoding it declares, and never half-written over an older export.

#include "TagCacheTestFiles.h"
#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using namespace tagcachetest;

namespace {

const QString HostileText = QString::fromUtf8("a<b & c]]>d Звезда 🌟") + QChar(0x01) + QStringLiteral("e");

QString writeMP3(const vlktest::TempDir& ADir, bool AWithID3v2AndAPEv2)
{
    QByteArray bytes;
    if (AWithID3v2AndAPEv2)
        bytes += id3v2Tag([](TDRVAudioFile& f) {
            f.SetTitle(HostileText);
            f.SetArtist(QStringLiteral("Artist & Co"));
        });
    bytes += mpegFrames(20000);
    if (AWithID3v2AndAPEv2)
        bytes += apev2Block({ { "Title", HostileText.toUtf8() } });
    bytes += id3v1Block("V1 <Title>");
    const QString path = ADir.file("t.mp3");
    EXPECT_TRUE(vlktest::writeFileBytes(path, bytes));
    return path;
}

int count(const QByteArray& AHaystack, const QByteArray& ANeedle)
{
    int n = 0;
    for (qsizetype at = AHaystack.indexOf(ANeedle); at >= 0; at = AHaystack.indexOf(ANeedle, at + 1))
        ++n;
    return n;
}

void expectWellFormed(const QString& APath)
{
    VLK_REQUIRE_TOOL("xmllint");
    const auto r = vlktest::runTool("xmllint", { "--noout", APath });
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
}

TEST(XMLExport, EveryTagKindOnceAndWellFormedWithHostileValues)
{
    const struct {
        const char* Name;
        bool Full;
        QStringList Types;
    } cases[] = {
        { "ID3v2, APEv2 and ID3v1", true, { "ID32", "APE2", "ID31" } },
        { "only ID3v1", false, { "ID31" } },
    };
    for (const auto& c : cases) {
        vlktest::TempDir dir;
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(writeMP3(dir, c.Full)));
        const QString out = dir.file("out.xml");
        facade.ExportToXML(out, HostileText, QStringLiteral("C:\\Art\\Bob's.jpg"), QString(), QString(), QString());
        expectWellFormed(out);
        const QByteArray xml = vlktest::readFileBytes(out);
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<EARData>\r\n")) << c.Name;
        EXPECT_TRUE(xml.endsWith("</EARData>\r\n")) << c.Name;
        EXPECT_EQ(count(xml, "<tag "), c.Types.size()) << c.Name;
        for (const QString& type : c.Types) {
            EXPECT_EQ(count(xml, "<tag type=\"" + type.toLatin1() + "\">"), 1) << c.Name << " " << qPrintable(type);
        }
        EXPECT_TRUE(xml.contains("<ExternalAlbumPicture><![CDATA[C:\\\\Art\\\\Bob\\'s.jpg]]></ExternalAlbumPicture>"))
            << c.Name;
        EXPECT_EQ(count(xml, "\n"), count(xml, "\r\n")) << "every line ends in CR LF";
    }
}

TEST(XMLExport, CallerFragmentsAndEncodings)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(writeMP3(dir, true)));
    const QString out = dir.file("out.xml");

    facade.ExportToXML(out, QString(), QString(), QString(), QString(), QString());
    const QByteArray plain = vlktest::readFileBytes(out);
    facade.ExportToXML(out, QString(), QString(), QString(), QStringLiteral("<Mine a=\"1\"/>"),
        QStringLiteral("<Extra>x</Extra>"));
    const QByteArray withFragments = vlktest::readFileBytes(out);
    EXPECT_TRUE(withFragments.contains("</ExternalAlbumPicture>\r\n<Extra>x</Extra>\r\n<Mine a=\"1\"/>\r\n<tag"));
    const qsizetype analyserAt = plain.indexOf("</ExternalAlbumPicture>\r\n") + 25;
    EXPECT_FALSE(plain.mid(analyserAt, plain.indexOf("<tag ") - analyserAt).trimmed().isEmpty())
        << "without overriding data the analyser's XML stands there";

    // A fragment that is not well-formed is refused and the earlier export stays.
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QString(), QStringLiteral("<open>"), QString()),
        EVLKException);
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QString(), QString(), QStringLiteral("a & b")),
        EVLKException);
    EXPECT_EQ(vlktest::readFileBytes(out), withFragments);

    // A single-byte encoding holds what it can and references the rest.
    facade.ExportToXML(out, QStringLiteral("Zoë"), QString(), QStringLiteral("ISO-8859-1"), QString(), QString());
    expectWellFormed(out);
    const QByteArray latin = vlktest::readFileBytes(out);
    EXPECT_TRUE(latin.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(latin.contains(QByteArray("Zo\xEB", 3))) << "ë is one byte in ISO-8859-1";
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QStringLiteral("no-such-set"), QString(), QString()),
        EVLKException);
}

} // namespace
