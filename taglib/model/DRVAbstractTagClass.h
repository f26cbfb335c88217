#pragma once

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"
#include "taglib/model/Stream.h"
#include "taglib/model/TagFieldList.h"

#include <QString>

#include <memory>

class TDRVAbstractTagField;

// One tag of a file: owns its field list, the iterator over that list and (for most kinds) the
// property getter over that iterator; reads the tag from a stream and writes it back.
//
// A concrete tag creates, in its constructor, FTagList, then FTagIterator over it, then (where the
// format has one) FPropertyGetter over the iterator. The base frees them in the opposite order,
// so a derived class never deletes them itself. ID3v1 keeps its fixed fields as members and so
// gives its list ownsFields = false; ID3v1 and Lyrics3 v2.00 have no property getter.
class TDRVAbstractTagClass {
public:
    TDRVAbstractTagClass() = default;
    virtual ~TDRVAbstractTagClass();
    TDRVAbstractTagClass(const TDRVAbstractTagClass&) = delete;
    TDRVAbstractTagClass& operator=(const TDRVAbstractTagClass&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& AValue) { FName = AValue; }
    // Whether the tag was found in the file.
    bool Exists() const { return FExists; }
    void SetExists(bool AValue) { FExists = AValue; }
    // Where the tag begins in the file.
    qint64 OffsetInStream() const { return FOffsetInStream; }
    void SetOffsetInStream(qint64 AValue) { FOffsetInStream = AValue; }

    TDRVAudioFileAbstractPropertyGetter* PropertyGetter() const { return FPropertyGetter.get(); }
    void SetPropertyGetter(std::unique_ptr<TDRVAudioFileAbstractPropertyGetter> AValue)
    {
        FPropertyGetter = std::move(AValue);
    }
    TAbstractTagIterator* TagIterator() const { return FTagIterator.get(); }
    TagFieldList* TagList() const { return FTagList.get(); }

    QString Version() const { return GetVersion(); }
    int Size() const { return GetSize(); }
    bool IsEmpty() const { return GetIsEmpty(); }

    virtual QString GetVersion() const = 0;
    // The tag's size on disc in bytes.
    virtual int GetSize() const = 0;
    // Finds and reads the tag; AOffset and ASeekOrigin say where to look (-128 from the end for
    // ID3v1). A kind read by file name (WMA attributes) gets no stream. Truncated or lying input
    // must end in a skipped tag or an EDRVAudioFile, never in a crash.
    virtual void LoadFromStream(
        Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin)
        = 0;
    // Writes the whole tag at the stream's position.
    virtual void SaveToStream(Stream& AStream) = 0;

    // Index in the field list of the first field whose key matches AKey ignoring case; -1 when none.
    int IndexOfKey(const QString& AKey) const;
    // The field of IndexOfKey, nullptr when none.
    TDRVAbstractTagField* FindField(const QString& AKey) const;

    // Lookups never raise: a missing key answers "" or -1.
    virtual QString GetContentByKey(const QString& AKey) const = 0;
    virtual int GetContentByKeyAsInteger(const QString& AKey) const = 0;
    virtual bool GetIsEmpty() const = 0;

protected:
    // Declared in creation order; destroyed in reverse (getter, iterator, list).
    std::unique_ptr<TagFieldList> FTagList;
    std::unique_ptr<TAbstractTagIterator> FTagIterator;
    std::unique_ptr<TDRVAudioFileAbstractPropertyGetter> FPropertyGetter;

private:
    QString FName;
    bool FExists = false;
    qint64 FOffsetInStream = 0;
};
