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

// Text files written on other systems (CUE sheets) come in whatever encoding their maker's system
// used; these find it.

// The user's language as the C library sees it: the first of LC_ALL, LC_CTYPE and LANG that is set.
QString userLanguage();

// The iconv name of the Windows code page used for single- and double-byte text in a language given
// as a locale name ("ru_RU.UTF-8", "ja_JP", "de"); "CP1252" for a language without one of its own.
QString windowsCodePageOfLanguage(const QString& language);

// Strict conversion through iconv: false when the code page is unknown or rejects a byte sequence,
// so that a caller can try another.
bool codePageToUnicode(const QByteArray& bytes, const QString& codePage, QString* text);

// A text file of unknown encoding: a UTF-8 or UTF-16 byte-order mark; else UTF-16 when every other
// byte of its start is zero; else UTF-8 when it is valid UTF-8; else the code page a character-set
// detector finds in it, when it holds enough text outside ASCII to judge; with less, or when the
// detector names no page that takes the bytes, or its page's reading is less plausible than another
// page's, the first most plausible reading (letters of one script, no unreadable characters; at
// best, text of a language written in the page: letters one language uses together, in their
// places, common characters rather than rare ones, fewer signs than letters) among the language's
// page, the common legacy pages and the detector's guess; else the code page of the language; else
// Windows-1252, which takes any byte.
QString textOfUnknownEncoding(const QByteArray& bytes, const QString& language);
