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
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            options.constData())
        == 0)
        m_mounted = true;
    else
        m_why = QStringLiteral("mounting a tmpfs on %1 failed: %2")
                    .arg(path(), QString::fromLocal8Bit(std::strerror(errno)));
}

SmallDisc::~SmallDisc()
{
    // Detached, so that a file still open somewhere cannot keep the folder from being removed.
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

} // namespace vlktest
