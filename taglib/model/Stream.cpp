/*
 * Implements the shared stream helpers once, on top of the virtual read and write, and then two
 * concrete streams. FileStream keeps its own logical position and moves QFile to it before each
 * read or write. A file opened read-only bypasses QFile for reading: reads are served from four 8
 * KiB aligned blocks filled with pread. MemoryStream is a QByteArray plus a position, and it
 * zero-fills any gap when a write or setSize grows it. Both streams resolve seeks through
 * targetPosition, which clamps at 0 below and saturates at the qint64 maximum.
 */
#include "taglib/model/Stream.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <unistd.h>

namespace {

// Copies go through a buffer of this size so that nothing holds a whole audio file in memory.
constexpr qint64 CopyBlockSize = 64 * 1024;

// Resolves a seek against 0, the current position or the size. For example, offset -128 from the
// end of a 1000-byte stream gives 872, while -2000 gives 0.
qint64 targetPosition(qint64 offset, TSeekOrigin origin, qint64 current, qint64 size)
{
    qint64 base = 0;
    switch (origin) {
    case TSeekOrigin::soBeginning:
        base = 0;
        break;
    case TSeekOrigin::soCurrent:
        base = current;
        break;
    case TSeekOrigin::soEnd:
        base = size;
        break;
    }
    // Saturate instead of overflowing on hostile offsets.
    if (offset > 0 && base > std::numeric_limits<qint64>::max() - offset)
        return std::numeric_limits<qint64>::max();
    const qint64 target = base + offset;
    return target < 0 ? 0 : target;
}

} // namespace

qint64 Stream::remaining() const
{
    // Clamped at 0 because a seek past the end leaves the position above the size.
    const qint64 rest = size() - position();
    return rest > 0 ? rest : 0;
}

QByteArray Stream::read(qint64 maxCount)
{
    // A negative maxCount reads nothing.
    const qint64 count = std::min(std::max<qint64>(maxCount, 0), remaining());
    QByteArray bytes(count, Qt::Uninitialized);
    const qint64 got = count > 0 ? read(bytes.data(), count) : 0;
    // The array is truncated to what the virtual read delivered, so a short or failed read yields
    // a shorter array rather than uninitialised bytes.
    bytes.truncate(got > 0 ? got : 0);
    return bytes;
}

bool Stream::readExact(char* data, qint64 count)
{
    if (count < 0)
        return false;
    // Any partial read stays consumed even though the answer is false.
    return read(data, count) == count;
}

bool Stream::readByte(quint8& value)
{
    char c = 0;
    if (read(&c, 1) != 1)
        return false;
    // The caller's value is assigned only on success, so it keeps its old content at the end of
    // the stream.
    value = static_cast<quint8>(c);
    return true;
}

qint64 Stream::copyFrom(Stream& source, qint64 count)
{
    // For example, copying 150 KiB takes passes of 64, 64 and 22 KiB. A count of 0 or below gives
    // an empty buffer and no pass at all.
    QByteArray buffer(std::min(std::max<qint64>(count, 0), CopyBlockSize), Qt::Uninitialized);
    qint64 copied = 0;
    while (copied < count) {
        const qint64 want = std::min<qint64>(count - copied, buffer.size());
        const qint64 got = source.read(buffer.data(), want);
        if (got <= 0)
            break;
        const qint64 put = write(buffer.constData(), got);
        // Partial writes are counted before the copy stops, so the answer is what the destination
        // actually received.
        if (put > 0)
            copied += put;
        if (put != got)
            break;
    }
    return copied;
}

FileStream::~FileStream() = default;

bool FileStream::open(const QString& path, Mode mode)
{
    // Every piece of state is reset before opening, so a failed open leaves no stale size, handle
    // or cached block from the previous file.
    m_file.close();
    m_file.setFileName(path);
    QIODevice::OpenMode flags;
    switch (mode) {
    case Mode::Read:
        flags = QIODevice::ReadOnly;
        break;
    case Mode::ReadWrite:
        // ExistingOnly makes ReadWrite fail on a missing file instead of creating it.
        flags = QIODevice::ReadWrite | QIODevice::ExistingOnly;
        break;
    case Mode::Create:
        flags = QIODevice::ReadWrite | QIODevice::Truncate;
        break;
    }
    m_position = 0;
    m_readOnlySize = -1;
    m_fd = -1;
    for (CacheBlock& block : m_cache)
        block.Start = -1;
    // Reads of a read-only file bypass QFile's buffer, which every seek would throw away.
    if (mode == Mode::Read)
        flags |= QIODevice::Unbuffered;
    if (!m_file.open(flags))
        return false;
    // Only Read mode sets m_fd, which is what switches read() onto the cached pread path.
    if (mode == Mode::Read) {
        m_readOnlySize = m_file.size();
        m_fd = m_file.handle();
    }
    return true;
}

void FileStream::close()
{
    m_file.close();
    m_position = 0;
    m_readOnlySize = -1;
    m_fd = -1;
    for (CacheBlock& block : m_cache)
        block.Start = -1;
}

qint64 FileStream::read(char* data, qint64 count)
{
    if (!m_file.isOpen() || count <= 0 || m_position >= size())
        return 0;
    // The size here is the size at open for a read-only file, so bytes appended later by someone
    // else are not seen.
    if (m_fd >= 0)
        return readCached(data, count);
    // QFile is moved only when its position differs from the logical one, which spares a seek on
    // sequential reads.
    if (m_file.pos() != m_position && !m_file.seek(m_position))
        return 0;
    const qint64 got = m_file.read(data, count);
    if (got <= 0)
        return 0;
    m_position += got;
    return got;
}

qint64 FileStream::readAt(qint64 offset, char* data, qint64 count) const
{
    qint64 done = 0;
    while (done < count) {
        // pread may return fewer bytes than asked, so it is called again. An interrupted call is
        // retried, and an error or the end of the file ends the loop with the count so far. No
        // position moves.
        const ssize_t got = ::pread(m_fd, data + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

const FileStream::CacheBlock* FileStream::cachedBlock(qint64 blockStart)
{
    // A hit refreshes the block's use stamp. Otherwise a victim is chosen among empty slots and
    // the lowest use stamps.
    CacheBlock* victim = &m_cache[0];
    for (CacheBlock& block : m_cache) {
        if (block.Start == blockStart) {
            block.LastUse = ++m_useCounter;
            return &block;
        }
        if (block.Start < 0 || block.LastUse < victim->LastUse)
            victim = &block;
    }
    // Storage is allocated once per slot and reused by every refill.
    if (!victim->Data)
        victim->Data = std::make_unique_for_overwrite<char[]>(size_t(CacheBlockSize));
    // The length is clipped to the size at open. For example, a 20000-byte file's block at 16384
    // holds 3616 bytes.
    const qint64 length = std::min(CacheBlockSize, m_readOnlySize - blockStart);
    victim->Length = readAt(blockStart, victim->Data.get(), length);
    if (victim->Length <= 0) {
        victim->Start = -1;
        return nullptr;
    }
    victim->Start = blockStart;
    victim->LastUse = ++m_useCounter;
    return victim;
}

qint64 FileStream::readCached(char* data, qint64 count)
{
    // Each pass reads from the aligned block that holds the position. For example, position 10000
    // lies in the block at 8192, at offset 1808.
    count = std::min(count, m_readOnlySize - m_position);
    qint64 done = 0;
    while (done < count) {
        const qint64 blockStart = m_position - m_position % CacheBlockSize;
        const qint64 want = count - done;
        bool cached = false;
        for (const CacheBlock& block : m_cache)
            cached = cached || block.Start == blockStart;
        // A large read (a picture, a copy) goes straight to the caller's buffer.
        if (!cached && want >= CacheBlockSize) {
            const qint64 got = readAt(m_position, data + done, want);
            // The direct read ends the loop even when it comes up short.
            m_position += got;
            done += got;
            break;
        }
        const CacheBlock* block = cachedBlock(blockStart);
        // Stops when the block could not be read or ends before the position.
        if (!block || m_position - blockStart >= block->Length)
            break;
        const qint64 n = std::min(want, block->Length - (m_position - blockStart));
        std::copy_n(block->Data.get() + (m_position - blockStart), n, data + done);
        m_position += n;
        done += n;
    }
    return done;
}

qint64 FileStream::write(const char* data, qint64 count)
{
    // A file opened for reading only is not writable, so it answers 0 here.
    if (!m_file.isWritable() || count <= 0)
        return 0;
    // Seeking to the logical position first makes a write after a seek past the end land there.
    if (m_file.pos() != m_position && !m_file.seek(m_position))
        return 0;
    const qint64 put = m_file.write(data, count);
    if (put <= 0)
        return 0;
    m_position += put;
    return put;
}

qint64 FileStream::seek(qint64 offset, TSeekOrigin origin)
{
    // A closed file answers 0 without moving.
    if (!m_file.isOpen())
        return 0;
    m_position = targetPosition(offset, origin, m_position, size());
    return m_position;
}

qint64 FileStream::position() const
{
    return m_file.isOpen() ? m_position : 0;
}

qint64 FileStream::size() const
{
    if (!m_file.isOpen())
        return 0;
    return m_readOnlySize >= 0 ? m_readOnlySize : m_file.size();
}

bool FileStream::setSize(qint64 newSize)
{
    if (!m_file.isOpen() || newSize < 0)
        return false;
    if (!m_file.resize(newSize))
        return false;
    // A truncation pulls the position back to the new end.
    m_position = std::min(m_position, newSize);
    return true;
}

qint64 MemoryStream::read(char* data, qint64 count)
{
    const qint64 rest = m_bytes.size() - m_position;
    // A position past the end makes rest negative, so nothing is read.
    const qint64 n = std::min(count, rest);
    if (n <= 0)
        return 0;
    std::copy_n(m_bytes.constData() + m_position, n, data);
    m_position += n;
    return n;
}

qint64 MemoryStream::write(const char* data, qint64 count)
{
    // The check compares count with MaxSize minus the position so that the sum itself never
    // overflows. For example, a position 10 bytes below 1 GiB with a count of 20 is refused.
    if (count <= 0 || m_position > MaxSize || count > MaxSize - m_position)
        return 0;
    const qint64 end = m_position + count;
    if (end > m_bytes.size()) {
        const qint64 oldSize = m_bytes.size();
        m_bytes.resize(end);
        // The gap left by a seek past the end reads as zeros.
        if (m_position > oldSize)
            std::fill(m_bytes.begin() + oldSize, m_bytes.begin() + m_position, '\0');
    }
    std::copy_n(data, count, m_bytes.data() + m_position);
    m_position = end;
    return count;
}

qint64 MemoryStream::seek(qint64 offset, TSeekOrigin origin)
{
    // There is no upper clamp, so the position may exceed the content until a write fills the gap.
    m_position = targetPosition(offset, origin, m_position, m_bytes.size());
    return m_position;
}

bool MemoryStream::setSize(qint64 newSize)
{
    if (newSize < 0 || newSize > MaxSize)
        return false;
    const qint64 oldSize = m_bytes.size();
    m_bytes.resize(newSize);
    // QByteArray::resize leaves new bytes uninitialised, so the growth is zero-filled here.
    if (newSize > oldSize)
        std::fill(m_bytes.begin() + oldSize, m_bytes.end(), '\0');
    m_position = std::min(m_position, newSize);
    return true;
}

void MemoryStream::setBytes(const QByteArray& bytes)
{
    m_bytes = bytes;
    m_position = 0;
}
