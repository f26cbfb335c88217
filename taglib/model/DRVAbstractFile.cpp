#include "taglib/model/DRVAbstractFile.h"

#include <QDateTime>
#include <QFileInfo>

TDRVAbstractFile::~TDRVAbstractFile() = default;

void TDRVAbstractFile::LoadFromStream(Stream& /*AStream*/, const QString& AFilename, qint64 /*AOffset*/)
{
    FFileTime = FileAgeAsDosDateTime(AFilename);
    FFileName = AFilename;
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
