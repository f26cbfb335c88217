/*
 * Checks the Stream contract on both MemoryStream and FileStream through one parameterised
 * fixture, then the behaviour specific to each. The fixture's make returns a fresh stream holding
 * the given bytes; for the File kind it first writes them to a file in its temporary folder.
 * contentOf rewinds and reads everything back. Reads are short at the end, array reads are capped
 * by what remains, seeks clamp at zero and writes past the end zero-fill. Later tests cover open
 * modes, offsets above 4 GiB, scattered reads and the memory limit.
 */
#include "taglib/model/Stream.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Both kinds of stream must behave alike, so every case runs on each.
enum class Kind { Memory, File };

class StreamBehaviour : public ::testing::TestWithParam<Kind> {
protected:
    // For the File kind the content goes through a real file opened read-write, and failures are
    // reported without stopping the test.
    std::unique_ptr<Stream> make(const QByteArray& content)
    {
        if (GetParam() == Kind::Memory)
            return std::make_unique<MemoryStream>(content);
        const QString path = m_dir.file(QStringLiteral("s.bin"));
        EXPECT_TRUE(vlktest::writeFileBytes(path, content));
        auto file = std::make_unique<FileStream>(path, FileStream::Mode::ReadWrite);
        EXPECT_TRUE(file->isOpen());
        return file;
    }
    // Moves the position to 0 as a side effect.
    QByteArray contentOf(Stream& s)
    {
        s.setPosition(0);
        return s.read(s.size());
    }

    // Lives as long as the fixture, so the file behind a FileStream outlives the stream made in
    // the test body.
    vlktest::TempDir m_dir;
};

TEST_P(StreamBehaviour, ReadsPastTheEndAreShort)
{
    auto s = make("abcdef");
    char buf[16] = {};
    s->seek(4, TSeekOrigin::soBeginning);
    // Only two of sixteen bytes remain after position 4, and a second read gives 0 with the
    // position held at the end.
    EXPECT_EQ(s->read(buf, 16), 2);
    EXPECT_EQ(QByteArray(buf, 2), "ef");
    EXPECT_EQ(s->read(buf, 16), 0);
    EXPECT_EQ(s->position(), 6);

    // Seeking past the end is allowed. Reads there give nothing, and remaining stays at 0 rather
    // than going negative.
    s->seek(100, TSeekOrigin::soBeginning);
    EXPECT_EQ(s->read(buf, 4), 0);
    EXPECT_EQ(s->remaining(), 0);
    quint8 b = 0;
    EXPECT_FALSE(s->readByte(b));
    s->setPosition(3);
    // readExact fails when fewer bytes remain than asked, here 3 of 4.
    EXPECT_FALSE(s->readExact(buf, 4));
}

TEST_P(StreamBehaviour, ArrayReadIsCappedByWhatRemains)
{
    // A lying size field must not turn into a huge allocation.
    auto s = make("0123456789");
    s->setPosition(7);
    // Asking for 2^40 bytes at position 7 returns only the three that are left, and a negative
    // count returns an empty array.
    EXPECT_EQ(s->read(qint64(1) << 40), "789");
    EXPECT_EQ(s->read(-5), QByteArray());
}

TEST_P(StreamBehaviour, SeekFromEachOriginAndClampsAtStart)
{
    auto s = make("0123456789");
    // From the end, -3 gives 7 of 10. A move before the start clamps at 0, even for the lowest
    // qint64, and the highest lands past the end without wrapping negative.
    EXPECT_EQ(s->seek(-3, TSeekOrigin::soEnd), 7);
    EXPECT_EQ(s->seek(-2, TSeekOrigin::soCurrent), 5);
    EXPECT_EQ(s->seek(-100, TSeekOrigin::soCurrent), 0);
    EXPECT_EQ(s->seek(std::numeric_limits<qint64>::min(), TSeekOrigin::soEnd), 0);
    EXPECT_GT(s->seek(std::numeric_limits<qint64>::max(), TSeekOrigin::soEnd), 10);
}

TEST_P(StreamBehaviour, WritePastTheEndFillsTheGapWithZeros)
{
    auto s = make("ab");
    // Writing at 4 in a two-byte stream leaves two zero bytes in the gap.
    s->seek(4, TSeekOrigin::soBeginning);
    EXPECT_EQ(s->write(QByteArray("xy")), 2);
    EXPECT_EQ(s->size(), 6);
    EXPECT_EQ(contentOf(*s), QByteArray("ab\0\0xy", 6));
}

TEST_P(StreamBehaviour, SetSizeTruncatesAndKeepsPositionInside)
{
    auto s = make("0123456789");
    s->setPosition(8);
    // Truncating to 4 pulls position 8 back to the new end. Growing to 6 pads with zeros, and a
    // negative size is refused.
    ASSERT_TRUE(s->setSize(4));
    EXPECT_EQ(s->size(), 4);
    EXPECT_EQ(s->position(), 4);
    ASSERT_TRUE(s->setSize(6));
    EXPECT_EQ(contentOf(*s), QByteArray("0123\0\0", 6));
    EXPECT_FALSE(s->setSize(-1));
}

TEST_P(StreamBehaviour, CopyFromStopsWhereTheSourceEnds)
{
    // Each byte is i * 7 truncated to a char, so any shift in the copy would show.
    QByteArray big(200000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    MemoryStream source(big);
    source.setPosition(10);
    auto target = make("head");
    target->seek(0, TSeekOrigin::soEnd);
    // The count 2^40 is capped by the 199990 bytes left in the source after position 10, and they
    // are appended after "head".
    EXPECT_EQ(target->copyFrom(source, qint64(1) << 40), big.size() - 10);
    EXPECT_EQ(contentOf(*target), "head" + big.mid(10));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StreamBehaviour, ::testing::Values(Kind::Memory, Kind::File),
    [](const auto& info) { return info.param == Kind::Memory ? "Memory" : "File"; });

TEST(FileStream, OpeningAMissingFileAnswersFalse)
{
    vlktest::TempDir dir;
    FileStream s;
    // Read-write does not create a missing file either. The closed stream then reads nothing and
    // reports size 0.
    EXPECT_FALSE(s.open(dir.file(QStringLiteral("missing")), FileStream::Mode::Read));
    EXPECT_FALSE(s.open(dir.file(QStringLiteral("missing")), FileStream::Mode::ReadWrite));
    EXPECT_FALSE(s.isOpen());
    char c = 0;
    EXPECT_EQ(s.read(&c, 1), 0);
    EXPECT_EQ(s.size(), 0);
}

TEST(FileStream, ReadModeRefusesWritesAndCreateEmptiesTheFile)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.bin"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, "keep"));
    {
        FileStream s(path, FileStream::Mode::Read);
        ASSERT_TRUE(s.isOpen());
        // A read-only stream writes nothing, and the file keeps its bytes.
        EXPECT_EQ(s.write(QByteArray("x")), 0);
    }
    EXPECT_EQ(vlktest::readFileBytes(path), "keep");
    {
        // Create opens an existing file with size 0.
        FileStream s(path, FileStream::Mode::Create);
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(s.size(), 0);
    }
}

TEST(FileStream, PositionsBeyondFourGigabytes)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("sparse.bin"));
    // 5 GiB plus 3 bytes, past any 32-bit offset.
    const qint64 far = (qint64(5) << 30) + 3;
    {
        FileStream s(path, FileStream::Mode::Create);
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(s.seek(far, TSeekOrigin::soBeginning), far);
        // Writing one byte there makes a sparse file; where the folder cannot hold it, the test is
        // skipped instead of failing.
        if (s.write(QByteArray("Z")) != 1)
            GTEST_SKIP() << "the temporary folder cannot hold a sparse 5 GiB file";
        EXPECT_EQ(s.size(), far + 1);
    }
    FileStream s(path, FileStream::Mode::Read);
    // Seeking -1 from the end of the reopened file must land on the same far offset.
    EXPECT_EQ(s.seek(-1, TSeekOrigin::soEnd), far);
    EXPECT_EQ(s.read(1), "Z");
}

TEST(FileStream, ScatteredReadsOfAReadOnlyFileReturnTheFileBytes)
{
    // Reads that start in one block and end in another, reads larger than a block, reads that
    // run past the end, and more blocks touched than are kept: each must give the file's bytes.
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("r.bin"));
    // 200 KiB plus 77 bytes, filled from a fixed seed so every run reads the same data.
    QByteArray content(200 * 1024 + 77, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char& c : content) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    ASSERT_TRUE(vlktest::writeFileBytes(path, content));
    FileStream s(path, FileStream::Mode::Read);
    ASSERT_TRUE(s.isOpen());
    // Reads starting just before multiples of 16384 cross those boundaries, and 100 + 70000 spans
    // several. The descending run from 170000 jumps far back each time. The last three run past
    // the end or start at or beyond it.
    const std::pair<qint64, qint64> reads[] = { { 0, 10 }, { 16380, 10 }, { 16384 * 3 - 1, 2 }, { 100, 70000 },
        { content.size() - 5, 100 }, { 5000, 16384 }, { 170000, 5 }, { 130000, 1 }, { 90000, 1 }, { 50000, 1 },
        { 10, 10 }, { 0, content.size() + 10 }, { content.size(), 4 }, { content.size() + 100, 4 } };
    for (const auto& [offset, count] : reads) {
        s.setPosition(offset);
        const QByteArray got = s.read(count);
        EXPECT_EQ(got, content.mid(offset, count)) << offset << "+" << count;
        // The position advances by exactly what was returned, including 0 past the end.
        EXPECT_EQ(s.position(), offset + got.size()) << offset;
    }
}

TEST(MemoryStream, RefusesToGrowBeyondItsLimit)
{
    MemoryStream s;
    // At MaxSize a write would grow the stream beyond the limit, so it writes nothing and the size
    // stays 0. setSize beyond the limit is refused too.
    s.seek(MemoryStream::MaxSize, TSeekOrigin::soBeginning);
    EXPECT_EQ(s.write(QByteArray("x")), 0);
    EXPECT_EQ(s.size(), 0);
    EXPECT_FALSE(s.setSize(MemoryStream::MaxSize + 1));
}

} // namespace
