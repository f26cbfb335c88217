/*
 * Reads slices and integers out of a byte array with bounds checks, answering an empty view, -1,
 * or 0 with ok set false instead of reading outside it. ByteEncode writes integers back as byte
 * strings of fixed width.
 */
#include "taglib/model/ByteView.h"

#include <algorithm>

ByteView ByteView::mid(qint64 offset, qint64 count) const
{
    // QByteArray::mid shares the bytes when the part is the whole.
    const QByteArrayView part = view(offset, count);
    return part.isEmpty() ? ByteView() : ByteView(m_bytes.mid(offset, part.size()));
}

QByteArrayView ByteView::view(qint64 offset, qint64 count) const
{
    if (offset < 0 || offset >= size())
        return QByteArrayView();
    const qint64 rest = size() - offset;
    // A negative or overlong count takes the rest: in 10 bytes, offset 8 with count 5 gives 2
    // bytes.
    return QByteArrayView(m_bytes.constData() + offset, (count < 0 || count > rest) ? rest : count);
}

bool ByteView::matches(qint64 offset, QByteArrayView pattern) const
{
    if (!has(offset, pattern.size()))
        return false;
    return std::equal(pattern.begin(), pattern.end(), m_bytes.cbegin() + offset);
}

qint64 ByteView::indexOf(QByteArrayView pattern, qint64 from) const
{
    // from may equal size, the position just past the last byte.
    if (from < 0 || from > size())
        return -1;
    return m_bytes.indexOf(pattern, from);
}

quint32 ByteView::synchSafeUInt32(qint64 offset, bool* ok, TopBits topBits) const
{
    const bool inside = has(offset, 4);
    if (ok)
        *ok = inside;
    if (!inside)
        return 0;
    // Masked keeps 7 bits of each byte, so bytes 00 00 02 01 give 2*128+1 = 257.
    const quint8 mask = topBits == TopBits::Masked ? 0x7F : 0xFF;
    // Added rather than or-ed: an unmasked top bit carries into the next group. The largest sum,
    // 255 * 0x204081, still fits the 32 bits.
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 7) + (at(offset + i) & mask);
    return value;
}

quint64 ByteView::read(qint64 offset, int width, bool bigEndian, bool* ok) const
{
    const bool inside = has(offset, width);
    if (ok)
        *ok = inside;
    if (!inside)
        return 0;
    quint64 value = 0;
    for (int i = 0; i < width; ++i) {
        const quint64 byte = quint8(m_bytes[offset + i]);
        if (bigEndian)
            value = (value << 8) | byte;
        else
            value |= byte << (8 * i);
    }
    return value;
}

namespace ByteEncode {

namespace {
    QByteArray encode(quint64 value, int width, bool bigEndian)
    {
        QByteArray out(width, '\0');
        for (int i = 0; i < width; ++i) {
            // The low byte is produced first; bits of value beyond width bytes are dropped.
            const char byte = char((value >> (8 * i)) & 0xFF);
            out[bigEndian ? width - 1 - i : i] = byte;
        }
        return out;
    }
} // namespace

QByteArray uint16BE(quint16 value)
{
    return encode(value, 2, true);
}
QByteArray uint16LE(quint16 value)
{
    return encode(value, 2, false);
}
QByteArray uint24BE(quint32 value)
{
    return encode(value, 3, true);
}
QByteArray uint32BE(quint32 value)
{
    return encode(value, 4, true);
}
QByteArray uint32LE(quint32 value)
{
    return encode(value, 4, false);
}
QByteArray uint64BE(quint64 value)
{
    return encode(value, 8, true);
}
QByteArray uint64LE(quint64 value)
{
    return encode(value, 8, false);
}

QByteArray synchSafeUInt32(quint32 value)
{
    // Clamps to 0x0FFFFFFF, the largest value 28 bits hold, so that every byte keeps its top bit
    // clear; 257 encodes as 00 00 02 01.
    const quint32 v = std::min<quint32>(value, 0x0FFFFFFF);
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[3 - i] = char((v >> (7 * i)) & 0x7F);
    return out;
}

} // namespace ByteEncode
