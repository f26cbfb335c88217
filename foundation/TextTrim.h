#pragma once

#include <QString>

// The system's trim: the characters up to U+0020 (the blank and every control character, the zero
// included) go from the ends; other white space, such as U+00A0, stays.
QString trimBlanks(const QString& AText);
QString trimBlanksRight(const QString& AText);

// The longest start of AText whose UTF-8 form takes at most AMaxBytes. The cut falls between two
// characters as a reader sees them, so a surrogate pair, a letter with its combining marks or a
// flag is kept or dropped whole.
QString trimToUtf8Bytes(const QString& AText, qsizetype AMaxBytes);
