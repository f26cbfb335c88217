// An ID3v2 tag at the start of the input: header, extended header, frames, pictures.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileID3v2TagClass tag;
    fuzz::tolerate([&] { tag.LoadFromStream(&stream, QStringLiteral("fuzz.mp3"), 0, TSeekOrigin::soBeginning); });
    fuzz::exerciseTag(tag);
    return 0;
}
