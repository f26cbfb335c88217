// The end of a split: three encoded MP3 tracks with the caches the grid writes become tagged
// files under their final names, and outside readers agree on every value and on the audio.

#include "engine/EncodeThreadFinishing.h"

#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/FileRewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace EncodeFinishing;

namespace {

QByteArray ffmpegMD5(const QString& APath, bool ADecoded)
{
    QStringList args { "-v", "error", "-i", APath, "-map", "0:a" };
    if (!ADecoded)
        args << "-c"
             << "copy";
    args << "-f"
         << "md5"
         << "-";
    const auto result = vlktest::runTool("ffmpeg", args);
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return result.out.trimmed();
}

QJsonObject mutagenID3(const QString& APath)
{
    const char* script = R"(
import sys, json, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1])
apic = t.getall('APIC')
txxx = {f.desc: str(f.text[0]) for f in t.getall('TXXX')}
print(json.dumps({
    'title': str(t.get('TIT2')), 'artist': str(t.get('TPE1')), 'album': str(t.get('TALB')),
    'track': str(t.get('TRCK')), 'year': str(t.get('TDRC')), 'genre': str(t.get('TCON')),
    'comment': txxx.get('Comment', ''),
    'picture_type': apic[0].type if apic else -1, 'picture_mime': apic[0].mime if apic else '',
    'picture_sha1': hashlib.sha1(apic[0].data).hexdigest() if apic else ''}))
)";
    const auto result = vlktest::runTool("/usr/bin/python3", { "-c", script, APath });
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QJsonDocument::fromJson(result.out).object();
}

QByteArray id3v1Title(const QString& APath)
{
    const QByteArray bytes = vlktest::readFileBytes(APath);
    if (bytes.size() < 128 || !bytes.right(128).startsWith("TAG"))
        return {};
    return bytes.right(125).left(30).replace('\0', "");
}

TEST(SplitFinishing, ThreeTracksEndTaggedUnderTheirFinalNames)
{
    for (const char* tool : { "sox", "lame", "ffmpeg", "/usr/bin/python3" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    vlktest::TempDir dir;
    const QString job = dir.file("job");
    const QString out = dir.file("Album Folder");
    ASSERT_TRUE(QDir().mkpath(job));
    ASSERT_TRUE(QDir().mkpath(out));

    const QString cover = dir.file("cover.jpg");
    ASSERT_EQ(vlktest::runTool("ffmpeg",
                  { "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=32x32", "-frames:v", "1", cover })
                  .exitCode,
        0);
    const QByteArray coverSha1
        = QCryptographicHash::hash(vlktest::readFileBytes(cover), QCryptographicHash::Sha1).toHex();

    QList<TSplitTrackFiles> tracks;
    QList<QByteArray> copyMD5;
    QList<QByteArray> decodedMD5;
    for (int i = 0; i < 3; ++i) {
        TSplitTrackFiles track;
        track.Filename = out + QStringLiteral("/%1 Title %1.mp3").arg(i + 1);
        track.TempFilename = job + QStringLiteral("/{0000000%1-GUID}.mp3").arg(i);
        track.ID3v2TagFilename = track.TempFilename + ".ID32";
        track.ID3v1TagFilename = track.TempFilename + ".ID31";
        track.Completed = true;

        // What the encoder leaves in the job folder.
        const QString wav = job + QStringLiteral("/src%1.wav").arg(i);
        ASSERT_EQ(vlktest::runTool("sox",
                      { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine",
                          QString::number(440 + 110 * i) })
                      .exitCode,
            0);
        ASSERT_EQ(vlktest::runTool("lame", { "--quiet", "-b", "128", wav, track.TempFilename }).exitCode, 0);
        QFile::remove(wav);
        copyMD5.append(ffmpegMD5(track.TempFilename, false));
        decodedMD5.append(ffmpegMD5(track.TempFilename, true));

        // What the grid writes for the row.
        TDRVAudioFile grid;
        grid.SetTitle(QStringLiteral("Title %1").arg(i + 1));
        grid.SetArtist(QStringLiteral("Artist Ä"));
        grid.SetAlbum(QStringLiteral("The Album"));
        grid.SetCurrentTrack(i + 1);
        grid.SetTotalTrack(3);
        TDRVAudioFileDateRecord year;
        year.Year = 2024;
        grid.SetRecordingDate(year);
        grid.SetGenre(QStringLiteral("Rock"));
        grid.SetComment(QStringLiteral("Cut from one recording"));
        grid.AddAPICItemToID3v2List(3, QStringLiteral("Front"), cover);
        grid.SaveID3v2CacheAsFile(track.ID3v2TagFilename, false);
        grid.SaveID3v1CacheAsFile(track.ID3v1TagFilename, false, false);
        ASSERT_TRUE(QFileInfo::exists(track.ID3v2TagFilename));
        tracks.append(track);
    }
    // The second track replaces a file of its name from an earlier split.
    ASSERT_TRUE(vlktest::writeFileBytes(tracks[1].Filename, "an earlier split"));

    TFinishingReport report;
    ApplySplitTagCaches(tracks, report);
    const QStringList kept = RenameSplitFiles(tracks, { true, false }, dir.file("source.wav"), report);
    ClearLocalFolder(job, kept);

    EXPECT_TRUE(report.Errors().isEmpty()) << qPrintable(report.Errors().value(0).Error);
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(job)) << "job folder, encoded copies and caches are gone";
    QStringList expectedNames;
    for (const TSplitTrackFiles& track : tracks)
        expectedNames.append(QFileInfo(track.Filename).fileName());
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), expectedNames) << "no \"~\" file is left";

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString file = tracks[i].Filename;
        const QJsonObject tags = mutagenID3(file);
        EXPECT_EQ(tags["title"].toString(), QStringLiteral("Title %1").arg(i + 1));
        EXPECT_EQ(tags["artist"].toString(), QStringLiteral("Artist Ä"));
        EXPECT_EQ(tags["album"].toString(), "The Album");
        EXPECT_EQ(tags["track"].toString(), QStringLiteral("%1/3").arg(i + 1));
        EXPECT_EQ(tags["year"].toString(), "2024");
        EXPECT_EQ(tags["genre"].toString(), "Rock");
        EXPECT_EQ(tags["comment"].toString(), "Cut from one recording");
        EXPECT_EQ(tags["picture_type"].toInt(), 3);
        EXPECT_TRUE(tags["picture_mime"].toString().startsWith("image/jp"))
            << qPrintable(tags["picture_mime"].toString());
        EXPECT_EQ(tags["picture_sha1"].toString().toLatin1(), coverSha1);
        EXPECT_EQ(id3v1Title(file), QStringLiteral("Title %1").arg(i + 1).toLatin1());
        EXPECT_EQ(ffmpegMD5(file, false), copyMD5[i]) << "the audio frames are untouched";
        EXPECT_EQ(ffmpegMD5(file, true), decodedMD5[i]);
    }
}

TEST(SplitFinishing, FailedTagsAreReportedAndTheTrackIsStillMoved)
{
    vlktest::TempDir dir;
    TSplitTrackFiles track;
    track.Filename = dir.file("out/song.ogg");
    track.TempFilename = dir.file("job/{A}.ogg");
    track.ID3v2TagFilename = dir.file("job/{A}.ogg.ID32");
    track.Completed = true;
    ASSERT_TRUE(QDir().mkpath(dir.file("job")));
    ASSERT_TRUE(vlktest::writeFileBytes(track.TempFilename, "ogg bytes"));
    TDRVAudioFile grid;
    grid.SetTitle(QStringLiteral("t"));
    grid.SaveID3v2CacheAsFile(track.ID3v2TagFilename, false);

    TFinishingReport report;
    ApplySplitTagCaches({ track }, report);
    const QStringList kept = RenameSplitFiles({ track }, { true, false }, QString(), report);
    ClearLocalFolder(dir.file("job"), kept);

    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_EQ(report.Errors()[0].Filename, track.Filename);
    EXPECT_TRUE(report.Errors()[0].Error.contains("does not contain a valid Ogg Vorbis stream"))
        << qPrintable(report.Errors()[0].Error);
    EXPECT_EQ(vlktest::readFileBytes(track.Filename), "ogg bytes");
    EXPECT_FALSE(QFileInfo::exists(dir.file("job")));
}

} // namespace
