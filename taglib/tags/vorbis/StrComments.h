#pragma once

#include <QList>
#include <QString>

#include <vorbis/codec.h>

// One comment of the comment editor's list, split into name and value.
struct TStrComment {
    QString Name;
    QString Value;
    // Name, "=" and value; the value alone when the name is empty.
    QString FullStr;
};

// How the bytes of the comment editor's list become text.
enum class TStrCommentMode {
    scmASCII = 0, // every byte at or above 128 becomes "?"
    scmUTF8 = 3 // decoded as UTF-8
};

// The comment editor's list as records. The text before the first "=" is the name only when each
// of its bytes is allowed in a Vorbis field name (0x20 to 0x7D without "="); otherwise, and
// without "=", the name is empty and the whole comment is the value.
class TStrComments : public QList<TStrComment> {
public:
    TStrComments() = default;
    TStrComments(const vorbis_comment& AComments, TStrCommentMode AMode);
};
