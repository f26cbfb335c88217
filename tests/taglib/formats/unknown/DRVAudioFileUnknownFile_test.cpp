/*
 * Checks that a file of unrecognised content loads as an existing file with its byte size, name
 * and a file time, while the stream properties read as zero, false or "N/A" and the type as "DB".
 * It runs once for an empty file and once for a 1234-byte one.
 */
#include "taglib/formats/unknown/DRVAudioFileUnknownFile.h"

#include "support/test_support.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

namespace {

TEST(UnknownFile, ExistsWithItsSizeAndNoStreamProperties)
{
    vlktest::TempDir dir;
    const QString path = dir.file("data.xyz");
    for (const QByteArray& bytes : { QByteArray(), QByteArray(1234, 'q') }) {
        ASSERT_TRUE(vlktest::writeFileBytes(path, bytes));
        FileStream stream(path, FileStream::Mode::Read);
        TDRVAudioFileUnknownFile file;
        // Values set before loading, so the zero checks below show that loading clears them.
        file.SetBitrate(99);
        file.SetChannels(3);
        file.LoadFromStream(stream, path, 0);
        EXPECT_TRUE(file.Exists());
        // The size is 0 in the first pass and 1234 in the second.
        EXPECT_EQ(file.FileSize(), bytes.size());
        EXPECT_EQ(file.Version(), "N/A");
        EXPECT_EQ(file.ProfileName(), "N/A");
        EXPECT_EQ(file.Bitrate(), 0u);
        EXPECT_EQ(file.Channels(), 0);
        EXPECT_EQ(file.Duration(), 0u);
        EXPECT_FALSE(file.IsVBR());
        EXPECT_EQ(file.FileType(), "DB");
        EXPECT_EQ(file.Filename(), path);
        EXPECT_NE(file.FileTime(), TDRVAbstractFile::NoFileTime);
    }
}

} // namespace
