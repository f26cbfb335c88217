#pragma once

#include <QString>

// Moves a user file that could not be read to its name with ".bad" appended (replacing an older
// one) and logs why, so that the next save cannot overwrite what the user may still want.
// Returns false when the file could not be moved.
bool KeepUnreadableFileAside(const QString& AFilename, const QString& AReason);
