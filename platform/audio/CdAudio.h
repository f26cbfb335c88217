#pragma once

#include "platform/audio/PcmSource.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// Device paths of the machine's CD drives, in the order drive numbers count them.
QList<QByteArray> cdDriveDevices();
// Tests stand disc images (cue sheets) in for the machine's drives; an empty list gives the drives
// back.
void setCdDriveDevicesForTesting(const QList<QByteArray>& devices);

struct CdDriveInfo {
    QString vendor;
    QString product;
    QString revision;
};

// False when the device cannot be opened.
bool readCdDriveInfo(const QByteArray& device, CdDriveInfo* info);

// An audio CD in a drive, or a CD image (cue sheet with its data file) read the same way; tracks
// are counted from 0 and read as 44.1 kHz 16-bit stereo.
class CdDisc : public std::enable_shared_from_this<CdDisc> {
public:
    enum class OpenError { None, NoDrive, NoDisc };
    static constexpr int kSectorBytes = 2352;
    static constexpr int kSectorFrames = kSectorBytes / 4;

    static std::shared_ptr<CdDisc> open(const QByteArray& device, OpenError* error);
    ~CdDisc();

    CdDisc(const CdDisc&) = delete;
    CdDisc& operator=(const CdDisc&) = delete;

    int trackCount() const { return m_trackCount; }
    bool isAudioTrack(int track) const;
    // -1 for a track the disc does not have.
    qint64 trackSectors(int track) const;

    // Null for a track that is not there or holds no audio.
    std::unique_ptr<PcmSource> openTrack(int track);

private:
    friend class CdTrackSource;
    explicit CdDisc(void* cdio);
    qint64 firstSector(int track) const;
    bool readSectors(qint64 sector, int count, char* out) const;

    void* m_cdio;
    int m_firstTrack = 1;
    int m_trackCount = 0;
};
