// Tags from an ID3v2 cache into an APEv2 tag behind the audio of Monkey's Audio, Musepack,
// WavPack, AAC and (when asked) MPEG files.

#include "foundation/VLKGlobal.h"
#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/TagWriterSupport.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <limits>

#include <unistd.h>

using namespace TagWriterSupport;

namespace {

// Room the save keeps free beside what it writes.
constexpr qint64 SpareDiscSpace = 10 * 1024 * 1024;
// An APEv2 cache this writer made holds pictures at most; nothing near this.
constexpr qint64 MaximumAPEv2CacheSize = 256 * 1024 * 1024;

// The APEv2 cache lives only for the save.
class CacheFileGuard {
public:
    explicit CacheFileGuard(const QString& AFilename)
        : FFilename(AFilename)
    {
    }
    ~CacheFileGuard() { QFile::remove(FFilename); }
    CacheFileGuard(const CacheFileGuard&) = delete;
    CacheFileGuard& operator=(const CacheFileGuard&) = delete;

private:
    QString FFilename;
};

QByteArray readRange(FileStream& AFile, const TagRange& ARange, const QString& AFilename)
{
    if (ARange.Length == 0)
        return {};
    AFile.setPosition(ARange.From);
    QByteArray bytes = AFile.read(ARange.Length);
    if (bytes.size() != ARange.Length)
        throw EDRVAudioFile(QStringLiteral("Cannot read file \"%1\"").arg(AFilename));
    return bytes;
}

void mapProperties(TDRVAPEv2Tag& ATag, TDRVAudioFile& ASource, bool AWithSubtracks)
{
    for (const char* key :
        { "V2_Custom1", "V2_Custom2", "V2_Custom3", "V2_Custom4", "V2_Custom5", "V2_AlbumArtist",
            "V2_AlbumArtistSO", "V2_AlbumSortOrder", "V2_ArtistSortOrder", "V2_ArtistURL", "V2_AudioFileURL",
            "V2_BandOrchestra", "V2_CatalogNumber", "V2_CD", "V2_CommercialURL", "V2_ContentGroupDescription",
            "V2_EncodedBy", "V2_FileOwner", "V2_Lyricist", "V2_Lyrics", "V2_Media", "V2_Mood", "V2_Obscure",
            "V2_OriginalFilename", "V2_OriginalArtist", "V2_OriginalLyricist", "V2_OriginalRecordingDate",
            "V2_OriginalTitle", "V2_PartOfSeries", "V2_Preference", "V2_ProducedNotice", "V2_PublisherURL",
            "V2_Quality", "V2_RadioStationURL", "V2_ReleaseType", "V2_ReleaseYear", "V2_Remix",
            "V2_SetSubtitle", "V2_Situation", "V2_SoftwareSettings", "V2_Tempo", "V2_TitleSortOrder" })
        ATag.SetContentByKey(QLatin1String(key), QString());

    const auto set = [&ATag](const char* AKey, const QString& AValue) {
        ATag.SetContentByKey(QString::fromLatin1(AKey), AValue);
    };
    const auto setWhenHeld = [&ATag](const char* AKey, const QString& AValue) {
        if (!ATag.GetContentByKey(QLatin1String(AKey)).isEmpty())
            ATag.SetContentByKey(QString::fromLatin1(AKey), AValue);
    };
    TDRVAudioFile& s = ASource;
    set("Artist", s.Artist());
    set("Title", s.Title());
    set("Album", s.Album());
    set("Comment", s.Comment());
    set("Genre", s.Genre());
    set("Lyrics", s.Lyrics());
    set("V2_FeaturedArtist", FeaturedArtistText(s));
    set("Subtitle", s.SubTitle());
    set("AlbumArtist", s.AlbumArtist());
    set("Remix", s.Remix());
    set("ArtistSortOrder", s.ArtistSortOrder());
    set("AlbumSortOrder", s.AlbumSortOrder());
    set("TitleSortOrder", s.TitleSortOrder());
    set("AlbumArtistSort", s.AlbumArtistSortOrder());
    set("BandOrchestra", s.BandOrchestra());
    set("Bibliography", s.Biography());
    const QString bpm = s.BPM();
    set("BPM", bpm);
    setWhenHeld("MM/BPM", bpm);
    setWhenHeld("WM/BPM", bpm);
    set("Composer", s.Composer());
    set("Conductor", s.Conductor());
    set("Copyright", s.Copyright());
    set("EncodedBy", s.EncodedBy());
    set("Lyricist", s.Lyricist());
    set("Mood", s.Mood());
    set("OriginalFilename", s.OriginalFilename());
    set("Preference", s.Preference());
    set("Publisher", s.Publisher());
    set("Situation", s.Situation());
    set("Record Location", s.Studio());
    set("Tempo", s.Tempo());
    set("OriginalTitle", s.OriginalTitle());
    set("OriginalArtist", s.OriginalArtist());
    set("ArtistURL", s.ArtistURL());
    set("AudioFileURL", s.AudioFileURL());
    set("OriginalLyricist", s.OriginalLyricist());
    set("Language", s.Language());
    set("PartOfSeries", s.PartOfSeries());
    if (AWithSubtracks)
        set("V2_Subtracks", s.Subtracks());
    set("SetSubtitle", s.AlbumSubtitle());
    set("V2_AlbumGUID", s.GetAlbumID());
    set("Media", s.Media());
    set("SoftwareSettings", s.SoftwareSettings());
    set("ContentGroupDescription", s.ContentGroupDescription());
    set("CommercialURL", s.CommercialURL());
    set("RadioStationURL", s.RadioStationURL());
    set("PublisherURL", s.PublisherURL());
    set("V2_TIPL", s.TIPL());
    set("V2_TMCL", s.TMCL());
    set("FileOwner", s.Owner());
    set("ProducedNotice", s.ProducedNotice());
    set("Track", TrackText(s.CurrentTrack(), s.TotalTrack()));
    set("CD", TrackText(s.CurrentCD(), s.TotalCD()));
    // "0" is this key's "not set": an empty text would be written as an empty item.
    const QString rating = RatingText(s);
    set("V2_Rating", rating.isEmpty() ? QStringLiteral("0") : rating);
    set("Obscure", PositiveNumberText(s.Obscure()));
    set("ReleaseType", QString::number(int(s.ReleaseType())));
    set("Quality", QString::number(int(s.Quality())));
    set("Year", DateText(s.RecordingDate()));
    set("ReleaseYear", DateText(s.ReleaseDate()));
    set("OriginalRecordingDate", DateText(s.OriginalRecordingDate()));
    set("CatalogNumber", s.CatalogNumber());
    set("V2_MultipleArtists", s.MultipleArtists());
    set("Custom1", s.CustomTagField1());
    set("Custom2", s.CustomTagField2());
    set("Custom3", s.CustomTagField3());
    set("Custom4", s.CustomTagField4());
    set("Custom5", s.CustomTagField5());
    set("InitialKey", s.InitialKey());
    const ID3v2Identifiers ids = IdentifiersOfID3v2(s);
    set("Musicip_Puid", s.PUID());
    set("Acoustid_Fingerprint", ids.AcoustIDFingerprint);
    set("Musicbrainz_Artistid", ids.MusicBrainzArtistID);
    set("Musicbrainz_Albumid", ids.MusicBrainzAlbumID);
    set("Musicbrainz_Trackid", ids.MusicBrainzRecordingID);

    const TID3v2TagIterator* pictures = s.ID3v2Iterator();
    for (int i = 0; pictures && i < pictures->APICCount(); ++i)
        ATag.AddPictureFromAPIC(*pictures->GetAPIC(i));
}

// A footer that reads as APEv2 but a tag that could not be read: writing behind the audio would
// leave the damaged tag inside the file.
void refuseCorruptTag(const TDRVAudioFile& AFile, const QString& AFilename)
{
    const TDRVAPEv2Tag& ape = AFile.APEv2Tag();
    if (ape.ValidFooter() && (!ape.Exists() || ape.BadHeader()))
        throw EDRVAudioFile(QStringLiteral("The APEv2 tag of \"%1\" is damaged").arg(AFilename));
}

} // namespace

void TDRVAudioFile::WriteAPETagToFileFromID3v2Tag(const QString& AFilename, const QString& AID3v1CacheName,
    const QString& AID3v2CacheName, const QString& AApeCacheName, bool ACopyOriginalFields)
{
    TDRVAudioFile working(false, false, false);
    LoadTarget(working, AFilename, false);
    refuseCorruptTag(working, AFilename);
    // Refused before anything, the APEv2 cache included, is written.
    RequireEstablishedAudio(working, AFilename, QFileInfo(AFilename).size());

    // The target's items are read before the cache is loaded over them.
    QList<std::pair<QString, QString>> stored;
    if (working.FAPEv2Tag->Exists()) {
        for (TDRVAbstractTagField* field : *working.FAPEv2Tag->TagList()) {
            const auto* item = dynamic_cast<const TDRVAPE2TextField*>(field);
            if (item && (ACopyOriginalFields || item->IsCopyNeeded()))
                stored.append({ item->Key(), item->Content() });
        }
    }
    if (!ACopyOriginalFields)
        working.InvalidateTags(true, false, true, false, false);
    LoadCache(working, AID3v2CacheName);

    // A key the map writes is the cache's to set even where the item list calls it unknown
    // ("Obscure"); carried over first, it would also move in the tag at every save.
    TDRVAPEv2Tag mapped;
    mapProperties(mapped, working, ACopyOriginalFields);
    TDRVAPEv2Tag tag;
    for (const auto& [key, value] : std::as_const(stored)) {
        if (ACopyOriginalFields || mapped.IndexOfKey(key) < 0)
            tag.SetContentByKey(key, value);
    }
    mapProperties(tag, working, ACopyOriginalFields);

    // Without an ID3v2 cache name there is no folder of the job to put the APEv2 cache beside.
    const QString apeCache = AApeCacheName.isEmpty() ? TVLKGlobal::GetPrivateTempPath()
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".ape2")
                                                     : AApeCacheName;
    CacheFileGuard removeCache(apeCache);
    {
        FileStream cache(apeCache, FileStream::Mode::Create);
        if (!cache.isOpen())
            throw EFCreateError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(apeCache, cache.errorString()));
        tag.SaveToStream(cache);
        if (!cache.flush())
            throw EDRVAudioFile(
                QStringLiteral("Cannot write file \"%1\". %2").arg(apeCache, cache.errorString()));
    }

    LoadTarget(working, AFilename, false);
    refuseCorruptTag(working, AFilename);
    // The caller's choice about read-only files holds for the write as well.
    working.SetOverrideReadOnly(FOverrideReadOnly);
    // A leading ID3v2 tag outranks the APEv2 tag in the merged read, and other players show it
    // (Musepack's too, which is skipped unread): left as it was, it would contradict the save. It
    // becomes the cache, which holds the saved values; without a cache its values are the ones
    // the new APEv2 tag took.
    QByteArray leading;
    if (working.AudioStartPosition() > 0 && QFileInfo::exists(AID3v2CacheName))
        leading = ReadCacheFile(AID3v2CacheName, MaximumID3v2CacheSize);
    working.WriteAPEv2Tail(AFilename, AID3v1CacheName, apeCache, leading.isEmpty() ? nullptr : &leading);
}

void TDRVAudioFile::ApplyCachedAPE2Tag(
    const QString& AFilename, const QString& AID3v1CacheFile, const QString& ACacheFile)
{
    WriteAPEv2Tail(AFilename, AID3v1CacheFile, ACacheFile, nullptr);
}

void TDRVAudioFile::WriteAPEv2Tail(const QString& AFilename, const QString& AID3v1CacheFile,
    const QString& ACacheFile, const QByteArray* ALeadingID3v2)
{
    if (QFileInfo(FActiveFilename).absoluteFilePath() != QFileInfo(AFilename).absoluteFilePath())
        throw EDRVAudioFile(QStringLiteral("\"%1\" is not the file that was loaded").arg(AFilename));

    // Every input is read and checked before the file is touched.
    const QByteArray ape = TagWriterSupport::ReadCacheFile(ACacheFile, MaximumAPEv2CacheSize);
    QByteArray id3v1;
    if (!AID3v1CacheFile.isEmpty() && QFileInfo::exists(AID3v1CacheFile)) {
        id3v1 = TagWriterSupport::ReadCacheFile(AID3v1CacheFile, TDRVID3v1Tag::BlockSize);
        if (id3v1.size() != TDRVID3v1Tag::BlockSize || !id3v1.startsWith("TAG"))
            throw EDRVAudioFile(
                QStringLiteral("The ID3v1 cache \"%1\" holds no valid ID3v1 tag").arg(AID3v1CacheFile));
    }

    ReadOnlyGuard readOnly(AFilename);
    if (FOverrideReadOnly)
        readOnly.Lift();
    FileStream file(AFilename, FileStream::Mode::ReadWrite);
    if (!file.isOpen())
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\" for writing. %2").arg(AFilename, file.errorString()));
    const qint64 fileSize = file.size();
    // The audio's end is counted from the size seen at loading: any other size could put the tag
    // into the audio.
    if (fileSize != ActiveFileClass()->FileSize())
        throw EDRVAudioFile(QStringLiteral("\"%1\" changed since it was read").arg(AFilename));
    RequireEstablishedAudio(*this, AFilename, fileSize);
    const TrailingTagRanges trailing = TrailingTags(*this, AFilename, fileSize);
    const qint64 audioEnd = AudioEndPosition();

    QByteArray tail = ape;
    tail += readRange(file, trailing.Lyrics3, AFilename);
    tail += id3v1.isEmpty() ? readRange(file, trailing.ID3v1, AFilename) : id3v1;

    if (ALeadingID3v2) {
        // The audio moves: the file is built anew beside itself.
        file.close();
        RequireDiscSpace(AFilename, AudioDataSize() + ALeadingID3v2->size() + tail.size() + SpareDiscSpace);
        Rewrite(AFilename,
            { Piece::Of(*ALeadingID3v2), Piece::Range(AudioStartPosition(), AudioDataSize()), Piece::Of(tail) });
        return;
    }
    RequireDiscSpace(AFilename, AudioDataSize() + ape.size() + SpareDiscSpace);

    // Everything before the audio's end stays where it is; only the tags behind it are replaced.
    // The new tag goes where the old one is, so it is written in place only where that cannot tear
    // the old one (one change inside one sector); otherwise the file is rewritten beside itself. A
    // first tag behind bare audio is written in place: a tag that stops part way would leave no
    // footer at the file's end, and its bytes would be taken for audio from then on, so an empty
    // tag's footer over the whole new tag comes first.
    file.close();
    FileRewrite::Placeholder footer;
    if (ape.size() >= TDRVAPEv2Tag::HeaderSize && ape.size() <= qint64(std::numeric_limits<quint32>::max()))
        footer = { audioEnd + ape.size() - TDRVAPEv2Tag::HeaderSize, audioEnd + ape.size(),
            [size = quint32(ape.size())](qint64, bool) { return TDRVAPEv2Tag::EmptyTagFooter(size); } };
    if (audioEnd != fileSize) {
        Rewrite(AFilename, { Piece::Range(0, audioEnd), Piece::Of(tail) }, false, footer,
            { { audioEnd, fileSize - audioEnd } });
        return;
    }
    // A first tag behind bare audio is appended. A save that fails part way cuts what it appended
    // back off: left, the empty tag's footer would stand for the tag (or, without it, the bytes
    // would be taken for audio). Only a failed last flush leaves the new tag: that save is saved.
    FileRewrite::Plan plan;
    plan.Copy(0, audioEnd).Add(tail);
    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    if (FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, {}, footer, &why, &failedAt))
        return;
    if (failedAt == FileRewrite::Step::Sync)
        throw EDRVAudioFile(why);
    QString left = QStringLiteral("The file is as it was.");
    if (QFileInfo(AFilename).size() != fileSize) {
        QFile appended(AFilename);
        if (!appended.open(QIODevice::ReadWrite) || !appended.resize(fileSize) || ::fsync(appended.handle()) != 0)
            left = QStringLiteral("The %1 bytes it appended behind the audio could not be cut off: %2")
                       .arg(QFileInfo(AFilename).size() - fileSize)
                       .arg(appended.errorString());
    }
    if (failedAt == FileRewrite::Step::Create)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2 %3")
                                .arg(FileRewrite::TemporaryName(AFilename), why, left));
    throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2. %3").arg(AFilename, why, left));
}
