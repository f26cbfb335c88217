// Values of the other tag kinds brought into the ID3v2 tag, and the copies between ID3v1 and ID3v2.

#include "taglib/facade/DRVAudioFile.h"

#include "foundation/VLKGlobal.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/wma/WMATagIterator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exception>

namespace {

// Passed as the file name prefix to every picture written below.
const QString PicturePrefix = QStringLiteral("te_");

QString programTempPath()
{
    return TVLKGlobal::GetPrivateTempPath();
}

// A folder of this load's own inside the private folder: the picture files never land anywhere
// shared, and whatever a failed load leaves behind goes with the folder.
class PictureFolder {
public:
    // QTemporaryDir replaces the XXXXXX with random characters and, by default, deletes the folder
    // and its contents when it is destroyed.
    PictureFolder()
        : FDir(QDir(programTempPath()).filePath(QStringLiteral("remap-XXXXXX")))
    {
        if (!FDir.isValid())
            throw EFCreateError(QStringLiteral("Cannot create a temporary folder in \"%1\"").arg(programTempPath()));
    }
    // The trailing slash is added because SavePictureToFilename receives the folder as a path
    // prefix.
    QString path() const { return FDir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir FDir;
};

// Removes the written picture once its frame holds the bytes, also when loading raised.
class PictureFile {
public:
    // An empty path means nothing was written, and the destructor then removes nothing.
    explicit PictureFile(QString APath)
        : FPath(std::move(APath))
    {
    }
    ~PictureFile()
    {
        if (!FPath.isEmpty())
            QFile::remove(FPath);
    }
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;
    const QString& path() const { return FPath; }

private:
    QString FPath;
};

QString trimmed(const QString& AText)
{
    return AText.trimmed();
}

} // namespace

void TDRVAudioFile::RemapTagContentsToID3v2()
{
    // Each value is read just before it is set, so the merge rules see earlier moves.
    SetISRC(ISRC());
    SetCatalogNumber(CatalogNumber());
    SetOriginalRecordingDate(OriginalRecordingDate());
    SetAlbum(Album());
    SetArtist(Artist());
    SetRecordingDate(RecordingDate());
    SetTitle(Title());
    SetComment(Comment());
    SetCurrentTrack(CurrentTrack());
    SetGenre(Genre());
    SetLyrics(Lyrics());
    SetTotalTrack(TotalTrack());
    SetMultipleArtists(MultipleArtists());
    SetSubTitle(SubTitle());
    SetAlbumArtist(AlbumArtist());
    SetRemix(Remix());
    SetCurrentCD(CurrentCD());
    SetTotalCD(TotalCD());
    SetRating(Rating());
    SetReleaseType(ReleaseType());
    SetAlbumSortOrder(AlbumSortOrder());
    SetArtistSortOrder(ArtistSortOrder());
    SetTitleSortOrder(TitleSortOrder());
    SetBandOrchestra(BandOrchestra());
    SetBiography(Biography());
    SetBPM(BPM());
    SetComposer(Composer());
    SetConductor(Conductor());
    SetCopyright(Copyright());
    SetEncodedBy(EncodedBy());
    SetLyricist(Lyricist());
    SetMood(Mood());
    SetOriginalFilename(OriginalFilename());
    SetPreference(Preference());
    SetPublisher(Publisher());
    SetSituation(Situation());
    SetStudio(Studio());
    SetTempo(Tempo());
    SetOriginalArtist(OriginalArtist());
    SetOriginalTitle(OriginalTitle());
    SetArtistURL(ArtistURL());
    SetAudioFileURL(AudioFileURL());
    SetLanguage(Language());
    SetOriginalLyricist(OriginalLyricist());
    SetPartOfSeries(PartOfSeries());
    SetSubtracks(Subtracks());
    SetTaggingTime(TaggingTime());
    SetReleaseDate(ReleaseDate());
    SetQuality(Quality());
    SetAlbumSubtitle(AlbumSubtitle());
    SetAlbumID(GetAlbumID());
    SetMedia(Media());
    SetSoftwareSettings(SoftwareSettings());
    SetCommercialURL(CommercialURL());
    SetContentGroupDescription(ContentGroupDescription());
    SetOwner(Owner());
    SetProducedNotice(ProducedNotice());
    SetPublisherURL(PublisherURL());
    SetRadioStationURL(RadioStationURL());
    SetTMCL(TMCL());
    SetTIPL(TIPL());
    SetObscure(Obscure());
    SetAlbumArtistSortOrder(AlbumArtistSortOrder());
    for (int field = 1; field <= 5; ++field)
        SetCustomTagField(field, CustomTagField(field));
    SetInitialKey(InitialKey());
    SetPUID(PUID());
}

// Only Vorbis comment fields with a non-empty key for which KnowField() is false become COMM
// items, keyed by their comment key. Other kinds of field in the list fail the dynamic_cast and
// are skipped.
void TDRVAudioFile::RemapVorbisCommentsToID3v2()
{
    for (TDRVAbstractTagField* field : *FVorbisTag->TagList()) {
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
        if (comment && !comment->Key().isEmpty() && !comment->KnowField())
            AddCOMMItemToID3v2List(comment->Key(), comment->Content());
    }
}

// The folder is created only after the early return, so a file without pictures makes no temporary
// folder. The folder lives until the function returns.
void TDRVAudioFile::RemapVorbisPicturesToID3v2()
{
    const TVorbisCommentTagIterator* iterator = VorbisCommentIterator();
    if (!iterator || iterator->APICCount() == 0)
        return;
    const PictureFolder folder;
    for (int i = 0; i < iterator->APICCount(); ++i) {
        const TFLACPicture* picture = iterator->GetAPIC(i);
        // The PictureFile is destroyed at the end of each pass, after AddAPICItemToID3v2List
        // returns, so the picture file is gone before the next one is written. If an exception
        // leaves the loop, the folder's destructor still clears whatever remains.
        const PictureFile file(picture->SavePictureToFilename(folder.path(), i, false, true, PicturePrefix));
        if (!file.path().isEmpty())
            AddAPICItemToID3v2List(quint8(picture->PictureType()), picture->Description(), file.path());
    }
}

// Same flow as the Vorbis pictures, except that the WMA picture type is passed on without a cast.
void TDRVAudioFile::RemapWMAPicturesToID3v2()
{
    const TWMATagIterator* iterator = ASFIterator();
    if (!iterator || iterator->APICCount() == 0)
        return;
    const PictureFolder folder;
    for (int i = 0; i < iterator->APICCount(); ++i) {
        const TDRVID3v2AttachedPictureField* picture = iterator->GetAPIC(i);
        const PictureFile file(picture->SavePictureToFilename(folder.path(), i, false, true, PicturePrefix));
        if (!file.path().isEmpty())
            AddAPICItemToID3v2List(picture->PictureType(), picture->Description(), file.path());
    }
}

// Unlike the other picture remaps, each picture is guarded separately. Unwinding still destroys
// that picture's PictureFile, so its file is removed before the next index is tried.
void TDRVAudioFile::RemapAPEPicturesToID3v2()
{
    const TAPEv2TagIterator* iterator = APEv2Iterator();
    if (!iterator || iterator->APICCount() == 0)
        return;
    const PictureFolder folder;
    for (int i = 0; i < iterator->APICCount(); ++i) {
        const TDRVAPE2ImageField* picture = iterator->GetAPIC(i);
        try {
            const PictureFile file(picture->SavePictureToFilename(folder.path(), i, false, true, PicturePrefix));
            if (!file.path().isEmpty())
                AddAPICItemToID3v2List(
                    quint8(qMax(0, picture->PictureType())), picture->ImageDescription(), file.path());
        } catch (const std::exception&) {
            // One unreadable picture item must not cost the others.
        }
    }
}

// M4A pictures carry no type or description here. Each one gets type 3 and a 1-based label, so
// index 0 becomes "Attached picture 1".
void TDRVAudioFile::RemapM4APicturesToID3v2()
{
    const TM4ATagIterator* iterator = M4AIterator();
    if (!iterator || iterator->APICCount() == 0)
        return;
    const PictureFolder folder;
    for (int i = 0; i < iterator->APICCount(); ++i) {
        const PictureFile file(iterator->GetAPIC(i)->SavePictureToFilename(folder.path(), false, PicturePrefix));
        if (!file.path().isEmpty())
            AddAPICItemToID3v2List(3, QStringLiteral("Attached picture %1").arg(i + 1), file.path());
    }
}

namespace {

// Works with any iterator that offers RatingCount and GetRating whose items have EMail and Rating.
// A null iterator adds nothing.
template <typename Iterator>
void remapRatings(const Iterator* AIterator, TDRVAudioFileID3v2TagClass& ATag)
{
    if (!AIterator)
        return;
    TID3v2TagIterator* id3v2 = ATag.ID3v2Iterator();
    for (int i = 0; i < AIterator->RatingCount(); ++i) {
        const auto* rating = AIterator->GetRating(i);
        // A rating without an e-mail is filed under the owner "Default".
        const QString owner = rating->EMail.isEmpty() ? QStringLiteral("Default") : rating->EMail;
        // A POPM frame already present for that owner takes precedence over the remapped rating.
        if (id3v2->FindPOPMFrame(owner))
            continue;
        auto* frame = new TDRVID3v2POPMField(QStringLiteral("POPM"), false);
        frame->SetEMail(owner);
        // Only the low byte is kept; for example, a rating of 300 becomes 44.
        frame->SetRating(quint8(rating->Rating & 0xFF));
        ATag.AddTagItem(frame);
        // The field links are refreshed after each add, before the next FindPOPMFrame lookup in
        // this loop.
        id3v2->UpdateFieldLinks();
    }
}

} // namespace

// Vorbis, APE and M4A ratings all land in the same ID3v2 tag, FID3v2Tag.
void TDRVAudioFile::RemapVorbisRatingsToID3v2() { remapRatings(VorbisCommentIterator(), *FID3v2Tag); }
void TDRVAudioFile::RemapAPERatingsToID3v2() { remapRatings(APEv2Iterator(), *FID3v2Tag); }
void TDRVAudioFile::RemapM4ARatingsToID3v2() { remapRatings(M4AIterator(), *FID3v2Tag); }

// Without AOverwrite, a text field is filled only when its ID3v1 content is blank after trimming,
// so a field of "  " counts as empty. A number is filled only when its current value is 0 or less.
void TDRVAudioFile::CopyID3v2ToID3v1(bool AOverwrite)
{
    TDRVID3v1Tag& id3v1 = *FID3v1Tag;
    const auto copyText = [&](const char* AKey, const QString& AValue) {
        const QString key = QLatin1String(AKey);
        if (AOverwrite || trimmed(id3v1.GetContentByKey(key)).isEmpty())
            id3v1.SetContentByKey(key, AValue);
    };
    const auto copyNumber = [&](const char* AKey, int AValue) {
        const QString key = QLatin1String(AKey);
        if (AOverwrite || id3v1.GetContentByKeyAsInteger(key) <= 0)
            id3v1.SetContentByKeyAsInteger(key, AValue);
    };
    copyText("Title", Title());
    copyText("Artist", Artist());
    copyText("Album", Album());
    // Only the year of the release date fits into ID3v1.
    copyNumber("Year", ReleaseDate().Year);
    copyText("Comment", Comment());
    copyNumber("Track", CurrentTrack());
    copyText("Genre", Genre());
}

// Fills only the facade fields that are still empty, so values already loaded take precedence over
// the cache.
void TDRVAudioFile::MergeID3v1CacheFile(const QString& AFilename)
{
    FileStream file(AFilename, FileStream::Mode::Read);
    if (!file.isOpen())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    TDRVID3v1Tag cache;
    // The ID3v1 block is read from BlockSize bytes before the end of the cache file.
    cache.LoadFromStream(&file, AFilename, -TDRVID3v1Tag::BlockSize, TSeekOrigin::soEnd);
    const auto mergeText = [&](const char* AKey, QString (TDRVAudioFile::*AGetter)(),
                               void (TDRVAudioFile::*ASetter)(const QString&)) {
        if ((this->*AGetter)().isEmpty())
            (this->*ASetter)(cache.GetContentByKey(QLatin1String(AKey)));
    };
    mergeText("Artist", &TDRVAudioFile::Artist, &TDRVAudioFile::SetArtist);
    mergeText("Title", &TDRVAudioFile::Title, &TDRVAudioFile::SetTitle);
    mergeText("Album", &TDRVAudioFile::Album, &TDRVAudioFile::SetAlbum);
    mergeText("Comment", &TDRVAudioFile::Comment, &TDRVAudioFile::SetComment);
    mergeText("Genre", &TDRVAudioFile::Genre, &TDRVAudioFile::SetGenre);
    // Only the Year of an empty date is replaced; the other parts of the record are kept as
    // ReleaseDate returned them.
    if (TDRVAudioFileHelper::GetDateIsEmpty(ReleaseDate())) {
        TDRVAudioFileDateRecord date = ReleaseDate();
        date.Year = cache.GetContentByKeyAsInteger(QStringLiteral("Year"));
        SetReleaseDate(date);
    }
    // A track below 1 counts as unset.
    if (CurrentTrack() < 1)
        SetCurrentTrack(cache.GetContentByKeyAsInteger(QStringLiteral("Track")));
}

// Clears the ID3v1 comment only; the ID3v2 comment is untouched.
void TDRVAudioFile::ClearID3v1Comment() { FID3v1Tag->SetContentByKey(QStringLiteral("Comment"), QString()); }
// Setting the track to 0 clears the ID3v1 track.
void TDRVAudioFile::ClearID3v1Track() { FID3v1Tag->SetContentByKeyAsInteger(QStringLiteral("Track"), 0); }
