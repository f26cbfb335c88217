/*
 * Keeps the MP4 tag's side lists of pictures and ratings and maps each property to an MP4 item
 * key. TM4ATag fills the iterator while loading through AddAPICFrame and AddRating, and prunes
 * pictures with RemovePicturesOf whenever it removes an item. The property getter reads items by
 * key through the iterator and reads ratings from its list. Picture pointers come from the tag's
 * items, while ratings are owned through unique_ptr. Getters give an empty string or -1 when an
 * item is missing or is not of the expected field type.
 */
#include "taglib/tags/mp4/M4ATagIterator.h"

#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"

namespace {

// Builds a key that starts with the © sign, e.g. "ART" gives "©ART"; rest is read as Latin-1.
QString copyright(const char* rest)
{
    return QChar(0x00A9) + QLatin1String(rest);
}

} // namespace

// ---- iterator

TM4ATagIterator::TM4ATagIterator(TagFieldList* AList)
    : TAbstractTagIterator(AList)
{
}

TM4ATagIterator::~TM4ATagIterator() = default;

// Ratings are destroyed together with their unique_ptr; picture pointers are only dropped from the
// list.
void TM4ATagIterator::ClearAll()
{
    FPictures.clear();
    FRatings.clear();
}

void TM4ATagIterator::AddAPICFrame(TPictureDataAtom* AFrame)
{
    FPictures.append(AFrame);
}

// QList::value returns nullptr for any index out of range, negative ones included.
TPictureDataAtom* TM4ATagIterator::GetAPIC(int Index) const
{
    return FPictures.value(Index, nullptr);
}

// Items that are not picture containers are ignored; removeAll drops every occurrence, so a
// picture registered twice still goes.
void TM4ATagIterator::RemovePicturesOf(const TDRVAbstractTagField* AItem)
{
    const auto* container = dynamic_cast<const TDRVM4APictureContainerAtom*>(AItem);
    if (!container)
        return;
    for (int i = 0; i < container->PictureCount(); ++i)
        FPictures.removeAll(container->GetPicture(i));
}

void TM4ATagIterator::AddRating(std::unique_ptr<TM4ARating> ARating)
{
    FRatings.push_back(std::move(ARating));
}

// Any index outside 0 to RatingCount()-1 gives nullptr instead of touching the vector.
TM4ARating* TM4ATagIterator::GetRating(int Index) const
{
    if (Index < 0 || Index >= RatingCount())
        return nullptr;
    return FRatings[std::size_t(Index)].get();
}

// Returns the first rating whose name equals AName ignoring case; GetRating asks for "Default".
TM4ARating* TM4ATagIterator::FindRating(const QString& AName) const
{
    for (const auto& rating : FRatings) {
        if (rating->EMail.compare(AName, Qt::CaseInsensitive) == 0)
            return rating.get();
    }
    return nullptr;
}

// ClearAll also empties the ratings. Only pictures are collected again, from list entries that are
// TPictureDataAtom objects, and with no source list both lists stay empty.
void TM4ATagIterator::UpdateFieldLinks()
{
    ClearAll();
    if (!FSourceList)
        return;
    for (TDRVAbstractTagField* field : *FSourceList) {
        if (auto* picture = dynamic_cast<TPictureDataAtom*>(field))
            FPictures.append(picture);
    }
}

// ---- property getter

TDRVAudioFileM4APropertyGetter::TDRVAudioFileM4APropertyGetter(TM4ATagIterator* AIterator)
    : TDRVAudioFileAbstractPropertyGetter(AIterator)
    , FM4AIterator(AIterator)
{
}

// Empty when no item has the key or the item found is not a text field.
QString TDRVAudioFileM4APropertyGetter::Text(const QString& AName) const
{
    const auto* field = dynamic_cast<const TDRVAbstractTextField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : QString();
}

// The fallback is read only when the first text is empty or missing; e.g. an empty aART and an
// alba of "X" give "X".
QString TDRVAudioFileM4APropertyGetter::Text(const QString& AName, const QString& AFallback) const
{
    const QString first = Text(AName);
    return first.isEmpty() ? Text(AFallback) : first;
}

// -1 marks a missing item or one that is not a value field, so callers cannot tell it from a
// stored -1.
int TDRVAudioFileM4APropertyGetter::Integer(const QString& AName) const
{
    const auto* field = dynamic_cast<const TDRVAbstractValueField*>(FIterator->GetIteratorItemByKey(AName));
    return field ? field->Content() : -1;
}

// False both for a missing item and for a stored false.
bool TDRVAudioFileM4APropertyGetter::Flag(const QString& AName) const
{
    const auto* field = dynamic_cast<const TDRVM4ABooleanField*>(FIterator->GetIteratorItemByKey(AName));
    return field && field->Value();
}

// -1 when the key has no track-number field; ATotal picks the total half of the pair.
int TDRVAudioFileM4APropertyGetter::PairPart(const QString& AName, bool ATotal) const
{
    const auto* field = dynamic_cast<const TDRVM4ATrackNumberField*>(FIterator->GetIteratorItemByKey(AName));
    if (!field)
        return -1;
    return ATotal ? field->Total() : field->Current();
}

// Starts from First and so moves the iterator's position. Returns the content of the first "----"
// item whose description matches exactly, case included.
QString TDRVAudioFileM4APropertyGetter::FreeForm(const QString& ADescription)
{
    FIterator->First();
    while (FIterator->HasNextItem()) {
        const auto* field = dynamic_cast<const TDRVM4ACustomField*>(FIterator->GetNextItem());
        if (field && field->Key() == QLatin1String("----") && field->Description() == ADescription)
            return field->Content();
    }
    return QString();
}

QString TDRVAudioFileM4APropertyGetter::GetArtist() { return Text(copyright("ART")); }
QString TDRVAudioFileM4APropertyGetter::GetTitle() { return Text(copyright("nam")); }
QString TDRVAudioFileM4APropertyGetter::GetISRC() { return Text(QStringLiteral("ISRC")); }
QString TDRVAudioFileM4APropertyGetter::GetAlbum() { return Text(copyright("alb")); }
QString TDRVAudioFileM4APropertyGetter::GetComment() { return Text(copyright("cmt")); }
QString TDRVAudioFileM4APropertyGetter::GetGenre() { return Text(copyright("gen")); }
QString TDRVAudioFileM4APropertyGetter::GetLyrics() { return Text(copyright("lyr")); }
QString TDRVAudioFileM4APropertyGetter::GetFeaturedArtist() { return Text(QStringLiteral("feat")); }
QString TDRVAudioFileM4APropertyGetter::GetSubtitle() { return Text(QStringLiteral("tit3")); }

QString TDRVAudioFileM4APropertyGetter::GetAlbumArtist()
{
    return Text(QStringLiteral("aART"), QStringLiteral("alba"));
}

QString TDRVAudioFileM4APropertyGetter::GetRemix() { return Text(QStringLiteral("remx")); }

// The second key is read only when the first item is missing or empty.
QString TDRVAudioFileM4APropertyGetter::GetArtistSortOrder()
{
    return Text(QStringLiteral("soar"), QStringLiteral("arso"));
}

QString TDRVAudioFileM4APropertyGetter::GetAlbumSortOrder()
{
    return Text(QStringLiteral("soal"), QStringLiteral("also"));
}

QString TDRVAudioFileM4APropertyGetter::GetTitleSortOrder()
{
    return Text(QStringLiteral("sonm"), QStringLiteral("tiso"));
}

QString TDRVAudioFileM4APropertyGetter::GetBandOrchestra() { return Text(QStringLiteral("orch")); }
QString TDRVAudioFileM4APropertyGetter::GetBiography() { return Text(QStringLiteral("biog")); }

// A missing tempo gives an empty string, while a stored 0 gives "0".
QString TDRVAudioFileM4APropertyGetter::GetBPM()
{
    const int tempo = Integer(QStringLiteral("tmpo"));
    return tempo == -1 ? QString() : QString::number(tempo);
}

QString TDRVAudioFileM4APropertyGetter::GetComposer() { return Text(copyright("wrt")); }
QString TDRVAudioFileM4APropertyGetter::GetConductor() { return Text(QStringLiteral("cond")); }
QString TDRVAudioFileM4APropertyGetter::GetCopyright() { return Text(copyright("cpy")); }
QString TDRVAudioFileM4APropertyGetter::GetEncodedBy() { return Text(copyright("enc")); }
QString TDRVAudioFileM4APropertyGetter::GetLyricist() { return Text(QStringLiteral("lyrt")); }
QString TDRVAudioFileM4APropertyGetter::GetMood() { return Text(QStringLiteral("mood")); }
QString TDRVAudioFileM4APropertyGetter::GetOriginalFilename() { return Text(QStringLiteral("orfn")); }
QString TDRVAudioFileM4APropertyGetter::GetPreference() { return Text(QStringLiteral("pref")); }
QString TDRVAudioFileM4APropertyGetter::GetPublisher() { return Text(QStringLiteral("labl")); }
QString TDRVAudioFileM4APropertyGetter::GetSituation() { return Text(QStringLiteral("situ")); }
QString TDRVAudioFileM4APropertyGetter::GetStudio() { return Text(QStringLiteral("stud")); }
QString TDRVAudioFileM4APropertyGetter::GetTempo() { return Text(QStringLiteral("temp")); }
QString TDRVAudioFileM4APropertyGetter::GetOriginalTitle() { return Text(QStringLiteral("otit")); }
QString TDRVAudioFileM4APropertyGetter::GetOriginalArtist() { return Text(copyright("ope")); }
QString TDRVAudioFileM4APropertyGetter::GetArtistURL() { return Text(QStringLiteral("aurl")); }
QString TDRVAudioFileM4APropertyGetter::GetAudioFileURL() { return Text(QStringLiteral("surl")); }
QString TDRVAudioFileM4APropertyGetter::GetOriginalLyricist() { return Text(QStringLiteral("olyr")); }
QString TDRVAudioFileM4APropertyGetter::GetLanguage() { return Text(QStringLiteral("mlng")); }
QString TDRVAudioFileM4APropertyGetter::GetPartOfSeries() { return Text(QStringLiteral("pose")); }
// Reads the sutr item, the one ClearSubtracks removes.
QString TDRVAudioFileM4APropertyGetter::GetSubtracks() { return Text(QStringLiteral("sutr")); }
// Track and disc numbers come from the halves of the trkn and disk pair items, -1 when the item is
// absent.
int TDRVAudioFileM4APropertyGetter::GetCurrentTrack() { return PairPart(QStringLiteral("trkn"), false); }
int TDRVAudioFileM4APropertyGetter::GetTotalTrack() { return PairPart(QStringLiteral("trkn"), true); }
int TDRVAudioFileM4APropertyGetter::GetCurrentCD() { return PairPart(QStringLiteral("disk"), false); }
int TDRVAudioFileM4APropertyGetter::GetTotalCD() { return PairPart(QStringLiteral("disk"), true); }

// A rating named "Default" wins, then the first rating from v2ra, and only then the rati item.
int TDRVAudioFileM4APropertyGetter::GetRating()
{
    if (const TM4ARating* rating = FM4AIterator->FindRating(QStringLiteral("Default")))
        return rating->Rating;
    if (FM4AIterator->RatingCount() > 0)
        return FM4AIterator->GetRating(0)->Rating;
    // Items read from a file are already on the 0-255 scale; only items set in memory still
    // hold the five-step value.
    const int rating = Integer(QStringLiteral("rati"));
    // E.g. a rati of 3 gives 153, 200 stays 200, and no item gives -1.
    return (rating >= 1 && rating <= 5) ? rating * 51 : rating;
}

int TDRVAudioFileM4APropertyGetter::GetObscure() { return Integer(QStringLiteral("obsc")); }

// A positive rtyp is taken as the release type; otherwise a true cpil flag means a compilation.
TReleaseType TDRVAudioFileM4APropertyGetter::GetReleaseType()
{
    const int type = Integer(QStringLiteral("rtyp"));
    if (type > 0)
        return TReleaseType(type);
    return Flag(QStringLiteral("cpil")) ? TReleaseType::rtCompilation : TReleaseType::rtUndefined;
}

// Any non-negative qual is cast straight to the enum; a missing item (-1) means undefined.
TTrackQuality TDRVAudioFileM4APropertyGetter::GetQuality()
{
    const int quality = Integer(QStringLiteral("qual"));
    return quality < 0 ? TTrackQuality::tqUndefined : TTrackQuality(quality);
}

QString TDRVAudioFileM4APropertyGetter::GetAlbumSubtitle() { return Text(QStringLiteral("astt")); }
QString TDRVAudioFileM4APropertyGetter::GetAlbumID() { return Text(QStringLiteral("agui")); }
QString TDRVAudioFileM4APropertyGetter::GetMedia() { return Text(QStringLiteral("tmed")); }
QString TDRVAudioFileM4APropertyGetter::GetSoftwareSettings() { return Text(copyright("too")); }
QString TDRVAudioFileM4APropertyGetter::GetAlbumArtistSortOrder() { return Text(QStringLiteral("soaa")); }
QString TDRVAudioFileM4APropertyGetter::GetCustomTagField1() { return Text(QStringLiteral("vcf1")); }
QString TDRVAudioFileM4APropertyGetter::GetCustomTagField2() { return Text(QStringLiteral("vcf2")); }
QString TDRVAudioFileM4APropertyGetter::GetCustomTagField3() { return Text(QStringLiteral("vcf3")); }
QString TDRVAudioFileM4APropertyGetter::GetCustomTagField4() { return Text(QStringLiteral("vcf4")); }
QString TDRVAudioFileM4APropertyGetter::GetCustomTagField5() { return Text(QStringLiteral("vcf5")); }
QString TDRVAudioFileM4APropertyGetter::GetInitialKey() { return Text(QStringLiteral("tkey")); }
QString TDRVAudioFileM4APropertyGetter::GetContentGroupDescription() { return Text(copyright("grp")); }
QString TDRVAudioFileM4APropertyGetter::GetCommercialURL() { return Text(QStringLiteral("curl")); }
QString TDRVAudioFileM4APropertyGetter::GetRadioStationURL() { return Text(QStringLiteral("rurl")); }
QString TDRVAudioFileM4APropertyGetter::GetPublisherURL() { return Text(QStringLiteral("purl")); }

// The raw tipl text goes through SplitNullSeparatedList before it is returned.
QString TDRVAudioFileM4APropertyGetter::GetTIPL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(QStringLiteral("tipl")));
}

QString TDRVAudioFileM4APropertyGetter::GetTMCL()
{
    return TDRVAudioFileHelper::SplitNullSeparatedList(Text(QStringLiteral("tmcl")));
}

QString TDRVAudioFileM4APropertyGetter::GetOwner() { return Text(QStringLiteral("owne")); }
QString TDRVAudioFileM4APropertyGetter::GetProducedNotice() { return Text(QStringLiteral("pron")); }
QString TDRVAudioFileM4APropertyGetter::GetCatalogNumber() { return Text(QStringLiteral("cat#")); }
QString TDRVAudioFileM4APropertyGetter::GetMultipleArtists() { return Text(QStringLiteral("muar")); }

// Dates are parsed from text items by GetDateItem; a missing item passes an empty string.
TDRVAudioFileDateRecord TDRVAudioFileM4APropertyGetter::GetOriginalRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(QStringLiteral("oyer")));
}

TDRVAudioFileDateRecord TDRVAudioFileM4APropertyGetter::GetRecordingDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(copyright("day")));
}

TDRVAudioFileDateRecord TDRVAudioFileM4APropertyGetter::GetTaggingTime()
{
    // MP4 items hold no tagging time.
    return TDRVAudioFileDateRecord();
}

TDRVAudioFileDateRecord TDRVAudioFileM4APropertyGetter::GetReleaseDate()
{
    return TDRVAudioFileHelper::GetDateItem(Text(QStringLiteral("rely")));
}

QString TDRVAudioFileM4APropertyGetter::GetPUID() { return Text(QStringLiteral("puid")); }

// These descriptions match ReplacedFreeFormDescriptions in the tag, so a writer removes exactly
// the items read here before adding new ones.
QString TDRVAudioFileM4APropertyGetter::GetMusicBrainzArtistID()
{
    return FreeForm(QStringLiteral("MusicBrainz Artist Id"));
}

QString TDRVAudioFileM4APropertyGetter::GetMusicBrainzAlbumID()
{
    return FreeForm(QStringLiteral("MusicBrainz Album Id"));
}

QString TDRVAudioFileM4APropertyGetter::GetMusicBrainzRecordingID()
{
    return FreeForm(QStringLiteral("MusicBrainz Track Id"));
}

QString TDRVAudioFileM4APropertyGetter::GetAcoustIDFingerprint()
{
    return FreeForm(QStringLiteral("Acoustid Fingerprint"));
}

QString TDRVAudioFileM4APropertyGetter::GetAcoustID() { return FreeForm(QStringLiteral("Acoustid Id")); }
// Always empty.
QString TDRVAudioFileM4APropertyGetter::GetAccurateRipId() { return QString(); }
