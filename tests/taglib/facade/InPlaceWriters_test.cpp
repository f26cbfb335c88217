// A writer whose new tag fits where the old one was writes only the tag, in place: the file stays
// the same file (its inode), the audio bytes are never written, and a write that fails part way
// leaves them whole.

#include "TagWriterTestFiles.h"

#include "foundation/FileRewrite.h"
#include "taglib/facade/CachedTagApplication.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

using namespace tagwritertest;

namespace {

struct Kind {
    const char* Name;
    QStringList Tools;
    std::function<bool(const QString& AWav, const QString& ATarget)> Make;
    // Whether a tag with a large picture still fits (a tag at the end of the file always does).
    bool LargeTagFits;
};

void PrintTo(const Kind& AKind, std::ostream* AStream)
{
    *AStream << AKind.Name;
}

std::vector<Kind> kinds()
{
    return {
        { "flac", { "flac" }, [](const QString& w, const QString& t) { return run("flac", { "-s", "-f", w, "-o", t }); },
            false },
        { "wav", {}, [](const QString& w, const QString& t) { return QFile::copy(w, t); }, true },
        { "m4a", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                return run("ffmpeg",
                    { "-v", "error", "-y", "-i", w, "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", t });
            },
            false },
        { "wv", { "wavpack" }, [](const QString& w, const QString& t) { return run("wavpack", { "-q", "-y", w, "-o", t }); },
            true },
    };
}

ino_t inodeOf(const QString& APath)
{
    struct stat info {};
    return ::stat(QFile::encodeName(APath).constData(), &info) == 0 ? info.st_ino : 0;
}

class InPlaceWriters : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        for (const QString& tool : GetParam().Tools + QStringList { "sox", "ffmpeg", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(tool);
        const QString wav = m_dir.file("source.wav");
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440" }));
        m_target = m_dir.file(QStringLiteral("track.") + GetParam().Name);
        ASSERT_TRUE(GetParam().Make(wav, m_target));
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=16x16", "-frames:v", "1", m_dir.file("small.jpg") }));
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=400x400,geq=random(1)*255:128:128", "-frames:v",
                "1", "-q:v", "1", m_dir.file("large.jpg") }));
        // The first save lays the file out: a tag where the later ones go.
        ASSERT_TRUE(apply("A much longer title for the first save", "small.jpg"));
        m_decoded = audioMD5(m_target);
        ASSERT_FALSE(m_decoded.startsWith("ffmpeg failed")) << m_decoded.constData();
        m_audio = audioBytes();
        ASSERT_FALSE(m_audio.isEmpty());
    }

    QString cache(const QString& ATitle, const char* APicture)
    {
        TDRVAudioFile facade;
        facade.SetTitle(ATitle);
        facade.SetArtist(QStringLiteral("Artist"));
        facade.SetComment(QString(700, QLatin1Char('c')));
        facade.AddAPICItemToID3v2List(3, QString(), m_dir.file(APicture));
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

    bool apply(const QString& ATitle, const char* APicture) { return applyCache(cache(ATitle, APicture)); }

    // The audio's bytes, found by the file's own layout: FLAC frames behind the last metadata
    // block, the WAV data chunk, the MP4 media data atom, WavPack blocks before the APEv2 tag.
    QByteArray audioBytes() const
    {
        const QByteArray file = vlktest::readFileBytes(m_target);
        const ByteView view(file);
        const QByteArray kind = GetParam().Name;
        if (kind == "flac") {
            for (qint64 at = 4; at + 4 <= file.size();) {
                const qint64 next = at + 4 + view.uint24BE(at + 1);
                if (quint8(file.at(at)) & 0x80)
                    return file.mid(next);
                at = next;
            }
        } else if (kind == "wav" || kind == "m4a") {
            for (qint64 at = kind == "wav" ? 12 : 0; at + 8 <= file.size();) {
                const qint64 size = kind == "wav" ? view.uint32LE(at + 4) : view.uint32BE(at);
                const QByteArray id = file.mid(kind == "wav" ? at : at + 4, 4);
                if (id == (kind == "wav" ? "data" : "mdat"))
                    return file.mid(at + 8, size - 8 * (kind == "m4a"));
                at += kind == "wav" ? 8 + size + (size & 1) : size;
                if (size <= 0 && kind == "m4a")
                    break;
            }
        } else {
            return file.left(file.indexOf("APETAGEX"));
        }
        return {};
    }

    // A FLAC file with its vendor string blanked. A save that fails part way hides the comment block
    // under padding until it ends, so the next save no longer knows the encoder's vendor string and
    // writes its own.
    QByteArray withoutVendor(QByteArray AFile) const
    {
        if (QByteArray(GetParam().Name) != "flac")
            return AFile;
        const ByteView view(AFile);
        for (qint64 at = 4; at + 4 <= AFile.size();) {
            const qint64 length = view.uint24BE(at + 1);
            if ((quint8(AFile.at(at)) & 0x7F) == 4) {
                const qint64 vendor = view.uint32LE(at + 4);
                if (view.has(at + 8, vendor))
                    AFile.replace(at + 8, vendor, QByteArray(vendor, '?'));
                break;
            }
            if (quint8(AFile.at(at)) & 0x80)
                break;
            at += 4 + length;
        }
        return AFile;
    }

    QString title() const
    {
        TDRVAudioFile facade;
        return facade.LoadFromFile(m_target) ? facade.Title() : QString();
    }

    vlktest::TempDir m_dir;
    QString m_target;
    QByteArray m_decoded;
    QByteArray m_audio;
};

TEST_P(InPlaceWriters, ATagThatFitsIsWrittenInPlace)
{
    for (const char* name : { "Short", "A much longer title for the first save" }) {
        const ino_t before = inodeOf(m_target);
        ASSERT_TRUE(apply(QString::fromLatin1(name), "small.jpg")) << name;
        EXPECT_EQ(inodeOf(m_target), before) << name;
        EXPECT_EQ(audioBytes(), m_audio) << name;
        EXPECT_EQ(audioMD5(m_target), m_decoded) << name;
        EXPECT_EQ(title(), QString::fromLatin1(name)) << name;
        EXPECT_FALSE(QFile::exists(m_target + "~"));
    }
}

TEST_P(InPlaceWriters, ATagThatDoesNotFitIsRewritten)
{
    const ino_t before = inodeOf(m_target);
    ASSERT_TRUE(apply(QStringLiteral("Large"), "large.jpg"));
    EXPECT_EQ(inodeOf(m_target) == before, GetParam().LargeTagFits);
    EXPECT_EQ(audioBytes(), m_audio);
    EXPECT_EQ(audioMD5(m_target), m_decoded);
    EXPECT_EQ(title(), QStringLiteral("Large"));
}

// The in-place write stops at each of its writes (or flushes) in turn, storing only part of what
// it was writing, as on a full disc: the save fails, the audio is the same bytes and decodes to the
// same samples, the file still loads, and the next save mends the tag as if nothing had failed. The
// tag shrinks, grows a little and grows by a large picture; its long comment makes each write span
// sectors, so that a write is torn.
TEST_P(InPlaceWriters, AWriteThatFailsPartWayLeavesTheAudio)
{
    const QString laidOut = m_dir.file("laid-out");
    ASSERT_TRUE(QFile::copy(m_target, laidOut));
    // The file as the mending save makes it when nothing failed before it.
    ASSERT_TRUE(apply(QStringLiteral("Mended"), "small.jpg"));
    const QByteArray mended = withoutVendor(vlktest::readFileBytes(m_target));
    const std::pair<const char*, const char*> saves[] = { { "Short", "small.jpg" },
        { "A title that is longer still than the much longer title of the first save", "small.jpg" },
        { "Large", "large.jpg" } };
    for (const auto& [newTitle, picture] : saves) {
        for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
            bool failedOnce = false;
            for (int failing = 1;; ++failing) {
                SCOPED_TRACE(testing::Message() << newTitle << (step == FileRewrite::Step::Write ? ", write " : ", flush ")
                                                << failing);
                ASSERT_LT(failing, 10);
                QFile::remove(m_target);
                ASSERT_TRUE(QFile::copy(laidOut, m_target));
                const ino_t before = inodeOf(m_target);
                const QString next = cache(QString::fromLatin1(newTitle), picture);
                int steps = 0;
                FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
                QString error;
                const bool saved = applyCache(next, &error);
                FileRewrite::SetFailureHook({});
                // A tag that does not fit is rewritten beside the file, which stays as it was on a failure.
                if (!saved) {
                    EXPECT_EQ(inodeOf(m_target), before);
                }
                EXPECT_EQ(audioBytes(), m_audio);
                EXPECT_EQ(audioMD5(m_target), m_decoded);
                if (saved) {
                    EXPECT_EQ(title(), QString::fromLatin1(newTitle));
                    break;
                }
                failedOnce = true;
                EXPECT_FALSE(error.isEmpty());
                title(); // a torn tag is read without a crash, whatever it still holds
                ASSERT_TRUE(apply(QStringLiteral("Mended"), "small.jpg")) << "the next save mends the tag";
                EXPECT_EQ(title(), QStringLiteral("Mended"));
                const QByteArray after = withoutVendor(vlktest::readFileBytes(m_target));
                EXPECT_TRUE(after == mended) << "nothing of the torn tag stays: " << after.size() << " bytes, "
                                             << mended.size() << " when nothing failed";
            }
            EXPECT_TRUE(failedOnce);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InPlaceWriters, ::testing::ValuesIn(kinds()),
    [](const ::testing::TestParamInfo<Kind>& AInfo) { return std::string(AInfo.param.Name); });

// FLAC's writer sizes what precedes the audio (its padding), so that a grown tag can take whole
// blocks the file system inserts in front of the audio.
class InPlaceGrowth : public InPlaceWriters {
};

bool onFileSystem(const QString& AFolder, long AType)
{
    struct statfs fs {};
    return ::statfs(QFile::encodeName(AFolder).constData(), &fs) == 0 && long(fs.f_type) == AType;
}

// A tag that outgrows its padding: on ext4 the file system inserts whole blocks in front of the
// audio and the tag is written in place (same inode, the audio's bytes never written); on tmpfs,
// which cannot insert, the file is rewritten. Either way the audio is the same and decodes the
// same, and an outside reader sees the new tag.
TEST_P(InPlaceGrowth, AGrownTagTakesBlocksInsertedInFrontOfTheAudio)
{
    VLK_REQUIRE_TOOL("metaflac");
    QTemporaryDir shm(QStringLiteral("/dev/shm/vlk-test-XXXXXX"));
    if (!onFileSystem(m_dir.path(), EXT4_SUPER_MAGIC) || !shm.isValid() || !onFileSystem(shm.path(), TMPFS_MAGIC))
        GTEST_SKIP() << "needs the temporary folder on ext4 and /dev/shm on tmpfs";
    // A large picture makes room in front of the audio wide enough to insert a block into.
    ASSERT_TRUE(apply(QStringLiteral("Large"), "large.jpg"));
    ASSERT_EQ(audioBytes(), m_audio);
    const QString longer(3000, u'L');
    const QString laidOut = m_target;
    for (const bool ext4 : { true, false }) {
        SCOPED_TRACE(ext4 ? "ext4" : "tmpfs");
        m_target = ext4 ? m_dir.file(QStringLiteral("copy.flac")) : shm.filePath(QStringLiteral("copy.flac"));
        ASSERT_TRUE(QFile::copy(laidOut, m_target));
        const ino_t before = inodeOf(m_target);
        ASSERT_TRUE(apply(longer, "large.jpg"));
        EXPECT_EQ(inodeOf(m_target) == before, ext4);
        EXPECT_EQ(audioBytes(), m_audio);
        EXPECT_EQ(audioMD5(m_target), m_decoded);
        EXPECT_EQ(title(), longer);
        const auto shown = vlktest::runTool("metaflac", { "--show-tag=TITLE", m_target });
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(shown.out).trimmed(), "TITLE=" + longer);
        EXPECT_EQ(vlktest::runTool("flac", { "-t", "-s", m_target }).exitCode, 0);
        EXPECT_FALSE(QFile::exists(m_target + "~"));
    }
}

// The grown tag's save stops at each of its writes and flushes in turn: the file stays the same
// file, its metadata chain leads to the same audio bytes, which decode the same, and the next save
// mends the tag.
TEST_P(InPlaceGrowth, AGrowthThatFailsPartWayLeavesTheAudio)
{
    if (!onFileSystem(m_dir.path(), EXT4_SUPER_MAGIC))
        GTEST_SKIP() << "needs the temporary folder on ext4";
    ASSERT_TRUE(apply(QStringLiteral("Large"), "large.jpg"));
    const QString laidOut = m_dir.file("laid-out");
    ASSERT_TRUE(QFile::copy(m_target, laidOut));
    const QString longer(3000, u'L');
    int failures = 0;
    for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(testing::Message() << (step == FileRewrite::Step::Write ? "write " : "sync ") << failing);
            ASSERT_LT(failing, 12);
            QFile::remove(m_target);
            ASSERT_TRUE(QFile::copy(laidOut, m_target));
            const ino_t before = inodeOf(m_target);
            const QString grown = cache(longer, "large.jpg");
            int seen = 0;
            FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++seen != failing; });
            QString error;
            const bool saved = applyCache(grown, &error);
            FileRewrite::SetFailureHook({});
            EXPECT_EQ(inodeOf(m_target), before);
            EXPECT_EQ(audioBytes(), m_audio);
            EXPECT_EQ(audioMD5(m_target), m_decoded);
            if (saved) {
                EXPECT_EQ(title(), longer);
                break;
            }
            ++failures;
            EXPECT_FALSE(error.isEmpty());
            ASSERT_TRUE(apply(QStringLiteral("Mended"), "large.jpg")) << "the next save mends the tag";
            EXPECT_EQ(title(), QStringLiteral("Mended"));
            EXPECT_EQ(audioBytes(), m_audio);
        }
    }
    // Four writes and four flushes come before the insertion is on disc.
    EXPECT_GE(failures, 8);
}

INSTANTIATE_TEST_SUITE_P(Flac, InPlaceGrowth, ::testing::Values(kinds().front()),
    [](const ::testing::TestParamInfo<Kind>& AInfo) { return std::string(AInfo.param.Name); });

// A FLAC picture block that the file already holds byte for byte where the new one goes is kept
// rather than written again; anything that differs in it (a byte of the picture, its type, its
// description) is written. Either way the file ends as the same save rewriting the whole file
// leaves it: the writer rewrites a file its owner cannot write.
struct PictureChange {
    const char* Name;
    const char* Title;
    const char* Picture;
    int Type;
    const char* Description;
    bool InPlace;
};

void PrintTo(const PictureChange& AChange, std::ostream* AStream)
{
    *AStream << AChange.Name;
}

class FLACPictureBlocks : public ::testing::TestWithParam<PictureChange> {
protected:
    void SetUp() override
    {
        for (const char* tool : { "sox", "flac", "ffmpeg", "metaflac" })
            VLK_REQUIRE_TOOL(tool);
        const QString wav = m_dir.file("source.wav");
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440" }));
        ASSERT_TRUE(run("flac", { "-s", "-f", wav, "-o", m_dir.file("laid-out.flac") }));
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "nullsrc=s=96x96,geq=random(1)*255:128:128", "-frames:v",
                "1", "-q:v", "1", m_dir.file("cover.jpg") }));
        // The same picture with one byte of its image data changed: same size, same geometry.
        QByteArray changed = vlktest::readFileBytes(m_dir.file("cover.jpg"));
        ASSERT_GT(changed.size(), 100);
        changed[changed.size() - 10] = char(changed.at(changed.size() - 10) ^ 0x55);
        ASSERT_TRUE(vlktest::writeFileBytes(m_dir.file("changed.jpg"), changed));
        ASSERT_TRUE(save(m_dir.file("laid-out.flac"), "Title A", "cover.jpg", 3, "ab"));
    }

    bool save(const QString& ATarget, const char* ATitle, const char* APicture, int AType, const char* ADescription)
    {
        TDRVAudioFile facade;
        facade.SetTitle(QString::fromLatin1(ATitle));
        facade.AddAPICItemToID3v2List(AType, QString::fromLatin1(ADescription), m_dir.file(APicture));
        const QString cache = m_dir.file("track.ID32");
        facade.SaveID3v2CacheAsFile(cache, true);
        TSaveErrorList errors;
        return TThrededTagUpdateManager::ApplyCachedTags(
            ATarget, cache, QString(), QString(), -1, false, true, false, true, &errors);
    }

    vlktest::TempDir m_dir;
};

TEST_P(FLACPictureBlocks, TheFileEndsAsARewriteLeavesIt)
{
    const PictureChange& change = GetParam();
    const QString inPlace = m_dir.file("in-place.flac");
    const QString rewritten = m_dir.file("rewritten.flac");
    ASSERT_TRUE(QFile::copy(m_dir.file("laid-out.flac"), inPlace));
    ASSERT_TRUE(QFile::copy(m_dir.file("laid-out.flac"), rewritten));
    ASSERT_TRUE(QFile::setPermissions(rewritten, QFileDevice::ReadOwner));
    const ino_t before = inodeOf(inPlace);
    const ino_t rewrittenBefore = inodeOf(rewritten);

    ASSERT_TRUE(save(inPlace, change.Title, change.Picture, change.Type, change.Description));
    ASSERT_TRUE(save(rewritten, change.Title, change.Picture, change.Type, change.Description));
    EXPECT_EQ(inodeOf(inPlace) == before, change.InPlace);
    ASSERT_NE(inodeOf(rewritten), rewrittenBefore) << "the oracle must be a full rewrite";
    EXPECT_TRUE(vlktest::readFileBytes(inPlace) == vlktest::readFileBytes(rewritten));

    // And an outside reader finds the picture asked for.
    const auto picture = vlktest::runTool("metaflac", { "--export-picture-to=-", inPlace });
    EXPECT_TRUE(picture.out == vlktest::readFileBytes(m_dir.file(change.Picture)));
    const auto list = vlktest::runTool("metaflac", { "--list", "--block-type=PICTURE", inPlace });
    EXPECT_TRUE(list.out.contains(QByteArray("type: ") + QByteArray::number(change.Type)));
    EXPECT_TRUE(list.out.contains(QByteArray("description: ") + change.Description));
}

INSTANTIATE_TEST_SUITE_P(Changes, FLACPictureBlocks,
    ::testing::Values(PictureChange { "TitleOfTheSameLength", "Title B", "cover.jpg", 3, "ab", true },
        PictureChange { "OneByteOfThePicture", "Title A", "changed.jpg", 3, "ab", true },
        PictureChange { "PictureType", "Title A", "cover.jpg", 4, "ab", true },
        PictureChange { "DescriptionOfTheSameLength", "Title A", "cover.jpg", 3, "cd", true },
        PictureChange { "LongerTitleMovesThePicture", "A longer title", "cover.jpg", 3, "ab", true },
        PictureChange { "NothingChanged", "Title A", "cover.jpg", 3, "ab", true }),
    [](const ::testing::TestParamInfo<PictureChange>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
