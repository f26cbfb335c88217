// The Monkey's Audio analyser: old and new headers.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/ape/DRVAudioFileMonkeyFile.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileMonkeyFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    return 0;
}
