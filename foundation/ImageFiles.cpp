/*
 * Sorts picture files by the upper-cased suffix after the last dot of the name, so letter case
 * never matters.
 */
#include "foundation/ImageFiles.h"

#include <QFileInfo>

// Answers an empty string when there is no suffix, which matches no type; "a.Jpeg" gives ".JPEG"
// and "x.tar.gz" gives ".GZ".
static QString upperExt(const QString& AFilename)
{
    const QString suffix = QFileInfo(AFilename).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

bool imagefiles::IsBMPFile(const QString& AFilename)
{
    return upperExt(AFilename) == QLatin1String(".BMP");
}

bool imagefiles::IsGIFFile(const QString& AFilename)
{
    return upperExt(AFilename) == QLatin1String(".GIF");
}

bool imagefiles::IsJPEGFile(const QString& AFilename)
{
    const QString ext = upperExt(AFilename);
    return ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG");
}

bool imagefiles::IsPNGFile(const QString& AFilename)
{
    return upperExt(AFilename) == QLatin1String(".PNG");
}

bool imagefiles::IsImageFile(const QString& AFilename)
{
    return IsBMPFile(AFilename) || IsJPEGFile(AFilename) || IsPNGFile(AFilename) || IsGIFFile(AFilename);
}
