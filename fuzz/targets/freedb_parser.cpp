// A FreeDB disc record as UTF-8 text, parsed twice into one parser as a second record appends.
#include "engine/FreeDBParser.h"
#include "fuzz/FuzzSupport.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QString record = QString::fromUtf8(fuzz::bytesOf(data, size));
    TFreeDBParser parser;
    parser.Parse(record);
    parser.Parse(record);
    volatile qsizetype sink = parser.Album().size() + parser.AlbumArtist().size() + parser.DiscID().size()
        + parser.Genre().size() + parser.Year() + parser.Titles().join(QString()).size();
    (void)sink;
    return 0;
}
