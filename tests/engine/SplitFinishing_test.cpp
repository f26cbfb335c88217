// The end of a split: three encoded MP3 tracks with the caches the grid writes become tagged
// files under their final names, and outside readers agree on every value and on the audio.

#include "engine/EncodeThreadFinishing.h"

#include "AudioTestFiles.h"
#include "engine/EncodeWaitThread.h"

#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "foundation/FileRewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace EncodeFinishing;

namespace {

// Hashes the audio with ffmpeg's md5 muxer. Without ADecoded, "-c copy" hashes the compressed
// packets as stored, so equal hashes mean the frames were not touched. With ADecoded, it hashes
// the decoded samples. A non-zero exit is recorded as a test failure, but the trimmed stdout is
// still returned.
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
    // Reads the ID3v2 tag with mutagen and prints one JSON object. Missing text frames print
    // "None" through str(None). The comment is taken from the TXXX frame whose description is
    // "Comment". Picture fields come from the first APIC frame, or are -1 and '' when there is
    // none.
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
    // Output that is not valid JSON gives an empty object, so every later field check fails
    // instead of crashing.
    return QJsonDocument::fromJson(result.out).object();
}

// An ID3v1 tag is the file's last 128 bytes and starts with "TAG". The title is the next 30 bytes:
// right(125) drops the marker, left(30) keeps the title, and the NUL padding is removed. The
// result is empty when there is no such tag.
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
    // The job folder holds the encoded copies and tag caches. The output folder's name has a blank
    // in it.
    vlktest::TempDir dir;
    const QString job = dir.file("job");
    const QString out = dir.file("Album Folder");
    ASSERT_TRUE(QDir().mkpath(job));
    ASSERT_TRUE(QDir().mkpath(out));

    const QString cover = dir.file("cover.jpg");
    // ffmpeg writes one 32x32 red frame as a JPEG, chosen by the extension. Its SHA-1 is later
    // compared with the picture bytes that mutagen reads back.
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
        // For i = 0 the final name is "1 Title 1.mp3" and the temporary name is
        // "{00000000-GUID}.mp3". The caches take the temporary name plus ".ID32" or ".ID31".
        track.Filename = out + QStringLiteral("/%1 Title %1.mp3").arg(i + 1);
        track.TempFilename = job + QStringLiteral("/{0000000%1-GUID}.mp3").arg(i);
        track.ID3v2TagFilename = track.TempFilename + ".ID32";
        track.ID3v1TagFilename = track.TempFilename + ".ID31";
        track.Completed = true;

        // What the encoder leaves in the job folder.
        const QString wav = job + QStringLiteral("/src%1.wav").arg(i);
        // Sines of 440, 550 and 660 Hz, one second each, give each track different audio. The WAV
        // is removed so that the job folder holds only what finishing has to deal with.
        ASSERT_EQ(vlktest::runTool("sox",
                      { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine",
                          QString::number(440 + 110 * i) })
                      .exitCode,
            0);
        ASSERT_EQ(vlktest::runTool("lame", { "--quiet", "-b", "128", wav, track.TempFilename }).exitCode, 0);
        QFile::remove(wav);
        // Both hashes are taken before any tagging. Afterwards they prove the frames are
        // byte-identical and decode to the same samples.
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
        // ID3 picture type 3 is the front cover; mutagen must report that same type back.
        grid.AddAPICItemToID3v2List(3, QStringLiteral("Front"), cover);
        grid.SaveID3v2CacheAsFile(track.ID3v2TagFilename, false);
        grid.SaveID3v1CacheAsFile(track.ID3v1TagFilename, false, false);
        // Later steps read this cache, so a missing file would make the tag checks fail without
        // saying why.
        ASSERT_TRUE(QFileInfo::exists(track.ID3v2TagFilename));
        tracks.append(track);
    }
    // The second track replaces a file of its name from an earlier split.
    ASSERT_TRUE(vlktest::writeFileBytes(tracks[1].Filename, "an earlier split"));

    TFinishingReport report;
    // The caches are applied to the temporary files first. Then the files get their final names.
    // Then the job folder is cleared, sparing the files the rename reported as kept or placed.
    ApplySplitTagCaches(tracks, report);
    const TMoveResult moved = RenameSplitFiles(tracks, { true, false }, dir.file("source.wav"), report);
    const QStringList kept = moved.Kept;
    ClearLocalFolder(job, moved.Kept + moved.Placed);

    // value(0) gives a default entry when the list is empty, so this message can be built either
    // way.
    EXPECT_TRUE(report.Errors().isEmpty()) << qPrintable(report.Errors().value(0).Error);
    EXPECT_TRUE(kept.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(job)) << "job folder, encoded copies and caches are gone";
    QStringList expectedNames;
    for (const TSplitTrackFiles& track : tracks)
        expectedNames.append(QFileInfo(track.Filename).fileName());
    // Sorted by name, the three numbered finals match the expected order. Any extra file, such as
    // a leftover "~" backup or the earlier split's file, fails this check.
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), expectedNames) << "no \"~\" file is left";

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString file = tracks[i].Filename;
        const QJsonObject tags = mutagenID3(file);
        EXPECT_EQ(tags["title"].toString(), QStringLiteral("Title %1").arg(i + 1));
        EXPECT_EQ(tags["artist"].toString(), QStringLiteral("Artist Ä"));
        EXPECT_EQ(tags["album"].toString(), "The Album");
        // TRCK holds "current/total", for example "2/3" for the second track.
        EXPECT_EQ(tags["track"].toString(), QStringLiteral("%1/3").arg(i + 1));
        EXPECT_EQ(tags["year"].toString(), "2024");
        EXPECT_EQ(tags["genre"].toString(), "Rock");
        EXPECT_EQ(tags["comment"].toString(), "Cut from one recording");
        EXPECT_EQ(tags["picture_type"].toInt(), 3);
        // Accepts both the "image/jpeg" and "image/jpg" spellings.
        EXPECT_TRUE(tags["picture_mime"].toString().startsWith("image/jp"))
            << qPrintable(tags["picture_mime"].toString());
        EXPECT_EQ(tags["picture_sha1"].toString().toLatin1(), coverSha1);
        // The ID3v1 tag is checked too; these short titles fit its 30 bytes and are compared as
        // Latin-1.
        EXPECT_EQ(id3v1Title(file), QStringLiteral("Title %1").arg(i + 1).toLatin1());
        EXPECT_EQ(ffmpegMD5(file, false), copyMD5[i]) << "the audio frames are untouched";
        EXPECT_EQ(ffmpegMD5(file, true), decodedMD5[i]);
    }
}

// The temporary file is not Ogg, so applying the cache fails. The test expects exactly one error,
// filed under the final name, while the file still ends there unchanged and the job folder is
// removed.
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
    // An empty source path is passed here.
    const TMoveResult moved = RenameSplitFiles({ track }, { true, false }, QString(), report);
    ClearLocalFolder(dir.file("job"), moved.Kept + moved.Placed);

    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_EQ(report.Errors()[0].Filename, track.Filename);
    EXPECT_TRUE(report.Errors()[0].Error.contains("does not contain a valid Ogg Vorbis stream"))
        << qPrintable(report.Errors()[0].Error);
    EXPECT_EQ(vlktest::readFileBytes(track.Filename), "ogg bytes");
    EXPECT_FALSE(QFileInfo::exists(dir.file("job")));
}

// The same end through the worker itself: a split of the 120 s source into three MP3 tracks.
TEST(SplitFinishing, TheWorkerTagsAndMovesItsTracks)
{
    for (const char* tool : { "lame", "ffmpeg", "/usr/bin/python3" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    vlktest::TempDir dir;
    const QString job = dir.file("job");
    const QString out = dir.file("out");
    ASSERT_TRUE(QDir().mkpath(job));
    ASSERT_TRUE(QDir().mkpath(out));
    TToolFileList files;
    const QString source = audiotest::sourceFile(QStringLiteral("wav"));
    files.AddFile(source, -1, false);
    TSplitCUEItemList items;
    // The cuts are 0–1.5, 2–3.5 and 4–5.5 s of the WAV source.
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TSplitCUEItem>();
        item->StartOfs = 2.0 * i;
        item->EndOfs = 2.0 * i + 1.5;
        item->TempFilename = job + QStringLiteral("/{%1}.mp3").arg(i);
        item->Filename = out + QStringLiteral("/%1.mp3").arg(i + 1);
        item->ID3v2TagFilename = item->TempFilename + ".ID32";
        item->ID3v1TagFilename = item->TempFilename + ".ID31";
        TDRVAudioFile grid;
        grid.SetTitle(QStringLiteral("Track %1").arg(i + 1));
        grid.SetCurrentTrack(i + 1);
        grid.SetTotalTrack(3);
        grid.SaveID3v2CacheAsFile(item->ID3v2TagFilename, false);
        grid.SaveID3v1CacheAsFile(item->ID3v1TagFilename, false, false);
        items.push_back(std::move(item));
    }
    // With OverwriteExistingFiles set, the earlier "2.mp3" must be replaced without leaving any
    // extra entry in the folder.
    ASSERT_TRUE(vlktest::writeFileBytes(out + "/2.mp3", "an earlier split"));

    TEncodeParams params;
    params.SplitMode = true;
    params.EncoderMode = emToMP3;
    params.MP3EncodeParams.EncodeInCBR = true;
    params.MP3EncodeParams.CBRPreset = 1;
    params.MP3EncodeParams.LamePreset = QStringLiteral("-b 128");
    params.FileList = &files;
    params.SplitList = &items;
    params.SplitSourceFile = source;
    params.SplitLocalFolder = job;
    params.OverwriteExistingFiles = true;
    // A null listener is passed; results are read only after WaitFor returns.
    TEncodeWaitThread run(params, nullptr);
    run.Start();
    run.WaitFor();

    ASSERT_EQ(run.CompletedTracks().size(), 3u);
    QStringList errors;
    // Each error is rendered as "file: error" so that a failure shows all of them.
    for (const auto& error : run.ErrorFileList())
        errors.append(error->Filename + ": " + error->Error);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    EXPECT_FALSE(QFileInfo::exists(job));
    // The split must leave its source file in place.
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), QStringList({ "1.mp3", "2.mp3", "3.mp3" }));
    for (int i = 0; i < 3; ++i) {
        const QJsonObject tags = mutagenID3(out + QStringLiteral("/%1.mp3").arg(i + 1));
        EXPECT_EQ(tags["title"].toString(), QStringLiteral("Track %1").arg(i + 1));
        EXPECT_EQ(tags["track"].toString(), QStringLiteral("%1/3").arg(i + 1));
    }
}

// A plain transcoding run with track gain: the outputs end beside their sources with the tool's gain.
TEST(SplitFinishing, TranscodingRunAppliesReplayGain)
{
    for (const char* tool : { "lame", "mp3gain", "sox", "/usr/bin/python3" })
        VLK_REQUIRE_TOOL(QString::fromLatin1(tool));
    vlktest::TempDir dir;
    TToolFileList files;
    for (int i = 0; i < 2; ++i) {
        const QString wav = dir.file(QStringLiteral("s%1.wav").arg(i));
        // Volumes of 0.3 and 0.7 give the two sources different loudness. There is no split mode,
        // so each MP3 is expected beside its WAV.
        ASSERT_EQ(vlktest::runTool("sox",
                      { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440", "vol",
                          QString::number(0.3 + 0.4 * i) })
                      .exitCode,
            0);
        files.AddFile(wav, -1, false);
    }
    TEncodeParams params;
    params.EncoderMode = emToMP3;
    params.MP3EncodeParams.LamePreset = QStringLiteral("-b 128");
    params.MP3EncodeParams.UseMP3Gain = true;
    params.MP3EncodeParams.UseMP3TrackGain = true;
    params.FileList = &files;
    TEncodeWaitThread run(params, nullptr);
    run.Start();
    run.WaitFor();
    for (int i = 0; i < 2; ++i) {
        const QString mp3 = dir.file(QStringLiteral("s%1.mp3").arg(i));
        ASSERT_TRUE(QFileInfo::exists(mp3));
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(mp3));
        // The track gain read back must be non-zero; a zero value counts as no gain written.
        EXPECT_NE(facade.ReplayTrackGain(), 0) << "mp3gain wrote the track gain";
    }
}

} // namespace
