/*
 * Reads audio CDs and CD images through libcdio. CdDisc::open wraps a libcdio handle in a shared
 * CdDisc and records the disc's first track number and track count. Callers then count tracks from
 * 0, and openTrack hands out a CdTrackSource that holds a share of the disc, so the handle stays
 * open until the last source is gone. The source turns its frame position into a sector of the
 * track, reads up to kReadSectors sectors at a time into a buffer and copies frames out of it. The
 * list of drives comes from libcdio unless a test has set a list of its own.
 */
#include "platform/audio/CdAudio.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sectors read at a time: about 0.2 s of audio.
constexpr int kReadSectors = 16;

// Turns the untyped handle that CdDisc stores back into libcdio's type, so the header needs no
// libcdio include.
CdIo_t* handle(void* cdio)
{
    return static_cast<CdIo_t*>(cdio);
}

} // namespace

// One track read sector by sector; a sector the drive cannot read gives silence, so that a scratch
// costs a click rather than the rest of the track.
class CdTrackSource : public PcmSource {
public:
    // The length in frames is the sector count times kSectorFrames (588 four-byte frames per
    // 2352-byte sector), so 1000 sectors give 588000 frames.
    CdTrackSource(std::shared_ptr<CdDisc> disc, qint64 firstSector, qint64 sectors)
        : m_disc(std::move(disc)), m_firstSector(firstSector), m_length(sectors * CdDisc::kSectorFrames)
    {
    }

    int sampleRate() const override { return 44100; }
    int channels() const override { return 2; }
    qint64 length() const override { return m_length; }
    qint64 position() const override { return m_position; }
    bool atEnd() override { return m_position >= m_length; }

    // The end itself (frame == length) is a valid place. Anything outside 0..length is refused and
    // leaves the position unchanged.
    bool seek(qint64 frame) override
    {
        if (frame < 0 || frame > m_length)
            return false;
        m_position = frame;
        return true;
    }

    qint64 read(void* out, qint64 maxFrames) override
    {
        qint64 done = 0;
        while (done < maxFrames && m_position < m_length) {
            const qint64 sector = m_position / CdDisc::kSectorFrames;
            // The buffer is refilled, starting at the sector the position falls in, whenever that
            // sector is not the buffer's first one or the buffer has been used up.
            if (sector != m_bufferSector || m_buffer.empty()) {
                // Reads at most kReadSectors and never past the track's end. For a 20-sector
                // track, the read at sector 0 takes 16 sectors and the read at sector 16 takes 4.
                const qint64 sectorsLeft = m_length / CdDisc::kSectorFrames - sector;
                const int count = static_cast<int>(std::min<qint64>(kReadSectors, sectorsLeft));
                m_buffer.assign(static_cast<size_t>(count) * CdDisc::kSectorBytes, 0);
                // The buffer starts zeroed and is zeroed again after a failed read, so a bad
                // sector plays as silence rather than as partly written bytes.
                if (!m_disc->readSectors(m_firstSector + sector, count, m_buffer.data()))
                    std::fill(m_buffer.begin(), m_buffer.end(), 0);
                m_bufferSector = sector;
            }
            const qint64 bufferFrames = static_cast<qint64>(m_buffer.size()) / 4;
            // Frames are 4 bytes. offset is how many frames into the buffer the position lies.
            const qint64 offset = m_position - m_bufferSector * CdDisc::kSectorFrames;
            // take is bounded by the caller's room, by what is left in the buffer and by what is
            // left in the track.
            const qint64 take = std::min({maxFrames - done, bufferFrames - offset, m_length - m_position});
            if (take <= 0)
                break;
            std::memcpy(static_cast<char*>(out) + done * 4, m_buffer.data() + offset * 4, static_cast<size_t>(take) * 4);
            done += take;
            m_position += take;
            // A buffer used to its end is dropped, so the next pass reads the sectors that follow.
            if (offset + take >= bufferFrames)
                m_buffer.clear();
        }
        return done;
    }

private:
    std::shared_ptr<CdDisc> m_disc;
    qint64 m_firstSector;
    qint64 m_length;
    qint64 m_position = 0;
    std::vector<char> m_buffer;
    qint64 m_bufferSector = -1;
};

namespace {

QList<QByteArray>& testDevices()
{
    // One list for the whole process, replaced by setCdDriveDevicesForTesting and read by
    // cdDriveDevices.
    static QList<QByteArray> devices;
    return devices;
}

} // namespace

void setCdDriveDevicesForTesting(const QList<QByteArray>& devices)
{
    testDevices() = devices;
}

QList<QByteArray> cdDriveDevices()
{
    if (!testDevices().isEmpty())
        return testDevices();
    QList<QByteArray> devices;
    // libcdio's list ends with a null entry and may itself be null. Its strings are copied into
    // QByteArrays before the list is freed.
    char** list = cdio_get_devices(DRIVER_DEVICE);
    for (char** it = list; it && *it; ++it)
        devices.append(QByteArray(*it));
    if (list)
        cdio_free_device_list(list);
    return devices;
}

bool readCdDriveInfo(const QByteArray& device, CdDriveInfo* info)
{
    // Returns true once the device opens, even when it gives no hardware details; info's fields
    // are then left as they were.
    CdIo_t* cdio = cdio_open(device.constData(), DRIVER_UNKNOWN);
    if (!cdio)
        return false;
    cdio_hwinfo_t hardware{};
    if (cdio_get_hwinfo(cdio, &hardware)) {
        info->vendor = QString::fromLatin1(hardware.psz_vendor).trimmed();
        info->product = QString::fromLatin1(hardware.psz_model).trimmed();
        info->revision = QString::fromLatin1(hardware.psz_revision).trimmed();
    }
    cdio_destroy(cdio);
    return true;
}

std::shared_ptr<CdDisc> CdDisc::open(const QByteArray& device, OpenError* error)
{
    CdIo_t* cdio = cdio_open(device.constData(), DRIVER_UNKNOWN);
    if (!cdio) {
        if (error)
            *error = OpenError::NoDrive;
        return nullptr;
    }
    // Wrapped before the track checks, so that returning null for NoDisc destroys the CdDisc and
    // with it the libcdio handle.
    std::shared_ptr<CdDisc> disc(new CdDisc(cdio));
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        if (error)
            *error = OpenError::NoDisc;
        return nullptr;
    }
    // The other methods take 0-based indexes offset by this: with a first track of 1, index 0 is
    // libcdio's track 1.
    disc->m_firstTrack = first;
    disc->m_trackCount = count;
    if (error)
        *error = OpenError::None;
    return disc;
}

CdDisc::CdDisc(void* cdio) : m_cdio(cdio) {}

CdDisc::~CdDisc()
{
    cdio_destroy(handle(m_cdio));
}

bool CdDisc::isAudioTrack(int track) const
{
    if (track < 0 || track >= m_trackCount)
        return false;
    return cdio_get_track_format(handle(m_cdio), static_cast<track_t>(m_firstTrack + track)) == TRACK_FORMAT_AUDIO;
}

qint64 CdDisc::firstSector(int track) const
{
    if (track < 0 || track >= m_trackCount)
        return -1;
    const lsn_t lsn = cdio_get_track_lsn(handle(m_cdio), static_cast<track_t>(m_firstTrack + track));
    // Sector numbers are returned as they are, and libcdio's invalid value becomes -1.
    return lsn == CDIO_INVALID_LSN ? -1 : lsn;
}

qint64 CdDisc::trackSectors(int track) const
{
    const qint64 first = firstSector(track);
    if (first < 0)
        return -1;
    const lsn_t last = cdio_get_track_last_lsn(handle(m_cdio), static_cast<track_t>(m_firstTrack + track));
    if (last == CDIO_INVALID_LSN || last < first)
        return -1;
    // The last sector counts too: a track from sector 0 to 15 is 16 sectors.
    return last - first + 1;
}

std::unique_ptr<PcmSource> CdDisc::openTrack(int track)
{
    if (!isAudioTrack(track))
        return nullptr;
    const qint64 first = firstSector(track);
    const qint64 sectors = trackSectors(track);
    if (first < 0 || sectors < 0)
        return nullptr;
    // shared_from_this works because open makes a CdDisc only inside a shared_ptr. The source's
    // share keeps the handle open for as long as it reads.
    return std::make_unique<CdTrackSource>(shared_from_this(), first, sectors);
}

bool CdDisc::readSectors(qint64 sector, int count, char* out) const
{
    return cdio_read_audio_sectors(handle(m_cdio), out, static_cast<lsn_t>(sector), static_cast<uint32_t>(count)) ==
           DRIVER_OP_SUCCESS;
}
