#pragma once

#include "platform/audio/EncoderOutput.h"

#include <memory>
#include <vector>

struct SwrContext;

// Hands audio to another output at another sample rate: an encoder program that refuses the
// source's rate still gets the whole track, converted on the way, as many frames as its length
// at the new rate makes (rounded to the nearest). Interleaved integer samples of 2 or 4 bytes.
class RateConvertingOutput : public EncoderOutput {
public:
    // Null when the conversion cannot be set up (an unsupported sample size).
    static std::unique_ptr<RateConvertingOutput> create(std::unique_ptr<EncoderOutput> target, int inputRate,
        int outputRate, int channels, int bytesPerSample);
    ~RateConvertingOutput() override;

    RateConvertingOutput(const RateConvertingOutput&) = delete;
    RateConvertingOutput& operator=(const RateConvertingOutput&) = delete;

    bool write(const char* data, qint64 bytes) override;
    // Hands on what the converter still holds, then finishes the target.
    bool finish() override;
    bool isRunning() override { return !m_failed && m_target && m_target->isRunning(); }
    QString failureDetail() const override { return m_target ? m_target->failureDetail() : QString(); }

private:
    RateConvertingOutput() = default;
    bool convert(const char* data, qint64 frames);

    std::unique_ptr<EncoderOutput> m_target;
    SwrContext* m_swr = nullptr;
    int m_inputRate = 0;
    int m_outputRate = 0;
    int m_frameBytes = 0;
    qint64 m_framesIn = 0;
    qint64 m_framesOut = 0;
    std::vector<char> m_converted;
    bool m_failed = false;
    bool m_finished = false;
};
