// The WavPack analyser: block headers and their metadata.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/ape/DRVAudioFileWavePackFile.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileWavePackFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    return 0;
}
