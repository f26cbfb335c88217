/*
 * Reads a device in pieces of up to one megabyte, never asking for more than would bring the total
 * to ALimit + 1.
 */
#include "foundation/ReadLimited.h"

#include <QIODevice>

#include <algorithm>

namespace vlk {

QByteArray readAtMost(QIODevice& ADevice, qint64 ALimit)
{
    constexpr qint64 kPieceBytes = 1024 * 1024;
    QByteArray bytes;
    while (bytes.size() <= ALimit) {
        const QByteArray piece = ADevice.read(std::min(kPieceBytes, ALimit + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
}

} // namespace vlk
