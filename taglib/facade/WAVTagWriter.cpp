// Tags from an ID3v2 cache into the LIST/INFO chunk of a WAV file.

#include "taglib/facade/DRVAudioFile.h"

#include "foundation/VLKException.h"
#include "taglib/facade/TagWriterSupport.h"
#include "taglib/formats/wave/DRVWAVFile.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavTag.h"

using namespace TagWriterSupport;
using FT = TDRVAudioFileFileTypes;

void TDRVAudioFile::MapPropertiesToWAVTag(
    TDRVWavTag& ATag, TDRVAudioFile& ASource, bool AWithSubtracks, bool AKeepUnset)
{
    // The merged chain of a cache never falls back to INFO, so when the target's own fields were
    // copied, a value the cache does not set must leave the copied field alone.
    const auto set = [&ATag, AKeepUnset](const char* AKey, const QString& AValue) {
        if (AValue.isEmpty() && AKeepUnset)
            return;
        ATag.SetContentByKey(QString::fromLatin1(AKey), AValue);
    };
    const auto setNumber = [&set](const char* AKey, int AValue) {
        set(AKey, AValue > 0 ? QString::number(AValue) : QString());
    };
    TDRVAudioFile& s = ASource;
    set("INAM", s.Title());
    set("IART", s.Artist());
    set("ISFT", s.SoftwareSettings());
    set("IPRD", s.Album());
    set("RECY", DateText(s.RecordingDate()));
    set("IGNR", s.Genre());
    const int currentTrack = s.CurrentTrack();
    set("TRKN", TrackText(currentTrack, s.TotalTrack()));
    if (currentTrack > 0)
        ATag.SetContentByKey(QStringLiteral("ITRK"), QString::number(currentTrack));
    set("IBPM", s.BPM());
    set("DISC", TrackText(s.CurrentCD(), s.TotalCD()));
    set("CATN", s.CatalogNumber());
    set("ISRC", s.ISRC());
    setNumber("IRTD", s.Rating());
    setNumber("OBSC", s.Obscure());
    set("AARS", s.AlbumArtistSortOrder());
    set("ICMT", s.Comment());
    set("LYRI", s.Lyrics());
    set("BAOR", s.BandOrchestra());
    set("IMUS", s.Composer());
    set("COND", s.Conductor());
    set("ICOP", s.Copyright());
    set("ITCH", s.EncodedBy());
    set("IWRI", s.Lyricist());
    set("MOOD", s.Mood());
    set("ICMS", s.Publisher());
    set("ORAR", s.OriginalArtist());
    set("WART", s.ArtistURL());
    set("WAFL", s.AudioFileURL());
    set("OLYR", s.OriginalLyricist());
    set("CGDE", s.ContentGroupDescription());
    set("WRST", s.RadioStationURL());
    set("TMPO", s.Tempo());
    set("SUBT", s.SubTitle());
    set("IAAR", s.AlbumArtist());
    set("REMX", s.Remix());
    set("FTAR", FeaturedArtistText(s));
    setNumber("RELT", int(s.ReleaseType()));
    set("ALBS", s.AlbumSortOrder());
    set("ARTS", s.ArtistSortOrder());
    set("TITS", s.TitleSortOrder());
    set("BIOG", s.Biography());
    set("ORFN", s.OriginalFilename());
    set("PREF", s.Preference());
    set("SITU", s.Situation());
    set("ISTD", s.Studio());
    set("ORTI", s.OriginalTitle());
    set("ILNG", s.Language());
    set("PAOS", s.PartOfSeries());
    if (AWithSubtracks)
        set("SBTR", s.Subtracks());
    set("ICRD", DateText(s.ReleaseDate()));
    setNumber("QUAL", int(s.Quality()));
    set("ALSU", s.AlbumSubtitle());
    set("ORGY", DateText(s.OriginalRecordingDate()));
    set("ALBI", s.GetAlbumID());
    set("IMED", s.Media());
    set("WCOM", s.CommercialURL());
    set("OWNE", s.Owner());
    set("IPRO", s.ProducedNotice());
    set("WPUB", s.PublisherURL());
    set("TIPL", s.TIPL());
    set("TMCL", s.TMCL());
    set("MART", s.MultipleArtists());
    set("VCF1", s.CustomTagField1());
    set("VCF2", s.CustomTagField2());
    set("VCF3", s.CustomTagField3());
    set("VCF4", s.CustomTagField4());
    set("VCF5", s.CustomTagField5());
    set("TKEY", s.InitialKey());
    set("PUID", s.PUID());
}

void TDRVAudioFile::WriteTagToWAVFileFromID3v2Tag(
    const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields)
{
    TDRVAudioFile working(false, false, false);
    LoadTarget(working, AFilename, false);
    if (working.FActiveFileType != FT::aftWAVE || !working.FWAVFile->Valid())
        throw EDRVAudioFile(QStringLiteral("File %1 is not a valid WAV file").arg(AFilename));

    QList<std::pair<QString, QString>> stored;
    if (working.FWAVTag->Exists()) {
        for (int i = 0; i < working.FWAVTag->FieldCount(); ++i) {
            const TDRVWAVCommentField* field = working.FWAVTag->Field(i);
            if (field && (ACopyOriginalFields || field->IsCopyNeeded()))
                stored.append({ field->Key(), field->Content() });
        }
    }
    // The cache is the ID3v2 tag of the saved values: an ID3 chunk of the file takes it whole.
    QByteArray id3v2;
    if (LoadCache(working, AID3v2CacheName))
        id3v2 = ReadCacheFile(AID3v2CacheName, MaximumID3v2CacheSize);
    else
        working.ClearWavTag();

    // A key the map writes is the cache's to set even where the field list calls it unknown
    // ("RECY", "ITRK"); carried over first, it would also move in the list at every save.
    TDRVWavTag mapped;
    MapPropertiesToWAVTag(mapped, working, ACopyOriginalFields, false);
    TDRVWavTag tag;
    for (const auto& [key, value] : std::as_const(stored)) {
        if (ACopyOriginalFields || mapped.IndexOfKey(key) < 0)
            tag.SetContentByKey(key, value);
    }
    MapPropertiesToWAVTag(tag, working, ACopyOriginalFields, ACopyOriginalFields);
    try {
        TDRVWAVFile::SaveTag(AFilename, tag, true, id3v2);
    } catch (const EVLKException& error) {
        // The RIFF writer's own text does not say which of a run's files it refused.
        throw EDRVAudioFile(QStringLiteral("%1 (%2)").arg(error.message(), AFilename));
    }
}
