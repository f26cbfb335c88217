#pragma once

#include "taglib/facade/DRVAudioFile.h"

#include <QList>
#include <QVarLengthArray>

// What the facade knows about each file kind, one entry per kind: the extensions that choose it,
// the tag kinds read beside the container's own, and the order in which merged values are looked
// up. A new kind, or a kind that learns another tag, is one entry to change.
namespace FileKinds {

using Source = TDRVAudioFile::TagSource;
using SourceList = QVarLengthArray<Source, 8>;

// The tag kinds asked for a merged value, in order. PriorityPairFirst puts ID3v2 and APEv2 in front,
// in the order the facade's GiveAPE2Priority asks for.
struct LookupOrder {
    bool PriorityPairFirst = false;
    QList<Source> Then;

    SourceList Sources(bool AGiveAPE2Priority) const;
};

struct Entry {
    TDRVAudioFileFileTypes Kind;
    // Upper-case, with the dot.
    QList<const char*> Extensions;
    bool ID3v2 = false;
    bool ID3v1 = false;
    bool APEv2 = false;
    bool Lyrics3 = false;
    // The ID3v1 track number stands in when no tag of the order has one.
    bool ID3v1TrackFallBack = false;
    LookupOrder Texts;
    LookupOrder Numbers;
    LookupOrder Dates;
};

// The entry of a kind; kinds without their own (unknown, audio CD tracks, custom media) share one
// that reads no tags beside the container's.
const Entry& Of(TDRVAudioFileFileTypes AKind);
// The kind an upper-cased extension (with the dot) chooses; aftUnknown when none does.
TDRVAudioFileFileTypes ByExtension(const QString& AExtension);

} // namespace FileKinds
