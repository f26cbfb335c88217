/*
 * Locates the Vorbis comment packet on the second Ogg page and rewrites it. OggCommentPage::Read
 * checks the identification header on the first page and the comment header on the second,
 * verifies the second page's checksum, and learns from the lacing values whether the packet ends
 * on that page. It then parses the vendor and comment lengths to find CommentsEnd.
 * CanRewriteInPlace uses those fields to decide whether a new comment head still fits on one page.
 * InPlace then rebuilds only that page, while ThroughEditor streams the whole file through
 * OggCommentEditor; both write through FileRewrite plans.
 */
#include "taglib/formats/ogg/OggCommentPage.h"

#include "foundation/FileRewrite.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/vorbis/OggCommentEditor.h"

#include <ogg/ogg.h>

namespace {

constexpr qint64 kPageHeaderSize = 27;
constexpr quint8 kContinuedPacket = 0x01;
constexpr int kMaxLacingValues = 255;

QByteArray readAt(Stream& AStream, qint64 APosition, qint64 ACount)
{
    AStream.setPosition(APosition);
    return AStream.read(ACount);
}

// Reads a page header with its lacing values; false when it is no whole page header.
bool readPageHeader(Stream& AStream, qint64 APosition, QByteArray& AHeader, qint64& ABodySize)
{
    AHeader = readAt(AStream, APosition, kPageHeaderSize);
    if (AHeader.size() != kPageHeaderSize || !AHeader.startsWith("OggS"))
        return false;
    const int segments = quint8(AHeader.at(26));
    const QByteArray lacing = AStream.read(segments);
    if (lacing.size() != segments)
        return false;
    AHeader += lacing;
    ABodySize = 0;
    for (const char value : lacing)
        ABodySize += quint8(value);
    return true;
}

bool isVorbisHeader(const QByteArray& ABytes, char AType)
{
    // Seven bytes: the packet type byte, then "vorbis".
    return ABytes.size() == 7 && ABytes.at(0) == AType && ABytes.mid(1) == "vorbis";
}

} // namespace

bool OggCommentPage::Read(Stream& AStream, qint64 AFirstPage)
{
    *this = OggCommentPage();
    QByteArray firstHeader;
    qint64 firstBody = 0;
    if (!readPageHeader(AStream, AFirstPage, firstHeader, firstBody))
        return false;
    if (!isVorbisHeader(readAt(AStream, AFirstPage + firstHeader.size(), 7), 1))
        return false;
    FirstPagePos = AFirstPage;
    SecondPagePos = AFirstPage + firstHeader.size() + firstBody;
    if (!readPageHeader(AStream, SecondPagePos, SecondPageHeader, BodySize))
        return false;
    BodyPos = SecondPagePos + SecondPageHeader.size();
    if (!isVorbisHeader(readAt(AStream, BodyPos, 7), 3))
        return false;

    const QByteArray body = readAt(AStream, BodyPos, BodySize);
    // A body that is cut short leaves SecondPageIntact at its default.
    if (body.size() == BodySize)
        SecondPageIntact = OggCommentRewrite::PageChecksum(SecondPageHeader + body, SecondPageHeader.size())
            == ByteView(SecondPageHeader).uint32LE(22);

    const ByteView first(firstHeader);
    const ByteView second(SecondPageHeader);
    const int segments = second.at(26);
    // The packet size is the sum of the lacing values up to and including the first one below 255.
    // Example: 255, 255, 40 give 550 bytes over 3 segments. If every value is 255, the packet
    // continues on the next page and PacketEndsOnPage stays false.
    for (int i = 0; i < segments; ++i) {
        const quint8 value = second.at(kPageHeaderSize + i);
        PacketSize += value;
        if (value < 255) {
            PacketSegments = i + 1;
            PacketEndsOnPage = true;
            break;
        }
    }
    // The packet must start on this page and belong to the stream of the first page.
    if ((second.at(5) & kContinuedPacket) || second.uint32LE(14) != first.uint32LE(14))
        PacketEndsOnPage = false;
    if (!PacketEndsOnPage)
        return true;

    const ByteView packet(body.left(PacketSize));
    if (packet.size() != PacketSize)
        return true;
    qint64 offset = 7;
    bool ok = false;
    const qint64 vendorLength = packet.uint32LE(offset, &ok);
    // Each length is checked against the bytes left before anything is read, so a damaged length
    // cannot reach past the packet.
    if (!ok || vendorLength > packet.size() - offset - 4)
        return true;
    Vendor = packet.bytes(offset + 4, vendorLength);
    offset += 4 + vendorLength;
    const qint64 count = packet.uint32LE(offset, &ok);
    // Each comment needs at least its four length bytes, which bounds the count before the loop
    // runs.
    if (!ok || count > (packet.size() - offset - 4) / 4)
        return true;
    offset += 4;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 length = packet.uint32LE(offset, &ok);
        if (!ok || length > packet.size() - offset - 4) {
            // A bad comment length discards the comments and leaves CommentsEnd unset, which makes
            // CanRewriteInPlace refuse.
            Comments.clear();
            return true;
        }
        Comments.append(packet.bytes(offset + 4, length));
        offset += 4 + length;
    }
    CommentsEnd = offset;
    return true;
}

bool OggCommentPage::CanRewriteInPlace(qint64 ANewHeadSize) const
{
    if (!SecondPageIntact || !PacketEndsOnPage || CommentsEnd < 0 || ANewHeadSize < 0)
        return false;
    // The new packet is the new head plus the old bytes after the comments; it needs newPacket /
    // 255 + 1 lacing values. Example: a 1000-byte head and a 1-byte tail give 1001 bytes and 4
    // values, added to the page's other segments.
    const qint64 newPacket = ANewHeadSize + (PacketSize - CommentsEnd);
    const qint64 otherSegments = quint8(SecondPageHeader.at(26)) - PacketSegments;
    return newPacket / 255 + 1 + otherSegments <= kMaxLacingValues;
}

namespace OggCommentRewrite {

quint32 PageChecksum(const QByteArray& APage, qint64 AHeaderSize)
{
    // Works on a copy, because ogg_page_checksum_set clears and rewrites bytes 22 to 25 of the
    // header; the stored checksum in APage can therefore be compared with the result.
    QByteArray page = APage;
    ogg_page og;
    og.header = reinterpret_cast<unsigned char*>(page.data());
    og.header_len = long(AHeaderSize);
    og.body = reinterpret_cast<unsigned char*>(page.data() + AHeaderSize);
    og.body_len = long(page.size() - AHeaderSize);
    ogg_page_checksum_set(&og);
    return ByteView(page).uint32LE(22);
}

bool InPlace(const QString& AFilename, const OggCommentPage& ALayout, const QByteArray& ANewHead,
    bool AKeepModifyTime, QString& AError, qint64 AFrom)
{
    FileStream original(AFilename, FileStream::Mode::Read);
    if (!original.isOpen()) {
        AError = original.errorString();
        return false;
    }
    // The old packet's bytes after its comments (the framing byte first) and the page's other packets.
    const qint64 keptFrom = ALayout.BodyPos + ALayout.CommentsEnd;
    const qint64 keptSize = ALayout.BodySize - ALayout.CommentsEnd;
    const QByteArray kept = readAt(original, keptFrom, keptSize);
    if (kept.size() != keptSize) {
        AError = QStringLiteral("The second page is truncated");
        return false;
    }
    const qint64 newPacket = ANewHead.size() + (ALayout.PacketSize - ALayout.CommentsEnd);
    // Example: 1001 bytes give three 255 values and then 236. A size that is a multiple of 255
    // ends with a 0 value, which marks where the packet ends.
    QByteArray lacing(int(newPacket / 255), char(255));
    lacing += char(newPacket % 255);
    // The lacing values of the page's later packets are kept unchanged after the new ones.
    lacing += ALayout.SecondPageHeader.mid(kPageHeaderSize + ALayout.PacketSegments);

    QByteArray page = ALayout.SecondPageHeader.left(kPageHeaderSize);
    page[26] = char(lacing.size());
    page.replace(22, 4, QByteArray(4, '\0'));
    page += lacing;
    const qint64 headerSize = page.size();
    page += ANewHead;
    page += kept;
    // The checksum is computed over the finished page, with the new head and the kept bytes in
    // place.
    page.replace(22, 4, ByteEncode::uint32LE(PageChecksum(page, headerSize)));

    const qint64 rest = std::max<qint64>(0, original.size() - keptFrom - keptSize);
    original.close();
    FileRewrite::Plan plan;
    if (AFrom < 0 || AFrom > ALayout.SecondPagePos) {
        AError = QStringLiteral("The stream does not begin where the tag in front of it ends");
        return false;
    }
    // The plan copies from AFrom up to the second page, adds the rebuilt page, and then copies
    // everything that followed the old page.
    plan.Copy(AFrom, ALayout.SecondPagePos - AFrom).Add(page).Copy(keptFrom + keptSize, rest);
    return FileRewrite::Apply(AFilename, plan, {AKeepModifyTime, {}}, &AError);
}

bool ThroughEditor(const QString& AFilename, const QByteArray& APacket, bool AKeepModifyTime, QString& AError)
{
    FileStream original(AFilename, FileStream::Mode::Read);
    if (!original.isOpen()) {
        AError = original.errorString();
        return false;
    }
    OggCommentEditor editor;
    // The editor pulls the original file's bytes through this reader.
    if (editor.open([&original](char* buffer, qint64 size) { return original.read(buffer, size); }) != 0) {
        AError = editor.lastError();
        return false;
    }
    editor.setCommentPacket(APacket);
    // The editor reads the original as it writes, so it stays open until the plan is done.
    FileRewrite::Plan plan;
    plan.Produce([&editor](const FileRewrite::Sink& AOut, QString& AWhy) {
        if (editor.write(AOut) == 0)
            return true;
        AWhy = editor.lastError();
        return false;
    });
    return FileRewrite::Apply(AFilename, plan, {AKeepModifyTime, {}}, &AError);
}

} // namespace OggCommentRewrite

qint64 LeadingID3v2Size(Stream& AStream)
{
    const ByteView header(readAt(AStream, 0, 10));
    if (header.size() < 10 || !header.startsWith("ID3"))
        return 0;
    // The size field is synchsafe and excludes the 10-byte header; flag 0x10 adds a 10-byte
    // footer. A size beyond the end of the file reads as no tag.
    qint64 size = qint64(header.synchSafeUInt32(6)) + 10;
    if (header.at(5) & 0x10)
        size += 10;
    return size > AStream.size() ? 0 : size;
}
