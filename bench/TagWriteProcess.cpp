// Our tag writer as a process of its own, for bench_tag_writers to time against a peer program
// doing the same change: it applies an ID3v2 tag cache to an audio file through the save step the
// program runs (TThrededTagUpdateManager::ApplyCachedTags) and does nothing else. It is apart from
// the benchmark so that it links the tag library alone and starts no application object: the save
// step needs neither an event loop nor the program's folders.
//
//   bench_tag_write FILE CACHE [FILE CACHE ...]   writes each cache's tags into its file, in turn
//                                                  (an album's tracks, as a split saves them);
//                                                  exit code 0 when every one was written; a CACHE
//                                                  "ID32,ID31" hands over an ID3v1 cache beside the
//                                                  ID3v2 one, as the split does for MP3 tracks
//   bench_tag_write --idle                         starts and ends: the process's own cost

#include "taglib/facade/CachedTagApplication.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--idle") == 0)
        return 0;
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s FILE CACHE [FILE CACHE ...] | --idle\n", argv[0]);
        return 2;
    }
    bool allWritten = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        TSaveErrorList errors;
        const QStringList caches = QFile::decodeName(argv[i + 1]).split(QLatin1Char(','));
        const bool ok = TThrededTagUpdateManager::ApplyCachedTags(QFile::decodeName(argv[i]), caches.first(),
            caches.value(1), QString(), -1, false, true, false, false, &errors);
        if (!ok && !errors.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(errors.first().ExceptionMessage));
        allWritten = allWritten && ok;
    }
    return allWritten ? 0 : 1;
}
