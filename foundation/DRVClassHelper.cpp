/*
 * Tests file kinds by extension, converts rating bytes to points, builds time, size and title
 * texts, searches for free file names, reads and sets file times and launches programs, and maps
 * special-folder numbers to standard locations. Every extension test goes through hasExtension,
 * which upper-cases what extensionOf finds, so case never matters. The name searches share
 * ReplaceIllegalChars, withExtension and pathOccupied; the numbered search also passes each
 * candidate through FitFilename to keep within the byte limit of a name.
 */
#include "foundation/DRVClassHelper.h"

#include "foundation/ClassHelperDetail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <array>
#include <cmath>
#include <initializer_list>

#include <sys/file.h>
#include <unistd.h>

namespace {

// Index i holds the byte of point i + 1, so 127 is 5 points.
constexpr std::array<quint8, 10> kRatingSteps = { 25, 51, 76, 102, 127, 153, 178, 204, 229, 255 };

// Candidates must be upper case with their dot, as they meet the upper-cased extension:
// "Song.flac" gives ".FLAC"; a name without an extension matches none.
bool hasExtension(const QString& filename, std::initializer_list<const char*> extensions)
{
    const QString ext = classhelper::extensionOf(filename).toUpper();
    if (ext.isEmpty())
        return false;
    for (const char* candidate : extensions) {
        if (ext == QLatin1String(candidate))
            return true;
    }
    return false;
}

// A part of a masked time stamp as a number; a blank is an unfilled digit.
int maskedNumber(QString text)
{
    // Blanks of an unfilled mask become zeros, so " 5" reads as 5; any other non-digit makes toInt
    // fail and the part counts as 0.
    text.replace(u' ', u'0');
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

void silenceStandardHandles(QProcess& process)
{
    // The child reads end of file at once, and its output is discarded.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
}

} // namespace

using namespace classhelper;

bool TDRVClassHelper::IsCDAFile(const QString& Filename)
{
    return hasExtension(Filename, { ".CDA" });
}

bool TDRVClassHelper::IsCUEFile(const QString& Filename)
{
    return hasExtension(Filename, { ".CUE" });
}

bool TDRVClassHelper::IsMPEGFile(const QString& Filename)
{
    return hasExtension(Filename, { ".MP3", ".MP2" });
}

bool TDRVClassHelper::IsM4AFile(const QString& Filename)
{
    return hasExtension(Filename, { ".M4A", ".M4P", ".MP4", ".M4B" });
}

bool TDRVClassHelper::IsMPEGPlusFile(const QString& Filename)
{
    return hasExtension(Filename, { ".MPC", ".MP+" });
}

bool TDRVClassHelper::IsFLACFile(const QString& Filename)
{
    return hasExtension(Filename, { ".FLAC", ".FLA" });
}

bool TDRVClassHelper::IsAACFile(const QString& Filename)
{
    return hasExtension(Filename, { ".AAC" });
}

bool TDRVClassHelper::IsAPEFile(const QString& Filename)
{
    return hasExtension(Filename, { ".APE" });
}

bool TDRVClassHelper::IsOggFile(const QString& Filename)
{
    return hasExtension(Filename, { ".OGG" });
}

bool TDRVClassHelper::IsWMAFile(const QString& Filename)
{
    return hasExtension(Filename, { ".WMA" });
}

bool TDRVClassHelper::IsWAVEFile(const QString& Filename)
{
    return hasExtension(Filename, { ".WAV", ".WAVE" });
}

bool TDRVClassHelper::IsWAVPackFile(const QString& Filename)
{
    return hasExtension(Filename, { ".WV", ".WVC" });
}

bool TDRVClassHelper::ValidAudioFile(const QString& Filename, bool AIncludeAAC)
{
    return IsWAVEFile(Filename) || IsMPEGFile(Filename) || IsMPEGPlusFile(Filename) || IsOggFile(Filename)
        || IsWMAFile(Filename) || IsM4AFile(Filename) || IsFLACFile(Filename) || IsAPEFile(Filename)
        || IsWAVPackFile(Filename) || (AIncludeAAC && IsAACFile(Filename));
}

quint8 TDRVClassHelper::DownsizeRating(quint8 ARating)
{
    // Only the ten exact step bytes map to points; 128 or any other byte gives 0.
    for (std::size_t i = 0; i < kRatingSteps.size(); ++i) {
        if (kRatingSteps[i] == ARating)
            return quint8(i + 1);
    }
    return 0;
}

quint8 TDRVClassHelper::UpsizeRating(quint8 ARating)
{
    // 0 and anything above 10 give 0, as DownsizeRating does for a byte between steps.
    if (ARating < 1 || ARating > kRatingSteps.size())
        return 0;
    return kRatingSteps[ARating - 1];
}

quint8 TDRVClassHelper::CheckRatingBounds(quint8 ARating)
{
    if (ARating == 0 || DownsizeRating(ARating) != 0)
        return ARating;
    // A window of five either side, clamped to 0..255; ARating is promoted to int, so 3 - 5 cannot
    // wrap.
    const int lo = std::max(0, ARating - 5);
    const int hi = std::min(255, ARating + 5);
    // Each step is tried with the step below it, from the top.
    for (int i = int(kRatingSteps.size()) - 1; i >= 0; --i) {
        const int step = kRatingSteps[i];
        const int below = i > 0 ? kRatingSteps[i - 1] : 0;
        // The first step from the top whose span above the step below meets the window wins: 130
        // gives lo 125 and hi 135, so 255 down to 178 fail on hi > below, and 153, above 127, is
        // returned.
        if (lo <= step && hi > below)
            return quint8(step);
    }
    return 0;
}

int TDRVClassHelper::CompareFloat(double f1, double f2)
{
    // A NaN on either side fails both tests and gives -1.
    if (f1 > f2)
        return 1;
    return f1 == f2 ? 0 : -1;
}

int TDRVClassHelper::CompareInt(int I1, int I2)
{
    if (I1 > I2)
        return 1;
    return I1 == I2 ? 0 : -1;
}

QString TDRVClassHelper::FormatTime(qint64 i, bool IncludeHour)
{
    // Hours do not wrap at 24, and without IncludeHour minutes run past 59: 3725 gives "62:05", or
    // "01:02:05" with it; the width of 2 is a minimum.
    const qint64 total = std::max<qint64>(i, 0);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (IncludeHour)
        return two(total / 3600) + u':' + two(total % 3600 / 60) + u':' + two(total % 60);
    return two(total / 60) + u':' + two(total % 60);
}

QString TDRVClassHelper::FormatTime(double d, bool IncludeHour)
{
    // Beyond this the seconds no longer fit a 64-bit count; nothing real lasts that long.
    constexpr double kLongest = 9.0e18;
    // The negated test also sends NaN to 0; the clamp comes first because a double beyond qint64
    // has no defined conversion. The fraction is cut, not rounded: 59.9 shows "00:59".
    if (!(d > 0))
        return FormatTime(qint64(0), IncludeHour);
    return FormatTime(qint64(std::trunc(std::min(d, kLongest))), IncludeHour);
}

QString TDRVClassHelper::FormatTimeMS(double ASeconds, int AMinuteDigits)
{
    // Beyond this the milliseconds no longer fit a 64-bit count; nothing real lasts that long.
    constexpr double kLongest = 9.0e15;
    // ASeconds > 0 is false for NaN too. 61.5 becomes 61500 ms and "01:01.500".
    const qint64 totalMs = ASeconds > 0 ? std::llround(std::min(ASeconds, kLongest) * 1000.0) : 0;
    // Built by hand: every visible time cell of the grid is formatted on every paint.
    char16_t buffer[32];
    // The text is written from the end backwards, so at marks its first character. 32 cells
    // suffice: the clamp allows at most 15 digits of minutes (9.0e15 s / 60), 22 cells with
    // ":ss.zzz".
    int at = 32;
    const auto put = [&](qint64 AValue, int AMinDigits) {
        int digits = 0;
        // The do-while writes at least one digit, so 0 shows as "0", then pads with zeros up to
        // AMinDigits.
        do {
            buffer[--at] = char16_t(u'0' + AValue % 10);
            AValue /= 10;
            ++digits;
        } while (AValue > 0 || digits < AMinDigits);
    };
    put(totalMs % 1000, 3);
    buffer[--at] = u'.';
    put(totalMs / 1000 % 60, 2);
    buffer[--at] = u':';
    put(totalMs / 60000, std::clamp(AMinuteDigits, 1, 8));
    return QString(reinterpret_cast<const QChar*>(buffer + at), 32 - at);
}

QString TDRVClassHelper::TimeStampToStr(double AValue)
{
    // 75.25 gives "0001:15.250".
    return FormatTimeMS(AValue, 4);
}

double TDRVClassHelper::GetResultingTimeMS(const QString& AString)
{
    // Without a ":" the text is the minutes alone: it has no seconds part to read.
    const QStringList parts = AString.split(u':');
    // split always returns at least one part, so at(0) exists; an empty text reads as 0 minutes.
    int minutes = maskedNumber(parts.at(0));
    int seconds = 0;
    int ms = 0;
    if (parts.size() > 1) {
        const QString& rest = parts.at(1);
        const qsizetype dot = rest.indexOf(u'.');
        seconds = maskedNumber(dot < 0 ? rest : rest.left(dot));
        // The digits after the dot, blanks as zeros, are milliseconds: a masked "5  " is 500, a
        // bare "5" is 5.
        ms = dot < 0 ? 0 : maskedNumber(rest.mid(dot + 1));
    }
    // Out-of-range parts are clamped, not carried: "00:75.000" gives 59 seconds.
    minutes = std::min(minutes, 9999);
    seconds = std::min(seconds, 59);
    ms = std::min(ms, 999);
    return minutes * 60.0 + seconds + ms / 1000.0;
}

QString TDRVClassHelper::FixSize(qint64 ASize, quint8 ANumDecimals)
{
    constexpr qint64 kMiB = 1048576;
    constexpr qint64 kGiB = 1073741824;
    // The whole MiB count is compared with 1024, so sizes stay in MB up to 1025 MiB less a byte;
    // 1536 MiB shows "1.50 GB".
    const bool inMegabytes = ASize / kMiB <= 1024;
    // Whole units are cut, not rounded: 1.9 MiB shows "1 MB".
    if (ANumDecimals == 0)
        return inMegabytes ? QString::number(ASize / kMiB) + QLatin1String(" MB")
                           : QString::number(ASize / kGiB) + QLatin1String(" GB");
    const double value = inMegabytes ? double(ASize) / kMiB : double(ASize) / kGiB;
    // Any nonzero ANumDecimals gives two decimals, with the system locale's decimal point.
    QString text = QString::number(value, 'f', 2);
    text.replace(u'.', QLocale::system().decimalPoint());
    return text + (inMegabytes ? QLatin1String(" MB") : QLatin1String(" GB"));
}

QString TDRVClassHelper::GetTitleString(
    const QString& ATitle, const QString& ASubtitle, const QString& ARemix)
{
    QString title = ATitle;
    if (!ASubtitle.isEmpty())
        title += QLatin1String(" [") + ASubtitle + u']';
    if (!ARemix.isEmpty())
        title += QLatin1String(" (") + ARemix + u')';
    return title;
}

QString TDRVClassHelper::GetUniqueFilename(
    const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt, const QString& APrefix)
{
    // APrefix comes before any "Copy of": the tries run prefix + name, prefix + "Copy of " + name,
    // then "Copy (1) of ", "Copy (2) of " and on; withExtension drops what follows the last dot of
    // the cleaned name.
    const QString start = withTrailingSeparator(ADirectory) + APrefix;
    const QString cleaned = ReplaceIllegalChars(AFilename, QStringLiteral("_"));
    QString candidate = start + withExtension(cleaned, ADefaultExt);
    if (!pathOccupied(candidate))
        return candidate;
    candidate = start + withExtension(QLatin1String("Copy of ") + cleaned, ADefaultExt);
    for (qint64 count = 1; pathOccupied(candidate); ++count)
        candidate
            = start + withExtension(QStringLiteral("Copy (%1) of %2").arg(count).arg(cleaned), ADefaultExt);
    return candidate;
}

QString TDRVClassHelper::GetUniqueFilenameAppendNumber(
    const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt, const QString& APrefix)
{
    return GetUniqueFilenameAppendNumber(pathOccupied, ADirectory, AFilename, ADefaultExt, APrefix);
}

QString TDRVClassHelper::GetUniqueFilenameAppendNumber(const std::function<bool(const QString&)>& ATaken,
    const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt, const QString& APrefix)
{
    // Every candidate is a name the file system takes: a long stem loses its end to the number.
    const QString folder = withTrailingSeparator(ADirectory);
    const QString cleaned = ReplaceIllegalChars(AFilename, QStringLiteral("_"));
    // The first try is the cleaned name without its extension, fitted with ADefaultExt.
    QString candidate = folder + FitFilename(APrefix + withExtension(cleaned, QString()), ADefaultExt);
    // The numbered tries chop as many characters as ADefaultExt has off the raw name: "Song.mp3"
    // with ".mp3" gives "Song (1).mp3", "Song (2).mp3" and on; both forms agree when the name ends
    // in an extension of that length.
    const QString base = APrefix
        + ReplaceIllegalChars(AFilename.chopped(std::min(ADefaultExt.size(), AFilename.size())), QStringLiteral("_"));
    for (qint64 count = 1; ATaken(candidate); ++count)
        candidate = folder + FitFilename(base, QStringLiteral(" (%1)%2").arg(count).arg(ADefaultExt));
    return candidate;
}

QString TDRVClassHelper::GetShortFilename(const QString& AFilename)
{
    return AFilename;
}

QString TDRVClassHelper::GetNewGUID()
{
    // QUuid writes lower-case hex; toUpper gives the upper-case form.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString TDRVClassHelper::ReplaceIllegalChars(const QString& s, const QString& AReplacement)
{
    QString result = s;
    // AReplacement may be longer than one character, or empty, which deletes each match.
    for (const QChar c : { u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|' })
        result.replace(c, AReplacement);
    // A tab inside a sheet's quotes reaches a title as it is.
    for (char16_t c = 0; c < 0x20; ++c)
        result.replace(QChar(c), AReplacement);
    return result.replace(QChar(0x7F), AReplacement);
}

QString TDRVClassHelper::FitFilename(const QString& AStem, const QString& AExt, qsizetype AReserveBytes)
{
    // Both sides count UTF-8 bytes: a 300-byte stem with ".mp3" and no reserve is cut to 251
    // bytes, and an extension that alone fills the room leaves an empty cut.
    const qsizetype extBytes = AExt.toUtf8().size();
    if (AStem.toUtf8().size() + extBytes <= MaxNameBytes)
        return AStem + AExt;
    const QString cut
        = trimToUtf8Bytes(AStem, std::max<qsizetype>(0, MaxNameBytes - AReserveBytes - extBytes));
    // A cut at a blank or a dot would leave a name such as "Summer .flac" or "Summer..flac": they
    // go, unless nothing else is left.
    QString stem = trimBlanksRight(cut);
    while (stem.endsWith(u'.'))
        stem = trimBlanksRight(stem.chopped(1));
    // A stem of blanks and dots alone trims to nothing; the raw cut is kept then.
    return (stem.isEmpty() ? cut : stem) + AExt;
}

qint64 TDRVClassHelper::GetFileSize(const QString& AFilename)
{
    QFile file(AFilename);
    // A file that exists but cannot be read also gives 0.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

bool TDRVClassHelper::IsFileInUse(const QString& AFilename)
{
    if (!QFileInfo::exists(AFilename))
        return false;
    QFile file(AFilename);
    // A file that cannot be opened for reading and writing, a read-only one for instance, counts
    // as in use.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return true;
    // Another program that holds a lock on it is using it; nobody else can be told apart.
    const int fd = file.handle();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(fd, LOCK_UN);
    return false;
}

TDateTime TDRVClassHelper::GetCreatedFileDate(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    if (!info.exists())
        return 0;
    // The modification time is read here and set by SetCreatedFileDate, truncated to an even
    // second before the conversion.
    return dateTimeToOleDate(toEvenSecond(info.lastModified().toLocalTime()));
}

bool TDRVClassHelper::SetCreatedFileDate(const QString& AFilename, TDateTime ADate)
{
    const QDateTime when = oleDateToDateTime(ADate);
    if (!when.isValid())
        return false;
    QFile file(AFilename);
    // Opened for writing, as a read-only file must refuse; the contents stay as they are.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    return file.setFileTime(toEvenSecond(when), QFileDevice::FileModificationTime);
}

QString TDRVClassHelper::MyMusicPath()
{
    QString path;
    if (!GetSpecialFolderPath(CSIDL_MYMUSIC, path) || path.isEmpty())
        return {};
    return withTrailingSeparator(path);
}

bool TDRVClassHelper::IsDotNetInstalled(const QString& AVersion, QString& APath, QString& AFrameworkList)
{
    Q_UNUSED(AVersion);
    APath.clear();
    AFrameworkList.clear();
    return false;
}

bool TDRVClassHelper::ExecNewProcess(
    const QString& ProgramName, const QStringList& Arguments, bool Wait, bool AShow)
{
    // Command-line tools have no window to show or hide here.
    Q_UNUSED(AShow);
    if (ProgramName.isEmpty())
        return false;
    QProcess process;
    process.setProgram(ProgramName);
    process.setArguments(Arguments);
    silenceStandardHandles(process);
    // Its own process group, so that an interrupt meant for us does not reach it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Without Wait the child is detached, and true means only that it was launched.
    if (!Wait)
        return process.startDetached();
    // Both waits have no timeout and block the thread without processing its events; the exit code
    // and a crash are ignored.
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

bool TDRVClassHelper::ExecNewProcess(const QString& ProgramName, bool Wait, bool AShow)
{
    // Quoting keeps blanks inside a word: "\"/opt/my tool\" -v" gives the program "/opt/my tool"
    // and one argument; an empty or blank line gives false.
    QStringList words = QProcess::splitCommand(ProgramName);
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return ExecNewProcess(program, words, Wait, AShow);
}

bool TDRVClassHelper::RegisterDRVPluginLib(const QString& AAppPath)
{
    Q_UNUSED(AAppPath);
    return false;
}

bool GetSpecialFolderPath(int csidl, QString& path)
{
    path.clear();
    // Both desktop numbers share one location, as do both application-data numbers.
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_MYMUSIC:
        path = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
        break;
    case CSIDL_MYVIDEO:
        path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        break;
    case CSIDL_MYPICTURES:
        path = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_COMMON_APPDATA: {
        const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // The first entry is the user's own folder; the shared ones follow it.
        if (dirs.size() > 1)
            path = dirs.at(1);
        break;
    }
    case CSIDL_PROFILE:
        path = QDir::homePath();
        break;
    // Programs live below /usr; what they share lies in /usr/share.
    case CSIDL_PROGRAM_FILES:
        path = QStringLiteral("/usr");
        break;
    case CSIDL_PROGRAM_FILES_COMMON:
        path = QStringLiteral("/usr/share");
        break;
    default:
        return false;
    }
    // Trailing slashes go, but a lone "/" stays; an empty location gives false.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return !path.isEmpty();
}

bool ExecuteHiddenAndWait(const QString& program, const QString& parameters)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    // The program text is used whole and only the parameters are split by their quoting, so a
    // program path with blanks needs no quotes.
    process.setArguments(QProcess::splitCommand(parameters));
    silenceStandardHandles(process);

    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // The thread's events and timers run during the wait, so its own slots may run before this
    // returns; the exit code is not looked at.
    waitWhileEventsFlow(process);
    return true;
}
