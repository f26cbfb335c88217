/*
 * Downloads the installer into a fresh private folder as a ".part" file and gives it its final
 * name only once every check passes. Run keeps the job context in m_context while it runs, so the
 * receiver's progress reports go through notifyProgress to the handler via the context's Post. It
 * clears the context before returning. On any failure the partial file and the folder are removed,
 * and m_result holds the error and whether the download was cancelled.
 */
#include "online/DownloadUpdate.h"

#include "online/OnlineEndpoints.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdlib>
#include <limits>

namespace {

// Progress calls are spaced so that a fast transfer does not flood the owner's event queue.
constexpr qint64 kProgressIntervalMs = 50;

// A negative value (unknown length) or one above the qint32 range becomes 0, so an announced
// length of -1 gives a Max of 0.
qint32 asCount(qint64 value)
{
    return value >= 0 && value <= std::numeric_limits<qint32>::max() ? qint32(value) : 0;
}

// Because the match is a trimmed, case-insensitive prefix, "Text/HTML; charset=utf-8" counts as a
// web page.
bool isHtmlType(const QString& type)
{
    return type.trimmed().startsWith(QLatin1String("text/html"), Qt::CaseInsensitive);
}

// A fresh folder only this user can enter.
QString makePrivateFolder(const QString& root)
{
    QByteArray pattern = QFile::encodeName(QDir(root).absoluteFilePath(QStringLiteral("vlk-update-XXXXXX")));
    // mkdtemp replaces the six X characters of the pattern in place and creates the folder with
    // mode 0700. On failure it returns null, and the empty result tells Run that no folder was
    // made.
    if (!mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

} // namespace

// Streams the body into the partial file and keeps the figures the checks need.
class InstallerReceiver : public HttpBodyReceiver {
public:
    InstallerReceiver(TDownloadUpdateThread& owner, QFile& file)
        : m_owner(owner)
        , m_file(file)
    {
        m_sinceReport.start();
    }

    bool begin(const HttpResponse& headers) override
    {
        // These refusals happen before any body byte reaches the file; Run reports the refusal
        // ahead of any other error.
        if (headers.status != 200) {
            m_refusal = QStringLiteral("The server answered with status %1").arg(headers.status);
            return false;
        }
        if (isHtmlType(headers.contentType)) {
            m_refusal = QStringLiteral("The server sent a web page instead of the installer");
            return false;
        }
        m_event.Max = asCount(headers.announcedLength);
        m_owner.notifyProgress(m_event);
        return true;
    }

    bool receive(const char* data, qsizetype size) override
    {
        // A first chunk that starts with '<' is taken as markup, which catches a web page whose
        // content type did not say so.
        if (m_written == 0 && size > 0 && data[0] == '<') {
            m_refusal = QStringLiteral("The server sent a web page instead of the installer");
            return false;
        }
        if (m_file.write(data, size) != size) {
            m_refusal = QStringLiteral("The installer could not be written: %1").arg(m_file.errorString());
            return false;
        }
        m_written += size;
        return true;
    }

    bool progress(qint64 done, qint64 /*total*/) override
    {
        // A report needs both a changed count and 50 ms since the last one, so the last bytes of a
        // transfer may go unreported here; finalReport covers them.
        if (asCount(done) != m_event.Current && m_sinceReport.elapsed() >= kProgressIntervalMs) {
            m_event.Current = asCount(done);
            m_owner.notifyProgress(m_event);
            m_sinceReport.restart();
        }
        return true;
    }

    void finalReport(qint64 done)
    {
        if (m_event.Current != asCount(done)) {
            m_event.Current = asCount(done);
            m_owner.notifyProgress(m_event);
        }
    }

    const QString& refusal() const { return m_refusal; }
    qint64 written() const { return m_written; }

private:
    TDownloadUpdateThread& m_owner;
    QFile& m_file;
    TDownloadUpdateEvent m_event;
    QElapsedTimer m_sinceReport;
    QString m_refusal;
    qint64 m_written = 0;
};

TDownloadUpdateThread::TDownloadUpdateThread(const QString& ATempRoot, const HttpProxy& AProxy)
    : m_tempRoot(ATempRoot)
    , m_proxy(AProxy)
{
}

void TDownloadUpdateThread::notifyProgress(const TDownloadUpdateEvent& AEvent)
{
    // Outside Run, m_context is null, so the event is dropped. The handler is copied into the
    // posted call.
    if (m_context && m_handler)
        m_context->Post([handler = m_handler, AEvent] { handler(AEvent); });
}

void TDownloadUpdateThread::Run(TJobContext& AContext)
{
    m_context = &AContext;
    // This reset keeps a rerun of the same object from reporting an earlier success.
    m_result = {};
    const QString folder = makePrivateFolder(m_tempRoot);
    if (folder.isEmpty()) {
        m_result.error = QStringLiteral("No private folder could be made in %1").arg(m_tempRoot);
        return;
    }
    const QString target = QDir(folder).filePath(QLatin1String(kInstallerFilename));
    QFile partial(target + QStringLiteral(".part"));
    QString error;
    // NewOnly makes the open fail if the file already exists, so the file is never written through
    // something already at that path.
    if (!partial.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = QStringLiteral("The installer could not be written: %1").arg(partial.errorString());
    } else {
        InstallerReceiver receiver(*this, partial);
        const HttpResponse response
            = HttpClient::get(OnlineEndpoints::InstallerRequest(m_proxy), receiver, &m_cancel);
        receiver.finalReport(receiver.written());
        // Flushing before close lets a late write error show up as an error instead of being lost.
        if (!partial.flush())
            error = QStringLiteral("The installer could not be written: %1").arg(partial.errorString());
        partial.close();
        if (!receiver.refusal().isEmpty())
            error = receiver.refusal();
        else if (m_cancel)
            error = QStringLiteral("The download was cancelled");
        else if (!response.completed)
            error = response.error;
        else if (response.status != 200)
            error = QStringLiteral("The server answered with status %1").arg(response.status);
        else if (isHtmlType(response.contentType))
            error = QStringLiteral("The server sent a web page instead of the installer");
        else if (receiver.written() < 1)
            error = QStringLiteral("The server sent no data");
        else if (response.announcedLength >= 0 && receiver.written() != response.announcedLength)
            error = QStringLiteral("The installer arrived incomplete (%1 of %2 bytes)")
                        .arg(receiver.written())
                        .arg(response.announcedLength);
        else if (!partial.rename(target))
            error = QStringLiteral("The installer could not be written: %1").arg(partial.errorString());
    }
    // Once this is cleared, any later notifyProgress call is dropped.
    m_context = nullptr;
    if (!error.isEmpty()) {
        // After a failed rename, fileName is still the ".part" path.
        QFile::remove(partial.fileName());
        // rmdir removes only an empty folder, so the folder stays if the partial file could not be
        // removed.
        QDir().rmdir(folder);
        m_result.error = error;
        m_result.cancelled = m_cancel;
        return;
    }
    m_result.succeeded = true;
    m_result.filename = target;
    m_result.folder = folder;
}
