/*
 * Tests a read-only byte view and its encoder counterpart. One parameterised suite drives every
 * fixed-width integer reader through a function-pointer table. Plain tests cover the contract that
 * reads outside the data return 0 and clear the ok flag. They also cover range checks, clipped
 * sub-ranges, pattern search, synch-safe decoding with and without top-bit masking, and ByteEncode
 * round trips.
 */
#include "taglib/model/ByteView.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Byte i holds i+1, so any expected value can be read straight off the offsets.
const QByteArray Sample = QByteArray::fromHex("0102030405060708090A");

struct IntCase {
    const char* name;
    // A plain function pointer, filled from the captureless lambdas that READ builds.
    quint64 (*read)(const ByteView&, qint64, bool*);
    int width;
    qint64 offset;
    quint64 expected;
};

class ByteViewIntegers : public ::testing::TestWithParam<IntCase> { };

TEST_P(ByteViewIntegers, ReadsInsideAndRefusesOutside)
{
    const IntCase& c = GetParam();
    const ByteView view(Sample);
    bool ok = false;
    // For example, u24le at offset 1 takes 02 03 04 least significant first, giving 0x040302.
    EXPECT_EQ(c.read(view, c.offset, &ok), c.expected);
    EXPECT_TRUE(ok);
    // The last position where the field still fits, and one further where it does not.
    c.read(view, Sample.size() - c.width, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.read(view, Sample.size() - c.width + 1, &ok), 0u);
    EXPECT_FALSE(ok);
}

#define READ(fn) [](const ByteView& v, qint64 o, bool* ok) -> quint64 { return v.fn(o, ok); }
INSTANTIATE_TEST_SUITE_P(Widths, ByteViewIntegers,
    ::testing::Values(IntCase { "u16be", READ(uint16BE), 2, 0, 0x0102 },
        IntCase { "u16le", READ(uint16LE), 2, 0, 0x0201 },
        IntCase { "u24be", READ(uint24BE), 3, 1, 0x020304 },
        IntCase { "u24le", READ(uint24LE), 3, 1, 0x040302 },
        IntCase { "u32be", READ(uint32BE), 4, 2, 0x03040506 },
        IntCase { "u32le", READ(uint32LE), 4, 2, 0x06050403 },
        IntCase { "u64be", READ(uint64BE), 8, 2, 0x030405060708090AULL },
        IntCase { "u64le", READ(uint64LE), 8, 0, 0x0807060504030201ULL }),
    [](const auto& info) { return std::string(info.param.name); });
#undef READ

TEST(ByteView, OutOfRangeReadsAnswerZeroAndSayNotOk)
{
    const ByteView view(Sample);
    // Offset 9 leaves only one byte for a 2-byte read, and 10 is the end itself; the extreme
    // values check that the bounds test does not wrap around.
    const qint64 hostile[]
        = { -1, 9, 10, 11, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() };
    for (qint64 offset : hostile) {
        bool ok = true;
        EXPECT_EQ(view.uint16BE(offset, &ok), 0u) << offset;
        EXPECT_FALSE(ok) << offset;
        // Without an ok pointer the reads still answer 0.
        EXPECT_EQ(view.uint32LE(offset), 0u) << offset;
        EXPECT_EQ(view.synchSafeUInt32(offset), 0u) << offset;
    }
    // at() answers 0 for any index outside 0..size-1 instead of failing.
    EXPECT_EQ(view.at(10), 0);
    EXPECT_EQ(view.at(-1), 0);
    EXPECT_EQ(view.at(9), 0x0A);
}

TEST(ByteView, HasChecksBySubtraction)
{
    const ByteView view(Sample);
    EXPECT_TRUE(view.has(0, 10));
    // A zero-length range at the very end still counts as inside.
    EXPECT_TRUE(view.has(10, 0));
    EXPECT_FALSE(view.has(1, 10));
    // Huge lengths or offsets must be refused, not wrapped into a small sum.
    EXPECT_FALSE(view.has(5, std::numeric_limits<qint64>::max()));
    EXPECT_FALSE(view.has(std::numeric_limits<qint64>::max(), 2));
    EXPECT_FALSE(view.has(2, -1));
}

TEST(ByteView, MidClipsToTheData)
{
    const ByteView view(Sample);
    // Only two bytes remain from offset 8, so the request for 100 is cut to 09 0A.
    EXPECT_EQ(view.bytes(8, 100), QByteArray::fromHex("090A"));
    EXPECT_EQ(view.mid(3).size(), 7);
    EXPECT_TRUE(view.mid(10, 1).isEmpty());
    EXPECT_TRUE(view.mid(-4, 2).isEmpty());
    // mid(2,4) is 03 04 05 06, and offsets then count from that start, so offset 2 reads 05 06.
    EXPECT_EQ(view.mid(2, 4).uint16BE(2), 0x0506);

    // The part without a copy is clipped the same way.
    EXPECT_EQ(view.view(8, 100), QByteArray::fromHex("090A"));
    EXPECT_EQ(view.view(3).size(), 7);
    EXPECT_TRUE(view.view(10, 1).isEmpty());
    EXPECT_TRUE(view.view(-4, 2).isEmpty());
    EXPECT_EQ(view.view(2, 0).size(), 0);
}

TEST(ByteView, PatternMatching)
{
    const ByteView view(QByteArray("xxID3yyID3"));
    EXPECT_TRUE(view.matches(2, "ID3"));
    // At offset 8 only "D3" remains, so the three-byte pattern cannot match.
    EXPECT_FALSE(view.matches(8, "ID3"));
    EXPECT_FALSE(view.startsWith("ID3"));
    EXPECT_EQ(view.indexOf("ID3"), 2);
    EXPECT_EQ(view.indexOf("ID3", 3), 7);
    EXPECT_EQ(view.indexOf("ID3", 50), -1);
    EXPECT_EQ(view.indexOf("ID3", -1), -1);
}

TEST(ByteView, SynchSafeRoundTripAndSignedForms)
{
    // Each byte contributes 7 bits: 02 gives 2*128, plus 01, for 257.
    EXPECT_EQ(ByteView(QByteArray::fromHex("00000201")).synchSafeUInt32(0), 257u);
    EXPECT_EQ(ByteView(QByteArray::fromHex("7F7F7F7F")).synchSafeUInt32(0), 0x0FFFFFFFu);
    for (quint32 v : { 0u, 1u, 127u, 128u, 257u, 0x0FFFFFFFu })
        EXPECT_EQ(ByteView(ByteEncode::synchSafeUInt32(v)).synchSafeUInt32(0), v);
    // Encoding keeps only the low 28 bits, so all ones becomes 7F7F7F7F.
    EXPECT_EQ(ByteEncode::synchSafeUInt32(0xFFFFFFFFu), QByteArray::fromHex("7F7F7F7F"));
    // Unmasked, a set top bit carries into the next group instead of vanishing.
    struct Case {
        const char* hex;
        quint32 masked;
        quint32 unmasked;
    };
    // With 00008100, masking gives 0x01*128=128, while unmasked gives 0x81*128. With FFFFFFFF
    // unmasked, 255*(2^21+2^14+2^7+1) is 255*0x204081.
    for (const Case& c : { Case{"00000201", 257, 257}, Case{"00000080", 0, 128}, Case{"00008100", 128, 129 * 128},
             Case{"FFFFFFFF", 0x0FFFFFFF, 255u * 0x204081u} }) {
        const ByteView view(QByteArray::fromHex(c.hex));
        EXPECT_EQ(view.synchSafeUInt32(0), c.masked) << c.hex;
        EXPECT_EQ(view.synchSafeUInt32(0, nullptr, ByteView::TopBits::Unmasked), c.unmasked) << c.hex;
    }
    bool ok = true;
    // Three bytes cannot hold a four-byte field, so even the unmasked form refuses.
    EXPECT_EQ(ByteView(QByteArray::fromHex("FFFFFF")).synchSafeUInt32(0, &ok, ByteView::TopBits::Unmasked), 0u);
    EXPECT_FALSE(ok);

    // The signed readers reinterpret the same bits, so 0xFFFFFFFE reads as -2.
    EXPECT_EQ(ByteView(ByteEncode::uint32LE(0xFFFFFFFE)).int32LE(0), -2);
    EXPECT_EQ(ByteView(ByteEncode::uint16BE(0x8000)).int16BE(0), -32768);
    EXPECT_EQ(ByteEncode::uint24BE(0x123456), QByteArray::fromHex("123456"));
    EXPECT_EQ(ByteEncode::uint64LE(0x0102030405060708ULL), QByteArray::fromHex("0807060504030201"));
}

} // namespace
