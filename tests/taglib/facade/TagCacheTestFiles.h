#pragma once

// MPEG files and tag blocks built in memory for the tag-writing tests, so that every byte around
// the tags is known and can be compared after a save.

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/Stream.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <functional>
#include <utility>

namespace tagcachetest {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz: 417-byte frames. The payload counts up so that a shifted
// or damaged copy of the audio never compares equal.
inline QByteArray mpegFrames(qint64 AMinimumBytes)
{
    constexpr int frameSize = 417;
    QByteArray audio;
    audio.reserve(AMinimumBytes + frameSize);
    quint32 counter = 0;
    while (audio.size() < AMinimumBytes) {
        QByteArray frame(frameSize, '\0');
        frame[0] = char(0xFF);
        frame[1] = char(0xFB);
        frame[2] = char(0x90);
        frame[3] = char(0x44);
        for (int i = 36; i + 4 <= frameSize; i += 4)
            qToBigEndian(counter++, frame.data() + i);
        audio += frame;
    }
    return audio;
}

inline QByteArray le32(quint32 AValue)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(AValue, bytes.data());
    return bytes;
}

inline QByteArray padded(const QByteArray& AText, int AWidth)
{
    QByteArray bytes = AText.left(AWidth);
    bytes.append(QByteArray(AWidth - bytes.size(), '\0'));
    return bytes;
}

// APEv2 items with header and footer.
inline QByteArray apev2Block(const QList<std::pair<QByteArray, QByteArray>>& AItems)
{
    QByteArray items;
    for (const auto& [key, value] : AItems)
        items += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
    const auto frame = [&](quint32 AFlags) {
        return "APETAGEX" + le32(2000) + le32(quint32(items.size() + 32)) + le32(quint32(AItems.size()))
            + le32(AFlags) + QByteArray(8, '\0');
    };
    return frame(0xA0000000) + items + frame(0x80000000);
}

inline QByteArray lyrics3Block(const QByteArray& ATitle)
{
    QByteArray body = "LYRICSBEGIN";
    body += "IND00002"
            "00";
    body += "ETT" + QByteArray::number(ATitle.size()).rightJustified(5, '0') + ATitle;
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

inline QByteArray id3v1Block(const QByteArray& ATitle)
{
    QByteArray bytes
        = "TAG" + padded(ATitle, 30) + padded("Artist1", 30) + padded("Album1", 30) + "1999" + padded("", 28);
    bytes += '\0';
    bytes += char(7);
    bytes += char(17);
    return bytes;
}

// What the grid writes for a track whose ID3v1 fields were all emptied.
inline QByteArray emptyID3v1Block()
{
    return "TAG" + QByteArray(124, '\0') + char(0xFF);
}

// An ID3v2 tag as the facade writes its caches; APadding keeps sizes predictable.
inline QByteArray id3v2Tag(const std::function<void(TDRVAudioFile&)>& AFill, quint32 APadding = 64)
{
    TDRVAudioFile facade;
    facade.SetPaddingSize(APadding);
    AFill(facade);
    MemoryStream stream;
    facade.SaveID3v2Cache(stream);
    return stream.bytes();
}

inline QByteArray id3v2WithTitle(const QString& ATitle, quint32 APadding = 64)
{
    return id3v2Tag([&](TDRVAudioFile& AFacade) { AFacade.SetTitle(ATitle); }, APadding);
}

} // namespace tagcachetest
