/*
 * Reads Vorbis comment values into the generic tag properties. Each property has an ordered list
 * of candidate keys, and the first non-empty value wins. One static table ties each list to an
 * entry name, a member list and its keys. The keys are built once into shared QStringLists, and
 * each getter copies them into its members at construction. Numeric, pair and date properties
 * parse the chosen text, the rating comes from the iterator's parsed ratings, and GetContentLists
 * writes the same table out as XML.
 */
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentPropertyGetter.h"

#include "foundation/DRVXMLHelper.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/vorbis/VorbisText.h"

#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

using G = TDRVAudioFileVorbisCommentPropertyGetter;

// The member pointer lets one loop fill every list in the constructor and read it back in
// GetContentLists. The entry string is the XML entry name.
struct KeyListDefinition {
    const char* entry;
    QStringList G::*list;
    std::initializer_list<const char*> keys;
};

// In the order of the definitions document.
const KeyListDefinition kKeyLists[] = {
    { "Artist", &G::FArtistList, { "ARTIST" } },
    { "Title", &G::FTitleList, { "TITLE" } },
    { "ISRC", &G::FISRCList, { "ISRC" } },
    { "Album", &G::FAlbumList, { "ALBUM" } },
    { "Comment", &G::FCommentList, { "COMMENT" } },
    { "Genre", &G::FGenreList, { "GENRE" } },
    { "Lyrics", &G::FLyricsList, { "LYRICS" } },
    { "Subtitle", &G::FSubtitleList, { "PART", "SUBTITLE" } },
    { "Album Artist", &G::FAlbumArtistList, { "ALBUM ARTIST", "ALBUMARTIST", "V2_ALBUM_ARTIST", "WM/ALBUMARTIST" } },
    { "Remix", &G::FRemixList, { "VERSION", "INTERPRETED, REMIXED, OR OTHERWISE MODIFIED BY" } },
    { "Album Sort Order", &G::FAlbumSortOrderList, { "ALBUMSORTORDER", "V2_ASO" } },
    { "Artist Sort Order", &G::FArtistSortOrderList, { "ARTISTSORT", "ARTISTSORTORDER", "V2_ARSO" } },
    { "Title Sort Order", &G::FTitleSortOrderList, { "TITLESORTORDER", "V2_TSO" } },
    { "Band/orchestra", &G::FBandOrchestraList, { "ENSEMBLE" } },
    { "Biography", &G::FBiographyList, { "BIOGRAPHY", "V2_BIO" } },
    { "BPM", &G::FBPMList, { "BPM" } },
    { "Composer", &G::FComposerList, { "COMPOSER" } },
    { "Conductor", &G::FConductorList, { "CONDUCTOR" } },
    { "Copyright", &G::FCopyrightList, { "COPYRIGHT" } },
    { "Encoded By", &G::FEncodedByList, { "ENCODED-BY", "ENCODED BY" } },
    { "Lyricist", &G::FLyricistList, { "LYRICIST" } },
    { "Mood", &G::FMoodList, { "MOOD" } },
    { "Original Filename", &G::FOriginalFilenameList, { "ORIGINALFILENAME", "V2_ORIGINAL_FILENAME" } },
    { "Preference", &G::FPreferenceList, { "PREFERENCE", "V2_PREFERENCE" } },
    { "Publisher", &G::FPublisherList, { "PUBLISHER", "ORGANIZATION" } },
    { "Situation", &G::FSituationList, { "SITUATION", "V2_SITUATION" } },
    { "Studio", &G::FStudioList, { "LOCATION" } },
    { "Tempo", &G::FTempoList, { "TEMPO", "V2_TEMPO" } },
    { "Original Title", &G::FOriginalTitleList, { "ORIGINALTITLE", "V2_ORIGINAL_TITLE" } },
    { "Original Artist", &G::FOriginalArtistList, { "ORIGINALARTIST", "V2_ORIGINAL_ARTIST" } },
    { "Artist URL", &G::FArtistURLList, { "AUTHORURL" } },
    { "Audio File URL", &G::FAudioFileURLList, { "AUDIOFILEURL" } },
    { "Original Lyricist", &G::FOriginalLyricistList, { "ORIGINALLYRICIST", "V2_ORIGINAL_LYRICIST" } },
    { "Language", &G::FLanguageList, { "LANGUAGE", "V2_LANGUAGE" } },
    { "Part Of Series", &G::FPartOfSeriesList, { "PART_OF_SERIES", "V2_PART_OF_SERIES" } },
    { "Subtracks", &G::FSubtracksList, { "V2_SUBTRACKS" } },
    { "Album Subtitle", &G::FAlbumSubtitleList, { "ALBUMSUBTITLE", "V2_ALBUM_SUBTITLE" } },
    { "Album ID", &G::FAlbumIDList, { "V2_ALBUM_GUID" } },
    { "Media", &G::FMediaList, { "SOURCEMEDIA", "SOURCE" } },
    { "Software Settings", &G::FSoftwareSettingsList, { "ENCODING" } },
    { "Album Artist Sort Order", &G::FAlbumArtistSortOrderList, { "ALBUMARTISTSORT", "ALBUMARTISTSORTORDER", "V2_ALBUM_ARTIST_SORT_ORDER" } },
    { "Custom 1", &G::FCustomtagField1List, { "CUSTOM_1", "V2_CUSTOM_1" } },
    { "Custom 2", &G::FCustomtagField2List, { "CUSTOM_2", "V2_CUSTOM_2" } },
    { "Custom 3", &G::FCustomtagField3List, { "CUSTOM_3", "V2_CUSTOM_3" } },
    { "Custom 4", &G::FCustomtagField4List, { "CUSTOM_4", "V2_CUSTOM_4" } },
    { "Custom 5", &G::FCustomtagField5List, { "CUSTOM_5", "V2_CUSTOM_5" } },
    { "Initial Key", &G::FInitialKeyList, { "INITIALKEY" } },
    { "PUID", &G::FPUIDList, { "musicip_puid" } },
    { "Content Group Description", &G::FContentGroupDescriptionList, { "CONTENTGROUPDESCRIPTION", "CONTENCTGROUPDESCRIPTION", "V2_CONTENTGROUPDESCRIPTION" } },
    { "Commercial URL", &G::FCommercialURLList, { "V2_COMMERCIAL_URL", "COMMERCIALURL" } },
    { "Radio Station URL", &G::FRadioStationURLList, { "RADIOSTATIONURL" } },
    { "Publisher URL", &G::FPublisherURLList, { "PUBLISHERURL", "V2_PUBLISHERURL" } },
    { "Involved People", &G::FTIPLList, { "INVOLVEDPEOPLES", "V2_TIPL" } },
    { "Musician Credits", &G::FTMCLList, { "MUSICIANCREDITS", "V2_TMCL" } },
    { "Owner", &G::FOwnerList, { "FILEOWNER", "V2_FILEOWNER" } },
    { "Produced Notice", &G::FProducedNoticeList, { "PRODUCEDNOTICE", "V2_PRODUCEDNOTICE" } },
    { "Catalog Number", &G::FCatalogNumberList, { "LABELNO", "CATALOG NUMBER" } },
    { "Multiple Artists", &G::FMultipleArtistListList, { "V2_MULTIPLE_ARTISTS" } },
    { "Track Number", &G::FTracknumberList, { "TRACKNUMBER" } },
    { "CD", &G::FCDList, { "DISCNUMBER", "DISC" } },
    { "Rating", &G::FRatingList, { "V2_RATING" } },
    { "Popularity", &G::FObscureList, { "OBSCURE", "V2_OBSCURE" } },
    { "Release Type", &G::FReleaseTypeList, { "RELEASE_TYPE", "V2_RELEASE_TYPE" } },
    { "Release Year", &G::FReleaseDateList, { "RELEASEYEAR", "V2_RELEASE_YEAR" } },
    { "Tagging Time", &G::FTaggingTimeList, { "TAGGING_TIME", "V2_TAGGING_TIME" } },
    { "Recording Year", &G::FRecordingDateList, { "DATE" } },
    { "Original Recording Year", &G::FOriginalRecordingDateList, { "ORIGYEAR", "V2_ORIGINAL_DATE" } },
    { "Quality", &G::FQualityList, { "QUALITY", "V2_QUALITY" } },
    { "MusicBrainz Artists", &G::FMBArtistIDList, { "MUSICBRAINZ_ARTISTID" } },
    { "MusicBrainz Albums", &G::FMBAlbumIDList, { "MUSICBRAINZ_ALBUMID" } },
    { "AcoustID ID", &G::FAcoustID_IDList, { "ACOUSTID_ID" } },
    { "AcoustID Fingerprint", &G::FAcoustID_Fingerprint, { "ACOUSTID_FINGERPRINT" } },
    { "MusicBrainz Recording", &G::FMBRecordingIDList, { "MUSICBRAINZ_TRACKID" } },
    { "AccurateRip Id", &G::FAccurateRipIDList, { "ACCURATERIPDISCID" } },
};

// The lists are the same for every getter, and a facade makes one getter for every file it
// reads: they are built once and shared (copied on write) rather than built per getter.
const std::vector<QStringList>& sharedKeyLists()
{
    // Built once on first use, in a thread-safe way as C++11 local statics are. Index i always
    // matches kKeyLists[i].
    static const std::vector<QStringList> lists = [] {
        std::vector<QStringList> result;
        for (const KeyListDefinition& definition : kKeyLists) {
            QStringList keys;
            for (const char* key : definition.keys)
                keys.append(QString::fromLatin1(key));
            result.push_back(keys);
        }
        return result;
    }();
    return lists;
}

} // namespace

TDRVAudioFileVorbisCommentPropertyGetter::TDRVAudioFileVorbisCommentPropertyGetter(TVorbisCommentTagIterator* AIterator)
    : TDRVAudioFileAbstractPropertyGetter(AIterator)
    , FVorbisIterator(AIterator)
{
    // Each copy shares the static list's data (Qt implicit sharing) until one side is modified.
    const std::vector<QStringList>& shared = sharedKeyLists();
    for (size_t i = 0; i < std::size(kKeyLists); ++i)
        this->*kKeyLists[i].list = shared[i];
}

QString TDRVAudioFileVorbisCommentPropertyGetter::ValueOf(const QString& AKey) const
{
    // Looked up through the base class's iterator. A field under the key that is not a text field
    // counts as absent.
    const auto* field = dynamic_cast<const TDRVAbstractTextField*>(FIterator->GetIteratorItemByKey(AKey));
    return field ? field->Content() : QString();
}

QString TDRVAudioFileVorbisCommentPropertyGetter::FirstValue(const QStringList& AKeys) const
{
    // List order is priority. For Album Artist, if "ALBUM ARTIST" is empty and "ALBUMARTIST" holds
    // "X", the result is "X". An empty value is skipped just as an absent one is.
    for (const QString& key : AKeys) {
        const QString value = ValueOf(key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

int TDRVAudioFileVorbisCommentPropertyGetter::NumberOf(const QStringList& AKeys, int AFallback) const
{
    const QString value = FirstValue(AKeys);
    // Only the first non-empty value is parsed. If it does not parse, later keys are not tried;
    // the fallback passed to ToIntDef decides the result.
    return value.isEmpty() ? AFallback : VorbisText::ToIntDef(value, AFallback);
}

TDRVAudioFileTrackRecord TDRVAudioFileVorbisCommentPropertyGetter::SplitFirst(const QStringList& AKeys) const
{
    // The walk stops at the first key whose current part is not -1. If none qualifies, the last
    // key's split is returned, or a default record when the list is empty.
    TDRVAudioFileTrackRecord split;
    for (const QString& key : AKeys) {
        split = TDRVAudioFileHelper::SplitTrackIntoParts(ValueOf(key));
        if (split.Current != -1)
            break;
    }
    return split;
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetArtist()
{
    return FirstValue(FArtistList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetTitle()
{
    return FirstValue(FTitleList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetISRC()
{
    return FirstValue(FISRCList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbum()
{
    return FirstValue(FAlbumList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetComment()
{
    return FirstValue(FCommentList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetGenre()
{
    return FirstValue(FGenreList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetLyrics()
{
    return FirstValue(FLyricsList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetSubtitle()
{
    return FirstValue(FSubtitleList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbumArtist()
{
    return FirstValue(FAlbumArtistList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetRemix()
{
    return FirstValue(FRemixList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetArtistSortOrder()
{
    return FirstValue(FArtistSortOrderList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbumSortOrder()
{
    return FirstValue(FAlbumSortOrderList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetTitleSortOrder()
{
    return FirstValue(FTitleSortOrderList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetBandOrchestra()
{
    return FirstValue(FBandOrchestraList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetBiography()
{
    return FirstValue(FBiographyList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetComposer()
{
    return FirstValue(FComposerList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetConductor()
{
    return FirstValue(FConductorList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCopyright()
{
    return FirstValue(FCopyrightList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetEncodedBy()
{
    return FirstValue(FEncodedByList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetLyricist()
{
    return FirstValue(FLyricistList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMood()
{
    return FirstValue(FMoodList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetOriginalFilename()
{
    return FirstValue(FOriginalFilenameList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetPreference()
{
    return FirstValue(FPreferenceList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetPublisher()
{
    return FirstValue(FPublisherList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetSituation()
{
    return FirstValue(FSituationList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetStudio()
{
    return FirstValue(FStudioList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetTempo()
{
    return FirstValue(FTempoList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetOriginalTitle()
{
    return FirstValue(FOriginalTitleList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetOriginalArtist()
{
    return FirstValue(FOriginalArtistList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetArtistURL()
{
    return FirstValue(FArtistURLList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAudioFileURL()
{
    return FirstValue(FAudioFileURLList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetOriginalLyricist()
{
    return FirstValue(FOriginalLyricistList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetLanguage()
{
    return FirstValue(FLanguageList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetPartOfSeries()
{
    return FirstValue(FPartOfSeriesList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetSubtracks()
{
    return FirstValue(FSubtracksList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbumSubtitle()
{
    return FirstValue(FAlbumSubtitleList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbumID()
{
    return FirstValue(FAlbumIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMedia()
{
    return FirstValue(FMediaList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetSoftwareSettings()
{
    return FirstValue(FSoftwareSettingsList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAlbumArtistSortOrder()
{
    return FirstValue(FAlbumArtistSortOrderList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCustomTagField1()
{
    return FirstValue(FCustomtagField1List);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCustomTagField2()
{
    return FirstValue(FCustomtagField2List);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCustomTagField3()
{
    return FirstValue(FCustomtagField3List);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCustomTagField4()
{
    return FirstValue(FCustomtagField4List);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCustomTagField5()
{
    return FirstValue(FCustomtagField5List);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetInitialKey()
{
    return FirstValue(FInitialKeyList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetContentGroupDescription()
{
    return FirstValue(FContentGroupDescriptionList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCommercialURL()
{
    return FirstValue(FCommercialURLList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetRadioStationURL()
{
    return FirstValue(FRadioStationURLList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetPublisherURL()
{
    return FirstValue(FPublisherURLList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetOwner()
{
    return FirstValue(FOwnerList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetProducedNotice()
{
    return FirstValue(FProducedNoticeList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetCatalogNumber()
{
    return FirstValue(FCatalogNumberList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMultipleArtists()
{
    return FirstValue(FMultipleArtistListList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetPUID()
{
    return FirstValue(FPUIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMusicBrainzArtistID()
{
    return FirstValue(FMBArtistIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMusicBrainzAlbumID()
{
    return FirstValue(FMBAlbumIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetMusicBrainzRecordingID()
{
    return FirstValue(FMBRecordingIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAcoustIDFingerprint()
{
    return FirstValue(FAcoustID_Fingerprint);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAcoustID()
{
    return FirstValue(FAcoustID_IDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetAccurateRipId()
{
    return FirstValue(FAccurateRipIDList);
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetFeaturedArtist()
{
    // V2_FEAT_ARTIST is read directly and is not in the table, so GetContentLists does not list
    // it.
    return ValueOf(QStringLiteral("V2_FEAT_ARTIST"));
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetBPM()
{
    // The first BPM value is passed through the BPM formatter, not returned raw.
    return TDRVAudioFileHelper::GetBPMString(FirstValue(FBPMList));
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetTIPL()
{
    // The chosen text is reshaped by the null-separated list splitter.
    return TDRVAudioFileHelper::SplitNullSeparatedList(FirstValue(FTIPLList));
}

QString TDRVAudioFileVorbisCommentPropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(FirstValue(FTMCLList));
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetCurrentTrack()
{
    const int current = SplitFirst(FTracknumberList).Current;
    // When the split gives no positive current, TRACKNUMBER is parsed again as a plain number,
    // with 0 when that fails too.
    return current > 0 ? current : VorbisText::ToIntDef(ValueOf(QStringLiteral("TRACKNUMBER")), 0);
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetTotalTrack()
{
    const int total = SplitFirst(FTracknumberList).Total;
    // A missing or non-positive total falls back to the separate TRACKTOTAL key, and then to 0.
    return total > 0 ? total : VorbisText::ToIntDef(ValueOf(QStringLiteral("TRACKTOTAL")), 0);
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetCurrentCD()
{
    const int current = SplitFirst(FCDList).Current;
    // The CD number falls back to CDNUMBER and then to 0.
    return current > 0 ? current : VorbisText::ToIntDef(ValueOf(QStringLiteral("CDNUMBER")), 0);
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetTotalCD()
{
    const int total = SplitFirst(FCDList).Total;
    if (total > 0)
        return total;
    // The first of these keys holding a positive number wins. Example: DISCTOTAL "0" and CDCOUNT
    // "2" give 2.
    for (const char* key : { "DISCTOTAL", "CDCOUNT", "TOTALDISCS" }) {
        const int value = VorbisText::ToIntDef(ValueOf(QLatin1String(key)), 0);
        if (value > 0)
            return value;
    }
    return 0;
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetRating()
{
    // The rating comes from the iterator's first parsed rating; FRatingList is used only by the
    // XML listing. No ratings gives 0.
    return FVorbisIterator->RatingCount() > 0 ? FVorbisIterator->GetRating(0)->Rating : 0;
}

int TDRVAudioFileVorbisCommentPropertyGetter::GetObscure()
{
    // The fallbacks differ by property: -1 here, 0 for the release type and quality below.
    return NumberOf(FObscureList, -1);
}

TReleaseType TDRVAudioFileVorbisCommentPropertyGetter::GetReleaseType()
{
    // The parsed number is cast to the enum without a range check.
    return TReleaseType(NumberOf(FReleaseTypeList, 0));
}

TTrackQuality TDRVAudioFileVorbisCommentPropertyGetter::GetQuality()
{
    return TTrackQuality(NumberOf(FQualityList, 0));
}

TDRVAudioFileDateRecord TDRVAudioFileVorbisCommentPropertyGetter::GetOriginalRecordingDate()
{
    // Dates take the first non-empty value from the list and parse it with the date helper.
    return TDRVAudioFileHelper::GetDateItem(FirstValue(FOriginalRecordingDateList));
}

TDRVAudioFileDateRecord TDRVAudioFileVorbisCommentPropertyGetter::GetRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(FirstValue(FRecordingDateList));
}

TDRVAudioFileDateRecord TDRVAudioFileVorbisCommentPropertyGetter::GetTaggingTime()
{
    return TDRVAudioFileHelper::GetDateItem(FirstValue(FTaggingTimeList));
}

TDRVAudioFileDateRecord TDRVAudioFileVorbisCommentPropertyGetter::GetReleaseDate()
{
    return TDRVAudioFileHelper::GetDateItem(FirstValue(FReleaseDateList));
}

void TDRVAudioFileVorbisCommentPropertyGetter::GetContentLists(QStringList& AResult) const
{
    // Any earlier content is discarded. Each XML fragment becomes its own string, in table order.
    AResult.clear();
    AResult << QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmldata id=\"Velkin Vorbis Definitions\"><entries>");
    for (const KeyListDefinition& definition : kKeyLists) {
        // Entry names and keys are escaped, and the keys come from this getter's own member lists.
        AResult << QStringLiteral("<entry name=\"%1\">")
                       .arg(TDRVXMLHelper::PrepareXMLString(QString::fromLatin1(definition.entry)));
        for (const QString& key : this->*definition.list)
            AResult << QStringLiteral("<field name=\"%1\"/>").arg(TDRVXMLHelper::PrepareXMLString(key));
        AResult << QStringLiteral("</entry>");
    }
    AResult << QStringLiteral("</entries></xmldata>");
}
