/*
 * Tests the encoder settings dialogs for each format and the main window's use of them. Each
 * dialog has a static function that runs it modally on a parameter record and returns whether OK
 * was pressed. onNextModal scripts the next dialog of a given type before that function is called.
 * Records are compared through fields() tuples that cover every member, so a dialog that changes a
 * field it does not show fails the comparison. WMA rate lists come from a replaceable lister,
 * which FakeWMARates swaps for fixed fake rates everywhere except in the test of the real engine.
 */
#include "GridTestSupport.h"
#include "PropertiesTestSupport.h"
#include "app/AppTexts.h"
#include "app/EncoderSettingsDialogs.h"
#include "app/MainFormHooks.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "platform/audio/AudioEngine.h"
#include "uikit/ElidedLabel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <tuple>

namespace {

using EncoderDialogs = gridtest::GridWorld;
using proptest::onNextModal;

// Every field of each record, so that a dialog that touches what it does not show is caught too.
auto fields(const TMP3EncodeParams& p)
{
    // Returning a tuple lets EXPECT_EQ compare whole records and print every member when they
    // differ.
    return std::tuple(p.EncodeInCBR, p.CBRPreset, p.VBRPreset, p.LamePreset, p.LameLocation, p.CustomLameParams,
        p.MP3GainPath, p.UseMP3Gain, p.UseMP3AlbumGain, p.UseMP3TrackGain, p.VerboseMP3Gain);
}
auto fields(const TMPCEncodeParams& p) { return std::tuple(p.MPCEncLocation, p.Quality, p.CustomString); }
auto fields(const TOggEncodeParams& p)
{
    return std::tuple(p.OggLocation, p.OggQuality, p.CustomString, p.VorbisGainPath, p.UseVorbisGain,
        p.UseVorbisAlbumGain, p.UseVorbisTrackGain, p.VerboseVorbisGain);
}
auto fields(const TFLACEncodeParams& p)
{
    return std::tuple(p.FLACLocation, p.FLACCompression, p.CustomString, p.UseFLACGain, p.MetaFlacPath, p.VerboseFLACGain);
}
auto fields(const TWAVPackEncodeParams& p)
{
    return std::tuple(p.WAVPackLocation, p.Quality, p.CustomString, p.WVPackGainPath, p.UseWVPackGain,
        p.UseWVPackAlbumGain, p.UseWVPackTrackGain, p.VerboseWVPackGain);
}
auto fields(const TWMAEncodeParams& p) { return std::tuple(p.Frequency, p.Channels, p.IsCBR, p.CBRBitrate, p.VBRBitrate); }
auto fields(const TAACEncodeParams& p) { return std::tuple(p.FAACLocation, p.VBRQuality, p.CustomString); }

auto records(const TMainFormValues& v)
{
    // One tuple of tuples holding every format record of the main form values, so a single
    // comparison shows whether any record changed.
    return std::tuple(fields(v.FMP3Settings), fields(v.FMPCSettings), fields(v.FOggSettings), fields(v.FFLACSettings),
        fields(v.FWAVPackSettings), fields(v.FWMASettings), fields(v.FAACSettings), fields(v.FMP4Settings),
        fields(v.FM4ASettings));
}

// One dialog's road: a stored record, what moving its controls does, and the record that results.
template <typename TForm, typename TRecord> struct Road {
    // Labels the trace and the screenshot file.
    const char* Name;
    // Runs the dialog on the given record and returns whether it was confirmed.
    std::function<bool(TRecord&)> Open;
    TRecord Stored;
    // Moves the dialog's controls; it runs once before Cancel and once before OK.
    std::function<void(TForm&)> Change;
    // The record expected after Change and OK, starting from Stored.
    TRecord Changed;
};

// OK unchanged gives the stored record, Cancel after every change leaves it, OK after them gives
// the changed record.
template <typename TForm, typename TRecord> void drive(const Road<TForm, TRecord>& ARoad)
{
    SCOPED_TRACE(ARoad.Name);
    // One record serves all three passes; since the Cancel pass must leave it equal to Stored, the
    // final pass also starts from the stored values.
    TRecord record = ARoad.Stored;
    // Each handler is set up before Open, which shows the dialog that the handler then answers.
    onNextModal<TForm>([&](TForm& AForm) {
        proptest::saveScreenshot(AForm, QStringLiteral("EncoderSettings_%1").arg(QString::fromLatin1(ARoad.Name)));
        AForm.OKButton->click();
    });
    EXPECT_TRUE(ARoad.Open(record));
    EXPECT_EQ(fields(record), fields(ARoad.Stored));

    onNextModal<TForm>([&](TForm& AForm) {
        ARoad.Change(AForm);
        AForm.CancelButton->click();
    });
    // Cancel must return false and leave every field as stored, even after Change moved the
    // controls.
    EXPECT_FALSE(ARoad.Open(record));
    EXPECT_EQ(fields(record), fields(ARoad.Stored));

    onNextModal<TForm>([&](TForm& AForm) {
        ARoad.Change(AForm);
        AForm.OKButton->click();
    });
    EXPECT_TRUE(ARoad.Open(record));
    EXPECT_EQ(fields(record), fields(ARoad.Changed));
}

// A WMA encoder that offers three constant bitrates and four qualities at 44.1 kHz stereo, two
// bitrates and no quality at 48 kHz, nothing for more channels.
std::vector<quint32> fakeRates(int AFrequency, int AChannels, bool AVBR)
{
    // Any channel count other than 2 gives empty lists for both modes.
    if (AChannels != 2)
        return {};
    if (AFrequency == 44100)
        return AVBR ? std::vector<quint32> { 25, 50, 75, 90 } : std::vector<quint32> { 64000, 128000, 192000 };
    // Every frequency other than 44100 offers two constant bitrates and no quality, which is how
    // the tests reach a dialog with no variable side.
    return AVBR ? std::vector<quint32> {} : std::vector<quint32> { 96000, 160000 };
}

class FakeWMARates {
public:
    // SetRateLister returns the lister it replaces, and the destructor puts it back, so the fake
    // applies only while this object lives and must outlive every dialog that lists rates.
    FakeWMARates() : FPrevious(TWMASettingsForm::SetRateLister(fakeRates)) {}
    ~FakeWMARates() { TWMASettingsForm::SetRateLister(FPrevious); }

private:
    TWMASettingsForm::RateLister FPrevious;
};

TEST_F(EncoderDialogs, OKStoresEachControlAndCancelNothing)
{
    // Created before the first WMA dialog of the test, since the lists are filled when a dialog
    // loads its record.
    FakeWMARates rates;

    TMP3EncodeParams mp3;
    mp3.EncodeInCBR = true;
    mp3.CBRPreset = 2;
    mp3.VBRPreset = 3;
    mp3.LameLocation = QStringLiteral("/usr/bin/lame");
    mp3.UseMP3Gain = true;
    mp3.UseMP3AlbumGain = true;
    // The changed record starts as a copy of the stored one, so only the fields set below may
    // differ after OK; the same pattern is used for Ogg, FLAC and WavPack.
    TMP3EncodeParams mp3Changed = mp3;
    mp3Changed.EncodeInCBR = false;
    mp3Changed.CBRPreset = 5;
    mp3Changed.VBRPreset = 1;
    mp3Changed.UseMP3AlbumGain = false;
    mp3Changed.UseMP3TrackGain = true;
    // CBRPreset still becomes 5 although VBR is chosen, so both preset combos are stored whichever
    // mode is active; track normalization replaces the stored album flag while UseMP3Gain stays
    // true.
    drive(Road<TMP3SettingsForm, TMP3EncodeParams> { "MP3",
        [](TMP3EncodeParams& r) { return TMP3SettingsForm::MP3Settings(nullptr, r, true); }, mp3,
        [](TMP3SettingsForm& f) {
            f.VBRRadioButton->click();
            f.VBRComboBox->setCurrentIndex(1);
            f.CBRComboBox->setCurrentIndex(5);
            f.Normalization.TrackNormRadioButton->click();
        },
        mp3Changed });

    const TMPCEncodeParams mpc { QStringLiteral("/usr/bin/mpcenc"), 3, QStringLiteral("--ms 3") };
    drive(Road<TMPCSettingsForm, TMPCEncodeParams> { "MPC",
        [](TMPCEncodeParams& r) { return TMPCSettingsForm::MPCSettings(nullptr, r); }, mpc,
        [](TMPCSettingsForm& f) {
            f.QualityComboBox->setCurrentIndex(0);
            // Clearing the edit stores an empty string, as the expected record shows.
            f.CustomParamsEdit->clear();
        },
        TMPCEncodeParams { QStringLiteral("/usr/bin/mpcenc"), 0, QString() } });

    TOggEncodeParams ogg;
    ogg.OggQuality = 7;
    ogg.CustomString = QStringLiteral("--resample 32000");
    ogg.UseVorbisGain = true;
    ogg.UseVorbisTrackGain = true;
    TOggEncodeParams oggChanged = ogg;
    oggChanged.OggQuality = 10;
    oggChanged.CustomString = QStringLiteral("-b 5");
    oggChanged.UseVorbisTrackGain = false;
    oggChanged.UseVorbisAlbumGain = true;
    drive(Road<TOggSettingsForm, TOggEncodeParams> { "Ogg",
        [](TOggEncodeParams& r) { return TOggSettingsForm::OggSettings(nullptr, r, true); }, ogg,
        [](TOggSettingsForm& f) {
            // Quality index 10 stores OggQuality 10, so the combo row is the quality itself.
            f.QualityComboBox->setCurrentIndex(10);
            f.CustomParamsEdit->setText(QStringLiteral("-b 5"));
            f.Normalization.AlbumNormRadioButton->click();
        },
        oggChanged });

    TFLACEncodeParams flac;
    flac.FLACCompression = 5;
    flac.CustomString = QStringLiteral("-e");
    flac.UseFLACGain = true;
    TFLACEncodeParams flacChanged = flac;
    flacChanged.FLACCompression = 8;
    flacChanged.CustomString.clear();
    flacChanged.UseFLACGain = false;
    drive(Road<TFLACSettingsForm, TFLACEncodeParams> { "FLAC",
        [](TFLACEncodeParams& r) { return TFLACSettingsForm::FLACSettings(nullptr, r, true); }, flac,
        [](TFLACSettingsForm& f) {
            f.QualityComboBox->setCurrentIndex(8);
            f.CustomEdit->clear();
            // A click on the already checked normalization box turns UseFLACGain off.
            f.Normalization.UseNormCheckBox->click();
        },
        flacChanged });

    TWAVPackEncodeParams wv;
    wv.Quality = 1;
    wv.CustomString = QStringLiteral("-x3");
    TWAVPackEncodeParams wvChanged = wv;
    wvChanged.Quality = 0;
    wvChanged.CustomString = QStringLiteral("-h");
    wvChanged.UseWVPackGain = true;
    wvChanged.UseWVPackTrackGain = true;
    drive(Road<TWAVPackSettingsForm, TWAVPackEncodeParams> { "WavPack",
        [](TWAVPackEncodeParams& r) { return TWAVPackSettingsForm::WavPackSettings(nullptr, r, true); }, wv,
        [](TWAVPackSettingsForm& f) {
            f.QualityComboBox->setCurrentIndex(0);
            f.CustomParamsEdit->setText(QStringLiteral("-h"));
            // Normalization is off in the stored record, so the box is clicked on before the track
            // radio, giving UseWVPackGain and UseWVPackTrackGain true.
            f.Normalization.UseNormCheckBox->click();
            f.Normalization.TrackNormRadioButton->click();
        },
        wvChanged });

    // VBR chosen, quality 75 kept: at 48 kHz nothing variable is offered, so constant bitrate wins.
    drive(Road<TWMASettingsForm, TWMAEncodeParams> { "WMA",
        [](TWMAEncodeParams& r) { return TWMASettingsForm::WMASettings(nullptr, r); },
        TWMAEncodeParams { 44100, 2, false, 128, 75 },
        [](TWMASettingsForm& f) {
            // Index 1 is 48 kHz, where the fake offers 96000 and 160000; CBR row 1 picks 160000,
            // stored as 160 in the expected record.
            f.FrequencyComboBox->setCurrentIndex(1);
            f.CBRComboBox->setCurrentIndex(1);
        },
        TWMAEncodeParams { 48000, 2, true, 160, 75 } });
    drive(Road<TWMASettingsForm, TWMAEncodeParams> { "WMA_VBR",
        [](TWMAEncodeParams& r) { return TWMASettingsForm::WMASettings(nullptr, r); },
        TWMAEncodeParams { 44100, 2, true, 192, 50 },
        [](TWMASettingsForm& f) {
            // At 44.1 kHz stereo both lists exist; the VBR radio replaces constant bitrate, row 3
            // of {25, 50, 75, 90} stores 90, and CBRBitrate 192 is kept.
            f.VBRRadioButton->click();
            f.VBRComboBox->setCurrentIndex(3);
        },
        TWMAEncodeParams { 44100, 2, false, 192, 90 } });

    // The three AAC-family modes share one dialog type, so each runs the same road under its own
    // name.
    for (const TEncoderMode mode : { emToAAC, emToMP4, emToM4A }) {
        // The location is never touched; only the quality row and the custom text change.
        const TAACEncodeParams aac { QStringLiteral("/usr/bin/ffmpeg"), 4, QStringLiteral("-cutoff 18000") };
        drive(Road<TAACSettingsForm, TAACEncodeParams> {
            mode == emToAAC ? "AAC" : mode == emToMP4 ? "MP4" : "M4A",
            [mode](TAACEncodeParams& r) { return TAACSettingsForm::AACSettings(nullptr, r, mode); }, aac,
            [](TAACSettingsForm& f) {
                f.VBRComboBox->setCurrentIndex(10);
                f.CustomParamsEdit->setText(QStringLiteral("-ar 44100"));
            },
            TAACEncodeParams { QStringLiteral("/usr/bin/ffmpeg"), 10, QStringLiteral("-ar 44100") } });
    }
}

TEST_F(EncoderDialogs, MP3CustomParametersAreTrimmedAndDroppedWithAnotherMode)
{
    TMP3SettingsForm form;
    TMP3EncodeParams record;
    record.CustomLameParams = QStringLiteral("-b 64");
    // A non-empty custom string selects the custom mode on load, which disables both preset
    // combos.
    form.LoadSettings(record, true);
    EXPECT_TRUE(form.CustomRadioButton->isChecked());
    EXPECT_TRUE(form.CustomParamsEdit->isEnabled());
    EXPECT_FALSE(form.CBRComboBox->isEnabled());
    EXPECT_FALSE(form.VBRComboBox->isEnabled());

    form.CustomParamsEdit->setText(QStringLiteral("  -V 0 "));
    // The stored text is trimmed of surrounding spaces, and the custom mode stores EncodeInCBR
    // false.
    form.StoreSettings(record);
    EXPECT_EQ(record.CustomLameParams, QStringLiteral("-V 0"));
    EXPECT_FALSE(record.EncodeInCBR);

    form.CBRRadioButton->click();
    EXPECT_TRUE(form.CBRComboBox->isEnabled());
    EXPECT_FALSE(form.CustomParamsEdit->isEnabled());
    // With constant bitrate chosen, the custom parameters are dropped on store.
    form.StoreSettings(record);
    EXPECT_TRUE(record.CustomLameParams.isEmpty());
    EXPECT_TRUE(record.EncodeInCBR);
}

// Track and album flags without normalization come up unchecked and disabled and are stored
// false; hiding the group shrinks the dialog to the size of its format.
TEST_F(EncoderDialogs, NormalizationChoiceFollowsItsCheckBox)
{
    // ARecord is taken by value, so each caller's record stays unchanged; AStoredFlags returns
    // gain, track and album flags in that order.
    auto check = [](auto& AForm, auto ARecord, auto AStoredFlags, int AHiddenHeight) {
        AForm.LoadSettings(ARecord, true);
        const TNormalizationGroup& g = AForm.Normalization;
        // Each record sets a track or album flag while its gain flag is false; load must show no
        // radio checked.
        EXPECT_FALSE(g.UseNormCheckBox->isChecked());
        for (QRadioButton* b : { g.TrackNormRadioButton, g.AlbumNormRadioButton }) {
            EXPECT_FALSE(b->isChecked());
            EXPECT_FALSE(b->isEnabled());
        }
        AForm.StoreSettings(ARecord);
        EXPECT_EQ(AStoredFlags(ARecord), std::tuple(false, false, false));

        g.UseNormCheckBox->click();
        EXPECT_TRUE(g.TrackNormRadioButton->isEnabled());
        EXPECT_TRUE(g.AlbumNormRadioButton->isEnabled());
        g.TrackNormRadioButton->click();
        AForm.StoreSettings(ARecord);
        EXPECT_EQ(AStoredFlags(ARecord), std::tuple(true, true, false));
        g.AlbumNormRadioButton->click();
        AForm.StoreSettings(ARecord);
        EXPECT_EQ(AStoredFlags(ARecord), std::tuple(true, false, true));

        // A second form of the same type, loaded with the group hidden, must have a fixed pixel
        // height; these numbers follow the dialog layouts, so a layout change must update them.
        std::remove_cvref_t<decltype(AForm)> hidden;
        hidden.LoadSettings(ARecord, false);
        EXPECT_TRUE(hidden.Normalization.Group->isHidden());
        EXPECT_EQ(hidden.height(), AHiddenHeight);
    };
    TMP3EncodeParams mp3;
    mp3.UseMP3TrackGain = mp3.UseMP3AlbumGain = true;
    TMP3SettingsForm mp3Form;
    check(mp3Form, mp3, [](const TMP3EncodeParams& r) { return std::tuple(r.UseMP3Gain, r.UseMP3TrackGain, r.UseMP3AlbumGain); }, 324);
    TOggEncodeParams ogg;
    ogg.UseVorbisTrackGain = true;
    TOggSettingsForm oggForm;
    check(oggForm, ogg, [](const TOggEncodeParams& r) { return std::tuple(r.UseVorbisGain, r.UseVorbisTrackGain, r.UseVorbisAlbumGain); }, 250);
    TWAVPackEncodeParams wv;
    wv.UseWVPackAlbumGain = true;
    TWAVPackSettingsForm wvForm;
    check(wvForm, wv, [](const TWAVPackEncodeParams& r) { return std::tuple(r.UseWVPackGain, r.UseWVPackTrackGain, r.UseWVPackAlbumGain); }, 250);

    TFLACSettingsForm flac;
    // FLAC stores no track or album flag, so only its hidden group and height are checked.
    flac.LoadSettings(TFLACEncodeParams {}, false);
    EXPECT_TRUE(flac.Normalization.Group->isHidden());
    EXPECT_EQ(flac.height(), 248);
}

// The real encoder: its constant bitrates only, no qualities, nothing beyond stereo.
TEST_F(EncoderDialogs, WMAOffersWhatTheEngineEncodes)
{
    std::vector<QString> offered;
    // The loop stops at a null list or a zero entry and turns each bitrate into the text the
    // dialog shows, bits per second divided by 1000.
    for (const quint32* r = BASS_WMA_EncodeGetRates(44100, 2, 0); r && *r; ++r)
        offered.push_back(QStringLiteral("%1 kbps").arg(*r / 1000));
    ASSERT_FALSE(offered.empty());

    TWMASettingsForm form;
    // Stored CBRBitrate 999 is not offered, so the first offered rate is selected; VBRBitrate 40
    // has no list to come from and is kept.
    TWMAEncodeParams record { 44100, 2, false, 999, 40 };
    form.LoadSettings(record);
    proptest::saveScreenshot(form, QStringLiteral("EncoderSettings_WMA_engine"));
    ASSERT_EQ(form.CBRComboBox->count(), int(offered.size()));
    EXPECT_EQ(form.CBRComboBox->itemText(0), offered.front());
    EXPECT_EQ(form.VBRComboBox->count(), 0);
    // No quality offered: constant bitrate is chosen and the variable side is off.
    EXPECT_TRUE(form.CBRRadioButton->isChecked());
    EXPECT_TRUE(form.CBRComboBox->isEnabled());
    EXPECT_TRUE(form.CBRLabel->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*> { form.VBRRadioButton, form.VBRComboBox, form.VBRLabel })
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    form.StoreSettings(record);
    // The expected CBRBitrate is the number before the space in the first item's text, e.g. "128
    // kbps" gives 128.
    EXPECT_EQ(fields(record), fields(TWMAEncodeParams { 44100, 2, true, int(offered.front().section(u' ', 0, 0).toInt()), 40 }));

    // 5.1 has no bitrate at all: both sides off, and OK keeps the rates it could not offer.
    form.ChannelsComboBox->setCurrentIndex(1);
    EXPECT_EQ(form.CBRComboBox->count(), 0);
    EXPECT_FALSE(form.CBRRadioButton->isEnabled());
    EXPECT_FALSE(form.CBRComboBox->isEnabled());
    record.CBRBitrate = 128;
    form.StoreSettings(record);
    // IsCBR stays true, and the CBRBitrate set just before storing is kept because no rate could
    // be chosen.
    EXPECT_EQ(fields(record), fields(TWMAEncodeParams { 44100, 6, true, 128, 40 }));
}

TEST_F(EncoderDialogs, WMAListsFollowFrequencyAndChannels)
{
    FakeWMARates rates;
    // FrequencyIndex and ChannelsIndex are the expected combo rows; CBRShown and VBRShown are the
    // expected selected texts, empty when a list is empty.
    struct Case {
        TWMAEncodeParams Stored;
        int FrequencyIndex;
        int ChannelsIndex;
        QString CBRShown;
        QString VBRShown;
    };
    const Case cases[] = {
        // Offered rates are selected as stored.
        { { 44100, 2, true, 192, 75 }, 0, 0, QStringLiteral("192 kbps"), QStringLiteral("75") },
        // Rates the encoder does not offer select its first ones.
        { { 44100, 2, true, 999, 999 }, 0, 0, QStringLiteral("64 kbps"), QStringLiteral("25") },
        // A frequency not in the list selects none and lists 44.1 kHz; channels other than 6 and 8
        // read as stereo.
        { { 22050, 1, true, 128, 50 }, -1, 0, QStringLiteral("128 kbps"), QStringLiteral("50") },
        { { 48000, 8, true, 128, 50 }, 1, 2, QString(), QString() },
    };
    for (const Case& c : cases) {
        // A new form for each case, so no list state carries over.
        TWMASettingsForm form;
        form.LoadSettings(c.Stored);
        SCOPED_TRACE(c.Stored.Frequency);
        EXPECT_EQ(form.FrequencyComboBox->currentIndex(), c.FrequencyIndex);
        EXPECT_EQ(form.ChannelsComboBox->currentIndex(), c.ChannelsIndex);
        EXPECT_EQ(form.CBRComboBox->currentText(), c.CBRShown);
        EXPECT_EQ(form.VBRComboBox->currentText(), c.VBRShown);
    }

    // A change of frequency or channels starts both lists at their first rate.
    TWMASettingsForm form;
    form.LoadSettings({ 44100, 2, false, 192, 90 });
    // The record chose quality 90, but 48 kHz has none, so constant bitrate becomes checked and
    // its list starts at its first rate, 96 kbps.
    form.FrequencyComboBox->setCurrentIndex(1);
    EXPECT_EQ(form.CBRComboBox->currentText(), QStringLiteral("96 kbps"));
    EXPECT_TRUE(form.CBRRadioButton->isChecked());
    // Back at 44.1 kHz both lists restart at their first entries, 64 kbps and 25, not at the
    // stored 192 and 90, and the VBR radio is enabled again.
    form.FrequencyComboBox->setCurrentIndex(0);
    EXPECT_EQ(form.CBRComboBox->currentText(), QStringLiteral("64 kbps"));
    EXPECT_EQ(form.VBRComboBox->currentText(), QStringLiteral("25"));
    EXPECT_TRUE(form.VBRRadioButton->isEnabled());
    form.VBRRadioButton->click();
    EXPECT_TRUE(form.VBRComboBox->isEnabled());
    EXPECT_TRUE(form.VBRLabel->isEnabled());
    EXPECT_FALSE(form.CBRComboBox->isEnabled());
    EXPECT_FALSE(form.CBRLabel->isEnabled());
}

TEST_F(EncoderDialogs, AACDialogNamesItsFormat)
{
    using vlk::app::MiscText;
    struct Case {
        TEncoderMode Mode;
        QString Caption;
        QString Header;
    };
    // The captions are MiscText entries 15, 16 and 17 and the headers 18, 19 and 20, in the order
    // AAC, MP4, M4A.
    for (const Case& c : { Case { emToAAC, MiscText(15, ""), MiscText(18, "") },
             Case { emToMP4, MiscText(16, ""), MiscText(19, "") }, Case { emToM4A, MiscText(17, ""), MiscText(20, "") } }) {
        // The text must be non-empty, so that an empty default cannot match an empty title.
        ASSERT_FALSE(c.Caption.isEmpty()) << "the language file lacks the text";
        TAACSettingsForm form(c.Mode);
        EXPECT_EQ(form.windowTitle(), c.Caption);
        EXPECT_EQ(form.ToolNameLabel()->text(), c.Caption);
        EXPECT_EQ(form.HeaderInfoLabel()->text(), c.Header);
    }
    // Checks the language file's actual M4A texts, not only that the form shows whatever MiscText
    // returns.
    EXPECT_EQ(MiscText(17, ""), QStringLiteral("M4A Encoding Options"));
    EXPECT_EQ(MiscText(20, ""), QStringLiteral("Configure the options for M4A encoding"));
}

// The main window opens the dialog of the chosen format on its own record and then describes that
// record, whether the dialog was confirmed or cancelled.
TEST_F(EncoderDialogs, MainWindowDescribesTheRecordTheDialogLeft)
{
    // Both settings are written before the window is created.
    VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
    VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
    // The hooks stay installed until the last line resets MainFormHooks, so later tests start
    // without them.
    InstallEncoderSettingsHooks();
    FakeWMARates rates;
    auto window = std::make_unique<TVLKMainForm>();
    window->show();
    settle();
    // A reference into the window's values, read again after each dialog, so it sees whatever the
    // dialog left.
    const TMainFormValues& v = window->Values();

    struct Case {
        const char* Item;
        std::function<void()> Answer;
        std::function<QString()> Described;
    };
    // The next item, so that the record surely changes whatever the defaults are.
    auto next = [](QComboBox* ACombo) { ACombo->setCurrentIndex((ACombo->currentIndex() + 1) % ACombo->count()); };
    // The null pointer only carries the dialog type into the template and is never dereferenced.
    auto answer = [](auto* AForm, auto AChange) {
        using TForm = std::remove_pointer_t<decltype(AForm)>;
        onNextModal<TForm>([AChange](TForm& f) {
            AChange(f);
            f.OKButton->click();
        });
    };
    const Case cases[] = {
        { "MP3", [&] { answer((TMP3SettingsForm*)nullptr, [next](auto& f) {
                f.CBRRadioButton->click();
                next(f.CBRComboBox);
            }); },
            [&] { return GetMP3SettingsText(v.FMP3Settings); } },
        { "MPC", [&] { answer((TMPCSettingsForm*)nullptr, [next](auto& f) { next(f.QualityComboBox); }); },
            [&] { return GetMPCSettingsText(v.FMPCSettings); } },
        { "Ogg Vorbis",
            [&] { answer((TOggSettingsForm*)nullptr, [next](auto& f) { next(f.QualityComboBox); }); },
            [&] { return GetOggSettingsText(v.FOggSettings); } },
        { "FLAC", [&] { answer((TFLACSettingsForm*)nullptr, [next](auto& f) { next(f.QualityComboBox); }); },
            [&] { return GetFLACSettingsText(v.FFLACSettings); } },
        { "WAVPack",
            [&] { answer((TWAVPackSettingsForm*)nullptr, [next](auto& f) { next(f.QualityComboBox); }); },
            [&] { return GetWAVPackSettingsText(v.FWAVPackSettings); } },
        { "WMA", [&] { answer((TWMASettingsForm*)nullptr, [next](auto& f) { next(f.CBRComboBox); }); },
            [&] { return GetWMASettingsText(v.FWMASettings); } },
        { "AAC", [&] { answer((TAACSettingsForm*)nullptr, [next](auto& f) { next(f.VBRComboBox); }); },
            [&] { return GetAACSettingsText(v.FAACSettings, QStringLiteral("AAC")); } },
        { "MP4", [&] { answer((TAACSettingsForm*)nullptr, [next](auto& f) { next(f.VBRComboBox); }); },
            [&] { return GetAACSettingsText(v.FMP4Settings, QStringLiteral("MP4")); } },
        { "M4A", [&] { answer((TAACSettingsForm*)nullptr, [next](auto& f) { next(f.VBRComboBox); }); },
            [&] { return GetAACSettingsText(v.FM4ASettings, QStringLiteral("M4A")); } },
    };
    // For each format: select it, check that the label describes its current record, confirm a
    // changed dialog, then cancel one and check that nothing changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item);
        window->EncodeToComboBox->setCurrentText(QString::fromLatin1(c.Item));
        // setCurrentText only selects an existing item, so this assertion catches an item name the
        // combo lacks.
        ASSERT_EQ(window->EncodeToComboBox->currentText(), QString::fromLatin1(c.Item));
        ASSERT_TRUE(window->EncoderOptionsAction->isEnabled());
        const QString before = c.Described();
        EXPECT_EQ(window->ActiveEncoderSettingsLabel->text(), before);
        c.Answer();
        window->EncoderOptionsAction->trigger();
        // Comparing with the description taken before shows that OK really changed the record.
        EXPECT_NE(c.Described(), before) << "the change must show in the description";
        EXPECT_EQ(window->ActiveEncoderSettingsLabel->text(), c.Described());

        const auto kept = records(v);
        // Registered for TEncoderSettingsForm and answered with Cancel; afterwards every record
        // must equal the kept one and the label must be unchanged.
        onNextModal<TEncoderSettingsForm>([](TEncoderSettingsForm& f) { f.CancelButton->click(); });
        window->EncoderOptionsAction->trigger();
        EXPECT_EQ(records(v), kept);
        EXPECT_EQ(window->ActiveEncoderSettingsLabel->text(), c.Described());
    }
    // The window is destroyed before the hooks are reset.
    window.reset();
    MainFormHooks() = TMainFormHooks();
}

} // namespace
