#pragma once

#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/tags/id3v2/ID3v2TagModes.h"

#include <QByteArray>
#include <QString>

class Stream;
class TID3v2FrameHeader;
class TID3v22FrameHeader;

// What every ID3v2 frame shares: its data size, construction from a frame header, and the 10-byte
// header written in front of its data.
//
// Loading reads exactly FrameSize bytes (fewer when the stream ends) and parses them in memory, so a
// frame can never read into its neighbour; unsynchronisation is undone first when asked.
// Writing chooses the text encoding per frame: UTF-16 with a mark under tmSaveUnicode or whenever a
// text does not fit ISO-8859-1, else ISO-8859-1.
class TDRVID3v2BaseTagField : public TDRVAbstractTagField {
public:
    TDRVID3v2BaseTagField(const QString& AKey, bool AExists);
    // An empty AKey takes the header's ID (a 2.2 ID converted to its 2.3 name).
    TDRVID3v2BaseTagField(const TID3v2FrameHeader& AFrameHeader, const QString& AKey);
    TDRVID3v2BaseTagField(const TID3v22FrameHeader& AFrameHeader, const QString& AKey);

    // The data length without the header: as read, or as CalculateFrameSize last set it.
    int GetFrameSize() const override { return FFrameSize; }
    void SetFrameSize(int AValue) { FFrameSize = AValue; }
    int TotalFrameSize() const { return FFrameSize + 10; }
    bool DataLengthIndicator() const { return FDataLengthIndicator; }
    void SetDataLengthIndicator(bool AValue) { FDataLengthIndicator = AValue; }

    bool GetExists() const override { return true; }
    void LoadFromStream(Stream& AStream, bool AUnsynchronization) override;
    void SaveToStream(Stream& AStream) override { SaveToStream(AStream, TID3v2TagModes()); }
    // Header and data; the frame may change for good first (a text frame's key, a trimmed owner).
    virtual void SaveToStream(Stream& AStream, TID3v2TagModes ATagModes);
    // Sets FrameSize to the length of the data a save under these modes writes.
    virtual void CalculateFrameSize(TID3v2TagModes ATagModes) = 0;

    // "Key: %s, Class: %s, Exists: %s".
    QString ToString() const override;
    // One line of the XML export; empty when the frame does not exist.
    QString ToXML() const override;

protected:
    // Parses the frame's data (already de-unsynchronised); FrameSize equals its length.
    virtual void LoadFromData(const QByteArray& AData) = 0;
    // The same, the frame's data handed over: a frame that keeps most of it (a picture) keeps it
    // without a copy.
    virtual void TakeData(QByteArray&& AData) { LoadFromData(AData); }
    // Changes a frame makes to itself before it is measured and written.
    virtual void PrepareForSave(TID3v2TagModes) { }
    virtual void WriteData(Stream& AStream, TID3v2TagModes ATagModes) = 0;

    static QString BoolText(bool AValue) { return AValue ? QStringLiteral("-1") : QStringLiteral("0"); }

    int FFrameSize = 0;
    bool FDataLengthIndicator = false;
};

// T*** frames: an encoding byte and one text.
class TDRVID3v2TextField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { FContent = AValue; }
    quint8 TextEncoding() const { return FTextEncoding; }

    // TBPM exists only with a positive whole tempo; other frames with any text.
    bool GetExists() const override;
    void Clear() override { FContent.clear(); }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void PrepareForSave(TID3v2TagModes ATagModes) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QString FContent;
    quint8 FTextEncoding = 0;
};

// W*** frames: the URL's bytes, no encoding byte and no terminator.
class TDRVID3v2WebField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QString& URL() const { return FURL; }
    void SetURL(const QString& AValue) { FURL = AValue; }

    bool GetExists() const override { return !FURL.isEmpty(); }
    void Clear() override { FURL.clear(); }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QString FURL;
};

// TXXX and WXXX: a description and a value.
class TDRVID3v2TXXXWXXXField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }
    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { FContent = AValue; }
    quint8 TextEncoding() const { return FTextEncoding; }

    // The system's own values that mean "not set" ("#Velkin Rating" 0, "ReleaseType" 0) and the
    // album ID, which is never written, do not exist.
    bool GetExists() const override;
    void Clear() override;
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QString FDescription;
    QString FContent;
    quint8 FTextEncoding = 0;
};

// COMM: encoding, language, description and text.
class TDRVID3v2CommentField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    quint8 TextEncoding() const { return FTextEncoding; }
    const QString& Language() const { return FLanguage; }
    void SetLanguage(const QString& AValue) { FLanguage = AValue; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }
    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { FContent = AValue; }
    // The size of the whole tag the frame was read from.
    int TagSize() const { return FTagSize; }
    void SetTagSize(int AValue) { FTagSize = AValue; }

    // Comments other programs keep their own values in; the rest are the user's comments.
    bool IsMusicMatchFrame() const;
    bool IsMediaMonkeyFrame() const;
    bool IsNative() const;

    bool GetExists() const override { return !FContent.isEmpty(); }
    void Clear() override;
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    quint8 FTextEncoding = 0;
    QString FLanguage;
    QString FDescription;
    QString FContent;
    int FTagSize = 0;
};

// USLT: the lyrics, laid out like a comment; line breaks are kept as CR LF.
class TDRVID3v2USLTField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    quint8 TextEncoding() const { return FTextEncoding; }
    const QString& Language() const { return FLanguage; }
    void SetLanguage(const QString& AValue) { FLanguage = AValue; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& AValue) { FDescription = AValue; }
    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { FContent = AValue; }

    bool GetExists() const override { return !FContent.isEmpty(); }
    void Clear() override { FContent.clear(); }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    quint8 FTextEncoding = 0;
    QString FLanguage;
    QString FDescription;
    QString FContent;
};

// UFID: an owner identifier and the identifier bytes, both kept as single-byte text.
class TDRVID3v2UFIDField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QString& OwnerID() const { return FOwnerID; }
    void SetOwnerID(const QString& AValue) { FOwnerID = AValue; }
    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { FContent = AValue; }

    bool GetExists() const override { return !FContent.isEmpty(); }
    void Clear() override { FContent.clear(); }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override { return {}; }
    QString ToXML() const override { return {}; }

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QString FOwnerID;
    QString FContent;
};

// POPM: an owner's e-mail, a rating 0 to 255 and a play counter kept as its bytes.
class TDRVID3v2POPMField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QString& EMail() const { return FEmail; }
    void SetEMail(const QString& AValue) { FEmail = AValue; }
    quint8 Rating() const { return FRating; }
    void SetRating(quint8 AValue) { FRating = AValue; }
    int CounterLength() const { return int(FCounter.size()); }

    bool GetExists() const override { return FRating != 0; }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void PrepareForSave(TID3v2TagModes ATagModes) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QString FEmail;
    quint8 FRating = 0;
    QByteArray FCounter;
};

// PCNT: how often the file was played, a big-endian number.
class TDRVID3v2PCNTField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    quint32 Counter() const { return FCounter; }
    void SetCounter(quint32 AValue) { FCounter = AValue; }

    bool GetExists() const override { return FCounter != 0; }
    void Clear() override { FCounter = 0; }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;
    QString ToXML() const override;

protected:
    void LoadFromData(const QByteArray& AData) override;
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    quint32 FCounter = 0;
};

// Any other frame, kept as its raw bytes and written back unchanged.
class TDRVID3v2UndefinedField : public TDRVID3v2BaseTagField {
public:
    using TDRVID3v2BaseTagField::TDRVID3v2BaseTagField;

    const QByteArray& Data() const { return FData; }
    void SetData(const QByteArray& AData) { FData = AData; }
    // Compressed or encrypted bytes mean nothing without the flags that say so, and frames are
    // written without flags: such a frame is kept for display but never written back.
    bool EncodedContent() const { return FEncodedContent; }
    void SetEncodedContent(bool AValue) { FEncodedContent = AValue; }

    bool GetExists() const override { return !FData.isEmpty() && !FEncodedContent; }
    void Clear() override { FData.clear(); }
    void CalculateFrameSize(TID3v2TagModes ATagModes) override;
    QString ToString() const override;

protected:
    void LoadFromData(const QByteArray& AData) override { FData = AData; }
    void WriteData(Stream& AStream, TID3v2TagModes ATagModes) override;

private:
    QByteArray FData;
    bool FEncodedContent = false;
};
