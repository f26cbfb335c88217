// Tags from an ID3v2 cache into the attributes of a WMA file.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/TagWriterSupport.h"
#include "taglib/model/FileErrors.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

using namespace TagWriterSupport;

// Builds the file's attribute list from the ID3v2 cache: the cache is loaded into a scratch facade
// whose getters supply every value, the file's current attributes are read so that names not
// touched below survive, each known name is updated, pictures are replaced, and ApplyChanges
// writes the result.
void TDRVAudioFile::WriteASFTagToWMAFileFromID3v2Tag(
    const QString& AFilename, const QString& AID3v2CacheName, const QString& /*ATempPath*/)
{
    TDRVAudioFile working(false, false, false);
    LoadCache(working, AID3v2CacheName);
    TZEZOziroveRivorez attributes;
    // Starting from an empty list would drop every attribute the file holds.
    if (!attributes.ReadFile(AFilename, false))
        throw EDRVAudioFile(QStringLiteral("File %1 is not a valid WMA file").arg(AFilename));

    TDRVAudioFile& s = working;
    // Only the identifier names near the end pass true for the third argument; every other call
    // keeps the default false.
    const auto update = [&attributes](const char* AName, const QString& AValue, bool APreserve = false) {
        attributes.UpdateItem(QString::fromLatin1(AName), AValue, APreserve);
    };
    // Writes a name only when the file already has it, so BPM always lands in "WM/BeatsPerMinute"
    // and is mirrored into "MM/BPM" or "WM/BPM" just for files that already use them;
    // "V2/ReleaseYear" gets the release date the same way.
    const auto updateWhenHeld = [&attributes](const char* AName, const QString& AValue) {
        if (attributes.AttributeExists(QLatin1String(AName)))
            attributes.UpdateItem(QString::fromLatin1(AName), AValue, false);
    };
    // Zero removes the attribute instead of writing "0": a rating of 0 deletes "V2/Rating", a
    // rating of 3 writes "3". Any other value, negative ones too, is written as its decimal text.
    const auto numberOrRemove = [&attributes](const char* AName, int AValue) {
        if (AValue != 0)
            attributes.UpdateItem(QString::fromLatin1(AName), QString::number(AValue), false);
        else
            attributes.RemoveAttribute(QString::fromLatin1(AName));
    };
    update("Author", s.Artist());
    update("Title", s.Title());
    update("WM/AlbumTitle", s.Album());
    update("Description", s.Comment());
    update("WM/Genre", s.Genre());
    update("WM/Lyrics", s.Lyrics());
    update("V2/FeaturedArtist", FeaturedArtistText(s));
    update("WM/SubTitle", s.SubTitle());
    update("WM/AlbumArtist", s.AlbumArtist());
    update("WM/ModifiedBy", s.Remix());
    update("WM/ArtistSortOrder", s.ArtistSortOrder());
    update("WM/AlbumSortOrder", s.AlbumSortOrder());
    update("WM/TitleSortOrder", s.TitleSortOrder());
    update("V2/BandOrchestra", s.BandOrchestra());
    update("V2/Biography", s.Biography());
    // Read once because the same text feeds three names.
    const QString bpm = s.BPM();
    update("WM/BeatsPerMinute", bpm);
    updateWhenHeld("MM/BPM", bpm);
    updateWhenHeld("WM/BPM", bpm);
    update("WM/Composer", s.Composer());
    update("WM/Conductor", s.Conductor());
    update("Copyright", s.Copyright());
    update("WM/EncodedBy", s.EncodedBy());
    update("WM/Writer", s.Lyricist());
    update("WM/Mood", s.Mood());
    update("WM/OriginalFilename", s.OriginalFilename());
    update("V2/Preference", s.Preference());
    update("WM/Publisher", s.Publisher());
    update("V2/Situation", s.Situation());
    update("V2/Studio", s.Studio());
    update("V2/Tempo", s.Tempo());
    update("WM/OriginalAlbumTitle", s.OriginalTitle());
    update("WM/OriginalArtist", s.OriginalArtist());
    update("WM/AuthorURL", s.ArtistURL());
    update("WM/AudioFileURL", s.AudioFileURL());
    update("WM/OriginalLyricist", s.OriginalLyricist());
    update("WM/Language", s.Language());
    update("V2/PartOfSeries", s.PartOfSeries());
    update("V2/Subtracks", s.Subtracks());
    update("WM/SetSubTitle", s.AlbumSubtitle());
    update("V2/AlbumGUID", s.GetAlbumID());
    update("WM/Media", s.Media());
    update("WM/EncodingSettings", s.SoftwareSettings());
    update("WM/ContentGroupDescription", s.ContentGroupDescription());
    update("CopyrightURL", s.CommercialURL());
    update("V2/RadioStationURL", s.RadioStationURL());
    update("V2/PublisherURL", s.PublisherURL());
    update("V2/IPL", s.TIPL());
    update("V2/MCL", s.TMCL());
    update("WM/ISRC", s.ISRC());
    update("V2/Catalog", s.CatalogNumber());
    update("V2/FileOwner", s.Owner());
    update("V2/ProducedNotice", s.ProducedNotice());
    update("WM/TrackNumber", TrackText(s.CurrentTrack(), s.TotalTrack()));
    update("WM/PartOfSet", TrackText(s.CurrentCD(), s.TotalCD()));
    update("V2/AlbumArtistSo", s.AlbumArtistSortOrder());
    numberOrRemove("V2/Rating", s.Rating());
    numberOrRemove("V2/Obscure", s.Obscure());
    numberOrRemove("V2/ReleaseType", int(s.ReleaseType()));
    numberOrRemove("V2/Quality", int(s.Quality()));
    // Kept in a variable because it feeds both "WM/Year" and, where held, "V2/ReleaseYear".
    const QString releaseDate = DateText(s.ReleaseDate());
    update("V2/RecordingYear", DateText(s.RecordingDate()));
    update("WM/Year", releaseDate);
    updateWhenHeld("V2/ReleaseYear", releaseDate);
    update("WM/OriginalReleaseYear", DateText(s.OriginalRecordingDate()));
    update("V2/MultipleArtists", s.MultipleArtists());
    update("V2/Custom1", s.CustomTagField1());
    update("V2/Custom2", s.CustomTagField2());
    update("V2/Custom3", s.CustomTagField3());
    update("V2/Custom4", s.CustomTagField4());
    update("V2/Custom5", s.CustomTagField5());
    update("WM/InitialKey", s.InitialKey());
    // The identifier frames come from the cache's ID3v2 data and not from the facade's getters,
    // except PUID.
    const ID3v2Identifiers ids = IdentifiersOfID3v2(s);
    update("MusicIP/PUID", s.PUID(), true);
    update("Acoustid/Fingerprint", ids.AcoustIDFingerprint, true);
    update("MusicBrainz/Artist Id", ids.MusicBrainzArtistID, true);
    update("MusicBrainz/Album Id", ids.MusicBrainzAlbumID, true);
    update("MusicBrainz/Track Id", ids.MusicBrainzRecordingID, true);

    // The file's pictures are cleared first and then every APIC of the cache is added, so the
    // result holds exactly the cache's pictures; a null iterator skips the loop and leaves none.
    attributes.ClearAPIC();
    const TID3v2TagIterator* pictures = s.ID3v2Iterator();
    for (int i = 0; pictures && i < pictures->APICCount(); ++i)
        attributes.AddPictureFromAPIC(*pictures->GetAPIC(i));
    // Every change above goes through the in-memory list; this is the step that takes them to
    // AFilename, so it has to come last.
    attributes.ApplyChanges(AFilename);
}
