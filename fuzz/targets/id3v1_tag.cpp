// An ID3v1 tag in the last 128 bytes of the input.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    TDRVID3v1Tag tag;
    fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), -128, TSeekOrigin::soEnd); });
    fuzz::exerciseTag(tag);
    return 0;
}
