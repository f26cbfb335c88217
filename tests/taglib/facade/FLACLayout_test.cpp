// A FLAC file keeps its comment block beside its padding once our writer has rewritten it, so that
// a later save whose comment grows or shrinks is written in place: the same file, the audio and the
// pictures never written, a few kilobytes in all. A save that fails at any write, flush or rename
// leaves the audio, and the old tag or the new one.

#include "TagWriterTestFiles.h"

#include "foundation/FileRewrite.h"
#include "taglib/facade/CachedTagApplication.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tagwritertest;

namespace {

struct Block {
    QString Type;
    qint64 At = 0;
    qint64 Length = 0;
};

// The metadata blocks in file order, read from the bytes; the walk ends at the block flagged last.
QList<Block> chainOf(const QByteArray& AFile)
{
    static const char* const names[] = { "STREAMINFO", "PADDING", "APPLICATION", "SEEKTABLE", "VORBIS_COMMENT",
        "CUESHEET", "PICTURE" };
    QList<Block> chain;
    const ByteView view(AFile);
    for (qint64 at = 4; at + 4 <= AFile.size();) {
        const int type = quint8(AFile.at(at)) & 0x7F;
        const qint64 length = view.uint24BE(at + 1);
        chain.append({ type < 7 ? QString::fromLatin1(names[type]) : QString::number(type), at, length });
        if (quint8(AFile.at(at)) & 0x80)
            break;
        at += 4 + length;
    }
    return chain;
}

QStringList typesOf(const QList<Block>& AChain)
{
    QStringList types;
    for (const Block& block : AChain)
        types << block.Type;
    return types;
}

// The audio frames: everything behind the last metadata block.
QByteArray audioOf(const QByteArray& AFile)
{
    const QList<Block> chain = chainOf(AFile);
    return chain.isEmpty() ? QByteArray() : AFile.mid(chain.last().At + 4 + chain.last().Length);
}



class FLACLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "sox", "flac", "metaflac", "ffmpeg", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(tool);
        m_target = m_dir.file("track.flac");
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=96x96,geq=random(1)*255:128:128", "-frames:v",
                "1", "-q:v", "1", m_dir.file("cover.jpg") }));
    }

    // A FLAC file as the encoder lays it out (its comments, then 8 KB of padding), of white noise
    // so that its frames do not compress.
    void encode(double ASeconds, const QStringList& AOptions = {})
    {
        const QString wav = m_dir.file("source.wav");
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", QString::number(ASeconds),
                                   "whitenoise", "vol", "0.5" }));
        ASSERT_TRUE(run("flac", QStringList { "-s", "-f" } + AOptions + QStringList { wav, "-o", m_target }));
    }

    QString cache(const QString& ATitle, const QString& APicture, int APictureType = 3)
    {
        TDRVAudioFile facade;
        facade.SetTitle(ATitle);
        facade.SetArtist(QStringLiteral("Artist"));
        facade.SetComment(QString(700, QLatin1Char('c')));
        facade.AddAPICItemToID3v2List(APictureType, QString(), APicture);
        const QString path = m_dir.file("track.ID32");
        facade.SaveID3v2CacheAsFile(path, true);
        return path;
    }

    bool applyCache(const QString& ACache, QString* AError = nullptr)
    {
        TSaveErrorList errors;
        const bool ok = TThrededTagUpdateManager::ApplyCachedTags(
            m_target, ACache, QString(), QString(), -1, false, true, false, true, &errors);
        if (AError && !errors.isEmpty())
            *AError = errors.first().ExceptionMessage;
        return ok;
    }

    bool save(const QString& ATitle) { return applyCache(cache(ATitle, m_dir.file("cover.jpg"))); }

    // The title as the facade, metaflac and mutagen find it, with whether mutagen finds the picture
    // beside it; a reader that cannot read the file says so.
    QStringList titles() const
    {
        TDRVAudioFile facade;
        QStringList found { facade.LoadFromFile(m_target) ? facade.Title() : QStringLiteral("facade failed") };
        const auto shown = vlktest::runTool("metaflac", { "--show-tag=TITLE", m_target });
        found << (shown.exitCode == 0 ? QString::fromUtf8(shown.out.trimmed()).remove(QStringLiteral("TITLE="))
                                      : "metaflac failed: " + QString::fromUtf8(shown.err));
        const ReadTags tags = readWithMutagen(m_target, QStringLiteral("vorbis"));
        found << (tags.Error.isEmpty() ? tags.value("title") + (tags.Pictures.size() == 1 ? "" : " (pictures: "
                                                                        + tags.Pictures.join(',') + ")")
                                       : "mutagen failed: " + tags.Error);
        return found;
    }

    QByteArray exportedPicture() const
    {
        return vlktest::runTool("metaflac", { "--export-picture-to=-", m_target }).out;
    }

    vlktest::TempDir m_dir;
    QString m_target;
};

// A file our first save laid out (with a picture of a few hundred KB): every later save whose
// comment grows or shrinks keeps the file (its inode), writes a few KB rather than the whole file,
// and leaves the audio and the picture where and as they were.
TEST_F(FLACLayout, ALaterSaveWhoseCommentChangesLengthIsWrittenInPlace)
{
    encode(20);
    ASSERT_TRUE(run("ffmpeg",
        { "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=600x600,geq=random(1)*255:random(1)*255:128",
            "-frames:v", "1", "-q:v", "1", m_dir.file("large.jpg") }));
    const qint64 pictureSize = QFileInfo(m_dir.file("large.jpg")).size();
    ASSERT_GT(pictureSize, 200 * 1024);
    ASSERT_TRUE(applyCache(cache(QStringLiteral("First title"), m_dir.file("large.jpg"))));
    const QByteArray laidOut = vlktest::readFileBytes(m_target);
    ASSERT_GT(laidOut.size(), 2 * 1024 * 1024);
    const QByteArray audio = audioOf(laidOut);
    const QByteArray picture = exportedPicture();
    ASSERT_EQ(picture, vlktest::readFileBytes(m_dir.file("large.jpg")));

    for (const char* title : { "A title a good deal longer than the first one was", "Short",
             "A title a good deal longer than the first one was, and longer still", "Middling title" }) {
        SCOPED_TRACE(title);
        const QString next = cache(QString::fromLatin1(title), m_dir.file("large.jpg"));
        const ino_t before = vlktest::inodeOf(m_target);
        const qint64 writtenBefore = vlktest::bytesWritten();
        ASSERT_TRUE(applyCache(next));
        const qint64 written = vlktest::bytesWritten() - writtenBefore;
        EXPECT_EQ(vlktest::inodeOf(m_target), before);
        EXPECT_LT(written, 1024 * 1024) << "bytes written by the save";
        EXPECT_GT(written, 0);
        EXPECT_EQ(QFileInfo(m_target).size(), laidOut.size());
        const QByteArray now = vlktest::readFileBytes(m_target);
        EXPECT_TRUE(audioOf(now) == audio);
        EXPECT_TRUE(now.endsWith(audio)) << "the audio stays where it is";
        EXPECT_EQ(titles(), QStringList(3, QString::fromLatin1(title)));
        EXPECT_TRUE(exportedPicture() == picture);
    }
    EXPECT_EQ(vlktest::runTool("flac", { "-t", "-s", m_target }).exitCode, 0);
}

// A save in place leaves the padding before the comments every other time. A rewrite that keeps
// everything where it is keeps that order too, so that a change elsewhere (the picture's type) is
// still one write in place.
TEST_F(FLACLayout, PaddingBeforeTheCommentsStaysForAChangeInPlaceElsewhere)
{
    encode(2);
    ASSERT_TRUE(save(QStringLiteral("A title")));
    ASSERT_TRUE(save(QStringLiteral("A title a little longer")));
    const QStringList paddingFirst { "STREAMINFO", "PADDING", "VORBIS_COMMENT", "PICTURE", "SEEKTABLE" };
    ASSERT_EQ(typesOf(chainOf(vlktest::readFileBytes(m_target))), paddingFirst);
    const QByteArray audio = audioOf(vlktest::readFileBytes(m_target));
    const ino_t before = vlktest::inodeOf(m_target);
    ASSERT_TRUE(applyCache(cache(QStringLiteral("A title a little longer"), m_dir.file("cover.jpg"), 4)));
    EXPECT_EQ(vlktest::inodeOf(m_target), before);
    const QByteArray saved = vlktest::readFileBytes(m_target);
    EXPECT_EQ(typesOf(chainOf(saved)), paddingFirst);
    EXPECT_TRUE(audioOf(saved) == audio);
    EXPECT_TRUE(vlktest::runTool("metaflac", { "--list", "--block-type=PICTURE", m_target }).out.contains("type: 4"));
    EXPECT_EQ(titles(), QStringList(3, QStringLiteral("A title a little longer")));
}

// A ripper leaves megabytes of padding behind the comments. A save whose comment grows or shrinks
// into it writes the comment block and the headers that switch, never the padding again.
TEST_F(FLACLayout, ARipperSizedPaddingIsNotWrittenAgain)
{
    encode(2, { "--padding=3145728" });
    ASSERT_TRUE(save(QStringLiteral("First title")));
    const QByteArray laidOut = vlktest::readFileBytes(m_target);
    qint64 padding = 0;
    for (const Block& block : chainOf(laidOut))
        padding += block.Type == "PADDING" ? block.Length : 0;
    ASSERT_GT(padding, 2 * 1024 * 1024);
    const QByteArray audio = audioOf(laidOut);
    for (const char* title : { "A title a good deal longer than the first one was", "Short",
             "A title a good deal longer than the first one was, and longer still", "Middling title" }) {
        SCOPED_TRACE(title);
        const QString next = cache(QString::fromLatin1(title), m_dir.file("cover.jpg"));
        const ino_t before = vlktest::inodeOf(m_target);
        const qint64 writtenBefore = vlktest::bytesWritten();
        ASSERT_TRUE(applyCache(next));
        const qint64 written = vlktest::bytesWritten() - writtenBefore;
        EXPECT_EQ(vlktest::inodeOf(m_target), before);
        EXPECT_LT(written, 256 * 1024) << "bytes written by the save";
        EXPECT_EQ(QFileInfo(m_target).size(), laidOut.size());
        EXPECT_TRUE(audioOf(vlktest::readFileBytes(m_target)) == audio);
        EXPECT_EQ(titles(), QStringList(3, QString::fromLatin1(title)));
    }
    EXPECT_EQ(vlktest::runTool("flac", { "-t", "-s", m_target }).exitCode, 0);
}

// A file in another layout (comments not beside the padding, or no padding) is brought to ours by
// its first save: comments, then padding with room for the next save, then the pictures and the
// other blocks. The next save whose comment changes length is then written in place.
struct Foreign {
    const char* Name;
    QStringList EncoderOptions;
    // Whether metaflac adds the picture (behind the comments), with or without taking padding.
    bool MetaflacPicture;
    bool MetaflacKeepsPadding;
    QStringList Layout;
};

void PrintTo(const Foreign& AForeign, std::ostream* AStream)
{
    *AStream << AForeign.Name;
}

class FLACForeignLayout : public FLACLayout, public ::testing::WithParamInterface<Foreign> {};

TEST_P(FLACForeignLayout, TheFirstSaveMovesToOurLayoutAndTheNextIsInPlace)
{
    const Foreign& foreign = GetParam();
    encode(2, foreign.EncoderOptions);
    if (foreign.MetaflacPicture) {
        QStringList args { "--import-picture-from=3||front||" + m_dir.file("cover.jpg"), m_target };
        if (!foreign.MetaflacKeepsPadding)
            args.prepend("--dont-use-padding");
        ASSERT_TRUE(run("metaflac", args));
        if (!foreign.MetaflacKeepsPadding) {
            ASSERT_TRUE(run("metaflac", { "--remove", "--block-type=PADDING", "--dont-use-padding", m_target }));
        }
    }
    ASSERT_EQ(typesOf(chainOf(vlktest::readFileBytes(m_target))), foreign.Layout);
    const QByteArray audio = audioOf(vlktest::readFileBytes(m_target));

    ASSERT_TRUE(save(QStringLiteral("First title")));
    const QByteArray saved = vlktest::readFileBytes(m_target);
    const QList<Block> chain = chainOf(saved);
    ASSERT_EQ(typesOf(chain), QStringList({ "STREAMINFO", "VORBIS_COMMENT", "PADDING", "PICTURE", "SEEKTABLE" }));
    // Room for a comment block of twice the size, and a few KB more.
    EXPECT_GE(chain.at(2).Length, chain.at(1).Length + 4096) << "padding behind the comments";
    EXPECT_TRUE(audioOf(saved) == audio);
    EXPECT_EQ(titles(), QStringList(3, QStringLiteral("First title")));

    for (const char* title : { "A title a good deal longer than the first one was", "Short" }) {
        const ino_t before = vlktest::inodeOf(m_target);
        ASSERT_TRUE(save(QString::fromLatin1(title)));
        EXPECT_EQ(vlktest::inodeOf(m_target), before) << title;
        EXPECT_TRUE(audioOf(vlktest::readFileBytes(m_target)) == audio) << title;
        EXPECT_EQ(titles(), QStringList(3, QString::fromLatin1(title)));
    }
    EXPECT_TRUE(exportedPicture() == vlktest::readFileBytes(m_dir.file("cover.jpg")));
    EXPECT_EQ(vlktest::runTool("flac", { "-t", "-s", m_target }).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FLACForeignLayout,
    ::testing::Values(
        Foreign { "EncoderAlone", {}, false, false, { "STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PADDING" } },
        Foreign { "PictureBetweenCommentsAndPadding", {}, true, true,
            { "STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PICTURE", "PADDING" } },
        Foreign { "NoPadding", { "--no-padding" }, true, false, { "STREAMINFO", "SEEKTABLE", "VORBIS_COMMENT", "PICTURE" } }),
    [](const ::testing::TestParamInfo<Foreign>& AInfo) { return std::string(AInfo.param.Name); });

// The save stops at each of its writes, flushes and renames in turn, storing only part of what it
// was writing, as on a full disc. The comment block grows or shrinks into the padding beside it,
// from both layouts a save in place leaves (comments first, or padding first): a save in place
// has no rename to fail; a failed one leaves the same file, its audio, and the old title or the
// new one for every reader, never both or none; the next save leaves nothing of either behind.
struct Resize {
    const char* Name;
    bool PaddingFirst;
    const char* Title;
};

void PrintTo(const Resize& AResize, std::ostream* AStream)
{
    *AStream << AResize.Name;
}

class FLACResizeFailures : public FLACLayout, public ::testing::WithParamInterface<Resize> {};

TEST_P(FLACResizeFailures, LeaveTheOldTagOrTheNew)
{
    const Resize& resize = GetParam();
    encode(2);
    ASSERT_TRUE(save(QStringLiteral("A title of some length for the laid out file")));
    if (resize.PaddingFirst) {
        ASSERT_TRUE(save(QStringLiteral("A title of some length for the laid out file, longer")));
    }
    const QByteArray laidOut = vlktest::readFileBytes(m_target);
    const QStringList firstBlocks = typesOf(chainOf(laidOut)).mid(0, 3);
    ASSERT_EQ(firstBlocks,
        resize.PaddingFirst ? QStringList({ "STREAMINFO", "PADDING", "VORBIS_COMMENT" })
                            : QStringList({ "STREAMINFO", "VORBIS_COMMENT", "PADDING" }));
    const QByteArray audio = audioOf(laidOut);
    const QStringList oldTitles = titles();
    const QString oldTitle = oldTitles.first();
    ASSERT_EQ(oldTitles, QStringList(3, oldTitle));
    const QString newTitle = QString::fromLatin1(resize.Title);
    const QStringList newTitles(3, newTitle);

    for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync, FileRewrite::Step::Rename }) {
        bool failedOnce = false;
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(testing::Message() << (step == FileRewrite::Step::Write      ? "write "
                                                   : step == FileRewrite::Step::Sync ? "flush "
                                                                                     : "rename ")
                                            << failing);
            ASSERT_LT(failing, 10);
            QFile::remove(m_target);
            ASSERT_TRUE(vlktest::writeFileBytes(m_target, laidOut));
            const ino_t before = vlktest::inodeOf(m_target);
            const QString next = cache(newTitle, m_dir.file("cover.jpg"));
            int steps = 0;
            FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
            QString error;
            const bool saved = applyCache(next, &error);
            FileRewrite::SetFailureHook({});
            EXPECT_EQ(vlktest::inodeOf(m_target), before) << "written in place, failed or not";
            EXPECT_TRUE(audioOf(vlktest::readFileBytes(m_target)) == audio);
            if (saved) {
                EXPECT_EQ(titles(), newTitles);
                break;
            }
            failedOnce = true;
            EXPECT_FALSE(error.isEmpty());
            const QStringList now = titles();
            EXPECT_TRUE(now == oldTitles || now == newTitles) << now.join(" / ").toStdString();
            if (now != oldTitles) {
                EXPECT_TRUE(error.contains("is saved, but could not be flushed to disc")) << error.toStdString();
            }
            ASSERT_TRUE(save(QStringLiteral("Mended"))) << "the next save mends the tag";
            EXPECT_EQ(titles(), QStringList(3, QStringLiteral("Mended")));
            const QByteArray after = vlktest::readFileBytes(m_target);
            EXPECT_FALSE(after.contains(oldTitle.toLatin1())) << "nothing of the old tag stays, not even as padding";
            EXPECT_FALSE(after.contains(newTitle.toLatin1())) << "nothing of the torn one either";
            EXPECT_TRUE(audioOf(after) == audio);
        }
        // A save in place renames nothing.
        EXPECT_EQ(failedOnce, step != FileRewrite::Step::Rename);
    }
}

INSTANTIATE_TEST_SUITE_P(Resizes, FLACResizeFailures,
    ::testing::Values(Resize { "LongerAfterCommentsFirst", false,
                          "A title of some length for the laid out file, and then a good deal longer" },
        Resize { "ShorterAfterCommentsFirst", false, "Short" },
        Resize { "LongerAfterPaddingFirst", true,
            "A title of some length for the laid out file, longer, and then a good deal longer" },
        Resize { "ShorterAfterPaddingFirst", true, "Short" }),
    [](const ::testing::TestParamInfo<Resize>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
