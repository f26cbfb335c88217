#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QByteArray>
#include <QString>

class TDRVAudioFileVorbisCommentTag;

// An Ogg page header as read: the 27 fixed bytes and up to 255 lacing values.
struct TOggHeader {
    QByteArray ID;
    quint8 StreamVersion = 0;
    quint8 TypeFlag = 0;
    // Granule position: for Vorbis, the samples up to the end of this page.
    qint64 AbsolutePosition = 0;
    quint32 Serial = 0;
    quint32 PageNumber = 0;
    quint32 Checksum = 0;
    quint8 Segments = 0;
    QByteArray LacingValues;
};

// The Vorbis identification header, the first packet of the stream.
struct TVorbisHeader {
    QByteArray ID;
    quint32 BitstreamVersion = 0;
    quint8 ChannelMode = 0;
    quint32 SampleRate = 0;
    quint32 BitRateMaximal = 0;
    qint32 BitRateNominal = 0;
    quint32 BitRateMinimal = 0;
    quint8 BlockSize = 0;
    quint8 StopFlag = 0;
};

struct TVorbisTag {
    QByteArray ID;
};

struct TOggFileInfo {
    TOggHeader FPage;
    TOggHeader SPage;
    TOggHeader LPage;
    TVorbisHeader Parameters;
    TVorbisTag Tag;
    qint64 FileSize = 0;
    qint64 Samples = 0;
    qint64 ID3v2Size = 0;
    qint64 SPagePos = 0;
    qint64 TagEndPos = 0;
};

// The Ogg Vorbis analyser: stream properties from the identification header and the last page,
// and where the comment block begins. It also carries the comment writer.
class TDRVAudioFileOGGVorbisFile : public TDRVAbstractFile {
public:
    TDRVAudioFileOGGVorbisFile() = default;

    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return true; }
    QString GetFileType() const override { return QStringLiteral("OGG"); }

    // Writes AVorbisTag (in Ogg mode) as the file's comment packet. The second page is rebuilt in
    // place when its lacing values prove the old packet ends there and the new one fits; otherwise
    // the stream is re-paginated through the comment editor. Raises EDRVAudioFile when nothing was
    // written (no Ogg Vorbis stream at the start of the file, a second page whose checksum fails, a
    // write error); the file then stays as it was.
    void SaveTag(const QString& AFilename, TDRVAudioFileVorbisCommentTag* AVorbisTag, bool AModifyTime);

    const TOggFileInfo& Info() const { return FInfo; }
    // The granule position of the last page: 64-bit, as long recordings need.
    qint64 Samples() const { return FSamples; }
    // Position just after the comment packet header; -1 when none was found.
    qint64 VorbisCommentsOffset() const { return FVorbisCommentsOffset; }

private:
    TOggFileInfo FInfo;
    qint64 FSamples = 0;
    qint64 FVorbisCommentsOffset = -1;
};
