#pragma once

#include <QByteArray>
#include <QString>

// Size in pixels and colour depth in bits per pixel of a picture held in a tag; all 0 when the
// picture is of another kind or cannot be decoded.
struct TPictureGeometry {
    quint32 Width = 0;
    quint32 Height = 0;
    quint32 ColourDepth = 0;

    bool operator==(const TPictureGeometry&) const = default;
};

// Reads the geometry by the file type the MIME type names ("jpg", "png", "bmp" as the picture frame's
// GetFileExtension gives it): JPEG through libjpeg (24 bits, or 8 for greyscale), PNG through libpng
// (the depth of the pixel format it decodes to), bitmaps from their header. Only the headers are
// decoded; damaged bytes give zeros.
TPictureGeometry ReadPictureGeometry(const QByteArray& AData, const QString& AFileExtension);

// The file type ("jpg", "bmp", "png", "gif", "ico") of a picture's MIME type, ignoring case; empty for
// any other type.
QString PictureFileTypeFromMIME(const QString& AMIMEType);
