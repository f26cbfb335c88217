#pragma once

#include <QString>

class Stream;

// Keys of every tag kind are compared this way (iterator lookups, IndexOfKey): case-insensitively,
// so that "tit2" finds "TIT2" and "artist" finds "ARTIST".
bool SameTagKey(const QString& a, const QString& b);

// The name attribute of a field's XML line: the key upper-cased and escaped. Keys come from files
// (Vorbis and APEv2 keys may hold quotes and angle brackets), so they are escaped like contents.
QString TagFieldXMLName(const QString& AKey);

// One item of a tag, found by its key. Each tag kind derives its fields from this (or from the text
// and integer variants below) and a tag reader creates the class that fits the key it meets.
//
// Exists answers whether the field holds a value worth keeping (computed by GetExists); FExists is
// only the flag given to the constructor, which some formats consult or update on their own.
class TDRVAbstractTagField {
public:
    // The key in the format's own spelling (a frame ID, an item name, an atom name such as "\u00A9nam"),
    // stored as given.
    TDRVAbstractTagField(const QString& AKey, bool AExists);
    virtual ~TDRVAbstractTagField();
    TDRVAbstractTagField(const TDRVAbstractTagField&) = delete;
    TDRVAbstractTagField& operator=(const TDRVAbstractTagField&) = delete;

    const QString& Key() const { return FKey; }
    void SetKey(const QString& AKey) { FKey = AKey; }
    bool Exists() const { return GetExists(); }
    int FrameSize() const { return GetFrameSize(); }
    // Where the field began in the stream it was read from.
    qint64 OffsetInStream() const { return FOffsetInStream; }

    virtual bool GetExists() const = 0;
    // Empties the value; the base holds no value and does nothing.
    virtual void Clear();
    // The size the field takes when written; 0 unless a format knows better.
    virtual int GetFrameSize() const;
    // Reads the field's body at the stream's position. Hostile input must end in a short read
    // handled by the format (skip or EDRVAudioFile), never in reading outside the stream.
    virtual void LoadFromStream(Stream& AStream, bool AUnsynchronization) = 0;
    virtual void SaveToStream(Stream& AStream) = 0;
    // A one-line description for display.
    virtual QString ToString() const = 0;
    // One line of the XML export, "" for a field without a value.
    virtual QString ToXML() const = 0;

    // The name of the object's class as the displays print it ("Class: %s"); by default the
    // C++ class name of the most derived object.
    virtual QString ClassName() const;

protected:
    bool FExists;
    qint64 FOffsetInStream = 0;

private:
    QString FKey;
};

// A field whose value is a text; it exists when the text is not empty.
class TDRVAbstractTextField : public TDRVAbstractTagField {
public:
    using TDRVAbstractTagField::TDRVAbstractTagField;

    const QString& Content() const { return FContent; }
    void SetContent(const QString& AValue) { SetValue(AValue); }
    // Formats override this to keep side values (a language, an encoding) in step.
    virtual void SetValue(const QString& AValue);

    bool GetExists() const override;
    // "Key: %s, Content: %s, Class: %s, Exists: %s" with "-1"/"0" for Exists.
    QString ToString() const override;
    // '  <TagField name="KEY" content="escaped text"/>' when the field exists, else "".
    QString ToXML() const override;

protected:
    QString FContent;
};

// A field whose value is an integer; it exists when the value is above 0 (0 and negatives are
// "not set").
class TDRVAbstractValueField : public TDRVAbstractTagField {
public:
    using TDRVAbstractTagField::TDRVAbstractTagField;

    int Content() const { return FContent; }
    void SetContent(int AValue) { SetValue(AValue); }
    void SetValue(int AValue) { FContent = AValue; }
    // The decimal value of AValue, or -1 when it is not a decimal integer (the empty text included).
    void SetValueAsString(const QString& AValue);

    bool GetExists() const override;
    // "Key: %s, Content: %d, Class: %s, Exists: %s".
    QString ToString() const override;
    // '  <TagField name="KEY" content="7"/>' when the field exists, else "".
    QString ToXML() const override;

private:
    int FContent = 0;
};
