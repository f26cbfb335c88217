#pragma once

#include "engine/EncodeWaitThread.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace splittest {

// Empty when every program is there; otherwise the missing ones. A test skips on them, or fails
// when VLK_REQUIRE_TOOLS=1 says they must be installed.
QStringList missingTools(const QStringList& programs);
bool toolsRequired();

#define VLK_REQUIRE_PROGRAMS(...)                                                                   \
    do {                                                                                            \
        const QStringList missing_ = splittest::missingTools({__VA_ARGS__});                      \
        if (!missing_.isEmpty()) {                                                                  \
            if (splittest::toolsRequired())                                                         \
                FAIL() << "missing programs: " << missing_.join(u' ').toStdString();              \
            GTEST_SKIP() << "missing programs: " << missing_.join(u' ').toStdString();            \
        }                                                                                           \
    } while (false)

// Records what a run reports, as the window would.
class RecordingListener : public TEncodeRunListener {
public:
    void EncodeProgress(TEncodeWaitThread& AThread) override;
    void EncodeDone(TEncodeWaitThread& AThread) override;

    std::mutex mutex;
    std::vector<int> percents;
    std::vector<int> activeFiles;
    std::atomic<int> doneCalls{0};
};

struct Cut {
    double start;
    double end;
};

struct SplitResult {
    std::vector<QString> tracks; // the final name of each cut, in the order given
    QStringList completed;       // final names of the complete tracks
    QStringList errors;          // "final name: error" of each error item
    QStringList errorLines;
    std::vector<int> percents;
    std::vector<int> activeFiles;
    int doneCalls = 0;
};

// A split run under way; the lists it reads live as long as it does.
struct RunningSplit {
    TToolFileList files;
    TSplitCUEItemList items;
    RecordingListener listener;
    std::vector<QString> tracks; // temporary names, where the tracks are while the run encodes them
    std::vector<QString> finals; // final names, where the finished run leaves them
    std::unique_ptr<TEncodeWaitThread> run;
};
std::unique_ptr<RunningSplit> startSplit(const QString& source, const std::vector<Cut>& cuts, TEncodeParams params,
                                         const QString& folder);

// A split run of source into cuts, waited for; tracks are encoded into folder as "track-N" and end
// there as "final-N" + extension.
SplitResult runSplit(const QString& source, const std::vector<Cut>& cuts, TEncodeParams params, const QString& folder);
TEncodeParams paramsFor(TEncoderMode mode);

// What ffmpeg decodes from a file in a raw format ("s16le", "s24le").
QByteArray decodeRaw(const QString& path, const QString& format = QStringLiteral("s16le"));
// One value ffprobe reports of the first audio stream.
QString probe(const QString& path, const QString& entry);
qint64 frameCountOf(const QByteArray& pcm, int bytesPerFrame) ;

} // namespace splittest
