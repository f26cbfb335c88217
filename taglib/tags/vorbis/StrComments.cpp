/*
 * Turns each raw entry of a vorbis_comment into a TStrComment. It splits an entry at its first "="
 * when the text before it is a valid field name. The bytes are decoded as UTF-8, or as Latin-1
 * with every high byte replaced by "?".
 */
#include "taglib/tags/vorbis/StrComments.h"

#include <QByteArray>

namespace {

QString decode(const QByteArray& bytes, TStrCommentMode mode)
{
    if (mode == TStrCommentMode::scmUTF8)
        return QString::fromUtf8(bytes);
    QByteArray ascii = bytes;
    for (char& c : ascii)
        if (static_cast<unsigned char>(c) >= 128)
            c = '?';
    return QString::fromLatin1(ascii);
}

bool isFieldName(const QByteArray& name)
{
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b > 0x7D || b == '=')
            return false;
    }
    return true;
}

} // namespace

TStrComments::TStrComments(const vorbis_comment& AComments, TStrCommentMode AMode)
{
    for (int i = 0; i < AComments.comments; ++i) {
        // A missing length array gives every entry length 0, so each still appears as an empty
        // comment. A null text pointer or a negative length skips the entry.
        const int length = AComments.comment_lengths ? AComments.comment_lengths[i] : 0;
        if (!AComments.user_comments[i] || length < 0)
            continue;
        const QByteArray text(AComments.user_comments[i], length);
        TStrComment comment;
        const qsizetype equals = text.indexOf('=');
        // For "ARTIST=Bach", Name is "ARTIST" and Value is "Bach". A name byte such as "~" (0x7E)
        // fails the test and sends the whole text to Value.
        if (equals >= 0 && isFieldName(text.left(equals))) {
            comment.Name = decode(text.left(equals), AMode);
            comment.Value = decode(text.mid(equals + 1), AMode);
            comment.FullStr = comment.Name + QLatin1Char('=') + comment.Value;
        } else {
            comment.Value = decode(text, AMode);
            comment.FullStr = comment.Value;
        }
        append(comment);
    }
}
