/*
 * Tests CD audio access against a disc image that a cue sheet describes, and against drives that
 * do not exist. The CdImage fixture writes six seconds of indexed PCM as the image and a cue sheet
 * over it. The tests open that image with CdDisc::open, check each track's kind and length in
 * sectors, and compare the frames read from an audio track with the matching slice of the image.
 * The last test calls the BASS_CD functions on a drive number past every listed device and checks
 * the error code each one sets.
 */
#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/CdAudio.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// A disc image as a CD drive reads it: two audio tracks (2 s and 1 s) and a data track (3 s).
class CdImage : public testing::Test {
protected:
    void SetUp() override
    {
        // 6 s at 75 sectors a second gives 450 sectors, and the cue's data track fills sectors 225
        // to 450.
        data = indexedPcm(0, 6 * 75 * CdDisc::kSectorFrames);
        writeFile(scratchPath(QStringLiteral("disc.bin")), data);
        cue = scratchPath(QStringLiteral("disc.cue"));
        // The cue times are minutes:seconds:sectors, so 00:02:00 is sector 150 and 00:03:00 is
        // sector 225, which makes the first two tracks 150 and 75 sectors long.
        writeFile(cue, "FILE \"disc.bin\" BINARY\n"
                       "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                       "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                       "  TRACK 03 MODE1/2352\n    INDEX 01 00:03:00\n");
    }

    QByteArray data;
    QString cue;
};

TEST_F(CdImage, TracksAreCountedFromZeroWithTheirLengthsAndKinds)
{
    // The error starts as NoDrive, so the check below proves that open overwrote it with None.
    CdDisc::OpenError error = CdDisc::OpenError::NoDrive;
    const auto disc = CdDisc::open(cue.toLocal8Bit(), &error);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(error, CdDisc::OpenError::None);
    ASSERT_EQ(disc->trackCount(), 3);
    EXPECT_TRUE(disc->isAudioTrack(0));
    EXPECT_TRUE(disc->isAudioTrack(1));
    EXPECT_FALSE(disc->isAudioTrack(2));
    EXPECT_FALSE(disc->isAudioTrack(3));
    EXPECT_EQ(disc->trackSectors(0), 150);
    EXPECT_EQ(disc->trackSectors(1), 75);
    EXPECT_EQ(disc->trackSectors(-1), -1);
    EXPECT_EQ(disc->trackSectors(3), -1);
    EXPECT_EQ(disc->openTrack(2), nullptr) << "a data track is not audio";
}

TEST_F(CdImage, TrackReadsItsOwnSectorsFromAnyPosition)
{
    const auto disc = CdDisc::open(cue.toLocal8Bit(), nullptr);
    ASSERT_NE(disc, nullptr);
    auto track = disc->openTrack(1);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->sampleRate(), 44100);
    EXPECT_EQ(track->channels(), 2);
    ASSERT_EQ(track->length(), 75 * CdDisc::kSectorFrames);
    // Track 02 begins at sector 150 of the image, and each frame takes 4 bytes of 16-bit stereo.
    const qint64 trackStart = 150 * CdDisc::kSectorFrames;

    QByteArray all(static_cast<int>(track->length() * 4), '\0');
    // Asking for 10 frames past the end returns only the track's own frames.
    EXPECT_EQ(track->read(reinterpret_cast<qint16*>(all.data()), track->length() + 10), track->length());
    EXPECT_TRUE(all == data.mid(static_cast<int>(trackStart * 4), all.size()));
    EXPECT_TRUE(track->atEnd());

    // A 75-sector track lasts 1 s, which is 44100 frames, so 44099 is the last frame and that read
    // returns 1.
    for (const qint64 frame : {qint64{587}, qint64{588}, qint64{0}, qint64{44099}}) {
        ASSERT_TRUE(track->seek(frame));
        QByteArray block(4000, '\0');
        const qint64 got = track->read(reinterpret_cast<qint16*>(block.data()), 1000);
        EXPECT_EQ(got, std::min<qint64>(1000, track->length() - frame));
        EXPECT_TRUE(block.left(static_cast<int>(got * 4)) == data.mid(static_cast<int>((trackStart + frame) * 4), static_cast<int>(got * 4)));
    }
    EXPECT_FALSE(track->seek(track->length() + 1));
}

TEST(CdDrives, CallsOnADriveThatIsNotThereFailWithItsCode)
{
    // Adding 5 to the device count gives a drive number that no listed drive has.
    const quint32 drive = static_cast<quint32>(cdDriveDevices().size()) + 5;
    EXPECT_EQ(BASS_CD_SetInterface(0), 0u);
    EXPECT_EQ(BASS_CD_SetInterface(2), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_CD_GetTracks(drive), -1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_EQ(BASS_CD_GetTrackLength(drive, 0), -1);
    EXPECT_EQ(BASS_CD_StreamCreate(drive, 0, BASS_UNICODE | BASS_STREAM_DECODE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    BASS_CD_INFO info;
    EXPECT_FALSE(BASS_CD_GetInfo(drive, &info));
    EXPECT_FALSE(BASS_CD_Release(drive));

    // A file stream is not a CD stream, so asking for its track fails with NOTAVAIL.
    const quint32 file = BASS_StreamCreateFile(false, sourceFile(QStringLiteral("wav")), 0, 0, BASS_STREAM_DECODE);
    EXPECT_EQ(BASS_CD_StreamGetTrack(file), -1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    BASS_StreamFree(file);
}

} // namespace
