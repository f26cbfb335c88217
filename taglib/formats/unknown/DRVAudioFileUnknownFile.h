#pragma once

#include "taglib/model/DRVAbstractFile.h"

// The fall-back analyser for a file whose kind is unknown or whose own analyser did not recognise
// it: the file exists, with its size and no stream properties.
class TDRVAudioFileUnknownFile : public TDRVAbstractFile {
public:
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return false; }
    QString GetFileType() const override { return QStringLiteral("DB"); }
};
