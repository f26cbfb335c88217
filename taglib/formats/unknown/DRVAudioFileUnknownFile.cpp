/*
 * Marks any file as existing with its stream size, "N/A" version and profile, and zeroed stream
 * figures.
 */
#include "taglib/formats/unknown/DRVAudioFileUnknownFile.h"

void TDRVAudioFileUnknownFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    // Runs first, so the values set below override whatever the base load set.
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FExists = true;
    FVersion = QStringLiteral("N/A");
    FProfileName = QStringLiteral("N/A");
    FBitrate = 0;
    FDuration = 0;
    FSampleRate = 0;
    FChannels = 0;
    FBitsPerSample = 0;
    FFileSize = AStream.size();
}
