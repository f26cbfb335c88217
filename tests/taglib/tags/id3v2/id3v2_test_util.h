#pragma once

#include "support/test_support.h"
#include "taglib/model/ByteView.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace id3test {

// A 2.3 frame (plain size) or 2.4 frame (sync-safe size) around the given data.
inline QByteArray frame(const char* key, const QByteArray& data, int version = 3, quint8 statusFlags = 0,
                        quint8 formatFlags = 0)
{
    QByteArray out(key, 4);
    out += version == 4 ? ByteEncode::synchSafeUInt32(quint32(data.size())) : ByteEncode::uint32BE(quint32(data.size()));
    out.append(char(statusFlags));
    out.append(char(formatFlags));
    return out + data;
}

inline QByteArray frame22(const char* key, const QByteArray& data)
{
    return QByteArray(key, 3) + ByteEncode::uint24BE(quint32(data.size())) + data;
}

// A whole tag: header with the body's size (or a given one), then the body.
inline QByteArray tag(int version, const QByteArray& body, quint8 flags = 0, qint64 statedSize = -1)
{
    QByteArray out("ID3");
    out.append(char(version));
    out.append('\0');
    out.append(char(flags));
    out += ByteEncode::synchSafeUInt32(quint32(statedSize < 0 ? body.size() : statedSize));
    return out + body;
}

inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Runs a short Python snippet with the system's mutagen on a file; "path" holds the file name.
inline QString mutagen(const QString& path, const QString& snippet)
{
    const QString script = QStringLiteral("import sys\nfrom mutagen.id3 import ID3\npath = sys.argv[1]\n") + snippet;
    const auto result = vlktest::runTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, path });
    return QString::fromUtf8(result.out).trimmed() + QString::fromUtf8(result.err).trimmed();
}

inline bool mutagenAvailable()
{
    const auto result = vlktest::runTool(QStringLiteral("/usr/bin/python3"),
                                         { QStringLiteral("-c"), QStringLiteral("import mutagen") });
    return result.started && result.exitCode == 0;
}

} // namespace id3test
