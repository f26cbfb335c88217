#pragma once

#include <QString>

// Picture files as told by their extension, in any case; one rule for the windows and for the
// code below them.
namespace imagefiles {

bool IsBMPFile(const QString& AFilename);
bool IsGIFFile(const QString& AFilename);
// ".jpg" and ".jpeg".
bool IsJPEGFile(const QString& AFilename);
bool IsPNGFile(const QString& AFilename);
// Any of the four.
bool IsImageFile(const QString& AFilename);

} // namespace imagefiles
