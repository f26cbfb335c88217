/*
 * Builds a 10 s stereo 440 Hz sine once per suite with ffmpeg and encodes it with lame into two
 * files in a shared TempDir: a constant 128 kbit/s joint-stereo file and a -V 2 variable-bitrate
 * file. Each test checks what TDRVAudioFileMPEGFile reads from one of them against ffprobe's
 * format section. SetUpTestSuite runs before any SetUp, so a missing tool or a failed step leaves
 * s_dir null or vbr.mp3 absent. SetUp then skips each test instead of failing it.
 * TearDownTestSuite frees the directory after the last test.
 */
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"

#include "support/test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A 10 s tone encoded by the system's lame, checked against ffprobe.
class LameEncodedFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Returning here leaves s_dir null, which SetUp takes as the reason to skip.
        if (!vlktest::toolAvailable(QStringLiteral("lame")) || !vlktest::toolAvailable(QStringLiteral("ffmpeg"))
            || !vlktest::toolAvailable(QStringLiteral("ffprobe")))
            return;
        s_dir = new vlktest::TempDir;
        const QString wav = s_dir->file(QStringLiteral("tone.wav"));
        const auto made = vlktest::runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10"),
                QStringLiteral("-ac"), QStringLiteral("2"), wav });
        // Without the WAV neither MP3 is made, so SetUp skips every test.
        if (made.exitCode != 0)
            return;
        encode(wav, QStringLiteral("cbr.mp3"), { QStringLiteral("-b"), QStringLiteral("128"), QStringLiteral("-m"), QStringLiteral("j") });
        // encode ignores lame's exit code; SetUp only checks that vbr.mp3 exists.
        encode(wav, QStringLiteral("vbr.mp3"), { QStringLiteral("-V"), QStringLiteral("2") });
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // args is taken by value so the quiet flag and file names can be appended to a copy.
    static void encode(const QString& wav, const QString& name, QStringList args)
    {
        args << QStringLiteral("--quiet") << wav << s_dir->file(name);
        vlktest::runTool(QStringLiteral("lame"), args);
    }

    void SetUp() override
    {
        if (!s_dir || !QFile::exists(s_dir->file(QStringLiteral("vbr.mp3"))))
            VLK_SKIP_WITHOUT_TOOL("needs lame, ffmpeg and ffprobe");
    }

    // Reads the named file from offset 0 through a FileStream that lives only for this call.
    static std::unique_ptr<TDRVAudioFileMPEGFile> analyse(const QString& name)
    {
        auto a = std::make_unique<TDRVAudioFileMPEGFile>();
        FileStream s(s_dir->file(name), FileStream::Mode::Read);
        a->LoadFromStream(s, s_dir->file(name), 0);
        return a;
    }

    // A value of ffprobe's format section.
    static double ffprobe(const QString& name, const QString& entry)
    {
        const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
            { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                QStringLiteral("format=") + entry, QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                s_dir->file(name) });
        return r.out.trimmed().toDouble();
    }
    static double ffprobeDuration(const QString& name) { return ffprobe(name, QStringLiteral("duration")); }

    // One MPEG-1 Layer III frame holds 1152 samples, about 26.1 ms at 44100 Hz; it serves as the
    // tolerance when lengths are compared.
    static constexpr double FrameSeconds = 1152.0 / 44100.0;
    static vlktest::TempDir* s_dir;
};

vlktest::TempDir* LameEncodedFiles::s_dir = nullptr;

TEST_F(LameEncodedFiles, ConstantBitrate)
{
    const auto a = analyse(QStringLiteral("cbr.mp3"));
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Version(), QStringLiteral("MPEG 1 (Layer III)"));
    EXPECT_EQ(a->SampleRate(), 44100u);
    EXPECT_EQ(a->Bitrate(), 128u);
    EXPECT_EQ(a->Channels(), 1) << "joint stereo";
    EXPECT_FALSE(a->IsVBR()) << "lame's Info header marks a constant bitrate";
    EXPECT_TRUE(a->ProfileName().startsWith(QStringLiteral("LAME"))) << a->ProfileName().toStdString();
    EXPECT_NE(a->FileTime(), TDRVAbstractFile::NoFileTime);

    // The whole seconds of the length, and the exact length they are rounded from, within one
    // frame of ffprobe's.
    const double probed = ffprobeDuration(QStringLiteral("cbr.mp3"));
    // At a constant bitrate the length is the audio bytes after the first frame over the byte
    // rate: 160000 bytes at 128000 bit/s give 160000 × 8 / 128000 = 10 s.
    const double exact = double(a->FileSize() - a->Frame().Position) * 8 / 128000;
    EXPECT_NEAR(exact, probed, FrameSeconds);
    EXPECT_EQ(a->Duration(), quint32(std::nearbyint(exact)));
    // Rounding to whole seconds can move the value by up to half a second, so the tolerance grows
    // by 0.5.
    EXPECT_NEAR(double(a->Duration()), probed, 0.5 + FrameSeconds);
}

TEST_F(LameEncodedFiles, VariableBitrate)
{
    const auto a = analyse(QStringLiteral("vbr.mp3"));
    ASSERT_TRUE(a->Exists());
    EXPECT_TRUE(a->IsVBR());
    EXPECT_EQ(a->VBR().ID, QStringLiteral("Xing"));
    ASSERT_GT(a->VBR().Frames, 0);
    // Each frame lasts 1152/44100 s, so for example 383 frames give 10.005 s, which rounds to a
    // Duration of 10.
    const double fromFrames = a->VBR().Frames * FrameSeconds;
    EXPECT_NEAR(fromFrames, ffprobeDuration(QStringLiteral("vbr.mp3")), FrameSeconds);
    EXPECT_EQ(a->Duration(), quint32(std::nearbyint(fromFrames)));

    // The eight bytes after the Xing header's quality field: "LAME" and the first four characters
    // of the version (lame 3.100 gives LAME3.10).
    static const QRegularExpression vendor(QStringLiteral("^LAME\\d\\.\\d\\d$"));
    EXPECT_TRUE(vendor.match(a->VBR().VendorID).hasMatch()) << a->VBR().VendorID.toStdString();
    EXPECT_EQ(a->ProfileName(), QStringLiteral("LAME ") + a->VBR().VendorID.mid(4));
    // ffprobe reports bit/s; dividing by 1000 compares it with Bitrate in kbit/s, within 1.
    EXPECT_NEAR(double(a->Bitrate()), ffprobe(QStringLiteral("vbr.mp3"), QStringLiteral("bit_rate")) / 1000, 1.0);
}

} // namespace
