// An APEv2 tag that ends at the end of the input or before an ID3v1 tag.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    MemoryStream stream(fuzz::bytesOf(data, size));
    // Where the facade looks: at the very end, and before an ID3v1 tag.
    for (const qint64 offset : { qint64(0), qint64(-128) }) {
        TDRVAPEv2Tag tag;
        fuzz::tolerate([&] { tag.LoadFromStream(&stream, QString(), offset, TSeekOrigin::soEnd); });
        fuzz::exerciseTag(tag);
    }
    return 0;
}
