/*
 * Maps the system's properties onto APEv2 item keys, reading values through the iterator the tag
 * shares with it. Most getters take one key, or try a plain key and then its "V2_" form through
 * FirstValue, where an empty value counts as missing. Numeric getters parse with IntegerValue, and
 * dates and number pairs go through TDRVAudioFileHelper. The rating does not come from an item but
 * from the list BuildRatings fills in the iterator, so GetRating sees it only after the tag has
 * loaded.
 */
#include "taglib/tags/apev2/DRVAudioFileAPEv2PropertyGetter.h"

#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"

// FAPEv2Iterator keeps the derived type for the rating list; the base holds the same object as
// FIterator for lookups by key.
TDRVAudioFileAPEv2PropertyGetter::TDRVAudioFileAPEv2PropertyGetter(TAPEv2TagIterator* AIterator)
    : TDRVAudioFileAbstractPropertyGetter(AIterator)
    , FAPEv2Iterator(AIterator)
{
}

QString TDRVAudioFileAPEv2PropertyGetter::Value(const QString& AKey) const
{
    // Picture items pass this cast too, since they share the text base; their Content is empty, so
    // they answer "" like a missing key.
    const auto* field = dynamic_cast<const TDRVAbstractTextField*>(FIterator->GetIteratorItemByKey(AKey));
    return field ? field->Content() : QString();
}

QString TDRVAudioFileAPEv2PropertyGetter::FirstValue(const QStringList& AKeys) const
{
    // Keys are tried in order and the first non-empty value wins: with "Lyrics" empty and
    // "V2_Lyrics" set, GetLyrics answers the latter.
    for (const QString& key : AKeys) {
        const QString value = Value(key);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

int TDRVAudioFileAPEv2PropertyGetter::IntegerValue(const QString& AKey) const
{
    bool ok = false;
    // Decimal only, and the whole text must be a number: "12" gives 12, while "12a", "" and a
    // missing key give 0.
    const int value = Value(AKey).toInt(&ok, 10);
    return ok ? value : 0;
}

int TDRVAudioFileAPEv2PropertyGetter::IntegerValueOrFallback(const QString& AKey, const QString& AFallback) const
{
    const int value = IntegerValue(AKey);
    // 0 stands for missing, so a stored "0" under the first key cannot hide a nonzero value under
    // the fallback.
    return value != 0 ? value : IntegerValue(AFallback);
}

QString TDRVAudioFileAPEv2PropertyGetter::GetArtist()
{
    // Single-key getters like this one have no "V2_" fallback; an empty item answers "" just as a
    // missing one does.
    return Value(QStringLiteral("Artist"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetTitle()
{
    return Value(QStringLiteral("Title"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetISRC()
{
    return Value(QStringLiteral("V2_ISRC"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbum()
{
    return Value(QStringLiteral("Album"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetComment()
{
    return Value(QStringLiteral("Comment"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetGenre()
{
    return Value(QStringLiteral("Genre"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetLyrics()
{
    // Only "Lyrics" is among the mapped keys; "V2_Lyrics" is read as a fallback and is carried
    // over on rebuild like any unmapped item.
    return FirstValue({ QStringLiteral("Lyrics"), QStringLiteral("V2_Lyrics") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetFeaturedArtist()
{
    return Value(QStringLiteral("V2_FeaturedArtist"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetSubtitle()
{
    return Value(QStringLiteral("Subtitle"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbumArtist()
{
    return FirstValue({ QStringLiteral("AlbumArtist"), QStringLiteral("V2_AlbumArtist") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetRemix()
{
    return FirstValue({ QStringLiteral("Remix"), QStringLiteral("V2_Remix") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetArtistSortOrder()
{
    return FirstValue({ QStringLiteral("ArtistSortOrder"), QStringLiteral("V2_ArtistSortOrder") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbumSortOrder()
{
    return FirstValue({ QStringLiteral("AlbumSortOrder"), QStringLiteral("V2_AlbumSortOrder") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetTitleSortOrder()
{
    return FirstValue({ QStringLiteral("TitleSortOrder"), QStringLiteral("V2_TitleSortOrder") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetBandOrchestra()
{
    return FirstValue({ QStringLiteral("BandOrchestra"), QStringLiteral("V2_BandOrchestra") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetBiography()
{
    return Value(QStringLiteral("Bibliography"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetComposer()
{
    return Value(QStringLiteral("Composer"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetConductor()
{
    return Value(QStringLiteral("Conductor"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCopyright()
{
    return Value(QStringLiteral("Copyright"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetEncodedBy()
{
    return FirstValue({ QStringLiteral("EncodedBy"), QStringLiteral("V2_EncodedBy") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetLyricist()
{
    return FirstValue({ QStringLiteral("Lyricist"), QStringLiteral("V2_Lyricist") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMood()
{
    return FirstValue({ QStringLiteral("Mood"), QStringLiteral("V2_Mood") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetOriginalFilename()
{
    return FirstValue({ QStringLiteral("OriginalFilename"), QStringLiteral("V2_OriginalFilename") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetPreference()
{
    return FirstValue({ QStringLiteral("Preference"), QStringLiteral("V2_Preference") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetPublisher()
{
    return Value(QStringLiteral("Publisher"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetSituation()
{
    return FirstValue({ QStringLiteral("Situation"), QStringLiteral("V2_Situation") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetStudio()
{
    return Value(QStringLiteral("Record Location"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetTempo()
{
    return FirstValue({ QStringLiteral("Tempo"), QStringLiteral("V2_Tempo") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetOriginalTitle()
{
    return FirstValue({ QStringLiteral("OriginalTitle"), QStringLiteral("V2_OriginalTitle") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetOriginalArtist()
{
    return FirstValue({ QStringLiteral("OriginalArtist"), QStringLiteral("V2_OriginalArtist") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetArtistURL()
{
    return FirstValue({ QStringLiteral("ArtistURL"), QStringLiteral("V2_ArtistURL") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAudioFileURL()
{
    return FirstValue({ QStringLiteral("AudioFileURL"), QStringLiteral("V2_AudioFileURL") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetOriginalLyricist()
{
    return FirstValue({ QStringLiteral("OriginalLyricist"), QStringLiteral("V2_OriginalLyricist") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetLanguage()
{
    return Value(QStringLiteral("Language"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetPartOfSeries()
{
    return FirstValue({ QStringLiteral("PartOfSeries"), QStringLiteral("V2_PartOfSeries") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbumSubtitle()
{
    return FirstValue({ QStringLiteral("SetSubtitle"), QStringLiteral("V2_SetSubtitle") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbumID()
{
    return Value(QStringLiteral("V2_AlbumGUID"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMedia()
{
    return FirstValue({ QStringLiteral("Media"), QStringLiteral("V2_Media") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetSoftwareSettings()
{
    return FirstValue({ QStringLiteral("SoftwareSettings"), QStringLiteral("V2_SoftwareSettings") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAlbumArtistSortOrder()
{
    // Unlike the other pairs, the fallback's name is not "V2_" plus the first key.
    return FirstValue({ QStringLiteral("AlbumArtistSort"), QStringLiteral("V2_AlbumArtistSO") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCustomTagField1()
{
    return FirstValue({ QStringLiteral("Custom1"), QStringLiteral("V2_Custom1") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCustomTagField2()
{
    return FirstValue({ QStringLiteral("Custom2"), QStringLiteral("V2_Custom2") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCustomTagField3()
{
    return FirstValue({ QStringLiteral("Custom3"), QStringLiteral("V2_Custom3") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCustomTagField4()
{
    return FirstValue({ QStringLiteral("Custom4"), QStringLiteral("V2_Custom4") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCustomTagField5()
{
    return FirstValue({ QStringLiteral("Custom5"), QStringLiteral("V2_Custom5") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetInitialKey()
{
    return Value(QStringLiteral("InitialKey"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetContentGroupDescription()
{
    return FirstValue({ QStringLiteral("ContentGroupDescription"), QStringLiteral("V2_ContentGroupDescription") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCommercialURL()
{
    return FirstValue({ QStringLiteral("CommercialURL"), QStringLiteral("V2_CommercialURL") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetRadioStationURL()
{
    return FirstValue({ QStringLiteral("RadioStationURL"), QStringLiteral("V2_RadioStationURL") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetPublisherURL()
{
    return FirstValue({ QStringLiteral("PublisherURL"), QStringLiteral("V2_PublisherURL") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetOwner()
{
    return FirstValue({ QStringLiteral("FileOwner"), QStringLiteral("V2_FileOwner") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetProducedNotice()
{
    return FirstValue({ QStringLiteral("ProducedNotice"), QStringLiteral("V2_ProducedNotice") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetCatalogNumber()
{
    return FirstValue({ QStringLiteral("CatalogNumber"), QStringLiteral("V2_CatalogNumber") });
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMultipleArtists()
{
    return Value(QStringLiteral("V2_MultipleArtists"));
}

TDRVAudioFileDateRecord TDRVAudioFileAPEv2PropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(FirstValue({ QStringLiteral("OriginalRecordingDate"), QStringLiteral("V2_OriginalRecordingDate") }));
}

TDRVAudioFileDateRecord TDRVAudioFileAPEv2PropertyGetter::GetRecordingDate()
{
    // Year is tried first; the first non-empty text is the one parsed, so a Year that does not
    // parse is not replaced by Record Date.
    return TDRVAudioFileHelper::GetDateItem(FirstValue({ QStringLiteral("Year"), QStringLiteral("Record Date") }));
}

TDRVAudioFileDateRecord TDRVAudioFileAPEv2PropertyGetter::GetTaggingTime()
{
    // A single-key FirstValue reads the same as Value.
    return TDRVAudioFileHelper::GetDateItem(FirstValue({ QStringLiteral("V2_TaggingTime") }));
}

TDRVAudioFileDateRecord TDRVAudioFileAPEv2PropertyGetter::GetReleaseDate()
{
    return TDRVAudioFileHelper::GetDateItem(FirstValue({ QStringLiteral("ReleaseYear"), QStringLiteral("V2_ReleaseYear") }));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetPUID()
{
    // The external identifiers below are each read by one exact key; none is in the mapped key
    // list, so IsCopyNeeded carries them over on rebuild.
    return Value(QStringLiteral("Musicip_Puid"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMusicBrainzArtistID()
{
    return Value(QStringLiteral("Musicbrainz_Artistid"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMusicBrainzAlbumID()
{
    return Value(QStringLiteral("Musicbrainz_Albumid"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetMusicBrainzRecordingID()
{
    return Value(QStringLiteral("Musicbrainz_Trackid"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAcoustIDFingerprint()
{
    return Value(QStringLiteral("Acoustid_Fingerprint"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAcoustID()
{
    return Value(QStringLiteral("Acoustid_Id"));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetAccurateRipId()
{
    return Value(QStringLiteral("AccurateRipDiscID"));
}

// The text before the first "." ("120.5" gives "120").
QString TDRVAudioFileAPEv2PropertyGetter::GetBPM()
{
    const QString value
        = FirstValue({ QStringLiteral("V2_BPM"), QStringLiteral("BPM"), QStringLiteral("MM/BPM"), QStringLiteral("WM/BPM") });
    // section keeps the whole text when there is no ".", and "" stays "". "V2_BPM" is tried before
    // the other three keys.
    return value.section(QLatin1Char('.'), 0, 0);
}

// The list is stored with U+0000 before each line feed; the lines come back as CR LF.
QString TDRVAudioFileAPEv2PropertyGetter::GetSubtracks()
{
    QString value = Value(QStringLiteral("V2_Subtracks"));
    // Example: "a", U+0000, LF, "b" becomes "a", CR, LF, "b"; a bare LF is left as it is.
    return value.replace(QString(QChar(0)) + QLatin1Char('\n'), QStringLiteral("\r\n"));
}

int TDRVAudioFileAPEv2PropertyGetter::GetCurrentTrack()
{
    // Only "Track" is read; unlike the CD getters there is no second key.
    return TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("Track"))).Current;
}

int TDRVAudioFileAPEv2PropertyGetter::GetTotalTrack()
{
    // Reads the same item as GetCurrentTrack, taking the other half of the pair.
    return TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("Track"))).Total;
}

int TDRVAudioFileAPEv2PropertyGetter::GetCurrentCD()
{
    const TDRVAudioFileTrackRecord cd = TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("CD")));
    // When the CD item yields no current part above 0, "V2_CD" decides, even if it gives 0 too.
    if (cd.Current > 0)
        return cd.Current;
    return TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("V2_CD"))).Current;
}

int TDRVAudioFileAPEv2PropertyGetter::GetTotalCD()
{
    const TDRVAudioFileTrackRecord cd = TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("CD")));
    // Current and total fall back separately, so the two can come from different items.
    if (cd.Total > 0)
        return cd.Total;
    return TDRVAudioFileHelper::SplitTrackIntoParts(Value(QStringLiteral("V2_CD"))).Total;
}

// The owner "Default" wins; otherwise the first rating; 0 without any.
int TDRVAudioFileAPEv2PropertyGetter::GetRating()
{
    // FindRating ignores case, so "default" counts too; GetRating(0) below cannot throw because
    // the count is checked first.
    if (const TAPERating* rating = FAPEv2Iterator->FindRating(QStringLiteral("Default")))
        return rating->Rating;
    return FAPEv2Iterator->RatingCount() > 0 ? FAPEv2Iterator->GetRating(0)->Rating : 0;
}

int TDRVAudioFileAPEv2PropertyGetter::GetObscure()
{
    // A nonzero "Obscure" wins; otherwise "V2_Obscure", and 0 when neither holds a number.
    return IntegerValueOrFallback(QStringLiteral("Obscure"), QStringLiteral("V2_Obscure"));
}

TReleaseType TDRVAudioFileAPEv2PropertyGetter::GetReleaseType()
{
    // 0 from both keys matches GetExists, which treats a ReleaseType of "0" as not set.
    return TReleaseType(IntegerValueOrFallback(QStringLiteral("ReleaseType"), QStringLiteral("V2_ReleaseType")));
}

TTrackQuality TDRVAudioFileAPEv2PropertyGetter::GetQuality()
{
    // Likewise a Quality of "0" is absent on save and 0 here, so both sides read 0 as not set.
    return TTrackQuality(IntegerValueOrFallback(QStringLiteral("Quality"), QStringLiteral("V2_Quality")));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetTIPL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Value(QStringLiteral("V2_TIPL")));
}

QString TDRVAudioFileAPEv2PropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Value(QStringLiteral("V2_TMCL")));
}
