/*
 * Answers each generic tag property from one or more WMA attribute names, looked up through the
 * tag iterator. Text and Number take the first field of a name and accept it only as a text field
 * or only as a value field. An attribute stored as the other type therefore reads as "" or -1.
 * Several getters try sources in order: album artist, BPM, rating and release date fall back to
 * another name or type when the first gives nothing. The artist getters use every "Author" field,
 * not just the first.
 */
#include "taglib/tags/wma/DRVAudioFileWMAPropertyGetter.h"

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/wma/DRVASFTextField.h"

namespace {

// "120.4" reads as "120".
QString beforeDot(const QString& AText)
{
    // Only the part before the first dot is kept; text with no dot comes back unchanged. For
    // example, ".5" has its dot at 0 and gives "".
    const qsizetype dot = AText.indexOf(QLatin1Char('.'));
    return dot >= 0 ? AText.left(dot) : AText;
}

} // namespace

QString TDRVAudioFileWMAPropertyGetter::Text(const QString& AName) const
{
    // With no iterator nothing can be found, so the answer is the same as for an absent name.
    if (!FIterator)
        return QString();
    // The dynamic_cast rejects a value field of the same name, so a number attribute never answers
    // as text.
    const auto* field = dynamic_cast<const TDRVASFTextField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : QString();
}

int TDRVAudioFileWMAPropertyGetter::Number(const QString& AName) const
{
    if (!FIterator)
        return -1;
    // -1 stands for absent, because 0 is a real value for ASF value fields such as a false
    // Boolean.
    const auto* field = dynamic_cast<const TDRVASFValueField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : -1;
}

TDRVAudioFileTrackRecord TDRVAudioFileWMAPropertyGetter::NumberPair(const QString& AName) const
{
    // A value field is tried before a text field. Its number is turned into text so both types go
    // through the same SplitTrackIntoParts.
    const TDRVAbstractTagField* field = FIterator ? FIterator->GetIteratorItemByKey(AName) : nullptr;
    if (const auto* value = dynamic_cast<const TDRVASFValueField*>(field))
        return TDRVAudioFileHelper::SplitTrackIntoParts(QString::number(value->Content()));
    if (const auto* textField = dynamic_cast<const TDRVASFTextField*>(field))
        return TDRVAudioFileHelper::SplitTrackIntoParts(textField->Content());
    return TDRVAudioFileTrackRecord();
}

QStringList TDRVAudioFileWMAPropertyGetter::Texts(const QString& AName) const
{
    QStringList texts;
    if (!FIterator)
        return texts;
    // Every item is walked instead of one key lookup, because a name such as "Author" may occur
    // many times; SameTagKey decides each match.
    for (int i = 0; i < FIterator->Count(); ++i) {
        const auto* field = dynamic_cast<const TDRVASFTextField*>(FIterator->GetItem(i));
        if (field && SameTagKey(field->Key(), AName))
            texts.append(field->Content());
    }
    return texts;
}

QString TDRVAudioFileWMAPropertyGetter::TextElse(const QString& AFirst, const QString& ASecond) const
{
    const QString first = Text(AFirst);
    // An empty first value, whether present or missing, falls through to the second name.
    return first.isEmpty() ? Text(ASecond) : first;
}

int TDRVAudioFileWMAPropertyGetter::TextNumber(const QString& AName) const
{
    bool ok = false;
    // Base-10 toInt fails on "" and on text such as "4 stars", and either gives 0; "07" gives 7.
    const int value = Text(AName).toInt(&ok, 10);
    return ok ? value : 0;
}

QString TDRVAudioFileWMAPropertyGetter::GetArtist()
{
    // Each Author attribute is one artist. "A" and "B" give "A & B", and no authors give "".
    return Texts(QStringLiteral("Author")).join(QStringLiteral(" & "));
}

QString TDRVAudioFileWMAPropertyGetter::GetTitle()
{
    return Text(QStringLiteral("Title"));
}
QString TDRVAudioFileWMAPropertyGetter::GetISRC()
{
    return Text(QStringLiteral("WM/ISRC"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbum()
{
    return Text(QStringLiteral("WM/AlbumTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetComment()
{
    return Text(QStringLiteral("Description"));
}
QString TDRVAudioFileWMAPropertyGetter::GetGenre()
{
    return Text(QStringLiteral("WM/Genre"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLyrics()
{
    return Text(QStringLiteral("WM/Lyrics"));
}
QString TDRVAudioFileWMAPropertyGetter::GetFeaturedArtist()
{
    return Text(QStringLiteral("V2/FeaturedArtist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSubtitle()
{
    return Text(QStringLiteral("WM/SubTitle"));
}

QString TDRVAudioFileWMAPropertyGetter::GetAlbumArtist()
{
    // WM/AlbumArtist wins; V2/AlbumArtist is read only when that is empty or missing.
    return TextElse(QStringLiteral("WM/AlbumArtist"), QStringLiteral("V2/AlbumArtist"));
}

QString TDRVAudioFileWMAPropertyGetter::GetRemix()
{
    return Text(QStringLiteral("WM/ModifiedBy"));
}
QString TDRVAudioFileWMAPropertyGetter::GetArtistSortOrder()
{
    return Text(QStringLiteral("WM/ArtistSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumSortOrder()
{
    return Text(QStringLiteral("WM/AlbumSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetTitleSortOrder()
{
    return Text(QStringLiteral("WM/TitleSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetBandOrchestra()
{
    return Text(QStringLiteral("V2/BandOrchestra"));
}
QString TDRVAudioFileWMAPropertyGetter::GetBiography()
{
    return Text(QStringLiteral("V2/Biography"));
}

QString TDRVAudioFileWMAPropertyGetter::GetBPM()
{
    // Four sources are tried in order: WM/BeatsPerMinute as text, then as a number above 0, then
    // MM/BPM and WM/BPM as text. Each text loses its fraction, so "128.5" gives "128".
    const QString beats = Text(QStringLiteral("WM/BeatsPerMinute"));
    if (!beats.isEmpty())
        return beforeDot(beats);
    // A number of 0, or the -1 of an absent or text field, falls through to the next source.
    const int number = Number(QStringLiteral("WM/BeatsPerMinute"));
    if (number > 0)
        return QString::number(number);
    const QString bpm = beforeDot(Text(QStringLiteral("MM/BPM")));
    // The test comes after beforeDot, so an MM/BPM of ".5" counts as empty and WM/BPM is read.
    return bpm.isEmpty() ? beforeDot(Text(QStringLiteral("WM/BPM"))) : bpm;
}

QString TDRVAudioFileWMAPropertyGetter::GetComposer()
{
    return Text(QStringLiteral("WM/Composer"));
}
QString TDRVAudioFileWMAPropertyGetter::GetConductor()
{
    return Text(QStringLiteral("WM/Conductor"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCopyright()
{
    return Text(QStringLiteral("Copyright"));
}
QString TDRVAudioFileWMAPropertyGetter::GetEncodedBy()
{
    return Text(QStringLiteral("WM/EncodedBy"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLyricist()
{
    return Text(QStringLiteral("WM/Writer"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMood()
{
    return Text(QStringLiteral("WM/Mood"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalFilename()
{
    return Text(QStringLiteral("WM/OriginalFilename"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPreference()
{
    return Text(QStringLiteral("V2/Preference"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPublisher()
{
    return Text(QStringLiteral("WM/Publisher"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSituation()
{
    return Text(QStringLiteral("V2/Situation"));
}
QString TDRVAudioFileWMAPropertyGetter::GetStudio()
{
    return Text(QStringLiteral("V2/Studio"));
}
QString TDRVAudioFileWMAPropertyGetter::GetTempo()
{
    return Text(QStringLiteral("V2/Tempo"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalTitle()
{
    return Text(QStringLiteral("WM/OriginalAlbumTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalArtist()
{
    return Text(QStringLiteral("WM/OriginalArtist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetArtistURL()
{
    return Text(QStringLiteral("WM/AuthorURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAudioFileURL()
{
    return Text(QStringLiteral("WM/AudioFileURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalLyricist()
{
    return Text(QStringLiteral("WM/OriginalLyricist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLanguage()
{
    return Text(QStringLiteral("WM/Language"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPartOfSeries()
{
    return Text(QStringLiteral("V2/PartOfSeries"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSubtracks()
{
    return Text(QStringLiteral("V2/Subtracks"));
}
int TDRVAudioFileWMAPropertyGetter::GetCurrentTrack()
{
    // Track and disc each come from a single attribute that holds both parts; NumberPair splits it
    // into current and total.
    return NumberPair(QStringLiteral("WM/TrackNumber")).Current;
}
int TDRVAudioFileWMAPropertyGetter::GetTotalTrack()
{
    return NumberPair(QStringLiteral("WM/TrackNumber")).Total;
}
int TDRVAudioFileWMAPropertyGetter::GetCurrentCD()
{
    return NumberPair(QStringLiteral("WM/PartOfSet")).Current;
}
int TDRVAudioFileWMAPropertyGetter::GetTotalCD()
{
    return NumberPair(QStringLiteral("WM/PartOfSet")).Total;
}

int TDRVAudioFileWMAPropertyGetter::GetRating()
{
    // A V2/Rating of 1 or more is returned unchanged. A value of 0, or text that is absent or not
    // a number, falls through to WM/SharedUserRating.
    const int rating = TextNumber(QStringLiteral("V2/Rating"));
    if (rating >= 1)
        return rating;
    // The five steps of the shared user rating on the 0-255 scale.
    switch (Number(QStringLiteral("WM/SharedUserRating"))) {
    case 1:
        return 51;
    case 25:
        return 102;
    case 50:
        return 153;
    case 75:
        return 204;
    case 99:
        return 255;
    // Any other shared rating, such as 10 or the -1 of an absent attribute, gives 0.
    default:
        return 0;
    }
}

int TDRVAudioFileWMAPropertyGetter::GetObscure()
{
    return TextNumber(QStringLiteral("V2/Obscure"));
}

TReleaseType TDRVAudioFileWMAPropertyGetter::GetReleaseType()
{
    // An absent or non-numeric attribute gives TReleaseType(0); GetQuality does the same with
    // TTrackQuality.
    return TReleaseType(TextNumber(QStringLiteral("V2/ReleaseType")));
}

TTrackQuality TDRVAudioFileWMAPropertyGetter::GetQuality()
{
    return TTrackQuality(TextNumber(QStringLiteral("V2/Quality")));
}

QString TDRVAudioFileWMAPropertyGetter::GetAlbumSubtitle()
{
    return Text(QStringLiteral("WM/SetSubTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumID()
{
    // A GUID-typed attribute makes no field in the tag, so only a string V2/AlbumGUID is found
    // here.
    return Text(QStringLiteral("V2/AlbumGUID"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMedia()
{
    return Text(QStringLiteral("WM/Media"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSoftwareSettings()
{
    return Text(QStringLiteral("WM/EncodingSettings"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumArtistSortOrder()
{
    return Text(QStringLiteral("V2/AlbumArtistSo"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField1()
{
    return Text(QStringLiteral("V2/Custom1"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField2()
{
    return Text(QStringLiteral("V2/Custom2"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField3()
{
    return Text(QStringLiteral("V2/Custom3"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField4()
{
    return Text(QStringLiteral("V2/Custom4"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField5()
{
    return Text(QStringLiteral("V2/Custom5"));
}
QString TDRVAudioFileWMAPropertyGetter::GetInitialKey()
{
    return Text(QStringLiteral("WM/InitialKey"));
}

QString TDRVAudioFileWMAPropertyGetter::GetContentGroupDescription()
{
    return Text(QStringLiteral("WM/ContentGroupDescription"));
}

QString TDRVAudioFileWMAPropertyGetter::GetCommercialURL()
{
    return Text(QStringLiteral("CopyrightURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetRadioStationURL()
{
    return Text(QStringLiteral("V2/RadioStationURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPublisherURL()
{
    return Text(QStringLiteral("V2/PublisherURL"));
}

QString TDRVAudioFileWMAPropertyGetter::GetTIPL()
{
    // V2/IPL is read as plain text and passed to SplitNullSeparatedList; GetTMCL does the same
    // with V2/MCL.
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(QStringLiteral("V2/IPL")));
}

QString TDRVAudioFileWMAPropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(QStringLiteral("V2/MCL")));
}

QString TDRVAudioFileWMAPropertyGetter::GetOwner()
{
    return Text(QStringLiteral("V2/FileOwner"));
}
QString TDRVAudioFileWMAPropertyGetter::GetProducedNotice()
{
    return Text(QStringLiteral("V2/ProducedNotice"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCatalogNumber()
{
    return Text(QStringLiteral("V2/Catalog"));
}

QString TDRVAudioFileWMAPropertyGetter::GetMultipleArtists()
{
    // V2/MultipleArtists wins. Otherwise two or more Author fields are framed with bars, so "A"
    // and "B" give "|A|&|B|", while a single author gives "".
    const QString multiple = Text(QStringLiteral("V2/MultipleArtists"));
    if (!multiple.isEmpty())
        return multiple;
    const QStringList authors = Texts(QStringLiteral("Author"));
    if (authors.size() < 2)
        return QString();
    return QLatin1Char('|') + authors.join(QStringLiteral("|&|")) + QLatin1Char('|');
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(QStringLiteral("WM/OriginalReleaseYear")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(QStringLiteral("V2/RecordingYear")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetTaggingTime()
{
    return TDRVAudioFileHelper::GetDateItem(Text(QStringLiteral("V2/TaggingTime")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetReleaseDate()
{
    // The order is V2/ReleaseYear, then WM/Year as text, then WM/Year as a number. A DWord WM/Year
    // of 1999 reaches GetDateItem as "1999".
    QString date = TextElse(QStringLiteral("V2/ReleaseYear"), QStringLiteral("WM/Year"));
    if (date.isEmpty()) {
        date = QString::number(Number(QStringLiteral("WM/Year")));
        // A numeric year of 0 counts as no date, so GetDateItem is given "".
        if (date == QLatin1String("0"))
            date.clear();
    }
    return TDRVAudioFileHelper::GetDateItem(date);
}

QString TDRVAudioFileWMAPropertyGetter::GetPUID()
{
    return Text(QStringLiteral("MusicIP/PUID"));
}
// Like the other single-name getters, these give "" when the name is missing or is held as a
// number instead of a string.
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzArtistID()
{
    return Text(QStringLiteral("MusicBrainz/Artist Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzAlbumID()
{
    return Text(QStringLiteral("MusicBrainz/Album Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzRecordingID()
{
    return Text(QStringLiteral("MusicBrainz/Track Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAcoustIDFingerprint()
{
    return Text(QStringLiteral("Acoustid/Fingerprint"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAcoustID()
{
    return Text(QStringLiteral("Acoustid/Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAccurateRipId()
{
    return Text(QStringLiteral("AccurateRipDiscID"));
}
