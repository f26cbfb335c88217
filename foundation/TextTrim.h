#pragma once

#include <QString>

// The system's trim: the characters up to U+0020 (the blank and every control character, the zero
// included) go from the ends; other white space, such as U+00A0, stays.
QString trimBlanks(const QString& AText);
QString trimBlanksRight(const QString& AText);
