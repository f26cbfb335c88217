// The whole reading path: any bytes saved under a supported extension and opened through the
// audio-file facade, which chooses the analyser and every tag reader by that extension. The first
// byte picks the extension, so that one corpus reaches every format.
#include "fuzz/FuzzSupport.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"

#include <QFile>

#include <array>

namespace {

const std::array<const char*, 20> Extensions = { "mp3", "mp2", "mpc", "mp+", "wma", "ape", "flac",
    "fla", "ogg", "id32", "l3", "m4b", "mp4", "m4a", "m4p", "aac", "wav", "wave", "wv", "wvc" };

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QString path = fuzz::scratchPath(
        QStringLiteral("input.") + QLatin1String(Extensions[data[0] % Extensions.size()]));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    TDRVAudioFile audio;
    bool loaded = false;
    fuzz::tolerate([&] { loaded = audio.LoadFromFile(path); });
    if (loaded) {
        fuzz::tolerate([&] {
            (void)audio.Title();
            (void)audio.Artist();
            (void)audio.Album();
            (void)audio.Comment();
            (void)audio.Genre();
            (void)audio.Lyrics();
            (void)audio.CurrentTrack();
            (void)audio.TotalTrack();
            (void)audio.Rating();
            (void)audio.RecordingDate();
            (void)audio.ReleaseDate();
            (void)audio.GetFeaturedArtist();
            (void)audio.AudioStartPosition();
            (void)audio.AudioEndPosition();
            (void)audio.GetTags();
            (void)audio.HasPictures();
            if (TDRVAbstractFile* analyser = audio.ActiveFileClass())
                fuzz::exerciseFile(*analyser);
        });
    }
    fuzz::emptyScratchFolder();
    return 0;
}
