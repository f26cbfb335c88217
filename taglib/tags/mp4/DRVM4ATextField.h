#pragma once

#include "taglib/model/DRVAbstractTagField.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The item classes of an MP4 "ilst" atom. An item is a header (size, four-character key) holding
// one or more inner atoms; text, integer, track and flag items hold one "data" atom:
//   size, key, data size, "data", data type, locale 0, value
// all numbers big-endian. The MP4 tag sets Size to the item's size (header included) and calls
// LoadFromStream with the stream just past the item header; an item reads at most the Size - 8
// bytes of its body and never trusts an inner size that reaches past them.

// The item size as read from the file, common to every item class.
class TM4AItemSize {
public:
    int Size() const { return FSize; }
    void SetSize(int AValue) { FSize = AValue; }

protected:
    // The body of the item from the stream: Size - 8 bytes, or fewer where the stream ends.
    QByteArray ReadBody(Stream& AStream) const;

    int FSize = 0;
};

// A text item, UTF-8 on disk.
class TDRVM4ATextField : public TDRVAbstractTextField, public TM4AItemSize {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;

    int GetFrameSize() const override;
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    QString ToXML() const override;
};

// A 16-bit integer item ("tmpo", "gnre", "rati"...).
class TDRVM4AInt16Field : public TDRVAbstractValueField, public TM4AItemSize {
public:
    using TDRVAbstractValueField::TDRVAbstractValueField;

    int GetFrameSize() const override { return 26; }
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
};

// A track or disc number pair ("trkn", "disk").
class TDRVM4ATrackNumberField : public TDRVAbstractTagField, public TM4AItemSize {
public:
    using TDRVAbstractTagField::TDRVAbstractTagField;

    qint16 Current() const { return FCurrent; }
    void SetCurrent(qint16 AValue) { FCurrent = AValue; }
    qint16 Total() const { return FTotal; }
    void SetTotal(qint16 AValue) { FTotal = AValue; }

    bool GetExists() const override { return FCurrent > 0 || FTotal > 0; }
    // 32 for "trkn" (two trailing bytes), 30 for any other key.
    int GetFrameSize() const override;
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    // Negative numbers are written as 0.
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    QString ToXML() const override;

private:
    qint16 FCurrent = 0;
    qint16 FTotal = 0;
};

// A one-byte flag item ("cpil"); only the byte 1 reads as true.
class TDRVM4ABooleanField : public TDRVAbstractTagField, public TM4AItemSize {
public:
    using TDRVAbstractTagField::TDRVAbstractTagField;

    bool Value() const { return FValue; }
    void SetValue(bool AValue) { FValue = AValue; }

    bool GetExists() const override { return true; }
    int GetFrameSize() const override { return 25; }
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    QString ToXML() const override;

private:
    bool FValue = false;
};

// One picture of a "covr" item: a "data" atom whose data type names the picture format.
class TPictureDataAtom : public TDRVAbstractTagField {
public:
    static constexpr quint32 PictureTypeJPEG = 13;
    static constexpr quint32 PictureTypePNG = 14;

    TPictureDataAtom();
    ~TPictureDataAtom() override;

    quint32 PictureType() const { return FPictureType; }
    void SetPictureType(quint32 AValue) { FPictureType = AValue; }
    const QByteArray& Picture() const { return FPicture; }
    int PictureSize() const { return int(FPicture.size()); }
    // "JPEG", "PNG" or "Unknown".
    QString PictureTypeString() const;
    // The atom read was a "data" atom.
    bool Valid() const { return FValid; }

    // Writes the picture to a new file APath/APrefix{GUID}.jpg (.png; nothing after the dot for
    // other types), with illegal characters removed from the name when ARename; answers the file
    // name, or "" when the file could not be written. ToXML refers to the last file written here.
    QString SavePictureToFilename(const QString& APath, bool ARename, const QString& APrefix);
    // The picture becomes the stream's bytes from its position to its end.
    void LoadPictureFromStream(Stream& AStream);

    bool GetExists() const override { return !FPicture.isEmpty(); }
    void Clear() override;
    int GetFrameSize() const override { return int(FPicture.size()) + 16; }
    // Reads one atom at the position: a "data" atom gives the picture, any other is skipped.
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    // The export line of the picture; it names the file of the last SavePictureToFilename and
    // writes no file itself.
    QString ToXML() const override;

private:
    quint32 FPictureType = 0;
    QByteArray FPicture;
    bool FValid = false;
    QString FSavedFilename;
};

// A "covr" item: the pictures it holds.
class TDRVM4APictureContainerAtom : public TDRVAbstractTagField, public TM4AItemSize {
public:
    TDRVM4APictureContainerAtom(const QString& AKey, bool AExists);
    ~TDRVM4APictureContainerAtom() override;

    int PictureCount() const { return int(FPictureAtomList.size()); }
    // nullptr outside the list.
    TPictureDataAtom* GetPicture(int AIndex) const;
    // The container takes ownership.
    void AddPicture(std::unique_ptr<TPictureDataAtom> APicture);
    int GetAtomSize() const { return FSize; }

    bool GetExists() const override { return !FPictureAtomList.empty(); }
    int GetFrameSize() const override;
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    QString ToXML() const override;

private:
    std::vector<std::unique_ptr<TPictureDataAtom>> FPictureAtomList;
};

// A free-form "----" item: namespace ("mean"), description ("name") and content ("data").
class TDRVM4ACustomField : public TDRVAbstractTextField, public TM4AItemSize {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;

    const QString& Namespace() const { return FNamespace; }
    void SetNamespace(const QString& AValue) { FNamespace = AValue; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }

    int GetFrameSize() const override;
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;

private:
    QString FNamespace;
    QString FDescription;
};

// An item of any other type, kept as its bytes and written back unchanged.
class TDRVM4AUnkownField : public TDRVAbstractTagField, public TM4AItemSize {
public:
    using TDRVAbstractTagField::TDRVAbstractTagField;

    const QByteArray& Bytes() const { return FBytes; }
    int GetAtomSize() const { return int(FBytes.size()); }

    bool GetExists() const override { return !FBytes.isEmpty(); }
    int GetFrameSize() const override { return int(FBytes.size()) + 8; }
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override;
    QString ToString() const override;
    QString ToXML() const override { return QString(); }

private:
    QByteArray FBytes;
};
