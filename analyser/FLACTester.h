#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// Tests a FLAC file by decoding it with the flac tool ("flac -t -s -- FILE"). A normal exit with
// code 0 is a good file; any other end is a failed test, with flac's reason and decoder state.
class TFLACTester {
public:
    // How long a stopped flac is given to end on SIGTERM before it is killed.
    static constexpr int kStopGraceMs = 300;

    // True for a file that decodes without error. AStop, when set from another thread, ends a
    // running flac (the test then failed); a large file's test no longer holds a stop up.
    bool TestFile(
        const QString& AFLACPath, const QString& AFilename, const std::atomic<bool>* AStop = nullptr);
    // After a failed test: flac's "ERROR ..." line with the first decoder error it reported.
    const QString& ErrorMessage() const { return FErrorMessage; }
    // After a failed test: the decoder state (or the init status when it could not start).
    const QString& DecoderState() const { return FDecoderState; }

    // Takes both texts from what flac wrote to its error output about AFilename.
    static void ParseOutput(const QByteArray& AStdErr, const QString& AFilename, QString& AError, QString& AState);

private:
    QString FErrorMessage;
    QString FDecoderState;
};
