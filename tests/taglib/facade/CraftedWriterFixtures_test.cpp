// The crafted files of tests/fixtures (wave, wavpack, mp4, musepack, aac, ogg: each made by the folder's
// make_fixtures.py and named after what went wrong with it) saved and cleared the way a split and
// the tag removal do. After a save every reader finds the saved values and no other; after a
// removal none finds a tag; the audio decodes as before; a refused save leaves the file as it was.

#include "TagWriterTestFiles.h"

#include "support/test_support.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/V2DataTypes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace tagwritertest;

struct Fixture {
    const char* Path; // below tests/fixtures
    // Whether mutagen has a reader for the tag the save leaves (it has none for RIFF INFO).
    bool MutagenReads;
    // A save must be refused: the file has no audio range its reader established.
    bool Refused;
    // So must a removal (a file whose save is refused may still have its tags removed).
    bool RemovalRefused;
    // A tag of the file's own that is no tag of ours and must survive the save ("key=value" as
    // ffprobe shows it), or null.
    const char* KeptByFFprobe;
    // The title the facade reads before the save, where the file's tags disagree; or null.
    const char* TitleBefore;
};

const Fixture fixtures[] = {
    { "wave/id3-chunk-beside-info.wav", true, false, false, nullptr, "Old INFO Title" },
    { "wave/id3-chunk-without-info.wav", true, false, false, nullptr, nullptr },
    { "wave/two-info-lists.wav", false, false, false, nullptr, "First List" },
    { "wave/tagger-list-behind-software-list.wav", false, false, false, nullptr, "Tagger Title" },
    { "wavpack/leading-id3v2-outranks-apev2.wv", true, false, false, nullptr, "Old ID3v2 Title" },
    { "musepack/leading-id3v2-beside-apev2.mpc", true, false, false, nullptr, "Old APEv2 Title" },
    { "mp4/phone-mdta-keys-without-udta.m4a", true, false, false, "com.example.recorder.software=Recorder 13",
        nullptr },
    { "aac/leading-id3v2-left-stale.aac", true, false, false, nullptr, nullptr },
    // No Ogg writer takes a file with an ID3v2 tag in front of its stream; its removal drops it.
    { "ogg/leading-id3v2-kept-by-removal.ogg", false, true, false, nullptr, nullptr },
    { "wavpack/id3v2-size-past-end.wv", false, true, true, nullptr, nullptr },
    { "wavpack/id3v2-frame-past-end.wv", false, true, true, nullptr, nullptr },
    { "musepack/unknown-stream-version.mpc", false, true, true, nullptr, nullptr },
};

// Title, artist and album of every tag mutagen finds in the file, by the tag's kind.
const char* const mutagenScript = R"PY(
import json, sys
path = sys.argv[1]
found = []
def add(source, title, artist, album):
    found.append({"source": source, "title": title, "artist": artist, "album": album})
def from_id3(source, tags):
    if tags is None or len(tags) == 0:
        return
    get = lambda key: str(tags[key].text[0]) if key in tags else ""
    add(source, get("TIT2"), get("TPE1"), get("TALB"))
if path.endswith(".wav"):
    from mutagen.wave import WAVE
    from_id3("id3 chunk", WAVE(path).tags)
elif path.endswith(".m4a"):
    from mutagen.mp4 import MP4
    tags = MP4(path).tags
    if tags is not None and len(tags) > 0:
        get = lambda key: str(tags[key][0]) if key in tags else ""
        add("ilst", get("\xa9nam"), get("\xa9ART"), get("\xa9alb"))
else:
    from mutagen.apev2 import APEv2
    from mutagen.id3 import ID3
    try:
        ape = APEv2(path)
        get = lambda key: str(ape[key]) if key in ape else ""
        add("APEv2", get("Title"), get("Artist"), get("Album"))
    except Exception:
        pass
    try:
        from_id3("ID3v2", ID3(path))
    except Exception:
        pass
print(json.dumps(found))
)PY";

struct Values {
    QString Source;
    QString Title;
    QString Artist;
    QString Album;
};

QList<Values> readWithMutagenAnyTag(const QString& APath, QString& AError)
{
    QList<Values> found;
    const auto r = vlktest::runTool(QStringLiteral("/usr/bin/python3"), { "-c", mutagenScript, APath });
    if (r.exitCode != 0) {
        AError = QString::fromUtf8(r.err);
        return found;
    }
    for (const auto& item : QJsonDocument::fromJson(r.out).array()) {
        const QJsonObject o = item.toObject();
        found.append({ o.value("source").toString(), o.value("title").toString(), o.value("artist").toString(),
            o.value("album").toString() });
    }
    return found;
}

class CraftedWriterFixtures : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override
    {
        for (const char* tool : { "ffmpeg", "ffprobe", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
        const QString source = vlktest::fixturePath(QString::fromLatin1(GetParam().Path));
        m_path = m_dir.file(QFileInfo(source).fileName());
        ASSERT_TRUE(QFile::copy(source, m_path));
        m_original = vlktest::readFileBytes(m_path);
        ASSERT_FALSE(m_original.isEmpty());
    }

    bool save(TSaveErrorList& AErrors)
    {
        return TThrededTagUpdateManager::ApplyCachedTags(
            m_path, writeCache(m_dir), QString(), QString(), -1, false, false, false, false, &AErrors);
    }

    vlktest::TempDir m_dir;
    QString m_path;
    QByteArray m_original;
};

TEST_P(CraftedWriterFixtures, SaveLeavesOnlyTheSavedValues)
{
    const Fixture& f = GetParam();
    if (f.TitleBefore) {
        TDRVAudioFile before;
        ASSERT_TRUE(before.LoadFromFile(m_path));
        EXPECT_EQ(before.Title().toStdString(), f.TitleBefore);
    }
    const QByteArray md5 = audioMD5(m_path);
    TSaveErrorList errors;
    const bool saved = save(errors);
    if (f.Refused) {
        EXPECT_FALSE(saved);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_FALSE(errors.first().ExceptionMessage.isEmpty());
        EXPECT_EQ(vlktest::readFileBytes(m_path), m_original) << "a refused save changed the file";
        return;
    }
    ASSERT_TRUE(saved) << qPrintable(errors.value(0).ExceptionMessage);

    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(m_path));
    EXPECT_EQ(facade.Title().toStdString(), cacheTitle().toStdString());
    EXPECT_EQ(facade.Artist().toStdString(), "Cache Artist");
    EXPECT_EQ(facade.Album().toStdString(), "Cache Album");

    QString error;
    const QList<Values> tags = readWithMutagenAnyTag(m_path, error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    if (f.MutagenReads) {
        EXPECT_FALSE(tags.isEmpty()) << "mutagen finds no tag";
    }
    for (const Values& tag : tags) {
        SCOPED_TRACE(tag.Source.toStdString());
        EXPECT_EQ(tag.Title.toStdString(), cacheTitle().toStdString());
        EXPECT_EQ(tag.Artist.toStdString(), "Cache Artist");
        EXPECT_EQ(tag.Album.toStdString(), "Cache Album");
    }

    const ReadTags probed = readWithFFprobe(m_path);
    ASSERT_TRUE(probed.Error.isEmpty()) << qPrintable(probed.Error);
    EXPECT_EQ(probed.Values.value("title").join('|').toStdString(), cacheTitle().toStdString());
    EXPECT_EQ(probed.Values.value("artist").join('|').toStdString(), "Cache Artist");
    EXPECT_EQ(probed.Values.value("album").join('|').toStdString(), "Cache Album");
    if (f.KeptByFFprobe) {
        const QStringList kept = QString::fromUtf8(f.KeptByFFprobe).split('=');
        EXPECT_EQ(probed.Values.value(kept[0]).join('|').toStdString(), kept[1].toStdString());
    }
    EXPECT_EQ(audioMD5(m_path), md5);
}

TEST_P(CraftedWriterFixtures, RemovalLeavesNoTag)
{
    const Fixture& f = GetParam();
    const QByteArray md5 = audioMD5(m_path);
    TDRVAudioFile remover;
    bool removed = false;
    try {
        remover.ClearTags(m_path, true, true, true, true, true, true, true, true, false);
        removed = true;
    } catch (const std::exception&) {
    }
    if (f.RemovalRefused) {
        EXPECT_FALSE(removed);
        EXPECT_EQ(vlktest::readFileBytes(m_path), m_original) << "a refused removal changed the file";
        return;
    }
    ASSERT_TRUE(removed);

    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(m_path));
    EXPECT_EQ(facade.Title().toStdString(), "");
    EXPECT_EQ(facade.Artist().toStdString(), "");
    EXPECT_EQ(facade.Album().toStdString(), "");

    QString error;
    const QList<Values> tags = readWithMutagenAnyTag(m_path, error);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_TRUE(tags.isEmpty()) << "mutagen still finds a tag in " << tags.first().Source.toStdString();

    const ReadTags probed = readWithFFprobe(m_path);
    ASSERT_TRUE(probed.Error.isEmpty()) << qPrintable(probed.Error);
    for (const char* key : { "title", "artist", "album" })
        EXPECT_FALSE(probed.Values.contains(key)) << key << ": " << qPrintable(probed.Values.value(key).join('|'));
    EXPECT_EQ(audioMD5(m_path), md5);
}

std::string fixtureName(const ::testing::TestParamInfo<Fixture>& AInfo)
{
    std::string name = QFileInfo(QString::fromLatin1(AInfo.param.Path)).fileName().toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CraftedWriterFixtures, ::testing::ValuesIn(fixtures), fixtureName);

} // namespace
