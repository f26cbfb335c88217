#pragma once

// MP4 files for the MP4 analyser and tag tests: small atom trees built byte by byte, and real AAC
// files made with ffmpeg and tagged with mutagen at test time.

#include "support/test_support.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace m4atest {

inline QByteArray be16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v >> 8);
    b[1] = char(v);
    return b;
}

inline QByteArray be32(quint32 v)
{
    return be16(quint16(v >> 16)) + be16(quint16(v));
}

inline QByteArray be64(quint64 v)
{
    return be32(quint32(v >> 32)) + be32(quint32(v));
}

// An atom type with the copyright sign as its first byte, as MP4 files store it.
inline QByteArray c(const char* rest)
{
    return QByteArray("\xA9") + rest;
}

inline QByteArray atom(const QByteArray& type, const QByteArray& body)
{
    return be32(quint32(8 + body.size())) + type + body;
}

// An atom whose version byte and 24-bit flags open the body.
inline QByteArray fullAtom(const QByteArray& type, quint8 version, quint32 flags, const QByteArray& body)
{
    return atom(type, QByteArray(1, char(version)) + be32(flags).mid(1) + body);
}

inline QByteArray mvhd0(quint32 timeScale, quint32 duration)
{
    return fullAtom("mvhd", 0, 0, be32(1) + be32(2) + be32(timeScale) + be32(duration) + be32(0x00010000)
                                      + QByteArray(80, '\0'));
}

inline QByteArray mvhd1(quint32 timeScale, quint64 duration)
{
    return fullAtom("mvhd", 1, 0, be64(1) + be64(2) + be32(timeScale) + be64(duration) + be32(0x00010000)
                                      + QByteArray(80, '\0'));
}

inline QByteArray hdlr(const QByteArray& handlerType)
{
    return fullAtom("hdlr", 0, 0, be32(0) + handlerType + QByteArray(12, '\0') + QByteArray(1, '\0'));
}

// One sound sample entry of the version-0 layout; vendor "\0\0\0\0" gives the audio fields.
inline QByteArray audioEntry(const QByteArray& format, quint16 channels, quint16 bits, quint32 rate,
    const QByteArray& vendor = QByteArray(4, '\0'), const QByteArray& children = QByteArray())
{
    const QByteArray body = QByteArray(6, '\0') + be16(1) + be16(0) + be16(0) + vendor + be16(channels)
        + be16(bits) + be16(0) + be16(0) + be32(rate << 16);
    return atom(format, body + children);
}

// An "esds" atom as ffmpeg writes it for AAC LC, around a two-byte AudioSpecificConfig.
inline QByteArray esds(const QByteArray& audioSpecificConfig)
{
    return fullAtom("esds", 0, 0,
        QByteArray::fromHex("0380808025000100048080801740150000000001128800011288058080") + QByteArray(1, '\x80')
            + QByteArray(1, char(audioSpecificConfig.size())) + audioSpecificConfig
            + QByteArray::fromHex("068080800102"));
}

inline QByteArray stsd(const QList<QByteArray>& entries)
{
    QByteArray body = be32(quint32(entries.size()));
    for (const QByteArray& e : entries)
        body += e;
    return fullAtom("stsd", 0, 0, body);
}

inline QByteArray stco(const QList<quint32>& offsets)
{
    QByteArray body = be32(quint32(offsets.size()));
    for (quint32 o : offsets)
        body += be32(o);
    return fullAtom("stco", 0, 0, body);
}

inline QByteArray co64(const QList<quint64>& offsets)
{
    QByteArray body = be32(quint32(offsets.size()));
    for (quint64 o : offsets)
        body += be64(o);
    return fullAtom("co64", 0, 0, body);
}

// trak > mdia > (hdlr, minf > stbl > (sample description, chunk offsets)).
inline QByteArray track(const QByteArray& handlerType, const QByteArray& sampleDescription,
    const QByteArray& chunkOffsets)
{
    return atom("trak",
        atom("mdia", hdlr(handlerType) + atom("minf", atom("stbl", sampleDescription + chunkOffsets))));
}

// One "data" atom of an ilst item.
inline QByteArray data(quint32 type, const QByteArray& value)
{
    return atom("data", be32(type) + be32(0) + value);
}

// meta > (hdlr "mdir", ilst > items[, after]).
inline QByteArray meta(const QByteArray& items, const QByteArray& after = QByteArray())
{
    return fullAtom("meta", 0, 0,
        fullAtom("hdlr", 0, 0, be32(0) + "mdirappl" + be32(0) + be32(0) + be16(0)) + atom("ilst", items) + after);
}

inline QByteArray freeAtom(quint32 size)
{
    return atom("free", QByteArray(int(size) - 8, '\0'));
}

// A whole small file: ftyp, moov (movie header, one sound track, user data), mdat.
inline QByteArray smallFile(const QByteArray& udtaBody = QByteArray(), quint32 mdatBytes = 1000)
{
    return atom("ftyp", "M4A " + be32(0) + "M4A mp42isom")
        + atom("moov",
            mvhd0(1000, 10000) + track("soun", stsd({ audioEntry("mp4a", 2, 16, 44100) }), stco({ 1, 2 }))
                + (udtaBody.isNull() ? QByteArray() : atom("udta", udtaBody)))
        + atom("mdat", QByteArray(int(mdatBytes), '\0'));
}

inline bool haveTools()
{
    return vlktest::toolAvailable(QStringLiteral("ffmpeg")) && vlktest::toolAvailable(QStringLiteral("ffprobe"))
        && QFile::exists(QStringLiteral("/usr/bin/python3"));
}

// A mono or stereo AAC tone in an .m4a; faststart puts the movie atom before the media data.
inline bool makeM4A(const QString& path, double seconds, bool faststart, int rate = 44100, int channels = 2)
{
    QStringList args { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds),
        QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-c:a"), QStringLiteral("aac"),
        QStringLiteral("-b:a"), QStringLiteral("128k") };
    if (faststart)
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    args << path;
    return vlktest::runTool(QStringLiteral("ffmpeg"), args).exitCode == 0;
}

// Runs a mutagen script with the file name as sys.argv[1]; "from mutagen.mp4 import *" is done.
inline vlktest::ToolResult mutagen(const QString& path, const QString& script)
{
    const QString program = QStringLiteral("import sys\nfrom mutagen.mp4 import *\n") + script;
    return vlktest::runTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), program, path });
}

// ffprobe's view of the first audio stream and the container, as JSON.
inline QJsonObject ffprobe(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a:0"),
            QStringLiteral("-show_entries"),
            QStringLiteral("stream=sample_rate,channels,bit_rate,duration:format=duration,bit_rate"),
            QStringLiteral("-of"), QStringLiteral("json"), path });
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace m4atest
