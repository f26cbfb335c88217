// The helper class's further file-kind tests and name operations.

#include "foundation/AudioFileFileTypes.h"
#include "foundation/ClassHelperDetail.h"
#include "foundation/DRVClassHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

using namespace classhelper;

namespace {

// The candidates are written upper-case with their dot, as ".PLS" is, because only the file's
// extension is upper-cased. A name without an extension never matches, even if an empty candidate
// were passed.
bool upperExtensionIs(const QString& filename, std::initializer_list<const char*> extensions)
{
    const QString ext = extensionOf(filename).toUpper();
    for (const char* candidate : extensions) {
        if (!ext.isEmpty() && ext == QLatin1String(candidate))
            return true;
    }
    return false;
}

// The candidates of the "Copy of" family, the first free one by isTaken.
QString firstFreeCopyName(const QString& start, const QString& cleaned, const QString& ext,
    bool skipPlainName, const std::function<bool(const QString&)>& isTaken)
{
    // Candidates come in a fixed order: the plain name (unless skipPlainName), then "Copy of
    // <name>", then "Copy (1) of <name>", "Copy (2) of <name>" and so on, each passed through
    // withExtension. The first one isTaken rejects is returned.
    QString candidate = start + withExtension(cleaned, ext);
    if (!skipPlainName && !isTaken(candidate))
        return candidate;
    candidate = start + withExtension(QLatin1String("Copy of ") + cleaned, ext);
    // The loop has no upper bound; it ends only when isTaken answers false.
    for (qint64 count = 1; isTaken(candidate); ++count)
        candidate = start + withExtension(QStringLiteral("Copy (%1) of %2").arg(count).arg(cleaned), ext);
    return candidate;
}

// The parts of a folder path; a trailing separator adds no empty last part.
QStringList pathParts(const QString& path)
{
    // Only '/' separates parts. "a/b/" gives ["a","b"], and "/" gives [""], not an empty list, so
    // callers may take last() safely.
    QStringList parts = path.split(u'/');
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

bool isDiscFolder(const QString& part)
{
    // Three-character names starting "CD" in any case ("cd1", "CD2", also "CDs"), or four or more
    // starting "CD " ("CD 2") count as disc folders.
    return (part.size() == 3 && part.startsWith(QLatin1String("CD"), Qt::CaseInsensitive))
        || (part.size() >= 4 && part.startsWith(QLatin1String("CD "), Qt::CaseInsensitive));
}

} // namespace

bool TDRVClassHelper::IsPlaylist(const QString& AFilename)
{
    // ".pls" and ".m3u" in any case.
    return upperExtensionIs(AFilename, { ".PLS", ".M3U" });
}

bool TDRVClassHelper::IsLosslessFile(const QString& AFilename)
{
    return IsFLACFile(AFilename) || IsAPEFile(AFilename) || IsWAVPackFile(AFilename) || IsWAVEFile(AFilename);
}

bool TDRVClassHelper::SupportsID3v1(const QString& AFilename)
{
    return IsFLACFile(AFilename) || IsAPEFile(AFilename) || IsMPEGFile(AFilename)
        || IsMPEGPlusFile(AFilename);
}

bool TDRVClassHelper::SupportsID3v2(const QString& AFilename)
{
    // Only ".mp3", in any case, counts; other extensions that the MPEG test accepts do not.
    return extensionOf(AFilename).toLower() == QLatin1String(".mp3");
}

bool TDRVClassHelper::ValidPictureFile(const QString& Filename)
{
    // An empty extension never equals a candidate, so unlike upperExtensionIs this needs no
    // emptiness test.
    const QString ext = extensionOf(Filename).toLower();
    for (const char* candidate : { ".jpg", ".jpeg", ".bmp", ".gif", ".png" }) {
        if (ext == QLatin1String(candidate))
            return true;
    }
    return false;
}

bool TDRVClassHelper::CurrentFileIsCDAFile(const QString& AFilename)
{
    return IsCDAFile(AFilename);
}

bool TDRVClassHelper::IsStream(const QString& AFilename)
{
    const QString lower = AFilename.toLower();
    return lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("mms://"));
}

// AExt is compared exactly and case-sensitively, so it must be lower-case with its dot: ".flac"
// gives 1, ".FLAC" gives 255. 255 is returned when no entry matches.
quint8 TDRVClassHelper::GetFileTypeFromExt(const QString& AExt)
{
    const struct {
        const char* ext;
        quint8 type;
    } table[] = {
        { ".mp3", 0 },
        { ".fla", 1 },
        { ".flac", 1 },
        { ".wma", 2 },
        { ".wav", 3 },
        { ".wv", 4 },
        { ".wvc", 4 },
        { ".mp4", 5 },
        { ".m4a", 5 },
        { ".m4b", 5 },
        { ".mpc", 6 },
        { ".ogg", 7 },
    };
    for (const auto& entry : table) {
        if (AExt == QLatin1String(entry.ext))
            return entry.type;
    }
    return 255;
}

// The extension is upper-cased before the lookup, so "song.m4b" gives aftM4A. A name with no
// extension or an unlisted one gives aftUnknown.
TDRVAudioFileFileTypes TDRVClassHelper::GetFileFormatByExtension(const QString& AFilename)
{
    using enum TDRVAudioFileFileTypes;
    const struct {
        const char* ext;
        TDRVAudioFileFileTypes type;
    } table[] = {
        { ".MP3", aftMPEG },
        { ".MP2", aftMPEG },
        { ".MPC", aftMPEGPlus },
        { ".MP+", aftMPEGPlus },
        { ".APE", aftMonkey },
        { ".WMA", aftWMA },
        { ".AAC", aftAAC },
        { ".FLAC", aftFLAC },
        { ".FLA", aftFLAC },
        { ".OGG", aftOGG },
        { ".ID32", aftID3v2Cache },
        { ".M4A", aftM4A },
        { ".MP4", aftM4A },
        { ".M4P", aftM4A },
        { ".M4B", aftM4A },
        { ".CDA", aftCDA },
        { ".WAV", aftWAVE },
        { ".WAVE", aftWAVE },
        { ".WV", aftWavePack },
        { ".WVC", aftWavePack },
    };
    const QString ext = extensionOf(AFilename).toUpper();
    for (const auto& entry : table) {
        if (!ext.isEmpty() && ext == QLatin1String(entry.ext))
            return entry.type;
    }
    return aftUnknown;
}

// The table mirrors GetFileFormatByExtension except ".ID32", which has no entry here and gives an
// empty string, as any unlisted extension does.
QString TDRVClassHelper::GetFileFormatStringByExtension(const QString& AFilename)
{
    const struct {
        const char* ext;
        const char* format;
    } table[] = {
        { ".MP3", "MPEG Audio" },
        { ".MP2", "MPEG Audio" },
        { ".MPC", "MPEG Plus" },
        { ".MP+", "MPEG Plus" },
        { ".APE", "Monkey Audio" },
        { ".WMA", "Windows Media Audio" },
        { ".AAC", "AAC" },
        { ".FLAC", "Flac" },
        { ".FLA", "Flac" },
        { ".OGG", "Vorbis" },
        { ".MP4", "AAC Audio File" },
        { ".M4A", "AAC Audio File" },
        { ".M4B", "AAC Audio Book File" },
        { ".M4P", "Protected AAC Audio File" },
        { ".CDA", "CD-Audio" },
        { ".WAV", "WAVE File" },
        { ".WAVE", "WAVE File" },
        { ".WV", "WavePack" },
        { ".WVC", "WavePack" },
    };
    const QString ext = extensionOf(AFilename).toUpper();
    for (const auto& entry : table) {
        if (!ext.isEmpty() && ext == QLatin1String(entry.ext))
            return QString::fromLatin1(entry.format);
    }
    return {};
}

// Only AList decides what is taken; the disc is not consulted. Each candidate is the full path
// (directory, separator, APrefix, cleaned name), compared case-insensitively, so list entries must
// be full paths in the same form.
QString TDRVClassHelper::GetUniqueFilenameByList(const QStringList& AList, const QString& ADirectory,
    const QString& AFilename, const QString& ADefaultExt, const QString& APrefix)
{
    return firstFreeCopyName(withTrailingSeparator(ADirectory) + APrefix, ReplaceIllegalChars(AFilename, "_"),
        ADefaultExt, false,
        [&AList](const QString& path) { return AList.contains(path, Qt::CaseInsensitive); });
}

// When the wanted name is occupied, the current occupant is moved aside to the first free "Copy
// of" name and the wanted name is handed back. Example: if "a.mp3" exists, it becomes "Copy of
// a.mp3" and the caller gets "a.mp3".
QString TDRVClassHelper::GetUniqueFilenameForce(
    const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt)
{
    const QString start = withTrailingSeparator(ADirectory);
    const QString cleaned = ReplaceIllegalChars(AFilename, "_");
    const QString wanted = start + withExtension(cleaned, ADefaultExt);
    if (!pathOccupied(wanted))
        return wanted;
    const QString freeName = firstFreeCopyName(start, cleaned, ADefaultExt, true, pathOccupied);
    // If the rename fails, or something still occupies the wanted name, the free copy name is
    // returned for the caller to use instead.
    if (QFile::rename(wanted, freeName) && !pathOccupied(wanted))
        return wanted;
    return freeName;
}

// A free name is returned unchanged. Otherwise the name becomes "Copy (n) Of <stem>" with ext
// appended, counting n from 1. Example: for a name part "song.mp3" the stem is "song", giving
// "Copy (1) Of song.mp3", then "Copy (2) Of song.mp3".
QString TDRVClassHelper::GenerateNameFilename(const QString& AFilename)
{
    if (!pathOccupied(AFilename))
        return AFilename;
    const QString folder = folderOf(AFilename);
    const QString name = AFilename.mid(folder.size());
    // The dot and a three-letter extension, whatever the extension's real length.
    const QString stem = name.size() < 4 ? name : name.chopped(4);
    const QString ext = extensionOf(AFilename);
    QString candidate;
    qint64 count = 1;
    do {
        candidate = folder + QStringLiteral("Copy (%1) Of %2").arg(count++).arg(stem) + ext;
    } while (pathOccupied(candidate));
    return candidate;
}

QString TDRVClassHelper::GetLongFilename(const QString& AFilename)
{
    // An existing file gives just its name without the folder. A missing one returns the input as
    // given.
    const QFileInfo info(AFilename);
    return info.exists() ? info.fileName() : AFilename;
}

QString TDRVClassHelper::GetLastPath(const QString& APath)
{
    if (APath.isEmpty())
        return {};
    const QStringList parts = pathParts(APath);
    // Example: "Music/Album/CD1/" gives "Album - CD1". "/CD1" has an empty part above it and gives
    // "CD1".
    const QString& last = parts.last();
    // A disc folder is named with its album, when there is a folder above it to name.
    if (isDiscFolder(last) && parts.size() > 1 && !parts.at(parts.size() - 2).isEmpty())
        return parts.at(parts.size() - 2) + QLatin1String(" - ") + last;
    // Example: "Music/Rock" gives "Rock", and "/" gives an empty string.
    return last;
}

QString TDRVClassHelper::GetLastDir(const QString& ADir)
{
    const QStringList parts = pathParts(ADir);
    // A single part returns the input untouched, trailing separator included: "Music/" stays
    // "Music/", while "a/b/" gives "b".
    return parts.size() < 2 ? ADir : parts.last();
}

bool TDRVClassHelper::IsUNCPath(const QString& APath)
{
    return APath.startsWith(QLatin1String("\\\\"));
}

QString TDRVClassHelper::ExtractUNCPath(const QString& AUNCPath)
{
    // The search starts after the two leading backslashes. Example: \\srv\share\x gives \\srv. An
    // input with no further backslash, such as \\srv alone, gives just the two backslashes.
    const qsizetype end = AUNCPath.indexOf(u'\\', 2);
    if (end < 0)
        return QStringLiteral("\\\\");
    return QLatin1String("\\\\") + AUNCPath.mid(2, end - 2);
}

void TDRVClassHelper::FindAllLeaves(const QStringList& ASource, QStringList& ADestination)
{
    // A separator is appended so that "Music" does not count as inside "Music2": "Music/" is not
    // contained in "Music2/". Results keep that separator.
    QStringList folders;
    for (const QString& entry : ASource)
        folders.append(withTrailingSeparator(entry));
    std::stable_sort(folders.begin(), folders.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // A folder is a leaf unless the one sorted after it lies inside it; the last one always
    // is, whatever characters it begins with.
    ADestination.clear();
    for (qsizetype i = 0; i < folders.size(); ++i) {
        // Example: a/, a/b/, a/c/ keep a/b/ and a/c/. Duplicates collapse to one, because the
        // first of a pair is contained in its neighbour.
        if (i + 1 == folders.size() || !folders.at(i + 1).contains(folders.at(i), Qt::CaseInsensitive))
            ADestination.append(folders.at(i));
    }
}

// ASource is sorted in place, so the caller's list comes back reordered.
void TDRVClassHelper::FindAllRootPaths(QStringList& ASource, QStringList& ADestination)
{
    ADestination.clear();
    std::stable_sort(ASource.begin(), ASource.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList added;
    // Entries are compared upper-cased with a separator, but are added in their original form.
    // Example: "/m/a", "/m", "/x" sort to "/m", "/m/a", "/x". "/M/A/" contains the kept "/M/", so
    // the result is "/m", "/x". A duplicate contains its twin and is dropped.
    for (const QString& entry : std::as_const(ASource)) {
        const QString folder = withTrailingSeparator(entry).toUpper();
        const bool related = std::any_of(added.cbegin(), added.cend(),
            [&folder](const QString& root) { return root.contains(folder) || folder.contains(root); });
        if (!related) {
            ADestination.append(entry);
            added.append(folder);
        }
    }
}

bool TDRVClassHelper::IsParentOf(const QString& AText1, const QString& AText2)
{
    // Any substring counts, case-insensitively and without regard to separators: "/m" against
    // "/music/a" gives true.
    return AText2.toLower().contains(AText1.toLower());
}
