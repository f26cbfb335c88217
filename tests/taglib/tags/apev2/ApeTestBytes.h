#pragma once

#include "taglib/model/ByteView.h"

#include <QByteArray>

// Builders of APEv2 bytes for the tests: one item, and a whole tag around given items.
namespace apetest {

inline QByteArray item(const QByteArray& AKey, const QByteArray& AValue, quint32 AFlags = 0)
{
    return ByteEncode::uint32LE(quint32(AValue.size())) + ByteEncode::uint32LE(AFlags) + AKey
        + QByteArray(1, '\0') + AValue;
}

inline QByteArray block(quint32 AVersion, quint32 ATagSize, quint32 ACount, quint32 AFlags)
{
    return "APETAGEX" + ByteEncode::uint32LE(AVersion) + ByteEncode::uint32LE(ATagSize)
        + ByteEncode::uint32LE(ACount) + ByteEncode::uint32LE(AFlags) + QByteArray(8, '\0');
}

inline QByteArray tag(const QByteArray& AItems, quint32 ACount, bool AWithHeader = true, quint32 AVersion = 2000)
{
    const quint32 size = quint32(AItems.size() + 32);
    QByteArray out;
    if (AWithHeader)
        out += block(AVersion, size, ACount, 0xA0000000);
    return out + AItems + block(AVersion, size, ACount, AWithHeader ? 0x80000000 : 0);
}

// The smallest picture bytes that are recognised as PNG and as JPEG.
inline QByteArray png(int ASize = 40)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(ASize - 8, 'p');
}

inline QByteArray jpeg(char AMarker = '\xE0', int ASize = 40)
{
    return QByteArray("\xFF\xD8\xFF", 3) + AMarker + QByteArray(ASize - 4, 'j');
}

} // namespace apetest
