#pragma once

#include <QByteArray>
#include <QString>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <functional>
#include <memory>

// Source and sink of the comment editor. A read answers the bytes it placed in the buffer, 0 at
// the end of the data and -1 on an error; a write answers false when not every byte was written.
using OggReadFunction = std::function<qint64(char* buffer, qint64 maxSize)>;
using OggWriteFunction = std::function<bool(const char* data, qint64 size)>;

// Splits a byte source into Ogg pages (checksums verified by libogg) and the bytes between them
// that are no page, so that a copier can pass such bytes on unchanged.
class OggPageReader {
public:
    enum class Item { Page, Junk, End, Error };

    explicit OggPageReader(OggReadFunction read);
    ~OggPageReader();
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next piece of the source. The page or the junk bytes stay valid until the next call.
    Item next();
    ogg_page& page() { return m_page; }
    const char* junkData() const { return m_junkData; }
    qint64 junkSize() const { return m_junkSize; }

private:
    OggReadFunction m_read;
    ogg_sync_state m_sync;
    ogg_page m_page {};
    const char* m_junkData = nullptr;
    qint64 m_junkSize = 0;
    bool m_atEnd = false;
};

// Reads the three header packets of the first Vorbis stream of an Ogg file and writes the file
// again with a new comment packet. The header pages are paginated afresh, so a comment packet of
// any size fits; every later page of that stream is copied with only its sequence number and
// checksum renewed, and pages of other streams and bytes outside pages are copied unchanged.
class OggCommentEditor {
public:
    OggCommentEditor();
    ~OggCommentEditor();
    OggCommentEditor(const OggCommentEditor&) = delete;
    OggCommentEditor& operator=(const OggCommentEditor&) = delete;

    // Parses the source up to the end of the Vorbis headers; 0 on success, else -1 and lastError().
    int open(OggReadFunction read);

    // The comment list of the opened stream; it may be cleared and refilled before write().
    vorbis_comment* comments() { return &m_comments; }

    // Writes the whole stream with the comment list (or the packet given to setCommentPacket) as
    // its comment packet, reading the rest of the source as it goes; 0 on success, else -1.
    int write(const OggWriteFunction& write);

    // Writes exactly these bytes as the comment packet in place of one built from comments().
    void setCommentPacket(const QByteArray& packet);

    QString lastError() const { return m_lastError; }

    // Stream facts learnt by open().
    QByteArray commentPacket() const { return m_packets[1]; }
    std::uint32_t serialNumber() const { return m_serial; }

private:
    int fail(const QString& error);
    bool writePage(const ogg_page& page, const OggWriteFunction& write);

    std::unique_ptr<OggPageReader> m_reader;
    vorbis_info m_info;
    vorbis_comment m_comments;
    QByteArray m_leadingBytes;
    QByteArray m_packets[3];
    QByteArray m_replacementPacket;
    bool m_hasReplacement = false;
    bool m_opened = false;
    bool m_headerEndsStream = false;
    std::uint32_t m_serial = 0;
    std::uint32_t m_lastHeaderPageNumber = 0;
    QString m_lastError;
};
