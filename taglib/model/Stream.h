#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

// Where a seek counts from; tag readers are told "look N bytes from the end" (ID3v1 at -128).
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The seekable byte stream every analyser and tag reader works on. Positions and sizes are
// 64-bit. Reading past the end is a short read (the count actually read comes back, possibly 0),
// never an error and never undefined behaviour, so a parser facing a truncated file simply sees
// fewer bytes and must check the count. Seeking past the end is allowed (a later write extends
// the stream, the gap reading as zeros); seeking before the start stops at 0.
class Stream {
public:
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Reads up to count bytes at the position and moves past them; answers how many were read.
    virtual qint64 read(char* data, qint64 count) = 0;
    // Writes count bytes at the position; answers how many were written (short on a disc error).
    virtual qint64 write(const char* data, qint64 count) = 0;
    // Moves the position and answers the new one; a target below 0 lands on 0.
    virtual qint64 seek(qint64 offset, TSeekOrigin origin) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 size() const = 0;
    // Truncates or extends (with zeros); the position is kept but never left beyond a truncation.
    virtual bool setSize(qint64 newSize) = 0;

    void setPosition(qint64 position) { seek(position, TSeekOrigin::soBeginning); }
    // Bytes from the position to the end; 0 when the position is at or past the end.
    qint64 remaining() const;

    // Up to maxCount bytes as an array. The allocation is capped by what the stream still holds,
    // so a lying size field read from a file cannot ask for gigabytes.
    QByteArray read(qint64 maxCount);
    // Reads exactly count bytes or reports false; on false the position has moved by what was read.
    bool readExact(char* data, qint64 count);
    qint64 write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Reads one byte; answers false at the end.
    bool readByte(quint8& value);

    // Copies count bytes from source's position to this stream's position, in blocks; stops early
    // when the source ends or a write fails. Answers the bytes copied.
    qint64 copyFrom(Stream& source, qint64 count);

protected:
    Stream() = default;
};

// A stream over a file on disc. Opening never throws: open() answers false and errorString()
// says why, because loading a file that cannot be opened is an ordinary false result.
class FileStream final : public Stream {
public:
    enum class Mode {
        Read, // existing file, read only
        ReadWrite, // existing file, read and write in place
        Create // new or emptied file, read and write
    };

    FileStream() = default;
    FileStream(const QString& path, Mode mode) { open(path, mode); }
    ~FileStream() override;

    bool open(const QString& path, Mode mode);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_file.errorString(); }
    QString fileName() const { return m_file.fileName(); }

    qint64 read(char* data, qint64 count) override;
    qint64 write(const char* data, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    qint64 position() const override;
    qint64 size() const override;
    bool setSize(qint64 newSize) override;
    using Stream::read;
    using Stream::write;

    // Pushes buffered writes to the operating system.
    bool flush() { return m_file.flush(); }

private:
    // The logical position is kept here: a seek far past the end (as a hostile offset asks for)
    // must not fail back to 0, which would make a parser read the same bytes again forever.
    QFile m_file;
    qint64 m_position = 0;
    // A file opened for reading only keeps the size it had when opened: parsers ask for the size
    // before nearly every read, and asking the file system each time dominated the load of a file.
    qint64 m_readOnlySize = -1;

    // Reading only: the parsers' many small reads at scattered places (headers at the start, tags
    // at the end, atom and packet walks) are served from a few aligned blocks read with pread, so
    // loading a file costs a handful of system calls instead of a seek and a read per field.
    static constexpr qint64 CacheBlockSize = 8 * 1024;
    struct CacheBlock {
        qint64 Start = -1;
        qint64 Length = 0;
        quint64 LastUse = 0;
        std::unique_ptr<char[]> Data;
    };
    int m_fd = -1;
    quint64 m_useCounter = 0;
    std::array<CacheBlock, 4> m_cache;
    qint64 readCached(char* data, qint64 count);
    const CacheBlock* cachedBlock(qint64 blockStart);
    qint64 readAt(qint64 offset, char* data, qint64 count) const;
};

// A stream over bytes in memory: the parsers' view of a de-unsynchronised frame, a picture held in
// a tag, or a tag being built before it is written out.
class MemoryStream final : public Stream {
public:
    // A write or setSize that would grow the content past this fails (short write, false) instead
    // of trying an allocation that a hostile position could make absurd.
    static constexpr qint64 MaxSize = qint64(1) << 30;

    MemoryStream() = default;
    explicit MemoryStream(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    qint64 read(char* data, qint64 count) override;
    qint64 write(const char* data, qint64 count) override;
    qint64 seek(qint64 offset, TSeekOrigin origin) override;
    qint64 position() const override { return m_position; }
    qint64 size() const override { return m_bytes.size(); }
    bool setSize(qint64 newSize) override;
    using Stream::read;
    using Stream::write;

    const QByteArray& bytes() const { return m_bytes; }
    // Replaces the content and goes back to position 0.
    void setBytes(const QByteArray& bytes);

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};
