#pragma once

#include <QString>

// Copies a file to a new path (which must not exist yet, created readable by the owner only) the
// cheapest way the file systems allow: a reflink that shares the blocks, then a copy inside the
// kernel, then plain reads and writes. False with the reason when no way worked; nothing is then
// left at the target.
bool CopySourceFile(const QString& ASource, const QString& ATarget, QString* AWhy);
