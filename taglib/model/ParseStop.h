#pragma once

#include <QString>

// Every parser that stops reading because its input is damaged says why through this, under its
// format's name ("MP4: atom 'moov' at 32 runs past its parent"). The line is a detailed journal
// entry: damaged files are common and the reader copes, but a user's report then shows the cause.
void ParseStopped(const char* AFormat, const QString& AReason);
