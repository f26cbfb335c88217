#pragma once

#include "online/HttpClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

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
    // The installer and the private folder holding it; both empty after a failure, when
    // nothing is left on disc.
    QString filename;
    QString folder;
    // Why it failed.
    QString error;
};

// The name the installer gets once it has arrived whole.
inline constexpr const char* kInstallerFilename = "newvlw.exe";

// Progress goes to the owner's thread as a copy; the download never waits for the owner.
using DownloadProgressHandler = std::function<void(const TDownloadUpdateEvent&)>;

// Fetches the installer into a fresh private folder below ATempRoot (made with mode 0700 and
// kept, since the user runs the installer from it). The body streams into a partial file that
// becomes "newvlw.exe" only after status 200, no transfer error, at least one byte, exactly the
// announced length and no HTML page; otherwise the partial file and the folder are removed.
class TDownloadUpdateThread : public QThread {
    Q_OBJECT
public:
    TDownloadUpdateThread(const QString& ATempRoot, const HttpProxy& AProxy);
    ~TDownloadUpdateThread() override;

    // AContext lives on the owner's thread; AHandler runs there.
    void SetUpdateEvent(QObject* AContext, DownloadProgressHandler AHandler);
    // Ends a running transfer early (it then fails).
    void Cancel() { m_cancel = true; }
    // Valid once the thread has finished.
    const DownloadUpdateResult& Result() const { return m_result; }
    // The download on the calling thread (run() calls it), for a caller that brings its own.
    void Execute();

protected:
    void run() override;

private:
    friend class InstallerReceiver;
    void notifyProgress(const TDownloadUpdateEvent& AEvent);

    QString m_tempRoot;
    HttpProxy m_proxy;
    QPointer<QObject> m_context;
    DownloadProgressHandler m_handler;
    std::atomic<bool> m_cancel { false };
    DownloadUpdateResult m_result;
};

// Starts the download thread and ends when it has ended, so that the owner reacts to the end
// through this thread's finished signal alone.
class TDownloadUpdateWaitThread : public QThread {
    Q_OBJECT
public:
    TDownloadUpdateWaitThread(const QString& ATempRoot, const HttpProxy& AProxy, QObject* AContext,
        DownloadProgressHandler AHandler);
    ~TDownloadUpdateWaitThread() override;

    void Cancel() { m_download->Cancel(); }
    const DownloadUpdateResult& Result() const { return m_download->Result(); }

protected:
    void run() override;

private:
    std::unique_ptr<TDownloadUpdateThread> m_download;
};
