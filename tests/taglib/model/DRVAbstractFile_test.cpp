/*
 * Tests the shared base of file analysers through a minimal subclass. Loading records the file
 * name and the file's modification time packed as a DOS date-time, without reading the stream.
 * Dates the DOS format cannot hold fall back to NoFileTime. ToXML lists the common results with
 * CDATA and entity escaping, and formats sizes according to the default locale.
 */
#include "taglib/model/DRVAbstractFile.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Overrides the two queries the XML reads, and the public vbr field lets a test switch the VBR
// output.
class TTestAnalyser : public TDRVAbstractFile {
public:
    bool vbr = false;
    bool GetIsVBR() const override { return vbr; }
    QString GetFileType() const override { return QStringLiteral("DB"); }
};

TEST(AbstractFile, LoadRecordsTheNameAndTheFileTime)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.mp3"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, "abc"));
    // The odd second shows the two-second rounding: 31/2 truncates to 15.
    const QDateTime when(QDate(2011, 7, 14), QTime(13, 45, 31));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    TTestAnalyser a;
    // Until a load, there is no time to report.
    EXPECT_EQ(a.FileTime(), TDRVAbstractFile::NoFileTime);
    MemoryStream s(QByteArray("abc"));
    a.LoadFromStream(s, path, 0);
    EXPECT_EQ(a.Filename(), path);
    // 2011-07-14 13:45:30 (two-second resolution) packed as DOS date and time.
    const quint32 expected
        = ((2011u - 1980u) << 25) | (7u << 21) | (14u << 16) | (13u << 11) | (45u << 5) | 15u;
    EXPECT_EQ(a.FileTime(), expected);
    EXPECT_EQ(s.position(), 0) << "the base reads nothing";

    // A path that does not exist resets the time rather than keeping the previous one.
    a.LoadFromStream(s, dir.file(QStringLiteral("missing.mp3")), 0);
    EXPECT_EQ(a.FileTime(), TDRVAbstractFile::NoFileTime);
}

TEST(AbstractFile, DosTimeOutsideItsYearsIsAllBitsSet)
{
    // Only years 1980 to 2107 fit, so 1979, 2108 and an invalid date-time all give NoFileTime.
    EXPECT_EQ(
        DosDateTimeFromLocal(QDateTime(QDate(1979, 12, 31), QTime(23, 0))), TDRVAbstractFile::NoFileTime);
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime(QDate(2108, 1, 1), QTime(0, 0))), TDRVAbstractFile::NoFileTime);
    // For 1980-01-01 00:00 the year offset is 0, so only month 1 and day 1 are set.
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime(QDate(1980, 1, 1), QTime(0, 0))), (1u << 21) | (1u << 16));
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime()), TDRVAbstractFile::NoFileTime);
}

TEST(AbstractFile, XmlBlockListsTheCommonResults)
{
    // C locale fixes '.' as the decimal separator; the saved locale is restored at the end.
    QLocale saved;
    QLocale::setDefault(QLocale::c());
    vlktest::TempDir dir;
    const QString folder = dir.file(QStringLiteral("My 'Music'\\"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The "]]>" in the name would end a CDATA section, so the expected output splits it across two
    // sections.
    const QString path = folder + QStringLiteral("/a]]>b.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(path, "x"));

    TTestAnalyser a;
    MemoryStream s;
    a.LoadFromStream(s, path, 0);
    a.SetVersion(QStringLiteral("MPEG 1 <Layer III>"));
    a.SetProfileName(QString::fromUtf8("LAME \u00E9"));
    a.vbr = true;
    a.SetChannels(2);
    a.SetBitsPerSample(16);
    a.SetFileSize(1073741824);
    a.SetBitrate(192);
    a.SetDuration(3725);
    a.SetSampleRate(44100);

    // In Location, quotes and backslashes each gain a leading backslash.
    const QString dirText = dir.path() + QStringLiteral("/My \\'Music\\'\\\\/");
    // 1073741824 bytes is exactly 1024 MiB and stays in MB; 3725 s is 62:05; é becomes &#233;;
    // lines end in CRLF.
    const QString expected = QStringList {
        QStringLiteral("<FileData type=\"DB\" exists=\"-1\">"),
        QStringLiteral("  <FileField name=\"Location\"><![CDATA[%1]]></FileField>").arg(dirText),
        QStringLiteral("  <FileField name=\"Filename\"><![CDATA[a]]]]><![CDATA[>b.mp3]]></FileField>"),
        QStringLiteral("  <FileField name=\"FullFilename\"><![CDATA[%1a]]]]><![CDATA[>b.mp3]]></FileField>").arg(dirText),
        QStringLiteral("  <FileField name=\"Format\" value=\"MPEG 1 &lt;Layer III&gt;\"/>"),
        QStringLiteral("  <FileField name=\"VBR\" value=\"1\"/>"),
        QStringLiteral("  <FileField name=\"Channels\" value=\"2\"/>"),
        QStringLiteral("  <FileField name=\"BitsPerSample\" value=\"16\"/>"),
        QStringLiteral("  <FileField name=\"Size\" value=\"1024.00 MB\"/>"),
        QStringLiteral("  <FileField name=\"Bitrate\" value=\"192\"/>"),
        QStringLiteral("  <FileField name=\"Song Length\" value=\"3725\"/>"),
        QStringLiteral("  <FileField name=\"DurationString\" value=\"62:05\"/>"),
        QStringLiteral("  <FileField name=\"Frequency\" value=\"44100\"/>"),
        QStringLiteral("  <FileField name=\"Encoder\" value=\"LAME &#233;\"/>"),
        QStringLiteral("</FileData>"),
    }.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    EXPECT_EQ(a.ToXML().toStdString(), expected.toStdString());

    // Sizes above 1024 MiB switch to gigabytes; a vanished file reads as not existing.
    a.SetFileSize(1074790400);
    ASSERT_TRUE(QFile::remove(path));
    const QString xml = a.ToXML();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<FileData type=\"DB\" exists=\"0\">\r\n")));
    EXPECT_TRUE(xml.contains(QStringLiteral("name=\"Size\" value=\"1.00 GB\"")));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale switches the separator to a comma.
    EXPECT_TRUE(a.ToXML().contains(QStringLiteral("name=\"Size\" value=\"1,00 GB\"")));
    QLocale::setDefault(saved);
}

} // namespace
