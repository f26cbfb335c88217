/*
 * Declares the shared vocabulary of an encode run: which output format is chosen, each format's
 * settings record, the TEncodeParams record that carries one run's whole configuration, the split
 * and error items, and the free functions that turn a settings record into encoder arguments, a
 * bitrate or a description line. The description functions build their lines from the
 * TEncoderTexts words, so TranslateEncoderTexts must run before those lines are meant to appear
 * translated. The output format table maps each mode other than emUnknown to its extension,
 * program and argument builder.
 */
#pragma once

#include <QString>

#include <memory>
#include <vector>

class TACTranslationEngine;
class TToolFileList;

// emUnknown has no entry in the output format table, so OutputFormat gives null for it and
// EncoderCommand returns an empty command.
enum TEncoderMode {
    emUnknown,
    emToWAVE,
    emToMP3,
    emToFLAC,
    emToOgg,
    emToMPC,
    emToWAVPack,
    emToWMA,
    emToAAC,
    emToMP4,
    emToM4A
};

enum TEncoderBitrateMode { tbmUndefined, tbmCBR, tbmVBR, tbmCustom };

// The phase of a run, reported with the progress.
enum TEncoderOperation { eoUndefined, eoTranscoding, eoNormalizing, eoTranscodingTags, eoApplyTags };

// mp3Arguments picks the first non-empty of CustomLameParams and LamePreset, and falls back to
// GetLameArguments when both are empty; so a custom text overrides every preset field.
struct TMP3EncodeParams {
    bool EncodeInCBR = false;
    int CBRPreset = 0;
    int VBRPreset = 0;
    QString LamePreset;
    // The encoder program; when empty, EncoderCommand looks up "lame" in its place.
    QString LameLocation;
    QString CustomLameParams;
    QString MP3GainPath;
    bool UseMP3Gain = false;
    bool UseMP3AlbumGain = false;
    // Becomes TrackGain of the ReplayGain request built in the MP3 table entry; the gain step runs
    // only when UseMP3Gain is set.
    bool UseMP3TrackGain = false;
    bool VerboseMP3Gain = false;
};

// A non-empty CustomString replaces the options that GetMPCArguments builds from Quality.
struct TMPCEncodeParams {
    QString MPCEncLocation;
    int Quality = 0;
    QString CustomString;
};

struct TOggEncodeParams {
    QString OggLocation;
    // Used only when CustomString is empty, as "-q N"; for example 6 gives "-q 6".
    int OggQuality = 0;
    QString CustomString;
    QString VorbisGainPath;
    bool UseVorbisGain = false;
    bool UseVorbisAlbumGain = false;
    bool UseVorbisTrackGain = false;
    bool VerboseVorbisGain = false;
};

struct TFLACEncodeParams {
    QString FLACLocation;
    // Used only when CustomString is empty, as "-N"; for example 8 gives "-8".
    int FLACCompression = 0;
    QString CustomString;
    // The FLAC gain request always asks for track gain; this flag only switches the step on, with
    // MetaFlacPath or else "metaflac" as the tool.
    bool UseFLACGain = false;
    QString MetaFlacPath;
    bool VerboseFLACGain = false;
};

// A non-empty CustomString replaces the options that GetWAVPackArguments builds from Quality; the
// gain fields feed the entry's request as for MP3.
struct TWAVPackEncodeParams {
    QString WAVPackLocation;
    int Quality = 0;
    QString CustomString;
    QString WVPackGainPath;
    bool UseWVPackGain = false;
    bool UseWVPackAlbumGain = false;
    bool UseWVPackTrackGain = false;
    bool VerboseWVPackGain = false;
};

// The WMA entry has no encoder program, so these fields only reach the description line and the
// bitrate helpers; the defaults are 44100, two channels and CBR at 128.
struct TWMAEncodeParams {
    int Frequency = 44100;
    int Channels = 2;
    bool IsCBR = true;
    int CBRBitrate = 128;
    int VBRBitrate = 0;
};

// Used for AAC, MP4 and M4A alike.
struct TAACEncodeParams {
    // Read as the encoder program for AAC, MP4 and M4A alike; when empty, the entry's "ffmpeg" is
    // looked up instead.
    QString FAACLocation;
    int VBRQuality = 0;
    QString CustomString;
};

// One output track of a split; times in seconds of the source.
class TSplitCUEItem {
public:
    double StartOfs = 0;
    double EndOfs = 0;
    double Offset = 0;
    QString Filename;
    QString TempFilename;
    QString ID3v2TagFilename;
    QString ID3v1TagFilename;
};

// One failed file of a run.
class TEncoderErrorItem {
public:
    TEncoderErrorItem() = default;
    // Both strings are copied into the item; the lists below own their items through unique_ptr.
    TEncoderErrorItem(const QString& AFilename, const QString& AError) : Filename(AFilename), Error(AError) {}
    QString Filename;
    QString Error;
};

using TSplitCUEItemList = std::vector<std::unique_ptr<TSplitCUEItem>>;
using TEncoderErrorItemList = std::vector<std::unique_ptr<TEncoderErrorItem>>;

// Everything one encode run needs. The two lists are the caller's; the record does not own them.
struct TEncodeParams {
    // ActiveBitrate and ActiveBitrateMode are set separately from the per-format records; the
    // helpers below derive them from those records.
    int ActiveBitrate = 0;
    TEncoderBitrateMode ActiveBitrateMode = tbmUndefined;
    bool CopyToCache = false;
    bool NoLogging = false;
    TMP3EncodeParams MP3EncodeParams;
    TMPCEncodeParams MPCEncodeParams;
    TOggEncodeParams OggEncodeParams;
    TFLACEncodeParams FLACEncodeParams;
    TWAVPackEncodeParams WAVPackEncodeParams;
    TWMAEncodeParams WMAEncodeParams;
    // aacRecord picks one of these three by EncoderMode; any mode other than MP4 and M4A reads
    // AACEncodeParams.
    TAACEncodeParams AACEncodeParams;
    TAACEncodeParams MP4EncodeParams;
    TAACEncodeParams M4AEncodeParams;
    bool SplitMode = false;
    QString SplitSourceFile;
    const TSplitCUEItemList* SplitList = nullptr;
    QString SplitLocalFolder;
    QString JoinedFilename;
    bool JoinMode = false;
    int InsertSilenceBetweenTracks = 0;
    QString CustomFolder;
    TEncoderMode EncoderMode = emUnknown;
    const TToolFileList* FileList = nullptr;
    bool CDRipMode = false;
    bool EncodeToTempFolder = false;
    bool UseGUIDNames = false;
    int CDDriveID = 0;
    bool DeleteSourceFile = false;
    bool OverwriteExistingFiles = false;
    bool AppendNumberOnExistingFiles = false;
};

class TEncodingHelpers {
public:
    // Only static helpers; the class cannot be instantiated.
    TEncodingHelpers() = delete;
    static QString GetFileExtByType(TEncoderMode AType);
    // The settings records are taken by value, so each call copies all seven.
    static TEncoderBitrateMode GetActiveBitrateMode(TEncoderMode AEncoderMode, TMP3EncodeParams AMP3Settings,
        TOggEncodeParams AOggSettings, TMPCEncodeParams AMPCSettings, TWMAEncodeParams AWMASettings,
        TAACEncodeParams AAACSettings, TAACEncodeParams AMP4Settings, TAACEncodeParams AM4ASettings);
    static int GetActiveEncodingBitrate(TEncoderMode AEncoderMode, TMP3EncodeParams AMP3Settings,
        TOggEncodeParams AOggSettings, TMPCEncodeParams AMPCSettings, TWMAEncodeParams AWMASettings,
        TAACEncodeParams AAACSettings, TAACEncodeParams AMP4Settings, TAACEncodeParams AM4ASettings);
};

QString GetLameArguments(const TMP3EncodeParams& AParams);
QString GetMPCArguments(const TMPCEncodeParams& AParams);
QString GetWAVPackArguments(const TWAVPackEncodeParams& AParams);
// The AAC encoder's quality options (ffmpeg's): "-c:a aac -b:a Nk".
QString GetAACArguments(const TAACEncodeParams& AParams);

int GetMP3Bitrate(const TMP3EncodeParams& AParams);
int GetMPCBitrate(const TMPCEncodeParams& AParams);
int GetOggBitrate(const TOggEncodeParams& AParams);
int GetWMABitrate(const TWMAEncodeParams& AParams);
int GetAACBitrate(const TAACEncodeParams& AParams);
int GetAACQualityValue(const TAACEncodeParams& AParams);

QString GetMP3SettingsText(const TMP3EncodeParams& AParams);
QString GetMPCSettingsText(const TMPCEncodeParams& AParams);
QString GetOggSettingsText(const TOggEncodeParams& AParams);
QString GetFLACSettingsText(const TFLACEncodeParams& AParams);
QString GetWAVPackSettingsText(const TWAVPackEncodeParams& AParams);
QString GetWMASettingsText(const TWMAEncodeParams& AParams);
QString GetAACSettingsText(const TAACEncodeParams& AParams, const QString& AFormatName);
QString GetWMAChannelsText(const TWMAEncodeParams& AParams);

// The ten words the descriptions are made of: English until TranslateEncoderTexts replaces them
// with the language's texts, once at start-up.
struct TEncoderTexts {
    QString VariableBitrateText = QStringLiteral("Variable bitrate");
    QString ConstantBitrateText = QStringLiteral("Constant bitrate");
    QString NormalizeTrackText = QStringLiteral("normalize volume (track)");
    QString NormalizeAlbumText = QStringLiteral("normalize volume (album)");
    QString FastModeText = QStringLiteral("Fast mode");
    QString HighQualityText = QStringLiteral("High quality");
    QString ChannelsText = QStringLiteral("channels");
    QString QualityText = QStringLiteral("quality");
    QString CompressionText = QStringLiteral("Compression");
    QString NormalizeText = QStringLiteral("normalize volume");
};

// The one shared set of words; TranslateEncoderTexts and ResetEncoderTexts change what every later
// caller reads through this reference.
const TEncoderTexts& EncoderTexts();
void TranslateEncoderTexts(const TACTranslationEngine& ATranslation);
// Back to the English words (at program end, and between tests).
void ResetEncoderTexts();
