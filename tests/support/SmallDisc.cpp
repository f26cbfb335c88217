#include "support/SmallDisc.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace vlktest {

SmallDisc::SmallDisc(qint64 sizeBytes)
{
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        == 0)
        m_mounted = true;
    else
        m_why = QStringLiteral("mounting a tmpfs on %1 failed: %2").arg(path(), QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisc::~SmallDisc()
{
    // Detached, so that a file still open somewhere cannot keep the folder from being removed.
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallDisc::fill() const
{
    QFile filler(file(QStringLiteral(".filler")));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, '\0');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last partial block: one byte at a time until nothing more goes in.
    while (filler.write("\0", 1) == 1 && filler.flush()) {
    }
    return true;
}

} // namespace vlktest
