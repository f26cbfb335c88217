// The merged property getters and the setters, which write every change into the ID3v2 tag.

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/FileKinds.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/mp4/M4ATag.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/riff/DRVWavTag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"
#include "taglib/tags/wma/WMATagIterator.h"


using FT = TDRVAudioFileFileTypes;
using Source = TDRVAudioFile::TagSource;

namespace {

// The text order comes from the file kind's table, and the APEv2 priority flag chooses how that
// table orders its sources.
FileKinds::SourceList textChain(FT AKind, bool AGiveAPE2Priority)
{
    return FileKinds::Of(AKind).Texts.Sources(AGiveAPE2Priority);
}

// Numbers and dates share their order except in an ID3v2 cache.
FileKinds::SourceList valueChain(FT AKind, bool AGiveAPE2Priority, bool ADate)
{
    // Picks the Dates list or the Numbers list from the kind's table, for the given priority.
    const FileKinds::Entry& kind = FileKinds::Of(AKind);
    return (ADate ? kind.Dates : kind.Numbers).Sources(AGiveAPE2Priority);
}

} // namespace

TDRVAudioFileAbstractPropertyGetter* TDRVAudioFile::Getter(TagSource ASource) const
{
    // Maps a tag kind to that tag object's property getter. Lyrics3, ID3v1 and any other kind give
    // null, so every caller checks the result before calling through it.
    switch (ASource) {
    case tsID3v2:
        return FID3v2Tag->PropertyGetter();
    case tsAPEv2:
        return FAPEv2Tag->PropertyGetter();
    case tsVorbis:
        return FVorbisTag->PropertyGetter();
    case tsMP4:
        return FM4ATag->PropertyGetter();
    case tsRIFF:
        return FWAVTag->PropertyGetter();
    case tsWMA:
        return FASFTag->PropertyGetter();
    default:
        return nullptr;
    }
}

// Walks the active kind's text order and returns the first non-empty candidate, trimmed, or empty
// when none has text. Kinds missing from the order are never consulted, even if they hold text.
// Emptiness is tested before trimming, and only the chosen text is trimmed.
QString TDRVAudioFile::SelectTagText(FT AFileType, bool AGiveAPE2Priority, const TTextCandidates& ACandidates)
{
    for (Source source : textChain(AFileType, AGiveAPE2Priority))
        if (!ACandidates[source].isEmpty())
            return trimBlanks(ACandidates[source]);
    return QString();
}

TDRVAudioFileDateRecord TDRVAudioFile::SelectTagDate(
    FT AFileType, bool AGiveAPE2Priority, const TDateCandidates& ACandidates)
{
    const FileKinds::SourceList chain = valueChain(AFileType, AGiveAPE2Priority, true);
    // The first date that GetDateIsEmpty does not call empty wins, in the kind's date order.
    for (Source source : chain)
        if (!TDRVAudioFileHelper::GetDateIsEmpty(ACandidates[source]))
            return ACandidates[source];
    // An empty chain end is handed back whole, time parts included.
    return ACandidates[chain.back()];
}

QString TDRVAudioFile::MergedText(TextGetter AGetter, const char* ALyrics3Field, const char* AID3v1Key)
{
    // Every kind with a getter fills its slot; the chain decides later whether that slot counts.
    TTextCandidates candidates;
    for (Source source : { tsID3v2, tsAPEv2, tsVorbis, tsWMA, tsMP4, tsRIFF })
        if (TDRVAudioFileAbstractPropertyGetter* getter = Getter(source))
            candidates[source] = (getter->*AGetter)();
    // A null key means this property has no Lyrics3 or ID3v1 counterpart, so that slot stays
    // unfilled. Album, for instance, offers Lyrics3 "EAL" and ID3v1 "Album".
    if (ALyrics3Field)
        candidates[tsLyrics3] = FLyrics3Tag->GetContentByKey(QLatin1String(ALyrics3Field));
    if (AID3v1Key)
        candidates[tsID3v1] = FID3v1Tag->GetContentByKey(QLatin1String(AID3v1Key));
    return SelectTagText(FActiveFileType, FGiveAPE2Priority, candidates);
}

int TDRVAudioFile::MergedNumber(IntGetter AGetter, bool AID3v1TrackFallBack)
{
    // The check sits at the top of the loop, so the first kind giving 0 or more ends the search,
    // and here 0 counts as a real value. For example, ID3v2 giving -1 and APEv2 giving 5 returns
    // 5. A kind with no getter leaves the previous value in place.
    int value = -1;
    for (Source source : valueChain(FActiveFileType, FGiveAPE2Priority, false)) {
        if (value >= 0)
            return value;
        if (TDRVAudioFileAbstractPropertyGetter* getter = Getter(source))
            value = (getter->*AGetter)();
    }
    // The ID3v1 track fallback applies only when the caller asks for it and the file kind's table
    // allows it.
    if (value < 0 && AID3v1TrackFallBack && FileKinds::Of(FActiveFileType).ID3v1TrackFallBack)
        value = FID3v1Tag->GetContentByKeyAsInteger(QStringLiteral("Track"));
    return value;
}

template <typename T>
T TDRVAudioFile::MergedEnum(T (TDRVAudioFileAbstractPropertyGetter::*AGetter)(), T AAbsent)
{
    // The same walk as MergedNumber, without a fallback: the first kind whose answer differs from
    // AAbsent wins.
    T value = AAbsent;
    for (Source source : valueChain(FActiveFileType, FGiveAPE2Priority, false)) {
        if (value != AAbsent)
            break;
        if (TDRVAudioFileAbstractPropertyGetter* getter = Getter(source))
            value = (getter->*AGetter)();
    }
    return value;
}

// Dates have no Lyrics3 or ID3v1 slot; ReleaseDate adds the ID3v1 year itself.
TDRVAudioFileDateRecord TDRVAudioFile::MergedDate(DateGetter AGetter)
{
    TDateCandidates candidates;
    for (Source source : { tsID3v2, tsAPEv2, tsVorbis, tsWMA, tsMP4, tsRIFF })
        if (TDRVAudioFileAbstractPropertyGetter* getter = Getter(source))
            candidates[source] = (getter->*AGetter)();
    return SelectTagDate(FActiveFileType, FGiveAPE2Priority, candidates);
}

// Text properties pass Lyrics3 and ID3v1 keys only where those formats carry the field; nullptr
// leaves that format out of the merge.
QString TDRVAudioFile::Album() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbum, "EAL", "Album"); }
QString TDRVAudioFile::Artist() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetArtist, "EAR", "Artist"); }
QString TDRVAudioFile::Title() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetTitle, "ETT", "Title"); }
QString TDRVAudioFile::Comment()
{
    return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetComment, "INF", "Comment");
}
QString TDRVAudioFile::Genre() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetGenre, nullptr, "Genre"); }
QString TDRVAudioFile::Lyrics() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetLyrics, "LYR", nullptr); }

// The remaining text properties come only from the tags that have getters.
QString TDRVAudioFile::ISRC() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetISRC, nullptr, nullptr); }
QString TDRVAudioFile::SubTitle() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetSubtitle, nullptr, nullptr); }
QString TDRVAudioFile::AlbumArtist() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbumArtist, nullptr, nullptr); }
QString TDRVAudioFile::AlbumArtistSortOrder() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbumArtistSortOrder, nullptr, nullptr); }
QString TDRVAudioFile::Remix() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetRemix, nullptr, nullptr); }
QString TDRVAudioFile::AlbumSortOrder() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbumSortOrder, nullptr, nullptr); }
QString TDRVAudioFile::ArtistSortOrder() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetArtistSortOrder, nullptr, nullptr); }
QString TDRVAudioFile::TitleSortOrder() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetTitleSortOrder, nullptr, nullptr); }
QString TDRVAudioFile::BandOrchestra() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetBandOrchestra, nullptr, nullptr); }
QString TDRVAudioFile::Biography() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetBiography, nullptr, nullptr); }
QString TDRVAudioFile::BPM() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetBPM, nullptr, nullptr); }
QString TDRVAudioFile::Composer() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetComposer, nullptr, nullptr); }
QString TDRVAudioFile::Conductor() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetConductor, nullptr, nullptr); }
QString TDRVAudioFile::Copyright() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetCopyright, nullptr, nullptr); }
QString TDRVAudioFile::EncodedBy() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetEncodedBy, nullptr, nullptr); }
QString TDRVAudioFile::Lyricist() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetLyricist, nullptr, nullptr); }
QString TDRVAudioFile::Mood() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetMood, nullptr, nullptr); }
QString TDRVAudioFile::MultipleArtists() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetMultipleArtists, nullptr, nullptr); }
QString TDRVAudioFile::OriginalFilename() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetOriginalFilename, nullptr, nullptr); }
QString TDRVAudioFile::Preference() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetPreference, nullptr, nullptr); }
QString TDRVAudioFile::Publisher() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetPublisher, nullptr, nullptr); }
QString TDRVAudioFile::Situation() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetSituation, nullptr, nullptr); }
QString TDRVAudioFile::Studio() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetStudio, nullptr, nullptr); }
QString TDRVAudioFile::Tempo() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetTempo, nullptr, nullptr); }
QString TDRVAudioFile::OriginalTitle() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetOriginalTitle, nullptr, nullptr); }
QString TDRVAudioFile::OriginalArtist() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetOriginalArtist, nullptr, nullptr); }
QString TDRVAudioFile::ArtistURL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetArtistURL, nullptr, nullptr); }
QString TDRVAudioFile::AudioFileURL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAudioFileURL, nullptr, nullptr); }
QString TDRVAudioFile::Language() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetLanguage, nullptr, nullptr); }
QString TDRVAudioFile::OriginalLyricist() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetOriginalLyricist, nullptr, nullptr); }
QString TDRVAudioFile::PartOfSeries() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetPartOfSeries, nullptr, nullptr); }
QString TDRVAudioFile::Subtracks() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetSubtracks, nullptr, nullptr); }
QString TDRVAudioFile::AlbumSubtitle() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbumSubtitle, nullptr, nullptr); }
QString TDRVAudioFile::Media() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetMedia, nullptr, nullptr); }
QString TDRVAudioFile::SoftwareSettings() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetSoftwareSettings, nullptr, nullptr); }
QString TDRVAudioFile::CommercialURL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetCommercialURL, nullptr, nullptr); }
QString TDRVAudioFile::ContentGroupDescription() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetContentGroupDescription, nullptr, nullptr); }
QString TDRVAudioFile::Owner() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetOwner, nullptr, nullptr); }
QString TDRVAudioFile::ProducedNotice() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetProducedNotice, nullptr, nullptr); }
QString TDRVAudioFile::PublisherURL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetPublisherURL, nullptr, nullptr); }
QString TDRVAudioFile::RadioStationURL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetRadioStationURL, nullptr, nullptr); }
QString TDRVAudioFile::TIPL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetTIPL, nullptr, nullptr); }
QString TDRVAudioFile::TMCL() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetTMCL, nullptr, nullptr); }
QString TDRVAudioFile::CatalogNumber() { return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetCatalogNumber, nullptr, nullptr); }

QString TDRVAudioFile::GetAlbumID()
{
    return MergedText(&TDRVAudioFileAbstractPropertyGetter::GetAlbumID, nullptr, nullptr);
}

TDRVFeaturedArtistRecord TDRVAudioFile::GetFeaturedArtist()
{
    TDRVFeaturedArtistRecord record;
    // The merged featured-artist text is split into its command part and its artist part.
    TDRVAudioFileHelper::SpiltFeaturedArtistString(
        MergedText(&TDRVAudioFileAbstractPropertyGetter::GetFeaturedArtist, nullptr, nullptr), record.Command,
        record.Artist);
    return record;
}

// Only CurrentTrack allows the ID3v1 fallback; totals and disc numbers never use it.
int TDRVAudioFile::CurrentTrack() { return MergedNumber(&TDRVAudioFileAbstractPropertyGetter::GetCurrentTrack, true); }
int TDRVAudioFile::TotalTrack() { return MergedNumber(&TDRVAudioFileAbstractPropertyGetter::GetTotalTrack, false); }
int TDRVAudioFile::CurrentCD() { return MergedNumber(&TDRVAudioFileAbstractPropertyGetter::GetCurrentCD, false); }
int TDRVAudioFile::TotalCD() { return MergedNumber(&TDRVAudioFileAbstractPropertyGetter::GetTotalCD, false); }

TReleaseType TDRVAudioFile::ReleaseType()
{
    // ReleaseType and Quality use their Undefined value as the absent marker, so the first defined
    // answer along the chain wins.
    return MergedEnum(&TDRVAudioFileAbstractPropertyGetter::GetReleaseType, TReleaseType::rtUndefined);
}

TTrackQuality TDRVAudioFile::Quality()
{
    return MergedEnum(&TDRVAudioFileAbstractPropertyGetter::GetQuality, TTrackQuality::tqUndefined);
}

int TDRVAudioFile::Rating()
{
    // Unlike MergedNumber, a 0 rating keeps the search going; only a positive value stops it.
    int value = 0;
    for (Source source : valueChain(FActiveFileType, FGiveAPE2Priority, false)) {
        if (value > 0)
            break;
        if (TDRVAudioFileAbstractPropertyGetter* getter = Getter(source))
            value = getter->GetRating();
    }
    // Anything outside a rating byte counts as no rating rather than wrapping into one.
    if (value < 0 || value > 255)
        value = 0;
    // The clamped byte then passes through CheckRatingBounds to give the final value.
    return TDRVClassHelper::CheckRatingBounds(quint8(value));
}

TDRVAudioFileDateRecord TDRVAudioFile::RecordingDate()
{
    return MergedDate(&TDRVAudioFileAbstractPropertyGetter::GetRecordingDate);
}

TDRVAudioFileDateRecord TDRVAudioFile::OriginalRecordingDate()
{
    return MergedDate(&TDRVAudioFileAbstractPropertyGetter::GetOriginalRecordingDate);
}

TDRVAudioFileDateRecord TDRVAudioFile::TaggingTime()
{
    return MergedDate(&TDRVAudioFileAbstractPropertyGetter::GetTaggingTime);
}

TDRVAudioFileDateRecord TDRVAudioFile::ReleaseDate()
{
    const TDRVAudioFileDateRecord date = MergedDate(&TDRVAudioFileAbstractPropertyGetter::GetReleaseDate);
    // When no tag has a release date, the ID3v1 Year text is parsed into a date instead.
    if (!TDRVAudioFileHelper::GetDateIsEmpty(date))
        return date;
    return TDRVAudioFileHelper::GetDateItem(FID3v1Tag->GetContentByKey(QStringLiteral("Year")));
}

bool TDRVAudioFile::HasPictures() const
{
    // RIFF and APEv2 tags are not asked for pictures here.
    return FID3v2Tag->ID3v2Iterator()->APICCount() > 0 || FVorbisTag->VorbisIterator()->APICCount() > 0
        || FASFTag->WMAIterator()->APICCount() > 0 || FM4ATag->M4AIterator()->APICCount() > 0;
}

// ---- setters

void TDRVAudioFile::SetTitle(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TIT2")); }
// Like SetTitle above, each setter in this group writes its value to the named ID3v2 text frame
// through SetTextFrame; no other tag kind is written.
void TDRVAudioFile::SetSubTitle(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TIT3")); }
void TDRVAudioFile::SetArtist(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPE1")); }
void TDRVAudioFile::SetBandOrchestra(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPE2")); }
void TDRVAudioFile::SetConductor(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPE3")); }
void TDRVAudioFile::SetRemix(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPE4")); }
void TDRVAudioFile::SetAlbum(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TALB")); }
void TDRVAudioFile::SetAlbumSubtitle(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSST")); }
void TDRVAudioFile::SetGenre(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TCON")); }
void TDRVAudioFile::SetISRC(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSRC")); }
void TDRVAudioFile::SetInitialKey(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TKEY")); }
void TDRVAudioFile::SetAlbumSortOrder(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSOA")); }
void TDRVAudioFile::SetArtistSortOrder(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSOP")); }
void TDRVAudioFile::SetTitleSortOrder(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSOT")); }
void TDRVAudioFile::SetBPM(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TBPM")); }
void TDRVAudioFile::SetComposer(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TCOM")); }
void TDRVAudioFile::SetCopyright(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TCOP")); }
void TDRVAudioFile::SetEncodedBy(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TENC")); }
void TDRVAudioFile::SetLyricist(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TEXT")); }
void TDRVAudioFile::SetMood(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TMOO")); }
void TDRVAudioFile::SetOriginalFilename(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TOFN")); }
void TDRVAudioFile::SetPublisher(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPUB")); }
void TDRVAudioFile::SetStudio(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSTU")); }
void TDRVAudioFile::SetOriginalTitle(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TOAL")); }
void TDRVAudioFile::SetOriginalArtist(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TOPE")); }
void TDRVAudioFile::SetLanguage(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TLAN")); }
void TDRVAudioFile::SetOriginalLyricist(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TOLY")); }
void TDRVAudioFile::SetMedia(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TMED")); }
void TDRVAudioFile::SetSoftwareSettings(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TSSE")); }
void TDRVAudioFile::SetContentGroupDescription(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TIT1")); }
void TDRVAudioFile::SetOwner(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TOWN")); }
void TDRVAudioFile::SetProducedNotice(const QString& AValue) { SetTextFrame(AValue, QStringLiteral("TPRO")); }

// The URL setters write through SetURLFrame to the named ID3v2 frame.
void TDRVAudioFile::SetArtistURL(const QString& AValue) { SetURLFrame(AValue, QStringLiteral("WOAR")); }
void TDRVAudioFile::SetAudioFileURL(const QString& AValue) { SetURLFrame(AValue, QStringLiteral("WOAF")); }
void TDRVAudioFile::SetCommercialURL(const QString& AValue) { SetURLFrame(AValue, QStringLiteral("WCOM")); }
void TDRVAudioFile::SetPublisherURL(const QString& AValue) { SetURLFrame(AValue, QStringLiteral("WPUB")); }
void TDRVAudioFile::SetRadioStationURL(const QString& AValue) { SetURLFrame(AValue, QStringLiteral("WORS")); }

// These setters store the value in a TXXX item under the fixed description shown.
void TDRVAudioFile::SetComment(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("Comment"), AValue); }
void TDRVAudioFile::SetAlbumArtist(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("AlbumArtist"), AValue); }
void TDRVAudioFile::SetAlbumArtistSortOrder(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("#Velkin Album Artist Sort Order"), AValue); }
void TDRVAudioFile::SetMultipleArtists(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("#Velkin Multiple Artists"), AValue); }
void TDRVAudioFile::SetPartOfSeries(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("PartOfSeries"), AValue); }
void TDRVAudioFile::SetSubtracks(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("#Velkin2 MixTag"), AValue); }
void TDRVAudioFile::SetPreference(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("PREFERENCE"), AValue); }
void TDRVAudioFile::SetSituation(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("SITUATION"), AValue); }
void TDRVAudioFile::SetTempo(const QString& AValue) { AddTXXXItemToID3v2List(QStringLiteral("TEMPO"), AValue); }

// These setters store the value in a COMM frame with the given description.
void TDRVAudioFile::SetBiography(const QString& AValue) { AddCOMMItemToID3v2List(QStringLiteral("MusicMatch_Bio"), AValue); }
void TDRVAudioFile::SetCatalogNumber(const QString& AValue) { AddCOMMItemToID3v2List(QStringLiteral("Catalog Number"), AValue); }

// Involved-people lists separate their entries with U+0000 where the user typed line breaks.
static QString involvedPeople(const QString& AValue)
{
    // A copy is needed because QString::replace works in place and the argument is const. For
    // example, "A\r\nB" becomes "A", U+0000, "B".
    QString text = AValue;
    return text.replace(QStringLiteral("\r\n"), QString(QChar(0)));
}

void TDRVAudioFile::SetTIPL(const QString& AValue) { SetTextFrame(involvedPeople(AValue), QStringLiteral("TIPL")); }
void TDRVAudioFile::SetTMCL(const QString& AValue) { SetTextFrame(involvedPeople(AValue), QStringLiteral("TMCL")); }
// The integer overload of AddTXXXItemToID3v2List stores the number itself.
void TDRVAudioFile::SetObscure(int AValue) { AddTXXXItemToID3v2List(QStringLiteral("Obscure"), AValue); }

void TDRVAudioFile::SetReleaseType(TReleaseType AValue)
{
    // The enum is stored as its integer value, not as a name.
    AddTXXXItemToID3v2List(QStringLiteral("ReleaseType"), int(AValue));
}

void TDRVAudioFile::SetQuality(TTrackQuality AValue)
{
    QString text;
    switch (AValue) {
    case TTrackQuality::tqPoor:
        text = QStringLiteral("Poor copy");
        break;
    case TTrackQuality::tqFair:
        text = QStringLiteral("Fair copy");
        break;
    case TTrackQuality::tqGood:
        text = QStringLiteral("Good copy");
        break;
    case TTrackQuality::tqVeryGood:
        text = QStringLiteral("Very good copy");
        break;
    case TTrackQuality::tqExcellent:
        text = QStringLiteral("Excellent copy");
        break;
    case TTrackQuality::tqUndefined:
        break;
    }
    // tqUndefined leaves the text empty, and that empty text is still written to the comment.
    AddCOMMItemToID3v2List(QStringLiteral("Songs-DB_Preference"), text);
}

void TDRVAudioFile::SetLyrics(const QString& AValue)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // Only the first existing lyrics frame is edited, in place. A new frame, with English language
    // and a fixed description, is created only when none exists.
    if (iterator->USLTCount() > 0) {
        iterator->GetUSLT(0)->SetContent(AValue);
        return;
    }
    auto* frame = new TDRVID3v2USLTField(QStringLiteral("USLT"), true);
    frame->SetLanguage(QStringLiteral("ENG"));
    frame->SetDescription(QStringLiteral("Unsynchronized Lyrics"));
    frame->SetContent(AValue);
    FID3v2Tag->AddTagItem(frame);
    // Every add or delete of a frame in this file is followed by UpdateFieldLinks, so the
    // iterator's counts and lookups match the changed frame list.
    iterator->UpdateFieldLinks();
}

void TDRVAudioFile::SetDateFrame(const QString& AFrameID, const TDRVAudioFileDateRecord& AValue)
{
    // GetDateTimeStringForSave formats the record, and the result is written as plain frame text.
    SetTextFrame(TDRVAudioFileHelper::GetDateTimeStringForSave(AValue), AFrameID);
}

void TDRVAudioFile::SetRecordingDate(const TDRVAudioFileDateRecord& AValue) { SetDateFrame(QStringLiteral("TDRC"), AValue); }
void TDRVAudioFile::SetReleaseDate(const TDRVAudioFileDateRecord& AValue) { SetDateFrame(QStringLiteral("TDRL"), AValue); }
void TDRVAudioFile::SetOriginalRecordingDate(const TDRVAudioFileDateRecord& AValue)
{
    SetDateFrame(QStringLiteral("TDOR"), AValue);
}
void TDRVAudioFile::SetTaggingTime(const TDRVAudioFileDateRecord& AValue) { SetDateFrame(QStringLiteral("TDTG"), AValue); }

// Rewrites one half of a "current/total" frame and keeps the other half.
void TDRVAudioFile::SetTrackPart(const QString& AFrameID, int AValue, bool ATotal)
{
    auto* frame = FID3v2Tag->TagIterator()->GetIteratorItemOfKind<TDRVID3v2TextField>(AFrameID);
    // With no frame yet, a current part is written as the bare number as given. This path skips
    // the rule below, so 0 becomes "0".
    if (!frame && !ATotal) {
        SetTextFrame(QString::number(AValue), AFrameID);
        return;
    }
    // Otherwise the existing "current/total" text is split, so the other part survives the change.
    TDRVAudioFileTrackRecord record = frame ? TDRVAudioFileHelper::SplitTrackIntoParts(frame->Content())
                                            : TDRVAudioFileTrackRecord {};
    // A part of 0 or less is no part: it leaves "-1/total", or nothing at all.
    (ATotal ? record.Total : record.Current) = AValue > 0 ? AValue : -1;
    QString text;
    // For example, with "3/12": SetTotalTrack(0) gives "3", SetCurrentTrack(0) gives "-1/12", and
    // SetTotalTrack(15) gives "3/15". With both parts gone, the frame text is empty.
    if (record.Total > 0)
        text = QStringLiteral("%1/%2").arg(record.Current > 0 ? record.Current : -1).arg(record.Total);
    else if (record.Current > 0)
        text = QString::number(record.Current);
    SetTextFrame(text, AFrameID);
}

// Track parts live in TRCK and disc parts in TPOS, both in "current/total" form.
void TDRVAudioFile::SetCurrentTrack(int AValue) { SetTrackPart(QStringLiteral("TRCK"), AValue, false); }
void TDRVAudioFile::SetTotalTrack(int AValue) { SetTrackPart(QStringLiteral("TRCK"), AValue, true); }
void TDRVAudioFile::SetCurrentCD(int AValue) { SetTrackPart(QStringLiteral("TPOS"), AValue, false); }
void TDRVAudioFile::SetTotalCD(int AValue) { SetTrackPart(QStringLiteral("TPOS"), AValue, true); }

// Writes the rating into the ID3v2 POPM frame, then brings the other rating items into line.
void TDRVAudioFile::SetRating(int AValue)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // Only a POPM frame whose email is "Default" is reused. Other POPM frames are left alone, and
    // a new "Default" frame is added beside them.
    TDRVID3v2POPMField* popm = iterator->POPMCount() > 0 ? iterator->FindPOPMFrame(QStringLiteral("Default")) : nullptr;
    if (popm) {
        // Only the low byte is kept: 300 becomes 44.
        popm->SetRating(quint8(AValue & 0xFF));
    } else {
        auto* frame = new TDRVID3v2POPMField(QStringLiteral("POPM"), false);
        frame->SetEMail(QStringLiteral("Default"));
        frame->SetRating(quint8(AValue & 0xFF));
        FID3v2Tag->AddTagItem(frame);
        iterator->UpdateFieldLinks();
    }
    // After the POPM is set, the separate rating TXXX is removed and the rating is converted for
    // MMJB. The links are refreshed between the delete and the conversion.
    FID3v2Tag->DeleteVelkinRatingTXXX();
    iterator->UpdateFieldLinks();
    FID3v2Tag->ConvertRatingToMMJB();
    // A nonzero rating stops here. A rating of 0 also zeroes every POPM, not only "Default", and
    // drops the MMJB rating when the preference comment holds a known grade.
    if (AValue != 0)
        return;
    for (int i = 0; i < iterator->POPMCount(); ++i)
        iterator->GetPOPM(i)->SetRating(0);
    if (const TDRVID3v2CommentField* preference = iterator->FindCOMMFrame(QStringLiteral("MusicMatch_Preference"))) {
        // The grade match ignores case, so "very good" matches too.
        const QString grade = preference->Content().toUpper();
        static const QStringList grades { QStringLiteral("EXCELLENT"), QStringLiteral("VERY GOOD"),
            QStringLiteral("GOOD"), QStringLiteral("FAIR"), QStringLiteral("POOR"), QStringLiteral("BAD TASTE") };
        if (grades.contains(grade)) {
            FID3v2Tag->DeleteMMJBRating();
            iterator->UpdateFieldLinks();
        }
    }
}

void TDRVAudioFile::SetAlbumID(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("#Velkin AlbumID"), AValue);
}

void TDRVAudioFile::SetiTunesTSO2(const QString& AContent) { SetTextFrame(AContent, QStringLiteral("TSO2")); }

void TDRVAudioFile::UpdatePCNT(int AValue)
{
    // With no ID3v2 tag yet, the ID3v1 fields are first copied into it with overwrite on, and only
    // then is the counter set.
    if (!GetTags().ID3v2)
        CopyID3v1ToID3v2(true, nullptr);
    FID3v2Tag->SetPCNT(quint32(AValue));
}

void TDRVAudioFile::CopyID3v1ToID3v2(bool AOverwrite, TDRVID3v1Tag* AID3Tag)
{
    // The source is the given ID3v1 tag, or this file's own when the pointer is null.
    const TDRVID3v1Tag& source = AID3Tag ? *AID3Tag : *FID3v1Tag;
    TDRVAudioFileAbstractPropertyGetter& id3v2 = *FID3v2Tag->PropertyGetter();
    const auto copyText = [&](const char* AKey, TextGetter AGetter, void (TDRVAudioFile::*ASetter)(const QString&)) {
        const QString value = trimBlanks(source.GetContentByKey(QLatin1String(AKey)));
        // A field is copied only when its trimmed ID3v1 text is non-empty and either overwrite is
        // on or the ID3v2 getter is empty. The check reads ID3v2 alone, not the merged value.
        if (!value.isEmpty() && (AOverwrite || (id3v2.*AGetter)().isEmpty()))
            (this->*ASetter)(value);
    };
    copyText("Title", &TDRVAudioFileAbstractPropertyGetter::GetTitle, &TDRVAudioFile::SetTitle);
    copyText("Artist", &TDRVAudioFileAbstractPropertyGetter::GetArtist, &TDRVAudioFile::SetArtist);
    copyText("Album", &TDRVAudioFileAbstractPropertyGetter::GetAlbum, &TDRVAudioFile::SetAlbum);
    copyText("Comment", &TDRVAudioFileAbstractPropertyGetter::GetComment, &TDRVAudioFile::SetComment);
    copyText("Genre", &TDRVAudioFileAbstractPropertyGetter::GetGenre, &TDRVAudioFile::SetGenre);

    // ID3v1 stores an absent year or track as 0, which must not overwrite a real value.
    const int year = source.GetContentByKeyAsInteger(QStringLiteral("Year"));
    if (year > 0 && (AOverwrite || id3v2.GetReleaseDate().Year <= 0)) {
        // The date starts from the merged ReleaseDate, which may itself fall back to the ID3v1
        // Year. Only the year is replaced, so the other date parts survive.
        TDRVAudioFileDateRecord date = ReleaseDate();
        date.Year = year;
        SetReleaseDate(date);
    }
    const int track = source.GetContentByKeyAsInteger(QStringLiteral("Track"));
    // An ID3v1 track of 0 is skipped, and an existing ID3v2 track above 0 is kept unless overwrite
    // is on.
    if (track > 0 && (AOverwrite || id3v2.GetCurrentTrack() <= 0))
        SetCurrentTrack(track);
}

void TDRVAudioFile::ClearComments(bool ANativeOnly)
{
    // ANativeOnly passes through to the tag's own comment clearing; the Velkin comment item is
    // deleted as well.
    FID3v2Tag->ClearComments(ANativeOnly);
    FID3v2Tag->DeleteVelkinComment();
    FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
}

void TDRVAudioFile::ClearPCNT()
{
    FID3v2Tag->ClearPCNT();
    FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
    // After clearing, the counter is written again as 0. Through UpdatePCNT, this may first copy
    // ID3v1 into a new ID3v2 tag.
    UpdatePCNT(0);
}

// Each ID3v2 clearer refreshes the iterator links right after, because the frame list has changed.
void TDRVAudioFile::ClearPictures()
{
    FID3v2Tag->ClearPictures();
    FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
}

void TDRVAudioFile::ClearTXXX()
{
    FID3v2Tag->ClearTXXX();
    FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
}

// The WAV clearers work on the RIFF tag alone and do no link refresh.
void TDRVAudioFile::ClearWAVIntegerTags() { FWAVTag->ClearIntegerTags(); }
void TDRVAudioFile::ClearWavTag() { FWAVTag->Clear(); }

void TDRVAudioFile::ClearPRIV()
{
    FID3v2Tag->ClearPRIV();
    FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
}
