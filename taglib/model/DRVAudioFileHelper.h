#pragma once

#include "foundation/OleDate.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>

class Stream;

// A featured artist as tags store it: one text "Command|Artist".
struct TDRVFeaturedArtistRecord {
    QString Command; // the word that introduces the artist, "feat." unless the tag says otherwise
    QString Artist;
};

// The answers a question to the user can get; the numbers are those of a modal dialog's result.
enum class ModalResult : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4 };

// A question the save checks put to the user (always an error box). The window that installs a
// handler shows it modally; a handler called from a worker thread must pass the question to the
// user-interface thread and wait for the answer.
struct UserQuestion {
    QString Text;
    QList<ModalResult> Buttons; // in display order
};
using UserQuestionHandler = std::function<ModalResult(const UserQuestion&)>;

// The stateless toolbox of the tag library: track, date, featured-artist and rating conversions,
// the string shapes and size fields of tag formats, and the two checks before a file is rewritten.
// Every stream reader reads from the position and leaves it after the bytes it read; a read that
// meets the end of the stream gives what was there, never more.
class TDRVAudioFileHelper {
public:
    TDRVAudioFileHelper() = delete;

    // Where the save checks send their questions. Without a handler (tests, command-line use) a
    // question is answered with Abort when offered, else with its first button, so that nothing
    // waits for a window that does not exist and no save retries forever.
    static void SetUserQuestionHandler(UserQuestionHandler AHandler);

    // Track and disc numbers "n/total". A part that is not a decimal number reads as -1.
    static TDRVAudioFileTrackRecord SplitTrackIntoParts(const QString& ATrack);
    // (-1, 9) gives "-1/9", which SplitTrackIntoParts reads back as (-1, 9).
    static QString TrackItemToString(const TDRVAudioFileTrackRecord& ATrack);
    // True when both parts are at least 1 (despite the name).
    static bool GetIsTrackEmpty(const TDRVAudioFileTrackRecord& ATrackItem);

    // "cmd|artist" into its parts; a text without a bar is ("feat.", text); an empty artist
    // empties the command too.
    static void SpiltFeaturedArtistString(const QString& AString, QString& ACommand, QString& AArtist);
    static QString CompactFeaturedArtistString(const TDRVFeaturedArtistRecord& AArtist);

    // Single-byte text up to a zero byte or the end, in the ANSI code page, trimmed at the end.
    static QString GetNullTerminatedString(Stream& AStream);
    // Skips a two-byte mark, then UTF-16LE up to a zero unit or the end, trimmed at the end.
    static QString GetNullTerminatedStringUnicode(Stream& AStream);
    // UTF-16LE up to a zero unit or the end, every U+FEFF left out, trimmed at the end.
    static QString GetNullTerminatedUnicodeString(Stream& AStream);
    // ALength bytes as ANSI characters, zero bytes included; nothing trimmed.
    static QString GetFixedSizeString(Stream& AStream, int ALength);
    // ALength bytes unchanged (UTF-8).
    static QByteArray GetFixedSizeStringUTF8(Stream& AStream, int ALength);
    // ALength bytes (mark included) of UTF-16 with a byte-order mark. Little-endian text is kept
    // untrimmed, but when ATagSize > 0 and ALength >= ATagSize it is cut before its first
    // character at or above U+00FF (a length that reaches past the tag reads garbage).
    // Big-endian text is trimmed. Without a mark: "" and nothing more is read.
    static QString GetFixedSizeUnicodeString(Stream& AStream, int ALength, int ATagSize);
    // As above, but without a mark AIsLe / AIsBE choose the byte order (the two bytes stay read).
    // Little-endian text is trimmed and the stream ends after the ALength bytes.
    static QString GetFixedSizeUnicodeString(Stream& AStream, int ALength, bool AIsLe, bool AIsBE);
    // True when the next four bytes are FF FE 00 00; the position does not move.
    static bool IsUnicodeNULL(Stream& AStream);
    static void WriteNullTermination(Stream& AStream);
    // Bytes of the ANSI text plus its terminator; 1 for "" and for "\0".
    static int GetZeroStringLength(const QString& AString);
    // "" when AString holds any character U+0001 to U+001F, else AString.
    static QString ValidateString(const QString& AString);
    // Drops every U+0000 and every character from U+00FA upward.
    static QString ReplaceNullCharacters(const QString& AString);
    // U+0000-separated texts as CR LF lines, trimmed at the end.
    static QString SplitNullSeparatedList(const QString& AString);
    // The byte length of the UTF-8 text, zero-padded to APadLength digits.
    static QString ZeroPadString(const QByteArray& AString, int APadLength);
    static QString ZeroPadString(int AValue, int APadLength);

    // Element i is bit i of AValue.
    static void GetBits(quint8 AValue, std::array<bool, 8>& ABits);
    // b0*2^21 + b1*2^14 + b2*2^7 + b3 of the first four bytes, top bits NOT masked (missing bytes 0).
    static int CovertToSyncSafeInteger(const QByteArray& ABytes);
    // The plain big-endian value of the first four bytes, whatever the name says.
    static qint64 GetSyncSafeSize(const QByteArray& ABytes);
    // Plain 32-bit big-endian sizes. Answered as a non-negative 64-bit number so that a size
    // with the top bit set can never turn negative and slip past a caller's bounds check.
    static qint64 GetID3v2SizeFromStream(Stream& AStream);
    // The same; ABytes receives the bytes read.
    static qint64 GetID3v2SizeFromStream(Stream& AStream, QByteArray& ABytes);
    static int GetID3v22SizeFromStream(Stream& AStream);
    // Four bytes as b0*2^21 + b1*2^14 + b2*2^7 + b3, unmasked.
    static int GetID3v2SyncSafeSizeFromStream(Stream& AStream);
    static int GetID3v2SyncSafeSizeFromStream(Stream& AStream, QByteArray& ABytes);
    // Four 7-bit groups; a size of 2^28 or more does not fit and its first byte keeps 8 bits.
    static void WriteSyncSafeInteger(Stream& AStream, int ASize);
    static void WriteSize(Stream& AStream, quint32 ASize);
    static void WriteSizeSmall(Stream& AStream, qint16 ASize);

    // Parses a tag date without filling out; each part -1 when absent or not a number.
    static TDRVAudioFileDateRecord GetDateItem(const QString& AString);
    // None of Year, Month and Day above 0.
    static bool GetDateIsEmpty(const TDRVAudioFileDateRecord& ADate);
    static bool GetDateTimeIsEmpty(const TDRVAudioFileDateRecord& ADate);
    // Hours, Minutes and Seconds all differ from -1.
    static bool GetDateContainsTime(const TDRVAudioFileDateRecord& ADate);
    static bool GetDateContainsMonthOrDay(const TDRVAudioFileDateRecord& ADate);
    // The ISO 8601 text tag writers store: "2009", "2009-05-03" or "2009-05-03T14:05:09"; ""
    // without a year. A time is written only after a full date and only for an hour above 0.
    static QString GetDateTimeStringForSave(const TDRVAudioFileDateRecord& ADate, bool ASkipEmpty = false);
    // "2009-05-03 14:05:09" style for display.
    static QString GetDateTimeString(const TDRVAudioFileDateRecord& ADate, bool AIncludeTime);
    static QString GetDateTimeStringFromDateTime(TDateTime ADate, bool AUseTime);
    static QString GetDateStringByParams(
        int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond);
    static TDRVAudioFileDateRecord GetCurrentDateTime();
    static QString GetBPMString(const QString& ABPMString) { return ABPMString; }

    // The size of a file in bytes; raises EDRVAudioFile when it cannot be opened.
    static qint64 GetFileSize(const QString& AFileName);
    // Before a rewrite: a file without its owner's write permission gets it; AChangedAttribute
    // says so. Linux files have no hidden attribute, so AHiddenAttributeChanged stays false.
    // When the permission cannot be changed the user is told and the result is false.
    static bool RemoveReadOnlyAttribute(
        const QString& AFilename, bool& AChangedAttribute, bool& AHiddenAttributeChanged);
    // After the rewrite: takes the owner's write permission away again; failures are ignored.
    static void RestoreReadOnlyAttribute(const QString& AFilename, bool ARestoreHidden);
    // Ok when the file system of AFilename has more than ASize bytes free and at least 10 MiB;
    // otherwise asks the user (Cancel, Abort, Retry) and answers the button pressed. A file system
    // whose free space cannot be read passes.
    static ModalResult CheckDiscSpace(const QString& AFilename, qint64 ASize);
    // Tests stand in for the file system's free-space figure of a folder; an empty probe (the
    // default) asks the file system.
    using FreeSpaceProbe = std::function<qint64(const QString& AFolder)>;
    static void SetFreeSpaceProbe(FreeSpaceProbe AProbe);
    // The temporary folder with a trailing "/".
    static QString GetTempPath();
    // In the name part (not the folder) U+0080 to U+00FF, "?" and "*" become "_"; CR and LF go.
    static QString RenameFileRemoveIllegalChars(const QString& AFilename);

    // A five-step rating as text on the 0-255 scale: only the low 8 bits of the number count.
    static QString UpsizeSmallRating(const QString& ARating);
    static int UpsizeSmallRating(int ARating);
    // "\" doubled, wrapped as CDATA, then "'" escaped as "\'".
    static QString FixFilenameForJavaScript(const QString& AString);
    // AString as a CDATA section; a "]]>" inside is split over two sections so that the XML stays
    // well-formed (file names may hold it).
    static QString AttribToCDATA(const QString& AString);
    // One of the user-text descriptions the system owns ("ReleaseType", "#Velkin Rating"...).
    static bool IsVelkinTXXX(const QString& ADescription);
};
