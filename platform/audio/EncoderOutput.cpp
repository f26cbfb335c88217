#include "platform/audio/EncoderOutput.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

constexpr int kWavHeaderSize = 44;

void putLe32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

void putLe16(QByteArray& bytes, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + offset);
}

} // namespace

QByteArray makeWavHeader(int sampleRate, int channels, quint32 dataBytes)
{
    QByteArray header(kWavHeaderSize, '\0');
    const quint32 blockAlign = static_cast<quint32>(channels) * 2;
    const quint32 riffSize = dataBytes > std::numeric_limits<quint32>::max() - (kWavHeaderSize - 8)
                                 ? std::numeric_limits<quint32>::max()
                                 : dataBytes + (kWavHeaderSize - 8);
    std::memcpy(header.data(), "RIFF", 4);
    putLe32(header, 4, riffSize);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    putLe32(header, 16, 16);
    putLe16(header, 20, 1); // PCM
    putLe16(header, 22, static_cast<quint16>(channels));
    putLe32(header, 24, static_cast<quint32>(sampleRate));
    putLe32(header, 28, static_cast<quint32>(sampleRate) * blockAlign);
    putLe16(header, 32, static_cast<quint16>(blockAlign));
    putLe16(header, 34, 16);
    std::memcpy(header.data() + 36, "data", 4);
    putLe32(header, 40, dataBytes);
    return header;
}

std::unique_ptr<WavFileOutput> WavFileOutput::create(const QString& path, int sampleRate, int channels)
{
    std::unique_ptr<WavFileOutput> output(new WavFileOutput(path, sampleRate, channels));
    if (!output->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    const QByteArray header = makeWavHeader(sampleRate, channels, 0);
    if (output->m_file.write(header) != header.size())
        return nullptr;
    return output;
}

WavFileOutput::WavFileOutput(const QString& path, int sampleRate, int channels)
    : m_file(path), m_sampleRate(sampleRate), m_channels(channels)
{
}

WavFileOutput::~WavFileOutput()
{
    finish();
}

bool WavFileOutput::write(const char* data, qint64 bytes)
{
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
    if (!m_file.isOpen())
        return !m_failed;
    // A data chunk beyond what 32 bits hold keeps the largest size; readers then read to the end.
    const quint32 dataSize = m_dataBytes > std::numeric_limits<quint32>::max()
                                 ? std::numeric_limits<quint32>::max()
                                 : static_cast<quint32>(m_dataBytes);
    const QByteArray header = makeWavHeader(m_sampleRate, m_channels, dataSize);
    if (!m_file.seek(0) || m_file.write(header) != header.size() || !m_file.flush())
        m_failed = true;
    m_file.close();
    return !m_failed;
}
