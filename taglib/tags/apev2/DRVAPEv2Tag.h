#pragma once

#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include <QString>

class TAPEv2TagIterator;
class TDRVAudioFileAPEv2PropertyGetter;
class TDRVID3v2AttachedPictureField;

// An APEv2 tag: a 32-byte header, the items, a 32-byte footer. It is read backwards from where it
// ends (the end of the file less any Lyrics3 and ID3v1 tags behind it) and always written whole,
// with header and footer, as version 2000.
class TDRVAPEv2Tag : public TDRVAbstractTagClass {
public:
    static constexpr int HeaderSize = 32;

    TDRVAPEv2Tag();
    ~TDRVAPEv2Tag() override;

    // The footer of a tag without header or items that takes ATagSize bytes, itself included. Put
    // first where the footer of a tag being written in place goes, it makes a half-written tag
    // read as an empty one, which the next save replaces whole, instead of as audio.
    static QByteArray EmptyTagFooter(quint32 ATagSize);

    TAPEv2TagIterator* APEv2Iterator() const;
    // The footer announced a header that is not there; the tag then counts as absent.
    bool BadHeader() const { return FBadHeader; }
    bool ValidFooter() const { return FValidFooter; }
    bool HasHeader() const { return FHasHeader; }
    quint32 TagSize() const { return FTagSize; }
    quint32 NumberOfItems() const { return FNumberOfItems; }

    QString GetVersion() const override;
    int GetSize() const override;
    bool GetIsEmpty() const override { return false; }
    // Reads the tag that ends at AOffset counted from ASeekOrigin. A footer whose sizes do not
    // fit before it, or an item that runs past the footer, is corrupt: the tag, or the rest of
    // its items, is skipped.
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    void SaveToStream(Stream& AStream) override;

    QString GetContentByKey(const QString& AKey) const override;
    // -1 without the item; for "Track" the current part of n/m, otherwise the decimal value or -1.
    int GetContentByKeyAsInteger(const QString& AKey) const override;
    TDRVAudioFileTrackRecord GetTrack() const;
    TDRVAudioFileTrackRecord GetCD() const;
    // Sets the first item of that key (a picture item is left alone) or appends a text item.
    void SetContentByKey(const QString& AKey, const QString& AValue);
    // Appends a picture item made from an ID3v2 picture.
    void AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC);
    // Empties every text item's value; pictures stay.
    void Clear();

private:
    void ReadItems(const QByteArray& AItems, qint64 AItemsOffset);
    void BuildRatings();

    bool FValidFooter = false;
    bool FHasHeader = false;
    quint32 FTagSize = 0;
    quint32 FNumberOfItems = 0;
    int FMajVersion = 0;
    int FMinVersion = 0;
    bool FBadHeader = false;
};
