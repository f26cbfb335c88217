#pragma once

// Name and time pieces shared by the source files of the helper class; not for other callers.

#include "foundation/TextTrim.h"

#include <QDateTime>
#include <QString>

class QProcess;

namespace classhelper {

// The extension (dot included) of the name after the last "/", "\" or ":"; empty without one.
QString extensionOf(const QString& filename);

// The name with its extension (from its last ".") replaced, or ext appended.
QString withExtension(const QString& name, const QString& ext);

QString withTrailingSeparator(const QString& folder);

// The folder part of a path with its trailing "/"; empty for a bare name.
QString folderOf(const QString& path);

// Any entry blocks a new file of that name, a folder or a dangling link as much as a file.
bool pathOccupied(const QString& path);

// File times keep the two-second resolution of the DOS date-time form.
QDateTime toEvenSecond(const QDateTime& local);


// Waits for a started process to end while the calling thread's events keep flowing; returns
// early when the application quits.
void waitWhileEventsFlow(QProcess& process);

} // namespace classhelper
