#pragma once

#include "taglib/formats/wave/RIFFChunks.h"

namespace RIFFChunks {

// Saves the new INFO list AList (and AID3v2 into an ID3 chunk where the file has one) into the
// file itself, the audio never written. For a whole file: no damage, its RIFF size ARIFFSize
// telling its length AFileSize, its chunks AChunks ending at AEnd, at most one tag chunk in front
// of its audio or of another chunk. False when it cannot be saved so, nothing changed: the file is
// then rewritten. Raises EVLKException on a failure, saying what the file is left as.
bool saveTagInPlace(const QString& AFilename, const QList<Chunk>& AChunks, quint32 ARIFFSize,
    qint64 AFileSize, qint64 AEnd, const QByteArray& AList, const QByteArray& AID3v2, bool AModifyTime);

} // namespace RIFFChunks
