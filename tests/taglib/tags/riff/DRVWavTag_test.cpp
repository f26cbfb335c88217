/*
 * Tests how a WAV LIST chunk is read into a TDRVWavTag and written back. Sub-chunk bytes are built
 * with sub() and placed after a 12-byte filler. load() sets the list size and seeks there, and
 * keys() flattens the fields as "key=content" for comparison. The cases cover missing pad bytes,
 * chunks that stop the list, oversized items, tiny list sizes, the field cap, size prediction,
 * saving, and clearing numeric keys.
 */
#include "taglib/tags/riff/DRVWavTag.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"

#include <gtest/gtest.h>

namespace {

// Writes a key, a little-endian 32-bit size, the data, and a zero pad when the data length is odd.
QByteArray sub(const char* key, const QByteArray& data)
{
    QByteArray bytes(key, 4);
    bytes += ByteEncode::uint32LE(quint32(data.size()));
    bytes += data;
    if (data.size() % 2)
        bytes.append('\0');
    return bytes;
}

// Loads sub-chunks that sit after a 12-byte prefix, as they do inside a file.
void load(TDRVWavTag& ATag, MemoryStream& AStream, qint64 AListSize)
{
    // The list size given to the tag counts four bytes more than the items. The tiny-size test
    // shows that sizes of 4 and below read nothing.
    ATag.SetLISTSize(quint32(AListSize + 4));
    ATag.LoadFromStream(&AStream, QString(), 12, TSeekOrigin::soBeginning);
}

QStringList keys(const TDRVWavTag& ATag)
{
    QStringList list;
    for (int i = 0; i < ATag.FieldCount(); ++i)
        list << ATag.Field(i)->Key() + QLatin1Char('=') + ATag.Field(i)->Content();
    return list;
}

// ICMT declares 3 bytes with no pad after them, so IGNR starts at an odd offset. The loader must
// still find it. EndPosition lands exactly at the end of the items.
TEST(WavTag, LoadsSubChunksWithAndWithoutPad)
{
    const QByteArray items = sub("INAM", QByteArray("ab\0", 3))
        + sub("IART", QByteArray("xyz\0", 4))
        // A writer that leaves out the pad byte: the next key follows at once.
        + QByteArray("ICMT\x03\0\0\0c!\0", 11) + sub("IGNR", QByteArray("Pop\0", 4));
    MemoryStream in(QByteArray(12, 'P') + items);
    TDRVWavTag tag;
    load(tag, in, items.size());
    EXPECT_EQ(keys(tag),
        QStringList({ QStringLiteral("INAM=ab"), QStringLiteral("IART=xyz"), QStringLiteral("ICMT=c!"),
            QStringLiteral("IGNR=Pop") }));
    EXPECT_EQ(tag.EndPosition(), 12 + items.size());
}

// Each stop chunk ends the field list, so the IART after it is never read. For cue and adtl the
// end position is the end of the stop chunk. For smpl and xSMP it jumps to the declared end of the
// list.
TEST(WavTag, ListEndsAtCueListOrSampleChunks)
{
    struct Case {
        QByteArray stop;
        bool jumpsToListEnd;
    };
    const QByteArray first = sub("INAM", QByteArray("t\0", 2));
    const Case cases[] = {
        { sub("cue ", QByteArray(8, 'c')), false },
        { sub("LIST", QByteArray("adtl", 4)), false },
        { sub("smpl", QByteArray(8, 's')), true },
        { sub("xSMP", QByteArray(8, 's')), true },
    };
    for (const Case& c : cases) {
        const QByteArray items = first + c.stop + sub("IART", QByteArray("no\0", 3));
        MemoryStream in(QByteArray(12, 'P') + items + QByteArray(20, 'A'));
        TDRVWavTag tag;
        load(tag, in, items.size());
        EXPECT_EQ(keys(tag), QStringList(QStringLiteral("INAM=t"))) << c.stop.left(4).constData();
        const qint64 stopEnd = 12 + first.size() + c.stop.size();
        EXPECT_EQ(tag.EndPosition(), c.jumpsToListEnd ? 12 + items.size() : stopEnd)
            << c.stop.left(4).constData();
    }
}

// The IART size bytes 00 00 00 40 read little-endian as 0x40000000, which is far beyond the list.
// The item is dropped instead of reading the 100000 trailing bytes as text.
TEST(WavTag, ItemThatRunsPastItsListEndsTheList)
{
    // The lying size would make IART read the audio after the list as its text.
    const QByteArray items = sub("INAM", QByteArray("ok\0", 3)) + QByteArray("IART\0\0\0\x40x\0", 10);
    MemoryStream in(QByteArray(12, 'P') + items + QByteArray(100000, 'A'));
    TDRVWavTag tag;
    load(tag, in, items.size());
    EXPECT_EQ(keys(tag), QStringList(QStringLiteral("INAM=ok")));
}

// Sizes 0 to 5 leave no room for even one 8-byte item header. The field set beforehand is gone
// too, so loading clears the tag first.
TEST(WavTag, TinyListSizesReadNothing)
{
    for (quint32 listSize : { 0u, 3u, 4u, 5u }) {
        MemoryStream in(QByteArray(12, 'P') + sub("INAM", QByteArray("ab\0", 3)));
        TDRVWavTag tag;
        tag.SetContentByKey(QStringLiteral("OLD"), QStringLiteral("gone"));
        tag.SetLISTSize(listSize);
        tag.LoadFromStream(&in, QString(), 12, TSeekOrigin::soBeginning);
        EXPECT_EQ(tag.FieldCount(), 0) << listSize;
    }
}

// Each item is 10 bytes. Fifty more items than the cap are present, but reading stops at
// MaxFieldCount.
TEST(WavTag, ManyTinyItemsStopAtTheCap)
{
    QByteArray items;
    for (int i = 0; i < TDRVWavTag::MaxFieldCount + 50; ++i)
        items += QByteArray("ABCD\x01\0\0\0x\0", 10);
    MemoryStream in(QByteArray(12, 'P') + items);
    TDRVWavTag tag;
    load(tag, in, items.size());
    EXPECT_EQ(tag.FieldCount(), TDRVWavTag::MaxFieldCount);
}

// GetSize is 4 plus each written field's size: INAM "abc" is 12 and IART "xy" is 12. IRTD "0" adds
// nothing and is not written. ClearIntegerTags drops the first ICRD, TRKN, DISC, QUAL and IRTD
// fields but keeps the lowercase "trkn" appended later. After Clear, only the 4 base bytes remain.
TEST(WavTag, SetSizeSaveAndClearIntegerTags)
{
    TDRVWavTag tag;
    tag.SetContentByKey(QStringLiteral("INAM"), QStringLiteral("abc"));
    tag.SetContentByKey(QStringLiteral("IART"), QStringLiteral("xy"));
    tag.SetContentByKey(QStringLiteral("IRTD"), QStringLiteral("0")); // not written
    tag.SetContentByKey(QStringLiteral("inam"), QStringLiteral("abc")); // replaces, not appends
    EXPECT_EQ(tag.FieldCount(), 3);
    EXPECT_EQ(tag.GetSize(), 4 + 12 + 12);
    MemoryStream out;
    tag.SaveToStream(out);
    EXPECT_EQ(out.bytes(), QByteArray("INAM\x04\0\0\0abc\0IART\x03\0\0\0xy\0\0", 24));

    for (const char* key : { "ICRD", "TRKN", "DISC", "QUAL" })
        tag.SetContentByKey(QLatin1String(key), QStringLiteral("1"));
    tag.TagList()->add(new TDRVWAVCommentField(QStringLiteral("trkn"), true));
    tag.ClearIntegerTags();
    EXPECT_EQ(keys(tag),
        QStringList({ QStringLiteral("INAM=abc"), QStringLiteral("IART=xy"), QStringLiteral("trkn=") }))
        << "only the first field of each numeric key goes";

    tag.Clear();
    EXPECT_EQ(tag.FieldCount(), 0);
    EXPECT_EQ(tag.GetSize(), 4);
}

} // namespace
