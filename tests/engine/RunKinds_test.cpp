#include "AudioTestFiles.h"
#include "SplitTestSupport.h"
#include "foundation/VLKGlobal.h"

#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace splittest;

namespace {

struct FileRun {
    QStringList dest;
    QStringList completed;
    QStringList errors;
    QString localFolder;
};

FileRun runFiles(const QStringList& sources, TEncodeParams params)
{
    TToolFileList files;
    for (const QString& source : sources)
        files.AddFile(source, -1, false);
    params.SplitMode = false;
    params.FileList = &files;
    TEncodeWaitThread run(params, nullptr);
    run.Start();
    run.WaitFor();
    FileRun result;
    result.dest = run.DestList();
    result.completed = run.CompletedFiles();
    for (const auto& error : run.ErrorFileList())
        result.errors.append(QFileInfo(error->Filename).fileName() + QStringLiteral(": ") + error->Error);
    if (!result.dest.isEmpty())
        result.localFolder = QFileInfo(result.dest.first()).path();
    return result;
}

class RunKinds : public testing::Test {
protected:
    void SetUp() override
    {
        a = audiotest::indexedPcm(0, 44100);
        b = audiotest::indexedPcm(500000, 30001);
        c = audiotest::indexedPcm(900000, 12345);
        for (const auto& [name, pcm] : {std::pair{"a.wav", &a}, std::pair{"b.wav", &b}, std::pair{"c.wav", &c}}) {
            const QString path = folder.file(QString::fromLatin1(name));
            ASSERT_TRUE(vlktest::writeFileBytes(path, makeWavHeader(44100, 2, static_cast<quint32>(pcm->size())) + *pcm));
            sources.append(path);
        }
    }
    void TearDown() override
    {
        if (!localFolder.isEmpty())
            QDir(localFolder).removeRecursively();
    }

    vlktest::TempDir folder;
    QStringList sources;
    QByteArray a, b, c;
    QString localFolder;
};

// Each source becomes its own output beside it; a source that fails is reported and the others are
// still made, each carrying its source's tags.
TEST_F(RunKinds, TranscodingEncodesEachSourceAndGoesOnAfterAFailure)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"), QStringLiteral("ffmpeg"));
    const QStringList list = {sources[0], folder.file(QStringLiteral("missing.wav")), sources[2]};
    const FileRun result = runFiles(list, paramsFor(emToFLAC));
    ASSERT_EQ(result.dest.size(), 3);
    localFolder = QFileInfo(result.dest[1]).path();
    EXPECT_EQ(result.completed, QStringList({sources[0], sources[2]}));
    ASSERT_EQ(result.errors.size(), 1) << qPrintable(result.errors.join('\n'));
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("missing.wav: Could not copy the source")));
    EXPECT_EQ(result.dest[0], folder.file(QStringLiteral("a.flac")));
    EXPECT_EQ(result.dest[2], folder.file(QStringLiteral("c.flac")));
    EXPECT_TRUE(decodeRaw(result.dest[0]) == a);
    EXPECT_TRUE(decodeRaw(result.dest[2]) == c);
    // The run's private folder goes once its outputs have moved.
    EXPECT_FALSE(QFileInfo::exists(localFolder));
}

// A join writes every source into one output, with the asked-for silence between two sources and
// none after the last.
TEST_F(RunKinds, JoinWritesAllSourcesIntoOneOutputWithSilenceBetween)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    TEncodeParams params = paramsFor(emToWAVE);
    params.JoinMode = true;
    params.InsertSilenceBetweenTracks = 2;
    params.JoinedFilename = folder.file(QStringLiteral("joined.wav"));
    const FileRun result = runFiles(sources, params);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(result.completed.size(), 3);
    ASSERT_FALSE(result.dest.isEmpty());
    EXPECT_EQ(result.dest[0], params.JoinedFilename);
    const QByteArray silence(2 * 176000, '\0');
    EXPECT_TRUE(decodeRaw(result.dest[0]) == a + silence + b + silence + c);
}

// Outputs kept in the run's private temporary folder take GUID names there when asked, else the
// track number.
TEST_F(RunKinds, EncodingToTheTemporaryFolderNamesTheOutputs)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    TEncodeParams params = paramsFor(emToWAVE);
    params.EncodeToTempFolder = true;
    params.UseGUIDNames = true;
    const FileRun result = runFiles({sources[0], sources[1]}, params);
    ASSERT_EQ(result.dest.size(), 2);
    for (const QString& output : result.dest) {
        EXPECT_EQ(QFileInfo(output).absolutePath() + u'/', TVLKGlobal::GetPrivateTempPath());
        EXPECT_TRUE(QFileInfo(output).fileName().startsWith(u'{'));
        EXPECT_TRUE(output.endsWith(QStringLiteral("}.wav")));
    }
    EXPECT_TRUE(decodeRaw(result.dest[1]) == b);
    for (const QString& output : result.dest)
        QFile::remove(output);
}

} // namespace
