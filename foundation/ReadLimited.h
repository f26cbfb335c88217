#pragma once

#include <QByteArray>

class QIODevice;

namespace vlk {

// Reads what is left of a device, at most ALimit + 1 bytes, so a result longer than ALimit says the
// limit was passed (a device or pipe tells no size beforehand). Read in pieces: one read sized by a
// generous limit reserves that much memory even for a small file.
QByteArray readAtMost(QIODevice& ADevice, qint64 ALimit);

} // namespace vlk
