/*
 * A fixed table, one entry per file kind, records the extensions that select the kind, which extra
 * tag kinds are read, and the lookup orders for texts, numbers and dates. Of and ByExtension both
 * scan the table linearly. Of falls back to a shared entry for kinds not listed, and ByExtension
 * returns aftUnknown for extensions not listed. LookupOrder::Sources turns an order into a
 * concrete list, putting ID3v2 and APEv2 first in the requested priority when PriorityPairFirst is
 * set.
 */
#include "taglib/facade/FileKinds.h"

namespace FileKinds {

namespace {

using FT = TDRVAudioFileFileTypes;
using S = TDRVAudioFile::TagSource;

// ID3v2 and APEv2 first, as asked, then ID3v1 behind the tags that hold more.
const LookupOrder TrailingTagTexts { true, { S::tsLyrics3, S::tsID3v1 } };
// Only the ID3v2/APEv2 pair, with nothing asked after it.
const LookupOrder PriorityPair { true, {} };

// Fields in order: kind, extensions, then whether ID3v2, ID3v1, APEv2 and Lyrics3 are read, the
// ID3v1 track fallback, then the text, number and date orders. No extension appears twice, so
// ByExtension's first match is the only match.
const Entry Entries[] = {
    { FT::aftMPEG, { ".MP3", ".MP2" }, true, true, true, true, true, TrailingTagTexts, PriorityPair, PriorityPair },
    { FT::aftMPEGPlus, { ".MPC", ".MP+" }, false, true, true, false, true, { false, { S::tsAPEv2, S::tsID3v1 } },
        PriorityPair, PriorityPair },
    { FT::aftMonkey, { ".APE" }, false, true, true, false, true, TrailingTagTexts, PriorityPair, PriorityPair },
    { FT::aftWavePack, { ".WV", ".WVC" }, false, true, true, false, true, TrailingTagTexts, PriorityPair,
        PriorityPair },
    { FT::aftAAC, { ".AAC" }, false, true, true, false, true, TrailingTagTexts, PriorityPair, PriorityPair },
    { FT::aftFLAC, { ".FLAC", ".FLA" }, false, true, false, false, false, { false, { S::tsVorbis } },
        { false, { S::tsVorbis } }, { false, { S::tsVorbis } } },
    { FT::aftOGG, { ".OGG" }, false, false, false, false, false, { false, { S::tsVorbis } },
        { false, { S::tsVorbis } }, { false, { S::tsVorbis } } },
    { FT::aftWMA, { ".WMA" }, false, false, false, false, false, { false, { S::tsWMA } }, { false, { S::tsWMA } },
        { false, { S::tsWMA } } },
    { FT::aftM4A, { ".M4B", ".MP4", ".M4A", ".M4P" }, false, false, false, false, false, { false, { S::tsMP4 } },
        { false, { S::tsMP4 } }, { false, { S::tsMP4 } } },
    { FT::aftWAVE, { ".WAV", ".WAVE" }, false, false, false, false, false, { false, { S::tsRIFF } },
        { false, { S::tsRIFF } }, { false, { S::tsRIFF } } },
    // A cache file holds tags copied from a file of any kind, so every kind is asked.
    { FT::aftID3v2Cache, { ".ID32" }, true, false, false, false, false,
        { true, { S::tsLyrics3, S::tsID3v1, S::tsVorbis, S::tsMP4 } },
        { false, { S::tsID3v2, S::tsAPEv2, S::tsMP4, S::tsVorbis, S::tsWMA } },
        { false, { S::tsID3v2, S::tsAPEv2, S::tsWMA, S::tsVorbis, S::tsMP4, S::tsRIFF } } },
    { FT::aftLyrics3Cache, { ".L3" }, false, false, false, true, true, { false, { S::tsLyrics3 } }, PriorityPair,
        PriorityPair },
};

// The entry for any kind not in Entries: it reads no extra tags, and its text order is empty.
const Entry NoTags { FT::aftUnknown, {}, false, false, false, false, true, {}, PriorityPair, PriorityPair };

} // namespace

// Example: TrailingTagTexts with AGiveAPE2Priority true gives APEv2, ID3v2, Lyrics3, ID3v1. With
// PriorityPairFirst false, only Then is returned.
SourceList LookupOrder::Sources(bool AGiveAPE2Priority) const
{
    SourceList sources;
    if (PriorityPairFirst) {
        sources.append(AGiveAPE2Priority ? S::tsAPEv2 : S::tsID3v2);
        sources.append(AGiveAPE2Priority ? S::tsID3v2 : S::tsAPEv2);
    }
    for (Source source : Then)
        sources.append(source);
    return sources;
}

// The returned reference points into static storage, so it stays valid for the life of the
// program.
const Entry& Of(TDRVAudioFileFileTypes AKind)
{
    for (const Entry& entry : Entries)
        if (entry.Kind == AKind)
            return entry;
    return NoTags;
}

// The comparison is exact and case-sensitive, so ".mp3" gives aftUnknown; callers must upper-case
// first.
TDRVAudioFileFileTypes ByExtension(const QString& AExtension)
{
    for (const Entry& entry : Entries)
        for (const char* extension : entry.Extensions)
            if (AExtension == QLatin1String(extension))
                return entry.Kind;
    return FT::aftUnknown;
}

} // namespace FileKinds
