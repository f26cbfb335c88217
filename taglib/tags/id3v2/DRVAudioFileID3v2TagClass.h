#pragma once

#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/tags/id3v2/ID3v2FrameTable.h"
#include "taglib/tags/id3v2/ID3v2TagModes.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include <QStringList>

#include <memory>

class TDRVID3v2BaseTagField;
class TDRVID3v2TextField;
class TDRVID3v2TXXXWXXXField;
class TID3v2TagIterator;

// The ID3v2 tag: found at the start of a stream, read from versions 2.2, 2.3 and 2.4 with the repairs
// other taggers' damage needs, converted into the frames the rest of the system expects, and written
// back as version 2.3 or 2.4 with optional padding. The same bytes are the ".ID32" tag cache files.
//
// Reading treats the file as hostile: every frame is bounded by the tag and the file, and the frame
// walk always moves forward, so a damaged tag ends in fewer frames, never in a hang.
class TDRVAudioFileID3v2TagClass : public TDRVAbstractTagClass {
public:
    TDRVAudioFileID3v2TagClass();
    ~TDRVAudioFileID3v2TagClass() override;

    // "%d.%d" of the last loaded tag's version.
    QString GetVersion() const override;
    // Header included; 0 without a tag.
    int GetSize() const override;
    // Any failure inside the frames raises EDRVAudioFile; the frames read so far stay.
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // Writes the tag at the stream's position and leaves the stream at its end. A tag without frame
    // bytes writes no header that claims bytes: nothing when it has no frames, else a header of size 0.
    void SaveToStream(Stream& AStream) override;
    // The text of the first frame of that key (ignoring case) when it is a text frame.
    QString GetContentByKey(const QString& AKey) const override;
    int GetContentByKeyAsInteger(const QString&) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    TID3v2TagIterator* ID3v2Iterator() const;

    // Reads a tag header at the stream's position; ASize is the tag's size on disc when it is valid.
    bool ID3v2TagExists(Stream& AStream, int& ASize) const;
    // A tag that is skipped, not read (in front of FLAC audio): it exists with the version and size
    // of its header at AOffset, and holds no frames.
    void LoadHeaderOnly(Stream& AStream, qint64 AOffset);
    // The tag owns the frame from now on; the iterator's side lists see it after UpdateFieldLinks.
    void AddTagItem(TDRVAbstractTagField* AItem);
    void Clear();
    void ClearComments(bool ANativeOnly);
    void DeleteVelkinComment();
    void DeleteVelkinRatingTXXX();
    void DeleteTXXXFrame(const QString& ADescription);
    void ClearPCNT();
    void ClearPRIV();
    void ClearTXXX();
    void ClearPictures();
    // Sets the play counter; 0xFFFFFFFF counts one more play.
    void SetPCNT(quint32 AValue);
    quint32 PCNTValue() const;
    QString iTunesTSO2() const;
    TDRVAudioFileTrackRecord GetTrack() const;
    TDRVAudioFileTrackRecord GetCD() const;
    void ConvertITunesTags();
    void DeleteMMJBRating();
    void ConvertRatingToMMJB() { }

    bool FeaturedArtistConverted() const { return FFeatConverted; }
    TID3v2TagModes ID3v2TagModes() const { return FID3v2TagModes; }
    void SetID3v2TagModes(TID3v2TagModes AValue) { FID3v2TagModes = AValue; }
    bool FastDecoding() const { return FFastDecoding; }
    void SetFastDecoding(bool AValue) { FFastDecoding = AValue; }
    // The smallest tag written, in bytes after the header; 0 writes no padding.
    quint32 PaddingSize() const { return FPaddingSize; }
    void SetPaddingSize(quint32 AValue) { FPaddingSize = AValue; }
    bool EmptyTagWritten() const { return FEmptyTagWritten; }
    bool HasConvertedMultipleArtists() const { return FHasConvertedMultipleArtists; }

    // The rating steps of five-star ratings, "1" to "5" as 51 to 255; "0" for anything else.
    static QString ConvertFiveStarRating(const QString& AValue);

    // Guards against hostile files: the walk reads no more frame headers than this.
    static constexpr int MaxFrameCount = 50000;

private:
    struct FrameWalk;
    struct FrameAt;
    // Answers of the walk besides a position to go on at.
    static constexpr qint64 EndOfWalk = -1;
    static constexpr qint64 FrameFound = -2;

    void LoadFrames(Stream& AStream, qint64 ATagStart, qint64 AFrameLimit, qint64 ADataLimit, bool AAllowSizeRepair);
    void LoadID3v22Frames(FrameWalk& AWalk);
    void LoadID3v23Frames(FrameWalk& AWalk);
    // The walk: the next frame's header and data range (FrameFound), a position to look at next
    // after a repair, or EndOfWalk.
    qint64 NextFrame(FrameWalk& AWalk, FrameAt& AFrame);
    void RepairOneByteEarlyPicture(FrameWalk& AWalk, TID3v2FrameHeader& AHeader, qint64& AStart);
    // Repairs of frames whose size or ID other writers got wrong: where the walk goes on instead,
    // or FrameFound when the frame is as it says.
    qint64 RepairFrameBounds(FrameWalk& AWalk, const FrameAt& AFrame);
    // Reads the frame the walk found; answers where the walk goes on.
    qint64 ReadFrame(FrameWalk& AWalk, const FrameAt& AFrame);
    void ReadListedFrame(Stream& AStream, const TID3v2FrameHeader& AHeader, const ID3v2FrameTable::Entry& AEntry);
    void AddUserTextFrame(std::unique_ptr<TDRVID3v2TXXXWXXXField> AFrame);
    void ReadConvertedFrame(Stream& AStream, const TID3v2FrameHeader& AHeader);
    void RepairSizeAfterNORM(Stream& AStream, qint64 ATagStart);

    void ConvertFeaturedArtist();
    void ConvertRatingTXXXToPOPM();
    void ConvertMusicMatchPreference();
    void NormalizePOPMRating();
    void SplitDiscFromTrack();
    void ConvertMultipleArtists();

    void SaveMusicMatchPreference();
    void DropEqualSortOrders();
    void PrepareTSO2AndTCMP();
    void ClearMusicMatchComments();
    void DowngradeToID3v23();
    void NormaliseTrackTexts();
    void OrderPictures();

    TDRVID3v2TextField* FirstTextFrame(const QString& AKey) const;
    TDRVID3v2TextField* SetTextFrame(const QString& AKey, const QString& AContent);
    TDRVID3v2TXXXWXXXField* AppendTXXX(const QString& ADescription, const QString& AContent);
    // Removes the frame at an index from the list and every side list, and frees it.
    void RemoveFrameAt(int AIndex);
    template <typename Predicate> void RemoveFrames(Predicate APredicate, bool AFirstOnly);

    bool FFeatConverted = false;
    int FMajorVersion = 0;
    int FMinorVersion = 0;
    TInternalID3v2TagHeader FID3v2Header;
    QStringList FValidFrameIDList;
    TID3v2TagModes FID3v2TagModes;
    bool FFastDecoding = false;
    quint32 FPaddingSize = 0;
    bool FEmptyTagWritten = false;
    bool FHasConvertedMultipleArtists = false;
};
