#pragma once

#include "taglib/model/Stream.h"

#include <QString>

class QDateTime;

// The base of every stream analyser (one subclass per container format). It holds the results
// common to all of them; each analyser fills them from the stream in its own LoadFromStream,
// which calls this base's LoadFromStream first.
class TDRVAbstractFile {
public:
    // The FileTime of a file whose time cannot be queried.
    static constexpr quint32 NoFileTime = 0xFFFFFFFF;

    TDRVAbstractFile() = default;
    virtual ~TDRVAbstractFile();
    TDRVAbstractFile(const TDRVAbstractFile&) = delete;
    TDRVAbstractFile& operator=(const TDRVAbstractFile&) = delete;

    const QString& Filename() const { return FFileName; }
    // The format's version text (for example the MPEG version and layer).
    const QString& Version() const { return FVersion; }
    void SetVersion(const QString& AValue) { FVersion = AValue; }
    // Encoder or profile text.
    const QString& ProfileName() const { return FProfileName; }
    void SetProfileName(const QString& AValue) { FProfileName = AValue; }
    // True when the analyser recognised its format in the file.
    bool Exists() const { return FExists; }
    void SetExists(bool AValue) { FExists = AValue; }
    // kbit/s.
    quint32 Bitrate() const { return FBitrate; }
    void SetBitrate(quint32 AValue) { FBitrate = AValue; }
    // Whole seconds.
    quint32 Duration() const { return FDuration; }
    void SetDuration(quint32 AValue) { FDuration = AValue; }
    // Hz.
    quint32 SampleRate() const { return FSampleRate; }
    void SetSampleRate(quint32 AValue) { FSampleRate = AValue; }
    // Bytes; 64-bit because WAVE and MP4 files beyond 4 GiB exist.
    qint64 FileSize() const { return FFileSize; }
    void SetFileSize(qint64 AValue) { FFileSize = AValue; }
    // Each analyser reports its own meaning: a channel count for most formats, the channel-mode id
    // for MPEG audio and old Musepack, the count less one for WAVE, the configuration for raw AAC.
    quint8 Channels() const { return FChannels; }
    void SetChannels(quint8 AValue) { FChannels = AValue; }
    quint32 BitsPerSample() const { return FBitsPerSample; }
    void SetBitsPerSample(quint32 AValue) { FBitsPerSample = AValue; }
    // The file's last-write time (local) as a packed DOS date-time word, NoFileTime when the file
    // could not be queried.
    quint32 FileTime() const { return FFileTime; }

    bool IsVBR() const { return GetIsVBR(); }
    // A short name of the container format: "MPEG", "MPC", "APE", "AAC", "M4A", "FLAC", "OGG",
    // "WMA", "WAV", "DB" for the fall-back.
    QString FileType() const { return GetFileType(); }

    // Analyses the stream; AOffset is where the audio data begins (after a leading tag). The base
    // only records the file name and its time and reads nothing. Hostile input must leave Exists
    // false (or the fields it could read), never crash or loop.
    virtual void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset);
    virtual bool GetIsVBR() const = 0;
    virtual QString GetFileType() const = 0;
    // The <FileData> block of the XML export, each line ended by CR LF.
    virtual QString ToXML() const;

protected:
    QString FFileName;
    QString FVersion;
    QString FProfileName;
    bool FExists = false;
    quint32 FBitrate = 0;
    quint32 FDuration = 0;
    quint32 FSampleRate = 0;
    qint64 FFileSize = 0;
    quint8 FChannels = 0;
    quint32 FBitsPerSample = 0;
    quint32 FFileTime = NoFileTime;
};

// A local date and time as a packed DOS date-time word (two-second resolution); NoFileTime when
// it falls outside the years 1980 to 2107 that the word can hold.
quint32 DosDateTimeFromLocal(const QDateTime& ALocal);
// The last-write time of a file as a packed DOS date-time word; NoFileTime when it cannot be read.
quint32 FileAgeAsDosDateTime(const QString& AFilename);
