#pragma once

#include "taglib/model/DRVAbstractTagField.h"

#include <QByteArray>
#include <QString>

class Stream;
class TDRVID3v2AttachedPictureField;

// One Vorbis comment, KEY=value: the key as read, trimmed and upper-cased; the value as UTF-8 text.
class TDRVVorbisCommentField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;

    bool GetExists() const override;
    void Clear() override;
    // Reads one comment at the position: a 32-bit little-endian length and that many bytes. A
    // length that runs past the end of the stream leaves the field empty (the tag drops it).
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    // The length, KEY=value; exactly Size() bytes.
    void SaveToStream(Stream& AStream) override;
    // The export line; the subtracks value is an XML fragment and goes in unescaped.
    QString ToXML() const override;

    void SetData(const QString& AKey, const QString& AContent);

    int TagLength() const { return FTagLength; }
    int Flags() const { return FFlags; }
    // The raw text held "OggS": a sign that an Ogg page header cut into the comment.
    bool ContainsOggS() const { return FContainsOggS; }
    // Bytes the comment takes in a block, its length field included.
    quint32 Size() const;
    bool KnowField() const;
    bool IsReplayGainField() const;
    // Whether a writer that rebuilds a tag must copy this comment from the existing file.
    bool IsCopyNeeded() const;

    // The key as it is stored in a block. Keys are read as UTF-8, so they are written back that way.
    QByteArray KeyBytes() const { return Key().toUtf8(); }

private:
    int FTagLength = 0;
    int FFlags = 0;
    bool FContainsOggS = false;
};

// One FLAC PICTURE metadata block. Its key stays empty; it exists when it holds picture bytes.
class TFLACPicture : public TDRVAbstractTagField {
public:
    TFLACPicture();

    bool GetExists() const override;
    void Clear() override;
    // The body length: 32 + MIME + description + picture bytes.
    int GetFrameSize() const override;
    // Reads a block body at the stream's position.
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    // The 4-byte block header (type 6, not last) and the body.
    void SaveToStream(Stream& AStream) override;
    // What SaveToStream writes before the picture bytes: the block header and every field.
    QByteArray BlockHead() const;
    QString ToString() const override { return {}; }
    QString ToXML() const override { return {}; }

    // Reads a block body at AOffset and leaves the stream after the picture bytes. Raises
    // EDRVAudioFile when any length runs past the end of the stream.
    void LoadFromStream(Stream& AStream, qint64 AOffset);
    void SavePictureToStream(Stream& AStream) const;
    // Fills the picture from an ID3v2 picture frame; its size and depth are decoded from the bytes.
    void AssignFromAPIC(const TDRVID3v2AttachedPictureField& APIC);
    // Writes the picture bytes to a new file in APath named after the description (or a GUID, or
    // "No Description. (Index n)") and answers its full name; raises when it cannot be created.
    QString SavePictureToFilename(
        const QString& APath, int AIndex, bool ARename, bool AGUIDName, const QString& APrefix) const;
    QString PictureTypeDisplay() const;
    // "jpg", "bmp", "png", "gif" or "ico" from the MIME type; empty for any other.
    QString FileType() const;

    const QByteArray& PictureData() const { return FPictureData; }
    quint32 PictureType() const { return FPictureType; }
    quint32 MIMESize() const { return FMIMESize; }
    const QString& MIME() const { return FMIME; }
    quint32 DescriptionSize() const { return FDescriptionSize; }
    const QString& Description() const { return FDescription; }
    quint32 Width() const { return FWidth; }
    quint32 Height() const { return FHeight; }
    quint32 ColorDepth() const { return FColorDepth; }
    quint32 ColorsUsed() const { return FColorsUsed; }
    quint32 PictureSize() const { return FPictureSize; }
    qint64 Offset() const { return FOffset; }

    // Fills every field; the sizes follow from the texts and bytes given.
    void SetPicture(quint32 APictureType, const QString& AMIME, const QString& ADescription,
        const QByteArray& AData, quint32 AWidth = 0, quint32 AHeight = 0, quint32 AColorDepth = 0,
        quint32 AColorsUsed = 0);

private:
    QByteArray FPictureData;
    quint32 FPictureType = 0;
    quint32 FMIMESize = 0;
    QString FMIME;
    quint32 FDescriptionSize = 0;
    QString FDescription;
    quint32 FWidth = 0;
    quint32 FHeight = 0;
    quint32 FColorDepth = 0;
    quint32 FColorsUsed = 0;
    quint32 FPictureSize = 0;
    qint64 FOffset = 0;
};

// One rating entry of the system's rating key: an owner (possibly empty) and a 0 to 255 value.
struct TVorbisRating {
    QString EMail;
    int Rating = 0;
};
