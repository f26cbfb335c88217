// The Ogg Vorbis analyser (first pages, identification header, last page), then the comment block
// it points at, as the facade reads an Ogg file.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/ogg/OggCommentPage.h"
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileOGGVorbisFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    if (file.VorbisCommentsOffset() >= 0) {
        TDRVAudioFileVorbisCommentTag tag;
        fuzz::tolerate([&] {
            tag.LoadFromStream(&stream, QString(), file.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
        });
        fuzz::exerciseTag(tag);
    }
    OggCommentPage page;
    fuzz::tolerate([&] { page.Read(stream, 0); });
    return 0;
}
