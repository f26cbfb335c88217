#pragma once

#include <QString>

// A file that a tag writer rebuilds is written beside the original under a temporary name and
// then moved over it in one step, so that a failure at any point leaves the original intact.
namespace FileRewrite {

// The original's name with "~" appended; a name of 256 characters or more has its last
// character replaced by "~" instead.
QString TemporaryName(const QString& AFilename);

// Moves the finished temporary file onto the original's name, replacing it atomically. The new
// file keeps the original's permission bits, made writable for its owner (a read-only original is
// rewritten as a writable file), and, when AKeepModifyTime, its last-write time. On failure the
// temporary file is removed and the original stays as it was; the result says which happened.
bool ReplaceOriginal(const QString& ATemporary, const QString& AOriginal, bool AKeepModifyTime);

// Makes sure the bytes of a closed file have reached the disc, so that renaming it over the
// original can never leave an empty or partial file after a power cut.
bool SyncToDisc(const QString& AFilename);

} // namespace FileRewrite
