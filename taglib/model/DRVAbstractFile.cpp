#include "taglib/model/DRVAbstractFile.h"

#include "foundation/DRVXMLHelper.h"
#include "taglib/model/DRVAudioFileHelper.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace {

// A path part as the export's script reads it: backslashes doubled, quotes escaped, in CDATA.
QString scriptPathText(QString text)
{
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return TDRVAudioFileHelper::AttribToCDATA(text);
}

QString textLine(const QString& name, const QString& text)
{
    return QStringLiteral("  <FileField name=\"%1\">%2</FileField>").arg(name, text);
}

QString valueLine(const QString& name, const QString& value)
{
    return QStringLiteral("  <FileField name=\"%1\" value=\"%2\"/>").arg(name, value);
}

QString sizeText(qint64 size)
{
    constexpr qint64 MiB = 1024 * 1024;
    if (size / MiB <= 1024)
        return QLocale().toString(double(size) / double(MiB), 'f', 2) + QStringLiteral(" MB");
    return QLocale().toString(double(size) / double(MiB * 1024), 'f', 2) + QStringLiteral(" GB");
}

} // namespace

TDRVAbstractFile::~TDRVAbstractFile() = default;

void TDRVAbstractFile::LoadFromStream(Stream& /*AStream*/, const QString& AFilename, qint64 /*AOffset*/)
{
    FFileTime = FileAgeAsDosDateTime(AFilename);
    FFileName = AFilename;
}

QString TDRVAbstractFile::ToXML() const
{
    const qsizetype slash = FFileName.lastIndexOf(u'/');
    const QString folder = FFileName.left(slash + 1);
    const QString name = FFileName.mid(slash + 1);
    const bool onDisc = !FFileName.isEmpty() && QFileInfo::exists(FFileName);
    const QStringList lines {
        QStringLiteral("<FileData type=\"%1\" exists=\"%2\">")
            .arg(FileType(), onDisc ? QStringLiteral("-1") : QStringLiteral("0")),
        textLine(QStringLiteral("Location"), scriptPathText(folder)),
        textLine(QStringLiteral("Filename"), scriptPathText(name)),
        textLine(QStringLiteral("FullFilename"), scriptPathText(FFileName)),
        valueLine(QStringLiteral("Format"), TDRVXMLHelper::PrepareXMLString(FVersion)),
        valueLine(QStringLiteral("VBR"), IsVBR() ? QStringLiteral("1") : QStringLiteral("0")),
        valueLine(QStringLiteral("Channels"), QString::number(FChannels)),
        valueLine(QStringLiteral("BitsPerSample"), QString::number(FBitsPerSample)),
        valueLine(QStringLiteral("Size"), sizeText(FFileSize)),
        valueLine(QStringLiteral("Bitrate"), QString::number(FBitrate)),
        valueLine(QStringLiteral("Song Length"), QString::number(FDuration)),
        valueLine(QStringLiteral("DurationString"),
            QStringLiteral("%1:%2")
                .arg(FDuration / 60, 2, 10, QLatin1Char('0'))
                .arg(FDuration % 60, 2, 10, QLatin1Char('0'))),
        valueLine(QStringLiteral("Frequency"), QString::number(FSampleRate)),
        valueLine(QStringLiteral("Encoder"), TDRVXMLHelper::PrepareXMLString(FProfileName)),
        QStringLiteral("</FileData>"),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

quint32 DosDateTimeFromLocal(const QDateTime& ALocal)
{
    if (!ALocal.isValid())
        return TDRVAbstractFile::NoFileTime;
    const QDate date = ALocal.date();
    const QTime time = ALocal.time();
    if (date.year() < 1980 || date.year() > 2107)
        return TDRVAbstractFile::NoFileTime;
    const quint32 datePart
        = (quint32(date.year() - 1980) << 9) | (quint32(date.month()) << 5) | quint32(date.day());
    const quint32 timePart
        = (quint32(time.hour()) << 11) | (quint32(time.minute()) << 5) | quint32(time.second() / 2);
    return (datePart << 16) | timePart;
}

quint32 FileAgeAsDosDateTime(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    if (AFilename.isEmpty() || !info.exists() || !info.isFile())
        return TDRVAbstractFile::NoFileTime;
    return DosDateTimeFromLocal(info.lastModified().toLocalTime());
}
