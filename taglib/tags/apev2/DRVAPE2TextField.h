#pragma once

#include "taglib/model/DRVAbstractTagField.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TDRVID3v2AttachedPictureField;

// The item names under which APEv2 tags keep pictures, by picture type 0 to 20.
const QStringList& APEv2PictureNames();
// The picture type a key names (compared ignoring case); -1 when it names none.
int APEv2PictureTypeOfKey(const QString& AKey);

// One text item of an APEv2 tag: its value is the inherited Content, UTF-8 on disc. The tag reads
// every item through this class first; an item that turns out to be a picture is read again as a
// TDRVAPE2ImageField.
class TDRVAPE2TextField : public TDRVAbstractTextField {
public:
    explicit TDRVAPE2TextField(const QString& AKey = QString(), bool AExists = false);

    bool IsImage() const { return FIsImage; }
    int TagLength() const { return FTagLength; }
    int Flags() const { return FFlags; }
    // True for items that the writer carries over from a file's old APEv2 tag, because the tag
    // cache the new tag is built from does not hold them.
    bool IsCopyNeeded() const;
    void SetOffsetInStream(qint64 AValue) { FOffsetInStream = AValue; }

    // "ReleaseType", "Quality" and "V2_Rating" of "0" are absent (an empty one is present); any
    // other item is present when its value is not empty. Only present items are written.
    bool GetExists() const override;
    // An item whose key comes back empty ends the tag's item list: a one-character key, or a
    // header cut short by the end of the tag.
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToXML() const override;

    // The number of bytes SaveToStream writes.
    qint64 ItemSize() const;

private:
    int FTagLength = 0;
    int FFlags = 0;
    bool FIsImage = false;
};

// One picture item: the key names the picture type, the value is a description, a zero byte and
// the picture bytes. Content stays empty.
class TDRVAPE2ImageField : public TDRVAbstractTextField {
public:
    explicit TDRVAPE2ImageField(const QString& AKey = QString(), bool AExists = false);

    const QString& ImageDescription() const { return FImageDescription; }
    void SetImageDescription(const QString& AValue) { FImageDescription = AValue; }
    quint32 PictureSize() const { return FPictureSize; }
    // The picture keeps this many bytes (cut, or padded with zeros).
    void SetPictureSize(quint32 AValue);
    const QByteArray& PictureData() const { return FPictureData; }
    // "Image/jpg", "Image/png" or "Unknown", from the picture's first bytes.
    QString MIME() const;
    // 0 to 20, -1 when the key names no picture type.
    int PictureType() const { return FPictureType; }
    bool IsCopyNeeded() const { return true; }
    int TagLength() const { return FTagLength; }
    int Flags() const { return FFlags; }
    void SetOffsetInStream(qint64 AValue) { FOffsetInStream = AValue; }

    bool GetExists() const override { return FPictureSize != 0; }
    // A picture whose bytes run past the end of the tag comes back with an empty key and no
    // picture, which ends the tag's item list like any other broken item.
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToXML() const override { return QString(); }

    // Takes type, description and picture bytes of an ID3v2 picture; a type above 20, which no
    // item name stands for, becomes 0 ("Other").
    void AssignFromAPIC(const TDRVID3v2AttachedPictureField& APIC);
    // Writes the picture to a new file in APath and answers its path; "" for a picture that is
    // neither JPEG nor PNG, which is then not written.
    QString SavePictureToFilename(
        const QString& APath, int AIndex, bool ARename, bool AGUIDName, const QString& APrefix) const;

    qint64 ItemSize() const;

private:
    // "jpg", "png" or "".
    QString PictureKind() const;

    QByteArray FPictureData;
    int FTagLength = 0;
    int FFlags = 0;
    QString FImageDescription;
    quint32 FPictureSize = 0;
    int FPictureType = -1;
};
