// The MPEG audio analyser, started where the facade starts it: after a leading ID3v2 tag.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    qint64 audioStart = 0;
    {
        TDRVAudioFileID3v2TagClass tag;
        fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning); });
        if (tag.Exists())
            audioStart = tag.Size();
    }
    TDRVAudioFileMPEGFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), audioStart); });
    fuzz::exerciseFile(file);
    return 0;
}
