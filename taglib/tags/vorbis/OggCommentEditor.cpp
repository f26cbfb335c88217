/*
 * Copies an Ogg Vorbis stream with its comment header replaced. OggPageReader pulls bytes through
 * the read callback into a libogg sync buffer and hands back whole pages or runs of bytes that
 * form no page. OggCommentEditor::open reads until the first logical stream has given its three
 * header packets, keeping any bytes seen before that stream, and decodes the identification and
 * comment headers with libvorbis. write then emits the leading bytes, re-paginates the three
 * headers with the new comment packet, and copies every remaining piece from the same reader,
 * renumbering that stream's later pages. open must come before write, and a successful write uses
 * the reader up.
 */
#include "taglib/tags/vorbis/OggCommentEditor.h"

#include <cstring>

namespace {

// Bytes read from the source at a time.
constexpr int kReadChunk = 64 * 1024;
// The header packets and any bytes before the first page are held in memory; a source that
// claims more than this before its audio begins is refused rather than read into memory.
constexpr qint64 kMaxHeaderBytes = 64 * 1024 * 1024;

// Vorbis header packets start with their type byte and the six letters "vorbis"; type 3 is the
// comment header and 5 the setup header.
bool startsWithVorbisHeader(const QByteArray& packet, char type)
{
    return packet.size() >= 7 && packet.at(0) == type && packet.mid(1, 6) == "vorbis";
}

} // namespace

OggPageReader::OggPageReader(OggReadFunction read) : m_read(std::move(read))
{
    ogg_sync_init(&m_sync);
}

OggPageReader::~OggPageReader()
{
    ogg_sync_clear(&m_sync);
}

OggPageReader::Item OggPageReader::next()
{
    for (;;) {
        // Saved because pageseek moves returned past any skipped bytes, and the junk begins at the
        // old position.
        const int before = m_sync.returned;
        // Positive means a whole page of that many bytes, negative means that many bytes were
        // skipped, and zero means more data is needed.
        const long result = ogg_sync_pageseek(&m_sync, &m_page);
        if (result > 0)
            return Item::Page;
        if (result < 0) {
            // The skipped bytes stay in the sync buffer until it is next refilled.
            m_junkData = reinterpret_cast<const char*>(m_sync.data) + before;
            m_junkSize = -result;
            return Item::Junk;
        }
        if (m_atEnd) {
            if (m_sync.fill > m_sync.returned) {
                // A tail that is no whole page: pass it on as it is.
                m_junkData = reinterpret_cast<const char*>(m_sync.data) + m_sync.returned;
                m_junkSize = m_sync.fill - m_sync.returned;
                // Marks the tail as consumed, so the next call answers End.
                m_sync.returned = m_sync.fill;
                return Item::Junk;
            }
            return Item::End;
        }
        // Asking for room may move or compact the sync buffer. That is why a page or junk pointer
        // handed out earlier is good only until the next call.
        char* buffer = ogg_sync_buffer(&m_sync, kReadChunk);
        if (!buffer)
            return Item::Error;
        const qint64 got = m_read ? m_read(buffer, kReadChunk) : -1;
        // A count larger than the room given would have overrun the buffer, so it is treated as an
        // error.
        if (got < 0 || got > kReadChunk)
            return Item::Error;
        if (got == 0)
            m_atEnd = true;
        else
            ogg_sync_wrote(&m_sync, static_cast<long>(got));
    }
}

OggCommentEditor::OggCommentEditor()
{
    vorbis_info_init(&m_info);
    vorbis_comment_init(&m_comments);
}

OggCommentEditor::~OggCommentEditor()
{
    vorbis_comment_clear(&m_comments);
    vorbis_info_clear(&m_info);
}

int OggCommentEditor::fail(const QString& error)
{
    m_lastError = error;
    return -1;
}

int OggCommentEditor::open(OggReadFunction read)
{
    // An editor opens once; m_reader is released only by a successful write.
    if (m_reader)
        return fail(QStringLiteral("The editor is already open"));
    m_reader = std::make_unique<OggPageReader>(std::move(read));

    // Initialised only when the first page arrives, which is why it is cleared only if
    // streamStarted.
    ogg_stream_state in;
    bool streamStarted = false;
    int packetCount = 0;
    // Counts junk and page bytes alike against kMaxHeaderBytes.
    qint64 heldBytes = 0;
    QString error;
    while (packetCount < 3 && error.isEmpty()) {
        const OggPageReader::Item item = m_reader->next();
        if (item == OggPageReader::Item::Error) {
            error = QStringLiteral("Read error in the Ogg stream");
        } else if (item == OggPageReader::Item::End) {
            error = streamStarted ? QStringLiteral("The stream ends before its Vorbis headers are complete")
                                  : QStringLiteral("Not an Ogg stream");
        } else if (item == OggPageReader::Item::Junk) {
            heldBytes += m_reader->junkSize();
            // Junk before the first page is kept for write to copy. Once the stream has begun,
            // junk between header pages is refused.
            if (streamStarted)
                error = QStringLiteral("Unexpected data between the Vorbis header pages");
            else if (heldBytes > kMaxHeaderBytes)
                error = QStringLiteral("Not an Ogg stream");
            else
                m_leadingBytes.append(m_reader->junkData(), m_reader->junkSize());
        } else {
            ogg_page& page = m_reader->page();
            heldBytes += page.header_len + page.body_len;
            if (heldBytes > kMaxHeaderBytes) {
                error = QStringLiteral("The Vorbis headers are too large");
                break;
            }
            const auto serial = static_cast<std::uint32_t>(ogg_page_serialno(&page));
            if (!streamStarted) {
                if (!ogg_page_bos(&page)) {
                    error = QStringLiteral("The Ogg stream does not begin with a first page");
                    break;
                }
                m_serial = serial;
                ogg_stream_init(&in, static_cast<int>(serial));
                streamStarted = true;
            } else if (serial != m_serial) {
                error = QStringLiteral("Another logical stream interrupts the Vorbis headers");
                break;
            }
            if (ogg_stream_pagein(&in, &page) != 0) {
                error = QStringLiteral("Corrupt Ogg page in the Vorbis headers");
                break;
            }
            // Later pages are renumbered relative to this number in write.
            m_lastHeaderPageNumber = static_cast<std::uint32_t>(ogg_page_pageno(&page));
            m_headerEndsStream = ogg_page_eos(&page) != 0;
            ogg_packet packet;
            int got = 0;
            // Stops at three packets, so any audio packet on the same page stays in the stream
            // state, where the lacing check below sees it.
            while (packetCount < 3 && (got = ogg_stream_packetout(&in, &packet)) == 1) {
                m_packets[packetCount++] = QByteArray(reinterpret_cast<const char*>(packet.packet),
                                                      static_cast<qsizetype>(packet.bytes));
            }
            // packetout answers -1 when the stream has a gap in its packet data.
            if (got < 0)
                error = QStringLiteral("Missing data in the Vorbis headers");
            else if (packetCount == 3 && in.lacing_returned < in.lacing_fill)
                // Audio must begin on a fresh page; a page mixing both cannot be re-paginated safely.
                error = QStringLiteral("Audio data shares the last Vorbis header page");
        }
    }
    if (streamStarted)
        ogg_stream_clear(&in);
    if (!error.isEmpty())
        return fail(error);

    // libvorbis accepts the identification header only when it is flagged as beginning of stream.
    ogg_packet id {};
    id.packet = reinterpret_cast<unsigned char*>(m_packets[0].data());
    id.bytes = m_packets[0].size();
    id.b_o_s = 1;
    if (vorbis_synthesis_headerin(&m_info, &m_comments, &id) != 0)
        return fail(QStringLiteral("The Ogg stream holds no Vorbis audio"));
    // The setup packet is checked only by its prefix here; it is never decoded.
    if (!startsWithVorbisHeader(m_packets[1], 3) || !startsWithVorbisHeader(m_packets[2], 5))
        return fail(QStringLiteral("Corrupt Vorbis header packets"));
    ogg_packet comment {};
    comment.packet = reinterpret_cast<unsigned char*>(m_packets[1].data());
    comment.bytes = m_packets[1].size();
    comment.packetno = 1;
    // A comment block that libvorbis rejects reads as an empty list; the packet can still be replaced.
    if (vorbis_synthesis_headerin(&m_info, &m_comments, &comment) != 0) {
        // Reset to an empty list, so comments() can still be refilled and written.
        vorbis_comment_clear(&m_comments);
        vorbis_comment_init(&m_comments);
    }
    m_opened = true;
    return 0;
}

void OggCommentEditor::setCommentPacket(const QByteArray& packet)
{
    m_replacementPacket = packet;
    m_hasReplacement = true;
}

bool OggCommentEditor::writePage(const ogg_page& page, const OggWriteFunction& write)
{
    // The header is written before the body, and a failed header write skips the body.
    return write(reinterpret_cast<const char*>(page.header), page.header_len)
        && write(reinterpret_cast<const char*>(page.body), page.body_len);
}

int OggCommentEditor::write(const OggWriteFunction& write)
{
    if (!m_opened || !m_reader)
        return fail(QStringLiteral("No Ogg stream is open"));
    // Bytes that preceded the first page are written first, unchanged.
    if (!m_leadingBytes.isEmpty() && !write(m_leadingBytes.constData(), m_leadingBytes.size()))
        return fail(QStringLiteral("Write error"));

    QByteArray commentPacket = m_replacementPacket;
    if (!m_hasReplacement) {
        ogg_packet built {};
        // Built from m_comments, copied into the QByteArray, then freed with ogg_packet_clear.
        if (vorbis_commentheader_out(&m_comments, &built) != 0)
            return fail(QStringLiteral("Cannot build the comment packet"));
        commentPacket = QByteArray(reinterpret_cast<const char*>(built.packet), static_cast<qsizetype>(built.bytes));
        ogg_packet_clear(&built);
    }

    ogg_stream_state out;
    ogg_stream_init(&out, static_cast<int>(m_serial));
    std::uint32_t headerPages = 0;
    bool ok = true;
    // Every flushed page is counted in headerPages, which sets the numbering of the pages that
    // follow.
    auto flushAll = [&]() {
        ogg_page page;
        while (ok && ogg_stream_flush(&out, &page) != 0) {
            ok = writePage(page, write);
            ++headerPages;
        }
    };
    const QByteArray* packets[3] = { &m_packets[0], &commentPacket, &m_packets[2] };
    // Flushing after packets 0 and 2 gives the identification header a page to itself. The comment
    // and setup then take as many pages as their size needs; a comment over about 64 KB (255
    // lacing values of 255) spreads over several pages.
    for (int i = 0; i < 3 && ok; ++i) {
        ogg_packet packet {};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packets[i]->constData()));
        packet.bytes = packets[i]->size();
        packet.b_o_s = i == 0;
        // End of stream is set only when the source's header pages already ended the stream.
        packet.e_o_s = i == 2 && m_headerEndsStream;
        // Header packets carry granule position 0.
        packet.granulepos = 0;
        packet.packetno = i;
        if (ogg_stream_packetin(&out, &packet) != 0)
            ok = false;
        // The identification header has a page of its own; the other two share the next pages.
        if (i != 1)
            flushAll();
    }
    ogg_stream_clear(&out);
    if (!ok)
        return fail(QStringLiteral("Write error"));

    // Pages after the headers keep their order; only the numbering shifts with the header pages.
    const std::uint32_t firstOld = m_lastHeaderPageNumber + 1;
    bool streamEnded = m_headerEndsStream;
    for (;;) {
        const OggPageReader::Item item = m_reader->next();
        if (item == OggPageReader::Item::End)
            break;
        if (item == OggPageReader::Item::Error)
            return fail(QStringLiteral("Read error in the Ogg stream"));
        if (item == OggPageReader::Item::Junk) {
            if (!write(m_reader->junkData(), m_reader->junkSize()))
                return fail(QStringLiteral("Write error"));
            continue;
        }
        ogg_page& page = m_reader->page();
        // Only that stream's pages up to its end-of-stream page are renumbered; other serials, and
        // any same-serial page after the end, are copied unchanged.
        if (!streamEnded && static_cast<std::uint32_t>(ogg_page_serialno(&page)) == m_serial) {
            const std::uint32_t number = static_cast<std::uint32_t>(ogg_page_pageno(&page)) - firstOld + headerPages;
            // Bytes 18 to 21 of a page header hold its sequence number little-endian. The checksum
            // is recomputed because it covers the header.
            for (int i = 0; i < 4; ++i)
                page.header[18 + i] = static_cast<unsigned char>(number >> (8 * i));
            ogg_page_checksum_set(&page);
            streamEnded = ogg_page_eos(&page) != 0;
        }
        if (!writePage(page, write))
            return fail(QStringLiteral("Write error"));
    }
    // The reader is spent, so open may be called again but write may not until it has been.
    m_reader.reset();
    m_opened = false;
    return 0;
}
