// Our tag writer as a process of its own, for bench_tag_writers to time against a peer program
// doing the same change: it applies an ID3v2 tag cache to an audio file through the save step the
// program runs (TThrededTagUpdateManager::ApplyCachedTags) and does nothing else. It is apart from
// the benchmark so that it links the tag library alone and starts no application object: the save
// step needs neither an event loop nor the program's folders.
//
//   bench_tag_write FILE CACHE   writes the cache's tags into FILE; exit code 0 when written
//   bench_tag_write --idle       starts and ends: the process's own cost

#include "taglib/facade/CachedTagApplication.h"

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--idle") == 0)
        return 0;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE CACHE | --idle\n", argv[0]);
        return 2;
    }
    TSaveErrorList errors;
    const bool ok = TThrededTagUpdateManager::ApplyCachedTags(QFile::decodeName(argv[1]),
        QFile::decodeName(argv[2]), QString(), QString(), -1, false, true, false, false, &errors);
    if (!ok && !errors.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(errors.first().ExceptionMessage));
    return ok ? 0 : 1;
}
