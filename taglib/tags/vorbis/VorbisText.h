#pragma once

#include <QString>

// Small text rules shared by the Vorbis comment classes.
namespace VorbisText {

// Upper-cases the ASCII letters only, as keys are compared and stored.
QString UpperAscii(const QString& AText);
// The decimal value of a text, or AFallback when it is not a whole number.
int ToIntDef(const QString& AText, int AFallback);

} // namespace VorbisText
