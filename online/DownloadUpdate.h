#pragma once

#include "foundation/LongJob.h"
#include "online/HttpClient.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Progress of the installer download: bytes received and bytes announced (0 while the server
// announced no length, which the owner shows as a busy bar).
struct TDownloadUpdateEvent {
    qint32 Current = 0;
    qint32 Max = 0;
};

struct DownloadUpdateResult {
    bool succeeded = false;
    // Stopped by the user or the program's end; nothing is left on disc then either.
    bool cancelled = false;
    // The installer and the private folder holding it; both empty after a failure, when
    // nothing is left on disc.
    QString filename;
    QString folder;
    // Why it failed.
    QString error;
};

// The name the installer gets once it has arrived whole.
inline constexpr const char* kInstallerFilename = "newvlw.exe";

// Runs on the window's thread with a copy of the progress; the download never waits for it.
using DownloadProgressHandler = std::function<void(const TDownloadUpdateEvent&)>;

// The installer download as a long job: fetches the installer into a fresh private folder below
// ATempRoot (made with mode 0700 and kept, since the user runs the installer from it). The body
// streams into a partial file that becomes "newvlw.exe" only after status 200, no transfer
// error, at least one byte, exactly the announced length and no HTML page; otherwise, and after
// a stop, which aborts the transfer at once, the partial file and the folder are removed.
class TDownloadUpdateThread final : public TJob {
public:
    TDownloadUpdateThread(const QString& ATempRoot, const HttpProxy& AProxy);

    void SetUpdateEvent(DownloadProgressHandler AHandler) { m_handler = std::move(AHandler); }
    void Run(TJobContext& AContext) override;
    void Stop() override { m_cancel = true; }
    // Valid once Run has returned.
    const DownloadUpdateResult& Result() const { return m_result; }

private:
    friend class InstallerReceiver;
    void notifyProgress(const TDownloadUpdateEvent& AEvent);

    QString m_tempRoot;
    HttpProxy m_proxy;
    TJobContext* m_context = nullptr;
    DownloadProgressHandler m_handler;
    std::atomic<bool> m_cancel { false };
    DownloadUpdateResult m_result;
};
