#pragma once

#include "support/test_support.h"

#include <QString>

namespace vlktest {

// A full disc on demand: a file system of its own (a tmpfs of sizeBytes) mounted on a fresh
// folder and unmounted with the object. Mounting needs root; where it cannot be done, mounted()
// is false and why() says why.
class SmallDisc {
public:
    explicit SmallDisc(qint64 sizeBytes);
    ~SmallDisc();
    SmallDisc(const SmallDisc&) = delete;
    SmallDisc& operator=(const SmallDisc&) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.file(name); }

private:
    TempDir m_folder;
    bool m_mounted = false;
    QString m_why;
};

} // namespace vlktest

// Leaves the test when its small disc could not be mounted: a skip on a developer's machine, a
// failure where the test environment must provide it.
#define VLK_REQUIRE_SMALL_DISC(disc)                                                                         \
    do {                                                                                                     \
        if (!(disc).mounted())                                                                               \
            VLK_SKIP_WITHOUT_TOOL(qPrintable(QStringLiteral("no small disc: ") + (disc).why()));             \
    } while (false)
