// A writer writes in place only what cannot tear the old tag (the file stays the same file, its
// inode, and the audio bytes are never written); anything more is rewritten beside the file. A
// save that fails at any write or flush leaves the audio whole and the old tag or the new one.

#include "TagWriterTestFiles.h"

#include "foundation/FileRewrite.h"
#include "taglib/facade/CachedTagApplication.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

using namespace tagwritertest;

namespace {

struct Kind {
    const char* Name;
    QStringList Tools;
    std::function<bool(const QString& AWav, const QString& ATarget)> Make;
    // Outside readers of the saved tag: a mutagen reader (see readWithMutagen), "ffprobe" or "metaflac".
    QStringList Readers;
    // Whether a retitle of the same length is one change in one place (one tag holds the title).
    bool RetitleInPlace;
    // Whether ffmpeg decodes the audio (the Monkey's Audio file holds stand-in frames).
    bool Decodes = true;
    // Whether a tag that shrinks or grows within the file's padding is written in place, in steps
    // that switch from the old tag to the new one with one small write.
    bool ResizeInPlace = false;
    // Whether the tag carries a picture (a FLAC file keeps it behind the padding, which the
    // comments resize into).
    bool Pictures = true;
    // Whether a tag that grows by a large picture is still written in place (a WAV file's tag
    // chunks go behind the audio, where there is always room).
    bool PictureGrowthInPlace = false;

    // The file's extension: the name up to an underscore.
    QString Extension() const { return QString::fromLatin1(Name).section(QLatin1Char('_'), 0, 0); }
};

void PrintTo(const Kind& AKind, std::ostream* AStream)
{
    *AStream << AKind.Name;
}

// A WAV file with an ID3 chunk behind its audio, as some taggers leave it: the writer keeps such a
// chunk beside the INFO list.
bool makeWavWithID3Chunk(const QString& AWav, const QString& ATarget)
{
    QByteArray file = vlktest::readFileBytes(AWav);
    const QByteArray frame = QByteArray("\x03Old chunk title", 17);
    QByteArray tag = QByteArray("ID3\x03\x00\x00", 6) + ByteEncode::uint32BE(0) + QByteArray("TIT2")
        + ByteEncode::uint32BE(quint32(frame.size())) + QByteArray(2, '\0') + frame;
    tag.replace(6, 4, ByteEncode::synchSafeUInt32(quint32(tag.size() - 10)));
    if (file.size() < 12 || file.size() % 2)
        return false;
    file += "id3 " + ByteEncode::uint32LE(quint32(tag.size())) + tag;
    if (tag.size() % 2)
        file += '\0';
    file.replace(4, 4, ByteEncode::uint32LE(quint32(file.size() - 8)));
    return vlktest::writeFileBytes(ATarget, file);
}

std::vector<Kind> kinds()
{
    return {
        { "flac", { "flac", "metaflac" }, [](const QString& w, const QString& t) { return run("flac", { "-s", "-f", w, "-o", t }); },
            { "vorbis", "ffprobe", "metaflac" }, true, true, true },
        // Comments and padding side by side, as the encoder lays them out: a resize goes into the
        // padding in place. Every reader must find one tag at each step, never both.
        { "flac_bare", { "flac", "metaflac" },
            [](const QString& w, const QString& t) { return run("flac", { "-s", "-f", w, "-o", t }); },
            { "vorbis", "ffprobe", "metaflac" }, true, true, true, false },
        // The tag chunks behind the audio change in steps that switch with one small write.
        { "wav", {}, makeWavWithID3Chunk, { "id3", "ffprobe" }, true, true, true, true, true },
        // The item list goes into the tag's own padding (the free atom behind it, or the one before
        // it that an earlier save left) in place.
        { "m4a", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                return run("ffmpeg",
                    { "-v", "error", "-y", "-i", w, "-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart", t });
            },
            { "mp4" }, true, true, true },
        { "wv", { "wavpack" }, [](const QString& w, const QString& t) { return run("wavpack", { "-q", "-y", w, "-o", t }); },
            { "ape" }, true },
        { "mpc", { "mpcenc" },
            [](const QString& w, const QString& t) { return run("mpcenc", { "--silent", "--overwrite", w, t }); },
            { "ape" }, true },
        // Its title's bytes straddle two sectors: no write can change them at once.
        { "ape", {}, [](const QString&, const QString& t) { return writeMonkeyFile(t); }, { "ape" }, false, false },
        // The first save leaves room behind the ID3v2 tag's frames: a resize goes into it in place.
        { "mp3", { "lame" }, [](const QString& w, const QString& t) { return run("lame", { "--quiet", "-b", "128", w, t }); },
            { "id3", "ffprobe" }, true, true, true },
    };
}


class InPlaceWriters : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        for (const QString& tool : GetParam().Tools + QStringList { "sox", "ffmpeg", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(tool);
        const QString wav = m_dir.file("source.wav");
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440" }));
        m_target = m_dir.file(QStringLiteral("track.") + GetParam().Extension());
        ASSERT_TRUE(GetParam().Make(wav, m_target));
        ASSERT_TRUE(writePicture(QStringLiteral("color=red:s=16x16"), m_dir.file("small.jpg")));
        ASSERT_TRUE(writePicture(QStringLiteral("nullsrc=s=400x400,geq=random(1)*255:128:128"), m_dir.file("large.jpg"), 1));
        // The first save lays the file out: a tag where the later ones go.
        ASSERT_TRUE(apply("A much longer title for the first save", "small.jpg"));
        m_decoded = decoded();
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
        if (GetParam().Pictures)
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
        const QByteArray kind = GetParam().Extension().toLatin1();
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
        } else if (kind == "mp3") {
            // Behind the leading ID3v2 tag, up to the trailing tags.
            qint64 start = 0;
            if (file.startsWith("ID3")) {
                for (int i = 6; i < 10; ++i)
                    start = start << 7 | (quint8(file.at(i)) & 0x7F);
                start += 10;
            }
            qint64 end = file.size();
            if (end - 128 >= start && file.mid(end - 128, 3) == "TAG")
                end -= 128;
            const qint64 ape = file.indexOf("APETAGEX", start);
            return file.mid(start, (ape >= 0 ? std::min(ape, end) : end) - start);
        } else {
            return file.left(file.indexOf("APETAGEX"));
        }
        return {};
    }

    QByteArray decoded() const { return GetParam().Decodes ? audioMD5(m_target) : QByteArray(); }

    // The title as each outside reader finds it, with whether it finds a picture beside it; a
    // reader that cannot read the tag says so.
    QStringList outsideTitles() const
    {
        QStringList titles;
        for (const QString& reader : GetParam().Readers) {
            if (reader == "metaflac") {
                const auto shown = vlktest::runTool("metaflac", { "--show-tag=TITLE", m_target });
                titles.append(shown.exitCode == 0 ? QString::fromUtf8(shown.out.trimmed()).remove(QStringLiteral("TITLE="))
                                                  : reader + " failed: " + QString::fromUtf8(shown.err));
                continue;
            }
            const ReadTags tags = reader == "ffprobe" ? readWithFFprobe(m_target) : readWithMutagen(m_target, reader);
            if (!tags.Error.isEmpty()) {
                titles.append(reader + " failed: " + tags.Error);
                continue;
            }
            const char* key = reader == "mp4" ? "\u00a9nam" : reader == "id3" ? "tit2" : "title";
            titles.append(tags.value(key) + (reader == "ffprobe" || !GetParam().Pictures || !tags.Pictures.isEmpty() ? "" : " (no picture)"));
        }
        return titles;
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

// A retitle of the same length changes one place of one sector: it is written there, in place.
// A FLAC comment block beside its padding, and the tag chunks behind a WAV file's audio, are
// resized in place, in steps that switch to them with one small write. Anything more would tear the old tag if a write failed part way, so the file is
// rewritten beside itself; either way the audio's bytes are the same.
TEST_P(InPlaceWriters, OnlyAChangeThatCannotTearTheOldTagIsWrittenInPlace)
{
    const std::pair<const char*, bool> saves[] = { { "A much longer title for the other save", GetParam().RetitleInPlace },
        { "Short", GetParam().ResizeInPlace }, { "A much longer title for the first save", GetParam().ResizeInPlace } };
    for (const auto& [name, inPlace] : saves) {
        const ino_t before = vlktest::inodeOf(m_target);
        ASSERT_TRUE(apply(QString::fromLatin1(name), "small.jpg")) << name;
        EXPECT_EQ(vlktest::inodeOf(m_target) == before, inPlace) << name;
        EXPECT_EQ(audioBytes(), m_audio) << name;
        EXPECT_EQ(decoded(), m_decoded) << name;
        EXPECT_EQ(title(), QString::fromLatin1(name)) << name;
        EXPECT_FALSE(QFile::exists(m_target + "~"));
    }
    const ino_t before = vlktest::inodeOf(m_target);
    ASSERT_TRUE(apply(QStringLiteral("Large"), "large.jpg"));
    EXPECT_EQ(vlktest::inodeOf(m_target) == before, !GetParam().Pictures || GetParam().PictureGrowthInPlace);
    EXPECT_EQ(audioBytes(), m_audio);
    EXPECT_EQ(decoded(), m_decoded);
    EXPECT_EQ(title(), QStringLiteral("Large"));
}

// The save stops at each of its writes (or flushes) in turn, storing only part of what it was
// writing, as on a full disc: the save fails, the audio is the same bytes and decodes to the same
// samples, the facade and the outside readers find the old title or the new one (with a picture),
// never a torn tag or none, and the next save mends the tag as if nothing had failed (saved in
// steps, with nothing of either tag left behind). The tag is
// retitled in place, shrinks, grows a little and grows by a large picture; its long comment makes
// each write span sectors, so that a write is torn.
TEST_P(InPlaceWriters, AWriteThatFailsPartWayLeavesTheAudio)
{
    const QString laidOut = m_dir.file("laid-out");
    ASSERT_TRUE(QFile::copy(m_target, laidOut));
    const QString oldTitle = title();
    const QStringList oldOutside = outsideTitles();
    ASSERT_EQ(oldTitle, QStringLiteral("A much longer title for the first save"));
    ASSERT_EQ(oldOutside, QStringList(GetParam().Readers.size(), oldTitle));
    // The file as the mending save makes it when nothing failed before it.
    ASSERT_TRUE(apply(QStringLiteral("Mended"), "small.jpg"));
    const QByteArray mended = vlktest::readFileBytes(m_target);
    const std::pair<const char*, const char*> saves[] = { { "A much longer title for the other save", "small.jpg" },
        { "Short", "small.jpg" },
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
                const ino_t before = vlktest::inodeOf(m_target);
                const QString next = cache(QString::fromLatin1(newTitle), picture);
                int steps = 0;
                FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
                QString error;
                const bool saved = applyCache(next, &error);
                FileRewrite::SetFailureHook({});
                // A failed rewrite leaves the file as it was, a failed write in place the same file.
                if (!saved) {
                    EXPECT_EQ(vlktest::inodeOf(m_target), before);
                }
                EXPECT_EQ(audioBytes(), m_audio);
                EXPECT_EQ(decoded(), m_decoded);
                if (saved) {
                    EXPECT_EQ(title(), QString::fromLatin1(newTitle));
                    EXPECT_EQ(outsideTitles(), QStringList(GetParam().Readers.size(), QString::fromLatin1(newTitle)));
                    // A tag that keeps its picture and fits the padding was written in place.
                    if (GetParam().ResizeInPlace && (!GetParam().Pictures || std::strcmp(picture, "small.jpg") == 0)) {
                        EXPECT_EQ(vlktest::inodeOf(m_target), before);
                    }
                    break;
                }
                failedOnce = true;
                EXPECT_FALSE(error.isEmpty());
                const QString nowTitle = title();
                EXPECT_TRUE(nowTitle == oldTitle || nowTitle == QString::fromLatin1(newTitle)) << nowTitle.toStdString();
                // A save whose last flush failed with the new tag in place says that it saved.
                if (nowTitle != oldTitle) {
                    EXPECT_TRUE(error.contains("is saved, but could not be flushed to disc")) << error.toStdString();
                }
                const QStringList outside = outsideTitles();
                const QStringList newOutside(GetParam().Readers.size(), QString::fromLatin1(newTitle));
                EXPECT_TRUE(outside == oldOutside || outside == newOutside)
                    << outside.join(" / ").toStdString() << " where " << oldOutside.join(" / ").toStdString()
                    << " or the new title was asked for";
                ASSERT_TRUE(apply(QStringLiteral("Mended"), "small.jpg")) << "the next save mends the tag";
                EXPECT_EQ(title(), QStringLiteral("Mended"));
                const QByteArray after = vlktest::readFileBytes(m_target);
                if (GetParam().ResizeInPlace) {
                    // Saved in steps, the layout depends on where the failed save stopped; either
                    // way nothing of the old tag or the torn one stays, not even as padding.
                    EXPECT_FALSE(after.contains(oldTitle.toLatin1()));
                    EXPECT_FALSE(after.contains(QByteArray(newTitle)));
                    EXPECT_EQ(audioBytes(), m_audio);
                } else {
                    EXPECT_TRUE(after == mended) << "nothing of the torn tag stays: " << after.size() << " bytes, "
                                                 << mended.size() << " when nothing failed";
                }
            }
            EXPECT_TRUE(failedOnce);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, InPlaceWriters, ::testing::ValuesIn(kinds()),
    [](const ::testing::TestParamInfo<Kind>& AInfo) { return std::string(AInfo.param.Name); });

// A first APEv2 tag behind bare audio is appended to the file. A save that fails at any write or
// flush cuts what it appended back off, so the file is byte for byte what it was, and says so; only a
// failed last flush leaves the whole new tag, and that save says it saved.
class FirstAPEv2Tag : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        for (const QString& tool : GetParam().Tools + QStringList { "sox" })
            VLK_REQUIRE_TOOL(tool);
        const QString wav = m_dir.file("source.wav");
        ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440" }));
        m_target = m_dir.file(QStringLiteral("track.") + GetParam().Extension());
        ASSERT_TRUE(GetParam().Make(wav, m_target));
        m_original = vlktest::readFileBytes(m_target);
        ASSERT_FALSE(m_original.contains("APETAGEX")) << "the file must start untagged";
        TDRVAudioFile facade;
        facade.SetTitle(QStringLiteral("First tag"));
        facade.SetComment(QString(700, QLatin1Char('c')));
        m_cache = m_dir.file("track.ID32");
        facade.SaveID3v2CacheAsFile(m_cache, true);
        m_cacheBytes = vlktest::readFileBytes(m_cache);
    }

    vlktest::TempDir m_dir;
    QString m_target;
    QString m_cache;
    QByteArray m_cacheBytes;
    QByteArray m_original;
};

TEST_P(FirstAPEv2Tag, ASaveThatFailsPartWayLeavesTheFileAsItWas)
{
    for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
        bool failedOnce = false;
        for (int failing = 1;; ++failing) {
            SCOPED_TRACE(testing::Message() << (step == FileRewrite::Step::Write ? "write " : "flush ") << failing);
            ASSERT_LT(failing, 12);
            ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_original));
            // The save takes its cache away.
            ASSERT_TRUE(vlktest::writeFileBytes(m_cache, m_cacheBytes));
            int steps = 0;
            FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
            TSaveErrorList errors;
            const bool saved = TThrededTagUpdateManager::ApplyCachedTags(
                m_target, m_cache, QString(), QString(), -1, false, true, false, true, &errors);
            FileRewrite::SetFailureHook({});
            TDRVAudioFile facade;
            ASSERT_TRUE(facade.LoadFromFile(m_target));
            if (saved) {
                EXPECT_EQ(facade.Title(), QStringLiteral("First tag"));
                break;
            }
            failedOnce = true;
            ASSERT_FALSE(errors.isEmpty());
            const QString error = errors.first().ExceptionMessage;
            if (error.contains("is saved, but could not be flushed to disc")) {
                EXPECT_EQ(facade.Title(), QStringLiteral("First tag"));
                continue;
            }
            const QByteArray now = vlktest::readFileBytes(m_target);
            EXPECT_TRUE(now == m_original) << now.size() << " bytes where " << m_original.size() << " were";
            EXPECT_TRUE(error.contains("as it was")) << error.toStdString();
        }
        EXPECT_TRUE(failedOnce);
    }
}

std::vector<Kind> appendedAPEv2Kinds()
{
    std::vector<Kind> chosen;
    for (const Kind& kind : kinds()) {
        if (kind.Readers == QStringList { "ape" })
            chosen.push_back(kind);
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstAPEv2Tag, ::testing::ValuesIn(appendedAPEv2Kinds()),
    [](const ::testing::TestParamInfo<Kind>& AInfo) { return std::string(AInfo.param.Name); });

// A FLAC picture block that the file already holds byte for byte where the new one goes is kept
// rather than written again; anything that differs in it (a byte of the picture, its type, its
// description) is written, in place when that is one change inside one sector. Either way the file
// ends as the same save rewriting the whole file leaves it (the writer rewrites a file its owner
// cannot write), or, where the comments moved into the padding beside them, with the same tags,
// pictures and audio.
struct PictureChange {
    const char* Name;
    const char* Title;
    const char* Picture;
    int Type;
    const char* Description;
    bool InPlace;
    bool SameBytes = true;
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
        ASSERT_TRUE(writePicture(QStringLiteral("nullsrc=s=96x96,geq=random(1)*255:128:128"), m_dir.file("cover.jpg"), 1));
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
    const ino_t before = vlktest::inodeOf(inPlace);
    const ino_t rewrittenBefore = vlktest::inodeOf(rewritten);

    ASSERT_TRUE(save(inPlace, change.Title, change.Picture, change.Type, change.Description));
    ASSERT_TRUE(save(rewritten, change.Title, change.Picture, change.Type, change.Description));
    EXPECT_EQ(vlktest::inodeOf(inPlace) == before, change.InPlace);
    ASSERT_NE(vlktest::inodeOf(rewritten), rewrittenBefore) << "the oracle must be a full rewrite";
    if (change.SameBytes) {
        EXPECT_TRUE(vlktest::readFileBytes(inPlace) == vlktest::readFileBytes(rewritten));
    } else {
        const auto tags = [](const QString& APath) {
            return vlktest::runTool("metaflac", { "--export-tags-to=-", APath }).out;
        };
        EXPECT_EQ(tags(inPlace), tags(rewritten));
        EXPECT_FALSE(tags(inPlace).isEmpty());
        const auto audio = [](const QString& APath) {
            return vlktest::runTool("ffmpeg", { "-v", "error", "-i", APath, "-map", "0:a", "-f", "md5", "-" }).out;
        };
        EXPECT_EQ(audio(inPlace), audio(rewritten));
    }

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
        PictureChange { "LongerTitleMovesTheComments", "A longer title", "cover.jpg", 3, "ab", true, false },
        PictureChange { "NothingChanged", "Title A", "cover.jpg", 3, "ab", true }),
    [](const ::testing::TestParamInfo<PictureChange>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
