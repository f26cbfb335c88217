/*
 * Answers the generic tag properties by reading the text of one INFO key per property through the
 * tag iterator. Numeric properties parse that text, and track and disc pairs go through the shared
 * track splitter. Dates are parsed by the date helper. Track numbers fall back from TRKN to ITRK.
 * The MusicBrainz, AcoustID and AccurateRip properties read no key and always give an empty
 * string.
 */
#include "taglib/tags/riff/DRVWavPropertyGetter.h"

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/DRVAudioFileHelper.h"

QString TDRVWavPropertyGetter::Text(const char* AKey) const
{
    // With no iterator, every text-based property comes back empty or at its fallback.
    if (!FIterator)
        return QString();
    // A field found under the key that is not a text field also gives an empty string.
    const auto* field
        = dynamic_cast<const TDRVAbstractTextField*>(FIterator->GetIteratorItemByKey(QLatin1String(AKey)));
    return field ? field->Content() : QString();
}

TDRVAudioFileTrackRecord TDRVWavPropertyGetter::NumberPair(const char* AKey) const
{
    // Empty text returns a default record rather than being handed to the splitter.
    const QString text = Text(AKey);
    if (text.isEmpty())
        return TDRVAudioFileTrackRecord();
    return TDRVAudioFileHelper::SplitTrackIntoParts(text);
}

int TDRVWavPropertyGetter::Number(const char* AKey, int AFallback) const
{
    bool ok = false;
    // Parsed in base 10: "12" gives 12, while "" or "12a" fails and gives AFallback.
    const int value = Text(AKey).toInt(&ok, 10);
    return ok ? value : AFallback;
}

QString TDRVWavPropertyGetter::GetArtist()
{
    return Text("IART");
}
QString TDRVWavPropertyGetter::GetTitle()
{
    return Text("INAM");
}
QString TDRVWavPropertyGetter::GetISRC()
{
    return Text("ISRC");
}
QString TDRVWavPropertyGetter::GetAlbum()
{
    return Text("IPRD");
}
QString TDRVWavPropertyGetter::GetComment()
{
    return Text("ICMT");
}
QString TDRVWavPropertyGetter::GetGenre()
{
    return Text("IGNR");
}
QString TDRVWavPropertyGetter::GetLyrics()
{
    return Text("LYRI");
}
QString TDRVWavPropertyGetter::GetFeaturedArtist()
{
    return Text("FTAR");
}
QString TDRVWavPropertyGetter::GetSubtitle()
{
    return Text("SUBT");
}
QString TDRVWavPropertyGetter::GetAlbumArtist()
{
    return Text("IAAR");
}
QString TDRVWavPropertyGetter::GetRemix()
{
    // REMX is not in TDRVWAVCommentField's managed key list, so such a field is one the writer
    // carries over rather than writes itself.
    return Text("REMX");
}
QString TDRVWavPropertyGetter::GetArtistSortOrder()
{
    return Text("ARTS");
}
QString TDRVWavPropertyGetter::GetAlbumSortOrder()
{
    return Text("ALBS");
}
QString TDRVWavPropertyGetter::GetTitleSortOrder()
{
    return Text("TITS");
}
QString TDRVWavPropertyGetter::GetBandOrchestra()
{
    return Text("BAOR");
}
QString TDRVWavPropertyGetter::GetBiography()
{
    return Text("BIOG");
}
QString TDRVWavPropertyGetter::GetBPM()
{
    // The raw text is returned, without the BPM formatting the Vorbis getter applies.
    return Text("IBPM");
}
QString TDRVWavPropertyGetter::GetComposer()
{
    return Text("IMUS");
}
QString TDRVWavPropertyGetter::GetConductor()
{
    return Text("COND");
}
QString TDRVWavPropertyGetter::GetCopyright()
{
    return Text("ICOP");
}
QString TDRVWavPropertyGetter::GetEncodedBy()
{
    return Text("ITCH");
}
QString TDRVWavPropertyGetter::GetLyricist()
{
    return Text("IWRI");
}
QString TDRVWavPropertyGetter::GetMood()
{
    return Text("MOOD");
}
QString TDRVWavPropertyGetter::GetOriginalFilename()
{
    return Text("ORFN");
}
QString TDRVWavPropertyGetter::GetPreference()
{
    return Text("PREF");
}
QString TDRVWavPropertyGetter::GetPublisher()
{
    // The publisher is read from ICMS.
    return Text("ICMS");
}
QString TDRVWavPropertyGetter::GetSituation()
{
    return Text("SITU");
}
QString TDRVWavPropertyGetter::GetStudio()
{
    return Text("ISTD");
}
QString TDRVWavPropertyGetter::GetTempo()
{
    return Text("TMPO");
}
QString TDRVWavPropertyGetter::GetOriginalTitle()
{
    return Text("ORTI");
}
QString TDRVWavPropertyGetter::GetOriginalArtist()
{
    return Text("ORAR");
}
QString TDRVWavPropertyGetter::GetArtistURL()
{
    return Text("WART");
}
QString TDRVWavPropertyGetter::GetAudioFileURL()
{
    return Text("WAFL");
}
QString TDRVWavPropertyGetter::GetOriginalLyricist()
{
    return Text("OLYR");
}
QString TDRVWavPropertyGetter::GetLanguage()
{
    return Text("ILNG");
}
QString TDRVWavPropertyGetter::GetPartOfSeries()
{
    return Text("PAOS");
}
QString TDRVWavPropertyGetter::GetSubtracks()
{
    return Text("SBTR");
}

int TDRVWavPropertyGetter::GetCurrentTrack()
{
    // ITRK is asked only when TRKN is missing, empty or has a current part that is not positive.
    // The total is chosen independently below, so the current can come from TRKN while the total
    // comes from ITRK.
    const int current = NumberPair("TRKN").Current;
    return current > 0 ? current : NumberPair("ITRK").Current;
}

int TDRVWavPropertyGetter::GetTotalTrack()
{
    const int total = NumberPair("TRKN").Total;
    return total > 0 ? total : NumberPair("ITRK").Total;
}

int TDRVWavPropertyGetter::GetCurrentCD()
{
    // Disc numbers come only from DISC, with no second key.
    return NumberPair("DISC").Current;
}
int TDRVWavPropertyGetter::GetTotalCD()
{
    return NumberPair("DISC").Total;
}
int TDRVWavPropertyGetter::GetRating()
{
    // -1 marks an absent or unparsable IRTD, keeping it apart from a stored 0.
    return Number("IRTD", -1);
}
int TDRVWavPropertyGetter::GetObscure()
{
    return Number("OBSC", -1);
}

TReleaseType TDRVWavPropertyGetter::GetReleaseType()
{
    // The parsed number is cast to the enum as it is; rtUndefined is used only when RELT is absent
    // or not a number.
    return TReleaseType(Number("RELT", int(TReleaseType::rtUndefined)));
}

TTrackQuality TDRVWavPropertyGetter::GetQuality()
{
    // As with the release type, the number is cast directly, and tqUndefined is the fallback.
    return TTrackQuality(Number("QUAL", int(TTrackQuality::tqUndefined)));
}

QString TDRVWavPropertyGetter::GetAlbumSubtitle()
{
    return Text("ALSU");
}
QString TDRVWavPropertyGetter::GetAlbumID()
{
    return Text("ALBI");
}
QString TDRVWavPropertyGetter::GetMedia()
{
    return Text("IMED");
}
QString TDRVWavPropertyGetter::GetSoftwareSettings()
{
    return Text("ISFT");
}
QString TDRVWavPropertyGetter::GetAlbumArtistSortOrder()
{
    // AARS, the VCF keys, TKEY, MART and PUID are also outside the managed key list, so the writer
    // carries them over unchanged.
    return Text("AARS");
}
QString TDRVWavPropertyGetter::GetCustomTagField1()
{
    return Text("VCF1");
}
QString TDRVWavPropertyGetter::GetCustomTagField2()
{
    return Text("VCF2");
}
QString TDRVWavPropertyGetter::GetCustomTagField3()
{
    return Text("VCF3");
}
QString TDRVWavPropertyGetter::GetCustomTagField4()
{
    return Text("VCF4");
}
QString TDRVWavPropertyGetter::GetCustomTagField5()
{
    return Text("VCF5");
}
QString TDRVWavPropertyGetter::GetInitialKey()
{
    return Text("TKEY");
}
QString TDRVWavPropertyGetter::GetContentGroupDescription()
{
    return Text("CGDE");
}
QString TDRVWavPropertyGetter::GetCommercialURL()
{
    return Text("WCOM");
}
QString TDRVWavPropertyGetter::GetRadioStationURL()
{
    return Text("WRST");
}
QString TDRVWavPropertyGetter::GetPublisherURL()
{
    return Text("WPUB");
}

QString TDRVWavPropertyGetter::GetTIPL()
{
    // TIPL and TMCL text is passed through the null-separated list splitter before it is returned.
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text("TIPL"));
}

QString TDRVWavPropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text("TMCL"));
}

QString TDRVWavPropertyGetter::GetOwner()
{
    return Text("OWNE");
}
QString TDRVWavPropertyGetter::GetProducedNotice()
{
    return Text("IPRO");
}
QString TDRVWavPropertyGetter::GetCatalogNumber()
{
    return Text("CATN");
}
QString TDRVWavPropertyGetter::GetMultipleArtists()
{
    return Text("MART");
}

TDRVAudioFileDateRecord TDRVWavPropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text("ORGY"));
}

TDRVAudioFileDateRecord TDRVWavPropertyGetter::GetRecordingDate()
{
    // The recording date is read from RECY, while the release date below comes from ICRD.
    return TDRVAudioFileHelper::GetDateItem(Text("RECY"));
}

TDRVAudioFileDateRecord TDRVWavPropertyGetter::GetTaggingTime()
{
    return TDRVAudioFileHelper::GetDateItem(Text("TDTG"));
}

TDRVAudioFileDateRecord TDRVWavPropertyGetter::GetReleaseDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text("ICRD"));
}

QString TDRVWavPropertyGetter::GetPUID()
{
    return Text("PUID");
}
QString TDRVWavPropertyGetter::GetMusicBrainzArtistID()
{
    // No INFO key is read for the MusicBrainz, AcoustID and AccurateRip identifiers.
    return QString();
}
QString TDRVWavPropertyGetter::GetMusicBrainzAlbumID()
{
    return QString();
}
QString TDRVWavPropertyGetter::GetMusicBrainzRecordingID()
{
    return QString();
}
QString TDRVWavPropertyGetter::GetAcoustIDFingerprint()
{
    return QString();
}
QString TDRVWavPropertyGetter::GetAcoustID()
{
    return QString();
}
QString TDRVWavPropertyGetter::GetAccurateRipId()
{
    return QString();
}
