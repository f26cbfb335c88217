#pragma once

#include "taglib/model/DRVAbstractTagClass.h"

#include <QByteArray>
#include <QString>

class TDRVVorbisCommentField;
class TFLACPicture;
class TIntegerList;
class TVorbisCommentTagIterator;
class TDRVID3v2AttachedPictureField;

// The Vorbis comment tag of Ogg Vorbis and FLAC files: a vendor text and KEY=value comments, plus
// the FLAC pictures of the file. Older keys of the system are renamed on reading, repeated keys are
// merged, and the multiple-artists text and the rating entries are derived from the comments.
class TDRVAudioFileVorbisCommentTag : public TDRVAbstractTagClass {
public:
    TDRVAudioFileVorbisCommentTag();
    ~TDRVAudioFileVorbisCommentTag() override;

    TVorbisCommentTagIterator* VorbisIterator() const;

    const QString& VendorName() const { return FVendorName; }
    void SetVendorName(const QString& AValue) { FVendorName = AValue; }
    bool IsFLAC() const { return FIsFLAC; }
    // True also puts the FLAC reference vendor in place; false leaves the vendor alone.
    void SetIsFLAC(bool AValue);
    qint64 EndPosition() const { return FEndPosition; }
    void SetEndPosition(qint64 AValue) { FEndPosition = AValue; }
    // The block read was rejected (a NUL in the vendor, too many comments, lengths past the end).
    bool IsErrorFile() const { return FIsErrorFile; }
    bool HasPictures() const;
    int VendorLength() const { return FVendorLength; }
    int CommentCount() const { return FCommentCount; }

    QString GetVersion() const override { return QStringLiteral("N/A"); }
    // The block's size in FLAC layout: exactly what SaveToStream writes in FLAC mode.
    int GetSize() const override;
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // The block; in Ogg mode preceded by the comment packet header and with the libVorbis vendor.
    void SaveToStream(Stream& AStream) override;
    // The value of the last comment with that key, empty when none.
    QString GetContentByKey(const QString& AKey) const override;
    int GetContentByKeyAsInteger(const QString&) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    // Sets the first comment with that key, or appends one; "V2_RATING" also sets "RATING".
    void SetContentByKey(const QString& AKey, const QString& AValue);
    // Empties every comment's value; the comments stay.
    void Clear();
    // Removes the comments whose keys the system knows, except ReplayGain values, and rebuilds the
    // picture list.
    void ClearVorbisTag(bool APreserveReplayGain);
    // Reads a PICTURE block body at each position; a picture that cannot be read raises.
    void LoadPictures(Stream& AStream, const TIntegerList& AOffsets);
    void AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC);
    void SavePicturesToStream(Stream& AStream) const;

    // Rereads every comment of an Ogg Vorbis file through the comment editor; an unreadable file
    // leaves the tag empty.
    void LoadVorbisTagsFromOggFile(const QString& AFilename);
    // Whether a comment's raw text held "OggS" (an Ogg page header cut into the packet).
    bool ContainsOggSegments() const;
    // Rewrites an Ogg file through the comment editor with the single comment "TITLE=Dummy".
    void DeleteOggVorbisTags(const QString& AFilename);
    // Multiple artists need no conversion before a save in this format.
    void ConvertMultipleArtistsForSave() { }

    // The vendor as it is written, and the block without the Ogg packet header.
    QByteArray VendorBytes() const { return FVendorName.toLatin1(); }

private:
    TDRVVorbisCommentField* CommentAt(int AIndex) const;
    void ClearFields();
    void ParseRatingEntries();

    int FVendorLength = 0;
    QString FVendorName;
    int FCommentCount = 0;
    bool FIsFLAC = false;
    qint64 FEndPosition = 0;
    bool FIsErrorFile = false;
};
