#pragma once

#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include <QString>
#include <QStringList>

class TDRVID3v2AttachedPictureField;
class TM4ATagIterator;

// The tag of an MP4 file: the items of the "ilst" atom inside a "meta" atom. It reads them from
// the "meta" atom the analyser found and writes a complete, self-contained new "meta" atom
// (handler, item list, trailing free space); splicing that atom into a file is the writer's job.
class TM4ATag : public TDRVAbstractTagClass {
public:
    // Free space written after the items when the file had none.
    static constexpr quint32 DefaultFreeSize = 2048;
    // No real tag comes near this; a list of tiny hostile items stops here.
    static constexpr int MaxItemCount = 10000;

    TM4ATag();
    ~TM4ATag() override;

    TM4ATagIterator* M4AIterator() const;
    // The size of the "free" atom that followed "ilst" inside "meta" when the tag was read.
    quint32 FreeSize() const { return FFreeSize; }
    // The number of bytes SaveToStream writes.
    qint64 MetaDataSize() const;

    QString GetVersion() const override { return QStringLiteral("AAC"); }
    int GetSize() const override { return FTagSize; }
    // AOffset is 8 bytes past the start of the "meta" atom. A "meta" atom whose handler is not
    // followed by "ilst" (a "free" atom may come between) gives no tag. AFilename is not used.
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // Writes the whole "meta" atom at the stream's position.
    void SaveToStream(Stream& AStream) override;
    QString GetContentByKey(const QString& /*AKey*/) const override { return QString(); }
    int GetContentByKeyAsInteger(const QString& /*AKey*/) const override { return -1; }
    bool GetIsEmpty() const override;

    // Removes the items a writer replaces, before it appends the new values.
    void PrepareForSave();
    void ClearSubtracks();
    // The appenders never replace an item; remove the old one first.
    void SetContentByKey(const QString& AKey, const QString& AValue);
    void SetIntegerContentByKey(const QString& AKey, qint16 AValue);
    void SetBooleanByKey(const QString& AKey, bool AValue);
    void SetTrackContentByKey(const QString& AKey, const TDRVAudioFileTrackRecord& AValue);
    // A "----" item in the "com.apple.iTunes" namespace with AKey as its description.
    void SetCustomContentByKey(const QString& AKey, const QString& AValue);
    // A picture item holding a copy of an ID3v2 picture; JPEG and PNG by their exact MIME types,
    // any other picture with data type 0.
    void SetPictureContentByKey(const QString& AKey, const TDRVID3v2AttachedPictureField* AValue);

    // Index of the first item whose key equals AName exactly, -1 when none.
    int IndexOfField(const QString& AName) const;
    // Frees the first item whose key equals AName exactly.
    void RemoveField(const QString& AName);
    // "key ToString" of every existing item; saved to the file AName unless it is empty.
    QStringList DumpList(const QString& AName) const;

private:
    void ReadItems(Stream& AStream, qint64 AEnd);
    // A numeric "gnre" item becomes a "\u00A9gen" text item unless the tag has one already.
    void ConvertGenreNumber();
    void ParseRatings();
    void RemoveAt(int AIndex);

    quint32 FFreeSize = 0;
    int FTagSize = 0;
};
