#pragma once

#include "foundation/OleDate.h"

#include <QString>
#include <QStringList>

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
};

// The special folder of a CSIDL number (without a trailing "/"); false for a number without
// a folder here.
bool GetSpecialFolderPath(int csidl, QString& path);

// Runs a program with its parameters and waits for it while the calling thread's events keep
// flowing; false when it cannot start. Returns early, ending the program, when the
// application quits.
bool ExecuteHiddenAndWait(const QString& program, const QString& parameters);
