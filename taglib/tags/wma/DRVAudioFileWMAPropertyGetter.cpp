#include "taglib/tags/wma/DRVAudioFileWMAPropertyGetter.h"

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/wma/DRVASFTextField.h"

namespace {

QString text(const char* AName)
{
    return QString::fromLatin1(AName);
}

// "120.4" reads as "120".
QString beforeDot(const QString& AText)
{
    const qsizetype dot = AText.indexOf(QLatin1Char('.'));
    return dot >= 0 ? AText.left(dot) : AText;
}

} // namespace

QString TDRVAudioFileWMAPropertyGetter::Text(const QString& AName) const
{
    if (!FIterator)
        return QString();
    const auto* field = dynamic_cast<const TDRVASFTextField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : QString();
}

int TDRVAudioFileWMAPropertyGetter::Number(const QString& AName) const
{
    if (!FIterator)
        return -1;
    const auto* field = dynamic_cast<const TDRVASFValueField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : -1;
}

TDRVAudioFileTrackRecord TDRVAudioFileWMAPropertyGetter::NumberPair(const QString& AName) const
{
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
    return first.isEmpty() ? Text(ASecond) : first;
}

int TDRVAudioFileWMAPropertyGetter::TextNumber(const QString& AName) const
{
    bool ok = false;
    const int value = Text(AName).toInt(&ok, 10);
    return ok ? value : 0;
}

QString TDRVAudioFileWMAPropertyGetter::GetArtist()
{
    return Texts(text("Author")).join(QStringLiteral(" & "));
}

QString TDRVAudioFileWMAPropertyGetter::GetTitle()
{
    return Text(text("Title"));
}
QString TDRVAudioFileWMAPropertyGetter::GetISRC()
{
    return Text(text("WM/ISRC"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbum()
{
    return Text(text("WM/AlbumTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetComment()
{
    return Text(text("Description"));
}
QString TDRVAudioFileWMAPropertyGetter::GetGenre()
{
    return Text(text("WM/Genre"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLyrics()
{
    return Text(text("WM/Lyrics"));
}
QString TDRVAudioFileWMAPropertyGetter::GetFeaturedArtist()
{
    return Text(text("V2/FeaturedArtist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSubtitle()
{
    return Text(text("WM/SubTitle"));
}

QString TDRVAudioFileWMAPropertyGetter::GetAlbumArtist()
{
    return TextElse(text("WM/AlbumArtist"), text("V2/AlbumArtist"));
}

QString TDRVAudioFileWMAPropertyGetter::GetRemix()
{
    return Text(text("WM/ModifiedBy"));
}
QString TDRVAudioFileWMAPropertyGetter::GetArtistSortOrder()
{
    return Text(text("WM/ArtistSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumSortOrder()
{
    return Text(text("WM/AlbumSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetTitleSortOrder()
{
    return Text(text("WM/TitleSortOrder"));
}
QString TDRVAudioFileWMAPropertyGetter::GetBandOrchestra()
{
    return Text(text("V2/BandOrchestra"));
}
QString TDRVAudioFileWMAPropertyGetter::GetBiography()
{
    return Text(text("V2/Biography"));
}

QString TDRVAudioFileWMAPropertyGetter::GetBPM()
{
    const QString beats = Text(text("WM/BeatsPerMinute"));
    if (!beats.isEmpty())
        return beforeDot(beats);
    const int number = Number(text("WM/BeatsPerMinute"));
    if (number > 0)
        return QString::number(number);
    const QString bpm = beforeDot(Text(text("MM/BPM")));
    return bpm.isEmpty() ? beforeDot(Text(text("WM/BPM"))) : bpm;
}

QString TDRVAudioFileWMAPropertyGetter::GetComposer()
{
    return Text(text("WM/Composer"));
}
QString TDRVAudioFileWMAPropertyGetter::GetConductor()
{
    return Text(text("WM/Conductor"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCopyright()
{
    return Text(text("Copyright"));
}
QString TDRVAudioFileWMAPropertyGetter::GetEncodedBy()
{
    return Text(text("WM/EncodedBy"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLyricist()
{
    return Text(text("WM/Writer"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMood()
{
    return Text(text("WM/Mood"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalFilename()
{
    return Text(text("WM/OriginalFilename"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPreference()
{
    return Text(text("V2/Preference"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPublisher()
{
    return Text(text("WM/Publisher"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSituation()
{
    return Text(text("V2/Situation"));
}
QString TDRVAudioFileWMAPropertyGetter::GetStudio()
{
    return Text(text("V2/Studio"));
}
QString TDRVAudioFileWMAPropertyGetter::GetTempo()
{
    return Text(text("V2/Tempo"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalTitle()
{
    return Text(text("WM/OriginalAlbumTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalArtist()
{
    return Text(text("WM/OriginalArtist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetArtistURL()
{
    return Text(text("WM/AuthorURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAudioFileURL()
{
    return Text(text("WM/AudioFileURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetOriginalLyricist()
{
    return Text(text("WM/OriginalLyricist"));
}
QString TDRVAudioFileWMAPropertyGetter::GetLanguage()
{
    return Text(text("WM/Language"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPartOfSeries()
{
    return Text(text("V2/PartOfSeries"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSubtracks()
{
    return Text(text("V2/Subtracks"));
}
int TDRVAudioFileWMAPropertyGetter::GetCurrentTrack()
{
    return NumberPair(text("WM/TrackNumber")).Current;
}
int TDRVAudioFileWMAPropertyGetter::GetTotalTrack()
{
    return NumberPair(text("WM/TrackNumber")).Total;
}
int TDRVAudioFileWMAPropertyGetter::GetCurrentCD()
{
    return NumberPair(text("WM/PartOfSet")).Current;
}
int TDRVAudioFileWMAPropertyGetter::GetTotalCD()
{
    return NumberPair(text("WM/PartOfSet")).Total;
}

int TDRVAudioFileWMAPropertyGetter::GetRating()
{
    const int rating = TextNumber(text("V2/Rating"));
    if (rating >= 1)
        return rating;
    // The five steps of the shared user rating on the 0-255 scale.
    switch (Number(text("WM/SharedUserRating"))) {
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
    default:
        return 0;
    }
}

int TDRVAudioFileWMAPropertyGetter::GetObscure()
{
    return TextNumber(text("V2/Obscure"));
}

TReleaseType TDRVAudioFileWMAPropertyGetter::GetReleaseType()
{
    return TReleaseType(TextNumber(text("V2/ReleaseType")));
}

TTrackQuality TDRVAudioFileWMAPropertyGetter::GetQuality()
{
    return TTrackQuality(TextNumber(text("V2/Quality")));
}

QString TDRVAudioFileWMAPropertyGetter::GetAlbumSubtitle()
{
    return Text(text("WM/SetSubTitle"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumID()
{
    return Text(text("V2/AlbumGUID"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMedia()
{
    return Text(text("WM/Media"));
}
QString TDRVAudioFileWMAPropertyGetter::GetSoftwareSettings()
{
    return Text(text("WM/EncodingSettings"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAlbumArtistSortOrder()
{
    return Text(text("V2/AlbumArtistSo"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField1()
{
    return Text(text("V2/Custom1"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField2()
{
    return Text(text("V2/Custom2"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField3()
{
    return Text(text("V2/Custom3"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField4()
{
    return Text(text("V2/Custom4"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCustomTagField5()
{
    return Text(text("V2/Custom5"));
}
QString TDRVAudioFileWMAPropertyGetter::GetInitialKey()
{
    return Text(text("WM/InitialKey"));
}

QString TDRVAudioFileWMAPropertyGetter::GetContentGroupDescription()
{
    return Text(text("WM/ContentGroupDescription"));
}

QString TDRVAudioFileWMAPropertyGetter::GetCommercialURL()
{
    return Text(text("CopyrightURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetRadioStationURL()
{
    return Text(text("V2/RadioStationURL"));
}
QString TDRVAudioFileWMAPropertyGetter::GetPublisherURL()
{
    return Text(text("V2/PublisherURL"));
}

QString TDRVAudioFileWMAPropertyGetter::GetTIPL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(text("V2/IPL")));
}

QString TDRVAudioFileWMAPropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(text("V2/MCL")));
}

QString TDRVAudioFileWMAPropertyGetter::GetOwner()
{
    return Text(text("V2/FileOwner"));
}
QString TDRVAudioFileWMAPropertyGetter::GetProducedNotice()
{
    return Text(text("V2/ProducedNotice"));
}
QString TDRVAudioFileWMAPropertyGetter::GetCatalogNumber()
{
    return Text(text("V2/Catalog"));
}

QString TDRVAudioFileWMAPropertyGetter::GetMultipleArtists()
{
    const QString multiple = Text(text("V2/MultipleArtists"));
    if (!multiple.isEmpty())
        return multiple;
    const QStringList authors = Texts(text("Author"));
    if (authors.size() < 2)
        return QString();
    return QLatin1Char('|') + authors.join(QStringLiteral("|&|")) + QLatin1Char('|');
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(text("WM/OriginalReleaseYear")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(text("V2/RecordingYear")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetTaggingTime()
{
    return TDRVAudioFileHelper::GetDateItem(Text(text("V2/TaggingTime")));
}

TDRVAudioFileDateRecord TDRVAudioFileWMAPropertyGetter::GetReleaseDate()
{
    QString date = TextElse(text("V2/ReleaseYear"), text("WM/Year"));
    if (date.isEmpty()) {
        date = QString::number(Number(text("WM/Year")));
        if (date == QLatin1String("0"))
            date.clear();
    }
    return TDRVAudioFileHelper::GetDateItem(date);
}

QString TDRVAudioFileWMAPropertyGetter::GetPUID()
{
    return Text(text("MusicIP/PUID"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzArtistID()
{
    return Text(text("MusicBrainz/Artist Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzAlbumID()
{
    return Text(text("MusicBrainz/Album Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetMusicBrainzRecordingID()
{
    return Text(text("MusicBrainz/Track Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAcoustIDFingerprint()
{
    return Text(text("Acoustid/Fingerprint"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAcoustID()
{
    return Text(text("Acoustid/Id"));
}
QString TDRVAudioFileWMAPropertyGetter::GetAccurateRipId()
{
    return Text(text("AccurateRipDiscID"));
}
