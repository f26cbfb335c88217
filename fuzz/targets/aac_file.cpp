// The raw AAC analyser: ADIF and ADTS streams.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/aac/DRVAACFile.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAACFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    return 0;
}
