#pragma once

#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include <QString>

#include <array>
#include <memory>

class Stream;
class TAbstractTagIterator;
class TAPEv2TagIterator;
class TDRVAbstractFile;
class TDRVAACFile;
class TDRVAPEv2Tag;
class TDRVAudioFileAbstractPropertyGetter;
class TDRVAudioFileFLACFile;
class TDRVAudioFileOGGVorbisFile;
class TDRVAudioFileVorbisCommentTag;
class TDRVWAVFile;
class TDRVWavTag;
class TVorbisCommentTagIterator;
class TDRVAudioFileID3v2TagClass;
class TDRVAudioFileMonkeyFile;
class TDRVAudioFileMPCFile;
class TDRVAudioFileMPEGFile;
class TDRVAudioFileUnknownFile;
class TDRVAudioFileWavePackFile;
class TDRVAudioFileWMAFile;
class TDRVAudioFileASFTag;
class TWMATagIterator;
class TDRVID3v1Tag;
class TDRVLyrics3v2Tag;
class TID3v2TagIterator;
class TM4AFile;
class TM4ATag;
class TM4ATagIterator;

// One opened audio file: owns an analyser per container format and one object per tag kind,
// answers merged tag values, takes every change into its ID3v2 tag and writes tag cache files.
// Not thread-safe; each thread creates its own.
class TDRVAudioFile {
public:
    // The order in which the merged rules receive their candidates.
    enum TagSource { tsID3v2, tsAPEv2, tsVorbis, tsWMA, tsMP4, tsRIFF, tsLyrics3, tsID3v1 };
    using TTextCandidates = std::array<QString, tsID3v1 + 1>;
    // Lyrics3 and ID3v1 hold no dates; they come last in the sources so the dates fit before them.
    using TDateCandidates = std::array<TDRVAudioFileDateRecord, tsRIFF + 1>;

    TDRVAudioFile(bool AGiveAPE2Priority = false, bool AFastScanID3v2 = false, bool ASaveTrueID3v24 = false);
    ~TDRVAudioFile();
    TDRVAudioFile(const TDRVAudioFile&) = delete;
    TDRVAudioFile& operator=(const TDRVAudioFile&) = delete;

    // ---- construction and loading
    const QString& ActiveFilename() const { return FActiveFilename; }
    TDRVAudioFileFileTypes ActiveFileType() const { return FActiveFileType; }
    bool GiveAPE2Priority() const { return FGiveAPE2Priority; }
    void SetGiveAPE2Priority(bool AValue) { FGiveAPE2Priority = AValue; }
    bool FastScanID3v2() const { return FFastScanID3v2; }
    void SetFastScanID3v2(bool AValue) { FFastScanID3v2 = AValue; }
    bool OverrideReadOnly() const { return FOverrideReadOnly; }
    void SetOverrideReadOnly(bool AValue) { FOverrideReadOnly = AValue; }
    bool SaveInCompatibleMode() const;
    void SetSaveInCompatibleMode(bool AValue);
    bool NoAutoConversionID3v2() const;
    void SetNoAutoConversionID3v2(bool AValue);
    quint32 PaddingSize() const;
    void SetPaddingSize(quint32 AValue);
    bool ErrorWMA() const { return FErrorWMA; }
    bool IsUnknownFile() const;
    TDRVAudioFileMPEGFile* MPEGObject() const { return FMPEGFile.get(); }
    TDRVAudioFileWMAFile* WMAObject() const { return FWMAFile.get(); }

    // False when the file exists but cannot be opened; raises EDRVAudioFile when it is missing.
    bool LoadFromFile(const QString& AFilename, bool ASkipID3v1 = false);
    bool LoadFilePropertiesFromFile(const QString& AFilename);
    TDRVAbstractFile* ActiveFileClass() const;
    // The kind by extension of AFilename, or of ActiveFilename when AFilename is empty.
    TDRVAudioFileFileTypes DetectFileTypeByExtension(const QString& AFilename) const;
    bool SupportsID3v2() const;
    bool SupportsID3v1() const;
    bool SupportsAPEv2() const;
    bool SupportsLyrics3v2() const;
    void InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2);

    // 64-bit: a file past 4 GiB must never have its tags written into its audio.
    qint64 AudioStartPosition() const;
    qint64 AudioEndPosition() const;
    qint64 AudioDataSize() const { return AudioEndPosition() - AudioStartPosition(); }

    // ---- tag caches and tag access
    void SaveID3v2Cache(Stream& AStream);
    void SaveID3v2CacheAsFile(const QString& AFilename, bool AForce);
    void SaveID3v1Cache(Stream& AStream);
    void SaveID3v1CacheAsFile(const QString& AFilename, bool AUseCustomData, bool AForceEmptyYear);
    void SaveAPE2Cache(Stream& AStream);
    void SaveAPE2CacheAsFile(const QString& AFilename);
    void SaveLyrics3v2Cache(Stream& AStream);
    void SaveLyrics3v2CacheAsFile(const QString& AFilename);
    QString GetLyrics3v2AddImages() const;
    void SetLyrics3v2AddImages(const QString& AString);

    TID3v2TagIterator* ID3v2Iterator() const;
    TAbstractTagIterator* ID3v1Iterator() const;
    TAPEv2TagIterator* APEv2Iterator() const;
    TAbstractTagIterator* Lyrics3v2Iterator() const;
    TM4ATagIterator* M4AIterator() const;
    TVorbisCommentTagIterator* VorbisCommentIterator() const;
    TAbstractTagIterator* WAVEIterator() const;
    TWMATagIterator* ASFIterator() const;
    TContainedTags GetTags() const;
    quint8 PresentTags() const;
    int ID3v2Offset() const;
    int ID3v1Offset() const;
    int APEv2Offset() const;
    int Lyrics3v2Offset() const;
    int FLACOffset() const;
    quint32 ID3v2PCNT() const;
    bool HasConvertedMultipleArtists() const;
    bool HasMultipleComments() const;
    bool HasPictures() const;
    QString iTunesTSO2() const;
    void ConvertITunesTags();

    // The tag objects, for the writer side and the tag examiner; the facade keeps ownership.
    TDRVAudioFileID3v2TagClass& ID3v2Tag() const { return *FID3v2Tag; }
    TDRVID3v1Tag& ID3v1Tag() const { return *FID3v1Tag; }
    TDRVAPEv2Tag& APEv2Tag() const { return *FAPEv2Tag; }
    TDRVLyrics3v2Tag& Lyrics3Tag() const { return *FLyrics3Tag; }
    TM4ATag& M4ATag() const { return *FM4ATag; }
    TDRVAudioFileVorbisCommentTag& VorbisTag() const { return *FVorbisTag; }
    TDRVWavTag& WAVTag() const { return *FWAVTag; }
    TDRVAudioFileASFTag& ASFTag() const { return *FASFTag; }

    void SetTextFrame(const QString& AContent, const QString& AFrameID);
    void SetURLFrame(const QString& AURL, const QString& AFrameID);
    void AddTXXXItemToID3v2List(const QString& ADescription, const QString& AValue);
    void AddTXXXItemToID3v2List(const QString& ADescription, int AValue);
    void AddUFIDItemToID3v2List(const QString& ADescription, const QString& AValue);
    void AddCOMMItemToID3v2List(const QString& ADescription, const QString& AValue);
    void AddAPICItemToID3v2List(quint8 AType, const QString& ADescription, const QString& AFilename);

    // ---- merged property getters
    static QString SelectTagText(TDRVAudioFileFileTypes AFileType, bool AGiveAPE2Priority,
        const TTextCandidates& ACandidates);
    static TDRVAudioFileDateRecord SelectTagDate(TDRVAudioFileFileTypes AFileType, bool AGiveAPE2Priority,
        const TDateCandidates& ACandidates);

    QString Album();
    QString Artist();
    QString Title();
    QString Comment();
    QString Genre();
    QString Lyrics();
    // Merged from every tag kind, without a Lyrics3 or ID3v1 source.
    QString ISRC();
    QString SubTitle();
    QString AlbumArtist();
    QString AlbumArtistSortOrder();
    QString Remix();
    QString AlbumSortOrder();
    QString ArtistSortOrder();
    QString TitleSortOrder();
    QString BandOrchestra();
    QString Biography();
    QString BPM();
    QString Composer();
    QString Conductor();
    QString Copyright();
    QString EncodedBy();
    QString Lyricist();
    QString Mood();
    QString MultipleArtists();
    QString OriginalFilename();
    QString Preference();
    QString Publisher();
    QString Situation();
    QString Studio();
    QString Tempo();
    QString OriginalTitle();
    QString OriginalArtist();
    QString ArtistURL();
    QString AudioFileURL();
    QString Language();
    QString OriginalLyricist();
    QString PartOfSeries();
    QString Subtracks();
    QString AlbumSubtitle();
    QString Media();
    QString SoftwareSettings();
    QString CommercialURL();
    QString ContentGroupDescription();
    QString Owner();
    QString ProducedNotice();
    QString PublisherURL();
    QString RadioStationURL();
    QString TIPL();
    QString TMCL();
    QString CatalogNumber();
    int CurrentTrack();
    int TotalTrack();
    int CurrentCD();
    int TotalCD();
    TReleaseType ReleaseType();
    TTrackQuality Quality();
    int Rating();
    TDRVAudioFileDateRecord RecordingDate();
    TDRVAudioFileDateRecord OriginalRecordingDate();
    TDRVAudioFileDateRecord TaggingTime();
    TDRVAudioFileDateRecord ReleaseDate();
    QString GetAlbumID();
    TDRVFeaturedArtistRecord GetFeaturedArtist();

    // ---- property setters: every change goes into the ID3v2 tag
    // Text frames
    void SetTitle(const QString& AValue);
    void SetSubTitle(const QString& AValue);
    void SetArtist(const QString& AValue);
    void SetBandOrchestra(const QString& AValue);
    void SetConductor(const QString& AValue);
    void SetRemix(const QString& AValue);
    void SetAlbum(const QString& AValue);
    void SetAlbumSubtitle(const QString& AValue);
    void SetGenre(const QString& AValue);
    void SetISRC(const QString& AValue);
    void SetInitialKey(const QString& AValue);
    void SetAlbumSortOrder(const QString& AValue);
    void SetArtistSortOrder(const QString& AValue);
    void SetTitleSortOrder(const QString& AValue);
    void SetBPM(const QString& AValue);
    void SetComposer(const QString& AValue);
    void SetCopyright(const QString& AValue);
    void SetEncodedBy(const QString& AValue);
    void SetLyricist(const QString& AValue);
    void SetMood(const QString& AValue);
    void SetOriginalFilename(const QString& AValue);
    void SetPublisher(const QString& AValue);
    void SetStudio(const QString& AValue);
    void SetOriginalTitle(const QString& AValue);
    void SetOriginalArtist(const QString& AValue);
    void SetLanguage(const QString& AValue);
    void SetOriginalLyricist(const QString& AValue);
    void SetMedia(const QString& AValue);
    void SetSoftwareSettings(const QString& AValue);
    void SetContentGroupDescription(const QString& AValue);
    void SetOwner(const QString& AValue);
    void SetProducedNotice(const QString& AValue);
    // URL frames
    void SetArtistURL(const QString& AValue);
    void SetAudioFileURL(const QString& AValue);
    void SetCommercialURL(const QString& AValue);
    void SetPublisherURL(const QString& AValue);
    void SetRadioStationURL(const QString& AValue);
    // TXXX frames
    void SetComment(const QString& AValue);
    void SetAlbumArtist(const QString& AValue);
    void SetAlbumArtistSortOrder(const QString& AValue);
    void SetMultipleArtists(const QString& AValue);
    void SetPartOfSeries(const QString& AValue);
    void SetSubtracks(const QString& AValue);
    void SetPreference(const QString& AValue);
    void SetSituation(const QString& AValue);
    void SetTempo(const QString& AValue);
    // COMM frames
    void SetBiography(const QString& AValue);
    void SetCatalogNumber(const QString& AValue);
    void SetTIPL(const QString& AValue);
    void SetTMCL(const QString& AValue);
    void SetObscure(int AValue);
    void SetReleaseType(TReleaseType AValue);
    void SetQuality(TTrackQuality AValue);
    void SetLyrics(const QString& AValue);
    void SetRecordingDate(const TDRVAudioFileDateRecord& AValue);
    void SetReleaseDate(const TDRVAudioFileDateRecord& AValue);
    void SetOriginalRecordingDate(const TDRVAudioFileDateRecord& AValue);
    void SetTaggingTime(const TDRVAudioFileDateRecord& AValue);
    void SetCurrentTrack(int AValue);
    void SetTotalTrack(int AValue);
    void SetCurrentCD(int AValue);
    void SetTotalCD(int AValue);
    void SetRating(int AValue);
    void SetAlbumID(const QString& AValue);
    void SetiTunesTSO2(const QString& AContent);
    void UpdatePCNT(int AValue);
    void CopyID3v1ToID3v2(bool AOverwrite, TDRVID3v1Tag* AID3Tag = nullptr);

    // ---- other tag kinds into the ID3v2 tag, and copies between ID3v1 and ID3v2 (TagRemaps.cpp)
    void RemapTagContentsToID3v2();
    // Unknown Vorbis keys become comment frames described by their key.
    void RemapVorbisCommentsToID3v2();
    // Picture remaps pass each picture through a private temporary folder that is gone on return.
    void RemapVorbisPicturesToID3v2();
    void RemapWMAPicturesToID3v2();
    // A picture that fails to load is skipped.
    void RemapAPEPicturesToID3v2();
    void RemapM4APicturesToID3v2();
    // A rating owner that already has a POPM frame keeps it.
    void RemapVorbisRatingsToID3v2();
    void RemapAPERatingsToID3v2();
    void RemapM4ARatingsToID3v2();
    void CopyID3v2ToID3v1(bool AOverwrite);
    // Raises EFOpenError when AFilename cannot be opened.
    void MergeID3v1CacheFile(const QString& AFilename);
    void ClearID3v1Comment();
    void ClearID3v1Track();

    void ClearComments(bool ANativeOnly);
    void ClearPCNT();
    void ClearPictures();
    void ClearTXXX();
    void ClearPRIV();
    void ClearWAVIntegerTags();
    void ClearWavTag();

    // ---- identifiers, custom fields, tag sizes and small helpers (DRVAudioFileIdentifiers.cpp)
    QString InitialKey();
    QString PUID();
    void SetPUID(const QString& AValue);
    QString MusicBrainzAlbumID();
    void SetMusicBrainzAlbumID(const QString& AValue);
    QString MusicBrainzArtistID();
    void SetMusicBrainzArtistID(const QString& AValue);
    QString MusicBrainzRecordingID();
    void SetMusicBrainzRecordingID(const QString& AValue);
    QString AcoustID_Fingerprint();
    void SetAcoustID_Fingerprint(const QString& AValue);
    QString AcoustID_ID();
    void SetAcoustID_ID(const QString& AValue);
    QString AccurateRipId();
    void SetAccurateRipId(const QString& AValue);
    // Custom field 1 to 5; any other number reads "" and writes nothing.
    QString CustomTagField(int ANumber);
    void SetCustomTagField(int ANumber, const QString& AValue);
    QString CustomTagField1() { return CustomTagField(1); }
    QString CustomTagField2() { return CustomTagField(2); }
    QString CustomTagField3() { return CustomTagField(3); }
    QString CustomTagField4() { return CustomTagField(4); }
    QString CustomTagField5() { return CustomTagField(5); }
    void SetCustomTagField1(const QString& AValue) { SetCustomTagField(1, AValue); }
    void SetCustomTagField2(const QString& AValue) { SetCustomTagField(2, AValue); }
    void SetCustomTagField3(const QString& AValue) { SetCustomTagField(3, AValue); }
    void SetCustomTagField4(const QString& AValue) { SetCustomTagField(4, AValue); }
    void SetCustomTagField5(const QString& AValue) { SetCustomTagField(5, AValue); }
    int Obscure();
    int ID3v2Size() const;
    int APEv2Size() const;
    int ID3v1Size() const;
    int Lyrics3v2Size() const;
    bool BadAPETag() const;
    QString ID3v2TagVersion() const;
    bool OldFeaturedArtistConverted() const;
    bool IsCover();
    bool IsProtectedFile() const;
    bool ForceSaveContentsFromID3v2() const { return FForceSaveContentsFromID3v2; }
    void SetForceSaveContentsFromID3v2(bool AValue);
    void SetHasID3v2();
    QString OptimalAlbumSortOrder();
    QString OptimalArtistSortOrder();
    QString OptimalTitleSortOrder();
    QString OptimalAlbumArtist();
    static QString GetOptimalDigitText(int ADigit);
    QString GetFirstNativeComment() const;
    int GetOptimalArtistPictureID() const;
    QString ExtractOptimalArtistPicture() { return QString(); }
    QString ExtractOptimalFrontPicture() { return QString(); }
    static void GetAudioStartAndEndPositionFromFile(const QString& AFilename, qint64& AStartPos, qint64& AEndPos);
    void ClearExternalIDTags();

    // ---- ReplayGain (DRVAudioFileReplayGain.cpp). Gains in dB, peaks linear; 0 means absent.
    double ReplayTrackGain();
    double ReplayAlbumGain();
    double ReplayTrackPeak();
    double ReplayAlbumPeak();
    double ReplayGain() const { return 1.0; }
    bool ID3v2TrackGain() const;
    bool ID3v2TrackPeak() const;
    bool ID3v2AlbumGain() const;
    bool ID3v2AlbumPeak() const;
    void MapReplayGain();
    bool ConvertReplayGainToID3v2(bool AWriteNORM);
    // Reads a stored gain or peak text the way the getters do: "." or "," as decimal point in any
    // locale, " dB" dropped; text that is not a number, and a gain above 100, read as 0.
    static double ParseReplayGainText(const QString& AText, bool AIsGain);
    static QString GetITunNORMText(double AGain);

    // ---- tags from cache files into an MPEG file (MPEGTagRewrite.cpp)
    void ApplyID3AndLyricsTagsToMPEGFile(const QString& AFilename, const QString& AID3v2Cache,
        const QString& ALyrics3Cache, const QString& AID3v1Cache, bool AClearID31);

    // ---- tags from an ID3v2 cache into each output kind (one source file per writer)
    void WriteVorbisTagToFLACFileFromID3v2Tag(
        const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields);
    void WriteVorbisTagToOGGFileFromID3v2Tag(
        const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields);
    void WriteTagToWAVFileFromID3v2Tag(
        const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields);
    void WriteM4ATagToFileFromID3v2Tag(
        const QString& AFilename, const QString& AID3v2CacheName, bool ACopyOriginalFields);
    void WriteASFTagToWMAFileFromID3v2Tag(
        const QString& AFilename, const QString& AID3v2CacheName, const QString& ATempPath);
    void WriteAPETagToFileFromID3v2Tag(const QString& AFilename, const QString& AID3v1CacheName,
        const QString& AID3v2CacheName, const QString& AApeCacheName, bool ACopyOriginalFields);
    // Needs AFilename loaded into this facade.
    void ApplyCachedAPE2Tag(const QString& AFilename, const QString& AID3v1CacheFile, const QString& ACacheFile);

    // ---- everything loaded about the file as one XML document (XMLExport.cpp)
    // Written in the encoding ACharSet names (UTF-8 when empty; a character it cannot hold becomes a
    // character reference) beside AFilename and renamed over it. Raises EDRVAudioFile for a caller
    // fragment that is not well-formed or an unknown encoding, EFCreateError when it cannot be written.
    void ExportToXML(const QString& AFilename, const QString& AExternalArtistPicture,
        const QString& AExternalAlbumPicture, const QString& ACharSet, const QString& AOverriddenFileData,
        const QString& AExternalData);

    // ---- removing tags from files (TagRemoval.cpp)
    void ClearTags(const QString& AFilename, bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis,
        bool AASF, bool AM4A, bool AWAV, bool APreserveReplayGain);

private:
    void MapPropertiesToVorbisTag(
        TDRVAudioFileVorbisCommentTag& ATag, TDRVAudioFile& ASource, bool AWithPictures, bool AWithSubtracks);
    void MapPropertiesToWAVTag(TDRVWavTag& ATag, TDRVAudioFile& ASource, bool AWithSubtracks, bool AKeepUnset);
    void MapPropertiesToM4ATag(TM4ATag& ATag, TDRVAudioFile& ASource, bool AWithSubtracks);
    // ApplyCachedAPE2Tag; with ALeadingID3v2 set, the leading ID3v2 tags are replaced by it in the
    // same rewrite.
    void WriteAPEv2Tail(const QString& AFilename, const QString& AID3v1CacheFile, const QString& ACacheFile,
        const QByteArray* ALeadingID3v2);
    void RewriteWithoutTags(
        const QString& AFilename, bool ARemoveID3v1, bool ARemoveID3v2, bool ARemoveLyrics3, bool ARemoveAPEv2);
    void DeleteVorbisTagsFromFile(const QString& AFilename, bool APreserveReplayGain);
    static void DeleteWMATagsFromFile(const QString& AFilename);
    static void DeleteM4ATagFromFile(const QString& AFilename);
    static void DeleteWAVTagFromFile(const QString& AFilename);

    using TextGetter = QString (TDRVAudioFileAbstractPropertyGetter::*)();
    using IntGetter = int (TDRVAudioFileAbstractPropertyGetter::*)();
    using DateGetter = TDRVAudioFileDateRecord (TDRVAudioFileAbstractPropertyGetter::*)();

    bool Load(const QString& AFilename, bool ASkipID3v1, bool APropertiesOnly);
    void LoadStream(Stream& AStream, bool ASkipID3v1, bool APropertiesOnly);
    void LoadByKind(Stream& AStream, bool APropertiesOnly);
    void LoadTrailingTags(Stream& AStream, bool ASkipID3v1, bool APropertiesOnly);
    // The size of a leading ID3v2 tag whose frames are skipped, after seeking past it.
    int SkipLeadingID3v2(Stream& AStream, bool AMarkExisting);
    qint64 CountStackedID3v2(Stream& AStream);
    void RunFallBack(Stream& AStream, const TDRVAbstractFile& AAnalyser);
    void LoadWMA(Stream& AStream, bool APropertiesOnly);
    void FillID3v1FromID3v2(bool AForceEmptyYear);

    // The property getter of each tag kind, nullptr for a kind this facade does not hold.
    TDRVAudioFileAbstractPropertyGetter* Getter(TagSource ASource) const;
    QString MergedText(TextGetter AGetter, const char* ALyrics3Field, const char* AID3v1Key);
    int MergedNumber(IntGetter AGetter, bool AID3v1TrackFallBack);
    template <typename T> T MergedEnum(T (TDRVAudioFileAbstractPropertyGetter::*AGetter)(), T AAbsent);
    TDRVAudioFileDateRecord MergedDate(DateGetter AGetter);

    void SetTrackPart(const QString& AFrameID, int AValue, bool ATotal);
    // A merged identifier; AOfferINFO / AOfferMP4 say whether those tag kinds may answer it.
    QString MergedIdentifier(TextGetter AGetter, bool AOfferINFO, bool AOfferMP4);
    // The ReplayGain text of a key as stored, by file type (Vorbis comment, ID3v2, then APEv2).
    QString ReplayGainText(const QString& AKey) const;
    void SetDateFrame(const QString& AFrameID, const TDRVAudioFileDateRecord& AValue);

    TDRVAudioFileFileTypes FActiveFileType = TDRVAudioFileFileTypes::aftUnknown;
    bool FGiveAPE2Priority = false;
    bool FFastScanID3v2 = false;
    bool FSaveTrueID3v24 = false;
    bool FOverrideReadOnly = false;
    bool FForceSaveContentsFromID3v2 = false;
    // A writer that drops the file's own tag leaves its pictures unread: a cover is often a megabyte.
    bool FSkipFLACPictures = false;
    QString FActiveFilename;
    std::unique_ptr<TDRVAudioFileFLACFile> FFLACFile;
    std::unique_ptr<TDRVAudioFileMPEGFile> FMPEGFile;
    std::unique_ptr<TDRVAudioFileMPCFile> FMPCFile;
    std::unique_ptr<TDRVAudioFileOGGVorbisFile> FOGGFile;
    std::unique_ptr<TM4AFile> FM4AFile;
    std::unique_ptr<TDRVAudioFileMonkeyFile> FMonkeyFile;
    std::unique_ptr<TDRVAudioFileWavePackFile> FWavePackFile;
    std::unique_ptr<TDRVAudioFileUnknownFile> FUnknownFile;
    std::unique_ptr<TDRVWAVFile> FWAVFile;
    std::unique_ptr<TDRVAACFile> FAACFile;
    std::unique_ptr<TDRVAudioFileWMAFile> FWMAFile;
    std::unique_ptr<TDRVID3v1Tag> FID3v1Tag;
    std::unique_ptr<TDRVAudioFileID3v2TagClass> FID3v2Tag;
    std::unique_ptr<TDRVAPEv2Tag> FAPEv2Tag;
    std::unique_ptr<TDRVLyrics3v2Tag> FLyrics3Tag;
    std::unique_ptr<TDRVAudioFileVorbisCommentTag> FVorbisTag;
    std::unique_ptr<TM4ATag> FM4ATag;
    std::unique_ptr<TDRVWavTag> FWAVTag;
    std::unique_ptr<TDRVAudioFileASFTag> FASFTag;
    bool FErrorWMA = false;
    // Bytes between the first ID3v2 tag's reported size and the audio: its footer and further tags
    // right after it, which a tagger left when it put its own tag in front; they belong to neither
    // the tags read nor the audio.
    qint64 FStackedID3v2Size = 0;
    // A leading ID3v2 tag that is skipped unread (Musepack): not a tag of the file's, yet the audio
    // begins behind it.
    qint64 FSkippedID3v2Size = 0;
    // The Ogg comment packet was cut by a page header: read it again by name once the stream is closed.
    bool FReloadOggComments = false;
};
