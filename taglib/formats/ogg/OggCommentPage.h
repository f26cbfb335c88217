#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Stream;

// Where the Vorbis comment packet of an Ogg file lies, read from the first two pages, and the two
// ways of replacing it: in place on the second page when the page's lacing values prove that the
// packet ends there and the new packet fits, otherwise by re-paginating the whole stream through
// the comment editor.
struct OggCommentPage {
    // Position of the first page (after a leading tag) and of the second page.
    qint64 FirstPagePos = -1;
    qint64 SecondPagePos = -1;
    // The second page's header as read: 27 bytes and its lacing values.
    QByteArray SecondPageHeader;
    // Where the second page's body begins and how long it is.
    qint64 BodyPos = 0;
    qint64 BodySize = 0;
    // Lacing values of the comment packet on the second page, and its length in bytes.
    int PacketSegments = 0;
    qint64 PacketSize = 0;
    // The second page is whole and its checksum verifies. Every Ogg reader skips a page that fails
    // it, so the writers refuse such a file: rebuilding the page would vouch for damaged bytes.
    bool SecondPageIntact = false;
    // The comment packet ends on the second page.
    bool PacketEndsOnPage = false;
    // Offset, in the packet, just after the last comment (the framing byte and anything after it
    // follow); -1 when the comment block does not parse inside the packet.
    qint64 CommentsEnd = -1;
    // The vendor and comments of the block (comments as raw KEY=value bytes).
    QByteArray Vendor;
    QList<QByteArray> Comments;

    // Reads the layout of the stream whose first page is at AFirstPage. False when the stream does
    // not begin with an Ogg page holding a Vorbis identification header followed by a page that
    // starts with a comment header.
    bool Read(Stream& AStream, qint64 AFirstPage);

    // True when the in-place rewrite is safe for a new packet head of ANewHeadSize bytes.
    bool CanRewriteInPlace(qint64 ANewHeadSize) const;
};

namespace OggCommentRewrite {

// Writes AFilename anew with ANewHead (the packet header and comment block) followed by the old
// packet's bytes after its comments, on the rebuilt second page. Call only when CanRewriteInPlace.
// The bytes before AFrom (a leading ID3v2 tag that a removal drops) are left out.
bool InPlace(const QString& AFilename, const OggCommentPage& ALayout, const QByteArray& ANewHead,
    bool AKeepModifyTime, QString& AError, qint64 AFrom = 0);

// Writes AFilename anew through the comment editor with APacket as the whole comment packet.
bool ThroughEditor(const QString& AFilename, const QByteArray& APacket, bool AKeepModifyTime, QString& AError);

// The Ogg page checksum of a page held in memory (header with any checksum, then body).
quint32 PageChecksum(const QByteArray& APage, qint64 AHeaderSize);

} // namespace OggCommentRewrite

// Size of a leading ID3v2 tag from its 10-byte header (with its footer when flagged); 0 when the
// stream does not begin with one or the size would run past the end.
qint64 LeadingID3v2Size(Stream& AStream);
