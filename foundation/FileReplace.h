#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes beside the file under its name with "~" appended, flushes them to disc and
// moves them over the file in one step, so that a crash or a full disc never leaves a half file.
// On failure the old file is untouched and error (when given) says why.
bool writeFileReplacing(
    const QString& fileName, const QByteArray& bytes, QString* error = nullptr, bool ownerOnly = false);
