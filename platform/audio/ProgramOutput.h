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
//
// The program runs in a process group of its own, and whatever ends it ends that group: what it
// started goes with it. Every wait for it (for room in its input, for it to read what is queued,
// for it to exit) ends at once when its stop request is set or the process is ending (endAll),
// and the program is then killed.
class ProgramOutput : public EncoderOutput {
public:
    // A real encoder may still be writing the end of a long file when its input ends; one that
    // takes longer than this is taken to be hung. A stop never waits for it.
    static constexpr int kDefaultExitWaitMs = 120000;
    static constexpr int kErrorTailBytes = 4096;

    // Null when the command line is empty, the program cannot be started or the process is ending.
    static std::unique_ptr<ProgramOutput> start(const QString& commandLine, int sampleRate, int channels,
                                                int bytesPerSample = 2, EncoderStopRequest stop = {});
    // The same for a program and its arguments given one by one: nothing is split or unquoted.
    static std::unique_ptr<ProgramOutput> start(const QStringList& command, int sampleRate, int channels,
                                                int bytesPerSample = 2, EncoderStopRequest stop = {});
    ~ProgramOutput() override;

    // For a process that is ending: kills every encoder program still running with all it started,
    // ends every wait for one, and lets none start from then on. Safe from any thread, and from a
    // signal handler.
    static void endAll();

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
    bool stopRequested() const;
    void drainErrors();
    bool inputClosedByProgram() const;

    pid_t m_pid = -1; // also the id of its process group
    EncoderStopRequest m_stop;
    int m_input = -1;
    int m_errors = -1;
    int m_pipeBytes = 65536;
    QByteArray m_errorTail;
    bool m_exited = false;
    bool m_succeeded = false;
    bool m_lostAudio = false; // a write found the program gone
};
