/*
 * Writes PCM audio as WAV files. makeWavHeader builds the RIFF header byte by byte at fixed
 * offsets, using the extensible format for samples deeper than 2 bytes. WavFileOutput::create
 * writes that header with a data size of 0 before any audio. write then appends raw sample bytes
 * and counts them, and finish, which the destructor also runs, seeks back to rewrite the header
 * with the counted size and closes the file. Any short write marks the output failed for good.
 */
#include "platform/audio/EncoderOutput.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

void putLe32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

void putLe16(QByteArray& bytes, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

// The usual speakers for a channel count; readers refuse a deep file that names none.
quint32 speakerMask(int channels)
{
    static const quint32 kMasks[] = {0x4, 0x3, 0x7, 0x107, 0x37, 0x3F, 0x13F, 0x63F};
    // Indexed by channel count minus one; a count outside 1..8 gets 0.
    return channels >= 1 && channels <= 8 ? kMasks[channels - 1] : 0;
}

} // namespace

QByteArray makeWavHeader(int sampleRate, int channels, quint32 dataBytes, int bytesPerSample)
{
    const bool extensible = bytesPerSample > 2;
    const int fmtSize = extensible ? 40 : 16;
    // The RIFF id, size and WAVE tag (12 bytes) and the fmt id and size (8) make the 20, followed
    // by the fmt body and the data id and size (8).
    const int headerSize = 20 + fmtSize + 8;
    QByteArray header(headerSize, '\0');
    const quint32 blockAlign = static_cast<quint32>(channels * bytesPerSample);
    // The RIFF size counts everything after its own first 8 bytes, so 16-bit audio with 1000 data
    // bytes gives 1036. Near the 32-bit limit the size stops at the maximum instead of wrapping.
    const quint32 riffSize = dataBytes > std::numeric_limits<quint32>::max() - (headerSize - 8)
                                 ? std::numeric_limits<quint32>::max()
                                 : dataBytes + (headerSize - 8);
    std::memcpy(header.data(), "RIFF", 4);
    putLe32(header, 4, riffSize);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    putLe32(header, 16, static_cast<quint32>(fmtSize));
    // 1 marks plain PCM and 0xFFFE marks the extensible format.
    putLe16(header, 20, extensible ? 0xFFFE : 1);
    putLe16(header, 22, static_cast<quint16>(channels));
    putLe32(header, 24, static_cast<quint32>(sampleRate));
    // The byte rate is the sample rate times the block align: 44100 Hz stereo 16-bit gives 44100 ×
    // 4 = 176400.
    putLe32(header, 28, static_cast<quint32>(sampleRate) * blockAlign);
    putLe16(header, 32, static_cast<quint16>(blockAlign));
    putLe16(header, 34, static_cast<quint16>(bytesPerSample * 8));
    if (extensible) {
        // 22 bytes of extension follow: the valid bits, the speaker mask and the 16-byte
        // sub-format GUID, which fill offsets 38 to 59.
        putLe16(header, 36, 22);
        putLe16(header, 38, static_cast<quint16>(bytesPerSample * 8)); // valid bits
        putLe32(header, 40, speakerMask(channels));
        // The PCM sub-format GUID.
        static const unsigned char kPcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        std::memcpy(header.data() + 44, kPcmGuid, 16);
    }
    // The data chunk follows the fmt chunk: its tag sits at offset 36 for plain PCM and 60 for
    // extensible.
    std::memcpy(header.data() + 20 + fmtSize, "data", 4);
    putLe32(header, 24 + fmtSize, dataBytes);
    return header;
}

std::unique_ptr<WavFileOutput> WavFileOutput::create(const QString& path, int sampleRate, int channels,
                                                     int bytesPerSample)
{
    std::unique_ptr<WavFileOutput> output(new WavFileOutput(path, sampleRate, channels, bytesPerSample));
    // Returns null when the file cannot be opened or the placeholder header cannot be written in
    // full.
    if (!output->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    const QByteArray header = makeWavHeader(sampleRate, channels, 0, bytesPerSample);
    if (output->m_file.write(header) != header.size())
        return nullptr;
    return output;
}

WavFileOutput::WavFileOutput(const QString& path, int sampleRate, int channels, int bytesPerSample)
    : m_file(path), m_sampleRate(sampleRate), m_channels(channels), m_sampleBytes(bytesPerSample)
{
}

WavFileOutput::~WavFileOutput()
{
    finish();
}

bool WavFileOutput::write(const char* data, qint64 bytes)
{
    // Once the output has failed or been finished, nothing more is written.
    if (!isRunning())
        return false;
    if (m_file.write(data, bytes) != bytes) {
        m_failed = true;
        return false;
    }
    m_dataBytes += static_cast<quint64>(bytes);
    return true;
}

bool WavFileOutput::finish()
{
    // A second finish, or one after create could not open the file, only reports the earlier
    // outcome.
    if (!m_file.isOpen())
        return !m_failed;
    // A data chunk beyond what 32 bits hold keeps the largest size; readers then read to the end.
    const quint32 dataSize = m_dataBytes > std::numeric_limits<quint32>::max()
                                 ? std::numeric_limits<quint32>::max()
                                 : static_cast<quint32>(m_dataBytes);
    const QByteArray header = makeWavHeader(m_sampleRate, m_channels, dataSize, m_sampleBytes);
    // Failing to seek, rewrite or flush leaves a file whose header may still say 0 bytes of data,
    // and finish reports it as failed.
    if (!m_file.seek(0) || m_file.write(header) != header.size() || !m_file.flush())
        m_failed = true;
    m_file.close();
    return !m_failed;
}
