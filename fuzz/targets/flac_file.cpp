// The FLAC metadata chain, then its comment block and pictures, as the facade reads a FLAC file.
#include "fuzz/FuzzSupport.h"
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVAudioFileFLACFile file;
    fuzz::tolerate([&] { file.LoadFromStream(stream, QString(), 0); });
    fuzz::exerciseFile(file);
    TDRVAudioFileVorbisCommentTag tag;
    tag.SetIsFLAC(true);
    if (file.VorbisCommentsOffset() >= 0) {
        fuzz::tolerate([&] {
            tag.LoadFromStream(&stream, QString(), file.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
        });
    }
    fuzz::tolerate([&] { tag.LoadPictures(stream, file.PictureOffsets()); });
    fuzz::exerciseTag(tag);
    return 0;
}
