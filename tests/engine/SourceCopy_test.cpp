/*
 * Checks CopySourceFile: a copy must match the source byte for byte, give no read access to group
 * or others and leave the source unchanged, whether made within one file system or from /dev/shm.
 * Failures must return false with a reason and leave no target, and an existing file at the target
 * must never be overwritten. The helpers write, read and generate seeded random bytes.
 */
#include "engine/SourceCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator generator(43);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Success needs every byte written, not just an open file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so the comparison fails instead of the test
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copy holds the source's bytes, whichever way it was made: within one file system (a reflink
// where it shares blocks, else the kernel's copy) and from another one (/dev/shm, when there is
// one, where only the plain copy may work).
TEST(SourceCopy, CopiesEveryByteAndKeepsTheCopyPrivate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // This can fail where /dev/shm is absent; the case using it is then skipped.
    QTemporaryDir memoryFolder(QStringLiteral("/dev/shm/vlk-copy-XXXXXX"));
    struct Case {
        const char* name;
        qsizetype size;
        bool fromOtherFileSystem;
    };
    // Cases: an empty file, 3 MiB plus 7 bytes, and 1 MiB plus 1 byte coming from another file
    // system.
    for (const Case& c : {Case{"empty", 0, false}, Case{"odd", 3 * 1024 * 1024 + 7, false}, Case{"shm", 1024 * 1024 + 1, true}}) {
        SCOPED_TRACE(c.name);
        if (c.fromOtherFileSystem && !memoryFolder.isValid())
            continue;
        const QDir from(c.fromOtherFileSystem ? memoryFolder.path() : folder.path());
        const QString source = from.filePath(QStringLiteral("source-%1.flac").arg(QLatin1String(c.name)));
        const QString target = folder.filePath(QStringLiteral("copy-%1.flac").arg(QLatin1String(c.name)));
        const QByteArray bytes = randomBytes(c.size);
        ASSERT_TRUE(writeFile(source, bytes));
        QString why;
        ASSERT_TRUE(CopySourceFile(source, target, &why)) << why.toStdString();
        EXPECT_TRUE(readFile(target) == bytes);
        // All three permission bits must be clear on the copy.
        EXPECT_EQ(QFileInfo(target).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        EXPECT_TRUE(readFile(source) == bytes) << "the source changed";
    }
}

TEST(SourceCopy, FailuresSayWhyAndLeaveNoTargetBehind)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    ASSERT_TRUE(writeFile(source, randomBytes(1000)));

    QString why;
    // A source that does not exist.
    EXPECT_FALSE(CopySourceFile(dir.filePath(QStringLiteral("missing.wav")), dir.filePath(QStringLiteral("a.wav")), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.wav"))));

    why.clear();
    // A folder given as the source.
    EXPECT_FALSE(CopySourceFile(folder.path(), dir.filePath(QStringLiteral("b.wav")), &why)) << "a folder was copied";
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.wav"))));

    // A file already at the target is never overwritten: the run's names are fresh.
    const QString taken = dir.filePath(QStringLiteral("taken.wav"));
    ASSERT_TRUE(writeFile(taken, "keep"));
    EXPECT_FALSE(CopySourceFile(source, taken, &why));
    EXPECT_EQ(readFile(taken), QByteArray("keep"));

    // A target whose folder does not exist.
    EXPECT_FALSE(CopySourceFile(source, dir.filePath(QStringLiteral("no-folder/c.wav")), &why));
}

} // namespace
