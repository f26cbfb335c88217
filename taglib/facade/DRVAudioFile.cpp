/*
 * Loads one audio file into a fixed set of per-format analysers and per-kind tag objects, which
 * are created once and reused for every later file. Load checks the path and picks the kind from
 * the extension, then resets the existence flags. LoadStream then reads the leading ID3v2 tag,
 * hands the stream to the analyser of that kind in LoadByKind, and reads the ID3v1, Lyrics3v2 and
 * APEv2 tags from the end of the file. Because the objects are reused, each step clears or marks
 * absent any tag the kind cannot hold, so no answer comes from the previous file. The stacked and
 * skipped ID3v2 sizes recorded during a load feed AudioStartPosition, the trailing tag offsets
 * feed AudioEndPosition, and the remaining methods pass answers through from the owned objects.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/FileKinds.h"
#include "taglib/formats/aac/DRVAACFile.h"
#include "taglib/formats/ape/DRVAudioFileMonkeyFile.h"
#include "taglib/formats/ape/DRVAudioFileWavePackFile.h"
#include "taglib/formats/asf/DRVAudioFileWMAFile.h"
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/formats/musepack/DRVAudioFileMPCFile.h"
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"
#include "taglib/formats/unknown/DRVAudioFileUnknownFile.h"
#include "taglib/formats/wave/DRVWAVFile.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/mp4/M4ATag.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavTag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/wma/DRVAudioFileASFTag.h"
#include "taglib/tags/wma/WMATagIterator.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

using FT = TDRVAudioFileFileTypes;

// Every analyser and tag object is created here once and reused for each load. The ID3v2 mode set
// is then adjusted so that the v2.4 save flag follows ASaveTrueID3v24 and compatible mode is
// switched on; SetSaveInCompatibleMode can change it later.
TDRVAudioFile::TDRVAudioFile(bool AGiveAPE2Priority, bool AFastScanID3v2, bool ASaveTrueID3v24)
    : FGiveAPE2Priority(AGiveAPE2Priority)
    , FFastScanID3v2(AFastScanID3v2)
    , FSaveTrueID3v24(ASaveTrueID3v24)
    , FFLACFile(std::make_unique<TDRVAudioFileFLACFile>())
    , FMPEGFile(std::make_unique<TDRVAudioFileMPEGFile>())
    , FMPCFile(std::make_unique<TDRVAudioFileMPCFile>())
    , FOGGFile(std::make_unique<TDRVAudioFileOGGVorbisFile>())
    , FM4AFile(std::make_unique<TM4AFile>())
    , FMonkeyFile(std::make_unique<TDRVAudioFileMonkeyFile>())
    , FWavePackFile(std::make_unique<TDRVAudioFileWavePackFile>())
    , FUnknownFile(std::make_unique<TDRVAudioFileUnknownFile>())
    , FWAVFile(std::make_unique<TDRVWAVFile>())
    , FAACFile(std::make_unique<TDRVAACFile>())
    , FWMAFile(std::make_unique<TDRVAudioFileWMAFile>())
    , FID3v1Tag(std::make_unique<TDRVID3v1Tag>())
    , FID3v2Tag(std::make_unique<TDRVAudioFileID3v2TagClass>())
    , FAPEv2Tag(std::make_unique<TDRVAPEv2Tag>())
    , FLyrics3Tag(std::make_unique<TDRVLyrics3v2Tag>())
    , FVorbisTag(std::make_unique<TDRVAudioFileVorbisCommentTag>())
    , FM4ATag(std::make_unique<TM4ATag>())
    , FWAVTag(std::make_unique<TDRVWavTag>())
    , FASFTag(std::make_unique<TDRVAudioFileASFTag>())
{
    // The mode set is read, changed and written back as a whole, so any other flags the tag
    // already holds stay as they were.
    TID3v2TagModes modes = FID3v2Tag->ID3v2TagModes();
    if (ASaveTrueID3v24)
        modes.include(tmSaveID3v24);
    else
        modes.exclude(tmSaveID3v24);
    modes.include(tmCompatible);
    FID3v2Tag->SetID3v2TagModes(modes);
}

TDRVAudioFile::~TDRVAudioFile() = default;

// Adds or removes one flag in the tag's mode set and leaves the other flags untouched; the mode
// setters below share it.
static void switchMode(TDRVAudioFileID3v2TagClass& ATag, TID3v2TagMode AMode, bool AOn)
{
    TID3v2TagModes modes = ATag.ID3v2TagModes();
    if (AOn)
        modes.include(AMode);
    else
        modes.exclude(AMode);
    ATag.SetID3v2TagModes(modes);
}

bool TDRVAudioFile::SaveInCompatibleMode() const { return FID3v2Tag->ID3v2TagModes().contains(tmCompatible); }
void TDRVAudioFile::SetSaveInCompatibleMode(bool AValue) { switchMode(*FID3v2Tag, tmCompatible, AValue); }
bool TDRVAudioFile::NoAutoConversionID3v2() const
{
    return FID3v2Tag->ID3v2TagModes().contains(tmNoFrameConversion);
}
void TDRVAudioFile::SetNoAutoConversionID3v2(bool AValue) { switchMode(*FID3v2Tag, tmNoFrameConversion, AValue); }
quint32 TDRVAudioFile::PaddingSize() const { return FID3v2Tag->PaddingSize(); }
void TDRVAudioFile::SetPaddingSize(quint32 AValue) { FID3v2Tag->SetPaddingSize(AValue); }
// True when the last load fell through to the unknown-file analyser, which RunFallBack loads
// whenever the kind's own analyser did not recognise the file.
bool TDRVAudioFile::IsUnknownFile() const { return FUnknownFile->Exists(); }

// An empty name falls back to the file last loaded. The extension keeps its dot: "track.Flac"
// gives ".FLAC" for FileKinds::ByExtension, and a name without any dot is unknown.
TDRVAudioFileFileTypes TDRVAudioFile::DetectFileTypeByExtension(const QString& AFilename) const
{
    const QString name = AFilename.isEmpty() ? FActiveFilename : AFilename;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FT::aftUnknown;
    // Only ASCII letters are upper-cased, so a name in any locale maps the same way.
    QString ext = name.mid(dot);
    for (QChar& c : ext)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return FileKinds::ByExtension(ext);
}

// These answer for the kind that the last Load chose from the extension, not for what the
// analysers found in the content.
bool TDRVAudioFile::SupportsID3v2() const { return FileKinds::Of(FActiveFileType).ID3v2; }
bool TDRVAudioFile::SupportsID3v1() const { return FileKinds::Of(FActiveFileType).ID3v1; }
bool TDRVAudioFile::SupportsAPEv2() const { return FileKinds::Of(FActiveFileType).APEv2; }
bool TDRVAudioFile::SupportsLyrics3v2() const { return FileKinds::Of(FActiveFileType).Lyrics3; }

// Each flag clears the content of one tag object; the WMA, M4A and WAVE tags are not touched here.
void TDRVAudioFile::InvalidateTags(bool AID3v1, bool ALyrics3, bool AApe2, bool AVorbis, bool AID3v2)
{
    if (AID3v1)
        FID3v1Tag->Clear();
    if (ALyrics3)
        FLyrics3Tag->Clear();
    if (AApe2)
        FAPEv2Tag->Clear();
    if (AVorbis)
        FVorbisTag->Clear();
    if (AID3v2)
        FID3v2Tag->Clear();
}

// The first analyser in this order whose Exists flag is set is taken as the one that recognised
// the file. The unknown-file analyser is returned when none is set.
TDRVAbstractFile* TDRVAudioFile::ActiveFileClass() const
{
    TDRVAbstractFile* const order[] = { FMonkeyFile.get(), FWavePackFile.get(), FM4AFile.get(), FWAVFile.get(),
        FFLACFile.get(), FOGGFile.get(), FMPCFile.get(), FMPEGFile.get(), FWMAFile.get(), FAACFile.get() };
    for (TDRVAbstractFile* analyser : order)
        if (analyser->Exists())
            return analyser;
    return FUnknownFile.get();
}

// A full load of tags and properties; LoadFilePropertiesFromFile passes APropertiesOnly so that
// most tag reading is skipped.
bool TDRVAudioFile::LoadFromFile(const QString& AFilename, bool ASkipID3v1)
{
    return Load(AFilename, ASkipID3v1, false);
}

bool TDRVAudioFile::LoadFilePropertiesFromFile(const QString& AFilename) { return Load(AFilename, false, true); }

// Throws EDRVAudioFile for an empty name, a path that stat cannot read, or a folder. Returns false
// when the stream cannot be opened for reading, otherwise true; the analyser and tag flags then
// describe the result.
bool TDRVAudioFile::Load(const QString& AFilename, bool ASkipID3v1, bool APropertiesOnly)
{
    // One stat: this runs for every file a folder scan or the grid opens.
    struct stat info {};
    if (AFilename.isEmpty() || ::stat(QFile::encodeName(AFilename).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        throw EDRVAudioFile(QStringLiteral("File not found (%1)").arg(AFilename));

    // The name and kind are set before reading, because LoadStream, the Supports tests and the
    // analysers all read them.
    FActiveFilename = AFilename;
    FActiveFileType = DetectFileTypeByExtension(AFilename);
    TDRVAbstractFile* const analysers[] = { FWavePackFile.get(), FMonkeyFile.get(), FM4AFile.get(), FAACFile.get(),
        FWAVFile.get(), FFLACFile.get(), FOGGFile.get(), FMPCFile.get(), FMPEGFile.get(), FWMAFile.get(),
        FUnknownFile.get() };
    // Every analyser flag is cleared, so ActiveFileClass finds only what this load recognises.
    for (TDRVAbstractFile* analyser : analysers)
        analyser->SetExists(false);
    FVorbisTag->SetExists(false);
    FM4ATag->SetExists(false);
    FWAVTag->SetExists(false);
    FReloadOggComments = false;
    // A properties-only load does not clear the WMA error flag, so an earlier value stays unless
    // LoadWMA sets it again.
    if (!APropertiesOnly)
        FErrorWMA = false;
    FStackedID3v2Size = 0;
    FSkippedID3v2Size = 0;

    {
        // The stream lives in its own block, so the file is closed before the Ogg comments are
        // read again by name.
        FileStream stream;
        if (!stream.open(AFilename, FileStream::Mode::Read))
            return false;
        LoadStream(stream, ASkipID3v1, APropertiesOnly);
    }
    // LoadByKind sets this when the Vorbis comments span Ogg segments; they are then read a second
    // time through the file name.
    if (FReloadOggComments)
        FVorbisTag->LoadVorbisTagsFromOggFile(AFilename);
    return true;
}

// The order matters. The leading ID3v2 tag and the stacked count come first, because LoadByKind
// uses FID3v2Tag->Size() and FStackedID3v2Size as the audio start. The trailing tags come after
// the kind's analysis. The Musepack and Monkey bit rate needs all three tag sizes, so it runs
// last.
void TDRVAudioFile::LoadStream(Stream& AStream, bool ASkipID3v1, bool APropertiesOnly)
{
    if (SupportsID3v2()) {
        // Frames are decoded fast when only properties are wanted or when fast ID3v2 scanning was
        // chosen in the constructor.
        FID3v2Tag->SetFastDecoding(APropertiesOnly || FFastScanID3v2);
        FID3v2Tag->LoadFromStream(&AStream, FActiveFilename, 0, TSeekOrigin::soBeginning);
        CountStackedID3v2(AStream);
    } else {
        FID3v2Tag->Clear();
    }
    // Tags of a kind this file cannot hold would otherwise answer with the previous file's values.
    if (FActiveFileType != FT::aftWMA && !APropertiesOnly)
        FASFTag->Clear();
    LoadByKind(AStream, APropertiesOnly);
    LoadTrailingTags(AStream, ASkipID3v1, APropertiesOnly);

    // These analysers work out their bit rate from the audio between the tags.
    if (FActiveFileType == FT::aftMPEGPlus)
        FMPCFile->RecalcualteBitrate(FID3v2Tag->Size(), FAPEv2Tag->Size(), FID3v1Tag->Size());
    else if (FActiveFileType == FT::aftMonkey)
        FMonkeyFile->RecalcualteBitrate(FID3v2Tag->Size(), FAPEv2Tag->Size(), FID3v1Tag->Size());
}

// Leaves the stream after an ID3v2 tag at offset 0 and returns its size. It rewinds to 0 and
// returns 0 when there is no tag or its size is zero, negative or larger than the stream. With
// AMarkExisting, LoadHeaderOnly is called, so Exists and Size can answer without the frames.
int TDRVAudioFile::SkipLeadingID3v2(Stream& AStream, bool AMarkExisting)
{
    AStream.setPosition(0);
    int size = 0;
    if (!FID3v2Tag->ID3v2TagExists(AStream, size) || size <= 0 || size > AStream.size()) {
        AStream.setPosition(0);
        return 0;
    }
    if (AMarkExisting)
        FID3v2Tag->LoadHeaderOnly(AStream, 0);
    AStream.setPosition(size);
    return size;
}

// Only the first tag's frames are read; the audio begins after the last tag of the row. Answers
// where that is, and leaves the stream there.
qint64 TDRVAudioFile::CountStackedID3v2(Stream& AStream)
{
    // For example, a first tag of 1000 bytes in a row that ends at 1600 gives a stacked size of
    // 600 and leaves the stream at 1600. Without a first tag the result is 0 and the stream is not
    // moved.
    FStackedID3v2Size = 0;
    const qint64 first = FID3v2Tag->Exists() ? FID3v2Tag->Size() : 0;
    if (first <= 0)
        return 0;
    // Walked from the first tag again: its own footer lies behind the size it reports.
    const qint64 end = std::max(first, EndOfStackedID3v2Tags(AStream, 0));
    // std::max keeps the stacked size at zero when the walk ends before the size the first tag
    // reports.
    FStackedID3v2Size = end - first;
    AStream.setPosition(end);
    return end;
}

// When the kind's analyser did not recognise the file, the unknown-file analyser reads it from
// offset 0, so ActiveFileClass and IsUnknownFile then report that analyser.
void TDRVAudioFile::RunFallBack(Stream& AStream, const TDRVAbstractFile& AAnalyser)
{
    if (!AAnalyser.Exists())
        FUnknownFile->LoadFromStream(AStream, FActiveFilename, 0);
}

// Each case gives its analyser the offset where the audio begins behind the leading tags, then
// calls RunFallBack. Kinds not listed here load nothing at this step.
void TDRVAudioFile::LoadByKind(Stream& AStream, bool APropertiesOnly)
{
    switch (FActiveFileType) {
    case FT::aftMPEG:
        // The MPEG analysis starts after the first ID3v2 tag and every stacked one, for example at
        // 1000 + 600 = 1600.
        FMPEGFile->LoadFromStream(AStream, FActiveFilename, FID3v2Tag->Size() + FStackedID3v2Size);
        RunFallBack(AStream, *FMPEGFile);
        break;
    case FT::aftMPEGPlus: {
        // The tag's frames are not read and the tag is forgotten afterwards: for Musepack the
        // leading ID3v2 tag only moves the start of the analysis.
        const int skipped = APropertiesOnly ? 0 : SkipLeadingID3v2(AStream, true);
        FMPCFile->LoadFromStream(AStream, FActiveFilename, skipped);
        FID3v2Tag->Clear();
        // The skipped length is kept so that AudioStartPosition can still answer it after the tag
        // has been cleared.
        FSkippedID3v2Size = skipped;
        RunFallBack(AStream, *FMPCFile);
        break;
    }
    case FT::aftMonkey:
    case FT::aftWavePack: {
        // For these two kinds the ID3v2 tag is loaded again from offset 0. The analyser starts
        // behind the whole row that CountStackedID3v2 counts, and that call also leaves the stream
        // at that position.
        FID3v2Tag->SetFastDecoding(APropertiesOnly || FFastScanID3v2);
        FID3v2Tag->LoadFromStream(&AStream, FActiveFilename, 0, TSeekOrigin::soBeginning);
        TDRVAbstractFile& analyser = FActiveFileType == FT::aftMonkey
            ? static_cast<TDRVAbstractFile&>(*FMonkeyFile)
            : static_cast<TDRVAbstractFile&>(*FWavePackFile);
        analyser.LoadFromStream(AStream, FActiveFilename, CountStackedID3v2(AStream));
        RunFallBack(AStream, analyser);
        break;
    }
    case FT::aftAAC:
        FAACFile->LoadFromStream(AStream, FActiveFilename, 0);
        // The leading ID3v2 tags are not read, but they are no audio: a save replaces them and a
        // removal drops them, as for Musepack.
        FSkippedID3v2Size = FAACFile->AudioStart();
        RunFallBack(AStream, *FAACFile);
        break;
    case FT::aftM4A: {
        FM4AFile->LoadFromStream(AStream, FActiveFilename, 0);
        if (APropertiesOnly)
            break;
        // The movie's tag, which the writer writes; a file without one keeps to the first meta.
        const TM4AAtom* meta = FM4AFile->MovieMetaAtom();
        if (!meta)
            meta = FM4AFile->FindAtomByName(QStringLiteral("meta"));
        // When the file has no meta atom at all, no tag is loaded and RunFallBack is not called
        // for M4A.
        if (meta) {
            // The added 8 bytes skip the meta atom's own size and name fields.
            FM4ATag->LoadFromStream(&AStream, FActiveFilename, meta->Offset + 8, TSeekOrigin::soBeginning);
            RunFallBack(AStream, *FM4AFile);
        }
        break;
    }
    case FT::aftOGG: {
        // An ID3v2 tag before the Ogg data is skipped but not marked as existing, so the Ogg
        // analysis starts behind it.
        const int skipped = SkipLeadingID3v2(AStream, false);
        FOGGFile->LoadFromStream(AStream, FActiveFilename, skipped);
        if (!APropertiesOnly && FOGGFile->VorbisCommentsOffset() >= 0) {
            FVorbisTag->LoadFromStream(
                &AStream, FActiveFilename, FOGGFile->VorbisCommentsOffset(), TSeekOrigin::soBeginning);
            // A Vorbis comment block that fails to parse makes the file count as not Ogg, so
            // RunFallBack then hands it to the unknown analyser.
            if (FVorbisTag->IsErrorFile()) {
                FOGGFile->SetExists(false);
            } else {
                FOGGFile->SetProfileName(FVorbisTag->VendorName());
                FVorbisTag->SetExists(true);
                FReloadOggComments = FVorbisTag->ContainsOggSegments();
            }
        }
        RunFallBack(AStream, *FOGGFile);
        break;
    }
    case FT::aftFLAC: {
        // When a leading tag exists, its header marks it, and the analysis starts after the whole
        // stacked row; otherwise it starts at 0.
        const qint64 skipped = SkipLeadingID3v2(AStream, true) > 0 ? CountStackedID3v2(AStream) : 0;
        FFLACFile->LoadFromStream(AStream, FActiveFilename, skipped);
        if (!APropertiesOnly && FFLACFile->VorbisCommentsOffset() != -1) {
            FVorbisTag->LoadFromStream(
                &AStream, FActiveFilename, FFLACFile->VorbisCommentsOffset(), TSeekOrigin::soBeginning);
            FFLACFile->SetProfileName(FVorbisTag->VendorName());
            FVorbisTag->SetExists(true);
            // Pictures are read only when the file has picture blocks and FSkipFLACPictures is
            // off.
            if (FFLACFile->HasPictures() && !FSkipFLACPictures)
                FVorbisTag->LoadPictures(AStream, FFLACFile->PictureOffsets());
        }
        RunFallBack(AStream, *FFLACFile);
        break;
    }
    case FT::aftWAVE:
        // The WAVE analysis always starts from the beginning, wherever the ID3v2 step left the
        // stream.
        AStream.setPosition(0);
        FWAVFile->LoadFromStream(AStream, FActiveFilename, 0);
        if (!APropertiesOnly) {
            if (FWAVFile->LISTPosition != 0) {
                FWAVTag->SetLISTSize(FWAVFile->LISTSize);
                FWAVTag->LoadFromStream(&AStream, FActiveFilename, FWAVFile->LISTPosition, TSeekOrigin::soBeginning);
                FWAVTag->SetExists(true);
                // Later LIST chunks only add keys that the first LIST lacks, so on a duplicate the
                // first chunk wins; a title present in both keeps the first chunk's value.
                for (const auto& [position, size] : std::as_const(FWAVFile->LaterLISTs)) {
                    TDRVWavTag later;
                    later.SetLISTSize(size);
                    later.LoadFromStream(&AStream, FActiveFilename, position, TSeekOrigin::soBeginning);
                    for (int i = 0; i < later.FieldCount(); ++i) {
                        const TDRVWAVCommentField* field = later.Field(i);
                        if (field && FWAVTag->IndexOfKey(field->Key()) < 0)
                            FWAVTag->SetContentByKey(field->Key(), field->Content());
                    }
                }
            } else {
                // With LISTPosition 0 the tag is emptied, so the previous file's fields do not
                // remain.
                FWAVTag->Clear();
            }
        }
        RunFallBack(AStream, *FWAVFile);
        break;
    case FT::aftWMA:
        LoadWMA(AStream, APropertiesOnly);
        break;
    default:
        break;
    }
}

void TDRVAudioFile::LoadWMA(Stream& AStream, bool APropertiesOnly)
{
    // A damaged WMA file is reported through ErrorWMA, never by an exception.
    try {
        FWMAFile->LoadFromStream(AStream, FActiveFilename, 0);
        if (!APropertiesOnly) {
            try {
                // The analyser has read the attributes already.
                FASFTag->LoadFromAttributes(FWMAFile->WMAManager());
            } catch (const std::exception& e) {
                ParseStopped("WMA", QStringLiteral("attributes not read: ") + QString::fromUtf8(e.what()));
                // A failure to read the attributes only marks the file as not WMA; RunFallBack
                // then loads it as unknown.
                FWMAFile->SetExists(false);
            }
        }
        // An invalid analysis sets FErrorWMA. The outer catch sets the same flag when the analysis
        // itself throws.
        if (!FWMAFile->Valid()) {
            FErrorWMA = true;
            FWMAFile->SetExists(false);
        }
        RunFallBack(AStream, *FWMAFile);
    } catch (const std::exception& e) {
        ParseStopped("WMA", QString::fromUtf8(e.what()));
        FErrorWMA = true;
        FWMAFile->SetExists(false);
    }
}

// The tags are found from the end backwards. ID3v1 takes the last BlockSize bytes, Lyrics3v2 is
// looked for just before it, and APEv2 just before both. For example, with an ID3v1 tag and a
// 500-byte Lyrics3 tag, APEv2 is read at -(BlockSize + 500) from the end.
void TDRVAudioFile::LoadTrailingTags(Stream& AStream, bool ASkipID3v1, bool APropertiesOnly)
{
    // A kind not read for this file must not answer with what a previous load found.
    const auto forget = [](auto& ATag) {
        ATag.Clear();
        ATag.SetExists(false);
    };
    qint64 trailing = 0;
    // When ID3v1 is skipped, trailing stays 0 even if the file ends with one, so the other tags
    // are searched from the very end.
    if (SupportsID3v1() && !ASkipID3v1) {
        FID3v1Tag->LoadFromStream(&AStream, FActiveFilename, -TDRVID3v1Tag::BlockSize, TSeekOrigin::soEnd);
        trailing = FID3v1Tag->Exists() ? TDRVID3v1Tag::BlockSize : 0;
    } else if (!APropertiesOnly) {
        forget(*FID3v1Tag);
    }
    if (SupportsLyrics3v2()) {
        FLyrics3Tag->LoadFromStream(&AStream, FActiveFilename, -trailing, TSeekOrigin::soEnd);
        if (FLyrics3Tag->Exists())
            trailing += FLyrics3Tag->Size();
    } else if (!APropertiesOnly) {
        forget(*FLyrics3Tag);
    }
    // The APEv2 items are emptied before every full load, even for kinds that read the tag right
    // after.
    if (!APropertiesOnly)
        FAPEv2Tag->APEv2Iterator()->ClearAll();
    if (SupportsAPEv2())
        FAPEv2Tag->LoadFromStream(&AStream, FActiveFilename, -trailing, TSeekOrigin::soEnd);
    else if (!APropertiesOnly)
        forget(*FAPEv2Tag);
}

// Without a loaded ID3v2 tag, the answer is the length that the Musepack or AAC path skipped, and
// 0 for the other kinds. With a tag, it is the first tag plus the stacked tags behind it.
qint64 TDRVAudioFile::AudioStartPosition() const
{
    if (!FID3v2Tag->Exists())
        return FSkippedID3v2Size;
    return FID3v2Tag->Size() + FStackedID3v2Size;
}

// The audio ends at the earliest trailing tag. That is the lower offset of APEv2 and Lyrics3v2
// when both exist, then either one alone, then ID3v1, and the file size when none exists.
qint64 TDRVAudioFile::AudioEndPosition() const
{
    const bool ape = FAPEv2Tag->Exists();
    const bool lyrics = FLyrics3Tag->Exists();
    if (ape && lyrics)
        return qMin(FAPEv2Tag->OffsetInStream(), FLyrics3Tag->OffsetInStream());
    if (ape)
        return FAPEv2Tag->OffsetInStream();
    if (lyrics)
        return FLyrics3Tag->OffsetInStream();
    if (FID3v1Tag->Exists())
        return FID3v1Tag->OffsetInStream();
    return ActiveFileClass()->FileSize();
}

// ---- tag access

TID3v2TagIterator* TDRVAudioFile::ID3v2Iterator() const { return FID3v2Tag->ID3v2Iterator(); }
TAbstractTagIterator* TDRVAudioFile::ID3v1Iterator() const { return FID3v1Tag->TagIterator(); }
TAPEv2TagIterator* TDRVAudioFile::APEv2Iterator() const { return FAPEv2Tag->APEv2Iterator(); }
TAbstractTagIterator* TDRVAudioFile::Lyrics3v2Iterator() const { return FLyrics3Tag->TagIterator(); }
TM4ATagIterator* TDRVAudioFile::M4AIterator() const { return FM4ATag->M4AIterator(); }
TVorbisCommentTagIterator* TDRVAudioFile::VorbisCommentIterator() const { return FVorbisTag->VorbisIterator(); }
TAbstractTagIterator* TDRVAudioFile::WAVEIterator() const { return FWAVTag->TagIterator(); }
TWMATagIterator* TDRVAudioFile::ASFIterator() const { return FASFTag->WMAIterator(); }

// Vorbis comments count only for the Ogg and FLAC kinds. The WMA, M4A and WAV entries report
// whether that analyser recognised the file, not whether it holds a tag.
TContainedTags TDRVAudioFile::GetTags() const
{
    TContainedTags tags;
    tags.ID3v2 = FID3v2Tag->Exists();
    tags.ID3v1 = FID3v1Tag->Exists();
    tags.APEv2 = FAPEv2Tag->Exists();
    tags.Lyrics3v2 = FLyrics3Tag->Exists();
    tags.VorbisComments
        = (FActiveFileType == FT::aftOGG || FActiveFileType == FT::aftFLAC) && FVorbisTag->Exists();
    tags.WMA = FWMAFile->Exists();
    tags.M4A = FM4AFile->Exists();
    tags.WAV = FWAVFile->Exists();
    return tags;
}

// The meaning of the bits depends on the kind. For Ogg and FLAC, 1 is a non-empty Vorbis comment
// list and 2 is ID3v1; WMA and M4A give 1 or 0. All other kinds combine ID3v1 1, ID3v2 2,
// Lyrics3v2 4 and APEv2 8, so ID3v2 with APEv2 gives 10.
quint8 TDRVAudioFile::PresentTags() const
{
    switch (FActiveFileType) {
    case FT::aftOGG:
    case FT::aftFLAC:
        return quint8((FVorbisTag->TagList()->count() > 0 ? 1 : 0) + (FID3v1Tag->Exists() ? 2 : 0));
    case FT::aftWMA:
        return FWMAFile->AnyTags() ? 1 : 0;
    case FT::aftM4A:
        return FM4ATag->IsEmpty() ? 0 : 1;
    default:
        return quint8((FID3v1Tag->Exists() ? 1 : 0) | (FID3v2Tag->Exists() ? 2 : 0) | (FLyrics3Tag->Exists() ? 4 : 0)
            | (FAPEv2Tag->Exists() ? 8 : 0));
    }
}

// The stream offsets are narrowed to int for these answers.
int TDRVAudioFile::ID3v2Offset() const { return int(FID3v2Tag->OffsetInStream()); }
int TDRVAudioFile::ID3v1Offset() const { return int(FID3v1Tag->OffsetInStream()); }
int TDRVAudioFile::APEv2Offset() const { return int(FAPEv2Tag->OffsetInStream()); }
int TDRVAudioFile::Lyrics3v2Offset() const { return int(FLyrics3Tag->OffsetInStream()); }
int TDRVAudioFile::FLACOffset() const { return int(FFLACFile->VorbisCommentsOffset()); }
quint32 TDRVAudioFile::ID3v2PCNT() const { return FID3v2Tag->PCNTValue(); }
bool TDRVAudioFile::HasConvertedMultipleArtists() const { return FID3v2Tag->HasConvertedMultipleArtists(); }
QString TDRVAudioFile::iTunesTSO2() const { return FID3v2Tag->iTunesTSO2(); }
void TDRVAudioFile::ConvertITunesTags() { FID3v2Tag->ConvertITunesTags(); }
