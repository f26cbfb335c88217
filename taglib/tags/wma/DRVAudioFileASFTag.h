#pragma once

#include "taglib/model/DRVAbstractTagClass.h"

#include <QString>

#include <memory>
#include <vector>

class TDRVAbstractTagField;
class TWMATagIterator;
class TZEZOziroveRivorez;

// The attributes of a WMA file as a tag: text and number attributes in the field list, pictures
// and user texts (as ID3v2 frames) in the iterator's side lists. It reads the file by name through
// the attribute manager and cannot write; the tag writers use the manager for that.
class TDRVAudioFileASFTag : public TDRVAbstractTagClass {
public:
    TDRVAudioFileASFTag();
    ~TDRVAudioFileASFTag() override;

    TWMATagIterator* WMAIterator() const;
    // Forgets the attributes of the last load.
    void Clear();
    // Whether the last load met the Boolean attribute "Is_Protected" set.
    bool IsProtected() const { return FIsProtected; }

    QString GetVersion() const override { return QStringLiteral("N/A"); }
    int GetSize() const override { return -1; }
    // Reads the attributes of the file AFilename; the stream and the offset are not used.
    void LoadFromStream(
        Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // Takes the attributes a manager has read already, so that a file's header is read once.
    void LoadFromAttributes(const TZEZOziroveRivorez& AManager);
    void SaveToStream(Stream& /*AStream*/) override { }
    QString GetContentByKey(const QString& /*AKey*/) const override { return QString(); }
    int GetContentByKeyAsInteger(const QString& /*AKey*/) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

private:
    bool FIsProtected = false;
    // The pictures and user texts of the last load, listed (not owned) by the iterator.
    std::vector<std::unique_ptr<TDRVAbstractTagField>> FFrames;
};
