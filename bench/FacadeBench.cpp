// Reads the stream and tag properties of a corpus like a user's library through the audio-file
// facade and through TagLib, and prints, per kind of file and for the whole mix, the median and
// spread of each reader's time and our/TagLib ratio.
//
// Before timing anything both readers fill the same record for every file and the records are
// compared; every disagreement is printed. The timed passes alternate the two readers, the one
// going first changing from pair to pair, so that neither always meets the warmer caches.
//
//   bench_facade [folder] [--pairs N]     the timed comparison (folder default: <temp>/vlk-bench-facade)
//   bench_facade [folder] --only ours|taglib [--kind EXT] [--passes N]
//                                         one reader alone, for a profiler or callgrind
//
// The corpus is made in the folder on the first run by make_facade_corpus.py beside this file.

#include "bench/BenchSupport.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using bench::median;
using bench::spread;

constexpr int kDefaultPairs = 9;

// What both readers are asked for, in the same units: channels as a count, seconds whole.
struct Record {
    QString title;
    QString artist;
    QString album;
    int track = 0;
    int year = 0;
    int seconds = 0;
    int rate = 0;
    int channels = 0;
};

struct Corpus {
    QStringList kinds; // in the order the table prints them
    QMap<QString, QStringList> files;
};

bool makeCorpus(const QString& folder)
{
    if (QFile::exists(folder + QStringLiteral("/corpus.done")))
        return true;
    std::printf("making the corpus in %s\n", qPrintable(folder));
    std::fflush(stdout);
    QDir().mkpath(folder);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(VLK_BENCH_SOURCE_DIR "/make_facade_corpus.py"), folder});
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Corpus listCorpus(const QString& folder, const QString& onlyKind)
{
    Corpus corpus;
    for (const char* kind : {"mp3", "flac", "ogg", "m4a", "wma", "wv", "mpc"}) {
        const QString extension = QString::fromLatin1(kind);
        if (!onlyKind.isEmpty() && extension != onlyKind)
            continue;
        QStringList names = QDir(folder).entryList({QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
        for (QString& name : names)
            name = folder + QLatin1Char('/') + name;
        if (!names.isEmpty()) {
            corpus.kinds << extension;
            corpus.files.insert(extension, names);
        }
    }
    return corpus;
}

Record readWithFacade(const QString& path)
{
    Record record;
    TDRVAudioFile facade;
    if (!facade.LoadFromFile(path))
        return record;
    const TDRVAbstractFile* stream = facade.ActiveFileClass();
    record.title = facade.Title();
    record.artist = facade.Artist();
    record.album = facade.Album();
    record.track = std::max(facade.CurrentTrack(), 0);
    // A year is a recording date in most tags; WMA's own year field is its release date.
    record.year = facade.RecordingDate().Year;
    if (record.year <= 0)
        record.year = facade.ReleaseDate().Year;
    record.year = std::max(record.year, 0);
    record.seconds = static_cast<int>(stream->Duration());
    record.rate = static_cast<int>(stream->SampleRate());
    record.channels = stream->Channels();
    // MPEG audio reports its channel mode, of which only mode 3 is one channel.
    if (stream->FileType() == QLatin1String("MPEG"))
        record.channels = record.channels == 3 ? 1 : 2;
    return record;
}

QString fromTagLib(const TagLib::String& text)
{
    return QString::fromStdWString(text.toWString());
}

Record readWithTagLib(const QString& path)
{
    Record record;
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
    if (file.isNull())
        return record;
    if (const TagLib::Tag* tag = file.tag()) {
        record.title = fromTagLib(tag->title());
        record.artist = fromTagLib(tag->artist());
        record.album = fromTagLib(tag->album());
        record.track = static_cast<int>(tag->track());
        record.year = static_cast<int>(tag->year());
    }
    if (const TagLib::AudioProperties* stream = file.audioProperties()) {
        record.seconds = stream->lengthInSeconds();
        record.rate = stream->sampleRate();
        record.channels = stream->channels();
    }
    return record;
}

// The field where two records part and the values, empty when they agree. Whole seconds are allowed one apart:
// we round a length to the nearest second where TagLib cuts it off.
QString difference(const Record& ours, const Record& theirs, QString* field)
{
    auto text = [field](const char* name, const QString& a, const QString& b) {
        *field = QLatin1String(name);
        return QStringLiteral("%1: ours \"%2\", TagLib \"%3\"").arg(QLatin1String(name), a, b);
    };
    auto number = [&text](const char* name, int a, int b) { return text(name, QString::number(a), QString::number(b)); };
    if (ours.title != theirs.title)
        return text("title", ours.title, theirs.title);
    if (ours.artist != theirs.artist)
        return text("artist", ours.artist, theirs.artist);
    if (ours.album != theirs.album)
        return text("album", ours.album, theirs.album);
    if (ours.track != theirs.track)
        return number("track", ours.track, theirs.track);
    if (ours.year != theirs.year)
        return number("year", ours.year, theirs.year);
    if (std::abs(ours.seconds - theirs.seconds) > 1)
        return number("seconds", ours.seconds, theirs.seconds);
    if (ours.rate != theirs.rate)
        return number("sample rate", ours.rate, theirs.rate);
    if (ours.channels != theirs.channels)
        return number("channels", ours.channels, theirs.channels);
    return {};
}

int checkRecords(const Corpus& corpus)
{
    int disagreements = 0;
    int files = 0;
    QMap<QString, int> byField; // "kind field", for the summary
    for (const QString& kind : corpus.kinds) {
        for (const QString& path : corpus.files.value(kind)) {
            ++files;
            const Record ours = readWithFacade(path);
            QString field = QStringLiteral("unread");
            const QString differs = difference(ours, readWithTagLib(path), &field);
            if (ours.rate == 0 && differs.isEmpty())
                std::printf("%s: neither reader read it\n", qPrintable(QFileInfo(path).fileName()));
            else if (!differs.isEmpty())
                std::printf("%s: %s\n", qPrintable(QFileInfo(path).fileName()), qPrintable(differs));
            else
                continue;
            ++disagreements;
            ++byField[kind + QLatin1Char(' ') + field];
        }
    }
    std::printf("record check: %d of %d files disagree\n", disagreements, files);
    for (auto it = byField.cbegin(); it != byField.cend(); ++it)
        std::printf("  %s: %d files\n", qPrintable(it.key()), it.value());
    return disagreements;
}

using Reader = Record (*)(const QString&);

// One pass over every file; the seconds each kind took are added to `seconds`.
void timePass(const Corpus& corpus, Reader read, QMap<QString, std::vector<double>>& seconds)
{
    using Clock = std::chrono::steady_clock;
    volatile int sink = 0; // the records are used, so no read can be dropped
    for (const QString& kind : corpus.kinds) {
        const auto start = Clock::now();
        for (const QString& path : corpus.files.value(kind)) {
            const Record record = read(path);
            sink = sink + record.title.size() + record.rate;
        }
        seconds[kind].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
}


void printRow(const QString& label, int files, const std::vector<double>& ours, const std::vector<double>& theirs)
{
    const std::vector<double> ratios = bench::pairedRatios(ours, theirs);
    const double ourMedian = median(ours);
    const double theirMedian = median(theirs);
    std::printf("%-6s %6d %10.1f %11s %10.1f %11s %7.2f %7.2f %11s%s\n", qPrintable(label), files,
                ourMedian * 1e6 / files, qPrintable(spread(ours)), theirMedian * 1e6 / files, qPrintable(spread(theirs)),
                ourMedian / theirMedian, median(ratios), qPrintable(spread(ratios)),
                median(ratios) > 1.0 ? "  slower than TagLib" : "");
}

int runOnly(const Corpus& corpus, const QString& reader, int passes)
{
    const Reader read = reader == QLatin1String("taglib") ? readWithTagLib : readWithFacade;
    QMap<QString, std::vector<double>> seconds;
    for (int i = 0; i < passes; ++i)
        timePass(corpus, read, seconds);
    for (const QString& kind : corpus.kinds)
        std::printf("%-6s %6lld files, median %.1f us a file\n", qPrintable(kind),
                    static_cast<long long>(corpus.files.value(kind).size()),
                    median(seconds[kind]) * 1e6 / corpus.files.value(kind).size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto option = [&args](const QString& name, const QString& fallback) {
        const int at = args.indexOf(name);
        if (at < 0 || at + 1 >= args.size())
            return fallback;
        const QString value = args.at(at + 1);
        args.remove(at, 2);
        return value;
    };
    const int pairs = std::max(option(QStringLiteral("--pairs"), QString::number(kDefaultPairs)).toInt(), 1);
    const QString only = option(QStringLiteral("--only"), {});
    const QString kind = option(QStringLiteral("--kind"), {});
    const int passes = std::max(option(QStringLiteral("--passes"), QStringLiteral("1")).toInt(), 1);
    const QString folder = args.isEmpty() ? QDir::tempPath() + QStringLiteral("/vlk-bench-facade") : args.first();

    if (!makeCorpus(folder)) {
        std::fprintf(stderr, "making the corpus failed\n");
        return 1;
    }
    const Corpus corpus = listCorpus(folder, kind);
    if (corpus.kinds.isEmpty()) {
        std::fprintf(stderr, "no files in %s\n", qPrintable(folder));
        return 1;
    }
    if (!only.isEmpty())
        return runOnly(corpus, only, passes);

    // Also the warm-up: after it both readers meet files in the page cache.
    const int disagreements = checkRecords(corpus);

    QMap<QString, std::vector<double>> ours;
    QMap<QString, std::vector<double>> theirs;
    for (int pair = 0; pair < pairs; ++pair) {
        if (pair % 2 == 0) {
            timePass(corpus, readWithFacade, ours);
            timePass(corpus, readWithTagLib, theirs);
        } else {
            timePass(corpus, readWithTagLib, theirs);
            timePass(corpus, readWithFacade, ours);
        }
    }

    std::printf("\n%d alternating pairs; time per file in microseconds, median and spread (lowest/highest run)\n", pairs);
    std::printf("%-6s %6s %10s %11s %10s %11s %7s %7s %11s\n", "kind", "files", "ours", "spread", "TagLib", "spread",
                "ratio", "paired", "spread");
    std::vector<double> mixOurs(static_cast<size_t>(pairs), 0.0);
    std::vector<double> mixTheirs(static_cast<size_t>(pairs), 0.0);
    int total = 0;
    for (const QString& k : corpus.kinds) {
        const int files = static_cast<int>(corpus.files.value(k).size());
        total += files;
        printRow(k, files, ours[k], theirs[k]);
        for (int i = 0; i < pairs; ++i) {
            mixOurs[static_cast<size_t>(i)] += ours[k][static_cast<size_t>(i)];
            mixTheirs[static_cast<size_t>(i)] += theirs[k][static_cast<size_t>(i)];
        }
    }
    printRow(QStringLiteral("mix"), total, mixOurs, mixTheirs);
    std::printf("ratio: ours/TagLib of the medians; paired: the median and spread of each pair's own ratio\n");
    return disagreements == 0 ? 0 : 2;
}
