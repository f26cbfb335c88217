/*
 * Holds the translatable display texts and turns each format's encoder settings into a bitrate,
 * command-line arguments and a short summary text. Most values come from fixed tables indexed by a
 * preset or quality step through byStep, which falls back for steps outside the table. Where a
 * custom string is set, it takes precedence over the presets in the mode, argument and text
 * helpers. AAC, MP4 and M4A share one params type, and aacRecordFor picks the record that applies.
 * The texts live in one shared instance that TranslateEncoderTexts overwrites and
 * ResetEncoderTexts restores to its defaults.
 */
#include "engine/EncoderUnitTypesUnit.h"

#include "engine/OutputFormats.h"
#include "foundation/ACTranslationEngine.h"

#include <array>

namespace {

TEncoderTexts& texts()
{
    // A function-local static is created on first use. Every caller shares it, so a translation
    // changes the texts for all later calls.
    static TEncoderTexts instance;
    return instance;
}

// The value for a step of a table, or the fallback for a step outside it.
template <typename T, size_t N>
T byStep(const std::array<T, N>& table, int step, T fallback)
{
    // Example: with a table of 6 entries, step 2 gives table[2], while step 6 or -1 gives the
    // fallback.
    return step >= 0 && static_cast<size_t>(step) < N ? table[static_cast<size_t>(step)] : fallback;
}

QString normalizeSuffix(bool AUseGain, bool ATrackGain)
{
    if (!AUseGain)
        return {};
    // Gain off gives an empty string, so callers can append the result unconditionally.
    return QStringLiteral(", ") + (ATrackGain ? texts().NormalizeTrackText : texts().NormalizeAlbumText);
}

const TAACEncodeParams& aacRecordFor(TEncoderMode AMode, const TAACEncodeParams& AAAC, const TAACEncodeParams& AMP4,
                                     const TAACEncodeParams& AM4A)
{
    // emToMP4 picks AMP4 and emToM4A picks AM4A; any other mode, emToAAC included, gets AAAC.
    if (AMode == emToMP4)
        return AMP4;
    return AMode == emToM4A ? AM4A : AAAC;
}

} // namespace

const TEncoderTexts& EncoderTexts()
{
    return texts();
}

void TranslateEncoderTexts(const TACTranslationEngine& ATranslation)
{
    TEncoderTexts& t = texts();
    QString* const words[] = {&t.VariableBitrateText, &t.ConstantBitrateText, &t.NormalizeTrackText,
                              &t.NormalizeAlbumText,  &t.FastModeText,        &t.HighQualityText,
                              &t.ChannelsText,        &t.QualityText,         &t.CompressionText,
                              &t.NormalizeText};
    // The texts take consecutive MiscString entries in array order: VariableBitrateText gets 59
    // and NormalizeText 68, so reordering the array changes which text each field gets.
    int index = 59;
    for (QString* word : words)
        *word = ATranslation.MiscString(index++);
}

void ResetEncoderTexts()
{
    // A default-constructed record brings back the built-in texts.
    texts() = TEncoderTexts{};
}

QString TEncodingHelpers::GetFileExtByType(TEncoderMode AType)
{
    const TOutputFormat* format = OutputFormat(AType);
    // A mode with no output format gives an empty extension.
    return format ? QString::fromLatin1(format->Extension) : QString();
}

TEncoderBitrateMode TEncodingHelpers::GetActiveBitrateMode(TEncoderMode AEncoderMode, TMP3EncodeParams AMP3Settings,
    TOggEncodeParams /*AOggSettings*/, TMPCEncodeParams AMPCSettings, TWMAEncodeParams AWMASettings,
    TAACEncodeParams AAACSettings, TAACEncodeParams AMP4Settings, TAACEncodeParams AM4ASettings)
{
    // Ogg is always VBR and its settings are ignored. MPC and the AAC family are custom when their
    // custom string is set, else VBR. Unknown modes count as CBR.
    switch (AEncoderMode) {
    case emToMP3:
        if (!AMP3Settings.CustomLameParams.isEmpty())
            return tbmCustom;
        return AMP3Settings.EncodeInCBR ? tbmCBR : tbmVBR;
    case emToOgg:
        return tbmVBR;
    case emToMPC:
        return AMPCSettings.CustomString.isEmpty() ? tbmVBR : tbmCustom;
    case emToAAC:
    case emToMP4:
    case emToM4A:
        return aacRecordFor(AEncoderMode, AAACSettings, AMP4Settings, AM4ASettings).CustomString.isEmpty() ? tbmVBR
                                                                                                       : tbmCustom;
    case emToWMA:
        return AWMASettings.IsCBR ? tbmCBR : tbmVBR;
    default:
        return tbmCBR;
    }
}

int TEncodingHelpers::GetActiveEncodingBitrate(TEncoderMode AEncoderMode, TMP3EncodeParams AMP3Settings,
    TOggEncodeParams AOggSettings, TMPCEncodeParams AMPCSettings, TWMAEncodeParams AWMASettings,
    TAACEncodeParams AAACSettings, TAACEncodeParams AMP4Settings, TAACEncodeParams AM4ASettings)
{
    // Some modes return fixed figures, others their format's bitrate helper; any other mode gets
    // 128.
    switch (AEncoderMode) {
    case emToWAVE:
        return 1411;
    case emToMP3:
        return GetMP3Bitrate(AMP3Settings);
    case emToFLAC:
        return 900;
    case emToOgg:
        return GetOggBitrate(AOggSettings);
    case emToMPC:
        return GetMPCBitrate(AMPCSettings);
    case emToWAVPack:
        return 700;
    case emToWMA:
        return GetWMABitrate(AWMASettings);
    case emToAAC:
    case emToMP4:
    case emToM4A:
        return GetAACBitrate(aacRecordFor(AEncoderMode, AAACSettings, AMP4Settings, AM4ASettings));
    default:
        return 128;
    }
}

QString GetLameArguments(const TMP3EncodeParams& AParams)
{
    // Custom parameters are passed on verbatim, with no "-h" added.
    if (!AParams.CustomLameParams.isEmpty())
        return AParams.CustomLameParams;
    if (AParams.EncodeInCBR) {
        static const std::array<int, 6> kCBR = {96, 128, 160, 192, 256, 320};
        // Example: CBRPreset 3 gives "-h -b 192"; a preset outside 0..5 gives 160.
        return QStringLiteral("-h -b %1").arg(byStep(kCBR, AParams.CBRPreset, 160));
    }
    static const std::array<std::pair<int, int>, 5> kVBR = {{{96, 128}, {128, 160}, {160, 192}, {192, 256}, {256, 320}}};
    // Example: VBRPreset 0 gives "-h --vbr-new -b 96 -B 128"; an unknown preset gives 160 and 192.
    const auto [low, high] = byStep(kVBR, AParams.VBRPreset, std::pair<int, int>{160, 192});
    return QStringLiteral("-h --vbr-new -b %1 -B %2").arg(low).arg(high);
}

QString GetMPCArguments(const TMPCEncodeParams& AParams)
{
    static const std::array<const char*, 5> kPresets = {"--thumb", "--radio", "--standard", "--extreme", "--insane"};
    // Quality 2 gives "--standard - ", while an unknown quality leaves only " - " with its leading
    // space.
    return QString::fromLatin1(byStep(kPresets, AParams.Quality, "")) + QStringLiteral(" - ");
}

QString GetWAVPackArguments(const TWAVPackEncodeParams& AParams)
{
    static const std::array<const char*, 2> kModes = {"-i -f", "-i -h"};
    // Quality 0 or 1 picks a mode; any other value leaves only " - ".
    return QString::fromLatin1(byStep(kModes, AParams.Quality, "")) + QStringLiteral(" - ");
}

QString GetAACArguments(const TAACEncodeParams& AParams)
{
    // Example: VBRQuality 2 gives "-c:a aac -b:a 130k"; an unknown quality gives 192k.
    return QStringLiteral("-c:a aac -b:a %1k").arg(GetAACBitrate(AParams));
}

int GetMP3Bitrate(const TMP3EncodeParams& AParams)
{
    // CBR uses the same steps as GetLameArguments, while VBR reports one figure per preset;
    // unknown presets give 0.
    if (AParams.EncodeInCBR)
        return byStep(std::array<int, 6>{96, 128, 160, 192, 256, 320}, AParams.CBRPreset, 0);
    return byStep(std::array<int, 5>{112, 144, 176, 224, 288}, AParams.VBRPreset, 0);
}

int GetMPCBitrate(const TMPCEncodeParams& AParams)
{
    return byStep(std::array<int, 5>{90, 130, 180, 210, 240}, AParams.Quality, 0);
}

int GetOggBitrate(const TOggEncodeParams& AParams)
{
    // An unknown quality gives 144, the same value as step 4.
    return byStep(std::array<int, 11>{72, 88, 104, 120, 144, 176, 204, 240, 288, 410, 750}, AParams.OggQuality, 144);
}

int GetWMABitrate(const TWMAEncodeParams& AParams)
{
    // The stored field is used directly, with no table.
    return AParams.IsCBR ? AParams.CBRBitrate : AParams.VBRBitrate;
}

int GetAACBitrate(const TAACEncodeParams& AParams)
{
    // VBRQuality outside 0..10 gives 192.
    return byStep(std::array<int, 11>{30, 70, 130, 180, 215, 235, 255, 270, 280, 290, 305}, AParams.VBRQuality, 192);
}

int GetAACQualityValue(const TAACEncodeParams& AParams)
{
    // VBRQuality outside 0..10 gives 100.
    return byStep(std::array<int, 11>{10, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500}, AParams.VBRQuality, 100);
}

QString GetMP3SettingsText(const TMP3EncodeParams& AParams)
{
    // The "Custom: " prefix is not translated.
    if (!AParams.CustomLameParams.isEmpty())
        return QStringLiteral("Custom: ") + AParams.CustomLameParams;
    QString text;
    if (AParams.EncodeInCBR) {
        // Example: CBRPreset 1 gives "<constant text>, 128 kbps", plus ", <track text>" when MP3
        // gain is on with track gain.
        text = QStringLiteral("%1, %2 kbps").arg(texts().ConstantBitrateText).arg(GetMP3Bitrate(AParams));
    } else {
        static const std::array<const char*, 5> kRanges = {"96-128", "128-160", "160-192", "192-256", "256-320"};
        text = QStringLiteral("%1, ~%2 kbps")
                   .arg(texts().VariableBitrateText, QString::fromLatin1(byStep(kRanges, AParams.VBRPreset, "")));
    }
    return text + normalizeSuffix(AParams.UseMP3Gain, AParams.UseMP3TrackGain);
}

QString GetMPCSettingsText(const TMPCEncodeParams& AParams)
{
    if (!AParams.CustomString.isEmpty())
        return QStringLiteral("Custom: ") + AParams.CustomString;
    static const std::array<const char*, 5> kRates = {"~90", "~130", "~180", "~210", "~240"};
    // Unlike MP3 and Ogg, MPC adds no normalize suffix.
    return QStringLiteral("%1, %2 kbps")
        .arg(texts().VariableBitrateText, QString::fromLatin1(byStep(kRates, AParams.Quality, "")));
}

QString GetOggSettingsText(const TOggEncodeParams& AParams)
{
    if (!AParams.CustomString.isEmpty())
        return QStringLiteral("Custom: ") + AParams.CustomString;
    static const std::array<const char*, 11> kRanges = {"64-80",   "80-96",   "96-112",  "112-128", "128-160", "160-192",
                                                        "192-224", "224-256", "256-320", "320-500", "500-1000"};
    return QStringLiteral("%1, %2 kbps")
               .arg(texts().VariableBitrateText, QString::fromLatin1(byStep(kRanges, AParams.OggQuality, ""))) +
           normalizeSuffix(AParams.UseVorbisGain, AParams.UseVorbisTrackGain);
}

QString GetFLACSettingsText(const TFLACEncodeParams& AParams)
{
    // A custom FLAC string is not shown, and the compression level is printed as stored.
    if (!AParams.CustomString.isEmpty())
        return QStringLiteral("Custom settings");
    QString text = QStringLiteral("%1 %2").arg(texts().CompressionText).arg(AParams.FLACCompression);
    if (AParams.UseFLACGain)
        text += QStringLiteral(", ") + texts().NormalizeText;
    return text;
}

QString GetWAVPackSettingsText(const TWAVPackEncodeParams& AParams)
{
    if (!AParams.CustomString.isEmpty())
        return QStringLiteral("Custom settings");
    // A Quality other than 0 or 1 leaves the mode empty, so the text can be just the normalize
    // suffix or nothing at all.
    const QString mode = AParams.Quality == 0 ? texts().FastModeText
                         : AParams.Quality == 1 ? texts().HighQualityText
                                                : QString();
    return mode + normalizeSuffix(AParams.UseWVPackGain, AParams.UseWVPackTrackGain);
}

QString GetAACSettingsText(const TAACEncodeParams& AParams, const QString& /*AFormatName*/)
{
    if (!AParams.CustomString.isEmpty())
        return QStringLiteral("Custom: ") + AParams.CustomString;
    static const std::array<const char*, 11> kRanges = {"~25-35",   "~65-75",   "~120-145", "~175-205",
                                                        "~200-230", "~220-250", "~235-270", "~250-285",
                                                        "~260-300", "~275-310", "~285-320"};
    // No bitrate-mode label is added, and the format name is ignored.
    return QStringLiteral("%1 kbps").arg(QString::fromLatin1(byStep(kRanges, AParams.VBRQuality, "")));
}

QString GetWMAChannelsText(const TWMAEncodeParams& AParams)
{
    // 6 gives "5.1" and 8 gives "7.1"; any other count, 1 included, shows as "2".
    const QString count = AParams.Channels == 6 ? QStringLiteral("5.1")
                          : AParams.Channels == 8 ? QStringLiteral("7.1")
                                                  : QStringLiteral("2");
    return count + QStringLiteral(" ") + texts().ChannelsText;
}

QString GetWMASettingsText(const TWMAEncodeParams& AParams)
{
    // Example: "<constant text>, 128 kbps, 44100 Hz, 2 <channels text>", with the frequency
    // printed as stored.
    if (AParams.IsCBR)
        return QStringLiteral("%1, %2 kbps, %3 Hz, %4")
            .arg(texts().ConstantBitrateText)
            .arg(GetWMABitrate(AParams))
            .arg(AParams.Frequency)
            .arg(GetWMAChannelsText(AParams));
    // In VBR, the VBRBitrate value follows the quality label with no "kbps" unit.
    return QStringLiteral("%1, %2: %3, %4 Hz, %5")
        .arg(texts().VariableBitrateText, texts().QualityText)
        .arg(GetWMABitrate(AParams))
        .arg(AParams.Frequency)
        .arg(GetWMAChannelsText(AParams));
}
