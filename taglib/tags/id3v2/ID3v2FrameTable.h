#pragma once

#include <QString>

class TDRVAbstractTagField;
class TID3v2TagIterator;

// Which frame class each ID3v2 frame ID is read into.
namespace ID3v2FrameTable {

// What a frame ID is read as. IDs in the table come first; the families after them are tried in
// this order, so a family member with its own entry keeps the entry's meaning.
enum class Kind {
    Picture, Comment, UserText, UserUrl, Lyrics, Opaque, MusicCdId, Popularimeter, UniqueId, PlayCounter,
    Text, Url, Experimental, FeaturedArtist, Renamed, Unknown
};

// Frames kept as raw bytes, each in its own side list of the iterator.
using OpaqueList = void (TID3v2TagIterator::*)(TDRVAbstractTagField*);

// The frame class an ID is read into and, for raw frames, the side list that refers to it.
struct Entry {
    Kind kind;
    OpaqueList sideList = nullptr;
};

Entry EntryOf(const QString& AKey);

} // namespace ID3v2FrameTable
