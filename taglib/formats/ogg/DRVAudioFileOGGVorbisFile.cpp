/*
 * Reads Ogg Vorbis stream properties by following the pages from AOffset. It reads the first
 * page's header, then the identification packet right after its lacing values, then the second
 * page, where the comment packet should start. It finally reads the last page near the end of the
 * file, whose granule position gives the sample count; duration and bitrate are derived from these
 * values. SaveTag reloads the file the same way, reads the comment page layout with
 * OggCommentPage, and then either rebuilds the second page in place or re-paginates the stream
 * through the editor.
 */
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"

#include "taglib/formats/ogg/OggCommentPage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 kPageHeaderSize = 27;
// The last page is looked for this far from the end of the file.
constexpr qint64 kLastPageSearch = 12060;

QByteArray readAt(Stream& AStream, qint64 APosition, qint64 ACount)
{
    AStream.setPosition(APosition);
    return AStream.read(ACount);
}

// Lacing values are read only when all 27 bytes arrived; otherwise they stay empty and bodySize
// gives 0.
TOggHeader parsePageHeader(Stream& AStream, qint64 APosition)
{
    const ByteView bytes(readAt(AStream, APosition, kPageHeaderSize));
    TOggHeader header;
    header.ID = bytes.bytes(0, 4);
    header.StreamVersion = bytes.at(4);
    header.TypeFlag = bytes.at(5);
    header.AbsolutePosition = bytes.int64LE(6);
    header.Serial = bytes.uint32LE(14);
    header.PageNumber = bytes.uint32LE(18);
    header.Checksum = bytes.uint32LE(22);
    header.Segments = bytes.at(26);
    if (bytes.size() == kPageHeaderSize)
        header.LacingValues = AStream.read(header.Segments);
    return header;
}

qint64 bodySize(const TOggHeader& AHeader)
{
    qint64 size = 0;
    for (const char value : AHeader.LacingValues)
        size += quint8(value);
    return size;
}

quint32 roundToCardinal(double AValue)
{
    // The test is written negated so that NaN also gives 0; values too large for quint32 clamp to
    // its maximum.
    if (!(AValue > 0))
        return 0;
    if (AValue >= double(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    // Halves go to the even neighbour.
    return quint32(std::nearbyint(AValue));
}

} // namespace

void TDRVAudioFileOGGVorbisFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FInfo = TOggFileInfo();
    FExists = false;
    FSamples = 0;
    FVorbisCommentsOffset = -1;
    FInfo.FileSize = AStream.size();
    FInfo.ID3v2Size = AOffset;

    FInfo.FPage = parsePageHeader(AStream, AOffset);
    if (FInfo.FPage.ID != "OggS") {
        ParseStopped("Ogg Vorbis", QStringLiteral("no \"OggS\" page at %1").arg(AOffset));
        return;
    }
    // The identification packet is taken to begin the first page's body, right after its lacing
    // values.
    const qint64 idPos = AOffset + kPageHeaderSize + FInfo.FPage.Segments;
    const ByteView id(readAt(AStream, idPos, 30));
    TVorbisHeader& p = FInfo.Parameters;
    p.ID = id.bytes(0, 7);
    if (p.ID != QByteArray("\x01vorbis", 7)) {
        ParseStopped("Ogg Vorbis", QStringLiteral("the first packet is no Vorbis identification header"));
        return;
    }
    p.BitstreamVersion = id.uint32LE(7);
    p.ChannelMode = id.at(11);
    p.SampleRate = id.uint32LE(12);
    p.BitRateMaximal = id.uint32LE(16);
    p.BitRateNominal = id.int32LE(20);
    p.BitRateMinimal = id.uint32LE(24);
    p.BlockSize = id.at(28);
    p.StopFlag = id.at(29);

    // The second page follows the whole first page, whatever the first page's body holds.
    FInfo.SPagePos = idPos + bodySize(FInfo.FPage);
    FInfo.SPage = parsePageHeader(AStream, FInfo.SPagePos);
    const qint64 tagPos = FInfo.SPagePos + kPageHeaderSize + FInfo.SPage.Segments;
    FInfo.Tag.ID = readAt(AStream, tagPos, 7);
    // The offset is set only when the second page is an Ogg page whose body begins with the
    // comment header; otherwise it stays -1, which SaveTag refuses.
    if (FInfo.SPage.ID == "OggS" && FInfo.Tag.ID == QByteArray("\x03vorbis", 7))
        FVorbisCommentsOffset = tagPos + 7;

    // The last page's granule position is the sample count.
    const qint64 size = AStream.size();
    const qint64 regionStart = std::max<qint64>(0, size - kLastPageSearch);
    // lastIndexOf searches back from lastStart, so an "OggS" that starts in the final nine bytes
    // is not taken; files shorter than ten bytes skip the search.
    const qint64 lastStart = size - 10 - regionStart;
    qint64 samples = 0;
    if (lastStart >= 0) {
        const qint64 found = readAt(AStream, regionStart, size - regionStart).lastIndexOf("OggS", lastStart);
        if (found >= 0)
            samples = std::max<qint64>(0, parsePageHeader(AStream, regionStart + found).AbsolutePosition);
    }

    FExists = true;
    FSamples = samples;
    FInfo.Samples = samples;
    FFileSize = FInfo.FileSize;
    FChannels = p.ChannelMode;
    FSampleRate = p.SampleRate;
    FBitrate = roundToCardinal(p.BitRateNominal / 1000.0);
    FVersion = QStringLiteral("Vorbis");
    // Example: 10,584,000 samples at 44100 Hz give 240 s. Without a granule position, the duration
    // is estimated from the file size, the nominal bitrate and the channel count.
    if (samples > 0)
        FDuration = FSampleRate == 0 ? 0 : roundToCardinal(double(samples) / FSampleRate);
    else if (FBitrate > 0 && FChannels > 0)
        FDuration = roundToCardinal(double(FFileSize) / FBitrate / FChannels / 125 * 2);
    else
        FDuration = 0;
    // The reported bitrate is then recomputed over the whole file. Example: 7,680,000 bytes over
    // 240 s give 256 kbit/s.
    FBitrate = FDuration == 0 ? 0 : roundToCardinal(double(size) * 8 / FDuration / 1000);
}

void TDRVAudioFileOGGVorbisFile::SaveTag(
    const QString& AFilename, TDRVAudioFileVorbisCommentTag* AVorbisTag, bool AModifyTime)
{
    if (!AVorbisTag)
        throw EDRVAudioFile(QStringLiteral("Error writing OGG file: no tag to write"));
    OggCommentPage layout;
    {
        // The scope closes the read stream before either rewrite opens the file.
        FileStream file(AFilename, FileStream::Mode::Read);
        if (!file.isOpen())
            throw EDRVAudioFile(QStringLiteral("Error writing OGG file: cannot open %1").arg(AFilename));
        // Reloading from offset 0 makes FVorbisCommentsOffset describe this file as it is now.
        LoadFromStream(file, AFilename, 0);
        if (FVorbisCommentsOffset == -1 || !layout.Read(file, 0))
            throw EDRVAudioFile(
                QStringLiteral("Error writing OGG file: %1 does not begin with an Ogg Vorbis stream").arg(AFilename));
    }
    if (!layout.SecondPageIntact)
        throw EDRVAudioFile(
            QStringLiteral("Error writing OGG file: the page holding the comments of %1 is damaged").arg(AFilename));
    FInfo.TagEndPos = layout.CommentsEnd >= 0 ? layout.BodyPos + layout.CommentsEnd : -1;

    AVorbisTag->SetIsFLAC(false);
    MemoryStream head;
    AVorbisTag->SaveToStream(head);
    QString error;
    bool written;
    // The editor path gets the packet with a framing byte appended, because the in-place path
    // keeps the old packet's own framing byte after the new head.
    if (layout.CanRewriteInPlace(head.size()))
        written = OggCommentRewrite::InPlace(AFilename, layout, head.bytes(), !AModifyTime, error);
    else
        written = OggCommentRewrite::ThroughEditor(AFilename, head.bytes() + '\x01', !AModifyTime, error);
    if (!written)
        throw EDRVAudioFile(QStringLiteral("Error writing OGG file: %1").arg(error));
}
