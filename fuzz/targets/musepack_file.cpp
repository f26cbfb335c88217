// The Musepack analyser: stream versions 7 and 8, with their packets.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/musepack/DRVAudioFileMPCFile.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileMPCFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    return 0;
}
