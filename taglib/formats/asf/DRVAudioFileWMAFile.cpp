/*
 * Analyses a WMA file in two passes over the same stream. First the ASF header reader supplies
 * file size, channel mode, duration, bit rate, codec name and sample rate, and the file counts as
 * valid only if that header is valid and its codec type is audio. Then the attribute manager,
 * created once in the constructor and reused for every file, reads the file's attributes. These
 * give the toolkit version and the VBR flag, and fill in profile, duration and bit rate only where
 * the header left them empty or zero.
 */
#include "taglib/formats/asf/DRVAudioFileWMAFile.h"

#include "taglib/formats/asf/ASFPropertyReader.h"
#include "taglib/model/ParseStop.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

TDRVAudioFileWMAFile::TDRVAudioFileWMAFile()
    : FWMAManager(std::make_unique<TZEZOziroveRivorez>())
{
}

TDRVAudioFileWMAFile::~TDRVAudioFileWMAFile() = default;

bool TDRVAudioFileWMAFile::AnyTags() const
{
    return FWMAManager->AnyTags();
}

void TDRVAudioFileWMAFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    // Nothing of a file analysed before may show through.
    FVersion.clear();
    FBitsPerSample = 0;
    FIsVBR = false;
    FFileSize = AStream.size();
    FExists = true;
    FProfileName = QStringLiteral("WMA (Unknown Profile)");

    TASFPropertyReader reader;
    reader.LoadFromStream(AStream);
    // The size the header declares replaces the stream's size set above.
    FFileSize = reader.FileSize();
    switch (reader.WMAChannelMode()) {
    case TWMAChannelMode::wmacmMono:
        FChannels = 1;
        break;
    case TWMAChannelMode::wmacmStereo:
        FChannels = 2;
        break;
    default:
        FChannels = 0;
        break;
    }
    FValid = reader.ValidFile() && reader.CodecType() == TCodecType::ctAudio;
    FDuration = reader.Duration();
    // Kilobits per second, because the reader divides its bits-per-second value by 1000.
    FBitrate = reader.Bitrate();
    FProfileName = reader.CodecName();
    FSampleRate = reader.SampleRate();
    // The attributes are read for every file, so that the manager (which the facade hands to the
    // tag) never holds those of the file analysed before.
    FWMAManager->ReadStream(AStream, AFilename);
    if (!FValid) {
        ParseStopped("WMA", reader.ValidFile() ? QStringLiteral("no audio stream") : QStringLiteral("no valid ASF header"));
        return;
    }
    // A good header still yields an invalid file when the attributes failed to load, yet the
    // fields below are filled either way.
    FValid = !FWMAManager->ErrorDuringLoad();
    const TWMAAttributeInternal* codec = FWMAManager->GetAttributeByName(QStringLiteral("WM/Codec"));
    const TWMAAttributeInternal* version = FWMAManager->GetAttributeByName(QStringLiteral("WMFSDKVersion"));
    const TWMAAttributeInternal* duration = FWMAManager->GetAttributeByName(QStringLiteral("Duration"));
    const TWMAAttributeInternal* bitrate = FWMAManager->GetAttributeByName(QStringLiteral("Bitrate"));
    const TWMAAttributeInternal* vbr = FWMAManager->GetAttributeByName(QStringLiteral("IsVBR"));
    if (FProfileName.isEmpty())
        FProfileName = codec ? codec->StringContent : QStringLiteral("WMA (Unknown Profile)");
    FVersion = version ? QStringLiteral("WMA (%1)").arg(version->StringContent)
                       : QStringLiteral("WMA (Unknown Version)");
    if (FDuration == 0)
        FDuration = duration ? quint32(duration->IntegerContent) : 0;
    if (FBitrate == 0)
        FBitrate = bitrate ? quint32(bitrate->IntegerContent) / 1000 : 0;
    FIsVBR = vbr && vbr->BooleanContent;
}
