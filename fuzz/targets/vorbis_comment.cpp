// A Vorbis comment block as FLAC stores it: vendor, count, then KEY=value comments.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileVorbisCommentTag tag;
    tag.SetIsFLAC(true);
    fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning); });
    fuzz::exerciseTag(tag);
    return 0;
}
