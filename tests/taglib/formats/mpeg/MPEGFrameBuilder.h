#pragma once

#include "taglib/model/ByteView.h"

#include <QByteArray>

// Hand-made MPEG audio frames for the analyser's tests. The default header is MPEG 1 Layer III,
// 128 kbit/s, 44100 Hz, joint stereo, original, no CRC (FF FB 90 64), as lame writes it.
namespace mpegtest {

struct FrameHeader {
    int version = 3;
    int layer = 1;
    int bitrateId = 9;
    int rateId = 0;
    bool padding = false;
    int mode = 1;
    bool crc = false;
    bool copyright = false;
    bool original = true;
    int emphasis = 0;
};

inline QByteArray header(const FrameHeader& h)
{
    QByteArray b(4, '\0');
    b[0] = char(0xFF);
    b[1] = char(0xE0 | (h.version << 3) | (h.layer << 1) | (h.crc ? 0 : 1));
    b[2] = char((h.bitrateId << 4) | (h.rateId << 2) | (h.padding ? 2 : 0));
    b[3] = char((h.mode << 6) | (h.copyright ? 8 : 0) | (h.original ? 4 : 0) | h.emphasis);
    return b;
}

// One frame of the given length whose body is fill ('U' never looks like a header; '\0' looks like
// the side information of a VBR header frame).
inline QByteArray frame(const FrameHeader& h, int length, char fill = 'U')
{
    return header(h) + QByteArray(length - 4, fill);
}

inline QByteArray frames(const FrameHeader& h, int length, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += frame(h, length);
    return out;
}

// A stereo MPEG 1 frame holding a Xing or VBRI header at offset 36 with the given counts; a Xing
// header also carries the encoder text after its quality byte.
inline QByteArray vbrFrame(const FrameHeader& h, int length, const QByteArray& id, qint32 frameCount,
    qint32 byteCount, const QByteArray& vendor)
{
    QByteArray f = frame(h, length, '\0');
    const int q = 36;
    f.replace(q, 4, id);
    if (id == "Xing") {
        f.replace(q + 4, 4, ByteEncode::uint32BE(0x0F));
        f.replace(q + 8, 4, ByteEncode::uint32BE(quint32(frameCount)));
        f.replace(q + 12, 4, ByteEncode::uint32BE(quint32(byteCount)));
        f[q + 119] = char(57);
        f.replace(q + 120, vendor.size(), vendor);
    } else {
        f[q + 9] = char(57);
        f.replace(q + 10, 4, ByteEncode::uint32BE(quint32(byteCount)));
        f.replace(q + 14, 4, ByteEncode::uint32BE(quint32(frameCount)));
    }
    return f;
}

} // namespace mpegtest
