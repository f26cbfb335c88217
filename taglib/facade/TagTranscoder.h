#pragma once

#include <QString>

// Copies the tags of a source audio file onto a file encoded from it in another kind.
class TTagTranscoder {
public:
    TTagTranscoder() = delete;

    // Reads the source, brings its tags into ID3v2 form, writes the tag caches and only then strips
    // the destination and writes the caches into it in its own tag kind. Raises EDRVAudioFile (or
    // EFOpenError) naming the file when the source is missing, unreadable or carries a damaged tag,
    // and when the tags could not be written; the caches are removed on every path.
    static void TranscodeTags(const QString& ASourceFile, const QString& ADestinationFile, int ADBID = -1);
};
