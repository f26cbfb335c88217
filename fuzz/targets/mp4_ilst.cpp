// The items of an MP4 "meta" atom.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/mp4/M4ATag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    // The input is a "meta" atom; the tag reads from just past its header.
    TM4ATag tag;
    fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), 8, TSeekOrigin::soBeginning); });
    fuzz::exerciseTag(tag);
    return 0;
}
