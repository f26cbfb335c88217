#pragma once

#include "taglib/model/DRVAbstractTagClass.h"

#include <QString>

class TDRVWAVCommentField;

// The tag of a WAVE file: the sub-chunks of its RIFF "LIST" chunk of type "INFO". It reads the
// sub-chunks from where the analyser found them and writes them back without the list header;
// the analyser's SaveTag puts the header around them.
class TDRVWavTag : public TDRVAbstractTagClass {
public:
    // A list of tiny hostile sub-chunks stops here; no real tag comes near it.
    static constexpr int MaxFieldCount = 10000;

    TDRVWavTag();
    ~TDRVWavTag() override;

    // The size of the sub-chunk area: the setter takes the LIST chunk's size and keeps it less the
    // four bytes of "INFO".
    qint64 LISTSize() const { return FLISTSize; }
    void SetLISTSize(quint32 AValue) { FLISTSize = qint64(AValue) - 4; }
    // Where the last load stopped.
    qint64 EndPosition() const { return FEndPosition; }

    QString GetVersion() const override { return QStringLiteral("N/A"); }
    // "INFO" plus every existing field: the size field of the LIST chunk SaveTag writes.
    int GetSize() const override;
    // Reads the sub-chunks that begin at AOffset; SetLISTSize must have been called. A sub-chunk
    // that claims more bytes than the list holds ends the list. AFilename is not used.
    void LoadFromStream(
        Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // Writes every existing field in list order, without a list header.
    void SaveToStream(Stream& AStream) override;
    QString GetContentByKey(const QString& /*AKey*/) const override { return QString(); }
    int GetContentByKeyAsInteger(const QString& /*AKey*/) const override { return -1; }
    bool GetIsEmpty() const override { return false; }

    // Sets the text of the first field with the key (ignoring case), or appends a new field.
    void SetContentByKey(const QString& AKey, const QString& AValue);
    // Removes the first field of each numeric key, so that a writer can set them afresh.
    void ClearIntegerTags();
    void Clear();

    TDRVWAVCommentField* Field(int AIndex) const;
    int FieldCount() const;

private:
    qint64 FLISTSize = 0;
    qint64 FEndPosition = 0;
};
