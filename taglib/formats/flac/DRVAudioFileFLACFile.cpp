#include "taglib/formats/flac/DRVAudioFileFLACFile.h"

#include "foundation/FileRewrite.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"

#include <cstring>
#include <limits>

namespace {

constexpr int kHeaderBufferSize = 42;
constexpr quint8 kLastBlockFlag = 0x80;
constexpr quint8 kTypeStreamInfo = 0;
constexpr quint8 kTypePadding = 1;
constexpr quint8 kTypeVorbisComment = 4;
constexpr quint8 kTypePicture = 6;
constexpr quint8 kTypeInvalid = 127;
constexpr quint32 kStreamInfoLength = 34;
// The padding a rewrite leaves behind the comment block starts from this many bytes (see SaveTag).
constexpr qint64 kPaddingBase = 4096;
// A save that keeps the blocks where they are keeps the padding it finds when it has at least this
// much beyond the comment block's own size.
constexpr qint64 kPaddingSpare = 1024;
// A metadata block length is a 24-bit number.
constexpr qint64 kMaxBlockLength = (qint64(1) << 24) - 1;
// Real files hold a handful of metadata blocks; a chain longer than this is damaged.
constexpr int kMaxMetadataBlocks = 4096;

QByteArray readAt(Stream& AStream, qint64 APosition, qint64 ACount)
{
    AStream.setPosition(APosition);
    return AStream.read(ACount);
}

bool isImageMime(const QByteArray& ASixBytes)
{
    return ASixBytes.size() == 6 && ASixBytes.toLower() == "image/";
}

// The buffer of "fLaC" and STREAMINFO, padded with zeros when the stream ends early.
QByteArray headerBuffer(const QByteArray& ARead)
{
    QByteArray buffer = ARead.left(kHeaderBufferSize);
    buffer.append(QByteArray(kHeaderBufferSize - buffer.size(), '\0'));
    return buffer;
}

struct BlockHeader {
    quint8 flagsAndType = 0;
    qint64 length = 0;
    bool isLast() const { return flagsAndType & kLastBlockFlag; }
    quint8 type() const { return flagsAndType & 0x7F; }
};

bool readBlockHeader(Stream& AStream, BlockHeader& AHeader)
{
    char bytes[4];
    if (!AStream.readExact(bytes, 4))
        return false;
    const ByteView view(QByteArray(bytes, 4));
    AHeader.flagsAndType = view.at(0);
    AHeader.length = view.uint24BE(1);
    return true;
}

// Picture type, MIME length, description length, four geometry fields and the data length.
constexpr qint64 kPictureFixedBytes = 32;

// The length a PICTURE block's own fields add up to, or -1 when they run past the block.
qint64 pictureContentLength(Stream& AStream, qint64 ABody, qint64 ALength)
{
    qint64 used = 8;
    const qint64 mimeLength = ByteView(readAt(AStream, ABody + 4, 4)).uint32BE(0);
    if (mimeLength > ALength - used)
        return -1;
    used += mimeLength + 4;
    const qint64 descriptionLength = ByteView(readAt(AStream, ABody + used - 4, 4)).uint32BE(0);
    if (used > ALength || descriptionLength > ALength - used)
        return -1;
    used += descriptionLength + 20;
    const qint64 dataLength = ByteView(readAt(AStream, ABody + used - 4, 4)).uint32BE(0);
    if (used > ALength || dataLength > ALength - used)
        return -1;
    return kPictureFixedBytes + mimeLength + descriptionLength + dataLength;
}

// A block the walk may step over: a valid type, a length within the file and, for a picture, a
// length its own fields agree with. A picture whose length runs on would make the walk read its
// next header from the middle of a block or from the audio.
bool blockIsSound(Stream& AStream, const BlockHeader& AHeader, qint64 ABody, qint64 AEnd)
{
    if (AHeader.type() == kTypeInvalid || AHeader.length > AEnd - ABody)
        return false;
    return AHeader.type() != kTypePicture
        || pictureContentLength(AStream, ABody, AHeader.length) == AHeader.length;
}

// Whether the stream holds AHead followed by ABody at AAt; read in blocks, so that a picture of a
// megabyte costs no megabyte of memory.
bool holdsAt(Stream& AStream, qint64 AAt, const QByteArray& AHead, const QByteArray& ABody)
{
    const qint64 total = qint64(AHead.size()) + ABody.size();
    if (AAt < 0 || total > AStream.size() - AAt)
        return false;
    constexpr qint64 kBlock = 64 * 1024;
    QByteArray block(int(std::min(kBlock, total)), Qt::Uninitialized);
    AStream.setPosition(AAt);
    for (qint64 done = 0; done < total;) {
        const qint64 want = std::min<qint64>(block.size(), total - done);
        if (!AStream.readExact(block.data(), want))
            return false;
        for (qint64 i = 0; i < want;) {
            const qint64 from = done + i;
            const QByteArray& part = from < AHead.size() ? AHead : ABody;
            const qint64 partAt = from < AHead.size() ? from : from - AHead.size();
            const qint64 run = std::min(want - i, qint64(part.size()) - partAt);
            if (std::memcmp(block.constData() + i, part.constData() + partAt, size_t(run)) != 0)
                return false;
            i += run;
        }
        done += want;
    }
    return true;
}

// Runs of bytes that are not zero closer than this are cleared with one write.
constexpr qint64 kClearJoin = 4096;

// Appends to APatches the writes that clear whatever is not zero in the ALength bytes at AAt.
// Padding is left as it is found where it is zero already: a save writes only what an earlier tag
// (a save that failed part way) left there, never megabytes of a ripper's padding again. False
// when the bytes cannot be read.
bool clearRuns(Stream& AStream, qint64 AAt, qint64 ALength, QList<FileRewrite::Patch>& APatches)
{
    constexpr qint64 kBlock = 64 * 1024;
    qint64 runStart = -1;
    qint64 runEnd = -1;
    const auto endRun = [&] {
        if (runStart >= 0)
            APatches.append({ runStart, QByteArray(runEnd - runStart, '\0') });
    };
    for (qint64 done = 0; done < ALength;) {
        const qint64 want = std::min(kBlock, ALength - done);
        const QByteArray block = readAt(AStream, AAt + done, want);
        if (block.size() != want)
            return false;
        for (qint64 i = 0; i < want; ++i) {
            if (block.at(i) == 0)
                continue;
            const qint64 at = AAt + done + i;
            if (runStart < 0 || at - runEnd > kClearJoin) {
                endRun();
                runStart = at;
            }
            runEnd = at + 1;
        }
        done += want;
    }
    endRun();
    return true;
}

// Where a block of the chain behind STREAMINFO starts (its header).
struct ChainBlock {
    BlockHeader header;
    qint64 at;
};

// A chain this long is rewritten whole rather than split again: a save in steps may add a block.
constexpr qsizetype kMaxBlocksForSteps = 64;

struct StepsIntoPadding {
    QList<QList<FileRewrite::Patch>> Steps;
    qsizetype Switch = -1;
};

// The steps that write a new comment block (its body AComments) where it is, when that is one
// change within one sector, or else put it into the run of padding blocks right before or right
// behind the old one, so that readers find the old tag or the new one at every moment and never
// two comment blocks (some readers would show both): the new block and a padding header are
// written where readers skip them, then one header within one sector switches from the old block
// to the new one, then the old tag's bytes are cleared. Padding is written only where it is not
// zero, however large it is. The new block goes to the far end of the padding, so that the old
// one's bytes and the rest of the padding become one padding block: the next save, longer or
// shorter, finds all the room on one side. None when the chain holds other than one comment
// block, no padding beside it has room, the header to switch straddles sectors, or the padding
// cannot be read.
StepsIntoPadding stepsIntoPadding(Stream& AStream, const QList<ChainBlock>& AChain, const QByteArray& AComments)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < AChain.size(); ++i) {
        if (AChain.at(i).header.type() == kTypeVorbisComment) {
            if (at >= 0)
                return {};
            at = i;
        }
    }
    if (at < 0)
        return {};
    const ChainBlock& comment = AChain.at(at);
    const qint64 newLength = AComments.size();
    const qint64 oldLength = comment.header.length;
    const auto header = [](quint8 AFlagsAndType, qint64 ALength) {
        return char(AFlagsAndType) + ByteEncode::uint24BE(quint32(ALength));
    };
    StepsIntoPadding steps;
    if (newLength == oldLength) {
        // A change within one sector is written where it is: one write, the switch itself. A save
        // that changes nothing writes the comment block's first byte again, so that it still
        // counts as a save (the file's time).
        const QByteArray old = readAt(AStream, comment.at + 4, oldLength);
        if (old.size() != oldLength)
            return {};
        qint64 first = 0;
        while (first < newLength && old.at(first) == AComments.at(first))
            ++first;
        qint64 last = newLength;
        while (last > first && old.at(last - 1) == AComments.at(last - 1))
            --last;
        if (first == last || FileRewrite::WithinOneSector(comment.at + 4 + first, last - first)) {
            steps.Steps = { { first == last
                    ? FileRewrite::Patch { comment.at, QByteArray(1, char(comment.header.flagsAndType)) }
                    : FileRewrite::Patch { comment.at + 4 + first, AComments.mid(first, last - first) } } };
            steps.Switch = 0;
            return steps;
        }
    }
    steps.Switch = 1;
    const qint64 commentEnd = comment.at + 4 + oldLength;
    // Padding before the old block (room freed by an earlier save), in the run of padding blocks
    // that reaches it: that padding's header becomes the new block's, and the padding written
    // behind the new block reaches over the rest of the run and the old block.
    for (qsizetype i = at - 1; i >= 0 && AChain.at(i).header.type() == kTypePadding; --i) {
        const ChainBlock& padding = AChain.at(i);
        const qint64 room = padding.header.length;
        const qint64 over = commentEnd - (padding.at + 8 + newLength);
        if (room < newLength + 4 || over > kMaxBlockLength || !FileRewrite::WithinOneSector(padding.at, 4))
            continue;
        QByteArray body = AComments;
        body += header(kTypePadding | (comment.header.flagsAndType & kLastBlockFlag), over);
        const qint64 bodyEnd = padding.at + 4 + room;
        QList<FileRewrite::Patch> write { { padding.at + 4, body } };
        QList<FileRewrite::Patch> clear;
        if (!clearRuns(AStream, padding.at + 4 + body.size(), bodyEnd - (padding.at + 4 + body.size()), write)
            || !clearRuns(AStream, bodyEnd, commentEnd - bodyEnd, clear))
            return {};
        steps.Steps = { write, { { padding.at, header(kTypeVorbisComment, newLength) } } };
        if (!clear.isEmpty())
            steps.Steps.append(clear);
        return steps;
    }
    // Padding behind the old block, in the run of padding blocks that follows it: the new block
    // goes to the end of one of them, and the old block's header becomes that of padding reaching
    // up to the new one. The old block and the padding headers it now covers are cleared.
    for (qsizetype i = at + 1; i < AChain.size() && AChain.at(i).header.type() == kTypePadding; ++i) {
        const ChainBlock& padding = AChain.at(i);
        const qint64 room = padding.header.length;
        const qint64 newAt = padding.at + 4 + room - 4 - newLength;
        const qint64 over = newAt - (comment.at + 4);
        if (room < newLength + 4 || over > kMaxBlockLength || !FileRewrite::WithinOneSector(comment.at, 4))
            continue;
        QList<FileRewrite::Patch> write;
        if (!clearRuns(AStream, padding.at + 4, newAt - (padding.at + 4), write))
            return {};
        write.append({ newAt,
            header(kTypeVorbisComment | (padding.header.flagsAndType & kLastBlockFlag), newLength) + AComments });
        QList<FileRewrite::Patch> clear;
        if (!clearRuns(AStream, comment.at + 4, oldLength, clear))
            return {};
        for (qsizetype covered = at + 1; covered <= i; ++covered)
            clear.append({ AChain.at(covered).at, QByteArray(4, '\0') });
        steps.Steps = { write, { { comment.at, header(kTypePadding, over) } }, clear };
        return steps;
    }
    return {};
}

[[noreturn]] void fail(const QString& AMessage)
{
    throw EVLKException(AMessage);
}

} // namespace

bool TDRVAudioFileFLACFile::PicturesAfterComments() const
{
    return HasPictures() && FVorbisCommentsOffset < FPictureOffsets.Get(0);
}

void TDRVAudioFileFLACFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FNumberOfUnknownBlocks = 0;
    FHasUnknownBlocks = false;
    FRawDataStart = 0;
    FPictureOffsets.Clear();
    FPaddingOffset = -1;
    FVorbisCommentsOffset = -1;
    FSamples = 0;
    FHeaderFound = false;
    FExists = false;
    try {
        Scan(AStream, AOffset);
    } catch (const EVLKException&) {
        // A damaged picture or chain ends the scan; the results reached so far stay.
    }
}

void TDRVAudioFileFLACFile::Scan(Stream& AStream, qint64 AOffset)
{
    const QByteArray mimeStart = readAt(AStream, AOffset + 16, 6);
    QByteArray buffer = headerBuffer(readAt(AStream, AOffset, kHeaderBufferSize));
    FFileSize = AStream.size();
    FHeaderFound = buffer.startsWith("fLaC");
    if (isImageMime(mimeStart)) {
        // A PICTURE block placed before STREAMINFO: STREAMINFO follows the picture bytes.
        if (AOffset + 8 <= std::numeric_limits<int>::max())
            FPictureOffsets.Add(int(AOffset + 8));
        TFLACPicture picture;
        picture.LoadFromStream(AStream, AOffset + 8);
        buffer = headerBuffer(readAt(AStream, AStream.position() - 4, kHeaderBufferSize));
    }
    if (!FHeaderFound) {
        ParseStopped("FLAC", QStringLiteral("no \"fLaC\" marker with a stream information block"));
        return;
    }

    const ByteView b(buffer);
    FSampleRate = quint32(b.at(18)) << 12 | quint32(b.at(19)) << 4 | b.at(20) >> 4;
    FChannels = quint8(((b.at(20) >> 1) & 7) + 1);
    FBitsPerSample = ((quint32(b.at(20) & 1) << 4) | (b.at(21) >> 4)) + 1;
    // The sample count has 36 bits: long recordings at high rates exceed 32.
    FSamples = qint64(b.at(21) & 0x0F) << 32 | qint64(b.uint32BE(22));
    FVersion = QStringLiteral("FLAC");
    FProfileName = QStringLiteral("FLAC");
    FDuration = FSampleRate == 0 ? 0 : quint32(FSamples / FSampleRate);
    FBitrate = FDuration == 0 ? 0 : quint32(FFileSize * 8 / FDuration / 1000);
    // A STREAMINFO alone makes the file a FLAC file; a damaged later block only ends the walk, with
    // the blocks before it kept.
    FExists = (b.at(4) & 0x7F) == kTypeStreamInfo && b.uint24BE(5) == kStreamInfoLength;

    BlockHeader inHand;
    inHand.flagsAndType = b.at(4);
    int blocks = 0;
    while (!inHand.isLast()) {
        if (++blocks > kMaxMetadataBlocks || !readBlockHeader(AStream, inHand)) {
            ParseStopped("FLAC", blocks > kMaxMetadataBlocks ? QStringLiteral("more than %1 metadata blocks").arg(kMaxMetadataBlocks)
                                                             : QStringLiteral("metadata block %1 is cut off").arg(blocks));
            return;
        }
        const qint64 body = AStream.position();
        if (!blockIsSound(AStream, inHand, body, FFileSize)) {
            ParseStopped("FLAC", QStringLiteral("metadata block %1 does not fit its length").arg(blocks));
            return;
        }
        switch (inHand.type()) {
        case kTypePicture:
            if (body <= std::numeric_limits<int>::max())
                FPictureOffsets.Add(int(body));
            break;
        case kTypeVorbisComment:
            if (FVorbisCommentsOffset == -1)
                FVorbisCommentsOffset = body;
            break;
        case kTypePadding:
            FPaddingOffset = body;
            break;
        default:
            FHasUnknownBlocks = true;
            ++FNumberOfUnknownBlocks;
        }
        AStream.setPosition(body + inHand.length);
    }
    FExists = true;
    FRawDataStart = AStream.position();
}

void TDRVAudioFileFLACFile::SaveTag(const QString& AFilename, TDRVAudioFileVorbisCommentTag* AVorbisTag,
    bool AHasID3v1, bool /*AOriginalHasPadding*/, bool /*AOriginalHasPictures*/, bool /*AOriginalHasUnknownBlocks*/,
    qint64 /*AOriginalRawDataStart*/, int /*ANumberOfUnknownBlocks*/, bool AModifyTime) const
{
    if (!AVorbisTag)
        fail(QStringLiteral("File %1 does not contain a valid FLAC meta-block").arg(AFilename));
    AVorbisTag->SetIsFLAC(true);

    FileStream original(AFilename, FileStream::Mode::Read);
    if (!original.isOpen())
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, original.errorString()));
    int id3v2Size = 0;
    {
        // A leading ID3v2 tag is left behind: the new file begins with "fLaC".
        TDRVAudioFileID3v2TagClass id3v2;
        original.setPosition(0);
        id3v2.ID3v2TagExists(original, id3v2Size);
    }
    const qint64 start = id3v2Size;
    const qint64 endLimit = std::max<qint64>(0, original.size() - (AHasID3v1 ? 128 : 0));
    const QString headerError = QStringLiteral("File %1 does not contain a valid FLAC header").arg(AFilename);

    const bool pictureFirst = isImageMime(readAt(original, start + 16, 6));
    QByteArray buffer = headerBuffer(readAt(original, start, kHeaderBufferSize));
    if (!buffer.startsWith("fLaC"))
        fail(headerError);
    if (pictureFirst) {
        TFLACPicture picture;
        try {
            picture.LoadFromStream(original, start + 8);
        } catch (const EVLKException&) {
            fail(headerError);
        }
        buffer = headerBuffer(readAt(original, original.position() - 4, kHeaderBufferSize));
        buffer.replace(0, 4, "fLaC");
    }
    // Only a real STREAMINFO may be written as the first block.
    const ByteView streamInfo(buffer);
    if ((streamInfo.at(4) & 0x7F) != kTypeStreamInfo || streamInfo.uint24BE(5) != kStreamInfoLength)
        fail(headerError);

    // One walk over the original chain: the vendor, the blocks to carry over and where the audio
    // begins. Flags for the new chain are set from what is really there.
    struct KeptBlock {
        BlockHeader header;
        qint64 body;
    };
    QList<KeptBlock> keptBlocks;
    QList<ChainBlock> chain;
    // Where each picture block of the original starts (its header).
    QList<qint64> oldPictures;
    QByteArray vendor;
    bool vendorFound = false;
    BlockHeader inHand;
    inHand.flagsAndType = streamInfo.at(4);
    int blocks = 0;
    while (!inHand.isLast()) {
        if (original.position() >= endLimit || ++blocks > kMaxMetadataBlocks || !readBlockHeader(original, inHand))
            fail(headerError);
        const qint64 body = original.position();
        if (!blockIsSound(original, inHand, body, endLimit))
            fail(headerError);
        original.setPosition(body);
        chain.append({ inHand, body - 4 });
        if (inHand.type() == kTypePicture)
            oldPictures.append(body - 4);
        if (inHand.type() == kTypeVorbisComment && !vendorFound) {
            vendorFound = true;
            const ByteView comment(original.read(std::min<qint64>(inHand.length, 4)));
            const qint64 vendorLength = comment.uint32LE(0);
            if (vendorLength <= inHand.length - 4)
                vendor = original.read(vendorLength);
        } else if (inHand.type() != kTypePadding && inHand.type() != kTypePicture
            && inHand.type() != kTypeVorbisComment) {
            keptBlocks.append({ inHand, body });
        }
        original.setPosition(body + inHand.length);
    }
    const qint64 rawDataStart = original.position();
    if (!vendor.isEmpty())
        AVorbisTag->SetVendorName(QString::fromLatin1(vendor));

    // The new metadata, built in memory (it is small next to the audio) so every length is known.
    MemoryStream comments;
    AVorbisTag->SaveToStream(comments);
    if (comments.size() != AVorbisTag->GetSize() || comments.size() > kMaxBlockLength)
        fail(QStringLiteral("The comment block of %1 is too large for a FLAC file").arg(AFilename));
    const bool hasPictures = AVorbisTag->HasPictures();
    const TVorbisCommentTagIterator& pictureList = *AVorbisTag->VorbisIterator();
    qint64 picturesSize = 0;
    for (int i = 0; i < pictureList.APICCount(); ++i) {
        if (pictureList.GetAPIC(i)->GetFrameSize() > kMaxBlockLength)
            fail(QStringLiteral("A picture of %1 is too large for a FLAC file").arg(AFilename));
        picturesSize += 4 + pictureList.GetAPIC(i)->GetFrameSize();
    }
    const bool hasKept = !keptBlocks.isEmpty();
    qint64 keptSize = 0;
    for (const KeptBlock& block : std::as_const(keptBlocks))
        keptSize += 4 + block.header.length;

    // Padding stands right behind the comment block, so that a later save whose comments grow or
    // shrink writes them into it in place (stepsIntoPadding) while the pictures stay where they are.
    // A rewrite leaves there as much as the comment block itself (the next such save moves it over
    // into the padding), a few KB to spare and a small share of all the metadata.
    const qint64 metadataSize = 4 + comments.size() + picturesSize + keptSize;
    const qint64 generous = std::min(kMaxBlockLength, comments.size() + kPaddingBase + metadataSize / 64);
    // The padding when the new blocks fit where the old ones were: all the room, so that the audio
    // stays where it is and only the metadata is written.
    const qint64 unpadded = buffer.size() + 4 + comments.size() + 4 + picturesSize + keptSize;
    const qint64 room = start == 0 && !pictureFirst ? rawDataStart - unpadded : -1;
    // A file whose padding stands before its comments (a save in place leaves it so every other
    // time) keeps that order while the blocks stay in theirs: a change elsewhere in it (a
    // picture's type) is then one change in place.
    const bool paddingFirst = chain.size() >= 2 && chain.at(0).header.type() == kTypePadding
        && chain.at(1).header.type() == kTypeVorbisComment;
    QList<quint8> order { paddingFirst ? kTypePadding : kTypeVorbisComment,
        paddingFirst ? kTypeVorbisComment : kTypePadding };
    order.append(QList<quint8>(pictureList.APICCount(), kTypePicture));
    for (const KeptBlock& block : std::as_const(keptBlocks))
        order.append(block.header.type());
    bool sameOrder = order.size() == chain.size();
    for (qsizetype i = 0; sameOrder && i < chain.size(); ++i)
        sameOrder = chain.at(i).header.type() == order.at(i);
    // Where the blocks stay in their order, room enough for the comments to grow by a little keeps
    // the audio where it is: a change of one sector is then written in place. A new order is a
    // rewrite, which takes the generous padding unless there is more room than that.
    const bool keepOrder = sameOrder && room >= comments.size() + kPaddingSpare && room <= kMaxBlockLength;
    const bool fits = keepOrder || (room >= generous && room <= kMaxBlockLength);
    const qint64 paddingSize = fits ? room : generous;
    const bool paddingGoesFirst = keepOrder && paddingFirst;

    const auto planWith = [&](qint64 APaddingSize) {
        FileRewrite::Plan plan;
        QByteArray head = buffer;
        head[4] = char(quint8(head[4]) & ~kLastBlockFlag);
        const bool anythingBehind = hasPictures || hasKept;
        QByteArray padding;
        padding.reserve(4 + APaddingSize);
        padding += char(paddingGoesFirst || anythingBehind ? kTypePadding : kTypePadding | kLastBlockFlag);
        padding += ByteEncode::uint24BE(quint32(APaddingSize));
        padding += QByteArray(APaddingSize, '\0');
        if (paddingGoesFirst)
            head += padding;
        head += char(!paddingGoesFirst || anythingBehind ? kTypeVorbisComment : kTypeVorbisComment | kLastBlockFlag);
        head += ByteEncode::uint24BE(quint32(comments.size()));
        head += comments.bytes();
        if (!paddingGoesFirst)
            head += padding;
        // A picture block the original holds byte for byte at the same place is copied from it rather
        // than rendered: written in place, it is then neither read into memory nor written again.
        head.reserve(head.size() + picturesSize);
        qint64 at = head.size();
        for (int i = 0; i < pictureList.APICCount(); ++i) {
            const TFLACPicture& picture = *pictureList.GetAPIC(i);
            QByteArray blockHead = picture.BlockHead();
            // The last picture ends the chain when no other block follows.
            if (!hasKept && i == pictureList.APICCount() - 1)
                blockHead[0] = char(quint8(blockHead[0]) | kLastBlockFlag);
            const qint64 blockSize = blockHead.size() + picture.PictureData().size();
            if (start == 0 && oldPictures.contains(at) && holdsAt(original, at, blockHead, picture.PictureData())) {
                plan.Add(head).Copy(at, blockSize);
                head.clear();
            } else {
                head += blockHead;
                head += picture.PictureData();
            }
            at += blockSize;
        }

        plan.Add(head);
        for (int i = 0; i < keptBlocks.size(); ++i) {
            const KeptBlock& block = keptBlocks.at(i);
            const bool last = i == keptBlocks.size() - 1;
            QByteArray header;
            header += char(block.header.type() | (last ? kLastBlockFlag : 0));
            header += ByteEncode::uint24BE(quint32(block.header.length));
            plan.Add(header).Copy(block.body, block.header.length);
        }
        plan.Copy(rawDataStart, std::max<qint64>(0, endLimit - rawDataStart));
        return plan;
    };
    FileRewrite::Options options;
    options.KeepFileTime = !AModifyTime;
    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    const auto failWriting = [&] {
        fail(failedAt == FileRewrite::Step::Sync ? why : QStringLiteral("Error writing FLAC file: %1").arg(why));
    };

    // A comment block that changes moves into padding the chain already holds, without a rewrite
    // of the audio: only when the pictures and the other blocks stay as they are.
    if (start == 0 && !pictureFirst && !AHasID3v1 && chain.size() <= kMaxBlocksForSteps) {
        bool picturesStay = oldPictures.size() == pictureList.APICCount();
        for (int i = 0; picturesStay && i < pictureList.APICCount(); ++i) {
            const TFLACPicture& picture = *pictureList.GetAPIC(i);
            // Its header stays as it is, last or not: only its body and length must be the same.
            QByteArray blockHead = picture.BlockHead();
            const QByteArray flags = readAt(original, oldPictures.at(i), 1);
            if (flags.size() == 1)
                blockHead[0] = char(quint8(blockHead[0]) | (quint8(flags[0]) & kLastBlockFlag));
            picturesStay = holdsAt(original, oldPictures.at(i), blockHead, picture.PictureData());
        }
        const StepsIntoPadding steps = picturesStay ? stepsIntoPadding(original, chain, comments.bytes())
                                                    : StepsIntoPadding {};
        if (!steps.Steps.isEmpty()) {
            // Refused at Create (a file its owner cannot write), nothing is touched: the rewrite
            // below takes it.
            if (FileRewrite::ApplyInSteps(AFilename, steps.Steps, steps.Switch, options, &why, &failedAt))
                return;
            if (failedAt != FileRewrite::Step::Create)
                failWriting();
            why.clear();
            failedAt = FileRewrite::Step::Write;
        }
    }

    const FileRewrite::Plan plan = planWith(paddingSize);
    // The new blocks go where the old ones are: they are written in place only where that cannot
    // tear the old tag (one change inside one sector, a retitle); otherwise the file is rewritten
    // beside itself, and a failure at any point leaves the old tag.
    original.close();
    options.OldTag = { { 0, rawDataStart } };
    if (!FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, options, {}, &why, &failedAt))
        failWriting();
}
