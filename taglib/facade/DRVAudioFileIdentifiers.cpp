// Identifier properties, custom fields, tag sizes and the small helpers around them.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include <QList>

using FT = TDRVAudioFileFileTypes;
using Source = TDRVAudioFile::TagSource;
using Getters = TDRVAudioFileAbstractPropertyGetter;

namespace {

// The owner MusicBrainz's tagging conventions give its recording identifier in a UFID frame.
const QString MusicBrainzUFIDOwner = QStringLiteral("http://musicbrainz.org");

// The tag kinds that answer a custom field or the obscure flag, in the order they are asked.
QList<Source> customFieldSources(FT AKind, bool AGiveAPE2Priority)
{
    // Plain formats have one tag kind that answers. An ID3v2 cache asks five kinds, ID3v2 first.
    // Every other kind, MPEG included, asks only ID3v2 and APEv2, with APEv2 first when the
    // priority flag is set.
    switch (AKind) {
    case FT::aftOGG:
    case FT::aftFLAC:
        return { Source::tsVorbis };
    case FT::aftWMA:
        return { Source::tsWMA };
    case FT::aftM4A:
        return { Source::tsMP4 };
    case FT::aftWAVE:
        return { Source::tsRIFF };
    case FT::aftID3v2Cache:
        return { Source::tsID3v2, Source::tsAPEv2, Source::tsMP4, Source::tsVorbis, Source::tsWMA };
    default:
        return AGiveAPE2Priority ? QList<Source> { Source::tsAPEv2, Source::tsID3v2 }
                                 : QList<Source> { Source::tsID3v2, Source::tsAPEv2 };
    }
}

} // namespace

// Gathers one candidate from each tag kind that has a property getter, then lets SelectTagText
// pick by the active file type's text order. Lyrics3 and ID3v1 are never offered here, and RIFF
// INFO or MP4 only when the flags allow them.
QString TDRVAudioFile::MergedIdentifier(TextGetter AGetter, bool AOfferINFO, bool AOfferMP4)
{
    try {
        TTextCandidates candidates;
        for (Source source : { tsID3v2, tsAPEv2, tsVorbis, tsWMA, tsMP4, tsRIFF }) {
            // Skipping a source here, rather than in the order, keeps it out of the choice even
            // for a file kind whose text order lists RIFF or MP4.
            if ((source == tsRIFF && !AOfferINFO) || (source == tsMP4 && !AOfferMP4))
                continue;
            // Kinds for which Getter returns null add no candidate.
            if (Getters* getter = Getter(source))
                candidates[source] = (getter->*AGetter)();
        }
        return SelectTagText(FActiveFileType, FGiveAPE2Priority, candidates);
    } catch (const EVLKException&) {
        // A tag that cannot answer is no answer: the property reads empty.
        return QString();
    }
}

QString TDRVAudioFile::InitialKey()
{
    // Initial key and PUID may also come from RIFF INFO and MP4. The MusicBrainz and AcoustID
    // identifiers below skip RIFF, and the AccurateRip ID skips both.
    return MergedIdentifier(&Getters::GetInitialKey, true, true);
}
QString TDRVAudioFile::PUID()
{
    return MergedIdentifier(&Getters::GetPUID, true, true);
}
QString TDRVAudioFile::MusicBrainzAlbumID()
{
    return MergedIdentifier(&Getters::GetMusicBrainzAlbumID, false, true);
}
QString TDRVAudioFile::MusicBrainzArtistID()
{
    return MergedIdentifier(&Getters::GetMusicBrainzArtistID, false, true);
}
QString TDRVAudioFile::MusicBrainzRecordingID()
{
    return MergedIdentifier(&Getters::GetMusicBrainzRecordingID, false, true);
}
QString TDRVAudioFile::AcoustID_Fingerprint()
{
    return MergedIdentifier(&Getters::GetAcoustIDFingerprint, false, true);
}
QString TDRVAudioFile::AcoustID_ID()
{
    return MergedIdentifier(&Getters::GetAcoustID, false, true);
}
QString TDRVAudioFile::AccurateRipId()
{
    return MergedIdentifier(&Getters::GetAccurateRipId, false, false);
}

// Every identifier setter writes only to the ID3v2 tag, as a TXXX item under a fixed description.
void TDRVAudioFile::SetPUID(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("MusicIP PUID"), AValue);
}
void TDRVAudioFile::SetMusicBrainzAlbumID(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("MusicBrainz Album Id"), AValue);
}
void TDRVAudioFile::SetMusicBrainzArtistID(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("MusicBrainz Artist Id"), AValue);
}
void TDRVAudioFile::SetMusicBrainzRecordingID(const QString& AValue)
{
    // The recording ID is written twice, to a UFID frame under the MusicBrainz owner and to a TXXX
    // item, so both places carry the same value.
    AddUFIDItemToID3v2List(MusicBrainzUFIDOwner, AValue);
    AddTXXXItemToID3v2List(QStringLiteral("MusicBrainz Recording Id"), AValue);
}
void TDRVAudioFile::SetAcoustID_Fingerprint(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("Acoustid Fingerprint"), AValue);
}
void TDRVAudioFile::SetAcoustID_ID(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("Acoustid Id"), AValue);
}
void TDRVAudioFile::SetAccurateRipId(const QString& AValue)
{
    AddTXXXItemToID3v2List(QStringLiteral("AccurateRipDiscID"), AValue);
}

QString TDRVAudioFile::CustomTagField(int ANumber)
{
    // Numbers outside 1 to 5 read as empty, and the setter ignores them the same way.
    if (ANumber < 1 || ANumber > 5)
        return QString();
    // A switch rather than a table of member pointers, which a sanitizing build misreads as uninitialised.
    const auto read = [ANumber](Getters& AGetter) {
        switch (ANumber) {
        case 1: return AGetter.GetCustomTagField1();
        case 2: return AGetter.GetCustomTagField2();
        case 3: return AGetter.GetCustomTagField3();
        case 4: return AGetter.GetCustomTagField4();
        default: return AGetter.GetCustomTagField5();
        }
    };
    // The first kind in customFieldSources order with non-empty text wins. For an MPEG file
    // without APEv2 priority, that means ID3v2 first, then APEv2.
    for (Source source : customFieldSources(FActiveFileType, FGiveAPE2Priority)) {
        Getters* getter = Getter(source);
        const QString value = getter ? read(*getter) : QString();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

void TDRVAudioFile::SetCustomTagField(int ANumber, const QString& AValue)
{
    if (ANumber < 1 || ANumber > 5)
        return;
    // The value always goes to a TXXX item named with the number, e.g. "#Velkin Custom Field 3"
    // for field 3. A matching comment frame is only updated when it already exists; none is
    // created.
    AddTXXXItemToID3v2List(QStringLiteral("#Velkin Custom Field %1").arg(ANumber), AValue);
    // Another tagger keeps the same field in a comment; both must agree after a save.
    if (auto* comment
        = FID3v2Tag->ID3v2Iterator()->FindCOMMFrame(QStringLiteral("Songs-DB_Custom%1").arg(ANumber)))
        comment->SetContent(AValue);
}

int TDRVAudioFile::Obscure()
{
    // Starts at -1, so a file with no answering kind ends as 0 after the range check below.
    int value = -1;
    // Unlike the custom fields, a 0 from one kind does not stop the search; only a positive value
    // does. For example, ID3v2 giving 0 and APEv2 giving 3 yields 3. A kind with no getter leaves
    // the previous value in place.
    for (Source source : customFieldSources(FActiveFileType, FGiveAPE2Priority)) {
        if (Getters* getter = Getter(source))
            value = getter->GetObscure();
        if (value > 0)
            break;
    }
    // Values outside a byte, such as -1 or 300, read as 0.
    return value < 0 || value > 255 ? 0 : value;
}

// These size and flag accessors read straight from the one tag object of that kind, whatever the
// active file type is.
int TDRVAudioFile::ID3v2Size() const
{
    return FID3v2Tag->Size();
}
int TDRVAudioFile::APEv2Size() const
{
    return FAPEv2Tag->Size();
}
int TDRVAudioFile::ID3v1Size() const
{
    return FID3v1Tag->Size();
}
int TDRVAudioFile::Lyrics3v2Size() const
{
    return FLyrics3Tag->Size();
}
bool TDRVAudioFile::BadAPETag() const
{
    return FAPEv2Tag->BadHeader();
}
QString TDRVAudioFile::ID3v2TagVersion() const
{
    return FID3v2Tag->Version();
}
bool TDRVAudioFile::OldFeaturedArtistConverted() const
{
    return FID3v2Tag->FeaturedArtistConverted();
}

bool TDRVAudioFile::IsCover()
{
    // Any of the three original-work texts, or an original recording year above 0, marks the track
    // as a cover.
    return !OriginalTitle().isEmpty() || !OriginalArtist().isEmpty() || !OriginalLyricist().isEmpty()
        || OriginalRecordingDate().Year > 0;
}

bool TDRVAudioFile::IsProtectedFile() const
{
    // Only WMA files can report protection; the ASF tag is not asked for any other file type.
    return FActiveFileType == FT::aftWMA && FASFTag->IsProtected();
}

void TDRVAudioFile::SetForceSaveContentsFromID3v2(bool AValue)
{
    FForceSaveContentsFromID3v2 = AValue;
    // Whatever AValue is, the active file type becomes MPEG. Every later merged read and
    // custom-field lookup then uses the MPEG source order instead of the loaded file's.
    FActiveFileType = FT::aftMPEG;
}

void TDRVAudioFile::SetHasID3v2()
{
    FID3v2Tag->SetExists(true);
}

QString TDRVAudioFile::OptimalAlbumSortOrder()
{
    const QString value = AlbumSortOrder();
    // Each Optimal getter falls back to the plain field when the more specific one is empty.
    return value.isEmpty() ? Album() : value;
}

QString TDRVAudioFile::OptimalArtistSortOrder()
{
    const QString value = ArtistSortOrder();
    return value.isEmpty() ? Artist() : value;
}

QString TDRVAudioFile::OptimalTitleSortOrder()
{
    const QString value = TitleSortOrder();
    return value.isEmpty() ? Title() : value;
}

QString TDRVAudioFile::OptimalAlbumArtist()
{
    const QString value = AlbumArtist();
    return value.isEmpty() ? Artist() : value;
}

QString TDRVAudioFile::GetOptimalDigitText(int ADigit)
{
    // Zero and negatives give empty text; 7 gives "7".
    return ADigit > 0 ? QString::number(ADigit) : QString();
}

QString TDRVAudioFile::GetFirstNativeComment() const
{
    const TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // Only native comments count. The first one in frame order wins, and its CRLF line breaks
    // become single spaces.
    for (int i = 0; i < iterator->COMMCount(); ++i) {
        const TDRVID3v2CommentField* comment = iterator->GetCOMM(i);
        if (comment && comment->IsNative())
            return QString(comment->Content()).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    return QString();
}

int TDRVAudioFile::GetOptimalArtistPictureID() const
{
    const TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    // Returns -1 when there are no pictures, and also when no picture has one of the listed types.
    // Otherwise it returns the index of the first type found, in the listed order of preference.
    if (iterator->APICCount() == 0)
        return -1;
    // Artist, lead artist, conductor, band, composer, lyricist.
    for (int type : { 8, 7, 9, 10, 11, 12 }) {
        const int index = iterator->FindAPICIndexForType(type);
        if (index >= 0)
            return index;
    }
    return -1;
}

void TDRVAudioFile::GetAudioStartAndEndPositionFromFile(
    const QString& AFilename, qint64& AStartPos, qint64& AEndPos)
{
    // A temporary facade loads the file only to read where the audio starts and ends; this
    // object's own state is left untouched.
    TDRVAudioFile facade(false, true, false);
    facade.LoadFromFile(AFilename);
    AStartPos = facade.AudioStartPosition();
    AEndPos = facade.AudioEndPosition();
}

void TDRVAudioFile::ClearExternalIDTags()
{
    // The AcoustID items are emptied through their setters. The two MusicMagic TXXX frames, if
    // present, have both description and content blanked rather than being removed here.
    SetAcoustID_ID(QString());
    SetAcoustID_Fingerprint(QString());
    TID3v2TagIterator* iterator = FID3v2Tag->ID3v2Iterator();
    for (const QString& description :
        { QStringLiteral("MUSICMAGIC DATA"), QStringLiteral("MUSICMAGIC FINGERPRINT") }) {
        if (TDRVID3v2TXXXWXXXField* frame = iterator->FindTXXXFrame(description)) {
            frame->SetDescription(QString());
            frame->SetContent(QString());
        }
    }
}
