#include "engine/CUEFileReader.h"
#include "foundation/ReadLimited.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/DRVClassHelper.h"
#include "platform/audio/AudioEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A sheet is a few kilobytes; anything far larger is some other file opened by mistake.
constexpr qint64 kMaxSheetBytes = qint64(1) << 20;
constexpr double kFramesPerSecond = 75;

const QStringList& cueKeywords()
{
    static const QStringList keywords = { QStringLiteral("CATALOG"), QStringLiteral("CDTEXTFILE"),
        QStringLiteral("FILE"), QStringLiteral("FLAGS"), QStringLiteral("INDEX"), QStringLiteral("ISRC"),
        QStringLiteral("PERFORMER"), QStringLiteral("POSTGAP"), QStringLiteral("PREGAP"),
        QStringLiteral("REM"), QStringLiteral("SONGWRITER"), QStringLiteral("TITLE"),
        QStringLiteral("TRACK") };
    return keywords;
}

// The last word of an unquoted FILE line when it names the file's kind rather than its name.
const QStringList& fileTypes()
{
    static const QStringList types = { QStringLiteral("WAVE"), QStringLiteral("MP3"), QStringLiteral("AIFF"),
        QStringLiteral("BINARY"), QStringLiteral("MOTOROLA"), QStringLiteral("FLAC") };
    return types;
}

// An INDEX time in seconds, and as the sheet wrote it: an absurd time is named to the user as written.
struct IndexTime {
    double seconds;
    QString written;
};

struct SheetTrack {
    QString number;
    int line = 0;
    QString title;
    QString performer;
    std::optional<IndexTime> index01;
    std::optional<IndexTime> index00;
    QString unreadableIndex; // the first INDEX line whose time cannot be read, as written
};

struct Sheet {
    QString title;
    QString performer;
    bool hasFile = false;
    QString fileName;
    std::vector<SheetTrack> tracks;
    int tracksOfOtherFiles = 0;
    QStringList otherFileTracks; // "Track 04: ..." for each
    bool anyKeyword = false;
};

ECUEFileError notACueSheet(const QString& filename)
{
    return ECUEFileError(QStringLiteral("Not a CUE sheet: %1").arg(filename));
}

QString sheetText(const QByteArray& bytes, const QString& filename)
{
    if (bytes.size() > kMaxSheetBytes)
        throw notACueSheet(filename);
    const QString text = textOfUnknownEncoding(bytes, userLanguage());
    if (text.contains(QChar(0)))
        throw notACueSheet(filename);
    return text;
}

QString readSheetText(const QString& filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        throw ECUEFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(filename, file.errorString()));
    if (file.size() > kMaxSheetBytes)
        throw notACueSheet(filename);
    // A device or pipe tells no size: read one byte past the limit to see whether it is passed.
    const QByteArray bytes = vlk::readAtMost(file, kMaxSheetBytes);
    if (file.error() != QFileDevice::NoError)
        throw ECUEFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(filename, file.errorString()));
    return sheetText(bytes, filename);
}

QStringList linesOf(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

const QRegularExpression& blanks()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// The text between the first and the last double quote of a value, so that quotes inside it stay;
// a value cut before its closing quote runs to the end of the line.
QString quotedText(const QString& rest)
{
    const qsizetype last = rest.lastIndexOf(QLatin1Char('"'));
    return last > 0 ? rest.mid(1, last - 1) : rest.mid(1);
}

// TITLE and PERFORMER: a quoted value, in which \" stands for a quote; an unquoted one is the rest
// of the line.
QString textValue(const QString& rest)
{
    if (!rest.startsWith(QLatin1Char('"')))
        return rest;
    return quotedText(rest).replace(QLatin1String("\\\""), QLatin1String("\""));
}

// FILE: the quoted name (its backslashes are Windows separators), or the unquoted words before the
// file kind.
QString fileNameValue(const QString& rest)
{
    if (rest.startsWith(QLatin1Char('"')))
        return quotedText(rest);
    const qsizetype last = rest.lastIndexOf(blanks());
    if (last > 0 && fileTypes().contains(rest.mid(last + 1), Qt::CaseInsensitive))
        return rest.left(last).trimmed();
    return rest;
}

bool isPlainDecimal(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// "mm:ss:ff" (minutes may pass 99); fewer parts are the leading ones. Anything that is not a plain
// number, seconds of 60 or more, frames of 75 or more and a time past the most frames a double
// counts exactly (2^53, some 3.8 million years) make the time unreadable, however many digits the
// numbers are written with: a larger one would be read as some other time.
std::optional<IndexTime> cueTime(const QString& text)
{
    constexpr quint64 kMostFrames = quint64(1) << 53;
    constexpr quint64 kFramesPerMinute = 60 * quint64(kFramesPerSecond);
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 3)
        return std::nullopt;
    quint64 values[3] = { 0, 0, 0 };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!isPlainDecimal(parts[i]))
            return std::nullopt;
        bool ok = false;
        values[i] = parts[i].toULongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (values[1] >= 60 || values[2] >= quint64(kFramesPerSecond)
        || values[0] > kMostFrames / kFramesPerMinute)
        return std::nullopt;
    if (values[0] * kFramesPerMinute + values[1] * quint64(kFramesPerSecond) + values[2] > kMostFrames)
        return std::nullopt;
    const double seconds = double(values[0]) * 60 + double(values[1]) + double(values[2]) / kFramesPerSecond;
    return IndexTime { seconds, text };
}

void readIndex(const QString& rest, SheetTrack& track)
{
    const QStringList words = rest.split(blanks(), Qt::SkipEmptyParts);
    if (words.isEmpty() || !isPlainDecimal(words[0]) || words[0].size() > 3)
        return;
    const int number = words[0].toInt();
    // Index 02 and above mark points inside a track; the first time of an index counts.
    std::optional<IndexTime>* slot = number == 1 ? &track.index01 : number == 0 ? &track.index00 : nullptr;
    if (slot && !slot->has_value()) {
        *slot = cueTime(words.value(1));
        if (!slot->has_value() && track.unreadableIndex.isEmpty())
            track.unreadableIndex = QStringLiteral("INDEX ") + words.join(QLatin1Char(' '));
    }
}

Sheet parseSheet(const QString& text)
{
    Sheet sheet;
    bool inOtherFile = false;
    QString otherFile;
    const QStringList lines = linesOf(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype blank
            = std::find_if(line.begin(), line.end(), [](QChar c) { return c.isSpace(); }) - line.begin();
        const QString keyword = line.left(blank).toUpper();
        const QString rest = line.mid(blank).trimmed();
        if (!cueKeywords().contains(keyword))
            continue;
        sheet.anyKeyword = true;
        SheetTrack* track = sheet.tracks.empty() ? nullptr : &sheet.tracks.back();

        if (keyword == QLatin1String("FILE") && (sheet.hasFile || track)) {
            // The tracks of the first file are the ones the audio holds.
            inOtherFile = true;
            otherFile = fileNameValue(rest);
        } else if (inOtherFile) {
            if (keyword == QLatin1String("TRACK")) {
                ++sheet.tracksOfOtherFiles;
                sheet.otherFileTracks << QStringLiteral("Track %1: it belongs to the further FILE \"%2\"")
                                             .arg(rest.section(blanks(), 0, 0), otherFile);
            }
        } else if (keyword == QLatin1String("FILE")) {
            sheet.hasFile = true;
            sheet.fileName = fileNameValue(rest);
        } else if (keyword == QLatin1String("TRACK")) {
            SheetTrack next;
            next.number = rest.section(blanks(), 0, 0);
            next.line = int(i + 1);
            sheet.tracks.push_back(next);
        } else if (keyword == QLatin1String("INDEX")) {
            if (track)
                readIndex(rest, *track);
        } else if (keyword == QLatin1String("TITLE")) {
            (track ? track->title : sheet.title) = textValue(rest);
        } else if (keyword == QLatin1String("PERFORMER")) {
            (track ? track->performer : sheet.performer) = textValue(rest);
        }
    }
    return sheet;
}

// The audio file a FILE line names, looked for as a sheet moved from another system needs:
// Windows separators and drive paths, another letter case, another extension after a re-encode.
QString findAudioFile(const QString& sheetFolder, const QString& named, QStringList* warnings)
{
    QString name = named;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression windowsPath(QStringLiteral("^([A-Za-z]:/|//)"));
    if (windowsPath.match(name).hasMatch())
        name = name.section(QLatin1Char('/'), -1);
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(sheetFolder).filePath(name);
    const QFileInfo info(path);
    if (info.isFile())
        return path;

    const QDir folder = info.dir();
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        if (file.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return folder.filePath(file);
    }
    QStringList sameBase;
    for (const QString& file : files) {
        if (QFileInfo(file).completeBaseName().compare(info.completeBaseName(), Qt::CaseInsensitive) == 0
            && TDRVClassHelper::ValidAudioFile(file, true))
            sameBase << file;
    }
    if (sameBase.size() == 1) {
        const QString found = folder.filePath(sameBase[0]);
        if (warnings)
            *warnings << QStringLiteral("%1 was not found; %2 is used in its place").arg(path, found);
        return found;
    }
    if (warnings)
        *warnings << QStringLiteral("The audio file %1 was not found").arg(path);
    return path;
}

// The length a decode of the whole file gives, to the sample; a header's whole seconds would cut
// off the last partial second.
std::optional<double> exactAudioLength(const QString& path)
{
    const quint32 stream = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
    if (stream == 0)
        return std::nullopt;
    const qint64 bytes = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    std::optional<double> seconds;
    if (bytes >= 0)
        seconds = BASS_ChannelBytes2Seconds(stream, bytes);
    BASS_StreamFree(stream);
    return seconds;
}

QString trackName(const SheetTrack& track)
{
    return QStringLiteral("Track %1 (line %2)").arg(track.number).arg(track.line);
}

struct KeptTrack {
    const SheetTrack* track;
    double start;
};

// "mm:ss:ff" of a time in seconds, as a sheet writes it. A length no count of frames holds, which
// no real audio has, shows as the largest count.
QString sheetTime(double seconds)
{
    constexpr double kMostFrames = 9.0e18;
    const double count = std::floor(seconds * kFramesPerSecond + 1e-6);
    const qint64 frames = count > 0 ? qint64(std::min(count, kMostFrames)) : 0;
    const qint64 perMinute = 60 * qint64(kFramesPerSecond);
    return QStringLiteral("%1:%2:%3")
        .arg(frames / perMinute, 2, 10, QLatin1Char('0'))
        .arg(frames % perMinute / qint64(kFramesPerSecond), 2, 10, QLatin1Char('0'))
        .arg(frames % qint64(kFramesPerSecond), 2, 10, QLatin1Char('0'));
}

// Why a track without a usable start was left out, for the user: "Track 03: ...".
QString leftOutText(
    const SheetTrack& track, const std::optional<IndexTime>& start, std::optional<double> audioLength)
{
    QString why;
    if (start)
        why = QStringLiteral("INDEX %1 %2 is at or after the end of the audio (%3)")
                  .arg(QLatin1String(track.index01 ? "01" : "00"), start->written, sheetTime(*audioLength));
    else if (!track.unreadableIndex.isEmpty())
        why = QStringLiteral("%1 is not a valid time").arg(track.unreadableIndex);
    else
        why = QStringLiteral("it has no INDEX 01 or INDEX 00");
    return QStringLiteral("Track %1: %2").arg(track.number, why);
}

// Tracks keep the sheet's order; each runs to the next later start, the last to the audio's end.
std::vector<std::unique_ptr<TCUEItem>> itemsOf(
    const Sheet& sheet, std::optional<double> audioLength, QStringList& warnings, QStringList& leftOut)
{
    std::vector<KeptTrack> kept;
    for (const SheetTrack& track : sheet.tracks) {
        const std::optional<IndexTime>& start = track.index01 ? track.index01 : track.index00;
        if (!start) {
            warnings
                << QStringLiteral("%1 has no readable INDEX time and was left out").arg(trackName(track));
            leftOut << leftOutText(track, start, audioLength);
        } else if (audioLength && start->seconds >= *audioLength) {
            warnings << QStringLiteral("%1 starts at or after the end of the audio and was left out")
                            .arg(trackName(track));
            leftOut << leftOutText(track, start, audioLength);
        } else {
            kept.push_back({ &track, start->seconds });
        }
    }
    for (std::size_t i = 1; i < kept.size(); ++i) {
        if (kept[i].start < kept[i - 1].start) {
            warnings << QStringLiteral("The tracks are not in time order; each runs to the next later start");
            break;
        }
    }

    // Sorted once: a sheet may hold tens of thousands of tracks.
    std::vector<double> starts;
    for (const KeptTrack& entry : kept)
        starts.push_back(entry.start);
    std::sort(starts.begin(), starts.end());

    std::vector<std::unique_ptr<TCUEItem>> items;
    for (const KeptTrack& entry : kept) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), entry.start);
        const double end = next != starts.end() ? *next : audioLength.value_or(entry.start);
        auto item = std::make_unique<TCUEItem>();
        item->Artist = entry.track->performer.isEmpty() ? sheet.performer : entry.track->performer;
        item->Title = entry.track->title;
        item->Offset = entry.start;
        item->SongLength = std::max(0.0, end - entry.start);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

std::unique_ptr<TCUEFileReader> TCUEFileReader::CreateWithFilename(
    const QString& AFilename, const QString& ASourceFile)
{
    std::unique_ptr<TCUEFileReader> reader(new TCUEFileReader);
    reader->ReadCUEFile(AFilename, ASourceFile, false);
    return reader;
}

QString TCUEFileReader::GetSourceFilename(const QString& AFilename)
{
    TCUEFileReader reader;
    reader.ReadCUEFile(AFilename, QString(), true);
    return reader.MainFilename();
}

std::unique_ptr<TCUEFileReader> TCUEFileReader::CreateFromBytes(
    const QByteArray& ABytes, const QString& AFilename, const QString& ASourceFile, double AAudioLength)
{
    std::unique_ptr<TCUEFileReader> reader(new TCUEFileReader);
    reader->Read(AFilename, ASourceFile, false, &ABytes, AAudioLength);
    return reader;
}

void TCUEFileReader::ReadCUEFile(const QString& AFilename, const QString& ASourceFile, bool ASkipParse)
{
    Read(AFilename, ASourceFile, ASkipParse, nullptr, std::nullopt);
}

void TCUEFileReader::Read(const QString& AFilename, const QString& ASourceFile, bool ASkipParse,
    const QByteArray* ABytes, std::optional<double> AAudioLength)
{
    FCUEList.clear();
    FMainArtist.clear();
    FMainTitle.clear();
    FMainFilename.clear();
    FWarnings.clear();
    FLeftOutTracks.clear();

    const Sheet sheet = parseSheet(ABytes ? sheetText(*ABytes, AFilename) : readSheetText(AFilename));
    if (!sheet.anyKeyword)
        throw notACueSheet(AFilename);
    FMainTitle = sheet.title;
    FMainArtist = sheet.performer;
    if (sheet.tracksOfOtherFiles > 0)
        FWarnings << QStringLiteral("Tracks of further FILE entries were left out: %1")
                         .arg(sheet.tracksOfOtherFiles);

    // An audio file the caller chose makes the sheet's own one a matter of record only.
    QStringList* findWarnings = ASourceFile.isEmpty() ? &FWarnings : nullptr;
    if (!sheet.fileName.isEmpty())
        FMainFilename = findAudioFile(QFileInfo(AFilename).absolutePath(), sheet.fileName, findWarnings);
    else if (findWarnings)
        findWarnings->append(QStringLiteral("The sheet names no audio file"));

    const QString audio = ASourceFile.isEmpty() ? FMainFilename : ASourceFile;
    if (ASkipParse || audio.isEmpty())
        return;
    if (!QFileInfo(audio).isFile()) {
        if (!ASourceFile.isEmpty())
            FWarnings << QStringLiteral("The audio file %1 was not found").arg(audio);
        return;
    }
    const std::optional<double> length = AAudioLength ? AAudioLength : exactAudioLength(audio);
    if (!length)
        FWarnings
            << QStringLiteral("The length of %1 could not be read; the last track has no length").arg(audio);
    FCUEList = itemsOf(sheet, length, FWarnings, FLeftOutTracks);
    FLeftOutTracks << sheet.otherFileTracks;
}
