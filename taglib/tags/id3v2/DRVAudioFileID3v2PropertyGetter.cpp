/*
 * Answers the generic properties from the frames of an ID3v2 tag through its iterator. Standard
 * text and URL frames are found by their four-character ID, and user text (TXXX) and comment
 * (COMM) frames by their description. USLT, POPM and UFID frames feed the lyrics, rating and
 * recording ID. Many properties try several frames in a fixed order and take the first non-empty
 * text, so a missing frame and an empty one read the same, except for the three properties that
 * check whether a TXXX frame is present. Track, disc and date texts are handed to shared helpers
 * that split and parse them.
 */
#include "taglib/tags/id3v2/DRVAudioFileID3v2PropertyGetter.h"

#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

namespace {

// The owner identifier of the MusicBrainz service in its UFID frames.
const char kMusicBrainzOwner[] = "http://musicbrainz.org";

} // namespace

// The iterator goes to the base class and is also kept with its ID3v2 type, for the TXXX, COMM,
// USLT, POPM and UFID lookups.
TDRVAudioFileID3v2PropertyGetter::TDRVAudioFileID3v2PropertyGetter(TID3v2TagIterator* AIterator)
    : TDRVAudioFileAbstractPropertyGetter(AIterator), FID3v2Iterator(AIterator)
{
}

QString TDRVAudioFileID3v2PropertyGetter::Text(const char* AKey) const
{
    // An empty tag skips the lookup; a missing frame, or one with that ID that is not a text
    // frame, also gives an empty text.
    if (FID3v2Iterator->Count() == 0)
        return {};
    const auto* frame
        = FID3v2Iterator->GetIteratorItemOfKind<const TDRVID3v2TextField>(QLatin1String(AKey));
    return frame ? frame->Content() : QString();
}

QString TDRVAudioFileID3v2PropertyGetter::URL(const char* AKey) const
{
    // Only web frames count; a frame with that ID of another kind gives an empty text.
    if (FID3v2Iterator->Count() == 0)
        return {};
    const auto* frame
        = FID3v2Iterator->GetIteratorItemOfKind<const TDRVID3v2WebField>(QLatin1String(AKey));
    return frame ? frame->URL() : QString();
}

QString TDRVAudioFileID3v2PropertyGetter::TXXX(const char* ADescription) const
{
    // Looks up the TXXX frame with that description; no TXXX frames, or none with that
    // description, gives an empty text.
    if (FID3v2Iterator->TXXXCount() == 0)
        return {};
    const TDRVID3v2TXXXWXXXField* frame = FID3v2Iterator->FindTXXXFrame(QLatin1String(ADescription));
    return frame ? frame->Content() : QString();
}

QString TDRVAudioFileID3v2PropertyGetter::COMM(const char* ADescription) const
{
    // The same for COMM frames, matched by description.
    if (FID3v2Iterator->COMMCount() == 0)
        return {};
    const TDRVID3v2CommentField* frame = FID3v2Iterator->FindCOMMFrame(QLatin1String(ADescription));
    return frame ? frame->Content() : QString();
}

TDRVAudioFileTrackRecord TDRVAudioFileID3v2PropertyGetter::Track(const char* AKey) const
{
    // The frame text is split by the helper; each call reads and splits the frame again.
    return TDRVAudioFileHelper::SplitTrackIntoParts(Text(AKey));
}

QString TDRVAudioFileID3v2PropertyGetter::CustomField(int ANumber) const
{
    const QByteArray number = QByteArray::number(ANumber);
    // The number is appended to both descriptions, so 3 gives a TXXX description ending in "Field
    // 3" and a COMM description ending in "Custom3"; the COMM frame is read only when the TXXX
    // text is empty.
    QString value = TXXX(QByteArray("#Velkin Custom Field " + number).constData());
    if (value.isEmpty())
        value = COMM(QByteArray("Songs-DB_Custom" + number).constData());
    return value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetArtist() { return Text("TPE1"); }
QString TDRVAudioFileID3v2PropertyGetter::GetTitle() { return Text("TIT2"); }
QString TDRVAudioFileID3v2PropertyGetter::GetISRC() { return Text("TSRC"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAlbum() { return Text("TALB"); }

QString TDRVAudioFileID3v2PropertyGetter::GetComment()
{
    // Order: a TXXX frame described "Comment", then the system's own TXXX, then the first COMM
    // frame that has no description but does have text.
    QString value = TXXX("Comment");
    if (value.isEmpty())
        value = TXXX("#Velkin Comment");
    if (value.isEmpty()) {
        // Other programs keep the comment in a COMM frame without a description.
        for (int i = 0; i < FID3v2Iterator->COMMCount(); ++i) {
            const TDRVID3v2CommentField* comment = FID3v2Iterator->GetCOMM(i);
            if (comment->Description().isEmpty() && !comment->Content().isEmpty())
                return comment->Content();
        }
    }
    return value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetGenre()
{
    const QString genre = Text("TCON");
    // An empty TCON is returned as it is, without going through the genre translation.
    return genre.isEmpty() ? genre : TID3v2TagHelper::TranslateGenre(genre);
}

QString TDRVAudioFileID3v2PropertyGetter::GetLyrics()
{
    QString value;
    // Only the first USLT frame is read; the TXXX "LYRICS" is the fallback when it is missing or
    // empty.
    if (const TDRVID3v2USLTField* lyrics = FID3v2Iterator->GetUSLT(0))
        value = lyrics->Content();
    if (value.isEmpty())
        value = TXXX("LYRICS");
    return value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetFeaturedArtist() { return TXXX("#Velkin Featured Artist"); }
QString TDRVAudioFileID3v2PropertyGetter::GetSubtitle() { return Text("TIT3"); }

QString TDRVAudioFileID3v2PropertyGetter::GetAlbumArtist()
{
    // Three TXXX descriptions are tried in this order.
    QString value = TXXX("AlbumArtist");
    if (value.isEmpty())
        value = TXXX("Album Artist");
    if (value.isEmpty())
        value = TXXX("#Velkin2 AlbumArtist");
    return value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetRemix() { return Text("TPE4"); }
QString TDRVAudioFileID3v2PropertyGetter::GetArtistSortOrder() { return Text("TSOP"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAlbumSortOrder() { return Text("TSOA"); }
QString TDRVAudioFileID3v2PropertyGetter::GetTitleSortOrder() { return Text("TSOT"); }
QString TDRVAudioFileID3v2PropertyGetter::GetBandOrchestra() { return Text("TPE2"); }
QString TDRVAudioFileID3v2PropertyGetter::GetBiography() { return COMM("MusicMatch_Bio"); }
QString TDRVAudioFileID3v2PropertyGetter::GetBPM() { return Text("TBPM"); }
QString TDRVAudioFileID3v2PropertyGetter::GetComposer() { return Text("TCOM"); }
QString TDRVAudioFileID3v2PropertyGetter::GetConductor() { return Text("TPE3"); }
QString TDRVAudioFileID3v2PropertyGetter::GetCopyright() { return Text("TCOP"); }
QString TDRVAudioFileID3v2PropertyGetter::GetEncodedBy() { return Text("TENC"); }
QString TDRVAudioFileID3v2PropertyGetter::GetLyricist() { return Text("TEXT"); }

QString TDRVAudioFileID3v2PropertyGetter::GetMood()
{
    const QString value = Text("TMOO");
    // The TMOO frame wins; the COMM frame is read only when TMOO is empty.
    return value.isEmpty() ? COMM("MusicMatch_Mood") : value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetOriginalFilename() { return Text("TOFN"); }

// A present TXXX wins even when empty; the comment of the older program is the fallback only
// when the TXXX is missing.
QString TDRVAudioFileID3v2PropertyGetter::GetPreference()
{
    if (FID3v2Iterator->FindTXXXFrame(QStringLiteral("PREFERENCE")))
        return TXXX("PREFERENCE");
    return COMM("MusicMatch_Preference");
}

QString TDRVAudioFileID3v2PropertyGetter::GetPublisher() { return Text("TPUB"); }

QString TDRVAudioFileID3v2PropertyGetter::GetSituation()
{
    // Same rule as GetPreference: a present but empty SITUATION frame gives an empty text and
    // hides the comment.
    if (FID3v2Iterator->FindTXXXFrame(QStringLiteral("SITUATION")))
        return TXXX("SITUATION");
    return COMM("MusicMatch_Situation");
}

QString TDRVAudioFileID3v2PropertyGetter::GetStudio() { return Text("TSTU"); }

QString TDRVAudioFileID3v2PropertyGetter::GetTempo()
{
    // Same rule again for TEMPO.
    if (FID3v2Iterator->FindTXXXFrame(QStringLiteral("TEMPO")))
        return TXXX("TEMPO");
    return COMM("MusicMatch_Tempo");
}

QString TDRVAudioFileID3v2PropertyGetter::GetOriginalTitle() { return Text("TOAL"); }
QString TDRVAudioFileID3v2PropertyGetter::GetOriginalArtist() { return Text("TOPE"); }
QString TDRVAudioFileID3v2PropertyGetter::GetArtistURL() { return URL("WOAR"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAudioFileURL() { return URL("WOAF"); }
QString TDRVAudioFileID3v2PropertyGetter::GetOriginalLyricist() { return Text("TOLY"); }
QString TDRVAudioFileID3v2PropertyGetter::GetLanguage() { return Text("TLAN"); }

QString TDRVAudioFileID3v2PropertyGetter::GetPartOfSeries()
{
    const QString value = TXXX("PartOfSeries");
    return value.isEmpty() ? TXXX("#Velkin2 PartOfSeries") : value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetSubtracks() { return TXXX("#Velkin2 MixTag"); }
// The track number and total come from TRCK, and the disc number and total from TPOS, each parsed
// on its own call.
int TDRVAudioFileID3v2PropertyGetter::GetCurrentTrack() { return Track("TRCK").Current; }
int TDRVAudioFileID3v2PropertyGetter::GetTotalTrack() { return Track("TRCK").Total; }
int TDRVAudioFileID3v2PropertyGetter::GetCurrentCD() { return Track("TPOS").Current; }
int TDRVAudioFileID3v2PropertyGetter::GetTotalCD() { return Track("TPOS").Total; }

// The rating byte of the first POPM frame, 0 without one.
int TDRVAudioFileID3v2PropertyGetter::GetRating()
{
    const TDRVID3v2POPMField* popm = FID3v2Iterator->GetPOPM(0);
    return popm ? popm->Rating() : 0;
}

// 0 when absent or not a number.
int TDRVAudioFileID3v2PropertyGetter::GetObscure()
{
    QString value = TXXX("Obscure");
    if (value.isEmpty())
        value = TXXX("#Velkin Obscure");
    int number = 0;
    return TID3v2TagHelper::ParseDecimal(value, number) ? number : 0;
}

TReleaseType TDRVAudioFileID3v2PropertyGetter::GetReleaseType()
{
    // The first non-empty text of three TXXX descriptions is parsed; text that is not a number, or
    // a number below 0 or above rtEP, gives rtUndefined, and any other number is cast straight to
    // the enum, so the stored numbers follow the enum's order.
    QString value = TXXX("ReleaseType");
    if (value.isEmpty())
        value = TXXX("#Velkin2 ReleaseType");
    if (value.isEmpty())
        value = TXXX("V2_RELEASE_TYPE");
    int number = 0;
    if (!TID3v2TagHelper::ParseDecimal(value, number) || number < 0 || number > int(TReleaseType::rtEP))
        return TReleaseType::rtUndefined;
    return TReleaseType(number);
}

TTrackQuality TDRVAudioFileID3v2PropertyGetter::GetQuality()
{
    // Only these five exact, case-sensitive texts are recognised; any other text, including an
    // empty one, gives tqUndefined. This COMM description differs from the one GetPreference
    // reads.
    const QString value = COMM("Songs-DB_Preference");
    if (value == QLatin1String("Excellent copy"))
        return TTrackQuality::tqExcellent;
    if (value == QLatin1String("Very good copy"))
        return TTrackQuality::tqVeryGood;
    if (value == QLatin1String("Good copy"))
        return TTrackQuality::tqGood;
    if (value == QLatin1String("Fair copy"))
        return TTrackQuality::tqFair;
    if (value == QLatin1String("Poor copy"))
        return TTrackQuality::tqPoor;
    return TTrackQuality::tqUndefined;
}

QString TDRVAudioFileID3v2PropertyGetter::GetAlbumSubtitle() { return Text("TSST"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAlbumID() { return TXXX("#Velkin AlbumID"); }

QString TDRVAudioFileID3v2PropertyGetter::GetMedia()
{
    const QString media = Text("TMED");
    // An empty TMED skips the media translation.
    return media.isEmpty() ? media : TID3v2TagHelper::TranslateMedia(media);
}

QString TDRVAudioFileID3v2PropertyGetter::GetSoftwareSettings() { return Text("TSSE"); }

QString TDRVAudioFileID3v2PropertyGetter::GetAlbumArtistSortOrder()
{
    // The system's own TXXX wins over the standard TSO2 frame.
    const QString value = TXXX("#Velkin Album Artist Sort Order");
    return value.isEmpty() ? Text("TSO2") : value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetCustomTagField1() { return CustomField(1); }
QString TDRVAudioFileID3v2PropertyGetter::GetCustomTagField2() { return CustomField(2); }
QString TDRVAudioFileID3v2PropertyGetter::GetCustomTagField3() { return CustomField(3); }
QString TDRVAudioFileID3v2PropertyGetter::GetCustomTagField4() { return CustomField(4); }
QString TDRVAudioFileID3v2PropertyGetter::GetCustomTagField5() { return CustomField(5); }
QString TDRVAudioFileID3v2PropertyGetter::GetInitialKey() { return Text("TKEY"); }
QString TDRVAudioFileID3v2PropertyGetter::GetContentGroupDescription() { return Text("TIT1"); }
QString TDRVAudioFileID3v2PropertyGetter::GetCommercialURL() { return URL("WCOM"); }
QString TDRVAudioFileID3v2PropertyGetter::GetRadioStationURL() { return URL("WORS"); }
QString TDRVAudioFileID3v2PropertyGetter::GetPublisherURL() { return URL("WPUB"); }
QString TDRVAudioFileID3v2PropertyGetter::GetTIPL() { return TDRVAudioFileHelper::SplitNullSeparatedList(Text("TIPL")); }
QString TDRVAudioFileID3v2PropertyGetter::GetTMCL() { return TDRVAudioFileHelper::SplitNullSeparatedList(Text("TMCL")); }
QString TDRVAudioFileID3v2PropertyGetter::GetOwner() { return Text("TOWN"); }
QString TDRVAudioFileID3v2PropertyGetter::GetProducedNotice() { return Text("TPRO"); }
QString TDRVAudioFileID3v2PropertyGetter::GetCatalogNumber() { return COMM("Catalog Number"); }
QString TDRVAudioFileID3v2PropertyGetter::GetMultipleArtists() { return TXXX("#Velkin Multiple Artists"); }

TDRVAudioFileDateRecord TDRVAudioFileID3v2PropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text("TDOR"));
}

TDRVAudioFileDateRecord TDRVAudioFileID3v2PropertyGetter::GetRecordingDate()
{
    // TDRC comes first, then the older TYER frame.
    QString value = Text("TDRC");
    if (value.isEmpty())
        value = Text("TYER");
    return TDRVAudioFileHelper::GetDateItem(value);
}

TDRVAudioFileDateRecord TDRVAudioFileID3v2PropertyGetter::GetTaggingTime()
{
    return TDRVAudioFileHelper::GetDateItem(Text("TDTG"));
}

TDRVAudioFileDateRecord TDRVAudioFileID3v2PropertyGetter::GetReleaseDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text("TDRL"));
}

QString TDRVAudioFileID3v2PropertyGetter::GetPUID() { return TXXX("MusicIP PUID"); }
QString TDRVAudioFileID3v2PropertyGetter::GetMusicBrainzArtistID() { return TXXX("MusicBrainz Artist Id"); }
QString TDRVAudioFileID3v2PropertyGetter::GetMusicBrainzAlbumID() { return TXXX("MusicBrainz Album Id"); }

QString TDRVAudioFileID3v2PropertyGetter::GetMusicBrainzRecordingID()
{
    QString value;
    // The UFID frame whose owner is the MusicBrainz service supplies the ID; an empty one, or none
    // at all, falls back to the TXXX.
    if (FID3v2Iterator->UFIDCount() > 0) {
        if (const TDRVID3v2UFIDField* ufid = FID3v2Iterator->FindUFIDFrame(QLatin1String(kMusicBrainzOwner)))
            value = ufid->Content();
    }
    return value.isEmpty() ? TXXX("MusicBrainz Recording Id") : value;
}

QString TDRVAudioFileID3v2PropertyGetter::GetAcoustIDFingerprint() { return TXXX("Acoustid Fingerprint"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAcoustID() { return TXXX("Acoustid Id"); }
QString TDRVAudioFileID3v2PropertyGetter::GetAccurateRipId() { return TXXX("AccurateRipDiscID"); }
