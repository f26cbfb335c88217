#pragma once

#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/PictureGeometry.h"

// One picture of an ID3v2 tag (APIC, and PIC of version 2.2 tags), also the picture object the
// other tag formats copy from. Reading repairs frames other programs wrote wrongly.
class TDRVID3v2AttachedPictureField : public TDRVID3v2BaseTagField {
public:
    // A picture made in memory (key "APIC"); it has no ID.
    TDRVID3v2AttachedPictureField(const QString& AKey, bool AExists);
    // A picture read from a tag gets a fresh GUID text as its ID.
    TDRVID3v2AttachedPictureField(const TID3v2FrameHeader& AFrameHeader, const QString& AKey);
    TDRVID3v2AttachedPictureField(const TID3v22FrameHeader& AFrameHeader, const QString& AKey);

    const QString& ID() const { return FID; }
    quint8 TextEncoding() const { return FTextEncoding; }
    const QString& MIMEType() const { return FMIMEType; }
    void SetMIMEType(const QString& AValue) { FMIMEType = AValue; }
    quint8 PictureType() const { return FPictureType; }
    void SetPictureType(quint8 AValue) { FPictureType = AValue; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }
    int PictureSize() const { return int(FData.size()); }
    const QByteArray& PictureData() const { return FData; }
    QString PictureTypeDisplay() const { return GetPictureTypeDisplay(FPictureType); }

    static QString GetPictureTypeDisplay(quint8 AValue);
    // "jpg", "bmp", "png", "gif", "ico" from the MIME type; empty for any other.
    QString GetFileExtension() const;
    // Width, height and colour depth decoded from the picture's header.
    TPictureGeometry GetPictureGeometry() const;

    // A picture exists with a MIME type and more than 64 bytes.
    bool GetExists() const override;
    void Clear() override;
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    // Saves the picture into the temporary folder and names the file in the line.
    QString ToXML() const override;

    // Reads the content of a version 2.2 PIC frame (FrameSize bytes at the stream's position).
    void LoadFromStreamID3v22(Stream& AStream);

    // Copies picture, MIME type, picture type and description (not the encoding or the ID).
    void AssignFromAPIC(const TDRVID3v2AttachedPictureField& ASource);
    // A missing file empties the picture; a file that cannot be read raises EDRVAudioFile.
    void LoadPictureFromFile(const QString& AFilename);
    // The picture := the whole stream from its start.
    void LoadPictureFromStream(Stream& AStream);
    void SavePictureToStream(Stream& AStream) const;
    // Writes the picture to a new file in APath named after the description (or "No Description.
    // (Index n)", or a GUID) and answers its full name. ARename has no effect.
    QString SavePictureToFilename(const QString& APath, int AIndex, bool ARename, bool AGUIDName,
                                  const QString& APrefix) const;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void TakeData(QByteArray&& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    // The frame's data; the picture keeps its bytes, the fields in front of it cut off.
    void LoadPicture(QByteArray AData);
    void SetMIMETypeFromExtension(const QString& AExtension);
    void CheckContentAgainstMIMEType(bool AFromBitmap);

    QString FID;
    quint8 FTextEncoding = 0;
    QString FMIMEType;
    quint8 FPictureType = 0;
    QString FDescription;
    QByteArray FData;
};

// Decodes standard Base64 into 8-bit characters; raises EDRVAudioFile "Base64ToStr: illegal input
// length!" unless the length is a multiple of 4 and at least 4.
QByteArray Base64ToStr(const QString& AInput);
