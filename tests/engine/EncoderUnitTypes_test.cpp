/*
 * Tests that the encoder parameter records become command-line arguments, bitrates and readable
 * descriptions, and that mode-based helpers pick file extensions, bitrate modes and rates. Further
 * tests cover the encode thread's argument list and log line, and the conversion of seconds to
 * sample frames. The last test swaps the shared description words through a translation engine and
 * then calls ResetEncoderTexts, so descriptions return to their English defaults afterwards.
 */
#include "engine/EncodeThread.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Each record is tried at a preset inside its step table and at one outside it, where arguments,
// bitrate and text each fall back in their own way.
TEST(EncoderRecords, ArgumentsAndBitratesByStep)
{
    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    mp3.CBRPreset = 2;
    EXPECT_EQ(GetLameArguments(mp3), QStringLiteral("-h -b 160"));
    EXPECT_EQ(GetMP3Bitrate(mp3), 160);
    mp3.CBRPreset = 7; // outside the steps: the arguments' fallback, but no bitrate
    EXPECT_EQ(GetLameArguments(mp3), QStringLiteral("-h -b 160"));
    EXPECT_EQ(GetMP3Bitrate(mp3), 0);
    mp3.EncodeInCBR = false;
    mp3.VBRPreset = 2;
    // The VBR bitrate is the middle of the preset's range: (160 + 192) / 2 = 176.
    EXPECT_EQ(GetLameArguments(mp3), QStringLiteral("-h --vbr-new -b 160 -B 192"));
    EXPECT_EQ(GetMP3SettingsText(mp3), QStringLiteral("Variable bitrate, ~160-192 kbps"));
    EXPECT_EQ(GetMP3Bitrate(mp3), 176);
    mp3.VBRPreset = 4;
    EXPECT_EQ(GetLameArguments(mp3), QStringLiteral("-h --vbr-new -b 256 -B 320"));
    mp3.UseMP3Gain = true;
    mp3.UseMP3TrackGain = false;
    EXPECT_EQ(GetMP3SettingsText(mp3), QStringLiteral("Variable bitrate, ~256-320 kbps, normalize volume (album)"));
    // A non-empty custom string replaces the generated arguments completely, and the description
    // becomes "Custom: " followed by that string.
    mp3.CustomLameParams = QStringLiteral("-V 2");
    EXPECT_EQ(GetLameArguments(mp3), QStringLiteral("-V 2"));
    EXPECT_EQ(GetMP3SettingsText(mp3), QStringLiteral("Custom: -V 2")); // no normalize suffix

    TMPCEncodeParams mpc;
    mpc.Quality = 2;
    EXPECT_EQ(GetMPCArguments(mpc), QStringLiteral("--standard - "));
    mpc.Quality = 9;
    // At an out-of-table quality the preset word is empty, so only the blanks around "-" remain
    // and the bitrate is 0.
    EXPECT_EQ(GetMPCArguments(mpc), QStringLiteral(" - "));
    EXPECT_EQ(GetMPCBitrate(mpc), 0);
    TWAVPackEncodeParams wv;
    wv.Quality = 1;
    EXPECT_EQ(GetWAVPackArguments(wv), QStringLiteral("-i -h - "));
    EXPECT_EQ(GetWAVPackSettingsText(wv), QStringLiteral("High quality"));
    wv.Quality = 0;
    wv.UseWVPackGain = true;
    wv.UseWVPackTrackGain = true;
    EXPECT_EQ(GetWAVPackSettingsText(wv), QStringLiteral("Fast mode, normalize volume (track)"));

    TOggEncodeParams ogg;
    ogg.OggQuality = 4;
    // Quality 4 gives 144, the middle of 128-160; at quality 11 the bitrate stays 144 while the
    // range text comes out empty.
    EXPECT_EQ(GetOggBitrate(ogg), 144);
    EXPECT_EQ(GetOggSettingsText(ogg), QStringLiteral("Variable bitrate, 128-160 kbps"));
    ogg.OggQuality = 11;
    EXPECT_EQ(GetOggBitrate(ogg), 144);
    EXPECT_EQ(GetOggSettingsText(ogg), QStringLiteral("Variable bitrate,  kbps"));

    TAACEncodeParams aac;
    aac.VBRQuality = 2;
    // Quality -1 falls back to 192 kbps for the bitrate, but the quality value still reads 100.
    EXPECT_EQ(GetAACQualityValue(aac), 100);
    EXPECT_EQ(GetAACBitrate(aac), 130);
    EXPECT_EQ(GetAACArguments(aac), QStringLiteral("-c:a aac -b:a 130k"));
    EXPECT_EQ(GetAACSettingsText(aac, QStringLiteral("M4A")), QStringLiteral("~120-145 kbps"));
    aac.VBRQuality = -1;
    EXPECT_EQ(GetAACBitrate(aac), 192);
    EXPECT_EQ(GetAACQualityValue(aac), 100);

    TFLACEncodeParams flac;
    flac.FLACCompression = 5;
    flac.UseFLACGain = true;
    EXPECT_EQ(GetFLACSettingsText(flac), QStringLiteral("Compression 5, normalize volume"));
    // Any custom string replaces the whole FLAC description with a fixed phrase.
    flac.CustomString = QStringLiteral("-8");
    EXPECT_EQ(GetFLACSettingsText(flac), QStringLiteral("Custom settings"));
}

TEST(EncoderRecords, WmaDescriptionsAndChannels)
{
    TWMAEncodeParams wma;
    wma.Channels = 1; // described like two
    wma.Frequency = 44100;
    wma.CBRBitrate = 128;
    EXPECT_EQ(GetWMAChannelsText(wma), QStringLiteral("2 channels"));
    EXPECT_EQ(GetWMASettingsText(wma), QStringLiteral("Constant bitrate, 128 kbps, 44100 Hz, 2 channels"));
    // Six and eight channels are shown as 5.1 and 7.1, and a VBR description shows the quality
    // number in place of kbps.
    wma.Channels = 6;
    wma.IsCBR = false;
    wma.VBRBitrate = 75;
    EXPECT_EQ(GetWMASettingsText(wma), QStringLiteral("Variable bitrate, quality: 75, 44100 Hz, 5.1 channels"));
    wma.Channels = 8;
    EXPECT_EQ(GetWMAChannelsText(wma), QStringLiteral("7.1 channels"));
}

TEST(EncoderRecords, HelpersByMode)
{
    // The table is indexed by the enum value, so it assumes emUnknown is 0 and the modes run
    // without gaps up to emToM4A.
    const char* const extensions[] = {"", ".wav", ".mp3", ".flac", ".ogg", ".mpc", ".wv", ".wma", ".aac", ".mp4", ".m4a"};
    for (int mode = emUnknown; mode <= emToM4A; ++mode)
        EXPECT_EQ(TEncodingHelpers::GetFileExtByType(static_cast<TEncoderMode>(mode)), QString::fromLatin1(extensions[mode]));
    // A value outside the enum gives an empty extension.
    EXPECT_EQ(TEncodingHelpers::GetFileExtByType(static_cast<TEncoderMode>(42)), QString());

    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    mp3.CBRPreset = 5;
    TOggEncodeParams ogg;
    ogg.CustomString = QStringLiteral("-q 9"); // not consulted
    TMPCEncodeParams mpc;
    TWMAEncodeParams wma;
    TAACEncodeParams aac, mp4, m4a;
    // A custom string on the M4A record makes its mode tbmCustom.
    m4a.CustomString = QStringLiteral("-b:a 96k");
    m4a.VBRQuality = 10;
    // Both lambdas pass the same seven records, so each check varies only the mode.
    auto mode = [&](TEncoderMode m) { return TEncodingHelpers::GetActiveBitrateMode(m, mp3, ogg, mpc, wma, aac, mp4, m4a); };
    auto rate = [&](TEncoderMode m) { return TEncodingHelpers::GetActiveEncodingBitrate(m, mp3, ogg, mpc, wma, aac, mp4, m4a); };
    EXPECT_EQ(mode(emToMP3), tbmCBR);
    EXPECT_EQ(mode(emToOgg), tbmVBR);
    EXPECT_EQ(mode(emToM4A), tbmCustom);
    EXPECT_EQ(mode(emToMP4), tbmVBR);
    EXPECT_EQ(mode(emToWMA), tbmCBR);
    EXPECT_EQ(mode(emToFLAC), tbmCBR);
    // WAVE, FLAC, WAVPack and unknown modes give fixed rates that do not depend on any record.
    EXPECT_EQ(rate(emToWAVE), 1411);
    EXPECT_EQ(rate(emToMP3), 320);
    EXPECT_EQ(rate(emToFLAC), 900);
    EXPECT_EQ(rate(emToWAVPack), 700);
    EXPECT_EQ(rate(emToM4A), 305);
    EXPECT_EQ(rate(emUnknown), 128);
}

// The log's line is the worker's argument list: an argument with a blank is quoted, WAV and WMA
// name the output file.
TEST(EncoderCommandLines, TheLogLineShowsTheArgumentList)
{
    // One params struct is reused for several workers, and each TEncodeThread is built from its
    // state at that moment.
    TEncodeParams params;
    params.EncoderMode = emToFLAC;
    params.FLACEncodeParams.FLACCompression = 8;
    params.FLACEncodeParams.FLACLocation = QStringLiteral("/enc/flac");
    const TEncodeThread flac(params);
    EXPECT_EQ(flac.GetEncoderArguments(QStringLiteral("/out/a b.flac")),
        QStringList({ "/enc/flac", "-8", "-f", "-o", "/out/a b.flac", "-" }));
    // In the log string, an argument containing a blank is wrapped in double quotes; the argument
    // list itself keeps it unquoted.
    EXPECT_EQ(flac.GetEncoderString(QStringLiteral("/out/a b.flac")), QStringLiteral("/enc/flac -8 -f -o \"/out/a b.flac\" -"));
    for (TEncoderMode mode : { emToWAVE, emToWMA }) {
        params.EncoderMode = mode;
        const TEncodeThread worker(params);
        // WAV and WMA have no external argument list, so their log line is only the output path.
        EXPECT_TRUE(worker.GetEncoderArguments(QStringLiteral("/out/a b.wav")).isEmpty());
        EXPECT_EQ(worker.GetEncoderString(QStringLiteral("/out/a b.wav")), QStringLiteral("/out/a b.wav"));
    }
    params.EncoderMode = emUnknown;
    EXPECT_TRUE(TEncodeThread(params).GetEncoderString(QStringLiteral("x")).isEmpty());
}

TEST(SampleExactCuts, TimesFallOnTheNearestFrameAHalfGoingUp)
{
    struct Case {
        double seconds;
        int rate;
        qint64 frame;
    };
    const Case cases[] = {
        {60.0, 44100, 2646000}, {12.3456, 44100, 544441}, {0.125, 44100, 5513}, {0.005, 44100, 221},
        {0.0, 44100, 0},        {-1.0, 44100, 0},         {1.0 / 3, 48000, 16000}, {120.0, 96000, 11520000},
        {std::nan(""), 44100, 0}, {HUGE_VAL, 44100, std::numeric_limits<qint64>::max()},
        {1e300, 44100, std::numeric_limits<qint64>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEncodeThread::FrameAt(c.seconds, c.rate), c.frame) << c.seconds << " s at " << c.rate;
}

} // namespace

namespace {

// The ten words come from the language files at start-up; the shipped reference file has the
// English defaults, and a language file replaces them in every description.
TEST(EncoderTexts, TranslatedWordsReplaceTheDefaults)
{
    // The English engine loads native.xml both as the reference file and as the translation.
    const QString native = QStringLiteral(VLK_SOURCE_DIR "/resources/Languages/native.xml");
    vlktest::TempDir folder;
    const QString german = folder.file(QStringLiteral("german.xml"));
    // The German file holds only MiscStrings index 60, so only the constant-bitrate word changes
    // and the rest of the description stays English.
    ASSERT_TRUE(vlktest::writeFileBytes(german, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><language><forms/><categories>"
                                                "<category name=\"MiscStrings\"><string index=\"60\">Konstante Bitrate</string>"
                                                "</category></categories></language>"));
    TACTranslationEngine english;
    english.LoadTranslation(native, native);
    // TranslateEncoderTexts writes shared state that GetWMASettingsText reads later.
    TranslateEncoderTexts(english);
    TWMAEncodeParams wma;
    EXPECT_EQ(GetWMASettingsText(wma), QStringLiteral("Constant bitrate, 128 kbps, 44100 Hz, 2 channels"));
    TACTranslationEngine translated;
    translated.LoadTranslation(native, german);
    TranslateEncoderTexts(translated);
    EXPECT_EQ(GetWMASettingsText(wma), QStringLiteral("Konstante Bitrate, 128 kbps, 44100 Hz, 2 channels"));
    // The reset restores the defaults, so tests that run afterwards see the English words again.
    ResetEncoderTexts();
    EXPECT_EQ(EncoderTexts().ConstantBitrateText, QStringLiteral("Constant bitrate"));
}

} // namespace
