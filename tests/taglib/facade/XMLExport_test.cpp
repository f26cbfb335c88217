// The XML document of a loaded file: well-formed whatever its values hold, one element per tag
// kind, written in the encoding it declares, and never half-written over an older export.

#include "TagCacheTestFiles.h"
#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace tagcachetest;

namespace {

// Mixes the characters XML must escape (< and &), the "]]>" that ends a CDATA section, Cyrillic
// letters, a character outside the Basic Multilingual Plane and the control character U+0001,
// which XML 1.0 cannot carry in any form, so each export path meets all of them at once.
const QString HostileText = QString::fromUtf8("a<b & c]]>d Звезда 🌟") + QChar(0x01) + QStringLiteral("e");

// With the flag set, the file has an ID3v2 tag before the audio frames, an APEv2 block after them
// and an ID3v1 block last. Without it, only the ID3v1 block follows the frames. The ID3v1 title
// holds angle brackets of its own.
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

// Counts overlapping matches, because each search restarts one byte after the last hit: "aa"
// occurs twice in "aaa". An empty haystack gives 0.
int count(const QByteArray& AHaystack, const QByteArray& ANeedle)
{
    int n = 0;
    for (qsizetype at = AHaystack.indexOf(ANeedle); at >= 0; at = AHaystack.indexOf(ANeedle, at + 1))
        ++n;
    return n;
}

// Runs xmllint with --noout, which exits with 0 only for a document it can parse. Its error output
// is attached to the failure.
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
        // The third argument comes back as ExternalAlbumPicture content, so a path with
        // backslashes and an apostrophe tests how it is escaped. The empty fourth argument yields
        // the UTF-8 declaration checked below.
        facade.ExportToXML(out, HostileText, QStringLiteral("C:\\Art\\Bob's.jpg"), QString(), QString(), QString());
        expectWellFormed(out);
        const QByteArray xml = vlktest::readFileBytes(out);
        EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<EARData>\r\n")) << c.Name;
        EXPECT_TRUE(xml.endsWith("</EARData>\r\n")) << c.Name;
        // The trailing space in "<tag " matches only tag elements, so this catches an extra tag
        // kind as well as a missing one.
        EXPECT_EQ(count(xml, "<tag "), c.Types.size()) << c.Name;
        for (const QString& type : c.Types) {
            EXPECT_EQ(count(xml, "<tag type=\"" + type.toLatin1() + "\">"), 1) << c.Name << " " << qPrintable(type);
        }
        // Inside the CDATA section each backslash is doubled and the apostrophe gets a backslash
        // before it.
        EXPECT_TRUE(xml.contains("<ExternalAlbumPicture><![CDATA[C:\\\\Art\\\\Bob\\'s.jpg]]></ExternalAlbumPicture>"))
            << c.Name;
        // Equal counts mean there is no bare LF anywhere: a CR comes before each LF.
        EXPECT_EQ(count(xml, "\n"), count(xml, "\r\n")) << "every line ends in CR LF";
    }
}

// An MP3 whose ID3v2, Lyrics3v2 and ID3v1 tags our own writers put there, every text hostile.
QString writeMP3WithLyrics3(const vlktest::TempDir& ADir)
{
    const QString path = ADir.file("lyrics.mp3");
    EXPECT_TRUE(vlktest::writeFileBytes(path, mpegFrames(20000)));
    TDRVAudioFile tags;
    tags.SetTitle(HostileText);
    tags.SetArtist(HostileText);
    tags.SetAlbum(HostileText);
    tags.SetComment(HostileText);
    // The lyrics hold a CR LF break after the hostile text, so the Lyrics3v2 text spans two lines.
    tags.SetLyrics(HostileText + QStringLiteral("\r\nsecond line"));
    const QString id3v2 = ADir.file("lyrics.ID32"), lyrics3 = ADir.file("lyrics.L3"),
                  id3v1 = ADir.file("lyrics.ID31");
    // Each tag kind is saved to its own cache file. ApplyID3AndLyricsTagsToMPEGFile then writes
    // all three into the bare MPEG file, through a second facade loaded from it.
    tags.SaveID3v2CacheAsFile(id3v2, true);
    tags.SaveLyrics3v2CacheAsFile(lyrics3);
    tags.SaveID3v1CacheAsFile(id3v1, false, false);
    TDRVAudioFile target;
    EXPECT_TRUE(target.LoadFromFile(path));
    target.ApplyID3AndLyricsTagsToMPEGFile(path, id3v2, lyrics3, id3v1, false);
    return path;
}

// A WMA file from the encoder, tagged by mutagen with hostile texts and a store identifier.
QString writeWMA(const vlktest::TempDir& ADir)
{
    const QString path = ADir.file("t.wma");
    EXPECT_EQ(vlktest::runTool("ffmpeg",
                  { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "wmav2", path })
                  .exitCode,
        0);
    // The hostile text reaches the script through argv rather than its source, so it needs no
    // quoting. The "store-id" value is set so the test can check that the export drops it.
    const auto r = vlktest::runTool("/usr/bin/python3",
        { "-c",
            "import sys\nfrom mutagen.asf import ASF\nf = ASF(sys.argv[1])\nf['Title'] = sys.argv[2]\n"
            "f['WM/AlbumTitle'] = sys.argv[2]\nf['WM/MediaClassPrimaryID'] = 'store-id'\nf.save()\n",
            path, HostileText });
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return path;
}

// Every content attribute of the document's tag fields, as an XML reader gives them back.
QStringList fieldContents(const QByteArray& AXML)
{
    // The reader resolves entities and character references, so contents are compared as decoded
    // text and not as escaped bytes. A parse error ends the loop through atEnd and is reported
    // after it.
    QStringList contents;
    QXmlStreamReader reader(AXML);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("TagField"))
            contents << reader.attributes().value(QLatin1String("content")).toString();
    }
    EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    return contents;
}

TEST(XMLExport, FilesOurWritersAndTheEncoderMadeExportWellFormed)
{
    // What survives of the hostile text: XML 1.0 cannot carry the control character at all.
    VLK_REQUIRE_TOOL("ffmpeg");
    VLK_REQUIRE_TOOL("/usr/bin/python3");
    VLK_REQUIRE_TOOL("xmllint");
    // HostileText up to, but not including, U+0001. Only this prefix must survive in some field,
    // whatever the export does with the control character and the "e" after it.
    const QString readable = QString::fromUtf8("a<b & c]]>d Звезда 🌟");
    const struct {
        const char* Name;
        QString (*Make)(const vlktest::TempDir&);
        QStringList Types;
    } cases[] = {
        { "MP3 with Lyrics3v2", writeMP3WithLyrics3, { "ID32", "ID31", "Lyrics3" } },
        { "WMA", writeWMA, { "ASF" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        vlktest::TempDir dir;
        const QString path = c.Make(dir);
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(path));
        const QString out = dir.file("out.xml");
        // Passing HostileText as the picture path too puts the hostile characters into the
        // CDATA-wrapped element as well as into the tag fields.
        facade.ExportToXML(out, HostileText, HostileText, QString(), QString(), QString());
        expectWellFormed(out);
        const QByteArray xml = vlktest::readFileBytes(out);
        EXPECT_EQ(count(xml, "<tag "), c.Types.size());
        for (const QString& type : c.Types) {
            EXPECT_EQ(count(xml, "<tag type=\"" + type.toLatin1() + "\">"), 1) << qPrintable(type);
        }
        EXPECT_FALSE(xml.contains("store-id")) << "store identifiers are left out";
        const QStringList contents = fieldContents(xml);
        const auto holdsReadable = [&](const QString& AContent) { return AContent.contains(readable); };
        EXPECT_TRUE(std::any_of(contents.begin(), contents.end(), holdsReadable))
            << qPrintable(contents.join('\n'));
    }
}

TEST(XMLExport, CallerFragmentsAndEncodings)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(writeMP3(dir, true)));
    const QString out = dir.file("out.xml");

    // An export with no caller data at all serves as the baseline for the position check below.
    facade.ExportToXML(out, QString(), QString(), QString(), QString(), QString());
    const QByteArray plain = vlktest::readFileBytes(out);
    facade.ExportToXML(out, QString(), QString(), QString(), QStringLiteral("<Mine a=\"1\"/>"),
        QStringLiteral("<Extra>x</Extra>"));
    const QByteArray withFragments = vlktest::readFileBytes(out);
    // The sixth argument's fragment comes first, right after ExternalAlbumPicture, then the fifth
    // argument's. The tag elements follow, and each part is on its own CR LF line.
    EXPECT_TRUE(withFragments.contains("</ExternalAlbumPicture>\r\n<Extra>x</Extra>\r\n<Mine a=\"1\"/>\r\n<tag"));
    // 25 is the length of "</ExternalAlbumPicture>\r\n", so the slice runs from just after it up
    // to the first tag element.
    const qsizetype analyserAt = plain.indexOf("</ExternalAlbumPicture>\r\n") + 25;
    EXPECT_FALSE(plain.mid(analyserAt, plain.indexOf("<tag ") - analyserAt).trimmed().isEmpty())
        << "without overriding data the analyser's XML stands there";

    // A fragment that is not well-formed is refused and the earlier export stays.
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QString(), QStringLiteral("<open>"), QString()),
        EVLKException);
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QString(), QString(), QStringLiteral("a & b")),
        EVLKException);
    // Byte-for-byte equality with the last good export shows that the refused calls left it in
    // place.
    EXPECT_EQ(vlktest::readFileBytes(out), withFragments);

    // A single-byte encoding holds what it can and references the rest.
    facade.ExportToXML(out, QStringLiteral("Zoë"), QString(), QStringLiteral("ISO-8859-1"), QString(), QString());
    expectWellFormed(out);
    const QByteArray latin = vlktest::readFileBytes(out);
    EXPECT_TRUE(latin.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(latin.contains(QByteArray("Zo\xEB", 3))) << "ë is one byte in ISO-8859-1";
    // An encoding name the exporter cannot resolve is refused with the same exception as a
    // malformed fragment.
    EXPECT_THROW(facade.ExportToXML(out, QString(), QString(), QStringLiteral("no-such-set"), QString(), QString()),
        EVLKException);
}

} // namespace
