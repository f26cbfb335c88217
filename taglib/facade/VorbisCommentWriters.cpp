// Tags from an ID3v2 cache into FLAC and Ogg Vorbis files as Vorbis comments.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/TagWriterSupport.h"
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"

#include <memory>
#include <vector>

using namespace TagWriterSupport;
using FT = TDRVAudioFileFileTypes;

namespace {

// The same cap the comment reader puts on a block.
constexpr quint32 MaximumCommentCount = 10000;

using CommentList = std::vector<std::unique_ptr<TDRVVorbisCommentField>>;

// The comments of a block one by one as stored: the tag object joins a repeated key into one
// value, which written back would turn PERFORMER=X, PERFORMER=Y into PERFORMER=X;Y.
CommentList readStoredComments(const QString& AFilename, qint64 AOffset)
{
    CommentList comments;
    FileStream file(AFilename, FileStream::Mode::Read);
    if (!file.isOpen())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    // The block at AOffset is a 4-byte little-endian vendor length, the vendor text, a 4-byte
    // count, and then the comments.
    file.setPosition(AOffset);
    const QByteArray vendorLength = file.read(4);
    // The vendor length is checked against the bytes left in the file before seeking past it, so a
    // damaged length cannot move beyond the end.
    if (vendorLength.size() != 4 || ByteView(vendorLength).uint32LE(0) > file.remaining())
        throw EDRVAudioFile(QStringLiteral("The comment block of \"%1\" is damaged").arg(AFilename));
    file.setPosition(file.position() + ByteView(vendorLength).uint32LE(0));
    const QByteArray countBytes = file.read(4);
    // A count above MaximumCommentCount raises: 20000 fails, while 10000 is read.
    if (countBytes.size() != 4 || ByteView(countBytes).uint32LE(0) > MaximumCommentCount)
        throw EDRVAudioFile(QStringLiteral("The comment block of \"%1\" is damaged").arg(AFilename));
    const quint32 count = ByteView(countBytes).uint32LE(0);
    for (quint32 i = 0; i < count; ++i) {
        auto comment = std::make_unique<TDRVVorbisCommentField>(QString(), false);
        // Each field reads from the stream position the previous field left, so the comments must
        // be read in stored order.
        comment->LoadFromStream(file, false);
        // A comment with an empty key is dropped and not carried over.
        if (comment->Key().isEmpty())
            continue;
        comments.push_back(std::move(comment));
    }
    return comments;
}

CommentList readStoredOggComments(const QString& AFilename)
{
    TDRVAudioFileVorbisCommentTag stored;
    stored.LoadVorbisTagsFromOggFile(AFilename);
    CommentList comments;
    for (TDRVAbstractTagField* field : *stored.TagList()) {
        // Fields of any other type are skipped. Each Vorbis comment is copied by key and content
        // into a new field owned by the list.
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
        if (!comment)
            continue;
        auto copy = std::make_unique<TDRVVorbisCommentField>(QString(), false);
        copy->SetData(comment->Key(), comment->Content());
        comments.push_back(std::move(copy));
    }
    return comments;
}

// With ACopyOriginalFields every stored comment goes over; otherwise only those no mapped key
// replaces (ReplayGain, sub-tracks, keys the system does not know). Repeats stay separate.
void carryOver(TDRVAudioFileVorbisCommentTag& ATag, CommentList& AStored, bool ACopyOriginalFields)
{
    for (auto& comment : AStored) {
        // release() gives ownership to the tag list. Comments not carried over stay in AStored and
        // are freed with it.
        if (ACopyOriginalFields || comment->IsCopyNeeded())
            ATag.TagList()->add(comment.release());
    }
}

// The first comment of the key takes the value and every further one goes: a mapped key holds
// what the cache says, once.
void setComment(TDRVAudioFileVorbisCommentTag& ATag, const QString& AKey, const QString& AValue)
{
    TagFieldList& list = *ATag.TagList();
    bool first = true;
    for (int i = 0; i < list.count(); ++i) {
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(list.at(i));
        // The key match ignores case, so "artist" and "ARTIST" count as the same key.
        if (!comment || comment->Key().compare(AKey, Qt::CaseInsensitive) != 0)
            continue;
        if (first) {
            first = false;
            continue;
        }
        // i-- keeps the index on the entry that moved into the removed slot. Example: for key
        // ARTIST, [ARTIST=a, TITLE=t, artist=b] keeps index 0 and removes index 2.
        list.removeAt(i--);
    }
    // The value is stored only after the duplicates are gone, so at most one comment of the key is
    // left to take it.
    ATag.SetContentByKey(AKey, AValue);
}

} // namespace

void TDRVAudioFile::MapPropertiesToVorbisTag(
    TDRVAudioFileVorbisCommentTag& ATag, TDRVAudioFile& ASource, bool AWithPictures, bool AWithSubtracks)
{
    // These V2_ keys get an empty value before the mapped keys are written.
    for (const char* key : { "V2_RELEASE_TYPE", "V2_OBSCURE", "V2_CUSTOM_1", "V2_CUSTOM_2", "V2_CUSTOM_3",
             "V2_CUSTOM_4", "V2_CUSTOM_5", "V2_TAGGING_TIME", "V2_QUALITY", "V2_PART_OF_SERIES" })
        setComment(ATag, QLatin1String(key), QString());

    const auto set = [&ATag](const char* AKey, const QString& AValue) {
        setComment(ATag, QString::fromLatin1(AKey), AValue);
    };
    // The short alias only keeps the long list of calls below readable.
    TDRVAudioFile& s = ASource;
    set("OBSCURE", PositiveNumberText(s.Obscure()));
    set("RELEASE_TYPE", PositiveNumberText(int(s.ReleaseType())));
    set("QUALITY", PositiveNumberText(int(s.Quality())));
    set("TITLE", s.Title());
    set("V2_MULTIPLE_ARTISTS", s.MultipleArtists());
    set("ARTIST", s.Artist());
    set("ALBUM", s.Album());
    set("COMMENT", s.Comment());
    set("GENRE", s.Genre());
    set("LYRICS", s.Lyrics());
    set("V2_FEAT_ARTIST", FeaturedArtistText(s));
    set("PART", s.SubTitle());
    set("ALBUM ARTIST", s.AlbumArtist());
    set("ALBUMARTIST", s.AlbumArtist());
    set("VERSION", s.Remix());
    set("ARTISTSORT", s.ArtistSortOrder());
    set("ARTISTSORTORDER", QString());
    set("ALBUMSORTORDER", s.AlbumSortOrder());
    set("TITLESORTORDER", s.TitleSortOrder());
    set("ENSEMBLE", s.BandOrchestra());
    set("BIOGRAPHY", s.Biography());
    set("BPM", s.BPM());
    set("COMPOSER", s.Composer());
    set("CONDUCTOR", s.Conductor());
    set("COPYRIGHT", s.Copyright());
    set("ENCODED-BY", s.EncodedBy());
    set("ENCODED BY", s.EncodedBy());
    set("LYRICIST", s.Lyricist());
    set("MOOD", s.Mood());
    set("ORIGINALFILENAME", s.OriginalFilename());
    set("PREFERENCE", s.Preference());
    set("PUBLISHER", s.Publisher());
    set("ORGANIZATION", s.Publisher());
    set("SITUATION", s.Situation());
    set("LOCATION", s.Studio());
    set("TEMPO", s.Tempo());
    set("ORIGINALTITLE", s.OriginalTitle());
    set("ORIGINALARTIST", s.OriginalArtist());
    set("AUTHORURL", s.ArtistURL());
    set("AUDIOFILEURL", s.AudioFileURL());
    set("ORIGINALLYRICIST", s.OriginalLyricist());
    set("LANGUAGE", s.Language());
    set("ALBUMARTISTSORT", s.AlbumArtistSortOrder());
    set("ALBUMARTISTSORTORDER", QString());
    set("PART_OF_SERIES", s.PartOfSeries());
    // V2_SUBTRACKS is written only when the caller asks; both writers pass ACopyOriginalFields
    // here.
    if (AWithSubtracks)
        set("V2_SUBTRACKS", s.Subtracks());
    set("ALBUMSUBTITLE", s.AlbumSubtitle());
    set("V2_ALBUM_GUID", s.GetAlbumID());
    set("SOURCEMEDIA", s.Media());
    set("ENCODING", s.SoftwareSettings());
    set("CONTENTGROUPDESCRIPTION", s.ContentGroupDescription());
    set("COMMERCIALURL", s.CommercialURL());
    set("RADIOSTATIONURL", s.RadioStationURL());
    set("PUBLISHERURL", s.PublisherURL());
    set("INVOLVEDPEOPLES", s.TIPL());
    set("MUSICIANCREDITS", s.TMCL());
    set("FILEOWNER", s.Owner());
    set("PRODUCEDNOTICE", s.ProducedNotice());
    // The total is read once and used by both TRACKNUMBER and TRACKTOTAL.
    const int totalTrack = s.TotalTrack();
    set("TRACKNUMBER", TrackText(s.CurrentTrack(), totalTrack));
    // A separate total only where the file already kept one that way.
    if (!ATag.GetContentByKey(QStringLiteral("TRACKTOTAL")).isEmpty())
        set("TRACKTOTAL", PositiveNumberText(totalTrack));
    // DISCTOTAL is always set, unlike TRACKTOTAL. A total of 0 gives "".
    const int totalCD = s.TotalCD();
    set("DISCNUMBER", TrackText(s.CurrentCD(), totalCD));
    set("DISCTOTAL", PositiveNumberText(totalCD));
    set("V2_RATING", RatingText(s));
    set("DATE", DateText(s.RecordingDate()));
    set("RELEASEYEAR", DateText(s.ReleaseDate()));
    set("ORIGYEAR", DateText(s.OriginalRecordingDate()));
    set("LABELNO", s.CatalogNumber());
    set("ISRC", s.ISRC());
    set("CUSTOM_1", s.CustomTagField1());
    set("CUSTOM_2", s.CustomTagField2());
    set("CUSTOM_3", s.CustomTagField3());
    set("CUSTOM_4", s.CustomTagField4());
    set("CUSTOM_5", s.CustomTagField5());
    set("INITIALKEY", s.InitialKey());
    // These five values come from the cache's ID3v2 tag alone, never from the merged chain.
    const ID3v2Identifiers ids = IdentifiersOfID3v2(s);
    set("musicip_puid", ids.PUID);
    set("ACOUSTID_FINGERPRINT", ids.AcoustIDFingerprint);
    set("MUSICBRAINZ_ALBUMID", ids.MusicBrainzAlbumID);
    set("MUSICBRAINZ_ARTISTID", ids.MusicBrainzArtistID);
    set("MUSICBRAINZ_TRACKID", ids.MusicBrainzRecordingID);

    // The cache carries ReplayGain as user text frames; a value there wins over a carried-over comment.
    if (const TID3v2TagIterator* frames = s.ID3v2Iterator()) {
        for (const char* key :
            { "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK" }) {
            const TDRVID3v2TXXXWXXXField* frame = frames->FindTXXXFrame(QLatin1String(key));
            // An empty or whitespace-only frame leaves any carried-over ReplayGain comment
            // untouched.
            if (frame && !frame->Content().trimmed().isEmpty())
                set(key, frame->Content().trimmed());
        }
    }

    // The FLAC writer passes true here and the Ogg writer passes false.
    if (AWithPictures) {
        const TID3v2TagIterator* pictures = s.ID3v2Iterator();
        for (int i = 0; pictures && i < pictures->APICCount(); ++i)
            ATag.AddPictureFromAPIC(*pictures->GetAPIC(i));
    }
}

void TDRVAudioFile::WriteVorbisTagToFLACFileFromID3v2Tag(
    const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields)
{
    // The working facade only reads. The write at the end goes through this object's own
    // FFLACFile.
    TDRVAudioFile working(false, false, false);
    // Without the original fields the file's own tag is dropped below: its pictures are left unread.
    working.FSkipFLACPictures = !ACopyOriginalFields;
    // Without the original fields the target's ID3v1 tag is skipped while loading.
    LoadTarget(working, AFilename, !ACopyOriginalFields);
    const TDRVAudioFileFLACFile& layout = *working.FFLACFile;
    // The type and header are checked before any comment is read, so a file that is not FLAC
    // raises with nothing written.
    if (working.FActiveFileType != FT::aftFLAC || !layout.HeaderFound())
        throw EDRVAudioFile(QStringLiteral("File %1 does not contain a valid FLAC header").arg(AFilename));

    TDRVAudioFileVorbisCommentTag tag;
    CommentList stored;
    // A negative offset means the file has no comment block, and stored stays empty.
    if (layout.VorbisCommentsOffset() >= 0)
        stored = readStoredComments(AFilename, layout.VorbisCommentsOffset());
    // The stored comments go into the tag before the cache is mapped, so every mapped key
    // overwrites its carried-over value.
    carryOver(tag, stored, ACopyOriginalFields);
    if (!ACopyOriginalFields)
        working.InvalidateTags(false, false, false, true, false);
    // The result is not checked. Without a cache the mapping reads whatever the working facade
    // still holds.
    LoadCache(working, AID3v2CacheName);
    // Pictures are always mapped for FLAC, while sub-tracks follow ACopyOriginalFields.
    MapPropertiesToVorbisTag(tag, working, true, ACopyOriginalFields);

    // This facade holds no ID3v1 tag of its own, so a trailing one goes over with the audio; the
    // rewrite also leaves any leading ID3v2 tag behind.
    FFLACFile->SaveTag(AFilename, &tag, false, layout.HasPadding(), layout.HasPictures(),
        layout.HasUnknownBlocks(), layout.RawDataStart(), layout.NumberOfUnknownBlocks(), true);
}

void TDRVAudioFile::WriteVorbisTagToOGGFileFromID3v2Tag(
    const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields)
{
    TDRVAudioFile working(false, false, false);
    // Unlike the FLAC writer, the Ogg target is loaded with its ID3v1 tag read in every case.
    LoadTarget(working, AFilename, false);
    // A negative comment offset means no Vorbis comment header was found, and the file is refused
    // before anything is read.
    if (working.FActiveFileType != FT::aftOGG || working.FOGGFile->VorbisCommentsOffset() < 0)
        throw EDRVAudioFile(
            QStringLiteral("File %1 does not contain a valid Ogg Vorbis stream").arg(AFilename));

    TDRVAudioFileVorbisCommentTag tag;
    // The Ogg comments are read through the tag object and not from raw bytes, whatever
    // ACopyOriginalFields says.
    CommentList stored = readStoredOggComments(AFilename);
    carryOver(tag, stored, ACopyOriginalFields);
    if (!ACopyOriginalFields)
        working.InvalidateTags(false, false, false, true, false);
    LoadCache(working, AID3v2CacheName);
    MapPropertiesToVorbisTag(tag, working, false, ACopyOriginalFields);
    // The save goes through this object's FOGGFile, not through the working facade's file.
    FOGGFile->SaveTag(AFilename, &tag, true);
}
