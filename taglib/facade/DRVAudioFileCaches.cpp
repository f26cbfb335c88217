// Tag cache files and the helpers that add or replace one ID3v2 frame.

#include "taglib/facade/DRVAudioFile.h"

#include "foundation/FileRewrite.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include <QFile>

namespace {

// A cache file appears under its name only once it is complete: a job that is cut off, or a folder
// that cannot hold the temporary file, leaves an error and never a half-written tag for the next step.
void writeCacheFile(const QString& AFilename, const QByteArray& ABytes)
{
    // The whole cache goes into the plan as one piece. The empty third argument passes no options.
    // Apply reports failure through its return value and fills why, and that reason is carried
    // into the exception text.
    FileRewrite::Plan plan;
    plan.Add(ABytes);
    QString why;
    if (!FileRewrite::Apply(AFilename, plan, {}, &why))
        throw EDRVAudioFile(QStringLiteral("Cannot create file \"%1\". %2").arg(AFilename, why));
}

} // namespace

void TDRVAudioFile::SaveID3v2Cache(Stream& AStream) { FID3v2Tag->SaveToStream(AStream); }

void TDRVAudioFile::SaveID3v2CacheAsFile(const QString& AFilename, bool AForce)
{
    // The tag is serialised into memory first so its size can be checked before anything touches
    // the disk.
    MemoryStream buffer;
    FID3v2Tag->SaveToStream(buffer);
    // A header without frames is no cache at all; like a written-then-deleted file, it leaves
    // no file of that name behind.
    if (!AForce && (buffer.size() == 10 || FID3v2Tag->EmptyTagWritten())) {
        // The result of remove is ignored, so a cache file that never existed is no error.
        QFile::remove(AFilename);
        return;
    }
    writeCacheFile(AFilename, buffer.bytes());
}

void TDRVAudioFile::SaveID3v1Cache(Stream& AStream) { FID3v1Tag->SaveToStream(AStream); }

void TDRVAudioFile::SaveID3v1CacheAsFile(const QString& AFilename, bool AUseCustomData, bool AForceEmptyYear)
{
    // Without custom data, the ID3v1 fields below are overwritten from ID3v2 and the merged
    // getters. With it, whatever the ID3v1 tag already holds is saved as it is.
    if (!AUseCustomData)
        FillID3v1FromID3v2(AForceEmptyYear);
    MemoryStream buffer;
    FID3v1Tag->SaveToStream(buffer);
    writeCacheFile(AFilename, buffer.bytes());
}

void TDRVAudioFile::FillID3v1FromID3v2(bool AForceEmptyYear)
{
    // Title, artist, album, comment and genre come from the ID3v2 getter alone. Year and track
    // come from ReleaseDate and CurrentTrack, which merge every tag kind.
    TDRVAudioFileAbstractPropertyGetter& id3v2 = *FID3v2Tag->PropertyGetter();
    FID3v1Tag->SetContentByKey(QStringLiteral("Title"), id3v2.GetTitle());
    FID3v1Tag->SetContentByKey(QStringLiteral("Artist"), id3v2.GetArtist());
    FID3v1Tag->SetContentByKey(QStringLiteral("Album"), id3v2.GetAlbum());
    // With AForceEmptyYear the tag receives -1 in place of the merged release year.
    FID3v1Tag->SetContentByKeyAsInteger(QStringLiteral("Year"), AForceEmptyYear ? -1 : ReleaseDate().Year);
    FID3v1Tag->SetContentByKey(QStringLiteral("Comment"), id3v2.GetComment());
    FID3v1Tag->SetContentByKeyAsInteger(QStringLiteral("Track"), CurrentTrack());
    FID3v1Tag->SetContentByKey(QStringLiteral("Genre"), id3v2.GetGenre());
}

void TDRVAudioFile::SaveAPE2Cache(Stream& AStream) { FAPEv2Tag->SaveToStream(AStream); }

void TDRVAudioFile::SaveAPE2CacheAsFile(const QString& AFilename)
{
    MemoryStream buffer;
    FAPEv2Tag->SaveToStream(buffer);
    writeCacheFile(AFilename, buffer.bytes());
}

void TDRVAudioFile::SaveLyrics3v2Cache(Stream& AStream) { FLyrics3Tag->SaveToStream(AStream); }

void TDRVAudioFile::SaveLyrics3v2CacheAsFile(const QString& AFilename)
{
    // These six Lyrics3 fields are refilled from ID3v2 on every save. IMG is not touched here, so
    // a value set through SetLyrics3v2AddImages is kept.
    TDRVAudioFileAbstractPropertyGetter& id3v2 = *FID3v2Tag->PropertyGetter();
    FLyrics3Tag->SetContentByKey(QStringLiteral("LYR"), id3v2.GetLyrics());
    FLyrics3Tag->SetContentByKey(QStringLiteral("INF"), id3v2.GetComment());
    FLyrics3Tag->SetContentByKey(QStringLiteral("AUT"), id3v2.GetLyricist());
    FLyrics3Tag->SetContentByKey(QStringLiteral("EAL"), id3v2.GetAlbum());
    FLyrics3Tag->SetContentByKey(QStringLiteral("EAR"), id3v2.GetArtist());
    FLyrics3Tag->SetContentByKey(QStringLiteral("ETT"), id3v2.GetTitle());
    MemoryStream buffer;
    FLyrics3Tag->SaveToStream(buffer);
    writeCacheFile(AFilename, buffer.bytes());
}

QString TDRVAudioFile::GetLyrics3v2AddImages() const { return FLyrics3Tag->GetContentByKey(QStringLiteral("IMG")); }

void TDRVAudioFile::SetLyrics3v2AddImages(const QString& AString)
{
    FLyrics3Tag->SetContentByKey(QStringLiteral("IMG"), AString);
}

// This is true as soon as the iterator counts a single native comment.
bool TDRVAudioFile::HasMultipleComments() const { return FID3v2Tag->ID3v2Iterator()->NumberOfNativeComments() > 0; }

// ---- ID3v2 frame helpers

void TDRVAudioFile::SetTextFrame(const QString& AContent, const QString& AFrameID)
{
    // An existing frame with this ID is updated in place, so repeated calls never add a second
    // frame of that ID. Only when none exists is a new frame built and handed to the tag.
    if (auto* frame = FID3v2Tag->TagIterator()->GetIteratorItemOfKind<TDRVID3v2TextField>(AFrameID)) {
        frame->SetContent(AContent);
        return;
    }
    auto* frame = new TDRVID3v2TextField(AFrameID, true);
    frame->SetContent(AContent);
    FID3v2Tag->AddTagItem(frame);
}

void TDRVAudioFile::SetURLFrame(const QString& AURL, const QString& AFrameID)
{
    // URL frames hold single-byte text.
    const QString url = QString::fromLatin1(AURL.toLatin1());
    if (auto* frame = FID3v2Tag->TagIterator()->GetIteratorItemOfKind<TDRVID3v2WebField>(AFrameID)) {
        frame->SetURL(url);
        return;
    }
    auto* frame = new TDRVID3v2WebField(AFrameID, true);
    frame->SetURL(url);
    FID3v2Tag->AddTagItem(frame);
}

void TDRVAudioFile::AddTXXXItemToID3v2List(const QString& ADescription, const QString& AValue)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // A frame with the same description is overwritten. Field links need refreshing only after a
    // new frame is added, so the iterator's lookups can find it.
    if (TDRVID3v2TXXXWXXXField* frame = iterator->FindTXXXFrame(ADescription)) {
        frame->SetContent(AValue);
        return;
    }
    auto* frame = new TDRVID3v2TXXXWXXXField(QStringLiteral("TXXX"), true);
    frame->SetDescription(ADescription);
    frame->SetContent(AValue);
    FID3v2Tag->AddTagItem(frame);
    iterator->UpdateFieldLinks();
}

void TDRVAudioFile::AddTXXXItemToID3v2List(const QString& ADescription, int AValue)
{
    // Zero removes the frame instead of storing "0". For example, 0 deletes the TXXX with that
    // description, while 7 writes the text "7".
    if (AValue == 0) {
        FID3v2Tag->DeleteTXXXFrame(ADescription);
        FID3v2Tag->ID3v2Iterator()->UpdateFieldLinks();
        return;
    }
    AddTXXXItemToID3v2List(ADescription, QString::number(AValue));
}

void TDRVAudioFile::AddUFIDItemToID3v2List(const QString& ADescription, const QString& AValue)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // The description is matched against, and stored as, the UFID owner identifier.
    if (TDRVID3v2UFIDField* frame = iterator->FindUFIDFrame(ADescription)) {
        frame->SetContent(AValue);
        return;
    }
    auto* frame = new TDRVID3v2UFIDField(QStringLiteral("UFID"), true);
    frame->SetOwnerID(ADescription);
    frame->SetContent(AValue);
    FID3v2Tag->AddTagItem(frame);
    iterator->UpdateFieldLinks();
}

void TDRVAudioFile::AddCOMMItemToID3v2List(const QString& ADescription, const QString& AValue)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    if (TDRVID3v2CommentField* frame = iterator->FindCOMMFrame(ADescription)) {
        frame->SetContent(AValue);
        return;
    }
    auto* frame = new TDRVID3v2CommentField(QStringLiteral("COMM"), true);
    // New comment frames get the language "ENG". A frame found by its description keeps the
    // language it already has.
    frame->SetLanguage(QStringLiteral("ENG"));
    frame->SetDescription(ADescription);
    frame->SetContent(AValue);
    FID3v2Tag->AddTagItem(frame);
    iterator->UpdateFieldLinks();
}

void TDRVAudioFile::AddAPICItemToID3v2List(quint8 AType, const QString& ADescription, const QString& AFilename)
{
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // A type and description with no matching APIC yield no frame here, which leads to the
    // new-frame path. A matched frame has its picture data replaced from AFilename.
    if (TDRVID3v2AttachedPictureField* frame
        = iterator->GetAPIC(iterator->FindAPICIndexByTypeAndDescription(AType, ADescription))) {
        frame->SetPictureType(AType);
        frame->SetDescription(ADescription);
        frame->LoadPictureFromFile(AFilename);
        return;
    }
    // The unique_ptr holds the frame until AddTagItem takes it. If LoadPictureFromFile throws, the
    // frame is freed instead of being left unowned.
    auto frame = std::make_unique<TDRVID3v2AttachedPictureField>(QStringLiteral("APIC"), true);
    frame->SetPictureType(AType);
    frame->SetDescription(ADescription);
    frame->LoadPictureFromFile(AFilename);
    FID3v2Tag->AddTagItem(frame.release());
    iterator->UpdateFieldLinks();
}
