#pragma once

#include <QString>

// The four version numbers of a program file. Linux program files carry no version block; the
// running program's own file answers with the application version it was started with
// ("1.2.3" or "1.2.3.4"). Any other file, or no version, leaves the values unwritten and gives false.
bool GetFileVersionParts(
    const QString& AFileName, quint16& Major, quint16& Minor, quint16& Release, quint16& Build);

// The running program's version as "%d.%d.%d  (Build %d)".
QString GetVersionText();

// The full path of the running program.
QString runningProgramPath();
