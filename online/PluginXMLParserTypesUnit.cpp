/*
 * Helpers for the answer items. PeopleString joins people into text, GetTrack finds a track by
 * number or else by its position within its disc, TotalTracks counts one disc's tracks, and Clone
 * copies a search hit.
 */
#include "online/PluginXMLParserTypesUnit.h"

QString PeopleString(const std::vector<TInvolvedPeopleItem>& APeople)
{
    QString text;
    for (const TInvolvedPeopleItem& person : APeople)
        text += person.Role + QStringLiteral("\r\n") + person.Name + QStringLiteral("\r\n");
    return text;
}

const TTrackItem* TAlbumItem::GetTrack(int ACD, int ATrack) const
{
    const auto onDisc
        = [ACD](const TTrackItem& track) { return track.CurrentCD == ACD || track.CurrentCD == -1; };
    // A match on track number is tried first, over the whole list.
    for (const TTrackItem& track : TrackList) {
        if (track.TrackNumber == ATrack && onDisc(track))
            return &track;
    }
    int position = 0;
    for (size_t i = 0; i < TrackList.size(); ++i) {
        const TTrackItem& track = TrackList[i];
        // The position restarts at 1 whenever CurrentCD differs from the previous track's. Discs
        // 1, 1, 2, 2 give positions 1, 2, 1, 2, so GetTrack(2, 2) falls back to the fourth track.
        position = (i == 0 || track.CurrentCD != TrackList[i - 1].CurrentCD) ? 1 : position + 1;
        if (position == ATrack && onDisc(track))
            return &track;
    }
    return nullptr;
}

int TAlbumItem::TotalTracks(int ACD) const
{
    int count = 0;
    for (const TTrackItem& track : TrackList)
        count += track.CurrentCD == ACD ? 1 : 0;
    return count;
}

void TSearchResultItem::Clone(TSearchResultItem& AItem) const
{
    AItem.Title = Title;
    AItem.ID = ID;
    AItem.PluginIndex = PluginIndex;
    AItem.Data = Data;
}
