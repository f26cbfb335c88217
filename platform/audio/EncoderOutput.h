#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <memory>

// The header of a PCM WAV file: 44 bytes for 16-bit samples, an extensible format (68 bytes) for
// deeper ones. A data size of 0xFFFFFFFF tells a reader the length is unknown and the data runs to
// the end of the input.
QByteArray makeWavHeader(int sampleRate, int channels, quint32 dataBytes, int bytesPerSample = 2);

constexpr quint32 kUnknownWavDataSize = 0xFFFFFFFFu;

// Set, from any thread, by whoever runs the job an encoder works for, to stop it: an output then
// ends every wait at once and gives up its file. Null where nobody stops.
using EncoderStopRequest = std::shared_ptr<const std::atomic<bool>>;

// Where an encoder sends the audio of its channel.
class EncoderOutput {
public:
    virtual ~EncoderOutput() = default;
    // False once the output takes no more audio (its program has ended, the disk is full).
    virtual bool write(const char* data, qint64 bytes) = 0;
    // Ends the output so that its file is complete; false when the output failed.
    virtual bool finish() = 0;
    // False once the output has stopped by itself.
    virtual bool isRunning() = 0;
    // What the output said about its failure (an encoder program's last lines of error output).
    virtual QString failureDetail() const { return {}; }
};

// A plain WAV file; its sizes are written when it is finished.
class WavFileOutput : public EncoderOutput {
public:
    static std::unique_ptr<WavFileOutput> create(const QString& path, int sampleRate, int channels,
                                                 int bytesPerSample = 2);
    ~WavFileOutput() override;

    bool write(const char* data, qint64 bytes) override;
    bool finish() override;
    bool isRunning() override { return !m_failed && m_file.isOpen(); }

private:
    WavFileOutput(const QString& path, int sampleRate, int channels, int bytesPerSample);

    QFile m_file;
    int m_sampleRate;
    int m_channels;
    int m_sampleBytes;
    quint64 m_dataBytes = 0;
    bool m_failed = false;
};
