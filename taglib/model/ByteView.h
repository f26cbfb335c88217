#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// The one way parsers look at bytes read from a file. Every accessor checks its range: a field
// that lies partly or wholly outside the bytes reads as 0 (or an empty array), never as memory
// beyond them. Where "absent" and "0" must be told apart, ask has() first or pass ok.
// Holding the bytes by value is cheap (QByteArray shares its data) and keeps the view valid
// however long the caller keeps it.
class ByteView {
public:
    ByteView() = default;
    ByteView(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    } // NOLINT: implicit on purpose

    qint64 size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    const QByteArray& bytes() const { return m_bytes; }

    // True when count bytes from offset all lie inside the view; the test is done by subtraction
    // so that a hostile offset or count cannot overflow it.
    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
    }

    // The byte at offset, 0 outside the view.
    quint8 at(qint64 offset) const { return has(offset, 1) ? quint8(m_bytes[offset]) : 0; }

    // The part from offset of at most count bytes (count < 0: to the end), clipped to the view.
    ByteView mid(qint64 offset, qint64 count = -1) const;
    QByteArray bytes(qint64 offset, qint64 count) const { return mid(offset, count).m_bytes; }
    // The same part without a copy; valid while the view's bytes are.
    QByteArrayView view(qint64 offset, qint64 count = -1) const;

    // True when the bytes at offset equal pattern (false when they run past the end). Patterns are
    // views, so that a literal costs no allocation in a scan that tries it at every offset.
    bool matches(qint64 offset, QByteArrayView pattern) const;
    bool startsWith(QByteArrayView pattern) const { return matches(0, pattern); }
    // First offset at or after from where pattern starts, -1 when none.
    qint64 indexOf(QByteArrayView pattern, qint64 from = 0) const;

    // Unsigned integers; each sets *ok (when given) to whether the whole field was inside.
    quint16 uint16BE(qint64 offset, bool* ok = nullptr) const { return quint16(read(offset, 2, true, ok)); }
    quint16 uint16LE(qint64 offset, bool* ok = nullptr) const { return quint16(read(offset, 2, false, ok)); }
    quint32 uint24BE(qint64 offset, bool* ok = nullptr) const { return quint32(read(offset, 3, true, ok)); }
    quint32 uint24LE(qint64 offset, bool* ok = nullptr) const { return quint32(read(offset, 3, false, ok)); }
    quint32 uint32BE(qint64 offset, bool* ok = nullptr) const { return quint32(read(offset, 4, true, ok)); }
    quint32 uint32LE(qint64 offset, bool* ok = nullptr) const { return quint32(read(offset, 4, false, ok)); }
    quint64 uint64BE(qint64 offset, bool* ok = nullptr) const { return read(offset, 8, true, ok); }
    quint64 uint64LE(qint64 offset, bool* ok = nullptr) const { return read(offset, 8, false, ok); }

    // Signed forms, two's complement of the same widths.
    qint16 int16BE(qint64 offset, bool* ok = nullptr) const { return qint16(uint16BE(offset, ok)); }
    qint16 int16LE(qint64 offset, bool* ok = nullptr) const { return qint16(uint16LE(offset, ok)); }
    qint32 int32BE(qint64 offset, bool* ok = nullptr) const { return qint32(uint32BE(offset, ok)); }
    qint32 int32LE(qint64 offset, bool* ok = nullptr) const { return qint32(uint32LE(offset, ok)); }
    qint64 int64LE(qint64 offset, bool* ok = nullptr) const { return qint64(uint64LE(offset, ok)); }
    qint64 int64BE(qint64 offset, bool* ok = nullptr) const { return qint64(uint64BE(offset, ok)); }

    // A four-byte sync-safe integer: seven bits from each byte, most significant first. Masked
    // drops the top bit of each byte; Unmasked adds each byte in whole, as the ID3v2 tag and frame
    // sizes of the files this system meets were always read (a written size never has those bits
    // set). A reader that must treat a set top bit as an invalid size checks the bytes itself.
    enum class TopBits { Masked, Unmasked };
    quint32 synchSafeUInt32(qint64 offset, bool* ok = nullptr, TopBits topBits = TopBits::Masked) const;

private:
    quint64 read(qint64 offset, int width, bool bigEndian, bool* ok) const;

    QByteArray m_bytes;
};

// Byte encoders for writers, the mirror images of the readers above.
namespace ByteEncode {
QByteArray uint16BE(quint16 value);
QByteArray uint16LE(quint16 value);
QByteArray uint24BE(quint32 value);
QByteArray uint32BE(quint32 value);
QByteArray uint32LE(quint32 value);
QByteArray uint64BE(quint64 value);
QByteArray uint64LE(quint64 value);
// Values above 2^28 - 1 cannot be expressed; they are written as 0x0FFFFFFF (all groups full).
QByteArray synchSafeUInt32(quint32 value);
} // namespace ByteEncode
