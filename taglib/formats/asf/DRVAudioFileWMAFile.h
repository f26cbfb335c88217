#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <memory>

class TZEZOziroveRivorez;

// The stream analyser of WMA (ASF) files. The header gives the stream properties; the file's
// attributes give the codec profile, the version of the writing toolkit, whether the bit rate is
// variable, and fall-back values for duration and bit rate.
class TDRVAudioFileWMAFile : public TDRVAbstractFile {
public:
    TDRVAudioFileWMAFile();
    ~TDRVAudioFileWMAFile() override;

    // False when the file is no ASF file, has not exactly one audio codec, or its attributes
    // cannot be read; the facade then reports the WMA file as failed.
    bool Valid() const { return FValid; }
    bool AnyTags() const;
    // The attributes of the file analysed last (none when it is no ASF file); the manager is
    // reused for every file analysed.
    TZEZOziroveRivorez& WMAManager() const { return *FWMAManager; }

    // The attributes are read from AStream too; AFilename names the file in messages, AOffset is
    // not used.
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return FIsVBR; }
    QString GetFileType() const override { return QStringLiteral("WMA"); }

private:
    std::unique_ptr<TZEZOziroveRivorez> FWMAManager;
    bool FIsVBR = false;
    bool FValid = false;
};
