#pragma once

#include "foundation/OleDate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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
    CSIDL_PROGRAM_FILES = 0x26,
    CSIDL_MYPICTURES = 0x27,
    CSIDL_PROFILE = 0x28,
    CSIDL_PROGRAM_FILES_COMMON = 0x2B,
};

enum TWin32Version { wvUnknown, wvWin95, wvWin98, wvWinNT, wvWin2000 };

// A colour: red in the low byte, then green, then blue.
using TColor = quint32;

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
    // The one text of a time to the millisecond, "mm:ss.zzz" with at least AMinuteDigits of
    // minutes (they count on past an hour). The time is rounded to the nearest millisecond before
    // it is split, so 5.002 (stored as 5.00199999...) shows ".002" and 2.9999999 shows "00:03.000".
    // Negative and undefined times show 0.
    static QString FormatTimeMS(double ASeconds, int AMinuteDigits = 2);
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
    // As GetUniqueFilenameAppendNumber, a candidate being taken when ATaken says so.
    static QString GetUniqueFilenameAppendNumber(const std::function<bool(const QString&)>& ATaken,
        const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt,
        const QString& APrefix);
    // Paths have no short form here: the name itself.
    static QString GetShortFilename(const QString& AFilename);
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
    static QString GetNewGUID();
    // The nine characters some file systems refuse, and the control characters (U+0000 to U+001F
    // and DEL) that the FAT file systems of USB sticks refuse.
    static QString ReplaceIllegalChars(const QString& s, const QString& AReplacement);
    // The most a file or folder name may take: Linux file systems count bytes, not characters.
    static constexpr qsizetype MaxNameBytes = 255;
    // AStem + AExt. A name over MaxNameBytes loses the end of AStem, in whole characters, until it
    // fits with AReserveBytes to spare for a number added later, and then the blanks and dots left
    // at the cut; a name that fits stays as it is.
    static QString FitFilename(const QString& AStem, const QString& AExt, qsizetype AReserveBytes = 0);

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

    // Further file kinds and file names.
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

    // Texts and encodings.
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

    // Times, dates, names and values.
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

    // Files, folders and shell folders.
    // Copies the plain, visible files matching ASource + AMask into ADestination (created when
    // missing), never over an existing file.
    static void CopyFolderContents(const QString& ASource, const QString& ADestination, bool ASkipExisting,
                                   const QString& AMask, bool ASkipDB);
    static bool InternalMoveDir(const QString& AFromDir, const QString& AToDir);
    // "COPY", "MOVE", "RENAME" or "DELETE" (to the trash) of a folder, any case. A folder that
    // exists at the destination is merged into, or with RenameOnCollision avoided by a "Copy
    // of" name. Nothing here asks or shows progress, so the last three flags change nothing.
    static bool SHFile_DirOperations(const QString& Action, bool RenameOnCollision, bool NoConfirmation,
                                     bool Silent, bool ShowProgress, const QString& FromDir, const QString& ToDir);
    static void DeleteFileListToRecycleBin(const QStringList& AFileList);
    static bool DeleteFileToRecycleBin(const QString& AFilename);
    // No write permission for the owner; a missing file reads as read-only.
    static bool IsReadOnly(const QString& AFilename);
    static bool IsRemoteDrive(const QString& AFilename);
    // A removable disc or an optical one.
    static bool IsRemovableDrive(const QString& AFilename);
    static bool IsAudioCD(const QString& ADrive);
    // To an even second; now when there is no such file or it is a folder.
    static TDateTime FileLastModified(const QString& TheFile);
    // A DOS date-time value as local date and time text; empty for 0 or less.
    static QString GetFileAgeString(int i);
    // No desktop shell offers a properties dialog to us: always false.
    static bool ShowProperties(quintptr hWndOwner, const QString& FileName);
    // Opens the file with the desktop's program for it.
    static void ExecuteApp(const QString& AFileName);
    // Folders with a trailing "/".
    static QString DesktopPath();
    static QString ProgramFilesPath();
    static QString MyDocumentsPath();
    static QString MyMusicVLZPath();
    static QString GetCommonFilesPath();
    static QString DesktopName();
    static QString MyDocumentsName();
    static QString GetMyComputerName();

    // System information and drawing.
    // There is no Windows here: 0, an empty text, false and wvUnknown.
    static int GetWindowsMajorVersion();
    static QString GetWindowsVersion();
    static bool IsVista();
    static bool IsXP();
    static bool IsWin7();
    static bool IsWin98();
    static bool IsWin7Or8();
    static TWin32Version GetWinVersion();
    static bool UACIsActive();
    // True only for a 32-bit process on a 64-bit system, which this program never is.
    static bool Is64BitOs();
    // Started over a remote login (SSH or a remote desktop).
    static bool IsRemoteSession();
    static QString GetComputerNameD();
    static bool VerifyServer(const QString& AName);
    // Other makers' software found through the Windows registry: never present here.
    static bool WB5Installed();
    static QString GetMSSQLBackupDir();
    static QString GetMySQLPath();
    // The instant messenger is a Windows program: never running here, so nobody is told.
    static bool MSNRunning();
    static void ChangeMSNActivity(bool aReset, const QString& aArtist, const QString& aAlbum, const QString& aTitle,
                                  const QString& aActivityType, const QString& aDisplayFormat,
                                  const QString& aWMContentID);
    // Shortens S with "..." to fit Width; ATextWidth measures a text in the caller's font.
    static QString ShortenString(const std::function<int(const QString&)>& ATextWidth, const QString& S, int Width,
                                 bool RTL, int EllipsisWidth);
    static TColor NewColor(TColor AColor, int Value);
    static TColor GetShadeColor(TColor clr, int Value);
    static TColor GrayColor(TColor clr, int Value);
    static TColor GetHalfBrightRGB(TColor AColor, double APercentage);
    static QString ConvertToHTMLColor(TColor AColor, bool AForGradient);

    // Processes and component registration.
    // Runs a command line (split by its quoting, no shell) and waits; its exit code, or -1
    // when it could not start or crashed.
    static int WinExecAndWait32(const QString& FileName, quint16 Visibility);
    // Runs a command line and waits while the thread's events flow; throws EVLKException when
    // it cannot start.
    static void ExecNewBATProcess(const QString& ABATName);
    // Everything the program writes to its output and error streams; empty when it cannot start.
    static QString RunProgCatchConsoleOutput(const QString& Cmd, const QString& WorkDir, const QString& AAddSchema);
    // The .NET registration tool and the COM registry do not exist here: nothing can be
    // registered, and no component is installed.
    static bool RegisterWMADLL(const QString& AAppPath);
    static bool RegisterDRVAS(const QString& AAppPath);
    static bool RegisterIPodLib(const QString& AAppPath);
    static bool RegisterPortableDeviceAPILib(const QString& AAppPath);
    static bool RegisterPortableDeviceAPITypesLib(const QString& AAppPath);
    static bool RegisterMTPManager(const QString& AAppPath);
    static bool RegisterELDll(const QString& AAppPath);
    static bool RegisterFN2T(const QString& AAppPath);
    static bool RegisterVLZ(const QString& AExe);
    static bool WMPMTPManagerInstalled();
    static bool DRVASLibInstalled();
    static bool DRVPluginInstalled();
    static bool DVFN2TLibInstalled();
};

// The special folder of a CSIDL number (without a trailing "/"); false for a number without
// a folder here.
bool GetSpecialFolderPath(int csidl, QString& path);

// Runs a program with its parameters and waits for it while the calling thread's events keep
// flowing; false when it cannot start. Returns early, ending the program, when the
// application quits.
bool ExecuteHiddenAndWait(const QString& program, const QString& parameters);
