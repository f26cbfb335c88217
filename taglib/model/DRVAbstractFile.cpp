/*
 * Holds the behaviour every stream analyser shares. LoadFromStream records only the file name and
 * its last-write time, and ToXML renders the common result fields as the <FileData> block of the
 * export. The time comes from FileAgeAsDosDateTime, which stats the file and packs its local
 * modification time into a DOS date-time word through dosDateTime; DosDateTimeFromLocal packs a
 * QDateTime the same way. Path texts pass through scriptPathText, other texts through
 * PrepareXMLString, and numbers are written as plain decimals.
 */
#include "taglib/model/DRVAbstractFile.h"

#include "foundation/DRVXMLHelper.h"
#include "taglib/model/DRVAudioFileHelper.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <ctime>

#include <sys/stat.h>

namespace {

// A path part as the export's script reads it: backslashes doubled, quotes escaped, in CDATA.
QString scriptPathText(QString text)
{
    // Backslashes are doubled before quotes are escaped. In the other order, a'b would first
    // become a\'b and then a\\'b, doubling the backslash just added.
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
    // The unit changes only once the whole-MiB quotient passes 1024, and the number uses the
    // default locale's format. A 1 GiB file (quotient 1024) prints as "1024.00 MB", and 1536 MiB
    // prints as "1.50 GB".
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
    // For "/music/a.mp3" the slash is at 6, giving folder "/music/" and name "a.mp3". With no
    // slash, -1 makes the folder empty and the name the whole path.
    const qsizetype slash = FFileName.lastIndexOf(u'/');
    const QString folder = FFileName.left(slash + 1);
    const QString name = FFileName.mid(slash + 1);
    const bool onDisc = !FFileName.isEmpty() && QFileInfo::exists(FFileName);
    // The exists attribute reports whether the file is on disc at export time, not FExists.
    // DurationString pads minutes and seconds to at least two digits: 125 s gives "02:05" and 6000
    // s gives "100:00".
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
    // The join puts no separator after </FileData>, so one is appended and every line ends in CR
    // LF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

namespace {

quint32 dosDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond)
{
    // The year field holds year - 1980 in seven bits (0..127), so any year outside 1980..2107
    // gives NoFileTime.
    if (AYear < 1980 || AYear > 2107)
        return TDRVAbstractFile::NoFileTime;
    // The date sits in the high half (year bits 9-15, month 5-8, day 0-4) and the time in the low
    // half (hour 11-15, minute 5-10, halved seconds 0-4). For 2000-01-02 03:04:06 the date is
    // 0x2822, the time is 0x1883, and the word is 0x28221883.
    const quint32 datePart = (quint32(AYear - 1980) << 9) | (quint32(AMonth) << 5) | quint32(ADay);
    const quint32 timePart = (quint32(AHour) << 11) | (quint32(AMinute) << 5) | quint32(ASecond / 2);
    return (datePart << 16) | timePart;
}

} // namespace

quint32 DosDateTimeFromLocal(const QDateTime& ALocal)
{
    // An invalid QDateTime has no date to pack.
    if (!ALocal.isValid())
        return TDRVAbstractFile::NoFileTime;
    const QDate date = ALocal.date();
    const QTime time = ALocal.time();
    return dosDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

quint32 FileAgeAsDosDateTime(const QString& AFilename)
{
    // Runs for every file loaded: one stat, and a local-time conversion that does not look at
    // the time-zone file again each time.
    struct stat info {};
    // A missing path, an unreadable path or one that is not a regular file (such as a directory)
    // gives NoFileTime.
    if (AFilename.isEmpty() || ::stat(QFile::encodeName(AFilename).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return TDRVAbstractFile::NoFileTime;
    const time_t modified = info.st_mtime;
    std::tm local {};
    // localtime_r fills the caller's std::tm rather than a shared buffer. If the conversion fails,
    // the result is NoFileTime.
    if (!localtime_r(&modified, &local))
        return TDRVAbstractFile::NoFileTime;
    // std::tm counts years from 1900 and months from 0, hence the offsets. A leap second (tm_sec
    // 60) is clamped to 59, so the halved seconds stay at most 29.
    return dosDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        std::min(local.tm_sec, 59));
}
