// Ogg pages and the Vorbis comment packet: the editor opens the stream, and a rewrite with a new
// comment list copies every page after the headers.
#include "fuzz/FuzzSupport.h"
#include "taglib/tags/vorbis/OggCommentEditor.h"

#include <algorithm>
#include <cstring>

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    size_t position = 0;
    const auto reader = [&](char* buffer, qint64 maxSize) -> qint64 {
        const size_t count = std::min(size - position, size_t(maxSize));
        if (count > 0)
            std::memcpy(buffer, data + position, count);
        position += count;
        return qint64(count);
    };
    OggCommentEditor editor;
    if (editor.open(reader) != 0)
        return 0;
    vorbis_comment* comments = editor.comments();
    for (int i = 0; i < comments->comments; ++i)
        (void)QByteArray(comments->user_comments[i], comments->comment_lengths[i]);
    vorbis_comment_add_tag(comments, "TITLE", "fuzz");
    qint64 written = 0;
    editor.write([&](const char*, qint64 count) {
        written += count;
        return true;
    });
    return 0;
}
