#pragma once

#include "foundation/OleDate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class TDRVAudioFileFileTypes : int;

// Special-folder numbers the callers pass to GetSpecialFolderPath.
enum : int {
    CSIDL_DESKTOP = 0x00,
    CSIDL_PERSONAL = 0x05,
    CSIDL_MYMUSIC = 0x0D,
    CSIDL_MYVIDEO = 0x0E,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_APPDATA = 0x1A,
    CSIDL_LOCAL_APPDATA = 0x1C,
    CSIDL_COMMON_APPDATA = 0x23,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
};

// Which two of a player's three time texts are shown.
enum TPlayerDisplayMode { pdmRemainingTotal, pdmElapsedTotal, pdmElapsedRemaining };

// The shared toolbox of stateless operations; every operation may run on any thread.
class TDRVClassHelper {
public:
    TDRVClassHelper() = delete;

    // File kind by the upper-cased extension (from the last "." of the name).
    static bool IsCDAFile(const QString& Filename);
    static bool IsCUEFile(const QString& Filename);
    static bool IsMPEGFile(const QString& Filename);
    static bool IsM4AFile(const QString& Filename);
    static bool IsMPEGPlusFile(const QString& Filename);
    static bool IsFLACFile(const QString& Filename);
    static bool IsAACFile(const QString& Filename);
    static bool IsAPEFile(const QString& Filename);
    static bool IsOggFile(const QString& Filename);
    static bool IsWMAFile(const QString& Filename);
    static bool IsWAVEFile(const QString& Filename);
    static bool IsWAVPackFile(const QString& Filename);
    static bool ValidAudioFile(const QString& Filename, bool AIncludeAAC);

    // Rating bytes 25, 51, ... 255 are the points 1 to 10.
    static quint8 DownsizeRating(quint8 ARating);
    static quint8 UpsizeRating(quint8 ARating);
    // Snaps any byte to one of the eleven steps.
    static quint8 CheckRatingBounds(quint8 ARating);
    static int CompareFloat(double f1, double f2);
    static int CompareInt(int I1, int I2);

    // "mm:ss" or "hh:mm:ss"; a negative duration counts as 0.
    static QString FormatTime(qint64 i, bool IncludeHour);
    static QString FormatTime(double d, bool IncludeHour);
    // "%.4d:%.2d.%.3d" of minutes, seconds and milliseconds of a position in seconds.
    static QString TimeStampToStr(double AValue);
    static double GetResultingTimeMS(const QString& AString);
    static QString FixSize(qint64 ASize, quint8 ANumDecimals);
    static QString GetTitleString(const QString& ATitle, const QString& ASubtitle, const QString& ARemix);

    // A path in ADirectory that no file or folder occupies; nothing is created.
    static QString GetUniqueFilename(const QString& ADirectory, const QString& AFilename,
        const QString& ADefaultExt, const QString& APrefix);
    static QString GetUniqueFilenameAppendNumber(const QString& ADirectory, const QString& AFilename,
        const QString& ADefaultExt, const QString& APrefix);
    // Paths have no short form here: the name itself.
    static QString GetShortFilename(const QString& AFilename);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    static QString GetNewGUID();
    static QString ReplaceIllegalChars(const QString& s, const QString& AReplacement);

    // 0 when the file cannot be opened.
    static qint64 GetFileSize(const QString& AFilename);
    static bool IsFileInUse(const QString& AFilename);
    // Last-write time in local time, to an even second; 0 when there is no such file.
    static TDateTime GetCreatedFileDate(const QString& AFilename);
    static bool SetCreatedFileDate(const QString& AFilename, TDateTime ADate);

    // The user's music folder with a trailing "/"; empty when the system names none.
    static QString MyMusicPath();
    // No .NET framework exists here: false, with both texts empty.
    static bool IsDotNetInstalled(const QString& AVersion, QString& APath, QString& AFrameworkList);

    // Starts a program with its arguments (no shell); the child gets no standard handles.
    // With Wait it blocks until the program ends. True when the program started.
    static bool ExecNewProcess(
        const QString& ProgramName, const QStringList& Arguments, bool Wait, bool AShow);
    // The same for a command line, split into program and arguments by its quoting.
    static bool ExecNewProcess(const QString& ProgramName, bool Wait, bool AShow);
    // The plug-in library needs the .NET registration tool, which does not exist here.
    static bool RegisterDRVPluginLib(const QString& AAppPath);

    // ---- further file kinds and file names ----
    static bool IsPlaylist(const QString& AFilename);
    static bool IsLosslessFile(const QString& AFilename);
    static bool SupportsID3v1(const QString& AFilename);
    static bool SupportsID3v2(const QString& AFilename);
    static bool ValidPictureFile(const QString& Filename);
    static bool CurrentFileIsCDAFile(const QString& AFilename);
    static bool IsStream(const QString& AFilename);
    // Exact comparison: 0 MP3, 1 FLAC, 2 WMA, 3 WAVE, 4 WavPack, 5 MP4, 6 Musepack, 7 Ogg, 255 other.
    static quint8 GetFileTypeFromExt(const QString& AExt);
    static TDRVAudioFileFileTypes GetFileFormatByExtension(const QString& AFilename);
    static QString GetFileFormatStringByExtension(const QString& AFilename);
    // As GetUniqueFilename, a candidate being taken when AList holds it (ignoring case).
    static QString GetUniqueFilenameByList(const QStringList& AList, const QString& ADirectory,
                                           const QString& AFilename, const QString& ADefaultExt,
                                           const QString& APrefix);
    // The wanted path, after moving a file in the way to a free "Copy of" name; when that move
    // fails, the free name instead, so that the result is never occupied.
    static QString GetUniqueFilenameForce(const QString& ADirectory, const QString& AFilename,
                                          const QString& ADefaultExt);
    static QString GenerateNameFilename(const QString& AFilename);
    // The name without its folder; AFilename itself when there is no such file.
    static QString GetLongFilename(const QString& AFilename);
    // The last folder of a path, "Album - CD1" for a disc folder.
    static QString GetLastPath(const QString& APath);
    static QString GetLastDir(const QString& ADir);
    static bool IsUNCPath(const QString& APath);
    static QString ExtractUNCPath(const QString& AUNCPath);
    // The folders of ASource that hold none of the others, each with a trailing "/".
    static void FindAllLeaves(const QStringList& ASource, QStringList& ADestination);
    // Sorts ASource; the folders of it that lie in none of the others.
    static void FindAllRootPaths(QStringList& ASource, QStringList& ADestination);
    static bool IsParentOf(const QString& AText1, const QString& AText2);

    // ---- texts and encodings ----
    static QString RemoveTrailingComma(const QString& AText);
    static int CountOccurances(const QString& AString, QChar AChar);
    static int CountCharMatches(QChar AChar, const QString& AString);
    // ASCII letters only.
    static QChar LowCase(QChar AChar);
    // Padded with blanks to ALength characters (0 means 8); a longer text stays whole.
    static QString ReportPadString(const QString& AString, int ALength);
    static QString ReportPadStringLeft(const QString& AString, int ALength);
    static void SeparateStrings(const QString& s, const QString& sep, QStringList& StrLst);
    // Removes every bracketed part: chrs holds the opening and the closing character.
    static QString StripString(const QString& s, const QString& chrs);
    static QString CutString(const QString& WholeWord, const QString& StartWord, const QString& EndWord);
    static bool ContainsUnicode(const QString& AString);
    static int FindItemInStringList(const QString& AItem, const QStringList& AList);
    static QString ConvStr(const QString& s);
    static QString ConvStrExt(const QString& s);
    static QString EscapeQuotation(const QString& AString);
    static QString br2nl(const QString& str);
    static bool XMLToBool(const QString& AString);
    static QString BoolToXML(bool ABool);
    static QString NullString(bool ABool);
    static QString PrepareURLValue(const QString& ASubject, const QString& ACharForSpace);
    static QString URLEncode(const QString& AURL);
    static QString ParamsEncode(const QString& ASrc, bool ALastFmEncode);
    // Over UTF-8 bytes.
    static QByteArray LastFMParamsEncode(const QByteArray& ASource);
    static QByteArray LastFMParamsEncodeEx(const QByteArray& ASource);
    // The embeddable address of a video site's watch address; empty for any other address.
    static QString ExtractVideoURL(const QString& AURL);
    // The lower-cased value of a name=value argument of the program; empty when none.
    static QString GetParamValue(const QString& AParamName);
    // Reversible: applying it twice gives the password back.
    static QString EncryptDecryptPassword(const QString& APassword);
    static QString EncryptDecryptPasswordEx(const QString& APassword, bool AEncode);

    // ---- times, dates, names and values ----
    static QString FixSizeEx(qint64 i);
    static QString FormatDisplayTime(const QString& AElapsed, const QString& ATotal, const QString& ARemaining,
                                     TPlayerDisplayMode AType);
    static QString FormatDisplayTimeMinimal(const QString& AElapsed, const QString& ATotal,
                                            const QString& ARemaining, TPlayerDisplayMode AType);
    static QString FriendlyDisplayTime(qint64 i);
    static int TextLengthToInt(const QString& ALength);
    static void ExtractTimeFromString(const QString& AString, int& AH, int& AM, int& ASec);
    // Throws EListError for fewer than four parts.
    static void GetWindowSize(const QString& AString, int& l, int& t, int& w, int& h);
    // Throws EListError for fewer than three parts, EConvertError for an impossible date.
    static TDateTime StringToDate(const QString& ADate);
    static TDateTime UnixDateTimeToDateTime(double UnixDateTime);
    static QString GetMonthName(int AMonth);
    static QString GetWeekDayName(int ADay);
    static int Min(int A, int B);
    static QString GetArtistString(const QString& AArtist, const QString& AFeaturedArtist, const QString& AFunction);
    static QString GetAlbumString(const QString& ATitle, const QString& ASubtitle);
    // The main artist; ACommand the joining word in lower case, AName the artist after it.
    static QString SplitSecondaryArtistString(const QString& ASource, QString& ACommand, QString& AName);
    // With AExtendedMode, "First Middle Last" becomes "Last, First Middle".
    static QString GetSortOrderString(const QString& AString, bool AExtendedMode);
    static QString GetLAMEPreset(int AIndex);
    static int GetBitrateOfLAMEPreset(int AIndex);
    static double GetPreampValue(int AIndex);
    static quint8 DownsizeObscure(quint8 AObscure);
    static quint8 UpsizeObscure(quint8 AObscure);
    // A 0..255 rating rounded to half stars of 51.
    static int GetAlbumRating(int ARating);
};

// The special folder of a CSIDL number (without a trailing "/"); false for a number without
// a folder here.
bool GetSpecialFolderPath(int csidl, QString& path);

// Runs a program with its parameters and waits for it while the calling thread's events keep
// flowing; false when it cannot start. Returns early, ending the program, when the
// application quits.
bool ExecuteHiddenAndWait(const QString& program, const QString& parameters);
