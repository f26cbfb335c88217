/*
 * Checks how the main form's settings go through the registry unit: integers stored outside the
 * range a control accepts read back as a default, and a save followed by a load returns the values
 * that were changed. Each test writes with VLKGlobal->Reg() or SaveSettings and reads with
 * LoadSettings, so the two must agree on key names. The GridFrame fixture supplies the `frame`
 * that SaveSettings also writes the grid's layout and content from.
 */
#include "GridTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "support/test_support.h"

#include <QFile>

using gridtest::GridFrame;

namespace {

using MainFormSettings = GridFrame;

TEST_F(MainFormSettings, IntegersOutsideTheirControlReadAsTheDefault)
{
    // One row of the table: the registry key, the integer written under it, the value LoadSettings
    // must give back, and a reader that picks that field out of TMainFormValues.
    struct Case {
        const char* key;
        int stored;
        int expected;
        int (*read)(const TMainFormValues&);
    };
    const auto encoder = [](const TMainFormValues& v) { return v.ActiveEncoderType; };
    const auto volume = [](const TMainFormValues& v) { return v.Volume; };
    const auto cbr = [](const TMainFormValues& v) { return v.FMP3Settings.CBRPreset; };
    const auto ogg = [](const TMainFormValues& v) { return v.FOggSettings.OggQuality; };
    const auto channels = [](const TMainFormValues& v) { return v.FWMASettings.Channels; };
    const auto m4a = [](const TMainFormValues& v) { return v.FM4ASettings.VBRQuality; };
    // ActiveEncoderType keeps 0 and 9 but turns -1 and 10 into 3; AS_Volume keeps 255 but turns
    // 256 and -1 into 127. The edge cases sit on either side of each accepted range.
    const Case cases[] = {
        { "ActiveEncoderType", -1, 3, encoder },
        { "ActiveEncoderType", 10, 3, encoder },
        { "ActiveEncoderType", 9, 9, encoder },
        { "ActiveEncoderType", 0, 0, encoder },
        { "AS_Volume", 256, 127, volume },
        { "AS_Volume", -1, 127, volume },
        { "AS_Volume", 255, 255, volume },
        { "MP3_CBRPreset", 6, 5, cbr },
        { "MP3_CBRPreset", 0, 0, cbr },
        { "OGG_Quality", 11, 4, ogg },
        { "WMA_Channels", 0, 2, channels },
        { "M4A_VBRQuality", 10, 10, m4a },
        { "M4A_VBRQuality", -3, 3, m4a },
    };
    // Cases for the same key overwrite each other, and the keys written earlier stay set, which
    // does not matter because each reader looks at one field only.
    for (const Case& c : cases) {
        // Labels a failure with the key and the stored value, for example "AS_Volume 256".
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        VLKGlobal->Reg()->SetInteger(QString::fromLatin1(c.key), c.stored);
        EXPECT_EQ(c.read(TVLKMainFormSettings::LoadSettings()), c.expected);
    }
}

TEST_F(MainFormSettings, AlbumGainIsTheOtherChoiceOfTrackGain)
{
    // With nothing stored, MP3 uses track gain, album gain is off and WMA runs at 44100 Hz.
    TMainFormValues values = TVLKMainFormSettings::LoadSettings();
    EXPECT_TRUE(values.FMP3Settings.UseMP3TrackGain);
    EXPECT_FALSE(values.FMP3Settings.UseMP3AlbumGain);
    EXPECT_EQ(values.FWMASettings.Frequency, 44100);
    values.FMP3Settings.UseMP3TrackGain = false;
    values.FMP3Settings.UseMP3AlbumGain = true;
    values.FWAVPackSettings.UseWVPackTrackGain = false;
    // A custom LAME parameter set here comes back empty, so SaveSettings does not write it.
    values.FMP3Settings.CustomLameParams = QStringLiteral("--never-stored");
    ASSERT_TRUE(TVLKMainFormSettings::SaveSettings(values, *frame));
    const TMainFormValues back = TVLKMainFormSettings::LoadSettings();
    EXPECT_TRUE(back.FMP3Settings.UseMP3AlbumGain);
    EXPECT_TRUE(back.FWAVPackSettings.UseWVPackAlbumGain);
    EXPECT_FALSE(back.FOggSettings.UseVorbisAlbumGain);
    EXPECT_TRUE(back.FMP3Settings.CustomLameParams.isEmpty());
    // Saved keys come in the table's order after the ones that existed before.
    const QStringList keys = VLKGlobal->Reg()->Keys();
    // MP3_VerboseGain comes before FLAC_VerboseGain among the stored keys.
    EXPECT_LT(keys.indexOf(QStringLiteral("MP3_VerboseGain")), keys.indexOf(QStringLiteral("FLAC_VerboseGain")));
    // No MP3_UseAlbumGain key is written; the album choice lives only in the track-gain key.
    EXPECT_FALSE(keys.contains(QStringLiteral("MP3_UseAlbumGain")));
}

TEST_F(MainFormSettings, SavingWritesKeysRememberedValuesAndLayout)
{
    TMainFormValues values = TVLKMainFormSettings::LoadSettings();
    EXPECT_TRUE(values.ShowWaveForm);
    EXPECT_TRUE(values.UseCapitalizer);
    values.SaveToFolder = QStringLiteral("/music/out/");
    values.Volume = 200;
    values.UseCapitalizer = false;
    values.PostAnalyse = true;
    // One row with an artist is added and the header of that column is clicked, so the layout and
    // content files have something to hold.
    frame->AddSplitItemWithMS(0, 10);
    frame->SetContent(QStringLiteral("cn_artist"), QStringLiteral("Nina"), 0);
    frame->HeaderClick(column("cn_artist"));

    ASSERT_TRUE(TVLKMainFormSettings::SaveSettings(values, *frame));
    const TMainFormValues back = TVLKMainFormSettings::LoadSettings();
    EXPECT_EQ(back.SaveToFolder, values.SaveToFolder);
    EXPECT_EQ(back.Volume, 200);
    EXPECT_FALSE(back.UseCapitalizer);
    EXPECT_TRUE(back.PostAnalyse);
    // The layout file must begin with a fixed eight-byte prefix.
    EXPECT_TRUE(vlktest::readFileBytes(TVLKGlobal::ColumnsFilename()).startsWith(QByteArray::fromHex("FFFFFFFF06000000")));
    // The content-manager file keeps the artist typed into the row as an Item element.
    EXPECT_TRUE(vlktest::readFileBytes(TVLKGlobal::GetContentManagerFile()).contains("<Item>Nina</Item>"));
}

} // namespace
