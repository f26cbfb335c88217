#pragma once

#include "platform/audio/EncoderOutput.h"

#include <QStringList>

#include <sys/types.h>

// Splits a command line into the program and its arguments: blanks separate them, double quotes
// group blanks into one argument and are dropped. No shell is involved, so nothing else is special.
QStringList splitCommandLine(const QString& commandLine);

// Text a program wrote for a terminal, as a message can show it: colour and cursor codes removed.
QString withoutTerminalCodes(const QString& text);

// An encoder program reading WAV data on its standard input. It is started with the header
// already written; the audio follows as it comes. The end of what it writes to its standard error
// is kept, so that a failure can say why.
class ProgramOutput : public EncoderOutput {
public:
    static constexpr int kDefaultExitWaitMs = 120000;
    static constexpr int kErrorTailBytes = 4096;

    // Null when the command line is empty or the program cannot be started.
    static std::unique_ptr<ProgramOutput> start(const QString& commandLine, int sampleRate, int channels,
                                                int bytesPerSample = 2);
    // The same for a program and its arguments given one by one: nothing is split or unquoted.
    static std::unique_ptr<ProgramOutput> start(const QStringList& command, int sampleRate, int channels,
                                                int bytesPerSample = 2);
    ~ProgramOutput() override;

    bool write(const char* data, qint64 bytes) override;
    // Closes the program's input, so that it writes the end of its file, and waits for it to exit;
    // a program still running after exitWaitMs is killed. False unless it exited with status 0.
    bool finish() override { return finish(kDefaultExitWaitMs); }
    bool finish(int exitWaitMs);
    bool isRunning() override;
    // The last lines of the program's error output, at most kErrorTailBytes.
    QString failureDetail() const override;

private:
    ProgramOutput() = default;
    bool reap(bool wait, int waitMs);
    void kill();
    void drainErrors();
    bool inputClosedByProgram() const;

    pid_t m_pid = -1;
    int m_input = -1;
    int m_errors = -1;
    int m_pipeBytes = 65536;
    QByteArray m_errorTail;
    bool m_exited = false;
    bool m_succeeded = false;
    bool m_lostAudio = false; // a write found the program gone
};
