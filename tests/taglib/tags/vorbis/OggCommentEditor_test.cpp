/*
 * Tests the Ogg Vorbis comment editor on files encoded by command line tools. open pulls the
 * stream through a read callback and must succeed before comments() or commentPacket() are used;
 * write then emits the whole stream through a write callback, and between the two the comments or
 * the raw comment packet can be replaced. The checks require a stream that ogginfo accepts,
 * comments that vorbiscomment reads back, audio packets with unchanged checksums and bytes outside
 * the pages left as they were.
 */
#include "taglib/tags/vorbis/OggCommentEditor.h"

#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vorbistest;

namespace {

OggReadFunction readerOf(QFile& file)
{
    // The lambdas capture the QFile by reference, so the file must outlive every use of the
    // callback.
    return [&file](char* buffer, qint64 size) { return file.read(buffer, size); };
}

OggWriteFunction writerOf(QFile& file)
{
    // Reports success only when every requested byte was written.
    return [&file](const char* data, qint64 size) { return file.write(data, size) == size; };
}

QStringList commentsOf(OggCommentEditor& editor)
{
    QStringList list;
    vorbis_comment* vc = editor.comments();
    for (int i = 0; i < vc->comments; ++i)
        list << QString::fromUtf8(vc->user_comments[i], vc->comment_lengths[i]);
    return list;
}

// Rewrites source into target with the given comments; answers the editor's error, empty on success.
QString rewrite(const QString& source, const QString& target, const QList<QByteArray>& comments)
{
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot open files");
    OggCommentEditor editor;
    if (editor.open(readerOf(in)) != 0)
        return editor.lastError();
    // Clearing drops the comments read from the source before the new ones are added;
    // vorbis_comment_add takes NUL-terminated strings.
    vorbis_comment_clear(editor.comments());
    for (const QByteArray& c : comments)
        vorbis_comment_add(editor.comments(), c.constData());
    if (editor.write(writerOf(out)) != 0)
        return editor.lastError();
    return {};
}

class OggCommentEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools({ "sox", "oggenc", "vorbiscomment", "ogginfo", "ffmpeg" }))
            VLK_SKIP_WITHOUT_TOOL("sox, vorbis-tools or ffmpeg missing");
        source = dir.file("tone.ogg");
        // Encodes the source with title T and artist A through the tool's options.
        ASSERT_TRUE(makeOgg(source, 3, { "-t", "T", "-a", "A" }));
    }
    vlktest::TempDir dir;
    QString source;
};

TEST_F(OggCommentEditorTest, ReadsTheCommentsOfAnEncodedFile)
{
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    OggCommentEditor editor;
    ASSERT_EQ(editor.open(readerOf(in)), 0) << editor.lastError().toStdString();
    // oggenc writes its keys in lower case.
    EXPECT_EQ(commentsOf(editor), QStringList({ "title=T", "artist=A" }));
}

TEST_F(OggCommentEditorTest, RewriteKeepsEveryAudioPacket)
{
    const QString target = dir.file("out.ogg");
    ASSERT_EQ(rewrite(source, target, { "TITLE=New", "ALBUM=\xc3\x84pfel" }), QString());
    EXPECT_EQ(ogginfoProblems(target), QString());
    EXPECT_EQ(vorbisCommentList(target), QStringList({ "TITLE=New", "ALBUM=\u00c4pfel" }));
    EXPECT_EQ(audioPacketsMd5(target), audioPacketsMd5(source));
}

TEST_F(OggCommentEditorTest, CommentPacketLargerThanAPageIsPaginatedAfresh)
{
    // About 100 KiB of text, more than one Ogg page can carry, so the comment packet must span
    // several pages.
    const QByteArray big = "DESCRIPTION=" + QByteArray(100 * 1024, 'x');
    const QString large = dir.file("large.ogg");
    ASSERT_EQ(rewrite(source, large, { "TITLE=T", big }), QString());
    EXPECT_EQ(ogginfoProblems(large), QString());
    EXPECT_EQ(audioPacketsMd5(large), audioPacketsMd5(source));

    // Reading the spanning packet back and shrinking it again renumbers the pages once more.
    QFile in(large);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    OggCommentEditor editor;
    ASSERT_EQ(editor.open(readerOf(in)), 0);
    const QStringList read = commentsOf(editor);
    ASSERT_EQ(read.size(), 2);
    // The whole spanning packet is reassembled on open.
    EXPECT_EQ(read.at(1).toUtf8(), big);
    in.close();
    const QString small = dir.file("small.ogg");
    // Shrinking back to one page must renumber the pages again without touching the audio.
    ASSERT_EQ(rewrite(large, small, { "TITLE=S" }), QString());
    EXPECT_EQ(ogginfoProblems(small), QString());
    EXPECT_EQ(vorbisCommentList(small), QStringList({ "TITLE=S" }));
    EXPECT_EQ(audioPacketsMd5(small), audioPacketsMd5(source));
}

TEST_F(OggCommentEditorTest, BytesOutsidePagesArePassedOnUnchanged)
{
    // Bytes placed before and after the Ogg pages, which the editor must copy through.
    const QByteArray head = "ID3\x03\x00\x00\x00\x00\x00\x05HELLO";
    const QByteArray tail = "TAG-trailing-bytes";
    const QString framed = dir.file("framed.ogg");
    ASSERT_TRUE(vlktest::writeFileBytes(framed, head + vlktest::readFileBytes(source) + tail));
    const QString target = dir.file("framed-out.ogg");
    ASSERT_EQ(rewrite(framed, target, { "TITLE=X" }), QString());
    const QByteArray written = vlktest::readFileBytes(target);
    EXPECT_TRUE(written.startsWith(head));
    EXPECT_TRUE(written.endsWith(tail));
}

TEST_F(OggCommentEditorTest, SetCommentPacketWritesTheseExactBytes)
{
    QFile in(source);
    QFile out(dir.file("exact.ogg"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    OggCommentEditor editor;
    ASSERT_EQ(editor.open(readerOf(in)), 0);
    // Header, vendor "v", one comment holding a NUL that a zero-terminated list would lose, framing bit.
    QByteArray packet("\x03vorbis", 7);
    packet += QByteArray("\x01\x00\x00\x00v\x01\x00\x00\x00\x05\x00\x00\x00", 13) + QByteArray("A=b\0c", 5) + '\x01';
    // The raw packet replaces the one built from comments(), so its embedded NUL reaches the file.
    editor.setCommentPacket(packet);
    ASSERT_EQ(editor.write(writerOf(out)), 0);
    out.close();

    QFile again(out.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    OggCommentEditor reader;
    ASSERT_EQ(reader.open(readerOf(again)), 0);
    EXPECT_EQ(reader.commentPacket(), packet);
    EXPECT_EQ(QByteArray(reader.comments()->vendor), "v");
}

TEST(OggCommentEditorErrors, RefusesWhatIsNoOggVorbisStream)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("just some text that is not an Ogg stream"),
        // A valid-looking capture pattern with nothing behind it.
        QByteArray("OggS\0\x02", 6),
    };
    for (const QByteArray& bytes : cases) {
        qint64 pos = 0;
        OggCommentEditor editor;
        const int result = editor.open([&](char* buffer, qint64 size) {
            // Serves bytes from the array and returns 0 once they run out, which ends the input.
            const qint64 n = std::min<qint64>(size, bytes.size() - pos);
            memcpy(buffer, bytes.constData() + pos, static_cast<size_t>(n));
            pos += n;
            return n;
        });
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(editor.lastError().isEmpty());
        // After a failed open, write refuses as well.
        EXPECT_EQ(editor.write([](const char*, qint64) { return true; }), -1);
    }
}

} // namespace
