// Opens 2,000 tagged files of mixed kinds through the audio-file facade and reads their stream and
// merged tag properties, then does the same with TagLib, and prints files per second for both.
//
//   bench_facade [folder]   (the files are made there on the first run; default: the temp folder)

#include "bench/BenchSupport.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using bench::run;

constexpr int kFiles = 2000;
constexpr int kRuns = 3;

// Four short encodes, copied and tagged with mutagen in one run.
QStringList makeFiles(const QString& folder)
{
    QDir dir(folder);
    dir.mkpath("bench_facade");
    dir.cd("bench_facade");
    const QStringList kinds { "mp3", "mpc", "m4a", "wv" };
    QStringList files;
    for (int i = 0; i < kFiles; ++i)
        files << dir.filePath(QStringLiteral("f%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(kinds[i % kinds.size()]));
    if (QFile::exists(files.last()))
        return files;

    const QString wav = dir.filePath("src.wav");
    run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "20", "pinknoise" });
    run("lame", { "--quiet", "-V", "4", wav, dir.filePath("src.mp3") });
    run("mpcenc", { "--silent", "--overwrite", wav, dir.filePath("src.mpc") });
    run("ffmpeg", { "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", dir.filePath("src.m4a") });
    run("wavpack", { "-q", "-y", wav, "-o", dir.filePath("src.wv") });
    const char* script = R"(
import sys, shutil, os
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, TCON, TDRC, COMM
from mutagen.apev2 import APEv2
from mutagen.mp4 import MP4
folder = sys.argv[1]
for name in sys.argv[2:]:
    path = os.path.join(folder, name)
    ext = name.rsplit('.', 1)[1]
    shutil.copyfile(os.path.join(folder, 'src.' + ext), path)
    n = int(name[1:5])
    title, artist, album = 'Title %d' % n, 'Artist %d' % (n % 37), 'Album %d' % (n % 101)
    if ext == 'mp3':
        t = ID3()
        for f in (TIT2(encoding=3, text=title), TPE1(encoding=3, text=artist), TALB(encoding=3, text=album),
                  TRCK(encoding=3, text='%d/20' % (n % 20 + 1)), TCON(encoding=3, text='Rock'),
                  TDRC(encoding=3, text='2009'), COMM(encoding=3, lang='eng', desc='', text='bench')):
            t.add(f)
        t.save(path, v2_version=3)
    elif ext == 'm4a':
        t = MP4(path)
        t['\xa9nam'], t['\xa9ART'], t['\xa9alb'] = title, artist, album
        t['trkn'] = [(n % 20 + 1, 20)]
        t['\xa9day'], t['\xa9gen'] = '2009', 'Rock'
        t.save()
    else:
        t = APEv2()
        t['Title'], t['Artist'], t['Album'] = title, artist, album
        t['Track'], t['Year'], t['Genre'] = '%d/20' % (n % 20 + 1), '2009', 'Rock'
        t.save(path)
)";
    QStringList args { "-c", script, dir.path() };
    for (const QString& file : files)
        args << QFileInfo(file).fileName();
    if (!run("/usr/bin/python3", args))
        std::fprintf(stderr, "tagging the files failed\n");
    return files;
}

// Every reader must touch the same values so that neither skips work; the sum keeps the
// compiler from dropping the reads.
qint64 readWithFacade(const QString& path)
{
    TDRVAudioFile facade;
    if (!facade.LoadFromFile(path))
        return 0;
    const TDRVAbstractFile* stream = facade.ActiveFileClass();
    return stream->Duration() + stream->SampleRate() + stream->Bitrate() + stream->Channels()
        + facade.Title().size() + facade.Artist().size() + facade.Album().size() + facade.Genre().size()
        + facade.Comment().size() + facade.CurrentTrack() + facade.ReleaseDate().Year;
}

qint64 readWithTagLib(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FileRef file(name.constData(), true, TagLib::AudioProperties::Average);
    if (file.isNull() || !file.tag() || !file.audioProperties())
        return 0;
    const TagLib::AudioProperties* stream = file.audioProperties();
    const TagLib::Tag* tag = file.tag();
    return stream->lengthInSeconds() + stream->sampleRate() + stream->bitrate() + stream->channels()
        + tag->title().size() + tag->artist().size() + tag->album().size() + tag->genre().size()
        + tag->comment().size() + tag->track() + tag->year();
}

double filesPerSecond(const QStringList& files, const std::function<qint64(const QString&)>& read, qint64& sum)
{
    double best = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        sum = 0;
        for (const QString& file : files)
            sum += read(file);
        const double seconds = timer.nsecsElapsed() / 1e9;
        best = std::max(best, files.size() / seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QStringList files = makeFiles(folder);
    qint64 ours = 0;
    qint64 theirs = 0;
    const double facadeRate = filesPerSecond(files, readWithFacade, ours);
    const double taglibRate = filesPerSecond(files, readWithTagLib, theirs);
    std::printf("files: %lld (mp3, mpc, m4a, wv), best of %d runs\n", static_cast<long long>(files.size()), kRuns);
    std::printf("facade: %10.0f files/s  (checksum %lld)\n", facadeRate, static_cast<long long>(ours));
    std::printf("TagLib: %10.0f files/s  (checksum %lld)\n", taglibRate, static_cast<long long>(theirs));
    std::printf("ratio facade/TagLib: %.2f\n", facadeRate / taglibRate);
    return 0;
}
