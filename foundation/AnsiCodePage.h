#pragma once

#include <QByteArray>
#include <QString>

// Single-byte text of the files and tags the system reads is in the Western Windows code page
// (Windows-1252); these are the two directions of that conversion.

// Every byte gives one character; the five bytes the code page leaves undefined keep their
// own value as a character (as the platform's own conversion does).
QString ansiToUnicode(const QByteArray& bytes);

// Every character gives one byte; a character the code page lacks becomes "?".
QByteArray unicodeToAnsi(const QString& text);
