#pragma once

#include "taglib/tags/id3v2/ID3v2TagModes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class Stream;

using TDynByteArray = QByteArray;

// The vocabulary and the small text services that every ID3v2 class shares. Frame IDs compare
// exactly, with case.
class TID3v2TagHelper {
public:
    TID3v2TagHelper() = delete;

    // Version 2.2 text IDs (and PIC) to their 2.3/2.4 names; an empty text for any other ID.
    static QString ConvertID3v22Key(const QString& AKey);
    static bool IsID3v22TextFrame(const QString& AKey);
    static bool IsID3v2TextFrame(const QString& AKey);
    static bool IsID3v2WebFrame(const QString& AKey);
    // Frames a fast scan skips without reading their data.
    static bool IsFastloadFrame(const QString& AKey);
    static bool IsExperimentalFrame(const QString& AKey);
    // Four characters, each A to Z or 0 to 9.
    static bool IsValidID3v2Key(const QString& AKey);
    // The IDs the loader accepts as real frames, in a fixed order.
    static void PopulateFrameList(QStringList& AList);
    // Whether AKey names a frame of that list, ignoring case; without making a text per try, as
    // the frame walk asks for every frame it meets.
    static bool IsListedFrameID(QStringView AKey);

    // "(17)(18)" gives "Rock, Techno"; text without references stays as it is.
    static QString TranslateGenre(const QString& AGenre);
    // "(CD/A)" gives its long description; anything else stays as it is.
    static QString TranslateMedia(const QString& AMedia);

    // Encoding 0 writes ISO-8859-1 bytes, 1 the mark FF FE and UTF-16LE, 3 UTF-8; other values
    // write nothing.
    static void WriteEncodedString(Stream& AStream, const QString& AString, quint8 AEncoding);
    static void WriteEncodedStringNullterminated(Stream& AStream, const QString& AString, quint8 AEncoding);
    // Bytes that encoding 1 takes: the mark, two per UTF-16 unit, and the terminator when asked.
    static int GetLengthOfUnicodeBOMString(const QString& AString, bool ANullTerminated);

    // Undoes unsynchronisation in place (a 00 right after an FF is dropped); answers the new length.
    static int UnsynchronizeData(TDynByteArray& AData);

    // The encoding a frame is written with: UTF-16 with a mark when asked for, and also whenever a
    // text would not survive ISO-8859-1, so that no character is lost.
    static quint8 EncodingForTexts(const QStringList& texts, TID3v2TagModes modes);
    static bool FitsLatin1(const QString& text);
    // Bytes of a text in encoding 0 or 1, with the terminator when asked.
    static int EncodedLength(const QString& text, quint8 encoding, bool terminated);
    // Decodes text bytes of any of the four encodings: 0 ISO-8859-1, 1 UTF-16 with either mark,
    // 2 UTF-16BE, 3 UTF-8. Other values give an empty text.
    static QString DecodeText(const QByteArray& bytes, quint8 encoding);
    // Length of the terminator of an encoding: two bytes for the UTF-16 ones, else one.
    static int TerminatorLength(quint8 encoding) { return encoding == 1 || encoding == 2 ? 2 : 1; }
    // Where the first terminator of the encoding lies (UTF-16 terminators are looked for on even
    // offsets), or -1.
    static qsizetype TerminatorAt(const QByteArray& bytes, quint8 encoding);
    // Splits off the text up to that terminator. Answers the bytes before it; rest receives
    // everything after it, or an empty array when no terminator was found.
    static QByteArray SplitAtTerminator(const QByteArray& bytes, quint8 encoding, QByteArray* rest);
    // A decimal integer with an optional sign and nothing around it.
    static bool ParseDecimal(const QString& text, int& value);
};
