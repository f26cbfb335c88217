#include "taglib/model/DRVAbstractFile.h"

#include "support/test_support.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class TTestAnalyser : public TDRVAbstractFile {
public:
    bool GetIsVBR() const override { return false; }
    QString GetFileType() const override { return QStringLiteral("DB"); }
};

TEST(AbstractFile, LoadRecordsTheNameAndTheFileTime)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("a.mp3"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, "abc"));
    const QDateTime when(QDate(2011, 7, 14), QTime(13, 45, 31));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    TTestAnalyser a;
    EXPECT_EQ(a.FileTime(), TDRVAbstractFile::NoFileTime);
    MemoryStream s(QByteArray("abc"));
    a.LoadFromStream(s, path, 0);
    EXPECT_EQ(a.Filename(), path);
    // 2011-07-14 13:45:30 (two-second resolution) packed as DOS date and time.
    const quint32 expected
        = ((2011u - 1980u) << 25) | (7u << 21) | (14u << 16) | (13u << 11) | (45u << 5) | 15u;
    EXPECT_EQ(a.FileTime(), expected);
    EXPECT_EQ(s.position(), 0) << "the base reads nothing";

    a.LoadFromStream(s, dir.file(QStringLiteral("missing.mp3")), 0);
    EXPECT_EQ(a.FileTime(), TDRVAbstractFile::NoFileTime);
}

TEST(AbstractFile, DosTimeOutsideItsYearsIsAllBitsSet)
{
    EXPECT_EQ(
        DosDateTimeFromLocal(QDateTime(QDate(1979, 12, 31), QTime(23, 0))), TDRVAbstractFile::NoFileTime);
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime(QDate(2108, 1, 1), QTime(0, 0))), TDRVAbstractFile::NoFileTime);
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime(QDate(1980, 1, 1), QTime(0, 0))), (1u << 21) | (1u << 16));
    EXPECT_EQ(DosDateTimeFromLocal(QDateTime()), TDRVAbstractFile::NoFileTime);
}

} // namespace
