#pragma once

#include <QString>

// The per-user folder of the program below the XDG data home, with a trailing "/":
// ".../Dravonic Software/Velkin Audio Diradudo/". With ARootOnly only the company folder.
QString userDataFolder(bool ARootOnly = false);
// The same folder below the first of the XDG data dirs, where the factory copies live.
QString commonDataFolder();

// One spelling each: Linux names are case-sensitive.
inline const QString kLogsFolderName = QStringLiteral("logs");
inline const QString kTemplatesFolderName = QStringLiteral("Templates");
