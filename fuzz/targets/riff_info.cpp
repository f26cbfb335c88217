// The WAVE analyser and the "INFO" list it finds, as the facade reads a WAVE file.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/wave/DRVWAVFile.h"
#include "taglib/tags/riff/DRVWavTag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVWAVFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    if (file.LISTPosition > 0) {
        TDRVWavTag tag;
        tag.SetLISTSize(file.LISTSize);
        fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), file.LISTPosition, TSeekOrigin::soBeginning); });
        fuzz::exerciseTag(tag);
    }
    return 0;
}
