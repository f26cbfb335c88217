/*
 * Turns analysis data into HTML pages on disk. CreateReport parses the XML report and calls
 * LoadXSLFromResource to make sure mpega.xsl is in the templates folder, copying the built-in
 * resource when it is absent. It then loads that file from disk, transforms the report and writes
 * the output. CreateFLACReport builds its page line by line without a stylesheet. Both write
 * through writePage, which puts the UTF-8 byte-order mark first, and answer the target name or an
 * empty text. TemporaryPageName and RemoveTemporaryPages share one temporary folder, created on
 * demand and guarded by a mutex.
 */
#include "analyser/MPEGReportProducerUnit.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/FileRewrite.h"
#include "foundation/MSXMLHelper.h"
#include "foundation/VLKGlobal.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace {

// Put in front of every written page so a reader detects UTF-8; QString::toUtf8 adds no such mark
// itself.
constexpr const char* Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Both are only touched while this mutex is held.
std::mutex s_pageFolderMutex;
// QTemporaryDir removes its folder and everything in it when destroyed, so resetting this pointer
// deletes all pages at once.
std::unique_ptr<QTemporaryDir> s_pageFolder;

// Answers the loaded language's text for an index, or the given English text when there is no
// global object.
QString mpegaText(int AIndex, const char* AEnglish)
{
    return VLKGlobal ? VLKGlobal->TM()->MPEGAString(AIndex) : QString::fromLatin1(AEnglish);
}

// flac's own texts on the page: angle brackets are left out, the rest is escaped for HTML.
QString pageText(QString text)
{
    // The brackets go before escaping. So a tool message such as the "<Undefined>" placeholder set
    // by the window shows as "Undefined" instead of as escaped brackets.
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    return text.toHtmlEscaped();
}

QString templateFolder()
{
    // Always ends with a slash, so a file name can be appended directly; e.g. "/t" becomes "/t/"
    // and "/t/" stays as it is.
    QString folder = TVLKGlobal::GetTemplatePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool writePage(const QString& fileName, const QString& text)
{
    // One rewrite plan holding the mark plus the UTF-8 text; the result of Apply is the only
    // success signal callers receive.
    return FileRewrite::Apply(fileName, FileRewrite::Plan().Add(QByteArray(Utf8ByteOrderMark) + text.toUtf8()));
}

} // namespace

QString TMPEGReportProducer::LoadXSLFromResource(const QString& AName, const QString& ASection)
{
    // The copy on disk always wins. The resource is read only when the path is missing, and the
    // answer is always read back from the file, so a user-edited stylesheet is what both this
    // function and CreateReport use.
    const QString folder = templateFolder();
    const QString path = folder + AName + QStringLiteral(".xsl");
    if (!QFile::exists(path)) {
        // Resource path ":/Section/Name.xsl", e.g. ":/XSL/mpega.xsl" for the report stylesheet; a
        // missing resource answers empty.
        QFile resource(QStringLiteral(":/%1/%2.xsl").arg(ASection, AName));
        if (!resource.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = resource.readAll();
        QDir().mkpath(folder);
        // NewOnly: a copy the user put there in the meantime is theirs and stays.
        QFile target(path);
        // If this open fails (the file appeared meanwhile, or the folder could not be made), the
        // code still goes on to read whatever is at the path.
        if (target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A short write or a failed flush counts as failure.
            const bool written = target.write(bytes) == bytes.size() && target.flush();
            target.close();
            if (!written) {
                // The partial file is removed so the next call tries the copy again instead of
                // reading a truncated stylesheet.
                QFile::remove(path);
                return {};
            }
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Read as UTF-8; an unreadable file answers empty, which CreateReport treats as failure.
    return QString::fromUtf8(file.readAll());
}

QString TMPEGReportProducer::CreateReport(const QString& AInData, const QString& ADefaultFilename)
{
    // Order matters. The input XML is parsed first, then the stylesheet is ensured on disk, then
    // it is loaded from the same path LoadXSLFromResource wrote to.
    auto report = TMSXMLHelper::NewXMLDoc(false);
    if (!report || !report->loadXML(AInData))
        return {};
    // Only whether the answer is empty is used here; the stylesheet text itself is loaded from the
    // file below.
    if (LoadXSLFromResource(QStringLiteral("mpega"), QStringLiteral("XSL")).isEmpty())
        return {};
    auto stylesheet = TMSXMLHelper::NewFreeThreadedDoc();
    auto xslTemplate = TMSXMLHelper::NewXSLTemplate();
    // Any helper object that is null, or a failed load or compile, ends with an empty answer.
    if (!stylesheet || !xslTemplate || !stylesheet->load(templateFolder() + QStringLiteral("mpega.xsl"))
        || !xslTemplate->setStylesheet(*stylesheet))
        return {};
    auto processor = xslTemplate->createProcessor();
    if (!processor)
        return {};
    processor->setInput(*report);
    if (!processor->transform())
        return {};
    // Answers the target name only when the page reached the disk, so callers test for an empty
    // text to detect failure.
    return writePage(ADefaultFilename, processor->output()) ? ADefaultFilename : QString();
}

QString TMPEGReportProducer::CreateFLACReport(const TMPEGNode& AData, const QString& ADefaultFilename)
{
    // No stylesheet is involved. The page is a fixed style header, then either a red block with
    // the tool's error and decoder state or a green line, then the closing tags.
    QStringList lines;
    lines.append(QStringLiteral(
        "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/><title>MPEG Analyser</title>"
        "<style type=\"text/css\">"
        ".pgtitle { font-family: Tahoma, Arial, Helvetica; font-weight: lighter; font-size: 20pt; color: #888BA3; }"
        ".clsTableHead { font-family: Tahoma; font-weight: bold; font-size: 10pt; color: white; background-color: #6699cc; }"
        ".clsTableHeadRed { font-family: Tahoma; font-weight: bold; font-size: 10pt; color: white; background-color: #CC666D; }"
        ".clsTableHeadGreen { font-family: Tahoma; font-weight: bold; font-size: 10pt; color: white; background-color: #66CC8D; }"
        ".clsSectionHeader { font-family: Verdana, Arial; font-weight: bold; font-size: 8pt; color: #003399; text-decoration: none; text-transform: uppercase; }"
        ".bc { font-family: \"Tahoma\", \"Verdana\", \"Arial\"; font-weight: bold; font-size: 8pt; color: #225588; }"
        ".bcr { font-family: \"Tahoma\", \"Verdana\", \"Arial\"; font-weight: bold; font-size: 8pt; color: #882229; }"
        ".nc { font-family: \"Tahoma\", \"Verdana\", \"Arial\"; font-weight: normal; font-size: 8pt; color: black; padding-left: 8px; padding-right: 8px; }"
        "TABLE, TD { font-family: \"Tahoma\", \"Verdana\", \"Arial\"; font-weight: normal; font-size: 8pt; color: black; }"
        "</style></head><body bgcolor=\"#FFFFFF\"><div class=\"pgtitle\">FLAC Analysis</div><div>"));
    // Only the error branch shows FLACError and FLACState; both pass through pageText because they
    // hold the external tool's wording.
    if (AData.HasFLACError) {
        lines.append(QStringLiteral("<div class=\"clsTableHeadRed\">") + mpegaText(35, "The FLAC file failed the test")
            + QStringLiteral("</div>"));
        lines.append(QStringLiteral("<table border=\"0\" cellspacing=\"1\" cellpadding=\"1\" width=\"100%\">"));
        lines.append(QStringLiteral(
            "<tr><td width=\"150\" class=\"bcr\" bgcolor=\"#EEABAF\" valign=\"top\">FLAC Error message: </td>"));
        lines.append(QStringLiteral("<td class=\"nc\" bgcolor=\"#F5E3E4\">") + pageText(AData.FLACError)
            + QStringLiteral("</td></tr>"));
        lines.append(QStringLiteral(
            "<tr><td width=\"150\" class=\"bcr\" bgcolor=\"#EEABAF\" valign=\"top\">FLAC Decoder state: </td>"));
        lines.append(QStringLiteral("<td class=\"nc\" bgcolor=\"#F5E3E4\">") + pageText(AData.FLACState)
            + QStringLiteral("</td></tr>"));
        lines.append(QStringLiteral("</table>"));
    } else {
        lines.append(QStringLiteral("<div class=\"clsTableHeadGreen\">") + mpegaText(34, "The FLAC file passed the test")
            + QStringLiteral("</div>"));
    }
    lines.append(QStringLiteral("</div></body></html>"));
    // Lines are joined with CRLF, and the last line gets its own CRLF as well.
    return writePage(ADefaultFilename, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) ? ADefaultFilename
                                                                                                  : QString();
}

QString TMPEGReportProducer::TemporaryPageName()
{
    // Holding the lock makes the folder check, its creation and handing out a name one step
    // against a concurrent RemoveTemporaryPages.
    std::lock_guard lock(s_pageFolderMutex);
    // Inside the run's private folder, and made again when that folder was emptied.
    if (!s_pageFolder || !s_pageFolder->isValid() || !QFileInfo(s_pageFolder->path()).isDir()) {
        s_pageFolder = std::make_unique<QTemporaryDir>(
            TVLKGlobal::GetPrivateTempPath() + QStringLiteral("vlk-analyser-XXXXXX"));
        if (!s_pageFolder->isValid())
            return {};
    }
    // Each call answers a new GUID-based name inside the folder; the file itself is not created
    // here.
    return s_pageFolder->filePath(QStringLiteral("mp3a_") + TVLKGlobal::GetNewGUID() + QStringLiteral(".html"));
}

void TMPEGReportProducer::RemoveTemporaryPages()
{
    std::lock_guard lock(s_pageFolderMutex);
    // The next TemporaryPageName call creates a new folder.
    s_pageFolder.reset();
}
