// A Lyrics3 v2.00 tag that ends at the end of the input or before an ID3v1 tag.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    // Where the facade looks: before an ID3v1 tag, and at the very end.
    for (const qint64 offset : { qint64(-128), qint64(0) }) {
        TDRVLyrics3v2Tag tag;
        fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), offset, TSeekOrigin::soEnd); });
        fuzz::exerciseTag(tag);
    }
    return 0;
}
