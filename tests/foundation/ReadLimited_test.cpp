/*
 * Checks vlk::readAtMost on an in-memory QBuffer. Each case expects the smaller of the data size
 * and the limit plus one, read from the start of the data. For example, 1000 bytes with a limit of
 * 10 give 11.
 */
#include "foundation/ReadLimited.h"

#include <QBuffer>

#include <gtest/gtest.h>

// What is read stops one byte past the limit, whatever the pieces, so callers tell "too large" by
// the length alone.
TEST(ReadLimited, StopsOneBytePastTheLimitAcrossPieces)
{
    // The last two cases are megabytes long, so the data is read in more than one piece.
    constexpr qint64 MiB = 1024 * 1024;
    struct Case {
        const char* what;
        qint64 size;
        qint64 limit;
        qint64 expected;
    } const cases[] = {
        { "empty", 0, 10, 0 },
        { "below the limit", 5, 10, 5 },
        { "exactly the limit", 10, 10, 10 },
        { "past the limit", 11, 10, 11 },
        { "far past the limit", 1000, 10, 11 },
        { "several pieces", 3 * MiB + MiB / 2, 4 * MiB, 3 * MiB + MiB / 2 },
        { "past the limit in the third piece", 3 * MiB, 2 * MiB + 7, 2 * MiB + 8 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray data(c.size, '\0');
        // The bytes follow i % 251, so a piece that is repeated or out of place does not compare
        // equal to data.left; 251 does not divide any power of two.
        for (qint64 i = 0; i < c.size; ++i)
            data[i] = char(i % 251);
        QBuffer device(&data);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const QByteArray read = vlk::readAtMost(device, c.limit);
        ASSERT_EQ(read.size(), c.expected);
        EXPECT_TRUE(read == data.left(c.expected));
    }
}
