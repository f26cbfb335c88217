/*
 * Builds an MPEG report from a 100-frame stream with four bytes overwritten at the start of one
 * frame, then turns that report into pages and checks them as text, with xmllint or through
 * QTextDocument. CreateReport and CreateFLACReport return the page path on success and an empty
 * string on failure. CreateReport reads its stylesheet and label file from the template folder,
 * and writes its own stylesheet there only when none exists yet. TemporaryPageName hands out page
 * names inside the run's private temporary folder. TearDown calls RemoveTemporaryPages before the
 * application lifetime ends, so no test leaves that folder behind.
 */
#include "AnalyserTestSupport.h"

#include "analyser/FLACTester.h"
#include "analyser/MPEGReportProducerUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/UserFolders.h"
#include "foundation/VLKGlobal.h"
#include "taglib/formats/mpeg/MPEGFrameBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <memory>

using namespace analysertest;
using namespace mpegtest;

namespace {

// A user's folders and the application context, as the analyser window runs with them.
class Report : public testing::Test {
protected:
    // Each test gets a fresh application lifetime, created after the folders and dir members
    // already exist.
    void SetUp() override { lifetime = std::make_unique<ApplicationLifetime>(); }
    void TearDown() override
    {
        // Clears any page folder a test made through TemporaryPageName while the lifetime still
        // exists; the lifetime is reset only after it.
        TMPEGReportProducer::RemoveTemporaryPages();
        lifetime.reset();
    }

    // Callers append file names straight onto this path, so it is used as a folder path that
    // already ends in a separator.
    QString templates() const { return TVLKGlobal::GetTemplatePath(); }
    // The report of a 100-frame stream with one damaged frame, in a file named name.
    QString reportOf(const QString& name)
    {
        // 100 frames of 417 bytes each; the damage below sits at 40 * 417 = 16680, the start of
        // the 41st frame, so 40 whole frames of about 26 ms come before it.
        QByteArray bytes = frames(FrameHeader {}, 417, 100);
        // Four 'G' bytes replace the bytes at that offset, which the report counts as one sync
        // error, as the user stylesheet test reads back.
        bytes.replace(40 * 417, 4, "GGGG");
        const QString path = dir.file(name);
        vlktest::writeFileBytes(path, bytes);
        return check(path).report;
    }

    // Members are built in declaration order and destroyed in reverse: dir goes first, then
    // lifetime if still set, then folders.
    UserFolders folders;
    std::unique_ptr<ApplicationLifetime> lifetime;
    vlktest::TempDir dir;
};

TEST_F(Report, PageShowsTheFileFramesAndErrorTimes)
{
    VLK_NEED_TOOLS(QStringLiteral("xmllint"));
    const QString report = reportOf(QStringLiteral("Song.mp3"));
    const QString xml = dir.file(QStringLiteral("report.xml"));
    // xmllint --noout only checks that the report parses as XML; a non-zero exit code fails here
    // before any page is made from it.
    vlktest::writeFileBytes(xml, report.toLatin1());
    EXPECT_EQ(vlktest::runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), xml }).exitCode, 0);

    // A fresh user has no mpega.xsl yet, so the check after CreateReport shows the producer wrote
    // its own copy.
    ASSERT_FALSE(QFile::exists(templates() + QStringLiteral("mpega.xsl")));
    const QString page = dir.file(QStringLiteral("page.html"));
    ASSERT_EQ(TMPEGReportProducer::CreateReport(report, page), page);
    EXPECT_TRUE(QFile::exists(templates() + QStringLiteral("mpega.xsl"))) << "the program's copy is written";
    const QByteArray bytes = vlktest::readFileBytes(page);
    // The page starts with a three-byte marker and holds no script element.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains("<script"));
    EXPECT_EQ(vlktest::runTool(QStringLiteral("xmllint"), { QStringLiteral("--html"), QStringLiteral("--noout"), page }).exitCode,
        0);

    QTextDocument document;
    // mid(3) drops the three marker bytes checked above before QTextDocument parses the HTML;
    // toPlainText gives the text a reader sees.
    document.setHtml(QString::fromUtf8(bytes.mid(3)));
    const QString shown = document.toPlainText();
    EXPECT_TRUE(shown.contains(QLatin1String("Song.mp3")));
    EXPECT_TRUE(shown.contains(QLatin1String("Frames read")));
    // 99 of the 100 frames are read; the damaged one is not counted.
    EXPECT_TRUE(shown.contains(QLatin1String("99"))) << "frames read";
    // 40 frames at about 26 ms each is about 1040 ms, which the page shows as 00:01.
    EXPECT_TRUE(shown.contains(QLatin1String("00:01"))) << "40 frames of 26 ms";
    EXPECT_TRUE(shown.contains(QLatin1String("16684"))) << "the error's position";
}

TEST_F(Report, LabelsComeFromTheLanguageAndFallBackToEnglish)
{
    const QString report = reportOf(QStringLiteral("a.mp3"));
    const QString page = dir.file(QStringLiteral("page.html"));
    const QString labeling = templates() + QStringLiteral("labeling.xsl");
    ASSERT_TRUE(QFile::exists(labeling)) << "the context writes it at start";

    // One label translated, the rest missing.
    vlktest::writeFileBytes(labeling,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">"
        "<xsl:variable name=\"T_025\">Gelesene Frames</xsl:variable></xsl:stylesheet>");
    // Only T_025 is defined in the replaced file: the page shows its German text, while labels
    // without a variable, such as Synchronisation errors, fall back to English.
    ASSERT_EQ(TMPEGReportProducer::CreateReport(report, page), page);
    QString html = QString::fromUtf8(vlktest::readFileBytes(page));
    EXPECT_TRUE(html.contains(QLatin1String("Gelesene Frames")));
    EXPECT_TRUE(html.contains(QLatin1String("Synchronisation errors")));

    QFile::remove(labeling);
    // With the label file gone entirely, CreateReport still writes the page, and the labels are
    // the English ones.
    ASSERT_EQ(TMPEGReportProducer::CreateReport(report, page), page) << "a missing label file never fails the page";
    html = QString::fromUtf8(vlktest::readFileBytes(page));
    EXPECT_TRUE(html.contains(QLatin1String("Frames read")));
}

TEST_F(Report, UsersStylesheetIsKeptAndABrokenOneFailsCleanly)
{
    const QString report = reportOf(QStringLiteral("a.mp3"));
    const QString stylesheet = templates() + QStringLiteral("mpega.xsl");
    // The template folder may not exist yet for a fresh user, and it has to exist before the
    // user's stylesheet can be written into it.
    QDir().mkpath(templates());
    vlktest::writeFileBytes(stylesheet,
        "<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">"
        "<xsl:output method=\"html\"/><xsl:template match=\"/\"><p>mine <xsl:value-of "
        "select=\"count(//MPEGSyncError)\"/></p></xsl:template></xsl:stylesheet>");
    const QString page = dir.file(QStringLiteral("page.html"));
    // An existing mpega.xsl is used as found: its template counts MPEGSyncError elements, and the
    // damaged stream has one, which gives mine 1.
    ASSERT_EQ(TMPEGReportProducer::CreateReport(report, page), page);
    EXPECT_TRUE(vlktest::readFileBytes(page).contains("mine 1"));
    // The user's stylesheet is not replaced by the program's copy.
    EXPECT_TRUE(vlktest::readFileBytes(stylesheet).contains("mine"));

    // A truncated stylesheet that cannot be parsed makes CreateReport return an empty string and
    // leave no page file behind.
    vlktest::writeFileBytes(stylesheet, "<xsl:stylesheet");
    const QString other = dir.file(QStringLiteral("other.html"));
    EXPECT_TRUE(TMPEGReportProducer::CreateReport(report, other).isEmpty());
    EXPECT_FALSE(QFile::exists(other));
    // A report that is not well-formed XML also gives an empty result.
    EXPECT_TRUE(TMPEGReportProducer::CreateReport(QStringLiteral("<Analysis"), other).isEmpty());
}

TEST_F(Report, FileNamesAreEscapedForTheReport)
{
    // A name with an apostrophe, parentheses, an ampersand, angle brackets and é, each of which
    // the report has to escape.
    const QString report = reportOf(QStringLiteral("it's (live) & <b> \u00e9.mp3"));
    // In the Filename attribute the apostrophe becomes &apos;, & becomes &amp;, the angle brackets
    // become &lt; and &gt;, and é (U+00E9) becomes &#233;; the parentheses stay as they are.
    EXPECT_TRUE(report.contains(
        QStringLiteral("<Filename value=\"it&apos;s (live) &amp; &lt;b&gt; &#233;.mp3\"/>")))
        << report.toStdString();
    // Elsewhere in the report the same name also has backslashes before the apostrophe and before
    // each parenthesis, on top of the XML escaping.
    EXPECT_TRUE(report.contains(QStringLiteral("it\\'s \\(live\\) &amp; &lt;b&gt; &#233;.mp3\"/>")));
    // A stream without errors gives the two tags next to each other.
    vlktest::writeFileBytes(dir.file(QStringLiteral("clean.mp3")), frames(FrameHeader {}, 417, 10));
    // Ten clean frames leave MPEGSyncErrors empty, with a CRLF pair between its opening and
    // closing tags.
    EXPECT_TRUE(check(dir.file(QStringLiteral("clean.mp3"))).report.contains(
        QStringLiteral("<MPEGSyncErrors>\r\n</MPEGSyncErrors>")));
}

TEST_F(Report, FLACPages)
{
    // A node filled by hand with a failing FLAC result; no file is decoded here.
    TMPEGNode node;
    node.HasFLACError = true;
    node.FLACError = QStringLiteral("<Undefined> ERROR while decoding data");
    node.FLACState = QStringLiteral("FLAC__STREAM_DECODER_ABORTED");
    const QString page = dir.file(QStringLiteral("flac.html"));
    ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(node, page), page);
    QString html = QString::fromUtf8(vlktest::readFileBytes(page));
    // The angle brackets around Undefined are gone from the cell, and the message is the first
    // text in it.
    EXPECT_TRUE(html.contains(QLatin1String(">Undefined ERROR while decoding data</td>")));
    EXPECT_TRUE(html.contains(QLatin1String("FLAC__STREAM_DECODER_ABORTED")));
    // String 35 is the summary when HasFLACError is set; a default node gets string 34, as checked
    // below.
    EXPECT_TRUE(html.contains(VLKGlobal->TM()->MPEGAString(35)));

    // A default node has no FLAC error, so the page gives the no-error summary and leaves out the
    // error message row.
    node = TMPEGNode();
    ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(node, page), page);
    html = QString::fromUtf8(vlktest::readFileBytes(page));
    EXPECT_TRUE(html.contains(VLKGlobal->TM()->MPEGAString(34)));
    EXPECT_FALSE(html.contains(QLatin1String("FLAC Error message")));
}

// Each page the producer writes, for good and bad MPEG and FLAC files, is HTML a strict reader
// takes without a word: head before body content, no block inside a paragraph, entities escaped.
TEST_F(Report, EveryPageIsCleanHtml)
{
    VLK_NEED_TOOLS(QStringLiteral("xmllint"), QStringLiteral("flac"), QStringLiteral("ffmpeg"));
    struct Page {
        QString name;
        QString path;
    };
    std::vector<Page> pages;
    // A failed ASSERT inside this void lambda returns only from the lambda, so the remaining pages
    // are still made; naming by pages.size() keeps each page file distinct.
    auto mpegPage = [&](const QString& AName, const QByteArray& ABytes) {
        const QString file = dir.file(AName);
        ASSERT_TRUE(vlktest::writeFileBytes(file, ABytes));
        const QString page = dir.file(QStringLiteral("mpeg%1.html").arg(pages.size()));
        ASSERT_EQ(TMPEGReportProducer::CreateReport(check(file).report, page), page) << AName.toStdString();
        pages.push_back({ AName, page });
    };
    // The same damage as reportOf: four bytes at offset 16680 of a 100-frame stream.
    QByteArray damaged = frames(FrameHeader {}, 417, 100);
    damaged.replace(40 * 417, 4, "GGGG");
    mpegPage(QStringLiteral("good.mp3"), frames(FrameHeader {}, 417, 20));
    mpegPage(QStringLiteral("damaged.mp3"), damaged);
    // The damaged stream under a name with an ampersand, angle brackets and quotes, so the
    // report's escaping reaches the page.
    mpegPage(QStringLiteral("a & <b> \"c\".mp3"), damaged);
    // Plain text with no MPEG data, a fourth kind of report.
    mpegPage(QStringLiteral("text.mp3"), "This is no audio at all.\n");

    const QString good = dir.file(QStringLiteral("good.flac"));
    // ffmpeg writes two seconds of a 440 Hz sine tone as FLAC.
    ASSERT_EQ(vlktest::runTool(QStringLiteral("ffmpeg"),
                  { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=f=440:d=2"), QStringLiteral("-c:a"),
                      QStringLiteral("flac"), good })
                  .exitCode,
        0);
    QByteArray flacBytes = vlktest::readFileBytes(good);
    // 64 bytes in the middle of the file are overwritten with one repeated byte, so the FLAC test
    // on this copy fails.
    flacBytes.replace(flacBytes.size() / 2, 64, QByteArray(64, '\x5A'));
    const QString bad = dir.file(QStringLiteral("bad.flac"));
    ASSERT_TRUE(vlktest::writeFileBytes(bad, flacBytes));
    const QString empty = dir.file(QStringLiteral("empty.flac"));
    ASSERT_TRUE(vlktest::writeFileBytes(empty, QByteArray()));
    for (const QString& file : { good, bad, empty }) {
        TFLACTester tester;
        TMPEGNode node;
        // TestFile returns false when the test fails; its message and decoder state go into the
        // node the way CreateFLACReport reads them.
        node.HasFLACError = !tester.TestFile(QStringLiteral("flac"), file);
        node.FLACError = tester.ErrorMessage();
        node.FLACState = tester.DecoderState();
        // Only the good file passes; the damaged file and the empty one both fail.
        EXPECT_EQ(node.HasFLACError, file != good) << file.toStdString();
        const QString page = dir.file(QStringLiteral("flac%1.html").arg(pages.size()));
        ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(node, page), page);
        pages.push_back({ QFileInfo(file).fileName(), page });
    }
    TMPEGNode markup;
    markup.HasFLACError = true;
    markup.FLACError = QStringLiteral("ERROR & \"<odd>\" text");
    markup.FLACState = QStringLiteral("state & more");
    const QString markupPage = dir.file(QStringLiteral("markup.html"));
    ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(markup, markupPage), markupPage);
    pages.push_back({ QStringLiteral("FLAC reason with markup characters"), markupPage });

    // Besides the exit code, the output must be empty, so any message xmllint prints about a page
    // fails that page.
    for (const Page& page : pages) {
        const auto lint = vlktest::runTool(
            QStringLiteral("xmllint"), { QStringLiteral("--html"), QStringLiteral("--noout"), page.path });
        EXPECT_EQ(lint.exitCode, 0) << page.name.toStdString();
        EXPECT_TRUE((lint.err + lint.out).isEmpty()) << page.name.toStdString() << ":\n"
                                                     << (lint.err + lint.out).constData();
    }
    // Traced through the markup node: & becomes &amp;, the quotes become &quot; and the angle
    // brackets around odd are removed rather than escaped.
    EXPECT_TRUE(vlktest::readFileBytes(markupPage).contains("ERROR &amp; &quot;odd&quot; text"));
}

TEST_F(Report, TemporaryPagesLiveInAPrivateFolderRemovedWithTheirContent)
{
    // Another program's page of the same pattern in the shared temporary folder, named per process, as
    // test programs run side by side.
    const QString foreign = VLKGlobal->GetTempPath()
        + QStringLiteral("mp3a_other%1.html").arg(QCoreApplication::applicationPid());
    // The foreign page sits in the shared temporary folder, outside the private one, and has to
    // survive RemoveTemporaryPages.
    vlktest::writeFileBytes(foreign, "theirs");

    // The name has the form mp3a_{...}.html and lies in the run's private temporary folder, not in
    // the shared folder GetTempPath returns.
    const QString page = TMPEGReportProducer::TemporaryPageName();
    const QFileInfo info(page);
    EXPECT_TRUE(info.fileName().startsWith(QLatin1String("mp3a_{")));
    EXPECT_TRUE(info.fileName().endsWith(QLatin1String("}.html")));
    // GetTempPath ends in a separator, so a slash is appended to the folder path before comparing.
    EXPECT_NE(info.absolutePath() + QLatin1Char('/'), VLKGlobal->GetTempPath());
    EXPECT_TRUE(page.startsWith(TVLKGlobal::GetPrivateTempPath()));
    EXPECT_NE(TMPEGReportProducer::TemporaryPageName(), page);
    // A default node writes the no-error FLAC page, which is enough to put a file in the folder.
    ASSERT_EQ(TMPEGReportProducer::CreateFLACReport(TMPEGNode(), page), page);

    // Removes the whole private page folder with its content and leaves the shared folder's files
    // alone.
    TMPEGReportProducer::RemoveTemporaryPages();
    EXPECT_FALSE(QFileInfo::exists(info.absolutePath()));
    EXPECT_TRUE(QFile::exists(foreign));

    // The run's folder emptied under the analyser: the next page still finds a folder to live in.
    TMPEGReportProducer::TemporaryPageName();
    // Called after a name has been handed out, so the folder that name used is gone when the next
    // name is asked for.
    TVLKGlobal::DeletePrivateTempFiles();
    const QString next = TMPEGReportProducer::TemporaryPageName();
    // The next name still lies under the private path, and CreateFLACReport succeeding there shows
    // the folder exists again.
    EXPECT_TRUE(next.startsWith(TVLKGlobal::GetPrivateTempPath()));
    EXPECT_EQ(TMPEGReportProducer::CreateFLACReport(TMPEGNode(), next), next);
    QFile::remove(foreign);
}

} // namespace
