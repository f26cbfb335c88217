/*
 * Builds a FLAC-style comment block from a vendor and comment list, and loads a fresh tag from
 * such a block, so each test can start from plain KEY=value strings.
 */
#pragma once

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include <QList>

#include <memory>

namespace vorbistest {

// A comment block as FLAC stores it: vendor, count and KEY=value comments.
inline QByteArray commentBlock(const QByteArray& vendor, const QList<QByteArray>& comments)
{
    QByteArray block = ByteEncode::uint32LE(quint32(vendor.size())) + vendor;
    block += ByteEncode::uint32LE(quint32(comments.size()));
    for (const QByteArray& c : comments)
        block += ByteEncode::uint32LE(quint32(c.size())) + c;
    return block;
}

// Loads from offset 0 with no file name; the tag stays in its default Ogg writing mode until
// SetIsFLAC(true) is called.
inline std::unique_ptr<TDRVAudioFileVorbisCommentTag> loadTag(const QList<QByteArray>& comments)
{
    auto tag = std::make_unique<TDRVAudioFileVorbisCommentTag>();
    MemoryStream stream(commentBlock("vendor", comments));
    tag->LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning);
    return tag;
}

} // namespace vorbistest
