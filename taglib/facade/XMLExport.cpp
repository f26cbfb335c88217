// Everything the facade loaded about a file as one XML document.

#include "taglib/facade/DRVAudioFile.h"

#include "foundation/FileRewrite.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/FileErrors.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/mp4/M4ATag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include <QStringConverter>
#include <QStringEncoder>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Identifiers of a store's own catalogue, not tags of the recording.
bool isSkippedWMAField(const QString& AKey)
{
    // The names are stored upper-case and the key is upper-cased before the lookup, so matching
    // ignores case; being static, the list is built only on the first call.
    static const QStringList skipped { QStringLiteral("WM/MEDIACLASSPRIMARYID"),
        QStringLiteral("WM/MEDIACLASSSECONDARYID"), QStringLiteral("WM/WMCOLLECTIONID"),
        QStringLiteral("WM/WMCOLLECTIONGROUPID"), QStringLiteral("GN/UNIQUEFILEIDENTIFIER"),
        QStringLiteral("WM/UNIQUEFILEIDENTIFIER"), QStringLiteral("WM/WMCONTENTID") };
    return skipped.contains(AKey.toUpper());
}

// The caller's fragments go in unescaped, so one that is not well-formed would spoil the document.
void requireWellFormed(const QString& AFragment, const char* AWhat)
{
    // An empty fragment is never added to the document, so there is nothing to check.
    if (AFragment.isEmpty())
        return;
    // The wrapper gives the fragment a single root, so sibling elements or bare text pass:
    // "<a/><b/>" is read as "<f><a/><b/></f>".
    QXmlStreamReader reader(QStringLiteral("<f>") + AFragment + QStringLiteral("</f>"));
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        throw EDRVAudioFile(QStringLiteral("The %1 is not well-formed XML: %2")
                                .arg(QLatin1String(AWhat), reader.errorString()));
}

// Text in the named encoding; a character the encoding cannot hold becomes a character reference.
QByteArray encode(const QString& AText, const QString& ACharSet)
{
    // A name Qt does not know gives an empty optional and ends the export before anything is
    // written.
    const auto encoding = QStringConverter::encodingForName(ACharSet.toLatin1().constData());
    if (!encoding)
        throw EDRVAudioFile(QStringLiteral("Unknown character set \"%1\"").arg(ACharSet));
    // These encodings can hold every character, so the whole text goes through one encoder with no
    // per-character checking.
    if (*encoding == QStringConverter::Utf8 || *encoding == QStringConverter::Utf16
        || *encoding == QStringConverter::Utf16LE || *encoding == QStringConverter::Utf16BE
        || *encoding == QStringConverter::Utf32 || *encoding == QStringConverter::Utf32LE
        || *encoding == QStringConverter::Utf32BE) {
        QStringEncoder encoder(*encoding, QStringConverter::Flag::Stateless);
        return encoder.encode(AText);
    }
    QByteArray bytes;
    // Each character gets its own encoder so that hasError speaks only for that piece; in US-ASCII
    // "é" fails and becomes "&#233;" while "e" stays one byte.
    for (qsizetype i = 0; i < AText.size();) {
        // A surrogate pair is encoded as one code point; a high surrogate at the very end is taken
        // alone.
        const qsizetype length = (AText.at(i).isHighSurrogate() && i + 1 < AText.size()) ? 2 : 1;
        const QStringView piece = QStringView(AText).mid(i, length);
        QStringEncoder one(*encoding, QStringConverter::Flag::Stateless);
        const QByteArray encoded = one.encode(piece);
        if (one.hasError())
            bytes += "&#" + QByteArray::number(piece.toUcs4().value(0)) + ';';
        else
            bytes += encoded;
        i += length;
    }
    return bytes;
}

// XML 1.0 allows no control character but tab and the line ends, not even in a CDATA section.
QString pictureLine(const char* AElement, const QString& APath)
{
    QString path;
    // Drops every control character below 0x20 except tab, line feed and carriage return;
    // characters from 0x20 up are kept.
    for (const QChar c : APath) {
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            path += c;
    }
    return QStringLiteral("<%1>%2</%1>")
        .arg(QLatin1String(AElement), TDRVAudioFileHelper::FixFilenameForJavaScript(path));
}

} // namespace

void TDRVAudioFile::ExportToXML(const QString& AFilename, const QString& AExternalArtistPicture,
    const QString& AExternalAlbumPicture, const QString& ACharSet, const QString& AOverriddenFileData,
    const QString& AExternalData)
{
    requireWellFormed(AOverriddenFileData, "file data");
    requireWellFormed(AExternalData, "external data");
    // The same name goes into the XML declaration and into encode, so the declared and actual
    // encodings agree.
    const QString charSet = ACharSet.isEmpty() ? QStringLiteral("UTF-8") : ACharSet;

    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(charSet) << QStringLiteral("<EARData>");
    lines << pictureLine("ExternalArtistPicture", AExternalArtistPicture)
          << pictureLine("ExternalAlbumPicture", AExternalAlbumPicture);
    // External data comes before the file data, and overridden file data replaces the analyser's
    // XML; with neither, the document has no file section.
    if (!AExternalData.isEmpty())
        lines << AExternalData;
    if (!AOverriddenFileData.isEmpty())
        lines << AOverriddenFileData;
    else if (const TDRVAbstractFile* analyser = ActiveFileClass())
        lines << analyser->ToXML();

    // The table's order is the order of the tag elements in the output; only the ASF entry applies
    // the skip list.
    const struct {
        const TDRVAbstractTagClass* Tag;
        const char* Type;
        bool IsWMA;
    } kinds[] = {
        { FID3v2Tag.get(), "ID32", false },
        { FVorbisTag.get(), "Vorbis", false },
        { FAPEv2Tag.get(), "APE2", false },
        { FASFTag.get(), "ASF", true },
        { FID3v1Tag.get(), "ID31", false },
        { FLyrics3Tag.get(), "Lyrics3", false },
        { FM4ATag.get(), "M4A", false },
    };
    for (const auto& kind : kinds) {
        // Absent tags and tags that do not exist in the file produce no empty element.
        if (!kind.Tag || !kind.Tag->Exists())
            continue;
        lines << QStringLiteral("<tag type=\"%1\">").arg(QLatin1String(kind.Type));
        for (const TDRVAbstractTagField* field : *kind.Tag->TagList()) {
            if (kind.IsWMA && isSkippedWMAField(field->Key()))
                continue;
            const QString xml = field->ToXML();
            // A field whose XML is empty adds no line.
            if (!xml.isEmpty())
                lines << xml;
        }
        lines << QStringLiteral("</tag>");
    }
    lines << QStringLiteral("</EARData>");

    FileRewrite::Plan plan;
    // Lines are joined with CRLF and the last one gets a CRLF too; encoding happens once, on the
    // finished text.
    plan.Add(encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), charSet));
    QString error;
    if (!FileRewrite::Apply(AFilename, plan, {}, &error))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFilename, error));
}
