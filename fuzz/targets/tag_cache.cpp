// A track's tag cache file, as the tag update thread applies it to a finished track: the input
// is the cache, the track is a small real file of the kind the first byte picks (from carriers/).
//
// First byte: the kind is its value modulo the number of carriers; bits 4-5 say which cache the
// rest is (0 the ID3v2 cache, 1 the ID3v1 cache, 2 the Lyrics3 cache, 3 the ID3v2 cache of an MPEG
// file that takes APEv2 tags); bit 6 keeps the track's own tags beside the cache's.
//
// A refused save must leave the track as it was; a finished one must leave a file that still
// loads as its kind.
#include "fuzz/FuzzSupport.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

#ifndef VLK_FUZZ_CARRIERS_DIR
#error "VLK_FUZZ_CARRIERS_DIR names the folder of the carrier files"
#endif

namespace {

using fuzz::readAll;
using fuzz::writeAll;

const char* const CarrierExtensions[] = { "mp3", "flac", "ogg", "wav", "wma", "m4a", "wv", "ape", "mpc" };
constexpr int CarrierCount = int(sizeof(CarrierExtensions) / sizeof(CarrierExtensions[0]));

// The carriers are read once; a missing one is a broken checkout, not a finding.
const QByteArray& carrier(int AKind)
{
    static QByteArray carriers[CarrierCount];
    static bool loaded = false;
    if (!loaded) {
        for (int i = 0; i < CarrierCount; ++i) {
            const QString path
                = QStringLiteral(VLK_FUZZ_CARRIERS_DIR "/carrier.") + QLatin1String(CarrierExtensions[i]);
            carriers[i] = readAll(path);
            if (carriers[i].isEmpty()) {
                std::fprintf(stderr, "tag cache: cannot read %s\n", qPrintable(path));
                std::exit(2);
            }
        }
        loaded = true;
    }
    return carriers[AKind];
}

[[noreturn]] void fail(const char* what, const char* kind)
{
    std::fprintf(stderr, "tag cache: %s (%s)\n", what, kind);
    std::abort();
}

bool loadsAsAudio(const QString& path)
{
    TDRVAudioFile check(false, false, false);
    bool loaded = false;
    fuzz::tolerate([&] { loaded = check.LoadFromFile(path, false) && !check.IsUnknownFile(); });
    return loaded;
}

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % CarrierCount;
    const int slot = (data[0] >> 4) & 3;
    const bool copyOriginalTags = (data[0] & 0x40) != 0;
    const char* extension = CarrierExtensions[kind];

    const QString track = fuzz::scratchPath(QStringLiteral("track.") + QLatin1String(extension));
    const QString cache = fuzz::scratchPath(QLatin1String(slot == 1 ? "track.ID31"
            : slot == 2                                             ? "track.L3"
                                                                    : "track.ID32"));
    const QByteArray original = carrier(kind);
    if (!writeAll(track, original) || !writeAll(cache, fuzz::bytesOf(data + 1, size - 1)))
        return 0;
    const bool loadedBefore = loadsAsAudio(track);

    TSaveErrorList errors;
    const bool applied = TThrededTagUpdateManager::ApplyCachedTags(track,
        slot == 0 || slot == 3 ? cache : QString(), slot == 1 ? cache : QString(),
        slot == 2 ? cache : QString(), -1, slot == 3, true, copyOriginalTags, false, &errors);
    if (applied == !errors.isEmpty())
        fail("the result and the error list disagree", extension);
    if (!applied && readAll(track) != original)
        fail("a refused save changed the track", extension);
    if (applied && loadedBefore && !loadsAsAudio(track))
        fail("a finished save left a track that no longer loads", extension);
    fuzz::emptyScratchFolder();
    return 0;
}
